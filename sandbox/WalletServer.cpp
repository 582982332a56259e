#include "sandbox/WalletServer.h"

#include "sandbox/ContentHost.h"
#include "sandbox/OpenSSLHandles.h"
#include "sandbox/WalletEnvelope.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <array>
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace sandbox {
namespace {

using nlohmann::json;

struct OperationInfo {
    const char* name;
    const char* method;
    const char* path;  // below kWalletAPIPrefix when it starts with a digit
    bool sealed;
};

// Indexed by WalletOperation.
constexpr std::array<OperationInfo, kWalletOperationCount> kOperations{{
    {"verifyCard", "POST", "/2/0/rpd/verifycard", true},
    {"addCard", "POST", "/3/0/rpd/addcard", true},
    {"registerWallet", "POST", "/4/0/rpd/registerwallet", true},
    {"signIn", "POST", "/3/0/rpd/signin", true},
    {"verifyOTP", "POST", "", false},
    {"sendOTP", "POST", "", false},
    {"registerAndCheckout", "POST", "/4/0/rpd/registerandcheckout", true},
    {"checkoutWithToken", "POST", "/2/0/rpd/checkoutwithtoken", true},
    {"checkoutWithPassword", "POST", "/3/0/rpd/checkoutwithpassword", true},
    {"authorizePairing", "POST", "", false},
    {"walletCertificateChain", "POST", "/2/0/rpd/getcertificate", false},
    {"signInWithPin", "POST", "/4/0/rpd/signinwithpin", true},
    {"registerPin", "POST", "/3/0/rpd/registerpin", true},
    {"legalContentVersion", "GET", "", false},
    {"legalContentURL", "GET", "", false},
    {"updateTnC", "POST", "/2/0/rpd/updatetnc", true},
}};

const OperationInfo& info(WalletOperation operation) { return kOperations.at(static_cast<std::size_t>(operation)); }

constexpr const char* kDefaultTermsVersion = "3.0";
constexpr const char* kDefaultPrivacyVersion = "2.1";
constexpr const char* kWalletName = "Fendrel Wallet";

std::string base64URL(std::string_view bytes) {
    std::string text = ossl::base64(bytes);
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text.substr(0, text.find('='));
}

std::string bignumBytes(const EVP_PKEY* key, const char* parameter) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, parameter, &raw) != 1) {
        ossl::fail("reading the wallet key");
    }
    const ossl::BignumPtr number(raw);
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(number.get())), '\0');
    BN_bn2bin(number.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// The certificate as the wallet publishes it: an RSA encryption key with its
// certificate chain of one.
json jsonWebKey(const IssuedCertificate& certificate) {
    const std::string der(certificate.der.begin(), certificate.der.end());
    const unsigned char* cursor = certificate.der.data();
    const ossl::X509Ptr x509(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    const ossl::KeyPtr key(x509 ? X509_get_pubkey(x509.get()) : nullptr);
    if (!key) {
        ossl::fail("reading the wallet certificate");
    }
    std::array<unsigned char, SHA_DIGEST_LENGTH> sha1{};
    std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256{};
    SHA1(certificate.der.data(), certificate.der.size(), sha1.data());
    SHA256(certificate.der.data(), certificate.der.size(), sha256.data());
    const auto text = [](const auto& digest) { return std::string(digest.begin(), digest.end()); };
    return {{"kty", "RSA"},
            {"use", "enc"},
            {"alg", "RSA1_5"},
            {"kid", base64URL(text(sha256).substr(0, 12))},
            {"key_ops", json::array({"wrapKey"})},
            {"n", base64URL(bignumBytes(key.get(), OSSL_PKEY_PARAM_RSA_N))},
            {"e", base64URL(bignumBytes(key.get(), OSSL_PKEY_PARAM_RSA_E))},
            {"x5c", json::array({ossl::base64(der)})},
            {"x5t", base64URL(text(sha1))}};
}

// The long-lived token encrypted to the device's key (base64 of an RSA
// SubjectPublicKeyInfo): PKCS#1 v1.5 blocks of the text, base64; nothing
// when the key is none.
std::optional<std::string> encryptedToDevice(const std::string& token, const std::string& publicKeyBase64) {
    const std::optional<std::string> der = ossl::base64Decoded(publicKeyBase64);
    if (!der) {
        return std::nullopt;
    }
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
    const ossl::KeyPtr key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der->size())));
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        return std::nullopt;
    }
    const std::size_t block = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
    const std::size_t chunk = block - RSA_PKCS1_PADDING_SIZE;
    const ossl::KeyContextPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
        return std::nullopt;
    }
    std::string cipher;
    for (std::size_t offset = 0; offset < token.size(); offset += chunk) {
        const std::string_view part = std::string_view(token).substr(offset, chunk);
        std::string out(block, '\0');
        std::size_t written = out.size();
        if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                             reinterpret_cast<const unsigned char*>(part.data()), part.size()) != 1) {
            return std::nullopt;
        }
        cipher.append(out, 0, written);
    }
    return ossl::base64(cipher);
}

std::string maskedNumber(const std::string& number) {
    const std::size_t shown = std::min<std::size_t>(4, number.size());
    return std::string(number.size() - shown, '*') + number.substr(number.size() - shown);
}

std::string networkOf(const std::string& accountNumber) {
    if (accountNumber.rfind("34", 0) == 0 || accountNumber.rfind("37", 0) == 0) {
        return "orlanda";
    }
    switch (accountNumber.empty() ? '\0' : accountNumber.front()) {
        case '4':
            return "brevant";
        case '2':
        case '5':
            return "tesmo";
        case '6':
            return "silvane";
        default:
            return "unknown";
    }
}

