/*
 * Feeds redirect addresses to the 3-D Secure handler and checks the result code it returns, the
 * result it keeps and the events it logs. A handler is built from a container, a flow type and a
 * step-up address; the flow type decides which landing page counts, and the step-up address
 * becomes the first request. The page tests pass no container and record events through a logger
 * observer shared by the whole process, which has to be removed after each test. A second fixture
 * supplies the user interface needed to check the web view's setup.
 */
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "platform/foundation/URL.h"
#include "platform/ui/LayoutConstraint.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

// The page cases use this address's host, and those on another host are there to be ignored.
constexpr const char* kStepUp = "https://acs.wallet.test/challenge/start?transactionId=T9";

// The text must be a parsable address, because the result is dereferenced without a check.
platform::URL url(const std::string& text) { return *platform::URL::fromString(text); }

// Keeps its own copy of the information, which the observer receives only by reference.
struct LoggedEvent {
    TRQRPDLoggerEvent event;
    nlohmann::json information;
};

// Examines pages without loading any: the handler has no web view.
class HandlerPagesTest : public ::testing::Test {
protected:
    // The observer captures this fixture, so the destructor has to remove it before the list it
    // writes to is destroyed.
    HandlerPagesTest() {
        TRQRPDLogger::setEventObserverForTesting([this](TRQRPDLoggerEvent event, const nlohmann::json& information) {
            logged.push_back({event, information});
        });
    }
    ~HandlerPagesTest() override { TRQRPDLogger::setEventObserverForTesting(nullptr); }

    static std::shared_ptr<TRQRPD3DSVerificationHandler> handlerFor(TRQRPD3DSFlowType type) {
        return TRQRPD3DSVerificationHandler::initWithContainer(nullptr, type, kStepUp);
    }

    std::vector<LoggedEvent> logged;
};

TEST_F(HandlerPagesTest, PagesAreReadByTheirLastPathComponentAndTheFlowType) {
    using Code = TRQRPD3DSResultCode;
    using Flow = TRQRPD3DSFlowType;
    // One page and what it should yield. Empty braces in the last two fields mean that no id is
    // expected in the result.
    struct Case {
        Flow flow;
        std::string page;
        Code outcome;
        std::optional<std::string> pairing;
        std::optional<std::string> transaction;
    };
    const std::string host = "https://acs.wallet.test/";
    // Checkout reads fdstatus from 3dswidget, and the other flows read success from the completion
    // page; the other flow's page leaves the verification going. Folders before the last component
    // do not matter, as in switch/3dswidget. A missing status differs by page: the widget
    // continues, while the completion page counts as failure, as does "TRUE", since case matters.
    // For the first addCard completion row, the text "null" as pairing id is read as no id, while
    // T1 is kept.
    const Case cases[] = {
        {Flow::checkout, host + "switch/3dswidget?fdstatus=success", Code::success, {}, {}},
        {Flow::checkout, host + "3dswidget?fdstatus=failure", Code::failure, {}, {}},
        {Flow::checkout, host + "3dswidget?fdstatus=pending", Code::continueVerification, {}, {}},
        {Flow::checkout, host + "3dswidget", Code::continueVerification, {}, {}},
        {Flow::checkout, host + "3dsAuthenticationCompletion.jsp?success=true", Code::continueVerification, {}, {}},
        {Flow::addCard, host + "3dswidget?fdstatus=success", Code::continueVerification, {}, {}},
        {Flow::addCard,
         host + "zbk/3dsAuthenticationCompletion.jsp?success=true&pairingTransactionId=null&transactionId=T1",
         Code::success, std::nullopt, "T1"},
        {Flow::registerAndCheckout,
         host + "3dsAuthenticationCompletion.jsp?success=true&pairingTransactionId=P2&transactionId=T2", Code::success,
         "P2", "T2"},
        {Flow::registerWallet, host + "3dsAuthenticationCompletion.jsp", Code::failure, {}, {}},
        {Flow::registerWallet, host + "3dsAuthenticationCompletion.jsp?success=TRUE", Code::failure, {}, {}},
        // Repeated and valueless parameters: the last value wins, a name
        // without a value drops it.
        {Flow::checkout, host + "3dswidget?fdstatus=failure&fdstatus=success", Code::success, {}, {}},
        {Flow::checkout, host + "3dswidget?fdstatus=success&fdstatus", Code::continueVerification, {}, {}},
        // Escapes are compared as the page writes them, and a fragment
        // sticks to what precedes it.
        {Flow::checkout, host + "3dswidget?fdstatus=succ%65ss", Code::continueVerification, {}, {}},
        {Flow::checkout, host + "3dswidget?fdstatus=success#top", Code::continueVerification, {}, {}},
        {Flow::checkout, host + "3dswidget#x?fdstatus=success", Code::continueVerification, {}, {}},
        {Flow::addCard, host + "3dsAuthenticationCompletion.jsp?success=true&transactionId=T%2B1", Code::success,
         std::nullopt, "T%2B1"},
        {Flow::checkout, host + "null", Code::error, {}, {}},
        {Flow::registerWallet, host + "a/null?x=1", Code::error, {}, {}},
        // Only the wallet's pages over https tell an outcome.
        {Flow::checkout, "https://elsewhere.test/3dswidget?fdstatus=success", Code::continueVerification, {}, {}},
        {Flow::checkout, "http://acs.wallet.test/3dswidget?fdstatus=success", Code::continueVerification, {}, {}},
        {Flow::addCard, "https://elsewhere.test/null", Code::continueVerification, {}, {}},
        {Flow::checkout, "HTTPS://ACS.Wallet.Test/3dswidget?fdstatus=success", Code::success, {}, {}},
    };
    // Each case gets a new handler, so no ids or codes carry over from the page before. The trace
    // names the page when a check fails.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.page);
        const auto handler = handlerFor(each.flow);
        // The code is checked twice, as the return value and in the stored result, because both
        // must agree.
        EXPECT_EQ(handler->process3DSResultFromRedirectedURL(url(each.page)), each.outcome);
        EXPECT_EQ(handler->result()->trqRPD3DSResult, each.outcome);
        EXPECT_EQ(handler->result()->trqRPD3DSFlowType, each.flow);
        EXPECT_EQ(handler->result()->pairingTransactionID, each.pairing);
        EXPECT_EQ(handler->result()->transactionId, each.transaction);
    }
}

