/*
 * Common behaviour for a family of screens: it follows the keyboard with a scroll view's insets,
 * builds back buttons, forwards logo requests to an embedded top bar and shows alerts. Loading the
 * view registers the keyboard observer and destruction removes it, with the stored token marking
 * whether one is registered. The alert methods differ in the texts and buttons they prepare; they
 * all end in presentAlertLater, which builds and presents the alert in a later main-queue pass.
 * Deferred work holds the screen weakly, so a pending alert or notification does not keep it
 * alive.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"

#include <algorithm>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace {

using platform::ui::AlertAction;
using platform::ui::AlertController;

constexpr const char* kLogTag = "TRQRPDAbstractVC";

std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// An action of the default style that runs `callback` (when there is one)
// after the alert has closed.
std::shared_ptr<AlertAction> actionRunning(std::string title, std::function<void()> callback) {
    return AlertAction::create(std::move(title), AlertAction::Style::Default,
                               [callback = std::move(callback)](AlertAction&) {
                                   // Calling an empty std::function throws, so this check is what
                                   // lets callers pass no handler for a button that merely closes
                                   // the alert.
                                   if (callback) {
                                       callback();
                                   }
                               });
}

}  // namespace

// A call made from a constructor reaches this class's customInit, never a subclass's version, so
// subclass defaults have to be set elsewhere.
TRQRPDAbstractVC::TRQRPDAbstractVC() { customInit(); }

TRQRPDAbstractVC::~TRQRPDAbstractVC() { removeKeyboardObserver(); }

void TRQRPDAbstractVC::setAccessibilityIdentifiers(
    std::initializer_list<std::pair<std::shared_ptr<platform::ui::View>, const char*>> identified) {
    for (const auto& [view, identifier] : identified) {
        // Pairs with a null view or identifier are skipped, so a screen can list all its outlets
        // without checking which are connected.
        if (view && identifier) {
            view->setAccessibilityIdentifier(identifier);
        }
    }
}

void TRQRPDAbstractVC::customInit() {
    keepInNavigationStack_ = true;
    rpdTheme_ = std::make_shared<TRQRPDTheme>();
}

void TRQRPDAbstractVC::viewDidLoad() {
    ViewController::viewDidLoad();
    // Registration waits until here rather than happening in the constructor, because sharedAs
    // needs an object that a shared_ptr already owns.
    addKeyboardObserver();
}

// viewDidLoad does not call this, so a screen that wants these four steps has to run them itself.
void TRQRPDAbstractVC::setupUIConfiguration() {
    setupTextFieldDelegates();
    configureTextFieldKeyboardStyle();
    populateLocalizedStaticContents();
    enableAccessibility();
}

// --- Keyboard

void TRQRPDAbstractVC::addKeyboardObserver() {
    // A second call keeps the first registration. Without this check the screen would handle each
    // notification twice, and the first token would be overwritten and could no longer be removed.
    if (keyboardObserver_) {
        return;
    }
    // The notification center keeps the block. A strong pointer in it would keep the screen alive,
    // and the destructor that unregisters would never run.
    std::weak_ptr<TRQRPDAbstractVC> weak = sharedAs<TRQRPDAbstractVC>();
    keyboardObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kKeyboardWillChangeFrameNotification, nullptr, nullptr,
        [weak](const platform::Notification& notification) {
            if (const auto screen = weak.lock()) {
                screen->keyboardWillChnageFrame(notification);
            }
        });
}

void TRQRPDAbstractVC::removeKeyboardObserver() {
    platform::NotificationCenter::defaultCenter().removeObserver(keyboardObserver_);
    // Clearing the token lets addKeyboardObserver register again later.
    keyboardObserver_.reset();
}

void TRQRPDAbstractVC::keyboardWillChnageFrame(const platform::Notification& notification) {
    const auto scrollView = this->scrollView();
    if (!scrollView) {
        return;
    }
    const auto& info = notification.userInfo;
    const auto entry = info.is_object() ? info.find(platform::ui::kKeyboardFrameEndUserInfoKey) : info.end();
    // The iterator is dereferenced only when the info is an object that has the key; otherwise the
    // result is empty and the insets stay as they are.
    const auto endFrame = info.is_object() && entry != info.end() ? platform::ui::rectFromJSON(*entry) : std::nullopt;
    if (!endFrame) {
        // Without an end frame there is nothing to follow.
        return;
    }
    const double top = std::min(endFrame->minY(), endFrame->maxY());
    // The inset is the height between the keyboard's top edge and the bottom of the screen. On a
    // screen 800 high, a top at 500 gives 300; a keyboard moved off to 800 or below gives 0, which
    // takes the inset away again.
    const double bottom = std::max(0.0, platform::ui::Screen::main().bounds().height() - top);
    // Starting from the current insets preserves the other three sides. The scroll indicators then
    // receive the same full set, replacing whatever they had.
    auto insets = scrollView->contentInset();
    insets.bottom = bottom;
    scrollView->setContentInset(insets);
    scrollView->setScrollIndicatorInsets(insets);
}

// Each call adds another recognizer to the view, so one call per screen is enough.
void TRQRPDAbstractVC::addTapGestureToDissmissKeyboard() {
    auto recognizer = platform::ui::TapGestureRecognizer::create();
    recognizer->addTarget(sharedAs<TRQRPDAbstractVC>(), &TRQRPDAbstractVC::handleTap);
    view()->addGestureRecognizer(recognizer);
}

void TRQRPDAbstractVC::handleTap(platform::ui::GestureRecognizer& /*recognizer*/) { view()->endEditing(true); }

