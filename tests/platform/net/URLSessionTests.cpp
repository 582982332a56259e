/*
 * Tests URL sessions end to end against servers on the loopback address. The fixture provides an
 * HTTPS sandbox with echo, error and slow routes, trusts its root certificate, and makes sessions
 * that share a delegate queue. Most tests send a request through `runData`, then compare three
 * views: the completion's result, the challenges the delegate recorded, and the requests the
 * server saw. Raw, stalling and plain servers stand in where the sandbox cannot show the
 * behaviour. Trust is set through static calls, so the fixture clears it after each test.
 */
#include "platform/net/URLSession.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/URLError.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/platform/net/RawHttpServer.h"
#include "tests/platform/net/StallingServer.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/SandboxServer.h"

namespace {

using namespace nettest;
using platform::AuthChallengeDisposition;
using platform::Bytes;
using platform::Certificate;
using platform::OperationQueue;
using platform::ServerTrust;
using platform::TrustAnchorsForTesting;
using platform::URLCredential;
using platform::URLErrorCode;
using platform::URLSession;
using platform::URLSessionConfiguration;

// Error objects carry plain integers, so the enumerators are converted before they are compared.
std::int64_t code(URLErrorCode value) { return static_cast<std::int64_t>(value); }

// Every test talks to a fresh sandbox server whose root CA counts as a
// system anchor, through a session whose delegate records its challenges.
class URLSessionTest : public testsupport::SandboxTest {
protected:
    URLSessionTest() {
        trustTestRoot(true);
        // Several callbacks may run at the same time, which is why tests pass results through an
        // Outcome or an atomic.
        queue->setMaxConcurrentOperationCount(5);
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
            // The reply repeats the body, or says "empty" when there was none, so the received
            // data tells what the server was sent.
            server.route(method, "/echo", [](const auto& in, auto& out) {
                out.set_header("ETag", "\"v1\"");
                out.set_header("x-request-method", in.method);
                out.set_content(in.body.empty() ? std::string("empty") : in.body, "application/json; charset=UTF-8");
            });
        }
        server.get("/missing", [](const auto&, auto& out) {
            out.status = 404;
            out.set_content("no such thing", "text/plain");
        });
        server.get("/slow", [this](const auto&, auto& out) {
            std::unique_lock lock(slowMutex);
            // The predicate sees a release that came before the request did. After ten seconds the
            // route answers anyway, so a test that never releases it cannot block the handler for
            // good.
            slowRelease.wait_for(lock, 10s, [this] { return released; });
            out.set_content("late", "text/plain");
        });
    }
    // Wakes a handler that still waits in /slow, so that it need not sit out its ten seconds, and
    // removes the extra anchors, which would otherwise stay in force for whatever test runs next.
    ~URLSessionTest() override {
        releaseSlow();
        TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }

    static void trustTestRoot(bool trusted) {
        if (trusted) {
            TrustAnchorsForTesting::setAdditionalSystemAnchors(
                {Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        } else {
            // An empty list takes the test root away again, so its chains stop being trusted.
            TrustAnchorsForTesting::setAdditionalSystemAnchors({});
        }
    }
    // Works once per test: nothing sets the flag back, so after this /slow answers at once.
    void releaseSlow() {
        std::lock_guard lock(slowMutex);
        released = true;
        slowRelease.notify_all();
    }
    // Each call gives a new session on the fixture's queue. The delegate may be null, which leaves
    // challenges to the session's own default.
    std::shared_ptr<URLSession> makeSession(
        std::shared_ptr<RecordingDelegate> withDelegate,
        URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration()) {
        return URLSession::sessionWithConfiguration(configuration, std::move(withDelegate), queue);
    }
    std::string url(const std::string& path) const { return server.baseURL() + path; }

    testsupport::HttpsSandbox server;
    std::shared_ptr<OperationQueue> queue = std::make_shared<OperationQueue>("net tests");
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::mutex slowMutex;
    std::condition_variable slowRelease;
    bool released = false;
};

TEST_F(URLSessionTest, DataTasksSendMethodHeadersAndBodyAndReadTheReply) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::string expectedData;
    };
    // HEAD expects no data although GET gets "empty", because a reply to HEAD carries no body.
    const Case cases[] = {
        {"GET", std::nullopt, "empty"},  {"POST", R"({"a":"b"})", R"({"a":"b"})"},
        {"PUT", "put body", "put body"}, {"DELETE", R"({"id":7})", R"({"id":7})"},
        {"HEAD", std::nullopt, ""},
    };
    auto session = makeSession(delegate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + (c.body ? " with body" : ""));
        // Makes sure that the last request read below belongs to this case.
        server.clearRequests();
        auto req = request(url("/echo"));
        req.setHTTPMethod(c.method);
        req.addValue("en-US", "locale");
        // The two names differ only in case and count as one field. The values are joined in the
        // order they were added, so the server sees "second, third".
        req.addValue("second", "X-Multi");
        req.addValue("third", "x-multi");
        if (c.body) {
            req.setHTTPBody(platform::toBytes(*c.body));
        }
        auto result = runData(*session, req);
        // The streamed message is evaluated only when the assertion fails, so the null error of a
        // success is not dereferenced.
        ASSERT_EQ(result.error, nullptr) << result.error->localizedDescription();
        ASSERT_TRUE(result.data && result.response);
        EXPECT_EQ(platform::toString(*result.data), c.expectedData);
        EXPECT_EQ(result.response->statusCode(), 200);

