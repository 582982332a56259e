/*
 * Checks the legal screen's view model without a window: how it is created, which title it gives
 * and what its back action does. A recording coordinator stands in for the real one and counts the
 * pops, so the order of pop and callback can be seen.
 */
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"

#include <gtest/gtest.h>

#include <string>

#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/InternalException.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"

namespace {

TEST(TRQRPDLegalContentVM, ThePlainInitializerIsRefused) {
    try {
        // Reaching the line after this call means nothing was thrown, and FAIL reports it. The
        // reason must name the initializer to use instead.
        TRQRPDLegalContentVM::init();
        FAIL() << "no exception";
    } catch (const platform::InternalException& exception) {
        EXPECT_EQ(exception.name(), "Internal Exception");
        EXPECT_NE(exception.reason().find("initWithURL"), std::string::npos) << exception.reason();
    }
}

TEST(TRQRPDLegalContentVM, TheTitleIsTheTermsOnlyForTheTermsAndThePrivacyPolicyOtherwise) {
    const std::string terms = TRQUtils::localizedStringForKey("trq_rpd_terms_conditions_label");
    const std::string policy = TRQUtils::localizedStringForKey("trq_rpd_legalContent_privacyPolicy_title");
    // Only 0 gives the terms title. The value 7 is cast in to show that higher raw numbers fall
    // back to the policy title and are kept unchanged.
    const std::pair<std::int64_t, std::string> cases[] = {{0, terms}, {1, policy}, {2, policy}, {7, policy}};
    for (const auto& [type, title] : cases) {
        const auto url = platform::URL::fromString("https://127.0.0.1/doc.html");
        const auto viewModel =
            TRQRPDLegalContentVM::initWithURL(url, static_cast<TRQRPDLegalContentType>(type), nullptr);
        EXPECT_EQ(viewModel->navigationTitleText(), title) << type;
        EXPECT_EQ(viewModel->url(), url);
        EXPECT_EQ(static_cast<std::int64_t>(viewModel->legalContentType()), type);
        EXPECT_TRUE(viewModel->flowCoordinator()) << "the base set-up ran";
        EXPECT_TRUE(viewModel->serviceCoordinator());
    }
}

TEST(TRQRPDLegalContentVM, BackPopsOnceAndThenRunsTheCallbackWhenThereIsOne) {
    const auto coordinator = std::make_shared<trqtest::RecordingFlowCoordinator>();
    int calls = 0;
    // Starts at -1, so a callback that never ran cannot be mistaken for one that saw no pops.
    int popsSeenByCallback = -1;
    const auto viewModel = TRQRPDLegalContentVM::initWithURL(std::nullopt, TRQRPDLegalContentType::both, [&] {
        ++calls;
        popsSeenByCallback = coordinator->pops;
    });
    viewModel->setFlowCoordinator(coordinator);
    viewModel->performBackAction();
    EXPECT_EQ(coordinator->pops, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(popsSeenByCallback, 1) << "the pop is asked for first";

    // The same coordinator is reused, so its count goes from 1 to 2. The null callback must be
    // skipped, not called.
    const auto without = TRQRPDLegalContentVM::initWithURL(std::nullopt, TRQRPDLegalContentType::both, nullptr);
    without->setFlowCoordinator(coordinator);
    without->performBackAction();
    EXPECT_EQ(coordinator->pops, 2) << "without a callback it only pops";
}

}  // namespace