// Whether month `month` of `year` ("27" or "2027") is over.
bool isPast(const std::string& month, const std::string& year) {
    const int expiryMonth = std::atoi(month.c_str());
    int expiryYear = std::atoi(year.c_str());
    expiryYear += expiryYear < 100 ? 2000 : 0;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const int currentYear = today.tm_year + 1900;
    return expiryYear < currentYear || (expiryYear == currentYear && expiryMonth < today.tm_mon + 1);
}

WalletOutcome outcomeOf(WalletOutcome::Kind kind) {
    WalletOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

json errorBody(const WalletError& error) {
    return {{"errors", json::array({{{"reasonCode", error.reasonCode},
                                     {"description", error.description ? json(*error.description) : json(nullptr)},
                                     {"additionalData", error.additionalData}}})}};
}

// The wallet gateway's page for a 5xx status.
void serveErrorPage(Response& response, int status) {
    response.status = status;
    response.set_content("<html><head><title>" + std::to_string(status) +
                             " Service Unavailable</title></head><body><h1>Service Unavailable</h1>"
                             "<p>The wallet is down for maintenance.</p></body></html>",
                         "text/html; charset=utf-8");
}

}  // namespace

// A reply or an error reply, before the outcome's changes.
struct WalletServer::Answer {
    int status = 200;
    json body;

    static Answer refused(int status, const char* reasonCode, std::string description) {
        return {status, errorBody({reasonCode, std::move(description), nullptr})};
    }
    bool ok() const { return status == 200 && !body.contains("errors"); }
};

WalletOutcome WalletOutcome::success(json changes) {
    WalletOutcome outcome;
    outcome.changes = std::move(changes);
    return outcome;
}

WalletOutcome WalletOutcome::withStepUp() {
    WalletOutcome outcome;
    outcome.stepUp = true;
    return outcome;
}

WalletOutcome WalletOutcome::failure(std::string reasonCode, std::optional<std::string> description,
                                     json additionalData, int status) {
    WalletOutcome outcome = outcomeOf(Kind::error);
    outcome.error = {std::move(reasonCode), std::move(description), std::move(additionalData)};
    outcome.status = status;
    return outcome;
}

WalletOutcome WalletOutcome::resetConnection() { return outcomeOf(Kind::resetConnection); }

WalletOutcome WalletOutcome::stall(std::chrono::milliseconds duration) {
    WalletOutcome outcome = outcomeOf(Kind::stall);
    outcome.stallFor = duration;
    return outcome;
}

WalletOutcome WalletOutcome::truncatedBody() { return outcomeOf(Kind::truncatedBody); }

WalletOutcome WalletOutcome::notJSON() { return outcomeOf(Kind::notJSON); }

WalletOutcome WalletOutcome::serverErrorPage(int status) {
    WalletOutcome outcome = outcomeOf(Kind::serverErrorPage);
    outcome.status = status;
    return outcome;
}

std::optional<std::string> WalletRequest::header(std::string_view name) const {
    const auto found = headers.find(name);
    return found != headers.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

WalletServer::WalletServer(const Credentials& credentials, const IssuedCertificate& walletEncryption)
    : jsonWebKey_(jsonWebKey(walletEncryption)),
      walletPrivateKeyPEM_(walletEncryption.privateKeyPEM),
      server_(credentials) {
    for (std::size_t index = 0; index < kWalletOperationCount; ++index) {
        const auto operation = static_cast<WalletOperation>(index);
        std::string pattern;
        switch (operation) {
            case WalletOperation::legalContentVersion:
                pattern = std::string(kLegalContentPrefix) + "([^/]+)/fd-reg/(tu|pn)";
                break;
            case WalletOperation::legalContentURL:
                pattern = std::string(kLegalNoticePrefix) + "([^/]+)/([^/]+)/(TermsAndConditions|PrivacyPolicy)";
                break;
            default:
                pattern = path(operation);
        }
        server_.route(info(operation).method, pattern, [this, operation](const Request& request, Response& response) {
            handle(operation, request, response);
        });
    }
    if (const auto fixtures = ContentHost::defaultFixturesFolder(); !fixtures.empty()) {
        pagesFolder_ = fixtures / "wallet";
    }
    if (std::filesystem::is_directory(pagesFolder_ / "logos")) {
        server_.serveDirectory(std::string(ContentHost::kWalletLogosPath), pagesFolder_ / "logos");
    }
    server_.get(std::string(kLegalPagePrefix) + "([\\s\\S]+)",
                [this](const Request& request, Response& response) { answerLegalPage(request, response); });
    const auto stepUp = [this](const Request& request, Response& response) { answerStepUp(request, response); };
    server_.get(std::string(kStepUpPath) + "(/pass|/fail)?", stepUp);
    server_.get(std::string(kStepUpWidgetPath), stepUp);
    server_.get("/wallet/3dsAuthenticationCompletion\\.jsp", stepUp);
}

WalletServer::~WalletServer() { stop(); }

void WalletServer::endStalls() {
    {
        std::lock_guard lock(mutex_);
        ++stallsEnded_;
    }
    stopping_.notify_all();
}

void WalletServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_.stop();
}

std::string WalletServer::method(WalletOperation operation) { return info(operation).method; }

bool WalletServer::isSealed(WalletOperation operation) { return info(operation).sealed; }

