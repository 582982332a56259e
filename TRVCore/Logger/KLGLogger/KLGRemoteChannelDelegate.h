// What the remote file channel asks of its owner: where and how to upload
// the buffered log, whether to upload now, and who hears how uploads end.
//
// Thread-safety: shouldSyncLogWithServer() and didStartedRemoteLogging() are
// called on the channel's queue; requestURL(), requestHeaders() and the body
// operations on the main queue; didFinishRemoteLogging() and
// didReceiveErrorInRemoteLoggig() on the URL session's queue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class KLGRemoteChannelDelegate {
public:
    virtual ~KLGRemoteChannelDelegate() = default;

    // Extra header fields of the upload as a JSON object of strings; they
    // replace fields of the same name. Null for none.
    virtual nlohmann::json requestHeaders() = 0;
    // The upload address; nothing makes the upload fail.
    virtual std::optional<platform::URL> requestURL() = 0;
    // An upload begins.
    virtual void didStartedRemoteLogging() {}
    // The server accepted an upload (a 2xx reply); the sync file is deleted
    // right after.
    virtual void didFinishRemoteLogging() = 0;
    // An upload failed: a transport error, or a reply that was not 2xx (its
    // status is the error's user-info "statusCode"). The sync file is kept
    // and sent again by the next upload, unless the server refused it for
    // good (a 4xx other than 408 and 429): then it is deleted.
    virtual void didReceiveErrorInRemoteLoggig(const platform::Error& error) = 0;
    // True to upload after the current write.
    virtual bool shouldSyncLogWithServer() = 0;

    // Never called by the channel.
    virtual std::optional<platform::Bytes> requestDataForLog(const std::string& log) {
        (void)log;
        return std::nullopt;
    }
    // The upload body made from the entries of the sync file (its text split
    // on the prefix, empty pieces removed). Nothing means "not answered":
    // the body then comes from requestBodyForLog().
    virtual std::optional<platform::Bytes> requestDataForLogs(const std::vector<std::string>& logs) {
        (void)logs;
        return std::nullopt;
    }
    // A JSON value, sent compact, made from the whole text of the sync file.
    // Null means "not answered": the upload then has no body.
    virtual nlohmann::json requestBodyForLog(const std::string& log) {
        (void)log;
        return nullptr;
    }
};
