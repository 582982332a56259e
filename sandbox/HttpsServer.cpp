#include "sandbox/HttpsServer.h"

#include "sandbox/Beast.h"
#include "sandbox/OpenSSLHandles.h"

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

namespace sandbox {
namespace {

// Views of different length compare unequal, so a mere prefix of a name does not match. The casts
// keep bytes above 127 from reaching tolower() as negative values, which is undefined.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Puts a backslash before each regex operator so the text matches itself only: "/a.b" becomes
// "/a\.b" and no longer matches "/axb".
std::string regexEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The tag depends on the bytes alone, so equal content has an equal tag whatever its path or time.
// It is 66 characters long: 64 hex digits and the two quotes.
std::string entityTag(const std::string& content) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    if (EVP_Digest(content.data(), content.size(), digest.data(), nullptr, EVP_sha256(), nullptr) != 1) {
        ossl::fail("hashing a file");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag = "\"";
    for (const unsigned char byte : digest) {
        tag += kHex[byte >> 4];
        tag += kHex[byte & 0x0f];
    }
    return tag + "\"";
}

// If-None-Match compares weakly: W/"x" matches "x"; "*" matches anything.
bool listsTag(const std::string& ifNoneMatch, const std::string& tag) {
    // Splitting at every comma is enough here, because the tags made by entityTag() hold only hex
    // digits between their quotes.
    std::istringstream list(ifNoneMatch);
    std::string candidate;
    while (std::getline(list, candidate, ',')) {
        const auto first = candidate.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        candidate = candidate.substr(first, candidate.find_last_not_of(" \t") - first + 1);
        if (candidate.rfind("W/", 0) == 0) {
            candidate.erase(0, 2);
        }
        if (candidate == "*" || candidate == tag) {
            return true;
        }
    }
    return false;
}

// Looks at the last suffix only and minds its case, so "a.JSON" goes out as
// application/octet-stream. serveCanonical() passes the resolved path, so for a symbolic link the
// target's suffix counts.
std::string contentType(const std::filesystem::path& path) {
    static const std::map<std::string, std::string> kTypes = {
        {".json", "application/json"},
        {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript"},
        {".css", "text/css"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".cer", "application/pkix-cert"},
        {".strings", "text/plain; charset=utf-8"},
    };
    const auto found = kTypes.find(path.extension().string());
    return found != kTypes.end() ? found->second : "application/octet-stream";
}

// A relative path of plain names: no empty, "." or ".." segment, no backslash
// or NUL that a file system might read differently.
bool isPlainRelativePath(const std::string& relative) {
    // The length 2 is needed: without it the string would end at the NUL and only the backslash
    // would be looked for.
    if (relative.empty() || relative.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = relative.find('/', start);
        const std::string_view segment =
            std::string_view(relative).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // "a//b" and "a/" both yield an empty segment, so a doubled or trailing slash is refused
        // as well.
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

// REQUIRES: `root` is canonical.
void serveCanonical(const std::filesystem::path& root, const std::string& relative, const Request& request,
                    Response& response) {
    if (!isPlainRelativePath(relative)) {
        response.status = 403;
        return;
    }
    std::error_code error;
    // Resolves symbolic links, which the check on the text alone cannot see, and fails for a path
    // that does not exist.
    const std::filesystem::path resolved = std::filesystem::canonical(root / relative, error);
    if (error) {
        response.status = 404;
        return;
    }
    // Compares whole path components, so with root /srv/a the path /srv/ab counts as outside,
    // which a plain string prefix would let through. Reaching root.end() means every component of
    // the root matched; a link leading out of the folder stops earlier and gets 403.
    const auto outside = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end()).first;
    if (outside != root.end()) {
        response.status = 403;
        return;
    }
    if (!std::filesystem::is_regular_file(resolved, error)) {
        response.status = 404;
        return;
    }
    // Read by size: GCC 12 sees null pointers in the stream-buffer iterator
    // code it would inline here.
    const std::uintmax_t size = std::filesystem::file_size(resolved, error);
    std::string content(error ? 0 : static_cast<std::size_t>(size), '\0');
    std::ifstream in(resolved, std::ios::binary);
    // An empty file reads zero bytes and still succeeds. A file that shrank after its size was
    // taken comes up short and answers 500 instead of sending padding.
    if (error || !in.read(content.data(), static_cast<std::streamsize>(content.size()))) {
        response.status = 500;
        return;
    }
    const std::string tag = entityTag(content);
    // Set before the comparison so that the 304 carries the tag as well as the 200.
    response.set_header("ETag", tag);
    if (request.has_header("If-None-Match") && listsTag(request.get_header_value("If-None-Match"), tag)) {
        response.status = 304;
        return;
    }
    response.status = 200;
    response.set_content(std::move(content), contentType(resolved));
}

// As many handlers may run at once; more requests wait for a free thread.
constexpr std::size_t kHandlerThreads = 8;
// A client gets this long for its TLS handshake and its request, and for
// taking the answer; then the connection is dropped.
constexpr std::chrono::seconds kIOTimeout{5};
// How long finish() waits for the client's side of the TLS shutdown.
constexpr std::chrono::seconds kCloseTimeout{2};
// A request over this limit or the next one makes the read fail, and the connection is closed
// without an answer.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;

// For these statuses write() leaves out both the body and Content-Length.
bool isBodilessStatus(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// The fields the server writes itself.
bool isFramingHeader(const std::string& name) {
    return equalsIgnoringCase(name, "Content-Length") || equalsIgnoringCase(name, "Transfer-Encoding") ||
           equalsIgnoringCase(name, "Connection");
}

}  // namespace

// Accepts and serves connections on one network thread; handlers run on a
// pool. Every connection's state is touched on the network thread only, and
// a request and its response cross to the pool and back through asio::post.
class HttpsServer::Engine {
public:
    using Dispatch = std::function<void(Request&, Response&)>;

    // A null `tls` means plain HTTP. Errors are thrown before the network thread starts, so a
    // failed construction leaves no joinable std::thread behind.
    Engine(std::unique_ptr<asio::ssl::context> tls, Dispatch dispatch)
        : tls_(std::move(tls)), dispatch_(std::move(dispatch)) {
        // Port 0 lets the system pick a free one; the number is read back once the socket is
        // bound.
        const tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
        boost::system::error_code error;
        acceptor_.open(loopback.protocol(), error);
        if (!error) {
            acceptor_.bind(loopback, error);
        }
        if (!error) {
            acceptor_.listen(asio::socket_base::max_listen_connections, error);
        }
        if (error) {
            throw std::runtime_error("sandbox: cannot bind a port on 127.0.0.1: " + error.message());
        }
        port_ = acceptor_.local_endpoint().port();
        // Must come before run(), which would return at once if no work were pending.
        accept();
        // The socket listens already, so clients may connect before this runs.
        network_ = std::thread([this] { io_.run(); });
    }

    ~Engine() { stop(); }

    int port() const { return port_; }

    // A second call finds the thread already joined and returns. The check itself is not guarded,
    // so HttpsServer::stop() serialises callers. Never call it from a handler: the join would wait
    // for that handler's own answer.
    void stop() {
        if (!network_.joinable()) {
            return;
        }
        asio::post(io_, [this] {
            stopping_ = true;
            acceptor_.close();
            // Closing takes a connection off the list.
            std::vector<std::shared_ptr<Connection>> open;
            for (const auto& weak : connections_) {
                if (auto connection = weak.lock()) {
                    open.push_back(std::move(connection));
                }
            }
            // A connection that is still answering stays open here; once its answer is written it
            // sees stopping_ and closes itself.
            for (const auto& connection : open) {
                connection->closeUnlessAnswering();
            }
        });
        // run() returns once no connection is left; a handler on the pool
        // holds work on io_ until its answer is handed back.
        network_.join();
        handlers_.join();
    }

private:
    // A common base, so that one list can hold both TLS and plain sessions.
    class Connection {
    public:
        virtual ~Connection() = default;
        virtual void closeUnlessAnswering() = 0;
    };

    template <typename Stream>
    class Session;

    void accept();

    // Declared first so that it is destroyed last: the acceptor and the pool's tasks refer to it.
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    std::unique_ptr<asio::ssl::context> tls_;
    Dispatch dispatch_;
    asio::thread_pool handlers_{kHandlerThreads};
    int port_ = -1;
    std::thread network_;

    // On the network thread only.
    bool stopping_ = false;
    // Weak, so the list keeps no connection alive; a session lives through the shared pointers
    // held by its pending operations.
    std::list<std::weak_ptr<Connection>> connections_;
};

// One connection carrying one request. The steps follow each other through completion handlers:
// start, readHeader, sendContinue if asked for, readBody, answer, write, then finish or close.
// Each handler holds a shared pointer to the session, so it must be created with make_shared.
template <typename Stream>
class HttpsServer::Engine::Session : public Connection, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTLS = !std::is_same_v<Stream, beast::tcp_stream>;

    template <typename... StreamArgs>
    Session(Engine& engine, StreamArgs&&... args) : engine_(engine), stream_(std::forward<StreamArgs>(args)...) {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
    }

    // Kept apart from the constructor because weak_from_this() and shared_from_this() work only
    // once a shared pointer owns the object.
    void start() {
        engine_.connections_.push_front(this->weak_from_this());
        entry_ = engine_.connections_.begin();
        // One deadline for handshake, header and body together: a client that spends 3 seconds on
        // the handshake has 2 left for its request.
        lowest().expires_after(kIOTimeout);
        if constexpr (kTLS) {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const boost::system::error_code& error) {
                                        if (error) {
                                            self->close();
                                        } else {
                                            self->readHeader();
                                        }
                                    });
        } else {
            readHeader();
        }
    }

