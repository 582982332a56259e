/*
 * Parses country and wallet records from JSON and checks what they answer when a value is sent,
 * missing, null or of the wrong shape. A test installs a global configuration or an environment
 * bundle, builds a record and reads it, since missing country values are looked up in the global
 * configuration at read time and not while parsing. Swapping the global between reads tells two
 * kinds of fallback apart: rules such as regexes stay as first read, while on/off flags the
 * country lacks follow the current global until they are set. Both configurations are
 * process-wide, so the tests run on a fixture that puts them back.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponsePasswordPolicyModel.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "tests/TRQMerchant/RPD/Utilities/TRQRPDConfigTestSupport.h"

namespace {

using nlohmann::json;

// The G marks show in a failed assertion which source a value came from. kOtherGlobal uses H marks
// and the opposite of each flag, so a swap between the two changes every value a record could
// borrow.
const json kGlobal = json::parse(R"({
    "phoneProperties": {"regex": "^G-PHONE$", "allowLeadingZero": true},
    "addressProperties": {"isPostalCodeRequired": true, "postalCodeRegex": "^G-POSTAL$"},
    "expressPairingToggleState": true,
    "nationalIDProperties": {"isNationalIDRequired": true, "nationalIDRegex": "^G-ID$", "nationalIDFormat": "G-###"}})");

const json kOtherGlobal = json::parse(R"({
    "phoneProperties": {"regex": "^H-PHONE$", "allowLeadingZero": false},
    "addressProperties": {"isPostalCodeRequired": false, "postalCodeRegex": "^H-POSTAL$"},
    "expressPairingToggleState": false,
    "nationalIDProperties": {"isNationalIDRequired": false, "nationalIDRegex": "^H-ID$", "nationalIDFormat": "H-###"}})");

class TRQRPDCountryTest : public trqrpdtest::ConfigRecordTest {};

TEST_F(TRQRPDCountryTest, ReadsTheCountryEntry) {
    trqrpdtest::installGlobal(kGlobal);
    auto country = TRQRPDCountry::initWithDictionary(json::parse(R"({
        "name": "US", "supportedLocales": ["en-US", "es-US", "en-US"], "marketProperty": "NA",
        "phoneProperties": {"countryCode": "+1", "regex": "^[2-9][0-9]{9}$", "allowLeadingZero": false},
        "addressProperties": {"isPostalCodeRequired": false, "postalCodeRegex": "^[0-9]{5}$"},
        "nationalIDProperties": {"isNationalIDRequired": false, "nationalIDRegex": "^[0-9]{9}$",
                                 "nationalIDFormat": "###-##-####"},
        "expressPairingToggleState": false,
        "availableWallets": [{"tenantId": "T1", "walletId": 101}, {"tenantId": "T2", "walletId": 202}],
        "countryCapabilities": ["WALLET_SELECTOR"],
        "featureFlagsState": {"biometrics": true}})"));
    ASSERT_TRUE(country);
    EXPECT_EQ(country->name(), "US");
    // The entry lists en-US twice, so three strings give a set of two.
    EXPECT_EQ(country->supportedLocales(), (std::set<std::string>{"en-US", "es-US"}));
    EXPECT_EQ(country->marketProperty(), "NA");

    auto phone = country->phoneProperties();
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->countryCode(), "+1");
    EXPECT_EQ(phone->regex(), "^[2-9][0-9]{9}$");
    // The getter answers the opposite of the allowLeadingZero that was sent: the country's false
    // reads as true. The global sends true, which would read as false, so this also proves that
    // the country's own value was used.
    EXPECT_EQ(phone->allowLeadingZeroInternational(), true);

    auto address = country->addressProperties();
    ASSERT_TRUE(address);
    EXPECT_EQ(address->isPostalCodeRequired(), false);
    EXPECT_EQ(address->postalCodeRegex(), "^[0-9]{5}$");

    auto nationalID = country->nationalIDProperties();
    ASSERT_TRUE(nationalID);
    EXPECT_FALSE(nationalID->isNationalIDRequired());
    EXPECT_EQ(nationalID->nationalIDRegex(), "^[0-9]{9}$");
    EXPECT_EQ(nationalID->nationalIDFormat(), "###-##-####");

    // The country's own false wins over the global true.
    EXPECT_FALSE(country->expressPairingToggleState());
    // This getter gives the value as sent, so a false that was sent can be told from a missing
    // one, which reads as null.
    EXPECT_EQ(country->expressPairingToggle(), json(false));

    ASSERT_EQ(country->availableWallets().size(), 2u);
    // The id is sent as the number 101 but kept as text, which is why the lookups below take
    // strings.
    EXPECT_EQ(country->availableWallets()[0]->walletId(), "101");
    EXPECT_EQ(country->availableWalletForWalletId("202")->tenantId(), "T2");
    EXPECT_FALSE(country->availableWalletForWalletId("303"));
    EXPECT_TRUE(country->hasCountryCapability("WALLET_SELECTOR"));
    EXPECT_FALSE(country->hasCountryCapability("OTHER"));
}

TEST_F(TRQRPDCountryTest, AbsentRulesAreTakenFromTheGlobalOnFirstReadAndKept) {
    trqrpdtest::installGlobal(kGlobal);
    // The three ways a rule can be missing are mixed here: regex is null, addressProperties is an
    // empty object, and nationalIDProperties is not there at all.
    auto country = TRQRPDCountry::initWithDictionary(json::parse(R"({
        "name": "MX", "phoneProperties": {"countryCode": "+52", "regex": null}, "addressProperties": {}})"));
    ASSERT_TRUE(country);
    auto phone = country->phoneProperties();
    auto address = country->addressProperties();
    ASSERT_TRUE(phone && address);

    // These first reads fix the values, so they have to come before the global is swapped. Without
    // them the later reads would give the H values.
    EXPECT_EQ(phone->regex(), "^G-PHONE$");
    // The global sends true and the fallback inverts it just as it does a country's own value,
    // giving false.
    EXPECT_EQ(phone->allowLeadingZeroInternational(), false);
    EXPECT_EQ(address->postalCodeRegex(), "^G-POSTAL$");
    EXPECT_EQ(address->isPostalCodeRequired(), true);
    auto nationalID = country->nationalIDProperties();
    ASSERT_TRUE(nationalID);
    EXPECT_EQ(nationalID->nationalIDRegex(), "^G-ID$");
    EXPECT_EQ(nationalID->nationalIDFormat(), "G-###");
    EXPECT_TRUE(nationalID->isNationalIDRequired());

    trqrpdtest::installGlobal(kOtherGlobal);

    EXPECT_EQ(phone->regex(), "^G-PHONE$");
    EXPECT_EQ(phone->allowLeadingZeroInternational(), false);
    EXPECT_EQ(address->postalCodeRegex(), "^G-POSTAL$");
    EXPECT_EQ(address->isPostalCodeRequired(), true);
    // This compares pointers: the national-ID object made from the global is stored in the
    // country, and a second read returns that same object.
    EXPECT_EQ(country->nationalIDProperties(), nationalID);
    EXPECT_EQ(nationalID->nationalIDRegex(), "^G-ID$");
    // The flag stays true because the whole block was borrowed. In a block the country sent
    // without this flag, the flag would follow the new global and read false.
    EXPECT_TRUE(nationalID->isNationalIDRequired());

    // A record read for the first time now takes the new global values.
    auto fresh = TRQRPDCountry::initWithDictionary(json::parse(R"({"phoneProperties": {}})"));
    EXPECT_EQ(fresh->phoneProperties()->regex(), "^H-PHONE$");
    // The global now sends false, which inverts to true.
    EXPECT_EQ(fresh->phoneProperties()->allowLeadingZeroInternational(), true);
    EXPECT_EQ(fresh->nationalIDProperties()->nationalIDFormat(), "H-###");
}

TEST_F(TRQRPDCountryTest, LeadingZeroOfTheCountryIsInvertedAndFallsBackWhenAbsent) {
    trqrpdtest::installGlobal(kGlobal);  // global international leading zero: false
    // A value the country sent is inverted, and the number 0 counts as false, so it gives true. A
    // missing or null value must not be treated as false, since that would also give true; it
    // takes the global answer, which is false.
    const struct {
        const char* phone;
        bool international;
    } cases[] = {
        {R"({"allowLeadingZero": true})", false}, {R"({"allowLeadingZero": false})", true},
        {R"({"allowLeadingZero": 0})", true},     {R"({})", false},
        {R"({"allowLeadingZero": null})", false},
    };
    for (const auto& c : cases) {
        auto phone = TRQRPDPhoneProperties::initWithDictionary(json::parse(c.phone));
        ASSERT_TRUE(phone);
        EXPECT_EQ(phone->allowLeadingZeroInternational(), c.international) << c.phone;
    }
}

TEST_F(TRQRPDCountryTest, FlagsTheCountryDoesNotSendFollowTheGlobalAtEachRead) {
    trqrpdtest::installGlobal(kGlobal);
    // The country sends a national-ID block with a regex but no required flag, so the object is
    // its own and just the flag has to be borrowed.
    auto country = TRQRPDCountry::initWithDictionary(
        json::parse(R"({"name": "CA", "nationalIDProperties": {"nationalIDRegex": "^CA$"}})"));
    ASSERT_TRUE(country);
    auto nationalID = country->nationalIDProperties();
    EXPECT_TRUE(country->expressPairingToggleState());
    EXPECT_TRUE(nationalID->isNationalIDRequired());
    // The toggle reads true through the global, yet the value as sent stays null: the borrowed
    // answer is not written into the record, and so it can change with the next global.
    EXPECT_TRUE(country->expressPairingToggle().is_null());

    trqrpdtest::installGlobal(kOtherGlobal);
    EXPECT_FALSE(country->expressPairingToggleState());
    // The same object that answered true above now answers false, with no new parsing.
    EXPECT_FALSE(nationalID->isNationalIDRequired());
    EXPECT_EQ(nationalID->nationalIDRegex(), "^CA$");

    // A flag set on purpose is kept.
    country->setExpressPairingToggleState(true);
    nationalID->setIsNationalIDRequired(true);
    trqrpdtest::installGlobal(kGlobal);
    // The global in force at the end says false for both flags, so the true read below can come
    // only from the setters.
    trqrpdtest::installGlobal(kOtherGlobal);
    EXPECT_TRUE(country->expressPairingToggleState());
    EXPECT_TRUE(nationalID->isNationalIDRequired());
}

TEST_F(TRQRPDCountryTest, WithoutAGlobalConfigurationFallbacksGiveNothingAndStoreNothing) {
    TRQMerchantSDKContext::context().setGlobalConfig(nullptr);
    auto country = TRQRPDCountry::initWithDictionary(
        json::parse(R"({"name": "US", "phoneProperties": {}, "addressProperties": {}})"));
    ASSERT_TRUE(country);
    // With neither source present the optional values are nullopt, the national-ID block is a null
    // pointer and the toggle is plain false, as a bool has no way to say unknown.
    EXPECT_EQ(country->phoneProperties()->regex(), std::nullopt);
    EXPECT_EQ(country->phoneProperties()->allowLeadingZeroInternational(), std::nullopt);
    EXPECT_EQ(country->addressProperties()->isPostalCodeRequired(), std::nullopt);
    EXPECT_FALSE(country->nationalIDProperties());
    EXPECT_FALSE(country->expressPairingToggleState());

    // The empty answers above must not count as a first read. If they were stored, a record read
    // before the global configuration arrives would stay without rules for good.
    trqrpdtest::installGlobal(kGlobal);
    EXPECT_EQ(country->phoneProperties()->regex(), "^G-PHONE$");
    ASSERT_TRUE(country->nationalIDProperties());
    EXPECT_EQ(country->nationalIDProperties()->nationalIDFormat(), "G-###");
}

TEST_F(TRQRPDCountryTest, AGlobalWithoutNationalIDRulesGivesTheCountryNone) {
    // This global has a phone and an address block but no national-ID block, so it can show which
    // of the missing blocks a country borrows.
    trqrpdtest::installGlobal(json::parse(R"({"phoneProperties": {"regex": "^G$"}, "addressProperties": {}})"));
    auto country = TRQRPDCountry::initWithDictionary(json{{"name", "US"}});
    EXPECT_FALSE(country->nationalIDProperties());
    // Whole blocks the country lacks are not built from the global ones.
    EXPECT_FALSE(country->phoneProperties());
    EXPECT_FALSE(country->addressProperties());
}

TEST_F(TRQRPDCountryTest, NullsAndWrongShapesReadAsAbsent) {
    trqrpdtest::installGlobal(kGlobal);
    auto country = TRQRPDCountry::initWithDictionary(json::parse(R"({
        "name": null, "supportedLocales": ["en-US", 5, null, "es-US"], "marketProperty": 7,
        "phoneProperties": "+1", "addressProperties": null, "nationalIDProperties": [],
        "expressPairingToggleState": "yes",
        "availableWallets": [{"walletId": 101}, 3, null, "wallet"], "countryCapabilities": "WALLET_SELECTOR"})"));
    ASSERT_TRUE(country);
    EXPECT_EQ(country->name(), std::nullopt);
    // Unusable items are dropped one at a time and do not spoil the list: of the four items sent,
    // 5 and null go and the two strings stay.
    EXPECT_EQ(country->supportedLocales(), (std::set<std::string>{"en-US", "es-US"}));
    EXPECT_EQ(country->marketProperty(), std::nullopt);
    EXPECT_FALSE(country->phoneProperties());
    EXPECT_FALSE(country->addressProperties());
    // A national-ID block of the wrong shape is absent, so the global one is used.
    ASSERT_TRUE(country->nationalIDProperties());
    EXPECT_EQ(country->nationalIDProperties()->nationalIDRegex(), "^G-ID$");
    // The text "yes" is not taken as a flag. The toggle counts as not sent, and the next line gets
    // its true from the global.
    EXPECT_TRUE(country->expressPairingToggle().is_null());
    EXPECT_TRUE(country->expressPairingToggleState());
    // Of the four items only the object becomes a wallet, though it has no tenantId.
    ASSERT_EQ(country->availableWallets().size(), 1u);
    // A single string in place of a list is not wrapped into a list of one.
    EXPECT_TRUE(country->countryCapabilities().empty());

    // Even the text "true" is refused: the flag has to be sent as a flag.
    auto nationalID = TRQRPDNationalIDProperties::initWithDictionary(json{{"isNationalIDRequired", "true"}});
    EXPECT_TRUE(nationalID->nationalIDRequired().is_null());

    // At the top level a wrong shape gives no record at all, so callers have to check the pointer
    // before reading from it.
    for (const json& notAnObject : {json(nullptr), json::array({1}), json("US")}) {
        EXPECT_FALSE(TRQRPDCountry::initWithDictionary(notAnObject)) << notAnObject;
        EXPECT_FALSE(TRQRPDPhoneProperties::initWithDictionary(notAnObject)) << notAnObject;
        EXPECT_FALSE(TRQRPDAvailableWallet::initWithDictionary(notAnObject)) << notAnObject;
    }
}

TEST_F(TRQRPDCountryTest, FallbacksTakenFromSeveralThreadsAgreeOnOneValue) {
    trqrpdtest::installGlobal(kGlobal);
    auto country = TRQRPDCountry::initWithDictionary(json::parse(R"({"name": "US", "phoneProperties": {}})"));
    auto phone = country->phoneProperties();
    // Both vectors get their full size before the threads start. Each reader then writes only to
    // its own slot, so the results need no lock and no reallocation can move them.
    std::vector<std::optional<std::string>> regexes(8);
    std::vector<std::shared_ptr<TRQRPDNationalIDProperties>> nationalIDs(8);
    std::vector<std::thread> readers;
    // The swap races with the readers on purpose, so either global may supply a value. The test
    // asks only that all readers of one property got the same value.
    std::thread swapper([] { trqrpdtest::installGlobal(kOtherGlobal); });
    for (std::size_t i = 0; i < regexes.size(); ++i) {
        // The index is captured by value, because the loop changes its own copy while the readers
        // are running.
        readers.emplace_back([&, i] {
            regexes[i] = phone->regex();
            nationalIDs[i] = country->nationalIDProperties();
            // The result is dropped because this flag follows the global at each read, so readers
            // may rightly differ. The call just adds another read that overlaps the swap.
            country->expressPairingToggleState();
        });
    }
    swapper.join();
    for (auto& reader : readers) {
        reader.join();
    }
    for (std::size_t i = 0; i < regexes.size(); ++i) {
        // By now a value has been kept, so this read returns it, and a reader that had used a
        // different one would show here.
        EXPECT_EQ(regexes[i], phone->regex());
        EXPECT_EQ(nationalIDs[i], country->nationalIDProperties());
    }
}

// Production leaves out forgotPasswordUrl while sandbox has one, so one wallet shows both the
// address sent and the default.
const json kWallet = json::parse(R"({
    "tenantId": "fendrel-us", "walletId": 101,
    "passwordPolicy": {"minPasswordLength": 8, "maxPasswordLength": 20},
    "environments": {
        "sandbox": {"signInUrl": "https://sandbox.wallet.test/signin",
                    "forgotPasswordUrl": "https://sandbox.wallet.test/forgot",
                    "tAndCUrl": "https://sandbox.wallet.test/terms", "privacyUrl": "https://sandbox.wallet.test/privacy"},
        "production": {"signInUrl": "https://wallet.test/signin", "tAndCUrl": "https://wallet.test/terms",
                       "privacyUrl": "https://wallet.test/privacy"}}})");

TEST_F(TRQRPDCountryTest, WalletReadsTheAddressesOfTheCurrentEnvironment) {
    // The configured name is matched without regard to case: "Sandbox" finds the key sandbox, and
    // "PRODUCTION" below finds production.
    useSDKConfig({{"ENVIRONMENT", "Sandbox"}, {"FENDRELWALLETDEFAULTURL", "https://wallet.test/"}});
    auto sandbox = TRQRPDAvailableWallet::initWithDictionary(kWallet);
    ASSERT_TRUE(sandbox);
    EXPECT_EQ(sandbox->tenantId(), "fendrel-us");
    EXPECT_EQ(sandbox->walletId(), "101");
    EXPECT_EQ(sandbox->signInURL(), "https://sandbox.wallet.test/signin");
    EXPECT_EQ(sandbox->forgotPasswordURL(), "https://sandbox.wallet.test/forgot");
    EXPECT_EQ(sandbox->tAndCUrl(), "https://sandbox.wallet.test/terms");
    EXPECT_EQ(sandbox->privacyUrl(), "https://sandbox.wallet.test/privacy");

    useSDKConfig({{"ENVIRONMENT", "PRODUCTION"}, {"FENDRELWALLETDEFAULTURL", "https://wallet.test/"}});
    auto production = TRQRPDAvailableWallet::initWithDictionary(kWallet);
    EXPECT_EQ(production->signInURL(), "https://wallet.test/signin");
    EXPECT_EQ(production->privacyUrl(), "https://wallet.test/privacy");
    // No address of its own: the wallet's default public address.
    EXPECT_EQ(production->forgotPasswordURL(), "https://wallet.test/");

    useSDKConfig({{"ENVIRONMENT", "qa"}, {"FENDRELWALLETDEFAULTURL", "https://wallet.test/"}});
    auto qa = TRQRPDAvailableWallet::initWithDictionary(kWallet);
    // The wallet has no entry for qa. Three addresses are then absent and do not borrow from
    // another environment; only the forgot-password address has a default to fall back on.
    EXPECT_EQ(qa->signInURL(), std::nullopt);
    EXPECT_EQ(qa->tAndCUrl(), std::nullopt);
    EXPECT_EQ(qa->privacyUrl(), std::nullopt);
    EXPECT_EQ(qa->forgotPasswordURL(), "https://wallet.test/");
}

TEST_F(TRQRPDCountryTest, WalletIdIsTheDecimalTextOfTheNumber) {
    // A whole number sent as 101.0 gives "101" without a decimal part, so it matches the same
    // wallet as 101. Text passes through unchanged, and true is not read as 1 but as no id.
    const struct {
        json id;
        std::optional<std::string> text;
    } cases[] = {
        {101, "101"}, {101.0, "101"}, {"A7", "A7"}, {nullptr, std::nullopt}, {true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto wallet = TRQRPDAvailableWallet::initWithDictionary(json{{"walletId", c.id}});
        EXPECT_EQ(wallet->walletId(), c.text) << c.id;
    }
}

TEST_F(TRQRPDCountryTest, PasswordPolicyIsBuiltOnceFromTheObjectAsSent) {
    auto wallet = TRQRPDAvailableWallet::initWithDictionary(kWallet);
    auto bare = TRQRPDAvailableWallet::initWithDictionary(json{{"walletId", 101}, {"passwordPolicy", nullptr}});
    EXPECT_EQ(wallet->passwordPolicyDictionary(), kWallet["passwordPolicy"]);
    // A null policy reads as an empty object, which is why a policy object can still be built from
    // it below, with its limits unset.
    EXPECT_EQ(bare->passwordPolicyDictionary(), json::object());

    auto policy = wallet->passwordPolicy();
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->minPasswordLength, 8);
    EXPECT_EQ(policy->maxPasswordLength, 20);
    EXPECT_FALSE(policy->spaceAllowed);
    // Pointer equality shows that the second call returned the stored policy and did not build
    // another.
    EXPECT_EQ(wallet->passwordPolicy(), policy);

    auto unset = bare->passwordPolicy();
    ASSERT_TRUE(unset);
    EXPECT_FALSE(unset->minPasswordLength);
}

}  // namespace
