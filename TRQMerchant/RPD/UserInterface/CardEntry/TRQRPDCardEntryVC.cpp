/*
 * Builds, fills and checks the card form that a concrete screen hosts, asking cardEntryViewModel()
 * for texts, rules and brand data. buildCardEntryForm() has to come before setupCardEntryForm(),
 * which arranges the views it made. Typing passes through the text-field delegate: number, expiry
 * date and CVV are rewritten by their own handlers, and the end of an edit runs validate(), which
 * decides whether Continue is enabled. The chosen country drives requiredPostalCode_, and with it
 * whether the postal code is shown and checked. A scanned card enters through handleScannedCard()
 * and ends in the same validate().
 */
#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVC.h"

#include <vector>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPickerView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandDetails.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/auth/CameraAuthorization.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CardScannerRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace ui = platform::ui;

namespace {

// Serves as the margin on both sides and as the gap between two fields that share a row.
constexpr double kMargin = 16;
constexpr double kFieldHeight = 70;
constexpr double kDropDownArrowSize = 12;
constexpr const char* kDropDownArrowImage = "DropDownArrow";

}  // namespace

// --- Building

void TRQRPDCardEntryVC::buildCardEntryForm(const std::shared_ptr<ui::View>& root, double top,
                                           const Identifiers& identifiers) {
    // Kept for enableCardEntryAccessibility(), which runs separately from the building.
    identifiers_ = identifiers;
    const double width = root->bounds().size.width;
    // A root 375 wide gives fields of 375 - 32 = 343. The width is read once here, so the root
    // needs its final bounds before this call.
    const double fieldWidth = width - 2 * kMargin;
    double y = top;
    // Captures y by reference and moves it down by the label's height, so the order of the calls
    // is the order on the screen.
    auto label = [&](double height) {
        auto made = ui::Label::create({}, {kMargin, y, fieldWidth, height});
        made->setNumberOfLines(0);
        root->addSubview(made);
        y += height;
        return made;
    };
    // The first field of a shared row passes false for advance, which leaves y where it is for its
    // neighbour; the last one in the row passes true.
    auto input = [&](double x, double fieldWidthHere, bool advance) {
        auto made = TRQRPDInputFieldView::initWithFrame({x, y, fieldWidthHere, kFieldHeight});
        root->addSubview(made);
        if (advance) {
            y += kFieldHeight;
        }
        return made;
    };
    lblAddACard_ = label(30);
    lblDescription_ = label(40);
    // Two halves and one gap fill a row: with fields of 343, half is (343 - 16) / 2 = 163.5, the
    // right field starts at 32 + 163.5 = 195.5 and ends at 359, which is 16 short of 375.
    const double half = (fieldWidth - kMargin) / 2;
    inputFieldFirstName_ = input(kMargin, half, false);
    inputFieldLastName_ = input(2 * kMargin + half, half, true);
    inputFieldCardNumber_ = input(kMargin, fieldWidth, true);
    inputFieldCountry_ = input(kMargin, fieldWidth, true);
    // Half as wide as the row but alone in it, hence the advance.
    inputFieldExpiryDate_ = input(kMargin, half, true);
    // CVV and postal code share a row; the CVV's trailing constant decides
    // how much of it the CVV leaves free.
    inputFieldCVV_ = input(kMargin, half, false);
    inputFieldZipCode_ = input(2 * kMargin + half, half, true);

    auto arrow = ui::ImageView::create(ui::Image::named(kDropDownArrowImage, TRQRPDUtils::trqBundle()));
    arrow->setFrame({0, 0, kDropDownArrowSize, kDropDownArrowSize});
    // The member is a weak pointer, so adding the arrow to the root below is what keeps it alive
    // until setupCardEntryForm() hands it to the country field.
    imgDropDownArrow_ = arrow;
    root->addSubview(arrow);

    auto camera = TRQRPDButton::create({0, 0, 30, 20});
    camera->addTarget(sharedAs<TRQRPDCardEntryVC>(), &TRQRPDCardEntryVC::clickOnCameraBtn,
                      ui::ControlEvents::TouchUpInside);
    btnScanCard_ = camera;
    // Kept by the view tree until set-up places it in the number field.
    root->addSubview(camera);

    // With top at 0, the labels take 70 and the five rows of fields 350, so y is 420 here and the
    // button starts at 436.
    auto button = TRQRPDButton::create({kMargin, y + kMargin, fieldWidth, 48});
    button->setBackgroundColor(ui::Color::orangeColor());
    root->addSubview(button);
    btnContinue_ = button;
    // A root of another kind is accepted as well; the form then has no scroll view from here.
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(root)) {
        setScrollView(scroll);
    }
}

