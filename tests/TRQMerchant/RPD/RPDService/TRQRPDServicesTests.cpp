/*
 * Drives TRQRPDServices against a server on the loopback interface and checks both sides: what the
 * server receives, and in which order the caller sees callbacks, events, notifications and
 * indicator changes. A test registers a reply with answer(), starts a call, waits until the trace
 * holds a certain number of entries, and then compares the trace, outcome() and the requests that
 * arrived. The calls end in the background, so the awaited number must be that of the complete
 * call, or the checks read one that is still running. Trace and callback counts grow over a whole
 * test, so tests with several calls note their values before each one.
 */
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "sandbox/WalletEnvelope.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/support/LoopbackListener.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using trqtest::kWalletInternalFailureText;
using trqtest::kWalletOfflineText;
using Entries = std::vector<std::string>;

// The tests put this text into requests and then search sent bodies and events for it, so it has
// to be a string that occurs nowhere else in them.
constexpr char kPassword[] = "Pa55word!";

// The service object and the two callback makers are public because the table rows below are plain
// functions outside the class that reach them through a reference to the test.
class TRQRPDServicesTest : public trqtest::WalletServiceFixture {
public:
    using WalletServiceFixture::failure;
    using WalletServiceFixture::success;

    TRQRPDServices services;

protected:
    // A sign-in whose reply is `body` with `status`.
    void signInAnswered(int status, const std::string& body, const std::string& type = "application/json") {
        // The reply is registered before the call starts, since the request may reach the server
        // at once. The helper does not wait, so the caller has to wait on the trace before it
        // reads a result.
        answer("POST", kRPDSignInRelativePath, status, body, type);
        services.signIn(TRQRPDSignInWalletRequest::initWithDictionary({{"merchantName", "Merchant"}}),
                        success<TRQRPDSignInWalletResponse>(), failure());
    }

    // Wraps one error in a list of one. The array is spelled out because nlohmann braces could
    // otherwise be taken for an object or a plain copy.
    static json errorReply(const json& first) { return {{kTRQRPDServiceErrorKey, json::array({first})}}; }
};

// --- Every operation: host, path, verb, headers, body and what it writes.

using Send = std::function<void(TRQRPDServicesTest&, TRQRPDServices&, const std::shared_ptr<TRQServiceRequest>&)>;

// Hides the request and reply types of an operation behind one common signature, so that all
// operations fit into one table. The cast inside is not checked at run time: a row must pair this
// with a factory for the same request type.
template <class Request, class Reply>
Send sender(void (TRQRPDServices::*operation)(std::shared_ptr<Request>, TRQRPDServicesProtocol::Success<Reply>,
                                              TRQRPDServicesProtocol::Failure)) {
    return [operation](TRQRPDServicesTest& test, TRQRPDServices& services,
                       const std::shared_ptr<TRQServiceRequest>& request) {
        (services.*operation)(std::static_pointer_cast<Request>(request), test.success<Reply>(), test.failure());
    };
}

// Returns a factory that holds its own copy of the dictionary, so the request is created only when
// its case runs, not while the table is built.
template <class Request>
std::function<std::shared_ptr<TRQServiceRequest>()> made(json dictionary) {
    return [dictionary] { return Request::initWithDictionary(dictionary); };
}

// The same look-up is used twice in the table, and showIndicator is the only thing that differs,
// so any difference in the trace comes from it.
std::shared_ptr<TRQServiceRequest> versionLookUp(bool showIndicator) {
    auto request = std::make_shared<TRQRPDLegalContentRequest>();
    request->categoryCode = "tu";
    request->locale = "en-us";
    request->showIndicator = showIndicator;
    return request;
}

struct OperationCase {
    const char* name;
    std::function<std::shared_ptr<TRQServiceRequest>()> make;
    Send send;
    std::string path;  // as the server sees it
    // When true, the body must arrive as an envelope that the test key can open; when false, as
    // the plain body of the request.
    bool sealed;
    // Whether the call sends the "locale" header. When false, the header must be absent, not
    // merely empty.
    bool locale;
    // Whether "start" and "stop" surround the call in the trace.
    bool indicator;
    bool logged;  // request and response events
    // This comes last with a default, so that the POST rows can leave it out.
    std::string method = "POST";
};

