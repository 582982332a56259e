/*
 * Folds libcurl's many transfer results into a smaller set of URL errors with one stateless
 * switch; several causes share an answer, so the exact libcurl code cannot be recovered from the
 * result.
 */
#include "platform/net/CurlErrors.h"

namespace platform::net_detail {

URLErrorCode urlErrorCodeForCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLErrorCode::unsupportedURL;
        case CURLE_URL_MALFORMAT:
            return URLErrorCode::badURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLErrorCode::cannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return URLErrorCode::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return URLErrorCode::timedOut;
        // These mean that an exchange broke off or brought nothing, unlike the connect failure
        // above, where no connection was made.
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
            return URLErrorCode::networkConnectionLost;
        // Here the server did reply, but with something libcurl could not use.
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_RANGE_ERROR:
            return URLErrorCode::badServerResponse;
        case CURLE_TOO_MANY_REDIRECTS:
            return URLErrorCode::httpTooManyRedirects;
        // A rejected peer certificate has its own error, apart from the other TLS failures below.
        case CURLE_PEER_FAILED_VERIFICATION:
            return URLErrorCode::serverCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return URLErrorCode::secureConnectionFailed;
        // libcurl reports this when the write callback does not accept all the bytes it was given.
        case CURLE_WRITE_ERROR:
            return URLErrorCode::cannotWriteToFile;
        case CURLE_ABORTED_BY_CALLBACK:
            return URLErrorCode::cancelled;
        // Any code not listed ends here, CURLE_OUT_OF_MEMORY for example.
        default:
            return URLErrorCode::unknown;
    }
}

}  // namespace platform::net_detail
