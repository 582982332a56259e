// Constants of 3-D Secure verification: the watched pages and their
// parameters, the remote-log entries, the texts' keys and the scene.
#pragma once

// The script added to every step-up page: a viewport fitting the device.
inline constexpr const char* kTRQRPD3DSJsScript =
    "var meta = document.createElement('meta');"
    "meta.setAttribute('name', 'viewport');"
    "meta.setAttribute('content', 'width=device-width');"
    "document.getElementsByTagName('head')[0].appendChild(meta);";

// The outcome page of a checkout's verification ("Switch") and its parameter.
inline constexpr const char* kTRQRPD3DSSwitchPage = "3dswidget";
inline constexpr const char* kTRQRPD3DSSwitchStatus = "fdstatus";
inline constexpr const char* kTRQRPD3DSSwitchSuccess = "success";
inline constexpr const char* kTRQRPD3DSSwitchFailure = "failure";
// The outcome page of the other verifications ("ZBK") and its parameters.
inline constexpr const char* kTRQRPD3DSZBKPage = "3dsAuthenticationCompletion.jsp";
inline constexpr const char* kTRQRPD3DSZBKSuccess = "success";
inline constexpr const char* kTRQRPD3DSZBKSuccessValue = "true";
inline constexpr const char* kTRQRPD3DSZBKPairingTransactionId = "pairingTransactionId";
inline constexpr const char* kTRQRPD3DSZBKTransactionId = "transactionId";
// The page a step-up ends on when the server had no page to give, and the
// text a parameter holds when the server had no value.
inline constexpr const char* kTRQRPD3DSNullText = "null";

// Remote-log entries.
inline constexpr const char* kTRQRPD3DSLogFlowType = "FlowType";
inline constexpr const char* kTRQRPD3DSLogSource = "Source";
inline constexpr const char* kTRQRPD3DSLogFeature = "3DS";
inline constexpr const char* kTRQRPD3DSLogSourceSwitch = "Switch";
inline constexpr const char* kTRQRPD3DSLogSourceZBK = "ZBK";

// Texts' keys.
inline constexpr const char* kTRQRPD3DSVerificationTitleKey = "trq_rpd_3DS_verification_title";
inline constexpr const char* kTRQRPD3DSVerificationErrorKey = "trq_rpd_3DS_verification_error";
inline constexpr const char* kTRQRPD3DSCommunicationFailureKey = "sdk_err_communication_failure";

// The screen's scene.
inline constexpr const char* kTRQRPD3DSVerificationStoryboard = "TRQRPD3DSVerification";
inline constexpr const char* kTRQRPD3DSVerificationIdentifier = "TRQRPD3DSVerificationVC";
