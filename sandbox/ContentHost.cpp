/*
 * Serves a folder of static content, and adds a POST route that records uploaded logs and two GET
 * pages that play a wallet's web checkout. A checkout visit has its query parsed and its required
 * items checked, then is redirected to the configured return URL with the chosen outcome in the
 * query. The setters decide how later requests are answered, and the accessors return what was
 * received. Handlers and accessors share this state under mutex_.
 */
#include "sandbox/ContentHost.h"

#include "sandbox/OpenSSLHandles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <span>
#include <stdexcept>
#include <system_error>

namespace sandbox {

namespace {

constexpr const char* kLocalizationRoot = "/fendrel-switch/mobilecheckout/ios/";
constexpr const char* kRemoteConfigurationFile = "environments_config.json";
constexpr const char* kWebCheckoutErrorMessage = "The wallet could not complete the checkout.";

using QueryItems = std::vector<std::pair<std::string, std::string>>;

int hexValue(char c) {
    // The position in the string is the digit's value, so 'A' is lowered to 'a' and gives 10;
    // other characters give -1. The cast to unsigned char is needed because std::tolower is
    // undefined for negative values.
    const auto digit =
        std::string_view("0123456789abcdef").find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return digit == std::string_view::npos ? -1 : static_cast<int>(digit);
}

// Form decoding: '+' is a space; a '%' not followed by two hex digits stays.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is '/'. The two digits are then skipped here and
            // the '%' by the loop's own step. A cut-off "%2" at the end of the text fails the
            // length check and is copied as it stands.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Everything but RFC 3986's unreserved characters is escaped, so a value
// holding '&', '=', '+' or '/' reads back as sent.
std::string encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // As an unsigned byte, a character above 0x7F is valid for std::isalnum and gives table
        // indexes from 0 to 15: the byte 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

// The items of the query in `target` (the raw request target), in order.
QueryItems queryItems(const std::string& target) {
    QueryItems items;
    const auto mark = target.find('?');
    if (mark == std::string::npos) {
        return items;
    }
    std::string_view query = std::string_view(target).substr(mark + 1);
    while (!query.empty()) {
        const std::string_view item = query.substr(0, query.find('&'));
        // Removes the item and its '&'; std::min covers the last item, which has no '&' after it.
        // "a=1&&b" yields "a=1", an empty item that is skipped, and "b" with an empty value.
        query.remove_prefix(std::min(query.size(), item.size() + 1));
        if (item.empty()) {
            continue;
        }
        // Splitting comes before decoding, so an escaped '&' or '=' stays part of its name or
        // value. Only the first '=' separates: "a=b=c" is the name "a" with the value "b=c".
        const auto equals = item.find('=');
        std::string value = equals == std::string_view::npos ? std::string() : decoded(item.substr(equals + 1));
        items.emplace_back(decoded(item.substr(0, equals)), std::move(value));
    }
    return items;
}

// The first value of `name`, or an empty one.
std::string itemValue(const QueryItems& items, std::string_view name) {
    // An absent item and one sent empty look the same to the caller, so the check for required
    // items rejects both.
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == name; });
    return found != items.end() ? found->second : std::string();
}

// `returnURL` with `items` added after its own query, if it has one.
std::string withQueryItems(const std::string& returnURL, const QueryItems& items) {
    std::string url = returnURL;
    for (const auto& [name, value] : items) {
        if (url.empty() || (url.back() != '?' && url.back() != '&')) {
            url += url.find('?') == std::string::npos ? '?' : '&';
        }
        // The wallet sends the base64 of its error object as it is, "+", "/"
        // and "=" unescaped, and the app reads it as written.
        url += encoded(name) + "=" + (name == "error" ? value : encoded(value));
    }
    return url;
}

}  // namespace

ContentHost::ContentHost(const Credentials& credentials, const std::filesystem::path& fixturesFolder)
    : folder_(fixturesFolder), server_(credentials) {
    server_.serveDirectory("", folder_);
    // The handlers capture this, so the host must stay at the same address while server_ can call
    // them.
    server_.post(std::string(kRemoteLogPath), [this](const Request& request, Response& response) {
        int status = 200;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The body is recorded whatever status is configured, so uploads answered with an
            // error are listed too.
            remoteLogUploads_.push_back(request.body);
            status = remoteLogStatus_;
        }
        response.status = status;
        response.set_content("{}", "application/json");
    });
    // Both pages share one handler, which tells them apart by the request's path.
    for (const std::string_view path : {kWebCheckoutPath, kPairingPath}) {
        server_.get(std::string(path),
                    [this](const Request& request, Response& response) { answerWebCheckoutPage(request, response); });
    }
}

