// The transport errors of the URL session, with the platform's domain, codes
// and texts: every failure of a task that is not an HTTP status reaches its
// completion as one of these, with the failing URL in the user info.
//
// Thread-safety: plain functions and constants, callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"

namespace platform {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
// User-info key holding the failing URL's string.
inline constexpr const char* kURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

enum class URLErrorCode : std::int64_t {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    httpTooManyRedirects = -1007,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    appTransportSecurityRequiresSecureConnection = -1022,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
    cannotCreateFile = -3000,
    cannotWriteToFile = -3003,
};

// The platform's text for `code` ("cancelled", "The request timed out." ...).
std::string urlErrorDescription(URLErrorCode code);

// An error of kURLErrorDomain with `code`, its text, and `failingURL` under
// kURLErrorFailingURLStringErrorKey (left out when empty).
ErrorPtr makeURLError(URLErrorCode code, const std::string& failingURL);

}  // namespace platform
