/*
 * Checks that request bodies are sealed for the wallet and can be opened there. The encrypter
 * encrypts the JSON body with a fresh AES key and IV, wraps that key with the RSA key of the
 * stored certificate, and returns an envelope with a clear wallet id. The tests open it with the
 * matching private key and compare the body. The certificate file is shared state read at sealing
 * time, so it must be stored first and tests replace or remove it to steer the result. Failures
 * give a null envelope and an error.
 */
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequestEncrypter.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/JSON.h"
#include "sandbox/WalletEnvelope.h"
#include "tests/TRQMerchant/ServiceInfrastructure/WalletCertificateFixture.h"

namespace {

using nlohmann::json;

constexpr char kPassword[] = "Pa55word!";

class TRQServiceRequestEncrypterTest : public trqtest::WalletCertificateFixture {
protected:
    // Stores the certificate again before each test, because some tests leave another file, or
    // none, behind.
    void SetUp() override { storeCertificateFile(walletCertificate().der); }

    // Opens with the fixture certificate's private key. An envelope sealed for another certificate
    // makes it throw, which the certificate test uses as proof.
    static json open(const json& envelope) {
        return sandbox::openEnvelope(envelope, walletCertificate().privateKeyPEM);
    }
    // A missing field or bad Base64 throws here, so a broken envelope fails the test instead of
    // passing as empty bytes.
    static platform::Bytes decoded(const json& envelope, const char* key) {
        return platform::base64Decode(envelope.at(key).get<std::string>()).value();
    }
};

// The primitives with one of them made to fail.
class FailingCrypto : public TRQRPDCryptoImpl {
public:
    // With none, all four overrides pass straight through. This lets a test show that the double
    // itself does not disturb sealing.
    enum class Step { none, key, iv, aes, rsa };
    explicit FailingCrypto(Step step) : step_(step) {}

    std::optional<platform::Bytes> generateRandomValue(std::int32_t count) override {
        // The key is drawn through generateAESKey, the IV here.
        return step_ == Step::iv && count == 16 ? std::nullopt : TRQRPDCryptoImpl::generateRandomValue(count);
    }
    // Returns no key and leaves the error place alone, so the error a test sees is the one the
    // encrypter makes for itself.
    std::optional<platform::Bytes> generateAESKey(std::int32_t bits, ErrorPlace error) override {
        return step_ == Step::key ? std::nullopt : TRQRPDCryptoImpl::generateAESKey(bits, error);
    }
    std::optional<platform::Bytes> encryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                  const platform::Bytes& iv, std::uint32_t& padding) override {
        return step_ == Step::aes ? std::nullopt : TRQRPDCryptoImpl::encryptWithAES(data, key, iv, padding);
    }
    // Unlike the other steps, this one still runs the real function, with a key it cannot use. The
    // error that comes back is therefore the one from the crypto code, with its own domain and
    // code.
    std::optional<platform::Bytes> rsaEncrypt(const platform::Bytes& data, const platform::PublicKeyPtr& publicKey,
                                              std::uint32_t padding, ErrorPlace error) override {
        // An RSA key the platform refuses: the wallet certificate's key is
        // swapped for an EC one.
        const auto key = step_ == Step::rsa
                             ? platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)->publicKey()
                             : publicKey;
        return TRQRPDCryptoImpl::rsaEncrypt(data, key, padding, error);
    }

private:
    Step step_;
};

std::shared_ptr<TRQRPDUserDetail> signInUser() {
    auto details = std::make_shared<TRQRPDUserDetail>();
    details->email = "ada@example.com";
    details->password = kPassword;
    return details;
}