// --- Back buttons

void TRQRPDAbstractVC::setBackBarButtonItem() {
    // This sets only a title. A screen that must run its own code on back uses installBackButton
    // instead.
    navigationItem()->setBackBarButtonItem(
        platform::ui::BarButtonItem::withTitle(text("trq_rpd_btn_back"), platform::ui::BarButtonItem::Style::Plain));
}

// The action must not be empty: it is called without a check, unlike the alert handlers. The
// button holds it, so a strong reference to the screen inside it would last as long as the button
// does.
void TRQRPDAbstractVC::installBackButton(Callback action) {
    using platform::ui::ControlState;
    auto button = platform::ui::Button::create(platform::ui::ButtonType::Custom, {0, 0, 100, 30});
    button->setImage(platform::ui::Image::named(kTRQRPDBackButtonIcon, TRQRPDUtils::trqBundle()), ControlState::Normal);
    button->setTitle(text("trq_rpd_btn_back"), ControlState::Normal);
    button->titleLabel()->setFont(platform::ui::Font::systemFont(17));
    // The components run from 0 to 1. The division needs 122.0, since 122 / 255 in integers would
    // give 0.
    button->setTitleColor(platform::ui::Color(0, 122.0 / 255, 1, 1), ControlState::Normal);
    button->setTitleEdgeInsets({0, 6, 0, 0});
    button->setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Left);
    button->setAccessibilityIdentifier(kTRQRPDAccessibilityIDButtonBack);
    button->addAction([action = std::move(action)](platform::ui::Control&) { action(); },
                      platform::ui::ControlEvents::TouchUpInside);

    auto space = platform::ui::BarButtonItem::withSystemItem(platform::ui::BarButtonItem::SystemItem::FixedSpace);
    space->setWidth(static_cast<double>(kBackButtonNegativeSpace));
    navigationItem()->setLeftBarButtonItems({space, platform::ui::BarButtonItem::withCustomView(button)});
}

// --- Top bar

std::shared_ptr<TRQRPDTopBarVC> TRQRPDAbstractVC::topBar() const {
    const auto& children = childViewControllers();
    // Only the first child is examined, so the top bar has to be embedded before any other child
    // controller. Otherwise this returns null and the logo methods do nothing.
    return children.empty() ? nullptr : std::dynamic_pointer_cast<TRQRPDTopBarVC>(children.front());
}

void TRQRPDAbstractVC::setWalletLogoImage() {
    if (const auto bar = topBar()) {
        bar->setBrandLogoImageFromFile();
    }
}

void TRQRPDAbstractVC::downloadAndDisplayWalletLogoImage(const std::optional<std::string>& urlString) {
    if (const auto bar = topBar()) {
        bar->downloadBrandLogoImage(urlString);
    }
}

// --- Alerts

void TRQRPDAbstractVC::showAlertWithMessage(std::string message) {
    showAlertWithMessage(std::move(message), std::nullopt);
}

void TRQRPDAbstractVC::showAlertWithError(std::string message) {
    showAlertWithMessage(std::move(message), text("trq_rpd_alert_error_title"));
}

