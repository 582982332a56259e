// Messages on their way from the logger to a channel, in hand-over order.
// A logged text travels as bytes in the batch's one buffer plus a fixed-size
// entry, and becomes a KLGLogMessage only when a channel asks for one; a
// message made elsewhere (Logger::queueLogMessage) travels as it is.
//
// The logger reuses batches: clear() keeps the buffers' capacity, so a
// batch that has carried a burst once takes the next one without
// allocating, and its storage is never handed to another thread to free.
//
// Thread-safety: none of its own. The logger fills a batch under its
// hand-over lock and shares it read-only with the channels afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TRVCore/Logger/KLGLogger/KLGLogLevel.h"
#include "TRVCore/Logger/KLGLogger/KLGLogMessage.h"
#include "platform/foundation/Date.h"

class KLGLogBatch {
public:
    KLGLogBatch() = default;
    KLGLogBatch(const KLGLogBatch&) = delete;
    KLGLogBatch& operator=(const KLGLogBatch&) = delete;

    // Adds a text with the fields of its message; `file` and `function` are
    // kept as given (string constants or null).
    void add(std::string_view text, KLGLogLevel level, const std::optional<std::string>& context, const char* file,
             const char* function, std::int32_t line, const std::optional<std::string>& tag, platform::Date timestamp);
    // Adds a message made elsewhere; it is handed on as this very object.
    void add(std::shared_ptr<KLGLogMessage> message);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The made-elsewhere message at `index`, or null for a logged text.
    const std::shared_ptr<KLGLogMessage>& readyMessage(std::size_t index) const;
    // The logged text at `index`. REQUIRES: readyMessage(index) is null.
    std::string_view text(std::size_t index) const;
    // The message at `index`: the made-elsewhere one, or a new message with
    // the logged text and its fields.
    std::shared_ptr<KLGLogMessage> message(std::size_t index) const;

    // Empties the batch and keeps its buffers.
    void clear();
    // The bytes the batch's buffers hold on to.
    std::size_t capacity() const;

private:
    struct Span {
        std::size_t offset = 0;
        std::size_t length = 0;
        bool present = false;
    };
    struct Entry {
        std::int64_t ready = -1;  // index into ready_, or -1 for a text
        KLGLogLevel level{};
        const char* file = nullptr;
        const char* function = nullptr;
        std::int32_t line = 0;
        platform::Date timestamp;
        Span text;
        Span context;
        Span tag;
    };

    Span append(std::string_view text, bool present);
    std::optional<std::string> optionalText(const Span& span) const;

    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<KLGLogMessage>> ready_;
};
