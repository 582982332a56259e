/*
 * Checks AES encryption and decryption against the openssl command, then the refusals, the default
 * IV and work within one buffer. Most tests go through run(), which allocates an output of a
 * chosen capacity, calls SymmetricCipher::aes and trims the output to the bytes it reports. The
 * tests that look at the reported size or at the memory itself call aes directly.
 */
#include <gtest/gtest.h>

#include "platform/security/SecureRandom.h"
#include "platform/security/SymmetricCipher.h"
#include "tests/support/OpenSSLCommand.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::Bytes;
using platform::CipherOperation;
using platform::CipherStatus;
using platform::SymmetricCipher;

struct Outcome {
    CipherStatus status;
    Bytes output;
};

// Capacity is the room offered to the cipher, not the size expected back. On success the output is
// cut to the count in moved; on failure it is emptied, so leftover bytes cannot pass for a result.
Outcome run(CipherOperation operation, std::uint32_t options, const Bytes& key, const SymmetricCipher::IV* iv,
            const Bytes& input, std::size_t capacity) {
    Outcome outcome{CipherStatus::success, Bytes(capacity)};
    std::size_t moved = 0;
    outcome.status = SymmetricCipher::aes(operation, options, key, iv, input, outcome.output, moved);
    outcome.output.resize(outcome.status == CipherStatus::success ? moved : 0);
    return outcome;
}

// Needs at least 16 bytes, since copy_n takes the IV's full size without looking at the length of
// the source; anything beyond that is ignored.
SymmetricCipher::IV ivFrom(const Bytes& bytes) {
    SymmetricCipher::IV iv{};
    std::copy_n(bytes.begin(), iv.size(), iv.begin());
    return iv;
}

// AES in every key size and both modes, with the caller's own padding and
// with the cipher's PKCS#7, against the openssl command line.
TEST(SymmetricCipherTest, MatchesOpenSSLCommandLine) {
    if (!testsupport::hasOpenSSLCommand()) {
        GTEST_SKIP() << "no openssl command";
    }
    testsupport::TempDirectory folder;
    const Bytes ivBytes = *platform::SecureRandom::bytes(16);
    const SymmetricCipher::IV iv = ivFrom(ivBytes);
    for (std::size_t keyLength : {16u, 24u, 32u}) {
        const Bytes key = *platform::SecureRandom::bytes(keyLength);
        // The command names its ciphers by key size in bits: 16 bytes give 128, hence
        // -aes-128-cbc.
        const std::string bits = std::to_string(keyLength * 8);
        for (bool ecb : {false, true}) {
            for (bool pkcs7 : {false, true}) {
                SCOPED_TRACE("AES-" + bits + (ecb ? "-ECB" : "-CBC") + (pkcs7 ? " PKCS#7" : " no padding"));
                // 1000 is not a multiple of 16, so PKCS#7 has work to do: it adds 8 bytes and the
                // result is 1008. Without padding the input must be whole blocks, and 1024 is 64
                // of them. The capacity of 1040 holds either result.
                const Bytes plain = *platform::SecureRandom::bytes(pkcs7 ? 1000 : 1024);
                const std::uint32_t options =
                    (ecb ? platform::kCipherOptionECBMode : 0) | (pkcs7 ? platform::kCipherOptionPKCS7Padding : 0);
                // The IV is passed in ECB mode too, while the command gets none there. Equal
                // output thus shows that ECB ignores it.
                const Outcome ours = run(CipherOperation::encrypt, options, key, &iv, plain, 1040);
                ASSERT_EQ(ours.status, CipherStatus::success);

                std::vector<std::string> arguments = {"enc", "-aes-" + bits + (ecb ? "-ecb" : "-cbc"), "-K",
                                                      testsupport::hex(key)};
                if (!ecb) {
                    arguments.insert(arguments.end(), {"-iv", testsupport::hex(ivBytes)});
                }
                // The command pads with PKCS#7 unless told otherwise, so the unpadded case has to
                // switch that off.
                if (!pkcs7) {
                    arguments.push_back("-nopad");
                }
                EXPECT_EQ(testsupport::runOpenSSL(arguments, plain, folder.path()), ours.output);

                // Added to the same arguments, this turns the command to decryption. Each side
                // then has to recover the plain text from the same ciphertext.
                arguments.push_back("-d");
                EXPECT_EQ(testsupport::runOpenSSL(arguments, ours.output, folder.path()), plain);
                EXPECT_EQ(run(CipherOperation::decrypt, options, key, &iv, ours.output, 1040).output, plain);
            }
        }
    }
}

