#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"

#include <array>
#include <cctype>
#include <climits>

#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URL.h"
#include "platform/image/FontRegistry.h"

namespace {

constexpr std::array<const char*, 3> kFontNames{kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight};

// The leading integer of a text as the platform's string-to-int reads it:
// leading white space, an optional sign, then digits; 0 without digits,
// clamped on overflow.
int leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

std::optional<nlohmann::json> schemaGlobal(const std::filesystem::path& file) {
    auto data = platform::readFile(file);
    if (!data) {
        return std::nullopt;
    }
    auto schema = platform::json::parse(platform::toString(*data));
    if (!schema) {
        return std::nullopt;
    }
    if (const nlohmann::json* global = platform::json::object(*schema, kTRQRPDCardBrandGlobalKey)) {
        return *global;
    }
    return std::nullopt;
}

}  // namespace

std::string TRQRPDUtils::maksedEmail(std::string_view email) {
    const auto at = email.find('@');
    const std::string_view local = email.substr(0, at);
    std::string masked;
    const std::size_t length = platform::text::length16(local);
    if (length >= 3) {
        static const auto maskable = platform::Regex::compile("[A-Za-z0-9_.]");
        // The search sees only the range, so the two kept characters are
        // never masked and cannot influence the match.
        masked = maskable->replacingMatches(local, platform::Range{2, length - 2}, "*");
    } else {
        masked = std::string(local) + "*****";
    }
    if (at == std::string_view::npos) {
        return masked;
    }
    return masked + "@" + std::string(email.substr(at + 1));
}

std::string TRQRPDUtils::maskedPhoneNumber(std::string_view phoneNumber) {
    const std::size_t length = platform::text::length16(phoneNumber);
    const std::size_t start = length >= 2 ? length - 2 : 0;
    return "**" + platform::text::substring16(phoneNumber, {start, length - start});
}

bool TRQRPDUtils::isCardExpired(std::string_view expiry) {
    const auto parts = platform::text::components(expiry, kTRQRPDPathSeparator);
    if (parts.size() < 2) {
        return true;
    }
    const int month = leadingInteger(parts[0]);
    const int year = leadingInteger(parts[1]);
    const auto now = platform::Calendar().components(platform::Date::now());
    const int currentYear = now.year.value_or(0) % 100;
    const int currentMonth = now.month.value_or(1);
    return year < currentYear || month < 1 || month > 12 || (year == currentYear && month < currentMonth);
}

platform::Date TRQRPDUtils::dateByAddingDays(std::int64_t days) {
    const platform::Date now = platform::Date::now();
    platform::DateComponents amount;
    amount.day = static_cast<int>(days);
    return platform::Calendar().dateByAddingComponents(amount, now).value_or(
        now.addingTimeInterval(static_cast<double>(days) * 86400.0));
}

const nlohmann::json* TRQRPDUtils::objectOrNilForKey(std::string_view key, const nlohmann::json& dictionary) {
    return platform::json::find(dictionary, key);
}

std::shared_ptr<TRQRPDAvailableWallet> TRQRPDUtils::availableWalletFormSupportedCountries(
    const std::vector<std::shared_ptr<TRQRPDCountry>>& countries, std::string_view countryCode,
    std::string_view walletId) {
    for (const auto& country : countries) {
        if (country && country->name() == countryCode) {
            return country->availableWalletForWalletId(walletId);
        }
    }
    return nullptr;
}

std::optional<std::string> TRQRPDUtils::hostFromURLString(std::string_view urlString) {
    auto url = platform::URL::fromString(urlString);
    if (!url) {
        return std::nullopt;
    }
    if (url->scheme().empty() || !url->host()) {
        return std::nullopt;
    }
    // The port stays: a wallet server may listen on any port.
    return url->origin();
}

std::optional<std::string> TRQRPDUtils::relativePathFromURLString(std::string_view urlString) {
    auto url = platform::URL::fromString(urlString);
    if (!url) {
        return std::nullopt;
    }
    return url->path();
}

TRVServiceError TRQRPDUtils::getLocalizedErrorWithError(TRVServiceError error) {
    if (error.type == TRVServiceErrorType::TRVServiceErrorTypeConnectivity) {
        error.message = TRQUtils::localeProviderText(kTRQRPDNetworkNotReachableKey);
    }
    return error;
}

nlohmann::json TRQRPDUtils::logInfoForServiceError(const TRVServiceError& error) {
    nlohmann::json info = nlohmann::json::object();
    if (error.code) {
        info["errorCode"] = *error.code;
    }
    if (error.message) {
        info["errorMessage"] = *error.message;
    }
    return info;
}

std::shared_ptr<platform::Bundle> TRQRPDUtils::trqBundle() { return platform::Bundle::libraryBundle(); }

std::shared_ptr<platform::Bundle> TRQRPDUtils::trqResourceBundle() {
    auto bundle = trqBundle();
    if (!bundle) {
        return nullptr;
    }
    auto path = bundle->pathForResource(kTRQRPDResourceBundleName, kTRQRPDResourceBundleType);
    return path ? bundle->nestedBundle(kTRQRPDResourceBundleName) : nullptr;
}

bool TRQRPDUtils::loadCustomFonts() {
    auto resources = trqResourceBundle();
    auto& registry = platform::FontRegistry::shared();
    bool failed = false;
    for (const char* name : kFontNames) {
        auto file = resources ? resources->pathForResource(name, kTRQRPDFontType) : std::nullopt;
        // A missing file makes no font, which the registry refuses like any
        // other bad registration.
        if (!file || registry.registerFontFromFile(name, *file)) {
            failed = true;
        }
    }
    return !failed;
}

std::optional<nlohmann::json> TRQRPDUtils::loadCardBrandBinDetailsWithFileName(std::string_view fileName) {
    const auto downloaded = platform::Sandbox::documents() / kCardBrandFileName;
    std::error_code ignored;
    if (std::filesystem::exists(downloaded, ignored)) {
        // A damaged download must not leave the forms without brands while
        // the bundle has a good copy.
        if (auto global = schemaGlobal(downloaded)) {
            return global;
        }
    }
    auto resources = trqResourceBundle();
    auto bundled = resources ? resources->pathForResource(fileName, "json") : std::nullopt;
    return bundled ? schemaGlobal(*bundled) : std::nullopt;
}
