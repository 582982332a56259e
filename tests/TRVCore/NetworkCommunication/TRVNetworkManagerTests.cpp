// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes> and
// vector comparisons (a known false positive of -Wstringop-overread).
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include "TRVCore/NetworkCommunication/TRVNetworkManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InternalException.h"
#include "platform/net/URLError.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/TRVCore/ServiceInfrastructure/ServiceTestSupport.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace std::chrono_literals;
using platform::Bytes;

const sandbox::PKI& pki() { return testsupport::testPKI(); }

// Holds the result of either callback: on success the response and body with a null error, on
// failure just the error.
struct DataOutcome {
    platform::HTTPURLResponsePtr response;
    std::string body;
    platform::ErrorPtr error;
};

// Runs one GET on `client` and waits for its callback.
std::optional<DataOutcome> get(const std::shared_ptr<TRVNetworkManager>& client, const std::string& path,
                               const nlohmann::json& parameters = nullptr, const TRVNetworking::Headers& headers = {}) {
    // The callbacks share ownership of the outcome, so one that runs after this function has
    // returned still writes to a live object. The returned optional is checked before use, since
    // it is empty when no outcome came.
    auto outcome = std::make_shared<trvtest::Outcome<DataOutcome>>();
    client->GET(
        path, parameters, headers,
        [outcome](const std::shared_ptr<platform::URLSessionTask>& task, const platform::HTTPURLResponsePtr& response,
                  const Bytes& data) {
            EXPECT_NE(task, nullptr);
            outcome->set({response, platform::toString(data), nullptr});
        },
        [outcome](const std::shared_ptr<platform::URLSessionTask>&, const platform::ErrorPtr& error) {
            outcome->set({nullptr, {}, error});
        });
    return outcome->wait();
}

// Serves two routes over HTTPS from a sandbox that records what reaches it, so tests can check the
// requests actually sent as well as the answers.
class NetworkManagerTest : public trvtest::ServiceTest {
protected:
    NetworkManagerTest() {
        server_.get("/v1/ping", [](const auto&, auto& response) { response.set_content("pong", "text/plain"); });
        server_.post("/wallet/signin",
                     [](const auto&, auto& response) { response.set_content(R"({"ok": true})", "application/json"); });
    }

    testsupport::HttpsSandbox server_;
};

// Runs the whole way from a service request to the server for each row. In the two rows with a
// wrong pin the platform trusts the CA, so only the pin can be the cause of the failure; the row
// with neither policy nor trust shows the platform check at work alone.
TEST_F(NetworkManagerTest, AServiceCallPassesWithTheRightPinsAndFailsWithNetErrorWithTheWrongOnes) {
    using Mode = TRVSSLPinningMode;
    struct Case {
        const char* name;
        std::shared_ptr<TRVSecurityPolicy> policy;
        // Whether the test CA is among the system anchors, set apart from the policy so that trust
        // and pinning can fail independently.
        bool trustTestCA;
        bool passes;
    };
    const Case cases[] = {
        {"no policy, platform trusts the CA", nullptr, true, true},
        {"no policy, platform does not", nullptr, false, false},
        {"certificate pin on the root",
         TRVSecurityPolicy::policyWithPinningMode(Mode::TRVSSLPinningModeCertificate, {pki().rootCA().der}), true,
         true},
        {"certificate pin on another certificate",
         TRVSecurityPolicy::policyWithPinningMode(Mode::TRVSSLPinningModeCertificate, {pki().unrelated().der}), true,
         false},
        {"public-key pin on the leaf",
         TRVSecurityPolicy::policyWithPinningMode(Mode::TRVSSLPinningModePublicKey, {pki().server().der}), true, true},
        {"public-key pin on another key",
         TRVSecurityPolicy::policyWithPinningMode(Mode::TRVSSLPinningModePublicKey, {pki().unrelated().der}), true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the anchors for every row, also with an empty list, so that trust granted for
        // one row doesn't carry over to the next.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            c.trustTestCA ? std::vector<platform::CertificatePtr>{trvtest::testRootCertificate()}
                          : std::vector<platform::CertificatePtr>{});
        // The server lives through all rows; clearing it makes the request counts below belong to
        // this row.
        server_.clearRequests();
        auto configuration = std::make_shared<TRVServiceConfiguration>();
        configuration->baseURL = server_.baseURL();
        configuration->securityPolicy = c.policy;
        auto manager = std::make_shared<TRVServiceManager>(configuration);
        auto request = std::make_shared<TRVServiceRequest>();
        request->setRelativeURL("wallet/signin");
        request->setRequestBody({{"user", "a"}});
        manager->setServiceRequest(request);

        const auto result = trvtest::perform(manager, TRVCRUDOption::Post);
        // Stops if no callback came, because the lines below read through the result.
        ASSERT_TRUE(result);
        if (c.passes) {
            ASSERT_TRUE(result->response) << result->error->message.value_or("");
            EXPECT_EQ(trvtest::bodyText(*result->response), R"({"ok": true})");
            EXPECT_EQ(server_.requests().size(), 1u);
        } else {
            ASSERT_TRUE(result->error);
            // A failed handshake surfaces as the service layer's connectivity error and not as a
            // pinning error of its own.
            EXPECT_EQ(result->error->code, "NETERROR");
            EXPECT_EQ(result->error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
            EXPECT_TRUE(server_.requests().empty()) << "nothing may reach a server that failed its pin";
        }
    }
}

// Covers the four combinations: a slash is added for a base without one and "v1/ping", one is
// dropped for a base ending in a slash and "/v1/ping", and the other two already fit. The target
// is "/v1/ping" each time.
TEST_F(NetworkManagerTest, JoinsBaseAndPathWithExactlyOneSlash) {
    for (const std::string& base : {server_.baseURL(), server_.baseURL() + "/"}) {
        for (const std::string path : {"v1/ping", "/v1/ping"}) {
            SCOPED_TRACE(base + " + " + path);
            server_.clearRequests();
            // Needs a new client for each combination, because a client serves one request only.
            const auto outcome = get(TRVNetworkManager::initWithBaseURL(platform::URL::fromString(base)), path);
            ASSERT_TRUE(outcome && outcome->response);
            EXPECT_EQ(outcome->body, "pong");
            EXPECT_EQ(server_.lastRequest()->target, "/v1/ping");
        }
    }
}

TEST_F(NetworkManagerTest, SendsParametersAsCompactJSONAndOnlyTheGivenHeaders) {
    auto client = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(server_.baseURL()));
    ASSERT_TRUE(get(client, "v1/ping", {{"a", 1}, {"b", "two"}}, {{"locale", "en-US"}}));
    const auto sent = server_.lastRequest();
    // The expected body has 17 bytes. A serializer that put spaces after colons or commas would
    // give a larger length, so the length alone shows the compact form.
    EXPECT_EQ(sent->header("Content-Length"), std::to_string(std::string(R"({"a":1,"b":"two"})").size()));
    EXPECT_EQ(sent->header("locale"), "en-US");

    ASSERT_TRUE(get(TRVNetworkManager::initWithBaseURL(platform::URL::fromString(server_.baseURL())), "v1/ping"));
    // With null parameters there is no body, and the header may be absent or "0"; both count as
    // empty.
    EXPECT_EQ(server_.lastRequest()->header("Content-Length").value_or("0"), "0");
    // The header given to the first client must not turn up on another one.
    EXPECT_EQ(server_.lastRequest()->header("locale"), std::nullopt);
}

