// The bookkeeping of the wallet's two legal documents (terms of use and
// privacy notice): the current versions for one locale, fetched from the
// wallet and cached; whether a version the user accepted earlier must be
// accepted again; the posting of accepted versions; and the address of a
// document to show.
//
// The process has one manager; its operations are class operations on it.
//
// Thread safety: every operation may be called from any thread. The cache
// sits behind one lock and is read as one picture; the two look-ups of a
// fetch may complete at the same time on the service queue, and the fetch's
// completion runs exactly once, on the main queue, after both ended. A
// look-up that completes after a fetch for another locale began is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Locale.h"

class TRQRPDServicesProtocol;
class TRQRPDLegalContentResponse;
class TRQRPDLegalContentURLResponse;

enum class TRQRPDLegalContentCategory : std::int64_t {
    termsOfUse = 0,
    privacyNotice = 1,
};

// Indexed by TRQRPDLegalContentCategory: the category code of the version
// look-up, and the document name of the address look-up.
inline constexpr const char* TRQRPDLegalContentCategoryToString[] = {"tu", "pn"};
inline constexpr const char* TRQRPDLegalContentCategoryURLToString[] = {"TermsAndConditions", "PrivacyPolicy"};
inline constexpr const char* kTRQRPDLegalContentCategoryDefaultURLPath = "/Wallet/fendrel/";
inline constexpr const char* TRQRPDLegalContentCategoryDefaultURLToString[] = {"terms.html", "privacy.html"};

class TRQRPDLegalContentManager {
public:
    using FetchCompletion = std::function<void(bool success, std::optional<platform::Error> error)>;
    using VersionCompletion = std::function<void(std::shared_ptr<const TRQRPDLegalContentResponse> reply)>;
    using URLCompletion = std::function<void(std::shared_ptr<const TRQRPDLegalContentURLResponse> reply)>;

    // The one manager, made on first use with a new TRQRPDServices.
    static TRQRPDLegalContentManager& sharedManager();

    // Fills the cache for `locale` (a fetch for another locale than the
    // cached one empties it first; a document already cached is not asked
    // for again). The completion, when given, runs once on the main queue
    // with (true, nothing) when both versions are cached, else (false,
    // error 10015 "trq_rpd_error_something_wrong" in the legal-content
    // domain). A fetch overtaken by one for another locale keeps nothing,
    // leaves legalContentLocale alone and completes with that error.
    static void fetchAEMVersionForLocale(const platform::Locale& locale, bool showIndicator,
                                         FetchCompletion completion);
    // One version look-up ("tu" or "pn" for `category`, `locale` as the
    // wallet writes it: "en-us"); the reply, or nothing on failure, on the
    // service queue.
    static void getAEMVersionForContentCategory(TRQRPDLegalContentCategory category, const std::string& locale,
                                                bool showIndicator, VersionCompletion completion);
    // The document's address; on failure a reply with the locale's language
    // and country, the configured wallet's own address and an empty document
    // name. Always answers, on the service queue.
    static void getLegalContentURLForLocale(const platform::Locale& locale, TRQRPDLegalContentCategory category,
                                            URLCompletion completion);
    // Whether the cached version is higher than the one the user accepted.
    static bool tncAcceptanceRequiredVersion(std::string_view acceptedVersion);
    static bool ppAcceptanceRequiredVersion(std::string_view acceptedVersion);
    // Whether version `a` is higher than version `b`, compared component by
    // component as numbers ("2.0" is higher than "1.10", "1.10" than
    // "1.9"); a missing, empty or non-numeric component reads as 0, so an
    // empty cached version never asks for acceptance.
    static bool isVersion(std::string_view a, std::string_view b);
    // Posts the cached versions as accepted; the callback that is given runs
    // on the main queue.
    static void updateTnCWithSecureToken(const std::optional<std::string>& secureToken,
                                         const std::optional<std::string>& merchantInstanceId,
                                         std::function<void()> success,
                                         std::function<void(const TRVServiceError& error)> failure);
    // The configured wallet's terms (category 0) or privacy address.
    static std::optional<std::string> getDefaultURLForContentCategory(TRQRPDLegalContentCategory category);

    std::optional<std::string> termsOfUseVersion() const;
    void setTermsOfUseVersion(std::optional<std::string> version);
    std::optional<std::string> privacyPolicyVersion() const;
    void setPrivacyPolicyVersion(std::optional<std::string> version);
    // The locale of the last completed fetch.
    std::optional<platform::Locale> legalContentLocale() const;
    // Also names the locale the cached versions belong to: a fetch for
    // another one empties the cache, and replies in flight for an earlier
    // locale are dropped.
    void setLegalContentLocale(std::optional<platform::Locale> locale);
    std::shared_ptr<TRQRPDServicesProtocol> serviceCoordinator() const;
    // Tests put a fake client here; null puts a new TRQRPDServices back.
    void setServiceCoordinator(std::shared_ptr<TRQRPDServicesProtocol> coordinator);

private:
    TRQRPDLegalContentManager();

    struct Cache {
        std::optional<std::string> termsOfUseVersion;
        std::optional<std::string> privacyPolicyVersion;
        std::optional<platform::Locale> legalContentLocale;
        // The locale the versions belong to: that of the latest fetch begun
        // (legalContentLocale follows when it completes).
        std::optional<platform::Locale> versionsLocale;
        // Counts changes of versionsLocale, so late replies of an earlier
        // fetch are recognised and dropped.
        std::uint64_t generation = 0;
    };
    struct FetchRound;

    // Stores a look-up's version when the cache still belongs to the
    // round's locale; a failed look-up (nothing) stores nothing.
    void recordVersion(const FetchRound& round, TRQRPDLegalContentCategory category,
                       std::optional<std::string> version);
    // On the main queue, once per fetch: the round's outcome.
    void finishFetch(const FetchRound& round);

    platform::Guarded<Cache> cache_;
    platform::Guarded<std::shared_ptr<TRQRPDServicesProtocol>> serviceCoordinator_;
};
