// The in-app browser stand-in: shows one URL (nothing is fetched) with a
// Done button. A person's tapDone() (or a tap on the Done button, whose
// accessibility identifier is kDoneButtonIdentifier) dismisses the
// controller, animated, and then tells the delegate
// safariViewControllerDidFinish. Refused (false) when the controller is
// not presented or its view cannot receive touches.
//
// The delegate is held weakly.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/ui/Color.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class Button;
class SafariViewController;

// Every operation is optional. Held weakly.
class SafariViewControllerDelegate {
public:
    virtual ~SafariViewControllerDelegate() = default;
    virtual void safariViewControllerDidFinish(SafariViewController& /*controller*/) {}
    virtual void didCompleteInitialLoad(SafariViewController& /*controller*/, bool /*success*/) {}
};

class SafariViewController : public ViewController {
public:
    static constexpr const char* kDoneButtonIdentifier = "SafariDoneButton";
    enum class DismissButtonStyle { Done = 0, Close = 1, Cancel = 2 };

    static std::shared_ptr<SafariViewController> create(URL url);

    explicit SafariViewController(URL url);

    const URL& url() const { return url_; }
    void setDelegate(std::weak_ptr<SafariViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SafariViewControllerDelegate> delegate() const { return delegate_.lock(); }
    DismissButtonStyle dismissButtonStyle() const { return dismissStyle_; }
    void setDismissButtonStyle(DismissButtonStyle style) { dismissStyle_ = style; }
    const std::optional<Color>& preferredBarTintColor() const { return barTint_; }
    void setPreferredBarTintColor(std::optional<Color> color) { barTint_ = std::move(color); }
    const std::optional<Color>& preferredControlTintColor() const { return controlTint_; }
    void setPreferredControlTintColor(std::optional<Color> color) { controlTint_ = std::move(color); }

    bool tapDone();
    // The page's first load ended; tells the delegate.
    void simulateInitialLoad(bool success);
    // Loads the view.
    std::shared_ptr<Button> doneButton();

    void loadView() override;

private:
    URL url_;
    std::weak_ptr<SafariViewControllerDelegate> delegate_;
    DismissButtonStyle dismissStyle_ = DismissButtonStyle::Done;
    std::optional<Color> barTint_;
    std::optional<Color> controlTint_;
    std::shared_ptr<Button> done_;
    bool finishing_ = false;
};

}  // namespace platform::ui
