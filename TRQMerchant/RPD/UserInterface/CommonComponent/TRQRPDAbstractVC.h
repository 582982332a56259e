// The base of every express screen: the order of the set-up steps
// (TRQRPDUIConfigurable), whether the screen stays in the navigation stack
// when another is pushed, the form theme, a scroll view kept clear of the
// keyboard, the two back buttons, the alerts, the prompt for changed legal
// documents and the wallet logo of an embedded top bar.
//
// Writing a screen on it:
//  - The scene's factory (registered in TRQRPDNavigation's scene table)
//    makes the screen with std::make_shared; every constructor runs
//    customInit() (keepInNavigationStack true, a new TRQRPDTheme).
//  - The view model: the screen keeps its own viewModel() /
//    setViewModel(std::shared_ptr<ItsVM>) and overrides
//    setScreenParameter(), which the flow coordinator calls with the
//    showScreen() parameter before the view loads. The parameter is a
//    std::any holding a std::shared_ptr of the view model's type, often of
//    a feature subclass; takeViewModel<ItsVM, ItsFeatureVM...>(params,
//    viewModel_) reads it, trying ItsVM, each subclass listed, and a
//    std::shared_ptr<TRQRPDBaseVM> that is one:
//        bool setScreenParameter(const std::any& params) override {
//            return takeViewModel<TRQRPDSignInVM, TRQRPDSignInFeatureVM>(params, viewModel_);
//        }
//    An empty parameter is taken and changes nothing; one of another kind
//    answers false, changes nothing and the coordinator logs it.
//  - keepInNavigationStack(): true by default (setKeepInNavigationStack());
//    a screen that answers from its view model overrides it.
//  - Hooks: a screen's viewDidLoad() calls TRQRPDAbstractVC::viewDidLoad()
//    first (which starts watching the keyboard) and then
//    setupUIConfiguration(). setupUIConfiguration() runs, in order,
//    setupTextFieldDelegates(), configureTextFieldKeyboardStyle(),
//    populateLocalizedStaticContents() and enableAccessibility(), which do
//    nothing here; a screen overrides those it needs, and when it
//    overrides setupUIConfiguration() it calls this one first and then
//    adds its steps (setBackButtonWithAction(), setBackBarButtonItem()).
//  - Alerts: every showAlert...() may be called from any thread; the alert
//    is built and presented later on the main queue, animated, from this
//    screen (so from its navigation controller), and is dropped (logged)
//    when the screen has gone or already presents something. A person (or
//    a test) finds it as the presentedViewController() of the screen, an
//    AlertController, after the main queue ran, and taps an action by its
//    title (AlertController::tapAction(title)): the alert closes and then
//    the action's callback runs. Absent callbacks do nothing.
//  - Texts are localization keys looked up when used
//    (TRQUtils::localizedStringForKey); a key without text shows itself.
//
// Thread safety: main thread only, except the showAlert...() calls.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDLegalContentType.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTheme.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDUIConfigurable.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class AlertController;
class GestureRecognizer;
class ScrollView;
}  // namespace platform::ui

class TRQRPDTopBarVC;

class TRQRPDAbstractVC : public platform::ui::ViewController, public TRQRPDUIConfigurable {
public:
    using Callback = std::function<void()>;
    using LegalLinkCallback = std::function<void(TRQRPDLegalContentType)>;

    // REQUIRES: made by std::make_shared, on the main thread.
    TRQRPDAbstractVC();
    // Stops watching the keyboard.
    ~TRQRPDAbstractVC() override;

    // --- The flow coordinator's side
    // Takes the screen's showScreen() parameter (see the header comment).
    // The base takes only an empty one.
    virtual bool setScreenParameter(const std::any& params) { return !params.has_value(); }
    // Whether the screen stays under the next pushed one.
    virtual bool keepInNavigationStack() const { return keepInNavigationStack_; }
    void setKeepInNavigationStack(bool keep) { keepInNavigationStack_ = keep; }

    // --- Lifecycle and set-up hooks
    // The platform's, then the keyboard observer.
    void viewDidLoad() override;
    void setupUIConfiguration() override;
    void setupTextFieldDelegates() override {}
    void configureTextFieldKeyboardStyle() override {}
    void populateLocalizedStaticContents() override {}
    void enableAccessibility() override {}

    // --- Keyboard
    void addKeyboardObserver();
    void removeKeyboardObserver();
    // The scroll view's bottom inset (content and indicators) becomes the
    // part of the main screen the keyboard's end frame covers (never below
    // zero); without a scroll view, or with no readable end frame in the
    // notice, nothing changes.
    void keyboardWillChnageFrame(const platform::Notification& notification);
    // A tap on the view ends its editing (handleTap()).
    void addTapGestureToDissmissKeyboard();
    virtual void handleTap(platform::ui::GestureRecognizer& recognizer);