std::string WalletServer::name(WalletOperation operation) { return info(operation).name; }

std::string WalletServer::path(WalletOperation operation) const {
    switch (operation) {
        case WalletOperation::sendOTP:
            return std::string(kSendOtpPath);
        case WalletOperation::verifyOTP:
            return std::string(kVerifyOtpPath);
        case WalletOperation::authorizePairing:
            return std::string(kExpressPairingPath);
        case WalletOperation::legalContentVersion:
            return std::string(kLegalContentPrefix) + "en-us/fd-reg/tu";
        case WalletOperation::legalContentURL:
            return std::string(kLegalNoticePrefix) + "US/en/TermsAndConditions";
        default:
            return std::string(kWalletAPIPrefix) + info(operation).path;
    }
}

std::string WalletServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

json WalletServer::walletServerEndpoints() const {
    std::lock_guard lock(mutex_);
    return endpointsJSON();
}

// REQUIRES: mutex_ held.
json WalletServer::endpointsJSON() const {
    const std::string base = account_.secureEndpoints ? baseURL() : "http://" + hostAndPort();
    return {{"signInUrl", base + std::string(kSignInPath)},
            {"checkoutUrl", base + std::string(kCheckoutPath)},
            {"verifyOtpUrl", base + std::string(kVerifyOtpPath)},
            {"sendOtpUrl", base + std::string(kSendOtpPath)},
            {"forgotPasswordUrl", base + std::string(kForgotPasswordPath)},
            {"expressPairingUrl", base + std::string(kExpressPairingPath)}};
}

std::string WalletServer::legalPagePath(std::string_view country, std::string_view language,
                                        std::string_view document) {
    return std::string(kLegalPagePrefix) + std::string(country) + "/" + std::string(language) + "/" +
           std::string(document) + ".html";
}

json WalletServer::legalDocs() const {
    const std::string notice = baseURL() + std::string(kLegalNoticePrefix) + "US/en/";
    return json::array({{{"type", "TERMS_CONDITIONS"}, {"url", notice + "TermsAndConditions"}},
                        {{"type", "PRIVACY_POLICY"}, {"url", notice + "PrivacyPolicy"}}});
}

void WalletServer::setOutcome(WalletOperation operation, WalletOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcomes_[operation] = std::move(outcome);
}

void WalletServer::enqueueOutcome(WalletOperation operation, WalletOutcome outcome) {
    std::lock_guard lock(mutex_);
    queued_[operation].push_back(std::move(outcome));
}

WalletOutcome WalletServer::next(std::deque<WalletOutcome>& queue, const WalletOutcome& standing) {
    if (queue.empty()) {
        return standing;
    }
    WalletOutcome first = std::move(queue.front());
    queue.pop_front();
    return first;
}

WalletOutcome WalletServer::takeOutcome(WalletOperation operation) {
    std::lock_guard lock(mutex_);
    const auto standing = outcomes_.find(operation);
    return next(queued_[operation], standing != outcomes_.end() ? standing->second : WalletOutcome());
}

void WalletServer::setLegalPageOutcome(WalletOutcome outcome) {
    std::lock_guard lock(mutex_);
    legalPageOutcome_ = std::move(outcome);
}

void WalletServer::enqueueLegalPageOutcome(WalletOutcome outcome) {
    std::lock_guard lock(mutex_);
    queuedLegalPages_.push_back(std::move(outcome));
}

WalletAccount WalletServer::account() const {
    std::lock_guard lock(mutex_);
    return account_;
}

void WalletServer::setAccount(WalletAccount account) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
}

void WalletServer::updateAccount(const std::function<void(WalletAccount&)>& change) {
    std::lock_guard lock(mutex_);
    change(account_);
}

std::vector<WalletMessage> WalletServer::outbox() const {
    std::lock_guard lock(mutex_);
    return outbox_;
}

void WalletServer::expireLongLivedTokens() {
    std::lock_guard lock(mutex_);
    longLivedTokens_.clear();
}

std::string WalletServer::stepUpChoiceURL(const std::string& stepUpUrl, bool pass) {
    const std::size_t at = stepUpUrl.find(std::string(kStepUpPath) + "?");
    if (at == std::string::npos) {
        return stepUpUrl;
    }
    std::string choice = stepUpUrl;
    choice.insert(at + kStepUpPath.size(), pass ? "/pass" : "/fail");
    return choice;
}

void WalletServer::setCards(std::vector<WalletCard> cards) {
    updateAccount([&](WalletAccount& account) { account.cards = std::move(cards); });
}

std::vector<WalletCard> WalletServer::cards() const { return account().cards; }

void WalletServer::setRegisteredPin(std::optional<std::string> pin) {
    updateAccount([&](WalletAccount& account) {
        account.pin = std::move(pin);
        account.wrongPins = 0;
    });
}

std::optional<std::string> WalletServer::registeredPin() const { return account().pin; }

std::string WalletServer::issueSecureToken() {
    std::lock_guard lock(mutex_);
    std::string token = issue("ST");
    secureTokens_.insert(token);
    return token;
}

std::vector<std::string> WalletServer::issuedTokens() const {
    std::lock_guard lock(mutex_);
    return issuedTokens_;
}

std::optional<std::string> WalletServer::lastPasscode() const {
    std::lock_guard lock(mutex_);
    return outbox_.empty() ? std::nullopt : std::optional<std::string>(outbox_.back().code);
}

