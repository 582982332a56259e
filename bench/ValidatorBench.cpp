// The work the express forms do per keystroke: validate the field as typed
// so far and shape it for display. Each benchmark types a realistic input
// character by character; the time per item is the time per keystroke.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"

namespace {

using Message = TRQRPDFieldValidation::Message;
using Check = std::function<bool(const std::string&, Message&)>;

// Calls the check once for each prefix of the input, from one character up to the whole: "123" is
// checked as "1", "12" and "123". Verdicts are not compared with anything, so the time covers
// rejected prefixes as well as accepted ones.
void BM_TypeAndValidate(benchmark::State& state, const std::string& input, const Check& check) {
    for (auto _ : state) {
        std::string typed;
        for (char character : input) {
            typed.push_back(character);
            // A new message for every keystroke keeps text from an earlier check out of this one;
            // making it is part of the measured time.
            Message message;
            benchmark::DoNotOptimize(check(typed, message));
            benchmark::DoNotOptimize(message);
        }
    }
    // Items are keystrokes: 3 iterations over "12/30" count as 15.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

// Like BM_TypeAndValidate, but each result becomes the text that the next character is added to.
void BM_TypeAndShape(benchmark::State& state, const std::string& input,
                     const std::function<std::string(const std::string&)>& shape) {
    for (auto _ : state) {
        std::string typed;
        for (char character : input) {
            typed.push_back(character);
            // The shaped text replaces the typed text, as in a field that shows its formatted
            // value, so the shaper must accept its own output plus one character.
            typed = shape(typed);
            benchmark::DoNotOptimize(typed);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

// Built before main runs, so the password timing leaves out making the model. "Secret!Pass12" has
// 13 characters: its first 7 prefixes are below the minimum of 8, and the rest lie within 8 to 20.
const auto kPolicy = TRQRPDWalletResponsePasswordPolicyModel::initWithDictionary({{"minPasswordLength", 8},
                                                                                  {"maxPasswordLength", 20},
                                                                                  {"maxRepeatedCharacters", 2},
                                                                                  {"alphaNumericCharRequired", true},
                                                                                  {"specialCharRequired", true}});
// Matches five digits, optionally followed by a hyphen and four more: "94105" matches, "94105-"
// does not, and "94105-1234" does again.
const nlohmann::json kZipPattern = "^[0-9]{5}(-[0-9]{4})?$";
// A JSON value that is null. Its address is not, so zip_null passes a valid pointer to a null
// setting.
const nlohmann::json kConfigurationNull = nullptr;

}  // namespace

// The pattern needs ten digits, so only the last of the ten prefixes can match it.
BENCHMARK_CAPTURE(BM_TypeAndValidate, phone, "5551234567", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidPhoneNumber(text, "^[2-9][0-9]{9}$", false, message);
});
BENCHMARK_CAPTURE(BM_TypeAndValidate, email, "jane.doe@example.com", TRQRPDFieldValidation::isValidEmail);
BENCHMARK_CAPTURE(BM_TypeAndValidate, password, "Secret!Pass12", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidPassword(text, kPolicy, message);
});
BENCHMARK_CAPTURE(BM_TypeAndValidate, first_name, "Jane Marie", TRQRPDFieldValidation::isValidFirstName);
BENCHMARK_CAPTURE(BM_TypeAndValidate, last_name, "Doe-Smith", TRQRPDFieldValidation::isValidLastName);
// The spaces are typed too, which makes 19 keystrokes for 16 digits.
BENCHMARK_CAPTURE(BM_TypeAndValidate, card_number, "4111 1111 1111 1111", TRQRPDFieldValidation::isValidCardNumber);
// This check takes its message by pointer, so a lambda adapts it to the common signature.
BENCHMARK_CAPTURE(BM_TypeAndValidate, expiry, "12/30", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidExpiryDate(text, &message);
});
BENCHMARK_CAPTURE(BM_TypeAndValidate, cvv, "123", TRQRPDFieldValidation::isValidCVV);
BENCHMARK_CAPTURE(BM_TypeAndValidate, zip_pattern, "94105-1234", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidZip(text, &kZipPattern, message);
});
BENCHMARK_CAPTURE(BM_TypeAndValidate, zip_null, "94105", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidZip(text, &kConfigurationNull, message);
});
// The pattern fits only the complete 14-character form; the 13 shorter prefixes do not match it.
BENCHMARK_CAPTURE(BM_TypeAndValidate, national_id, "123.456.789-09", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidNationalID(text, R"(^\d{3}\.\d{3}\.\d{3}-\d{2}$)", message);
});
BENCHMARK_CAPTURE(BM_TypeAndValidate, pin, "1357", TRQRPDFieldValidation::isValidPin);
BENCHMARK_CAPTURE(BM_TypeAndValidate, otp, "123456", [](const std::string& text, Message& message) {
    return TRQRPDFieldValidation::isValidOTP(text, 6, message);
});
// isPhoneInput reports no message, so the one passed in goes unused.
BENCHMARK_CAPTURE(BM_TypeAndValidate, phone_input, "(555)123-4567",
                  [](const std::string& text, Message&) { return TRQRPDFieldValidation::isPhoneInput(text); });

BENCHMARK_CAPTURE(BM_TypeAndShape, format_card_number, "4111111111111111",
                  [](const std::string& text) { return TRQRPDStringUtils::formatCardNumber(text, 16); });
BENCHMARK_CAPTURE(BM_TypeAndShape, expiry_shaping, "1230", TRQRPDStringUtils::expiryDateStringTrimming);
BENCHMARK_CAPTURE(BM_TypeAndShape, cvv_trimming, "1234", TRQRPDStringUtils::CVVStringTrimming);
BENCHMARK_CAPTURE(BM_TypeAndShape, trimmed_text, " Jane Doe ", TRQRPDStringUtils::trimmedText);
// The view refers to the typed text and lasts only for the call; the result is a string of its own
// before that text is overwritten.
BENCHMARK_CAPTURE(BM_TypeAndShape, mobile_digits, "(555) 123-4567", [](const std::string& text) {
    return TRQRPDStringUtils::trimSpecialCharecterForMobile(std::string_view(text));
});

BENCHMARK_MAIN();
