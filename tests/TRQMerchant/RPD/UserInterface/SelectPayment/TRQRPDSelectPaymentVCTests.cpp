/*
 * Drives the select-payment screen as a shopper would, by tapping rows, buttons and alert actions
 * in a real window, and checks what comes out. Cards come from the SDK context, requests go to
 * scripted services, results reach the recording strategy and navigation reaches the recording
 * coordinator. A test prepares cards and answers first and then opens the screen, because the card
 * check runs when the screen appears. Replies and navigation finish on the main queue, so the
 * tests drain it or wait before they check. The last test swaps in the real coordinator and a
 * local HTTPS page to follow a step-up to its end.
 */
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardCell.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"

namespace ui = platform::ui;

namespace {

using nlohmann::json;
using trqtest::checkoutReply;
using trqtest::FakeRPDServices;
using Cards = TRQRPDSelectPaymentVM::Cards;

// Screen 2 from its storyboard at the root of a navigation controller in a
// key SDK window, over the scripted wallet client; its view model's screens
// go to the recording coordinator.
class TRQRPDSelectPaymentVCTest : public trqtest::SelectPaymentFixture {
protected:
    // Runs after the base fixture has set up the contexts. The storyboards must be registered
    // before open() asks for the scene by name.
    TRQRPDSelectPaymentVCTest() {
        TRQRPDNavigation::registerStoryboards();
        window_ = TRQWindow::create(ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
    }
    // The screen and window go before the base destructor restores the contexts, so the interface
    // is torn down while the test's configuration is still current.
    ~TRQRPDSelectPaymentVCTest() override {
        testsupport::drainMain();
        screen_.reset();
        window_.reset();
    }

    // Each call makes a new view model and screen, so a test can open again with other cards and
    // get a fresh first card check. The view model is set before the screen is shown because
    // appearing already uses it. The final drain lets the appearance work finish, so an alert
    // raised by it can be checked right after the call.
    std::shared_ptr<TRQRPDSelectPaymentVC> open() {
        viewModel_ = makeViewModel(services_);
        screen_ = std::dynamic_pointer_cast<TRQRPDSelectPaymentVC>(
            ui::Storyboard::named("TRQRPDSelectPayment")->instantiateViewController("TRQRPDSelectPaymentVC"));
        // A fatal gtest assertion needs a function returning void, so this records the failure and
        // returns null, on which the caller's ASSERT_TRUE stops the test.
        EXPECT_TRUE(screen_) << "the scene builds the select-payment screen";
        if (!screen_) {
            return nullptr;
        }
        EXPECT_TRUE(screen_->setScreenParameter(viewModel_));
        navigation_ = rpdtest::showInWindow(window_, {screen_});
        testsupport::drainMain();
        return screen_;
    }

    // Express checkout is switched on in both places, the merchant configuration and the feature
    // flags. The fixture leaves the configuration's setting off.
    void enableExpressCheckout() {
        configuration_->setExpressCheckoutEnabled(true);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(true);
    }
    // Searches the whole window, so the screen has to be shown first. The result is null when no
    // view of type T has the identifier.
    template <class T = ui::View>
    std::shared_ptr<T> find(const char* identifier) const {
        return ui::findView<T>(window_, identifier);
    }
    std::shared_ptr<TRQRPDButton> continueButton() const {
        return find<TRQRPDButton>(kTRQRPDAccessibilityIDSelectPaymentContinueButton);
    }
    // Dereferences the screen and its card selector without a check, so call it after a successful
    // open().
    ui::TableView& table() const { return *screen_->cardSelectorVC()->tableView(); }
    // What the list shows for a card of the context's: "<brand> <masked number>".
    static std::string shown(const std::string& id) {
        // For walletCard("c1", "brevant") this gives "brevant 4111111111c1". An unknown id gives a
        // text that matches no row, so the comparison fails with a readable message.
        for (const auto& card : TRQMerchantSDKContext::context().paymentCards().value_or(Cards{})) {
            if (card->cardId == id) {
                return card->networkDetails->name.value_or("") + " " + card->maskedAccountNumber().value_or("");
            }
        }
        return "no card " + id;
    }
    // The card texts the shopper sees in the list, top first.
    std::vector<std::string> visibleCards() const {
        // Rows of other kinds, such as the one for adding a card, are skipped. A collapsed list
        // therefore gives one text, that of the selected card. A card cell without a label shows
        // up as "?" rather than vanishing from the result.
        std::vector<std::string> texts;
        for (const auto& cell : table().visibleCells()) {
            if (const auto card = std::dynamic_pointer_cast<TRQRPDCardCell>(cell)) {
                texts.push_back(card->cardLabel() ? card->cardLabel()->text() : "?");
            }
        }
        return texts;
    }
    // Taps the visible row showing card `id`; false when none does.
    bool tapCard(const std::string& id) {
        // Matches the end of the row's text, where the card id stands. For "brevant 4111111111c1"
        // and id "c1" the comparison starts at 20 - 2 = 18. The length check comes first because
        // the unsigned subtraction would wrap around for a text shorter than the id. On a
        // collapsed list the tap expands it; on an expanded one it selects the card and collapses
        // the list.
        for (const auto& cell : table().visibleCells()) {
            const auto card = std::dynamic_pointer_cast<TRQRPDCardCell>(cell);
            const auto label = card ? card->cardLabel() : nullptr;
            const auto text = label ? label->text() : std::string();
            if (text.size() >= id.size() && text.compare(text.size() - id.size(), id.size(), id) == 0) {
                const auto row = table().indexPathForCell(*cell);
                return row && table().tapRow(*row);
            }
        }
        return false;
    }
    // The add-card row at {2, 0} is reached in the expanded list, so a collapsed list is expanded
    // first by a tap on its single card row.
    bool tapAddCardRow() {
        if (!screen_->cardSelectorVC()->isExpanded()) {
            table().tapRow({0, 0});
        }
        return table().tapRow({2, 0});
    }
    // False when there is no button or the button refuses the tap, as it does while disabled. True
    // means that the tap was delivered, not that a request was sent.
    bool tapContinue() {
        const auto button = continueButton();
        return button && button->tap();
    }
    std::shared_ptr<ui::AlertController> alert() const { return rpdtest::presentedAlert(*screen_); }
    std::string alertTitle() const {
        return alert() && alert()->alertTitle() ? *alert()->alertTitle() : std::string("<none>");
    }
    std::string alertMessage() const {
        return alert() && alert()->message() ? *alert()->message() : std::string("<none>");
    }
    // A list the selector has not set counts as empty.
    std::vector<std::string> ids(const std::shared_ptr<TRQRPDCardSelectorVC::CardList>& list) const {
        return idsOf(list ? *list : Cards{});
    }
    // Gives the most recent checkout request. Before any request it is a null JSON value; indexing
    // that yields null again, so a field comparison fails instead of throwing.
    json sentCheckout() const {
        const auto sent = services_->requests<TRQRPDCheckoutWithTokenRequest>();
        return sent.empty() ? json() : sent.back()->dictionaryRepresentation();
    }
    // Makes cards "n0", "n1" and so on of a brand that the fixture's request does not accept, so
    // they add to the stored count without enabling Continue.
    static Cards manyCards(int count) {
        Cards cards;
        for (int i = 0; i < count; ++i) {
            cards.push_back(walletCard("n" + std::to_string(i), "orlanda"));
        }
        return cards;
    }

    std::shared_ptr<FakeRPDServices> services_ = std::make_shared<FakeRPDServices>();
    std::shared_ptr<TRQRPDSelectPaymentVM> viewModel_;
    std::shared_ptr<TRQWindow> window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<TRQRPDSelectPaymentVC> screen_;
};

// --- Cards and Continue

TEST_F(TRQRPDSelectPaymentVCTest, TheShopperPaysWithTheCardTappedInTheListAndTheReplyReachesTheCheckout) {
    enableExpressCheckout();
    // The four cards cover the sorting rules: c2 is preferred, c1 is plainly accepted, c3 has an
    // accepted brand but is expired, and c4 has a brand the merchant does not take.
    setContextCards({walletCard("c1", "brevant"), walletCard("c2", "tesmo", true),
                     walletCard("c3", "brevant", false, true), walletCard("c4", "orlanda")});
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    ASSERT_TRUE(open());

    EXPECT_EQ(screen_->navigationItem()->title(), viewModel_->navigationTitleText());
    const auto title = find<ui::Label>("Label_SelectPayment_Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), trqtest::kSelectPaymentTitleText);
    for (const char* identifier : {"Label_SelectPayment_Description", "Label_SelectPayment_Checkout_Title",
                                   "Label_SelectPayment_Checkout_Description", "Button_SelectPayment_Info"}) {
        EXPECT_TRUE(find(identifier)) << identifier;
    }
    const auto selector = screen_->cardSelectorVC();
    ASSERT_TRUE(selector);
    EXPECT_EQ(ids(selector->cardList()), (std::vector<std::string>{"c2*", "c1"})) << "the preferred card first";
    EXPECT_EQ(ids(selector->notAcceptedCardList()), (std::vector<std::string>{"c3", "c4"}));
    // Index 1 is c2's place in the context, where the cards keep the order they were set in,
    // although the selector lists c2 first.
    EXPECT_EQ(selector->selectedCard(), TRQMerchantSDKContext::context().paymentCards()->at(1));
    EXPECT_EQ(visibleCards(), std::vector<std::string>{shown("c2")}) << "collapsed on the preferred card";
    ASSERT_TRUE(continueButton());
    EXPECT_TRUE(continueButton()->isEnabled());
    EXPECT_EQ(continueButton()->title(ui::ControlState::Normal), viewModel_->continueButtonText());
    EXPECT_FALSE(alert());

    ASSERT_TRUE(tapCard("c2"));  // expands
    // Two accepted and two refused cards: the expanded list shows both groups.
    EXPECT_EQ(visibleCards().size(), 4u);
    ASSERT_TRUE(tapCard("c1"));
    EXPECT_EQ(visibleCards(), std::vector<std::string>{shown("c1")});
    ASSERT_TRUE(tapContinue());
    // The reply arrives asynchronously, and the checks below read what it left behind. The request
    // must name c1, the card tapped last, and not the preferred c2 that was selected on opening.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }));
    EXPECT_EQ(sentCheckout()["transactionDetails"]["cardId"], "c1");
    EXPECT_EQ(sentCheckout()["secureToken"], "ST-1");
    EXPECT_EQ(strategy_->responses.front()["transactionId"], "TX-1");
    EXPECT_TRUE(strategy_->onMain);
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"c1*", "c2", "c3", "c4"})) << "the paid card is preferred";
}