TEST(SymmetricCipherTest, RefusesWhatItCannotCipher) {
    const Bytes key(32, 7);
    const Bytes block(16, 1);
    // Unknown key length or option bits.
    EXPECT_EQ(run(CipherOperation::encrypt, 0, Bytes(20, 7), nullptr, block, 16).status, CipherStatus::paramError);
    EXPECT_EQ(run(CipherOperation::encrypt, 4, key, nullptr, block, 16).status, CipherStatus::paramError);
    // Without padding only whole blocks go in; decryption always wants them.
    EXPECT_EQ(run(CipherOperation::encrypt, 0, key, nullptr, Bytes(17, 1), 32).status, CipherStatus::alignmentError);
    EXPECT_EQ(run(CipherOperation::decrypt, 1, key, nullptr, Bytes(17, 1), 32).status, CipherStatus::alignmentError);
    // Empty input is an error when decrypting, not a success with zero bytes.
    EXPECT_EQ(run(CipherOperation::decrypt, 1, key, nullptr, Bytes{}, 32).status, CipherStatus::alignmentError);

    // Too small an output names the size needed and writes nothing past it.
    Bytes output(20, 0xEE);
    // The input is already a full block, so PKCS#7 adds another whole one: 16 + 16 = 32 bytes are
    // needed and 16 are offered. The last 4 of the 20 bytes lie outside the span and must keep
    // their 0xEE.
    std::size_t moved = 0;
    EXPECT_EQ(SymmetricCipher::aes(CipherOperation::encrypt, platform::kCipherOptionPKCS7Padding, key, nullptr, block,
                                   std::span(output).first(16), moved),
              CipherStatus::bufferTooSmall);
    EXPECT_EQ(moved, 32u);
    EXPECT_EQ(Bytes(output.begin() + 16, output.end()), Bytes(4, 0xEE));

    // Padding that does not check out after decryption: a pad byte above 16,
    // zero, or pad bytes that differ.
    Bytes uneven(16, 0x01);
    // The last byte announces three pad bytes of value 3, but the two before it are 1.
    uneven.back() = 0x03;
    // Encrypting without padding puts these bytes exactly where the decryption below looks for
    // padding. 0x11 is 17, one more than a block can hold.
    for (const Bytes& plain : {Bytes(16, 0x11), Bytes(16, 0x00), uneven}) {
        const Outcome raw = run(CipherOperation::encrypt, 0, key, nullptr, plain, 16);
        ASSERT_EQ(raw.status, CipherStatus::success);
        EXPECT_EQ(
            run(CipherOperation::decrypt, platform::kCipherOptionPKCS7Padding, key, nullptr, raw.output, 16).status,
            CipherStatus::decodeError);
    }
}

TEST(SymmetricCipherTest, MissingIVIsZeroBlock) {
    const Bytes key(16, 3);
    const SymmetricCipher::IV zero{};
    const Bytes plain(32, 9);
    // Options of 0 select CBC without padding, a mode in which the IV changes the output, so equal
    // results mean that null and sixteen zero bytes are the same IV.
    EXPECT_EQ(run(CipherOperation::encrypt, 0, key, nullptr, plain, 32).output,
              run(CipherOperation::encrypt, 0, key, &zero, plain, 32).output);
}

}  // namespace

namespace {

TEST(SymmetricCipherTest, RunsInPlace) {
    const Bytes key(32, 5);
    const SymmetricCipher::IV iv{1, 2, 3};
    const Bytes plain(40, 0x33);
    const Outcome apart = run(CipherOperation::encrypt, platform::kCipherOptionPKCS7Padding, key, &iv, plain, 48);
    Bytes buffer = plain;
    // 40 bytes pad to 48, so the buffer grows before the call. The input is then its first 40
    // bytes and the output all 48, starting at the same address.
    buffer.resize(48);
    std::size_t moved = 0;
    ASSERT_EQ(SymmetricCipher::aes(CipherOperation::encrypt, platform::kCipherOptionPKCS7Padding, key, &iv,
                                   std::span(buffer).first(40), buffer, moved),
              CipherStatus::success);
    EXPECT_EQ(buffer, apart.output);
    ASSERT_EQ(SymmetricCipher::aes(CipherOperation::decrypt, platform::kCipherOptionPKCS7Padding, key, &iv, buffer,
                                   buffer, moved),
              CipherStatus::success);
    // Decryption reports 40 bytes in moved; the 8 pad bytes after them have to be cut off before
    // comparing.
    buffer.resize(moved);
    EXPECT_EQ(buffer, plain);
}

}  // namespace