// Passes a missing input on as a missing field, which is why callers test only the result and the
// form methods work with some of the views absent.
std::shared_ptr<TRQRPDTextField> TRQRPDCardEntryVC::fieldOf(const std::shared_ptr<TRQRPDInputFieldView>& input) {
    return input ? input->textField() : nullptr;
}

// Compares addresses, not contents: the delegate calls hand over the inner text field, while the
// members hold the view around it.
bool TRQRPDCardEntryVC::isField(const ui::TextField& field, const std::weak_ptr<TRQRPDInputFieldView>& input) const {
    const auto text = fieldOf(input.lock());
    return text && text.get() == &field;
}

// --- Set-up

void TRQRPDCardEntryVC::setupCardEntryTextFieldDelegates() {
    // A weak pointer, so that the fields do not keep the screen alive through their delegate.
    const std::weak_ptr<ui::TextFieldDelegate> self = sharedAs<TRQRPDCardEntryVC>();
    for (const auto& input : {inputFieldCVV(), inputFieldZipCode(), inputFieldExpiryDate(), inputFieldCardNumber(),
                              inputFieldLastName(), inputFieldFirstName(), inputFieldCountry()}) {
        if (input) {
            input->setInputFieldDelegate(self);
        }
    }
}

void TRQRPDCardEntryVC::configureCardEntryKeyboardStyle() {
    for (const auto& input : {inputFieldFirstName(), inputFieldLastName()}) {
        if (const auto field = fieldOf(input)) {
            field->setReturnKeyType(ui::ReturnKeyType::Next);
            // Keeps Next disabled while the field is empty.
            field->setEnablesReturnKeyAutomatically(true);
        }
    }
    if (const auto zip = fieldOf(inputFieldZipCode())) {
        zip->setReturnKeyType(ui::ReturnKeyType::Done);
        // This keyboard gives letters as well as digits, unlike the number pad used below.
        zip->setKeyboardType(ui::KeyboardType::NamePhonePad);
    }
    // A number pad has no return key on a phone, so textFieldShouldReturn() cannot lead on from
    // these fields; their input handlers move the focus once the value is complete.
    for (const auto& input : {inputFieldCardNumber(), inputFieldCVV(), inputFieldExpiryDate()}) {
        if (const auto field = fieldOf(input)) {
            field->setKeyboardType(ui::KeyboardType::NumberPad);
        }
    }
}

void TRQRPDCardEntryVC::populateCardEntryPlaceholders() {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel) {
        return;
    }
    const std::pair<std::shared_ptr<TRQRPDInputFieldView>, std::string> placeholders[] = {
        {inputFieldFirstName(), viewModel->firstNamePlaceholderText()},
        {inputFieldLastName(), viewModel->lastNamePlaceholderText()},
        {inputFieldCardNumber(), viewModel->cardNumberPlaceholderText()},
        {inputFieldCountry(), viewModel->countryFieldPlaceholderText()},
        {inputFieldExpiryDate(), viewModel->expiryDatePlaceholderText()},
        {inputFieldCVV(), viewModel->cvvPlaceholderText()},
        {inputFieldZipCode(), viewModel->zipcodePlaceholderText()},
    };
    for (const auto& [input, placeholder] : placeholders) {
        if (const auto field = fieldOf(input)) {
            field->setPlaceholder(placeholder);
        }
    }
}

