#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"

std::optional<std::string> TRQRPDInputFieldView::nibName() const { return kTRQRPDInputFieldViewNibName; }

void TRQRPDInputFieldView::setInputFieldDelegate(std::weak_ptr<platform::ui::TextFieldDelegate> delegate) {
    if (auto field = textField()) {
        field->setDelegate(std::move(delegate));
    }
}

void TRQRPDInputFieldView::setAccessibilityIdentifier(std::string identifier) {
    if (auto field = textField()) {
        field->setAccessibilityIdentifier(kTRQRPDAccessibilityIDTextFieldPrefix + identifier);
    }
    if (auto label = errorLabel()) {
        label->setAccessibilityIdentifier(kTRQRPDAccessibilityIDLabelPrefix + identifier);
    }
    TRQRPDCustomViewAbstract::setAccessibilityIdentifier(std::move(identifier));
}
