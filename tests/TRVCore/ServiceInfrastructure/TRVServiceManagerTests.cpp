/*
 * Runs the service manager against a loopback HTTPS server and checks both ends: what the server
 * received and what the callback delivered. A test builds a request, wraps it in a new manager
 * through the fixture, runs one option with `perform`, then reads the server's request log. Tests
 * that expect silence call `performOperation` directly, because `perform` would sit out its whole
 * timeout. A manager uses its request for one call only, so a further call needs
 * `setServiceRequest` again.
 */
#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InternalException.h"
#include "platform/net/URLError.h"
#include "tests/TRVCore/ServiceInfrastructure/ServiceTestSupport.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using trvtest::perform;

// A request as the wallet operations make them: plain JSON, a set body that
// differs from the dictionary, and extra headers.
class PlainRequest : public TRVServiceRequest {
public:
    // Differs from the body set in `makeRequest`, so the bytes on the wire tell which of the two
    // sources an option used.
    json dictionaryRepresentation() const override { return {{"from", "dictionary"}}; }
    // Keeps the body unsealed, so the server sees the JSON as it was given.
    bool isSecure() const override { return false; }
};

// Accepts paths with or without a leading slash; the tests use both against a base URL that ends
// in one.
std::shared_ptr<TRVServiceRequest> makeRequest(const std::string& path) {
    auto request = std::make_shared<PlainRequest>();
    request->setRelativeURL(path);
    request->setRequestBody({{"from", "body"}});
    request->setRequestHeaders({{"locale", "en-US"}, {"X-Call", "1"}});
    return request;
}

class ServiceManagerTest : public trvtest::ServiceTest {
protected:
    ServiceManagerTest() {
        // Names the method in the body, so a reply shows which verb reached the server.
        const auto reply = [](const auto& request, auto& response) {
            response.set_header("X-Served-By", "sandbox");
            response.set_content("reply to " + request.method, "text/plain");
        };
        // PUT and PATCH are routed although no case expects them, so a request sent with the wrong
        // verb gets a reply naming it instead of a 404. HEAD has no route of its own and is
        // answered through the GET one.
        for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
            server_.route(method, "/items/1", reply);
        }
        server_.get("/missing", [](const auto&, auto& response) {
            response.status = 404;
            response.set_content("no such item", "text/plain");
        });
        // An error status with a JSON body and a header of its own, to check that all of it gets
        // through to the caller.
        server_.post("/broken", [](const auto&, auto& response) {
            response.status = 500;
            response.set_header("X-Trace", "t-1");
            response.set_content(R"({"errors": [{"reasonCode": "SERVER_DOWN"}]})", "application/json");
        });
    }

    // Makes a new manager for each call, so no request or client state passes from one case to the
    // next.
    std::shared_ptr<TRVServiceManager> manager(const std::shared_ptr<TRVServiceRequest>& request) {
        auto made = std::make_shared<TRVServiceManager>(server_.baseURL() + "/");
        made->setServiceRequest(request);
        return made;
    }

    testsupport::HttpsSandbox server_;
    testsupport::TempDirectory files_;
};

