// The global national-ID rules of the remote configuration ("globalConfig".
// "nationalIDProperties"): the default for every country that gives none.
//
// Thread safety: built on one thread, then only read; reads from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TRQRPDGlobalNationalIDProperties {
public:
    TRQRPDGlobalNationalIDProperties() = default;
    explicit TRQRPDGlobalNationalIDProperties(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDGlobalNationalIDProperties> initWithDictionary(const nlohmann::json& dictionary);

    // Exactly "isNationalIDRequired" (a boolean), "nationalIDRegex" and
    // "nationalIDFormat", null where a field has no value; computed on every
    // call. A country without its own block is built from it.
    nlohmann::json dictionaryRepresentation() const;

    bool isNationalIDRequired = false;
    std::optional<std::string> nationalIDRegex;
    std::optional<std::string> nationalIDFormat;
};