        auto seen = server.lastRequest();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->method, c.method);
        EXPECT_EQ(seen->header("locale"), "en-US");
        EXPECT_EQ(seen->header("X-Multi"), "second, third");
        EXPECT_EQ(seen->body, c.body.value_or(""));
    }
}

TEST_F(URLSessionTest, BodiesGoOutWithEveryMethodAndNeverThroughAProxy) {
    // The sandbox server reads no GET or HEAD bodies; this one shows the wire.
    RawHttpServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    // Made after the proxy variables are set, so a session that obeyed them would send its
    // requests to that address and the raw server would record none.
    auto session = makeSession(delegate);
    // The null in the last case means that no body is set at all, which the check for
    // Content-Length at the end relies on.
    const std::pair<const char*, const char*> cases[] = {
        {"GET", R"({"q":1})"}, {"HEAD", R"({"h":2})"}, {"DELETE", R"({"d":3})"}, {"GET", nullptr}};
    for (const auto& [method, body] : cases) {
        auto req = request(raw.baseURL() + "/path?x=1");
        req.setHTTPMethod(method);
        if (body != nullptr) {
            req.setHTTPBody(platform::toBytes(body));
        }
        auto result = runData(*session, req);
        ASSERT_EQ(result.error, nullptr) << method;
        // The raw server sends "ok" whatever the method. For HEAD the session must not take it as
        // data.
        EXPECT_EQ(platform::toString(result.data.value_or(Bytes{})), std::string(method) == "HEAD" ? "" : "ok");
    }
    ::unsetenv("http_proxy");
    ::unsetenv("ALL_PROXY");

    auto seen = raw.requests();
    // Each task ends before the next begins and the server stores requests in order of arrival, so
    // request i belongs to case i.
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(seen[i].head.substr(0, seen[i].head.find("\r\n")),
                  std::string(cases[i].first) + " /path?x=1 HTTP/1.1");
        EXPECT_EQ(seen[i].body, cases[i].second ? cases[i].second : "");
        // The raw server never sends an interim reply, so a client that announced its body and
        // waited for permission would be held up.
        EXPECT_EQ(seen[i].head.find("Expect:"), std::string::npos);
    }
    // Index 3 is the GET without a body, which must not announce even an empty one.
    EXPECT_EQ(seen[3].head.find("Content-Length"), std::string::npos);
}

TEST_F(URLSessionTest, ResponseHeaderNamesArePresentedCapitalised) {
    auto result = runData(*makeSession(delegate), request(url("/echo")));
    ASSERT_TRUE(result.response);
    const auto& fields = result.response->allHeaderFields();
    // Each part of a name between hyphens gets one capital and the rest in lower case: ETag
    // becomes Etag, and x-request-method becomes X-Request-Method. The map itself is looked up by
    // exact case, unlike `valueForHTTPHeaderField` below, which finds the field as "etag".
    EXPECT_EQ(fields.count("ETag"), 0u);
    ASSERT_EQ(fields.count("Etag"), 1u);
    EXPECT_EQ(fields.at("Etag"), "\"v1\"");
    EXPECT_EQ(fields.count("X-Request-Method"), 1u);
    EXPECT_EQ(result.response->valueForHTTPHeaderField("etag"), "\"v1\"");
    // The route sends "application/json; charset=UTF-8". The type comes back without its
    // parameter, and the charset in lower case.
    EXPECT_EQ(result.response->MIMEType(), "application/json");
    EXPECT_EQ(result.response->textEncodingName(), "utf-8");
    EXPECT_EQ(result.response->url().absoluteString(), url("/echo"));
}

