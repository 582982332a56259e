// The e-mail-or-mobile field and its country picker as the sign-in form uses
// them: the screen switches the mode, the shopper opens the country
// selector, turns the picker and taps Done, or taps the right-hand button.
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomPickerDelegate.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace ui = platform::ui;
using nlohmann::json;

// Each channel is 221/255, about 0.867, and the borders are compared with it for equality.
const ui::Color kInactiveGrey(221.0 / 255, 221.0 / 255, 221.0 / 255, 1);

// Builds a country through the same dictionary initialiser for each test. A null phone leaves the
// phoneProperties key out of the entry instead of storing a null there, which gives a country
// without a dial code.
std::shared_ptr<TRQRPDCountry> country(const char* name, json phone) {
    json entry = {{"name", name}};
    if (!phone.is_null()) {
        entry["phoneProperties"] = std::move(phone);
    }
    return TRQRPDCountry::initWithDictionary(entry);
}

class RightButtonDelegate : public TRQRPDCountryInputFieldViewDelegate {
public:
    // The address of the sender is kept so that a test can compare it with its own field. The
    // pointers own nothing and are good only while that field lives.
    void didClickedOnRightButton(TRQRPDCountryInputFieldView& field) override { clickedBy.push_back(&field); }
    std::vector<TRQRPDCountryInputFieldView*> clickedBy;
};

class RecordingPickerDelegate : public TRQRPDCustomPickerDelegate {
public:
    // One entry is added per report, so the size of the list is the number of reports and a silent
    // picker leaves it unchanged.
    void selectedItem(const std::shared_ptr<TRQRPDCountry>& item) override { selected.push_back(item); }
    std::vector<std::shared_ptr<TRQRPDCountry>> selected;
};

// The configured countries AE, US and SA, the merchant in en_US, and the
// library's bundle with the field's images; all put back afterwards.
class TRQRPDCountryInputFieldViewTest : public uitest::UITest {
protected:
    // The bundle, configuration and countries in use are read before any of them is replaced,
    // because the context and the library bundle outlive the test. Swapping these steps would make
    // TearDown restore the test's own values.
    void SetUp() override {
        UITest::SetUp();
        auto& sdk = TRQMerchantSDKContext::context();
        previousBundle_ = platform::Bundle::libraryBundle();
        previousConfiguration_ = sdk.configuration();
        previousCountries_ = sdk.rpdSupportedCountries();
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
        merchantIn("en_US");
        // The order of this list is the order of the picker's rows: AE is row 0, US row 1 and SA
        // row 2. The row numbers in the tests rest on it.
        sdk.setRpdSupportedCountries({ae, us, sa});
        // The clearing comes after the locale and the list are in place. Tests that then expect no
        // merchant country change one of the two and clear again before they make their field.
        TRQMerchantSDKContext::clearContext();
    }

    // The field is released and the window torn down while the test's countries and bundle are
    // still in place; the previous values come back after that.
    void TearDown() override {
        field.reset();
        UITest::TearDown();
        auto& sdk = TRQMerchantSDKContext::context();
        sdk.setConfiguration(previousConfiguration_);
        sdk.setRpdSupportedCountries(previousCountries_);
        TRQMerchantSDKContext::clearContext();
        platform::Bundle::setLibraryBundle(previousBundle_);
    }

    // Installs a fresh configuration that has just the locale set, so nothing set on the earlier
    // one carries over. With en_US the merchant's country is US.
    void merchantIn(const char* locale) {
        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setLocale(platform::Locale(locale));
        TRQMerchantSDKContext::context().setConfiguration(configuration);
    }

    // The sign-in screen's field, set up as its storyboard does.
    void makeField() {
        field = TRQRPDCountryInputFieldView::initWithFrame({20, 100, 335, 70});
        field->awakeFromNib();
        // The inner views are looked up by a prefix plus this identifier, so the helpers below
        // find nothing under another name. A second field made in the same test gets the same
        // identifier, so the first has to leave the window before the lookup is used again.
        field->setAccessibilityIdentifier("InputField_SignIn_Email");
        window->addSubview(field);
    }

