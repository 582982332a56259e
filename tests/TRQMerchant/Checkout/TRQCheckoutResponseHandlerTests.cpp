/*
 * Checks how a return URL is sorted into a web result, an app result, an error or no wallet
 * result, and how its parameters are then read. Classification comes first: isFendrelRequest sets
 * the kind, and getResponseParameters yields an empty object until a kind is set. Web results give
 * their query items as they are, while app results and errors carry base64 JSON behind a marker
 * name. Malformed input must end in an empty object, not an exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "platform/foundation/Base64.h"

namespace {

using Kind = TRQCheckoutResponseInfoType;

std::string encoded(const std::string& text) { return platform::base64Encode(text); }

// One URL with the kind and parameters it must give. isWallet is false exactly where the kind is
// None.
struct Case {
    std::string label;
    std::string url;
    bool isWallet;
    Kind kind;
    nlohmann::json parameters;
};

TEST(TRQCheckoutResponseHandlerTest, ClassifiesAndDecodesReturnURLs) {
    // Base64 with "+", "/" and "=" stands raw in the query, as the wallet sends it.
    const std::string app = encoded(R"({"cartId":"c1","note":"?>?>"})");
    // Guards the sample itself: if the encoding held no "+" or "/", the rows using it would no
    // longer show that these characters survive a raw query.
    ASSERT_NE(app.find('+'), std::string::npos);
    ASSERT_NE(app.find('/'), std::string::npos);
    const std::string failure = encoded(R"({"errormessage":"Card declined"})");

    // An fdstatus item makes a web result even after transactionInfo, which then stays undecoded
    // among the parameters. When error and transactionInfo both appear, the app result wins but
    // decodes to nothing, as the leftover error item spoils the base64; "a=1&" in front does the
    // same. A decoded app object gains universallinkInfoType 0, whereas the failed decodings stay
    // empty. Marker names inside a value, or inside a longer name such as lasterror, do not count.
    const std::vector<Case> cases = {
        {"web success with an encoded link",
         "merchant://done?fdstatus=success&checkout_resource_url=https%3A%2F%2Fw.example%2Fc%3Fid%3D1",
         true,
         Kind::WebResult,
         {{"fdstatus", "success"}, {"checkout_resource_url", "https://w.example/c?id=1"}}},
        {"web cancel", "merchant://done?fdstatus=cancel", true, Kind::WebResult, {{"fdstatus", "cancel"}}},
        {"web with an unknown status",
         "merchant://done?fdstatus=pending&x=1",
         true,
         Kind::WebResult,
         {{"fdstatus", "pending"}, {"x", "1"}}},
        {"app result",
         "merchant://done?transactionInfo=" + app,
         true,
         Kind::AppResult,
         {{"cartId", "c1"}, {"note", "?>?>"}, {"universallinkInfoType", 0}}},
        {"app result with broken base64", "merchant://done?transactionInfo=eyJh$$", true, Kind::AppResult,
         nlohmann::json::object()},
        {"app result holding a list", "merchant://done?transactionInfo=" + encoded("[1,2]"), true, Kind::AppResult,
         nlohmann::json::object()},
        {"app result holding a string", "merchant://done?transactionInfo=" + encoded("\"cart\""), true, Kind::AppResult,
         nlohmann::json::object()},
        {"app result that is not JSON", "merchant://done?transactionInfo=" + encoded("cart=1"), true, Kind::AppResult,
         nlohmann::json::object()},
        {"app result without value", "merchant://done?transactionInfo", true, Kind::AppResult,
         nlohmann::json::object()},
        {"app result behind another item", "merchant://done?a=1&transactionInfo=" + app, true, Kind::AppResult,
         nlohmann::json::object()},
        {"error with its message",
         "merchant://done?error=" + failure,
         true,
         Kind::Error,
         {{"errormessage", "Card declined"}}},
        {"error and app result", "merchant://done?error=" + failure + "&transactionInfo=" + app, true, Kind::AppResult,
         nlohmann::json::object()},
        {"web before app",
         "merchant://done?transactionInfo=" + app + "&fdstatus=success",
         true,
         Kind::WebResult,
         {{"transactionInfo", app}, {"fdstatus", "success"}}},
        {"merchant link whose value holds error", "merchant://promo?page=error", false, Kind::None,
         nlohmann::json::object()},
        {"merchant link whose name holds error", "merchant://promo?lasterror=3", false, Kind::None,
         nlohmann::json::object()},
        {"merchant link holding fdstatus in a value", "merchant://promo?ref=fdstatus&next=transactionInfo", false,
         Kind::None, nlohmann::json::object()},
        {"no query", "merchant://home", false, Kind::None, nlohmann::json::object()},
        {"empty query", "merchant://home?", false, Kind::None, nlohmann::json::object()},
        {"no URL at all", "not a url", false, Kind::None, nlohmann::json::object()},
        {"empty text", "", false, Kind::None, nlohmann::json::object()},
    };
    for (const auto& c : cases) {
        TRQCheckoutResponseHandler handler(c.url);
        // Asked before isFendrelRequest on purpose: constructing a handler does not classify the
        // URL, the next call does.
        EXPECT_EQ(handler.checkoutResponseType(), Kind::None) << c.label;
        EXPECT_EQ(handler.isFendrelRequest(), c.isWallet) << c.label;
        EXPECT_EQ(handler.checkoutResponseType(), c.kind) << c.label;
        EXPECT_EQ(handler.getResponseParameters(), c.parameters) << c.label;
        EXPECT_TRUE(handler.getResponseParameters().is_object()) << c.label;
    }
}

// The marker is cut out together with its "=", and everything else in the query stays. So
// a=1&transactionInfo=QUJD&b=2 becomes a=1&QUJD&b=2, which is decodable only when the marker is
// the sole item.
TEST(TRQCheckoutResponseHandlerTest, EncodedTextIsTheQueryWithoutTheMarker) {
    const TRQCheckoutResponseHandler handler("merchant://done?a=1&transactionInfo=QUJD&b=2");
    EXPECT_EQ(handler.getEncodedResponseStringFor("transactionInfo"), "a=1&QUJD&b=2");
    // A marker that the query lacks gives an empty text, not the whole query.
    EXPECT_EQ(handler.getEncodedResponseStringFor("error"), "");
    // Only an item's own name is the marker.
    const TRQCheckoutResponseHandler named("merchant://done?lasterror=x&error=QUJD");
    // The name lasterror also ends in "error=", so a plain text search would cut the wrong item.
    EXPECT_EQ(named.getEncodedResponseStringFor("error"), "lasterror=x&QUJD");
    EXPECT_EQ(TRQCheckoutResponseHandler("not a url").getEncodedResponseStringFor("error"), "");
    EXPECT_FALSE(TRQCheckoutResponseHandler("not a url").responseURL().has_value());
}

// The two decoding methods work without a classified kind, but each looks for its own marker
// alone. The general getter depends on the kind, whether it was set by hand or by
// isFendrelRequest.
TEST(TRQCheckoutResponseHandlerTest, EachKindDecodesOnlyItsOwnMarker) {
    TRQCheckoutResponseHandler handler("merchant://done?error=" + encoded(R"({"errormessage":"x"})"));
    EXPECT_EQ(handler.getResponseParameters(), nlohmann::json::object()) << "kind not classified yet";
    EXPECT_EQ(handler.appCheckoutResponseParameters(), nlohmann::json::object());
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(handler.errorResponseParameters(), (nlohmann::json{{"errormessage", "x"}}));
    handler.setCheckoutResponseType(Kind::Error);
    EXPECT_EQ(handler.getResponseParameters(), (nlohmann::json{{"errormessage", "x"}}));
    EXPECT_EQ(TRQCheckoutResponseHandler::checkCheckoutResponseType(*handler.responseURL()), Kind::Error);

    TRQCheckoutResponseHandler fromURL(platform::URL::fromString("merchant://done?fdstatus=success"));
    EXPECT_TRUE(fromURL.isFendrelRequest());
    EXPECT_EQ(fromURL.getResponseParameters(), (nlohmann::json{{"fdstatus", "success"}}));
    // An absent URL is accepted and behaves like a link that is no wallet result.
    TRQCheckoutResponseHandler none(std::optional<platform::URL>{});
    EXPECT_FALSE(none.isFendrelRequest());
    EXPECT_EQ(none.getResponseParameters(), nlohmann::json::object());
}

}  // namespace
