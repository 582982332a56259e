/*
 * Appends log entries to a file and from time to time uploads that file to a server. Entries
 * gather in memory and reach the file at the end of a batch or once enough have piled up. For an
 * upload the log file is renamed to a sync file, which is posted and then deleted if the server
 * took it or refused it for good; otherwise it stays for the next attempt. The file handle, sizes
 * and held entries are used without a lock, so writing, flushing and deleting must run one at a
 * time, on the channel's queue. The settings, the last message and the session are guarded
 * separately.
 */
#include "TRVCore/Logger/KLGLoggerImpl/KLGFileRemoteChannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
        // The lock either keeps the channel alive for the length of the call or fails because it
        // is gone, and then nobody is told.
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
    // create_directories() answers false when it made nothing, which is also the case if the
    // folder appeared after the check above; the second test accepts that folder. Errors go into
    // the error code instead of being thrown.
    if (std::filesystem::create_directories(folder, error) || std::filesystem::is_directory(folder, error)) {
        return folder;
    }
    return fallback;
}

// `name` in `folder`, with ".log" added unless it holds ".log" already.
std::filesystem::path fileIn(const std::filesystem::path& folder, const std::string& name) {
    // "app" becomes "app.log" and "app_Sync" becomes "app_Sync.log", while "app.log_Sync" stays as
    // it is because it holds ".log" already.
    return folder / (platform::text::contains(name, ".log") ? name : name + ".log");
}

bool writeAll(int fd, std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write() may take only part of the text, so the loop goes on from where it stopped. An
        // interrupted call is tried again; any other failure ends the loop with whatever was
        // written still in the file.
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

// The channel must be owned by a shared pointer, since uploads keep it alive through
// shared_from_this() and the session refers to it weakly.
std::shared_ptr<KLGFileRemoteChannel> KLGFileRemoteChannel::create() {
    auto channel = std::make_shared<KLGFileRemoteChannel>(ConstructorTag{});
    channel->setParentdirpath(defaultDirPath());
    return channel;
}

// An empty name, a size of 0 or less and an empty folder each leave the default in place.
std::shared_ptr<KLGFileRemoteChannel> KLGFileRemoteChannel::create(const std::string& fileName,
                                                                   std::int64_t maxSizeOfFileKB,
                                                                   const std::string& parentDirPath) {
    auto channel = create();
    if (!fileName.empty()) {
        channel->setFilename(fileName);
    }
    if (maxSizeOfFileKB > 0) {
        // The parameter is in KB and the setting in bytes: 512 becomes 524288.
        channel->setMaxfilesize(maxSizeOfFileKB * 1024);
    }
    if (!parentDirPath.empty()) {
        channel->setParentdirpath(createIntermediateDirectoriesFromPath(parentDirPath));
    }
    return channel;
}

KLGFileRemoteChannel::KLGFileRemoteChannel(ConstructorTag) {}

KLGFileRemoteChannel::~KLGFileRemoteChannel() {
    // The held entries have to be written while the handle is still open. A running upload holds
    // the channel strongly, so the destructor cannot start before that upload's completion has
    // been let go.
    flushLogRecords();
    closeHandle();
    if (const auto session = urlSession_.get()) {
        session->finishTasksAndInvalidate();
    }
}

std::filesystem::path KLGFileRemoteChannel::defaultDirPath() {
    const auto documents = platform::Sandbox::documents();
    return ensureFolder(documents / "Logs", documents);
}

// The first component must be "Library", "Caches" or "Documents"; with anything else the whole
// path is ignored and the default folder used. "Library/Foo/Bar" becomes Foo/Bar inside the app's
// library folder, or that library folder itself if the subfolders cannot be made.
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
        // Empty components, as between two slashes in a row, are left out.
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
            const auto settings = writeSettings();
            const std::string text = decorated->logMessage();
            // Remembered before the attempt to write, so strLogmessege() also tells of a message
            // that is then dropped for its length or because the file cannot be opened.
            remember(settings.prefix, text);
            writeEntry(settings.prefix, text, settings.cap, settings.owner, std::chrono::system_clock::now());
        } catch (const std::exception&) {
            // A message that cannot be written is dropped; later ones go on.
        }
    }
    if (const auto target = targetChannel()) {
        // The target gets the original message, without this channel's decoration, and gets it
        // even when writing here failed.
        target->publish(message);
    }
}

