// The wallet server on loopback HTTPS: the sixteen operations of the
// library's express layer at their paths, with the wallet's own endpoints for
// the one-time passcode and the pairing on the server itself (the sign-in and
// registration replies hand them out as "https://127.0.0.1:<port>/..."), the
// legal-content look-ups and the wallet encryption certificate as a JSON Web
// Key. Sealed bodies are opened with the wallet encryption key; an envelope
// that does not open gets an error reply, as the wallet's gateway answers.
//
// Replies are made from the shopper's account (WalletAccount: who signs in
// with what, the cards, the PIN, the accepted legal versions and a test's
// switches) and what the server issued: secure tokens, long-lived tokens,
// passcodes (each lands in the outbox, for a test to read like mail) and
// 3-D Secure step-ups. Sign-in checks the e-mail address or mobile number and
// the password; sign-in with PIN and checkout with password check their one
// credential (PIN tries counted); operations that carry a secure token
// refuse one the server did not issue; the checkouts refuse another wallet
// and a card that is gone or expired (with the card list); registrations
// refuse an address or number that already has a wallet. A long-lived token
// goes back encrypted to the public key the device sent, the way the device
// decrypts it: RSA PKCS#1 v1.5 blocks of the token text, base64.
//
// A payment or an added card that asks for 3-D Secure (a card the account
// marks, or a scripted step-up) answers with a step-up URL on this server.
// Its page holds a pass and a fail link; each redirects to the wallet's
// outcome page: "3dswidget" with "fdstatus" for a payment,
// "3dsAuthenticationCompletion.jsp" with "success", "pairingTransactionId"
// and "transactionId" for an added card, a registered wallet and a
// register-and-checkout that answered without its transaction.
//
// It also serves the pages its replies point at: the wallet's logo under
// "/wallet/logos/" (ContentHost::kWalletLogosPath, with ETags) and the legal
// pages the legal-notice look-up answers with, legalPagePath(country,
// language, document), from the content fixtures ("US"/"en" and "FR"/"fr",
// "TermsAndConditions" and "PrivacyPolicy"; any other page is 404). The
// legal pages follow a scripted outcome of their own (setLegalPageOutcome).
//
// A test decides the answer of each operation: a standing outcome
// (setOutcome) and outcomes for the next requests only (enqueueOutcome):
// the normal reply with changes, an error reply, or a misbehaviour (reset,
// stall, cut-off body, a body that is no JSON, a 5xx error page, an error
// list with status 200). A scripted outcome goes before whatever the account
// would answer. Every request is recorded with its opened body. Nothing is
// logged.
//
// Thread safety: every member may be called from any thread at the same
// time.
#pragma once

#include "sandbox/Credentials.h"
#include "sandbox/Headers.h"
#include "sandbox/HttpsServer.h"
#include "sandbox/PKI.h"
#include "sandbox/WalletAccount.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

// In the order of the library's service interface.
enum class WalletOperation {
    verifyCard = 0,
    addCard = 1,
    registerWallet = 2,
    signIn = 3,
    verifyOTP = 4,
    sendOTP = 5,
    registerAndCheckout = 6,
    checkoutWithToken = 7,
    checkoutWithPassword = 8,
    authorizePairing = 9,
    walletCertificateChain = 10,
    signInWithPin = 11,
    registerPin = 12,
    legalContentVersion = 13,
    legalContentURL = 14,
    updateTnC = 15,
};

inline constexpr std::size_t kWalletOperationCount = 16;

