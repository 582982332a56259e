/*
 * Follows the token record through the keychain: one manager saves it, a default-constructed one
 * loads it, and threshold and expiry are judged against a clock the test moves by hand. Save and
 * delete complete on the global queue, and the helpers block until then and note the queue. Values
 * that cannot be read as a record must load as an empty manager that never counts as expired.
 */
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/Utilities/DateCalculation.h"
#include "TRVBiometrics/TRVKeyChainWrapper.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchiver.h"
#include "tests/TRQMerchant/RPD/Security/SecurityFixture.h"

namespace {

using testsupport::Awaited;

constexpr double kDay = 86400.0;

struct Completed {
    std::optional<platform::Error> error;
    bool onGlobalQueue;
};

Completed save(const TRQRPDTokenManager& manager) {
    Awaited<Completed> done;
    manager.save([&](auto error) { done.set({error, platform::DispatchQueue::global()->isCurrent()}); });
    // If the completion never comes, the fallback supplies an error, so a test that expects
    // success fails instead of passing unnoticed.
    return done.wait().value_or(Completed{platform::laError(platform::LAErrorCode::appCancel), false});
}

Completed remove(const TRQRPDTokenManager& manager) {
    Awaited<Completed> done;
    manager.deleteToken([&](auto error) { done.set({error, platform::DispatchQueue::global()->isCurrent()}); });
    return done.wait().value_or(Completed{platform::laError(platform::LAErrorCode::appCancel), false});
}

class TRQRPDTokenManagerTest : public trqtest::SecurityFixture {
protected:
    // Must be declared before installedClock_, because members are initialised in declaration
    // order and the scoped clock takes this pointer.
    std::shared_ptr<platform::ManualClock> clock_ =
        std::make_shared<platform::ManualClock>(platform::Date::fromTimeIntervalSince1970(1.8e9));
    platform::ScopedClock installedClock_{clock_};
};

TEST_F(TRQRPDTokenManagerTest, RecordSavedAndLoadedByANewManager) {
    // The manual clock stands still, so the dates derived from now can be compared for exact
    // equality after loading.
    const platform::Date now = platform::Date::now();
    TRQRPDTokenManager received("ENCRYPTED==", "1", "30", now.addingTimeInterval(kDay),
                                now.addingTimeInterval(30 * kDay));
    const Completed saved = save(received);
    EXPECT_FALSE(saved.error);
    EXPECT_TRUE(saved.onGlobalQueue);

    TRQRPDTokenManager loaded;
    EXPECT_EQ(loaded.encryptedToken(), "ENCRYPTED==");
    EXPECT_EQ(loaded.thresholdTime(), "1");
    EXPECT_EQ(loaded.expiryTime(), "30");
    EXPECT_EQ(loaded.thresholdDate(), now.addingTimeInterval(kDay));
    EXPECT_EQ(loaded.expiryDate(), now.addingTimeInterval(30 * kDay));
    EXPECT_TRUE(loaded.biometricHandler());
    EXPECT_FALSE(loaded.isTokenThresholdLimitCrossed());
    EXPECT_FALSE(loaded.isTokenExpired());

    // The record holds exactly the five entries under their names.
    auto record = TRQRPDTokenManager::retriveStoredToken();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 5u);
    // "exprityDate" is the spelling used in stored records; a changed name would leave the expiry
    // date of existing records unread.
    for (const char* key : {"encryptedLongLivedToken", "thresholdTime", "expiryTime", "thresholdDate", "exprityDate"}) {
        EXPECT_TRUE(record->contains(key)) << key;
    }

    // This lands exactly on the threshold date, which already counts as crossed.
    clock_->advance(kDay);
    EXPECT_TRUE(loaded.isTokenThresholdLimitCrossed());
    EXPECT_FALSE(loaded.isTokenExpired());
    // 1 + 29 days reach the expiry date exactly, and that counts as expired too.
    clock_->advance(29 * kDay);
    EXPECT_TRUE(loaded.isTokenExpired());
}

