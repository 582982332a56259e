/*
 * Certificates are generated once and shared, while each bundle writes into its own temporary
 * folder.
 */
#include "tests/support/TestPKI.h"

namespace testsupport {

const sandbox::PKI& testPKI() {
    static const sandbox::PKI pki = sandbox::PKI::generate();
    return pki;
}

PinnedBundle::PinnedBundle(const std::filesystem::path& bundle) {
    // The target folder already exists, so the contents of the bundle, subfolders included, land
    // directly in it.
    std::filesystem::copy(bundle, directory_.path(), std::filesystem::copy_options::recursive);
}

PinnedBundle& PinnedBundle::pin(std::string_view name, const sandbox::IssuedCertificate& certificate) {
    sandbox::PKI::writeCertificateFile(directory_.path(), name, certificate);
    return *this;
}

}  // namespace testsupport
