// The HTTP response of a task: the final URL (after redirects), the status
// code and the header fields. Header names are presented as the platform
// presents them: each dash-separated word capitalised, the rest lower-case
// ("ETag" reads "Etag", "content-type" reads "Content-Type"); a field sent
// several times holds its values joined with ", ".
//
// Immutable once made; a const response may be shared between threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform {

class HTTPURLResponse {
public:
    // A response for `url` with `statusCode` and the fields `headerFields` as
    // received (names in any case, repeated names allowed, in order).
    HTTPURLResponse(URL url, std::int64_t statusCode,
                    const std::vector<std::pair<std::string, std::string>>& headerFields);

    const URL& url() const { return url_; }
    std::int64_t statusCode() const { return statusCode_; }

    // Every field under its presented name.
    const std::map<std::string, std::string>& allHeaderFields() const { return headers_; }
    // The field's value, the name compared without regard to case.
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;

    // The media type of "Content-Type", lower-case, without parameters.
    std::optional<std::string> MIMEType() const;
    // The "charset" parameter of "Content-Type", lower-case.
    std::optional<std::string> textEncodingName() const;
    // "Content-Length", or -1 when unknown.
    std::int64_t expectedContentLength() const;

    // `name` as responses present it: "x-request-id" gives "X-Request-Id".
    static std::string canonicalHeaderName(const std::string& name);

private:
    URL url_;
    std::int64_t statusCode_;
    std::map<std::string, std::string> headers_;
};

using HTTPURLResponsePtr = std::shared_ptr<const HTTPURLResponse>;

}  // namespace platform
