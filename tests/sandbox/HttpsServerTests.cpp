/*
 * Tests a small HTTP and HTTPS server end to end over loopback sockets. Most tests register
 * handlers on an HttpsSandbox, send requests through its client, then check the answer and often
 * the requests the server recorded. Where the exact bytes matter, a raw socket talks to a server
 * in plain HTTP mode, since TLS would hide them. Threads and promises fix the order of events in
 * the tests of waiting and stopping. The last group serves a temporary folder and checks ETags,
 * status codes and paths that lead out of it.
 */
#include "sandbox/HttpsServer.h"
#include "sandbox/LoopbackClient.h"
#include "sandbox/Request.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::HttpsSandbox;

// Replaces any earlier content. The temporary stream is closed when the statement ends, so a
// request sent after the call finds the complete file.
void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

TEST(HttpsServerTest, PresentsAChainThatVerifiesAgainstTheTestRootForBothLoopbackNames) {
    HttpsSandbox server;
    server.get("/hello", [](const auto&, auto& response) { response.set_content("hi", "text/plain"); });
    EXPECT_EQ(server.baseURL(), "https://127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.localhostURL(), "https://localhost:" + std::to_string(server.port()));
    // Certificate verification matches an IP address and a DNS name against different kinds of
    // entry, so success with one name says nothing about the other.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const auto result = server.client(host)->get("/hello");
        ASSERT_TRUE(result) << host << ": failure " << static_cast<int>(result.failure);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, "hi");
    }
}

TEST(HttpsServerTest, AServerWithTheUnrelatedCertificateIsNotTrusted) {
    HttpsSandbox server(testsupport::testPKI().unrelatedCredentials());
    const auto result = server.client()->get("/");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure, sandbox::LoopbackClient::Failure::verification);
    // The client gives up during the handshake, before it sends a request, so there is nothing for
    // the server to record.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpsServerTest, RefusesCredentialsWhoseKeyIsNotTheLeafs) {
    const sandbox::PKI& pki = testsupport::testPKI();
    // The chain is valid here but the key belongs to another certificate; in the next line the key
    // is valid but the chain cannot be parsed. Both must fail at construction, not at the first
    // handshake.
    EXPECT_THROW(sandbox::HttpsServer({pki.serverChainPEM(), pki.unrelated().privateKeyPEM}), std::runtime_error);
    EXPECT_THROW(sandbox::HttpsServer({"not a certificate", pki.server().privateKeyPEM}), std::runtime_error);
}

TEST(HttpsServerTest, RoutesEveryMethodAndRecordsWhatWasSent) {
    HttpsSandbox server;
    // Joins method, first capture and body with spaces. An empty body therefore leaves a trailing
    // space, as in "DELETE d " below.
    const auto echo = [](const auto& request, auto& response) {
        response.set_content(request.method + " " + request.matches[1].str() + " " + request.body, "text/plain");
    };
    server.get("/items/(\\w+)", echo);
    server.post("/items/(\\w+)", echo);
    server.put("/items/(\\w+)", echo);
    server.del("/items/(\\w+)", echo);
    auto client = server.client();

    const auto posted = client->post("/items/abc?x=1&y=%20z", "payload", "application/json", {{"X-Trace", "t1"}});
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, "POST abc payload");
    auto last = server.lastRequest();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->method, "POST");
    EXPECT_EQ(last->path, "/items/abc");
    // The query is recorded as it was sent, with %20 still encoded, and target keeps path and
    // query together.
    EXPECT_EQ(last->query, "x=1&y=%20z");
    EXPECT_EQ(last->target, "/items/abc?x=1&y=%20z");
    EXPECT_EQ(last->body, "payload");
    EXPECT_EQ(last->header("x-trace"), "t1");
    EXPECT_EQ(last->header("Content-Type"), "application/json");
    // Only what the client sent may show up among the headers, and it sent no such field.
    EXPECT_FALSE(last->header("REMOTE_ADDR"));

    ASSERT_TRUE(client->put("/items/p", "up", "text/plain"));
    EXPECT_EQ(client->del("/items/d")->body, "DELETE d ");
    // No route is registered for HEAD: the GET route answers it, and the echoed text is left out
    // of the response.
    const auto head = client->head("/items/h");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(client->get("/elsewhere")->status, 404);

    const auto all = server.requests();
    // POST, PUT, DELETE, HEAD and the final GET make five. The GET that matched no route and got
    // 404 is recorded as well.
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
    server.get("/thing", [](const auto&, auto& r) { r.set_content("first", "text/plain"); });
    EXPECT_EQ(client->get("/thing")->body, "first");
    // Both patterns match /thing, so the answer shows which route is tried first. A test can thus
    // override an earlier route without restarting the server.
    server.get("/th.*", [](const auto&, auto& r) { r.set_content("second", "text/plain"); });
    EXPECT_EQ(client->get("/thing")->body, "second");
}