void WalletServer::setLegalContentVersions(const std::string& locale, const std::string& category,
                                           std::string currentVersion, std::string reacceptedVersion) {
    std::lock_guard lock(mutex_);
    legalVersions_[{locale, category}] = {std::move(currentVersion), std::move(reacceptedVersion)};
}

void WalletServer::setAcceptedLegalVersions(std::string termsOfUse, std::string privacyPolicy) {
    updateAccount([&](WalletAccount& account) {
        account.acceptedTermsOfUse = std::move(termsOfUse);
        account.acceptedPrivacyPolicy = std::move(privacyPolicy);
    });
}

std::vector<json> WalletServer::acceptedLegalUpdates() const {
    std::lock_guard lock(mutex_);
    return acceptedLegalUpdates_;
}

std::vector<WalletRequest> WalletServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<WalletRequest> WalletServer::requests(WalletOperation operation) const {
    std::lock_guard lock(mutex_);
    std::vector<WalletRequest> matching;
    for (const auto& request : requests_) {
        if (request.operation == operation) {
            matching.push_back(request);
        }
    }
    return matching;
}

std::optional<WalletRequest> WalletServer::lastRequest(WalletOperation operation) const {
    auto matching = requests(operation);
    return matching.empty() ? std::nullopt : std::optional<WalletRequest>(std::move(matching.back()));
}

void WalletServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// REQUIRES: mutex_ held.
std::string WalletServer::issue(const char* prefix) {
    std::string value = prefix + std::to_string(++issued_) + "-" + std::to_string(port());
    if (std::string_view(prefix) == "ST" || std::string_view(prefix) == "LLT") {
        issuedTokens_.push_back(value);
    }
    return value;
}

bool WalletServer::stalled(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    const unsigned long long ended = stallsEnded_;
    return !stopping_.wait_for(lock, duration, [this, ended] { return stopped_ || stallsEnded_ != ended; });
}

void WalletServer::answerLegalPage(const Request& request, Response& response) {
    WalletOutcome outcome;
    {
        std::lock_guard lock(mutex_);
        outcome = next(queuedLegalPages_, legalPageOutcome_);
    }
    switch (outcome.kind) {
        case WalletOutcome::Kind::resetConnection:
            response.delivery = Response::Delivery::reset;
            return;
        case WalletOutcome::Kind::serverErrorPage:
            serveErrorPage(response, outcome.status);
            return;
        case WalletOutcome::Kind::error:
            response.status = outcome.status;
            response.set_content("<html><head><title>" + std::to_string(outcome.status) + "</title></head><body><p>" +
                                     outcome.error.description.value_or(outcome.error.reasonCode) +
                                     "</p></body></html>",
                                 "text/html; charset=utf-8");
            return;
        case WalletOutcome::Kind::stall:
            stalled(outcome.stallFor);
            break;
        case WalletOutcome::Kind::truncatedBody:
            response.delivery = Response::Delivery::truncated;
            break;
        default:
            break;
    }
    if (pagesFolder_.empty()) {
        response.status = 404;
        return;
    }
    HttpsServer::serveFile(pagesFolder_ / "legal", request.matches[1].str(), request, response);
}

void WalletServer::handle(WalletOperation operation, const Request& request, Response& response) {
    WalletRequest record{operation,       request.method, request.path, request.query,
                         request.headers, request.body,   std::nullopt};
    const json parsed = json::parse(request.body, nullptr, false);
    if (isSealed(operation)) {
        try {
            record.body = openEnvelope(parsed, walletPrivateKeyPEM_);
        } catch (const std::runtime_error&) {
            // Refused below.
        }
    } else if (parsed.is_object()) {
        record.body = parsed;
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(record);
    }

    const WalletOutcome outcome = takeOutcome(operation);
    switch (outcome.kind) {
        case WalletOutcome::Kind::resetConnection:
            response.delivery = Response::Delivery::reset;
            return;
        case WalletOutcome::Kind::notJSON:
            response.set_content("Service temporarily unavailable", "text/plain");
            return;
        case WalletOutcome::Kind::serverErrorPage:
            serveErrorPage(response, outcome.status);
            return;
        case WalletOutcome::Kind::stall:
            stalled(outcome.stallFor);
            break;
        default:
            break;
    }

    Answer answer;
    if (request.method == "POST" && !record.body) {
        answer = isSealed(operation)
                     ? Answer::refused(400, walletreason::kInvalidEncryptedPayload,
                                       "The request payload could not be decrypted.")
                     : Answer::refused(400, walletreason::kInvalidRequest, "The request body is not a JSON object.");
    } else if (outcome.kind == WalletOutcome::Kind::error) {
        answer = {outcome.status, errorBody(outcome.error)};
    } else {
        answer = reply(operation, request, record.body.value_or(json::object()));
        if (answer.ok()) {
            if (outcome.stepUp && !answer.body.contains("stepUpUrl")) {
                std::lock_guard lock(mutex_);
                addStepUp(operation, answer.body);
            }
            answer.body.merge_patch(outcome.changes);
        }
    }
    response.status = answer.status;
    response.set_content(answer.body.dump(), "application/json");
    if (outcome.kind == WalletOutcome::Kind::truncatedBody) {
        response.delivery = Response::Delivery::truncated;
    }
}

// REQUIRES: mutex_ held.
json WalletServer::cardsJSON() const {
    json cards = json::array();
    for (const auto& card : account_.cards) {
        std::string name = card.network;
        if (!name.empty()) {
            name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
        }
        cards.push_back({{"id", card.id},
                         {"maskedAccountNumber", maskedNumber(card.accountNumber)},
                         {"expired", card.expired},
                         {"isPreferred", card.preferred},
                         {"networkDetails",
                          {{"code", card.network},
                           {"name", name},
                           {"logoUrl", baseURL() + "/wallet/logos/" + card.network + ".svg"}}}});
    }
    return cards;
}

