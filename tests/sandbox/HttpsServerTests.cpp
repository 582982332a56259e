#include "sandbox/HttpsServer.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::HttpsSandbox;

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

TEST(HttpsServerTest, PresentsAChainThatVerifiesAgainstTheTestRootForBothLoopbackNames) {
    HttpsSandbox server;
    server.get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hi", "text/plain");
    });
    EXPECT_EQ(server.baseURL(), "https://127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.localhostURL(), "https://localhost:" + std::to_string(server.port()));
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const auto result = server.client(host)->Get("/hello");
        ASSERT_TRUE(result) << host << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, "hi");
    }
}

TEST(HttpsServerTest, AServerWithTheUnrelatedCertificateIsNotTrusted) {
    HttpsSandbox server(testsupport::testPKI().unrelatedCredentials());
    const auto result = server.client()->Get("/");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpsServerTest, RefusesCredentialsWhoseKeyIsNotTheLeafs) {
    const sandbox::PKI& pki = testsupport::testPKI();
    EXPECT_THROW(sandbox::HttpsServer({pki.serverChainPEM(), pki.unrelated().privateKeyPEM}), std::runtime_error);
    EXPECT_THROW(sandbox::HttpsServer({"not a certificate", pki.server().privateKeyPEM}), std::runtime_error);
}

TEST(HttpsServerTest, RoutesEveryMethodAndRecordsWhatWasSent) {
    HttpsSandbox server;
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.method + " " + request.matches[1].str() + " " + request.body, "text/plain");
    };
    server.get("/items/(\\w+)", echo);
    server.post("/items/(\\w+)", echo);
    server.put("/items/(\\w+)", echo);
    server.del("/items/(\\w+)", echo);
    auto client = server.client();

    const auto posted = client->Post("/items/abc?x=1&y=%20z", {{"X-Trace", "t1"}}, "payload", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, "POST abc payload");
    auto last = server.lastRequest();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->method, "POST");
    EXPECT_EQ(last->path, "/items/abc");
    EXPECT_EQ(last->query, "x=1&y=%20z");
    EXPECT_EQ(last->target, "/items/abc?x=1&y=%20z");
    EXPECT_EQ(last->body, "payload");
    EXPECT_EQ(last->header("x-trace"), "t1");
    EXPECT_EQ(last->header("Content-Type"), "application/json");
    EXPECT_FALSE(last->header("REMOTE_ADDR"));

    ASSERT_TRUE(client->Put("/items/p", "up", "text/plain"));
    EXPECT_EQ(client->Delete("/items/d")->body, "DELETE d ");
    const auto head = client->Head("/items/h");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(client->Get("/elsewhere")->status, 404);

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].method, "PUT");
    EXPECT_EQ(all[1].body, "up");
    EXPECT_EQ(all[2].method, "DELETE");
    EXPECT_EQ(all[3].method, "HEAD");
    EXPECT_EQ(all[4].path, "/elsewhere");

    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(server.lastRequest());
}

TEST(HttpsServerTest, TheRouteAddedLastWinsEvenWhileRunning) {
    HttpsSandbox server;
    auto client = server.client();
    server.get("/thing", [](const httplib::Request&, httplib::Response& r) { r.set_content("first", "text/plain"); });
    EXPECT_EQ(client->Get("/thing")->body, "first");
    server.get("/th.*", [](const httplib::Request&, httplib::Response& r) { r.set_content("second", "text/plain"); });
    EXPECT_EQ(client->Get("/thing")->body, "second");
}

TEST(HttpsServerTest, WaitsForRequestsUntilTheyArriveOrTimeOut) {
    HttpsSandbox server;
    EXPECT_FALSE(server.waitForRequests(1, 20ms));
    auto sent = std::async(std::launch::async, [&server] { return server.client()->Get("/late").error(); });
    EXPECT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_EQ(sent.get(), httplib::Error::Success);
    EXPECT_FALSE(server.waitForRequests(2, 20ms));
}

TEST(HttpsServerTest, StopsOnceAndRefusesConnectionsAfterwards) {
    HttpsSandbox server;
    auto client = server.client();
    client->set_keep_alive(true);
    ASSERT_TRUE(client->Get("/"));
    const auto started = std::chrono::steady_clock::now();
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    server.stop();
    auto fresh = server.client();
    EXPECT_FALSE(fresh->Get("/"));
}

TEST(HttpsServerTest, PlainHttpServesWithoutTLS) {
    sandbox::HttpsServer server{sandbox::HttpsServer::PlainHttp{}};
    server.get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("plain", "text/plain"); });
    EXPECT_EQ(server.baseURL().rfind("http://127.0.0.1:", 0), 0u);
    httplib::Client client("127.0.0.1", server.port());
    const auto result = client.Get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "plain");
}

class ServeDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        served_ = root_.path() / "served";
        std::filesystem::create_directories(served_ / "sub");
        writeFile(served_ / "sub" / "page.json", R"({"v":1})");
        writeFile(root_.path() / "secret.txt", "SECRET");
        std::filesystem::create_symlink(root_.path() / "secret.txt", served_ / "link.txt");
        server_.serveDirectory("/content/", served_);
    }

    testsupport::TempDirectory root_;
    std::filesystem::path served_;
    HttpsSandbox server_;
    std::unique_ptr<httplib::SSLClient> client_ = server_.client();
};

TEST_F(ServeDirectoryTest, AnswersNotModifiedWhileTheETagMatchesAndANewTagOnceTheFileChanges) {
    const auto first = client_->Get("/content/sub/page.json");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, R"({"v":1})");
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/json");
    const std::string tag = first->get_header_value("ETag");
    ASSERT_GE(tag.size(), 3u);
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');

    for (const std::string& ifNoneMatch : std::vector<std::string>{tag, "\"other\", W/" + tag, "*"}) {
        const auto again = client_->Get("/content/sub/page.json", {{"If-None-Match", ifNoneMatch}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304) << ifNoneMatch;
        EXPECT_TRUE(again->body.empty());
        EXPECT_EQ(again->get_header_value("ETag"), tag);
    }
    EXPECT_EQ(server_.lastRequest()->header("If-None-Match"), "*");

    writeFile(served_ / "sub" / "page.json", R"({"v":2})");
    const auto changed = client_->Get("/content/sub/page.json", {{"If-None-Match", tag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, R"({"v":2})");
    EXPECT_NE(changed->get_header_value("ETag"), tag);

    const auto head = client_->Head("/content/sub/page.json");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("ETag"), changed->get_header_value("ETag"));
}

TEST_F(ServeDirectoryTest, MissingFilesAndFoldersAreNotFound) {
    const struct {
        const char* path;
        int status;
    } cases[] = {{"/content/absent.json", 404}, {"/content/sub", 404}, {"/content/sub/", 403}, {"/content/", 403}};
    for (const auto& c : cases) {
        const auto result = client_->Get(c.path);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path;
        EXPECT_FALSE(result->has_header("ETag")) << c.path;
    }
}

TEST_F(ServeDirectoryTest, NeverServesAFileOutsideTheFolder) {
    for (const char* path : {"/content/../secret.txt", "/content/sub/../../secret.txt", "/content/%2e%2e/secret.txt",
                             "/content/..%2fsecret.txt", "/content/sub%2f..%2f..%2fsecret.txt",
                             "/content//etc/passwd", "/content/sub/./page.json", "/content/..\\secret.txt",
                             "/content/link.txt"}) {
        const auto result = client_->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 403) << path;
        EXPECT_EQ(result->body.find("SECRET"), std::string::npos) << path;
    }
}

}  // namespace