    void closeUnlessAnswering() override {
        if (!answering_) {
            close();
        }
    }

private:
    // Deadlines and closing belong to the TCP stream, which lies beneath the TLS layer when there
    // is one.
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    // The header is read on its own so that an Expect field can be answered before the body is
    // awaited.
    void readHeader() {
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](const boost::system::error_code& error, std::size_t) {
                if (error) {
                    self->close();
                } else if (equalsIgnoringCase(self->parser_->get()[http::field::expect], "100-continue")) {
                    self->sendContinue();
                } else {
                    self->readBody();
                }
            });
    }

    // A client that asks first (curl does for larger bodies) would otherwise
    // wait a second before sending the body.
    void sendContinue() {
        auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(
            stream_, *interim,
            [self = this->shared_from_this(), interim](const boost::system::error_code& error, std::size_t) {
                if (error) {
                    self->close();
                } else {
                    self->readBody();
                }
            });
    }

    // Goes on with the same parser and buffer, since the header read may already have taken in the
    // start of the body.
    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](const boost::system::error_code& error, std::size_t) {
                             if (error) {
                                 self->close();
                             } else {
                                 self->answer();
                             }
                         });
    }

    void answer() {
        answering_ = true;
        // A handler may take as long as it needs; write() sets a new deadline for sending.
        lowest().expires_never();
        http::request<http::string_body> message = parser_->release();
        Request request;
        request.method = std::string(message.method_string());
        request.setTarget(std::string(message.target()));
        for (const auto& field : message) {
            request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        }
        request.body = std::move(message.body());
        // The guard keeps io_ running while the handler does.
        asio::post(engine_.handlers_, [self = this->shared_from_this(), request = std::move(request),
                                       guard = asio::make_work_guard(engine_.io_)]() mutable {
            auto response = std::make_shared<Response>();
            self->engine_.dispatch_(request, *response);
            const bool head = request.method == "HEAD";
            // Taken before the next line moves `self` away and leaves it null. The move also hands
            // the session back to the network thread.
            asio::io_context& io = self->engine_.io_;
            asio::post(io, [self = std::move(self), response, head] { self->write(*response, head); });
        });
    }

    void write(const Response& answer, bool head) {
        if (answer.delivery == Response::Delivery::reset) {
            reset();
            return;
        }
        auto message = std::make_shared<http::response<http::string_body>>();
        message->version(11);
        // A status such as 42 or 1000 goes out as 500; result() would throw for a number above
        // 999.
        message->result(answer.status >= 100 && answer.status <= 999 ? static_cast<unsigned>(answer.status) : 500u);
        for (const auto& [name, value] : answer.headers) {
            if (!isFramingHeader(name)) {
                // insert() keeps repeated names as separate fields, where set() would leave only
                // the last one.
                message->insert(name, value);
            }
        }
        if (!isBodilessStatus(answer.status)) {
            message->content_length(answer.body.size());
            // HEAD gets the length without the content: a 120-byte body gives "Content-Length:
            // 120" and no bytes after the header.
            if (!head) {
                message->body() = answer.body;
            }
        }
        message->keep_alive(false);
        lowest().expires_after(kIOTimeout);
        if (answer.delivery == Response::Delivery::truncated) {
            writeTruncated(*message);
            return;
        }
        http::async_write(
            stream_, *message,
            [self = this->shared_from_this(), message](const boost::system::error_code& error, std::size_t) {
                // Cleared before closing or finishing, so that a stop() arriving during the TLS
                // shutdown can close the connection at once.
                self->answering_ = false;
                if (error || self->engine_.stopping_) {
                    self->close();
                } else {
                    self->finish();
                }
            });
    }

    // The message as it would go out, cut off halfway through its body, then
    // the connection closed as if the server had gone away.
    void writeTruncated(const http::response<http::string_body>& message) {
        std::ostringstream serialized;
        serialized << message;
        auto wire = std::make_shared<std::string>(serialized.str());
        const std::size_t bodySize = message.body().size();
        // With 100 bytes of header and a 9-byte body, 109 - 9 + 4 leaves 104 bytes, while
        // Content-Length still promises 9. Without a body the whole header goes out.
        wire->resize(wire->size() - bodySize + bodySize / 2);
        // The handler captures `wire` because the buffer only points at its bytes, which must last
        // until the write ends.
        asio::async_write(stream_, asio::buffer(*wire),
                          [self = this->shared_from_this(), wire](const boost::system::error_code&, std::size_t) {
                              self->answering_ = false;
                              self->close();
                          });
    }

    // A zero linger time makes closing send RST instead of FIN.
    void reset() {
        boost::system::error_code ignored;
        // Has to be set before the socket is closed to have any effect.
        lowest().socket().set_option(asio::socket_base::linger(true, 0), ignored);
        answering_ = false;
        close();
    }

    // Ends TLS with close_notify, so clients reading to the end see a clean
    // end, then closes.
    void finish() {
        if constexpr (kTLS) {
            // The shutdown sends close_notify and waits for the client's; one that never replies
            // is dropped when this runs out.
            lowest().expires_after(kCloseTimeout);
            stream_.async_shutdown(
                [self = this->shared_from_this()](const boost::system::error_code&) { self->close(); });
        } else {
            boost::system::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            close();
        }
    }

    // May be reached twice: closing cancels a pending operation, whose handler then calls it
    // again. The flag keeps entry_ from being erased a second time. start() must have run, since
    // it sets entry_.
    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        lowest().close();
        engine_.connections_.erase(entry_);
    }

    Engine& engine_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    // Stays valid while other connections come and go, as std::list does not move its elements.
    std::list<std::weak_ptr<Connection>>::iterator entry_;
    bool answering_ = false;
    bool closed_ = false;
};

