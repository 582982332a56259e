/*
 * Builds and drives a text field whose side views can be exchanged. The set-up creates the side
 * parts and keeps them; later calls swap, resize, show or hide them, and do little before the
 * set-up has run. A picked country travels from the picker through selectedItem, which only stores
 * it, to doneButtonClicked, which commits a country to selectedCountry_ and has showCountry write
 * the texts. Switching to mobile mode ends in showCountry as well. The mode and the right-hand
 * button share one right view, so the order of those calls matters.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/ui/BarButtonItem.h"

namespace ui = platform::ui;

namespace {

constexpr double kSideFieldHeight = 30;
constexpr double kCountryCodeWidth = 48;
constexpr double kCountrySelectorWidth = 50;
constexpr double kSideFontSize = 16;

std::shared_ptr<ui::ImageView> bundleImageView(const char* name, ui::Rect frame) {
    auto view = ui::ImageView::create(ui::Image::named(name, TRQRPDUtils::trqBundle()));
    view->setFrame(frame);
    return view;
}

// Without a locale provider the key itself is returned, so the title is never empty for lack of
// one.
std::string localized(const char* key) {
    auto provider = TRQMerchantSDKContext::context().localeProvider();
    return provider ? provider->localizedStringForKey(key) : key;
}

}  // namespace

void TRQRPDCountryInputFieldView::awakeFromNib() {
    TRQRPDInputFieldView::awakeFromNib();
    performDefaultInitialization();
}

void TRQRPDCountryInputFieldView::performDefaultInitialization() {
    auto self = sharedAs<TRQRPDCountryInputFieldView>();

    // This image view is not placed in any view here. It holds the icon, whose image is drawn as
    // the background of the dial-code field, now and whenever e-mail mode is set again.
    imgEmailIcon_ = bundleImageView(kTRQRPDCountrySelectorEmailIcon, {0, 0, kCountryCodeWidth, kSideFieldHeight});
    imgDropdownArrow_ = bundleImageView(kTRQRPDCountrySelectorDropDownArrowIcon, {0, 0, 9, 6});

    // The selector is itself a text field. With the picker as its input view, editing it brings up
    // the picker in place of the keyboard.
    countryInputFieldView_ = TRQRPDTextField::initWithFrame({0, 0, kCountrySelectorWidth, kSideFieldHeight});
    countryInputFieldView_->setFont(ui::Font::systemFont(kSideFontSize));
    countryInputFieldView_->setClearButtonMode(ui::TextFieldViewMode::Never);
    countryInputFieldView_->setTextColor(ui::Color::lightGrayColor());
    countryInputFieldView_->setTextAlignment(ui::TextAlignment::Center);
    countryInputFieldView_->setIsDropDown(true);
    // The side view's size is taken from the arrow's own frame, 9 by 6, so changing that frame is
    // enough to resize it.
    countryInputFieldView_->setRightViewWidth(imgDropdownArrow_->frame().width());
    countryInputFieldView_->setRightViewHeight(imgDropdownArrow_->frame().height());
    countryInputFieldView_->setRightViewMode(ui::TextFieldViewMode::Always);
    countryInputFieldView_->setRightView(imgDropdownArrow_);

    countryCodeInputFieldView_ = TRQRPDTextField::initWithFrame({0, 0, kCountryCodeWidth, kSideFieldHeight});
    countryCodeInputFieldView_->setFont(ui::Font::systemFont(kSideFontSize));
    countryCodeInputFieldView_->setUserInteractionEnabled(false);
    countryCodeInputFieldView_->setTextColor(ui::Color::lightGrayColor());
    countryCodeInputFieldView_->setBackgroundColor(ui::Color::patternImage(imgEmailIcon_->image()));

    // Without a text field the parts are still made, but they are attached to nothing.
    if (auto field = textField()) {
        field->setLeftViewWidth(countryCodeInputFieldView_->frame().width());
        field->setLeftViewHeight(countryCodeInputFieldView_->frame().height());
        // Both sides stay hidden until setIsUserInputMobile or setIsRightButtonRequired shows
        // them; the views are attached now so that those calls mostly have to change the view
        // mode.
        field->setLeftViewMode(ui::TextFieldViewMode::Never);
        field->setLeftView(countryCodeInputFieldView_);
        field->setRightViewWidth(countryInputFieldView_->frame().width());
        field->setRightViewHeight(countryInputFieldView_->frame().height());
        field->setRightViewMode(ui::TextFieldViewMode::Never);
        field->setRightView(countryInputFieldView_);
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    }

    pickerView_ = TRQRPDPickerView::initWithType(TRQRPDPickerType::CountryCodeAndDialCode,
                                                 TRQMerchantSDKContext::context().rpdSupportedCountries());
    pickerView_->setPickerDelegate(self);
    countryInputFieldView_->setInputView(pickerView_);

    toolbar_ = ui::Toolbar::create({0, 0, 320, 44});
    auto done =
        ui::BarButtonItem::withTitle(localized(kTRQRPDPickerDoneButtonTitleKey), ui::BarButtonItem::Style::Plain);
    done->setTarget(self, &TRQRPDCountryInputFieldView::doneButtonClicked);
    // The flexible space takes up the free width and pushes Done to the trailing end of the bar.
    toolbar_->setItems({ui::BarButtonItem::withSystemItem(ui::BarButtonItem::SystemItem::FlexibleSpace), done});
    countryInputFieldView_->setInputAccessoryView(toolbar_);

    auto& context = TRQMerchantSDKContext::context();
    // The user's own choice goes before the merchant's country. Both may be missing, which leaves
    // selectedCountry_ null, and nothing is displayed until a mode is set.
    selectedCountry_ = context.userSelectedCountry();
    if (!selectedCountry_) {
        selectedCountry_ = context.merchantSupportedRPDCountry();
    }

    // Only created here: it becomes the right view when setIsRightButtonRequired(true) is called.
    buttonRight_ = TRQRPDButton::create();
    buttonRight_->addTarget(self, &TRQRPDCountryInputFieldView::rightButtonClicked, ui::ControlEvents::TouchUpInside);

    // An identifier given before the set-up reaches the parts it made.
    if (!accessibilityIdentifier().empty()) {
        identifyParts(accessibilityIdentifier());
    }
}

void TRQRPDCountryInputFieldView::setIsUserInputMobile(bool mobile) {
    isUserInputMobile_ = mobile;
    auto field = textField();
    // The mode is remembered, but the set-up does not apply it, so a caller must set it again once
    // the parts exist.
    if (!field || !countryCodeInputFieldView_) {
        return;  // not set up
    }
    // The dial-code field also serves as the e-mail icon, so an old code has to go or it would be
    // drawn over the icon.
    countryCodeInputFieldView_->setText("");
    if (mobile) {
        field->setRightViewMode(ui::TextFieldViewMode::Always);
        field->setLeftViewMode(ui::TextFieldViewMode::Always);
        countryCodeInputFieldView_->setBackgroundColor(ui::Color::whiteColor());
        // showCountry reads isUserInputMobile_ to decide whether to write the dial code, so the
        // flag has to be stored before this call.
        showCountry();
    } else {
        field->setRightViewMode(ui::TextFieldViewMode::Never);
        field->setLeftViewMode(ui::TextFieldViewMode::Always);
        countryCodeInputFieldView_->setBackgroundColor(ui::Color::patternImage(imgEmailIcon_->image()));
    }
}

void TRQRPDCountryInputFieldView::setIsRightButtonRequired(bool required) {
    // E-mail mode hides whichever right view is in place, the button included. To show the button
    // in that mode, call this after setIsUserInputMobile(false).
    isRightButtonRequired_ = required;
    auto field = textField();
    if (!field || !buttonRight_) {
        return;  // not set up
    }
    // The sizes go first: the toolkit places a shown side view at once.
    if (required) {
        // The size follows the title and image the button has at this moment. After changing
        // either one, call this method again to fit the side view to it.
        buttonRight_->sizeToFit();
        field->setRightViewWidth(buttonRight_->frame().width());
        field->setRightViewHeight(buttonRight_->frame().height());
        field->setRightView(buttonRight_);
        field->setRightViewMode(ui::TextFieldViewMode::Always);
    } else {
        // Hidden first, so the selector is resized and put back without being seen.
        field->setRightViewMode(ui::TextFieldViewMode::Never);
        field->setRightViewWidth(countryInputFieldView_->frame().width());
        field->setRightViewHeight(countryInputFieldView_->frame().height());
        field->setRightView(countryInputFieldView_);
    }
}

void TRQRPDCountryInputFieldView::setRightButtonImage(std::shared_ptr<const ui::Image> image) {
    rightButtonImage_ = std::move(image);
    // A null image is stored too, but the button keeps the image it already shows.
    if (rightButtonImage_ && buttonRight_) {
        buttonRight_->setImage(rightButtonImage_, ui::ControlState::Normal);
    }
}

void TRQRPDCountryInputFieldView::setUserInputViewToInactive() {
    if (auto field = textField()) {
        field->setEnabled(false);
        field->changeBottomBorderToInactive();
    }
    // The side fields are null until the set-up has run, so each is checked.
    for (const auto& side : {countryCodeInputFieldView_, countryInputFieldView_}) {
        if (side) {
            side->changeBottomBorderToInactive();
        }
    }
}

void TRQRPDCountryInputFieldView::setAccessibilityIdentifier(std::string identifier) {
    // The parts are named first because the next line moves the string away.
    identifyParts(identifier);
    TRQRPDInputFieldView::setAccessibilityIdentifier(std::move(identifier));
}

void TRQRPDCountryInputFieldView::identifyParts(const std::string& identifier) {
    if (countryCodeInputFieldView_) {
        countryCodeInputFieldView_->setAccessibilityIdentifier(kTRQRPDAccessibilityIDCountryCodePrefix + identifier);
    }
    if (countryInputFieldView_) {
        countryInputFieldView_->setAccessibilityIdentifier(kTRQRPDAccessibilityIDCountryInputPrefix + identifier);
    }
    if (buttonRight_) {
        buttonRight_->setAccessibilityIdentifier(kTRQRPDAccessibilityIDButtonRightPrefix + identifier);
    }
}

void TRQRPDCountryInputFieldView::selectedItem(const std::shared_ptr<TRQRPDCountry>& country) {
    selectedPickerValue_ = country;
}

void TRQRPDCountryInputFieldView::doneButtonClicked() {
    if (!countryInputFieldView_) {
        return;
    }
    // Holds the field alive to the end of the method, as closing the picker may run code that
    // drops another reference to it.
    auto self = shared_from_this();
    // The row on show, which is the pending value once the picker was turned,
    // and the starting row when it was not.
    auto shown = pickerView_ ? pickerView_->shownCountry() : nullptr;
    // The pending value is used only if the picker shows no country. If there is neither, the
    // current country and its texts stay, and the picker still closes.
    if (auto chosen = shown ? shown : selectedPickerValue_) {
        selectedCountry_ = std::move(chosen);
        showCountry();
    }
    countryInputFieldView_->resignFirstResponder();
}

void TRQRPDCountryInputFieldView::rightButtonClicked(ui::Button& /*sender*/) {
    // A delegate that no longer exists is skipped, and the tap has no effect.
    if (auto delegate = delegate_.lock()) {
        delegate->didClickedOnRightButton(*this);
    }
}

// Needs both side fields, which its callers make sure of by checking for one of them, since the
// set-up creates the two together. A country named "AE" shows as "(AE)", and a missing name clears
// the selector. In e-mail mode the dial-code text is left alone so that nothing covers the icon.
void TRQRPDCountryInputFieldView::showCountry() {
    const auto name = selectedCountry_ ? selectedCountry_->name() : std::nullopt;
    if (isUserInputMobile_) {
        const auto phone = selectedCountry_ ? selectedCountry_->phoneProperties() : nullptr;
        countryCodeInputFieldView_->setText(phone ? phone->countryCode().value_or("") : "");
    }
    countryInputFieldView_->setText(name ? "(" + *name + ")" : "");
}
