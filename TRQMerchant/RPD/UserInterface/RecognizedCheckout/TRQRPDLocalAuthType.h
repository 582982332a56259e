// How a returning user confirms a checkout, tried in this order.
#pragma once

#include <cstdint>

enum class TRQRPDLocalAuthType : std::int64_t {
    biometric = 0,
    pin = 1,
    password = 2,
};