// Reason codes the wallet answers with.
namespace walletreason {
inline constexpr const char* kAccountLocked = "AUTH_ACCOUNT_LOCKED";
inline constexpr const char* kConsumerSuspended = "AUTH_CONSUMER_SUSPENDED";
inline constexpr const char* kWalletNotFound = "WALLET_NOT_FOUND";
inline constexpr const char* kAccountLockedByPin = "ACCOUNT_LOCKED_BY_PIN";
inline constexpr const char* kIncorrectPin = "INCORRECT_PIN";
inline constexpr const char* kAuthcodeRetryCountExceeded = "RPD_AUTHCODE_RETRY_COUNT_EXCEEDED";
inline constexpr const char* kInvalidAuthcode = "INVALID_AUTHCODE_LOGIN_2FA";
inline constexpr const char* kLongLivedTokenExpired = "LONG_LIVE_TOKEN_ALREADY_EXPIRED";
inline constexpr const char* kSecureTokenUsageExceeded = "SECURE_TOKEN_USAGE_EXCEED";
inline constexpr const char* kInvalidSecureToken = "INVALID_SECURE_TOKEN";
inline constexpr const char* kCardDeleted = "CARD_DELETED";
inline constexpr const char* kCardExpired = "CARD_EXPIRED";
inline constexpr const char* kInvalidEmail = "INVALID_EMAIL";
inline constexpr const char* kInvalidMobile = "INVALID_MOBILE";
// The sandbox's own: a sign-in or a checkout password that does not match
// the account.
inline constexpr const char* kInvalidCredentials = "INVALID_CREDENTIALS";
// The gateway's own: a sealed body that does not open, a plain body that is
// no JSON object, a public key that is no RSA key.
inline constexpr const char* kInvalidEncryptedPayload = "INVALID_ENCRYPTED_PAYLOAD";
inline constexpr const char* kInvalidRequest = "INVALID_REQUEST";
inline constexpr const char* kInvalidPublicKey = "INVALID_PUBLIC_KEY";
}  // namespace walletreason

// The first entry of an error reply {"errors": [{"reasonCode",
// "description", "additionalData"}]}.
struct WalletError {
    std::string reasonCode;
    std::optional<std::string> description;  // absent: sent as null
    nlohmann::json additionalData = nullptr;
};

// How the server answers one request of an operation.
struct WalletOutcome {
    enum class Kind {
        reply = 0,            // the operation's reply, with `changes` merged in
        error = 1,            // `error` with the HTTP status `status`
        resetConnection = 2,  // the connection is reset instead of answered
        stall = 3,            // nothing for `stallFor` (or until the server stops), then the reply
        truncatedBody = 4,    // the reply cut off halfway through its body
        notJSON = 5,          // 200 with a plain-text body
        serverErrorPage = 6,  // `status` (5xx) with an HTML page
    };

    Kind kind = Kind::reply;
    // Merged into the reply as a JSON merge patch (RFC 7386): a member set to
    // null is removed.
    nlohmann::json changes = nlohmann::json::object();
    // The reply asks for 3-D Secure: "stepupPending" true (on the checkout
    // replies) and a "stepUpUrl" on this server.
    bool stepUp = false;
    WalletError error;
    int status = 200;
    std::chrono::milliseconds stallFor{0};

    static WalletOutcome success(nlohmann::json changes = nlohmann::json::object());
    static WalletOutcome withStepUp();
    // Status 200 carries the error list inside a successful answer.
    static WalletOutcome failure(std::string reasonCode, std::optional<std::string> description,
                                 nlohmann::json additionalData = nullptr, int status = 400);
    static WalletOutcome resetConnection();
    static WalletOutcome stall(std::chrono::milliseconds duration);
    static WalletOutcome truncatedBody();
    static WalletOutcome notJSON();
    static WalletOutcome serverErrorPage(int status = 503);
};

// One request the server received for an operation.
struct WalletRequest {
    WalletOperation operation;
    std::string method;
    std::string path;
    std::string query;
    Headers headers;      // names as sent, looked up without regard to case
    std::string rawBody;  // as it arrived: the envelope of a sealed one
    // The JSON the device sent: the opened envelope of a sealed operation;
    // absent when there was none or it did not open.
    std::optional<nlohmann::json> body;

    // The first value of the header `name`.
    std::optional<std::string> header(std::string_view name) const;
};

class WalletServer {
public:
    static constexpr std::string_view kWalletAPIPrefix = "/convergedmobile/mobileclientapi/walletapi/public/v6";
    // The wallet's own endpoints on this server.
    static constexpr std::string_view kSignInPath = "/wallet/signin";
    static constexpr std::string_view kCheckoutPath = "/wallet/checkout";
    static constexpr std::string_view kSendOtpPath = "/wallet/otp/send";
    static constexpr std::string_view kVerifyOtpPath = "/wallet/otp/verify";
    static constexpr std::string_view kForgotPasswordPath = "/wallet/forgot-password";
    static constexpr std::string_view kExpressPairingPath = "/wallet/pairing/express";
    static constexpr std::string_view kStepUpPath = "/wallet/3ds/stepup";
    // Where the step-up page's links redirect.
    static constexpr std::string_view kStepUpWidgetPath = "/wallet/3dswidget";
    static constexpr std::string_view kStepUpCompletionPath = "/wallet/3dsAuthenticationCompletion.jsp";
    static constexpr std::string_view kLegalContentPrefix = "/dm/content/consentmanagement/legalcontent/fd/";
    static constexpr std::string_view kLegalNoticePrefix =
        "/convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice/";
    static constexpr std::string_view kLegalPagePrefix = "/wallet/legal/";
    static constexpr std::string_view kWalletId = "101";

