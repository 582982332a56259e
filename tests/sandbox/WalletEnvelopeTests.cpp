/*
 * Seals JSON bodies with sealForWallet and opens them again with sandbox::openEnvelope and the
 * wallet certificate's private key, comparing the result with the original. A wrong private key or
 * a malformed envelope has to end in std::runtime_error. The refusal cases copy one good envelope
 * and spoil a single member, or seal unsuitable content, so the spoiled part is what gets refused.
 */
#include "sandbox/WalletEnvelope.h"
#include "tests/support/TestPKI.h"
#include "tests/support/WalletSeal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;
using testsupport::base64;
using testsupport::Bytes;
using testsupport::sealForWallet;
using testsupport::testPKI;

// The key is 32 bytes long because a 16-byte key, though sealed the same way, is one of the
// refused cases.
const Bytes kKey(32, 0x5a);
const Bytes kIV(16, 0x11);

TEST(WalletEnvelopeTest, OpensAnEnvelopeSealedForTheWalletCertificate) {
    const json body = {{"pin", "1234"}, {"walletId", "101"}, {"nested", {{"a", nullptr}}}};
    const json envelope = sealForWallet(body.dump(), kKey, kIV);
    EXPECT_EQ(sandbox::openEnvelope(envelope, testPKI().walletEncryption().privateKeyPEM), body);
    // Only the wallet certificate's own key opens it.
    EXPECT_THROW(sandbox::openEnvelope(envelope, testPKI().server().privateKeyPEM), std::runtime_error);
}

TEST(WalletEnvelopeTest, RefusesMalformedEnvelopes) {
    const json good = sealForWallet(R"({"a":1})", kKey, kIV);
    const auto with = [&](const char* key, json value) {
        json envelope = good;
        // A discarded value means removal. JSON null could not serve here, since null is a value a
        // member may hold.
        if (value.is_discarded()) {
            envelope.erase(key);
        } else {
            envelope[key] = std::move(value);
        }
        return envelope;
    };
    // The 20-byte payload is one 16-byte block with 4 bytes left over.
    const struct {
        const char* name;
        json envelope;
    } cases[] = {
        {"not an object", json::array()},
        {"no payload", with("payload", json(json::value_t::discarded))},
        {"IV not text", with("dataEncryptionIV", 16)},
        {"key with a line break", with("dataEncryptionKey", good["dataEncryptionKey"].get<std::string>() + "\n")},
        {"URL-safe alphabet", with("payload", "ab-_")},
        {"padding inside", with("payload", "ab==abcd")},
        {"short IV", with("dataEncryptionIV", base64(Bytes(8, 1)))},
        {"payload not whole blocks", with("payload", base64(Bytes(20, 1)))},
        {"a 16-byte key", sealForWallet(R"({"a":1})", Bytes(16, 7), kIV)},
        {"payload not JSON", sealForWallet("not json", kKey, kIV)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(sandbox::openEnvelope(c.envelope, testPKI().walletEncryption().privateKeyPEM), std::runtime_error)
            << c.name;
    }
}

}  // namespace
