// Told when a passcode row holds as many characters as it has boxes.
#pragma once

#include <string>

class TRQRPDPasscodeView;

class TRQRPDPasscodeViewDelegate {
public:
    virtual ~TRQRPDPasscodeViewDelegate() = default;
    // `passcode` is the complete passcode. Called on the main queue on every
    // refresh of the boxes while the passcode is complete (a colour change
    // included), and with "" while the view has no boxes yet.
    virtual void passcodeView(TRQRPDPasscodeView& view, const std::string& passcode) = 0;
};