TEST_F(TRQRPDSelectPaymentVCTest, TapsWhileTheCheckoutRunsChangeNothingAndSendNothing) {
    setContextCards({walletCard("c1", "brevant", true), walletCard("c2", "tesmo")});
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    // Holding the answers keeps the first checkout running while the test taps on. Without it the
    // reply could arrive early and the later taps would meet an idle screen.
    services_->holdAnswers();
    ASSERT_TRUE(open());
    ASSERT_TRUE(tapContinue());
    // The shopper picks another card and taps again while the call runs.
    ASSERT_TRUE(tapCard("c1"));
    // The tap on c1 expanded the list and this one selects c2. The payment already sent must still
    // name c1, and c1 must stay preferred afterwards.
    ASSERT_TRUE(tapCard("c2"));
    // The button still takes the tap, so it is the request count below that proves no second
    // checkout was started.
    ASSERT_TRUE(tapContinue());
    ASSERT_TRUE(tapAddCardRow());
    services_->releaseAnswers();
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }));
    // The condition is never true, so this runs the main loop for the full 100 milliseconds and
    // gives an unwanted second request or response time to appear before the counts are checked.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(services_->requests<TRQRPDCheckoutWithTokenRequest>().size(), 1u) << "one tap, one charge";
    EXPECT_EQ(sentCheckout()["transactionDetails"]["cardId"], "c1");
    EXPECT_EQ(strategy_->responses.size(), 1u);
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"c1*", "c2"})) << "the card paid with is the one preferred";
    EXPECT_TRUE(coordinator_->calls.empty()) << "no add card over a running payment";
}