    // Serves TLS with `credentials` and opens sealed bodies with the private
    // key of `walletEncryption`, whose certificate the certificate operation
    // hands out. Throws std::runtime_error when the server cannot start.
    WalletServer(const Credentials& credentials, const IssuedCertificate& walletEncryption);
    // Ends stalls, then stops serving.
    ~WalletServer();

    WalletServer(const WalletServer&) = delete;
    WalletServer& operator=(const WalletServer&) = delete;

    // The operation's method and path on this server (for the legal-content
    // look-ups, with the "en-us" / "US", "en", "TermsAndConditions" example
    // items), and whether its body is sealed.
    static std::string method(WalletOperation operation);
    std::string path(WalletOperation operation) const;
    static bool isSealed(WalletOperation operation);
    static std::string name(WalletOperation operation);

    HttpsServer& server() { return server_; }
    int port() const { return server_.port(); }
    // "https://127.0.0.1:<port>".
    std::string baseURL() const { return server_.baseURL(); }
    // "127.0.0.1:<port>", as the bundle's "FENDRELWALLETHOST" names a host.
    std::string hostAndPort() const;
    // The "walletServerEndpoints" object the sign-in and registration replies
    // carry: six absolute URLs on this server.
    nlohmann::json walletServerEndpoints() const;
    // The "legalDoc" list of the terms and privacy notice on this server.
    nlohmann::json legalDocs() const;
    // "/wallet/legal/<country>/<language>/<document>.html", the page the
    // legal-notice look-up answers for those items.
    static std::string legalPagePath(std::string_view country, std::string_view language, std::string_view document);

    // The answer of the following requests of `operation` (the normal reply
    // unless changed). A body that does not open is refused before a reply
    // or a scripted error is made; resets, error pages and bodies that are
    // no JSON are answered whatever was sent; a stall or a cut-off body
    // delays or breaks whatever the answer is.
    void setOutcome(WalletOperation operation, WalletOutcome outcome);
    // The answer of the next request of `operation` only; queued ones are
    // used, oldest first, before the standing outcome.
    void enqueueOutcome(WalletOperation operation, WalletOutcome outcome);

    // How the following legal pages are answered (the page from the
    // fixtures, with its ETag, unless changed): an error outcome answers its
    // status with an HTML page, a stall holds the answer (see endStalls()),
    // a reset, a cut-off body and a 5xx error page break it as for the
    // operations; the other kinds serve the page.
    void setLegalPageOutcome(WalletOutcome outcome);
    // The answer of the next legal page only, before the standing one.
    void enqueueLegalPageOutcome(WalletOutcome outcome);

    // The shopper's account (see WalletAccount for the defaults), as one
    // picture; updateAccount() changes it in one step, with the server's
    // lock held: `change` must not call the server.
    WalletAccount account() const;
    void setAccount(WalletAccount account);
    void updateAccount(const std::function<void(WalletAccount&)>& change);
    // The passcodes sent, oldest first.
    std::vector<WalletMessage> outbox() const;
    // The long-lived tokens issued so far are no longer taken
    // ("LONG_LIVE_TOKEN_ALREADY_EXPIRED").
    void expireLongLivedTokens();
    // The pass (or fail) link of the page at `stepUpUrl`, as the shopper
    // follows it: it redirects to the outcome page.
    static std::string stepUpChoiceURL(const std::string& stepUpUrl, bool pass);

    // Parts of the account. Default: three cards (a preferred "brevant"
    // ending 1111, a "tesmo" ending 4444, an expired "orlanda" ending 0005)
    // and no PIN.
    void setCards(std::vector<WalletCard> cards);
    std::vector<WalletCard> cards() const;
    void setRegisteredPin(std::optional<std::string> pin);
    std::optional<std::string> registeredPin() const;
    // A secure token the later operations accept, as a sign-in would issue.
    std::string issueSecureToken();
    // The passcode the last send-passcode operation issued.
    std::optional<std::string> lastPasscode() const;
    // Every secure and long-lived token issued so far, oldest first, also
    // those no longer taken.
    std::vector<std::string> issuedTokens() const;

