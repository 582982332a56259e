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

// Keys of the envelope a sealed request body travels in.
inline constexpr const char* kTRQRPDEnvelopEncryptedPayloadField = "payload";
inline constexpr const char* kTRQRPDEnvelopEncodedIVField = "dataEncryptionIV";
inline constexpr const char* kTRQRPDEnvelopEncryptedKeyField = "dataEncryptionKey";
inline constexpr const char* kTRQRPDEnvelopWalletIdField = "walletId";

// The Library sub-folder that holds the wallet encryption certificate, one
// folder per environment.
inline constexpr const char* kZBK = "zbk";

// The initialize-pairing look-up: path, then "checkoutId=<id>&userId=<id>".
inline constexpr const char* kRPDInitPairingRelativePath = "dataprov-apis/public/initializepairing?";
inline constexpr const char* kTransactionCheckoutIdKey = "checkoutId";
inline constexpr const char* kTransactionUserIdKey = "userId";
inline constexpr const char* kPairingTxnId = "pairingTransactionId";

// Types of the legal documents of the sign-in and checkout replies.
inline constexpr const char* kTRQRPDLegalContentTermsOfService = "TERMS_CONDITIONS";
inline constexpr const char* kTRQRPDLegalContentPrivacyPolicy = "PRIVACY_POLICY";