    // --- Back buttons
    // The back item the screen pushed above this one shows: plain, titled
    // "trq_rpd_btn_back", no action of its own.
    void setBackBarButtonItem();
    // The left side of this screen's navigation bar becomes a fixed space
    // of kBackButtonNegativeSpace and the custom back button (image
    // kTRQRPDBackButtonIcon, title "trq_rpd_btn_back", accessibility
    // identifier kTRQRPDAccessibilityIDButtonBack), whose tap calls
    // `action` on this screen (held weakly). REQUIRES: this is a Screen.
    template <class Screen>
    void setBackButtonWithAction(void (Screen::*action)()) {
        std::weak_ptr<Screen> weak = std::dynamic_pointer_cast<Screen>(shared_from_this());
        installBackButton([weak, action] {
            if (auto screen = weak.lock()) {
                ((*screen).*action)();
            }
        });
    }

    // --- Alerts (see the header comment)
    // No title, one OK button.
    void showAlertWithMessage(std::string message);
    // Titled "trq_rpd_alert_error_title", one OK button.
    void showAlertWithError(std::string message);
    // One button titled "trq_rpd_btn_alert_ok" that only closes the alert.
    void showAlertWithMessage(std::string message, std::optional<std::string> title);
    // The cancel button (only when `cancelTitle` is not empty), then the OK
    // button (only when `okTitle` is not empty); titles are used as given.
    void showAlertWithMessage(std::string message, std::optional<std::string> title, std::string okTitle,
                              Callback okHandler, std::string cancelTitle, Callback cancelHandler);
    // The prompt to accept changed legal documents: titled
    // "trq_rpd_new_terms_conditions_title"; for terms (0) the terms link,
    // for the privacy policy (1) its link, for both and any other value
    // both links; then accept and decline. A link calls `actionHandler`
    // with its document.
    void showAlertWithlegalContent(TRQRPDLegalContentType type, LegalLinkCallback actionHandler,
                                   Callback declineHandler, Callback acceptHandler);

    // --- The embedded top bar (TRQRPDTopBarVC as the first child)
    // The bar shows the logo file already on the device; nothing without a bar.
    void setWalletLogoImage();
    // The bar downloads the logo from `urlString` and shows it; nothing
    // without a bar.
    void downloadAndDisplayWalletLogoImage(const std::optional<std::string>& urlString);

    // --- Properties
    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    // Not owned (an outlet of the screen's view).
    void setScrollView(const std::shared_ptr<platform::ui::ScrollView>& scrollView) { scrollView_ = scrollView; }
    const std::shared_ptr<TRQRPDTheme>& rpdTheme() const { return rpdTheme_; }
    void setRpdTheme(std::shared_ptr<TRQRPDTheme> theme) { rpdTheme_ = std::move(theme); }

protected:
    // Gives each view of `identified` its accessibility identifier; pairs
    // without a view or an identifier are skipped.
    static void setAccessibilityIdentifiers(
        std::initializer_list<std::pair<std::shared_ptr<platform::ui::View>, const char*>> identified);

    // Reads a view-model parameter into `into` (see the header comment).
    template <class VM, class... Subclasses>
    static bool takeViewModel(const std::any& params, std::shared_ptr<VM>& into) {
        if (!params.has_value()) {
            return true;
        }
        auto found = viewModelOf<VM, VM, Subclasses...>(params);
        if constexpr (std::is_base_of_v<TRQRPDBaseVM, VM>) {
            if (!found) {
                if (const auto* base = std::any_cast<std::shared_ptr<TRQRPDBaseVM>>(&params)) {
                    found = std::dynamic_pointer_cast<VM>(*base);
                }
            }
        }
        if (!found) {
            return false;
        }
        into = std::move(found);
        return true;
    }

private:
    template <class VM, class First, class... Rest>
    static std::shared_ptr<VM> viewModelOf(const std::any& params) {
        static_assert(std::is_base_of_v<VM, First>, "a view model's subclass");
        if (const auto* value = std::any_cast<std::shared_ptr<First>>(&params)) {
            return *value;
        }
        if constexpr (sizeof...(Rest) > 0) {
            return viewModelOf<VM, Rest...>(params);
        } else {
            return nullptr;
        }
    }

    // The first child when it is a top bar.
    std::shared_ptr<TRQRPDTopBarVC> topBar() const;
    // Sets keepInNavigationStack and the theme; every constructor runs it.
    void customInit();
    void installBackButton(Callback action);
    // Builds the alert on the main queue and presents it from this screen.
    void presentAlertLater(std::optional<std::string> title, std::string message,
                           std::function<void(platform::ui::AlertController& alert)> addActions);

    std::weak_ptr<platform::ui::ScrollView> scrollView_;
    bool keepInNavigationStack_ = true;
    std::shared_ptr<TRQRPDTheme> rpdTheme_;
    platform::NotificationCenter::ObserverToken keyboardObserver_;
};
