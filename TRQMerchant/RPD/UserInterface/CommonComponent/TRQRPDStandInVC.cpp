/*
 * Stands in for screens of the express flow: it keeps the screen number and parameter it was given
 * and works out from them whether it stays in the stack. The parameter is read at each question,
 * so replacing it can change the answer.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDStandInVC.h"

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "platform/ui/View.h"

namespace {

// std::any_cast matches the exact stored type, so a shared_ptr to the feature view model is not
// found as one to its base; each type is tried by itself.
std::shared_ptr<TRQRPDSignInVM> signInViewModelOf(const std::any& viewModel) {
    if (const auto* feature = std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(&viewModel)) {
        return *feature;
    }
    if (const auto* plain = std::any_cast<std::shared_ptr<TRQRPDSignInVM>>(&viewModel)) {
        return *plain;
    }
    return nullptr;
}

}  // namespace

TRQRPDStandInVC::TRQRPDStandInVC(std::int64_t screen, std::string identifier)
    : screen_(screen), identifier_(std::move(identifier)) {}

bool TRQRPDStandInVC::keepInNavigationStack() const {
    switch (static_cast<TRQRPDScreenType>(screen_)) {
        case TRQRPDScreenType::signIn: {
            // A sign-in screen without a view model makes a plain one, which stays.
            const auto signIn = signInViewModelOf(viewModel_);
            return !signIn || signIn->keepInNavigationStack();
        }
        case TRQRPDScreenType::oneTimePasscode:
        case TRQRPDScreenType::pin:
            return false;
        default:
            return true;
    }
}

void TRQRPDStandInVC::loadView() {
    ViewController::loadView();
    viewIfLoaded()->setAccessibilityIdentifier(identifier_);
}
