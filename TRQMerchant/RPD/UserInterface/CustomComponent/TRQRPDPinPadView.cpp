/*
 * Passes key presses on to the delegate, dresses the biometric key and hands the pad's
 * accessibility identifier down to its keys. Outlets and delegate are held weakly, so each is
 * locked before use and an absent one is skipped without notice.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadView.h"

#include <utility>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadViewConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "platform/ui/Image.h"

namespace ui = platform::ui;

namespace {

// The numbers setBiometricsType takes from its callers; changing one changes the meaning of their
// calls.
constexpr unsigned kBiometryNone = 0;
constexpr unsigned kBiometryFingerprint = 1;
constexpr unsigned kBiometryFace = 2;

}  // namespace

std::shared_ptr<TRQRPDPinPadView> TRQRPDPinPadView::init() {
    // The outlets have to be connected by the time this returns, since setBiometricsType does
    // nothing without the key.
    auto pad = initWithFrame({});
    pad->setBiometricsType(kBiometryNone);
    return pad;
}

std::optional<std::string> TRQRPDPinPadView::nibName() const { return kTRQRPDPinPadViewNibName; }

void TRQRPDPinPadView::setBiometricsType(unsigned type) {
    const auto key = btnBiomatric();
    if (!key) {
        return;
    }
    // Stays null for a type without a picture, so setting it below also clears an earlier one:
    // going from 1 to 0 removes the fingerprint.
    std::shared_ptr<const ui::Image> image;
    if (type == kBiometryFingerprint) {
        image = ui::Image::named(kFingerprintImageAssetName, TRQRPDUtils::trqBundle());
    } else if (type == kBiometryFace) {
        image = ui::Image::named(kFaceIdIconImageAssetName, TRQRPDUtils::trqBundle());
    }
    key->setImage(std::move(image), ui::ControlState::Normal);
    key->setEnabled(type != kBiometryNone);
    key->setAlpha(type == kBiometryNone ? 0 : 1);
}

void TRQRPDPinPadView::setAccessibilityIdentifier(std::string identifier) {
    // Holds locked pointers, which keep the keys alive through the loop. With the identifier
    // "Login" the first key becomes "Button_One_Login".
    const std::pair<std::shared_ptr<ui::Button>, const char*> keys[] = {
        {btnOne(), kTRQRPDAccessibilityIDPinPadOnePrefix},       {btnTwo(), kTRQRPDAccessibilityIDPinPadTwoPrefix},
        {btnThree(), kTRQRPDAccessibilityIDPinPadThreePrefix},   {btnFour(), kTRQRPDAccessibilityIDPinPadFourPrefix},
        {btnFive(), kTRQRPDAccessibilityIDPinPadFivePrefix},     {btnSix(), kTRQRPDAccessibilityIDPinPadSixPrefix},
        {btnSeven(), kTRQRPDAccessibilityIDPinPadSevenPrefix},   {btnEight(), kTRQRPDAccessibilityIDPinPadEightPrefix},
        {btnNine(), kTRQRPDAccessibilityIDPinPadNinePrefix},     {btnZero(), kTRQRPDAccessibilityIDPinPadZeroPrefix},
        {btnDelete(), kTRQRPDAccessibilityIDPinPadDeletePrefix},
    };
    for (const auto& [key, prefix] : keys) {
        if (key) {
            key->setAccessibilityIdentifier(prefix + identifier);
        }
    }
    // Has to be last: it moves the identifier away, and the loop above still reads it.
    TRQRPDCustomViewAbstract::setAccessibilityIdentifier(std::move(identifier));
}

// One action serves the digit keys: a key with tag 7 reports "7". The tag is not checked, so a new
// key must carry its digit there.
void TRQRPDPinPadView::numberButtonClicked(ui::Button& sender) {
    if (auto delegate = delegate_.lock()) {
        delegate->pinPadView(*this, std::to_string(sender.tag()));
    }
}

void TRQRPDPinPadView::deleteButtonClicked(ui::Button& /*sender*/) {
    if (auto delegate = delegate_.lock()) {
        delegate->pinPadViewDidPressedDeleteKey(*this);
    }
}

void TRQRPDPinPadView::biomatricButtonClicked(ui::Button& /*sender*/) {
    if (auto delegate = delegate_.lock()) {
        delegate->pinPadViewDidPressedBiomatricKey(*this);
    }
}
