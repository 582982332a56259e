// What the express checkout tests share, over the checkout fixture: the
// object store registered (so a wallet and the user's settings can be
// remembered), an express country supporting the merchant's locale or
// none, the feature flags, an empty express checkout context, the
// legal-content cache and a wallet service client that refuses every
// legal-content look-up; a flow coordinator that records what it is asked
// to open. Everything is put back afterwards.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "platform/foundation/Locale.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"

class TRQRPDServicesProtocol;
class TRQRPDSignInFeatureVM;

namespace trqtest {

class RecordingFlowCoordinator : public TRQRPDFlowCoordinator {
public:
    struct Shown {
        std::int64_t screen;
        std::any params;
    };

    void setUpWindow(const std::shared_ptr<TRQWindow>& window) override { windows.push_back(window); }
    void showScreen(std::int64_t screen, std::any params) override { shown.push_back({screen, std::move(params)}); }

    // The sign-in view model the last screen was opened with, or none.
    std::shared_ptr<TRQRPDSignInFeatureVM> lastSignInViewModel() const;

    std::vector<std::shared_ptr<TRQWindow>> windows;
    std::vector<Shown> shown;
};

// A wallet client whose legal-content look-ups fail from a background
// queue, as a wallet that cannot be reached answers; it counts them.
class RefusingLegalServices : public TRQRPDServicesProtocol {
public:
    void legalContentVersion(std::shared_ptr<TRQRPDLegalContentRequest> request,
                             Success<TRQRPDLegalContentResponse> onSuccess, Failure onFailure) override;
    void legalContentURL(std::shared_ptr<TRQRPDLegalContentURLRequest> request,
                         Success<TRQRPDLegalContentURLResponse> onSuccess, Failure onFailure) override;

#define TRQTEST_UNUSED_OPERATION(name, Request, Reply) \
    void name(std::shared_ptr<Request>, Success<Reply>, Failure) override { ADD_FAILURE() << #name; }
    TRQTEST_UNUSED_OPERATION(verifyCard, TRQRPDVerifyCardRequest, TRQRPDVerifyCardResponse)
    TRQTEST_UNUSED_OPERATION(addCard, TRQRPDAddCardRequest, TRQRPDAddCardResponse)
    TRQTEST_UNUSED_OPERATION(registerWallet, TRQRPDRegisterWalletRequest, TRQRPDRegisterWalletResponse)
    TRQTEST_UNUSED_OPERATION(signIn, TRQRPDSignInWalletRequest, TRQRPDSignInWalletResponse)
    TRQTEST_UNUSED_OPERATION(verifyOTP, TRQRPDVerifyOTPRequest, TRQRPDVerifyOTPResponse)
    TRQTEST_UNUSED_OPERATION(sendOTP, TRQRPDSendOTPRequest, TRQRPDSendOTPResponse)
    TRQTEST_UNUSED_OPERATION(registerAndCheckout, TRQRPDRegisterAndCheckoutRequest, TRQRPDRegisterAndCheckoutResponse)
    TRQTEST_UNUSED_OPERATION(checkoutWithToken, TRQRPDCheckoutWithTokenRequest, TRQRPDCheckoutWithTokenResponse)
    TRQTEST_UNUSED_OPERATION(checkoutWithPassword, TRQRPDCheckoutWithPasswordRequest,
                             TRQRPDCheckoutWithPasswordResponse)
    TRQTEST_UNUSED_OPERATION(authorizePairing, TRQRPDAuthorizePairingRequest, TRQRPDAuthorizePairingResponse)
    TRQTEST_UNUSED_OPERATION(walletCertificateChain, TRQRPDWalletCertificateChainRequest,
                             TRQRPDWalletCertificateChainResponse)
    TRQTEST_UNUSED_OPERATION(signInWithPin, TRQRPDSignInWithPinRequest, TRQRPDSignInWithPinResponse)
    TRQTEST_UNUSED_OPERATION(registerPin, TRQRPDRegisterPinRequest, TRQRPDRegisterPinResponse)
    TRQTEST_UNUSED_OPERATION(updateTnC, TRQRPDUpdateTnCRequest, TRQRPDUpdateTnCResponse)
#undef TRQTEST_UNUSED_OPERATION

    std::atomic<int> lookUps{0};
};

class ExpressCheckoutTest : public CheckoutTest {
protected:
    ExpressCheckoutTest();
    ~ExpressCheckoutTest() override;

    // An express country "US" supporting en_US (the merchant's locale), or
    // no country at all.
    static void setMerchantLocaleSupported(bool supported);
    // The legal-content versions cached for `locale`, so that a fetch for
    // it needs no wallet call; a fetch for another locale reaches the
    // refusing client.
    static void cacheLegalContentFor(const platform::Locale& locale);
    // Remembers a wallet of id `walletId` as the returning user's.
    static void rememberWallet(const std::string& walletId);

    std::shared_ptr<RefusingLegalServices> legalServices_ = std::make_shared<RefusingLegalServices>();

private:
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
};

}  // namespace trqtest