TEST_F(TRQRPDServicesTest, EachOperationReachesItsPathWithItsVerbHeadersAndBody) {
    // The passcode and pairing calls go to the wallet's own endpoints; the
    // pairing call takes its host from the checkout URL.
    const std::string base = server.baseURL();
    // The URLs carry query strings on purpose: "/otp/verify?ignored=1" must reach the server as
    // "/otp/verify". If pairing used its own URL's host, that call would not arrive at this
    // server.
    setWalletEndpoints({{"verifyOtpUrl", base + "/otp/verify?ignored=1"},
                        {"sendOtpUrl", base + "/otp/send"},
                        {"checkoutUrl", base + "/checkout"},
                        {"expressPairingUrl", "https://elsewhere.example/pairing/authorize?x=1"}});
    const std::string P = "/convergedmobile/mobileclientapi/walletapi/public/v6";
    // The four flags in each row are sealed, locale, indicator and logged, in that order. The
    // passcode and pairing calls go out unsealed although they are logged and shown like the
    // wallet calls, and the certificate call has all four off.
    const std::vector<OperationCase> cases = {
        {"verifyCard", made<TRQRPDVerifyCardRequest>({}), sender(&TRQRPDServices::verifyCard),
         P + "/2/0/rpd/verifycard", true, true, true, true},
        {"addCard", made<TRQRPDAddCardRequest>({}), sender(&TRQRPDServices::addCard), P + "/3/0/rpd/addcard", true,
         true, true, true},
        {"registerWallet", made<TRQRPDRegisterWalletRequest>({}), sender(&TRQRPDServices::registerWallet),
         P + "/4/0/rpd/registerwallet", true, true, true, true},
        {"signIn", made<TRQRPDSignInWalletRequest>({{"merchantName", "M"}}), sender(&TRQRPDServices::signIn),
         P + "/3/0/rpd/signin", true, true, true, true},
        {"verifyOTP", made<TRQRPDVerifyOTPRequest>({{"otpValue", "123456"}}), sender(&TRQRPDServices::verifyOTP),
         "/otp/verify", false, true, true, true},
        {"sendOTP", made<TRQRPDSendOTPRequest>({}), sender(&TRQRPDServices::sendOTP), "/otp/send", false, true, true,
         true},
        {"registerAndCheckout", made<TRQRPDRegisterAndCheckoutRequest>({}),
         sender(&TRQRPDServices::registerAndCheckout), P + "/4/0/rpd/registerandcheckout", true, true, true, true},
        {"checkoutWithToken", made<TRQRPDCheckoutWithTokenRequest>({}), sender(&TRQRPDServices::checkoutWithToken),
         P + "/2/0/rpd/checkoutwithtoken", true, true, true, true},
        {"checkoutWithPassword", made<TRQRPDCheckoutWithPasswordRequest>({{"password", kPassword}}),
         sender(&TRQRPDServices::checkoutWithPassword), P + "/3/0/rpd/checkoutwithpassword", true, true, true, true},
        {"authorizePairing", made<TRQRPDAuthorizePairingRequest>({}), sender(&TRQRPDServices::authorizePairing),
         "/pairing/authorize", false, true, true, true},
        {"walletCertificateChain", made<TRQRPDWalletCertificateChainRequest>({{"walletId", "101"}}),
         sender(&TRQRPDServices::walletCertificateChain), P + "/2/0/rpd/getcertificate", false, false, false, false},
        {"signInWithPin", made<TRQRPDSignInWithPinRequest>({}), sender(&TRQRPDServices::signInWithPin),
         P + "/4/0/rpd/signinwithpin", true, true, true, true},
        {"registerPin", made<TRQRPDRegisterPinRequest>({}), sender(&TRQRPDServices::registerPin),
         P + "/3/0/rpd/registerpin", true, true, true, true},
        {"updateTnC",
         [] {
             auto request = std::make_shared<TRQRPDUpdateTnCRequest>();
             request->termsOfUseVersion = "2.0";
             return request;
         },
         sender(&TRQRPDServices::updateTnC), P + "/2/0/rpd/updatetnc", true, true, true, true},
        {"legalContentVersion without indicator", [] { return versionLookUp(false); },
         sender(&TRQRPDServices::legalContentVersion), "/dm/content/consentmanagement/legalcontent/fd/en-us/fd-reg/tu",
         false, false, false, true, "GET"},
        {"legalContentVersion with indicator", [] { return versionLookUp(true); },
         sender(&TRQRPDServices::legalContentVersion), "/dm/content/consentmanagement/legalcontent/fd/en-us/fd-reg/tu",
         false, false, true, true, "GET"},
        {"legalContentURL",
         [] {
             // This request takes a locale object, whose parts appear separately in the path as
             // "US/en", while the version look-up puts its text "en-us" into the path unchanged.
             auto request = std::make_shared<TRQRPDLegalContentURLRequest>();
             request->urlCategoryCode = "TermsAndConditions";
             request->locale = platform::Locale("en_US");
             return request;
         },
         sender(&TRQRPDServices::legalContentURL),
         "/convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice/US/en/TermsAndConditions", false, false,
         true, true, "GET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here makes the later count of one request apply to this case alone.
        server.clearRequests();
        // The trace is not cleared between cases, so the entries of this call are those from this
        // position on.
        const std::size_t before = trace.entries().size();
        const int callbacksBefore = outcome().callbacks;
        // The leading slash is dropped because answer() takes paths in the form of the relative
        // path constants, which have none.
        answer(c.method, c.path.substr(1), 200, "{}");
        auto request = c.make();
        c.send(*this, services, request);

        // Builds the expected order from the flags. Sign-in gives start, request, success,
        // response, stop; the version look-up without an indicator gives request, success,
        // response; the certificate call gives success alone.
        Entries expected;
        if (c.indicator) {
            expected.push_back("start");
        }
        if (c.logged) {
            expected.push_back("request");
        }
        // The callback comes before the response event and before the indicator stops, so code in
        // a callback still runs while the indicator is counted as shown.
        expected.push_back("success");
        if (c.logged) {
            expected.push_back("response");
        }
        if (c.indicator) {
            expected.push_back("stop");
        }
        // Waiting for the callback alone would not do, because up to two more entries follow it.
        trace.waitForEntries(before + expected.size());
        const auto entries = trace.entries();
        EXPECT_EQ(Entries(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()), expected);
        const auto result = outcome();
        // Exactly one more callback: a call that reported both success and failure would show up
        // here.
        EXPECT_EQ(result.callbacks, callbacksBefore + 1);
        EXPECT_FALSE(result.onMain) << "callbacks never run on the main queue";
        ASSERT_NE(result.reply, nullptr);

        const auto sent = server.lastRequest();
        ASSERT_TRUE(sent);
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(sent->method, c.method);
        EXPECT_EQ(sent->path, c.path);
        EXPECT_EQ(sent->header("Content-Type"), "application/json");
        // An expected nullopt means that the header was not sent at all, as with the certificate
        // and legal content calls.
        EXPECT_EQ(sent->header("locale"), c.locale ? std::optional<std::string>("en-US") : std::nullopt);
        EXPECT_EQ(sent->body.find(kPassword), std::string::npos) << "no credential leaves in plain text";
        // This goes through the events of all cases so far, not just those of the current one.
        for (const auto& event : trace.events()) {
            EXPECT_EQ(event.information.dump().find(kPassword), std::string::npos) << "no credential is logged";
        }
        // Parsing with exceptions turned off gives a discarded value for an empty or broken body,
        // so a GET, which has no body, does not end the test here.
        const json body = json::parse(sent->body, nullptr, false);
        if (c.method == "GET") {
            EXPECT_EQ(sent->body, "");
        } else if (c.sealed) {
            ASSERT_TRUE(body.is_object());
            EXPECT_EQ(body.size(), 4u);
            // The wallet id stays readable outside the encrypted part. The default "" turns an
            // absent field into a failed comparison instead of an exception.
            EXPECT_EQ(body.value(kTRQRPDEnvelopWalletIdField, ""), "101");
            // Opening the envelope with the private test key and comparing it with the request's
            // own body shows that sealing neither loses nor changes a field.
            EXPECT_EQ(sandbox::openEnvelope(body, testsupport::testPKI().walletEncryption().privateKeyPEM),
                      request->dictionaryRepresentation());
        } else {
            EXPECT_EQ(body, request->dictionaryRepresentation());
        }
    }
}

TEST_F(TRQRPDServicesTest, PasscodeAndPairingEndpointsComeFromTheContextsWallet) {
    const std::string base = server.baseURL();
    // A second loopback address with the same port makes the two hosts distinguishable. Nothing is
    // sent in this test, so no server needs to listen there.
    const std::string other = "https://127.0.0.2:" + std::to_string(server.port());
    // Operation 11: the checkout URL's host, the express-pairing URL's path.
    setWalletEndpoints({{"verifyOtpUrl", base + "/v/otp?q=1"},
                        {"sendOtpUrl", other + "/s/otp"},
                        {"checkoutUrl", base + "/c"},
                        {"expressPairingUrl", other + "/p/authorize?x=1"}});
    // The result is scheme, host and port only: base + "/v/otp?q=1" gives base.
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(6), base);
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(7), other);
    // If the host came from the pairing URL, this would be the other address.
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(11), base);
    // Operations 5 and 12 take the configured wallet host and do not look at the endpoint URLs set
    // above.
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(5), base);
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(12), base);
    // Any other number: the content host.
    const auto content = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
    // Were the content host not set, both sides of the next checks could be empty and match
    // without proving anything.
    ASSERT_TRUE(content);
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(4), content);
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(99), content);
}

