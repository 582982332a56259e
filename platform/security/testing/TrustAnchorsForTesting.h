// A test seam: certificates that default trust evaluation accepts as anchors
// beside the system roots, for the whole process, so that tests and the
// sandbox can trust servers of a CA they make at run time. It widens trust,
// so it is not installed with the library: a host adds roots the way the
// system does (SSL_CERT_FILE / SSL_CERT_DIR, read at the first evaluation).
//
// Thread safety: any thread; evaluations already running keep the anchors
// they started with.
#pragma once

#include <vector>

#include "platform/security/Certificate.h"

namespace platform {

class TrustAnchorsForTesting {
public:
    TrustAnchorsForTesting() = delete;

    // Replaces the previous set; null entries are skipped.
    static void setAdditionalSystemAnchors(std::vector<CertificatePtr> anchors);
    static std::vector<CertificatePtr> additionalSystemAnchors();
};

}  // namespace platform
