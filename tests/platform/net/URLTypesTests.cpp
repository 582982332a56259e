/*
 * Checks the value types that networking code passes around: requests, HTTP responses and the
 * errors built from failed transfers. Each test builds its own objects from literals and shares no
 * state with the others, so they can run in any order and no transfer is made. The error test
 * covers two stages separately: a libcurl result code becomes a URLErrorCode, and a URLErrorCode
 * plus a URL string becomes an error object with domain, code, text and user info.
 */
#include <gtest/gtest.h>

#include "platform/net/CurlErrors.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace {

using platform::HTTPURLResponse;
using platform::URLErrorCode;
using platform::URLRequest;

TEST(URLRequestTest, HeaderFieldsAreFoundInAnyCaseAndAddedValuesJoin) {
    URLRequest request(platform::URL::fromString("https://127.0.0.1/a"));
    EXPECT_EQ(request.HTTPMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    // The 60 seconds above is a default, and this flag is what tells it apart from a timeout the
    // caller set.
    EXPECT_FALSE(request.hasExplicitTimeoutInterval());

    request.addValue("en-US", "Locale");
    request.addValue("fr-FR", "locale");
    request.setValue("application/json", "content-type");
    // Setting replaces the value under any casing but keeps the stored spelling, so the entry ends
    // up as "content-type" with "text/plain".
    request.setValue("text/plain", "Content-Type");
    EXPECT_EQ(request.valueForHTTPHeaderField("LOCALE"), "en-US, fr-FR");
    // ASSERT stops the test here on a wrong count, so the indexing below can't run past the end.
    ASSERT_EQ(request.allHTTPHeaderFields().size(), 2u);
    EXPECT_EQ(request.allHTTPHeaderFields()[0].first, "Locale");  // first spelling kept
    EXPECT_EQ(request.allHTTPHeaderFields()[1], (std::pair<std::string, std::string>{"content-type", "text/plain"}));

    // Passing nullopt removes the field, whatever its casing; a later lookup gives nullopt, not an
    // empty string.
    request.setValue(std::nullopt, "LOCALE");
    EXPECT_EQ(request.valueForHTTPHeaderField("Locale"), std::nullopt);
    request.setHTTPMethod("");
    EXPECT_EQ(request.HTTPMethod(), "GET");
}

TEST(HTTPURLResponseTest, PresentsHeaderNamesCapitalisedAndJoinsRepeats) {
    // A letter is upper case at the start or after a hyphen and lower case elsewhere, so "ETag"
    // loses its inner capital.
    const std::pair<const char*, const char*> names[] = {
        {"ETag", "Etag"},
        {"content-type", "Content-Type"},
        {"X-REQUEST-ID", "X-Request-Id"},
        {"www-authenticate", "Www-Authenticate"},
        {"a--b", "A--B"},
        {"", ""},
    };
    for (const auto& [sent, presented] : names) {
        EXPECT_EQ(HTTPURLResponse::canonicalHeaderName(sent), presented) << sent;
    }

    // Both cookie spellings fall under one canonical key, with their values joined in the order
    // given.
    HTTPURLResponse response(*platform::URL::fromString("https://127.0.0.1/a"), 201,
                             {{"set-cookie", "a=1"},
                              {"Set-Cookie", "b=2"},
                              {"Content-Type", "Text/HTML; Charset=\"ISO-8859-1\""},
                              {"content-length", "12"}});
    EXPECT_EQ(response.statusCode(), 201);
    EXPECT_EQ(response.allHeaderFields().at("Set-Cookie"), "a=1, b=2");
    EXPECT_EQ(response.valueForHTTPHeaderField("SET-COOKIE"), "a=1, b=2");
    // Parameters are cut off and the type is lowercased; the charset also loses its quotes.
    EXPECT_EQ(response.MIMEType(), "text/html");
    EXPECT_EQ(response.textEncodingName(), "iso-8859-1");
    EXPECT_EQ(response.expectedContentLength(), 12);

    // With no Content-Type there is no MIME type, and a length that isn't a number reads as -1.
    HTTPURLResponse bare(*platform::URL::fromString("https://127.0.0.1/a"), 204, {{"Content-Length", "x"}});
    EXPECT_EQ(bare.MIMEType(), std::nullopt);
    EXPECT_EQ(bare.expectedContentLength(), -1);
}

TEST(URLErrorTest, TransportFailuresMapToThePlatformsCodesAndTexts) {
    const std::pair<CURLcode, URLErrorCode> mapping[] = {
        {CURLE_OPERATION_TIMEDOUT, URLErrorCode::timedOut},
        {CURLE_COULDNT_RESOLVE_HOST, URLErrorCode::cannotFindHost},
        {CURLE_COULDNT_CONNECT, URLErrorCode::cannotConnectToHost},
        {CURLE_RECV_ERROR, URLErrorCode::networkConnectionLost},
        {CURLE_GOT_NOTHING, URLErrorCode::networkConnectionLost},
        {CURLE_SSL_CONNECT_ERROR, URLErrorCode::secureConnectionFailed},
        {CURLE_PEER_FAILED_VERIFICATION, URLErrorCode::serverCertificateUntrusted},
        {CURLE_TOO_MANY_REDIRECTS, URLErrorCode::httpTooManyRedirects},
        {CURLE_UNSUPPORTED_PROTOCOL, URLErrorCode::unsupportedURL},
        {CURLE_OUT_OF_MEMORY, URLErrorCode::unknown},
    };
    for (const auto& [curl, expected] : mapping) {
        // The libcurl text names the failing row.
        EXPECT_EQ(platform::net_detail::urlErrorCodeForCurlCode(curl), expected) << curl_easy_strerror(curl);
    }

    const std::pair<URLErrorCode, const char*> texts[] = {
        {URLErrorCode::cancelled, "cancelled"},
        {URLErrorCode::timedOut, "The request timed out."},
        {URLErrorCode::cannotFindHost, "A server with the specified hostname could not be found."},
        {URLErrorCode::cannotConnectToHost, "Could not connect to the server."},
        {URLErrorCode::networkConnectionLost, "The network connection was lost."},
        {URLErrorCode::notConnectedToInternet, "The Internet connection appears to be offline."},
        {URLErrorCode::secureConnectionFailed,
         "An SSL error has occurred and a secure connection to the server cannot be made."},
        {URLErrorCode::serverCertificateUntrusted, "The certificate for this server is invalid."},
    };
    for (const auto& [value, text] : texts) {
        auto error = platform::makeURLError(value, "https://h/p");
        EXPECT_EQ(error->domain(), "NSURLErrorDomain");
        EXPECT_EQ(error->code(), static_cast<std::int64_t>(value));
        EXPECT_EQ(error->localizedDescription(), text);
        EXPECT_EQ(error->userInfo().at("NSErrorFailingURLStringKey"), "https://h/p");
    }
    // The loop compares codes with the enum itself, so it would still pass after a renumbering;
    // this pins the actual number.
    EXPECT_EQ(static_cast<int>(URLErrorCode::cancelled), -999);
    // An empty URL leaves the key out instead of storing an empty string.
    EXPECT_FALSE(platform::makeURLError(URLErrorCode::unknown, "")->userInfo().contains("NSErrorFailingURLStringKey"));
}

}  // namespace