TEST_F(TRQRPDServicesTest, ACallWithNowhereToGoFailsOnceOffTheCallersThreadAndSendsNothing) {
    struct Case {
        const char* name;
        json urls;  // null: no endpoints at all
        std::function<void(TRQRPDServicesTest&)> call;
    };
    // Neither function captures anything. They take the test as an argument, so the rows can be
    // built before any endpoints are set.
    auto verify = [](TRQRPDServicesTest& test) {
        test.services.verifyOTP(TRQRPDVerifyOTPRequest::initWithDictionary({}), test.success<TRQRPDVerifyOTPResponse>(),
                                test.failure());
    };
    auto pair = [](TRQRPDServicesTest& test) {
        test.services.authorizePairing(TRQRPDAuthorizePairingRequest::initWithDictionary({}),
                                       test.success<TRQRPDAuthorizePairingResponse>(), test.failure());
    };
    // Pairing needs two URLs, the checkout URL for the host and its own for the path, so it fails
    // when either one is absent. A plain http URL counts as no destination, even though it names a
    // port that is in use.
    const std::vector<Case> cases = {
        {"no endpoints", nullptr, verify},
        {"no verify URL", json{{"sendOtpUrl", server.baseURL() + "/s"}}, verify},
        {"plain http", json{{"verifyOtpUrl", "http://127.0.0.1:" + std::to_string(server.port()) + "/v"}}, verify},
        {"pairing without checkout URL", json{{"expressPairingUrl", server.baseURL() + "/p"}}, pair},
        {"pairing without its own URL", json{{"checkoutUrl", server.baseURL() + "/c"}}, pair},
    };
    // Every POST would get a good reply, so a call that did go out would end in "success" and fail
    // the comparison of entries.
    server.post(".*", [](const sandbox::Request&, sandbox::Response& response) {
        response.set_content("{}", "application/json");
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.urls.is_null()) {
            // This removes the endpoints object itself, which is a different state from an object
            // in which one URL is absent.
            TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(nullptr);
        } else {
            setWalletEndpoints(c.urls);
        }
        const auto before = trace.entries().size();
        const int callbacks = outcome().callbacks;
        c.call(*this);
        // One entry is the whole call: it fails before the indicator starts and before the request
        // event, so there is no "stop" to wait for either.
        trace.waitForEntries(before + 1);
        const auto entries = trace.entries();
        EXPECT_EQ(Entries(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()), Entries{"failure"});
        const auto result = outcome();
        EXPECT_EQ(result.callbacks, callbacks + 1);
        EXPECT_FALSE(result.onMain) << "never on the caller's (main) thread";
        ASSERT_TRUE(result.error);
        // The code and the text are those of an internal failure, although the type is
        // connectivity. A call that fails on the network has the same type but another code and
        // the offline text.
        EXPECT_EQ(result.error->code, kTRQRPDServiceInternalError);
        EXPECT_EQ(result.error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
        EXPECT_EQ(result.error->message, kWalletInternalFailureText);
    }
    // The server's list is not cleared in this test, so this covers all the cases together.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TRQRPDServicesTest, WithoutAWalletHostNothingIsSent) {
    // With an empty host the endpoint must be absent, not an empty string that could be joined
    // with a path. The sign-in then fails with a single entry, like the calls without endpoints.
    setWalletHost("");
    EXPECT_EQ(TRQRPDServices::determineServiceAPIEndPoint(5), std::nullopt);
    signInAnswered(200, "{}");
    trace.waitForEntries(1);
    EXPECT_EQ(trace.entries(), Entries{"failure"});
    ASSERT_TRUE(outcome().error);
    EXPECT_EQ(outcome().error->code, kTRQRPDServiceInternalError);
    EXPECT_TRUE(server.requests().empty());
}

// --- Replies: server errors, unreadable bodies and successes.

struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    std::string type;
    // The expected outcome: no code means a success.
    std::optional<std::string> code;
    // Compared for failures only. The rows that succeed have to fill it in but it is not read
    // there.
    TRVServiceErrorType errorType;
    // In a failing row, nullopt means that the error must have no message, which is not the same
    // as having the general text.
    std::optional<std::string> message;
    std::optional<std::string> notification;  // "account <name> <info>"
};

