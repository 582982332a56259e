/*
 * Builds the views of three nibs in code. loadNibNamed looks the name up in a fixed table,
 * registers the matching factory with the toolkit if the name is still free, and then leaves the
 * load itself to the toolkit's registry. A factory makes a container, fills it with widgets and
 * casts the owner to the class it expects. Outlets and actions are connected only when that cast
 * succeeds, and the container is the single top-level view returned.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDBundleNibs.h"

#include <map>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadViewConstants.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

namespace ui = platform::ui;

namespace {

// A nib names its fonts; one the process has not registered falls back to
// the system font of the same size, as the platform does.
ui::Font nibFont(const char* name, double size) {
    return ui::Font::named(name, size).value_or(ui::Font::systemFont(size));
}

// "TRQRPDInputFieldView" and "TRQRPDMaskInputFieldView": a 335 by 70
// container with a 44-point field on top and a two-line message label
// under it; the masked input's field is a TRQRPDMaskTextField.
template <class Owner, class Field>
std::vector<std::shared_ptr<ui::View>> labelledInputNib(ui::Responder* owner) {
    auto container = ui::View::create({0, 0, 335, 70});
    // The field is made through its decoding initializer, the route a real nib takes, so the font
    // and border style set below come after whatever that initializer does.
    auto field = Field::initWithCoder({{0, 0, 335, 44}, {}});
    field->setFont(nibFont(kTRQRPDFontLight, 15));
    field->setBorderStyle(ui::TextBorderStyle::None);
    // Starting at 48 leaves a gap of 4 points under the 44-point field, and the height of 22 ends
    // the label exactly at the container's bottom edge, 70.
    auto label = ui::Label::create({}, {0, 48, 335, 22});
    label->setFont(nibFont(kTRQRPDFontLight, 12));
    label->setTextColor(ui::Color::redColor());
    label->setNumberOfLines(2);
    container->addSubview(field);
    container->addSubview(label);
    // A null owner, or one of another class, still gets the container but has no outlets set.
    if (auto* view = dynamic_cast<Owner*>(owner)) {
        view->setTextField(field);
        view->setErrorLabel(label);
    }
    return {container};
}

// "TRQRPDPinPadView": a 300 by 320 container of four rows of three 100
// by 80 keys: 1 2 3, 4 5 6, 7 8 9, then the biometric key, 0 and delete.
// Each digit key carries its digit as its tag; the biometric key starts
// invisible and disabled, without an image.
std::vector<std::shared_ptr<ui::View>> pinPadViewNib(ui::Responder* owner) {
    constexpr double kKeyWidth = 100;
    constexpr double kKeyHeight = 80;
    auto container = ui::View::create({0, 0, 3 * kKeyWidth, 4 * kKeyHeight});
    auto* pad = dynamic_cast<TRQRPDPinPadView*>(owner);
    // Without a pad as owner the target is null, and the keys are laid out with no outlets or
    // actions.
    const auto target = pad ? pad->sharedAs<TRQRPDPinPadView>() : nullptr;
    // Places a key by its zero-based row and column and adds it to the container: key(3, 1) sits
    // at x 100, y 240.
    const auto key = [&](int row, int column) {
        auto button = std::make_shared<ui::Button>(
            ui::Rect{column * kKeyWidth, row * kKeyHeight, kKeyWidth, kKeyHeight}, ui::ButtonType::Custom);
        button->titleLabel()->setFont(nibFont(kTRQRPDFontMedium, 28));
        button->setTitleColor(ui::Color::darkGrayColor(), ui::ControlState::Normal);
        container->addSubview(button);
        return button;
    };
    using Setter = void (TRQRPDPinPadView::*)(const std::shared_ptr<ui::Button>&);
    // Indexed by digit, not by position on the pad, so the setter for zero must stay first and the
    // others must follow in numeric order.
    const Setter digitOutlets[] = {&TRQRPDPinPadView::setBtnZero,  &TRQRPDPinPadView::setBtnOne,
                                   &TRQRPDPinPadView::setBtnTwo,   &TRQRPDPinPadView::setBtnThree,
                                   &TRQRPDPinPadView::setBtnFour,  &TRQRPDPinPadView::setBtnFive,
                                   &TRQRPDPinPadView::setBtnSix,   &TRQRPDPinPadView::setBtnSeven,
                                   &TRQRPDPinPadView::setBtnEight, &TRQRPDPinPadView::setBtnNine};
    for (int digit = 0; digit <= 9; ++digit) {
        // Digits 1 to 9 fill the rows from the top: 6 gives row 5 / 3 = 1 and column 5 % 3 = 2.
        // Zero needs its own case because the same formula would give it column -1, left of the
        // container.
        auto button = digit == 0 ? key(3, 1) : key((digit - 1) / 3, (digit - 1) % 3);
        button->setTag(digit);
        button->setTitle(std::to_string(digit), ui::ControlState::Normal);
        if (target) {
            (target.get()->*digitOutlets[digit])(button);
            button->addTarget(target, &TRQRPDPinPadView::numberButtonClicked, ui::ControlEvents::TouchUpInside);
        }
    }
    auto biometric = key(3, 0);
    biometric->setEnabled(false);
    biometric->setAlpha(0);
    auto erase = key(3, 2);
    erase->setTitle("\u232B", ui::ControlState::Normal);
    erase->setAccessibilityLabel("Delete");
    if (target) {
        target->setBtnBiomatric(biometric);
        biometric->addTarget(target, &TRQRPDPinPadView::biomatricButtonClicked, ui::ControlEvents::TouchUpInside);
        target->setBtnDelete(erase);
        erase->addTarget(target, &TRQRPDPinPadView::deleteButtonClicked, ui::ControlEvents::TouchUpInside);
    }
    return {container};
}

}  // namespace

std::vector<std::shared_ptr<ui::View>> TRQRPDBundleNibs::loadNibNamed(const std::string& name, ui::Responder* owner) {
    static const std::map<std::string, ui::Nib::Factory> bundleNibs{
        {kTRQRPDInputFieldViewNibName, labelledInputNib<TRQRPDInputFieldView, TRQRPDTextField>},
        {kTRQRPDMaskInputFieldViewNibName, labelledInputNib<TRQRPDMaskInputFieldView, TRQRPDMaskTextField>},
        {kTRQRPDPinPadViewNibName, pinPadViewNib},
    };
    // The exists check keeps a factory already registered under this name from being replaced, and
    // makes repeated loads register nothing new. Names outside the table go straight to the
    // registry.
    if (auto nib = bundleNibs.find(name); nib != bundleNibs.end() && !ui::Nib::exists(name)) {
        ui::Nib::registerNib(name, nib->second);
    }
    return ui::Nib::load(name, owner);
}
