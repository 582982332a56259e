/*
 * Turns a transport error code into the error object handed to a task's completion. makeURLError
 * takes the text from urlErrorDescription, puts it with the failing URL into a JSON user-info
 * object and wraps code and user info in a shared, const Error. Neither function keeps state, so
 * calls need no order and no lock.
 */
#include "platform/net/URLError.h"

namespace platform {

std::string urlErrorDescription(URLErrorCode code) {
    // There is no default label, so a compiler that checks enum switches can point out a new code
    // without a text. The code unknown, and a number cast to the enum that matches no case, both
    // end at the text after the switch.
    switch (code) {
        case URLErrorCode::cancelled:
            return "cancelled";
        case URLErrorCode::badURL:
            return "bad URL";
        case URLErrorCode::timedOut:
            return "The request timed out.";
        case URLErrorCode::unsupportedURL:
            return "unsupported URL";
        case URLErrorCode::cannotFindHost:
            return "A server with the specified hostname could not be found.";
        case URLErrorCode::cannotConnectToHost:
            return "Could not connect to the server.";
        case URLErrorCode::networkConnectionLost:
            return "The network connection was lost.";
        case URLErrorCode::httpTooManyRedirects:
            return "too many HTTP redirects";
        case URLErrorCode::notConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case URLErrorCode::badServerResponse:
            return "bad server response";
        case URLErrorCode::appTransportSecurityRequiresSecureConnection:
            return "The resource could not be loaded because the App Transport Security policy requires the use of a "
                   "secure connection.";
        case URLErrorCode::secureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case URLErrorCode::serverCertificateUntrusted:
            return "The certificate for this server is invalid.";
        case URLErrorCode::cannotCreateFile:
            return "cannot create file";
        case URLErrorCode::cannotWriteToFile:
            return "cannot write file";
        case URLErrorCode::unknown:
            break;
    }
    return "unknown error";
}

ErrorPtr makeURLError(URLErrorCode code, const std::string& failingURL) {
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[Error::kLocalizedDescriptionKey] = urlErrorDescription(code);
    // An empty URL leaves the key out altogether, so readers of the user info must allow for its
    // absence.
    if (!failingURL.empty()) {
        userInfo[kURLErrorFailingURLStringErrorKey] = failingURL;
    }
    // The enum's value is the error's code as it stands: timedOut gives -1001.
    return std::make_shared<const Error>(kURLErrorDomain, static_cast<std::int64_t>(code), std::move(userInfo));
}

}  // namespace platform