// REQUIRES: mutex_ held.
json WalletServer::agreementVersionData() const {
    return {{"isVersionCheckPerformed", account_.serverChecksLegalVersions},
            {"userAcceptedVersionPrivacyPolicy", account_.acceptedPrivacyPolicy},
            {"userAcceptedVersionTNC", account_.acceptedTermsOfUse},
            {"userPrefferedLanguage", account_.language}};
}

// REQUIRES: mutex_ held. The documents of the shopper's locale whose current
// version is newer than the accepted one.
json WalletServer::legalDocsDue() const {
    // Versions compare as whole numbers without their dots: "3.10" is 310.
    const auto number = [](const std::string& version) {
        const std::string digits = digitsOf(version).substr(0, 18);
        return digits.empty() ? 0LL : std::stoll(digits);
    };
    const std::string notice =
        baseURL() + std::string(kLegalNoticePrefix) + account_.country() + "/" + account_.languageCode() + "/";
    const struct {
        const char* category;
        const char* fallback;
        const std::string& accepted;
        const char* type;
        const char* document;
    } documents[] = {
        {"tu", kDefaultTermsVersion, account_.acceptedTermsOfUse, "TERMS_CONDITIONS", "TermsAndConditions"},
        {"pn", kDefaultPrivacyVersion, account_.acceptedPrivacyPolicy, "PRIVACY_POLICY", "PrivacyPolicy"},
    };
    json due = json::array();
    for (const auto& document : documents) {
        const auto set = legalVersions_.find({account_.legalLocale(), document.category});
        const std::string current = set != legalVersions_.end() ? set->second.first : document.fallback;
        if (number(current) > number(document.accepted)) {
            due.push_back({{"type", document.type}, {"url", notice + document.document}});
        }
    }
    return due;
}

WalletServer::Answer WalletServer::reply(WalletOperation operation, const Request& request, const json& body) {
    std::lock_guard lock(mutex_);
    const auto needsToken = [&] {
        switch (operation) {
            case WalletOperation::addCard:
            case WalletOperation::verifyOTP:
            case WalletOperation::sendOTP:
            case WalletOperation::checkoutWithToken:
            case WalletOperation::authorizePairing:
            case WalletOperation::registerPin:
            case WalletOperation::updateTnC:
                return true;
            default:
                return false;
        }
    };
    if (needsToken() && secureTokens_.count(stringMember(body, "secureToken")) == 0) {
        return Answer::refused(401, walletreason::kInvalidSecureToken, "The secure token is not valid.");
    }

    switch (operation) {
        case WalletOperation::signIn:
        case WalletOperation::signInWithPin:
            return signInReply(operation, body);
        case WalletOperation::checkoutWithPassword:
        case WalletOperation::checkoutWithToken:
            return checkoutReply(operation, body);
        case WalletOperation::verifyCard:
        case WalletOperation::registerWallet:
        case WalletOperation::registerAndCheckout:
        case WalletOperation::addCard:
            return registrationReply(operation, body);
        case WalletOperation::sendOTP:
        case WalletOperation::verifyOTP:
            return passcodeReply(operation, body);
        case WalletOperation::authorizePairing:
            return {200, account_.pairingGivesId ? json{{"pairingTransactionId", issue("PAIR")}} : json::object()};
        case WalletOperation::walletCertificateChain:
            return {200, jsonWebKey_};
        case WalletOperation::registerPin: {
            const std::string pin = stringMember(body, "pin");
            if (pin.empty()) {
                return Answer::refused(400, walletreason::kInvalidRequest, "The PIN is missing.");
            }
            account_.pin = pin;
            account_.wrongPins = 0;
            return {200, {{"credentialId", issue("CRED")}}};
        }
        case WalletOperation::legalContentVersion: {
            const std::string locale = request.matches[1].str();
            const std::string category = request.matches[2].str();
            const auto set = legalVersions_.find({locale, category});
            const std::string fallback = category == "tu" ? kDefaultTermsVersion : kDefaultPrivacyVersion;
            const auto [current, reaccepted] =
                set != legalVersions_.end() ? set->second : std::pair<std::string, std::string>{fallback, fallback};
            return {200, {{"currentVersion", current}, {"reacceptedVersion", reaccepted}, {"locale", locale}}};
        }
        case WalletOperation::legalContentURL: {
            const std::string document = request.matches[3].str();
            return {200,
                    {{"language", request.matches[2].str()},
                     {"country", request.matches[1].str()},
                     {"url", baseURL() + legalPagePath(request.matches[1].str(), request.matches[2].str(), document)},
                     {"documentName", document}}};
        }
        case WalletOperation::updateTnC: {
            json accepted = json::object();
            for (const char* key : {"acceptedTermsOfUseVersion", "acceptedPrivacyPolicyVersion"}) {
                if (body.contains(key)) {
                    accepted[key] = body[key];
                }
            }
            // A version that is no text (null when the device had none) is
            // recorded but accepts nothing.
            for (auto [key, version] : {std::pair{"acceptedTermsOfUseVersion", &account_.acceptedTermsOfUse},
                                        std::pair{"acceptedPrivacyPolicyVersion", &account_.acceptedPrivacyPolicy}}) {
                if (const std::string sent = stringMember(body, key); !sent.empty()) {
                    *version = sent;
                }
            }
            acceptedLegalUpdates_.push_back(std::move(accepted));
            return {200, {{"message", "The accepted versions were recorded."}}};
        }
    }
    return Answer::refused(404, walletreason::kInvalidRequest, "Unknown operation.");
}

