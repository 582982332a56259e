/*
 * Keeps the versions of the two legal documents in one guarded cache and answers questions from
 * it. A fetch notes the cache's generation, starts a look-up for each version that is missing, and
 * lets the look-up that ends last post the outcome to the main queue. Each reply is stored only if
 * the generation is still the one noted, which is how a change of locale makes older replies
 * harmless. The acceptance checks compare the cached version with the accepted one, and
 * updateTnCWithSecureToken posts the cached pair. Network calls go through the replaceable service
 * coordinator.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"

#include <atomic>
#include <cctype>
#include <utility>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"

namespace {

// Anything but the terms of use is the privacy notice, as the default
// address look-up reads it.
std::size_t categoryIndex(TRQRPDLegalContentCategory category) {
    return category == TRQRPDLegalContentCategory::termsOfUse ? 0 : 1;
}

// "en_US" as the wallet writes it: "en-us".
std::string walletLocale(const platform::Locale& locale) {
    return platform::text::lowercased(platform::text::replacingOccurrences(locale.identifier(), "_", "-"));
}

// False while no locale is cached, so the first fetch counts as a change of locale.
bool sameLocale(const std::optional<platform::Locale>& cached, const platform::Locale& locale) {
    return cached && cached->identifier() == locale.identifier();
}

// The leading digits of a version component without leading zeros ("007b"
// gives "7", "b" gives ""): compared as text, numbers of any length keep
// their order.
std::string_view componentNumber(std::string_view component) {
    std::size_t end = 0;
    // The cast matters: std::isdigit is undefined for a negative char, which a non-ASCII byte can
    // be.
    while (end < component.size() && std::isdigit(static_cast<unsigned char>(component[end]))) {
        ++end;
    }
    std::string_view digits = component.substr(0, end);
    // Zero ends up as empty text, so "0", "000" and a missing component all compare equal.
    while (!digits.empty() && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

// The next "."-separated component of `version`, removed from it; empty once
// the version is used up, which reads as 0.
std::string_view nextComponent(std::string_view& version) {
    const auto dot = version.find('.');
    const std::string_view component = version.substr(0, dot);
    // Without a dot the whole rest was the component, so nothing remains. Otherwise the dot goes
    // too: "1.10" returns "1" and leaves "10".
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    return component;
}

// Both numbers must come without leading zeros, as componentNumber gives them. The longer one is
// then the larger ("10" over "9"), and at equal length text order is numeric order. Only the sign
// of the result has meaning.
int compareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

void onMain(std::function<void()> work) { platform::DispatchQueue::main()->async(std::move(work)); }

}  // namespace

// The state of one fetch, shared by its look-up callbacks and the block on the main queue, and
// alive until the last of them lets go.
struct TRQRPDLegalContentManager::FetchRound {
    // Spelled out: clang before 16 builds no aggregate from parentheses.
    FetchRound(platform::Locale roundLocale, std::uint64_t roundGeneration, FetchCompletion roundCompletion)
        : locale(std::move(roundLocale)), generation(roundGeneration), completion(std::move(roundCompletion)) {}

    platform::Locale locale;
    // The cache generation the fetch started under; a different one in the cache means that the
    // locale has changed since.
    std::uint64_t generation = 0;
    FetchCompletion completion;
    // The look-ups still running; the one that ends last hands the round to
    // the main queue.
    std::atomic<int> pending{2};
};

TRQRPDLegalContentManager::TRQRPDLegalContentManager() : serviceCoordinator_(std::make_shared<TRQRPDServices>()) {}

TRQRPDLegalContentManager& TRQRPDLegalContentManager::sharedManager() {
    // A function-local static, so concurrent first calls still make a single manager.
    static TRQRPDLegalContentManager manager;
    return manager;
}

void TRQRPDLegalContentManager::fetchAEMVersionForLocale(const platform::Locale& locale, bool showIndicator,
                                                         FetchCompletion completion) {
    auto& manager = sharedManager();
    struct Start {
        std::uint64_t generation;
        bool needsTerms;
        bool needsPrivacy;
    };
    // The locale check, the reset and the choice of look-ups happen in one access, so no other
    // thread can change the locale between them and leave this round with a generation that does
    // not match its needs.
    const Start start = manager.cache_.with([&locale](Cache& cache) {
        if (!sameLocale(cache.versionsLocale, locale)) {
            cache.termsOfUseVersion.reset();
            cache.privacyPolicyVersion.reset();
            cache.versionsLocale = locale;
            // Going from en_US (generation 1) to fr_CA (2) and back to en_US (3) still drops the
            // replies of the first round, which a comparison of locales would let in.
            ++cache.generation;
        }
        return Start{cache.generation, !trqrpdmodel::hasValue(cache.termsOfUseVersion),
                     !trqrpdmodel::hasValue(cache.privacyPolicyVersion)};
    });

    auto round = std::make_shared<FetchRound>(locale, start.generation, std::move(completion));
    const auto endOne = [round] {
        // fetch_sub returns the count before the decrement, so exactly one caller sees 1: the
        // last. The acquire-release order makes what the other look-up did visible to it.
        if (round->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            onMain([round] { sharedManager().finishFetch(*round); });
        }
    };
    const std::string lookupLocale = walletLocale(locale);
    for (const auto& [category, needed] : {std::pair{TRQRPDLegalContentCategory::termsOfUse, start.needsTerms},
                                           std::pair{TRQRPDLegalContentCategory::privacyNotice, start.needsPrivacy}}) {
        if (!needed) {
            // A version already cached still counts as an ended look-up, since pending starts at 2
            // whatever is needed. With both cached, the completion is posted to the main queue
            // without any request.
            endOne();
            continue;
        }
        getAEMVersionForContentCategory(
            category, lookupLocale, showIndicator,
            // Captured by copy into a name of its own: clang before 16 does
            // not capture structured bindings.
            [round, category = category, endOne](std::shared_ptr<const TRQRPDLegalContentResponse> reply) {
                // Recording comes before endOne. In the other order finishFetch could run before
                // this version is in the cache and report failure.
                sharedManager().recordVersion(*round, category,
                                              reply ? trqrpdmodel::nonEmpty(reply->reacceptedVersion) : std::nullopt);
                endOne();
            });
    }
}

void TRQRPDLegalContentManager::recordVersion(const FetchRound& round, TRQRPDLegalContentCategory category,
                                              std::optional<std::string> version) {
    if (!version) {
        return;
    }
    cache_.with([&](Cache& cache) {
        // The generation is checked in the same access that writes, so a locale change cannot slip
        // in between and receive a version of the old locale.
        if (cache.generation != round.generation) {
            return;
        }
        auto& cached = categoryIndex(category) == 0 ? cache.termsOfUseVersion : cache.privacyPolicyVersion;
        cached = std::move(version);
    });
}

void TRQRPDLegalContentManager::finishFetch(const FetchRound& round) {
    // A round overtaken by a fetch for another locale leaves the locale
    // alone and reports failure: its versions were not kept.
    const bool complete = cache_.with([&round](Cache& cache) {
        if (cache.generation != round.generation) {
            return false;
        }
        // Set even when a look-up failed, as long as the round was not overtaken. Success is
        // judged by what the cache holds, not by this round's replies, so a version stored
        // meanwhile by another fetch for the same locale counts.
        cache.legalContentLocale = round.locale;
        return trqrpdmodel::hasValue(cache.termsOfUseVersion) && trqrpdmodel::hasValue(cache.privacyPolicyVersion);
    });
    // The completion is called after the cache access has ended, so it can use the manager's
    // operations itself.
    if (!round.completion) {
        return;
    }
    if (complete) {
        round.completion(true, std::nullopt);
    } else {
        round.completion(false, TRQUtils::errorForEntry(TRQErrors::kLegalContentFetchFailed));
    }
}

void TRQRPDLegalContentManager::getAEMVersionForContentCategory(TRQRPDLegalContentCategory category,
                                                                const std::string& locale, bool showIndicator,
                                                                VersionCompletion completion) {
    auto request = std::make_shared<TRQRPDLegalContentRequest>();
    // categoryIndex gives only 0 or 1, so the array is never read out of bounds, even for an
    // unexpected category value.
    request->categoryCode = TRQRPDLegalContentCategoryToString[categoryIndex(category)];
    request->locale = locale;
    request->showIndicator = showIndicator;
    // The success and failure paths share one completion through this pointer, and an empty
    // completion is skipped when the reply arrives.
    auto shared = std::make_shared<VersionCompletion>(std::move(completion));
    const auto answer = [shared](std::shared_ptr<const TRQRPDLegalContentResponse> reply) {
        if (*shared) {
            (*shared)(std::move(reply));
        }
    };
    sharedManager().serviceCoordinator()->legalContentVersion(std::move(request), answer,
                                                              [answer](const TRVServiceError&) { answer(nullptr); });
}

void TRQRPDLegalContentManager::getLegalContentURLForLocale(const platform::Locale& locale,
                                                            TRQRPDLegalContentCategory category,
                                                            URLCompletion completion) {
    // Without a completion nobody could receive the address, so no request is made.
    if (!completion) {
        return;
    }
    auto request = std::make_shared<TRQRPDLegalContentURLRequest>();
    request->urlCategoryCode = TRQRPDLegalContentCategoryURLToString[categoryIndex(category)];
    request->locale = locale;
    auto shared = std::make_shared<URLCompletion>(std::move(completion));
    // A failed look-up answers with the configured wallet's own address.
    const auto substitute = [shared, locale, category] {
        auto reply = std::make_shared<TRQRPDLegalContentURLResponse>();
        reply->language = locale.languageCode();
        reply->country = locale.countryCode();
        reply->urlString = getDefaultURLForContentCategory(category);
        reply->documentName = "";
        (*shared)(std::move(reply));
    };
    sharedManager().serviceCoordinator()->legalContentURL(
        std::move(request), [shared](std::shared_ptr<const TRQRPDLegalContentURLResponse> reply) { (*shared)(reply); },
        [substitute](const TRVServiceError&) { substitute(); });
}

bool TRQRPDLegalContentManager::tncAcceptanceRequiredVersion(std::string_view acceptedVersion) {
    // The cached version goes first: cached "1.10" against accepted "1.9" asks for acceptance,
    // equal versions do not. The temporary string lives until isVersion returns, so the view into
    // it stays valid.
    return isVersion(sharedManager().termsOfUseVersion().value_or(""), acceptedVersion);
}

bool TRQRPDLegalContentManager::ppAcceptanceRequiredVersion(std::string_view acceptedVersion) {
    return isVersion(sharedManager().privacyPolicyVersion().value_or(""), acceptedVersion);
}

bool TRQRPDLegalContentManager::isVersion(std::string_view a, std::string_view b) {
    // Runs until both versions are used up, so the shorter one is padded with zeros. For "2"
    // against "2.0.1" the pairs are 2 and 2, 0 and 0, then 0 and 1, which gives false.
    while (!a.empty() || !b.empty()) {
        const int order = compareNumbers(componentNumber(nextComponent(a)), componentNumber(nextComponent(b)));
        if (order != 0) {
            return order > 0;
        }
    }
    return false;
}

void TRQRPDLegalContentManager::updateTnCWithSecureToken(const std::optional<std::string>& secureToken,
                                                         const std::optional<std::string>& merchantInstanceId,
                                                         std::function<void()> success,
                                                         std::function<void(const TRVServiceError& error)> failure) {
    auto& manager = sharedManager();
    auto request = std::make_shared<TRQRPDUpdateTnCRequest>();
    request->merchantAppInstanceId = merchantInstanceId;
    request->secureToken = secureToken;
    // Both versions are copied in one access, so the posted pair comes from a single state of the
    // cache.
    manager.cache_.with([&request](const Cache& cache) {
        request->termsOfUseVersion = cache.termsOfUseVersion;
        request->privacyPolicyVersion = cache.privacyPolicyVersion;
    });
    const auto fail = [failure = std::move(failure)](const TRVServiceError& error) {
        if (failure) {
            // The error is copied into the block, since the reference may no longer be valid when
            // the main queue runs it.
            onMain([failure, error] { failure(error); });
        }
    };
    manager.serviceCoordinator()->updateTnC(
        std::move(request),
        [success = std::move(success)](std::shared_ptr<const TRQRPDUpdateTnCResponse>) {
            if (success) {
                onMain(success);
            }
        },
        fail);
}

std::optional<std::string> TRQRPDLegalContentManager::getDefaultURLForContentCategory(
    TRQRPDLegalContentCategory category) {
    const auto wallet = TRQMerchantSDKContext::context().fendrelAvailableWallet();
    // No configured wallet means no address, so callers must handle an empty result.
    if (!wallet) {
        return std::nullopt;
    }
    return categoryIndex(category) == 0 ? wallet->tAndCUrl() : wallet->privacyUrl();
}

std::optional<std::string> TRQRPDLegalContentManager::termsOfUseVersion() const {
    return cache_.get(&Cache::termsOfUseVersion);
}

// Does not touch the generation or the locale. A version set before any locale is known is cleared
// by the next fetch, because that fetch counts as a change of locale.
void TRQRPDLegalContentManager::setTermsOfUseVersion(std::optional<std::string> version) {
    cache_.set(&Cache::termsOfUseVersion, std::move(version));
}

std::optional<std::string> TRQRPDLegalContentManager::privacyPolicyVersion() const {
    return cache_.get(&Cache::privacyPolicyVersion);
}

void TRQRPDLegalContentManager::setPrivacyPolicyVersion(std::optional<std::string> version) {
    cache_.set(&Cache::privacyPolicyVersion, std::move(version));
}

std::optional<platform::Locale> TRQRPDLegalContentManager::legalContentLocale() const {
    return cache_.get(&Cache::legalContentLocale);
}

void TRQRPDLegalContentManager::setLegalContentLocale(std::optional<platform::Locale> locale) {
    cache_.with([&locale](Cache& cache) {
        // The cached versions are kept, only reassigned to the new locale; the higher generation
        // shuts out replies still under way.
        if (cache.versionsLocale != locale) {
            ++cache.generation;
        }
        // Copied before the next line moves from locale.
        cache.versionsLocale = locale;
        cache.legalContentLocale = std::move(locale);
    });
}

std::shared_ptr<TRQRPDServicesProtocol> TRQRPDLegalContentManager::serviceCoordinator() const {
    return serviceCoordinator_.get();
}

void TRQRPDLegalContentManager::setServiceCoordinator(std::shared_ptr<TRQRPDServicesProtocol> coordinator) {
    // Together with the constructor this keeps the coordinator from ever being null, so the
    // operations above call it without a check.
    serviceCoordinator_.set(coordinator ? std::move(coordinator) : std::make_shared<TRQRPDServices>());
}
