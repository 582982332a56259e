// The screen of a scene whose real screen is not built yet: it keeps the
// parameter it is opened with, answers keepInNavigationStack as the real
// screen would at its creation, and shows an empty view whose
// accessibility identifier is the scene's identifier, so the express roads
// can run (and be found in the window) before the screens exist.
//
// Thread safety: main thread only, like every screen.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"

class TRQRPDStandInVC : public TRQRPDAbstractVC {
public:
    // The stand-in of screen `screen` of scene `identifier`.
    TRQRPDStandInVC(std::int64_t screen, std::string identifier);

    std::int64_t screen() const { return screen_; }
    const std::string& identifier() const { return identifier_; }

    // The screen's parameter (its view model, or the scanner's callback).
    const std::any& viewModel() const { return viewModel_; }
    void setViewModel(std::any viewModel) { viewModel_ = std::move(viewModel); }
    // Keeps any parameter as it is.
    bool setScreenParameter(const std::any& params) override {
        viewModel_ = params;
        return true;
    }

    // Whether the screen stays in the stack when another one is pushed: the
    // sign-in screen asks its view model; the one-time passcode and PIN
    // screens leave (their view models' first answer); every other screen
    // stays.
    bool keepInNavigationStack() const override;

    void loadView() override;

private:
    std::int64_t screen_;
    std::string identifier_;
    std::any viewModel_;
};
