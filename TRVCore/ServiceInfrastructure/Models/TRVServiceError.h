// The failure of one service call: a code (the server's reason code,
// "NETERROR", "INTERNAL_FALIURE" or "INVALID_ARGUMENTS"), where it came from,
// what kind of failure it is and a human-readable message. Plain data: built
// on the thread that reports the failure and handed to the caller by value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The kind of a service failure.
enum class TRVServiceErrorType : std::uint32_t {
    TRVServiceErrorTypeNone = 0,          // not set: a call without a request
    TRVServiceErrorTypeServer = 2,        // the server answered with an error
    TRVServiceErrorTypeConnectivity = 3,  // transport or internal failure
};

inline constexpr const char* kTRVServiceErrorCodeNetwork = "NETERROR";
inline constexpr const char* kTRVServiceErrorCodeInternalFailure = "INTERNAL_FALIURE";
inline constexpr const char* kTRVServiceErrorCodeInvalidArguments = "INVALID_ARGUMENTS";
inline constexpr const char* kTRVServiceErrorMessageInvalidArguments = "Invalid Arguments";

class TRVServiceError {
public:
    TRVServiceError() = default;

    // "code" (a string, or a number as its text), "message" and "type" (an
    // unsigned number) of `dictionary`; the domain and additional data stay
    // empty. Values of other types, and anything when `dictionary` is not an
    // object, are left out.
    explicit TRVServiceError(const nlohmann::json& dictionary);

    TRVServiceErrorType type = TRVServiceErrorType::TRVServiceErrorTypeNone;
    std::optional<std::string> code;
    std::optional<std::string> domain;
    std::optional<std::string> message;
    nlohmann::json additionalData;  // null when absent

    bool operator==(const TRVServiceError&) const = default;
};
