// The labelled input of a masked number: a TRQRPDMaskTextField and, under
// it, the label that shows the field's validation message, both from the
// nib "TRQRPDMaskInputFieldView". Like TRQRPDInputFieldView it holds no
// logic and hands its identifier X on ("TextField_" + X, "Label_" + X).
// The screen's text-field delegate (setInputFieldDelegate) forwards its
// change hook for the field to TRQRPDMaskTextField's own.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDLabelledInputView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskTextField.h"

class TRQRPDMaskInputFieldView : public TRQRPDLabelledInputView<TRQRPDMaskTextField> {
public:
    static std::shared_ptr<TRQRPDMaskInputFieldView> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDMaskInputFieldView>(frame);
    }
    static std::shared_ptr<TRQRPDMaskInputFieldView> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDMaskInputFieldView>(archive);
    }

    // "TRQRPDMaskInputFieldView".
    std::optional<std::string> nibName() const override;

protected:
    friend class TRQRPDCustomViewAbstract;
    using TRQRPDLabelledInputView::TRQRPDLabelledInputView;
};