// The second GET fails with the cancelled error through its failure callback, so the caller still
// hears back. The server has seen one request, which shows that the second was stopped on the
// client side.
TEST_F(NetworkManagerTest, AClientServesOneRequest) {
    auto client = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(server_.baseURL()));
    ASSERT_TRUE(get(client, "v1/ping")->response);
    const auto second = get(client, "v1/ping");
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->error);
    EXPECT_EQ(second->error->domain(), platform::kURLErrorDomain);
    EXPECT_EQ(second->error->code(), static_cast<std::int64_t>(platform::URLErrorCode::cancelled));
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(NetworkManagerTest, ATransportFailureIsReportedOnceAlsoAfterRetries) {
    // Takes the address of a real sandbox and lets the inner scope destroy it, which leaves a
    // well-formed URL with nothing listening behind it.
    std::string closedBase;
    {
        testsupport::HttpsSandbox closed;
        closedBase = closed.baseURL();
    }
    // Zero retries and two retries must look the same to the caller: one failure callback with the
    // connection error, not one for each attempt.
    for (const std::int64_t retries : {0, 2}) {
        SCOPED_TRACE(retries);
        auto client = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(closedBase));
        client->setRetryCount(retries);
        auto failures = std::make_shared<trvtest::Outcome<platform::ErrorPtr>>();
        client->GET(
            "v1/ping", nullptr, {},
            [](const std::shared_ptr<platform::URLSessionTask>&, const platform::HTTPURLResponsePtr&, const Bytes&) {
                ADD_FAILURE() << "no success from a closed port";
            },
            [failures](const std::shared_ptr<platform::URLSessionTask>&, const platform::ErrorPtr& error) {
                failures->set(error);
            });
        const auto error = failures->wait();
        ASSERT_TRUE(error);
        EXPECT_EQ((*error)->code(), static_cast<std::int64_t>(platform::URLErrorCode::cannotConnectToHost));
        // Counting the calls right after the first one could miss a second that is still on its
        // way, so the client's queue is emptied first.
        client->operationQueue()->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(failures->calls(), 1);
        // The count is used up by the attempts: it goes from 2 down to 0, and stays at 0 when
        // there were none to spend.
        EXPECT_EQ(client->retryCount(), 0);
    }
}

