// What the sign-in screen and its view model share: the legal texts the user
// may have to accept again (TRQRPDLegalContentType), and the name of the
// screen's change (pencil) image.
#pragma once

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDLegalContentType.h"

inline constexpr const char* kTRQRPDEditIcon = "ic_mode_edit";