TEST(HttpsServerTest, WaitsForRequestsUntilTheyArriveOrTimeOut) {
    HttpsSandbox server;
    EXPECT_FALSE(server.waitForRequests(1, 20ms));
    // Sent from another thread, because waitForRequests blocks this one. The 10 s below are only
    // an upper limit for slow machines; the wait ends when the request is in.
    auto sent = std::async(std::launch::async, [&server] { return server.client()->get("/late").failure; });
    EXPECT_TRUE(server.waitForRequests(1, 10s));
    EXPECT_EQ(sent.get(), sandbox::LoopbackClient::Failure::none);
    // Only one request was made, so waiting for two has to run into the timeout.
    EXPECT_FALSE(server.waitForRequests(2, 20ms));
}

TEST(HttpsServerTest, StopsOnceAndRefusesConnectionsAfterwards) {
    HttpsSandbox server;
    auto client = server.client();
    // Leaves the connection open and idle after the answer, so that stop() has one to close.
    client->setKeepAlive(true);
    // No route matches, but a 404 is still an answer: a result is false only when the exchange
    // itself failed.
    ASSERT_TRUE(client->get("/"));
    const auto started = std::chrono::steady_clock::now();
    server.stop();
    // Stopping must not sit out a keep-alive timeout on the idle connection.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    // A second stop has to be harmless.
    server.stop();
    // A new client has no open connection to reuse and must connect to the closed port.
    auto fresh = server.client();
    EXPECT_FALSE(fresh->get("/"));
}

TEST(HttpsServerTest, PlainHttpServesWithoutTLS) {
    sandbox::HttpsServer server{sandbox::HttpsServer::PlainHttp{}};
    server.get("/", [](const auto&, auto& r) { r.set_content("plain", "text/plain"); });
    // rfind with position 0 looks at the start only, which makes this a prefix test; the port
    // after it varies.
    EXPECT_EQ(server.baseURL().rfind("http://127.0.0.1:", 0), 0u);
    sandbox::LoopbackClient client(server.port());
    const auto result = client.get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "plain");
}

