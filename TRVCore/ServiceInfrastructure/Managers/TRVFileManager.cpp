/*
 * Finds the app's standard folders, creates subfolders in them, saves files marked as excluded
 * from backup, and fetches remote files only when they have changed. A fetch first asks for the
 * headers, compares their tag with a record kept in the caches folder, and then either reports the
 * existing copy or downloads and writes a new record. Nothing is held in memory between calls: the
 * record and the target file on disk are the whole state. The folder and save methods return an
 * error or nothing for success, while the network methods answer through callbacks, which may be
 * empty.
 */
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceRequest.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"

namespace {

// The platform's file-system errors.
constexpr const char* kFileErrorDomain = "NSCocoaErrorDomain";
constexpr std::int64_t kFileWriteUnknownError = 512;
constexpr std::int64_t kFileWriteInvalidFileNameError = 514;
constexpr std::int32_t kDownloadOperationType = 1;

platform::Error fileError(std::int64_t code, const std::string& description) {
    return platform::Error::withDescription(kFileErrorDomain, code, description);
}

// Creates `relativePath` and any missing parents under `base`; an empty path stands for `base`
// itself. Normalising first leaves ".." only at the front, where one look finds it: "a/../b"
// becomes "b" and is accepted, while "a/../../b" becomes "../b" and is refused. An absolute path
// is refused because joining it would replace `base` altogether.
std::optional<platform::Error> createFolder(const std::filesystem::path& base, const std::string& relativePath) {
    const std::filesystem::path relative = std::filesystem::path(relativePath).lexically_normal();
    if (relative.is_absolute() || (!relative.empty() && *relative.begin() == "..")) {
        return fileError(kFileWriteInvalidFileNameError, "The folder name \"" + relativePath + "\" is not valid.");
    }
    std::error_code error;
    const std::filesystem::path folder = base / relative;
    std::filesystem::create_directories(folder, error);
    // An error counts only when no folder is there afterwards, so a folder that exists by now,
    // perhaps made by another thread, is a success.
    if (error && !std::filesystem::is_directory(folder)) {
        return fileError(kFileWriteUnknownError,
                         "The folder \"" + folder.filename().string() + "\" couldn't be created: " + error.message());
    }
    return std::nullopt;
}

std::optional<platform::Error> markExcluded(const std::string& location) {
    if (!platform::setExcludedFromBackup(location, true)) {
        return fileError(kFileWriteUnknownError, "The file \"" + std::filesystem::path(location).filename().string() +
                                                     "\" couldn't be marked as excluded from backup.");
    }
    return std::nullopt;
}

// The download's error: 10005 with the service error's message, or the
// default reason.
platform::Error downloadError(const std::optional<std::string>& message) {
    // A missing and an empty message both give the default reason, so the caller never gets an
    // error with a blank description.
    return TRVUtils::errorObjectWithCode(
        kTRVErrorCodeFileDownloadFailed,
        message && !message->empty() ? *message : TRVNetworkingOperationProcessingFailureError);
}

// A plain request for the remote URL's path, and a manager for its origin.
// The origin keeps the port: dropping it would send the request elsewhere.
std::shared_ptr<TRVServiceManager> managerFor(const platform::URL& url,
                                              const std::optional<TRVFileManager::Headers>& headers,
                                              const std::optional<platform::URL>& target) {
    auto request = std::make_shared<TRVServiceRequest>();
    request->setRelativeURL(url.parts().path);
    request->setRequestHeaders(headers.value_or(TRVFileManager::Headers{}));
    // Null for a header request, which writes no file; a download needs it as the place to write
    // to.
    request->setTargetURL(target);
    auto manager = std::make_shared<TRVServiceManager>(url.origin());
    manager->setServiceRequest(std::move(request));
    return manager;
}

// The error_code overload turns a missing file or an unreadable folder into false instead of an
// exception. A folder at that path is not a file and gives false too.
bool fileExists(const platform::URL& url) {
    std::error_code error;
    return std::filesystem::is_regular_file(url.filePath(), error);
}

}  // namespace

platform::URL TRVFileManager::documentsDirectoryURLPath() {
    return platform::URL::fileURL(platform::Sandbox::documents());
}

std::string TRVFileManager::documentsDirectoryStringPath() { return platform::Sandbox::documents().string(); }

platform::URL TRVFileManager::libraryDirectoryURLPath() { return platform::URL::fileURL(platform::Sandbox::library()); }

std::string TRVFileManager::libraryDirectoryStringPath() { return platform::Sandbox::library().string(); }

platform::URL TRVFileManager::applicationSupportDirectoryURLPath() {
    // Makes the folder on demand. The path is returned whatever the outcome; a caller that needs
    // the error calls checkApplicationSupportDirectoryExist() itself.
    checkApplicationSupportDirectoryExist();
    return platform::URL::fileURL(platform::Sandbox::applicationSupport());
}

std::string TRVFileManager::applicationSupportDirectoryStringPath() {
    checkApplicationSupportDirectoryExist();
    return platform::Sandbox::applicationSupport().string();
}

platform::URL TRVFileManager::cachesDirectoryURLPath() { return platform::URL::fileURL(platform::Sandbox::caches()); }

std::string TRVFileManager::cachesDirectoryStringPath() { return platform::Sandbox::caches().string(); }

std::optional<platform::Error> TRVFileManager::checkApplicationSupportDirectoryExist() {
    // The empty relative path makes createFolder() work on the base folder itself; one that
    // already exists is a success.
    return createFolder(platform::Sandbox::applicationSupport(), "");
}