TEST_F(TRQRPDSelectPaymentVCTest, InAddPaymentMethodModeContinueStoresTheListedCardsAndAuthorizesThePairing) {
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
    // With no merchant request, the accepted card types come from the service context set on the
    // next line. Type 3 admits the orlanda cards, so here it is the brevant card that is refused.
    strategy_->setCheckoutRequest(nullptr);
    TRQRPDServiceContext::context().setMerchantAllowedCards(TRQRPDServiceContext::CardTypes{TRQCardType(3)});
    setContextCards({walletCard("c1", "orlanda"), walletCard("c2", "orlanda", true), walletCard("c3", "brevant")});
    services_->answer<TRQRPDAuthorizePairingRequest>(json{{"pairingTransactionId", "PAIR-1"}});
    ASSERT_TRUE(open());
    ASSERT_TRUE(tapContinue());
    // The second tap comes before the first has been answered and must not send a second pairing
    // request.
    ASSERT_TRUE(tapContinue());
    ASSERT_TRUE(services_->waitUntilAnswered());
    testsupport::drainMain();
    EXPECT_EQ(services_->requests<TRQRPDAuthorizePairingRequest>().size(), 1u);
    EXPECT_TRUE(services_->requests<TRQRPDCheckoutWithTokenRequest>().empty());
    // The context takes over the list as shown: c2 moves to the front as the preferred card, and
    // the refused c3 is dropped.
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"c2*", "c1"})) << "the accepted cards as listed";
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
}

