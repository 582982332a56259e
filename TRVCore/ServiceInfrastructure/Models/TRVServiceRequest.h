// The description of one service call: its path relative to the base URL,
// its extra headers, its body and, for downloads, the local file to write.
// A base class: each wallet operation's request overrides the hooks it
// needs (path, headers, dictionary, whether and how the body is sealed).
//
// The service manager reads the hooks once, on the thread that starts the
// call; a request is not synchronised and must not change meanwhile.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/URL.h"

class TRVServiceRequest {
public:
    TRVServiceRequest() = default;
    virtual ~TRVServiceRequest() = default;
    TRVServiceRequest(const TRVServiceRequest&) = delete;
    TRVServiceRequest& operator=(const TRVServiceRequest&) = delete;

    // The request's values as a dictionary; nothing (null) in the base.
    virtual nlohmann::json dictionaryRepresentation() const;
    // Nothing (null) in the base; the library does not read it.
    virtual nlohmann::json secureParameter() const;
    // The body to send: the body set with setRequestBody() or, when none
    // is, dictionaryRepresentation(); passed through secureRequestData()
    // when isSecure() answers yes and there is a body. Null: no body.
    virtual nlohmann::json requestBody() const;
    // Seals a body for sending; the base answers it unchanged.
    virtual nlohmann::json secureRequestData(const nlohmann::json& body) const;
    // Yes in the base, whatever setIsSecure() stored; requests that send
    // plain JSON answer no.
    virtual bool isSecure() const;
    // The path relative to the configuration's base URL.
    virtual std::string relativeURL() const;
    // Extra header fields of the call.
    virtual std::map<std::string, std::string> requestHeaders() const;

    void setIsSecure(bool isSecure) { storedIsSecure_ = isSecure; }
    bool storedIsSecure() const { return storedIsSecure_; }
    void setRelativeURL(std::string relativeURL) { relativeURL_ = std::move(relativeURL); }
    void setRequestHeaders(std::map<std::string, std::string> headers) { requestHeaders_ = std::move(headers); }
    // The body set explicitly (null: none).
    void setRequestBody(nlohmann::json body) { requestBody_ = std::move(body); }

    // The local file a download writes to.
    const std::optional<platform::URL>& targetURL() const { return targetURL_; }
    void setTargetURL(std::optional<platform::URL> targetURL) { targetURL_ = std::move(targetURL); }

private:
    bool storedIsSecure_ = false;
    std::string relativeURL_;
    std::optional<platform::URL> targetURL_;
    nlohmann::json requestBody_;
    std::map<std::string, std::string> requestHeaders_;
};

using TRVServiceRequestPtr = std::shared_ptr<TRVServiceRequest>;