void ContentHost::answerWebCheckoutPage(const Request& request, Response& response) {
    // The visit starts out as a 400 and becomes a 302 once the required items are found.
    WebCheckoutVisit visit{request.path, queryItems(request.target), {}, 400};
    const bool pairingOnly = request.path == kPairingPath;
    static constexpr std::array<std::string_view, 2> kPairingItems{"checkoutId", "userId"};
    static constexpr std::array<std::string_view, 3> kCheckoutItems{"amount", "currency", "cartId"};
    const auto required = pairingOnly ? std::span<const std::string_view>(kPairingItems)
                                      : std::span<const std::string_view>(kCheckoutItems);
    // Finds the first missing item in the order of the array: a pairing request without either
    // item is told about checkoutId.
    const auto missing = std::find_if(required.begin(), required.end(),
                                      [&](std::string_view name) { return itemValue(visit.query, name).empty(); });

    // Held to the end, so the outcome, the return URL, the issued number and the recorded visit
    // belong together, and concurrent visits get different numbers.
    std::lock_guard<std::mutex> lock(mutex_);
    if (missing != required.end()) {
        response.status = 400;
        response.set_content("missing query item: " + std::string(*missing), "text/plain");
        webCheckoutVisits_.push_back(std::move(visit));
        return;
    }
    QueryItems result;
    switch (webCheckoutOutcome_) {
        case WebCheckoutOutcome::success:
            result.emplace_back("fdstatus", "success");
            if (!pairingOnly) {
                // Transactions and pairing tokens draw on one counter: with issued_ at 4, a
                // checkout that also asks for pairing gets TX5 and PT6.
                visit.transactionId = "TX" + std::to_string(++issued_);
                result.emplace_back("checkout_resource_url", baseURL() + "/checkouts/" + visit.transactionId);
                result.emplace_back("cartId", itemValue(visit.query, "cartId"));
            }
            // A pairing visit gets a token in any case, a checkout just when requestPairing is
            // exactly "true".
            if (pairingOnly || itemValue(visit.query, "requestPairing") == "true") {
                result.emplace_back("pairing_token", "PT" + std::to_string(++issued_));
            }
            break;
        case WebCheckoutOutcome::cancel:
            result.emplace_back("fdstatus", "cancel");
            break;
        case WebCheckoutOutcome::failure:
            result.emplace_back("fdstatus", "failed");
            break;
        case WebCheckoutOutcome::error:
            // This outcome carries no fdstatus. The app gets a base64 JSON object instead, which
            // withQueryItems leaves unescaped because the item is named "error".
            result.emplace_back("error",
                                ossl::base64(nlohmann::json{{"errormessage", kWebCheckoutErrorMessage}}.dump()));
            break;
    }
    visit.status = 302;
    response.status = 302;
    response.set_header("Location", withQueryItems(webCheckoutReturnURL_, result));
    // Moved from last, since the cases above still read the visit's query and transaction.
    webCheckoutVisits_.push_back(std::move(visit));
}

std::filesystem::path ContentHost::defaultFixturesFolder() {
#ifdef TRQ_SANDBOX_FIXTURES_DIR
    return std::filesystem::path(TRQ_SANDBOX_FIXTURES_DIR) / "content";
#else
    // Without the build setting there is no default folder, and the path is empty.
    return {};
#endif
}

std::string ContentHost::manifestPath(std::string_view sdkVersion) {
    return std::string(kLocalizationRoot) + std::string(sdkVersion) + "/manifest.json";
}

std::string ContentHost::textPath(std::string_view sdkVersion, std::string_view manifestVersion,
                                  std::string_view locale) {
    return std::string(kLocalizationRoot) + std::string(sdkVersion) + "/default/" + std::string(manifestVersion) + "/" +
           std::string(locale) + "/text.json";
}

std::string ContentHost::walletLogoPath(std::string_view name) {
    return std::string(kWalletLogosPath) + std::string(name);
}

void ContentHost::breakRemoteConfiguration() {
    // The leading '/' is dropped because joining an absolute path would replace folder_ instead of
    // extending it.
    const auto versions = folder_ / std::string_view(kLocalizationRoot).substr(1);
    std::error_code error;
    // With the error code, a versions folder that cannot be opened gives an empty loop rather than
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(versions, error)) {
        const auto configuration = entry.path() / kRemoteConfigurationFile;
        if (std::filesystem::is_regular_file(configuration)) {
            // Replaces the file with JSON that stops after a key, so it cannot be parsed. The
            // change is made on disk and nothing here restores the old content.
            std::ofstream(configuration, std::ios::trunc) << "{\"globalConfig\": {\"phoneProperties\": ";
        }
    }
}

std::string ContentHost::hostAndPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void ContentHost::setRemoteLogStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    remoteLogStatus_ = status;
}

std::vector<std::string> ContentHost::remoteLogUploads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller's list is unaffected by later uploads.
    return remoteLogUploads_;
}

void ContentHost::setWebCheckoutReturnURL(std::string returnURL) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Applies from the next visit on; one being answered holds the lock and finishes with the old
    // URL.
    webCheckoutReturnURL_ = std::move(returnURL);
}

void ContentHost::setWebCheckoutOutcome(WebCheckoutOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    webCheckoutOutcome_ = outcome;
}

std::vector<WebCheckoutVisit> ContentHost::webCheckoutVisits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return webCheckoutVisits_;
}

}  // namespace sandbox