TEST_F(TRQRPDTokenManagerTest, DatesComeAtOrBeforeNow) {
    const platform::Date now = platform::Date::now();
    // The function answers true for a past date and for this very moment, and false for a date
    // still to come.
    EXPECT_TRUE(DateCalculation::isGreatherThanNow(now.addingTimeInterval(-1)));
    EXPECT_TRUE(DateCalculation::isGreatherThanNow(now));
    EXPECT_FALSE(DateCalculation::isGreatherThanNow(now.addingTimeInterval(1)));
    EXPECT_TRUE(TRQRPDTokenManager("t", "1", "1", now, now).isTokenExpired());
    // Without a date there is no limit to pass, so neither check reports one.
    EXPECT_FALSE(TRQRPDTokenManager("t", "1", "1", std::nullopt, std::nullopt).isTokenExpired());
    EXPECT_FALSE(TRQRPDTokenManager("t", "1", "1", std::nullopt, std::nullopt).isTokenThresholdLimitCrossed());
}

TEST_F(TRQRPDTokenManagerTest, SavingTwiceKeepsOneRecordWithTheSecondValues) {
    ASSERT_FALSE(save(TRQRPDTokenManager("first", "1", "2", std::nullopt, std::nullopt)).error);
    ASSERT_FALSE(save(TRQRPDTokenManager("second", "3", std::nullopt, std::nullopt, std::nullopt)).error);
    EXPECT_EQ(itemCount(platform::KeychainItemClass::genericPassword), 1u);
    TRQRPDTokenManager loaded;
    EXPECT_EQ(loaded.encryptedToken(), "second");
    EXPECT_EQ(loaded.thresholdTime(), "3");
    // A lifetime the reply lacked is left out of the record.
    EXPECT_FALSE(loaded.expiryTime());
    // The second save replaces the record as a whole: the "2" of the first one does not survive as
    // a leftover expiry time.
    EXPECT_FALSE(TRQRPDTokenManager::retriveStoredToken()->contains("expiryTime"));
}

TEST_F(TRQRPDTokenManagerTest, DeletingWithoutARecord) {
    ASSERT_FALSE(save(TRQRPDTokenManager("token", "1", "2", std::nullopt, std::nullopt)).error);
    const Completed deleted = remove(TRQRPDTokenManager());
    EXPECT_FALSE(deleted.error);
    EXPECT_TRUE(deleted.onGlobalQueue);

    // The record is gone after the first call, so the second reports that nothing was found, again
    // through the completion.
    const Completed again = remove(TRQRPDTokenManager());
    ASSERT_TRUE(again.error);
    EXPECT_TRUE(again.onGlobalQueue);
    EXPECT_EQ(again.error->domain(), "Biometrics");
    EXPECT_EQ(again.error->code(), -25300);
    EXPECT_EQ(again.error->localizedDescription(), "Can't Remove Store key value from keychain= error item not found");
    TRQRPDTokenManager empty;
    EXPECT_FALSE(empty.encryptedToken());
    EXPECT_FALSE(empty.thresholdDate());
    EXPECT_FALSE(empty.isTokenExpired());
}

TEST_F(TRQRPDTokenManagerTest, StoredValuesThatAreNoRecordReadAsNone) {
    // Three kinds of damage: bytes that are no archive, an archive holding an array instead of an
    // object, and the right names with values of the wrong type.
    const std::vector<platform::Bytes> damaged = {
        platform::toBytes("not an archive"),
        platform::KeyedArchiver::archivedJSON(nlohmann::json::array({"token"})),
        platform::KeyedArchiver::archivedJSON({{"encryptedLongLivedToken", 12}, {"thresholdDate", "tomorrow"}}),
    };
    for (const auto& value : damaged) {
        // Writes under the manager's own key but past the manager, which could not produce such
        // values itself. Each value replaces the one before.
        TRVKeyChainWrapper::sharedInstance().storeToKeyChain(kBiometricsEncryptedLongLivedTokenKey, value,
                                                             [](auto error) { ASSERT_FALSE(error); });
        TRQRPDTokenManager loaded;
        EXPECT_FALSE(loaded.encryptedToken());
        EXPECT_FALSE(loaded.thresholdDate());
        EXPECT_FALSE(loaded.isTokenExpired());
    }
}

TEST_F(TRQRPDTokenManagerTest, DateFromString) {
    EXPECT_TRUE(TRQRPDTokenManager::dateFromString("2026-12-19 07:25:00"));
    // Date and time must be separated by a space; the ISO form with a T gives no date.
    EXPECT_FALSE(TRQRPDTokenManager::dateFromString("2026-12-19T07:25:00"));
    EXPECT_FALSE(TRQRPDTokenManager::dateFromString(""));
    EXPECT_EQ(TRQRPDTokenManager::keychainErrorToString(-25299), "error item already exists");
}

}  // namespace
