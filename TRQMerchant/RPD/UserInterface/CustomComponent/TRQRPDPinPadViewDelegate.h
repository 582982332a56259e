// Told which key of a PIN pad was pressed. Every operation is optional.
#pragma once

#include <string>

class TRQRPDPinPadView;

class TRQRPDPinPadViewDelegate {
public:
    virtual ~TRQRPDPinPadViewDelegate() = default;
    // `key` is the digit, "0" to "9".
    virtual void pinPadView(TRQRPDPinPadView& /*pad*/, const std::string& /*key*/) {}
    virtual void pinPadViewDidPressedDeleteKey(TRQRPDPinPadView& /*pad*/) {}
    virtual void pinPadViewDidPressedBiomatricKey(TRQRPDPinPadView& /*pad*/) {}
};
