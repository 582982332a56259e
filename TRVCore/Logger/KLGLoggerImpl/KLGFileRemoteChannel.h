// The channel that buffers log messages in a file of the app's sandbox and
// uploads the buffer. Every message is appended behind the prefix, with
// nothing between entries; a message longer than the cap (prefix included,
// in UTF-8 bytes) is dropped. After each write an upload starts, unless one
// is running, when the delegate asks for it, when the file has reached the
// cap, or when its last change lies more than kMaxLogFileAge seconds back
// (by the current clock). An upload moves the file aside to the sync file
// (kept as it is when a sync file is still there from an upload that
// failed) and, 0.1 s later on the main queue, POSTs its text as the
// delegate shapes it, with a 60-second timeout.
//
// Only a 2xx reply counts as delivered: the delegate's didFinishRemoteLogging()
// runs and the sync file is deleted. A reply by which the server refuses the
// logs for good (a 4xx other than 408 and 429) goes to
// didReceiveErrorInRemoteLoggig() with its status, and the sync file is
// deleted too: sending it again would be refused again and would hold back
// every later upload. Any other reply (5xx, 408, 429) and any transport
// error goes to didReceiveErrorInRemoteLoggig() and keeps the sync file, so
// the next upload sends it again.
//
// While a kept sync file waits, the log file goes on growing. Beyond
// kRetainedLogCaps times the cap its oldest entries are dropped, whole,
// until it holds at most kTrimmedLogCaps times the cap, so a server that
// stays away cannot fill the disk.
//
// Writes, the sync test, the rename and the deletion of the sync file run
// on the channel's queue, so the file handle is never used by two at once.
// publish() holds entries back until flushLogRecords(), which the logger
// calls after every batch (and the channel before every upload), so a burst
// of messages costs one write; the cap, the size and the age rules count
// held entries as written. Without decorators and a target channel,
// publishBatch() appends a batch's texts straight to that buffer, making no
// message objects.
// Made by create() only: uploads and the session hold the channel.
//
// Thread-safety: the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TRVCore/Logger/KLGLogger/KLGRemoteChannelDelegate.h"
#include "TRVCore/Logger/KLGLoggerImpl/KLGBaseChannel.h"
#include "platform/foundation/Guarded.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDelegate.h"

class KLGFileRemoteChannel : public KLGBaseChannel,
                             public platform::URLSessionDelegate,
                             public std::enable_shared_from_this<KLGFileRemoteChannel> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    static constexpr const char* defaultFileName = "KLGLogFile";
    static constexpr const char* kDefaultLogPrefix = "</>";
    static constexpr std::int64_t kDefaultMaxFileSize = 1048576;
    // Five days, in seconds.
    static constexpr double kMaxLogFileAge = 432000;
    static constexpr double kUploadTimeout = 60;
    // Held-back entries are written once they reach this many bytes.
    static constexpr std::size_t kWriteBatchBytes = 64 * 1024;
    // The log file kept beside a sync file is trimmed beyond this many caps,
    // down to kTrimmedLogCaps caps.
    static constexpr std::int64_t kRetainedLogCaps = 4;
    static constexpr std::int64_t kTrimmedLogCaps = 2;

    // True for a reply status by which the server refuses an upload for
    // good: a 4xx other than 408 (timeout) and 429 (too many requests).
    static bool isRefusedForGood(std::int64_t status);

    using UploadCompletion = std::function<void(bool success, platform::ErrorPtr error)>;

    // The file Documents/Logs/KLGLogFile.log, prefix "</>", a cap of 1 MiB.
    static std::shared_ptr<KLGFileRemoteChannel> create();
    // The defaults, then: a non-empty name replaces the file name, a cap
    // above 0 (in kilobytes) the cap, and a non-empty path (relative to the
    // sandbox, see createIntermediateDirectoriesFromPath) the folder.
    static std::shared_ptr<KLGFileRemoteChannel> create(const std::string& fileName, std::int64_t maxSizeOfFileKB,
                                                        const std::string& parentDirPath);
    explicit KLGFileRemoteChannel(ConstructorTag);
    ~KLGFileRemoteChannel() override;

    // Documents/Logs, created when missing; the Documents folder itself
    // when it cannot be.
    static std::filesystem::path defaultDirPath();

    // The absolute folder of a sandbox-relative path whose first component
    // is "Library", "Caches" or "Documents" (that component becomes the
    // app's folder of that kind), created when missing; the app's folder of
    // that kind when it cannot be created. Any other path gives defaultDirPath().
    static std::filesystem::path createIntermediateDirectoriesFromPath(const std::string& path);

    // Writes one message (on the channel's queue), then hands it, as this
    // channel received it, to the target channel when one is set.
    void publish(const std::shared_ptr<KLGLogMessage>& message) override;
    // As publish() of each message and then flushLogRecords().
    void publishBatch(const KLGLogBatch& batch) override;
    // Writes the held-back entries to the log file (on the channel's queue),
    // then flushes the target channel.
    void flushLogRecords() override;

    // Appends strLogmessege() to the log file, creating it when missing,
    // then starts an upload when shouldSyncLogs() says so and none runs.
    void writeLogToAppropriateFile();
    // Appends `text` to the open log file (held back until the next flush);
    // the completion gets whether it was taken.
    void logmessage(const std::string& text, const std::function<void(bool success)>& completion);
    // The sync test: the delegate asks for it, or the file reached the cap,
    // or its last change lies more than kMaxLogFileAge back.
    bool shouldSyncLogs();
    // One upload: isSyncing() from now until its completion.
    void syncLogs();
    // Moves the log file aside and posts the sync file 0.1 s later.
    void pushLogsToRemoteWithCompletion(UploadCompletion completion);
    // The upload of `text`: a POST to the delegate's URL with a 60-second
    // timeout, JSON content type and accept fields, the delegate's body
    // (requestDataForLogs(), else requestBodyForLog() as compact JSON, else
    // none) and the delegate's header fields over those. Call on the main queue.
    platform::URLRequest uploadRequestForText(const std::string& text);
    // The POST of `text`; success means a 2xx reply. Any other reply fails
    // with an error whose user info holds its "statusCode".
    void postToRemoteServer(const std::string& text, UploadCompletion completion);

    // filename() when the log file exists.
    std::optional<std::string> getAvailableFile() const;
    // `name` in the folder, with ".log" added unless it holds ".log" already.
    std::filesystem::path filepathForFileName(const std::string& name) const;
    std::filesystem::path logFilePath() const;
    std::filesystem::path syncFilePath() const;
    // Creates the empty file for `name` and opens the writing handle on it.
    bool createNewFileWithFileName(const std::string& name);
    // The text of the file for `fileName`; empty when it cannot be read.
    std::string getContentOfFile(const std::string& fileName) const;
    // The text split on the prefix, empty pieces removed; none for "".
    std::optional<std::vector<std::string>> getLogStatementsFromString(const std::string& text) const;
    // Closes the handle and removes the sync file (errors ignored).
    void deleteLogFile();

    // The upload session, made on first use with the default configuration.
    std::shared_ptr<platform::URLSession> session();
    void didBecomeInvalidWithError(platform::URLSession& session, platform::ErrorPtr error) override;

    std::string logPrefix() const;
    void setLogPrefix(std::string prefix);
    // Held weakly: the delegate outlives the channel (the SDK's is process-wide).
    std::shared_ptr<KLGRemoteChannelDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<KLGRemoteChannelDelegate>& delegate);
    bool isSyncing() const { return isSyncing_.load(); }
    void setIsSyncing(bool syncing) { isSyncing_.store(syncing); }
    std::shared_ptr<platform::URLSession> urlSession() const;
    void setUrlSession(std::shared_ptr<platform::URLSession> session);
    std::filesystem::path parentdirpath() const;
    void setParentdirpath(std::filesystem::path path);
    std::string filename() const;
    void setFilename(std::string name);
    std::int64_t maxfilesize() const;
    void setMaxfilesize(std::int64_t bytes);
    std::string strLogmessege() const;
    void setStrLogmessege(std::string text);
    std::int64_t logmsgsize() const;