TEST_F(ServiceManagerTest, EveryDataOptionSendsItsMethodBodyAndHeadersAndDeliversTheRawReply) {
    struct Case {
        TRVCRUDOption option;
        const char* method;
        const char* body;  // the JSON body the server receives
    };
    // Get, Post and Update send the set body, while Delete and Head send the dictionary. Update
    // goes out as POST. The lengths differ too: `{"from":"body"}` is 15 bytes and
    // `{"from":"dictionary"}` is 21, so Content-Length alone tells the sources apart for GET and
    // HEAD.
    const Case cases[] = {
        {TRVCRUDOption::Get, "GET", R"({"from":"body"})"},
        {TRVCRUDOption::Post, "POST", R"({"from":"body"})"},
        {TRVCRUDOption::Update, "POST", R"({"from":"body"})"},
        {TRVCRUDOption::Delete, "DELETE", R"({"from":"dictionary"})"},
        {TRVCRUDOption::Head, "HEAD", R"({"from":"dictionary"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Forgets the previous case's request, so `lastRequest` below can only return this one.
        server_.clearRequests();
        const auto result = perform(manager(makeRequest("/items/1")), c.option);
        ASSERT_TRUE(result);
        // The message is evaluated only when the assertion fails. `error` is set then, because
        // `perform` fills exactly one of the two.
        ASSERT_TRUE(result->response) << result->error->message.value_or("");
        EXPECT_TRUE(result->response->success);
        EXPECT_TRUE(result->response->errors.empty());
        EXPECT_EQ(result->response->headers.at("X-Served-By"), "sandbox");
        // A HEAD reply has no body even though the handler wrote one; `bodyText` gives "" for a
        // missing body and an empty one alike.
        EXPECT_EQ(trvtest::bodyText(*result->response),
                  std::string(c.method) == "HEAD" ? "" : std::string("reply to ") + c.method);
        // Data calls report on the client's delegate queue, unlike the download below, which
        // reports on the global queue.
        EXPECT_TRUE(result->onDelegateQueue);

        const auto sent = server_.lastRequest();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->method, c.method);
        EXPECT_EQ(sent->target, "/items/1");
        // The server reads no body for GET and HEAD; its length shows it was sent.
        EXPECT_EQ(sent->header("Content-Length"), std::to_string(std::string(c.body).size()));
        if (std::string(c.method) != "GET" && std::string(c.method) != "HEAD") {
            EXPECT_EQ(sent->body, c.body);
        }
        EXPECT_EQ(sent->header("locale"), "en-US");
        EXPECT_EQ(sent->header("X-Call"), "1");
    }
}

TEST_F(ServiceManagerTest, ADownloadWritesTheTargetAndReportsItOnTheGlobalQueue) {
    server_.get("/files/config.json", [](const auto&, auto& response) {
        response.set_header("ETag", "\"v1\"");
        response.set_content(R"({"config": 1})", "application/json");
    });
    const auto target = platform::URL::fileURL(files_.path() / "config.json");
    // Has no leading slash, so the slash that ends the base URL separates the two parts.
    auto request = makeRequest("files/config.json");
    request->setTargetURL(target);

    const auto result = perform(manager(request), TRVCRUDOption::Download);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->response) << result->error->message.value_or("");
    // A finished download is described by its own response object, which carries the target and
    // the HTTP response; the content itself goes to the file.
    const TRVDownloadResponseObject* download = result->response->download();
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->targeturl, target);
    EXPECT_EQ(download->response->statusCode(), 200);
    // The server wrote `ETag`, but the delivered headers must answer to `Etag`. Code that reads
    // the tag from this map depends on that spelling being found.
    EXPECT_EQ(result->response->headers.at("Etag"), "\"v1\"");
    EXPECT_TRUE(result->onGlobalQueue);
    EXPECT_EQ(platform::toString(*platform::readFile(files_.path() / "config.json")), R"({"config": 1})");
    // The request has a set body, but a download must not send it.
    EXPECT_EQ(server_.lastRequest()->body, "");
}