std::optional<platform::Error> TRVFileManager::createApplicationSupportSubdirectory(const std::string& relativePath) {
    // An error of the base folder is returned before the subfolder's name is even looked at.
    if (auto error = checkApplicationSupportDirectoryExist()) {
        return error;
    }
    return createFolder(platform::Sandbox::applicationSupport(), relativePath);
}

std::optional<platform::Error> TRVFileManager::createCachesSubdirectory(const std::string& relativePath) {
    return createFolder(platform::Sandbox::caches(), relativePath);
}

std::optional<platform::Error> TRVFileManager::createLibrarySubdirectory(const std::string& relativePath) {
    std::error_code error;
    if (std::filesystem::exists(platform::Sandbox::library() / relativePath, error)) {
        return std::nullopt;
    }
    return createFolder(platform::Sandbox::library(), relativePath);
}

std::optional<platform::Error> TRVFileManager::save(std::string_view text, const std::string& location) {
    platform::writeFileAtomically(location, text);
    // Marking comes after the write because an atomic write puts a new file in place, and a mark
    // set on the earlier file would go with it.
    return markExcluded(location);
}

std::optional<platform::Error> TRVFileManager::save(const platform::Bytes& data, const std::string& location) {
    platform::writeFileAtomically(location, data);
    return markExcluded(location);
}

// The record's path for a target: the target's last name with its extension replaced, directly in
// the caches folder. A target ".../docs/report.pdf" gives "report" plus the log extension.
// fileWithURL() reads the record and downloadFileWithURL() writes it through this one method; if
// the two differed, no record would be found and every call would download again.
std::string TRVFileManager::logFileURLWithFileName(const platform::URL& targetURL) {
    std::filesystem::path name(targetURL.lastPathComponent());
    name.replace_extension(kCoreFileDownloadLogExtension);
    return cachesDirectoryStringPath() + "/" + name.string();
}

// Reports success at once when the local copy is current, and downloads it otherwise. A null `url`
// fails immediately on the caller's thread, before any request.
void TRVFileManager::fileWithURL(const std::optional<platform::URL>& url, const platform::URL& targetURL,
                                 const std::optional<Headers>& headers, SuccessBlock success, FailureBlock failure) {
    if (!url) {
        if (failure) {
            failure(downloadError(std::nullopt));
        }
        return;
    }
    const platform::URL remote = *url;
    // Captures everything by value, since it runs from a reply that may arrive after this method
    // has returned and the caller's references are gone.
    auto download = [remote, targetURL, headers, success, failure] {
        downloadFileWithURL(remote, targetURL, headers, success, failure);
    };
    // A failed header request is not reported: its handler starts the download too, and `failure`
    // then hears only of the download's own error.
    checkForFileUpdate(
        remote, headers,
        [targetURL, success, download](const Headers& replyHeaders) {
            const auto record = platform::readFile(logFileURLWithFileName(targetURL));
            const auto tag = replyHeaders.find(kCoreFileDownloadHeaderTag);
            // The copy is current only if a record exists, the reply has a tag, the two are equal
            // as text and the target is still there. With "v1" in both record and reply nothing is
            // fetched; if the target was deleted meanwhile, the equal tags don't count and it is
            // downloaded again.
            if (record && tag != replyHeaders.end() && platform::toString(*record) == tag->second &&
                fileExists(targetURL)) {
                if (success) {
                    // The same value as after a download, so the caller can't tell a kept copy
                    // from a fresh one.
                    success(true);
                }
                return;
            }
            download();
        },
        [download](const platform::Error&) { download(); });
}

// Sends a HEAD request and hands over the reply's headers. It compares nothing itself; deciding
// whether the file changed is left to the callback, as in fileWithURL().
void TRVFileManager::checkForFileUpdate(const platform::URL& url, const std::optional<Headers>& headers,
                                        HeadersBlock success, FailureBlock failure) {
    managerFor(url, headers, std::nullopt)
        ->performOperation(
            kDownloadOperationType, TRVCRUDOption::Head,
            [success](const std::shared_ptr<TRVServiceResponse>& response) {
                if (success) {
                    success(response->headers);
                }
            },
            [failure](const TRVServiceError& error) {
                if (failure) {
                    failure(downloadError(error.message));
                }
            });
}

// Downloads without looking at the record, so calling it directly forces a fresh copy. The record
// is still updated, and a later fileWithURL() for the same target can use it.
void TRVFileManager::downloadFileWithURL(const platform::URL& url, const platform::URL& tragetURL,
                                         const std::optional<Headers>& headers, SuccessBlock success,
                                         FailureBlock failure) {
    managerFor(url, headers, tragetURL)
        ->performOperation(
            kDownloadOperationType, TRVCRUDOption::Download,
            [tragetURL, success](const std::shared_ptr<TRVServiceResponse>& response) {
                const auto tag = response->headers.find(kCoreFileDownloadHeaderTag);
                // A reply without the tag writes no record. After a first download of that kind,
                // fileWithURL() finds nothing to compare and downloads again.
                if (tag != response->headers.end()) {
                    // Written only once the download has succeeded, so a failed one can't leave a
                    // new tag beside an old file. The result is not passed on: a missing record
                    // costs another download later but doesn't make this one fail.
                    save(tag->second, logFileURLWithFileName(tragetURL));
                }
                if (success) {
                    success(true);
                }
            },
            [failure](const TRVServiceError& error) {
                if (failure) {
                    failure(downloadError(error.message));
                }
            });
}
