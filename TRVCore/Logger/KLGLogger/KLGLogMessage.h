// One message on its way through the logger: the text, its level, where it
// was logged from and when. Channels share one message object; a channel or
// decorator that reads or changes several fields at once holds lock() (a
// recursive lock, so a decorator may take it again inside a channel's).
//
// Thread-safety: every accessor may be called from any thread; each takes
// the message's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "TRVCore/Logger/KLGLogger/KLGLogLevel.h"
#include "platform/foundation/Date.h"

class KLGLogMessage {
public:
    // Text only: level 0, no file, function, context, tag or timestamp.
    explicit KLGLogMessage(std::string logMessage);
    // Every field. `fileName` and `functionName` are kept as given, not
    // copied: callers pass string constants (__FILE__, __func__) or null.
    // Without `timeStamp` the message is stamped with the current time.
    KLGLogMessage(std::string logMessage, KLGLogLevel level, std::optional<std::string> context, const char* fileName,
                  const char* functionName, std::int32_t lineNumber, std::optional<std::string> tag,
                  std::optional<platform::Date> timeStamp, nlohmann::json additionalData = nullptr);

    KLGLogMessage(const KLGLogMessage&) = delete;
    KLGLogMessage& operator=(const KLGLogMessage&) = delete;

    // A new message with the same fields.
    std::shared_ptr<KLGLogMessage> copy() const;

    std::recursive_mutex& lock() const { return mutex_; }

    const char* fileName() const { return fileName_; }
    const char* functionName() const { return functionName_; }
    std::int32_t lineNumber() const { return lineNumber_; }

    std::string logMessage() const;
    void setLogMessage(std::string text);
    KLGLogLevel logLevel() const;
    void setLogLevel(KLGLogLevel level);
    std::optional<std::string> logContext() const;
    void setLogContext(std::optional<std::string> context);
    std::optional<platform::Date> timeStamp() const;
    void setTimeStamp(std::optional<platform::Date> timeStamp);
    std::optional<std::string> tagName() const;
    void setTagName(std::optional<std::string> tag);
    // Null when there is none.
    nlohmann::json additionalData() const;
    void setAdditionalData(nlohmann::json data);

private:
    // A copy of `field`, and its replacement, under the message's lock (the
    // one lock() hands out, so a holder of lock() sees no change between
    // reads). A replaced value is released after the lock.
    template <typename T>
    T read(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <typename T>
    void write(T& field, T value) {
        std::lock_guard lock(mutex_);
        std::swap(field, value);
    }

    mutable std::recursive_mutex mutex_;
    const char* const fileName_;
    const char* const functionName_;
    const std::int32_t lineNumber_;
    std::string logMessage_;
    KLGLogLevel logLevel_;
    std::optional<std::string> logContext_;
    std::optional<platform::Date> timeStamp_;
    std::optional<std::string> tagName_;
    nlohmann::json additionalData_;
};
