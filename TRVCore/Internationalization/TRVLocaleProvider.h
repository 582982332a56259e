// Serves every user-visible text by key. It holds the selected locale and a
// flat dictionary of texts: the locale's file cached on the device, else the
// bundle's English ("en-US"). Selecting a locale then refreshes the remote
// manifest and the locale's remote text file with the conditional download
// and reports the outcome to the selection's completion, at most once.
//
// Files: Application Support/manifest.json, and the texts of a locale in
// Application Support/Localization/<id>/<id>.json, where <id> is written
// with "-" ("en_US" is "en-US"). A locale identifier or manifest version is
// used in a path or URL only when it is a plain token (letters, digits, "-",
// "_", "."; not only dots; no ".."); otherwise the selection fails.
//
// Thread-safety: every member may be called from any thread; the selection,
// the manifest and the texts sit behind one guarded value. It must be owned by a std::shared_ptr: a refresh
// keeps it alive until it has reported. Completions run on the HTTP client's
// delegate queue when nothing was downloaded or a download failed, on the
// global default-priority queue after a download, and on the global queue
// when the locale was refused before any request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TRVCore/Internationalization/TRVLocaleProviderConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/URL.h"

inline constexpr const char* kCoreDefaultLocaleId = "en-US";

class TRVLocaleProvider : public std::enable_shared_from_this<TRVLocaleProvider> {
public:
    using StatusBlock = std::function<void(const TRVLocaleProviderConfiguration& status)>;

    // Selects "en-US" and loads its cached or bundled texts; no download.
    TRVLocaleProvider();
    TRVLocaleProvider(const TRVLocaleProvider&) = delete;
    TRVLocaleProvider& operator=(const TRVLocaleProvider&) = delete;

    // Selects `locale` ("en-US" when none), loads its cached texts (else the
    // bundle's English; a cached file that cannot be read is dropped with its
    // ETag record) and returns; the refresh goes on in the background and
    // reports to `completion`. A manifest not listing the locale selects
    // "en-US". A newer selection supersedes a running refresh: its texts are
    // not applied and it reports failure.
    void setLocale(std::optional<platform::Locale> locale, StatusBlock completion);

    // The non-empty text for `key`, else `key` itself.
    std::string localizedStringForKey(std::string_view key) const;
    platform::Locale currentLocalization() const { return selectedLocale(); }

    // Steps of a selection, each usable on its own.
    // Loads the cached texts of `locale`, else the bundle's; then runs
    // `completion` when given.
    void setDefaultLocale(const platform::Locale& locale, const std::function<void()>& completion);
    void retrieveManifest();
    void fetchSelectedLocaleInManifest(const platform::Locale& locale);
    void processSelectedLocaleInManifest(const platform::Locale& locale);
    void processSelectedLocaleNotInManifest();
    // Whether the manifest lists the selected locale.
    bool isLocaleInManifest(const platform::Locale& locale) const;
    bool isLanguageFileAvailable(const std::string& identifier) const;
    std::optional<platform::Error> createLanguageFileDirectory(const std::string& identifier) const;
    // Nothing when the content host, the SDK version, the manifest version
    // or the identifier is missing or not a plain token.
    std::optional<platform::URL> getRemoteManifestFilePath() const;
    std::optional<platform::URL> getRemoteLocaleFilePath(const std::string& identifier) const;
    static std::string formatLocaleString(std::string_view identifier);
    // Reads the file as UTF-8, turns every backslash-backslash-"n" into
    // backslash-"n" and parses it; a JSON object goes to `completion`.
    // Answers whether it did.
    static bool loadFileInMemory(const std::string& path,
                                 const std::function<void(const nlohmann::json& dictionary)>& completion);
    // Reports {"status", "localization"} to the current status callback.
    void localeProviderStatus(const nlohmann::json& status);
    static std::shared_ptr<platform::Bundle> currentBundle();

    static bool isPlainToken(std::string_view token);

    platform::Locale selectedLocale() const;
    std::string manifestVersion() const;
    nlohmann::json manifestDictionary() const;
    nlohmann::json languageFileDictionary() const;
    StatusBlock localizationStatusBlock() const;
    const std::string& baseLocalizationDirectory() const { return baseLocalizationDirectory_; }

private:
    struct Refresh;

    void retrieveManifest(const std::shared_ptr<Refresh>& refresh);
    void fetchSelectedLocaleInManifest(const std::shared_ptr<Refresh>& refresh);
    void processSelectedLocaleInManifest(const std::shared_ptr<Refresh>& refresh, const std::string& identifier);
    void report(const std::shared_ptr<Refresh>& refresh, bool success, const std::string& identifier);
    std::shared_ptr<Refresh> currentRefresh();

    std::string manifestFilePath() const;
    std::string languageFilePath(const std::string& identifier) const;
    // Loads the bundle's English texts; answers whether it could.
    bool loadDefaultTexts();
    void replaceTexts(nlohmann::json texts);

    const std::string baseLocalizationDirectory_;
    // One picture: a refresh compares its generation with the current one
    // before it stores what it loaded.
    struct State {
        platform::Locale selectedLocale{kCoreDefaultLocaleId};
        std::string manifestVersion;
        nlohmann::json manifestDictionary;
        std::shared_ptr<const nlohmann::json> languageFileDictionary =
            std::make_shared<const nlohmann::json>(nlohmann::json::object());
        StatusBlock localizationStatusBlock;
        std::uint64_t generation = 0;

        bool isCurrent(const Refresh& refresh) const;
    };
    platform::Guarded<State> state_;
};
