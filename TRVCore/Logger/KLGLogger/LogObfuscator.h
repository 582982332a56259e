// What the logger runs every message text through before queueing it, to
// hide personal data.
//
// Thread-safety: called from any logging thread, several at once.
#pragma once

#include <string>

class LogObfuscator {
public:
    virtual ~LogObfuscator() = default;

    // The text with whatever must not be logged hidden.
    virtual std::string processLogs(const std::string& text) const = 0;
};