void TRQRPDAbstractVC::showAlertWithMessage(std::string message, std::optional<std::string> title) {
    presentAlertLater(std::move(title), std::move(message), [](AlertController& alert) {
        alert.addAction(AlertAction::create(text("trq_rpd_btn_alert_ok"), AlertAction::Style::Default));
    });
}

// An empty title leaves its button out, so at least one of the two must be given for the alert to
// offer a button. Cancel is added before OK, both in the default style.
void TRQRPDAbstractVC::showAlertWithMessage(std::string message, std::optional<std::string> title, std::string okTitle,
                                            Callback okHandler, std::string cancelTitle, Callback cancelHandler) {
    presentAlertLater(
        std::move(title), std::move(message),
        [okTitle = std::move(okTitle), okHandler = std::move(okHandler), cancelTitle = std::move(cancelTitle),
         cancelHandler = std::move(cancelHandler)](AlertController& alert) {
            if (!cancelTitle.empty()) {
                // The title and handler are copied, not moved, because captures are const inside
                // this non-mutable lambda.
                alert.addAction(actionRunning(cancelTitle, cancelHandler));
            }
            if (!okTitle.empty()) {
                alert.addAction(actionRunning(okTitle, okHandler));
            }
        });
}

void TRQRPDAbstractVC::showAlertWithlegalContent(TRQRPDLegalContentType type, LegalLinkCallback actionHandler,
                                                 Callback declineHandler, Callback acceptHandler) {
    // The starting values cover both documents, and each branch narrows them to one. For
    // termsAndConditions the terms message is used, policy becomes false, and the buttons are
    // terms, accept and decline.
    const char* messageKey = "trq_rpd_terms_and_policy_update_message";
    bool terms = true;
    bool policy = true;
    if (type == TRQRPDLegalContentType::termsAndConditions) {
        messageKey = "trq_rpd_terms_update_message";
        policy = false;
    } else if (type == TRQRPDLegalContentType::privacyPolicy) {
        messageKey = "trq_rpd_policy_update_message";
        terms = false;
    }
    // Binds one document to the shared handler. Choosing a link runs neither acceptHandler nor
    // declineHandler, so a caller that still needs an answer has to ask again.
    const auto link = [actionHandler](TRQRPDLegalContentType document) -> Callback {
        return [actionHandler, document] {
            if (actionHandler) {
                actionHandler(document);
            }
        };
    };
    // The capture is by value because the lambda runs after this method has returned, when
    // references to its locals would dangle. Title and message are looked up now, the button texts
    // when the alert is built.
    presentAlertLater(text("trq_rpd_new_terms_conditions_title"), text(messageKey), [=](AlertController& alert) {
        if (terms) {
            alert.addAction(actionRunning(text("trq_rpd_legalContent_termsConditions_title"),
                                          link(TRQRPDLegalContentType::termsAndConditions)));
        }
        if (policy) {
            alert.addAction(actionRunning(text("trq_rpd_legalContent_privacyPolicy_title"),
                                          link(TRQRPDLegalContentType::privacyPolicy)));
        }
        alert.addAction(actionRunning(text("trq_rpd_accept_btnTitle"), acceptHandler));
        alert.addAction(actionRunning(text("trq_rpd_decline_btn_title"), declineHandler));
    });
}

void TRQRPDAbstractVC::presentAlertLater(std::optional<std::string> title, std::string message,
                                         std::function<void(AlertController& alert)> addActions) {
    // The alert is a controller, so it is made on the main queue too.
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    // The caller gets control back before the alert exists, so whether it was shown is only
    // logged, not reported.
    platform::dispatchAsyncMain(
        [weak, title = std::move(title), message = std::move(message), addActions = std::move(addActions)] {
            // The locked pointer keeps the screen alive until the block ends, so it cannot vanish
            // between the check and the presentation.
            const auto screen = weak.lock();
            if (!screen) {
                RemoteWarnLog(kLogTag, "alert", "the screen has gone; the alert is not shown");
                return;
            }
            auto alert = AlertController::create(title, message, AlertController::Style::Alert);
            addActions(*alert);
            // When the presentation is refused no button is ever tapped, so none of the handlers
            // run. Callers must not rely on one of them being called.
            if (!screen->present(alert, true)) {
                RemoteWarnLog(kLogTag, "alert", "the screen cannot present the alert now; it is not shown");
            }
        });
}
