/*
 * Prepares what the account-detected screen shows and opens sign-in from it. The constructor
 * stores a private copy of the user detail, from which performDefaultInitialization() picks the
 * address, builds the description and finds the address in it. performSignIn() passes on another
 * copy, so the screens do not share one detail object.
 */
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVM.h"

#include <optional>

#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/InternalException.h"
#include "platform/ui/AttributedString.h"

namespace {

// Turns a missing detail into an empty one, so the code below can use userDetail_ without a null
// check.
std::shared_ptr<TRQRPDUserDetail> copyOf(const std::shared_ptr<const TRQRPDUserDetail>& userDetail) {
    return userDetail ? userDetail->copy() : std::make_shared<TRQRPDUserDetail>();
}

}  // namespace

std::shared_ptr<TRQRPDAccountDetectedVM> TRQRPDAccountDetectedVM::initWithUserDetail(
    const std::shared_ptr<const TRQRPDUserDetail>& userDetail) {
    return make<TRQRPDAccountDetectedVM>(userDetail);
}

std::shared_ptr<TRQRPDAccountDetectedVM> TRQRPDAccountDetectedVM::init() {
    throw platform::InternalException("Internal Exception",
                                      "Use initWithUserDetail(userDetail) to make the view model");
}

TRQRPDAccountDetectedVM::TRQRPDAccountDetectedVM(const std::shared_ptr<const TRQRPDUserDetail>& userDetail)
    : userDetail_(copyOf(userDetail)) {}

// Replaces only the detail that performSignIn() will pass on. The description and its range are
// not rebuilt and keep the earlier address.
void TRQRPDAccountDetectedVM::setUserDetail(const std::shared_ptr<const TRQRPDUserDetail>& userDetail) {
    userDetail_ = copyOf(userDetail);
}

void TRQRPDAccountDetectedVM::performDefaultInitialization() {
    navigationTitleText_ = TRQUtils::localizedStringForKey("trq_rpd_account_detected_title");
    headingLabelText_ = TRQUtils::localizedStringForKey("trq_rpd_account_detected_desc_title");
    buttonSignInTitleText_ = TRQUtils::localizedStringForKey("trq_rpd_selecting_label_signin");

    std::optional<std::string> address;
    // Set in the same branches as the address, so it is not null once the check for a missing
    // address has been passed.
    const char* kindKey = nullptr;
    const auto& phone = userDetail_->phoneDetails();
    if (TRQRPDFieldValidation::isNotEmptyString(userDetail_->email)) {
        address = userDetail_->email;
        kindKey = "trq_rpd_account_detected_email";
    } else if (phone && TRQRPDFieldValidation::isNotEmptyString(phone->phoneNumber)) {
        address = phone->phoneNumber;
        kindKey = "trq_rpd_account_detected_phone";
    }
    // Cleared before the early return, so no range is left over when there is no address.
    rangeForEmailOrMobile_ = {};
    if (!address) {
        descriptionLabelText_.clear();
        return;
    }
    // The message is downloaded: only its "%@" placeholders are filled.
    descriptionLabelText_ =
        platform::text::formatObjectPlaceholders(TRQUtils::localizedStringForKey("trq_rpd_account_detected_message"),
                                                 {*address, TRQUtils::localizedStringForKey(kindKey)});
    // The downloaded message decides where the address lands, so it is searched for in the
    // finished text. With "We found %@ as your %@" and the address 12345, the range starts at 9
    // and has length 5.
    const auto found = platform::ui::AttributedString(descriptionLabelText_).rangeOfString(*address);
    if (found.found()) {
        rangeForEmailOrMobile_ = found;
    }
}

void TRQRPDAccountDetectedVM::performSignIn() {
    auto signIn =
        TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, userDetail_->copy(), true);
    // Set before the view model is handed to the coordinator. Without a coordinator no screen
    // opens and the new view model is dropped.
    signIn->setIsPushInNavigationController(true);
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::signIn), signIn);
    }
}
