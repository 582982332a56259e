// Exported constants of the SDK core: the error domains and codes every SDK
// error carries, the fixed errors with their text keys, field names used in
// error texts, the remote configuration's section keys and a few values the
// analytics events read.
#pragma once

#include <array>
#include <cstdint>

// Error domains of the library.
inline constexpr const char* TRQMerchantSDKInitializationErrorDomain = "com.fendrel.trqmerchant.SDKInitialization";
inline constexpr const char* TRQMerchantSDKTransactionErrorDomain = "com.fendrel.trqmerchant.transaction";
inline constexpr const char* TRQMerchantSDKTransactionCancelDomain = "com.fendrel.trqmerchant.transactionCancelled";
inline constexpr const char* TRQMerchantSDKPaymentMethodErrorDomain = "com.fendrel.trqmerchant.paymentmethod";
inline constexpr const char* TRQMerchantSDKLegalContentErrorDomain = "com.fendrel.trqmerchant.legalContent";
inline constexpr const char* TRQMerchantErrorDomain = "com.fendrel.trqmerchant.exception";
inline constexpr const char* TRQRPDServiceErrorDomain = "com.fendrel.trqmerchant.rpd.service";
inline constexpr const char* kTRQSVGErrorDomain = "com.fendrel.trqmerchant.svgrendering";

// Codes of the SDK's errors. 10001, 10007, 10008, 10010 and 10011 are never
// produced (10001 is a foundation code that converts to 10005).
enum class TRQErrorCode : std::int64_t {
    MandatoryValueMissing = 10000,
    FoundationGeneralFailure = 10001,
    InvalidValue = 10002,
    ThreeDSBackAction = 10003,
    ConvertedFoundationInvalidValue = 10004,
    GeneralFailure = 10005,
    NetworkNotReachable = 10006,
    CheckoutFailed = 10009,
    WebCheckoutCancelled = 10012,
    AddPaymentMethodNotCompleted = 10013,
    InitializationStarted = 10014,
    LegalContentFetchFailed = 10015,
};

constexpr std::int64_t toCode(TRQErrorCode code) { return static_cast<std::int64_t>(code); }

// An SDK error whose description is the text of one fixed key (or, where
// `fixedText` is set, that English text as it stands).
struct TRQErrorEntry {
    const char* domain;
    TRQErrorCode code;
    const char* messageKey;
    bool fixedText = false;
};

// The fixed errors of the library, one per situation. Errors whose text is
// built from a field name (10000, 10002) are made by TRQUtils' validation
// helpers; errors whose text comes from a wallet reply take that text.
namespace TRQErrors {
inline constexpr TRQErrorEntry kNotInitialized{TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::GeneralFailure,
                                               "trq_not_initialized"};
inline constexpr TRQErrorEntry kInternalFailure{TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::GeneralFailure,
                                                "sdk_err_internal_failure"};
inline constexpr TRQErrorEntry kInitializationStarted{
    TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::InitializationStarted, "trq_sdk_initalization_started"};
inline constexpr TRQErrorEntry kExpressPairingDisabled{TRQMerchantSDKTransactionErrorDomain,
                                                       TRQErrorCode::GeneralFailure, "sdk_err_for_express_pairing"};
inline constexpr TRQErrorEntry kFeatureToggleOff{TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::GeneralFailure,
                                                 "sdk_err_for_feature_toggle"};
inline constexpr TRQErrorEntry kInvalidPaymentMethod{TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::GeneralFailure,
                                                     "trq_invalid_paymentmethod"};
inline constexpr TRQErrorEntry kNoCheckout{TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::GeneralFailure,
                                           "trq_no_checkout"};
inline constexpr TRQErrorEntry kWebCheckoutFailed{TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::CheckoutFailed,
                                                  "trq_err_web_checkout"};
inline constexpr TRQErrorEntry kCartIdMismatch{TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::CheckoutFailed,
                                               "trq_invalid_checkout_reponse"};
inline constexpr TRQErrorEntry kWebCheckoutCancelled{TRQMerchantSDKTransactionCancelDomain,
                                                     TRQErrorCode::WebCheckoutCancelled, "trq_cancel_web_checkout"};
inline constexpr TRQErrorEntry kPaymentMethodFeatureToggleOff{
    TRQMerchantSDKPaymentMethodErrorDomain, TRQErrorCode::GeneralFailure, "sdk_err_for_feature_toggle"};
inline constexpr TRQErrorEntry kRegistrationNotCompleted{TRQMerchantSDKPaymentMethodErrorDomain,
                                                         TRQErrorCode::AddPaymentMethodNotCompleted,
                                                         "Registration not completed", true};
inline constexpr TRQErrorEntry kLegalContentFetchFailed{
    TRQMerchantSDKLegalContentErrorDomain, TRQErrorCode::LegalContentFetchFailed, "trq_rpd_error_something_wrong"};
inline constexpr TRQErrorEntry kEnvelopeEncryptionFailed{TRQRPDServiceErrorDomain, TRQErrorCode::GeneralFailure,
                                                         "sdk_err_internal_failure"};

inline constexpr std::array kAll{kNotInitialized,
                                 kInternalFailure,
                                 kInitializationStarted,
                                 kExpressPairingDisabled,
                                 kFeatureToggleOff,
                                 kInvalidPaymentMethod,
                                 kNoCheckout,
                                 kWebCheckoutFailed,
                                 kCartIdMismatch,
                                 kWebCheckoutCancelled,
                                 kPaymentMethodFeatureToggleOff,
                                 kRegistrationNotCompleted,
                                 kLegalContentFetchFailed,
                                 kEnvelopeEncryptionFailed};
}  // namespace TRQErrors

// Text keys of the validation errors; each is a format taking the field name.
inline constexpr const char* kTRQInvalidValueProvidedKey = "sdk_err_invalid_value_provided";
inline constexpr const char* kTRQNullValueNotExpectedKey = "sdk_err_null_value_is_not_expected";
inline constexpr const char* kTRQMandatoryParameterMissingKey = "sdk_err_mandatory_parameter_missing";
inline constexpr const char* kTRQNilParameterKey = "sdk_err_nil_parameter";

// Field names of the merchant configuration used in error texts.
inline constexpr const char* kErrorFieldNamePayToName = "payToName";
inline constexpr const char* kErrorFieldNameUserId = "userId";
inline constexpr const char* kErrorFieldNameLocale = "locale";

// Sections of the remote configuration file.
inline constexpr const char* kGlobalConfiguration = "globalConfig";
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kCountries = "countries";

// Values the analytics events and the wallet look-ups read.
inline constexpr const char* kDefaultWalletIdentifier = "101";
// The fixed wallet payment method's name and the bundle image of its logo.
inline constexpr const char* kFendrel = "Fendrel";
inline constexpr const char* kPaymentMethodFendrelLogoImageName = "logo";
inline constexpr const char* kTRQPaymentMethodRPD = "RPD";
inline constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";
inline constexpr const char* kProductionEnvironmentKey = "production";

// String tables of the resource bundle.
inline constexpr const char* kTRQRPDStringTable = "TRQRPD";
inline constexpr const char* kTRQAnalyticsStringTable = "TRQAnalytics";
