/*
 * Turns bytes into padded base64 text and back, handling three bytes and four characters at a time
 * through a 24-bit group held in an integer. Both directions rest on one alphabet: the encoder
 * indexes it, and the decoder uses a reverse table computed from it at compile time. Decoding
 * gives the whole result or nothing.
 */
#include "platform/foundation/Base64.h"

#include <array>

namespace platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each alphabet character, -1 for every other byte.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    // Zero cannot mark an invalid byte, since it is the value of "A".
    for (int& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    // Written through a pointer into the final size: envelopes encode every
    // request body, and a push per character costs several times this.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* cursor = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *cursor++ = kAlphabet[(group >> 18) & 0x3F];
        *cursor++ = kAlphabet[(group >> 12) & 0x3F];
        *cursor++ = kAlphabet[(group >> 6) & 0x3F];
        *cursor++ = kAlphabet[group & 0x3F];
    }
    // The string was filled with "=", so the padding is whatever the tail leaves unwritten: "f"
    // becomes "Zg==" and "fo" becomes "Zm8=".
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (left == 2)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        *cursor++ = kAlphabet[(group >> 18) & 0x3F];
        *cursor++ = kAlphabet[(group >> 12) & 0x3F];
        if (left == 2)
            *cursor = kAlphabet[(group >> 6) & 0x3F];
    }
    return out;
}

std::string base64Encode(std::string_view text) {
    return base64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // The length is a non-zero multiple of 4 here, so size() - 2 is in range.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t dataLength = text.size() - padding;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        std::size_t present = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t at = i + j;
            group <<= 6;
            // The shift above has already added six zero bits, so the group stays aligned to 24
            // bits while `present` counts real characters only.
            if (at >= dataLength)
                continue;  // padding at the very end
            // Where char is signed, a byte above 127 would give a negative index without the cast.
            const int value = kDecodeTable[static_cast<unsigned char>(text[at])];
            if (value < 0)
                return std::nullopt;  // "=" in the middle lands here too
            group |= static_cast<std::uint32_t>(value);
            ++present;
        }
        // At most two characters are padding, so the first byte is complete: "Zg==" has two
        // present and yields one byte.
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (present >= 3)
            out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (present == 4)
            out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

}  // namespace platform
