/*
 * Selecting a locale puts cached or bundled texts in place at once, then downloads the manifest,
 * looks the locale up in it, downloads that locale's text file and swaps the texts in. One shared
 * Refresh record travels through these steps, and its generation is compared with the state's
 * under the lock, so texts from an overtaken selection are discarded. The manifest has to be
 * stored before a text file's URL can be built, because its version is part of the path. A failing
 * step ends in report(), which lets just the first outcome through.
 */
#include "TRVCore/Internationalization/TRVLocaleProvider.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"

namespace {

constexpr const char* kLocalizationFolder = "Localization";
constexpr const char* kManifestFileName = "manifest.json";
constexpr const char* kResourcesBundleName = "TRQRPDResources";
constexpr const char* kManifestVersionKey = "manifestVersion";
constexpr const char* kManifestLocalesKey = "locales";
constexpr const char* kStatusKey = "status";
constexpr const char* kLocalizationKey = "localization";

nlohmann::json statusDictionary(bool success, const std::string& identifier) {
    return {{kStatusKey, success}, {kLocalizationKey, success ? identifier : std::string()}};
}

// The manifest's version as text: a string, or a whole number as written.
std::optional<std::string> manifestVersionOf(const nlohmann::json& manifest) {
    if (auto text = platform::json::string(manifest, kManifestVersionKey)) {
        return text;
    }
    if (auto number = platform::json::integer(manifest, kManifestVersionKey)) {
        return std::to_string(*number);
    }
    // Without a version getRemoteLocaleFilePath gives no URL, and report() publishes an empty
    // manifest version.
    return std::nullopt;
}

}  // namespace

// One selection's refresh: it reports once, to its own completion, and
// applies texts only while no newer selection has been made.
struct TRVLocaleProvider::Refresh {
    // The value of State::generation when this refresh was created; the two differ as soon as
    // setLocale accepts another selection.
    std::uint64_t generation = 0;
    // Becomes "en-US" midway when the manifest does not list the requested locale.
    std::string identifier;
    StatusBlock completion;
    // Atomic because callbacks may arrive on different threads; exchange() picks a single winner.
    std::atomic<bool> reported{false};
};

// baseLocalizationDirectory_ must be set before the body runs, since the cached file's path is
// built from it. No download may start here: shared_from_this() needs an owning shared_ptr, which
// does not exist yet during construction.
TRVLocaleProvider::TRVLocaleProvider()
    : baseLocalizationDirectory_(TRVFileManager::applicationSupportDirectoryStringPath() + "/" + kLocalizationFolder) {
    setDefaultLocale(platform::Locale(kCoreDefaultLocaleId), nullptr);
}