// REQUIRES: mutex_ held. A PIN the account refuses, counting the wrong ones.
std::optional<WalletServer::Answer> WalletServer::refusedPin(const std::string& pin) {
    if (account_.wrongPins >= account_.maxPinTries) {
        return Answer::refused(400, walletreason::kAccountLockedByPin, "The PIN is locked.");
    }
    if (!account_.pin || pin != *account_.pin) {
        ++account_.wrongPins;
        return account_.wrongPins >= account_.maxPinTries
                   ? Answer::refused(400, walletreason::kAccountLockedByPin, "The PIN is locked.")
                   : Answer::refused(400, walletreason::kIncorrectPin, "The PIN is not correct.");
    }
    account_.wrongPins = 0;
    return std::nullopt;
}

// REQUIRES: mutex_ held.
WalletServer::Answer WalletServer::signInReply(WalletOperation operation, const json& body) {
    const json& user = objectMember(body, "userDetails");
    // A PIN sign-in goes on with a text message, as the device asks for one.
    bool byEmail = false;
    if (operation == WalletOperation::signIn) {
        if (!account_.signsIn(user)) {
            return Answer::refused(401, walletreason::kInvalidCredentials,
                                   "The e-mail address, mobile number or password is not correct.");
        }
        byEmail = !stringMember(user, "email").empty();
    } else if (auto refused = refusedPin(stringMember(body, "pin"))) {
        return std::move(*refused);
    }
    const std::string token = issue("ST");
    secureTokens_.insert(token);
    const json endpoints = endpointsJSON();
    return {200,
            {{"secureToken", token},
             {"walletId", kWalletId},
             {"stepUp",
              {{"method", byEmail ? "EMAIL" : "SMS"},
               {"verifyOtpUrl", endpoints["verifyOtpUrl"]},
               {"sendOtpUrl", endpoints["sendOtpUrl"]},
               {"length", account_.passcodeLength},
               {"maskedRecipient", account_.maskedRecipient(byEmail)}}},
             {"legalDoc", legalDocsDue()},
             {"paymentCardsDetails", cardsJSON()},
             {"agreementVersionData", agreementVersionData()},
             {"walletServerEndpoints", endpoints}}};
}

// REQUIRES: mutex_ held. The passcode goes to the account's address or
// number; it is good for the secure token it was sent for, until a wrong
// try too many.
WalletServer::Answer WalletServer::passcodeReply(WalletOperation operation, const json& body) {
    const std::string token = stringMember(body, "secureToken");
    if (operation == WalletOperation::sendOTP) {
        const bool email = stringMember(body, "channel") != "SMS";
        passcode_ = std::to_string(100000 + (issued_ * 7919 + 4242) % 900000);
        ++issued_;
        passcodeToken_ = token;
        passcodeTriesLeft_ = account_.maxPasscodeTries;
        const auto resend = body.find("resendOtp");
        outbox_.push_back({email ? "EMAIL" : "SMS", email ? account_.email : account_.mobile, *passcode_,
                           resend != body.end() && *resend == true});
        return {200, {{"maskedRecipient", account_.maskedRecipient(email)}}};
    }
    if (!passcode_ || token != passcodeToken_) {
        return Answer::refused(400, walletreason::kInvalidAuthcode, "The passcode is not valid.");
    }
    if (stringMember(body, "otpValue") != *passcode_) {
        if (--passcodeTriesLeft_ > 0) {
            return Answer::refused(400, walletreason::kInvalidAuthcode, "The passcode is not valid.");
        }
        passcode_.reset();
        return Answer::refused(400, walletreason::kAuthcodeRetryCountExceeded, "Too many wrong passcodes.");
    }
    passcode_.reset();
    return {200, {{"paymentCardsDetails", cardsJSON()}, {"checkoutUrl", baseURL() + std::string(kCheckoutPath)}}};
}

// REQUIRES: mutex_ held. The members a checkout adds for a pairing block and
// a device key; nothing when the key is no RSA key.
std::optional<json> WalletServer::checkoutExtras(const json& body) {
    json extras = json::object();
    if (body.contains("pairingIntegrationModel") && body["pairingIntegrationModel"].is_object()) {
        extras["pairingTransactionId"] = issue("PAIR");
    }
    const std::string publicKey = stringMember(body, "publicKey");
    if (!publicKey.empty()) {
        const std::string token = issue("LLT");
        const std::optional<std::string> encrypted = encryptedToDevice(token, publicKey);
        if (!encrypted) {
            return std::nullopt;
        }
        longLivedTokens_.insert(token);
        extras["rpdBiometricResponse"] = {{"encryptedLongLivedToken", *encrypted},
                                          {"expiryTimeInDays", account_.expiryDays},
                                          {"thresholdTimeInDays", account_.thresholdDays}};
    }
    return extras;
}

