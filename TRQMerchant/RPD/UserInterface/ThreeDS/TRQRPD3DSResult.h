// The outcome of one 3-D Secure verification as its caller receives it.
// With no error the verification succeeded (flow types 1 to 3 may carry
// the wallet's pairing and transaction ids); error 10003 means the user
// went back, error 10000 that it failed or did not complete. Callers
// decide by `error` alone.
//
// A plain record; main thread, like the screens that use it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

// Which verification runs, and so which page ends it.
enum class TRQRPD3DSFlowType : std::uint64_t {
    // A checkout (token, password, PIN or long-lived token), or a
    // register-and-checkout whose reply has a transaction id: "3dswidget".
    checkout = 0,
    // Adding a card: "3dsAuthenticationCompletion.jsp", as the next two.
    addCard = 1,
    registerWallet = 2,
    // A register-and-checkout whose reply has no transaction id.
    registerAndCheckout = 3,
};

enum class TRQRPD3DSResultCode : std::uint64_t {
    success = 0,
    failure = 1,
    error = 2,
    // No outcome yet; never reported.
    continueVerification = 3,
};

class TRQRPD3DSResult {
public:
    // A result of flow type 0.
    static std::shared_ptr<TRQRPD3DSResult> init() { return initWith3DSFlowType(TRQRPD3DSFlowType::checkout); }
    static std::shared_ptr<TRQRPD3DSResult> initWith3DSFlowType(TRQRPD3DSFlowType flowType) {
        auto result = std::make_shared<TRQRPD3DSResult>();
        result->trqRPD3DSFlowType = flowType;
        return result;
    }

    TRQRPD3DSResultCode trqRPD3DSResult = TRQRPD3DSResultCode::success;
    TRQRPD3DSFlowType trqRPD3DSFlowType = TRQRPD3DSFlowType::checkout;
    std::optional<std::string> pairingTransactionID;
    std::optional<std::string> transactionId;
    std::optional<platform::Error> error;
};
