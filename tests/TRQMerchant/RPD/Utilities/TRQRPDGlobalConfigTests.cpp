/*
 * Feeds JSON dictionaries to TRQRPDGlobalConfig::initWithDictionary and checks the records that
 * come back. Nested blocks such as phoneProperties become records of their own that can be absent,
 * so their presence is asserted before a field is read. The last case also goes the other way and
 * turns a national ID record back into a dictionary.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(TRQRPDGlobalConfigTest, ReadsEveryRule) {
    auto global = TRQRPDGlobalConfig::initWithDictionary(json::parse(R"({
        "phoneProperties": {"regex": "^[0-9]{10}$", "allowLeadingZero": false},
        "addressProperties": {"isPostalCodeRequired": true, "postalCodeRegex": "^[0-9]{5}$"},
        "expressPairingToggleState": true,
        "nationalIDProperties": {"isNationalIDRequired": true, "nationalIDRegex": "^[0-9]{9}$",
                                 "nationalIDFormat": "###-##-####"},
        "featureFlagsState": {"biometrics": false}})"));
    ASSERT_TRUE(global);
    ASSERT_TRUE(global->phoneProperties);
    EXPECT_EQ(global->phoneProperties->regex, "^[0-9]{10}$");
    // The record holds the negation of the key: allowLeadingZero false in the input reads as true
    // here.
    EXPECT_TRUE(global->phoneProperties->allowLeadingZeroInternational);
    ASSERT_TRUE(global->addressProperties);
    EXPECT_TRUE(global->addressProperties->isPostalCodeRequired);
    EXPECT_EQ(global->addressProperties->postalCodeRegex, "^[0-9]{5}$");
    EXPECT_TRUE(global->expressPairingToggleState);
    ASSERT_TRUE(global->nationalIDProperties);
    EXPECT_TRUE(global->nationalIDProperties->isNationalIDRequired);
    EXPECT_EQ(global->nationalIDProperties->nationalIDRegex, "^[0-9]{9}$");
    EXPECT_EQ(global->nationalIDProperties->nationalIDFormat, "###-##-####");
}

TEST(TRQRPDGlobalConfigTest, LeadingZeroIsTheOppositeOfTheKey) {
    // A missing, null or non-boolean key gives false, the same as an explicit true. Simply
    // negating a value that had defaulted to false would give true for {} and break the last three
    // rows.
    const struct {
        const char* phone;
        bool international;
    } cases[] = {
        {R"({"allowLeadingZero": false})", true}, {R"({"allowLeadingZero": true})", false}, {R"({})", false},
        {R"({"allowLeadingZero": null})", false}, {R"({"allowLeadingZero": "no"})", false},
    };
    for (const auto& c : cases) {
        auto global = TRQRPDGlobalConfig::initWithDictionary(json{{"phoneProperties", json::parse(c.phone)}});
        ASSERT_TRUE(global && global->phoneProperties) << c.phone;
        EXPECT_EQ(global->phoneProperties->allowLeadingZeroInternational, c.international) << c.phone;
    }
}

TEST(TRQRPDGlobalConfigTest, AbsentNullAndMisshapenBlocksGiveNoRecords) {
    auto global = TRQRPDGlobalConfig::initWithDictionary(json::parse(R"({
        "phoneProperties": null, "addressProperties": "none", "nationalIDProperties": [1],
        "expressPairingToggleState": null})"));
    ASSERT_TRUE(global);
    EXPECT_FALSE(global->phoneProperties);
    EXPECT_FALSE(global->addressProperties);
    EXPECT_FALSE(global->nationalIDProperties);
    EXPECT_FALSE(global->expressPairingToggleState);

    // A wrongly typed field does not discard its record: the number 12 leaves regex empty while
    // the record itself exists.
    auto phone = TRQRPDGlobalPhoneProperties::initWithDictionary(json{{"regex", 12}});
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->regex, std::nullopt);

    // At the top level a non-object gives no config at all, unlike the object above, whose bad
    // blocks are dropped one by one.
    for (const json& notAnObject : {json(nullptr), json::array(), json("globalConfig"), json(3)}) {
        EXPECT_FALSE(TRQRPDGlobalConfig::initWithDictionary(notAnObject)) << notAnObject;
    }
}

TEST(TRQRPDGlobalConfigTest, NationalIDDictionaryHoldsExactlyThreeKeysWithNulls) {
    auto nationalID = TRQRPDGlobalNationalIDProperties::initWithDictionary(json{{"nationalIDFormat", "##"}});
    ASSERT_TRUE(nationalID);
    // Unset strings are written as null rather than left out, so the dictionary has the same three
    // keys whatever is set.
    EXPECT_EQ(nationalID->dictionaryRepresentation(),
              json({{"isNationalIDRequired", false}, {"nationalIDRegex", nullptr}, {"nationalIDFormat", "##"}}));

    nationalID->isNationalIDRequired = true;
    nationalID->nationalIDRegex = "^X$";
    EXPECT_EQ(nationalID->dictionaryRepresentation(),
              json({{"isNationalIDRequired", true}, {"nationalIDRegex", "^X$"}, {"nationalIDFormat", "##"}}));
}

}  // namespace