TEST_F(HandlerPagesTest, OutcomePagesAreLoggedWithTheirSourceAndStatus) {
    // Three pages are examined but two events are expected: the third has a successful status on a
    // foreign host and must leave no trace in the log.
    handlerFor(TRQRPD3DSFlowType::checkout)
        ->process3DSResultFromRedirectedURL(url("https://acs.wallet.test/3dswidget?fdstatus=success"));
    handlerFor(TRQRPD3DSFlowType::registerWallet)
        ->process3DSResultFromRedirectedURL(url("https://acs.wallet.test/3dsAuthenticationCompletion.jsp?success=no"));
    handlerFor(TRQRPD3DSFlowType::checkout)
        ->process3DSResultFromRedirectedURL(url("https://elsewhere.test/3dswidget?fdstatus=success"));

    ASSERT_EQ(logged.size(), 2u) << "a page elsewhere is not examined";
    EXPECT_EQ(logged[0].event, TRQRPDLoggerEvent::serviceResponse);
    // The source follows the page, Switch for the widget and ZBK for the completion page. The flow
    // type is logged as its number, here 0 for checkout; registerWallet gives 2 and addCard 1.
    EXPECT_EQ(logged[0].information,
              (nlohmann::json{{"status", "success"}, {"Source", "Switch"}, {"FlowType", 0}, {"feature", "3DS"}}));
    // The status is logged as the page wrote it, so "no" appears here and not the failure it leads
    // to.
    EXPECT_EQ(logged[1].information,
              (nlohmann::json{{"status", "no"}, {"Source", "ZBK"}, {"FlowType", 2}, {"feature", "3DS"}}));
}

TEST_F(HandlerPagesTest, TheRequestIsAPlainGetOfTheStepUpURLAfterALoggedStart) {
    // The address must come through unchanged, query included, with no headers added.
    const auto request = handlerFor(TRQRPD3DSFlowType::addCard)->get3DSAuthorizationRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url.absoluteString(), kStepUp);
    EXPECT_EQ(request->method, "GET");
    EXPECT_TRUE(request->headers.empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].event, TRQRPDLoggerEvent::serviceRequest);
    EXPECT_EQ(logged[0].information, (nlohmann::json{{"FlowType", 1}, {"feature", "3DS"}}));

    // Only an https address gives a request. Plain http, a missing scheme, a file address and
    // empty text all give none, and so does an absent address, tested separately because this list
    // holds only strings.
    for (const char* bad : {"http://acs.wallet.test/start", "acs.wallet.test/start", "file:///etc/passwd", ""}) {
        EXPECT_FALSE(TRQRPD3DSVerificationHandler::initWithContainer(nullptr, TRQRPD3DSFlowType::checkout, bad)
                         ->get3DSAuthorizationRequest())
            << bad;
    }
    EXPECT_FALSE(TRQRPD3DSVerificationHandler::initWithContainer(nullptr, TRQRPD3DSFlowType::checkout, std::nullopt)
                     ->get3DSAuthorizationRequest());
}

class HandlerWebViewTest : public uitest::UITest {};

TEST_F(HandlerWebViewTest, TheWebViewFillsTheContainerAndGetsTheViewportScript) {
    const auto container = platform::ui::View::create({0, 0, 320, 480});
    // Unlike the page tests, this one passes a real container, and that is what makes the handler
    // create a web view.
    const auto handler =
        TRQRPD3DSVerificationHandler::initWithContainer(container, TRQRPD3DSFlowType::checkout, kStepUp);
    const auto web = handler->webView();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->superview(), container);
    // Translation of the autoresizing mask is off so that the view's size comes from the four
    // constraints on the container, without others derived from its frame.
    EXPECT_FALSE(web->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(web->navigationDelegate(), handler);
    EXPECT_EQ(container->constraints().size(), 4u);
    const auto& scripts = web->configuration()->userContentController()->userScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].source, kTRQRPD3DSJsScript);
    // The script is injected once the document has loaded, so there is a page for it to work on,
    // and only in the main frame, so embedded frames are left alone.
    EXPECT_EQ(scripts[0].injectionTime, platform::ui::UserScript::InjectionTime::AtDocumentEnd);
    EXPECT_TRUE(scripts[0].forMainFrameOnly);
}

}  // namespace
