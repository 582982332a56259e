// The logger's plain entry points: each logs one message, as it stands, at
// its level through the shared Logger, with no timestamp (so it is stamped
// now) and the entry point's own file, function and line. A message of none
// is dropped. May block while 1000 messages wait to be handed on.
//
// Thread-safety: any thread.
#pragma once

#include <optional>
#include <string>

void RemoteVerboseLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                      const std::optional<std::string>& message);
void RemoteErrorLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                    const std::optional<std::string>& message);
void RemoteWarnLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                   const std::optional<std::string>& message);
void RemoteInfoLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                   const std::optional<std::string>& message);
void RemoteDebugLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                    const std::optional<std::string>& message);
void RemoteCrashLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                    const std::optional<std::string>& message);