void HttpsServer::Engine::accept() {
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        // Returning without a new accept lets run() come to an end after stop().
        if (stopping_ || !acceptor_.is_open()) {
            return;
        }
        if (!error) {
            if (tls_) {
                // The temporary pointer ends with this statement; the operation begun by start()
                // holds the next one.
                std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(socket), *tls_)
                    ->start();
            } else {
                std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket))->start();
            }
        }
        // Waits for the next client even after an error, so one failed accept does not end the
        // server.
        accept();
    });
}

namespace {

// Takes the first certificate in the chain as the leaf and those after it as intermediates, so the
// PEM order matters. A missing leaf or key is reported through ossl::fail().
std::unique_ptr<asio::ssl::context> serverContext(const Credentials& credentials) {
    const ossl::BioPtr chainBio = ossl::readBio(credentials.certificateChainPEM);
    const ossl::X509Ptr leaf = ossl::readCertificate(chainBio.get());
    std::vector<ossl::X509Ptr> intermediates;
    while (ossl::X509Ptr next = ossl::readCertificate(chainBio.get())) {
        intermediates.push_back(std::move(next));
    }
    const ossl::BioPtr keyBio = ossl::readBio(credentials.privateKeyPEM);
    const ossl::KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!leaf || !key) {
        ossl::fail("reading the server credentials");
    }
    auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX* context = tls->native_handle();
    // Stops at the first step that fails. The last one confirms that the key belongs to the
    // certificate, so a mismatched pair fails here and not at the first handshake.
    bool configured = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                      SSL_CTX_use_certificate(context, leaf.get()) == 1 &&
                      SSL_CTX_use_PrivateKey(context, key.get()) == 1 && SSL_CTX_check_private_key(context) == 1;
    for (const auto& intermediate : intermediates) {
        // add1 takes a reference of its own, so the local handles can be released on return.
        configured = configured && SSL_CTX_add1_chain_cert(context, intermediate.get()) == 1;
    }
    if (!configured) {
        ossl::fail("configuring the TLS server");
    }
    return tls;
}

}  // namespace

