// Runs the openssl command line on bytes, so ciphers and keys can be checked
// against a second implementation. Tests skip when there is no openssl.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Bytes.h"

namespace testsupport {

// True when an openssl command is on PATH.
bool hasOpenSSLCommand();

// Runs `openssl <arguments> -in <input file> -out <output file>` and returns
// the output file's bytes; nothing when the command fails. Arguments are
// passed as given (no shell); files under `folder`.
std::optional<platform::Bytes> runOpenSSL(const std::vector<std::string>& arguments, const platform::Bytes& input,
                                          const std::filesystem::path& folder);

// Lower-case hex of `bytes`, for -K and -iv.
std::string hex(const platform::Bytes& bytes);

}  // namespace testsupport
