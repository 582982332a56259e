// Percent-encoding of URL text, with the character sets URLs allow in each of
// their parts. Everything here is ASCII work on bytes: text that is not ASCII
// is encoded byte by byte (UTF-8 stays UTF-8 once decoded). Pure functions,
// safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The characters a part of a URL may hold unescaped. "%" belongs to none of
// them, so encoding always escapes it (encoding twice escapes the escapes).
//   user      letters, digits, - . _ ~ and ! $ & ' ( ) * + , ; =
//   password  as user, plus ":"
//   host      as user (a registered name; IPv6 literals are bracketed by the
//             callers that know they have one)
//   path      as user, plus : @ /
//   query     as path, plus ?
//   queryItem as query without & and = (the separators of query items);
//             "+", "/" and "?" stay unescaped, as the platform leaves them
//   fragment  as query
enum class URLCharacterSet { user, password, host, path, query, queryItem, fragment };

// Whether `c` may stand unescaped in the part described by `set`.
bool isAllowedInURL(char c, URLCharacterSet set);

// `text` with every byte outside `set` written as "%XX" (upper-case hex).
std::string percentEncode(std::string_view text, URLCharacterSet set);

// `text` with every "%XX" replaced by its byte. Nothing when a "%" is not
// followed by two hex digits. The decoded bytes are returned as they are;
// they need not be UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

// Whether `text` holds only characters of `set` and well-formed "%XX" escapes.
bool isValidPercentEncoded(std::string_view text, URLCharacterSet set);

}  // namespace platform
