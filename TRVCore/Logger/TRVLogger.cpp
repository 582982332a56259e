#include "TRVCore/Logger/TRVLogger.h"

#include <utility>

#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

TRVLogger& TRVLogger::sharedLogger() {
    // Never destroyed, like the logger it configures.
    static auto* shared = new TRVLogger();
    return *shared;
}

TRVLogger::TRVLogger() { Logger::sharedManager()->setLevel(KLGLogLevel::all); }

void TRVLogger::setupFileRemoteChannelWithLogPrefix(std::string prefix,
                                                    const std::shared_ptr<KLGRemoteChannelDelegate>& delegate) {
    auto channel = KLGFileRemoteChannel::create(kTRVRemoteLogFileName, kTRVRemoteLogMaxSizeKB, kTRVRemoteLogFolder);
    channel->setDelegate(delegate);
    channel->setLogPrefix(std::move(prefix));
    setFileRemoteChannel(channel);
    Logger::sharedManager()->setChannels({channel});
}

std::shared_ptr<KLGFileRemoteChannel> TRVLogger::fileRemoteChannel() const {
    std::lock_guard lock(mutex_);
    return fileRemoteChannel_;
}

void TRVLogger::setFileRemoteChannel(std::shared_ptr<KLGFileRemoteChannel> channel) {
    std::lock_guard lock(mutex_);
    fileRemoteChannel_ = std::move(channel);
}