// The server is already listening when this returns; a request that arrives before its route is
// added gets 404.
HttpsServer::HttpsServer(const Credentials& credentials)
    : scheme_("https"),
      engine_(std::make_unique<Engine>(
          serverContext(credentials), [this](Request& request, Response& response) { dispatch(request, response); })) {}

HttpsServer::HttpsServer(PlainHttp)
    : scheme_("http"), engine_(std::make_unique<Engine>(nullptr, [this](Request& request, Response& response) {
          dispatch(request, response);
      })) {}

// Ends the threads first, because their handlers call dispatch() on this object.
HttpsServer::~HttpsServer() { stop(); }

int HttpsServer::port() const { return engine_->port(); }

// Uses a lock of its own: stop() waits for running handlers, and dispatch() needs mutex_, so
// holding that one here could block both for good. A second caller waits until the first has
// finished.
void HttpsServer::stop() {
    std::lock_guard<std::mutex> lock(stopMutex_);
    engine_->stop();
}

// An empty optional means the field was not sent, as opposed to sent with an empty value.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string HttpsServer::baseURL() const { return scheme_ + "://127.0.0.1:" + std::to_string(port()); }

std::string HttpsServer::localhostURL() const { return scheme_ + "://localhost:" + std::to_string(port()); }

// The pattern has to match the whole path, not a part of it. It is compiled before the lock is
// taken, so an invalid one throws and leaves the routes as they were.
void HttpsServer::route(const std::string& method, const std::string& pattern, Handler handler) {
    Route added{method, std::regex(pattern), std::move(handler)};
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.push_back(std::move(added));
}

