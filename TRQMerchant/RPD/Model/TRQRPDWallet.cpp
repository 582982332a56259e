/*
 * Holds a wallet's fields behind one mutex and fills in missing defaults lazily. Reads that need
 * the defaults go through fields(), which writes them into the stored state and then copies it
 * out, so even a const read can change the object. The dictionary, the archive and isRPDEnable()
 * build on that copy, while name() and the setters touch the stored fields directly.
 */
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"

namespace {

using Fields = TRQRPDWallet::Fields;

constexpr const char* kWalletIdKey = "walletId";
constexpr const char* kNameKey = "name";
constexpr const char* kEndPointsKey = "walletServerEndPoints";

}  // namespace

const TRQRPDKeyTable<Fields>& TRQRPDWallet::keyTable() {
    static const TRQRPDKeyTable<Fields> table{
        trqrpdmodel::text<Fields>(kWalletIdKey, &Fields::walletId),
        trqrpdmodel::text<Fields>(kNameKey, &Fields::name),
        trqrpdmodel::model<Fields>(kEndPointsKey, &Fields::walletServerEndPoints),
    };
    return table;
}

std::shared_ptr<TRQRPDWallet> TRQRPDWallet::initWithDictionary(const nlohmann::json& dictionary) {
    Fields fields;
    trqrpdmodel::fill(fields, dictionary, keyTable());
    return std::make_shared<TRQRPDWallet>(std::move(fields));
}

Fields TRQRPDWallet::fields() const {
    std::lock_guard lock(mutex_);
    if (!trqrpdmodel::hasValue(fields_.walletId)) {
        fields_.walletId = kDefaultWalletIdentifier;
    }
    // The new object is stored as well as returned, so later callers get the same pointer and a
    // URL set through one result shows in the next.
    if (!fields_.walletServerEndPoints) {
        fields_.walletServerEndPoints = std::make_shared<TRQRPDWalletServerEndPoints>();
    }
    return fields_;
}

nlohmann::json TRQRPDWallet::dictionaryRepresentation() const {
    return trqrpdmodel::write(fields(), keyTable(), TRQRPDDictionaryForm::Full);
}

void TRQRPDWallet::encodeWithCoder(platform::Coder& coder) const {
    // Three separate getter calls would let a setter run between them and mix old and new values
    // in one archive.
    const Fields snapshot = fields();
    coder.encode(kWalletIdKey, snapshot.walletId);
    coder.encode(kNameKey, snapshot.name);
    coder.encode(kEndPointsKey, snapshot.walletServerEndPoints);
}

std::shared_ptr<TRQRPDWallet> TRQRPDWallet::initWithCoder(const platform::Coder& coder) {
    // Filled by position: id and name have the same type, so swapping them would still compile.
    return std::make_shared<TRQRPDWallet>(Fields{coder.decodeString(kWalletIdKey), coder.decodeString(kNameKey),
                                                 coder.decodeObject<TRQRPDWalletServerEndPoints>(kEndPointsKey)});
}

// The dereference relies on fields() having replaced an absent id.
std::string TRQRPDWallet::walletId() const { return *fields().walletId; }

void TRQRPDWallet::setWalletId(std::optional<std::string> walletId) {
    std::lock_guard lock(mutex_);
    // An absent or empty id is accepted here; the next fields() call turns it into the default.
    fields_.walletId = std::move(walletId);
}

std::optional<std::string> TRQRPDWallet::name() const {
    std::lock_guard lock(mutex_);
    return fields_.name;
}

void TRQRPDWallet::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    fields_.name = std::move(name);
}

std::shared_ptr<TRQRPDWalletServerEndPoints> TRQRPDWallet::walletServerEndPoints() const {
    return fields().walletServerEndPoints;
}

void TRQRPDWallet::setWalletServerEndPoints(std::shared_ptr<TRQRPDWalletServerEndPoints> endPoints) {
    std::lock_guard lock(mutex_);
    fields_.walletServerEndPoints = std::move(endPoints);
}

bool TRQRPDWallet::isRPDEnable() const {
    // walletId() has released the mutex by the time it returns, so the SDK context is queried
    // without holding it. The library's own id is answered before any configuration is looked at.
    const std::string id = walletId();
    if (id == kDefaultWalletIdentifier) {
        return true;
    }
    auto& context = TRQMerchantSDKContext::context();
    auto configuration = context.configuration();
    if (!configuration || !configuration->locale()) {
        return false;
    }
    const auto countryCode = configuration->locale()->countryCode();
    return TRQRPDUtils::availableWalletFormSupportedCountries(context.rpdSupportedCountries(), countryCode, id) !=
           nullptr;
}
