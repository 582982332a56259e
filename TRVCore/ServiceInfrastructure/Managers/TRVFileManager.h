// The app sandbox's standard folders, sub-folder creation, an atomic save
// that excludes the file from backup, and a conditional download that
// fetches a remote file only when its ETag changed since the last download.
//
// The last ETag of a target is kept in a record file in Caches named after
// the target with the extension "log" ("config.json" -> "config.log"), so
// two targets with the same base name share one record.
//
// Thread-safety: every function may be called from any thread. Download
// callbacks run on the HTTP client's queues: the HEAD's outcome and a
// transport failure on its delegate queue, a finished download (file and
// record written) on the global default-priority queue.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

inline constexpr const char* kCoreFileDownloadLogExtension = "log";
inline constexpr const char* kCoreFileDownloadHeaderTag = "Etag";
inline constexpr const char* TRVNetworkingOperationProcessingFailureError =
    "Internal error. Please contact developer support.";

class TRVFileManager {
public:
    TRVFileManager() = delete;

    using Headers = std::map<std::string, std::string>;
    using SuccessBlock = std::function<void(bool success)>;
    using FailureBlock = std::function<void(const platform::Error& error)>;
    using HeadersBlock = std::function<void(const Headers& headers)>;

    // The sandbox folders, as file URLs and as paths.
    static platform::URL documentsDirectoryURLPath();
    static std::string documentsDirectoryStringPath();
    static platform::URL libraryDirectoryURLPath();
    static std::string libraryDirectoryStringPath();
    // Made first when missing.
    static platform::URL applicationSupportDirectoryURLPath();
    static std::string applicationSupportDirectoryStringPath();
    static platform::URL cachesDirectoryURLPath();
    static std::string cachesDirectoryStringPath();

    // Each makes a folder with its missing parents and answers the error, or
    // nothing on success (an existing folder is no error). Relative paths
    // leading outside their folder are refused.
    static std::optional<platform::Error> checkApplicationSupportDirectoryExist();
    static std::optional<platform::Error> createApplicationSupportSubdirectory(const std::string& relativePath);
    static std::optional<platform::Error> createCachesSubdirectory(const std::string& relativePath);
    static std::optional<platform::Error> createLibrarySubdirectory(const std::string& relativePath);

    // Writes the text or bytes to `location` atomically and marks the file
    // as excluded from backup; answers the error of setting the mark (which
    // also fails when the write did), or nothing.
    static std::optional<platform::Error> save(std::string_view text, const std::string& location);
    static std::optional<platform::Error> save(const platform::Bytes& data, const std::string& location);

    // The path of the ETag record of `targetURL`.
    static std::string logFileURLWithFileName(const platform::URL& targetURL);

    // The conditional download: a HEAD (with `headers`) and, unless its
    // "Etag" equals the record and the target exists, a GET writing the
    // target and the record. `success` always receives true. Failures are
    // error 10005 of TRVErrorDomain: without a URL (default reason, nothing
    // sent), or when the GET fails (the failure's message): transport, file
    // write, or a status outside 200-299 (target and record left as they
    // were). A failed HEAD is not reported; the GET decides.
    static void fileWithURL(const std::optional<platform::URL>& url, const platform::URL& targetURL,
                            const std::optional<Headers>& headers, SuccessBlock success, FailureBlock failure);
    // One HEAD; `success` receives the reply's header fields.
    static void checkForFileUpdate(const platform::URL& url, const std::optional<Headers>& headers,
                                   HeadersBlock success, FailureBlock failure);
    // One GET writing the target and, when the reply has one, the ETag record.
    static void downloadFileWithURL(const platform::URL& url, const platform::URL& tragetURL,
                                    const std::optional<Headers>& headers, SuccessBlock success, FailureBlock failure);
};