// Seals two real request types and compares the opened bodies field by field. Fields that were not
// set are expected as explicit nulls or false: a body that left out "extensionPoint" would not
// equal one that holds it as null.
TEST_F(TRQServiceRequestEncrypterTest, TheWalletOpensSealedRequestsToTheirExactBodies) {
    TRQRPDSignInWalletRequest signIn;
    signIn.setUserDetails(signInUser());
    signIn.walletId = "101";
    signIn.merchantAppInstanceId = "instance";
    signIn.merchantCheckoutIdentifier = "checkout";
    signIn.merchantName = "Merchant";
    signIn.preferredLanguage = "en-US";
    signIn.termsAndConditionsAccepted = true;

    TRQRPDCheckoutWithTokenRequest checkout;
    checkout.secureToken = "secure-token";
    checkout.walletId = "101";
    checkout.merchantCheckoutIdentifier = "checkout";

    const struct {
        const char* name;
        // A reference, so the requests above must outlive the table. It also lets both request
        // types go through the same loop.
        const TRQServiceRequest& request;
        json expected;
    } cases[] = {
        {"sign-in",
         signIn,
         {{"userDetails", {{"email", "ada@example.com"}, {"password", kPassword}}},
          {"walletId", "101"},
          {"merchantAppInstanceId", "instance"},
          {"merchantCheckoutIdentifier", "checkout"},
          {"merchantName", "Merchant"},
          {"extensionPoint", nullptr},
          {"preferredLanguage", "en-US"},
          {"termsAndConditionsAccepted", true}}},
        {"checkout with token",
         checkout,
         {{"merchantAppInstanceId", nullptr},
          {"merchantCheckoutIdentifier", "checkout"},
          {"secureToken", "secure-token"},
          {"walletId", "101"},
          {"preferredLanguage", nullptr},
          {"extensionPoint", nullptr},
          {"expressCheckoutEnabled", false},
          {"publicKey", nullptr},
          {"supress3ds", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json envelope = c.request.requestBody();
        ASSERT_TRUE(envelope.is_object());
        // The four fields are the payload, the IV, the wrapped key and the wallet id. An extra one
        // would mean that something else leaves in the clear.
        EXPECT_EQ(envelope.size(), 4u);
        EXPECT_EQ(envelope.at("walletId"), "101");
        // A 2048-bit certificate key wraps the key into one 256-byte block.
        EXPECT_EQ(decoded(envelope, "dataEncryptionKey").size(), 256u);
        // AES works on 16-byte blocks, so the IV is one block and the padded payload is a whole
        // number of them.
        EXPECT_EQ(decoded(envelope, "dataEncryptionIV").size(), 16u);
        EXPECT_EQ(decoded(envelope, "payload").size() % 16, 0u);
        // Both secrets are searched for in both cases. Each request carries just one of them, but
        // the table then needs no extra column.
        EXPECT_EQ(platform::json::dump(envelope).find("secure-token"), std::string::npos);
        EXPECT_EQ(platform::json::dump(envelope).find(kPassword), std::string::npos);
        EXPECT_EQ(open(envelope), c.expected);
    }
}

TEST_F(TRQServiceRequestEncrypterTest, EveryEnvelopeHasItsOwnKeyAndIVAndNamesTheLibrarysWallet) {
    // The body names wallet 999 while the envelope must name 101. The outer id thus comes from the
    // library and not from the body, and the body's own value comes back unchanged.
    const json body = {{"walletId", "999"}, {"pin", "1234"}};
    std::optional<platform::Error> error;
    const json first = TRQServiceRequestEncrypter().encryptRequestPayload(body, error);
    const json second = TRQServiceRequestEncrypter().encryptRequestPayload(body, error);
    ASSERT_FALSE(error);
    // The body is the same both times, so a payload that differs can only come from a new key or
    // IV. Comparing all three fields shows that neither is reused.
    for (const char* key : {"payload", "dataEncryptionIV", "dataEncryptionKey"}) {
        EXPECT_NE(first.at(key), second.at(key)) << key;
    }
    EXPECT_EQ(first.at("walletId"), "101");
    EXPECT_EQ(second.at("walletId"), "101");
    EXPECT_EQ(open(first), body);
    EXPECT_EQ(open(second), body);
    // Another key cannot open it.
    EXPECT_THROW(sandbox::openEnvelope(first, testsupport::testPKI().unrelated().privateKeyPEM), std::runtime_error);
}

TEST_F(TRQServiceRequestEncrypterTest, EachSealUsesTheCertificateStoredAtThatMoment) {
    const json body = {{"pin", "1234"}};
    std::optional<platform::Error> error;
    // The first seal comes before the file changes, so a key remembered from it would be noticed
    // in the next steps.
    EXPECT_EQ(open(TRQServiceRequestEncrypter().encryptRequestPayload(body, error)), body);

    const auto next = testsupport::testPKI().issue({.commonName = "next wallet", .serverAuth = false});
    storeCertificateFile(next.der);
    const json sealed = TRQServiceRequestEncrypter().encryptRequestPayload(body, error);
    ASSERT_FALSE(error);
    // Opening with the new key and failing with the old one proves together that the replaced
    // certificate was used.
    EXPECT_EQ(sandbox::openEnvelope(sealed, next.privateKeyPEM), body);
    EXPECT_THROW(open(sealed), std::runtime_error);

    // Written over in place (the same file), not replaced.
    {
        // The inner block matters: the stream's destructor flushes and closes the file, so the
        // full certificate is on disk before the next seal reads it.
        std::ofstream file(storedCertificatePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(walletCertificate().der.data()),
                   static_cast<std::streamsize>(walletCertificate().der.size()));
    }
    EXPECT_EQ(open(TRQServiceRequestEncrypter().encryptRequestPayload(body, error)), body);
}

TEST_F(TRQServiceRequestEncrypterTest, ThePayloadIsTheBodyPaddedToWholeBlocks) {
    // Padding adds at least one byte. {"a":"1234567"} is 15 bytes and fills one block with one
    // byte of padding, 16 bytes get a whole extra block and become 32, and 17 bytes also round up
    // to 32.
    const struct {
        json body;
        std::size_t jsonLength;
        std::size_t payloadLength;
    } cases[] = {
        {{{"a", "1234567"}}, 15, 16},
        {{{"a", "12345678"}}, 16, 32},
        {{{"a", "123456789"}}, 17, 32},
    };
    for (const auto& c : cases) {
        // Confirms the length of the serialized body first, so a wrong payload size points at the
        // padding and not at the JSON text.
        ASSERT_EQ(TRQServiceRequestEncrypter::jsonPayload(c.body)->size(), c.jsonLength);
        std::optional<platform::Error> error;
        const json envelope = TRQServiceRequestEncrypter().encryptRequestPayload(c.body, error);
        ASSERT_FALSE(error);
        EXPECT_EQ(decoded(envelope, "payload").size(), c.payloadLength) << c.jsonLength;
        EXPECT_EQ(open(envelope), c.body);
    }
}

TEST_F(TRQServiceRequestEncrypterTest, WithoutAUsableCertificateNothingIsSealed) {
    // Each case changes the file left by the one before. The PEM case holds the right certificate
    // in text form, which shows that the stored file has to be DER.
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no file", [] { std::filesystem::remove(storedCertificatePath()); }},
        {"a file that is no certificate", [] { storeCertificateFile(platform::toBytes("not a certificate")); }},
        {"a PEM file", [] { storeCertificateFile(platform::toBytes(walletCertificate().pem)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        std::optional<platform::Error> error;
        // The null result and the error go together: a caller can test either one to learn that
        // nothing was sealed.
        EXPECT_TRUE(TRQServiceRequestEncrypter().encryptRequestPayload({{"pin", "1234"}}, error).is_null());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), TRQRPDCryptoErrorDomain);
        EXPECT_EQ(error->code(), 18104);
        EXPECT_EQ(error->localizedDescription(), "Key is nil or empty.");

        // The request then goes without a body.
        TRQRPDSignInWalletRequest request;
        request.setUserDetails(signInUser());
        EXPECT_TRUE(request.requestBody().is_null());
    }
}

TEST_F(TRQServiceRequestEncrypterTest, AFailingPrimitiveGivesNoEnvelopeAndNoSecretInItsError) {
    using Step = FailingCrypto::Step;
    // A failed key, IV or AES step ends in the same general service error, while the RSA step
    // keeps its crypto error. Its description is only a prefix, because a code follows it.
    const struct {
        Step step;
        const char* domain;
        std::int64_t code;
        std::string description;
    } cases[] = {
        {Step::key, TRQRPDServiceErrorDomain, 10005, trqtest::kInternalFailureText},
        {Step::iv, TRQRPDServiceErrorDomain, 10005, trqtest::kInternalFailureText},
        {Step::aes, TRQRPDServiceErrorDomain, 10005, trqtest::kInternalFailureText},
        {Step::rsa, TRQRPDCryptoErrorDomain, 18101, "Encryption failed with error code: "},
    };
    const json body = {{"userDetails", {{"password", kPassword}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TRQServiceRequestEncrypter encrypter;
        encrypter.setCryptoAPI(std::make_shared<FailingCrypto>(c.step));
        std::optional<platform::Error> error;
        EXPECT_TRUE(encrypter.encryptRequestPayload(body, error).is_null());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), c.domain);
        EXPECT_EQ(error->code(), c.code);
        // Calling rfind with position 0 can match only at the start, so this is a starts-with
        // test; the full text is printed when it fails.
        EXPECT_EQ(error->localizedDescription().rfind(c.description, 0), 0u) << error->localizedDescription();
        // The user info is searched as well as the description, since an error can carry the body
        // in either.
        const std::string everything = error->localizedDescription() + platform::json::dump(error->userInfo());
        EXPECT_EQ(everything.find(kPassword), std::string::npos);
    }
    // Without a failure the same double seals.
    TRQServiceRequestEncrypter encrypter;
    encrypter.setCryptoAPI(std::make_shared<FailingCrypto>(Step::none));
    std::optional<platform::Error> error;
    EXPECT_EQ(open(encrypter.encryptRequestPayload(body, error)), body);
}

TEST_F(TRQServiceRequestEncrypterTest, OnlyADictionaryIsSealed) {
    // Null, an array and a string are all valid JSON but have no named fields, so each is refused
    // with an error before an envelope is made.
    for (const json& body : {json(nullptr), json::array({1, 2}), json("text")}) {
        std::optional<platform::Error> error;
        EXPECT_TRUE(TRQServiceRequestEncrypter().encryptRequestPayload(body, error).is_null()) << body;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), 10005);
    }
}

}  // namespace