    // Searches the window, not the field, so a part that exists but is not on show gives null. The
    // prefix "TextField_" finds the main text field, "TextField_CC_" the dial code and
    // "TextField_CI_" the country selector.
    std::shared_ptr<ui::TextField> find(const std::string& prefix) {
        return ui::findView<ui::TextField>(window, prefix + "InputField_SignIn_Email");
    }
    std::string dialCode() { return field->countryCodeInputFieldView()->text(); }
    std::string selector() { return field->countryInputFieldView()->text(); }
    // The shopper taps the country selector: the picker and its Done bar
    // take the keyboard's place.
    bool openPicker() {
        auto selectorField = find("TextField_CI_");
        // The null check comes first because the selector is out of the window in e-mail mode. The
        // touch alone is not enough: the selector must also have become first responder for its
        // picker to show.
        return selectorField && selectorField->simulateTouch() && selectorField->isFirstResponder();
    }
    // Done is item 1, since item 0 is the flexible space before it.
    bool tapDone() { return field->toolbar()->viewForItem(1)->simulateTouch(); }

    // These members are built before SetUp runs, which already puts them into the list. The tests
    // compare countries by pointer, so the same objects must be used throughout.
    std::shared_ptr<TRQRPDCountry> ae = country("AE", {{"countryCode", "+971"}, {"regex", "^5[0-9]{8}$"}});
    std::shared_ptr<TRQRPDCountry> us = country("US", {{"countryCode", "+1"}});
    std::shared_ptr<TRQRPDCountry> sa = country("SA", {{"countryCode", "+966"}});
    std::shared_ptr<TRQRPDCountryInputFieldView> field;

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::shared_ptr<TRQConfiguration> previousConfiguration_;
    TRQMerchantSDKContext::Countries previousCountries_;
};

TEST_F(TRQRPDCountryInputFieldViewTest, TheModesShowTheMerchantsDialCodeOrTheEmailIcon) {
    makeField();
    auto text = find("TextField_");
    ASSERT_EQ(text, field->textField());
    EXPECT_EQ(field->selectedCountry(), us) << "no country chosen by the user: the merchant's";
    EXPECT_FALSE(text->isLeftViewShown()) << "no side view before the screen chooses a mode";
    EXPECT_FALSE(text->isRightViewShown());

    // Mobile mode fills both sides of the text field: the dial code on the left and the country
    // selector on the right. Both take their text from the selected country, here US with "+1".
    field->setIsUserInputMobile(true);
    EXPECT_TRUE(text->isLeftViewShown());
    EXPECT_TRUE(text->isRightViewShown());
    EXPECT_EQ(text->rightView(), field->countryInputFieldView());
    EXPECT_EQ(find("TextField_CC_"), field->countryCodeInputFieldView());
    EXPECT_EQ(find("TextField_CI_"), field->countryInputFieldView());
    EXPECT_EQ(dialCode(), "+1");
    EXPECT_EQ(selector(), "(US)");
    EXPECT_EQ(field->countryCodeInputFieldView()->backgroundColor(), ui::Color::whiteColor());
    // The side views have fixed sizes, 48 by 30 on the left and 50 by 30 on the right, whatever
    // the width of the field.
    EXPECT_EQ(text->leftViewRectForBounds(text->bounds()).size, (ui::Size{48, 30}));
    EXPECT_EQ(text->rightViewRectForBounds(text->bounds()).size, (ui::Size{50, 30}));
    EXPECT_FALSE(field->countryCodeInputFieldView()->simulateTouch()) << "the dial code is not interactive";

    // The left view stays in e-mail mode and changes its role: its dial code is emptied and its
    // background becomes a pattern made from the e-mail icon. The selector on the right goes away.
    field->setIsUserInputMobile(false);
    EXPECT_EQ(dialCode(), "");
    EXPECT_TRUE(text->isLeftViewShown());
    EXPECT_FALSE(text->isRightViewShown());
    EXPECT_EQ(find("TextField_CI_"), nullptr) << "the selector left the window";
    const auto icon = field->imgEmailIcon()->image();
    ASSERT_NE(icon, nullptr) << "the bundle's e-mail icon";
    EXPECT_EQ(field->countryCodeInputFieldView()->backgroundColor(), ui::Color::patternImage(icon));
    ASSERT_NE(field->imgDropdownArrow()->image(), nullptr);
    EXPECT_EQ(field->countryInputFieldView()->rightView(), field->imgDropdownArrow());

    // An e-mail address goes in as typed.
    ASSERT_TRUE(text->simulateTouch());
    ASSERT_TRUE(text->typeText("jane@example.com"));
    EXPECT_EQ(text->text(), "jane@example.com");
    EXPECT_TRUE(text->isClearButtonShown());

    // The dial code was emptied in e-mail mode, so "+1" has to come from the selected country
    // again, which the switch did not touch.
    field->setIsUserInputMobile(true);
    EXPECT_EQ(dialCode(), "+1");
    EXPECT_EQ(selector(), "(US)");
    EXPECT_NE(find("TextField_CI_"), nullptr);
}

