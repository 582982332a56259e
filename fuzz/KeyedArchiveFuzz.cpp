/*
 * Offers the same bytes to the unarchiver as several model classes, as a list of card brands and
 * as a plain JSON value. Whatever decodes is archived and decoded a second time; a refusal ends
 * that attempt and the next one begins. The checks differ in strength: a single object must come
 * back at all, a list must keep its size, and a JSON value must come back equal.
 */
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashRecord.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsPersistData.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/KeyedArchiver.h"

namespace trqfuzz {
namespace {

// An object the unarchiver made archives again into bytes that give an
// object of the same class.
template <class T>
void unarchiveObject(const platform::Bytes& bytes) {
    const auto object = platform::KeyedUnarchiver::unarchivedObject<T>(bytes);
    if (!object) {
        return;
    }
    const platform::Bytes again = platform::KeyedArchiver::archivedData(*object);
    require(platform::KeyedUnarchiver::unarchivedObject<T>(again) != nullptr, "a decoded object archives again");
}

template <class T>
void unarchiveObjects(const platform::Bytes& bytes) {
    const auto objects = platform::KeyedUnarchiver::unarchivedObjects<T>(bytes);
    if (!objects) {
        return;
    }
    const platform::Bytes again = platform::KeyedArchiver::archivedData(*objects);
    const auto reread = platform::KeyedUnarchiver::unarchivedObjects<T>(again);
    // reread is tested first, because its size can be read only if the second decoding gave a
    // list. Three decoded brands must come back as three.
    require(reread && reread->size() == objects->size(), "decoded objects archive again");
}

}  // namespace

void fuzzKeyedArchive(const std::uint8_t* data, std::size_t size) {
    // Copied once, because the unarchiver takes platform::Bytes; the attempts below then share
    // this copy.
    const platform::Bytes bytes(data, data + size);
    unarchiveObject<TRQRPDWallet>(bytes);
    unarchiveObject<TRQRPDWalletServerEndPoints>(bytes);
    unarchiveObject<TRQPaymentMethod>(bytes);
    unarchiveObject<TRQRPDCrashRecord>(bytes);
    unarchiveObject<TRQSettingsPersistData>(bytes);
    unarchiveObjects<TRQRPDPaymentCardBrandInfo>(bytes);
    if (const auto value = platform::KeyedUnarchiver::unarchivedJSON(bytes)) {
        const auto reread = platform::KeyedUnarchiver::unarchivedJSON(platform::KeyedArchiver::archivedJSON(*value));
        require(reread && *reread == *value, "an archived JSON value archives again unchanged");
    }
}

}  // namespace trqfuzz