// --- Failures

TEST_F(TRQRPDSelectPaymentVCTest, AFailedCheckoutShowsTheAlertOfItsCodeAndOnlyTokenAlertsLeave) {
    setContextCards({walletCard("c1", "brevant", true)});
    ASSERT_TRUE(open());
    const std::string errorTitle = TRQUtils::localizedStringForKey("trq_rpd_alert_error_title");
    // The code and message are what the server sends. The title, message_shown and leaves are what
    // the shopper should then see and whether closing the alert leaves the screen.
    struct Case {
        const char* code;
        const char* message;
        std::string title;
        std::string message_shown;
        bool leaves;
    };
    // The code picks the title, and the message is the server's own unless it is empty. "DECLINED"
    // with "" therefore shows the general communication failure text. Both token codes share a
    // title and are the two that leave the screen.
    const Case cases[] = {
        {"CARD_EXPIRED", "Card expired", viewModel_->expiredCardAlertTitleText(), "Card expired", false},
        {"DECLINED", "Declined by the issuer", errorTitle, "Declined by the issuer", false},
        {"DECLINED", "", errorTitle, viewModel_->communicationFailureErrorText(), false},
        {"SECURE_TOKEN_USAGE_EXCEED", "Token used up", viewModel_->alertErrorTitle(), "Token used up", true},
        {"INVALID_SECURE_TOKEN", "Token invalid", viewModel_->alertErrorTitle(), "Token invalid", true},
    };
    // All cases use the same open screen, so a case can start only if the previous failure left
    // Continue usable and its alert was closed. The recorded calls are cleared each time, so a
    // "popToRoot" belongs to the current case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.message);
        coordinator_->calls.clear();
        services_->answer<TRQRPDCheckoutWithTokenRequest>(FakeRPDServices::serverError(c.code, c.message));
        ASSERT_TRUE(tapContinue());
        ASSERT_TRUE(testsupport::waitOnMain([&] { return alert() != nullptr; }));
        EXPECT_EQ(alertTitle(), c.title);
        EXPECT_EQ(alertMessage(), c.message_shown);
        const auto actions = rpdtest::alertTitles(*screen_);
        ASSERT_EQ(actions.size(), 1u);
        ASSERT_TRUE(alert()->tapAction(actions.front()));
        testsupport::drainMain();
        EXPECT_FALSE(alert());
        EXPECT_EQ(coordinator_->calls, c.leaves ? std::vector<std::string>{"popToRoot"} : std::vector<std::string>{})
            << "the token alerts' OK returns to the first express screen";
        EXPECT_TRUE(strategy_->responses.empty());
    }
    // Five cases make five requests, one for each tap.
    EXPECT_EQ(services_->requests<TRQRPDCheckoutWithTokenRequest>().size(), std::size(cases))
        << "Continue works again after each failure";
}