void TRQRPDCardEntryVC::enableCardEntryAccessibility() {
    // The first name's identifier stands for the whole set: without it no view gets one, even if
    // others were given.
    if (!identifiers_.firstName) {
        return;
    }
    setAccessibilityIdentifiers({
        {inputFieldFirstName(), identifiers_.firstName},
        {inputFieldLastName(), identifiers_.lastName},
        {inputFieldCardNumber(), identifiers_.cardNumber},
        {inputFieldExpiryDate(), identifiers_.expiryDate},
        {inputFieldCVV(), identifiers_.cvv},
        {inputFieldZipCode(), identifiers_.zipCode},
        {lblAddACard(), identifiers_.addACard},
        {lblDescription(), identifiers_.description},
        {btnContinue(), identifiers_.continueButton},
        {btnScanCard(), identifiers_.scanCard},
    });
}

// Brings the form to its starting state: postal code hidden, Continue off, country picker and
// camera button in place. afterFirstStep lets the caller act once the postal-code state is set and
// before the button and the picker are configured.
void TRQRPDCardEntryVC::setupCardEntryForm(const std::function<void()>& afterFirstStep) {
    // The postal code starts hidden.
    if (const auto zip = inputFieldZipCode()) {
        zip->setHidden(true);
    }
    // Set directly and not through setRequiredPostalCode(), which returns early when the flag is
    // already false and would then leave the field as it was.
    inputFieldCVVTrailingConstant_ = kInputFieldCVVTrailingConstant;
    requiredPostalCode_ = false;
    if (afterFirstStep) {
        afterFirstStep();
    }

    if (const auto button = btnContinue()) {
        button->setCornerRadius(rpdTheme() ? rpdTheme()->buttonCornerRadius() : kTRQRPDButtonCornerRadius);
        if (rpdTheme()) {
            button->setDisabledBackgroundColor(rpdTheme()->disabledBackgroundColor());
        }
        // An empty form cannot be sent; validate() is what enables the button later.
        button->setEnabled(false);
    }

    const auto viewModel = cardEntryViewModel();
    if (const auto country = fieldOf(inputFieldCountry())) {
        // Kept in a member because doneButtonClicked() asks the picker for its shown row. Without
        // a view model the picker gets an empty list.
        pickerViewInputCountry_ = TRQRPDPickerView::initWithType(
            TRQRPDPickerType::CountryName, viewModel ? viewModel->countries() : TRQRPDPickerView::Countries{});
        pickerViewInputCountry_->setPickerDelegate(std::weak_ptr<TRQRPDCustomPickerDelegate>(
            std::static_pointer_cast<TRQRPDCustomPickerDelegate>(sharedAs<TRQRPDCardEntryVC>())));
        // The picker takes the keyboard's place, so the country is chosen from the list and not
        // typed; the toolbar's Done button is what applies the choice.
        country->setInputView(pickerViewInputCountry_);
        auto toolbar = ui::Toolbar::create({0, 0, 320, 44});
        auto done = ui::BarButtonItem::withTitle(
            TRQUtils::localizedStringForKey("trq_rpd_express_chackout_info_alert_donebutton"),
            ui::BarButtonItem::Style::Plain);
        done->setTarget(sharedAs<TRQRPDCardEntryVC>(), &TRQRPDCardEntryVC::doneButtonClicked);
        toolbar->setItems({ui::BarButtonItem::withSystemItem(ui::BarButtonItem::SystemItem::FlexibleSpace), done});
        country->setInputAccessoryView(toolbar);
        // The clear tint hides the caret in a field that is filled from the picker.
        country->setTintColor(ui::Color::clearColor());
        if (const auto arrow = imgDropDownArrow_.lock()) {
            // Width and height are copied from the arrow's frame, so resizing the arrow where it
            // is built carries over to here.
            country->setRightViewWidth(arrow->frame().size.width);
            country->setRightViewHeight(arrow->frame().size.height);
            country->setRightView(arrow);
            country->setRightViewMode(ui::TextFieldViewMode::Always);
        }
        country->setIsDropDown(true);
    }

    for (const auto& input :
         {inputFieldFirstName(), inputFieldLastName(), inputFieldExpiryDate(), inputFieldCVV(), inputFieldZipCode()}) {
        if (const auto field = fieldOf(input)) {
            field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        }
    }

    // Only a host with a card scanner gets the camera button.
    const auto camera = btnScanCard();
    if (camera) {
        // Taken out of the root in either case, so no stray button stays on the form when there is
        // no scanner. The local pointer keeps the button alive until the number field takes it
        // over as its right view.
        camera->removeFromSuperview();
    }
    if (camera && ui::CardScannerRegistry::isAvailable()) {
        if (const auto number = fieldOf(inputFieldCardNumber())) {
            number->setRightView(camera);
            number->setRightViewMode(ui::TextFieldViewMode::Always);
        }
    }

    if (const auto scroll = scrollView()) {
        scroll->setContentSize({0, 0});
    }
    addTapGestureToDissmissKeyboard();
}

