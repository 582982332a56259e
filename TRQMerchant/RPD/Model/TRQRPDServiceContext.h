// The express checkout context: the one record, for the whole process, of
// what the merchant asked for and which wallet the user is in, shared by the
// express strategy, the add-payment-method router, the screens and the
// wallet service client while an express flow runs.
//
// After clearContext() the context holds no wallet at all until the next
// resetWallet() or setWallet(); a reset wallet's id reads "101".
//
// Thread safety: the fields sit behind the context's lock; any thread may
// call any member, and snapshot() gives every field from one moment for a
// caller that reads several together. The wallet itself locks its own
// fields.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQCardType.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "platform/foundation/Locale.h"

class TRQRPDServiceContext {
public:
    using CardTypes = std::set<TRQCardType>;

    struct Snapshot {
        std::optional<std::string> merchantCheckoutId;
        std::optional<std::string> merchantInstanceId;
        std::optional<std::string> merchantName;
        std::optional<std::string> merchantCountryCode;
        std::optional<std::string> merchantUserId;
        std::optional<platform::Locale> preferredLocale;
        std::shared_ptr<TRQRPDWallet> wallet;
        std::optional<CardTypes> merchantAllowedCards;
        bool isAddFendrelPaymentMethod = false;
        bool isTermsAndConditionsAccepted = false;
    };

    // The one context, made empty on first use (thread-safe) and kept for
    // the whole process.
    static TRQRPDServiceContext& context();
    // Empties the process's context except its merchant user id and allowed
    // cards; it then has no wallet.
    static void clearContext();
    // Gives the process's context a new, empty wallet.
    static void resetWallet();

    // A context of its own; the library uses context(), tests may use more.
    TRQRPDServiceContext() = default;
    TRQRPDServiceContext(const TRQRPDServiceContext&) = delete;
    TRQRPDServiceContext& operator=(const TRQRPDServiceContext&) = delete;

    // clearContext() and resetWallet() on this instance.
    void clear();
    void resetToNewWallet();

    Snapshot snapshot() const;

    std::optional<std::string> merchantCheckoutId() const;
    void setMerchantCheckoutId(std::optional<std::string> id);
    std::optional<std::string> merchantInstanceId() const;
    void setMerchantInstanceId(std::optional<std::string> id);
    std::optional<std::string> merchantName() const;
    void setMerchantName(std::optional<std::string> name);
    std::optional<std::string> merchantCountryCode() const;
    void setMerchantCountryCode(std::optional<std::string> code);
    std::optional<std::string> merchantUserId() const;
    void setMerchantUserId(std::optional<std::string> userId);
    std::optional<platform::Locale> preferredLocale() const;
    void setPreferredLocale(std::optional<platform::Locale> locale);
    std::shared_ptr<TRQRPDWallet> wallet() const;
    void setWallet(std::shared_ptr<TRQRPDWallet> wallet);
    // The selected wallet's server endpoints; nullptr without a wallet.
    std::shared_ptr<TRQRPDWalletServerEndPoints> walletServerEndPoints() const;
    std::optional<CardTypes> merchantAllowedCards() const;
    void setMerchantAllowedCards(std::optional<CardTypes> cards);
    bool isAddFendrelPaymentMethod() const;
    void setIsAddFendrelPaymentMethod(bool isAdd);
    bool isTermsAndConditionsAccepted() const;
    void setIsTermsAndConditionsAccepted(bool accepted);

private:
    mutable std::mutex mutex_;
    Snapshot fields_;
};
