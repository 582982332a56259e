// What the in-app browser does with the wallet's pages in tests: it opens one
// https URL on loopback, trusting only the given CA, and hands back where the
// page redirects, which is the merchant's return URL, exactly as sent. It
// never follows a redirect and never connects anywhere but 127.0.0.1.
//
// Thread safety: one caller at a time.
#pragma once

#include <optional>
#include <string>

namespace sandbox {

class WalletBrowser {
public:
    // Trusts the CA certificates in `caPEM` and nothing else. Throws
    // std::runtime_error when it holds none.
    explicit WalletBrowser(std::string caPEM);

    // GETs `url` over TLS 1.2 or later, verifying the server's chain against
    // the CA and its certificate against the URL's host, and returns the
    // Location of a 3xx answer. Returns nothing for any other answer, for no
    // answer (a connection or verification failure), and, without
    // connecting, for a URL that is not https, whose host is not 127.0.0.1
    // or localhost, or that holds a space, control or non-ASCII byte.
    std::optional<std::string> open(const std::string& url);

    // The status of the last answer, 0 when open() got none.
    int lastStatus() const { return lastStatus_; }
    // The bytes after the last answer's headers, up to its Content-Length.
    const std::string& lastBody() const { return lastBody_; }

private:
    std::string caPEM_;
    int lastStatus_ = 0;
    std::string lastBody_;
};

}  // namespace sandbox
