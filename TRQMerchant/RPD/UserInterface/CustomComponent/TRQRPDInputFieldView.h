// A labelled input of the express forms: the text field and, under it, the
// label that shows the field's validation message, both from the nib
// "TRQRPDInputFieldView" (TRQRPDLabelledInputView has the outlets, the
// delegate and the identifiers handed on).
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDLabelledInputView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"

class TRQRPDInputFieldView : public TRQRPDLabelledInputView<TRQRPDTextField> {
public:
    static std::shared_ptr<TRQRPDInputFieldView> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDInputFieldView>(frame);
    }
    static std::shared_ptr<TRQRPDInputFieldView> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDInputFieldView>(archive);
    }

    // "TRQRPDInputFieldView".
    std::optional<std::string> nibName() const override;

protected:
    friend class TRQRPDCustomViewAbstract;
    using TRQRPDLabelledInputView::TRQRPDLabelledInputView;
};