// --- The card check

TEST_F(TRQRPDSelectPaymentVCTest, OnlyCardsTheMerchantRefusesDisableContinueAndAlertOnceOnly) {
    // Neither card can be used: c3 has an accepted brand but is expired, even though it is
    // preferred, and c4 has a refused brand.
    setContextCards({walletCard("c3", "brevant", true, true), walletCard("c4", "orlanda")});
    ASSERT_TRUE(open());
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_FALSE(tapContinue());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alertTitle(), viewModel_->noValidCardAlertTitleText());
    EXPECT_EQ(alertMessage(), viewModel_->noValidCardAlertDescriptionText());
    EXPECT_EQ(rpdtest::alertTitles(*screen_),
              (std::vector<std::string>{viewModel_->cancelAlertButtonText(), viewModel_->addCardAlertButtonText()}));
    ASSERT_TRUE(alert()->tapAction(viewModel_->cancelAlertButtonText()));
    EXPECT_TRUE(coordinator_->calls.empty()) << "cancel only closes";

    // Add card comes back, still without an accepted card.
    navigation_->pushViewController(ui::ViewController::create(), false);
    // Pushing an empty controller and popping it makes the screen appear again, which repeats the
    // card check as a return from the add-card screen would. Without animation, a single drain is
    // enough.
    navigation_->popViewController(false);
    testsupport::drainMain();
    EXPECT_EQ(navigation_->topViewController(), screen_);
    EXPECT_FALSE(alert()) << "the alert shows at the first check only";
    EXPECT_FALSE(continueButton()->isEnabled());

    // A card the merchant accepts arrives: the next appearance selects it.
    setContextCards({walletCard("c3", "brevant", false, true), walletCard("c5", "tesmo", true)});
    navigation_->pushViewController(ui::ViewController::create(), false);
    navigation_->popViewController(false);
    testsupport::drainMain();
    EXPECT_TRUE(continueButton()->isEnabled());
    // The selector reads the context again on appearing: the new preferred c5 is listed and
    // selected, while the expired c3 stays out of the accepted cards.
    EXPECT_EQ(ids(screen_->cardSelectorVC()->cardList()), std::vector<std::string>{"c5*"});
    EXPECT_EQ(visibleCards(), std::vector<std::string>{shown("c5")});
}

TEST_F(TRQRPDSelectPaymentVCTest, WithoutCardsTheNoCardAlertsOkOpensAddCardEvenAtTheCardLimit) {
    // The fixture left the context without cards, so the first check raises the no-card alert,
    // which differs from the alert for cards that are all refused.
    ASSERT_TRUE(open());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alertTitle(), viewModel_->noCardAlertTitleText());
    EXPECT_EQ(alertMessage(), viewModel_->noCardAlertDescriptionText());
    ASSERT_TRUE(alert()->tapAction(viewModel_->addCardAlertButtonText()));
    // The recording coordinator writes a showScreen call as "show" and the screen number, so this
    // is a request for screen 9.
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 9"});

    // Twenty cards, none accepted: the alert's OK does not count them.
    coordinator_->calls.clear();
    setContextCards(manyCards(20));
    // Opening again gives a new view model and screen, so the once-only alert can appear a second
    // time. Its add-card action still asks for screen 9 with 20 stored cards, a count at which the
    // add-card row shows the limit alert instead.
    ASSERT_TRUE(open());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alertTitle(), viewModel_->noValidCardAlertTitleText());
    ASSERT_TRUE(alert()->tapAction(viewModel_->addCardAlertButtonText()));
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 9"});
}