private:
    // What the channel is set up with.
    struct Settings {
        std::string logPrefix = kDefaultLogPrefix;
        std::weak_ptr<KLGRemoteChannelDelegate> delegate;
        std::filesystem::path parentdirpath;
        std::string filename = defaultFileName;
        std::int64_t maxfilesize = kDefaultMaxFileSize;
    };
    // The settings a write goes by, read together.
    struct WriteSettings {
        std::string prefix;
        std::int64_t cap = 0;
        std::shared_ptr<KLGRemoteChannelDelegate> owner;
    };
    // The last message written, prefix included, and its size.
    struct LastMessage {
        std::string text;
        std::int64_t size = 0;
    };

    WriteSettings writeSettings() const;
    // The folder and name of the log file, read together.
    std::pair<std::filesystem::path, std::string> fileLocation() const;
    // REQUIRES: on the channel's queue. Opens the log file for appending when
    // the handle is not open on it; creates it when missing.
    bool openLogFile();
    // writeLogToAppropriateFile() of `line`.
    void writeLine(const std::string& line);
    // Writes prefix + text as one entry unless it exceeds `cap`, then starts
    // an upload when the sync test (with `owner` and `cap`) says so and none
    // runs. REQUIRES: on the channel's queue.
    void writeEntry(std::string_view prefix, std::string_view text, std::int64_t cap,
                    const std::shared_ptr<KLGRemoteChannelDelegate>& owner, std::chrono::system_clock::time_point when);
    // Adds prefix + text to the held-back entries. REQUIRES: the handle is open.
    void appendEntry(std::string_view prefix, std::string_view text, std::chrono::system_clock::time_point when);
    // Keeps prefix + text as the last message and its size.
    void remember(std::string_view prefix, std::string_view text);
    bool shouldSync(const std::shared_ptr<KLGRemoteChannelDelegate>& owner, std::int64_t cap);
    // Drops the oldest entries of a log file grown beyond kRetainedLogCaps caps.
    void trimRetainedLog();
    void adoptHandle(int fd);
    void closeHandle();
    void finishUpload(bool dropSyncFile);

    platform::Guarded<Settings> settings_;
    platform::Guarded<LastMessage> lastMessage_;
    platform::Guarded<std::shared_ptr<platform::URLSession>> urlSession_;
    std::atomic<bool> isSyncing_{false};

    // Channel queue only.
    int fd_ = -1;
    std::uint64_t fdDevice_ = 0;
    std::uint64_t fdInode_ = 0;
    std::string pending_;        // entries not yet written
    std::int64_t fileSize_ = 0;  // the log file's size, held entries included
    std::chrono::system_clock::time_point lastChange_;
    std::optional<platform::Date> batchNow_;  // the clock as read for this batch
    // What is known of the log file's entries, for trimming it: a head
    // written before the channel opened the file, whose entries it cannot
    // tell apart, then the size of each entry written since, oldest first.
    std::uint64_t indexedDevice_ = 0;
    std::uint64_t indexedInode_ = 0;
    std::int64_t unindexedHead_ = 0;
    std::deque<std::uint32_t> entrySizes_;  // the held-back entries' included
    std::size_t pendingEntries_ = 0;        // entries in pending_
};
