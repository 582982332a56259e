// The card entry form's half of a view model, shared by the screens that
// let a shopper type a payment card (add card, registration): the card
// entry being filled, the holder's names in the user detail, the billing
// country and the countries offered, the brand recognized from the number,
// the form's checks (each stores its value when it passes), the grouping
// of the number and the card scanner.
//
// Thread safety: main thread only, like the screens.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"

class TRQCheckoutRequest;
class TRQRPDAmount;
class TRQRPDCardBrandDetails;
class TRQRPDCountry;
class TRQRPDPaymentCard;
class TRQRPDUserDetail;

class TRQRPDCardEntryVM : public TRQRPDBaseVM {
public:
    using Message = std::optional<std::string>;
    // The form's part of a scan: the grouped number, the two-digit year and
    // the two-digit month.
    using ScanCardCallback = std::function<void(std::string number, std::string year, std::string month)>;

    // --- Checks: a flag with the message to show; a valid value is stored
    // in the user detail or the card entry.
    bool isValidFirstName(const std::optional<std::string>& text, Message& message);
    bool isValidLastName(const std::optional<std::string>& text, Message& message);
    bool isValidCardNumber(const std::optional<std::string>& text, Message& message);
    // `message` may be nullptr.
    bool isValidExpiryDate(const std::optional<std::string>& text, Message* message);
    bool isValidCVV(const std::optional<std::string>& text, Message& message);
    bool isValidZip(const std::optional<std::string>& text, Message& message);
    static bool isNotEmptyString(const std::optional<std::string>& text);
    static bool isMerchantSupportingCardNumber(std::string_view number, Message& message);
    bool isZipCodeRequired() const;
    // Grouped as the last recognized brand prints it, else in fours up to
    // 16 digits.
    std::string formatCardNumber(std::string_view number) const;
    // Recognizes the brand of `number` (none up to 5 digits) and answers its
    // image name.
    std::optional<std::string> brandImageForCardNumber(std::string_view number);
    static std::shared_ptr<const TRQRPDCardBrandDetails> getCardBrandDetailForNumber(std::string_view number);
    // Opens the card scanner. A scanned card fills the card entry's number
    // and expiry first and then reaches `callback`, so a validation the
    // callback runs has the last word; a scan without a number or without
    // a card changes nothing.
    void scanCard(ScanCardCallback callback);
    // The billing country's code; the merchant's express country becomes the
    // billing country first when none is chosen.
    std::optional<std::string> selectedCountryName();
    void setUserSelectedCountry(std::shared_ptr<TRQRPDCountry> country) { selectedCountry_ = std::move(country); }

    // --- State
    const std::shared_ptr<TRQRPDUserDetail>& userDetail() const { return userDetail_; }
    const std::shared_ptr<TRQRPDPaymentCard>& paymentCard() const { return paymentCard_; }
    const std::vector<std::shared_ptr<TRQRPDCountry>>& countries() const { return countries_; }
    const std::shared_ptr<TRQRPDCountry>& selectedCountry() const { return selectedCountry_; }
    const std::shared_ptr<const TRQRPDCardBrandDetails>& cardBrandDetail() const { return cardBrandDetail_; }

    // --- The form's texts, looked up once at construction
    const std::string& countryFieldPlaceholderText() const { return countryFieldPlaceholderText_; }
    const std::string& cancelBarButtonText() const { return cancelBarButtonText_; }
    const std::string& firstNamePlaceholderText() const { return firstNamePlaceholderText_; }
    const std::string& lastNamePlaceholderText() const { return lastNamePlaceholderText_; }
    const std::string& cardNumberPlaceholderText() const { return cardNumberPlaceholderText_; }
    const std::string& expiryDatePlaceholderText() const { return expiryDatePlaceholderText_; }
    const std::string& cvvPlaceholderText() const { return cvvPlaceholderText_; }
    const std::string& zipcodePlaceholderText() const { return zipcodePlaceholderText_; }
    const std::string& titleForCameraAccessAlert() const { return titleForCameraAccessAlert_; }
    const std::string& messageForCameraAccessAlert() const { return messageForCameraAccessAlert_; }
    const std::string& btnTextForCameraAccessAlert() const { return btnTextForCameraAccessAlert_; }
    const std::string& btnTextForSettingsAccess() const { return btnTextForSettingsAccess_; }

protected:
    // An empty card entry and the SDK context's supported countries.
    TRQRPDCardEntryVM();
    // Looks up the form's texts and takes the country chosen at sign-in as
    // the billing country.
    void performDefaultInitialization() override;
    // The locale provider's text of `key`; the key itself without one.
    static std::string text(const char* key);
    // What the card's wallet calls share: the failure of a call that could
    // not be made or answered without what it asked for, the merchant's
    // current checkout request, and its amount as the wallet takes it (none
    // without a request).
    static TRVServiceError internalFailure();
    static std::shared_ptr<TRQCheckoutRequest> currentCheckoutRequest();
    static std::shared_ptr<TRQRPDAmount> walletAmount(const std::shared_ptr<TRQCheckoutRequest>& request);

    std::shared_ptr<TRQRPDUserDetail> userDetail_;
    std::shared_ptr<TRQRPDPaymentCard> paymentCard_;
    std::vector<std::shared_ptr<TRQRPDCountry>> countries_;
    std::shared_ptr<TRQRPDCountry> selectedCountry_;
    std::shared_ptr<const TRQRPDCardBrandDetails> cardBrandDetail_;

private:
    std::string countryFieldPlaceholderText_;
    std::string cancelBarButtonText_;
    std::string firstNamePlaceholderText_;
    std::string lastNamePlaceholderText_;
    std::string cardNumberPlaceholderText_;
    std::string expiryDatePlaceholderText_;
    std::string cvvPlaceholderText_;
    std::string zipcodePlaceholderText_;
    std::string titleForCameraAccessAlert_;
    std::string messageForCameraAccessAlert_;
    std::string btnTextForCameraAccessAlert_;
    std::string btnTextForSettingsAccess_;
};
