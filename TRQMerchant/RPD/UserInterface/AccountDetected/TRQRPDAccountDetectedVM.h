// The account-detected screen's view model: registration found that the
// e-mail address (or, without one, the mobile number) the shopper typed
// already belongs to a wallet. It holds a copy of that user's detail, the
// screen's texts and where the address stands in the description, all
// fixed at creation, and hands over to a sign-in pushed with the detail.
//
// Downloaded texts are used as formats only through "%@" placeholders,
// filled in order; a text without them is shown as it stands, unhighlighted.
//
// Thread safety: main thread only, like the screen it serves.
#pragma once

#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "platform/foundation/Text.h"

class TRQRPDUserDetail;

class TRQRPDAccountDetectedVM : public TRQRPDBaseVM {
public:
    // The designated factory: the base set-up, then a copy of `userDetail`
    // (none: an empty detail), then the texts.
    static std::shared_ptr<TRQRPDAccountDetectedVM> initWithUserDetail(
        const std::shared_ptr<const TRQRPDUserDetail>& userDetail);
    // Refused: throws platform::InternalException "Internal Exception".
    [[noreturn]] static std::shared_ptr<TRQRPDAccountDetectedVM> init();

    // Opens sign-in (new sign-in, a PIN to be created, pushed onto this
    // stack) with a copy of the user detail.
    void performSignIn();

    // Never null.
    const std::shared_ptr<TRQRPDUserDetail>& userDetail() const { return userDetail_; }
    // Stores a copy; none: an empty detail.
    void setUserDetail(const std::shared_ptr<const TRQRPDUserDetail>& userDetail);
    const std::string& navigationTitleText() const { return navigationTitleText_; }
    void setNavigationTitleText(std::string text) { navigationTitleText_ = std::move(text); }
    const std::string& headingLabelText() const { return headingLabelText_; }
    void setHeadingLabelText(std::string text) { headingLabelText_ = std::move(text); }
    const std::string& descriptionLabelText() const { return descriptionLabelText_; }
    void setDescriptionLabelText(std::string text) { descriptionLabelText_ = std::move(text); }
    const std::string& buttonSignInTitleText() const { return buttonSignInTitleText_; }
    void setButtonSignInTitleText(std::string text) { buttonSignInTitleText_ = std::move(text); }
    // The address's first occurrence in the description, in UTF-16 units;
    // {0, 0} when there is no address or the description lacks it.
    platform::Range rangeForEmailOrMobile() const { return rangeForEmailOrMobile_; }
    void setRangeForEmailOrMobile(platform::Range range) { rangeForEmailOrMobile_ = range; }

protected:
    // The texts, the address (the e-mail, else the phone number as
    // stored) and its range.
    void performDefaultInitialization() override;

private:
    friend class TRQRPDBaseVM;
    explicit TRQRPDAccountDetectedVM(const std::shared_ptr<const TRQRPDUserDetail>& userDetail);

    std::shared_ptr<TRQRPDUserDetail> userDetail_;
    std::string navigationTitleText_;
    std::string headingLabelText_;
    std::string descriptionLabelText_;
    std::string buttonSignInTitleText_;
    platform::Range rangeForEmailOrMobile_;
};
