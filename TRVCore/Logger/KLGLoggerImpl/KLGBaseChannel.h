// The base of the logger's channels: a queue that runs one operation at a
// time, the decorators, and an optional target channel that gets every
// message after this one. publish() and flushLogRecords() do nothing here;
// subclasses write.
//
// Thread-safety: the accessors may be called from any thread.
#pragma once

#include <memory>
#include <vector>

#include "TRVCore/Logger/KLGLogger/KLGLogChannel.h"
#include "platform/foundation/Guarded.h"

class KLGBaseChannel : public KLGLogChannel {
public:
    // Makes the channel's queue (at most one operation at a time).
    KLGBaseChannel();
    KLGBaseChannel(const KLGBaseChannel&) = delete;
    KLGBaseChannel& operator=(const KLGBaseChannel&) = delete;

    void publish(const std::shared_ptr<KLGLogMessage>& message) override;
    void flushLogRecords() override;

    // Runs the message through every decorator in order; a decorator that
    // reports an error or answers none leaves the message as it was before
    // it. With decorators, they work on a copy, so the caller's message,
    // which other channels share, keeps its text. Without, answers `message`.
    std::shared_ptr<KLGLogMessage> applyMessageDecoration(const std::shared_ptr<KLGLogMessage>& message) const;

    std::vector<std::shared_ptr<KLGLogDecorator>> decorators() const override;
    void setDecorators(std::vector<std::shared_ptr<KLGLogDecorator>> decorators) override;
    std::shared_ptr<KLGLogChannel> targetChannel() const override;
    void setTargetChannel(std::shared_ptr<KLGLogChannel> channel) override;
    std::shared_ptr<platform::OperationQueue> channelQueue() const override;
    void setChannelQueue(std::shared_ptr<platform::OperationQueue> queue) override;

private:
    platform::Guarded<std::shared_ptr<KLGLogChannel>> targetChannel_;
    platform::Guarded<std::shared_ptr<platform::OperationQueue>> channelQueue_;
    platform::Guarded<std::vector<std::shared_ptr<KLGLogDecorator>>> decorators_;
};
