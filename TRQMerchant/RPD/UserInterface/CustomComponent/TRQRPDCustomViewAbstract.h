// The base of the express widgets whose content comes from a nib of the
// library's resource bundle: the nib's first top-level view becomes the
// widget's container view, pinned to all four edges.
//
// Construction runs a set-up that asks the subclass for its nib, so views
// are made by the factories: initWithFrame() always sets up (and loads the
// nib); initWithCoder() decodes the archived frame and subviews first and
// sets up only when the view was archived without subviews of its own (it
// keeps them and loads no nib). A subclass names its nib with nibName() and
// makes itself through makeWithFrame<T>() / makeWithCoder<T>(), declaring
// TRQRPDCustomViewAbstract a friend.
//
// The toolkit has no layout engine: the pinning constraints are installed
// as records, and the container's frame follows the view's bounds on each
// layout pass, where the constraints would put it.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewArchive.h"

class TRQRPDCustomViewAbstract : public platform::ui::View {
public:
    static std::shared_ptr<TRQRPDCustomViewAbstract> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDCustomViewAbstract>(frame);
    }
    static std::shared_ptr<TRQRPDCustomViewAbstract> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDCustomViewAbstract>(archive);
    }

    // The nib's first top-level view; null when no nib was loaded.
    const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
    // The constraints that pin the container, replaced on every constraint
    // pass.
    const std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>& customConstraints() const {
        return customConstraints_;
    }

    // The nib to load; none in the base (no nib is loaded).
    virtual std::optional<std::string> nibName() const { return std::nullopt; }

    // Drops the previous pinning constraints and pins the container anew
    // ("H:|[view]|", "V:|[view]|").
    void updateConstraints() override;
    void layoutSubviews() override;

protected:
    explicit TRQRPDCustomViewAbstract(platform::ui::Rect frame) : View(frame) {}

    template <class T>
    static std::shared_ptr<T> makeWithFrame(platform::ui::Rect frame) {
        std::shared_ptr<T> view(new T(frame));
        view->commonInit();
        return view;
    }
    template <class T>
    static std::shared_ptr<T> makeWithCoder(const platform::ui::ViewArchive& archive) {
        std::shared_ptr<T> view(new T(archive.frame));
        view->decodeArchive(archive);
        if (view->subviews().empty()) {
            view->commonInit();
        }
        return view;
    }

    // Loads the nib nibName() names, with this view as its owner (its
    // outlets connect here), and makes its first top-level view the
    // container. A name the bundle has no nib for throws
    // platform::InternalException, as the platform raises.
    void commonInit();

private:
    std::shared_ptr<platform::ui::View> containerView_;
    std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> customConstraints_;
};