TEST(HttpsServerTest, HandlersSeeTheDecodedPathCapturesQueryItemsAndHeadersAndAnswerWithHeadersAsSet) {
    HttpsSandbox server;
    // The pattern is matched against the decoded path, /files/a b/c/d. The greedy first group
    // takes "a b/c", including the slash that was sent as %2F, and leaves "d" for the second.
    server.post("/files/(.+)/(\\w+)", [](const auto& request, auto& response) {
        std::string seen = request.method + "|" + request.path + "|" + request.matches[1].str() + "|" +
                           request.matches[2].str() + "|" + request.body + "|";
        for (const char* name : {"name", "flag", "missing"}) {
            // A bool prints as 1 or 0, so a parameter without a value ("1:;") can be told from an
            // absent one ("0:;"). For the repeated name the first value counts.
            seen += std::to_string(request.has_param(name)) + ":" + request.get_param_value(name) + ";";
        }
        // The lookup ignores case: the client sends X-Mixed-Case. The double spaces inside its
        // value must survive.
        for (const char* name : {"x-mixed-CASE", "Absent"}) {
            seen += std::to_string(request.has_header(name)) + ":" + request.get_header_value(name) + ";";
        }
        response.status = 201;
        response.set_header("Location", "/back?to=a%20b&x=%2F");
        // Written out as it is, this value would end its line and start a second header. The whole
        // header is dropped, so the client sees neither X-Split nor Injected.
        response.set_header("X-Split", "a\r\nInjected: yes");
        response.set_content(seen, "text/plain");
    });
    const auto answer = server.client()->post("/files/a%20b%2Fc/d?name=J%C3%B6rg+X&flag&name=second", "body",
                                              "text/plain", {{"X-Mixed-Case", "Value  with  spaces"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->body, "POST|/files/a b/c/d|a b/c|d|body|1:J\xC3\xB6rg X;1:;0:;1:Value  with  spaces;0:;");
    EXPECT_EQ(answer->get_header_value("Location"), "/back?to=a%20b&x=%2F");
    EXPECT_FALSE(answer->has_header("X-Split"));
    EXPECT_FALSE(answer->has_header("Injected"));
    EXPECT_EQ(server.lastRequest()->path, "/files/a b/c/d");
}

TEST(HttpsServerTest, AHeadRequestGetsTheLengthOfTheBodyItDoesNotGet) {
    HttpsSandbox server;
    server.get("/page", [](const auto&, auto& response) { response.set_content("twelve bytes", "text/plain"); });
    const auto head = server.client()->head("/page");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // The length of "twelve bytes", which a GET would have received.
    EXPECT_EQ(head->get_header_value("Content-Length"), "12");
    EXPECT_EQ(head->get_header_value("Content-Type"), "text/plain");
    EXPECT_TRUE(head->body.empty());
}

TEST(HttpsServerTest, AHandlerThatThrowsAnswers500AndTheServerGoesOn) {
    HttpsSandbox server;
    server.get("/broken", [](const auto&, auto& response) {
        // Content set before the exception must not reach the client: the answer is a 500 with an
        // empty body.
        response.set_content("half", "text/plain");
        throw std::runtime_error("broken handler");
    });
    auto client = server.client();
    const auto broken = client->get("/broken");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    EXPECT_TRUE(broken->body.empty());
    EXPECT_EQ(client->get("/other")->status, 404);
}

// A plain TCP connection to the server, for what no HTTP client sends.
class RawConnection {
public:
    explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Limits each receive to 3 s, so a silent server makes a test fail instead of hang.
        const timeval timeout{3, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        connected_ = ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(socket_); }

    // A constructor cannot use ASSERT macros, so it stores the outcome and each test asserts it
    // before sending.
    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        // A partial send counts as a failure. The macro returns from this method only, and the
        // calling test goes on.
        ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    // What arrives until `end` has been read, the peer closes or 3 s pass.
    std::string receiveUntil(const std::string& end) {
        std::string bytes;
        char buffer[4096];
        // Searches all bytes so far, so a marker split over two reads is found. The result may run
        // past the marker when more arrived in the same read.
        while (bytes.find(end) == std::string::npos) {
            const ssize_t count = ::recv(socket_, buffer, sizeof buffer, 0);
            if (count <= 0) {
                // recv returns 0 for an orderly close and -1 for an error or the timeout. errno is
                // saved at once, before another call can overwrite it.
                lastError_ = count < 0 ? errno : 0;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

    // The errno of the receive that ended receiveUntil, 0 for an orderly close.
    int lastError() const { return lastError_; }

private:
    int socket_;
    bool connected_ = false;
    int lastError_ = 0;
};

TEST(HttpsServerTest, AClientThatWaitsForContinueGetsItBeforeSendingTheBody) {
    sandbox::HttpsServer server{sandbox::HttpsServer::PlainHttp{}};
    server.post("/upload", [](const auto& request, auto& response) {
        response.set_content(std::to_string(request.body.size()), "text/plain");
    });
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    const std::string body(4000, 'x');
    // Sends the headers alone. The 4000 bytes they announce follow only after the interim answer,
    // which ends at its blank line.
    connection.send("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(connection.receiveUntil("\r\n\r\n").rfind("HTTP/1.1 100 Continue\r\n", 0), 0u);
    connection.send(body);
    // The handler answers with the body size, so its text "4000" marks the end. The Content-Length
    // of that answer is 4 and does not match too early.
    const std::string answer = connection.receiveUntil("4000");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\n4000"), std::string::npos) << answer;
}

TEST(HttpsServerTest, AnAnswerCanBeCutOffOrTheConnectionReset) {
    sandbox::HttpsServer plain{sandbox::HttpsServer::PlainHttp{}};
    HttpsSandbox secure;
    // The element type is spelled out because the two pointers differ in type; the HttpsSandbox
    // one converts to its base.
    for (sandbox::HttpsServer* server : std::vector<sandbox::HttpsServer*>{&plain, &secure}) {
        server->get("/cut", [](const auto&, auto& response) {
            response.set_content("0123456789", "text/plain");
            // Announces all 10 bytes but sends only the first five, "01234", before the connection
            // closes.
            response.delivery = sandbox::Response::Delivery::truncated;
        });
        server->get("/reset", [](const auto&, auto& response) {
            response.set_content("never sent", "text/plain");
            response.delivery = sandbox::Response::Delivery::reset;
        });
    }

    RawConnection cut(plain.port());
    ASSERT_TRUE(cut.connected());
    cut.send("GET /cut HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // This marker does not occur in the answer, so the read goes on until the server closes.
    const std::string received = cut.receiveUntil("never");
    EXPECT_NE(received.find("Content-Length: 10\r\n"), std::string::npos) << received;
    EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), "01234");

    RawConnection reset(plain.port());
    ASSERT_TRUE(reset.connected());
    reset.send("GET /reset HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reset.receiveUntil("never"), "");
    // Tells a reset from an orderly close, which would leave 0, and from a receive timeout, which
    // sets another errno.
    EXPECT_EQ(reset.lastError(), ECONNRESET);

    // A client that reads to the end of the body fails either way, over TLS too.
    for (const char* path : {"/cut", "/reset"}) {
        const auto result = secure.client()->get(path);
        EXPECT_FALSE(result) << path;
        EXPECT_EQ(result.failure, sandbox::LoopbackClient::Failure::exchange) << path;
    }
    // Both requests were recorded although the client got no complete answer to either.
    EXPECT_EQ(secure.requests().size(), 2u);
    EXPECT_EQ(secure.client()->get("/elsewhere")->status, 404);
}

TEST(HttpsServerTest, StopDropsConnectionsThatSentNoRequestAndLetsRunningHandlersAnswer) {
    HttpsSandbox server;
    std::promise<void> entered;
    std::promise<void> release;
    // A shared_future can be copied, and so can the lambda that holds it; a plain future would
    // make it move-only. A promise accepts one value, so this route may be requested only once.
    server.get("/busy", [&entered, finish = release.get_future().share()](const auto&, auto& response) {
        entered.set_value();
        finish.wait();
        response.set_content("done", "text/plain");
    });
    // Connects by TCP but sends nothing, not even the start of a TLS handshake.
    RawConnection idle(server.port());
    ASSERT_TRUE(idle.connected());
    auto busy = std::async(std::launch::async, [&server] { return server.client()->get("/busy"); });
    // Without this wait stop() could begin before the request has reached its handler, and the
    // test would no longer cover a running one.
    entered.get_future().wait();

    const auto started = std::chrono::steady_clock::now();
    auto stopped = std::async(std::launch::async, [&server] { server.stop(); });
    // A timeout is the expected result here: stop() must still be blocked while the handler waits
    // for release.
    EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout);
    release.set_value();
    stopped.get();
    // Includes the 200 ms above. The silent connection must not hold up the stop once the handler
    // has finished.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    const auto answer = busy.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "done");
    EXPECT_EQ(idle.receiveUntil("\r\n"), "");
}

TEST(HttpsServerTest, PercentDecodingLeavesBrokenEscapesAsTheyAre) {
    // Hex digits count in either case. Only a literal plus can become a space: "%2b" decodes to a
    // plus and stays one even with plusIsSpace. An escape with too few digits or with other
    // characters is copied unchanged, as in "100%" and "%zz%4".
    const struct {
        const char* text;
        bool plusIsSpace;
        const char* decoded;
    } cases[] = {
        {"a%20b%2Fc", false, "a b/c"}, {"a+b", false, "a+b"},
        {"a+b", true, "a b"},          {"%e2%82%AC", true, "\xE2\x82\xAC"},
        {"100%", true, "100%"},        {"%zz%4", true, "%zz%4"},
        {"%41%2b", true, "A+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sandbox::percentDecoded(c.text, c.plusIsSpace), std::string(c.decoded)) << c.text;
    }
}

class ServeDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The served folder lies one level below the temporary root, so secret.txt is next to it
        // and a single ".." would reach it.
        served_ = root_.path() / "served";
        std::filesystem::create_directories(served_ / "sub");
        writeFile(served_ / "sub" / "page.json", R"({"v":1})");
        writeFile(root_.path() / "secret.txt", "SECRET");
        // The link is inside the served folder but its target is outside. Its URL looks harmless,
        // so only resolving the link shows where it leads.
        std::filesystem::create_symlink(root_.path() / "secret.txt", served_ / "link.txt");
        server_.serveDirectory("/content/", served_);
    }

    testsupport::TempDirectory root_;
    std::filesystem::path served_;
    HttpsSandbox server_;
    // Member order matters: the client is made from server_, and server_ is destroyed before the
    // folder it serves.
    std::unique_ptr<sandbox::LoopbackClient> client_ = server_.client();
};

TEST_F(ServeDirectoryTest, AnswersNotModifiedWhileTheETagMatchesAndANewTagOnceTheFileChanges) {
    const auto first = client_->get("/content/sub/page.json");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, R"({"v":1})");
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/json");
    const std::string tag = first->get_header_value("ETag");
    // Two quotes and at least one character between them.
    ASSERT_GE(tag.size(), 3u);
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');

    // The exact tag, a list holding it in weak form after a tag that does not match, and the
    // wildcard all count as a match.
    for (const std::string& ifNoneMatch : std::vector<std::string>{tag, "\"other\", W/" + tag, "*"}) {
        const auto again = client_->get("/content/sub/page.json", {{"If-None-Match", ifNoneMatch}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304) << ifNoneMatch;
        EXPECT_TRUE(again->body.empty());
        EXPECT_EQ(again->get_header_value("ETag"), tag);
    }
    EXPECT_EQ(server_.lastRequest()->header("If-None-Match"), "*");

    // The new content is 7 bytes long like the old one, so a tag made from the size alone would
    // not change.
    writeFile(served_ / "sub" / "page.json", R"({"v":2})");
    const auto changed = client_->get("/content/sub/page.json", {{"If-None-Match", tag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, R"({"v":2})");
    EXPECT_NE(changed->get_header_value("ETag"), tag);

    const auto head = client_->head("/content/sub/page.json");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD must report the same tag as GET, or a client could not use it to check its copy.
    EXPECT_EQ(head->get_header_value("ETag"), changed->get_header_value("ETag"));
}

TEST_F(ServeDirectoryTest, MissingFilesAndFoldersAreNotFound) {
    // A folder named without a trailing slash is treated like a missing file (404), while a path
    // ending in a slash is refused (403). Neither gives a listing.
    const struct {
        const char* path;
        int status;
    } cases[] = {{"/content/absent.json", 404}, {"/content/sub", 404}, {"/content/sub/", 403}, {"/content/", 403}};
    for (const auto& c : cases) {
        const auto result = client_->get(c.path);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path;
        EXPECT_FALSE(result->has_header("ETag")) << c.path;
    }
}

TEST_F(ServeDirectoryTest, NeverServesAFileOutsideTheFolder) {
    // Covers dot segments in plain and percent-encoded form, an absolute path after a double
    // slash, a backslash and a symbolic link. "/content/sub/./page.json" would lead to a served
    // file and is refused all the same: the form of the path counts, not just its destination.
    for (const char* path : {"/content/../secret.txt", "/content/sub/../../secret.txt", "/content/%2e%2e/secret.txt",
                             "/content/..%2fsecret.txt", "/content/sub%2f..%2f..%2fsecret.txt", "/content//etc/passwd",
                             "/content/sub/./page.json", "/content/..\\secret.txt", "/content/link.txt"}) {
        const auto result = client_->get(path);
        ASSERT_TRUE(result) << path;
        // 403 shows that the folder's route refused the path; one that matched no route would give
        // 404.
        EXPECT_EQ(result->status, 403) << path;
        EXPECT_EQ(result->body.find("SECRET"), std::string::npos) << path;
    }
}

}  // namespace