// REQUIRES: mutex_ held. The one credential of a checkout with password,
// when the account refuses it.
std::optional<WalletServer::Answer> WalletServer::refusedCredential(const json& body) {
    int sent = 0;
    for (const char* key : {"longLivedToken", "pin", "password"}) {
        sent += body.contains(key) && body[key].is_string() ? 1 : 0;
    }
    if (sent != 1) {
        return Answer::refused(400, walletreason::kInvalidRequest, "Send exactly one credential.");
    }
    if (body.contains("longLivedToken")) {
        if (longLivedTokens_.count(stringMember(body, "longLivedToken")) == 0) {
            return Answer::refused(401, walletreason::kLongLivedTokenExpired, "The long-lived token has expired.");
        }
        return std::nullopt;
    }
    if (body.contains("pin")) {
        return refusedPin(stringMember(body, "pin"));
    }
    if (stringMember(body, "password") != account_.password) {
        return Answer::refused(401, walletreason::kInvalidCredentials, "The password is not correct.");
    }
    return std::nullopt;
}

// REQUIRES: mutex_ held. Another wallet, no card, or a card that is gone or
// expired; the last two carry the wallet's cards.
std::optional<WalletServer::Answer> WalletServer::refusedPayment(const json& body) const {
    if (!stringMember(body, "walletId").empty() && stringMember(body, "walletId") != kWalletId) {
        return Answer::refused(404, walletreason::kWalletNotFound, "The wallet was not found.");
    }
    const std::string cardId = stringMember(objectMember(body, "transactionDetails"), "cardId");
    if (cardId.empty()) {
        return Answer::refused(400, walletreason::kInvalidRequest, "No card was chosen.");
    }
    const WalletCard* card = account_.card(cardId);
    if (card && !card->expired) {
        return std::nullopt;
    }
    WalletError error{card ? walletreason::kCardExpired : walletreason::kCardDeleted,
                      card ? "The card has expired." : "The card is no longer in the wallet.",
                      {{"paymentCardData", cardsJSON()}}};
    return Answer{400, errorBody(error)};
}

// REQUIRES: mutex_ held.
WalletServer::Answer WalletServer::checkoutReply(WalletOperation operation, const json& body) {
    const bool withPassword = operation == WalletOperation::checkoutWithPassword;
    if (withPassword) {
        if (auto refused = refusedCredential(body)) {
            return std::move(*refused);
        }
    }
    if (auto refused = refusedPayment(body)) {
        return std::move(*refused);
    }
    const std::optional<json> extras = checkoutExtras(body);
    if (!extras) {
        return Answer::refused(400, walletreason::kInvalidPublicKey, "The public key is not an RSA key.");
    }
    json reply = json::object();
    const json due = withPassword ? legalDocsDue() : json::array();
    // With terms to accept again the payment waits for the acceptance and a
    // checkout with token.
    if (due.empty()) {
        const std::string transaction = issue("TX");
        reply = {{"transactionId", transaction},
                 {"checkoutResourceUrl", baseURL() + std::string(kCheckoutPath) + "/" + transaction},
                 {"stepupPending", false}};
    }
    if (withPassword) {
        const std::string token = issue("ST");
        secureTokens_.insert(token);
        reply["secureToken"] = token;
        reply["paymentCardsDetails"] = cardsJSON();
        reply["legalDoc"] = due;
        reply["agreementVersionData"] = agreementVersionData();
    }
    reply.update(*extras);
    const std::string cardId = stringMember(objectMember(body, "transactionDetails"), "cardId");
    if (due.empty() && account_.stepUpCards.count(cardId) != 0) {
        addStepUp(operation, reply);
    }
    return {200, std::move(reply)};
}

// REQUIRES: mutex_ held. The card of "paymentCardDetails", or nothing
// without an account number.
std::optional<WalletCard> WalletServer::cardOf(const json& body) {
    const json& card = objectMember(body, "paymentCardDetails");
    const std::string number = stringMember(card, "accountNumber");
    if (number.size() < 4) {
        return std::nullopt;
    }
    return WalletCard{issue("card-"), number, networkOf(number),
                      isPast(stringMember(card, "expiryMonth"), stringMember(card, "expiryYear")), false};
}