// The check happens when the policy or the base URL is set, so no request is sent to the plain
// address here. A policy without pinning is accepted on it.
TEST_F(NetworkManagerTest, APinningPolicyNeedsASecureBaseURLAndIsRefusedAtSetUp) {
    auto plain = TRVNetworkManager::initWithBaseURL(platform::URL::fromString("http://127.0.0.1:1/"));
    EXPECT_NO_THROW(plain->setSecurityPolicy(TRVSecurityPolicy::defaultPolicy()));
    EXPECT_TRUE(plain->canSetSecureCommunications());
    // The unknown mode 9 is refused like the two pinning modes, so anything other than no pinning
    // counts as pinning. The pin set is empty, which shows that the mode alone decides.
    for (const auto mode : {TRVSSLPinningMode::TRVSSLPinningModePublicKey,
                            TRVSSLPinningMode::TRVSSLPinningModeCertificate, static_cast<TRVSSLPinningMode>(9)}) {
        EXPECT_THROW(plain->setSecurityPolicy(TRVSecurityPolicy::policyWithPinningMode(mode, {})),
                     platform::InternalException);
    }
    // EXPECT_THROW doesn't hand over the exception, so the call is repeated to read its name and
    // the mode named in its reason. The loop above has already established that it throws.
    try {
        plain->setSecurityPolicy(
            TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode::TRVSSLPinningModePublicKey, {}));
    } catch (const platform::InternalException& exception) {
        EXPECT_EQ(exception.name(), "Invalid Security Policy");
        EXPECT_NE(exception.reason().find("`TRVSSLPinningModePublicKey`"), std::string::npos);
    }

    auto secure = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(server_.baseURL()));
    secure->setSecurityPolicy(
        TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode::TRVSSLPinningModeCertificate, {}));
    // The rule holds in the other order too: once a pinning policy is set, a plain base URL is
    // refused, and the next check shows that the old one stays in place.
    EXPECT_THROW(secure->setBaseURL(platform::URL::fromString("http://127.0.0.1:1/")), platform::InternalException);
    EXPECT_EQ(secure->baseURL()->scheme(), "https");
}

// Follows one client through the states of its policy: no pinning, public-key pinning, certificate
// pinning from a file, and back to the default.
TEST_F(NetworkManagerTest, PinsTheCertificateFileOnlyForAPinningPolicyAndResetsToTheDefault) {
    testsupport::TempDirectory folder;
    const auto path = sandbox::PKI::writeCertificateFile(folder.path(), "L1K", pki().rootCA());
    auto client = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(server_.baseURL()));

    client->setSecurityPolicy(TRVSecurityPolicy::defaultPolicy());
    // Without pinning the call has no effect on the mode, even though the file exists.
    client->pinCertificate(path.string());
    EXPECT_EQ(client->securityPolicy()->SSLPinningMode(), TRVSSLPinningMode::TRVSSLPinningModeNone);

    client->setSecurityPolicy(
        TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode::TRVSSLPinningModePublicKey, {}));
    // A file that can't be found leaves the policy as it was, here still in public-key mode.
    client->pinCertificate((folder.path() / "absent.cer").string());
    EXPECT_EQ(client->securityPolicy()->SSLPinningMode(), TRVSSLPinningMode::TRVSSLPinningModePublicKey);
    // A readable file switches the mode from public key to certificate, and the pin set then holds
    // just that certificate.
    client->pinCertificate(path.string());
    EXPECT_EQ(client->securityPolicy()->SSLPinningMode(), TRVSSLPinningMode::TRVSSLPinningModeCertificate);
    EXPECT_EQ(client->securityPolicy()->pinnedCertificates(), (std::set<Bytes>{pki().rootCA().der}));
    // Proves the pin with a real handshake: the file holds the root, and the server's chain leads
    // to it.
    EXPECT_TRUE(get(client, "v1/ping")->response);

    // Sets a path first, so that the reset has something to clear; it must drop the path, the mode
    // and the pins together.
    client->setX509CertificatePath(path.string());
    client->resetSecurityPolicy();
    EXPECT_TRUE(client->X509CertificatePath().empty());
    EXPECT_EQ(client->securityPolicy()->SSLPinningMode(), TRVSSLPinningMode::TRVSSLPinningModeNone);
    EXPECT_TRUE(client->securityPolicy()->pinnedCertificates().empty());
}

TEST_F(NetworkManagerTest, MakesASessionWithTLS12NoCacheAndFiveOperationsAtOnce) {
    auto client = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(server_.baseURL()));
    EXPECT_EQ(client->sessionConfiguration().TLSMinimumSupportedProtocol(), platform::SSLProtocol::tls12);
    EXPECT_EQ(client->sessionConfiguration().requestCachePolicy(),
              platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData);
    EXPECT_EQ(client->sessionConfiguration().URLCache(), nullptr);
    EXPECT_EQ(client->operationQueue()->maxConcurrentOperationCount(), 5);
    EXPECT_NE(client->description().find("baseURL: " + server_.baseURL()), std::string::npos);

    // Without a base URL the client speaks to the content host.
    useContentHost("127.0.0.1:" + std::to_string(server_.port()));
    EXPECT_EQ(TRVNetworkManager::initWithBaseURL(std::nullopt)->baseURL()->absoluteString(), server_.baseURL() + "/");
}

}  // namespace
