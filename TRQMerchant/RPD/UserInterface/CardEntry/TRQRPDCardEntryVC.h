// The card entry form's half of a screen, shared by the screens that let a
// shopper type a payment card (add card, registration): the form's widgets
// and how they take input.
//
//  - Every keystroke is filtered: the number takes digits only, grouped as
//    the recognized brand prints it (its logo as the field's left view);
//    the expiry takes one digit at a time, shaped to MM/YY; the CVV takes
//    digits up to the brand's length. A complete field moves the focus on.
//  - The country field opens a picker of the view model's countries; Done
//    applies the row the picker shows and shows or hides the postal code
//    as the country asks.
//  - Leaving any field validates the whole form; Continue is enabled only
//    after a pass in which every field is valid, and any field's editing
//    disables it again.
//  - The camera button (only when the host has a card scanner) asks for
//    the camera when undecided, offers the Settings app when refused, and
//    opens the scanner; a scanned card fills number and expiry and the
//    form is validated again, so Continue follows what was scanned.
//
// A screen derives from it, builds the form with buildCardEntryForm() in
// its view, answers cardEntryViewModel(), and adds its own fields through
// the virtual steps (validateScreenFields, the dispatcher, the return key).
//
// Thread safety: main thread only. The camera prompt's answer arrives on
// any thread and hops to the main queue.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomPickerDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/ui/TextField.h"

class TRQRPDButton;
class TRQRPDCardEntryVM;
class TRQRPDCountry;
class TRQRPDInputFieldView;
class TRQRPDPickerView;
class TRQRPDTextField;

namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

// The points the CVV field keeps free at its trailing side while the postal
// code is hidden.
inline constexpr double kInputFieldCVVTrailingConstant = 30;