TEST_F(ServiceManagerTest, ADownloadThatCannotBeWrittenOrIsAnErrorPageFailsAndKeepsTheOldFile) {
    server_.get("/files/gone.json", [](const auto&, auto& response) {
        response.status = 404;
        response.set_content("<html>not here</html>", "text/html");
    });
    server_.get("/files/ok.json", [](const auto&, auto& response) { response.set_content("{}", "application/json"); });
    // Stands for an earlier good download; the first case aims the 404 reply at this same path.
    const auto kept = files_.path() / "kept.json";
    ASSERT_TRUE(platform::writeFileAtomically(kept, std::string_view("good")));

    struct Case {
        const char* name;
        const char* path;
        std::filesystem::path target;
    };
    // The first case fails because of the status, although the page could have been written. The
    // second gets a good reply but has no folder to put it in. Both must end as the same kind of
    // error.
    const Case cases[] = {
        {"error status", "/files/gone.json", kept},
        {"missing folder", "/files/ok.json", files_.path() / "absent" / "ok.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = makeRequest(c.path);
        request->setTargetURL(platform::URL::fileURL(c.target));
        const auto result = perform(manager(request), TRVCRUDOption::Download);
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->error);
        EXPECT_EQ(result->error->code, "NETERROR");
        EXPECT_EQ(result->error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
        EXPECT_FALSE(result->error->message.value_or("").empty());
    }
    // The HTML of the error page must not have replaced the old content.
    EXPECT_EQ(platform::toString(*platform::readFile(kept)), "good");
    // The download does not create missing parent folders; the caller has to do that beforehand.
    EXPECT_FALSE(std::filesystem::exists(files_.path() / "absent"));
}

TEST_F(ServiceManagerTest, AnUploadSendsTheTargetFilesContents) {
    // Registered for GET because that is the verb an upload arrives with, as checked below.
    server_.get("/logs/upload", [](const auto&, auto& response) { response.set_content("stored", "text/plain"); });
    const auto file = files_.path() / "events.log";
    ASSERT_TRUE(platform::writeFileAtomically(file, std::string_view(R"([{"event":"x"}])")));
    auto request = makeRequest("logs/upload");
    request->setTargetURL(platform::URL::fileURL(file));

    const auto result = perform(manager(request), TRVCRUDOption::Upload);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->response) << result->error->message.value_or("");
    EXPECT_EQ(trvtest::bodyText(*result->response), "stored");
    // The request carries no method of its own, and the server reads no body
    // for GET; its length shows the file went out.
    EXPECT_EQ(server_.lastRequest()->method, "GET");
    // `[{"event":"x"}]` is 15 characters, so the whole file was sent. The set body
    // `{"from":"body"}` has the same length, so this number alone does not tell the two apart.
    EXPECT_EQ(server_.lastRequest()->header("Content-Length"), "15");
    // The headers set on the request are not passed on for an upload.
    EXPECT_EQ(server_.lastRequest()->header("locale"), std::nullopt);
}

TEST_F(ServiceManagerTest, ErrorStatusesReachTheSuccessCallbackWithBodyAndHeaders) {
    const auto missing = perform(manager(makeRequest("missing")), TRVCRUDOption::Get);
    ASSERT_TRUE(missing && missing->response);
    EXPECT_EQ(trvtest::bodyText(*missing->response), "no such item");

    const auto broken = perform(manager(makeRequest("broken")), TRVCRUDOption::Post);
    ASSERT_TRUE(broken && broken->response);
    // `success` is true even for a status of 500: it says that a reply arrived, not that the
    // server accepted the call. Callers have to look into the body for the server's errors.
    EXPECT_TRUE(broken->response->success);
    EXPECT_EQ(json::parse(trvtest::bodyText(*broken->response)).at("errors")[0].at("reasonCode"), "SERVER_DOWN");
    EXPECT_EQ(broken->response->headers.at("X-Trace"), "t-1");
}

TEST_F(ServiceManagerTest, ACallWithoutARequestFailsAtOnceAndSendsNothing) {
    auto made = manager(makeRequest("/items/1"));
    // Uses up the request that `manager` had set.
    ASSERT_TRUE(perform(made, TRVCRUDOption::Get)->response);
    ASSERT_TRUE(server_.waitForRequests(1, 5s));

    // The request was forgotten once the first call started.
    int failures = 0;
    std::optional<TRVServiceError> error;
    // Both callbacks write to locals by reference, and the checks follow without any wait. This
    // holds because the failure callback runs before `performOperation` returns.
    made->performOperation(
        1, TRVCRUDOption::Get, [](const std::shared_ptr<TRVServiceResponse>&) { ADD_FAILURE() << "no success"; },
        [&](const TRVServiceError& e) {
            ++failures;
            error = e;
        });
    EXPECT_EQ(failures, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "INVALID_ARGUMENTS");
    EXPECT_EQ(error->message, "Invalid Arguments");
    EXPECT_EQ(error->type, TRVServiceErrorType::TRVServiceErrorTypeNone);
    EXPECT_EQ(error->domain, std::nullopt);
    // The first call already accounts for one request, so waiting for a second one and timing out
    // proves that the failed call sent nothing.
    EXPECT_FALSE(server_.waitForRequests(2, 300ms));
}