TEST_F(TRQRPDServicesTest, RepliesEndInTheirErrorOrReplyWithEventsAndNotificationsInOrder) {
    // The type depends on how far the reply could be read: an object with an errors member gives a
    // server error, while a body that is no JSON object gives a connectivity error, whatever its
    // status.
    const auto server2 = TRVServiceErrorType::TRVServiceErrorTypeServer;
    const auto internal = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    const std::string noCode;  // marks a type 2 error without code
    // The body decides, not the status: an errors list with status 200 is a failure, and a plain
    // reply object with status 500 is a success. A null errors member counts as none, but an empty
    // list is an error without a code. A null description gets the general text, while an absent
    // one leaves the message empty, and the numeric code 42 is read as "42".
    const std::vector<ReplyCase> cases = {
        {"wallet not found", 200, errorReply({{"reasonCode", "WALLET_NOT_FOUND"}, {"description", "No wallet"}}).dump(),
         "application/json", "WALLET_NOT_FOUND", server2, "No wallet",
         R"(account WALLET_NOT_FOUND {"message":"No wallet"})"},
        {"account locked, 403", 403,
         errorReply({{"reasonCode", "AUTH_ACCOUNT_LOCKED"}, {"description", "Locked"}}).dump(), "application/json",
         "AUTH_ACCOUNT_LOCKED", server2, "Locked", R"(account AUTH_ACCOUNT_LOCKED {"message":"Locked"})"},
        {"suspended without description", 400, errorReply({{"reasonCode", "AUTH_CONSUMER_SUSPENDED"}}).dump(),
         "application/json", "AUTH_CONSUMER_SUSPENDED", server2, std::nullopt, "account AUTH_CONSUMER_SUSPENDED {}"},
        {"null description", 400, errorReply({{"reasonCode", "CARD_EXPIRED"}, {"description", nullptr}}).dump(),
         "application/json", "CARD_EXPIRED", server2, kWalletInternalFailureText, std::nullopt},
        {"values of other types", 400, errorReply({{"reasonCode", 42}, {"description", {{"text", "x"}}}}).dump(),
         "application/json", "42", server2, kWalletInternalFailureText, std::nullopt},
        {"errors not a list", 400, R"({"errors": {"reasonCode": "WALLET_NOT_FOUND"}})", "application/json", noCode,
         server2, std::nullopt, std::nullopt},
        {"errors empty", 400, R"({"errors": []})", "application/json", noCode, server2, std::nullopt, std::nullopt},
        {"first error not an object", 400, R"({"errors": ["WALLET_NOT_FOUND"]})", "application/json", noCode, server2,
         std::nullopt, std::nullopt},
        {"not JSON", 200, "abc WALLET_NOT_FOUND", "text/plain", kTRQRPDServiceInternalError, internal,
         kWalletInternalFailureText, std::nullopt},
        {"truncated", 200, R"({"walletId": "1)", "application/json", kTRQRPDServiceInternalError, internal,
         kWalletInternalFailureText, std::nullopt},
        {"empty body", 200, "", "application/json", kTRQRPDServiceInternalError, internal, kWalletInternalFailureText,
         std::nullopt},
        {"a list", 200, R"([{"errors": []}])", "application/json", kTRQRPDServiceInternalError, internal,
         kWalletInternalFailureText, std::nullopt},
        {"HTML error page", 503, "<html><body>Service Unavailable</body></html>", "text/html",
         kTRQRPDServiceInternalError, internal, kWalletInternalFailureText, std::nullopt},
        {"500 with a reply object", 500, R"({"walletId": "W1", "secureToken": "t"})", "application/json", std::nullopt,
         server2, std::nullopt, std::nullopt},
        {"null errors", 200, R"({"walletId": "W1", "errors": null})", "application/json", std::nullopt, server2,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = trace.entries().size();
        const int callbacks = outcome().callbacks;
        // Events are counted apart from the trace because their content is checked below.
        const auto eventsBefore = trace.events().size();
        signInAnswered(c.status, c.body, c.type);

        const bool succeeds = !c.code;
        Entries expected{"start", "request"};
        if (c.notification) {
            // The notification is posted before the failure callback, so listeners learn of an
            // account problem before the caller does. Other codes, such as CARD_EXPIRED, post
            // none.
            expected.push_back(*c.notification);
        }
        expected.push_back(succeeds ? "success" : "failure");
        // After the callback comes one event, which differs by outcome, and the indicator stops
        // last in both.
        expected.push_back(succeeds ? "response" : "failure event");
        expected.push_back("stop");
        // Five entries, or six with a notification.
        trace.waitForEntries(before + expected.size());
        const auto entries = trace.entries();
        EXPECT_EQ(Entries(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()), expected);
        const auto result = outcome();
        EXPECT_EQ(result.callbacks, callbacks + 1);
        const auto events = trace.events();
        // Each call writes two events, one for the request and one for its end, so the last one
        // belongs to the outcome. A third would mean that something was logged twice.
        ASSERT_EQ(events.size(), eventsBefore + 2);
        const json& last = events.back().information;
        if (succeeds) {
            auto reply = std::dynamic_pointer_cast<const TRQRPDSignInWalletResponse>(result.reply);
            ASSERT_NE(reply, nullptr);
            EXPECT_EQ(reply->walletId, "W1");
            // The exact comparison shows that the secure token in the reply does not reach the
            // log.
            EXPECT_EQ(last, (json{{"status", "Succeed"}, {"feature", "signin"}}));
            // A success has no error to look at, so the remaining checks are skipped.
            continue;
        }
        ASSERT_TRUE(result.error);
        // An empty code in the table stands for an error without a code, because nullopt there
        // already means success. It is turned back into nullopt for the comparison.
        EXPECT_EQ(result.error->code, c.code->empty() ? std::nullopt : c.code);
        EXPECT_EQ(result.error->type, c.errorType);
        EXPECT_EQ(result.error->message, c.message);
        EXPECT_EQ(result.error->domain, TRQRPDServiceErrorDomain);
        // The failure event: code, message and feature, nothing else.
        json failureEvent{{"feature", "signin"}};
        // What the error does not have is left out of the event, not written as null. An error
        // with neither code nor message leaves only the feature.
        if (result.error->code) {
            failureEvent["errorCode"] = *result.error->code;
        }
        if (result.error->message) {
            failureEvent["errorMessage"] = *result.error->message;
        }
        EXPECT_EQ(last, failureEvent);
    }
}

