// The account-state listener: for the whole life of the process it answers
// the wallet server's "account locked", "consumer suspended" and "wallet
// not found" notifications (posted by the wallet service client on its
// callback queue, named after the reason code) with an alert over the key
// window's root view controller. Confirming the suspended or not-found alert
// forgets everything the device remembers about the wallet and starts a new
// sign-in; the locked alert only closes.
//
// Thread safety: sharedInstance() may be called from any thread. The
// observers are delivered on the main queue, and every other member runs
// there (main thread only).
#pragma once

#include <functional>
#include <optional>
#include <string>

// Keys of the alert texts.
inline constexpr const char* kTRQRPDAccountLockedTitleKey = "trq_rpd_account_locked_err_title";
inline constexpr const char* kTRQRPDAccountLockedMessageKey = "trq_rpd_account_locked_err_message";
inline constexpr const char* kTRQRPDAlertErrorTitleKey = "trq_rpd_alert_error_title";
inline constexpr const char* kTRQRPDAlertOkButtonKey = "trq_rpd_btn_alert_ok";

class TRQRPDAccountManagement {
public:
    using OkHandler = std::function<void()>;

    // The one listener, made on the first call (thread-safe); making it
    // registers the observers, which are never removed.
    static TRQRPDAccountManagement& sharedInstance();

    TRQRPDAccountManagement(const TRQRPDAccountManagement&) = delete;
    TRQRPDAccountManagement& operator=(const TRQRPDAccountManagement&) = delete;

    // The locked-account alert; the server's message is not shown and
    // confirming does nothing else.
    void showAlertForAccountLocked(const std::optional<std::string>& message);
    // The error alert with `message`, confirmed by the wipe and a new
    // sign-in.
    void showAlertForAccountSuspended(const std::optional<std::string>& message);
    void showAlertForAccountDeleted(const std::optional<std::string>& message);
    // An alert with `title` and `message` and one button labelled with the
    // text of "trq_rpd_btn_alert_ok" running `okHandler` (none: it only
    // closes); without a label, no button. It is presented by a later step
    // on the main queue.
    void showAlertWithMessage(const std::optional<std::string>& message, const std::string& title, OkHandler okHandler);

private:
    TRQRPDAccountManagement();

    void registerForAccountNotification();
    void registerForAccountLockedNotification();
    void registerForAccountSuspendedNotification();
    void registerForAccountDeletedNotification();
    // Forgets the wallet and opens the sign-in screen with a new view model.
    static void deleteWalletAndShowSignIn();
};