// Empties all seven fields and puts the logo, Continue and the postal code back to their starting
// state. The error labels are left alone here.
void TRQRPDCardEntryVC::resetCardEntryForm() {
    setBrandLogo(std::nullopt);
    for (const auto& input : {inputFieldFirstName(), inputFieldLastName(), inputFieldCardNumber(), inputFieldCountry(),
                              inputFieldExpiryDate(), inputFieldCVV(), inputFieldZipCode()}) {
        if (const auto field = fieldOf(input)) {
            field->setText(std::string());
        }
    }
    if (const auto button = btnContinue()) {
        // validate() is not called here, so the button has to be switched off by hand.
        button->setEnabled(false);
    }
    // Hides the postal code and also drops it from the card entry, if it was required until now.
    setRequiredPostalCode(false);
}

// --- Country

void TRQRPDCardEntryVC::selectedItem(const std::shared_ptr<TRQRPDCountry>& country) { selectedPickerValue_ = country; }

void TRQRPDCardEntryVC::doneButtonClicked() {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel) {
        return;
    }
    // Done applies the row the picker shows, also before it was turned.
    auto country = selectedPickerValue_;
    if (!country && pickerViewInputCountry_) {
        country = pickerViewInputCountry_->shownCountry();
    }
    // Has to come before the calls below: the name shown and the postal-code rule are both read
    // from the view model's selection.
    viewModel->setUserSelectedCountry(country);
    const auto code = viewModel->selectedCountryName().value_or("");
    if (const auto field = fieldOf(inputFieldCountry())) {
        // A code without a localized name is shown as the code itself; no selection empties the
        // field.
        field->setText(code.empty() ? std::string()
                                    : platform::Locale::posix().localizedCountryName(code).value_or(code));
        // Giving up focus ends the edit, which leads to textFieldDidEndEditing() and so to a new
        // validation.
        field->resignFirstResponder();
    }
    setRequiredPostalCode(viewModel->isZipCodeRequired());
}

// Keeps the field's visibility, its text, the card entry's postal code and the CVV's trailing
// constant in step with the flag. Change the flag through here once the form is set up.
void TRQRPDCardEntryVC::setRequiredPostalCode(bool required) {
    // This runs whenever the country field begins or ends editing. Without the early return each
    // of those calls would wipe a postal code already typed; a change between two countries that
    // both need one keeps the text.
    if (required == requiredPostalCode_) {
        return;
    }
    if (const auto zip = inputFieldZipCode()) {
        zip->setHidden(!required);
        if (const auto field = zip->textField()) {
            field->setText(std::string());
        }
    }
    if (const auto viewModel = cardEntryViewModel()) {
        // Dropped together with the text, so a postal code typed for the former country is not
        // sent with the new one.
        viewModel->paymentCard()->postalCode.reset();
    }
    // Showing the postal code needs the view's width; with no view loaded the default constant is
    // used even when the code is required.
    inputFieldCVVTrailingConstant_ = required && view() ? view()->bounds().size.width : kInputFieldCVVTrailingConstant;
    requiredPostalCode_ = required;
}

