// Keys of the analytics events the SDK builds: the event keys, the context
// keys, the result suffixes and the fixed values the events carry. The host
// app's analytics reads events by these keys.
#pragma once

// Event keys.
inline constexpr const char* kMerchantPageViewState = "merchant.pageview";
// The general click key. In a builder that also names a step, such as merchant.checkout.init, the
// same context is stored under both keys, so a count over the two sees one click twice.
inline constexpr const char* kMerchantSiteClickAction = "merchant.siteclick";
inline constexpr const char* kMerchantRegistrationAction = "merchant.reg.init";
inline constexpr const char* kMerchantRegistrationCompleteAction = "merchant.reg.comp";
inline constexpr const char* kMerchantSignInAction = "merchant.login.init";
inline constexpr const char* kMerchantCheckoutInitialization = "merchant.checkout.init";
inline constexpr const char* kMerchantAddCardAction = "merchant.addcard";
inline constexpr const char* kMerchantRegistrationInitService = "merchant.walletregister.service";
inline constexpr const char* kMerchantRegistrationCompleteService = "merchant.walletlookup.service";
inline constexpr const char* kMerchantLoginService = "merchant.signin.service";
// Shares its value with kMerchantVerifyCardService, so the service result alone doesn't tell
// adding from verifying. The click context beside it does, by the action name SubmitAddCard or
// SubmitVerifyCard.
inline constexpr const char* kMerchantAddCardService = "merchant.featuredwallets.service";
inline constexpr const char* kMerchantVerifyCardService = "merchant.featuredwallets.service";
inline constexpr const char* kMerchantCheckoutInitiatedService = "merchant.checkout.service";
inline constexpr const char* kMechantGetOTPService = "merchant.sendotp.service";
inline constexpr const char* kMerchantOTPSubmitService = "merchant.verifyotp.service";
// Result stem of two events. Registration complete puts it inside merchant.walletlookup.service,
// while add-payment-method complete uses it as the event key too.
inline constexpr const char* kwalletPaymentMethodInitiated = "wallet.PaymentMethodInitiated";

// Context keys.
inline constexpr const char* kMerchantActionType = "merchant.action.type";
inline constexpr const char* kMerchantActionName = "merchant.action.name";
inline constexpr const char* kMerchantPageName = "merchant.pagename";
inline constexpr const char* kMerchantChannel = "merchant.channel";
inline constexpr const char* kMerchantCountry = "merchant.country";
inline constexpr const char* kMerchantTargetDevice = "merchant.targetdevice";
inline constexpr const char* kMerchantLanguage = "merchant.language";
inline constexpr const char* kMerchantMerchantName = "merchant.name";
// Holds a JSON boolean, not a looked-up word.
inline constexpr const char* kMerchantExpressEnabled = "mechant.expressEnabled";
inline constexpr const char* kMerchantSelectedWalletId = "merchant.selectWallet.selectedWalletId";
// Takes the configured merchant name, the same value that registration contexts store under
// merchant.name.
inline constexpr const char* kMerchantBuyWithFendrelName = "merchant.buyWithFD.name";
inline constexpr const char* kMerchantPaymentType = "merchant.buyWithFD.paymentType";
// Written together with the wallet name or not at all.
inline constexpr const char* kMerchantDynamicButtonWalletId = "merchant.buyWithFD.walletId";
inline constexpr const char* kMerchantDynamicButtonWalletName = "merchant.buyWithFD.walletName";
// Holds the word for Success or Failure, not a boolean.
inline constexpr const char* kMerchantTransactionCompleteSuccess =
    "merchant.transactionCompleteRemoteService.transactionSuccess";
// May hold empty text: the hand-over checkout passes "" when the response gave no message.
inline constexpr const char* kMerchantTransactionCompleteFailedReason =
    "merchant.transactionCompleteRemoteService.transactionFailedReason";
inline constexpr const char* kMerchantTransactionCompleteServiceAppId =
    "merchant.transactionCompleteRemoteService.appID";
inline constexpr const char* kMerchantTransactionCompleteServiceAppVersion =
    "merchant.transactionCompleteRemoteService.appVersion";
inline constexpr const char* kDate = "date";
inline constexpr const char* kwalletID = "wallet.ID";
inline constexpr const char* kPaymentMethod = "payment.Method";
inline constexpr const char* kCompletedPaymentFlow = "completed.paymentFlow";

// Suffixes of a result key R: R + kStatusSuffix, R + kErrorSuffix.
inline constexpr const char* kStatusSuffix = ".status";
inline constexpr const char* kErrorSuffix = ".error";

// The fixed values of the transaction-complete event.
inline constexpr const char* kTRQAnalyticsApplicationIdentifier = "com.fendrel.trqmerchant";
// Text, so it goes into the JSON as "1" and not as a number.
inline constexpr const char* kTRQAnalyticsApplicationVersion = "1";
