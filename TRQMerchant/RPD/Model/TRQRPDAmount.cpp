/*
 * Converts an amount between JSON and its fields, holding the total as a decimal in between. One
 * key table serves both directions: reading the total goes through decimalValue, writing it
 * through numberValue, and a total without a value is left out of the dictionary.
 */
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"

#include <charconv>
#include <cstdint>

namespace {

std::optional<platform::Decimal> decimalValue(const nlohmann::json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    platform::Decimal number = platform::Decimal::notANumber();
    if (value->is_number_integer()) {
        // An unsigned value goes through its text because it can exceed the signed 64-bit range,
        // as 9223372036854775808 does.
        number = value->is_number_unsigned() ? platform::Decimal::fromString(value->dump())
                                             : platform::Decimal::fromInteger(value->get<std::int64_t>());
    } else if (value->is_number_float()) {
        number = platform::Decimal::fromDouble(value->get<double>());
    } else if (value->is_string()) {
        number = platform::Decimal::fromString(value->get<std::string>());
    }
    // A boolean, list or object matches no branch above, so it keeps the initial NaN and gives no
    // total.
    if (number.isNaN()) {
        return std::nullopt;
    }
    return number;
}

// Whole amounts go out as integers, others as the nearest double.
std::optional<nlohmann::json> numberValue(const std::optional<platform::Decimal>& total) {
    if (!total || total->isNaN()) {
        return std::nullopt;
    }
    if (total->decimalPlaces() == 0) {
        const std::string text = total->stringValue();
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
        // The whole text must parse: a whole total beyond the signed 64-bit range fails here and
        // goes out as a double instead.
        if (error == std::errc() && end == text.data() + text.size()) {
            return nlohmann::json(integer);
        }
    }
    return nlohmann::json(total->doubleValue());
}

}  // namespace

using Amount = TRQRPDAmount;

const TRQRPDKeyTable<Amount>& TRQRPDAmount::keyTable() {
    static const TRQRPDKeyTable<Amount> table{
        trqrpdmodel::text<Amount>("currency", &Amount::currency),
        {"total", [](Amount& amount, const nlohmann::json* value) { amount.total = decimalValue(value); },
         [](const Amount& amount) { return numberValue(amount.total); }},
    };
    return table;
}

std::shared_ptr<Amount> TRQRPDAmount::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<Amount>(dictionary);
}

nlohmann::json TRQRPDAmount::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}
