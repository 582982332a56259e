#include "TRVCore/Logger/KLGLoggerImpl/KLGBaseChannel.h"

#include <utility>

KLGBaseChannel::KLGBaseChannel() : channelQueue_(std::make_shared<platform::OperationQueue>("KLGChannelQueue")) {
    channelQueue_->setMaxConcurrentOperationCount(1);
}

void KLGBaseChannel::publish(const std::shared_ptr<KLGLogMessage>& message) { (void)message; }

void KLGBaseChannel::flushLogRecords() {}

std::shared_ptr<KLGLogMessage> KLGBaseChannel::applyMessageDecoration(
    const std::shared_ptr<KLGLogMessage>& message) const {
    const auto steps = decorators();
    if (steps.empty() || !message) {
        return message;
    }
    auto current = message->copy();
    for (const auto& decorator : steps) {
        if (!decorator) {
            continue;
        }
        platform::ErrorPtr error;
        auto result = decorator->decorateMessage(current, error);
        if (!error && result) {
            current = std::move(result);
        }
    }
    return current;
}

std::vector<std::shared_ptr<KLGLogDecorator>> KLGBaseChannel::decorators() const {
    std::lock_guard lock(mutex_);
    return decorators_;
}

void KLGBaseChannel::setDecorators(std::vector<std::shared_ptr<KLGLogDecorator>> decorators) {
    std::lock_guard lock(mutex_);
    decorators_ = std::move(decorators);
}

std::shared_ptr<KLGLogChannel> KLGBaseChannel::targetChannel() const {
    std::lock_guard lock(mutex_);
    return targetChannel_;
}

void KLGBaseChannel::setTargetChannel(std::shared_ptr<KLGLogChannel> channel) {
    std::lock_guard lock(mutex_);
    targetChannel_ = std::move(channel);
}

std::shared_ptr<platform::OperationQueue> KLGBaseChannel::channelQueue() const {
    std::lock_guard lock(mutex_);
    return channelQueue_;
}

void KLGBaseChannel::setChannelQueue(std::shared_ptr<platform::OperationQueue> queue) {
    std::lock_guard lock(mutex_);
    channelQueue_ = std::move(queue);
}
