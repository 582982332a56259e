// The base of every wallet request: a JSON POST by default, with the
// activity indicator, the headers "Content-Type" and "locale", a body sealed
// in the request envelope unless the class answers isSecure() no, and a
// small dictionary for the remote log.
//
// A request's body follows one rule: the request's values for its key list
// in the full form (null where a field has no value), after which each
// operation adds, replaces or removes entries; nested models appear as their
// own dictionaries.
//
// Log dictionaries hold ids, the preferred language, a masked user and the
// feature name; never a password, PIN, passcode, token, card number or
// security code.
//
// Thread safety: a request is built and then read by the service manager on
// the thread that starts the call; it is not synchronised.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRVCore/ServiceInfrastructure/Managers/TRVCRUDOption.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceRequest.h"
#include "platform/foundation/Error.h"

class TRQServiceRequest : public TRVServiceRequest {
public:
    // {"Content-Type": "application/json", "locale": the configured locale's
    // identifier with "-" for "_"}; without a configured locale no "locale".
    std::map<std::string, std::string> requestHeaders() const override;
    // The class's key list; empty in the base.
    virtual std::vector<std::string> getArraysOfKeys() const { return {}; }
    // POST in the base.
    virtual TRVCRUDOption getCRUDOption() const { return TRVCRUDOption::Post; }
    // Whether the network-activity start is posted before the call; yes in
    // the base.
    virtual bool shouldShowIndicator() const { return true; }
    // The envelope of `body`; null with `error` set when it cannot be
    // sealed.
    virtual nlohmann::json encryptPayload(const nlohmann::json& body, std::optional<platform::Error>& error) const;
    // The envelope, or null (no body at all) when sealing failed: the plain
    // body never leaves.
    nlohmann::json secureRequestData(const nlohmann::json& body) const override;
    // The remote-log dictionary; null in the base.
    virtual nlohmann::json logInfo() const { return nullptr; }

protected:
    TRQServiceRequest() = default;

    // {"Content-Type": "application/json"} alone, for the requests that send
    // no "locale".
    static std::map<std::string, std::string> contentTypeOnlyHeaders();
    // `text` escaped as one path component: "/", "?", "#" and "%" cannot
    // leave it.
    static std::string pathComponent(std::string_view text);
    // The last component of a path ("a/b/signin" gives "signin"); nothing
    // for a path without one.
    static std::optional<std::string> lastPathComponent(std::string_view path);
    // A log dictionary of the given entries; absent values leave their key
    // out.
    static nlohmann::json logDictionary(
        std::initializer_list<std::pair<const char*, std::optional<std::string>>> entries);
    // The log dictionary most requests write: the instance and checkout
    // ids, the preferred language and "feature", the last component of
    // relativeURL(); absent values leave their key out.
    nlohmann::json merchantLogInfo(const std::optional<std::string>& merchantAppInstanceId,
                                   const std::optional<std::string>& merchantCheckoutIdentifier,
                                   const std::optional<std::string>& preferredLanguage) const;
    // Masks for logs that never show a whole value: the e-mail's local part
    // is hidden whole when it is too short to keep two characters of it or
    // the mask would leave it unchanged; a phone number of fewer than three
    // characters shows none of them. Absent values mask as empty ones.
    static std::string maskedEmailForLog(const std::optional<std::string>& email);
    static std::string maskedPhoneNumberForLog(const std::optional<std::string>& phoneNumber);
};
