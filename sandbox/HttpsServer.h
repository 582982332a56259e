// An HTTPS server on 127.0.0.1 for loopback tests and the example host, on
// Boost.Beast over Boost.Asio and OpenSSL; Beast and Asio are compiled with
// the sandbox, so the sanitizers see every thread the server runs. It listens
// on a free port from construction until stop() or destruction, answers from
// routes that may be added at any time, and records every request it routes.
// Each connection carries one request and is closed after the response.
//
// Thread safety: every member function may be called from any thread at the
// same time. Handlers run on the server's worker threads, several at once;
// connections are accepted, read and written on one network thread.
#pragma once

#include "sandbox/Credentials.h"
#include "sandbox/Request.h"
#include "sandbox/Response.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

struct RecordedRequest {
    std::string method;
    std::string path;    // percent-decoded, without the query
    std::string query;   // raw, as sent after '?'; empty when there is none
    std::string target;  // raw request target: path and query as sent
    std::string body;
    std::multimap<std::string, std::string> headers;  // names as sent

    // The first value of the header `name`, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

class HttpsServer {
public:
    using Handler = std::function<void(const Request&, Response&)>;

    // Selects the plain-HTTP constructor.
    struct PlainHttp {};

    // Starts serving TLS (1.2 or later) with `credentials`. Throws
    // std::runtime_error when they do not parse, the key does not match the
    // leaf, or no port can be bound.
    explicit HttpsServer(const Credentials& credentials);
    // Starts serving plain HTTP; for tests of clients that must refuse it.
    explicit HttpsServer(PlainHttp);

    // Stops the server; see stop().
    ~HttpsServer();

    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const;
    // "https://127.0.0.1:<port>" ("http://" for a plain server).
    std::string baseURL() const;
    // "https://localhost:<port>" ("http://" for a plain server).
    std::string localhostURL() const;

    // Routes requests whose method is `method` and whose whole decoded path
    // matches the regular expression `pattern` to `handler`; the handler sees
    // the captures in `request.matches`. The route added last wins when
    // several match. Unrouted requests get 404. HEAD requests go to the GET
    // routes and their bodies are dropped (Content-Length still gives the
    // size). A response the handler leaves alone is 200 with no body; a
    // handler that throws answers 500. The response's `delivery` can cut the
    // answer off or reset the connection instead. Throws std::regex_error when `pattern`
    // is not a valid ECMAScript regular expression.
    void route(const std::string& method, const std::string& pattern, Handler handler);
    void get(const std::string& pattern, Handler handler) { route("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, Handler handler) { route("POST", pattern, std::move(handler)); }
    void put(const std::string& pattern, Handler handler) { route("PUT", pattern, std::move(handler)); }
    void patch(const std::string& pattern, Handler handler) { route("PATCH", pattern, std::move(handler)); }
    void del(const std::string& pattern, Handler handler) { route("DELETE", pattern, std::move(handler)); }

    // Serves the files under `folder` at "<urlPrefix>/<relative path>" for GET
    // and HEAD, with a strong ETag (a hash of the content): a request whose
    // If-None-Match lists it gets 304 and no body. Missing files and
    // directories get 404; paths with "." or ".." segments, empty segments
    // or backslashes, and paths resolving outside `folder` (through links),
    // get 403. Files are read at each request, so changes show at once.
    // Throws std::invalid_argument when `folder` is not a directory.
    void serveDirectory(const std::string& urlPrefix, const std::filesystem::path& folder);
    // Answers `request` with the file at `relative` (a URL path under
    // `folder`) as serveDirectory() does, for handlers that decide first
    // whether to serve it.
    static void serveFile(const std::filesystem::path& folder, const std::string& relative, const Request& request,
                          Response& response);

    // The requests routed so far, oldest first.
    std::vector<RecordedRequest> requests() const;
    std::optional<RecordedRequest> lastRequest() const;
    void clearRequests();
    // Waits until at least `count` requests have been recorded since the last
    // clearRequests(); returns whether they were, within `timeout`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Closes the listening socket and the connections still waiting for their
    // request, lets running handlers finish and their answers go out, and
    // joins the server's threads; a handler that never returns makes it wait
    // forever. Calling it again does nothing.
    void stop();

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };

    class Engine;

    // Records `request`, matches it against the routes and runs the handler.
    void dispatch(Request& request, Response& response);

    std::string scheme_;
    std::mutex stopMutex_;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<Route> routes_;
    std::vector<RecordedRequest> requests_;

    // Last: its threads dispatch into the members above from the start.
    std::unique_ptr<Engine> engine_;
};

}  // namespace sandbox
