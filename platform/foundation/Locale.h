// Locales: identifiers, language and region codes, and ICU's display names
// for countries and languages. A Locale is a plain value (its canonical
// identifier), safe to copy and share between threads.
//
// The process-wide settings (the current locale and the preferred
// languages) default to the environment (LC_ALL, LC_MESSAGES, LANG, and
// LANGUAGE for the languages; "C" and "POSIX" read as en_US) and can be
// overridden by the host or a test. Every function may be called from any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Locale {
public:
    // `identifier` in either form, "en_US" or "en-US" (a POSIX
    // "en_US.UTF-8" loses its code set); case is normalised ("en_us" is
    // "en_US"). An empty identifier is the root locale.
    explicit Locale(std::string_view identifier);

    // The current locale of the process.
    static Locale current();
    // Overrides the current locale; nullopt goes back to the environment's.
    static void setCurrentIdentifier(std::optional<std::string> identifier);

    // The identifier the environment names (LC_ALL, else LC_MESSAGES, else
    // LANG), normalised: "de_DE.UTF-8" is "de_DE"; "C", "POSIX" and nothing
    // are "en_US". Read on every call; current() reads it once.
    static std::string environmentIdentifier();

    // The fixed locale for machine-readable formats.
    static Locale posix() { return Locale("en_US_POSIX"); }

    // The canonical identifier with underscores: "en_US", "zh_Hant_TW".
    const std::string& identifier() const { return identifier_; }
    // The BCP 47 form: "en-US".
    std::string languageTag() const;
    // "en"; "" for the root locale.
    std::string languageCode() const;
    // The region, "US"; "" when the identifier names none.
    std::string countryCode() const;

    // The name of the region `isoCode` ("AE") in this locale's language
    // ("United Arab Emirates"); nullopt when ICU has no name for it.
    std::optional<std::string> localizedCountryName(std::string_view isoCode) const;
    // The name of the language `code` ("ar", "pt-BR") in this locale's
    // language; nullopt when ICU has no name for it.
    std::optional<std::string> localizedLanguageName(std::string_view code) const;

    // Every two-letter ISO 3166 region code ICU knows, sorted.
    static std::vector<std::string> isoCountryCodes();

    // The user's languages, most preferred first, as BCP 47 tags ("en-US");
    // never empty.
    static std::vector<std::string> preferredLanguages();
    // Overrides the preferred languages; nullopt (or an empty list) goes
    // back to the environment's.
    static void setPreferredLanguages(std::optional<std::vector<std::string>> languages);
    // The languages the environment names: LANGUAGE's list (unless the
    // locale is "C"), else the environment's locale. Read on every call;
    // preferredLanguages() reads it once.
    static std::vector<std::string> environmentLanguages();

    bool operator==(const Locale&) const = default;

private:
    std::string identifier_;
};

}  // namespace platform
