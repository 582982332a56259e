/*
 * Gives channels their shared plumbing: a serial queue made at construction, and guarded slots for
 * decorators, target channel and queue. A subclass's publish() passes its message through
 * applyMessageDecoration() and writes the result. Getters answer a copy of what the slot holds, so
 * a caller works on with what it read even when another thread replaces it.
 */
#include "TRVCore/Logger/KLGLoggerImpl/KLGBaseChannel.h"

#include <utility>

namespace {

std::shared_ptr<platform::OperationQueue> makeChannelQueue() {
    auto queue = std::make_shared<platform::OperationQueue>("KLGChannelQueue");
    queue->setMaxConcurrentOperationCount(1);
    return queue;
}

}  // namespace

KLGBaseChannel::KLGBaseChannel() : channelQueue_(makeChannelQueue()) {}

void KLGBaseChannel::publish(const std::shared_ptr<KLGLogMessage>& message) { (void)message; }

void KLGBaseChannel::flushLogRecords() {}

std::shared_ptr<KLGLogMessage> KLGBaseChannel::applyMessageDecoration(
    const std::shared_ptr<KLGLogMessage>& message) const {
    // The list is copied once, so a setDecorators() call during the run takes effect from the next
    // message on.
    const auto steps = decorators();
    if (steps.empty() || !message) {
        return message;
    }
    auto current = message->copy();
    for (const auto& decorator : steps) {
        if (!decorator) {
            continue;
        }
        // Each step starts with a fresh null error, which decorateMessage() requires; an error
        // left from one step would also discard the result of the next.
        platform::ErrorPtr error;
        auto result = decorator->decorateMessage(current, error);
        if (!error && result) {
            current = std::move(result);
        }
    }
    return current;
}

std::vector<std::shared_ptr<KLGLogDecorator>> KLGBaseChannel::decorators() const { return decorators_.get(); }

void KLGBaseChannel::setDecorators(std::vector<std::shared_ptr<KLGLogDecorator>> decorators) {
    decorators_.set(std::move(decorators));
}

std::shared_ptr<KLGLogChannel> KLGBaseChannel::targetChannel() const { return targetChannel_.get(); }

void KLGBaseChannel::setTargetChannel(std::shared_ptr<KLGLogChannel> channel) {
    targetChannel_.set(std::move(channel));
}

std::shared_ptr<platform::OperationQueue> KLGBaseChannel::channelQueue() const { return channelQueue_.get(); }

void KLGBaseChannel::setChannelQueue(std::shared_ptr<platform::OperationQueue> queue) {
    channelQueue_.set(std::move(queue));
}
