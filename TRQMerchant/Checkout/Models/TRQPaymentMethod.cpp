/*
 * Creates a stored payment method and writes it to and reads it from a coder. Encoding and
 * decoding must use the same keys, or a field is lost between them. The logo travels as raw image
 * bytes, and its size is not stored but read again from the PNG header on decoding.
 */
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"

#include <array>
#include <cstdint>

#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/FileUtils.h"

namespace {

// The width and height of a PNG's header; zero for anything else.
platform::ui::Size pngSize(const platform::Bytes& data) {
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the header chunk's length and type 8 more, so width and
    // height lie at 16 and 20 and end at byte 24. The size test must come first to keep the reads
    // in bounds.
    if (data.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
        return {};
    }
    const auto bigEndian = [&](std::size_t at) {
        // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more would
        // reach the sign bit of an int. The bytes 00 00 01 2C give 300.
        return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
               (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
    };
    return {static_cast<double>(bigEndian(16)), static_cast<double>(bigEndian(20))};
}

std::optional<platform::Bytes> imageData(const platform::ui::Image& image) {
    // Bytes in memory win over the file, which is read only when there are none.
    if (!image.data().empty()) {
        return image.data();
    }
    if (image.path()) {
        return platform::readFile(*image.path());
    }
    return std::nullopt;
}

}  // namespace

TRQPaymentMethod::TRQPaymentMethod() : TRQPaymentMethod(std::string(kDefaultWalletIdentifier)) {}

TRQPaymentMethod::TRQPaymentMethod(std::optional<std::string> paymentMethodID)
    : paymentMethodID_(std::move(paymentMethodID)) {}

void TRQPaymentMethod::encodeWithCoder(platform::Coder& coder) const {
    coder.encode(kPaymentMethodID, paymentMethodID_);
    coder.encode(kPaymentMethodName, paymentMethodName_);
    // Without a logo the key is not written at all.
    if (paymentMethodLogo_) {
        coder.encode(kPaymentMethodLogo, imageData(*paymentMethodLogo_));
    }
    coder.encode(kPairingTransactionID, pairingTransactionID_);
    coder.encode(kPaymentMethodLastFourDigits, paymentMethodLastFourDigits_);
}

std::shared_ptr<TRQPaymentMethod> TRQPaymentMethod::initWithCoder(const platform::Coder& coder) {
    // The constructor sets the default wallet id, which the decoded id then replaces.
    auto method = std::make_shared<TRQPaymentMethod>();
    method->paymentMethodID_ = coder.decodeString(kPaymentMethodID);
    method->paymentMethodName_ = coder.decodeString(kPaymentMethodName);
    if (auto data = coder.decodeData(kPaymentMethodLogo); data && !data->empty()) {
        // The size must be taken before the bytes are moved into the image. Data that is not PNG
        // still becomes a logo, with size zero.
        const auto size = pngSize(*data);
        method->paymentMethodLogo_ = platform::ui::Image::create(size, 1, {}, std::move(*data));
    }
    method->pairingTransactionID_ = coder.decodeString(kPairingTransactionID);
    method->paymentMethodLastFourDigits_ = coder.decodeString(kPaymentMethodLastFourDigits);
    return method;
}