// --- Validation

void TRQRPDCardEntryVC::trimWhiteSpaceFromName() {
    // Writes the trimmed text back to the field, so what the shopper sees is the same text that is
    // checked.
    for (const auto& input : {inputFieldFirstName(), inputFieldLastName()}) {
        if (const auto field = fieldOf(input)) {
            field->setText(TRQRPDStringUtils::trimmedText(field->text()));
        }
    }
}

// Clears all seven labels, including the postal code's while it is hidden, so an old message does
// not return with the field.
void TRQRPDCardEntryVC::resetErrorLabelForAllInputField() {
    for (const auto& input : {inputFieldFirstName(), inputFieldLastName(), inputFieldCardNumber(), inputFieldCountry(),
                              inputFieldExpiryDate(), inputFieldCVV(), inputFieldZipCode()}) {
        if (const auto label = input ? input->errorLabel() : nullptr) {
            label->setText(std::string());
        }
    }
}

// Hands the verdict back unchanged, so a check and its message fit in one expression. A valid
// field is not touched, which is why the labels have to be cleared beforehand.
bool TRQRPDCardEntryVC::show(const std::shared_ptr<TRQRPDInputFieldView>& input, bool valid,
                             const std::optional<std::string>& message) {
    if (!valid) {
        if (const auto label = input ? input->errorLabel() : nullptr) {
            label->setText(message.value_or(""));
        }
    }
    return valid;
}

void TRQRPDCardEntryVC::validate() {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel) {
        return;
    }
    // Cleared first, because show() writes messages but does not remove any.
    resetErrorLabelForAllInputField();
    // Runs before the texts are read, so surrounding spaces do not count in the name checks.
    trimWhiteSpaceFromName();
    // A missing field gives no value, which keeps it apart from a field that is there but empty.
    auto textOf = [](const std::shared_ptr<TRQRPDInputFieldView>& input) -> std::optional<std::string> {
        const auto field = fieldOf(input);
        return field ? std::optional(field->text()) : std::nullopt;
    };
    bool valid = true;
    TRQRPDCardEntryVM::Message message;
    // Every check runs; a failure does not stop the others.
    message.reset();
    valid &= show(inputFieldFirstName(), viewModel->isValidFirstName(textOf(inputFieldFirstName()), message), message);
    message.reset();
    valid &= show(inputFieldLastName(), viewModel->isValidLastName(textOf(inputFieldLastName()), message), message);
    message.reset();
    valid &=
        show(inputFieldCardNumber(), viewModel->isValidCardNumber(textOf(inputFieldCardNumber()), message), message);
    message.reset();
    valid &=
        show(inputFieldExpiryDate(), viewModel->isValidExpiryDate(textOf(inputFieldExpiryDate()), &message), message);
    message.reset();
    valid &= show(inputFieldCVV(), viewModel->isValidCVV(textOf(inputFieldCVV()), message), message);
    // A missing country blocks Continue without writing a message under the field.
    valid &= TRQRPDCardEntryVM::isNotEmptyString(textOf(inputFieldCountry()));
    valid &= validateScreenFields();
    // A hidden postal code is not checked; otherwise a country that does not need one could never
    // be completed.
    if (requiredPostalCode_) {
        message.reset();
        valid &= show(inputFieldZipCode(), viewModel->isValidZip(textOf(inputFieldZipCode()), message), message);
    }
    if (const auto button = btnContinue()) {
        // One failed check is enough to keep Continue off, and a form put right enables it again
        // on the next run.
        button->setEnabled(valid);
    }
}

// --- Alerts