TEST_F(TRQRPDCountryInputFieldViewTest, AUserSelectedCountryLeadsTheFieldAndThePicker) {
    // The choice is made before the field exists, because the field and its picker take their
    // starting country from the context. It wins over the merchant's US, and SA stands in row 2.
    TRQMerchantSDKContext::context().setUserSelectedCountry(sa);
    makeField();
    field->setIsUserInputMobile(true);
    EXPECT_EQ(field->selectedCountry(), sa);
    EXPECT_EQ(dialCode(), "+966");
    EXPECT_EQ(selector(), "(SA)");
    EXPECT_EQ(field->pickerView()->selectedRowInComponent(0), 2);
}

TEST_F(TRQRPDCountryInputFieldViewTest, OnlyDoneAppliesTheCountryThePickerShows) {
    makeField();
    field->setIsUserInputMobile(true);
    ASSERT_TRUE(openPicker());
    const auto picker = field->pickerView();
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_TRUE(picker->isDescendantOf(*ui::Keyboard::shared().window())) << "the picker replaces the keyboard";
    EXPECT_EQ(picker->selectedRowInComponent(0), 1) << "it starts on the merchant's country";
    EXPECT_EQ(picker->titleForRow(0, 0), "AE +971");

    // The arguments are row and component, so this turns the single column to AE. The turn sets
    // the pending value and leaves the selected country, the dial code and the selector text as
    // they were.
    ASSERT_TRUE(picker->spinToRow(0, 0));
    EXPECT_EQ(field->selectedPickerValue(), ae);
    EXPECT_EQ(dialCode(), "+1") << "turning the picker changes nothing yet";
    // Ending the editing hides the picker without applying the pending AE, so the field still
    // shows US.
    window->endEditing(true);  // closed without Done
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(field->selectedCountry(), us);
    EXPECT_EQ(selector(), "(US)");

    // The picker is not reset to the selected country when it opens again. It still stands on AE,
    // so Done applies AE without another turn.
    ASSERT_TRUE(openPicker());
    EXPECT_EQ(picker->selectedRowInComponent(0), 0) << "the picker kept its row";
    ASSERT_TRUE(tapDone());
    EXPECT_EQ(field->selectedCountry(), ae);
    EXPECT_EQ(dialCode(), "+971");
    EXPECT_EQ(selector(), "(AE)");
    EXPECT_FALSE(field->countryInputFieldView()->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible()) << "Done closes the picker";
    EXPECT_EQ(field->selectedPickerValue(), ae) << "the pending value stays";

    ASSERT_TRUE(openPicker());
    // A second round shows that the pending value left over from the first Done is replaced by the
    // new turn: row 2 gives SA and "+966".
    ASSERT_TRUE(picker->spinToRow(2, 0));
    ASSERT_TRUE(tapDone());
    EXPECT_EQ(dialCode(), "+966");
    EXPECT_EQ(selector(), "(SA)");
}

TEST_F(TRQRPDCountryInputFieldViewTest, DoneWithoutATurnAppliesTheRowOnShowWhenNoMerchantCountryMatched) {
    // The list holds AE, US and SA, so a merchant in FR matches none of them and the field starts
    // without a country.
    merchantIn("fr_FR");  // no configured country for the merchant
    TRQMerchantSDKContext::clearContext();
    makeField();
    EXPECT_EQ(field->selectedCountry(), nullptr);
    field->setIsUserInputMobile(true);
    EXPECT_EQ(dialCode(), "");
    EXPECT_EQ(selector(), "");
    ASSERT_TRUE(openPicker());
    EXPECT_EQ(field->pickerView()->selectedRowInComponent(0), 0);
    // No turn has reported a value, so Done has to take the row on show. Row 0 is AE, although the
    // selector was still empty when the picker opened.
    ASSERT_TRUE(tapDone());
    EXPECT_EQ(field->selectedCountry(), ae) << "the country the shopper saw when tapping Done";
    EXPECT_EQ(dialCode(), "+971");
    EXPECT_EQ(selector(), "(AE)");
}

