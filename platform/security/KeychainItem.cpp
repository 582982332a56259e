/*
 * Decides whether a stored item answers a query, and turns an item's identifying attributes into
 * one text in which an absent attribute reads differently from an empty one.
 */
#include "platform/security/KeychainItem.h"

#include "platform/foundation/Base64.h"

namespace platform {

namespace {

template <class T>
bool same(const std::optional<T>& wanted, const std::optional<T>& actual) {
    // An attribute the query leaves out fits any item; one it names does not fit an item that
    // lacks it, since a set optional never equals an empty one.
    return !wanted || wanted == actual;
}

std::string field(const std::optional<std::string>& value) {
    // Length-prefixed, so no value can be confused with a neighbour.
    return value ? std::to_string(value->size()) + ":" + *value : "-";
}

}  // namespace

bool KeychainQuery::matches(const KeychainItem& item) const {
    return itemClass == item.itemClass && same(service, item.service) && same(account, item.account) &&
           same(applicationTag, item.applicationTag) && same(label, item.label) && same(keyClass, item.keyClass) &&
           same(keyType, item.keyType);
}

std::string keychainItemIdentity(const KeychainItem& item) {
    if (item.itemClass == KeychainItemClass::genericPassword) {
        // Service "ab" without an account gives "genp|2:ab|-"; with an empty account it gives
        // "genp|2:ab|0:".
        return "genp|" + field(item.service) + "|" + field(item.account);
    }
    std::string identity = "keys|";
    identity += item.keyClass ? std::to_string(static_cast<std::int64_t>(*item.keyClass)) : "-";
    identity += "|";
    identity += item.keyType ? std::to_string(static_cast<std::int64_t>(*item.keyType)) : "-";
    identity += "|" + field(item.applicationTag ? std::optional<std::string>(base64Encode(*item.applicationTag))
                                                : std::nullopt);
    identity += "|" + field(item.label);
    return identity;
}

}  // namespace platform
