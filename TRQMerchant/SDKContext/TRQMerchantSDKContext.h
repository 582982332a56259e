// The SDK context: the library's state for the whole process (initialization
// state, merchant configuration, the downloaded configuration records, the
// locale provider, the current checkout controller, the remembered wallet's
// cards and the pending add-payment-method callback) and the look-ups the
// express layers need (the merchant's express country, its wallet, the
// wallet-selector market test, the card-brand provider), and the five entry
// operations with their guards: each refuses with error 10005
// "trq_not_initialized" until start-up reached state 2, then starts its
// checkout.
//
// Thread safety: start-up and the configuration validator write these fields
// from background queues while screens read them on the main queue; any
// thread may call any member. What a caller reads as one picture (the
// configuration, the downloaded records, the cached countries and wallet, the
// initialization state) sits in one Snapshot behind one lock: snapshot()
// copies it whole, and the look-ups below each work on one copy. The other
// fields are independent live values, each behind its own lock. Records
// handed out are shared, not copied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TRQMerchant/SDKContext/TRQMerchantProtocol.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

class TRQCheckout;
class TRQCheckoutEntryHandler;
class TRQConfiguration;
class TRQPaymentMethod;
class TRQRPDAvailableWallet;
class TRQRPDCardBrandProvider;
class TRQRPDCountry;
class TRQRPDGlobalConfig;
class TRQRPDPaymentCardBrandInfo;
class TRQRPDSettings;
class TRVLocaleProvider;

enum class TRQSDKInitializationState : std::int64_t {
    NotStarted = 0,
    Started = 1,
    Initialized = 2,
    Failed = 3,
};

class TRQMerchantSDKContext : public TRQMerchantProtocol {
public:
    using Countries = std::vector<std::shared_ptr<TRQRPDCountry>>;
    using PaymentCards = std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>;
    using AddPaymentMethodHandler =
        std::function<void(std::shared_ptr<TRQPaymentMethod>, std::optional<platform::Error>)>;

    // The fields a caller reads together, as they stood at one moment.
    struct Snapshot {
        std::shared_ptr<TRQConfiguration> configuration;
        TRQSDKInitializationState state = TRQSDKInitializationState::NotStarted;
        Countries countries;
        std::shared_ptr<const TRQRPDGlobalConfig> globalConfig;
        std::shared_ptr<const TRQRPDSettings> settings;
        // The cached merchant's express country; nothing until looked up.
        std::shared_ptr<TRQRPDCountry> merchantCountry;
        std::shared_ptr<TRQRPDCountry> userSelectedCountry;
        // The wallet override; nothing when none is set.
        std::shared_ptr<TRQRPDAvailableWallet> wallet;

        bool isInitialized() const { return state == TRQSDKInitializationState::Initialized; }
    };

    // The process-wide context, made on first use (thread-safe), with its
    // locale provider.
    static TRQMerchantSDKContext& context();
    // Empties the cached look-ups of the process-wide context: the
    // merchant's express country, the user's selected country and the
    // wallet override. Start-up calls it for every initialize.
    static void clearContext();

    // A context of its own with a new locale provider. The library uses
    // context(); separate instances serve tests.
    TRQMerchantSDKContext();
    ~TRQMerchantSDKContext() override;
    TRQMerchantSDKContext(const TRQMerchantSDKContext&) = delete;
    TRQMerchantSDKContext& operator=(const TRQMerchantSDKContext&) = delete;

    // The empties of clearContext() on this instance.
    void clearCachedLookups();

    // A copy of the fields read together, all taken under one lock.
    Snapshot snapshot() const;

    std::shared_ptr<TRQConfiguration> configuration() const;
    void setConfiguration(std::shared_ptr<TRQConfiguration> configuration);

    TRQSDKInitializationState sdkInitializationState() const;
    void setSdkInitializationState(TRQSDKInitializationState state);
    // Whether the state is Initialized, the test of every entry.
    bool isInitialized() const;
    // Moves to Started unless a start-up is running already (then false and
    // nothing changes), in one step.
    bool beginInitialization();

    // The remote configuration's countries in file order.
    Countries rpdSupportedCountries() const;
    void setRpdSupportedCountries(Countries countries);

    // Filled once from the remote configuration and only read afterwards.
    std::shared_ptr<const TRQRPDGlobalConfig> globalConfig() const;
    void setGlobalConfig(std::shared_ptr<const TRQRPDGlobalConfig> globalConfig);

    std::shared_ptr<const TRQRPDSettings> settings() const;
    void setSettings(std::shared_ptr<const TRQRPDSettings> settings);