TEST_F(URLSessionTest, AnErrorStatusWithABodyIsANormalCompletion) {
    auto result = runData(*makeSession(delegate), request(url("/missing")));
    // A 404 is a complete HTTP exchange. Errors are kept for requests that got no usable reply.
    EXPECT_EQ(result.error, nullptr);
    ASSERT_TRUE(result.response && result.data);
    EXPECT_EQ(result.response->statusCode(), 404);
    EXPECT_EQ(platform::toString(*result.data), "no such thing");
}

TEST_F(URLSessionTest, DownloadStreamsTheBodyToATemporaryFileRemovedAfterTheCompletion) {
    auto session = makeSession(delegate);
    // Filled inside the completion, since the file is gone by the time the test thread looks at
    // it.
    struct Seen {
        std::filesystem::path file;
        std::optional<Bytes> contents;
        long status = 0;
        platform::ErrorPtr error;
    };
    Outcome<Seen> outcome;
    auto req = request(url("/echo"));
    req.setHTTPMethod("POST");
    req.setValue("application/octet-stream", "Content-Type");
    req.setHTTPBody(Bytes(100000, 'x'));
    session
        ->downloadTaskWithRequest(req,
                                  [&](std::optional<platform::URL> location, auto response, auto error) {
                                      Seen seen;
                                      seen.error = error;
                                      if (location) {
                                          seen.file = location->filePath();
                                          // Read here because the file lasts only as long as the
                                          // completion does. Afterwards the path alone is left to
                                          // check.
                                          seen.contents = platform::readFile(seen.file);
                                      }
                                      seen.status = response ? response->statusCode() : 0;
                                      outcome.set(std::move(seen));
                                  })
        ->resume();
    auto seen = outcome.wait();
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->error, nullptr);
    EXPECT_EQ(seen->status, 200);
    EXPECT_EQ(seen->file.parent_path(), platform::Sandbox::tmp());
    EXPECT_EQ(seen->contents, Bytes(100000, 'x'));
    // `outcome` is set while the completion is still running, so the wait above can return before
    // the file is removed. Once the queue is drained, the removal has happened.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(std::filesystem::exists(seen->file));
}

TEST_F(URLSessionTest, UploadSendsTheGivenBodyInPlaceOfTheRequestsOwn) {
    auto session = makeSession(delegate);
    auto req = request(url("/echo"));
    req.setHTTPMethod("POST");
    // Differs from the uploaded bytes, so the echo shows which of the two bodies was sent.
    req.setHTTPBody(platform::toBytes("ignored"));
    Outcome<DataResult> outcome;
    session
        ->uploadTaskWithRequest(req, platform::toBytes("uploaded"),
                                [&](auto data, auto response, auto error) {
                                    outcome.set({data, response, error});
                                })
        ->resume();
    auto result = outcome.wait();
    ASSERT_TRUE(result && result->data);
    EXPECT_EQ(platform::toString(*result->data), "uploaded");
    EXPECT_EQ(server.lastRequest()->body, "uploaded");
}

TEST_F(URLSessionTest, TheChallengeCarriesTheServersChainAndHost) {
    auto result = runData(*makeSession(delegate), request(url("/echo")));
    EXPECT_EQ(result.error, nullptr);
    auto challenges = delegate->challenges();
    // One connection asks exactly once.
    ASSERT_EQ(challenges.size(), 1u);
    EXPECT_EQ(challenges[0].host, "127.0.0.1");
    EXPECT_EQ(challenges[0].port, server.port());
    EXPECT_EQ(challenges[0].protocol, "https");
    EXPECT_EQ(challenges[0].method, platform::kURLAuthenticationMethodServerTrust);
    const auto& pki = testsupport::testPKI();
    // The server's own certificate comes first, then the intermediate. The root is not part of
    // what the server presents.
    EXPECT_EQ(challenges[0].chain, (std::vector<Bytes>{pki.server().der, pki.intermediateCA().der}));
}