TEST_F(TRQRPDSelectPaymentVCTest, TheAddCardRowOpensAddCardUpToTwentyCardsAndShowsTheLimitFrom) {
    // The three counts surround the limit: 19 still opens the add-card screen, while 20 and 21
    // show the limit alert.
    for (const int stored : {19, 20, 21}) {
        SCOPED_TRACE(stored);
        coordinator_->calls.clear();
        // One accepted card is put before stored - 1 refused ones, so 19 means 18 refused cards
        // and c1. The accepted card keeps the card check from raising its own alert, which would
        // hide the one tested here.
        Cards cards = manyCards(stored - 1);
        cards.insert(cards.begin(), walletCard("c1", "brevant", true));
        setContextCards(cards);
        ASSERT_TRUE(open());
        EXPECT_FALSE(alert());
        ASSERT_TRUE(tapAddCardRow());
        testsupport::drainMain();
        if (stored < 20) {
            EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 9"});
            EXPECT_FALSE(alert());
        } else {
            EXPECT_TRUE(coordinator_->calls.empty());
            ASSERT_TRUE(alert());
            EXPECT_EQ(alertTitle(), viewModel_->alertAddCardMaxLimitTitle());
            EXPECT_EQ(alertMessage(), viewModel_->alertAddCardMaxLimitMessage());
        }
    }
}

// --- Express checkout, information, separator, back

TEST_F(TRQRPDSelectPaymentVCTest, TheExpressSectionAndItsSwitchShowOnlyWhenExpressCheckoutIsEnabled) {
    setContextCards({walletCard("c1", "brevant", true)});
    // The feature flag is on in both rounds, so the merchant configuration alone decides whether
    // the section and the list's footer show.
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        configuration_->setExpressCheckoutEnabled(enabled);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(true);
        // A declined checkout ends in an alert, which gives the test something to wait for before
        // it reads the request.
        services_->answer<TRQRPDCheckoutWithTokenRequest>(
            FakeRPDServices::serverError("DECLINED", "Declined by the issuer"));
        ASSERT_TRUE(open());
        const auto section = screen_->expressCheckoutSection();
        ASSERT_TRUE(section);
        EXPECT_EQ(section->isHidden(), !enabled);
        const auto selector = screen_->cardSelectorVC();
        EXPECT_EQ(selector->tableView()->tableHeaderView(), screen_->selectorHeaderView());
        EXPECT_EQ(selector->tableView()->tableFooterView(), enabled ? screen_->selectorFooterView() : nullptr);
        const auto expressSwitch = screen_->switchExpressOption();
        ASSERT_TRUE(expressSwitch);
        EXPECT_EQ(expressSwitch->isOn(), viewModel_->expressPairingToggleState());
        // The switch is turned on in both rounds, even where its section is hidden. The request
        // must still report express checkout as disabled in the first round, which shows that the
        // configuration outweighs the switch there.
        expressSwitch->setOn(true);
        ASSERT_TRUE(tapContinue());
        ASSERT_TRUE(testsupport::waitOnMain([&] { return alert() != nullptr; }));
        EXPECT_EQ(sentCheckout()["expressCheckoutEnabled"], enabled);
        EXPECT_EQ(viewModel_->isSwitchExpressEnabled(), true);
    }
}

