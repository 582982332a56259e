// The limits of the express form fields and the e-mail pattern, read by the
// field validators, the string helpers and the card forms.
#pragma once

#include <cstdint>

#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"

inline constexpr std::int32_t kTRQRPDPhoneNumberLength = 10;
inline constexpr std::int32_t kTRQRPDEmailLength = 250;
inline constexpr std::int32_t kTRQRPDFirstNameLength = 30;
inline constexpr std::int32_t kTRQRPDLastNameLength = 30;
// Card-number grouping when no brand is recognized.
inline constexpr std::int32_t kTRQRPDCardNumberMaxLength = 16;
inline constexpr std::int32_t kTRQRPDCardNumberMinLength = 11;
inline constexpr std::int32_t kTRQRPDCVVMinLength = 3;
inline constexpr std::int32_t kTRQRPDCVVMaxLength = 4;
// A card brand is looked for only in a number of more digits than this.
inline constexpr std::int32_t kTRQRPDMinCardBinPatternRange = 5;
// At this many expiry digits the card form moves on to the CVV field.
inline constexpr std::int32_t kTRQRPDExpiryDateMaxLength = 4;
inline constexpr std::int32_t kTRQRPDExpiryMonthLength = 2;
inline constexpr std::int32_t kTRQRPDExpiryYearLength = 2;
inline constexpr std::int32_t kTRQRPDExpiryMonthNumber = 12;
inline constexpr std::int32_t kTRQRPDZipCodeLength = 5;
inline constexpr std::int32_t kTRQRPDPasscodeLength = 1;
// With this many cards (accepted and not accepted together) the add-card
// action shows the card-limit alert instead.
inline constexpr std::int32_t kTotalCardsLimit = 20;

// The e-mail pattern; an address must match it whole.
inline constexpr const char* kTRQRPDEmailRegularEx =
    R"(^[\p{L}\p{M}_A-Za-z0-9-\+]+(\.[\p{L}\p{M}_A-Za-z0-9-]+)*@[\p{L}\p{M}A-Za-z0-9-]+(\.[\p{L}\p{M}A-Za-z0-9]+)*(\.[\p{L}\p{M}A-Za-z]{2,3})$)";
