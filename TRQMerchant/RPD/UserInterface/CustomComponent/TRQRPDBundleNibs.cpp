#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDBundleNibs.h"

#include <map>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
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

// "TRQRPDInputFieldView": a 335 by 70 container with a 44-point field on
// top and a two-line message label under it.
std::vector<std::shared_ptr<ui::View>> inputFieldViewNib(ui::Responder* owner) {
    auto container = ui::View::create({0, 0, 335, 70});
    auto field = TRQRPDTextField::initWithCoder({{0, 0, 335, 44}, {}});
    field->setFont(nibFont(kTRQRPDFontLight, 15));
    field->setBorderStyle(ui::TextBorderStyle::None);
    auto label = ui::Label::create({}, {0, 48, 335, 22});
    label->setFont(nibFont(kTRQRPDFontLight, 12));
    label->setTextColor(ui::Color::redColor());
    label->setNumberOfLines(2);
    container->addSubview(field);
    container->addSubview(label);
    if (auto* view = dynamic_cast<TRQRPDInputFieldView*>(owner)) {
        view->setTextField(field);
        view->setErrorLabel(label);
    }
    return {container};
}

}  // namespace

std::vector<std::shared_ptr<ui::View>> TRQRPDBundleNibs::loadNibNamed(const std::string& name, ui::Responder* owner) {
    static const std::map<std::string, ui::Nib::Factory> bundleNibs{
        {kTRQRPDInputFieldViewNibName, inputFieldViewNib},
    };
    if (auto nib = bundleNibs.find(name); nib != bundleNibs.end() && !ui::Nib::exists(name)) {
        ui::Nib::registerNib(name, nib->second);
    }
    return ui::Nib::load(name, owner);
}
