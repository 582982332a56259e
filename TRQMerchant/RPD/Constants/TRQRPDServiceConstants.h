// Paths, header names and log keys of the wallet operations.
#pragma once

// Header fields every wallet request sends.
inline constexpr const char* kTRQRPDServiceContentTypeKey = "Content-Type";
inline constexpr const char* kTRQRPDServiceLocaleKey = "locale";
inline constexpr const char* kTRQRPDServiceApplicationJsonKey = "application/json";

// Keys of the remote-log dictionaries of requests and replies.
inline constexpr const char* kLogFeature = "feature";
inline constexpr const char* kLogStatus = "status";
inline constexpr const char* kLogStatusSucceed = "Succeed";
// Keys of the failure event of a wallet call.
inline constexpr const char* kLogErrorCode = "errorCode";
inline constexpr const char* kLogErrorMessage = "errorMessage";

// Reason codes of the wallet's error replies, compared with a service
// error's code. The first three also name the account notifications; the
// internal failure is the code of the client's own error for a reply it
// cannot read.
inline constexpr const char* kTRQRPDServiceAccountLocked = "AUTH_ACCOUNT_LOCKED";
inline constexpr const char* kTRQRPDServiceAccountSuspended = "AUTH_CONSUMER_SUSPENDED";
inline constexpr const char* kRPDWalletNotFoundErrorReasonCode = "WALLET_NOT_FOUND";
inline constexpr const char* kTRQRPDServiceInternalError = "INTERNAL_FALIURE";
inline constexpr const char* kTRQRPDServiceWalletNotFound = "WALLET_NOT_FOUND";
inline constexpr const char* kTRQRPDServiceAccountLockedByPin = "ACCOUNT_LOCKED_BY_PIN";
inline constexpr const char* kTRQRPDServiceIncorrectPin = "INCORRECT_PIN";
inline constexpr const char* kTRQRPDServiceAuthcodeRetryCountExpired = "RPD_AUTHCODE_RETRY_COUNT_EXCEEDED";
inline constexpr const char* kTRQRPDServiceInvalidAuthcode = "INVALID_AUTHCODE_LOGIN_2FA";
inline constexpr const char* kTRQRPDServiceLongLivedTokenAlreadyExpired = "LONG_LIVE_TOKEN_ALREADY_EXPIRED";
inline constexpr const char* kTRQRPDServiceTokenExpired = "SECURE_TOKEN_USAGE_EXCEED";
inline constexpr const char* kTRQRPDServiceTokenInvalid = "INVALID_SECURE_TOKEN";
inline constexpr const char* kRPDCardDeletedErrorReasonCode = "CARD_DELETED";
inline constexpr const char* kRPDCardExpiredErrorReasonCode = "CARD_EXPIRED";
inline constexpr const char* kEmailAlreadyExist = "INVALID_EMAIL";
inline constexpr const char* kMobileAlreadyExist = "INVALID_MOBILE";

// Keys of an error reply: {"errors": [{"reasonCode", "description",
// "additionalData"}, ...]}; only the first entry is read.
inline constexpr const char* kTRQRPDServiceErrorKey = "errors";
inline constexpr const char* kTRQRPDServiceReasonCodeKey = "reasonCode";
inline constexpr const char* kTRQRPDServiceDescriptionKey = "description";
inline constexpr const char* kTRQRPDServiceAdditionalDataKey = "additionalData";

// The account notifications are named by their reason code (the first
// three above), sent by no object, with the error's message under this key.
inline constexpr const char* kTRQRPDAccountNotificationMessageKey = "message";

// Relative paths of the operations on the wallet host.
inline constexpr const char* kRPDSignInRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/signin";
inline constexpr const char* kRPDSignInWithPinRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/4/0/rpd/signinwithpin";
inline constexpr const char* kRPDCheckoutWithPasswordRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/checkoutwithpassword";
inline constexpr const char* kRPDCheckoutWithTokenRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/checkoutwithtoken";
inline constexpr const char* kRPDVerifyCardRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/verifycard";
inline constexpr const char* kRPDRegisterWalletRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/4/0/rpd/registerwallet";
inline constexpr const char* kRPDRegisterAndCheckoutRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/4/0/rpd/registerandcheckout";
inline constexpr const char* kRPDRegisterPinRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/registerpin";
inline constexpr const char* kRPDAddCardRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/addcard";
inline constexpr const char* kRPDWalletCertificateChainRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/getcertificate";
inline constexpr const char* kRPDUpdateTnCRelativePath =
    "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/updatetnc";

// The legal-content look-ups: the version path is followed by "fd", the
// locale, "fd-reg" and the category code; the address path by the country,
// the language and the document name.
inline constexpr const char* kRPDLegalContentRelativePath = "dm/content/consentmanagement/legalcontent";
inline constexpr const char* kRPDLegalContentProvider = "fd";
inline constexpr const char* kRPDLegalContentRegistration = "fd-reg";
inline constexpr const char* kRPDLegalContentURLRelativePath =
    "convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice";
// The log value of a legal-content version the wallet did not give.
inline constexpr const char* kRPDLegalContentVersionNotFound = "NotFound";

// Keys of the envelope a sealed request body travels in.
inline constexpr const char* kTRQRPDEnvelopEncryptedPayloadField = "payload";
inline constexpr const char* kTRQRPDEnvelopEncodedIVField = "dataEncryptionIV";
inline constexpr const char* kTRQRPDEnvelopEncryptedKeyField = "dataEncryptionKey";
inline constexpr const char* kTRQRPDEnvelopWalletIdField = "walletId";

// The Library sub-folder that holds the wallet encryption certificate, one
// folder per environment.
inline constexpr const char* kZBK = "zbk";

// The initialize-pairing look-up: path, then "checkoutId=<id>&userId=<id>"
// (the checkout request's kTransactionCheckoutIdKey and kTransactionUserIdKey).
inline constexpr const char* kRPDInitPairingRelativePath = "dataprov-apis/public/initializepairing?";
inline constexpr const char* kPairingTxnId = "pairingTransactionId";

// Types of the legal documents of the sign-in and checkout replies.
inline constexpr const char* kTRQRPDLegalContentTermsOfService = "TERMS_CONDITIONS";
inline constexpr const char* kTRQRPDLegalContentPrivacyPolicy = "PRIVACY_POLICY";
