// An on-screen keypad for PINs from the nib "TRQRPDPinPadView": ten digit
// keys (each carrying its digit as its tag), a delete key and a biometric
// key whose image shows the device's biometry. Key presses go to the
// delegate; the pad keeps no state beyond its keys' looks and does not
// know what the PIN is for.
//
// Its accessibility identifier X is handed on: the keys get "Button_One_" +
// X to "Button_Zero_" + X and "Button_Delete_" + X; the biometric key none.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomViewAbstract.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadViewDelegate.h"
#include "platform/ui/Button.h"

class TRQRPDPinPadView : public TRQRPDCustomViewAbstract {
public:
    // A pad of no size with its nib, the biometric key hidden (type 0).
    static std::shared_ptr<TRQRPDPinPadView> init();
    static std::shared_ptr<TRQRPDPinPadView> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDPinPadView>(frame);
    }
    static std::shared_ptr<TRQRPDPinPadView> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDPinPadView>(archive);
    }

    // "TRQRPDPinPadView".
    std::optional<std::string> nibName() const override;

    // The biometric key for biometry type `type` (0 none, 1 fingerprint, 2
    // face): the image "touchid" for 1, "faceid" for 2, none otherwise, from
    // the library's bundle; enabled and opaque for every type but 0, which
    // leaves it disabled and invisible. The pad keeps no copy of the type.
    void setBiometricsType(unsigned type);

    void setAccessibilityIdentifier(std::string identifier) override;

    // Not owned.
    std::shared_ptr<TRQRPDPinPadViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TRQRPDPinPadViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The keys' actions (the nib connects them to touch up inside).
    // Tells the delegate the key's tag as a decimal string.
    void numberButtonClicked(platform::ui::Button& sender);
    void deleteButtonClicked(platform::ui::Button& sender);
    void biomatricButtonClicked(platform::ui::Button& sender);

    // The nib's outlets (not owned; null until connected).
    std::shared_ptr<platform::ui::Button> btnOne() const { return btnOne_.lock(); }
    void setBtnOne(const std::shared_ptr<platform::ui::Button>& button) { btnOne_ = button; }
    std::shared_ptr<platform::ui::Button> btnTwo() const { return btnTwo_.lock(); }
    void setBtnTwo(const std::shared_ptr<platform::ui::Button>& button) { btnTwo_ = button; }
    std::shared_ptr<platform::ui::Button> btnThree() const { return btnThree_.lock(); }
    void setBtnThree(const std::shared_ptr<platform::ui::Button>& button) { btnThree_ = button; }
    std::shared_ptr<platform::ui::Button> btnFour() const { return btnFour_.lock(); }
    void setBtnFour(const std::shared_ptr<platform::ui::Button>& button) { btnFour_ = button; }
    std::shared_ptr<platform::ui::Button> btnFive() const { return btnFive_.lock(); }
    void setBtnFive(const std::shared_ptr<platform::ui::Button>& button) { btnFive_ = button; }
    std::shared_ptr<platform::ui::Button> btnSix() const { return btnSix_.lock(); }
    void setBtnSix(const std::shared_ptr<platform::ui::Button>& button) { btnSix_ = button; }
    std::shared_ptr<platform::ui::Button> btnSeven() const { return btnSeven_.lock(); }
    void setBtnSeven(const std::shared_ptr<platform::ui::Button>& button) { btnSeven_ = button; }
    std::shared_ptr<platform::ui::Button> btnEight() const { return btnEight_.lock(); }
    void setBtnEight(const std::shared_ptr<platform::ui::Button>& button) { btnEight_ = button; }
    std::shared_ptr<platform::ui::Button> btnNine() const { return btnNine_.lock(); }
    void setBtnNine(const std::shared_ptr<platform::ui::Button>& button) { btnNine_ = button; }
    std::shared_ptr<platform::ui::Button> btnZero() const { return btnZero_.lock(); }
    void setBtnZero(const std::shared_ptr<platform::ui::Button>& button) { btnZero_ = button; }
    std::shared_ptr<platform::ui::Button> btnDelete() const { return btnDelete_.lock(); }
    void setBtnDelete(const std::shared_ptr<platform::ui::Button>& button) { btnDelete_ = button; }
    std::shared_ptr<platform::ui::Button> btnBiomatric() const { return btnBiomatric_.lock(); }
    void setBtnBiomatric(const std::shared_ptr<platform::ui::Button>& button) { btnBiomatric_ = button; }

protected:
    friend class TRQRPDCustomViewAbstract;
    using TRQRPDCustomViewAbstract::TRQRPDCustomViewAbstract;

private:
    std::weak_ptr<TRQRPDPinPadViewDelegate> delegate_;
    std::weak_ptr<platform::ui::Button> btnOne_;
    std::weak_ptr<platform::ui::Button> btnTwo_;
    std::weak_ptr<platform::ui::Button> btnThree_;
    std::weak_ptr<platform::ui::Button> btnFour_;
    std::weak_ptr<platform::ui::Button> btnFive_;
    std::weak_ptr<platform::ui::Button> btnSix_;
    std::weak_ptr<platform::ui::Button> btnSeven_;
    std::weak_ptr<platform::ui::Button> btnEight_;
    std::weak_ptr<platform::ui::Button> btnNine_;
    std::weak_ptr<platform::ui::Button> btnZero_;
    std::weak_ptr<platform::ui::Button> btnDelete_;
    std::weak_ptr<platform::ui::Button> btnBiomatric_;
};
