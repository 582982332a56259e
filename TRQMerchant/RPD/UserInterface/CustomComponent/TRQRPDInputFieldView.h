// A labelled input of the express forms: the text field and, under it, the
// label that shows the field's validation message, both from the nib
// "TRQRPDInputFieldView". The view holds no logic: screens fill the field,
// read it and write the message.
//
// Its accessibility identifier X is handed on: the text field gets
// "TextField_" + X and the error label "Label_" + X.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomViewAbstract.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"
#include "platform/ui/Label.h"

class TRQRPDInputFieldView : public TRQRPDCustomViewAbstract {
public:
    static std::shared_ptr<TRQRPDInputFieldView> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDInputFieldView>(frame);
    }
    static std::shared_ptr<TRQRPDInputFieldView> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDInputFieldView>(archive);
    }

    // "TRQRPDInputFieldView".
    std::optional<std::string> nibName() const override;

    // The nib's outlets (not owned; null until connected).
    std::shared_ptr<TRQRPDTextField> textField() const { return textField_.lock(); }
    void setTextField(const std::shared_ptr<TRQRPDTextField>& field) { textField_ = field; }
    std::shared_ptr<platform::ui::Label> errorLabel() const { return errorLabel_.lock(); }
    void setErrorLabel(const std::shared_ptr<platform::ui::Label>& label) { errorLabel_ = label; }

    // Makes `delegate` the text field's delegate; the view keeps no
    // reference of its own.
    void setInputFieldDelegate(std::weak_ptr<platform::ui::TextFieldDelegate> delegate);

    void setAccessibilityIdentifier(std::string identifier) override;

protected:
    friend class TRQRPDCustomViewAbstract;
    using TRQRPDCustomViewAbstract::TRQRPDCustomViewAbstract;

private:
    std::weak_ptr<TRQRPDTextField> textField_;
    std::weak_ptr<platform::ui::Label> errorLabel_;
};
