/*
 * Checks how locale identifiers are parsed, how country and language names are looked up, and how
 * the process-wide locale is resolved. The first tests build Locale values directly and touch no
 * shared state. The override test changes settings the whole process shares, so it reads the
 * originals first and clears its overrides again. The environment test goes through a fixture that
 * remembers each variable before its first change and restores it in TearDown(), so later tests
 * see the environment they would have had.
 */
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace {

using platform::Locale;

// Separator, letter case and charset suffix must not matter: "de_DE.UTF-8" loses everything from
// the dot and gives "de_DE" and "de-DE". A language without a country yields an empty country
// code. The POSIX variant stays in the identifier but becomes a Unicode extension in the tag.
TEST(LocaleTest, IdentifiersAreNormalised) {
    const struct {
        const char* input;
        const char* identifier;
        const char* tag;
        const char* language;
        const char* country;
    } cases[] = {
        {"en-US", "en_US", "en-US", "en", "US"},
        {"en_US", "en_US", "en-US", "en", "US"},
        {"en_us", "en_US", "en-US", "en", "US"},
        {"de_DE.UTF-8", "de_DE", "de-DE", "de", "DE"},
        {"zh-Hant-TW", "zh_Hant_TW", "zh-Hant-TW", "zh", "TW"},
        {"ar", "ar", "ar", "ar", ""},
        {"en_US_POSIX", "en_US_POSIX", "en-US-u-va-posix", "en", "US"},
    };
    for (const auto& c : cases) {
        const Locale locale(c.input);
        EXPECT_EQ(locale.identifier(), c.identifier) << c.input;
        EXPECT_EQ(locale.languageTag(), c.tag) << c.input;
        EXPECT_EQ(locale.languageCode(), c.language) << c.input;
        EXPECT_EQ(locale.countryCode(), c.country) << c.input;
    }
    EXPECT_EQ(Locale("en-US"), Locale("en_US"));
}

TEST(LocaleTest, CountryAndLanguageNamesInTheLocalesLanguage) {
    const Locale english("en_US");
    EXPECT_EQ(english.localizedCountryName("AE"), "United Arab Emirates");
    EXPECT_EQ(english.localizedCountryName("ae"), "United Arab Emirates");
    EXPECT_EQ(Locale("fr").localizedCountryName("AE"), "\xC3\x89mirats arabes unis");
    EXPECT_EQ(Locale("ar").localizedCountryName("SA"),
              "\xD8\xA7\xD9\x84\xD9\x85\xD9\x85\xD9\x84\xD9\x83\xD8\xA9 "
              "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 "
              "\xD8\xA7\xD9\x84\xD8\xB3\xD8\xB9\xD9\x88\xD8\xAF\xD9\x8A\xD8\xA9");
    // A wrong length, a digit, or a well-formed code without a name all give no value, not the
    // code echoed back.
    for (const char* unknown : {"QQ", "", "USA", "A", "1A"}) {
        EXPECT_FALSE(english.localizedCountryName(unknown)) << unknown;
    }

    EXPECT_EQ(english.localizedLanguageName("ar"), "Arabic");
    EXPECT_EQ(english.localizedLanguageName("pt-BR"), "Portuguese (Brazil)");
    // The literal is split because a hex escape swallows each hex digit after it: in one piece,
    // the "a" of "ais" would join \xA7.
    EXPECT_EQ(Locale("fr").localizedLanguageName("fr"),
              "fran\xC3\xA7"
              "ais");
    EXPECT_FALSE(english.localizedLanguageName("qq"));
    EXPECT_FALSE(english.localizedLanguageName(""));
}

TEST(LocaleTest, IsoCountryCodesAreSortedTwoLetterCodes) {
    const auto codes = Locale::isoCountryCodes();
    EXPECT_GT(codes.size(), 200u);
    // The binary searches below rely on this order.
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    for (const char* code : {"AE", "SA", "US", "GB"}) {
        EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), code)) << code;
    }
    for (const auto& code : codes) {
        // The size is tested first, so the two characters are read only when they exist.
        EXPECT_TRUE(code.size() == 2 && std::isupper(code[0]) && std::isupper(code[1])) << code;
    }
}

TEST(LocaleTest, ProcessSettingsCanBeOverriddenAndRestored) {
    const Locale original = Locale::current();
    const auto originalLanguages = Locale::preferredLanguages();
    ASSERT_FALSE(originalLanguages.empty());

    Locale::setCurrentIdentifier("ar-AE");
    EXPECT_EQ(Locale::current().identifier(), "ar_AE");
    Locale::setCurrentIdentifier(std::nullopt);
    EXPECT_EQ(Locale::current(), original);

    Locale::setPreferredLanguages(std::vector<std::string>{"ar-AE", "en"});
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"ar-AE", "en"}));
    // An empty list counts as no override, just like nullopt, so callers do not end up with no
    // languages.
    Locale::setPreferredLanguages(std::vector<std::string>{});
    EXPECT_EQ(Locale::preferredLanguages(), originalLanguages);
    Locale::setPreferredLanguages(std::nullopt);
    EXPECT_EQ(Locale::preferredLanguages(), originalLanguages);
}

// Sets environment variables for one test and puts them back after.
class LocaleEnvironmentTest : public ::testing::Test {
protected:
    // Only the first call for a name saves the old value. LC_ALL is changed four times below, and
    // saving again would restore one of the test's own values. A null `value` unsets the variable.
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // An empty optional marks a variable that was not set, which differs from one set to
            // "". The text is copied because setenv may invalidate the pointer from getenv.
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironmentTest, LocaleAndLanguagesComeFromTheEnvironment) {
    set("LC_ALL", nullptr);
    set("LC_MESSAGES", nullptr);
    set("LANGUAGE", nullptr);

    set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Locale::environmentIdentifier(), "de_DE");
    EXPECT_EQ(Locale::environmentLanguages(), (std::vector<std::string>{"de-DE"}));

    set("LANGUAGE", "fr_CA:fr::en");
    // LANGUAGE is a colon-separated list that outranks LANG for languages. The empty entry in
    // "fr::en" is skipped.
    EXPECT_EQ(Locale::environmentLanguages(), (std::vector<std::string>{"fr-CA", "fr", "en"}));

    set("LC_ALL", "ar_AE.UTF-8@euro");
    // LC_ALL wins over LANG, which still says de_DE. Both the charset and the "@euro" modifier are
    // cut off.
    EXPECT_EQ(Locale::environmentIdentifier(), "ar_AE");

    // The C locale reads as en_US and, like gettext, ignores LANGUAGE.
    set("LC_ALL", "C.UTF-8");
    EXPECT_EQ(Locale::environmentIdentifier(), "en_US");
    EXPECT_EQ(Locale::environmentLanguages(), (std::vector<std::string>{"en-US"}));
    set("LC_ALL", nullptr);
    set("LANG", nullptr);
    // LANGUAGE is still set to the French list here, yet it has no say in the identifier.
    EXPECT_EQ(Locale::environmentIdentifier(), "en_US");
}

}  // namespace