TEST_F(URLSessionTest, DelegateAnswersDecideTheConnection) {
    // Without the root, default handling must fail. A connection that succeeds below can therefore
    // only owe it to the delegate's credential.
    trustTestRoot(false);
    // A trust built from a certificate the server does not present, used to show that a credential
    // counts only for the trust that was challenged.
    auto otherTrust = ServerTrust::create({Certificate::fromDER(testsupport::testPKI().unrelated().der)},
                                          platform::TrustPolicy::basicX509());
    struct Case {
        const char* name;
        RecordingDelegate::Answer answer;
        std::optional<std::int64_t> error;
    };
    // Cancelling, rejecting and dropping the completion uncalled all end as cancelled, while a
    // credential for the wrong trust and default handling without the root end as untrusted. The
    // last case has a null answer, which makes the delegate use the default it inherits.
    const Case cases[] = {
        {"cancel",
         [](const auto&, auto done) { done(AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr); },
         code(URLErrorCode::cancelled)},
        {"reject", [](const auto&, auto done) { done(AuthChallengeDisposition::rejectProtectionSpace, nullptr); },
         code(URLErrorCode::cancelled)},
        {"completion dropped", [](const auto&, auto) {}, code(URLErrorCode::cancelled)},
        {"credential for the challenged trust, later and from another thread",
         [](const platform::AuthenticationChallenge& challenge, auto done) {
             // The thread gets its own copies of the trust and the completion, because it goes on
             // after the callback and its reference to the challenge have ended.
             std::thread([trust = challenge.protectionSpace().serverTrust(), done] {
                 // Gives the callback time to return first, so the answer arrives late and the
                 // handshake has to wait for it.
                 std::this_thread::sleep_for(20ms);
                 done(AuthChallengeDisposition::useCredential, URLCredential::forTrust(trust));
             }).detach();
         },
         std::nullopt},
        {"credential for another trust",
         [&](const auto&, auto done) {
             done(AuthChallengeDisposition::useCredential, URLCredential::forTrust(otherTrust));
         },
         code(URLErrorCode::serverCertificateUntrusted)},
        {"default handling without the CA", nullptr, code(URLErrorCode::serverCertificateUntrusted)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // A new session for each case, so that no connection accepted earlier can be reused and
        // skip the challenge.
        auto session = makeSession(std::make_shared<RecordingDelegate>(c.answer));
        auto result = runData(*session, request(url("/echo")));
        if (c.error) {
            ASSERT_NE(result.error, nullptr);
            EXPECT_EQ(result.error->domain(), platform::kURLErrorDomain);
            EXPECT_EQ(result.error->code(), *c.error);
            EXPECT_EQ(result.error->userInfo().value(platform::kURLErrorFailingURLStringErrorKey, ""), url("/echo"));
            EXPECT_FALSE(result.data);
            // The refusal comes during the handshake, so the request itself is never sent.
            EXPECT_TRUE(server.requests().empty());
        } else {
            EXPECT_EQ(result.error, nullptr);
            EXPECT_EQ(result.response->statusCode(), 200);
        }
        session->finishTasksAndInvalidate();
    }
}

TEST_F(URLSessionTest, DefaultHandlingTrustsTheServerOnlyOnceItsCAIsAnAnchor) {
    // The untrusted round comes first. The loop ends with the root installed, and the part after
    // it depends on that.
    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "CA installed" : "no CA");
        trustTestRoot(trusted);
        // Both the delegate's default answer and a session without delegate.
        for (auto session : {makeSession(delegate), makeSession(nullptr)}) {
            auto result = runData(*session, request(url("/echo")));
            if (trusted) {
                EXPECT_EQ(result.error, nullptr);
            } else {
                ASSERT_NE(result.error, nullptr);
                EXPECT_EQ(result.error->code(), code(URLErrorCode::serverCertificateUntrusted));
                EXPECT_EQ(result.error->localizedDescription(), "The certificate for this server is invalid.");
            }
        }
    }
    // A chain the anchors trust, but issued for another host name.
    const auto& pki = testsupport::testPKI();
    // The chain leads to the trusted root, but the certificate names only wallet.test while the
    // request goes to the server's base URL, so the host name is the one thing left to object to.
    auto elsewhere = pki.issue({.commonName = "wallet.test", .dnsNames = {"wallet.test"}});
    testsupport::HttpsSandbox misnamed(
        sandbox::Credentials{elsewhere.pem + pki.intermediateCA().pem, elsewhere.privateKeyPEM});
    auto result = runData(*makeSession(delegate), request(misnamed.baseURL() + "/"));
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(result.error->code(), code(URLErrorCode::serverCertificateUntrusted));
    EXPECT_TRUE(misnamed.requests().empty());
}

