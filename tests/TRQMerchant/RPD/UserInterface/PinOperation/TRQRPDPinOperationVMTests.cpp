/*
 * Checks the PIN view model on its own, without a screen or window: how it is created, which texts
 * it loads, which PINs it refuses, and how the error handler passes from the thread that installs
 * it to the one that calls it. The fixture supplies short made-up texts, so a result shows which
 * key was read. The last test fixes the numeric values of the enums and needs no texts.
 */
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"

namespace {

// The values differ from one another, so a getter that reads the wrong key fails. The two titles
// matter most, since the type decides between them.
nlohmann::json pinTexts() {
    return {{"trq_rpd_pin_setup_title", "Set-up title"},
            {"trq_rpd_pin_enter_title", "Enter title"},
            {"trq_rpd_checkout_use_password", "Password"},
            {"trq_rpd_pin_reset_pin", "Reset"},
            {"trq_rpd_pin_create_pin", "Create"},
            {"trq_rpd_pin_confirm_pin", "Confirm"},
            {"trq_rpd_pin_enter_pin", "Enter"},
            {"trq_rpd_pin_error_repeating", "Repeating"},
            {"trq_rpd_pin_error_sequencial", "Sequence"}};
}

class TRQRPDPinOperationVMTest : public trqtest::TRQTextsFixture {
protected:
    TRQRPDPinOperationVMTest() : TRQTextsFixture(nlohmann::json::object(), pinTexts()) {}
};

TEST_F(TRQRPDPinOperationVMTest, ThePlainFactoryRaisesAndNamesTheDesignatedOne) {
    // Caught by hand and not with EXPECT_THROW because the name and reason are checked too. If
    // init returns normally, FAIL ends the test.
    try {
        TRQRPDPinOperationVM::init();
        FAIL() << "init must raise";
    } catch (const platform::InternalException& exception) {
        EXPECT_EQ(exception.name(), "Internal Exception");
        EXPECT_NE(exception.reason().find("initWithPinOperationType"), std::string::npos) << exception.reason();
    }
}

TEST_F(TRQRPDPinOperationVMTest, TheDesignatedFactoryKeepsTypeAndCompletionAndLoadsTheTexts) {
    // Declared before the view model, whose completion writes to it by reference and so must not
    // outlive it.
    std::vector<std::pair<std::optional<std::string>, TRQRPDPinOperationAction>> calls;
    const auto create = TRQRPDPinOperationVM::initWithPinOperationType(
        TRQRPDPinOperationType::create, [&calls](const std::optional<std::string>& pin,
                                                 TRQRPDPinOperationAction action) { calls.emplace_back(pin, action); });
    EXPECT_EQ(create->pinOperationType(), TRQRPDPinOperationType::create);
    EXPECT_FALSE(create->keepInNavigationStack());
    EXPECT_EQ(create->biometricsType(), 0u);
    EXPECT_FALSE(create->pinOperationErrorHandler()) << "the screen installs it";
    // An ASSERT, since the next line calls the completion and must not do so when it is empty.
    ASSERT_TRUE(create->pinOperationCompletion());
    create->pinOperationCompletion()(std::string("1357"), TRQRPDPinOperationAction::pinEntered);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "1357");

    EXPECT_EQ(create->navigationTitleText(), "Set-up title");
    EXPECT_EQ(create->btnUsePasswordText(), "Password");
    EXPECT_EQ(create->btnResetPinText(), "Reset");
    EXPECT_EQ(create->createPinText(), "Create");
    EXPECT_EQ(create->confirmPinText(), "Confirm");
    EXPECT_EQ(create->enterPinText(), "Enter");

    // A null completion is accepted and reads back as empty, so callers have to test it before
    // calling.
    const auto enter = TRQRPDPinOperationVM::initWithPinOperationType(TRQRPDPinOperationType::enter, nullptr);
    EXPECT_EQ(enter->navigationTitleText(), "Enter title");
    EXPECT_FALSE(enter->pinOperationCompletion());
    // 7 is neither create (0) nor enter (1), and it falls to the enter title.
    const auto other = TRQRPDPinOperationVM::initWithPinOperationType(static_cast<TRQRPDPinOperationType>(7), nullptr);
    EXPECT_EQ(other->navigationTitleText(), "Enter title") << "every type but create enters";
}

TEST_F(TRQRPDPinOperationVMTest, PinsWithRepeatedNeighboursOrARunOfDigitsAreRefused) {
    struct Case {
        const char* pin;
        bool valid;
        std::optional<std::string> message;  // after starting from "untouched"
    };
    // 1357 climbs in steps of two and passes. 1123 fails for its two 1s, and 1234 for climbing by
    // one. 4321 passes, so a falling run is allowed. The empty PIN is refused as well, but with an
    // empty message and not one of the two texts.
    const Case cases[] = {
        {"1357", true, "untouched"},
        {"1123", false, "Repeating"},
        {"1234", false, "Sequence"},
        {"4321", true, "untouched"},
        {"", false, ""},
    };
    const auto viewModel = TRQRPDPinOperationVM::initWithPinOperationType(TRQRPDPinOperationType::create, nullptr);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.pin);
        // Set afresh for each PIN, so that a message from the case before cannot pass for this
        // one. A valid PIN must leave it as it was.
        std::optional<std::string> message = "untouched";
        EXPECT_EQ(viewModel->isValidPin(std::string(each.pin), message), each.valid);
        EXPECT_EQ(message, each.message);
    }
}

TEST_F(TRQRPDPinOperationVMTest, TheErrorHandlerInstalledOnOneQueueIsCalledFromAnother) {
    const auto viewModel = TRQRPDPinOperationVM::initWithPinOperationType(TRQRPDPinOperationType::enter, nullptr);
    // Needs no lock: the other thread writes to it, and join() makes that write visible before the
    // checks read it.
    std::vector<std::pair<std::string, TRQRPDPinErrorKind>> reported;
    viewModel->setPinOperationErrorHandler(
        [&reported](const std::string& message, TRQRPDPinErrorKind kind) { reported.emplace_back(message, kind); });
    // Captures the shared pointer by value, so the thread holds the view model itself. The handler
    // is fetched once into a local, so the one tested is the one called.
    std::thread reply([viewModel] {
        if (const auto handler = viewModel->pinOperationErrorHandler()) {
            handler("Wrong PIN", TRQRPDPinErrorKind::showMessage);
        }
    });
    reply.join();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, "Wrong PIN");
    EXPECT_EQ(reported[0].second, TRQRPDPinErrorKind::showMessage);
}

// Reordering an enum or adding a value in the middle would shift these numbers without a compile
// error. The error kinds start at 1, unlike the other two enums, which start at 0.
TEST(TRQRPDPinOperationCodes, TheValuesAreTheOnesTheFlowsExchange) {
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinOperationType::create), 0);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinOperationType::enter), 1);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinOperationAction::pinEntered), 0);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinOperationAction::usePassword), 1);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinOperationAction::resetPin), 2);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinOperationAction::biometricKey), 3);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinErrorKind::clearPin), 1);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinErrorKind::restartPinCreation), 2);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinErrorKind::showMessage), 3);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDPinErrorKind::showMessageAndLockPad), 4);
}

}  // namespace
