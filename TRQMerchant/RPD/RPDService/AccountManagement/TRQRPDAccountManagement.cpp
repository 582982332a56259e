/*
 * Turns three account notifications into alerts. Creating the single instance registers one
 * observer for each notification; an observer takes the text out of the notification and calls the
 * matching showAlert method, and all of these end in showAlertWithMessage(). That method builds
 * the alert at once but presents it in a later main-queue step. The suspended and deleted alerts
 * share one confirm action, which wipes the wallet data and opens sign-in, while the locked alert
 * has none.
 */
#include "TRQMerchant/RPD/RPDService/AccountManagement/TRQRPDAccountManagement.h"

#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using Handler = void (TRQRPDAccountManagement::*)(const std::optional<std::string>&);

// The server's description, when the notification carries one as text.
std::optional<std::string> messageOf(const nlohmann::json& userInfo) {
    if (!userInfo.is_object()) {
        return std::nullopt;
    }
    const auto found = userInfo.find(kTRQRPDAccountNotificationMessageKey);
    // A value that is not a string counts as no message, because get<std::string>() would throw on
    // it.
    if (found == userInfo.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// One observer for `name` from any sender, on the main queue, writing the
// information to the console behind `consolePrefix` and handing its
// message to `show`.
void observe(TRQRPDAccountManagement& listener, const char* name, const char* consolePrefix, Handler show) {
    // The callback holds the listener by reference and `consolePrefix` as a bare pointer, so both
    // must outlive the observer. The callers pass string literals and the never-destroyed
    // instance.
    platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, platform::DispatchQueue::main(),
        [&listener, consolePrefix, show](const platform::Notification& notification) {
            std::cerr << consolePrefix << notification.userInfo.dump() << "\n";
            (listener.*show)(messageOf(notification.userInfo));
        });
}

}  // namespace

TRQRPDAccountManagement& TRQRPDAccountManagement::sharedInstance() {
    // Never destroyed: the observers it registered refer to it.
    static auto* const listener = new TRQRPDAccountManagement();
    return *listener;
}

// Registration happens only here, so no notification is answered until sharedInstance() has been
// called once.
TRQRPDAccountManagement::TRQRPDAccountManagement() { registerForAccountNotification(); }

void TRQRPDAccountManagement::registerForAccountNotification() {
    registerForAccountLockedNotification();
    registerForAccountSuspendedNotification();
    registerForAccountDeletedNotification();
}

void TRQRPDAccountManagement::registerForAccountLockedNotification() {
    observe(*this, kTRQRPDServiceAccountLocked, "userInfo ==> ", &TRQRPDAccountManagement::showAlertForAccountLocked);
}

void TRQRPDAccountManagement::registerForAccountSuspendedNotification() {
    observe(*this, kTRQRPDServiceAccountSuspended, "userInfo ==> ",
            &TRQRPDAccountManagement::showAlertForAccountSuspended);
}

void TRQRPDAccountManagement::registerForAccountDeletedNotification() {
    observe(*this, kRPDWalletNotFoundErrorReasonCode, "DeleteNotification ==> ",
            &TRQRPDAccountManagement::showAlertForAccountDeleted);
}

void TRQRPDAccountManagement::showAlertForAccountLocked(const std::optional<std::string>& /*message*/) {
    showAlertWithMessage(TRQUtils::localeProviderText(kTRQRPDAccountLockedMessageKey),
                         TRQUtils::localeProviderText(kTRQRPDAccountLockedTitleKey), nullptr);
}

void TRQRPDAccountManagement::showAlertForAccountSuspended(const std::optional<std::string>& message) {
    // `message` may be absent when the notification carried no text; the alert is still shown, and
    // confirming it still wipes the wallet.
    showAlertWithMessage(message, TRQUtils::localeProviderText(kTRQRPDAlertErrorTitleKey), deleteWalletAndShowSignIn);
}

void TRQRPDAccountManagement::showAlertForAccountDeleted(const std::optional<std::string>& message) {
    showAlertWithMessage(message, TRQUtils::localeProviderText(kTRQRPDAlertErrorTitleKey), deleteWalletAndShowSignIn);
}

void TRQRPDAccountManagement::showAlertWithMessage(const std::optional<std::string>& message, const std::string& title,
                                                   OkHandler okHandler) {
    const auto label = TRQUtils::localizedStringForKey(kTRQRPDAlertOkButtonKey);
    auto alert = platform::ui::AlertController::create(title, message, platform::ui::AlertController::Style::Alert);
    // The button is the only way to `okHandler`, so with an empty label the handler is never run.
    if (!label.empty()) {
        platform::ui::AlertAction::Handler handler;
        // The wrapper only drops the action argument. Without an `okHandler` the action gets an
        // empty handler, as wrapping an empty function would throw when called.
        if (okHandler) {
            handler = [okHandler = std::move(okHandler)](platform::ui::AlertAction&) { okHandler(); };
        }
        alert->addAction(
            platform::ui::AlertAction::create(label, platform::ui::AlertAction::Style::Default, std::move(handler)));
    }
    // The window and its root are looked up when this step runs, not when the alert is built, so a
    // root replaced in between is picked up correctly.
    platform::dispatchAsyncMain([alert = std::move(alert)] {
        const auto window = platform::ui::Application::shared().keyWindow();
        const auto root = window ? window->rootViewController() : nullptr;
        // With no key window or no root controller nothing is presented, and `okHandler` does not
        // run.
        if (root) {
            root->present(alert, true, nullptr);
        }
    });
}

void TRQRPDAccountManagement::deleteWalletAndShowSignIn() {
    // The wipe comes first, so the sign-in view model is created only after the old wallet's
    // details have been deleted.
    TRQRPDUtils::deleteAllPaymentAndWalletDetails();
    TRQRPDNavigation::sharedManager()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::signIn),
                                                  TRQRPDSignInFeatureVM::init());
}