void TRQRPDCardEntryVC::showVerificationError(const std::optional<platform::Error>& error) {
    // No error means no alert, so a caller can pass on whatever it got without testing it.
    if (error) {
        showAlertWithMessage(error->localizedDescription(),
                             TRQUtils::localizedStringForKey("trq_rpd_alert_error_title"));
    }
}

void TRQRPDCardEntryVC::showInvalidSecureTokenAlert(const std::string& message, const std::string& title,
                                                    const std::string& okTitle) {
    showAlertWithMessage(
        message, title, okTitle,
        [viewModel = std::weak_ptr<TRQRPDCardEntryVM>(cardEntryViewModel())] {
            if (const auto held = viewModel.lock()) {
                held->handleInavlidSecureToken();
            }
        },
        std::string(), nullptr);
}

// --- Text-field delegate

void TRQRPDCardEntryVC::textFieldDidBeginEditing(ui::TextField& field) {
    if (isField(field, inputFieldCountry_)) {
        if (const auto viewModel = cardEntryViewModel()) {
            setRequiredPostalCode(viewModel->isZipCodeRequired());
        }
    }
    // Off while any field is being edited, because the last verdict no longer fits the text.
    // textFieldDidEndEditing() validates and turns it on again.
    if (const auto button = btnContinue()) {
        button->setEnabled(false);
    }
}

void TRQRPDCardEntryVC::textFieldDidEndEditing(ui::TextField& field) {
    if (isField(field, inputFieldCountry_)) {
        if (const auto viewModel = cardEntryViewModel()) {
            setRequiredPostalCode(viewModel->isZipCodeRequired());
        }
    }
    // Comes after the postal-code update, so the check uses the rule of the country just chosen.
    validate();
}

bool TRQRPDCardEntryVC::textFieldShouldReturn(ui::TextField& field) {
    if (view()) {
        // Ends the edit before the focus moves on, so the field just left is validated first.
        view()->endEditing(true);
    }
    // Return leads from first name to last name to card number. Other fields than these and the
    // postal code only lose the focus.
    if (isField(field, inputFieldFirstName_)) {
        if (const auto next = fieldOf(inputFieldLastName())) {
            next->becomeFirstResponder();
        }
    } else if (isField(field, inputFieldLastName_)) {
        if (const auto next = fieldOf(inputFieldCardNumber())) {
            next->becomeFirstResponder();
        }
    } else if (isField(field, inputFieldZipCode_)) {
        field.resignFirstResponder();
    }
    return true;
}

// The three handlers share their names with the accessors that return the input views and differ
// by their arguments. They write the field themselves; names and postal code take the edit as
// typed.
bool TRQRPDCardEntryVC::shouldChangeCharactersInRange(ui::TextField& field, platform::Range range,
                                                      const std::string& replacement) {
    if (isField(field, inputFieldCardNumber_)) {
        return inputFieldCardNumber(field, range, replacement);
    }
    if (isField(field, inputFieldExpiryDate_)) {
        return inputFieldExpiryDate(field, range, replacement);
    }
    if (isField(field, inputFieldCVV_)) {
        return inputFieldCVV(field, range, replacement);
    }
    return true;
}

bool TRQRPDCardEntryVC::inputFieldCardNumber(ui::TextField& field, platform::Range range,
                                             const std::string& replacement) {
    const auto viewModel = cardEntryViewModel();
    // Looks at the inserted text only, so one letter in a paste refuses the whole paste and leaves
    // the field unchanged.
    if (!viewModel || !TRQRPDStringUtils::isNumeric(replacement)) {
        return false;
    }
    const std::string edited = platform::text::replacing16(field.text(), range, replacement);
    // Builds the text as it would be after the edit and formats all of it, so that an edit in the
    // middle regroups the digits behind it too.
    field.setText(viewModel->formatCardNumber(edited));
    const std::string digits = platform::text::decimalDigits(field.text());
    setBrandLogo(viewModel->brandImageForCardNumber(digits));
    const auto brand = viewModel->cardBrandDetail();
    // Digits are counted without separators: for a maximum of 16, a text of 19 characters with
    // three spaces counts as 16 and the focus moves to the country. With no known brand there is
    // no maximum and the focus stays.
    if (!digits.empty() && brand && static_cast<std::int64_t>(digits.size()) == brand->getCardNumberMaxLength()) {
        if (const auto country = fieldOf(inputFieldCountry())) {
            country->becomeFirstResponder();
        }
    }
    // The formatted text is already in the field; answering true would make the field apply the
    // same edit a second time.
    return false;
}

