// What the checkout tests share: a merchant delegate that records every
// callback (and can answer the request callback at once), and a fixture with
// a fresh screen toolkit over a key host window, the real resource bundle's
// texts, a content host named in the environment configuration and an
// initialized SDK context whose configuration has express checkout on.
// Everything is put back afterwards.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "platform/foundation/Error.h"
#include "tests/support/SandboxFixture.h"

namespace platform {
class Bundle;
}
namespace platform::ui {
class SafariViewController;
class Window;
}  // namespace platform::ui
class TRQCheckout;
class TRQConfiguration;
class TRVLocaleProvider;

namespace trqtest {

class RecordingMerchantDelegate : public TRQMerchantDelegate {
public:
    // When `supply` is set the delegate answers the request callback with
    // its request at once and records the answer; otherwise it keeps the
    // callback. A kept callback holds the checkout, which holds this
    // delegate: a test that keeps one drops it at its end.
    void didGetCheckoutRequest(CheckoutRequestCallback callback) override;
    void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) override { finished.push_back(response); }
    void didReceiveCheckoutError(const platform::Error& error) override { errors.push_back(error); }

    std::function<std::shared_ptr<TRQCheckoutRequest>()> supply;
    int requestsAsked = 0;
    CheckoutRequestCallback callback;
    std::vector<bool> answers;
    std::vector<std::shared_ptr<TRQCheckoutResponse>> finished;
    std::vector<platform::Error> errors;
};

// Hands `url` to `checkout` classified, as the SDK context does, and lets
// the main queue settle.
void deliverReturnURL(TRQCheckout& checkout, const std::string& url);

// The wallet page shown in the SDK window's Safari view, or nothing.
std::shared_ptr<platform::ui::SafariViewController> shownWalletPage();

class CheckoutTest : public testsupport::SandboxTest {
protected:
    static constexpr const char* kMerchantUserId = "merchant-user-7";

    CheckoutTest();
    ~CheckoutTest() override;

public:
    // A request valid for every web checkout type (for the configuration
    // the SDK context holds when it is made).
    static std::shared_ptr<TRQCheckoutRequest> validRequest();

protected:
    // Whether the library's window exists and is key.
    static bool sdkWindowIsKey();

    std::shared_ptr<platform::ui::Window> hostWindow_;
    std::shared_ptr<TRQConfiguration> configuration_;

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::shared_ptr<TRVLocaleProvider> previousProvider_;
};

}  // namespace trqtest