TEST_F(TRQRPDSelectPaymentVCTest, TheInfoButtonExplainsExpressCheckoutAndTheCardListHidesTheBottomShadowAtItsEnd) {
    enableExpressCheckout();
    setContextCards({walletCard("c1", "brevant", true), walletCard("c2", "tesmo")});
    ASSERT_TRUE(open());
    const auto info = find<ui::Button>(kTRQRPDAccessibilityIDSelectPaymentInfoButton);
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->tap());
    testsupport::drainMain();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alertTitle(), viewModel_->expressCheckoutInfoAlertTitleText());
    EXPECT_EQ(alertMessage(), viewModel_->expressCheckoutInfoAlertDescriptionText());
    EXPECT_EQ(rpdtest::alertTitles(*screen_), std::vector<std::string>{viewModel_->doneAlertButtonText()});
    ASSERT_TRUE(alert()->tapAction(viewModel_->doneAlertButtonText()));

    const auto bottom = screen_->bottomView();
    ASSERT_TRUE(bottom);
    EXPECT_FALSE(bottom->clipsToBounds());
    // Right after opening, the shadow is visible although the list is collapsed; it first
    // disappears when a selection collapses the list. The offset of -1 draws it upwards, over the
    // edge next to the list.
    EXPECT_DOUBLE_EQ(bottom->layer().shadowOpacity(), 0.2);
    EXPECT_EQ(bottom->layer().shadowOffset().height, -1);
    ASSERT_TRUE(tapCard("c1"));  // expanding shows the shadow
    EXPECT_DOUBLE_EQ(bottom->layer().shadowOpacity(), 0.2);
    ASSERT_TRUE(tapCard("c2"));  // collapsing hides it
    EXPECT_DOUBLE_EQ(bottom->layer().shadowOpacity(), 0);
    // The list is collapsed on c2, so this tap expands it again and brings the shadow back.
    ASSERT_TRUE(tapCard("c2"));
    EXPECT_DOUBLE_EQ(bottom->layer().shadowOpacity(), 0.2);
}

TEST_F(TRQRPDSelectPaymentVCTest, BackLeavesForTheMerchantAppWithAFreshExpressCheckout) {
    setContextCards({walletCard("c1", "brevant", true)});
    ASSERT_TRUE(open());
    const auto& items = screen_->navigationItem()->leftBarButtonItems();
    ASSERT_FALSE(items.empty());
    // The last of the left bar items is the one that goes back.
    ASSERT_TRUE(items.back()->tap());
    testsupport::drainMain();
    // The recording strategy has been replaced on the same checkout controller by a new express
    // one. The recording strategy itself got no response.
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQRPDCheckout>(checkout_->checkoutStrategy()))
        << "the checkout controller is ready for the next express checkout";
    EXPECT_TRUE(coordinator_->calls.empty()) << "no pop: the express screens go with the window";
    EXPECT_TRUE(strategy_->responses.empty());
}

// --- Through the flow coordinator, with 3-D Secure

// Screens 2 and 10 opened by the coordinator over an SDK window; the
// step-up page is on a loopback HTTPS server.
class TRQRPDSelectPaymentFlowTest : public TRQRPDSelectPaymentVCTest {
protected:
    // The test root certificate is added as a system anchor so that the web view accepts the local
    // HTTPS server. The coordinator works on the window the base class made, so find() and the
    // other helpers see its screens too.
    TRQRPDSelectPaymentFlowTest() {
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        server_.get(std::string(sandbox::WalletServer::kStepUpPath),
                    [](const sandbox::Request& /*request*/, sandbox::Response& response) {
                        response.set_content("<html><head></head><body>challenge</body></html>", "text/html");
                    });
        coordinatorOfScreens_->setUpWindow(window_);
    }
    // The anchors apply to the whole process and are removed again for the tests that follow.
    // Draining first lets pending work finish while they are still in place.
    ~TRQRPDSelectPaymentFlowTest() override {
        testsupport::drainMain();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }

    // Read from the window at each call, because recognized checkout installs a new root and a
    // stored pointer would still show the old stack.
    std::shared_ptr<ui::NavigationController> root() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController());
    }

    testsupport::HttpsSandbox server_;
    std::shared_ptr<TRQRPDNavigation> coordinatorOfScreens_ = std::make_shared<TRQRPDNavigation>();
};