TEST_F(TRQRPDServicesTest, AServerErrorKeepsItsAdditionalData) {
    // The null member is there to show that the block is passed on whole, without dropping empty
    // values.
    const json additional = {{"retriesLeft", 2}, {"hint", nullptr}};
    signInAnswered(
        400,
        errorReply({{"reasonCode", "INCORRECT_PIN"}, {"description", "Wrong"}, {"additionalData", additional}}).dump());
    // Start, request, failure, failure event and stop. INCORRECT_PIN posts no account
    // notification, so there is no sixth entry.
    trace.waitForEntries(5);
    ASSERT_TRUE(outcome().error);
    EXPECT_EQ(outcome().error->additionalData, additional);
}

TEST_F(TRQRPDServicesTest, TheCertificateCallPostsNoActivityAndWritesOnlyAFailureEventWithoutFeature) {
    answer("POST", kRPDWalletCertificateChainRelativePath, 400,
           errorReply({{"reasonCode", "WALLET_NOT_FOUND"}, {"description", "D"}}).dump());
    services.walletCertificateChain(TRQRPDWalletCertificateChainRequest::initWithDictionary({{"walletId", "101"}}),
                                    success<TRQRPDWalletCertificateChainResponse>(), failure());
    // Even this quiet call posts the account notification. The three entries are that
    // notification, the callback and the event, with no start, stop or request among them.
    trace.waitForEntries(3);
    EXPECT_EQ(trace.entries(), (Entries{R"(account WALLET_NOT_FOUND {"message":"D"})", "failure", "failure event"}));
    ASSERT_EQ(trace.events().size(), 1u);
    // A failed sign-in would also have a "feature" member here. The exact comparison makes sure
    // that this call adds none.
    EXPECT_EQ(trace.events().front().information, (json{{"errorCode", "WALLET_NOT_FOUND"}, {"errorMessage", "D"}}));
}

