/*
 * Wraps ICU locales behind a normalised identifier and decides which locale and languages are
 * current. Identifiers in several spellings pass through parse(), and the ICU name that results is
 * what a Locale stores; its methods rebuild an icu::Locale from that name when asked. The current
 * identifier and the preferred languages come from the overrides in Settings if set, under its
 * mutex, and otherwise from the environment. current() and preferredLanguages() read the
 * environment once and keep the result, whereas environmentIdentifier() and environmentLanguages()
 * read it on each call.
 */
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace platform {
namespace {

constexpr const char* kFallbackIdentifier = "en_US";

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The ICU locale for an identifier in either the underscore or the BCP 47
// form, or a POSIX one with a code set and modifier.
icu::Locale parse(std::string_view identifier) {
    std::string id(identifier);
    // POSIX "ll_CC.codeset@modifier": the code set always goes; a modifier
    // goes unless it is ICU keywords ("@calendar=gregorian").
    const std::size_t at = id.find('@');
    std::string keywords;
    if (at != std::string::npos) {
        // "de_DE@euro" loses its modifier, while "de_DE@calendar=gregorian" keeps everything from
        // the '@' on.
        if (id.find('=', at) != std::string::npos) {
            keywords = id.substr(at);
        }
        id.erase(at);
    }
    // The part from '@' is already gone, so a dot inside keywords is not mistaken for the start of
    // a code set. "en_US.UTF-8" becomes "en_US".
    if (const std::size_t dot = id.find('.'); dot != std::string::npos) {
        id.erase(dot);
    }
    // Only a purely hyphenated identifier such as "zh-Hant-TW" is tried as a BCP 47 tag. Mixed
    // forms, and tags ICU refuses, go on to the underscore form below.
    if (id.find('-') != std::string::npos && id.find('_') == std::string::npos && keywords.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale tagged = icu::Locale::forLanguageTag(id, status);
        if (U_SUCCESS(status) && !tagged.isBogus()) {
            return tagged;
        }
    }
    std::replace(id.begin(), id.end(), '-', '_');
    // The keywords are added after the replacement, so hyphens within them are kept.
    icu::Locale locale((id + keywords).c_str());
    // A bogus locale becomes the root locale, whose name is empty; callers test for that to detect
    // an unusable identifier.
    return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

// The locale the environment names, POSIX precedence; nullopt for "C",
// "POSIX" and nothing at all.
std::optional<std::string> namedInEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset and the next one is consulted. The first non-empty one
        // decides: with LC_ALL=C and LANG=de_DE the answer is nullopt, not German.
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const std::string_view v(value);
        if (v == "C" || v == "POSIX" || v.starts_with("C.") || v.starts_with("POSIX.")) {
            return std::nullopt;
        }
        std::string id = parse(v).getName();
        return id.empty() ? std::nullopt : std::optional<std::string>(std::move(id));
    }
    return std::nullopt;
}

std::string identifierFromEnvironment() { return namedInEnvironment().value_or(kFallbackIdentifier); }

std::vector<std::string> languagesFromEnvironment() {
    std::vector<std::string> languages;
    const std::optional<std::string> named = namedInEnvironment();
    // GNU gettext ignores LANGUAGE when the locale is "C"; so do we.
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && named) {
        std::string_view rest(list);
        // Entries are taken in order of preference. "de:fr::de" yields "de" and "fr": the empty
        // entry is skipped and the repeat dropped.
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (entry.empty()) {
                continue;
            }
            const std::string tag = Locale(entry).languageTag();
            // The tag "und" means no language could be determined, so such an entry is of no use
            // as a preference.
            if (tag != "und" && std::find(languages.begin(), languages.end(), tag) == languages.end()) {
                languages.push_back(tag);
            }
        }
    }
    // Guarantees at least one language: the environment's locale, or "en-US" if it names none.
    if (languages.empty()) {
        languages.push_back(Locale(named.value_or(kFallbackIdentifier)).languageTag());
    }
    return languages;
}