TEST_F(TRQRPDCountryInputFieldViewTest, CountriesWithoutDialCodeOrAnEmptyListShowEmptyTexts) {
    // Without phone properties the dial code is empty, but the country code is still there: the
    // selector reads "(ZZ)" and the row title keeps its separating space, "ZZ ".
    auto bare = country("ZZ", nullptr);
    TRQMerchantSDKContext::context().setRpdSupportedCountries({bare});
    TRQMerchantSDKContext::context().setUserSelectedCountry(bare);
    makeField();
    field->setIsUserInputMobile(true);
    EXPECT_EQ(dialCode(), "");
    EXPECT_EQ(selector(), "(ZZ)");
    EXPECT_EQ(field->pickerView()->titleForRow(0, 0), "ZZ ");

    // The old field has to leave the window first, because the new one has the same identifier and
    // openPicker would otherwise have two to find.
    field->removeFromSuperview();
    TRQMerchantSDKContext::context().setRpdSupportedCountries({});
    // ZZ was set as the user's choice above, so the null country expected below depends on this
    // clearing as well as on the empty list.
    TRQMerchantSDKContext::clearContext();
    makeField();
    field->setIsUserInputMobile(true);
    ASSERT_TRUE(openPicker());
    // There is no row 0 to turn to, so the spin is refused. Done then has nothing to apply and
    // leaves the country null and the dial code empty.
    EXPECT_FALSE(field->pickerView()->spinToRow(0, 0));
    ASSERT_TRUE(tapDone());
    EXPECT_EQ(field->selectedCountry(), nullptr);
    EXPECT_EQ(dialCode(), "");

    // Decoded with subviews of its own, the field has no nib and no text
    // field: the screen's calls change nothing.
    auto archived = TRQRPDCountryInputFieldView::initWithCoder({{0, 0, 335, 70}, {ui::View::create()}});
    archived->awakeFromNib();
    archived->setIsUserInputMobile(true);
    archived->setIsRightButtonRequired(true);
    archived->setUserInputViewToInactive();
    archived->doneButtonClicked();
    EXPECT_EQ(archived->textField(), nullptr);
    // The mode is recorded even though there is no text field to show it in.
    EXPECT_TRUE(archived->isUserInputMobile());
}

TEST_F(TRQRPDCountryInputFieldViewTest, TheRightButtonReplacesTheSelectorAndTellsTheDelegate) {
    makeField();
    auto delegate = std::make_shared<RightButtonDelegate>();
    field->setDelegate(delegate);
    field->setIsUserInputMobile(true);
    const auto image = ui::Image::create({20, 20}, 1, "clear_user");
    field->setRightButtonImage(image);
    EXPECT_EQ(field->buttonRight()->image(ui::ControlState::Normal), image);
    // The property takes the null, while the button goes on showing the last image it was given;
    // the two differ from here on.
    field->setRightButtonImage(nullptr);
    EXPECT_EQ(field->rightButtonImage(), nullptr);
    EXPECT_EQ(field->buttonRight()->image(ui::ControlState::Normal), image) << "no image keeps the button's";

    // The button takes the selector's place as the right view, and the space reserved for it
    // follows its image: 20 by 20 instead of the selector's 50 by 30.
    field->setIsRightButtonRequired(true);
    auto text = field->textField();
    EXPECT_EQ(text->rightView(), field->buttonRight());
    EXPECT_TRUE(text->isRightViewShown());
    EXPECT_EQ(field->buttonRight()->frame().size, (ui::Size{20, 20})) << "sized to its image";
    EXPECT_EQ(text->rightViewRectForBounds(text->bounds()).size, (ui::Size{20, 20}));
    auto button = ui::findView<ui::Button>(window, "ButtonRight_InputField_SignIn_Email");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->tap());
    ASSERT_EQ(delegate->clickedBy.size(), 1u);
    EXPECT_EQ(delegate->clickedBy.front(), field.get());

    // The selector is put back as the right view but stays hidden, although the field was already
    // in mobile mode. The mode has to be set once more before it shows.
    field->setIsRightButtonRequired(false);
    EXPECT_EQ(text->rightView(), field->countryInputFieldView());
    EXPECT_FALSE(text->isRightViewShown()) << "the selector waits for mobile mode";
    EXPECT_EQ(text->rightViewRectForBounds(text->bounds()).size, (ui::Size{50, 30}));
    field->setIsUserInputMobile(true);
    EXPECT_TRUE(text->isRightViewShown());
    EXPECT_EQ(field->countryInputFieldView()->frame().size, (ui::Size{50, 30}));

    // The button found earlier is used again after the delegate is gone. The tap still counts as
    // delivered, and the field must cope with having nobody to call.
    field->setDelegate({});
    field->setIsRightButtonRequired(true);
    EXPECT_TRUE(button->tap()) << "no delegate: nothing to tell";
}

