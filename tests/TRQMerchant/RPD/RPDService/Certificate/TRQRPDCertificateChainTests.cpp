/*
 * Decides whether the stored wallet certificate can still be used, downloads a new one if it
 * cannot, and checks what arrives before writing it to disk. A download starts with the stored
 * file: if that is trusted, the completion runs at once and no request is sent; otherwise the
 * first chain entry that decodes is checked and saved. A refused certificate or a failed request
 * leaves the file as it was. Trust depends on the test's system anchors, which some tests change
 * midway. The download tests use a fake service that answers on another thread.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDCertificateChainManager.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/ServiceInfrastructure/WalletCertificateFixture.h"

namespace {

using nlohmann::json;

class TRQRPDCertificateChainTest : public trqtest::WalletCertificateFixture {};

// A certificate of the test PKI whose validity ended yesterday.
const sandbox::IssuedCertificate& expiredCertificate() {
    // Static, so it is issued once and every test gets the same bytes. The negative offsets put
    // both ends of the validity in the past: it began 48 hours ago and ended 24 hours ago.
    static const auto expired = testsupport::testPKI().issue({.commonName = "expired wallet",
                                                              .serverAuth = false,
                                                              .validFrom = std::chrono::hours(-48),
                                                              .validUntil = std::chrono::hours(-24)});
    return expired;
}

using trqtest::FakeRPDServices;

// What one download's completion received, and where.
struct DownloadOutcome {
    // The completion may run on the client's queue, so the fields below are written and read under
    // this lock.
    std::mutex mutex;
    // Counted, and not just flagged, so that a completion called twice is noticed.
    int calls = 0;
    std::optional<TRVServiceError> error;
    // Tells the two ways of finishing apart: directly inside the call, or later from the client's
    // queue.
    bool onCallerThread = false;
};

class TRQRPDCertificateDownloadTest : public trqtest::WalletCertificateFixture {
protected:
    // No answer may still be on its way when the fixture is torn down.
    ~TRQRPDCertificateDownloadTest() override { EXPECT_TRUE(fake_->waitUntilAnswered()); }

    // Downloads through the fake and waits for the completion.
    std::shared_ptr<DownloadOutcome> download() {
        // Shared with the completion, which keeps it alive even if it is called after this method
        // has returned.
        auto outcome = std::make_shared<DownloadOutcome>();
        const auto caller = std::this_thread::get_id();
        // The manager is a temporary and is gone after this statement, while the answer may come
        // later. The download must therefore not need its manager to stay alive.
        TRQRPDCertificateChainManager(fake_).downloadWalletCertificateChainWithCompltiion(
            [outcome, caller](std::optional<TRVServiceError> error) {
                std::lock_guard lock(outcome->mutex);
                ++outcome->calls;
                outcome->error = std::move(error);
                outcome->onCallerThread = std::this_thread::get_id() == caller;
            });
        // With a trusted stored file nothing is outstanding here and the completion has already
        // run; otherwise this waits for the answer.
        EXPECT_TRUE(fake_->waitUntilAnswered());
        std::lock_guard lock(outcome->mutex);
        EXPECT_EQ(outcome->calls, 1);
        return outcome;
    }
    // Sets the answer for certificate requests. It stays in force for later downloads too, which
    // is how one call serves a whole loop of cases.
    void answerChain(json chain) {
        fake_->answer<TRQRPDWalletCertificateChainRequest>(json{{"kty", "RSA"}, {"x5c", chain}});
    }

    std::shared_ptr<FakeRPDServices> fake_ = std::make_shared<FakeRPDServices>();
};

// The two checks belong together: no operation reached the service, and the completion ran inside
// the call itself.
TEST_F(TRQRPDCertificateDownloadTest, ATrustedStoredCertificateNeedsNoRequest) {
    storeCertificateFile(walletCertificate().der);
    const auto outcome = download();
    EXPECT_FALSE(outcome->error);
    EXPECT_TRUE(outcome->onCallerThread);
    EXPECT_TRUE(fake_->operations().empty());
}

TEST_F(TRQRPDCertificateDownloadTest, AMissingOrUntrustedCertificateIsDownloadedAndStored) {
    const auto& pki = testsupport::testPKI();
    const auto& expired = expiredCertificate();
    const struct {
        const char* name;
        std::optional<platform::Bytes> stored;
    } cases[] = {{"no file", std::nullopt}, {"self-signed", pki.unrelated().der}, {"expired", expired.der}};
    // The first entry has a line break, which strict base64 refuses.
    const std::string encoded = platform::base64Encode(walletCertificate().der);
    // The line break after 40 characters makes the first entry undecodable, so the second one,
    // with the same certificate intact, becomes the first usable entry. It is this one, and not
    // the intermediate behind it, that must end up in the file.
    answerChain(json::array({encoded.substr(0, 40) + "\n" + encoded.substr(40), encoded,
                             platform::base64Encode(pki.intermediateCA().der)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous round downloaded; otherwise that trusted file would make the
        // next request unnecessary.
        std::filesystem::remove(storedCertificatePath());
        if (c.stored) {
            storeCertificateFile(*c.stored);
        }
        // The fake keeps its requests across rounds, so each round expects one more than before
        // and not a fixed number.
        const std::size_t before = fake_->requests<TRQRPDWalletCertificateChainRequest>().size();
        const auto outcome = download();
        EXPECT_FALSE(outcome->error);
        EXPECT_FALSE(outcome->onCallerThread) << "the answer arrives on the client's queue";
        const auto requests = fake_->requests<TRQRPDWalletCertificateChainRequest>();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back()->requestBody(), json({{"walletId", "101"}}));
        EXPECT_EQ(platform::readFile(storedCertificatePath()), walletCertificate().der);
    }
}

// In the first case a trusted certificate follows the self-signed one and the download still
// fails. The first entry that decodes decides; the chain is not searched for a better one.
TEST_F(TRQRPDCertificateDownloadTest, AReceivedCertificateThatIsNotTrustedLeavesTheStoredFile) {
    const auto& pki = testsupport::testPKI();
    const auto& expired = expiredCertificate();
    const struct {
        const char* name;
        json chain;
    } cases[] = {
        {"self-signed",
         json::array({platform::base64Encode(pki.unrelated().der), platform::base64Encode(walletCertificate().der)})},
        {"not a certificate", json::array({platform::base64Encode(platform::toBytes("garbage"))})},
        {"no entry decodes", json::array({"%%%"})},
        {"no chain", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An expired file serves two ends: it makes the download necessary, and its bytes show
        // afterwards whether the file was touched.
        storeCertificateFile(expired.der);
        answerChain(c.chain);
        const auto outcome = download();
        // The service call itself succeeded here, so this error comes from checking the reply.
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code, "INTERNAL_FALIURE");
        EXPECT_EQ(outcome->error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
        EXPECT_EQ(platform::readFile(storedCertificatePath()), expired.der);
    }
}

// A service error is handed on unchanged, unlike a bad certificate, which is reported under the
// manager's own code. The test starts without a file and must end without one.
TEST_F(TRQRPDCertificateDownloadTest, AFailedDownloadPassesTheServiceErrorAndKeepsNoFile) {
    for (const auto& error : {FakeRPDServices::transportError(), FakeRPDServices::serverError("WALLET_NOT_FOUND")}) {
        SCOPED_TRACE(error.code.value_or(""));
        fake_->answer<TRQRPDWalletCertificateChainRequest>(error);
        const auto outcome = download();
        EXPECT_EQ(outcome->error, error);
        EXPECT_FALSE(std::filesystem::exists(storedCertificatePath()));
    }
}

// This request is not a secure one, and its body stays readable JSON. The wallet id is written as
// null when unset, not left out.
TEST_F(TRQRPDCertificateChainTest, TheRequestIsAPlainPostWithOnlyTheWalletId) {
    TRQRPDWalletCertificateChainRequest request;
    EXPECT_EQ(request.relativeURL(), "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/getcertificate");
    EXPECT_EQ(request.getCRUDOption(), TRVCRUDOption::Post);
    EXPECT_FALSE(request.isSecure());
    EXPECT_FALSE(request.shouldShowIndicator());
    EXPECT_TRUE(request.logInfo().is_null());
    EXPECT_EQ(request.requestHeaders(), (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(request.getArraysOfKeys(), std::vector<std::string>{"walletId"});
    EXPECT_EQ(request.requestBody(), json({{"walletId", nullptr}}));

    request.walletId = "101";
    // Plain JSON: no envelope, even with a certificate stored.
    storeCertificateFile(walletCertificate().der);
    // Repeated with a trusted certificate on disk, since that is the state in which an encrypted
    // body would be possible.
    EXPECT_EQ(request.requestBody(), json({{"walletId", "101"}}));
    EXPECT_EQ(TRQRPDWalletCertificateChainRequest::initWithDictionary({{"walletId", "101"}})->walletId, "101");
    EXPECT_EQ(TRQRPDWalletCertificateChainRequest::initWithDictionary({{"walletId", nullptr}})->walletId, std::nullopt);
}

// The location is given in lower case although the environment's name has a capital, and asking
// for it also creates the folder.
TEST_F(TRQRPDCertificateChainTest, TheFileLivesUnderLibraryInLowerCase) {
    TRQRPDCertificateChainManager manager;
    // The bundle names the environment "Sandbox".
    const auto location = manager.certificateLocation("zbk", "zbk-sandbox.cer");
    ASSERT_TRUE(location);
    EXPECT_EQ(std::filesystem::path(*location), storedCertificatePath());
    EXPECT_TRUE(std::filesystem::is_directory(storedCertificatePath().parent_path()));

    // Asking for the location has made the folder but no file, so there is no certificate to
    // return yet.
    EXPECT_FALSE(manager.getCertificate());
    storeCertificateFile(walletCertificate().der);
    EXPECT_EQ(manager.getCertificate(), walletCertificate().der);
}

// Each row prepares the disk through its own function, because one of them has to leave it empty.
TEST_F(TRQRPDCertificateChainTest, OnlyAStoredTrustedCertificateNeedsNoUpdate) {
    const auto& pki = testsupport::testPKI();
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool needsUpdate;
    } cases[] = {
        {"no file", [] {}, true},
        {"trusted", [] { storeCertificateFile(walletCertificate().der); }, false},
        {"not a certificate", [] { storeCertificateFile(platform::toBytes("garbage")); }, true},
        {"self-signed, not anchored", [&] { storeCertificateFile(pki.unrelated().der); }, true},
        {"expired", [] { storeCertificateFile(expiredCertificate().der); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the "no file" state would depend on the order of the rows.
        std::filesystem::remove(storedCertificatePath());
        c.arrange();
        EXPECT_EQ(TRQRPDCertificateChainManager().isWalletCertificateNeedsToBeUpdated(), c.needsUpdate);
    }
    // Without its anchor the wallet certificate is no longer trusted.
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    // The same bytes counted as trusted in the table above. Trust is worked out from the current
    // anchors at each check and is not remembered from when the file was stored.
    storeCertificateFile(walletCertificate().der);
    EXPECT_TRUE(TRQRPDCertificateChainManager().isWalletCertificateNeedsToBeUpdated());
}

TEST_F(TRQRPDCertificateChainTest, ACertificateThatFailsItsCheckLeavesTheStoredOneInPlace) {
    const auto& pki = testsupport::testPKI();
    TRQRPDCertificateChainManager manager;
    // A good file is saved first, so that the refusals below have something they could damage.
    ASSERT_TRUE(manager.saveCertificate(walletCertificate().der));
    EXPECT_EQ(platform::readFile(storedCertificatePath()), walletCertificate().der);
    // The file can be downloaded again, so saving also marks it as excluded from backups.
    EXPECT_TRUE(platform::isExcludedFromBackup(storedCertificatePath()));

    // The file is compared after each refusal and not just at the end, which shows that the check
    // comes before any write.
    for (const platform::Bytes& refused : {platform::toBytes("garbage"), pki.unrelated().der, platform::Bytes{}}) {
        EXPECT_FALSE(manager.saveCertificate(refused));
        EXPECT_EQ(platform::readFile(storedCertificatePath()), walletCertificate().der);
    }
    // A trusted certificate replaces it: one from the intermediate, once that is an anchor too.
    const auto next = pki.issue({.commonName = "next wallet", .serverAuth = false});
    // The same bytes are refused here and accepted below; between the two calls only the list of
    // anchors changes.
    EXPECT_FALSE(manager.saveCertificate(next.der)) << "its issuer is no anchor yet";
    // The call replaces the list and does not add to it, as the empty list in the test above
    // shows, so the root has to be named again beside the intermediate.
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
        {platform::Certificate::fromDER(pki.rootCA().der), platform::Certificate::fromDER(pki.intermediateCA().der)});
    EXPECT_TRUE(manager.saveCertificate(next.der));
    EXPECT_EQ(manager.getCertificate(), next.der);
}

// Entries that do not decode are dropped one by one and the rest keep their order. Decoding says
// nothing about trust, which is left to the manager.
TEST_F(TRQRPDCertificateChainTest, TheReplyKeepsTheEntriesOfItsChainThatDecode) {
    const std::string der = platform::base64Encode(walletCertificate().der);
    const std::string other = platform::base64Encode(testsupport::testPKI().server().der);
    // The second row breaks its first entry after 64 characters, a common line length for base64
    // text, and strict decoding drops it. In the last row a valid base64 string stands where the
    // list belongs and is not taken as a chain of one.
    const struct {
        const char* name;
        json chain;
        std::vector<platform::Bytes> expected;
    } cases[] = {
        {"two entries", json::array({der, other}), {walletCertificate().der, testsupport::testPKI().server().der}},
        {"a first entry with a line break is skipped",
         json::array({der.substr(0, 64) + "\n" + der.substr(64), other}),
         {testsupport::testPKI().server().der}},
        {"not base64 and not text", json::array({"%%%", 7, nullptr}), {}},
        {"an empty list", json::array(), {}},
        {"null", nullptr, {}},
        {"not a list", der, {}},
    };
    for (const auto& c : cases) {
        const auto reply = TRQRPDWalletCertificateChainResponse::initWithDictionary(
            {{"kty", "RSA"}, {"use", "enc"}, {"kid", nullptr}, {"x5c", c.chain}});
        EXPECT_EQ(reply->x5c, c.expected) << c.name;
        EXPECT_EQ(reply->kty, "RSA");
        EXPECT_EQ(reply->use, "enc");
        // A null "kid" and an absent "alg" read the same: both fields hold a JSON null.
        EXPECT_TRUE(reply->kid.is_null());
        EXPECT_TRUE(reply->alg.is_null());
    }
    // A reply with no keys gives an empty chain and not a missing one, so callers can go through
    // it without a check.
    EXPECT_TRUE(TRQRPDWalletCertificateChainResponse::initWithDictionary({})->x5c.empty());
    EXPECT_EQ(TRQRPDWalletCertificateChainResponse().logInfoForRequest("getcertificate"),
              json({{"status", "Succeed"}, {"feature", "getcertificate"}}));
}

}  // namespace