// --- Transport failures.

// Accepts connections and resets each one at once.
class ResettingListener {
public:
    // The thread is started in the body, after all members have been initialized, so it cannot
    // read stopping_ before that has its value.
    ResettingListener() : listener_(testsupport::listenOnLoopback("resetting listener", port_)) {
        thread_ = std::thread([this] {
            while (!stopping_) {
                // The wait is bounded and gives a negative result when nobody connects. The loop
                // then gets back to stopping_, without which the destructor's join could block for
                // good.
                const int connection = testsupport::acceptWithin(listener_, 50);
                if (connection < 0) {
                    continue;
                }
                // Lingering switched on with a time of zero makes close() drop the connection with
                // a reset instead of ending it in the normal way.
                linger reset{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(connection);
            }
        });
    }
    ~ResettingListener() {
        // First the flag, then the join, then the close: closing the socket earlier would leave
        // the thread accepting on a descriptor that is no longer its own.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    // This must stay declared before listener_. Members are initialized in order of declaration,
    // and the call that creates the listener also sets the port, which a later default of 0 would
    // overwrite.
    int port_ = 0;
    int listener_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST_F(TRQRPDServicesTest, AResetConnectionPostsStopBeforeTheCallbackAndWritesNoFailureEvent) {
    ResettingListener listener;
    // Only the host changes; the path stays that of sign-in, so the call runs normally up to the
    // connection.
    setWalletHost("127.0.0.1:" + std::to_string(listener.port()));
    signInAnswered(200, "{}");
    trace.waitForEntries(4);
    // The order differs from that of an error reply: the indicator stops before the callback, and
    // no failure event follows. Code that relies on "stop" being last would be wrong for transport
    // failures.
    EXPECT_EQ(trace.entries(), (Entries{"start", "request", "stop", "failure"}));
    ASSERT_TRUE(outcome().error);
    // The network code and the offline text tell this failure from an unreadable reply, which has
    // the internal code and the same connectivity type.
    EXPECT_EQ(outcome().error->code, kTRVServiceErrorCodeNetwork);
    EXPECT_EQ(outcome().error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
    EXPECT_EQ(outcome().error->message, kWalletOfflineText);
    EXPECT_EQ(outcome().callbacks, 1);
}

TEST_F(TRQRPDServicesTest, AServerWhoseCertificateIsNotPinnedGetsNoRequest) {
    // From here on only a certificate that the server does not present is accepted, so the
    // connection fails while it is being set up.
    pinOnly(testsupport::testPKI().unrelated().der);
    signInAnswered(200, "{}");
    trace.waitForEntries(4);
    // The request event is written before the connection is made, so it appears even though the
    // server receives nothing.
    EXPECT_EQ(trace.entries(), (Entries{"start", "request", "stop", "failure"}));
    ASSERT_TRUE(outcome().error);
    EXPECT_EQ(outcome().error->code, kTRVServiceErrorCodeNetwork);
    EXPECT_EQ(outcome().error->message, kWalletOfflineText);
    EXPECT_TRUE(server.requests().empty()) << "the request never left the handshake";
}

TEST_F(TRQRPDServicesTest, AStalledServerEndsInTheTimeOutAsATransportFailure) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The handler holds the request open until the test lets it go. It refers to the three local
    // variables above, so it must be released before they go out of scope.
    server.post("/" + std::string(kRPDSignInRelativePath), [&](const sandbox::Request&, sandbox::Response&) {
        std::unique_lock lock(mutex);
        // The condition makes the wait hold through chance wake-ups, and lets it end at once if
        // the flag was set before the handler got here.
        released.wait(lock, [&] { return release; });
    });
    services.signIn(TRQRPDSignInWalletRequest::initWithDictionary({}), success<TRQRPDSignInWalletResponse>(),
                    failure());
    // The session's request time-out is 60 seconds.
    trace.waitForEntries(4, 90s);
    {
        // The flag is changed under the lock so that the handler cannot miss it between its check
        // and its wait. This is done before the checks, because a failing ASSERT returns from the
        // test and would leave the handler waiting.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_EQ(trace.entries(), (Entries{"start", "request", "stop", "failure"}));
    ASSERT_TRUE(outcome().error);
    EXPECT_EQ(outcome().error->code, kTRVServiceErrorCodeNetwork);
    EXPECT_EQ(outcome().callbacks, 1);
}

// --- The operations' own steps.

class TRQRPDServicesCardsTest : public TRQRPDServicesTest {
protected:
    // The cards are stored for the wallet in the context, and stored() reads those of "W1", so the
    // id has to be set before any call.
    TRQRPDServicesCardsTest() { TRQRPDServiceContext::context().wallet()->setWalletId("W1"); }

    // Waits for this call's own five entries: a second call must not be
    // read before it ends.
    void checkoutPaidWith(const std::string& cardId, int status, const json& reply) {
        const auto before = trace.entries().size();
        answer("POST", kRPDCheckoutWithPasswordRelativePath, status, reply.dump());
        auto request = TRQRPDCheckoutWithPasswordRequest::initWithDictionary({{"password", kPassword}});
        // The id of the card paid with travels in the request, not in the reply. The service later
        // looks for it among the cards that the server returns.
        request->setTransactionDetails(json{{"cardId", cardId}});
        services.checkoutWithPassword(request, success<TRQRPDCheckoutWithPasswordResponse>(), failure());
        EXPECT_TRUE(trace.waitForEntries(before + 5)) << "the call ended";
    }
    static json cards(std::initializer_list<std::pair<const char*, bool>> idsAndExpiry) {
        json list = json::array();
        for (const auto& [id, expired] : idsAndExpiry) {
            // All cards leave the server as not preferred, so a preferred card in the result can
            // only have been marked on this side.
            list.push_back({{"id", id}, {"expired", expired}, {"isPreferred", false}});
        }
        return list;
    }
    // In the lists of ids, a star after the id marks the preferred card, as in "c2*".
    static std::vector<std::string> stored() { return ids(TRQPaymentCardStore::store().getAllCardsForWallet("W1")); }
    static std::vector<std::string> replied(const trqtest::WalletCallOutcome& result) {
        auto reply = std::dynamic_pointer_cast<const TRQRPDCheckoutWithPasswordResponse>(result.reply);
        // A call without a usable reply gives a list that matches no expectation, so the check
        // fails with a readable text instead of dereferencing null.
        return reply ? ids(reply->paymentCardsDetails) : std::vector<std::string>{"no reply"};
    }
};

TEST_F(TRQRPDServicesCardsTest, TheCardPaidWithIsStoredFirstAndPreferred) {
    checkoutPaidWith(
        "c2", 200,
        {{"paymentCardsDetails", cards({{"c1", false}, {"c2", false}, {"c3", false}})}, {"legalDoc", json::array()}});
    // Paying with c2 moves it from second place to the front of the store, and c1 and c3 keep
    // their order behind it. The empty legalDoc list in the reply does not hold the storing back.
    EXPECT_EQ(stored(), (std::vector<std::string>{"c2*", "c1", "c3"}));
    // The mark is made on the reply's card as well, but the move to the front applies only to what
    // is stored.
    EXPECT_EQ(replied(outcome()), (std::vector<std::string>{"c1", "c2*", "c3"})) << "the reply keeps the order";
}

TEST_F(TRQRPDServicesCardsTest, AnExpiredOrUnknownPaidCardLeavesTheServersOrder) {
    // The expired card c2 is neither moved nor marked, even though it is the one paid with.
    checkoutPaidWith("c2", 200, {{"paymentCardsDetails", cards({{"c1", false}, {"c2", true}})}});
    EXPECT_EQ(stored(), (std::vector<std::string>{"c1", "c2"}));
    // The id c9 is not in the list, so no card is chosen. The stored result also shows that the
    // new list replaces c1 and c2 instead of being added to them.
    checkoutPaidWith("c9", 200, {{"paymentCardsDetails", cards({{"c3", false}, {"c4", false}})}});
    EXPECT_EQ(stored(), (std::vector<std::string>{"c3", "c4"}));
}

TEST_F(TRQRPDServicesCardsTest, NothingIsStoredWhileLegalDocumentsWaitOrWhenTheCallFails) {
    // A card is stored beforehand, so that "nothing stored" shows as this card remaining and a
    // store that was emptied would be noticed.
    TRQRPDUtils::storePaymentCards(std::vector{card("old")});
    checkoutPaidWith(
        "c1", 200,
        {{"paymentCardsDetails", cards({{"c1", false}})}, {"legalDoc", json::array({{{"type", "TERMS_CONDITIONS"}}})}});
    // Legal documents that wait do not turn the call into a failure: the caller gets the reply
    // with its cards, and only the storing is left out.
    ASSERT_NE(outcome().reply, nullptr);
    EXPECT_EQ(stored(), std::vector<std::string>{"old"});

    // An error reply that also lists cards stores none of them.
    json failed = errorReply({{"reasonCode", "CARD_DELETED"}});
    failed["paymentCardsDetails"] = cards({{"c1", false}});
    checkoutPaidWith("c1", 400, failed);
    ASSERT_TRUE(outcome().error);
    EXPECT_EQ(stored(), std::vector<std::string>{"old"});
}

TEST_F(TRQRPDServicesTest, AnAddedCardArrivesPreferred) {
    // The server sends the card as the reply object itself, not in a list, and says that it is not
    // preferred.
    answer("POST", kRPDAddCardRelativePath, 200,
           R"({"id": "c7", "isPreferred": false, "maskedAccountNumber": "4111111111111111"})");
    services.addCard(TRQRPDAddCardRequest::initWithDictionary({}), success<TRQRPDAddCardResponse>(), failure());
    trace.waitForEntries(5);
    auto reply = std::dynamic_pointer_cast<const TRQRPDAddCardResponse>(outcome().reply);
    ASSERT_NE(reply, nullptr);
    ASSERT_NE(reply->paymentCardsDetails, nullptr);
    EXPECT_EQ(reply->paymentCardsDetails->cardId, "c7");
    // The reply said false, so the mark must come from the service: a card just added is treated
    // as preferred whatever the server says.
    EXPECT_TRUE(reply->paymentCardsDetails->isPreferred);
}

// --- Start and stop of several calls at once.

TEST_F(TRQRPDServicesTest, ConcurrentCallsEachEndOnceAndStopsMatchStarts) {
    // Both replies are registered before any thread starts, so the server's set-up does not change
    // while calls are running.
    answer("POST", kRPDSignInRelativePath, 200, R"({"walletId": "W1"})");
    answer("POST", kRPDWalletCertificateChainRelativePath, 200, "{}");
    constexpr int kCalls = 6;
    std::vector<std::thread> callers;
    for (int i = 0; i < kCalls; ++i) {
        callers.emplace_back([this, i] {
            // Each thread has its own service object, so starts and stops have to match across
            // objects. The object is gone when the thread function returns, which may be before
            // the reply arrives.
            TRQRPDServices own;
            // Calls 0, 2 and 4 sign in and show the indicator; calls 1, 3 and 5 fetch the
            // certificate and do not.
            if (i % 2 == 0) {
                own.signIn(TRQRPDSignInWalletRequest::initWithDictionary({}), success<TRQRPDSignInWalletResponse>(),
                           failure());
            } else {
                own.walletCertificateChain(TRQRPDWalletCertificateChainRequest::initWithDictionary({}),
                                           success<TRQRPDWalletCertificateChainResponse>(), failure());
            }
        });
    }
    // Joining only ensures that every call has been started. Their ends are waited for through the
    // trace.
    for (auto& caller : callers) caller.join();
    // Three sign-ins of five entries, three certificate calls of one.
    trace.waitForEntries(3 * 5 + 3);
    const auto entries = trace.entries();
    EXPECT_EQ(outcome().callbacks, kCalls);
    // Entries are counted instead of compared in order, because those of different calls may mix
    // in any way. Three starts for six calls also show that the certificate calls add none.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "start"), 3);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "stop"), 3);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "success"), kCalls);
}

}  // namespace
