// The wallet as a payment method of the merchant app: what the merchant
// receives at the end of an add-payment-method flow (or the fixed wallet
// method) and can archive to offer later.
//
// Thread safety: a plain value; one thread at a time may change it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/ui/Image.h"

// Archive keys.
inline constexpr const char* kPaymentMethodID = "paymentMethodID";
inline constexpr const char* kPaymentMethodName = "paymentMethodName";
inline constexpr const char* kPaymentMethodLogo = "paymentMethodLogo";
inline constexpr const char* kPairingTransactionID = "pairingTransactionID";
inline constexpr const char* kPaymentMethodLastFourDigits = "paymentMethodLastFourDigits";

class TRQPaymentMethod : public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQPaymentMethod";

    // Id "101" and nothing else.
    TRQPaymentMethod();
    explicit TRQPaymentMethod(std::optional<std::string> paymentMethodID);

    const std::optional<std::string>& paymentMethodID() const { return paymentMethodID_; }
    void setPaymentMethodID(std::optional<std::string> id) { paymentMethodID_ = std::move(id); }
    const std::optional<std::string>& paymentMethodName() const { return paymentMethodName_; }
    void setPaymentMethodName(std::optional<std::string> name) { paymentMethodName_ = std::move(name); }
    const std::shared_ptr<const platform::ui::Image>& paymentMethodLogo() const { return paymentMethodLogo_; }
    void setPaymentMethodLogo(std::shared_ptr<const platform::ui::Image> logo) { paymentMethodLogo_ = std::move(logo); }
    const std::optional<std::string>& pairingTransactionID() const { return pairingTransactionID_; }
    void setPairingTransactionID(std::optional<std::string> id) { pairingTransactionID_ = std::move(id); }
    const std::optional<std::string>& paymentMethodLastFourDigits() const { return paymentMethodLastFourDigits_; }
    void setPaymentMethodLastFourDigits(std::optional<std::string> digits) {
        paymentMethodLastFourDigits_ = std::move(digits);
    }

    std::string className() const override { return std::string(kClassName); }
    // The five fields under their keys; the logo as its PNG data (its bytes,
    // else its file's), left out when it has none.
    void encodeWithCoder(platform::Coder& coder) const override;
    // Defaults first, then every archived field; the logo is made from the
    // archived data (its size read from a PNG header).
    static std::shared_ptr<TRQPaymentMethod> initWithCoder(const platform::Coder& coder);

private:
    std::optional<std::string> paymentMethodID_;
    std::optional<std::string> paymentMethodName_;
    std::shared_ptr<const platform::ui::Image> paymentMethodLogo_;
    std::optional<std::string> pairingTransactionID_;
    std::optional<std::string> paymentMethodLastFourDigits_;
};