TEST_F(TRQRPDSelectPaymentFlowTest, AStepUpOpensTheVerificationScreenWhoseOneResultReachesSelectPayment) {
    setContextCards({walletCard("c1", "brevant", true)});
    const std::string stepUpUrl = server_.baseURL() + std::string(sandbox::WalletServer::kStepUpPath);
    // A pending step-up with a URL makes the checkout continue on the verification screen instead
    // of handing its reply to the strategy.
    services_->answer<TRQRPDCheckoutWithTokenRequest>(
        checkoutReply({{"stepupPending", true}, {"stepUpUrl", stepUpUrl}}));
    auto viewModel = makeViewModel(services_);
    // The real coordinator replaces the recording one, so the screens the view model asks for are
    // opened in the window.
    viewModel->setFlowCoordinator(coordinatorOfScreens_);
    // Screen 4 goes below screen 2, so once the verification screen is pushed the stack holds
    // three controllers.
    coordinatorOfScreens_->showScreen(4, {});
    coordinatorOfScreens_->showScreen(2, viewModel);
    // The test gives up its own reference and later reads the view model back from the screen,
    // which has to keep it alive by then.
    viewModel.reset();
    testsupport::drainMain();
    ASSERT_TRUE(root());
    // The table and tap helpers work on screen_, which open() would otherwise set.
    screen_ = std::dynamic_pointer_cast<TRQRPDSelectPaymentVC>(root()->topViewController());
    ASSERT_TRUE(screen_) << "the coordinator opens the real screen";
    const auto selectPayment = screen_->viewModel();
    ASSERT_TRUE(selectPayment);
    EXPECT_EQ(visibleCards(), std::vector<std::string>{shown("c1")});

    ASSERT_TRUE(tapContinue());
    ASSERT_TRUE(testsupport::waitOnMain(
        [&] { return std::dynamic_pointer_cast<TRQRPD3DSVerificationVC>(root()->topViewController()) != nullptr; }));
    const auto verification = std::dynamic_pointer_cast<TRQRPD3DSVerificationVC>(root()->topViewController());
    const auto threeDS = verification->viewModel();
    ASSERT_TRUE(threeDS);
    EXPECT_EQ(threeDS, selectPayment->obj3DSVerificationVM());
    EXPECT_EQ(threeDS->checkout3DSUrl(), stepUpUrl);
    EXPECT_EQ(threeDS->flowType3DS(), TRQRPD3DSFlowType::checkout);
    EXPECT_EQ(root()->viewControllers().size(), 3u) << "select payment stays under it";
    ASSERT_TRUE(threeDS->obj3DSVerificationHandler());
    const auto web = threeDS->obj3DSVerificationHandler()->webView();
    ASSERT_TRUE(web);
    // Waits until the page has loaded and has a status code, so going back interrupts the
    // challenge and not a page still loading.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !web->isLoading() && web->statusCode(); }));
    EXPECT_TRUE(strategy_->responses.empty()) << "nothing is handed off before the verification ends";

    // The shopper goes back: a failed verification opens recognized checkout.
    const auto& items = verification->navigationItem()->leftBarButtonItems();
    ASSERT_FALSE(items.empty());
    // The result callback is copied before going back, because select payment releases the
    // verification view model with its result. The copy is used below to deliver a second result.
    const auto handle = threeDS->handle3DSResult();
    ASSERT_TRUE(items.back()->tap());
    // The pending mark clears when the result arrives, so the error and the release can be checked
    // after this wait.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !selectPayment->pending3DSVerification(); }));
    ASSERT_TRUE(selectPayment->recognizeCheckout3DSError());
    EXPECT_EQ(selectPayment->recognizeCheckout3DSError()->code(), 10003);
    EXPECT_FALSE(selectPayment->obj3DSVerificationVM()) << "released with its result";
    ASSERT_TRUE(testsupport::waitOnMain([&] {
        return root() && std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutVC>(root()->topViewController());
    })) << "recognized checkout is the new root";

    // A result delivered again past the verification's own guard changes nothing.
    handle(TRQRPD3DSResult::init());
    testsupport::drainMain();
    // Still one controller on the new root. A second result that was acted on would have pushed
    // another screen or handed a response to the strategy.
    EXPECT_EQ(root()->viewControllers().size(), 1u) << "recognized checkout opened once";
    EXPECT_TRUE(strategy_->responses.empty());
}

}  // namespace
