// The front of the logger that the SDK uses. Its shared instance lets every
// level through the shared Logger and installs the remote file channel:
// Library/Logs/RemoteLogs.log, a cap of 3072 bytes, uploads shaped by the
// SDK's delegate.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <memory>
#include <string>

#include "TRVCore/Logger/KLGLogger/KLGRemoteChannelDelegate.h"
#include "TRVCore/Logger/KLGLoggerImpl/KLGFileRemoteChannel.h"
#include "platform/foundation/Guarded.h"

inline constexpr const char* kTRVRemoteLogFileName = "RemoteLogs";
inline constexpr std::int64_t kTRVRemoteLogMaxSizeKB = 3;
inline constexpr const char* kTRVRemoteLogFolder = "Library/Logs";

class TRVLogger {
public:
    // Made once; its creation sets the shared Logger's level to all.
    static TRVLogger& sharedLogger();

    TRVLogger();
    TRVLogger(const TRVLogger&) = delete;
    TRVLogger& operator=(const TRVLogger&) = delete;

    // Makes the remote file channel ("RemoteLogs", 3 KB, "Library/Logs") with
    // `delegate` (held weakly: it must stay alive elsewhere) and `prefix`,
    // keeps it, and makes it the shared Logger's only channel.
    void setupFileRemoteChannelWithLogPrefix(std::string prefix,
                                             const std::shared_ptr<KLGRemoteChannelDelegate>& delegate);

    std::shared_ptr<KLGFileRemoteChannel> fileRemoteChannel() const;
    void setFileRemoteChannel(std::shared_ptr<KLGFileRemoteChannel> channel);

private:
    platform::Guarded<std::shared_ptr<KLGFileRemoteChannel>> fileRemoteChannel_;
};