TEST_F(URLSessionTest, CallbacksRunOnTheDelegateQueue) {
    auto serial = std::make_shared<OperationQueue>("serial delegate queue");
    serial->setMaxConcurrentOperationCount(1);
    std::promise<void> gate;
    auto gateOpened = gate.get_future().share();
    // Occupies the queue's only slot until the gate opens, so no delegate callback or completion
    // can run before that.
    serial->addOperation([gateOpened] { gateOpened.wait(); });

    std::atomic<bool> challenged{false};
    auto watching = std::make_shared<RecordingDelegate>([&](const auto&, auto done) {
        challenged = true;
        done(AuthChallengeDisposition::performDefaultHandling, nullptr);
    });
    auto session =
        URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), watching, serial);
    Outcome<DataResult> outcome;
    session->dataTaskWithRequest(request(url("/echo")),
                                 [&](auto d, auto r, auto e) {
                                     outcome.set({d, r, e});
                                 })
        ->resume();
    // While the queue is busy, the handshake waits for the challenge.
    EXPECT_FALSE(outcome.wait(300ms));
    // With the queue blocked, the challenge has not been delivered, and without an answer to it no
    // request may leave.
    EXPECT_FALSE(challenged);
    EXPECT_TRUE(server.requests().empty());
    // Frees the queue: the challenge runs, then the handshake goes on and the completion follows.
    // The same Outcome is waited on again, as its first wait ended empty.
    gate.set_value();
    auto result = outcome.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, nullptr);
    EXPECT_TRUE(challenged);
}

TEST_F(URLSessionTest, AnIdleServerTimesTheRequestOut) {
    auto session = makeSession(delegate);
    auto req = request(url("/slow"));
    // In seconds. The /slow route is not released in this test and would answer only after ten.
    req.setTimeoutInterval(0.3);
    auto began = std::chrono::steady_clock::now();
    auto result = runData(*session, req);
    auto took = std::chrono::steady_clock::now() - began;
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(result.error->code(), code(URLErrorCode::timedOut));
    EXPECT_EQ(result.error->localizedDescription(), "The request timed out.");
    EXPECT_LT(took, 5s);  // long before the server would have answered

    // The session's request timeout applies to requests that set none.
    auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
    // Here the request sets no time-out of its own, so the 0.3 seconds of the session must take
    // effect.
    configuration.setTimeoutIntervalForRequest(0.3);
    auto result2 = runData(*makeSession(delegate, configuration), request(url("/slow")));
    ASSERT_NE(result2.error, nullptr);
    EXPECT_EQ(result2.error->code(), code(URLErrorCode::timedOut));
}

TEST_F(URLSessionTest, AClosedPortRefusesTheConnection) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address has port 0, so the system assigns a free one, and the next call reads its number
    // to build the URL.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);  // bound but never listening: nothing answers there now
    const std::string closed = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

    auto result = runData(*makeSession(delegate), request(closed));
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(result.error->code(), code(URLErrorCode::cannotConnectToHost));
    EXPECT_EQ(result.error->localizedDescription(), "Could not connect to the server.");
    // The error keeps the URL that failed, so a caller can tell which request it belongs to.
    EXPECT_EQ(result.error->userInfo().value(platform::kURLErrorFailingURLStringErrorKey, ""), closed);

    // The scheme alone decides this one, with an error different from that of a failed connection.
    auto unsupported = runData(*makeSession(delegate), request("ftp://127.0.0.1/file"));
    ASSERT_NE(unsupported.error, nullptr);
    EXPECT_EQ(unsupported.error->code(), code(URLErrorCode::unsupportedURL));
}

