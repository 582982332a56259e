// The settings of one service call: the base URL, retries, the server-trust
// policy and a certificate file to pin after a success. Plain data, built on
// the caller's thread and read once when the service manager is made; not
// synchronised.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "TRVCore/NetworkCommunication/TRVSecurityPolicy.h"

class TRVServiceConfiguration {
public:
    // Every field empty or zero.
    TRVServiceConfiguration() = default;

    // A process-wide configuration made on first use; the library itself
    // builds a configuration for every call instead.
    static std::shared_ptr<TRVServiceConfiguration> sharedInstance();

    std::string baseURL;                                // the HTTP client's base URL
    std::string relativePath;                           // not read by the service manager
    std::map<std::string, std::string> requestHeaders;  // not read by the service manager
    std::int64_t timeoutInterval = 0;                   // not read by the service manager
    std::int64_t retryAttempts = 0;
    std::shared_ptr<TRVSecurityPolicy> securityPolicy;  // null: the platform's own trust evaluation
    // A ".cer" file the client pins after a success when its policy has no
    // pins; empty: none.
    std::string X509CertificatePath;
};

using TRVServiceConfigurationPtr = std::shared_ptr<TRVServiceConfiguration>;
