// A credential answering a challenge. Here only the server-trust kind: using
// it tells the session to accept that trust as it stands.
//
// Immutable once made; may be shared between threads.
#pragma once

#include <memory>
#include <utility>

#include "platform/security/ServerTrust.h"

namespace platform {

class URLCredential {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A credential for `trust`; it answers only the challenge that carried
    // that very trust object.
    static std::shared_ptr<URLCredential> forTrust(ServerTrustPtr trust) {
        return std::make_shared<URLCredential>(ConstructorTag{}, std::move(trust));
    }

    URLCredential(ConstructorTag, ServerTrustPtr trust) : trust_(std::move(trust)) {}
    URLCredential(const URLCredential&) = delete;
    URLCredential& operator=(const URLCredential&) = delete;

    const ServerTrustPtr& serverTrust() const { return trust_; }

private:
    ServerTrustPtr trust_;
};

using URLCredentialPtr = std::shared_ptr<URLCredential>;

}  // namespace platform