// The short way, without a message copy per decorator run, applies only when there is neither a
// target nor a decorator; otherwise the base class handles the batch.
void KLGFileRemoteChannel::publishBatch(const KLGLogBatch& batch) {
    if (targetChannel() || !decorators().empty()) {
        KLGBaseChannel::publishBatch(batch);
        return;
    }
    // The settings and the clock are read once for the batch, whose messages
    // arrive together; each text goes from the batch to the held-back entries.
    const auto [prefix, cap, owner] = writeSettings();
    const auto now = std::chrono::system_clock::now();
    std::string readyText;
    for (std::size_t index = 0; index < batch.size(); ++index) {
        try {
            std::string_view text;
            // A ready message answers its text by value, so readyText, declared outside the loop,
            // keeps it alive while the view is in use. Other texts are viewed directly in the
            // batch.
            if (const auto& ready = batch.readyMessage(index)) {
                readyText = ready->logMessage();
                text = readyText;
            } else {
                text = batch.text(index);
            }
            // Each call would overwrite the one before, so remembering the last message of the
            // batch is enough.
            if (index + 1 == batch.size()) {
                remember(prefix, text);
            }
            writeEntry(prefix, text, cap, owner, now);
        } catch (const std::exception&) {
            // As in publish(): this message is dropped, later ones go on.
        }
    }
    // Ends the batch: what is still held goes to the file, and the clock value kept for the sync
    // test is forgotten.
    flushLogRecords();
}

// The size counts the bytes of prefix and text together, the same sum that writeEntry() compares
// with the cap.
void KLGFileRemoteChannel::remember(std::string_view prefix, std::string_view text) {
    lastMessage_.with([prefix, text](LastMessage& last) {
        last.size = static_cast<std::int64_t>(prefix.size() + text.size());
        last.text.assign(prefix).append(text);
    });
}

void KLGFileRemoteChannel::writeEntry(std::string_view prefix, std::string_view text, std::int64_t cap,
                                      const std::shared_ptr<KLGRemoteChannelDelegate>& owner,
                                      std::chrono::system_clock::time_point when) {
    // An entry of exactly the cap still passes: with a cap of 1024, a prefix of 4 and a text of
    // 1020 bytes are written, a text of 1021 is not.
    if (static_cast<std::int64_t>(prefix.size() + text.size()) > cap) {
        return;  // longer than the cap: not written, and no upload is considered
    }
    if (!openLogFile()) {
        return;  // not writable: dropped, and no upload is considered
    }
    appendEntry(prefix, text, when);
    // The sync test asks the delegate first, whether or not an upload runs.
    if (shouldSync(owner, cap) && !isSyncing()) {
        syncLogs();
    }
}

