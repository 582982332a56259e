/*
 * Counts stored items by querying the installed keychain backend with nothing but the item class
 * set.
 */
#include "tests/support/KeychainFixture.h"

namespace testsupport {

std::size_t storedItemCount(platform::KeychainItemClass itemClass) {
    platform::KeychainQuery query;
    query.itemClass = itemClass;
    std::vector<platform::KeychainItem> items;
    platform::Keychain::backend()->find(query, items);
    return items.size();
}

}  // namespace testsupport
