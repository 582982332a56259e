/*
 * Writes the DER bytes from front to back in one pass. That needs both length fields beforehand,
 * so they are worked out from the inner one to the outer one; the result is then encoded in
 * base64.
 */
#include "TRVBiometrics/TRVKeyFormatter.h"

#include <array>

#include "platform/foundation/Base64.h"

namespace {

// SEQUENCE { OID 1.2.840.113549.1.1.1, NULL }.
constexpr std::array<std::uint8_t, 15> kRSAEncryptionAlgorithm = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                                  0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};

// The DER length field of `length`: one byte below 128, else 0x80 + n and
// n big-endian bytes, n as small as possible.
platform::Bytes lengthField(std::size_t length) {
    if (length < 0x80) {
        return {static_cast<std::uint8_t>(length)};
    }
    // Each byte goes in at the front, lowest first, so the digits end up big-endian: 300 gives 2C,
    // then 01 2C, and the count makes it 82 01 2C.
    platform::Bytes digits;
    for (std::size_t rest = length; rest != 0; rest >>= 8) {
        digits.insert(digits.begin(), static_cast<std::uint8_t>(rest & 0xFF));
    }
    digits.insert(digits.begin(), static_cast<std::uint8_t>(0x80 + digits.size()));
    return digits;
}

}  // namespace

std::string TRVKeyFormatter::rsaPublicKeyToASN1(const platform::Bytes& publicKeyBits) {
    // One more than the key, for the unused-bits byte. A 140-byte key gives 141, the length field
    // 81 8D, an outer length of 15 + 1 + 2 + 141 = 159 and 162 bytes in all.
    const std::size_t bitStringLength = publicKeyBits.size() + 1;
    const platform::Bytes bitStringLengthField = lengthField(bitStringLength);
    const std::size_t outerLength = kRSAEncryptionAlgorithm.size() + 1 + bitStringLengthField.size() + bitStringLength;
    const platform::Bytes outerLengthField = lengthField(outerLength);

    platform::Bytes der;
    der.reserve(1 + outerLengthField.size() + outerLength);
    der.push_back(0x30);
    der.insert(der.end(), outerLengthField.begin(), outerLengthField.end());
    der.insert(der.end(), kRSAEncryptionAlgorithm.begin(), kRSAEncryptionAlgorithm.end());
    der.push_back(0x03);
    der.insert(der.end(), bitStringLengthField.begin(), bitStringLengthField.end());
    der.push_back(0x00);
    der.insert(der.end(), publicKeyBits.begin(), publicKeyBits.end());
    return platform::base64Encode(der);
}