void HttpsServer::serveDirectory(const std::string& urlPrefix, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error || !std::filesystem::is_directory(root)) {
        throw std::invalid_argument("sandbox: no folder to serve at " + folder.string());
    }
    std::string prefix = urlPrefix;
    // "/files/" and "/files" therefore give the same route, and "/" becomes an empty prefix that
    // serves "/name" from the top.
    while (!prefix.empty() && prefix.back() == '/') {
        prefix.pop_back();
    }
    get(regexEscaped(prefix) + "/([\\s\\S]*)", [root = std::move(root)](const Request& request, Response& response) {
        serveCanonical(root, request.matches[1].str(), request, response);
    });
}

void HttpsServer::serveFile(const std::filesystem::path& folder, const std::string& relative, const Request& request,
                            Response& response) {
    // The folder is resolved at each call, so one that is missing answers 404 here, whereas
    // serveDirectory() throws.
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) {
        response.status = 404;
        return;
    }
    serveCanonical(root, relative, request, response);
}

// Runs on a pool thread, possibly several at once. The record is copied before the handler gets
// the request, which it may change.
void HttpsServer::dispatch(Request& request, Response& response) {
    RecordedRequest record;
    record.method = request.method;
    record.path = request.path;
    record.query = request.query;
    record.target = request.target;
    record.body = request.body;
    record.headers.insert(request.headers.begin(), request.headers.end());

    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the lookup, so requests that no route matches are kept too.
        requests_.push_back(std::move(record));
        const std::string method = request.method == "HEAD" ? std::string("GET") : request.method;
        // Newest first, so a route added later overrides an earlier one that matches the same
        // path.
        for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
            // The matches point into request.path, so the path must stay unchanged while the
            // handler uses them.
            if (it->method == method && std::regex_match(request.path, request.matches, it->pattern)) {
                // Copied so that it can run without the lock: other threads may add routes
                // meanwhile, and the handler itself may call members that lock mutex_.
                handler = it->handler;
                break;
            }
        }
    }
    // Comes before the handler runs, so a waiter can wake while the answer is still being made.
    recorded_.notify_all();

    if (!handler) {
        response.status = 404;
        return;
    }
    try {
        handler(request, response);
    } catch (const std::exception&) {
        // A handler that throws answers 500 rather than ending the server.
        response = Response();
        // The fresh Response drops whatever headers and body the handler had set before it threw.
        response.status = 500;
    }
}

std::vector<RecordedRequest> HttpsServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::optional<RecordedRequest> HttpsServer::lastRequest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (requests_.empty()) {
        return std::nullopt;
    }
    return requests_.back();
}

void HttpsServer::clearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// `count` is the total since the last clearRequests(), not the number still to come: with 3
// recorded, waiting for 3 returns true at once. Returns false if the time runs out first.
bool HttpsServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace sandbox