bool TRQRPDCardEntryVC::inputFieldExpiryDate(ui::TextField& field, platform::Range range,
                                             const std::string& replacement) {
    // Takes one character at a time, or a deletion; a pasted date is refused as a whole.
    if (!TRQRPDStringUtils::isNumeric(replacement) || platform::text::length16(replacement) >= 2) {
        return false;
    }
    std::string edited = platform::text::replacing16(field.text(), range, replacement);
    // Deleting the slash of "12/" leaves "12". The last digit is dropped as well, giving "1", so
    // that a deletion does not get stuck at the separator.
    if (edited.size() == 2 && replacement.empty()) {
        edited = edited.substr(0, 1);
    }
    field.setText(TRQRPDStringUtils::expiryDateStringTrimming(edited));
    // Counts digits without the slash, and a full date moves the focus on to the CVV.
    if (platform::text::decimalDigits(field.text()).size() == static_cast<std::size_t>(kTRQRPDExpiryDateMaxLength)) {
        if (const auto cvv = fieldOf(inputFieldCVV())) {
            cvv->becomeFirstResponder();
        }
    }
    return false;
}

bool TRQRPDCardEntryVC::inputFieldCVV(ui::TextField& field, platform::Range range, const std::string& replacement) {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel || !TRQRPDStringUtils::isNumeric(replacement)) {
        return false;
    }
    const std::string edited = platform::text::replacing16(field.text(), range, replacement);
    const auto brand = viewModel->cardBrandDetail();
    // A known brand cuts the code to its own rule; otherwise the general trimming applies and the
    // focus does not move by itself, as no brand length can be compared.
    field.setText(brand ? brand->trimCVVNumber(edited) : TRQRPDStringUtils::CVVStringTrimming(edited));
    const std::string digits = platform::text::decimalDigits(field.text());
    if (!digits.empty() && brand && static_cast<std::int64_t>(digits.size()) == brand->getCardCVVLength()) {
        const auto zip = fieldOf(inputFieldZipCode());
        // The postal code is the next stop only while it is shown; otherwise the CVV ends the
        // form, and giving up focus here leads to validation.
        if (requiredPostalCode_ && zip) {
            zip->becomeFirstResponder();
        } else {
            field.resignFirstResponder();
        }
    }
    return false;
}

// --- Brand logo

void TRQRPDCardEntryVC::setBrandLogo(const std::optional<std::string>& imageName) {
    const auto number = fieldOf(inputFieldCardNumber());
    if (!number) {
        return;
    }
    // View and remembered name are cleared together: a stale name would mislead the comparison
    // below when the same logo is wanted again.
    if (!imageName || imageName->empty()) {
        number->setLeftView(nullptr);
        brandLogoName_.reset();
        return;
    }
    // Every keystroke names the logo again; the one shown stays.
    if (brandLogoName_ == imageName && number->leftView()) {
        return;
    }
    auto logo = ui::ImageView::create(ui::Image::named(*imageName, TRQRPDUtils::trqBundle()));
    logo->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Sized from the field's own left-view measures, so the logo fits the space the field reserves
    // for it.
    logo->setFrame({0, 0, number->leftViewWidth(), number->leftViewHeight()});
    number->setLeftView(logo);
    number->setLeftViewMode(ui::TextFieldViewMode::Always);
    brandLogoName_ = imageName;
}

// --- Camera and scanning

