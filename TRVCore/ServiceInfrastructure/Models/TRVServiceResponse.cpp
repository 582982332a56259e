/*
 * Turns a decoded reply dictionary into a flag, a stored payload and a list of errors. The flag is
 * settled in two steps whose order matters: "success" is read first, then "result" may raise it.
 * Text values of "success" go through booleanValue(), so a reply may send the flag as a word or a
 * digit string.
 */
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceResponse.h"

#include <cctype>

#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"

namespace {

// The platform's boolean reading of a value: numbers are true unless zero;
// text is true when, after blanks, an optional sign and zeros, it goes on
// with Y, T or a digit 1-9.
bool booleanValue(const nlohmann::json& value) {
    if (!value.is_string()) {
        return platform::json::asBoolean(value).value_or(false);
    }
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    // Examples: " -007" stops at the 7 and is true; "0.5" stops at the point and "false" at the f,
    // so both are false.
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

TRVServiceResponse::TRVServiceResponse(const platform::Bytes& data) { (void)data; }

TRVServiceResponse::TRVServiceResponse(const nlohmann::json& dictionary) {
    // Starting from true is what makes a null "success" count as true.
    success = true;
    if (dictionary.is_object()) {
        responseObject = dictionary;
    }
    const bool isObject = dictionary.is_object();
    const auto successValue = isObject ? dictionary.find("success") : dictionary.end();
    if (!isObject || successValue == dictionary.end()) {
        success = false;
    } else if (!successValue->is_null()) {
        success = booleanValue(*successValue);
    }
    // This can raise the flag but not lower it: "success": false with "result": "OK" ends true,
    // while "result": "failed" leaves the flag as it was.
    if (const auto result = platform::json::string(dictionary, "result");
        result && platform::text::lowercased(*result) == "ok") {
        success = true;
    }
    if (const nlohmann::json* list = platform::json::array(dictionary, "errors")) {
        for (const auto& element : *list) {
            errors.emplace_back(element);
        }
    }
}

nlohmann::json TRVServiceResponse::dictionaryRepresentation() const { return nullptr; }