bool TRVLocaleProvider::isPlainToken(std::string_view token) {
    // The loop below accepts dots, so the forms with a meaning in paths are caught first: ".."
    // anywhere, as in "1..2", and dots alone, as in ".". An empty token would leave an empty path
    // segment.
    if (token.empty() || token.find("..") != std::string_view::npos ||
        token.find_first_not_of('.') == std::string_view::npos) {
        return false;
    }
    for (const char c : token) {
        // Plain ASCII ranges keep the answer independent of the process's C locale; "/" and "%"
        // fall outside them.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// Both spellings of a locale thus share one cache folder and one manifest key: "zh_Hant_TW"
// becomes "zh-Hant-TW".
std::string TRVLocaleProvider::formatLocaleString(std::string_view identifier) {
    return platform::text::replacingOccurrences(identifier, "_", "-");
}

std::shared_ptr<platform::Bundle> TRVLocaleProvider::currentBundle() { return platform::Bundle::libraryBundle(); }

std::string TRVLocaleProvider::manifestFilePath() const {
    return TRVFileManager::applicationSupportDirectoryStringPath() + "/" + kManifestFileName;
}

std::string TRVLocaleProvider::languageFilePath(const std::string& identifier) const {
    return baseLocalizationDirectory_ + "/" + identifier + "/" + identifier + ".json";
}

void TRVLocaleProvider::setLocale(std::optional<platform::Locale> locale, StatusBlock completion) {
    const std::string identifier = formatLocaleString(locale ? locale->identifier() : kCoreDefaultLocaleId);
    // A refused identifier does not raise the generation, so a refresh already running for the
    // previous locale stays current and can still apply its texts.
    if (!isPlainToken(identifier)) {
        // Refused before anything is read or sent; the texts stay as they are.
        if (completion) {
            platform::DispatchQueue::global()->async([completion] { completion(TRVLocaleProviderConfiguration{}); });
        }
        return;
    }
    auto refresh = std::make_shared<Refresh>();
    refresh->identifier = identifier;
    refresh->completion = completion;
    const platform::Locale selected(identifier);
    // Locale and generation change under one lock. The first selection raises the generation from
    // 0 to 1 and its refresh carries 1; a second selection makes it 2, and the first refresh then
    // fails isCurrent().
    refresh->generation = state_.with([&selected](State& state) {
        state.selectedLocale = selected;
        return ++state.generation;
    });
    // Must come before retrieveManifest: run afterwards, it could replace freshly downloaded texts
    // with the bundled English.
    setDefaultLocale(selected, nullptr);
    // The refresh holds its own copy, so a later selection cannot redirect its report. The stored
    // block serves currentRefresh() and localeProviderStatus().
    state_.set(&State::localizationStatusBlock, std::move(completion));
    retrieveManifest(refresh);
}

// Changes the texts only; the selected locale and the generation stay as they are. The completion
// runs on the calling thread before this returns, whether or not anything was loaded.
void TRVLocaleProvider::setDefaultLocale(const platform::Locale& locale, const std::function<void()>& completion) {
    const std::string identifier = formatLocaleString(locale.identifier());
    bool loaded = false;
    if (isPlainToken(identifier) && isLanguageFileAvailable(identifier)) {
        const std::string path = languageFilePath(identifier);
        loaded = loadFileInMemory(path, [this](const nlohmann::json& texts) { replaceTexts(texts); });
        if (!loaded) {
            // A damaged cached file must not stay for good: forgetting its
            // ETag makes the refresh download it again.
            platform::removeFile(TRVFileManager::logFileURLWithFileName(platform::URL::fileURL(path)));
        }
    }
    // Covers a refused identifier, a missing cached file and an unreadable one alike. If the
    // bundle's texts cannot be loaded either, the previous dictionary stays in use.
    if (!loaded) {
        loadDefaultTexts();
    }
    if (completion) {
        completion();
    }
}

bool TRVLocaleProvider::loadDefaultTexts() {
    const auto bundle = currentBundle();
    const auto resources = bundle ? bundle->nestedBundle(kResourcesBundleName) : nullptr;
    const auto path = resources ? resources->pathForResource(kCoreDefaultLocaleId, "json") : std::nullopt;
    return path && loadFileInMemory(path->string(), [this](const nlohmann::json& texts) { replaceTexts(texts); });
}

// Publishes a new dictionary instead of editing the old one, so a lookup that already holds the
// former pointer keeps reading unchanged data.
void TRVLocaleProvider::replaceTexts(nlohmann::json texts) {
    state_.set(&State::languageFileDictionary, std::make_shared<const nlohmann::json>(std::move(texts)));
}

// Ties a step called on its own to the present selection. The generation is read, not raised, so
// such a step does not supersede a running refresh. The record has its own reported flag, so the
// stored block can be called again for the same selection.
std::shared_ptr<TRVLocaleProvider::Refresh> TRVLocaleProvider::currentRefresh() {
    auto refresh = std::make_shared<Refresh>();
    state_.with([&refresh](const State& state) {
        refresh->generation = state.generation;
        refresh->identifier = formatLocaleString(state.selectedLocale.identifier());
        refresh->completion = state.localizationStatusBlock;
    });
    return refresh;
}

// Call with the state's lock held and make the dependent write under that same lock; otherwise a
// new selection could slip in between the check and the write.
bool TRVLocaleProvider::State::isCurrent(const Refresh& refresh) const { return refresh.generation == generation; }

void TRVLocaleProvider::retrieveManifest() { retrieveManifest(currentRefresh()); }

void TRVLocaleProvider::retrieveManifest(const std::shared_ptr<Refresh>& refresh) {
    auto self = shared_from_this();
    const std::string local = manifestFilePath();
    TRVFileManager::fileWithURL(
        getRemoteManifestFilePath(), platform::URL::fileURL(local), std::nullopt,
        [self, refresh, local](bool) {
            // The bool is ignored: whatever it says, the manifest is parsed from the local file,
            // and an unreadable file ends the refresh as a failure.
            nlohmann::json manifest;
            if (!loadFileInMemory(local, [&](const nlohmann::json& dictionary) { manifest = dictionary; })) {
                self->report(refresh, false, {});
                return;
            }
            // Stored before the next step because isLocaleInManifest and getRemoteLocaleFilePath
            // read the manifest from the state.
            self->state_.set(&State::manifestDictionary, std::move(manifest));
            self->fetchSelectedLocaleInManifest(refresh);
        },
        [self, refresh](const platform::Error&) { self->report(refresh, false, {}); });
}

bool TRVLocaleProvider::isLocaleInManifest(const platform::Locale& locale) const {
    const std::string identifier = formatLocaleString(locale.identifier());
    return state_.with([&identifier](const State& state) {
        const nlohmann::json* locales = platform::json::object(state.manifestDictionary, kManifestLocalesKey);
        // A manifest without the locales object lists nothing, which leads to the "en-US"
        // fallback. Only the key's presence counts, not the value under it.
        return locales != nullptr && locales->contains(identifier);
    });
}

void TRVLocaleProvider::fetchSelectedLocaleInManifest(const platform::Locale& locale) {
    auto refresh = currentRefresh();
    refresh->identifier = formatLocaleString(locale.identifier());
    fetchSelectedLocaleInManifest(refresh);
}

void TRVLocaleProvider::fetchSelectedLocaleInManifest(const std::shared_ptr<Refresh>& refresh) {
    if (isLocaleInManifest(platform::Locale(refresh->identifier))) {
        processSelectedLocaleInManifest(refresh, refresh->identifier);
        return;
    }
    // If "fr-FR" is chosen while the manifest for an unlisted locale is still loading, the older
    // refresh must not reset that choice to "en-US".
    state_.with([&refresh](State& state) {
        if (state.isCurrent(*refresh)) {
            state.selectedLocale = platform::Locale(kCoreDefaultLocaleId);
        }
    });
    refresh->identifier = kCoreDefaultLocaleId;
    processSelectedLocaleInManifest(refresh, kCoreDefaultLocaleId);
}

// Falls back without consulting the manifest. The generation is not raised, so a refresh already
// under way can still apply its texts.
void TRVLocaleProvider::processSelectedLocaleNotInManifest() {
    auto refresh = currentRefresh();
    state_.set(&State::selectedLocale, platform::Locale(kCoreDefaultLocaleId));
    refresh->identifier = kCoreDefaultLocaleId;
    processSelectedLocaleInManifest(refresh, kCoreDefaultLocaleId);
}

// Skips the check that the manifest lists the locale, but still needs a manifest loaded earlier
// for its version; without one the step reports failure.
void TRVLocaleProvider::processSelectedLocaleInManifest(const platform::Locale& locale) {
    auto refresh = currentRefresh();
    refresh->identifier = formatLocaleString(locale.identifier());
    processSelectedLocaleInManifest(refresh, refresh->identifier);
}

void TRVLocaleProvider::processSelectedLocaleInManifest(const std::shared_ptr<Refresh>& refresh,
                                                        const std::string& identifier) {
    const auto remote = getRemoteLocaleFilePath(identifier);
    // The order matters: a remote URL exists only for a plain token, so no directory is created
    // for another identifier. A value from createLanguageFileDirectory is an error, hence true
    // means failure.
    if (!remote || createLanguageFileDirectory(identifier)) {
        report(refresh, false, {});
        return;
    }
    auto self = shared_from_this();
    // The same path that setDefaultLocale reads, so the download also serves as the cache for
    // later selections, even if this refresh has been overtaken.
    const std::string local = languageFilePath(identifier);
    TRVFileManager::fileWithURL(
        remote, platform::URL::fileURL(local), std::nullopt,
        [self, refresh, local, identifier](bool) {
            nlohmann::json texts;
            if (!loadFileInMemory(local, [&](const nlohmann::json& dictionary) { texts = dictionary; })) {
                self->report(refresh, false, {});
                return;
            }
            auto shared = std::make_shared<const nlohmann::json>(std::move(texts));
            const bool applied = self->state_.with([&refresh, &shared](State& state) {
                if (!state.isCurrent(*refresh)) {
                    return false;
                }
                // The swap leaves the old dictionary in `shared`, so its possible destruction
                // happens after the lock is released.
                std::swap(state.languageFileDictionary, shared);
                return true;
            });
            self->report(refresh, applied, identifier);
        },
        [self, refresh](const platform::Error&) { self->report(refresh, false, {}); });
}

bool TRVLocaleProvider::isLanguageFileAvailable(const std::string& identifier) const {
    // With an error code the query does not throw; a path that cannot be examined counts as not
    // available.
    std::error_code error;
    return std::filesystem::is_regular_file(languageFilePath(identifier), error);
}

std::optional<platform::Error> TRVLocaleProvider::createLanguageFileDirectory(const std::string& identifier) const {
    // Relative to Application Support, and must name the same folder as languageFilePath.
    return TRVFileManager::createApplicationSupportSubdirectory(std::string(kLocalizationFolder) + "/" + identifier);
}

std::optional<platform::URL> TRVLocaleProvider::getRemoteManifestFilePath() const {
    const auto& environment = TRVEnvironmentConfiguration::sharedInstance();
    const auto host = environment.fendrelHost();
    const auto version = environment.checkoutSDKVersion();
    if (!host || !version || !isPlainToken(*version)) {
        return std::nullopt;
    }
    return platform::URL::fromString(
        platform::text::formatPlaceholders("%@/fendrel-switch/mobilecheckout/ios/%@/manifest.json", {*host, *version}));
}

std::optional<platform::URL> TRVLocaleProvider::getRemoteLocaleFilePath(const std::string& identifier) const {
    const auto& environment = TRVEnvironmentConfiguration::sharedInstance();
    const auto host = environment.fendrelHost();
    const auto version = environment.checkoutSDKVersion();
    const auto manifestVersion =
        state_.with([](const State& state) { return manifestVersionOf(state.manifestDictionary); });
    if (!host || !version || !manifestVersion || !isPlainToken(*version) || !isPlainToken(*manifestVersion) ||
        !isPlainToken(identifier)) {
        return std::nullopt;
    }
    // For SDK version 5.1.0, manifest version 12 and "fr-FR" the path ends in
    // "ios/5.1.0/default/12/fr-FR/text.json".
    return platform::URL::fromString(
        platform::text::formatPlaceholders("%@/fendrel-switch/mobilecheckout/ios/%@/default/%@/%@/text.json",
                                           {*host, *version, *manifestVersion, identifier}));
}

// The completion runs before this returns and is skipped on failure, which lets callers capture
// locals by reference.
bool TRVLocaleProvider::loadFileInMemory(const std::string& path,
                                         const std::function<void(const nlohmann::json& dictionary)>& completion) {
    const auto bytes = platform::readFile(path);
    if (!bytes) {
        return false;
    }
    // A doubly escaped newline in the file becomes a JSON newline escape.
    const std::string text = platform::text::replacingOccurrences(platform::toString(*bytes), "\\\\n", "\\n");
    // Parsing must follow the replacement: two backslashes and "n" would decode to a visible
    // backslash and letter, while one backslash and "n" decodes to a line break.
    auto dictionary = platform::json::parseObject(text);
    if (!dictionary) {
        return false;
    }
    if (completion) {
        completion(*dictionary);
    }
    return true;
}

void TRVLocaleProvider::report(const std::shared_ptr<Refresh>& refresh, bool success, const std::string& identifier) {
    if (refresh->reported.exchange(true)) {
        return;
    }
    TRVLocaleProviderConfiguration status;
    // Success is checked again under the lock, so texts that were applied but overtaken since then
    // are reported as a failure. The manifest version is published in either case.
    success = state_.with([&refresh, success](State& state) {
        state.manifestVersion = manifestVersionOf(state.manifestDictionary).value_or(std::string());
        // A refresh a newer selection has overtaken did not load its texts.
        return success && state.isCurrent(*refresh);
    });
    const nlohmann::json dictionary = statusDictionary(success, identifier);
    status.status = dictionary[kStatusKey].get<bool>();
    status.localization = platform::Locale(dictionary[kLocalizationKey].get<std::string>());
    // Called outside the lock, so a completion may use the provider again.
    if (refresh->completion) {
        refresh->completion(status);
    }
}

// Uses the stored block and bypasses the once-only flag of a refresh. A missing or mistyped status
// counts as false.
void TRVLocaleProvider::localeProviderStatus(const nlohmann::json& status) {
    TRVLocaleProviderConfiguration configuration;
    const StatusBlock block = state_.with([](State& state) {
        state.manifestVersion = manifestVersionOf(state.manifestDictionary).value_or(std::string());
        return state.localizationStatusBlock;
    });
    configuration.status = platform::json::boolean(status, kStatusKey).value_or(false);
    configuration.localization = platform::Locale(platform::json::string(status, kLocalizationKey).value_or(""));
    if (block) {
        block(configuration);
    }
}

std::string TRVLocaleProvider::localizedStringForKey(std::string_view key) const {
    // Holding the shared pointer keeps the dictionary alive while it is searched without the lock.
    const auto texts = state_.get(&State::languageFileDictionary);
    if (const auto text = platform::json::string(*texts, key); text && !text->empty()) {
        return *text;
    }
    return std::string(key);
}

platform::Locale TRVLocaleProvider::selectedLocale() const { return state_.get(&State::selectedLocale); }

std::string TRVLocaleProvider::manifestVersion() const { return state_.get(&State::manifestVersion); }

nlohmann::json TRVLocaleProvider::manifestDictionary() const { return state_.get(&State::manifestDictionary); }

// Copies the whole dictionary; for a single text localizedStringForKey avoids that cost.
nlohmann::json TRVLocaleProvider::languageFileDictionary() const { return *state_.get(&State::languageFileDictionary); }

TRVLocaleProvider::StatusBlock TRVLocaleProvider::localizationStatusBlock() const {
    return state_.get(&State::localizationStatusBlock);
}
