// What the labelled inputs of the express forms share: a text field of
// class Field and, under it, the label that shows the field's validation
// message, both outlets of the subclass's nib. The view holds no logic:
// screens fill the field, read it and write the message.
//
// Its accessibility identifier X is handed on: the text field gets
// "TextField_" + X and the error label "Label_" + X.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomViewAbstract.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

template <class Field>
class TRQRPDLabelledInputView : public TRQRPDCustomViewAbstract {
public:
    // The nib's outlets (not owned; null until connected).
    std::shared_ptr<Field> textField() const { return textField_.lock(); }
    void setTextField(const std::shared_ptr<Field>& field) { textField_ = field; }
    std::shared_ptr<platform::ui::Label> errorLabel() const { return errorLabel_.lock(); }
    void setErrorLabel(const std::shared_ptr<platform::ui::Label>& label) { errorLabel_ = label; }

    // Makes `delegate` the text field's delegate; the view keeps no
    // reference of its own.
    void setInputFieldDelegate(std::weak_ptr<platform::ui::TextFieldDelegate> delegate) {
        if (auto field = textField()) {
            field->setDelegate(std::move(delegate));
        }
    }

    void setAccessibilityIdentifier(std::string identifier) override {
        if (auto field = textField()) {
            field->setAccessibilityIdentifier(kTRQRPDAccessibilityIDTextFieldPrefix + identifier);
        }
        if (auto label = errorLabel()) {
            label->setAccessibilityIdentifier(kTRQRPDAccessibilityIDLabelPrefix + identifier);
        }
        TRQRPDCustomViewAbstract::setAccessibilityIdentifier(std::move(identifier));
    }

protected:
    using TRQRPDCustomViewAbstract::TRQRPDCustomViewAbstract;

private:
    std::weak_ptr<Field> textField_;
    std::weak_ptr<platform::ui::Label> errorLabel_;
};
