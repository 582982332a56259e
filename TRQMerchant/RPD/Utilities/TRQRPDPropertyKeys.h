// JSON keys of the phone, address and national-ID blocks, shared by the
// global configuration's records and each country's own.
#pragma once

inline constexpr const char* kPhonePropertiesCountryCode = "countryCode";
inline constexpr const char* kPhonePropertiesRegex = "regex";
inline constexpr const char* kPhonePropertiesLeadingZeroForDomestic = "allowLeadingZero";

inline constexpr const char* kAddressPropertiesIsPostalCodeRequired = "isPostalCodeRequired";
inline constexpr const char* kAddressPropertiesPostalCodeRegex = "postalCodeRegex";

inline constexpr const char* kNationalIDPropertiesNationalIDRegex = "nationalIDRegex";
inline constexpr const char* kNationalIDPropertiesNationalIDFormat = "nationalIDFormat";
inline constexpr const char* kNationalIDPropertiesIsNationalIDRequired = "isNationalIDRequired";
