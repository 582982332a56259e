// The wallet server answering from the shopper's account: sign-in and its
// passcodes, the checkouts' checks, the legal updates, 3-D Secure step-ups
// and registrations, driven with raw sealed requests as the device sends
// them.
#include "sandbox/WalletBrowser.h"
#include "sandbox/WalletServer.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"
#include "tests/support/WalletSeal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using nlohmann::json;
using sandbox::WalletAccount;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;
using sandbox::WalletServer;
using ::testing::HasSubstr;
using testsupport::testPKI;

// Runs a wallet server on the loopback address and talks to it in two ways: client_ sends the
// device's requests, browser_ follows the links of step-up pages. GoogleTest builds a new fixture
// for each test, so account changes, outbox entries and registered cards do not carry over.
class WalletAccountTest : public ::testing::Test {
protected:
    // The status and JSON of the answer to `body`, sealed where the device
    // seals it.
    std::pair<int, json> call(WalletOperation operation, const json& body) {
        // The operation decides whether the body is sealed, so tests pass plain JSON for sealed
        // and unsealed operations alike.
        const std::string raw =
            WalletServer::isSealed(operation) ? testsupport::sealForWallet(body.dump()).dump() : body.dump();
        const auto result = client_->send(WalletServer::method(operation), server_.path(operation),
                                          {{"Content-Type", "application/json"}}, raw);
        EXPECT_TRUE(result) << WalletServer::name(operation);
        // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
        // test goes on to its own expectations. A request that got no answer gives status 0 and
        // null.
        return result ? std::pair{result->status, json::parse(result->body, nullptr, false)} : std::pair{0, json()};
    }
    // The reason code of the answer, "" for a reply.
    std::string reasonOf(WalletOperation operation, const json& body) {
        const auto [status, reply] = call(operation, body);
        // Reads the first error and ignores the status. Looking for "errors" first is required,
        // because reply is const and indexing a const json by a missing key is undefined.
        return reply.contains("errors") ? reply["errors"][0]["reasonCode"].get<std::string>() : std::string();
    }
    json replyOf(WalletOperation operation, const json& body) {
        auto [status, reply] = call(operation, body);
        // A failed expectation does not stop the test, so the reply is printed here, before later
        // lines look for members it may lack.
        EXPECT_EQ(status, 200) << WalletServer::name(operation) << ": " << reply;
        return reply;
    }
    static json signIn(const std::string& email, const std::string& password) {
        return {{"userDetails", {{"email", email}, {"password", password}}}};
    }
    // Adds the card, cart and wallet to the credentials in `more`, replacing members of the same
    // name. It is taken by value, so one credential object can serve several requests. Cases that
    // need another wallet or no card change the result or build their own body.
    static json paying(const std::string& cardId, json more) {
        more["transactionDetails"] = {{"cardId", cardId}, {"cartId", "cart-1"}};
        more["walletId"] = "101";
        return more;
    }
    // Where the pass or fail link of the step-up page at `url` redirects.
    std::string choose(const std::string& url, bool pass) {
        // client_ is already bound to the server's host and port, so the base URL is cut off and
        // the path and query remain. The url must therefore begin with that base.
        const auto page = client_->get(url.substr(server_.baseURL().size()));
        EXPECT_TRUE(page && page->status == 200);
        // The link is computed apart from the page and then looked for in its HTML, so a page
        // offering another link fails the test even when the computed one works.
        const std::string link = WalletServer::stepUpChoiceURL(url, pass);
        EXPECT_THAT(page ? page->body : "", HasSubstr("href=\"" + link + "\""));
        // An open that yields no redirect becomes "", which fails a comparison with an expected
        // address instead of throwing.
        return browser_.open(link).value_or("");
    }

    // Must stay ahead of client_, whose initializer asks for the port. Members are destroyed in
    // reverse order, so the client is gone before the server it talks to.
    WalletServer server_{testPKI().serverCredentials(), testPKI().walletEncryption()};
    std::unique_ptr<sandbox::LoopbackClient> client_ = testsupport::trustingTestPKI("127.0.0.1", server_.port());
    // Trusts the test authorities, as the step-up links it opens are on the server's own base URL.
    sandbox::WalletBrowser browser_{testPKI().caPEM()};
};

