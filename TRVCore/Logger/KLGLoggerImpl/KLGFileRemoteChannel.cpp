#include "TRVCore/Logger/KLGLoggerImpl/KLGFileRemoteChannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/net/URLError.h"

namespace {

// The session keeps its delegate strongly; this one holds the channel
// weakly so that a channel dropped by its logger can go.
class SessionDelegateProxy : public platform::URLSessionDelegate {
public:
    explicit SessionDelegateProxy(std::weak_ptr<KLGFileRemoteChannel> channel) : channel_(std::move(channel)) {}

    void didBecomeInvalidWithError(platform::URLSession& session, platform::ErrorPtr error) override {
        if (const auto channel = channel_.lock()) {
            channel->didBecomeInvalidWithError(session, std::move(error));
        }
    }

private:
    std::weak_ptr<KLGFileRemoteChannel> channel_;
};

std::filesystem::path ensureFolder(const std::filesystem::path& folder, const std::filesystem::path& fallback) {
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        return folder;
    }
    if (std::filesystem::create_directories(folder, error) || std::filesystem::is_directory(folder, error)) {
        return folder;
    }
    return fallback;
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::shared_ptr<KLGFileRemoteChannel> KLGFileRemoteChannel::create() {
    auto channel = std::make_shared<KLGFileRemoteChannel>(ConstructorTag{});
    channel->setParentdirpath(defaultDirPath());
    return channel;
}

std::shared_ptr<KLGFileRemoteChannel> KLGFileRemoteChannel::create(const std::string& fileName,
                                                                   std::int64_t maxSizeOfFileKB,
                                                                   const std::string& parentDirPath) {
    auto channel = create();
    if (!fileName.empty()) {
        channel->setFilename(fileName);
    }
    if (maxSizeOfFileKB > 0) {
        channel->setMaxfilesize(maxSizeOfFileKB * 1024);
    }
    if (!parentDirPath.empty()) {
        channel->setParentdirpath(createIntermediateDirectoriesFromPath(parentDirPath));
    }
    return channel;
}

KLGFileRemoteChannel::KLGFileRemoteChannel(ConstructorTag) {}

KLGFileRemoteChannel::~KLGFileRemoteChannel() {
    flushLogRecords();
    closeHandle();
    if (urlSession_) {
        urlSession_->finishTasksAndInvalidate();
    }
}

std::filesystem::path KLGFileRemoteChannel::defaultDirPath() {
    const auto documents = platform::Sandbox::documents();
    return ensureFolder(documents / "Logs", documents);
}

std::filesystem::path KLGFileRemoteChannel::createIntermediateDirectoriesFromPath(const std::string& path) {
    const auto components = platform::text::components(path, "/");
    const std::string& first = components.front();
    std::filesystem::path base;
    if (first == "Library") {
        base = platform::Sandbox::library();
    } else if (first == "Caches") {
        base = platform::Sandbox::caches();
    } else if (first == "Documents") {
        base = platform::Sandbox::documents();
    } else {
        return defaultDirPath();
    }
    // Only the leading component names the app's folder; the rest is kept.
    std::filesystem::path folder = base;
    for (std::size_t i = 1; i < components.size(); ++i) {
        if (!components[i].empty()) {
            folder /= components[i];
        }
    }
    return ensureFolder(folder, base);
}

void KLGFileRemoteChannel::publish(const std::shared_ptr<KLGLogMessage>& message) {
    if (message) {
        try {
            const auto decorated = applyMessageDecoration(message);
            std::string line = logPrefix() + decorated->logMessage();
            const auto size = static_cast<std::int64_t>(line.size());
            {
                std::lock_guard lock(mutex_);
                logmsgsize_ = size;
            }
            if (size <= maxfilesize()) {
                writeLine(line);
            }
            setStrLogmessege(std::move(line));
        } catch (const std::exception&) {
            // A message that cannot be written is dropped; later ones go on.
        }
    }
    if (const auto target = targetChannel()) {
        target->publish(message);
    }
}

void KLGFileRemoteChannel::flushLogRecords() {
    batchNow_.reset();
    if (!pending_.empty()) {
        // The file may have been moved or removed behind the channel's back:
        // the entries then go to a log file at the expected place.
        struct stat info {};
        const auto path = logFilePath();
        if (::stat(path.c_str(), &info) != 0 || info.st_dev != fdDevice_ || info.st_ino != fdInode_) {
            std::string held = std::move(pending_);
            pending_.clear();
            closeHandle();
            if (!openLogFile()) {
                return;  // not writable: the held entries are dropped
            }
            fileSize_ += static_cast<std::int64_t>(held.size());
            pending_ = std::move(held);
        }
        if (!writeAll(fd_, pending_) && ::fstat(fd_, &info) == 0) {
            // A failed write leaves the file's size unknown: read it again.
            fileSize_ = static_cast<std::int64_t>(info.st_size);
        }
        pending_.clear();
    }
    if (const auto target = targetChannel()) {
        target->flushLogRecords();
    }
}

void KLGFileRemoteChannel::writeLogToAppropriateFile() { writeLine(strLogmessege()); }

void KLGFileRemoteChannel::writeLine(const std::string& line) {
    if (!openLogFile()) {
        return;  // not writable: dropped, and no upload is considered
    }
    logmessage(line, [this](bool success) {
        // The sync test asks the delegate first, whether or not an upload runs.
        if (success && shouldSyncLogs() && !isSyncing()) {
            syncLogs();
        }
    });
}

void KLGFileRemoteChannel::logmessage(const std::string& text, const std::function<void(bool success)>& completion) {
    // Entries are held back until the batch ends (flushLogRecords()) or a
    // good amount has gathered; the size and time of the file are kept as
    // if each had been written at once.
    const bool taken = fd_ >= 0;
    if (taken) {
        pending_ += text;
        fileSize_ += static_cast<std::int64_t>(text.size());
        lastChange_ = std::chrono::system_clock::now();
        if (pending_.size() >= kWriteBatchBytes) {
            flushLogRecords();
        }
    }
    if (completion) {
        completion(taken);
    }
}

bool KLGFileRemoteChannel::shouldSyncLogs() {
    std::optional<std::int64_t> size;
    std::optional<platform::Date> modified;
    struct stat info {};
    if (fd_ >= 0) {
        size = fileSize_;
        modified = platform::Date::fromTimeIntervalSince1970(
            std::chrono::duration<double>(lastChange_.time_since_epoch()).count());
    } else if (::stat(logFilePath().c_str(), &info) == 0) {
        size = static_cast<std::int64_t>(info.st_size);
        modified = platform::Date::fromTimeIntervalSince1970(static_cast<double>(info.st_mtim.tv_sec) +
                                                             static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
    }
    if (const auto owner = delegate(); owner && owner->shouldSyncLogWithServer()) {
        return true;
    }
    if (size && *size >= maxfilesize()) {
        return true;
    }
    if (!modified) {
        return false;
    }
    // The clock is read once per batch: the messages of one arrive together.
    if (!batchNow_) {
        batchNow_ = platform::Date::now();
    }
    return batchNow_->timeIntervalSince(*modified) > kMaxLogFileAge;
}

void KLGFileRemoteChannel::syncLogs() {
    setIsSyncing(true);
    if (const auto owner = delegate()) {
        owner->didStartedRemoteLogging();
    }
    pushLogsToRemoteWithCompletion([self = shared_from_this()](bool success, platform::ErrorPtr error) {
        // On the session's queue.
        if (const auto owner = self->delegate()) {
            if (success) {
                owner->didFinishRemoteLogging();
            } else {
                owner->didReceiveErrorInRemoteLoggig(
                    error ? *error : platform::Error::withDescription(platform::kURLErrorDomain, -1, "upload failed"));
            }
        }
        self->finishUpload(success);
    });
}

void KLGFileRemoteChannel::finishUpload(bool delivered) {
    // The deletion shares the file handle with the writes: it runs on their queue,
    // and the next upload may start only once it is done.
    const auto queue = channelQueue();
    auto finish = [self = shared_from_this(), delivered] {
        if (delivered) {
            self->deleteLogFile();
        }
        self->setIsSyncing(false);
    };
    if (queue) {
        queue->addOperation(std::move(finish));
    } else {
        finish();
    }
}

void KLGFileRemoteChannel::pushLogsToRemoteWithCompletion(UploadCompletion completion) {
    flushLogRecords();
    const auto logPath = logFilePath();
    const auto syncPath = syncFilePath();
    std::error_code error;
    // A sync file left by a failed upload is sent first; moving the log file
    // over it would lose its entries, so the log file then stays and grows.
    if (!std::filesystem::exists(syncPath, error)) {
        closeHandle();
        std::filesystem::rename(logPath, syncPath, error);
    }
    platform::DispatchQueue::main()->after(
        std::chrono::milliseconds(100), [self = shared_from_this(), completion = std::move(completion)] {
            self->postToRemoteServer(self->getContentOfFile(self->filename() + "_Sync"), completion);
        });
}

platform::URLRequest KLGFileRemoteChannel::uploadRequestForText(const std::string& text) {
    const auto owner = delegate();
    platform::URLRequest request(owner ? owner->requestURL() : std::nullopt,
                                 platform::URLRequestCachePolicy::useProtocolCachePolicy, kUploadTimeout);
    request.setValue("application/json", "Content-Type");
    request.setValue("application/json", "Accept");
    request.setHTTPMethod("POST");
    if (owner) {
        if (auto data = owner->requestDataForLogs(getLogStatementsFromString(text).value_or(std::vector<std::string>{}))) {
            request.setHTTPBody(std::move(*data));
        } else if (const auto body = owner->requestBodyForLog(text); !body.is_null()) {
            request.setHTTPBody(platform::toBytes(platform::json::dump(body)));
        }
        const auto headers = owner->requestHeaders();
        if (headers.is_object()) {
            for (const auto& [field, value] : headers.items()) {
                request.setValue(value.is_string() ? value.get<std::string>() : platform::json::dump(value), field);
            }
        }
    }
    return request;
}

void KLGFileRemoteChannel::postToRemoteServer(const std::string& text, UploadCompletion completion) {
    const platform::URLRequest request = uploadRequestForText(text);
    const std::string failingURL = request.url() ? request.url()->absoluteString() : std::string();
    auto task = session()->dataTaskWithRequest(
        request, [completion = std::move(completion), failingURL](std::optional<platform::Bytes>,
                                                                  platform::HTTPURLResponsePtr response,
                                                                  platform::ErrorPtr error) {
            if (error) {
                completion(false, std::move(error));
                return;
            }
            const std::int64_t status = response ? response->statusCode() : 0;
            if (status >= 200 && status < 300) {
                completion(true, nullptr);
                return;
            }
            // The server did not take the logs: keep them for the next upload.
            nlohmann::json info = {
                {platform::Error::kLocalizedDescriptionKey, "The server did not accept the logs."},
                {platform::kURLErrorFailingURLStringErrorKey, failingURL},
                {"statusCode", status},
            };
            completion(false, std::make_shared<const platform::Error>(
                                  platform::kURLErrorDomain,
                                  static_cast<std::int64_t>(platform::URLErrorCode::badServerResponse), std::move(info)));
        });
    task->resume();
}

std::optional<std::string> KLGFileRemoteChannel::getAvailableFile() const {
    std::error_code error;
    if (std::filesystem::exists(logFilePath(), error)) {
        return filename();
    }
    return std::nullopt;
}

std::filesystem::path KLGFileRemoteChannel::filepathForFileName(const std::string& name) const {
    const std::string file = platform::text::contains(name, ".log") ? name : name + ".log";
    return parentdirpath() / file;
}

bool KLGFileRemoteChannel::createNewFileWithFileName(const std::string& name) {
    // The file is made at the path the existence check looks at, so a name
    // holding ".log" does not get a second file, started afresh on every write.
    const auto path = filepathForFileName(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    flushLogRecords();
    closeHandle();
    adoptHandle(fd);
    return true;
}

bool KLGFileRemoteChannel::openLogFile() {
    if (fd_ >= 0) {
        return true;
    }
    const auto path = logFilePath();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return createNewFileWithFileName(filename());
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    adoptHandle(fd);
    return true;
}

void KLGFileRemoteChannel::adoptHandle(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    fd_ = fd;
    fdDevice_ = info.st_dev;
    fdInode_ = info.st_ino;
    fileSize_ = static_cast<std::int64_t>(info.st_size);
}

void KLGFileRemoteChannel::closeHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string KLGFileRemoteChannel::getContentOfFile(const std::string& fileName) const {
    const auto bytes = platform::readFile(filepathForFileName(fileName));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::optional<std::vector<std::string>> KLGFileRemoteChannel::getLogStatementsFromString(const std::string& text) const {
    if (text.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> entries;
    for (auto& piece : platform::text::components(text, logPrefix())) {
        if (!piece.empty()) {
            entries.push_back(std::move(piece));
        }
    }
    return entries;
}

void KLGFileRemoteChannel::deleteLogFile() {
    flushLogRecords();
    closeHandle();
    platform::removeFile(syncFilePath());
}

std::shared_ptr<platform::URLSession> KLGFileRemoteChannel::session() {
    std::lock_guard lock(mutex_);
    if (!urlSession_) {
        urlSession_ = platform::URLSession::sessionWithConfiguration(
            platform::URLSessionConfiguration::defaultSessionConfiguration(),
            std::make_shared<SessionDelegateProxy>(weak_from_this()), nullptr);
    }
    return urlSession_;
}

void KLGFileRemoteChannel::didBecomeInvalidWithError(platform::URLSession& session, platform::ErrorPtr error) {
    (void)error;
    std::lock_guard lock(mutex_);
    if (urlSession_.get() == &session) {
        urlSession_ = nullptr;
    }
}

std::string KLGFileRemoteChannel::logPrefix() const {
    std::lock_guard lock(mutex_);
    return logPrefix_;
}

void KLGFileRemoteChannel::setLogPrefix(std::string prefix) {
    std::lock_guard lock(mutex_);
    logPrefix_ = std::move(prefix);
}

std::shared_ptr<KLGRemoteChannelDelegate> KLGFileRemoteChannel::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void KLGFileRemoteChannel::setDelegate(const std::shared_ptr<KLGRemoteChannelDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<platform::URLSession> KLGFileRemoteChannel::urlSession() const {
    std::lock_guard lock(mutex_);
    return urlSession_;
}

void KLGFileRemoteChannel::setUrlSession(std::shared_ptr<platform::URLSession> session) {
    std::lock_guard lock(mutex_);
    urlSession_ = std::move(session);
}

std::filesystem::path KLGFileRemoteChannel::parentdirpath() const {
    std::lock_guard lock(mutex_);
    return parentdirpath_;
}

void KLGFileRemoteChannel::setParentdirpath(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    parentdirpath_ = std::move(path);
}

std::string KLGFileRemoteChannel::filename() const {
    std::lock_guard lock(mutex_);
    return filename_;
}

void KLGFileRemoteChannel::setFilename(std::string name) {
    std::lock_guard lock(mutex_);
    filename_ = std::move(name);
}

std::int64_t KLGFileRemoteChannel::maxfilesize() const {
    std::lock_guard lock(mutex_);
    return maxfilesize_;
}

void KLGFileRemoteChannel::setMaxfilesize(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    maxfilesize_ = bytes;
}

std::string KLGFileRemoteChannel::strLogmessege() const {
    std::lock_guard lock(mutex_);
    return strLogmessege_;
}

void KLGFileRemoteChannel::setStrLogmessege(std::string text) {
    std::lock_guard lock(mutex_);
    strLogmessege_ = std::move(text);
}

std::int64_t KLGFileRemoteChannel::logmsgsize() const {
    std::lock_guard lock(mutex_);
    return logmsgsize_;
}
