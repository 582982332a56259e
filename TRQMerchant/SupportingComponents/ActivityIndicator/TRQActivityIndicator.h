// The full-screen busy overlay: a dimming view with a large spinner in its
// centre, laid over the key window while at least one wallet call that asks
// for it is running. The network-activity notification drives it (start:
// one more, stop: one fewer); screens may call show and hide directly. The
// overlay is shown while the count is above zero and the count never goes
// below zero.
//
// Thread-safety: the notification may be posted on any thread, and show
// and hide may be called on any thread: they only schedule their work on
// the main queue, where every change of the count and of the view happens,
// in the order it was scheduled. spinnerCount() may be read on any thread.
// Everything else is main-thread only, as for every view.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/View.h"

class TRQActivityIndicator : public platform::ui::View {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // The single instance, made once by create() on the main thread and
    // never destroyed. From another thread the call waits until the main
    // queue has made (or found) it, so the main loop must be running.
    static std::shared_ptr<TRQActivityIndicator> sharedActivityIndicator();

    // A hidden overlay (count 0) that observes the network-activity
    // notification from any sender until it is destroyed.
    // REQUIRES: the main thread.
    static std::shared_ptr<TRQActivityIndicator> create();

    explicit TRQActivityIndicator(ConstructorTag);
    // Stops observing; once it returns the handler no longer runs.
    ~TRQActivityIndicator() override;

    // Shows for the value "kTRQNetworkCommunicationStart" under the
    // notification's key, hides for any other value or none.
    void handleActivityIndicator(const platform::Notification& notification);

    // On the main queue: at count 0 the overlay joins the key window (pinned
    // to its edges, in front) and the spinner starts; with no key window
    // nothing happens, the count included. Then the count goes up by one.
    // A show while shown only counts: the overlay stays on its window.
    void showActivityIndicator();
    // On the main queue: the count goes down by one; at zero the overlay
    // leaves its window and the spinner stops. A hide at zero changes
    // nothing.
    void hideActivityIndicator();

    const std::shared_ptr<platform::ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    void setSpinner(std::shared_ptr<platform::ui::ActivityIndicatorView> spinner) { spinner_ = std::move(spinner); }
    std::int32_t spinnerCount() const { return spinnerCount_.load(); }
    // REQUIRES: the main thread, as the count changes only there.
    void setSpinnerCount(std::int32_t count) { spinnerCount_.store(count); }

private:
    // The parts of the set-up that need the overlay's shared owner: the
    // spinner and its constraints, and the observer.
    void finishSetUp();
    void showNow();
    void hideNow();

    std::atomic<std::int32_t> spinnerCount_{0};
    std::shared_ptr<platform::ui::ActivityIndicatorView> spinner_;
    // Set once by create(); the scheduled work holds the overlay weakly.
    std::weak_ptr<TRQActivityIndicator> weakSelf_;
    platform::NotificationCenter::ObserverToken observer_;
};
