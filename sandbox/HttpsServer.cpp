#include "sandbox/HttpsServer.h"

#include "sandbox/OpenSSLHandles.h"

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace sandbox {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// httplib adds these to every request it parses; the client never sent them.
bool isServerAnnotation(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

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

std::string contentType(const std::filesystem::path& path) {
    static const std::map<std::string, std::string> kTypes = {
        {".json", "application/json"},     {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript"}, {".css", "text/css"},
        {".txt", "text/plain; charset=utf-8"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},             {".jpg", "image/jpeg"},
        {".cer", "application/pkix-cert"}, {".strings", "text/plain; charset=utf-8"},
    };
    const auto found = kTypes.find(path.extension().string());
    return found != kTypes.end() ? found->second : "application/octet-stream";
}

// A relative path of plain names: no empty, "." or ".." segment, no backslash
// or NUL that a file system might read differently.
bool isPlainRelativePath(const std::string& relative) {
    if (relative.empty() || relative.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = relative.find('/', start);
        const std::string_view segment =
            std::string_view(relative).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

void serveFile(const std::filesystem::path& root, const std::string& relative, const httplib::Request& request,
               httplib::Response& response) {
    if (!isPlainRelativePath(relative)) {
        response.status = 403;
        return;
    }
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(root / relative, error);
    if (error) {
        response.status = 404;
        return;
    }
    const auto outside = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end()).first;
    if (outside != root.end()) {
        response.status = 403;
        return;
    }
    if (!std::filesystem::is_regular_file(resolved, error)) {
        response.status = 404;
        return;
    }
    std::ifstream in(resolved, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        response.status = 500;
        return;
    }
    const std::string tag = entityTag(content);
    response.set_header("ETag", tag);
    if (request.has_header("If-None-Match") && listsTag(request.get_header_value("If-None-Match"), tag)) {
        response.status = 304;
        return;
    }
    response.status = 200;
    response.set_content(std::move(content), contentType(resolved).c_str());
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

HttpsServer::HttpsServer(const Credentials& credentials) : scheme_("https") {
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

    bool configured = false;
    auto server = std::make_unique<httplib::SSLServer>([&](SSL_CTX& context) {
        configured = SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
                     SSL_CTX_use_certificate(&context, leaf.get()) == 1 &&
                     SSL_CTX_use_PrivateKey(&context, key.get()) == 1 && SSL_CTX_check_private_key(&context) == 1;
        for (const auto& intermediate : intermediates) {
            configured = configured && SSL_CTX_add1_chain_cert(&context, intermediate.get()) == 1;
        }
        return configured;
    });
    if (!configured || !server->is_valid()) {
        ossl::fail("configuring the TLS server");
    }
    server_ = std::move(server);
    start();
}

HttpsServer::HttpsServer(PlainHttp) : server_(std::make_unique<httplib::Server>()), scheme_("http") { start(); }

HttpsServer::~HttpsServer() { stop(); }

void HttpsServer::start() {
    const auto dispatcher = [this](const httplib::Request& request, httplib::Response& response) {
        dispatch(request, response);
    };
    // One catch-all per method, so routes can change while the server runs.
    const std::string everything = "[\\s\\S]*";
    server_->Get(everything, dispatcher);
    server_->Post(everything, dispatcher);
    server_->Put(everything, dispatcher);
    server_->Patch(everything, dispatcher);
    server_->Delete(everything, dispatcher);
    server_->Options(everything, dispatcher);
    // One request per connection: an idle kept-alive connection would hold
    // stop() up until it timed out.
    server_->set_keep_alive_max_count(1);
    server_->set_keep_alive_timeout(1);

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("sandbox: cannot bind a port on 127.0.0.1");
    }
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        finished_ = true;
    });
    // stop() only takes effect once the accept loop runs; the socket already
    // listens, so clients may connect meanwhile.
    while (!server_->is_running() && !finished_) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (finished_) {
        thread_.join();
        throw std::runtime_error("sandbox: the server stopped as it started");
    }
}

void HttpsServer::stop() {
    std::lock_guard<std::mutex> lock(stopMutex_);
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string HttpsServer::baseURL() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

std::string HttpsServer::localhostURL() const { return scheme_ + "://localhost:" + std::to_string(port_); }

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
    while (!prefix.empty() && prefix.back() == '/') {
        prefix.pop_back();
    }
    get(regexEscaped(prefix) + "/([\\s\\S]*)",
        [root = std::move(root)](const httplib::Request& request, httplib::Response& response) {
            serveFile(root, request.matches[1].str(), request, response);
        });
}

void HttpsServer::dispatch(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest record;
    record.method = request.method;
    record.path = request.path;
    record.target = request.target;
    if (const auto mark = request.target.find('?'); mark != std::string::npos) {
        record.query = request.target.substr(mark + 1);
    }
    record.body = request.body;
    for (const auto& [name, value] : request.headers) {
        if (!isServerAnnotation(name)) {
            record.headers.emplace(name, value);
        }
    }

    // The handler gets a copy whose matches point into the copy's own path.
    httplib::Request routed = request;
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(record));
        const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
        for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
            if (it->method == method && std::regex_match(routed.path, routed.matches, it->pattern)) {
                handler = it->handler;
                break;
            }
        }
    }
    recorded_.notify_all();

    if (!handler) {
        response.status = 404;
        return;
    }
    handler(routed, response);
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

bool HttpsServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace sandbox