// REQUIRES: mutex_ held.
WalletServer::Answer WalletServer::registrationReply(WalletOperation operation, const json& body) {
    std::optional<WalletCard> card = cardOf(body);
    if (!card) {
        return Answer::refused(400, walletreason::kInvalidRequest, "The card's account number is missing.");
    }
    const std::string notice = baseURL() + std::string(kLegalNoticePrefix) + "US/en/";
    const std::string logo = baseURL() + ContentHost::walletLogoPath(ContentHost::kValidLogo);
    if (operation == WalletOperation::verifyCard) {
        return {200,
                {{"status", "VERIFIED"},
                 {"walletDetails",
                  {{"walletId", kWalletId},
                   {"walletName", kWalletName},
                   {"logoUrl", logo},
                   {"description", "Pay with the cards of your wallet."},
                   {"cardVerificationStatus", "VERIFIED"},
                   {"termsAndConditionsUrl", notice + "TermsAndConditions"},
                   {"privacyPolicyUrl", notice + "PrivacyPolicy"},
                   {"passwordPolicyDetails",
                    {{"alphaNumericCharRequired", 1},
                     {"maxPasswordLength", 20},
                     {"minPasswordLength", 8},
                     {"maxRepeatedCharacters", 3},
                     {"spaceAllowed", 0},
                     {"specialCharRequired", 1}}}}}}};
    }
    const bool stepUp = account_.stepUpCards.count(card->accountNumber) != 0;
    if (operation == WalletOperation::addCard) {
        account_.cards.push_back(*card);
        json reply = cardsJSON().back();
        if (stepUp) {
            addStepUp(operation, reply);
        }
        return {200, std::move(reply)};
    }

    const json& user = objectMember(body, "userDetails");
    if (account_.takenEmails.count(stringMember(user, "email")) != 0) {
        return Answer::refused(400, walletreason::kInvalidEmail, "The e-mail address already has a wallet.");
    }
    const std::string mobile = digitsOf(stringMember(objectMember(user, "phoneDetails"), "phoneNumber"));
    if (!mobile.empty() && account_.takenMobiles.count(mobile) != 0) {
        return Answer::refused(400, walletreason::kInvalidMobile, "The mobile number already has a wallet.");
    }
    std::optional<json> extras = checkoutExtras(body);
    if (!extras) {
        return Answer::refused(400, walletreason::kInvalidPublicKey, "The public key is not an RSA key.");
    }
    account_.takeShopper(user);
    for (auto& kept : account_.cards) {
        kept.preferred = false;
    }
    card->preferred = true;
    account_.cards.push_back(*card);
    json reply = {{"walletAccountStatus", "ACTIVE"},
                  {"walletDetails",
                   {{"loginUrl", baseURL() + std::string(kSignInPath)},
                    {"activateUrl", baseURL() + "/wallet/activate"},
                    {"walletName", kWalletName},
                    {"logoUrl", logo}}},
                  {"paymentCardsDetails", cardsJSON().back()},
                  {"walletServerEndpoints", endpointsJSON()}};
    if (operation == WalletOperation::registerWallet) {
        const std::string token = issue("ST");
        secureTokens_.insert(token);
        reply["secureToken"] = token;
        extras->erase("rpdBiometricResponse");
    } else {
        const std::string transaction = issue("TX");
        reply["transactionId"] = transaction;
        reply["checkoutResourceUrl"] = baseURL() + std::string(kCheckoutPath) + "/" + transaction;
    }
    reply.update(*extras);
    if (stepUp) {
        addStepUp(operation, reply);
    }
    return {200, std::move(reply)};
}

// REQUIRES: mutex_ held.
void WalletServer::addStepUp(WalletOperation operation, json& reply) {
    StepUp stepUp;
    stepUp.transactionId = reply.value("transactionId", std::string());
    stepUp.pairingTransactionId = reply.value("pairingTransactionId", std::string());
    switch (operation) {
        case WalletOperation::addCard:
        case WalletOperation::registerWallet:
            stepUp.widget = false;
            break;
        case WalletOperation::registerAndCheckout:
            // Without its transaction in the reply the completion page
            // carries it.
            if (!account_.registrationStepUpCarriesTransaction) {
                stepUp.widget = false;
                reply.erase("transactionId");
                reply.erase("checkoutResourceUrl");
            }
            break;
        default:
            break;
    }
    std::string query = "transactionId=" + stepUp.transactionId;
    if (!stepUp.widget || stepUp.transactionId.empty()) {
        query = "stepUpId=" + issue("SU");
    }
    stepUps_[query] = stepUp;
    reply["stepUpUrl"] = baseURL() + std::string(kStepUpPath) + "?" + query;
    if (operation == WalletOperation::checkoutWithPassword || operation == WalletOperation::checkoutWithToken) {
        reply["stepupPending"] = true;
    }
}

// The step-up page, its two links and the outcome pages. Only URLs the
// server made go into a page; nothing of the request is echoed.
void WalletServer::answerStepUp(const Request& request, Response& response) {
    const auto page = [&](int status, const std::string& title, const std::string& content) {
        response.status = status;
        response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                                 "</title></head><body><h1>" + title + "</h1>" + content + "</body></html>",
                             "text/html; charset=utf-8");
    };
    if (request.path == kStepUpWidgetPath || request.path == kStepUpCompletionPath) {
        page(200, "Verification complete", "<p>You can return to the shop.</p>");
        return;
    }
    const std::string query = request.has_param("stepUpId")
                                  ? "stepUpId=" + request.get_param_value("stepUpId")
                                  : "transactionId=" + request.get_param_value("transactionId");
    StepUp stepUp;
    {
        std::lock_guard lock(mutex_);
        const auto found = stepUps_.find(query);
        if (found == stepUps_.end()) {
            page(404, "Unknown verification", "<p>This verification is not known.</p>");
            return;
        }
        stepUp = found->second;
    }
    const std::string pageURL = baseURL() + std::string(kStepUpPath) + "?" + query;
    const std::string choice = request.matches[1].str();
    if (choice.empty()) {
        page(200, "Verify your payment",
             "<p>Your bank asks you to confirm this payment.</p><a id=\"pass\" href=\"" +
                 stepUpChoiceURL(pageURL, true) + "\">Confirm</a> <a id=\"fail\" href=\"" +
                 stepUpChoiceURL(pageURL, false) + "\">Decline</a>");
        return;
    }
    const bool passed = choice == "/pass";
    const auto orNull = [](const std::string& id) { return id.empty() ? std::string("null") : id; };
    std::string location = baseURL();
    if (stepUp.widget) {
        location += std::string(kStepUpWidgetPath) + "?fdstatus=" + (passed ? "success" : "failure");
    } else {
        location += std::string(kStepUpCompletionPath) + "?success=" + (passed ? "true" : "false") +
                    "&pairingTransactionId=" + orNull(stepUp.pairingTransactionId) +
                    "&transactionId=" + orNull(stepUp.transactionId);
    }
    response.set_header("Location", location);
    page(302, "Redirecting", "<p>Redirecting to the wallet.</p>");
}

}  // namespace sandbox