TEST_F(URLSessionTest, FinishTasksAndInvalidateLetsTheRunningTaskEndFirst) {
    auto session = makeSession(delegate);
    Outcome<DataResult> outcome;
    // -1 means that the completion has not run yet, so the later check for 0 also proves that it
    // did.
    std::atomic<int> invalidationsAtCompletion{-1};
    auto task = session->dataTaskWithRequest(request(url("/slow")), [&](auto d, auto r, auto e) {
        // Read at the moment of completion: 0 shows that the delegate is told of the invalidation
        // after the last task has finished, not before.
        invalidationsAtCompletion = delegate->invalidations();
        outcome.set({d, r, e});
    });
    task->resume();
    // The running task is held in /slow, so the session has to stay alive for it. Its delegate is
    // therefore still set on the next line.
    session->finishTasksAndInvalidate();
    EXPECT_EQ(session->delegate(), delegate);

    // A task made now never runs.
    auto late = runData(*session, request(url("/echo")));
    ASSERT_NE(late.error, nullptr);
    EXPECT_EQ(late.error->code(), code(URLErrorCode::cancelled));

    // Only now may the first task end. Until here the invalidated session had one task running and
    // refused a new one.
    releaseSlow();
    auto result = outcome.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, nullptr);
    EXPECT_EQ(platform::toString(*result->data), "late");
    EXPECT_EQ(invalidationsAtCompletion, 0);
    ASSERT_TRUE(delegate->waitForInvalidation());
    // A second invalidation callback would have run by the time the queue is empty, so the count
    // of 1 below is final.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(delegate->invalidations(), 1);
    // Once invalidated, the session no longer gives out its delegate.
    EXPECT_EQ(session->delegate(), nullptr);
    EXPECT_EQ(task->state(), platform::URLSessionTaskState::completed);
    // The one request is /slow. The task made after the invalidation never reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(URLSessionTest, InvalidateAndCancelEndsRunningAndSuspendedTasks) {
    auto session = makeSession(delegate);
    Outcome<DataResult> running;
    Outcome<DataResult> suspended;
    session->dataTaskWithRequest(request(url("/slow")),
                                 [&](auto d, auto r, auto e) {
                                     running.set({d, r, e});
                                 })
        ->resume();
    // Never resumed before the session is cancelled. Its completion must be called all the same,
    // or whoever waits for it would wait for ever.
    auto never = session->dataTaskWithRequest(request(url("/echo")), [&](auto d, auto r, auto e) {
        suspended.set({d, r, e});
    });
    // Waits until the server has the first request, so the cancellation meets a task that is past
    // its handshake and waiting for the reply.
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    session->invalidateAndCancel();
    for (auto* outcome : {&running, &suspended}) {
        auto result = outcome->wait();
        ASSERT_TRUE(result);
        ASSERT_NE(result->error, nullptr);
        EXPECT_EQ(result->error->code(), code(URLErrorCode::cancelled));
    }
    EXPECT_TRUE(delegate->waitForInvalidation());
    never->resume();  // too late: nothing more happens
    // Still just /slow: resuming a cancelled task sends nothing.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(URLSessionTest, EverySessionAndEveryNewHostIsChallengedAfresh) {
    // Both rounds contact the same host, yet each delegate sees one challenge, so an accepted
    // certificate in one session does not count for the next.
    for (int i = 0; i < 2; ++i) {
        auto own = std::make_shared<RecordingDelegate>();
        auto session = makeSession(own);
        EXPECT_EQ(runData(*session, request(url("/echo"))).error, nullptr);
        EXPECT_EQ(own->challenges().size(), 1u) << "session " << i;
        session->finishTasksAndInvalidate();
    }

    // A redirect to another host name is another handshake.
    server.get("/hop", [this](const auto&, auto& out) {
        out.status = 302;
        // Leads to the same server under the name localhost, so the host name is what changes.
        out.set_header("Location", server.localhostURL() + "/echo");
    });
    auto result = runData(*makeSession(delegate), request(url("/hop")));
    ASSERT_EQ(result.error, nullptr);
    EXPECT_EQ(platform::toString(*result.data), "empty");
    // The response reports the URL that answered in the end, not the one requested.
    EXPECT_EQ(result.response->url().absoluteString(), server.localhostURL() + "/echo");
    auto challenges = delegate->challenges();
    // One challenge per host, in the order they were contacted.
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[0].host, "127.0.0.1");
    EXPECT_EQ(challenges[1].host, "localhost");
}

TEST_F(URLSessionTest, AHeaderWithALineBreakIsDroppedAndInjectsNothing) {
    struct Case {
        const char* name;
        std::string field;
        std::string value;
    };
    // Written out unchanged, a field like "v\r\nX-Injected: yes" would become a header line of its
    // own. The cases try CRLF, a lone LF and a lone CR in the value, and CRLF in the name with the
    // extra header after or before it.
    const Case cases[] = {
        {"CRLF in the value", "X-Note", "v\r\nX-Injected: yes"},
        {"LF in the value", "X-Note", "v\nX-Injected: yes"},
        {"CR in the value", "X-Note", "v\rX-Injected: yes"},
        {"CRLF in the name", "X-Note\r\nX-Injected", "yes"},
        {"a whole header as the name", "X-Injected: yes\r\nX-Note", "v"},
    };
    auto session = makeSession(delegate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        auto req = request(url("/echo"));
        req.setValue(c.value, c.field);
        // An ordinary header in the same request, to show that only the offending one is left out.
        req.setValue("kept", "X-Plain");
        auto result = runData(*session, req);
        // The request still goes through. The bad field is dropped without an error.
        ASSERT_EQ(result.error, nullptr) << result.error->localizedDescription();
        EXPECT_EQ(result.response->statusCode(), 200);
        auto seen = server.lastRequest();
        ASSERT_TRUE(seen);
        // Neither half survives: the field is removed as a whole and not cut at the line break.
        EXPECT_EQ(seen->header("X-Injected"), std::nullopt);
        EXPECT_EQ(seen->header("X-Note"), std::nullopt);
        EXPECT_EQ(seen->header("X-Plain"), "kept");
    }
}

