// Standard base64 (RFC 4648 alphabet with "+" and "/", "=" padding), as the
// platform's data objects encode and decode it without options. Pure
// functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"

namespace platform {

// The base64 text of `bytes`: padded with "=", no line breaks.
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view text);

// The bytes of strict base64 `text`; empty text gives empty bytes. Nothing
// when the text holds any character outside the standard alphabet and "="
// (white space and line breaks included, and the URL-safe "-" and "_"), when
// its length is not a multiple of 4, or when "=" appears other than as one or
// two final characters. Unused low bits of the last character ("Zh==" for
// "f") are accepted and ignored, as the platform does.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace platform
