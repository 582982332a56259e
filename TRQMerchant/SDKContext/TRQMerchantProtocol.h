// The five entry operations the facade forwards to the SDK context, in the
// order the facade lists them. Each is called by the host app on the main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class TRQFendrelButton;
class TRQMerchantDelegate;
class TRQPaymentMethod;

class TRQMerchantProtocol {
public:
    using AddPaymentMethodCompletion =
        std::function<void(std::shared_ptr<TRQPaymentMethod> paymentMethod, std::optional<platform::Error> error)>;

    virtual ~TRQMerchantProtocol() = default;

    virtual void pairingWithCheckout(bool withCheckout, std::shared_ptr<TRQMerchantDelegate> delegate) = 0;
    virtual std::shared_ptr<TRQFendrelButton> getFendrelButton(std::shared_ptr<TRQMerchantDelegate> delegate) = 0;
    virtual void paymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) = 0;
    virtual bool handleFendrelResponse(const std::optional<platform::URL>& url,
                                       std::shared_ptr<TRQMerchantDelegate> delegate) = 0;
    virtual void addFendrelPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                         AddPaymentMethodCompletion completion) = 0;
};
