// The e-mail-or-mobile field of the sign-in and registration forms: a
// labelled input (TRQRPDInputFieldView) whose text field shows, on the
// left, an e-mail icon in e-mail mode or the chosen country's dial code in
// mobile mode, and on the right, in mobile mode, a country selector ("(AE)"
// and an arrow) that opens a country picker with a Done bar. Instead of the
// selector the right side can hold a button. The screen chooses the mode
// and the right side; the field decides nothing.
//
// The country changes only when Done is tapped: Done applies the row the
// picker shows (the one turned to last, else the starting row) and closes
// the picker. Closing it any other way keeps the country; the picker keeps
// its row for the next Done.
//
// Set-up: awakeFromNib() (run when a storyboard or nib that holds the field
// has connected it) runs performDefaultInitialization(); a screen that makes
// the field in code calls awakeFromNib() itself once. Until then the field
// has no side views, picker or button. The field starts with neither side
// view shown.
//
// Without a country, or with a country lacking a dial code or code, mobile
// mode shows empty texts; the screen's validation reports the number.
//
// Its accessibility identifier X is handed on as for the labelled input,
// and as "TextField_CC_" + X to the dial-code field, "TextField_CI_" + X to
// the country selector and "ButtonRight_" + X to the right-hand button.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldViewDelegate.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomPickerDelegate.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPickerView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Toolbar.h"

class TRQRPDCountry;

class TRQRPDCountryInputFieldView : public TRQRPDInputFieldView, public TRQRPDCustomPickerDelegate {
public:
    static std::shared_ptr<TRQRPDCountryInputFieldView> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDCountryInputFieldView>(frame);
    }
    static std::shared_ptr<TRQRPDCountryInputFieldView> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDCountryInputFieldView>(archive);
    }

    // The platform's, then performDefaultInitialization().
    void awakeFromNib() override;
    // Makes the side views, the picker with its Done bar and the right-hand
    // button, and takes the user's selected country, else the merchant's
    // express country.
    void performDefaultInitialization();

    // Mobile mode (dial code on the left, selector on the right) or e-mail
    // mode (icon on the left, nothing on the right); every call reapplies it.
    bool isUserInputMobile() const { return isUserInputMobile_; }
    void setIsUserInputMobile(bool mobile);
    // The right side: the button (shown at once) or the selector (shown
    // again only when mobile mode is set again).
    bool isRightButtonRequired() const { return isRightButtonRequired_; }
    void setIsRightButtonRequired(bool required);
    // Stored; a given image also becomes the button's normal image.
    const std::shared_ptr<const platform::ui::Image>& rightButtonImage() const { return rightButtonImage_; }
    void setRightButtonImage(std::shared_ptr<const platform::ui::Image> image);
    // Disables the field and greys the three bottom borders.
    void setUserInputViewToInactive();

    // Held weakly.
    std::shared_ptr<TRQRPDCountryInputFieldViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TRQRPDCountryInputFieldViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The country whose dial code shows; setting it shows nothing until the
    // mode is set again.
    const std::shared_ptr<TRQRPDCountry>& selectedCountry() const { return selectedCountry_; }
    void setSelectedCountry(std::shared_ptr<TRQRPDCountry> country) { selectedCountry_ = std::move(country); }
    // The country the picker last reported.
    const std::shared_ptr<TRQRPDCountry>& selectedPickerValue() const { return selectedPickerValue_; }

    const std::shared_ptr<TRQRPDPickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<TRQRPDButton>& buttonRight() const { return buttonRight_; }
    const std::shared_ptr<platform::ui::ImageView>& imgDropdownArrow() const { return imgDropdownArrow_; }
    const std::shared_ptr<platform::ui::ImageView>& imgEmailIcon() const { return imgEmailIcon_; }
    // The left view: dial code or e-mail icon; not interactive.
    const std::shared_ptr<TRQRPDTextField>& countryCodeInputFieldView() const { return countryCodeInputFieldView_; }
    // The right view in mobile mode: "(" + ISO code + ")"; opens the picker.
    const std::shared_ptr<TRQRPDTextField>& countryInputFieldView() const { return countryInputFieldView_; }
    // The picker's Done bar, the selector's input accessory view.
    const std::shared_ptr<platform::ui::Toolbar>& toolbar() const { return toolbar_; }

    void setAccessibilityIdentifier(std::string identifier) override;

    // TRQRPDCustomPickerDelegate: keeps the country as the pending value;
    // nothing shows.
    void selectedItem(const std::shared_ptr<TRQRPDCountry>& country) override;
    // Done: the row the picker shows becomes the country, the texts follow,
    // and the picker closes.
    void doneButtonClicked();
    // Tells the delegate.
    void rightButtonClicked(platform::ui::Button& sender);

protected:
    friend class TRQRPDCustomViewAbstract;
    using TRQRPDInputFieldView::TRQRPDInputFieldView;

private:
    // The dial code (mobile mode only) and the bracketed code of the country.
    void showCountry();
    // The identifier of the parts made by the set-up.
    void identifyParts(const std::string& identifier);

    bool isUserInputMobile_ = false;
    bool isRightButtonRequired_ = false;
    std::weak_ptr<TRQRPDCountryInputFieldViewDelegate> delegate_;
    std::shared_ptr<TRQRPDCountry> selectedCountry_;
    std::shared_ptr<const platform::ui::Image> rightButtonImage_;
    std::shared_ptr<TRQRPDPickerView> pickerView_;
    std::shared_ptr<TRQRPDButton> buttonRight_;
    std::shared_ptr<TRQRPDCountry> selectedPickerValue_;
    std::shared_ptr<platform::ui::ImageView> imgDropdownArrow_;
    std::shared_ptr<platform::ui::ImageView> imgEmailIcon_;
    std::shared_ptr<TRQRPDTextField> countryCodeInputFieldView_;
    std::shared_ptr<TRQRPDTextField> countryInputFieldView_;
    std::shared_ptr<platform::ui::Toolbar> toolbar_;
};
