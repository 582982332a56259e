// Names of the registration screen.
#pragma once

// Fixed strings and text measures that the registration screen shares with its collaborators.
// Every value is inline constexpr, so several source files can include them without clashing
// definitions. The screen controller reads the analytics name on each appearance, the grey and the
// point size when it styles the terms, and the identifiers when it tags its views for
// accessibility.
inline constexpr const char* kTRQRPDRegistrationStoryboard = "TRQRPDRegistration";
inline constexpr const char* kTRQRPDRegistrationIdentifier = "TRQRPDRegistrationVC";
// The analytics page name.
inline constexpr const char* kAccountRegistrationName = "Account Registration";
// The terms text: 1/3 grey, opaque, at 13 points.
inline constexpr double kTRQRPDRegistrationTermsGrey = 1.0 / 3;
inline constexpr double kTRQRPDRegistrationTermsFontSize = 13;

// The registration's own elements.
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationPhoneNumber = "InputField_Registration_PhoneNumber";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationEmail = "InputField_Registration_Email";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationPassword = "InputField_Registration_Password";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationNationalID = "InputField_Registration_NationalID";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationInfo = "Button_Registration_Info";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationTermsPrivacyDescription =
    "TextView_Registration_TermsPrivacyDescription";

// The card entry form on the registration screen.
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationFirstName = "InputField_Registration_FirstName";
// From the first name to the scan button, these ten names are handed to TRQRPDCardEntryVC in one
// list that is filled by position. They all share one type, so the compiler cannot notice a
// swapped pair: the wrong view would simply carry the wrong identifier.
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationLastName = "InputField_Registration_LastName";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationCardNumber = "InputField_Registration_CardNumber";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationExpiryDate = "InputField_Registration_ExpiryDate";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationCVV = "InputField_Registration_CVV";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationZipCode = "InputField_Registration_ZipCode";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationAddACard = "Label_Registration_AddACard";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationDescription = "Label_Registration_Description";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationContinue = "Button_Registration_Continue";
inline constexpr const char* kTRQRPDAccessibilityIDRegistrationScanCard = "Button_Registration_ScanCard";
