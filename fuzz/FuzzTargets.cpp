/*
 * Holds the constant table that pairs each target's name with its entry; the returned span views
 * static storage, so it stays valid for the whole process.
 */
#include "fuzz/FuzzTargets.h"

#include <array>

namespace trqfuzz {

std::span<const Target> targets() {
    static constexpr std::array<Target, 9> all{{
        {"return_url", fuzzReturnURL},
        {"config_validator", fuzzConfigValidator},
        {"card_brand_schema", fuzzCardBrandSchema},
        {"json", fuzzJSON},
        {"url", fuzzURL},
        {"keyed_archive", fuzzKeyedArchive},
        {"strings_file", fuzzStringsFile},
        {"wallet_replies", fuzzWalletReplies},
        {"sandbox_envelope", fuzzSandboxEnvelope},
    }};
    return all;
}

}  // namespace trqfuzz
