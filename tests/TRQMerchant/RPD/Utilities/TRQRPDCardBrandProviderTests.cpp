/*
 * Checks how a card-brand schema in JSON becomes a provider that recognises, formats and validates
 * card numbers. The fixture builds a provider from the "global" part of the bundled schema; a
 * typed number leads to a brand, whose details object then formats the digits and checks length,
 * security code and checksum. Later tests pass hand-written schemas with broken, slow or misshapen
 * entries, which must lead to no match and not to an exception. Patterns are compiled while the
 * provider is built, and look-ups reuse them.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TRVCore/DataStoreManagement/TRVCoreDataStoreManager.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "sandbox/ContentHost.h"
#include "tests/TRVCore/Logger/RecordingChannel.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using Length = TRQRPDCardNumberLengthValidation;
using CVV = TRQRPDCardCVVLengthValidation;

// A file that cannot be opened leaves the text empty, and json::parse throws on empty text, so a
// missing resource shows up as an exception and not as an empty schema.
json readJSON(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(text.str());
}

json bundledSchema() {
    return readJSON(testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "default-card-schema.json");
}

// A fresh sandbox root, since the image look-up writes to the user defaults.
class CardBrandSchemaTest : public testsupport::SandboxTest {
protected:
    // The provider takes the object that holds cardBrandBins, not the whole schema document.
    CardBrandSchemaTest() : provider_(bundledSchema()["global"]) {}

    // An unknown id records a failure but still returns an empty details object, so callers can
    // dereference the result without a null check and the test runs on.
    std::shared_ptr<const TRQRPDCardBrandDetails> brand(const std::string& id) const {
        for (const auto& candidate : provider_.cardBrandBins()) {
            if (candidate->identifier() == id) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no brand " << id;
        return std::make_shared<TRQRPDCardBrandDetails>();
    }

    TRQRPDCardBrandProvider provider_;
};

TEST_F(CardBrandSchemaTest, TheContentHostServesTheBundledDefault) {
    sandbox::ContentHost host(testsupport::testPKI().serverCredentials(),
                              sandbox::ContentHost::defaultFixturesFolder());
    auto reply = testsupport::trustingTestPKI("127.0.0.1", host.port())
                     ->get("/fendrel-switch/mobilecheckout/common/default-card-schema.json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    const json served = json::parse(reply->body);
    // Compared as parsed JSON, so differences in white space or key order do not count.
    EXPECT_EQ(served, bundledSchema());

    TRQRPDCardBrandProvider provider(served["global"]);
    ASSERT_EQ(provider.cardBrandBins().size(), 7u);
    // A pattern that fails to compile leaves its brand in the list, so the count of seven alone
    // would not reveal it.
    for (const auto& candidate : provider.cardBrandBins()) {
        EXPECT_TRUE(candidate->compiledPattern()) << candidate->identifier().value_or("?");
    }
    EXPECT_EQ(provider.getBrandIdentifierFromCardNumber("3782"), "orlanda");
}

TEST_F(CardBrandSchemaTest, DetectsTheBrandAsTheNumberIsTyped) {
    // The short rows mark the point at which a brand is settled: "5" is still open and "51" is
    // tesmo; "601" is open and "6011" is silvane. Matching starts at the first character, so
    // "x4111" has no brand although 4111 would be brevant.
    const struct {
        const char* number;
        std::optional<std::string> brand;
    } cases[] = {
        {"", std::nullopt},
        {"4", "brevant"},
        {"4111 1111 1111 1111", "brevant"},
        {"5", std::nullopt},
        {"51", "tesmo"},
        {"22", std::nullopt},
        {"222", "tesmo"},  // "%5C" escapes and "/" delimiters are undone
        {"2500000000000001", "tesmo"},
        {"3", std::nullopt},
        {"34", "orlanda"},
        {"378282246310005", "orlanda"},
        {"601", std::nullopt},
        {"6011", "silvane"},
        {"6500000000000002", "silvane"},
        {"62", std::nullopt},
        {"622", "kestrin"},  // silvane matches too; the later brand wins
        {"6221260000000000", "kestrin"},
        {"352", std::nullopt},
        {"3528", "varnel"},
        {"9000", "novum"},
        {"1234567890", std::nullopt},
        {"x4111", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(provider_.getBrandIdentifierFromCardNumber(c.number), c.brand) << c.number;
        // Both look-ups must agree for the same number; a null details pointer counts as no brand.
        auto details = provider_.getCardBrandDetailFromCardNumber(c.number);
        EXPECT_EQ(details ? details->identifier() : std::nullopt, c.brand) << c.number;
    }
}

TEST_F(CardBrandSchemaTest, ImageNamesFollowTheFixedTableAndTheLastIsStored) {
    // The names cannot be derived from the identifier: tesmo gives "Tesmo-light" with a capital,
    // silvane gives "silvane-light" without one. novum is a brand of the schema but has no image.
    EXPECT_EQ(provider_.getImageNameFromIdentifier("tesmo"), "Tesmo-light");
    EXPECT_EQ(provider_.getImageNameFromIdentifier("silvane"), "silvane-light");
    EXPECT_EQ(provider_.getImageNameFromIdentifier("novum"), std::nullopt);

    EXPECT_EQ(provider_.getBrandImageNameFromCardNumber("37"), "Orlanda-light");
    EXPECT_EQ(TRVCoreDataStoreManager().getValueFromStore(kTRQRPDCardBrandDataStoreKey), json("Orlanda-light"));
    // 9000 is recognised as novum, which has no image name. The look-up then also removes the
    // stored value, so "Orlanda-light" from the previous look-up does not linger.
    EXPECT_EQ(provider_.getBrandImageNameFromCardNumber("9000"), std::nullopt);
    EXPECT_EQ(TRVCoreDataStoreManager().getValueFromStore(kTRQRPDCardBrandDataStoreKey), std::nullopt);
    EXPECT_EQ(provider_.getBrandImageNameFromCardNumber("1"), std::nullopt);
}

TEST_F(CardBrandSchemaTest, FormatsTheDigitsAsTyped) {
    // Non-digits are dropped, surplus digits are cut off and the rest is grouped. For orlanda the
    // groups are 4, 6 and 5: "3782 8224 6310 0059 999" holds 19 digits, the first 15 remain, and
    // the result is "3782 822463 10005". A space appears only once a digit follows it, so "3782"
    // stays bare and "37828" becomes "3782 8".
    const struct {
        const char* brand;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"orlanda", "378282246310005", "3782 822463 10005"},
        {"orlanda", "3782", "3782"},
        {"orlanda", "37828", "3782 8"},
        {"orlanda", "3782822463", "3782 822463"},
        {"orlanda", "37828224631", "3782 822463 1"},
        {"orlanda", "3782 8224 6310 0059 999", "3782 822463 10005"},
        {"brevant", "4111", "4111"},
        {"brevant", "41111", "4111 1"},
        {"brevant", "4111-1111-1111-1111", "4111 1111 1111 1111"},
        {"brevant", "4111111111111111111", "4111 1111 1111 1111 111"},
        {"brevant", "411111111111111111122", "4111 1111 1111 1111 111"},
        {"tesmo", "5105 1051 0510 5100 77", "5105 1051 0510 5100"},
        {"brevant", "", ""},
        {"brevant", " a-b ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brand(c.brand)->formatCardNumberForBrand(c.typed), c.shown) << c.brand << " " << c.typed;
    }
    // Details without a schema entry have no format to apply, so even plain digits come back as an
    // empty string.
    EXPECT_EQ(TRQRPDCardBrandDetails().formatCardNumberForBrand("4111"), "");
}

TEST_F(CardBrandSchemaTest, ChecksTheNumberLength) {
    auto silvane = brand("silvane");  // lengths [16, 19]
    // The lengths are a set and not a range: 16 and 19 digits are valid, while 17 gives
    // LengthNotAllowed. So does 20, although it exceeds the maximum. Spaces and hyphens are not
    // counted, which makes "  - " empty.
    const struct {
        const char* number;
        Length result;
    } cases[] = {
        {"", Length::Empty},
        {"  - ", Length::Empty},
        {"601111111111111", Length::TooShort},
        {"6011111111111117", Length::Valid},
        {"6011 1111 1111 1117", Length::Valid},
        {"60111111111111171", Length::LengthNotAllowed},
        {"6011111111111111117", Length::Valid},
        {"60111111111111111171", Length::LengthNotAllowed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(silvane->validateCardLength(c.number), c.result) << c.number;
    }
    EXPECT_EQ(silvane->getCardNumberMinLength(), 16);
    EXPECT_EQ(silvane->getCardNumberMaxLength(), 19);

    // "Too long" needs a list that is not ascending.
    TRQRPDCardBrandDetails unordered(json{{"accountNumberLengths", {19, 16}}});
    // These results fit a check of the first entry as minimum, then of membership, then of the
    // last entry as maximum. 16 is below the first entry, 19, and so too short although it is
    // listed; 19 is listed but above the last entry, 16, and so too long. In an ascending list no
    // listed length can exceed the last one.
    EXPECT_EQ(unordered.validateCardLength("6011111111111111117"), Length::TooLong);
    EXPECT_EQ(unordered.validateCardLength("6011111111111117"), Length::TooShort);
}

TEST_F(CardBrandSchemaTest, ChecksAndTrimsTheSecurityCode) {
    auto orlanda = brand("orlanda");  // four digits
    auto brevant = brand("brevant");  // three digits
    EXPECT_EQ(orlanda->getCardCVVLength(), 4);
    EXPECT_EQ(orlanda->validateCardCVVLength(""), CVV::Empty);
    EXPECT_EQ(orlanda->validateCardCVVLength("12"), CVV::TooShort);
    EXPECT_EQ(orlanda->validateCardCVVLength("1234"), CVV::Valid);
    EXPECT_EQ(orlanda->validateCardCVVLength("12345"), CVV::TooLong);
    // Unlike card numbers, security codes are not filtered for digits, so "1a3" counts as three
    // characters.
    EXPECT_EQ(brevant->validateCardCVVLength("1a3"), CVV::Valid);  // characters as typed
    EXPECT_EQ(brevant->validateCardCVVLength("€€€€"), CVV::TooLong);

    EXPECT_EQ(orlanda->trimCVVNumber("12345"), "1234");
    EXPECT_EQ(brevant->trimCVVNumber("1234"), "123");
    EXPECT_EQ(brevant->trimCVVNumber("123"), "123");
    EXPECT_EQ(brevant->trimCVVNumber("12"), "12");
    // Each euro sign takes three bytes in UTF-8. A cut after three bytes would leave a single
    // sign; keeping three whole signs shows that characters are counted.
    EXPECT_EQ(brevant->trimCVVNumber("€€€€"), "€€€");
}

TEST_F(CardBrandSchemaTest, LuhnChecksumOnlyBindsBrandsThatUseIt) {
    // Doubling every second digit from the right turns the leading 4 into 8 and seven of the ones
    // into 2 each, which makes 22; the other eight ones bring the sum to 30, a multiple of 10.
    // Ending in 2 instead, as in the third check, gives 31 and fails.
    EXPECT_TRUE(TRQRPDCardBrandDetails::isLuhnValid("4111 1111 1111 1111"));
    EXPECT_TRUE(TRQRPDCardBrandDetails::isLuhnValid("378282246310005"));
    EXPECT_FALSE(TRQRPDCardBrandDetails::isLuhnValid("4111111111111112"));
    // An empty number has the sum 0, which divides by 10, yet it must not pass.
    EXPECT_FALSE(TRQRPDCardBrandDetails::isLuhnValid(""));
    EXPECT_TRUE(brand("brevant")->isLuhn());
    EXPECT_FALSE(brand("brevant")->passesLuhnCheck("4111111111111112"));
    EXPECT_TRUE(brand("brevant")->passesLuhnCheck("4111111111111111"));
    EXPECT_FALSE(brand("kestrin")->isLuhn());
    // This number's checksum is 21, so isLuhnValid would refuse it; it passes because kestrin does
    // not use the check.
    EXPECT_TRUE(brand("kestrin")->passesLuhnCheck("6221260000000001"));
}

TEST_F(CardBrandSchemaTest, PatternsAreCompiledOnceWhenTheProviderIsBuilt) {
    // The counter is static and includes what other providers compiled, the fixture's among them,
    // so only the difference is compared: one compilation for each of the seven brands.
    const std::size_t before = TRQRPDCardBrandDetails::patternCompilationCount();
    TRQRPDCardBrandProvider provider(bundledSchema()["global"]);
    const std::size_t built = TRQRPDCardBrandDetails::patternCompilationCount();
    EXPECT_EQ(built - before, 7u);
    const auto* first = provider.cardBrandBins().front()->compiledPattern().get();

    std::string typed;
    // Imitates typing, with a look-up and a format after each digit. No brand is found before
    // "622", hence the null check.
    for (char digit : std::string("6221260000000000")) {
        typed.push_back(digit);
        auto details = provider.getCardBrandDetailFromCardNumber(typed);
        if (details) {
            details->formatCardNumberForBrand(typed);
        }
    }
    EXPECT_EQ(TRQRPDCardBrandDetails::patternCompilationCount(), built);
    // The same object as before, which rules out a pattern that was replaced without being
    // counted.
    EXPECT_EQ(provider.cardBrandBins().front()->compiledPattern().get(), first);
}

TEST(TRQRPDCardBrandProviderTest, APatternThatDoesNotCompileMatchesNothing) {
    // The second entry leaves a bracket open and the third leaves a group unfinished. Both stand
    // before tesmo, so the last look-up shows that a broken pattern does not stop the search.
    const json global = json::parse(R"({"cardBrandBins": [
        {"id": "brevant", "patterns": "^4"},
        {"id": "broken", "patterns": "/^(4[/"},
        {"id": "alsoBroken", "patterns": "^5(?<"},
        {"id": "tesmo", "patterns": "^5"}]})");
    // Declared apart from its construction so that the provider outlives the ASSERT_NO_THROW
    // statement, which turns an exception from the constructor into a test failure.
    std::unique_ptr<TRQRPDCardBrandProvider> provider;
    ASSERT_NO_THROW(provider = std::make_unique<TRQRPDCardBrandProvider>(global));
    ASSERT_EQ(provider->cardBrandBins().size(), 4u);
    EXPECT_FALSE(provider->cardBrandBins()[1]->compiledPattern());
    EXPECT_FALSE(provider->cardBrandBins()[1]->matchesCardNumber("4111"));
    EXPECT_EQ(provider->getBrandIdentifierFromCardNumber("4111"), "brevant");
    EXPECT_EQ(provider->getBrandIdentifierFromCardNumber("5111"), "tesmo");
}

TEST(TRQRPDCardBrandProviderTest, APatternThatRunsOutOfTimeMatchesNothingAndIsLoggedOnce) {
    // The logger is shared, so its level and channels are saved here and put back below. Use
    // EXPECT and not ASSERT in between: an early return would leave the recording channel
    // installed.
    auto logger = Logger::sharedManager();
    const auto level = logger->logLevel();
    const auto channels = logger->channels();
    auto channel = std::make_shared<RecordingChannel>();
    logger->setLogLevel(KLGLogLevel::all);
    logger->setChannels({channel});

    // Nested repetition backtracks for minutes on 30 digits and a space.
    TRQRPDCardBrandProvider provider(json::parse(R"({"cardBrandBins": [
        {"id": "greedy", "patterns": "/^(%5Cd+)+$/"},
        {"id": "tesmo", "patterns": "^5"}]})"));
    // The space keeps the pattern from reaching its end anchor, so the matcher tries one way after
    // another of splitting the 30 digits. The text must reach the pattern unfiltered for this to
    // happen.
    const std::string typed = std::string(30, '4') + " ";
    // Two attempts, because the log entry must not be repeated; the time limit has to hold on
    // both.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(provider.getBrandIdentifierFromCardNumber(typed), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    }
    // Running out of time does not disable the pattern: the same digits without the space still
    // match it.
    EXPECT_EQ(provider.getBrandIdentifierFromCardNumber(std::string(30, '4')), "greedy");
    EXPECT_EQ(provider.getBrandIdentifierFromCardNumber("5111"), "tesmo");

    // Logging is asynchronous, and the order of these two waits matters. The first lets the
    // logger's queue finish handing entries to the channel; the second lets the channel write
    // them. Waiting the other way round could find the channel idle before an entry had reached
    // it.
    Logger::loggingQueue()->sync([] {});
    channel->channelQueue()->waitUntilAllOperationsAreFinished();
    logger->setChannels(channels);
    logger->setLogLevel(level);
    const auto texts = channel->texts();
    EXPECT_EQ(std::count_if(
                  texts.begin(), texts.end(),
                  [](const std::string& text) { return text.find("\"greedy\" ran out of time") != std::string::npos; }),
              1);
}

TEST(TRQRPDCardBrandProviderTest, MissingOrMisshapenSchemasGiveNoBrands) {
    // In turn: null, an array, an object without the key, a null list, and an object in place of
    // the list. The look-ups on the resulting empty provider must answer with no brand.
    for (const char* global : {"null", "[]", "{}", R"({"cardBrandBins": null})", R"({"cardBrandBins": {"id": "x"}})"}) {
        auto provider = TRQRPDCardBrandProvider::initWithDictionary(json::parse(global));
        ASSERT_TRUE(provider);
        EXPECT_TRUE(provider->cardBrandBins().empty()) << global;
        EXPECT_EQ(provider->getBrandIdentifierFromCardNumber("4111"), std::nullopt);
        EXPECT_FALSE(provider->getCardBrandDetailFromCardNumber("4111"));
    }
    EXPECT_TRUE(TRQRPDCardBrandProvider::initWithDictionary(std::nullopt)->cardBrandBins().empty());

    TRQRPDCardBrandProvider provider(json::parse(R"({"cardBrandBins": [
        "brevant", 4, null,
        {"id": "tesmo", "patterns": 5, "accountNumberLengths": "16", "cvcLength": "3", "isLuhn": "yes"}]})"));
    // The string, the number and the null are skipped; the object is kept even though its fields
    // have the wrong types. Each such field reads as unset and is not converted: "3" gives a code
    // length of 0 and "yes" gives false.
    ASSERT_EQ(provider.cardBrandBins().size(), 1u);
    const auto& tesmo = *provider.cardBrandBins()[0];
    EXPECT_EQ(tesmo.patterns(), std::nullopt);
    EXPECT_TRUE(tesmo.accountNumberLengths().empty());
    EXPECT_EQ(tesmo.getCardCVVLength(), 0);
    EXPECT_FALSE(tesmo.isLuhn());
    // A brand without a pattern stays in the list but matches no number here.
    EXPECT_EQ(provider.getBrandIdentifierFromCardNumber("5"), std::nullopt);
}

TEST(TRQRPDCardBrandDetailsTest, KeysAndValuesFollowTheSchema) {
    const auto& keys = TRQRPDCardBrandDetails::getAllKeys();
    // Compared as a sequence, so the order of the keys is fixed as well as their names.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
              (std::vector<std::string>{"id", "name", "patterns", "format", "formatAsTyped", "accountNumberLengths",
                                        "isLuhn", "cvcLength"}));
    TRQRPDCardBrandDetails details;
    // Values are set by schema key. A null leaves the name without a value, and the unknown key is
    // ignored without an exception and without touching the identifier or the name.
    details.setValue("orlanda", "id");
    details.setValue(nullptr, "name");
    details.setValue("Orlanda", "unknown");
    EXPECT_EQ(details.identifier(), "orlanda");
    EXPECT_EQ(details.name(), std::nullopt);
}

}  // namespace