void TRQRPDCardEntryVC::clickOnCameraBtn() { checkForCameraAccess(); }

void TRQRPDCardEntryVC::checkForCameraAccess() {
    // Only an undecided permission can still be asked for. Once it is denied or restricted the
    // system shows no prompt again, so the shopper is pointed to the settings instead.
    switch (platform::CameraAuthorization::authorizationStatusForVideo()) {
        case platform::AVAuthorizationStatus::notDetermined:
            askForCameraPermission();
            break;
        case platform::AVAuthorizationStatus::restricted:
        case platform::AVAuthorizationStatus::denied:
            alertToEncourageCameraAccessInitially();
            break;
        case platform::AVAuthorizationStatus::authorized:
            scanCard();
            break;
    }
}

void TRQRPDCardEntryVC::askForCameraPermission() {
    // The answer comes on a queue of the platform's choosing.
    platform::CameraAuthorization::requestAccessForVideo(
        [weak = std::weak_ptr<TRQRPDCardEntryVC>(sharedAs<TRQRPDCardEntryVC>())](bool granted) {
            // A refusal does nothing now; the next press of the camera button finds the status
            // denied and shows the alert.
            if (!granted) {
                return;
            }
            platform::dispatchAsyncMain([weak] {
                // The screen may have been closed while the system prompt was open, so it is
                // looked up again before scanning.
                if (const auto screen = weak.lock()) {
                    screen->scanCard();
                }
            });
        });
}

void TRQRPDCardEntryVC::alertToEncourageCameraAccessInitially() {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel) {
        return;
    }
    showAlertWithMessage(
        viewModel->messageForCameraAccessAlert(), viewModel->titleForCameraAccessAlert(),
        viewModel->btnTextForSettingsAccess(),
        [] {
            // The first button opens the app's page in the system settings; the second has no
            // handler and only closes the alert.
            if (const auto settings = platform::URL::fromString(ui::kApplicationOpenSettingsURLString)) {
                ui::Application::shared().openURL(*settings);
            }
        },
        viewModel->btnTextForCameraAccessAlert(), nullptr);
}

void TRQRPDCardEntryVC::scanCard() {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel) {
        return;
    }
    // The back item set here labels the way back from the screen pushed next, so it is set before
    // scanning starts. handleScannedCard() calls setBackBarButtonItem() once a card was read.
    navigationItem()->setBackBarButtonItem(
        ui::BarButtonItem::withTitle(viewModel->cancelBarButtonText(), ui::BarButtonItem::Style::Plain));
    viewModel->scanCard(
        [screen = sharedAs<TRQRPDCardEntryVC>()](std::string number, std::string year, std::string month) {
            screen->handleScannedCard(number, year, month);
        });
}

// Fills the form from a scan. Text set in code does not pass through the typing handlers, so the
// logo and the validation are taken care of here.
void TRQRPDCardEntryVC::handleScannedCard(const std::string& number, const std::string& year,
                                          const std::string& month) {
    const auto viewModel = cardEntryViewModel();
    if (!viewModel) {
        return;
    }
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
        TRQOmnitureManager::sharedManager().siteClickCardCaptureAction());
    const auto image = viewModel->brandImageForCardNumber(number);
    if (const auto field = fieldOf(inputFieldCardNumber())) {
        field->setText(number);
    }
    if (const auto expiry = fieldOf(inputFieldExpiryDate())) {
        // Emptied first, so that a scan with an unusable date does not leave an older one beside
        // the new number.
        expiry->setText(std::string());
        const std::string text = month + "/" + year;
        // Month "04" and year "27" are tried as "04/27". A date that fails stays out of the field
        // and no message is asked for, since validate() below judges the whole form.
        if (viewModel->isValidExpiryDate(text, nullptr)) {
            expiry->setText(text);
        }
    }
    setBrandLogo(image);
    setBackBarButtonItem();
    // What was scanned is checked like what was typed: Continue follows
    // the result.
    validate();
}