    // The versions the legal-content look-up answers for `locale` (as in the
    // path, "en-us") and `category` ("tu" or "pn"); every locale answers
    // "3.0" for the terms and "2.1" for the privacy notice unless set.
    void setLegalContentVersions(const std::string& locale, const std::string& category, std::string currentVersion,
                                 std::string reacceptedVersion);
    // The versions the user accepted last, as the sign-in and checkout
    // replies' agreement data report them ("3.0" and "2.1" unless set).
    void setAcceptedLegalVersions(std::string termsOfUse, std::string privacyPolicy);
    // The accepted versions the terms updates posted, oldest first:
    // {"acceptedTermsOfUseVersion", "acceptedPrivacyPolicyVersion"} as sent.
    std::vector<nlohmann::json> acceptedLegalUpdates() const;

    // The requests received, oldest first; of one operation only.
    std::vector<WalletRequest> requests() const;
    std::vector<WalletRequest> requests(WalletOperation operation) const;
    std::optional<WalletRequest> lastRequest(WalletOperation operation) const;
    void clearRequests();

    // Ends the stalls running now: their answers go out. Later stalls wait
    // as usual.
    void endStalls();
    // Ends every stall at once and stops serving; see HttpsServer::stop().
    void stop();

private:
    struct Answer;

    void handle(WalletOperation operation, const Request& request, Response& response);
    void answerLegalPage(const Request& request, Response& response);
    WalletOutcome takeOutcome(WalletOperation operation);
    // The first of `queue`, else `standing`. REQUIRES: mutex_ held.
    static WalletOutcome next(std::deque<WalletOutcome>& queue, const WalletOutcome& standing);
    // The reply of `operation` to `body`, or the error the account gives.
    Answer reply(WalletOperation operation, const Request& request, const nlohmann::json& body);
    Answer signInReply(WalletOperation operation, const nlohmann::json& body);
    Answer checkoutReply(WalletOperation operation, const nlohmann::json& body);
    Answer registrationReply(WalletOperation operation, const nlohmann::json& body);
    Answer passcodeReply(WalletOperation operation, const nlohmann::json& body);
    std::optional<Answer> refusedCredential(const nlohmann::json& body);
    std::optional<Answer> refusedPin(const std::string& pin);
    std::optional<Answer> refusedPayment(const nlohmann::json& body) const;
    std::optional<nlohmann::json> checkoutExtras(const nlohmann::json& body);
    std::optional<WalletCard> cardOf(const nlohmann::json& body);
    nlohmann::json cardsJSON() const;
    nlohmann::json agreementVersionData() const;
    nlohmann::json endpointsJSON() const;
    nlohmann::json legalDocsDue() const;
    // Gives `reply` of `operation` a step-up URL and remembers where its
    // page leads.
    void addStepUp(WalletOperation operation, nlohmann::json& reply);
    void answerStepUp(const Request& request, Response& response);
    std::string issue(const char* prefix);
    bool stalled(std::chrono::milliseconds duration);

    nlohmann::json jsonWebKey_;
    std::string walletPrivateKeyPEM_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    unsigned long long stallsEnded_ = 0;  // endStalls() calls so far
    std::map<WalletOperation, WalletOutcome> outcomes_;
    std::map<WalletOperation, std::deque<WalletOutcome>> queued_;
    WalletOutcome legalPageOutcome_;
    std::deque<WalletOutcome> queuedLegalPages_;
    std::filesystem::path pagesFolder_;  // the fixtures' "wallet" folder, or empty
    std::vector<WalletRequest> requests_;
    WalletAccount account_;
    std::set<std::string> secureTokens_;
    std::set<std::string> longLivedTokens_;
    // The passcode sent last, the secure token it was sent for and the wrong
    // tries it has left; none once voided or used.
    std::optional<std::string> passcode_;
    std::string passcodeToken_;
    int passcodeTriesLeft_ = 0;
    std::vector<WalletMessage> outbox_;
    // Where each step-up page leads, by its id in the page's query.
    struct StepUp {
        bool widget = true;  // "3dswidget", else the completion page
        std::string transactionId;
        std::string pairingTransactionId;
    };
    std::map<std::string, StepUp> stepUps_;
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> legalVersions_;
    std::vector<nlohmann::json> acceptedLegalUpdates_;
    unsigned long long issued_ = 0;
    std::vector<std::string> issuedTokens_;
    // Last, so it stops before the state its handlers use goes away.
    HttpsServer server_;
};

}  // namespace sandbox