TEST_F(WalletAccountTest, SignInTakesTheShoppersAddressOrNumberWithItsPasswordAndNothingElse) {
    const json byMobile = {
        {"userDetails",
         {{"phoneDetails", {{"countryCode", "US+1"}, {"phoneNumber", "(555) 010-1234"}}}, {"password", "Secret#123"}}}};
    const struct {
        const char* name;
        json body;
        const char* reason;  // "" signs in
        // Where the passcode would go and how the reply hides the recipient. "jane.doe" has eight
        // characters: two are shown and six become stars. Of the number just the last two digits,
        // 34, remain.
        const char* method;
        const char* recipient;
    } cases[] = {
        {"e-mail in another case", signIn("Jane.Doe@Example.com", "Secret#123"), "", "EMAIL", "ja******@example.com"},
        {"mobile number as typed", byMobile, "", "SMS", "**34"},
        {"wrong password", signIn("jane.doe@example.com", "secret#123"), "INVALID_CREDENTIALS", "", ""},
        {"someone else", signIn("sam@example.com", "Secret#123"), "INVALID_CREDENTIALS", "", ""},
        {"no user", json::object(), "INVALID_CREDENTIALS", "", ""},
    };
    for (const auto& c : cases) {
        const auto [status, reply] = call(WalletOperation::signIn, c.body);
        // An empty reason marks a sign-in that must succeed. The refused ones end with the
        // continue, since their replies have no stepUp to look at.
        if (*c.reason != '\0') {
            EXPECT_EQ(status, 401) << c.name;
            ASSERT_TRUE(reply.contains("errors")) << c.name << ": " << reply;
            EXPECT_EQ(reply["errors"][0]["reasonCode"], c.reason) << c.name;
            continue;
        }
        ASSERT_EQ(status, 200) << c.name << ": " << reply;
        EXPECT_EQ(reply["stepUp"]["method"], c.method) << c.name;
        EXPECT_EQ(reply["stepUp"]["maskedRecipient"], c.recipient) << c.name;
    }

    // Changes the account on the running server: the next sign-in refuses the old password, takes
    // the new one and announces the new passcode length. The length is text in the account and in
    // the reply.
    server_.updateAccount([](WalletAccount& account) {
        account.passcodeLength = "8";
        account.password = "Other#456";
    });
    EXPECT_EQ(reasonOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123")), "INVALID_CREDENTIALS");
    const json reply = replyOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Other#456"));
    EXPECT_EQ(reply["stepUp"]["length"], "8");
    EXPECT_EQ(reply["legalDoc"], json::array());
    for (const auto& [name, url] : reply["walletServerEndpoints"].items()) {
        // rfind with position 0 can match just at the start, so this is a prefix test. The port is
        // left open because it belongs to the running server.
        EXPECT_EQ(url.get<std::string>().rfind("https://127.0.0.1:", 0), 0u) << name;
    }
    // A test can hand out http endpoints instead, on sign-in and registration.
    server_.updateAccount([](WalletAccount& account) { account.secureEndpoints = false; });
    const json insecure = replyOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Other#456"));
    // The count keeps the loop below from passing on an empty object.
    EXPECT_EQ(insecure["walletServerEndpoints"].size(), 6u);
    for (const auto& [name, url] : insecure["walletServerEndpoints"].items()) {
        EXPECT_EQ(url.get<std::string>().rfind("http://127.0.0.1:", 0), 0u) << name;
    }
    // The same address is given twice in the reply, and both places have to follow the
    // secureEndpoints switch.
    EXPECT_EQ(insecure["stepUp"]["sendOtpUrl"], insecure["walletServerEndpoints"]["sendOtpUrl"]);
}

TEST_F(WalletAccountTest, PasscodesLandInTheOutboxAndEachIsGoodForItsTokenUntilTheTriesRunOut) {
    const std::string token =
        replyOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123"))["secureToken"];
    // A second valid token, used below to show that a code is bound to the token it was sent for
    // and not to the account.
    const std::string other = server_.issueSecureToken();
    // Gives the reason code, so "" means the passcode was accepted.
    const auto verify = [&](const std::string& with, const std::string& code) {
        return reasonOf(WalletOperation::verifyOTP, {{"secureToken", with}, {"otpValue", code}});
    };

    // The reply must not carry the code. Tests read it from the outbox, which stands in for the
    // shopper's mail and messages.
    EXPECT_FALSE(replyOf(WalletOperation::sendOTP, {{"secureToken", token}, {"channel", "EMAIL"}, {"resendOtp", false}})
                     .contains("otp"));
    replyOf(WalletOperation::sendOTP, {{"secureToken", token}, {"channel", "SMS"}, {"resendOtp", true}});
    const auto outbox = server_.outbox();
    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_EQ(outbox[0].channel, "EMAIL");
    EXPECT_EQ(outbox[0].recipient, "jane.doe@example.com");
    EXPECT_FALSE(outbox[0].resend);
    EXPECT_EQ(outbox[1].channel, "SMS");
    // Unlike the masked recipient of a sign-in reply, the outbox has the whole address or number,
    // here as bare digits without the country code.
    EXPECT_EQ(outbox[1].recipient, "5550101234");
    EXPECT_TRUE(outbox[1].resend);
    EXPECT_EQ(outbox[1].code.size(), 6u);
    EXPECT_NE(outbox[0].code, outbox[1].code);

    // Only the code sent last counts, and only with the token it was sent for.
    EXPECT_EQ(verify(token, outbox[0].code), "INVALID_AUTHCODE_LOGIN_2FA");
    EXPECT_EQ(verify(other, outbox[1].code), "INVALID_AUTHCODE_LOGIN_2FA");
    // The right code with the right token works even after the two refusals above, and is used up
    // by it: the same pair is refused on the next line.
    EXPECT_EQ(verify(token, outbox[1].code), "");
    EXPECT_EQ(verify(token, outbox[1].code), "INVALID_AUTHCODE_LOGIN_2FA");

    // Three wrong tries void the code; a new one starts the count again.
    server_.updateAccount([](WalletAccount& account) { account.maxPasscodeTries = 3; });
    // The limit of three is set before this passcode is sent, so the tries below are counted
    // against a new code.
    replyOf(WalletOperation::sendOTP, {{"secureToken", token}, {"channel", "EMAIL"}});
    const std::string code = server_.outbox().back().code;
    EXPECT_EQ(verify(token, "000000"), "INVALID_AUTHCODE_LOGIN_2FA");
    EXPECT_EQ(verify(token, "000001"), "INVALID_AUTHCODE_LOGIN_2FA");
    // The third wrong try has a reason of its own. After it even the right code is refused, with
    // the ordinary reason, because there is no valid code left.
    EXPECT_EQ(verify(token, "000002"), "RPD_AUTHCODE_RETRY_COUNT_EXCEEDED");
    EXPECT_EQ(verify(token, code), "INVALID_AUTHCODE_LOGIN_2FA");
    replyOf(WalletOperation::sendOTP, {{"secureToken", token}, {"channel", "EMAIL"}});
    // One wrong try on the new code gives the ordinary reason. Had the count gone on from three,
    // this would report the retry limit again.
    EXPECT_EQ(verify(token, "000000"), "INVALID_AUTHCODE_LOGIN_2FA");
    // A try is still left after that one miss, so the new code is accepted and the reply lists the
    // wallet's three cards.
    EXPECT_EQ(replyOf(WalletOperation::verifyOTP,
                      {{"secureToken", token}, {"otpValue", *server_.lastPasscode()}})["paymentCardsDetails"]
                  .size(),
              3u);
}

TEST_F(WalletAccountTest, TheCheckoutsCheckTheWalletAndTheCardAndAnswerWithTheTransaction) {
    const std::string token = server_.issueSecureToken();
    const json withToken = {{"secureToken", token}};
    const json withPassword = {{"password", "Secret#123"}};
    // Both checkouts run through the same checks and differ just in the credential. The token is
    // sent again for each request, so a payment must not use it up: the later ones have to fail
    // for their card or wallet, not for the token.
    for (const auto& [operation, credential] : {std::pair{WalletOperation::checkoutWithToken, withToken},
                                                std::pair{WalletOperation::checkoutWithPassword, withPassword}}) {
        SCOPED_TRACE(WalletServer::name(operation));
        const json paid = replyOf(operation, paying("card-2", credential));
        const std::string transaction = paid["transactionId"];
        // The resource address is made from the transaction id, so the two members of the reply
        // must agree.
        EXPECT_EQ(paid["checkoutResourceUrl"], server_.baseURL() + "/wallet/checkout/" + transaction);
        EXPECT_FALSE(paid["stepupPending"]);
        EXPECT_FALSE(paid.contains("stepUpUrl"));

        json elsewhere = paying("card-2", credential);
        elsewhere["walletId"] = "202";
        EXPECT_EQ(reasonOf(operation, elsewhere), "WALLET_NOT_FOUND");
        // Built from the bare credential instead of paying(), so transactionDetails is missing
        // altogether while the wallet id is right. That isolates the missing card as the cause.
        json noCard = credential;
        noCard["walletId"] = "101";
        EXPECT_EQ(reasonOf(operation, noCard), "INVALID_REQUEST");
        // A card that is gone or expired comes back with the wallet's cards.
        for (const auto& [card, reason] : {std::pair{"card-9", "CARD_DELETED"}, std::pair{"card-3", "CARD_EXPIRED"}}) {
            // Uses call() and not reasonOf(), because the status and the cards attached to the
            // error are checked too.
            const auto [status, reply] = call(operation, paying(card, credential));
            EXPECT_EQ(status, 400);
            ASSERT_TRUE(reply.contains("errors")) << reply;
            const json& error = reply["errors"][0];
            EXPECT_EQ(error["reasonCode"], reason);
            ASSERT_EQ(error["additionalData"]["paymentCardData"].size(), 3u);
            // The expired card stays in the list, in third place, although it cannot pay.
            EXPECT_EQ(error["additionalData"]["paymentCardData"][2]["id"], "card-3");
        }
    }
    // A token the server did not issue is refused even though the card and wallet are good.
    EXPECT_EQ(reasonOf(WalletOperation::checkoutWithToken, paying("card-1", {{"secureToken", "ST-forged"}})),
              "INVALID_SECURE_TOKEN");
}

TEST_F(WalletAccountTest, TheCheckoutWithPasswordTakesExactlyOneCredentialAndCountsWrongPins) {
    // Needed before the table runs, as two of its rows send this PIN.
    server_.setRegisteredPin("2468");
    // Each row goes out with the same good card and wallet, so the credentials alone decide the
    // answer. Two right credentials together are refused just as none is.
    const struct {
        const char* name;
        json credentials;
        const char* reason;
    } cases[] = {
        {"password", {{"password", "Secret#123"}}, ""},
        {"PIN", {{"pin", "2468"}}, ""},
        {"wrong password", {{"password", "Secret#12"}}, "INVALID_CREDENTIALS"},
        {"two credentials", {{"password", "Secret#123"}, {"pin", "2468"}}, "INVALID_REQUEST"},
        {"none", json::object(), "INVALID_REQUEST"},
        {"unknown long-lived token", {{"longLivedToken", "LLT-1"}}, "LONG_LIVE_TOKEN_ALREADY_EXPIRED"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonOf(WalletOperation::checkoutWithPassword, paying("card-1", c.credentials)), c.reason) << c.name;
    }

    // Wrong PINs in a row lock the PIN, also for sign-in, until a new one is
    // registered; a right one between resets the count.
    const auto withPin = [&](WalletOperation operation, const char* pin) {
        // The card and wallet go along for signInWithPin as well, so one helper serves both
        // operations. The sign-in further down shows that the PIN alone is enough for it.
        return reasonOf(operation, paying("card-1", {{"pin", pin}}));
    };
    // The count over the next lines: wrong gives 1, right sets it to 0, wrong gives 1, wrong at
    // sign-in gives 2, and the third wrong one in a row locks. Checkout and sign-in share the
    // count. Without the reset the lock would have come one try earlier.
    EXPECT_EQ(withPin(WalletOperation::checkoutWithPassword, "1111"), "INCORRECT_PIN");
    EXPECT_EQ(withPin(WalletOperation::signInWithPin, "2468"), "");
    EXPECT_EQ(withPin(WalletOperation::checkoutWithPassword, "1111"), "INCORRECT_PIN");
    EXPECT_EQ(withPin(WalletOperation::signInWithPin, "1111"), "INCORRECT_PIN");
    EXPECT_EQ(withPin(WalletOperation::checkoutWithPassword, "1111"), "ACCOUNT_LOCKED_BY_PIN");
    // Once locked, the right PIN is refused too and leaves the count at 3.
    EXPECT_EQ(withPin(WalletOperation::signInWithPin, "2468"), "ACCOUNT_LOCKED_BY_PIN");
    EXPECT_EQ(server_.account().wrongPins, 3);
    // Registering takes a secure token and not the old PIN, so a shopper who is locked out can
    // still get a new one.
    replyOf(WalletOperation::registerPin, {{"pin", "1357"}, {"secureToken", server_.issueSecureToken()}});
    EXPECT_EQ(withPin(WalletOperation::checkoutWithPassword, "1357"), "");
    const json signedIn = replyOf(WalletOperation::signInWithPin, {{"pin", "1357"}});
    // A sign-in by PIN still leads to a passcode, sent by SMS here, where the sign-in by e-mail
    // address asks for one by e-mail.
    EXPECT_EQ(signedIn["stepUp"]["method"], "SMS");
    EXPECT_EQ(signedIn["stepUp"]["maskedRecipient"], "**34");
}

TEST_F(WalletAccountTest, NewerLegalVersionsAreListedByEitherCheckAndHoldThePaymentUntilAccepted) {
    server_.setLegalContentVersions("en-us", "tu", "3.1", "3.1");
    for (const bool serverChecks : {false, true}) {
        SCOPED_TRACE(serverChecks ? "the wallet checks" : "the device checks");
        // Puts the accepted terms back to 3.0 on each pass. The first pass ends with 3.1 accepted,
        // and without the reset the second would find nothing to list.
        server_.updateAccount([&](WalletAccount& account) {
            account.serverChecksLegalVersions = serverChecks;
            account.acceptedTermsOfUse = "3.0";
        });
        const json signedIn = replyOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123"));
        // The flag tells the device who compared the versions. The list of documents below has to
        // be the same in both passes.
        EXPECT_EQ(signedIn["agreementVersionData"]["isVersionCheckPerformed"], serverChecks);
        EXPECT_EQ(signedIn["agreementVersionData"]["userAcceptedVersionTNC"], "3.0");
        EXPECT_EQ(signedIn["legalDoc"],
                  json::array({{{"type", "TERMS_CONDITIONS"},
                                {"url", server_.baseURL() + std::string(WalletServer::kLegalNoticePrefix) +
                                            "US/en/TermsAndConditions"}}}));

        // The password is right, yet the reply has no transaction: it has the documents to accept
        // and a secure token. The steps after it depend on that token, first to accept and then to
        // pay.
        const json waiting =
            replyOf(WalletOperation::checkoutWithPassword, paying("card-1", {{"password", "Secret#123"}}));
        EXPECT_FALSE(waiting.contains("transactionId"));
        EXPECT_EQ(waiting["legalDoc"], signedIn["legalDoc"]);
        const std::string token = waiting["secureToken"];
        // A version that is no text accepts nothing.
        replyOf(WalletOperation::updateTnC,
                {{"secureToken", token}, {"acceptedTermsOfUseVersion", nullptr}, {"acceptedPrivacyPolicyVersion", 2}});
        // The update with a null and a number was answered with 200 but left the stored version as
        // it was, so the payment is still held.
        EXPECT_EQ(server_.account().acceptedTermsOfUse, "3.0");
        replyOf(
            WalletOperation::updateTnC,
            {{"secureToken", token}, {"acceptedTermsOfUseVersion", "3.1"}, {"acceptedPrivacyPolicyVersion", "2.1"}});
        // The token from the held checkout pays once the versions are accepted, so the password is
        // not asked for again.
        EXPECT_TRUE(replyOf(WalletOperation::checkoutWithToken, paying("card-1", {{"secureToken", token}}))
                        .contains("transactionId"));
        // A new checkout with the password now goes straight through, with an empty list of
        // documents rather than none.
        const json accepted =
            replyOf(WalletOperation::checkoutWithPassword, paying("card-1", {{"password", "Secret#123"}}));
        EXPECT_TRUE(accepted.contains("transactionId"));
        EXPECT_EQ(accepted["legalDoc"], json::array());
    }
    // "3.10" is newer than "3.9": versions compare without their dots.
    server_.setLegalContentVersions("en-us", "pn", "3.10", "3.10");
    // The terms are accepted at 3.1, their current version, so the privacy policy is the one
    // document left to list.
    server_.setAcceptedLegalVersions("3.1", "3.9");
    const json privacy = replyOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123"))["legalDoc"];
    ASSERT_EQ(privacy.size(), 1u);
    EXPECT_EQ(privacy[0]["type"], "PRIVACY_POLICY");
    // The version look-up fails like any operation.
    server_.setOutcome(WalletOperation::legalContentVersion,
                       WalletOutcome::failure("INTERNAL_FALIURE", "The versions are not available.", nullptr, 500));
    // Fetched with a plain GET, as call() is for operations with a body.
    EXPECT_EQ(client_->get(server_.path(WalletOperation::legalContentVersion))->status, 500);
}

TEST_F(WalletAccountTest, AMarkedCardAsksFor3DSecureWhosePageRedirectsToTheOutcomePageOfItsOperation) {
    const std::string token = server_.issueSecureToken();
    const std::string widget = server_.baseURL() + std::string(WalletServer::kStepUpWidgetPath);
    const std::string completion = server_.baseURL() + std::string(WalletServer::kStepUpCompletionPath);
    // A card is marked by its id when it is already in the wallet, or by its account number when a
    // request brings it. The set needs both, as checkouts send "card-2" and the later requests
    // send the number.
    server_.updateAccount([](WalletAccount& account) { account.stepUpCards = {"card-2", "4000000000003220"}; });

    // The same token and operation with an unmarked card, which shows that the mark causes the
    // step-up and not the checkout itself.
    EXPECT_FALSE(
        replyOf(WalletOperation::checkoutWithToken, paying("card-1", {{"secureToken", token}})).contains("stepUpUrl"));
    const json payment = replyOf(WalletOperation::checkoutWithToken, paying("card-2", {{"secureToken", token}}));
    EXPECT_TRUE(payment["stepupPending"]);
    const std::string url = payment["stepUpUrl"];
    EXPECT_EQ(url.rfind(server_.baseURL() + std::string(WalletServer::kStepUpPath) + "?", 0), 0u) << url;
    // The same page is opened for both choices, so choosing pass must not use up the step-up.
    // Payments for a card in the wallet end on the widget page with a status.
    EXPECT_EQ(choose(url, true), widget + "?fdstatus=success");
    EXPECT_EQ(choose(url, false), widget + "?fdstatus=failure");
    const json byPassword =
        replyOf(WalletOperation::checkoutWithPassword, paying("card-2", {{"password", "Secret#123"}}));
    EXPECT_EQ(choose(byPassword["stepUpUrl"], true), widget + "?fdstatus=success");

    // An added card reports on the completion page, without ids.
    const json card = {{"accountNumber", "4000000000003220"}, {"expiryMonth", "12"}, {"expiryYear", "2099"}};
    const json added = replyOf(WalletOperation::addCard, {{"secureToken", token}, {"paymentCardDetails", card}});
    // Adding a card makes neither a pairing nor a payment, so both ids are the text "null" in the
    // query while success still follows the choice.
    EXPECT_EQ(choose(added["stepUpUrl"], true),
              completion + "?success=true&pairingTransactionId=null&transactionId=null");
    EXPECT_EQ(choose(added["stepUpUrl"], false),
              completion + "?success=false&pairingTransactionId=null&transactionId=null");

    // A register-and-checkout answers with its transaction, or leaves it to
    // the completion page.
    const json registration = {{"userDetails", {{"email", "sam@example.com"}, {"password", "Secret#123"}}},
                               {"paymentCardDetails", card},
                               {"pairingIntegrationModel", {{"userId", "U1"}}},
                               {"transactionDetails", {{"cartId", "cart-1"}}}};
    // By default the reply already has the transaction, so the step-up ends on the widget page as
    // a checkout's does.
    const json withTransaction = replyOf(WalletOperation::registerAndCheckout, registration);
    ASSERT_TRUE(withTransaction.contains("transactionId"));
    EXPECT_EQ(choose(withTransaction["stepUpUrl"], true), widget + "?fdstatus=success");
    // From here the reply leaves the transaction out and the redirect has to deliver it. Inserting
    // a number that is still in the set changes nothing, so the card is marked either way.
    server_.updateAccount([](WalletAccount& account) {
        account.registrationStepUpCarriesTransaction = false;
        account.stepUpCards.insert("4000000000003220");
    });
    const json without = replyOf(WalletOperation::registerAndCheckout, registration);
    EXPECT_FALSE(without.contains("transactionId"));
    EXPECT_FALSE(without.contains("checkoutResourceUrl"));
    const std::string pairing = without["pairingTransactionId"];
    const std::string ending = choose(without["stepUpUrl"], true);
    // The transaction id is not known before the redirect, so the comparison stops after its "TX"
    // prefix. The pairing id is known from the reply and compared in full.
    EXPECT_EQ(ending.rfind(completion + "?success=true&pairingTransactionId=" + pairing + "&transactionId=TX", 0), 0u)
        << ending;
    // Registering without a checkout gives a pairing id but no transaction, so one id is filled in
    // and the other is "null".
    const json wallet = replyOf(WalletOperation::registerWallet, registration);
    EXPECT_EQ(choose(wallet["stepUpUrl"], true),
              completion + "?success=true&pairingTransactionId=" + wallet["pairingTransactionId"].get<std::string>() +
                  "&transactionId=null");

    // The outcome pages load; a step-up the server never made is not found.
    EXPECT_EQ(client_->get(std::string(WalletServer::kStepUpWidgetPath) + "?fdstatus=success")->status, 200);
    EXPECT_EQ(client_->get(std::string(WalletServer::kStepUpCompletionPath) + "?success=true")->status, 200);
    EXPECT_EQ(client_->get(std::string(WalletServer::kStepUpPath) + "?transactionId=TX-none")->status, 404);
    // With an unknown step-up the pass link yields no redirect, and the browser keeps the status
    // that tells why.
    EXPECT_FALSE(browser_.open(server_.baseURL() + std::string(WalletServer::kStepUpPath) + "/pass?stepUpId=SU-none"));
    EXPECT_EQ(browser_.lastStatus(), 404);
}

TEST_F(WalletAccountTest, RegistrationRefusesAnAddressOrNumberThatHasAWalletAndMakesItsShopperTheAccount) {
    const json card = {{"accountNumber", "5105105105105100"}, {"expiryMonth", "01"}, {"expiryYear", "2099"}};
    // Wraps the given user details with one good card, so the user details alone decide whether a
    // registration is refused.
    const auto registering = [&](json user) {
        return json{{"userDetails", std::move(user)}, {"paymentCardDetails", card}};
    };
    for (const WalletOperation operation : {WalletOperation::registerWallet, WalletOperation::registerAndCheckout}) {
        SCOPED_TRACE(WalletServer::name(operation));
        EXPECT_EQ(reasonOf(operation, registering({{"email", "jane.doe@example.com"}})), "INVALID_EMAIL");
        // The new e-mail address passes, so the number is what is refused. "555-010-1234" reduces
        // to the account's 5550101234: punctuation and a missing country code do not make it
        // another number.
        EXPECT_EQ(reasonOf(operation, registering({{"email", "sam@example.com"},
                                                   {"phoneDetails", {{"phoneNumber", "555-010-1234"}}}})),
                  "INVALID_MOBILE");
    }
    // The four refused registrations have left the wallet with its three cards, which the count of
    // four further down builds on.
    EXPECT_EQ(server_.cards().size(), 3u);

    const json registered =
        replyOf(WalletOperation::registerWallet, registering({{"email", "sam@example.com"},
                                                              {"password", "Sam#2468"},
                                                              {"phoneDetails", {{"phoneNumber", "555 020 9876"}}}}));
    // Taken after the registration, whose card is added at the end: back() is the new card and
    // front() one that was there before.
    const auto cards = server_.cards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(registered["paymentCardsDetails"]["id"], cards.back().id);
    EXPECT_TRUE(registered["paymentCardsDetails"]["isPreferred"]);
    EXPECT_EQ(registered["paymentCardsDetails"]["networkDetails"]["code"], "tesmo");
    // There is one preferred card, so the new one takes the mark from the old.
    EXPECT_FALSE(cards.front().preferred);
    // The new shopper replaces the old one, whose address and password now count as unknown.
    EXPECT_EQ(reasonOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123")), "INVALID_CREDENTIALS");
    const json signedIn = replyOf(WalletOperation::signIn, signIn("sam@example.com", "Sam#2468"));
    replyOf(WalletOperation::sendOTP, {{"secureToken", signedIn["secureToken"]}, {"channel", "SMS"}});
    // Digits of the number as registered, "555 020 9876", so passcodes go to the new shopper as
    // well.
    EXPECT_EQ(server_.outbox().back().recipient, "5550209876");
    // The registration's token pays with the registered card.
    EXPECT_TRUE(replyOf(WalletOperation::checkoutWithToken,
                        paying(cards.back().id, {{"secureToken", registered["secureToken"]}}))
                    .contains("transactionId"));
}

TEST_F(WalletAccountTest, PairingAnswersWithOrWithoutAnIdAndScriptedOutcomesGoBeforeTheAccount) {
    const std::string token = server_.issueSecureToken();
    EXPECT_TRUE(replyOf(WalletOperation::authorizePairing, {{"secureToken", token}}).contains("pairingTransactionId"));
    server_.updateAccount([](WalletAccount& account) { account.pairingGivesId = false; });
    // Without an id the reply is still a 200 with an empty object, not an error.
    EXPECT_EQ(replyOf(WalletOperation::authorizePairing, {{"secureToken", token}}), json::object());

    // A scripted failure answers a sign-in the account takes, and a wrong PIN
    // it answers is not counted.
    server_.setRegisteredPin("2468");
    // A queued outcome answers one request. The sign-in after it, with the same body, reaches the
    // account again and succeeds.
    server_.enqueueOutcome(WalletOperation::signIn, WalletOutcome::failure("AUTH_ACCOUNT_LOCKED", "Locked."));
    EXPECT_EQ(reasonOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123")), "AUTH_ACCOUNT_LOCKED");
    EXPECT_EQ(reasonOf(WalletOperation::signIn, signIn("jane.doe@example.com", "Secret#123")), "");
    server_.enqueueOutcome(WalletOperation::signInWithPin, WalletOutcome::failure("INTERNAL_FALIURE", "Down."));
    EXPECT_EQ(reasonOf(WalletOperation::signInWithPin, {{"pin", "1111"}}), "INTERNAL_FALIURE");
    // The scripted answer came before the PIN was compared, so the wrong "1111" leaves the count
    // at 0.
    EXPECT_EQ(server_.account().wrongPins, 0);
    // A scripted step-up goes with any card.
    server_.enqueueOutcome(WalletOperation::checkoutWithToken, WalletOutcome::withStepUp());
    const json stepUp = replyOf(WalletOperation::checkoutWithToken, paying("card-1", {{"secureToken", token}}));
    EXPECT_EQ(choose(stepUp["stepUpUrl"], false),
              server_.baseURL() + std::string(WalletServer::kStepUpWidgetPath) + "?fdstatus=failure");
}

}  // namespace