// The mutex guards both overrides, so hold it for reads as well as writes. nullopt means no
// override, and the environment applies.
struct Settings {
    std::mutex mutex;
    std::optional<std::string> currentIdentifier;
    std::optional<std::vector<std::string>> preferredLanguages;
};

Settings& settings() {
    // Created on first use, so it is ready even when called from another file's static
    // initialiser; C++ makes that initialisation thread-safe.
    static Settings instance;
    return instance;
}

}  // namespace

std::string Locale::environmentIdentifier() { return identifierFromEnvironment(); }

std::vector<std::string> Locale::environmentLanguages() { return languagesFromEnvironment(); }

// Storing ICU's name means differently spelled identifiers, such as "en-US" and "en_US.UTF-8", end
// up the same.
Locale::Locale(std::string_view identifier) : identifier_(parse(identifier).getName()) {}

Locale Locale::current() {
    {
        Settings& s = settings();
        std::lock_guard lock(s.mutex);
        if (s.currentIdentifier) {
            return Locale(*s.currentIdentifier);
        }
    }
    // Read once per process; later changes to the environment variables are not seen here.
    static const std::string fromEnvironment = identifierFromEnvironment();
    return Locale(fromEnvironment);
}

void Locale::setCurrentIdentifier(std::optional<std::string> identifier) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.currentIdentifier = std::move(identifier);
}

std::string Locale::languageTag() const {
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = icu::Locale(identifier_.c_str()).toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? tag : std::string("und");
}

std::string Locale::languageCode() const { return icu::Locale(identifier_.c_str()).getLanguage(); }

std::string Locale::countryCode() const { return icu::Locale(identifier_.c_str()).getCountry(); }

std::optional<std::string> Locale::localizedCountryName(std::string_view isoCode) const {
    std::string code(isoCode);
    // Accepts two letters ("US") or three digits ("840"); three-letter codes are refused. The
    // casts to unsigned char matter because isalpha() and toupper() are undefined for negative
    // char values.
    const bool wellFormed =
        (code.size() == 2 &&
         std::all_of(code.begin(), code.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) ||
        (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (!wellFormed) {
        return std::nullopt;
    }
    // Upper case is needed for the comparison below as well as the look-up: ICU echoes an unknown
    // code, and "xx" would not equal an echoed "XX".
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const icu::Locale region("und", code.c_str());
    icu::UnicodeString name;
    region.getDisplayCountry(icu::Locale(identifier_.c_str()), name);
    const std::string result = toUTF8(name);
    if (result.empty() || result == code) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> Locale::localizedLanguageName(std::string_view code) const {
    const icu::Locale language = parse(code);
    const std::string canonical = language.getName();
    if (canonical.empty() || *language.getLanguage() == '\0') {
        return std::nullopt;
    }
    const icu::Locale displayLocale(identifier_.c_str());
    icu::UnicodeString languageName;
    // The language name is checked on its own because the full display name may add a region,
    // which would hide that ICU only echoed an unknown language code.
    language.getDisplayLanguage(displayLocale, languageName);
    // ICU echoes the code when it has no name for the language.
    if (languageName.isEmpty() || toUTF8(languageName) == language.getLanguage()) {
        return std::nullopt;
    }
    icu::UnicodeString name;
    // The full name includes script and region where given: "pt_BR" shown in English is
    // "Portuguese (Brazil)".
    language.getDisplayName(displayLocale, name);
    return toUTF8(name);
}

std::vector<std::string> Locale::isoCountryCodes() {
    std::vector<std::string> codes;
    // ICU's list ends with a null pointer, and its strings belong to ICU, so they are copied.
    for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
        codes.emplace_back(*code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        Settings& s = settings();
        std::lock_guard lock(s.mutex);
        // An empty override is treated like none, so callers can rely on a first element. The list
        // is copied while the lock is held, since a setter may replace it afterwards.
        if (s.preferredLanguages && !s.preferredLanguages->empty()) {
            return *s.preferredLanguages;
        }
    }
    static const std::vector<std::string> fromEnvironment = languagesFromEnvironment();
    return fromEnvironment;
}

void Locale::setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.preferredLanguages = std::move(languages);
}

}  // namespace platform
