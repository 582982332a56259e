/*
 * Drives sign-in view models against fake services and gathers what they call back. The
 * constructor installs a responder that answers legal content requests from versions_, the table
 * setLegalVersions fills. makeViewModel connects a view model to the fake coordinator and
 * services, startSignIn records its callbacks in a shared outcome, and signIn waits for the first
 * callback and lets both services settle before copying that outcome.
 */
#include "tests/TRQMerchant/RPD/UserInterface/SignIn/SignInVMFixture.h"

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/support/RunLoopHelpers.h"

namespace trqtest {

SignInVMTest::SignInVMTest() {
    setLegalVersions("en-us", "3.0", "2.1");
    // The table is read at request time, so versions set after construction count too. For
    // "en-us", category "tu" gets "3.0" and any other category "2.1". An unknown locale or an
    // empty version is answered with a transport error.
    legalServices_->onCall<TRQRPDLegalContentRequest>([this](const TRQRPDLegalContentRequest& request) {
        const auto found = versions_.find(request.locale.value_or(""));
        const auto version = found == versions_.end()
                                 ? std::nullopt
                                 : (request.categoryCode == "tu" ? found->second.first : found->second.second);
        if (!version) {
            return FakeRPDServices::Answer(FakeRPDServices::transportError());
        }
        return FakeRPDServices::Answer(nlohmann::json{{"currentVersion", *version}, {"reacceptedVersion", *version}});
    });
}

SignInVMTest::~SignInVMTest() {
    // Pending answers are awaited before the drain, so the blocks they queue on main still run
    // while the fixture exists.
    EXPECT_TRUE(services_->waitUntilAnswered());
    testsupport::drainMain();
    // The view models it was given hold it: let both go.
    coordinator_->shown.clear();
}

std::shared_ptr<TRQRPDSignInFeatureVM> SignInVMTest::makeViewModel(TRQRPDSignInFlowType flowType,
                                                                   std::shared_ptr<TRQRPDUserDetail> user,
                                                                   bool shouldCreatePin) {
    auto viewModel = TRQRPDSignInFeatureVM::initWithSignInFlowType(flowType, std::move(user), shouldCreatePin);
    viewModel->setFlowCoordinator(coordinator_);
    viewModel->setServiceCoordinator(services_);
    return viewModel;
}

void SignInVMTest::setLegalVersions(const std::string& locale, std::optional<std::string> terms,
                                    std::optional<std::string> privacy) {
    versions_[locale] = {std::move(terms), std::move(privacy)};
}

void SignInVMTest::answerSignIn(FakeRPDServices::Answer answer) {
    services_->answer<TRQRPDSignInWalletRequest>(std::move(answer));
}

void SignInVMTest::makeSettingsRecord() { TRQRPDUtils::persistMerchantInstanceId("stored-instance"); }

void SignInVMTest::typeEmailAndPassword(TRQRPDSignInVM& viewModel, const std::string& email,
                                        const std::string& password) {
    // performSignIn takes no credentials; these two checks are what hands them to the view model.
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    TRQRPDSignInVM::Message message;
    ASSERT_TRUE(viewModel.isValidEmail(email, message));
    ASSERT_TRUE(viewModel.isValidPassword(password, message));
}

// Returns without waiting. The callbacks share ownership of the outcome, so a late one still
// writes to a live object.
std::shared_ptr<SignInOutcome> SignInVMTest::startSignIn(TRQRPDSignInVM& viewModel) {
    auto outcome = std::make_shared<SignInOutcome>();
    const auto onMain = [outcome] {
        if (!platform::DispatchQueue::main()->isCurrent()) {
            // Never set back to true, so one callback off the main queue marks the whole run.
            outcome->onMainOnly = false;
        }
    };
    viewModel.setFetchAEMVersionFailureBlock([outcome, onMain] {
        onMain();
        ++outcome->legalFailures;
    });
    viewModel.performSignIn(
        [outcome, onMain](bool required) {
            onMain();
            outcome->successes.push_back(required);
        },
        [outcome, onMain](const TRVServiceError& error) {
            onMain();
            outcome->failures.push_back(error);
        });
    return outcome;
}

SignInOutcome SignInVMTest::signIn(TRQRPDSignInVM& viewModel) {
    const auto outcome = startSignIn(viewModel);
    EXPECT_TRUE(testsupport::waitOnMain([&] { return outcome->callbacks() > 0; }));
    // Catches callbacks that follow the first one, such as an unwanted second result, before the
    // copy is taken.
    settle();
    return *outcome;
}

void SignInVMTest::settle() {
    EXPECT_TRUE(services_->waitUntilAnswered());
    EXPECT_TRUE(legalServices_->waitUntilAnswered());
    testsupport::drainMain();
}

std::vector<std::int64_t> SignInVMTest::shownScreens() const {
    std::vector<std::int64_t> screens;
    for (const auto& shown : coordinator_->shown) {
        screens.push_back(shown.screen);
    }
    return screens;
}

}  // namespace trqtest
