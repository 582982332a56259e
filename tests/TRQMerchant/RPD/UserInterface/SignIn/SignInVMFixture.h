// What the sign-in view model tests share, over the express checkout
// fixture: a sign-in feature view model wired to a scripted wallet client
// and a recording flow coordinator, legal versions the scripted look-ups
// answer per locale, and a settings record to remember things in. A
// continue is run to its end (its callback, or the legal failure block) on
// the main queue.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"

namespace trqtest {

// What one continue reported.
struct SignInOutcome {
    std::vector<bool> successes;  // the legal-acceptance flags
    std::vector<TRVServiceError> failures;
    int legalFailures = 0;  // calls of the fetch-failure block
    bool onMainOnly = true;

    int callbacks() const { return static_cast<int>(successes.size() + failures.size()) + legalFailures; }
};

class SignInVMTest : public ExpressCheckoutTest {
protected:
    SignInVMTest();
    ~SignInVMTest() override;

    // A feature view model on the fake client and the recording coordinator.
    std::shared_ptr<TRQRPDSignInFeatureVM> makeViewModel(
        TRQRPDSignInFlowType flowType = TRQRPDSignInFlowType::newSignIn,
        std::shared_ptr<TRQRPDUserDetail> user = nullptr, bool shouldCreatePin = false);

    // The current versions the look-ups answer for `locale` as the wallet
    // writes it ("en-us"); a locale without versions fails its look-ups.
    void setLegalVersions(const std::string& locale, std::optional<std::string> terms,
                          std::optional<std::string> privacy);
    // The sign-in answers with this reply (or error).
    void answerSignIn(FakeRPDServices::Answer answer);
    // A settings record (instance id "stored-instance"), so that the user's
    // things can be remembered.
    static void makeSettingsRecord();

    // Types a valid e-mail address and password into `viewModel`.
    static void typeEmailAndPassword(TRQRPDSignInVM& viewModel, const std::string& email = "jane.doe@example.com",
                                     const std::string& password = "Secret#123");
    // Starts a continue whose callbacks record into the returned outcome.
    std::shared_ptr<SignInOutcome> startSignIn(TRQRPDSignInVM& viewModel);
    // Starts one and runs the main queue until it reported (or 5 s passed),
    // then lets every answer in flight settle.
    SignInOutcome signIn(TRQRPDSignInVM& viewModel);
    // Lets the scripted calls be answered and the main queue settle.
    void settle();

    // The screens opened so far, by number.
    std::vector<std::int64_t> shownScreens() const;

    std::shared_ptr<FakeRPDServices> services_ = std::make_shared<FakeRPDServices>();
    std::shared_ptr<RecordingFlowCoordinator> coordinator_ = std::make_shared<RecordingFlowCoordinator>();

private:
    std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> versions_;
};

}  // namespace trqtest