TEST_F(ServiceManagerTest, AnOptionOutsideTheTableSendsNothingAndCallsNothing) {
    bool called = false;
    auto made = manager(makeRequest("/items/1"));
    // The value 7 matches no option. The manager then reports neither success nor failure, so a
    // caller waiting for a callback would wait in vain.
    made->performOperation(
        1, static_cast<TRVCRUDOption>(7), [&](const std::shared_ptr<TRVServiceResponse>&) { called = true; },
        [&](const TRVServiceError&) { called = true; });
    // Gives a stray request time to arrive before `called` is read.
    EXPECT_FALSE(server_.waitForRequests(1, 300ms));
    EXPECT_FALSE(called);
}

TEST_F(ServiceManagerTest, ATransportFailureIsANetErrorWithThePlatformsDescription) {
    std::string closedBase;
    {
        // Destroyed at the end of the block, which leaves a valid base URL with no listener behind
        // it.
        testsupport::HttpsSandbox closed;
        closedBase = closed.baseURL();
    }
    auto made = std::make_shared<TRVServiceManager>(closedBase);
    made->setServiceRequest(makeRequest("/items/1"));
    const auto result = perform(made, TRVCRUDOption::Post);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, "NETERROR");
    EXPECT_EQ(result->error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
    EXPECT_EQ(result->error->domain, "com.fendrel.service.connectivity");
    // The text comes from the platform's own table of descriptions, so the test does not depend on
    // its wording.
    EXPECT_EQ(result->error->message, platform::urlErrorDescription(platform::URLErrorCode::cannotConnectToHost));
    // A transport failure arrives on the same queue as a reply, so callers can handle both in one
    // place.
    EXPECT_TRUE(result->onDelegateQueue);
}

TEST_F(ServiceManagerTest, APinningPolicyOnAPlainBaseURLIsRefusedWhenTheManagerIsMade) {
    auto configuration = std::make_shared<TRVServiceConfiguration>();
    // Nothing is contacted at this address: the check happens in the constructor, before any
    // request exists.
    configuration->baseURL = "http://127.0.0.1:1/";
    configuration->securityPolicy =
        TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode::TRVSSLPinningModeCertificate, {});
    try {
        // The exception must come from construction itself; reaching the next line fails the test.
        TRVServiceManager refused(configuration);
        FAIL() << "no exception";
    } catch (const platform::InternalException& exception) {
        EXPECT_EQ(exception.name(), "Invalid Security Policy");
        EXPECT_EQ(exception.reason(),
                  "A security policy configured with `TRVSSLPinningModeCertificate` can only be applied on a "
                  "manager with a secure base URL (i.e. https)");
    }
    // Only the policy changes and the plain `http` URL stays, which shows that the refusal comes
    // from the combination and not from the URL.
    configuration->securityPolicy = TRVSecurityPolicy::defaultPolicy();
    EXPECT_NO_THROW(TRVServiceManager accepted(configuration));
}

TEST(ServiceManagerWithoutConfigurationTest, SendsNothing) {
    auto made = std::make_shared<TRVServiceManager>();
    // A request is present, so the silence below is due to the missing configuration and not to
    // the missing-argument failure tested above.
    made->setServiceRequest(std::make_shared<TRVServiceRequest>());
    bool called = false;
    made->performOperation(
        0, TRVCRUDOption::Get, [&](const std::shared_ptr<TRVServiceResponse>&) { called = true; },
        [&](const TRVServiceError&) { called = true; });
    // Without a configuration no client is made, and neither callback runs. Code that uses
    // `commsProvider` must allow for null.
    EXPECT_EQ(made->commsProvider(), nullptr);
    EXPECT_FALSE(called);
}

}  // namespace
