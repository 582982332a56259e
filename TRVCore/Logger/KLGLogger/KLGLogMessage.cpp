/*
 * Holds one log message whose source location is fixed at construction, while its text, level,
 * context, time, tag and extra data can change later. Each of those accessors goes through read()
 * or write(), which take the message's own lock for a single field. copy() takes the same lock
 * once for all fields, so the new message shows the state of one moment.
 */
#include "TRVCore/Logger/KLGLogger/KLGLogMessage.h"

#include <utility>

// The level 0 set here equals none of the named levels, and the members left out of the list start
// empty, the extra data as JSON null.
KLGLogMessage::KLGLogMessage(std::string logMessage)
    : fileName_(nullptr),
      functionName_(nullptr),
      lineNumber_(0),
      logMessage_(std::move(logMessage)),
      logLevel_(static_cast<KLGLogLevel>(0)) {}

KLGLogMessage::KLGLogMessage(std::string logMessage, KLGLogLevel level, std::optional<std::string> context,
                             const char* fileName, const char* functionName, std::int32_t lineNumber,
                             std::optional<std::string> tag, std::optional<platform::Date> timeStamp,
                             nlohmann::json additionalData)
    : fileName_(fileName),
      functionName_(functionName),
      lineNumber_(lineNumber),
      logMessage_(std::move(logMessage)),
      logLevel_(level),
      logContext_(std::move(context)),
      timeStamp_(timeStamp ? *timeStamp : platform::Date::now()),
      tagName_(std::move(tag)),
      additionalData_(std::move(additionalData)) {}

std::shared_ptr<KLGLogMessage> KLGLogMessage::copy() const {
    // The members are read directly under one lock; separate accessor calls would let another
    // thread change a field in between. A caller already holding lock() may call this, since the
    // mutex is recursive.
    std::lock_guard lock(mutex_);
    // The constructor stamps a message without a time with the current one, so a missing time has
    // to be put back afterwards.
    auto message = std::make_shared<KLGLogMessage>(logMessage_, logLevel_, logContext_, fileName_, functionName_,
                                                   lineNumber_, tagName_, timeStamp_, additionalData_);
    message->timeStamp_ = timeStamp_;  // keep "none" as none
    return message;
}

std::string KLGLogMessage::logMessage() const { return read(logMessage_); }

void KLGLogMessage::setLogMessage(std::string text) { write(logMessage_, std::move(text)); }

KLGLogLevel KLGLogMessage::logLevel() const { return read(logLevel_); }

void KLGLogMessage::setLogLevel(KLGLogLevel level) { write(logLevel_, level); }

std::optional<std::string> KLGLogMessage::logContext() const { return read(logContext_); }

void KLGLogMessage::setLogContext(std::optional<std::string> context) { write(logContext_, std::move(context)); }

std::optional<platform::Date> KLGLogMessage::timeStamp() const { return read(timeStamp_); }

void KLGLogMessage::setTimeStamp(std::optional<platform::Date> timeStamp) { write(timeStamp_, timeStamp); }

std::optional<std::string> KLGLogMessage::tagName() const { return read(tagName_); }

void KLGLogMessage::setTagName(std::optional<std::string> tag) { write(tagName_, std::move(tag)); }

nlohmann::json KLGLogMessage::additionalData() const { return read(additionalData_); }

void KLGLogMessage::setAdditionalData(nlohmann::json data) { write(additionalData_, std::move(data)); }
