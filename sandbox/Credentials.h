// What a TLS server presents: its certificate chain (leaf first, then the
// intermediates) and the leaf's private key, both as PEM text.
#pragma once

#include <string>

namespace sandbox {

struct Credentials {
    std::string certificateChainPEM;
    std::string privateKeyPEM;
};

}  // namespace sandbox