class TRQRPDCardEntryVC : public TRQRPDAbstractVC,
                          public platform::ui::TextFieldDelegate,
                          public TRQRPDCustomPickerDelegate {
public:
    // The accessibility identifiers of one screen's form.
    struct Identifiers {
        const char* firstName;
        const char* lastName;
        const char* cardNumber;
        const char* expiryDate;
        const char* cvv;
        const char* zipCode;
        const char* addACard;
        const char* description;
        const char* continueButton;
        const char* scanCard;
    };

    // --- Country
    void selectedItem(const std::shared_ptr<TRQRPDCountry>& country) override;
    void doneButtonClicked();
    void setRequiredPostalCode(bool required);
    bool requiredPostalCode() const { return requiredPostalCode_; }

    // --- Validation
    void trimWhiteSpaceFromName();
    virtual void resetErrorLabelForAllInputField();
    void validate();

    // --- Text-field delegate
    void textFieldDidBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    bool shouldChangeCharactersInRange(platform::ui::TextField& field, platform::Range range,
                                       const std::string& replacement) override;
    bool inputFieldCardNumber(platform::ui::TextField& field, platform::Range range, const std::string& replacement);
    bool inputFieldExpiryDate(platform::ui::TextField& field, platform::Range range, const std::string& replacement);
    bool inputFieldCVV(platform::ui::TextField& field, platform::Range range, const std::string& replacement);

    // --- Brand logo and camera
    // A non-empty image name of the library's bundle becomes the number
    // field's left view; none or empty removes it.
    void setBrandLogo(const std::optional<std::string>& imageName);
    void clickOnCameraBtn();
    void checkForCameraAccess();
    void askForCameraPermission();
    void alertToEncourageCameraAccessInitially();
    void scanCard();
    // What the scanner's card does to the form (the view model's callback).
    void handleScannedCard(const std::string& number, const std::string& year, const std::string& month);

    // --- Outlets (not owned)
    std::shared_ptr<TRQRPDInputFieldView> inputFieldFirstName() const { return inputFieldFirstName_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldLastName() const { return inputFieldLastName_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldCardNumber() const { return inputFieldCardNumber_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldCountry() const { return inputFieldCountry_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldExpiryDate() const { return inputFieldExpiryDate_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldCVV() const { return inputFieldCVV_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldZipCode() const { return inputFieldZipCode_.lock(); }
    std::shared_ptr<TRQRPDButton> btnScanCard() const { return btnScanCard_.lock(); }
    std::shared_ptr<TRQRPDButton> btnContinue() const { return btnContinue_.lock(); }
    std::shared_ptr<platform::ui::Label> lblAddACard() const { return lblAddACard_.lock(); }
    std::shared_ptr<platform::ui::Label> lblDescription() const { return lblDescription_.lock(); }
    double inputFieldCVVTrailingConstant() const { return inputFieldCVVTrailingConstant_; }
    const std::shared_ptr<TRQRPDPickerView>& pickerViewInputCountry() const { return pickerViewInputCountry_; }
    const std::shared_ptr<TRQRPDCountry>& selectedPickerValue() const { return selectedPickerValue_; }

protected:
    // The screen's view model.
    virtual std::shared_ptr<TRQRPDCardEntryVM> cardEntryViewModel() const = 0;
    // The checks of a screen's own fields, run after the form's CVV check
    // and before its postal code; true when they all pass.
    virtual bool validateScreenFields() { return true; }

    // The heading, the description, the form's fields in the form's order
    // and Continue, under `root` from `top` down; the screen's scroll view
    // when `root` is one.
    void buildCardEntryForm(const std::shared_ptr<platform::ui::View>& root, double top,
                            const Identifiers& identifiers);
    // The form's part of the set-up hooks.
    void setupCardEntryTextFieldDelegates();
    void configureCardEntryKeyboardStyle();
    void populateCardEntryPlaceholders();
    void enableCardEntryAccessibility();
    // The form's own set-up steps after the hooks. `afterFirstStep` runs
    // between the postal-code step and the rest (a screen's back button).
    void setupCardEntryForm(const std::function<void()>& afterFirstStep);
    // Every field emptied, no logo, Continue disabled, no postal code.
    void resetCardEntryForm();
    // The number field's text field, and so on; null when not built.
    static std::shared_ptr<TRQRPDTextField> fieldOf(const std::shared_ptr<TRQRPDInputFieldView>& input);
    bool isField(const platform::ui::TextField& field, const std::weak_ptr<TRQRPDInputFieldView>& input) const;

    // One check's outcome into the field's error label.
    static bool show(const std::shared_ptr<TRQRPDInputFieldView>& input, bool valid,
                     const std::optional<std::string>& message);
    // A failed 3-D Secure verification's error in an error alert; none:
    // nothing.
    void showVerificationError(const std::optional<platform::Error>& error);
    // The wallet's message of a used-up or invalid secure token; the one
    // button returns to the first express screen.
    void showInvalidSecureTokenAlert(const std::string& message, const std::string& title, const std::string& okTitle);

private:
    Identifiers identifiers_{};
    std::weak_ptr<TRQRPDInputFieldView> inputFieldFirstName_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldLastName_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldCardNumber_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldCountry_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldExpiryDate_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldCVV_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldZipCode_;
    std::weak_ptr<TRQRPDButton> btnScanCard_;
    std::weak_ptr<TRQRPDButton> btnContinue_;
    std::weak_ptr<platform::ui::ImageView> imgDropDownArrow_;
    std::weak_ptr<platform::ui::Label> lblAddACard_;
    std::weak_ptr<platform::ui::Label> lblDescription_;
    double inputFieldCVVTrailingConstant_ = kInputFieldCVVTrailingConstant;
    std::shared_ptr<TRQRPDPickerView> pickerViewInputCountry_;
    std::shared_ptr<TRQRPDCountry> selectedPickerValue_;
    bool requiredPostalCode_ = false;
    // The image name of the logo the number field shows.
    std::optional<std::string> brandLogoName_;
};
