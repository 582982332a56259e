/*
 * Checks how a wallet reply becomes a stored token record: day counts are parsed from text, turned
 * into dates and saved, and the record can be deleted again. Saving and deletion report through
 * callbacks, so the tests keep the main loop running until these arrive. The second test builds on
 * one record, and its steps depend on their order.
 */
#include "TRQMerchant/RPD/Security/TRQRPDBiometricEnrolment.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "platform/foundation/Date.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using Enrolment = TRQRPDBiometricEnrolment;

TEST(TRQRPDBiometricEnrolment, DayCountsAreReadAsTheWalletWritesThem) {
    struct Case {
        std::string text;
        std::int64_t days;
    };
    // Counts beyond 32 bits stop at 2147483647 and -2147483648. Held in 64 bits, so that kMax + 1
    // does not overflow.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::vector<Case> cases = {
        {"30", 30},
        {"  7 days", 7},
        {"+12", 12},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999999", kMax},
        {"-99999999999999999999999", -(kMax + 1)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(Enrolment::dayCount(test.text), test.days);
    }
}

class TRQRPDBiometricEnrolmentTest : public testsupport::KeychainFixture {
protected:
    static bool save(const nlohmann::json& block, const std::shared_ptr<TRQBiometric>& handler) {
        bool done = false;
        // A null block is passed on as a null response, which must still call the completion.
        Enrolment::saveLongLivedToken(block.is_null() ? nullptr : TRQRPDBiometricsResponse::initWithDictionary(block),
                                      handler, [&] { done = true; });
        return testsupport::waitOnMain([&] { return done; });
    }
};

TEST_F(TRQRPDBiometricEnrolmentTest, ATokenIsSavedWithItsDatesABlockWithoutOneChangesNothingAndTheRecordCanBeDeleted) {
    const auto handler = std::make_shared<TRQBiometricRouter>();
    ASSERT_TRUE(save(
        {{"encryptedLongLivedToken", "dG9rZW4="}, {"thresholdTimeInDays", "x"}, {"expiryTimeInDays", "30"}}, nullptr));
    const TRQRPDTokenManager stored;
    EXPECT_EQ(stored.encryptedToken(), "dG9rZW4=");
    EXPECT_EQ(stored.thresholdTime(), "x") << "the wallet's text is kept";
    // "x" counts as 0 days, like "abc" above, so the threshold falls on the moment of saving.
    EXPECT_TRUE(stored.isTokenThresholdLimitCrossed()) << "an unreadable threshold has passed";
    EXPECT_FALSE(stored.isTokenExpired());
    ASSERT_TRUE(stored.expiryDate());
    // The two hours of tolerance cover the time since saving and a daylight saving change within
    // the 30 days.
    EXPECT_NEAR(stored.expiryDate()->timeIntervalSince1970() - platform::Date::now().timeIntervalSince1970(),
                30 * 86400.0, 2 * 3600.0);

    // Missing token, empty token and no block at all: each completes without touching the record.
    ASSERT_TRUE(save({{"thresholdTimeInDays", "1"}}, handler));
    ASSERT_TRUE(save({{"encryptedLongLivedToken", ""}}, handler));
    ASSERT_TRUE(save(nullptr, handler));
    EXPECT_EQ(TRQRPDTokenManager().encryptedToken(), "dG9rZW4=") << "the record stays";

    bool deleted = false;
    Enrolment::deleteLongLivedToken([&] { deleted = true; });
    ASSERT_TRUE(testsupport::waitOnMain([&] { return deleted; }));
    EXPECT_FALSE(TRQRPDTokenManager().encryptedToken());
}

}  // namespace
