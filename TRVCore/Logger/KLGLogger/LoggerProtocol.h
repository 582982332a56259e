// The logger's public face: per-level entries, the main entry taking a
// format and its arguments, and the logger's settings.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TRVCore/Logger/KLGLogger/KLGLogChannel.h"
#include "TRVCore/Logger/KLGLogger/KLGLogLevel.h"
#include "TRVCore/Logger/KLGLogger/LogObfuscator.h"
#include "platform/foundation/Date.h"

class LoggerProtocol {
public:
    virtual ~LoggerProtocol() = default;

    // Log `message` as it stands (not as a format) at verbose, info, debug,
    // error, warning or crash level, when the logger is enabled.
    virtual void verboseWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                                std::optional<std::string> message) = 0;
    virtual void infoWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                             std::optional<std::string> message) = 0;
    virtual void debugWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                              std::optional<std::string> message) = 0;
    virtual void errorWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                              std::optional<std::string> message) = 0;
    virtual void warningWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                                std::optional<std::string> message) = 0;
    virtual void crashWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                              std::optional<std::string> message) = 0;

    // The main entry. `format` is filled with `args` by the printf-free
    // placeholder filler ("%@" takes the next argument), so an argument's
    // own "%" signs are written as they are. A message whose level does not
    // pass, or without format, is dropped. Without `timestamp` the message
    // is stamped now. May block while 1000 messages wait to be handed on.
    virtual void logMessage(KLGLogLevel level, std::optional<std::string> context, const char* file,
                            const char* function, std::int32_t line, std::optional<std::string> tag,
                            std::optional<platform::Date> timestamp, std::optional<std::string_view> format,
                            std::vector<std::string> args) = 0;

    // Sends the process's standard error to the end of the file at `path`.
    virtual void saveLogsToFile(const std::string& path) = 0;
    virtual void setLevel(KLGLogLevel level) = 0;
    virtual void setLogObfuscator(std::shared_ptr<LogObfuscator> obfuscator) = 0;
    virtual void setChannels(std::vector<std::shared_ptr<KLGLogChannel>> channels) = 0;
    virtual std::vector<std::shared_ptr<KLGLogChannel>> channels() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void setIsEnabled(bool enabled) = 0;
};