TEST_F(URLSessionTest, AStalledServerEndsTheTaskWithinItsTimeOut) {
    StallingServer stalling;
    // The sandbox's /slow route answers after the handshake and the request,
    // only once released; the stalling server never completes a handshake.
    struct Case {
        const char* name;
        std::string url;
        std::optional<double> requestTimeout;         // on the request
        std::optional<double> sessionRequestTimeout;  // on the session
        std::optional<double> resourceTimeout;        // on the session
        double bound;                                 // seconds the task may take
    };
    // Same server, different point of waiting: over https the client waits for the handshake, over
    // http it has sent its request and waits for the reply.
    const std::string stalledHTTPS = "https://127.0.0.1:" + std::to_string(stalling.port()) + "/x";
    const std::string stalledHTTP = "http://127.0.0.1:" + std::to_string(stalling.port()) + "/x";
    // Where a request time-out of 60 meets a resource time-out of 0.6, the shorter one must end
    // the task. This shows that the resource limit works alone, during the handshake as well as
    // while waiting for a reply.
    const Case cases[] = {
        {"handshake never answered, request time-out", stalledHTTPS, 0.4, std::nullopt, std::nullopt, 0.4},
        {"handshake never answered, session request time-out", stalledHTTPS, std::nullopt, 0.4, std::nullopt, 0.4},
        {"handshake never answered, resource time-out", stalledHTTPS, 60, std::nullopt, 0.6, 0.6},
        {"plain request never answered, request time-out", stalledHTTP, 0.4, std::nullopt, std::nullopt, 0.4},
        {"plain request never answered, resource time-out", stalledHTTP, 60, std::nullopt, 0.6, 0.6},
        {"reply never sent, resource time-out", url("/slow"), 60, std::nullopt, 0.6, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
        if (c.sessionRequestTimeout) {
            configuration.setTimeoutIntervalForRequest(*c.sessionRequestTimeout);
        }
        if (c.resourceTimeout) {
            configuration.setTimeoutIntervalForResource(*c.resourceTimeout);
        }
        auto req = request(c.url);
        if (c.requestTimeout) {
            req.setTimeoutInterval(*c.requestTimeout);
        }
        const auto began = std::chrono::steady_clock::now();
        auto result = runData(*makeSession(delegate, configuration), req);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ASSERT_NE(result.error, nullptr);
        EXPECT_EQ(result.error->domain(), platform::kURLErrorDomain);
        EXPECT_EQ(result.error->code(), code(URLErrorCode::timedOut));
        EXPECT_EQ(result.error->localizedDescription(), "The request timed out.");
        // The task may end neither early nor much too late: for a bound of 0.4 it must take from
        // 0.36 up to 2.4 seconds. The wide upper margin allows for a slow machine.
        EXPECT_GE(took, c.bound * 0.9);
        EXPECT_LT(took, c.bound + 2.0);
    }
    // Five of the six cases go to the stalling server and the last uses /slow. More connections
    // than that are accepted as well.
    EXPECT_GE(stalling.accepted(), 5);
}

TEST_F(URLSessionTest, RedirectsAreFollowedOnlyToHTTPS) {
    // Speaks HTTP without TLS, to serve as the target that a redirect must not reach.
    sandbox::HttpsServer plain(sandbox::HttpsServer::PlainHttp{});
    // The cast gives both pointers one type, which the braced list needs. Both servers offer
    // /target, so a redirect wrongly followed to http would get a real answer and be noticed.
    for (auto* target : {static_cast<sandbox::HttpsServer*>(&server), &plain}) {
        for (const char* method : {"GET", "POST"}) {
            target->route(method, "/target", [](const auto& request, auto& response) {
                // Shows what arrived after the redirect: "POST body" when method and body were
                // kept, "GET " with the space and nothing after it when they were dropped.
                response.set_content(request.method + " " + request.body, "text/plain");
            });
        }
    }
    struct Case {
        const char* name;
        int status;
        std::string method;
        std::string location;
        bool refuseLocalhost;
        std::optional<std::int64_t> error;
        std::string reply;               // what the target answered, when followed
        std::vector<std::string> hosts;  // challenged, in order
    };
    const std::string sameHost = url("/target");
    const std::string otherHost = server.localhostURL() + "/target";
    // After 302 and 303 a POST turns into a GET without its body, while 307 and 308 repeat it as
    // it was. A redirect to http has one challenge, as it is refused before a second connection. A
    // redirect to https has two, even for the same host, so the address appears twice. The 303
    // case also uses a relative location.
    const Case cases[] = {
        {"302 to http",
         302,
         "POST",
         plain.baseURL() + "/target",
         false,
         code(URLErrorCode::appTransportSecurityRequiresSecureConnection),
         "",
         {"127.0.0.1"}},
        {"307 to http",
         307,
         "GET",
         plain.localhostURL() + "/target",
         false,
         code(URLErrorCode::appTransportSecurityRequiresSecureConnection),
         "",
         {"127.0.0.1"}},
        {"302 to https, same host: POST becomes GET",
         302,
         "POST",
         sameHost,
         false,
         std::nullopt,
         "GET ",
         {"127.0.0.1", "127.0.0.1"}},
        {"303 to https, same host: POST becomes GET",
         303,
         "POST",
         "/target",
         false,
         std::nullopt,
         "GET ",
         {"127.0.0.1", "127.0.0.1"}},
        {"307 to https, same host: POST kept",
         307,
         "POST",
         sameHost,
         false,
         std::nullopt,
         "POST body",
         {"127.0.0.1", "127.0.0.1"}},
        {"308 to https, same host: POST kept",
         308,
         "POST",
         sameHost,
         false,
         std::nullopt,
         "POST body",
         {"127.0.0.1", "127.0.0.1"}},
        {"302 to https, another host the delegate accepts",
         302,
         "GET",
         otherHost,
         false,
         std::nullopt,
         "GET ",
         {"127.0.0.1", "localhost"}},
        {"302 to https, another host the delegate refuses",
         302,
         "GET",
         otherHost,
         true,
         code(URLErrorCode::cancelled),
         "",
         {"127.0.0.1", "localhost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler keeps a reference to an element of `cases`, which stays valid when this
        // round of the loop ends.
        server.route(c.method, "/hop", [&c](const auto&, auto& response) {
            response.status = c.status;
            response.set_header("Location", c.location);
        });
        server.clearRequests();
        plain.clearRequests();
        auto recording = std::make_shared<RecordingDelegate>(
            [refuse = c.refuseLocalhost](const platform::AuthenticationChallenge& challenge, auto done) {
                // Refuses localhost only in the case that asks for it. Otherwise default handling
                // accepts the server, since the fixture has installed the root.
                done(refuse && challenge.protectionSpace().host() == "localhost"
                         ? AuthChallengeDisposition::cancelAuthenticationChallenge
                         : AuthChallengeDisposition::performDefaultHandling,
                     nullptr);
            });
        auto req = request(url("/hop"));
        req.setHTTPMethod(c.method);
        if (c.method == "POST") {
            req.setHTTPBody(platform::toBytes("body"));
        }
        auto result = runData(*makeSession(recording), req);

        std::vector<std::string> hosts;
        for (const auto& challenge : recording->challenges()) {
            hosts.push_back(challenge.host);
        }
        EXPECT_EQ(hosts, c.hosts);
        // Checked for the followed redirects too, not just for those to http.
        EXPECT_TRUE(plain.requests().empty()) << "nothing reaches the plain server";
        const auto seen = server.requests();
        // Looks for the path and not at the number of requests, because /hop is recorded as well.
        const bool targetReached =
            std::any_of(seen.begin(), seen.end(), [](const auto& r) { return r.path == "/target"; });
        if (c.error) {
            ASSERT_NE(result.error, nullptr);
            EXPECT_EQ(result.error->domain(), platform::kURLErrorDomain);
            EXPECT_EQ(result.error->code(), *c.error);
            // The redirect reply itself is not handed over as data when following it fails.
            EXPECT_FALSE(result.data);
            EXPECT_FALSE(targetReached);
        } else {
            ASSERT_EQ(result.error, nullptr) << result.error->localizedDescription();
            EXPECT_EQ(result.response->statusCode(), 200);
            EXPECT_EQ(platform::toString(result.data.value_or(Bytes{})), c.reply);
            EXPECT_TRUE(targetReached);
        }
    }
    EXPECT_EQ(platform::urlErrorDescription(URLErrorCode::appTransportSecurityRequiresSecureConnection),
              "The resource could not be loaded because the App Transport Security policy requires the use of a "
              "secure connection.");
}

}  // namespace
