// Which legal document a prompt or the legal-content screen is about. Any
// other value is treated as both.
#pragma once

#include <cstdint>

enum class TRQRPDLegalContentType : std::int64_t {
    termsAndConditions = 0,
    privacyPolicy = 1,
    both = 2,
};
