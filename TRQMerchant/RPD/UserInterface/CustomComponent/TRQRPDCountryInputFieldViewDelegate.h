// Told of taps on the right-hand button of an e-mail-or-mobile field.
#pragma once

class TRQRPDCountryInputFieldView;

class TRQRPDCountryInputFieldViewDelegate {
public:
    virtual ~TRQRPDCountryInputFieldViewDelegate() = default;
    virtual void didClickedOnRightButton(TRQRPDCountryInputFieldView& /*field*/) {}
};
