/*
 * Keeps the express checkout state in one Snapshot behind one mutex. Accessors go through two
 * small helpers that copy a field out or move a value in under the lock, so no reference to
 * guarded data gets out. Clearing and taking a snapshot work on the whole record in one locked
 * step, whereas separate getter calls may see changes made in between.
 */
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"

namespace {

using Snapshot = TRQRPDServiceContext::Snapshot;

// The field arrives by reference but is read only after the lock is taken. The returned copy is
// made before the lock is released.
template <class T>
T read(std::mutex& mutex, const T& field) {
    std::lock_guard lock(mutex);
    return field;
}

// The new value is built before locking, but the old one is replaced under the lock. If that drops
// the last reference to a wallet, its destructor runs there and must not call back into this
// context, as the mutex is not recursive.
template <class T>
void write(std::mutex& mutex, T& field, T value) {
    std::lock_guard lock(mutex);
    field = std::move(value);
}

}  // namespace

TRQRPDServiceContext& TRQRPDServiceContext::context() {
    // Never destroyed: work still queued at exit may reach it.
    static auto* context = new TRQRPDServiceContext();
    return *context;
}

void TRQRPDServiceContext::clearContext() { context().clear(); }

void TRQRPDServiceContext::resetWallet() { context().resetToNewWallet(); }

// Starts from a default record and moves the two survivors across, so a field added to Snapshot is
// cleared unless it is carried over here. Holding the lock throughout means no reader sees a
// half-cleared context.
void TRQRPDServiceContext::clear() {
    std::lock_guard lock(mutex_);
    Snapshot cleared;
    cleared.merchantUserId = std::move(fields_.merchantUserId);
    cleared.merchantAllowedCards = std::move(fields_.merchantAllowedCards);
    fields_ = std::move(cleared);
}

// The wallet is created before the lock is taken. Callers that already hold the previous wallet
// keep that one.
void TRQRPDServiceContext::resetToNewWallet() { setWallet(std::make_shared<TRQRPDWallet>()); }

// The wallet is copied as a pointer, so later changes inside it still show through a snapshot.
Snapshot TRQRPDServiceContext::snapshot() const { return read(mutex_, fields_); }

std::optional<std::string> TRQRPDServiceContext::merchantCheckoutId() const {
    return read(mutex_, fields_.merchantCheckoutId);
}

void TRQRPDServiceContext::setMerchantCheckoutId(std::optional<std::string> id) {
    write(mutex_, fields_.merchantCheckoutId, std::move(id));
}

std::optional<std::string> TRQRPDServiceContext::merchantInstanceId() const {
    return read(mutex_, fields_.merchantInstanceId);
}

void TRQRPDServiceContext::setMerchantInstanceId(std::optional<std::string> id) {
    write(mutex_, fields_.merchantInstanceId, std::move(id));
}

std::optional<std::string> TRQRPDServiceContext::merchantName() const { return read(mutex_, fields_.merchantName); }

void TRQRPDServiceContext::setMerchantName(std::optional<std::string> name) {
    write(mutex_, fields_.merchantName, std::move(name));
}

std::optional<std::string> TRQRPDServiceContext::merchantCountryCode() const {
    return read(mutex_, fields_.merchantCountryCode);
}

void TRQRPDServiceContext::setMerchantCountryCode(std::optional<std::string> code) {
    write(mutex_, fields_.merchantCountryCode, std::move(code));
}

std::optional<std::string> TRQRPDServiceContext::merchantUserId() const { return read(mutex_, fields_.merchantUserId); }

void TRQRPDServiceContext::setMerchantUserId(std::optional<std::string> userId) {
    write(mutex_, fields_.merchantUserId, std::move(userId));
}

std::optional<platform::Locale> TRQRPDServiceContext::preferredLocale() const {
    return read(mutex_, fields_.preferredLocale);
}

void TRQRPDServiceContext::setPreferredLocale(std::optional<platform::Locale> locale) {
    write(mutex_, fields_.preferredLocale, std::move(locale));
}

std::shared_ptr<TRQRPDWallet> TRQRPDServiceContext::wallet() const { return read(mutex_, fields_.wallet); }

void TRQRPDServiceContext::setWallet(std::shared_ptr<TRQRPDWallet> wallet) {
    write(mutex_, fields_.wallet, std::move(wallet));
}

std::shared_ptr<TRQRPDWalletServerEndPoints> TRQRPDServiceContext::walletServerEndPoints() const {
    // The lock is released once wallet() returns, so it is not held while the wallet is asked. The
    // local pointer keeps that wallet alive even if another thread replaces it meanwhile.
    auto selected = wallet();
    return selected ? selected->walletServerEndPoints() : nullptr;
}

// No value and an empty set are different answers, and both are passed on unchanged.
std::optional<TRQRPDServiceContext::CardTypes> TRQRPDServiceContext::merchantAllowedCards() const {
    return read(mutex_, fields_.merchantAllowedCards);
}

void TRQRPDServiceContext::setMerchantAllowedCards(std::optional<CardTypes> cards) {
    write(mutex_, fields_.merchantAllowedCards, std::move(cards));
}

bool TRQRPDServiceContext::isAddFendrelPaymentMethod() const { return read(mutex_, fields_.isAddFendrelPaymentMethod); }

void TRQRPDServiceContext::setIsAddFendrelPaymentMethod(bool isAdd) {
    write(mutex_, fields_.isAddFendrelPaymentMethod, isAdd);
}

bool TRQRPDServiceContext::isTermsAndConditionsAccepted() const {
    return read(mutex_, fields_.isTermsAndConditionsAccepted);
}

// clear() puts this back to false, so an acceptance does not outlast it.
void TRQRPDServiceContext::setIsTermsAndConditionsAccepted(bool accepted) {
    write(mutex_, fields_.isTermsAndConditionsAccepted, accepted);
}
