/*
 * Builds the HTTPS server from test PKI credentials or given ones, and makes clients that trust
 * the test root, so client() cannot verify a server given an unrelated chain.
 */
#include "tests/support/SandboxServer.h"

namespace testsupport {

HttpsSandbox::HttpsSandbox() : HttpsServer(testPKI().serverCredentials()) {}

HttpsSandbox::HttpsSandbox(const sandbox::Credentials& credentials) : HttpsServer(credentials) {}

std::unique_ptr<sandbox::LoopbackClient> HttpsSandbox::client(const std::string& host) const {
    return trustingTestPKI(host, port());
}

std::unique_ptr<sandbox::LoopbackClient> trustingTestPKI(const std::string& host, int port) {
    return std::make_unique<sandbox::LoopbackClient>(testPKI().caPEM(), host, port);
}

}  // namespace testsupport
