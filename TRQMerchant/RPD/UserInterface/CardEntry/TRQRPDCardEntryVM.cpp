/*
 * Checks the text of the card form's fields and collects accepted values into one user detail and
 * one payment card, so a field's check is also what stores it. The brand recognized from the
 * number is shared state: brandImageForCardNumber() sets or clears it, and the number check, the
 * CVV check and the grouping of digits then follow that brand, or general rules when there is
 * none. The selected country plays the same part for the postal code. Scanned cards go through the
 * same brand lookup and grouping before they reach the screen's callback. Texts, countries, brands
 * and the checkout request come from the SDK context.
 */
#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVM.h"

#include <cstdio>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAddressProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandDetails.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/Text.h"

namespace {

// Pairs a localization key with the string member that receives its text, so one loop can fill
// them all.
struct TextEntry {
    const char* key;
    std::string TRQRPDCardEntryVM::*field;
};

// Pads to at least two digits and never cuts: 7 gives "07", 12 gives "12", 123 gives "123". The
// buffer holds the longest 64-bit value, 20 characters with its sign, plus the terminator.
std::string twoDigits(std::int64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

}  // namespace

// The detail and card objects exist from here on, so the checks write into them without a null
// test. The localized texts are not loaded here but in performDefaultInitialization().
TRQRPDCardEntryVM::TRQRPDCardEntryVM()
    : userDetail_(std::make_shared<TRQRPDUserDetail>()),
      paymentCard_(std::make_shared<TRQRPDPaymentCard>()),
      countries_(TRQMerchantSDKContext::context().rpdSupportedCountries()) {
    userDetail_->setPhoneDetails(std::make_shared<TRQRPDUserPhoneDetail>());
}

// Member pointers to private fields are formed inside a member.
void TRQRPDCardEntryVM::performDefaultInitialization() {
    // Built once and shared by all instances: it holds pointers to members, not to one object's
    // strings, and the loop below applies them to this object.
    static const TextEntry kTexts[] = {
        {"trq_rpd_addcard_text_country_placeholder", &TRQRPDCardEntryVM::countryFieldPlaceholderText_},
        {"trq_rpd_btn_cancel", &TRQRPDCardEntryVM::cancelBarButtonText_},
        {"trq_rpd_addcard_txt_firstname", &TRQRPDCardEntryVM::firstNamePlaceholderText_},
        {"trq_rpd_addcard_txt_lastname", &TRQRPDCardEntryVM::lastNamePlaceholderText_},
        {"trq_rpd_addcard_txt_cardnumber", &TRQRPDCardEntryVM::cardNumberPlaceholderText_},
        {"trq_rpd_addcard_txt_expirydate", &TRQRPDCardEntryVM::expiryDatePlaceholderText_},
        {"trq_rpd_addcard_txt_cvv", &TRQRPDCardEntryVM::cvvPlaceholderText_},
        {"trq_rpd_addcard_txt_zipcode", &TRQRPDCardEntryVM::zipcodePlaceholderText_},
        {"trq_rpd_scancard_camera_permission_title", &TRQRPDCardEntryVM::titleForCameraAccessAlert_},
        {"trq_rpd_scancard_camera_permission_message", &TRQRPDCardEntryVM::messageForCameraAccessAlert_},
        {"trq_rpd_btn_alert_ok", &TRQRPDCardEntryVM::btnTextForCameraAccessAlert_},
        {"trq_rpd_scancard_camera_permission_btn_settings", &TRQRPDCardEntryVM::btnTextForSettingsAccess_},
    };
    for (const auto& [key, field] : kTexts) {
        this->*field = text(key);
    }
    // Without a country chosen by the user the member is left as it is; selectedCountryName()
    // later fills an empty one with the merchant's country.
    if (auto country = TRQMerchantSDKContext::context().userSelectedCountry()) {
        selectedCountry_ = std::move(country);
    }
}

TRVServiceError TRQRPDCardEntryVM::internalFailure() {
    TRVServiceError error;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.code = kTRVServiceErrorCodeInternalFailure;
    error.message = TRQUtils::localizedStringForKey("sdk_err_internal_failure");
    return error;
}

// Null when there is no checkout or no strategy, so callers must test the result.
std::shared_ptr<TRQCheckoutRequest> TRQRPDCardEntryVM::currentCheckoutRequest() {
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    const auto strategy = checkout ? checkout->checkoutStrategy() : nullptr;
    return strategy ? strategy->checkoutRequest() : nullptr;
}

// Null for a missing request or a request without an amount; otherwise a new object carrying its
// currency and total.
std::shared_ptr<TRQRPDAmount> TRQRPDCardEntryVM::walletAmount(const std::shared_ptr<TRQCheckoutRequest>& request) {
    if (!request || !request->amount) {
        return nullptr;
    }
    auto amount = std::make_shared<TRQRPDAmount>();
    amount->currency = request->amount->currencyCode();
    amount->total = request->amount->total();
    return amount;
}

// Without a locale provider the key itself is returned, so a label shows the key rather than
// nothing.
std::string TRQRPDCardEntryVM::text(const char* key) {
    const auto provider = TRQMerchantSDKContext::context().localeProvider();
    return provider ? provider->localizedStringForKey(key) : std::string(key);
}

// The name is stored only when it passes; a refused one leaves the stored name unchanged. The
// other checks that store a value follow the same rule.
bool TRQRPDCardEntryVM::isValidFirstName(const std::optional<std::string>& text, Message& message) {
    const bool valid = TRQRPDFieldValidation::isValidFirstName(text, message);
    if (valid) {
        userDetail_->firstName = text;
    }
    return valid;
}

bool TRQRPDCardEntryVM::isValidLastName(const std::optional<std::string>& text, Message& message) {
    const bool valid = TRQRPDFieldValidation::isValidLastName(text, message);
    if (valid) {
        userDetail_->lastName = text;
    }
    return valid;
}

// With a recognized brand, merchant support is checked before the length, so an unsupported card
// is reported as such even when its length is wrong too. Without a brand the general number check
// decides.
bool TRQRPDCardEntryVM::isValidCardNumber(const std::optional<std::string>& text, Message& message) {
    bool valid = false;
    // The local copy keeps the brand object alive and the same throughout the check.
    if (const auto brand = cardBrandDetail_) {
        const std::string number = text.value_or("");
        std::string refusal;
        if (!TRQRPDUtils::isMerchantSupportingCardNumber(number, &refusal)) {
            // The parameter hides the member function of the same name, hence this->text. The
            // brand-invalid text is used only when the support check wrote no reason of its own.
            message = refusal.empty() ? this->text(kTRQRPDCardBrandInvalidKey) : refusal;
            return false;
        }
        const std::string lengthText = this->text("trq_rpd_validation_cardnumber");
        switch (brand->validateCardLength(number)) {
            case TRQRPDCardNumberLengthValidation::Valid:
                message = std::string();
                valid = true;
                break;
            case TRQRPDCardNumberLengthValidation::TooShort:
                // The limit that was broken goes into the message: a brand whose shortest number
                // has 13 digits puts "13" here, while the too-long case puts its maximum.
                message = platform::text::formatObjectPlaceholders(lengthText,
                                                                   {std::to_string(brand->getCardNumberMinLength())});
                break;
            case TRQRPDCardNumberLengthValidation::TooLong:
                message = platform::text::formatObjectPlaceholders(lengthText,
                                                                   {std::to_string(brand->getCardNumberMaxLength())});
                break;
            case TRQRPDCardNumberLengthValidation::LengthNotAllowed:
                message = lengthText;
                break;
            default:
                // An outcome not named above still counts as invalid, but has no message to show.
                message = std::string();
                break;
        }
    } else {
        valid = TRQRPDFieldValidation::isValidCardNumber(text, message);
    }
    if (valid) {
        // Stored as it was passed in, including any grouping spaces.
        paymentCard_->accountNumber = text;
    }
    return valid;
}

// Splits the text only after it has passed the check, then stores month and four-digit year
// separately. In a year such as 2025, "05/27" gives month "05" and year "20" + "27" = "2027".
bool TRQRPDCardEntryVM::isValidExpiryDate(const std::optional<std::string>& text, Message* message) {
    if (!TRQRPDFieldValidation::isValidExpiryDate(text, message)) {
        return false;
    }
    const auto parts = platform::text::components(text.value_or(""), "/");
    const auto now = platform::Calendar().components(platform::Date::now());
    // The first two digits of the current year serve as the century, since the field holds only
    // two year digits.
    const std::string century = std::to_string(now.year.value_or(0)).substr(0, 2);
    paymentCard_->expiryMonth = parts.empty() ? std::string() : parts[0];
    paymentCard_->expiryYear = century + (parts.size() > 1 ? parts[1] : std::string());
    return true;
}

// The required length comes from the recognized brand, so the same CVV can pass for one card
// number and fail for another; run this again after the brand changes. A brand that wants 4 digits
// puts "4" into the too-short message.
bool TRQRPDCardEntryVM::isValidCVV(const std::optional<std::string>& text, Message& message) {
    bool valid = false;
    if (const auto brand = cardBrandDetail_) {
        switch (brand->validateCardCVVLength(text.value_or(""))) {
            case TRQRPDCardCVVLengthValidation::Valid:
                message = std::string();
                valid = true;
                break;
            case TRQRPDCardCVVLengthValidation::TooShort:
                message = platform::text::formatObjectPlaceholders(
                    this->text("trq_rpd_addcard_validation_cvv_minlimit"), {std::to_string(brand->getCardCVVLength())});
                break;
            case TRQRPDCardCVVLengthValidation::TooLong:
                message = this->text("trq_rpd_addcard_validation_cvv_maxlimit");
                break;
            default:
                message = std::string();
                break;
        }
    } else {
        valid = TRQRPDFieldValidation::isValidCVV(text, message);
    }
    if (valid) {
        paymentCard_->securityCode = text;
    }
    return valid;
}

bool TRQRPDCardEntryVM::isValidZip(const std::optional<std::string>& text, Message& message) {
    // An empty postal code is invalid but carries an empty message, so the form is held back
    // without an error text.
    if (!text || text->empty()) {
        message = std::string();
        return false;
    }
    // The pattern is that of the selected country; with no country or no address properties, the
    // check receives no pattern.
    const auto properties = selectedCountry_ ? selectedCountry_->addressProperties() : nullptr;
    const bool valid =
        TRQRPDFieldValidation::isValidZip(text, properties ? properties->postalCodeRegex() : std::nullopt, message);
    if (valid) {
        paymentCard_->postalCode = text;
    }
    return valid;
}

bool TRQRPDCardEntryVM::isNotEmptyString(const std::optional<std::string>& text) {
    return TRQRPDFieldValidation::isNotEmptyString(text);
}

// The caller's message is replaced only when the card is refused and the check left a non-empty
// reason; a supported card leaves it untouched, and an absent message stays absent if no reason is
// written.
bool TRQRPDCardEntryVM::isMerchantSupportingCardNumber(std::string_view number, Message& message) {
    std::string written = message.value_or("");
    const bool supported = TRQRPDUtils::isMerchantSupportingCardNumber(number, &written);
    if (!supported && !written.empty()) {
        message = written;
    }
    return supported;
}

// False while no country is selected, and also when the country does not say whether it needs a
// postal code.
bool TRQRPDCardEntryVM::isZipCodeRequired() const {
    const auto properties = selectedCountry_ ? selectedCountry_->addressProperties() : nullptr;
    return properties && properties->isPostalCodeRequired().value_or(false);
}

// Uses the brand set by the last brandImageForCardNumber() call, not one looked up from this
// number, so that call has to come first when the number has changed.
std::string TRQRPDCardEntryVM::formatCardNumber(std::string_view number) const {
    if (cardBrandDetail_) {
        return cardBrandDetail_->formatCardNumberForBrand(number);
    }
    return TRQRPDStringUtils::formatCardNumber(number, kTRQRPDCardNumberMaxLength);
}

// More than a lookup: it also replaces the current brand, which changes how later number and CVV
// checks behave. Separators are dropped before the digits are counted.
std::optional<std::string> TRQRPDCardEntryVM::brandImageForCardNumber(std::string_view number) {
    const std::string digits = platform::text::decimalDigits(number);
    if (digits.size() <= static_cast<std::size_t>(kTRQRPDMinCardBinPatternRange)) {
        // With too few digits to tell a brand, the earlier one is cleared; otherwise a shortened
        // or emptied number would still be checked by the old brand's rules.
        cardBrandDetail_ = nullptr;
        return std::nullopt;
    }
    cardBrandDetail_ = getCardBrandDetailForNumber(digits);
    const auto provider = TRQMerchantSDKContext::context().cardBrandProvider();
    // A recognized brand without an identifier yields no image but stays current, so its length
    // rules still apply.
    if (!cardBrandDetail_ || !cardBrandDetail_->identifier() || !provider) {
        return std::nullopt;
    }
    return provider->getImageNameFromIdentifier(*cardBrandDetail_->identifier());
}

// Looks up without touching the current brand; null when there is no provider.
std::shared_ptr<const TRQRPDCardBrandDetails> TRQRPDCardEntryVM::getCardBrandDetailForNumber(std::string_view number) {
    const auto provider = TRQMerchantSDKContext::context().cardBrandProvider();
    return provider ? provider->getCardBrandDetailFromCardNumber(number) : nullptr;
}

// The completion holds a shared pointer to this view model, so it stays alive until the scanner is
// done. This object must itself be owned by a shared pointer for shared_from_this() to work.
void TRQRPDCardEntryVM::scanCard(ScanCardCallback callback) {
    // The scanner keeps the completion only while it is shown.
    auto completion = std::make_shared<TRQRPDScanCardCompletionBlock>(
        [viewModel = std::static_pointer_cast<TRQRPDCardEntryVM>(shared_from_this()),
         callback = std::move(callback)](std::shared_ptr<const platform::ui::ScannedCard> card) {
            // A missing card or one without any digit ends here: the brand and stored card stay as
            // they were and the callback is not run.
            const std::string digits = card ? platform::text::decimalDigits(card->cardNumber.value_or("")) : "";
            if (digits.empty()) {
                return;
            }
            // Whatever was read: a month outside 1 to 12 stays as it is and
            // fails the form's check; a year of any width keeps its last two
            // digits.
            const std::string month = twoDigits(card->expiryMonth);
            // The remainder of a negative number is negative in C++, so 100 is added and the
            // remainder taken again: 2027 gives 27, and -1 gives 99 instead of "-1".
            const std::string year = twoDigits((card->expiryYear % 100 + 100) % 100);
            // Grouped as the scanned card's own brand prints it.
            viewModel->brandImageForCardNumber(digits);
            // Must follow the brand lookup, whose result it reads; in the other order the digits
            // would be grouped by the previously entered card's brand.
            const std::string number = viewModel->formatCardNumber(digits);
            viewModel->paymentCard_->accountNumber = number;
            viewModel->paymentCard_->expiryMonth = month;
            viewModel->paymentCard_->expiryYear = year;
            if (callback) {
                callback(number, year, month);
            }
        });
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::scanCard), std::move(completion));
    }
}

// Not a plain getter: when no country is selected, the merchant's country is stored as the
// selection, and from then on the postal code checks use it too. Empty when neither exists.
std::optional<std::string> TRQRPDCardEntryVM::selectedCountryName() {
    if (!selectedCountry_) {
        selectedCountry_ = TRQMerchantSDKContext::context().merchantSupportedRPDCountry();
    }
    return selectedCountry_ ? selectedCountry_->name() : std::nullopt;
}