void KLGFileRemoteChannel::flushLogRecords() {
    // The next sync test reads the clock afresh.
    batchNow_.reset();
    if (!pending_.empty()) {
        // The file may have been moved or removed behind the channel's back:
        // the entries then go to a log file at the expected place.
        struct stat info {};
        const auto path = logFilePath();
        // Device and inode together tell whether the path still leads to the open file. Without
        // this check, entries would go on into a file that was renamed or deleted.
        if (::stat(path.c_str(), &info) != 0 || info.st_dev != fdDevice_ || info.st_ino != fdInode_) {
            // The held entries must be out of pending_ before openLogFile(), which may create the
            // file and then calls flushLogRecords() again; finding them still there, it would
            // start the same search anew.
            std::string held = std::move(pending_);
            pending_.clear();
            // The sizes at the end of the list belong to the held entries. The list may have been
            // cleared since they were added, so the count is limited to what is there.
            const std::size_t heldCount = std::min(pendingEntries_, entrySizes_.size());
            std::vector<std::uint32_t> heldSizes(entrySizes_.end() - static_cast<std::ptrdiff_t>(heldCount),
                                                 entrySizes_.end());
            entrySizes_.resize(entrySizes_.size() - heldCount);
            pendingEntries_ = 0;
            closeHandle();
            if (!openLogFile()) {
                return;  // not writable: the held entries are dropped
            }
            // Opening the file set the size to what is on disk, which lacks the held entries; with
            // an empty new file and 300 held bytes it becomes 300.
            fileSize_ += static_cast<std::int64_t>(held.size());
            pending_ = std::move(held);
            entrySizes_.insert(entrySizes_.end(), heldSizes.begin(), heldSizes.end());
        }
        if (!writeAll(fd_, pending_) && ::fstat(fd_, &info) == 0) {
            // A failed write leaves the file's size unknown: read it again,
            // and with it what is known of its entries.
            fileSize_ = static_cast<std::int64_t>(info.st_size);
            unindexedHead_ = fileSize_;
            entrySizes_.clear();
        }
        // Cleared after a failed write as well: entries are not tried a second time.
        pending_.clear();
        pendingEntries_ = 0;
        // Trimming reads the log back from disk, so it comes only after the held entries have been
        // written.
        trimRetainedLog();
    }
    if (const auto target = targetChannel()) {
        target->flushLogRecords();
    }
}

// Cuts the log back once it has outgrown its limit, as happens when a waiting sync file keeps the
// log from being moved away. The limit for starting and the size aimed at are separate multiples
// of the cap. If a step fails before the rename, the old file and its handle stay in use.
void KLGFileRemoteChannel::trimRetainedLog() {
    const std::int64_t cap = maxfilesize();
    if (fd_ < 0 || cap <= 0 || fileSize_ <= kRetainedLogCaps * cap) {
        return;
    }
    // Whole entries go, oldest first; the head the channel cannot tell
    // apart goes first and whole.
    std::int64_t drop = unindexedHead_;
    std::size_t dropped = 0;
    // With 1000 bytes aimed at, a file of 1500, a head of 200 and entries starting 100, 250: the
    // drop grows from 200 to 300 to 550, and the loop stops at 950 bytes left with two entries
    // dropped.
    while (fileSize_ - drop > kTrimmedLogCaps * cap && dropped < entrySizes_.size()) {
        drop += entrySizes_[dropped++];
    }
    const auto path = logFilePath();
    const auto bytes = platform::readFile(path);
    if (!bytes) {
        return;
    }
    // If the size on disk differs from the one kept, somebody else changed the file and the entry
    // sizes no longer tell where entries begin.
    const bool indexed = static_cast<std::int64_t>(bytes->size()) == fileSize_;
    // The file may be shorter than expected; the limit keeps the view inside the bytes read.
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(drop), bytes->size());
    const std::string_view kept(reinterpret_cast<const char*>(bytes->data()) + from, bytes->size() - from);
    // The shortened file replaces the log file in one step.
    auto trimmedPath = path;
    trimmedPath += ".trim";
    // This descriptor later becomes the log handle, hence append mode. Truncating clears whatever
    // an earlier attempt left under this name.
    const int fd = ::open(trimmedPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (!writeAll(fd, kept) || ::rename(trimmedPath.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(trimmedPath.c_str());
        return;
    }
    closeHandle();
    struct stat info {};
    ::fstat(fd, &info);
    // Recorded before adoptHandle(), which would otherwise see an unfamiliar file and throw away
    // the entry sizes kept just below.
    indexedDevice_ = info.st_dev;
    indexedInode_ = info.st_ino;
    if (indexed) {
        // The dropped head and entries are gone, so the remaining sizes add up to the new file's
        // size, as adoptHandle() checks.
        entrySizes_.erase(entrySizes_.begin(), entrySizes_.begin() + static_cast<std::ptrdiff_t>(dropped));
        unindexedHead_ = 0;
    } else {
        entrySizes_.clear();
        // Where entries begin is not known here, so everything kept counts as one head, which goes
        // first at the next trim.
        unindexedHead_ = static_cast<std::int64_t>(kept.size());
    }
    adoptHandle(fd);
}

// The remembered text already holds the prefix, so it is written without adding one.
void KLGFileRemoteChannel::writeLogToAppropriateFile() { writeLine(strLogmessege()); }

// Unlike writeEntry(), this does not compare the line with the cap. The callback runs before
// logmessage() returns, so capturing `this` is enough.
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
    // No file is opened here: without an open handle the text is not taken and the completion
    // hears false. True means the entry was accepted, not that it is on disk yet.
    const bool taken = fd_ >= 0;
    if (taken) {
        appendEntry({}, text, std::chrono::system_clock::now());
    }
    if (completion) {
        completion(taken);
    }
}