    // The merchant's express country: the cached one, else the first
    // country whose name equals the merchant locale's country code, which is
    // then cached. Nothing (and nothing cached) when none matches.
    std::shared_ptr<TRQRPDCountry> merchantSupportedRPDCountry();
    void setMerchantSupportedRPDCountry(std::shared_ptr<TRQRPDCountry> country);

    // The wallet override when set; otherwise, on every call, the wallet
    // "101" of the merchant's express country, else the wallet "101" of the
    // first country named "US", else nothing.
    std::shared_ptr<TRQRPDAvailableWallet> fendrelAvailableWallet();
    void setFendrelAvailableWallet(std::shared_ptr<TRQRPDAvailableWallet> wallet);

    std::shared_ptr<TRQRPDCountry> userSelectedCountry() const;
    void setUserSelectedCountry(std::shared_ptr<TRQRPDCountry> country);

    // True when some country lists the merchant locale's identifier among
    // its supported locales (exact comparison).
    bool isMerchantLocaleRPDSupported() const;
    // True when a country named as the merchant locale's country code has
    // the capability "WALLET_SELECTOR".
    bool isWalletSelectorMarket() const;

    // Built on first request from the card-brand schema (the downloaded copy
    // in Documents, else the resource bundle's) and kept for the process.
    std::shared_ptr<TRQRPDCardBrandProvider> cardBrandProvider();
    void setCardBrandProvider(std::shared_ptr<TRQRPDCardBrandProvider> provider);

    std::shared_ptr<TRVLocaleProvider> localeProvider() const;
    void setLocaleProvider(std::shared_ptr<TRVLocaleProvider> provider);

    std::shared_ptr<TRQCheckout> checkout() const;
    void setCheckout(std::shared_ptr<TRQCheckout> checkout);

    // The remembered wallet's cards while the app runs; nothing means wiped.
    std::optional<PaymentCards> paymentCards() const;
    void setPaymentCards(std::optional<PaymentCards> cards);

    AddPaymentMethodHandler addPaymentMethodHandler() const;
    void setAddPaymentMethodHandler(AddPaymentMethodHandler handler);

    // What the entries hand over to once their guards passed: the one
    // installed, else the library's own (TRQExpressCheckoutEntryHandler),
    // made on first use; setting none puts the library's own back.
    std::shared_ptr<TRQCheckoutEntryHandler> checkoutEntryHandler() const;
    void setCheckoutEntryHandler(std::shared_ptr<TRQCheckoutEntryHandler> handler);

    // TRQMerchantProtocol. Before state 2 each reports error 10005
    // "trq_not_initialized": to the delegate's error callback (crash capture
    // stopped) or to the completion. Pairing installs a web checkout as the
    // current checkout and asks the delegate for the request. The wallet
    // button, the payment-method checkout (once the delegate's stored payment
    // method has an id and a name; otherwise error 10005
    // "trq_invalid_paymentmethod") and the express add-payment-method flow
    // go to the entry handler.
    void pairingWithCheckout(bool withCheckout, std::shared_ptr<TRQMerchantDelegate> delegate) override;
    std::shared_ptr<TRQFendrelButton> getFendrelButton(std::shared_ptr<TRQMerchantDelegate> delegate) override;
    void paymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) override;
    // Answers at once whether the URL carries a wallet result; the state is
    // checked afterwards on the main queue, then the current checkout takes
    // the result ("trq_no_checkout" to the delegate when there is none or
    // its checkout has ended).
    bool handleFendrelResponse(const std::optional<platform::URL>& url,
                               std::shared_ptr<TRQMerchantDelegate> delegate) override;
    void addFendrelPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                 AddPaymentMethodCompletion completion) override;

private:
    // The merchant's express country within `picture`, cached in the context
    // when found (a country cached meanwhile by another caller wins).
    std::shared_ptr<TRQRPDCountry> merchantCountryOf(const Snapshot& picture);

    platform::Guarded<Snapshot> picture_;
    platform::Guarded<std::shared_ptr<TRQRPDCardBrandProvider>> cardBrandProvider_;
    platform::Guarded<std::shared_ptr<TRVLocaleProvider>> localeProvider_;
    platform::Guarded<std::shared_ptr<TRQCheckout>> checkout_;
    platform::Guarded<std::optional<PaymentCards>> paymentCards_;
    platform::Guarded<AddPaymentMethodHandler> addPaymentMethodHandler_;
    // Made on first read when none is installed.
    mutable platform::Guarded<std::shared_ptr<TRQCheckoutEntryHandler>> checkoutEntryHandler_;
};
