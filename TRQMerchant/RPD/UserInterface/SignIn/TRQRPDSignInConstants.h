// What the sign-in screen and its view model share: the legal texts the user
// may have to accept again, and the name of the screen's change (pencil)
// image.
#pragma once

#include <cstdint>

// Which legal text the user must accept again (also the legal-content
// screen's document).
enum class TRQRPDLegalContentType : std::int64_t {
    termsOfUse = 0,
    privacyPolicy = 1,
    both = 2,
};

inline constexpr const char* kTRQRPDEditIcon = "ic_mode_edit";
