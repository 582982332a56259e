/*
 * Keeps log records as fixed-size entries whose strings are offsets into one byte buffer, with
 * messages made elsewhere in a side list. Offsets stay valid when the buffer grows and
 * reallocates, but a view from text() does not survive a later add() or clear().
 */
#include "TRVCore/Logger/KLGLogger/KLGLogBatch.h"

#include <utility>

void KLGLogBatch::add(std::string_view text, KLGLogLevel level, const std::optional<std::string>& context,
                      const char* file, const char* function, std::int32_t line, const std::optional<std::string>& tag,
                      platform::Date timestamp) {
    Entry entry;
    entry.level = level;
    entry.file = file;
    entry.function = function;
    entry.line = line;
    entry.timestamp = timestamp;
    entry.text = append(text, true);
    entry.context = append(context ? std::string_view(*context) : std::string_view(), context.has_value());
    entry.tag = append(tag ? std::string_view(*tag) : std::string_view(), tag.has_value());
    entries_.push_back(entry);
}

void KLGLogBatch::add(std::shared_ptr<KLGLogMessage> message) {
    Entry entry;
    // Taken before the push, so the first message gets 0 and -1 stays free to mark a text.
    entry.ready = static_cast<std::int64_t>(ready_.size());
    ready_.push_back(std::move(message));
    entries_.push_back(entry);
}

const std::shared_ptr<KLGLogMessage>& KLGLogBatch::readyMessage(std::size_t index) const {
    static const std::shared_ptr<KLGLogMessage> none;
    // The index is not checked; it must be below size().
    const auto& entry = entries_[index];
    return entry.ready >= 0 ? ready_[static_cast<std::size_t>(entry.ready)] : none;
}

std::string_view KLGLogBatch::text(std::size_t index) const {
    const auto& span = entries_[index].text;
    return std::string_view(bytes_).substr(span.offset, span.length);
}

std::shared_ptr<KLGLogMessage> KLGLogBatch::message(std::size_t index) const {
    if (const auto& ready = readyMessage(index)) {
        return ready;
    }
    const auto& entry = entries_[index];
    // Built anew on each call, so asking twice for the same text gives two separate objects.
    return std::make_shared<KLGLogMessage>(std::string(text(index)), entry.level, optionalText(entry.context),
                                           entry.file, entry.function, entry.line, optionalText(entry.tag),
                                           entry.timestamp);
}

void KLGLogBatch::clear() {
    bytes_.clear();
    entries_.clear();
    ready_.clear();
}

std::size_t KLGLogBatch::capacity() const {
    return bytes_.capacity() + entries_.capacity() * sizeof(Entry) +
           ready_.capacity() * sizeof(std::shared_ptr<KLGLogMessage>);
}

// With 10 bytes stored, "abc" gets offset 10 and length 3. `present` tells a missing context or
// tag from an empty one, as both have length 0.
KLGLogBatch::Span KLGLogBatch::append(std::string_view text, bool present) {
    Span span;
    span.offset = bytes_.size();
    span.length = text.size();
    span.present = present;
    bytes_.append(text);
    return span;
}

std::optional<std::string> KLGLogBatch::optionalText(const Span& span) const {
    if (!span.present) {
        return std::nullopt;
    }
    return bytes_.substr(span.offset, span.length);
}