TEST_F(TRQRPDCountryInputFieldViewTest, AnInactiveFieldTakesNoInputAndGreysItsBorders) {
    makeField();
    field->setIsUserInputMobile(true);
    field->setUserInputViewToInactive();
    EXPECT_FALSE(field->textField()->isEnabled());
    EXPECT_FALSE(field->textField()->simulateTouch());
    // The grey has to reach the borders of the dial code and the selector too, since each of the
    // three text fields draws its own.
    for (const auto& part : {field->textField(), field->countryCodeInputFieldView(), field->countryInputFieldView()}) {
        EXPECT_EQ(part->bottomBorder()->backgroundColor(), kInactiveGrey);
    }
}

TEST_F(TRQRPDCountryInputFieldViewTest, TheSelectorIsADropDownWithADoneBar) {
    makeField();
    const auto selectorField = field->countryInputFieldView();
    EXPECT_TRUE(selectorField->isDropDown());
    EXPECT_EQ(selectorField->inputView(), field->pickerView());
    EXPECT_EQ(selectorField->inputAccessoryView(), field->toolbar());
    // The field itself is the picker's delegate, which is how a turn reaches its pending value.
    // The cast picks the delegate base of the field, the type that the getter returns.
    EXPECT_EQ(field->pickerView()->pickerDelegate().get(), static_cast<TRQRPDCustomPickerDelegate*>(field.get()));
    const auto& items = field->toolbar()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->systemItem(), ui::BarButtonItem::SystemItem::FlexibleSpace);
    // The expected title is looked up by its key, so the check does not depend on the wording of
    // the translation.
    EXPECT_EQ(items[1]->title(), TRQMerchantSDKContext::context().localeProvider()->localizedStringForKey(
                                     "trq_rpd_express_chackout_info_alert_donebutton"));
    EXPECT_EQ(items[1]->style(), ui::BarButtonItem::Style::Plain);
}

TEST_F(TRQRPDCountryInputFieldViewTest, PickerRowsAreTitledByTypeAndKeptFromCreation) {
    auto delegate = std::make_shared<RecordingPickerDelegate>();
    auto codes = TRQRPDPickerView::initWithType(TRQRPDPickerType::CountryCodeAndDialCode, {ae, us});
    auto names = TRQRPDPickerView::initWithType(TRQRPDPickerType::CountryName, {ae, us, sa});
    // The cast makes a type that is neither of the two above. Such a picker still has rows and can
    // be turned, but it has no titles, no preselected country and no reports.
    auto other = TRQRPDPickerView::initWithType(static_cast<TRQRPDPickerType>(7), {ae, us});
    for (const auto& picker : {codes, names, other}) {
        picker->setPickerDelegate(delegate);
        window->addSubview(picker);
    }
    EXPECT_EQ(codes->titleForRow(1, 0), "US +1");
    EXPECT_EQ(names->titleForRow(0, 0), "United Arab Emirates");
    // The entries hold just "AE" and "SA", so the full names are derived from the country codes,
    // in English here.
    EXPECT_EQ(names->titleForRow(2, 0), "Saudi Arabia");
    EXPECT_EQ(other->titleForRow(0, 0), std::nullopt);
    EXPECT_EQ(codes->selectedRowInComponent(0), 1) << "the merchant's country";
    EXPECT_EQ(other->selectedRowInComponent(0), 0) << "no preselection for other types";
    EXPECT_EQ(codes->rowHeightForComponent(*codes, 0), 30);

    // Both spins succeed, yet the shared delegate hears of one: SA from row 2 of the names picker.
    ASSERT_TRUE(names->spinToRow(2, 0));
    ASSERT_TRUE(other->spinToRow(1, 0));
    ASSERT_EQ(delegate->selected.size(), 1u) << "other types report nothing";
    EXPECT_EQ(delegate->selected.front(), sa);

    auto fromCoder = TRQRPDPickerView::initWithCoder({{0, 0, 320, 216}, {}});
    // The list is replaced after the picker was made. Its three rows show that it holds the
    // countries from its creation and does not read the context again.
    TRQMerchantSDKContext::context().setRpdSupportedCountries({sa});
    EXPECT_EQ(fromCoder->pickerType(), TRQRPDPickerType::CountryCodeAndDialCode);
    EXPECT_EQ(fromCoder->dataArray().size(), 3u) << "the rows of its creation";
    EXPECT_EQ(fromCoder->numberOfRowsInComponent(0), 3u);
    EXPECT_EQ(fromCoder->frame(), ui::Rect()) << "the frame given is ignored";
    EXPECT_EQ(fromCoder->backgroundColor(), ui::Color(247.0 / 255, 247.0 / 255, 247.0 / 255, 1));
    EXPECT_EQ(fromCoder->layer().borderColor(), ui::Color::withWhite(0.8));
    EXPECT_EQ(fromCoder->layer().borderWidth(), 1);
}

}  // namespace
