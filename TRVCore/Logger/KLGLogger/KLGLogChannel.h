// Where the logger's messages go. The logger publishes them from operations
// on the channel's queue, which runs one operation at a time, so publish()
// is never run twice at once and sees messages in hand-over order. It hands
// them over in batches (publishBatch()); by default a batch is published
// message by message and then flushLogRecords() is called.
//
// Thread-safety: the accessors may be called from any thread; publish(),
// publishBatch() and flushLogRecords() run on the channel's queue.
#pragma once

#include <memory>
#include <vector>

#include "TRVCore/Logger/KLGLogger/KLGLogBatch.h"
#include "TRVCore/Logger/KLGLogger/KLGLogDecorator.h"
#include "TRVCore/Logger/KLGLogger/KLGLogMessage.h"
#include "platform/foundation/OperationQueue.h"

class KLGLogChannel {
public:
    virtual ~KLGLogChannel() = default;

    // Writes one message. Reports nothing back: what a write failure means
    // is the channel's own business.
    virtual void publish(const std::shared_ptr<KLGLogMessage>& message) = 0;
    // Pushes out what publish() held back, if anything. Called on the
    // channel's queue after every batch.
    virtual void flushLogRecords() = 0;
    // Publishes every message of `batch` in order, then flushes. A channel
    // may override it to write the batch's texts without making messages.
    virtual void publishBatch(const KLGLogBatch& batch) {
        for (std::size_t index = 0; index < batch.size(); ++index) {
            publish(batch.message(index));
        }
        flushLogRecords();
    }

    virtual std::vector<std::shared_ptr<KLGLogDecorator>> decorators() const = 0;
    virtual void setDecorators(std::vector<std::shared_ptr<KLGLogDecorator>> decorators) = 0;
    // Another channel that receives every message after this one; owned.
    virtual std::shared_ptr<KLGLogChannel> targetChannel() const = 0;
    virtual void setTargetChannel(std::shared_ptr<KLGLogChannel> channel) = 0;
    virtual std::shared_ptr<platform::OperationQueue> channelQueue() const = 0;
    virtual void setChannelQueue(std::shared_ptr<platform::OperationQueue> queue) = 0;
};
