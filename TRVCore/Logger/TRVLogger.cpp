/*
 * Configures the shared Logger for the SDK by opening its level filter and installing one file
 * channel, which it also keeps for later access.
 */
#include "TRVCore/Logger/TRVLogger.h"

#include <utility>

#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

TRVLogger& TRVLogger::sharedLogger() {
    // Never destroyed, like the logger it configures.
    static auto* shared = new TRVLogger();
    return *shared;
}

TRVLogger::TRVLogger() { Logger::sharedManager()->setLevel(KLGLogLevel::all); }

// Delegate and prefix are set before setChannels(), so the channel is configured when its first
// batch arrives. A second call replaces the channel; batches already queued still go to the old
// one.
void TRVLogger::setupFileRemoteChannelWithLogPrefix(std::string prefix,
                                                    const std::shared_ptr<KLGRemoteChannelDelegate>& delegate) {
    auto channel = KLGFileRemoteChannel::create(kTRVRemoteLogFileName, kTRVRemoteLogMaxSizeKB, kTRVRemoteLogFolder);
    channel->setDelegate(delegate);
    channel->setLogPrefix(std::move(prefix));
    setFileRemoteChannel(channel);
    Logger::sharedManager()->setChannels({channel});
}

std::shared_ptr<KLGFileRemoteChannel> TRVLogger::fileRemoteChannel() const { return fileRemoteChannel_.get(); }

void TRVLogger::setFileRemoteChannel(std::shared_ptr<KLGFileRemoteChannel> channel) {
    fileRemoteChannel_.set(std::move(channel));
}