void KLGFileRemoteChannel::appendEntry(std::string_view prefix, std::string_view text,
                                       std::chrono::system_clock::time_point when) {
    // Entries are held back until the batch ends (flushLogRecords()) or a
    // good amount has gathered; the size and time of the file are kept as
    // if each had been written at once.
    const auto size = prefix.size() + text.size();
    pending_.append(prefix).append(text);
    // The size, the list of entry sizes and the pending count move together; flushLogRecords() and
    // trimRetainedLog() rely on them to find where entries begin.
    fileSize_ += static_cast<std::int64_t>(size);
    entrySizes_.push_back(static_cast<std::uint32_t>(size));
    ++pendingEntries_;
    lastChange_ = when;
    if (pending_.size() >= kWriteBatchBytes) {
        flushLogRecords();
    }
}

bool KLGFileRemoteChannel::shouldSyncLogs() {
    const auto settings = writeSettings();
    return shouldSync(settings.owner, settings.cap);
}

// An upload is due if the delegate wants one, if the file has reached the cap, or if its last
// change is older than the age limit. A file of exactly the cap counts as full: 4096 bytes with a
// cap of 4096 answer true.
bool KLGFileRemoteChannel::shouldSync(const std::shared_ptr<KLGRemoteChannelDelegate>& owner, std::int64_t cap) {
    std::optional<std::int64_t> size;
    std::optional<platform::Date> modified;
    struct stat info {};
    if (fd_ >= 0) {
        // With an open handle the kept values are used, because they include entries still in
        // memory, which the file system knows nothing of.
        size = fileSize_;
        modified = platform::Date::fromTimeIntervalSince1970(
            std::chrono::duration<double>(lastChange_.time_since_epoch()).count());
    } else if (::stat(logFilePath().c_str(), &info) == 0) {
        size = static_cast<std::int64_t>(info.st_size);
        modified = platform::Date::fromTimeIntervalSince1970(static_cast<double>(info.st_mtim.tv_sec) +
                                                             static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
    }
    if (owner && owner->shouldSyncLogWithServer()) {
        return true;
    }
    if (size && *size >= cap) {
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
    // Set before anything else, since the callers start an upload only while this is false. It
    // stays set until finishUpload() has dealt with the sync file.
    setIsSyncing(true);
    if (const auto owner = delegate()) {
        owner->didStartedRemoteLogging();
    }
    pushLogsToRemoteWithCompletion([self = shared_from_this()](bool success, platform::ErrorPtr error) {
        // On the session's queue.
        const bool refused = !success && error && isRefusedForGood(error->userInfo().value("statusCode", 0));
        if (const auto owner = self->delegate()) {
            if (success) {
                owner->didFinishRemoteLogging();
            } else {
                owner->didReceiveErrorInRemoteLoggig(
                    error ? *error : platform::Error::withDescription(platform::kURLErrorDomain, -1, "upload failed"));
            }
        }
        // Logs the server refuses for good are dropped: sent again they
        // would be refused again, and every later upload would wait behind them.
        self->finishUpload(success || refused);
    });
}

// 400 and 413 answer true; 408, 429, 503 and 0 answer false, so those logs are sent again.
bool KLGFileRemoteChannel::isRefusedForGood(std::int64_t status) {
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

void KLGFileRemoteChannel::finishUpload(bool dropSyncFile) {
    // The deletion shares the file handle with the writes: it runs on their queue,
    // and the next upload may start only once it is done.
    const auto queue = channelQueue();
    auto finish = [self = shared_from_this(), dropSyncFile] {
        if (dropSyncFile) {
            self->deleteLogFile();
        }
        self->setIsSyncing(false);
    };
    // Without a queue the work runs at once on the calling thread.
    if (queue) {
        queue->addOperation(std::move(finish));
    } else {
        finish();
    }
}

void KLGFileRemoteChannel::pushLogsToRemoteWithCompletion(UploadCompletion completion) {
    // Entries still in memory belong to this upload, so they must be in the log file before it is
    // renamed.
    flushLogRecords();
    const auto logPath = logFilePath();
    const auto syncPath = syncFilePath();
    std::error_code error;
    // A sync file left by a failed upload is sent first; moving the log file
    // over it would lose its entries, so the log file then stays and grows.
    if (!std::filesystem::exists(syncPath, error)) {
        // After the rename an open handle would still write into the sync file; closed, the next
        // entry makes a new log file at the usual path.
        closeHandle();
        std::filesystem::rename(logPath, syncPath, error);
    }
    platform::DispatchQueue::main()->after(
        std::chrono::milliseconds(100), [self = shared_from_this(), completion = std::move(completion)] {
            // The name gets the same ending as in syncFilePath(), so both lead to one file. The
            // text is read only now, when the block runs on the main queue.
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
        // The entries are offered first, as an empty list if the sync file is empty or cannot be
        // read. Only when the delegate gives no data for them is it asked for a JSON body made
        // from the whole text.
        if (auto data =
                owner->requestDataForLogs(getLogStatementsFromString(text).value_or(std::vector<std::string>{}))) {
            request.setHTTPBody(std::move(*data));
        } else if (const auto body = owner->requestBodyForLog(text); !body.is_null()) {
            request.setHTTPBody(platform::toBytes(platform::json::dump(body)));
        }
        // Applied after the defaults above, so the delegate can replace even the content type. A
        // value that is not a string is sent as its JSON text, the number 5 as "5".
        const auto headers = owner->requestHeaders();
        if (headers.is_object()) {
            for (const auto& [field, value] : headers.items()) {
                request.setValue(value.is_string() ? value.get<std::string>() : platform::json::dump(value), field);
            }
        }
    }
    return request;
}

// Calls the completion with true only for a reply from 200 to 299. A transport error is passed on
// as it came; any other reply becomes an error carrying its status.
void KLGFileRemoteChannel::postToRemoteServer(const std::string& text, UploadCompletion completion) {
    const platform::URLRequest request = uploadRequestForText(text);
    const std::string failingURL = request.url() ? request.url()->absoluteString() : std::string();
    auto task = session()->dataTaskWithRequest(
        request, [completion = std::move(completion), failingURL](
                     std::optional<platform::Bytes>, platform::HTTPURLResponsePtr response, platform::ErrorPtr error) {
            if (error) {
                completion(false, std::move(error));
                return;
            }
            // A missing response counts as status 0, which is neither success nor a refusal for
            // good.
            const std::int64_t status = response ? response->statusCode() : 0;
            if (status >= 200 && status < 300) {
                completion(true, nullptr);
                return;
            }
            // The server did not take the logs; the status tells whether it
            // may later (see syncLogs()).
            nlohmann::json info = {
                {platform::Error::kLocalizedDescriptionKey, "The server did not accept the logs."},
                {platform::kURLErrorFailingURLStringErrorKey, failingURL},
                {"statusCode", status},
            };
            completion(false,
                       std::make_shared<const platform::Error>(
                           platform::kURLErrorDomain,
                           static_cast<std::int64_t>(platform::URLErrorCode::badServerResponse), std::move(info)));
        });
    task->resume();
}

std::optional<std::string> KLGFileRemoteChannel::getAvailableFile() const {
    std::error_code error;
    if (std::filesystem::exists(logFilePath(), error)) {
        // Answers the configured name, not the path, so an ending added by fileIn() is not part of
        // it.
        return filename();
    }
    return std::nullopt;
}

std::filesystem::path KLGFileRemoteChannel::filepathForFileName(const std::string& name) const {
    return fileIn(parentdirpath(), name);
}

std::filesystem::path KLGFileRemoteChannel::logFilePath() const {
    // Folder and name come from a single read of the settings, so a path never mixes an old folder
    // with a new name.
    const auto [folder, name] = fileLocation();
    return fileIn(folder, name);
}

// For the name "app" this is "app_Sync.log", for "app.log" it is "app.log_Sync", both beside the
// log file.
std::filesystem::path KLGFileRemoteChannel::syncFilePath() const {
    const auto [folder, name] = fileLocation();
    return fileIn(folder, name + "_Sync");
}

bool KLGFileRemoteChannel::createNewFileWithFileName(const std::string& name) {
    // The file is made at the path the existence check looks at, so a name
    // holding ".log" does not get a second file, started afresh on every write.
    const auto path = filepathForFileName(name);
    // A file that exists already is kept and appended to, since it is not truncated. Opening comes
    // first so that a failure leaves the current handle as it was.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Entries held for the previous file are written before its handle is closed.
    flushLogRecords();
    closeHandle();
    adoptHandle(fd);
    return true;
}

// A handle already open is taken without looking at the path again; flushLogRecords() does that
// check before it writes.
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

// Takes ownership of the descriptor, which closeHandle() later closes. An earlier handle must be
// closed first, since it is simply overwritten here.
void KLGFileRemoteChannel::adoptHandle(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    fd_ = fd;
    fdDevice_ = info.st_dev;
    fdInode_ = info.st_ino;
    fileSize_ = static_cast<std::int64_t>(info.st_size);
    // The entries known are those of this very file only while nobody else
    // has written to it.
    std::int64_t known = unindexedHead_;
    for (const auto size : entrySizes_) {
        known += size;
    }
    // With a head of 200 and entries of 100 and 50, the known size is 350. The same file at 350
    // bytes keeps its entry list; at 400 bytes, or with another inode, its whole content becomes
    // the head.
    if (info.st_dev != indexedDevice_ || info.st_ino != indexedInode_ || known != fileSize_) {
        indexedDevice_ = info.st_dev;
        indexedInode_ = info.st_ino;
        unindexedHead_ = fileSize_;
        entrySizes_.clear();
    }
}

// Does not write held entries, so callers flush or set them aside first. The value -1 marks that
// no file is open, and a second call does nothing.
void KLGFileRemoteChannel::closeHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// An unreadable file and an empty one both give the empty text.
std::string KLGFileRemoteChannel::getContentOfFile(const std::string& fileName) const {
    const auto bytes = platform::readFile(filepathForFileName(fileName));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::optional<std::vector<std::string>> KLGFileRemoteChannel::getLogStatementsFromString(
    const std::string& text) const {
    if (text.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> entries;
    // Each entry starts with the prefix, so with the prefix "# " the text "# one# two" splits into
    // an empty piece, "one" and "two", and the empty one is left out. A prefix inside a message's
    // own text splits it too.
    for (auto& piece : platform::text::components(text, logPrefix())) {
        if (!piece.empty()) {
            entries.push_back(std::move(piece));
        }
    }
    return entries;
}

// Removes the sync file; the log file stays, with the held entries written to it, and the next
// entry opens it again.
void KLGFileRemoteChannel::deleteLogFile() {
    flushLogRecords();
    closeHandle();
    platform::removeFile(syncFilePath());
}

std::shared_ptr<platform::URLSession> KLGFileRemoteChannel::session() {
    // Looking and creating happen under one lock, so two threads asking at once get the same
    // session.
    return urlSession_.with([this](std::shared_ptr<platform::URLSession>& current) {
        if (!current) {
            current = platform::URLSession::sessionWithConfiguration(
                platform::URLSessionConfiguration::defaultSessionConfiguration(),
                std::make_shared<SessionDelegateProxy>(weak_from_this()), nullptr);
        }
        return current;
    });
}

void KLGFileRemoteChannel::didBecomeInvalidWithError(platform::URLSession& session, platform::ErrorPtr error) {
    (void)error;
    // The dropped session is released here, outside the lock.
    const auto dropped = urlSession_.with([&session](std::shared_ptr<platform::URLSession>& current) {
        // Only the session that became invalid is dropped; one put in its place meanwhile stays.
        // The next session() call then makes a new one.
        return current.get() == &session ? std::exchange(current, nullptr) : nullptr;
    });
}

// Prefix, cap and delegate are read together, so an entry is written with settings of one moment.
// The delegate is held strongly from here on and may be null.
KLGFileRemoteChannel::WriteSettings KLGFileRemoteChannel::writeSettings() const {
    return settings_.with([](const Settings& settings) {
        return WriteSettings{settings.logPrefix, settings.maxfilesize, settings.delegate.lock()};
    });
}

std::pair<std::filesystem::path, std::string> KLGFileRemoteChannel::fileLocation() const {
    return settings_.with(
        [](const Settings& settings) { return std::pair(settings.parentdirpath, settings.filename); });
}

std::string KLGFileRemoteChannel::logPrefix() const { return settings_.get(&Settings::logPrefix); }

void KLGFileRemoteChannel::setLogPrefix(std::string prefix) { settings_.set(&Settings::logPrefix, std::move(prefix)); }

std::shared_ptr<KLGRemoteChannelDelegate> KLGFileRemoteChannel::delegate() const {
    // The delegate is stored weakly, so the channel does not keep its owner alive; once the owner
    // is gone this answers null.
    return settings_.get(&Settings::delegate).lock();
}

void KLGFileRemoteChannel::setDelegate(const std::shared_ptr<KLGRemoteChannelDelegate>& delegate) {
    settings_.set(&Settings::delegate, delegate);
}

std::shared_ptr<platform::URLSession> KLGFileRemoteChannel::urlSession() const { return urlSession_.get(); }

// The session replaced here is not invalidated, only let go.
void KLGFileRemoteChannel::setUrlSession(std::shared_ptr<platform::URLSession> session) {
    urlSession_.set(std::move(session));
}

std::filesystem::path KLGFileRemoteChannel::parentdirpath() const { return settings_.get(&Settings::parentdirpath); }

void KLGFileRemoteChannel::setParentdirpath(std::filesystem::path path) {
    // An open handle is not touched: the next flush with held entries finds that the new path does
    // not lead to the open file and moves on to the new place.
    settings_.set(&Settings::parentdirpath, std::move(path));
}

std::string KLGFileRemoteChannel::filename() const { return settings_.get(&Settings::filename); }

void KLGFileRemoteChannel::setFilename(std::string name) { settings_.set(&Settings::filename, std::move(name)); }

std::int64_t KLGFileRemoteChannel::maxfilesize() const { return settings_.get(&Settings::maxfilesize); }

// Counted in bytes, unlike the KB taken by create().
void KLGFileRemoteChannel::setMaxfilesize(std::int64_t bytes) { settings_.set(&Settings::maxfilesize, bytes); }

std::string KLGFileRemoteChannel::strLogmessege() const { return lastMessage_.get(&LastMessage::text); }

// Changes the text alone; logmsgsize() keeps telling the size of the last message remembered.
void KLGFileRemoteChannel::setStrLogmessege(std::string text) { lastMessage_.set(&LastMessage::text, std::move(text)); }

std::int64_t KLGFileRemoteChannel::logmsgsize() const { return lastMessage_.get(&LastMessage::size); }
