// The HTTPS sandbox server as tests use it: started in-process on a free
// port of 127.0.0.1, presenting the test PKI's server chain, plus loopback
// clients that trust only the test PKI's root CA.
#pragma once

#include "sandbox/HttpsServer.h"
#include "sandbox/LoopbackClient.h"
#include "tests/support/TestPKI.h"

#include <memory>
#include <string>

namespace testsupport {

class HttpsSandbox : public sandbox::HttpsServer {
public:
    // Serves testPKI().serverCredentials().
    HttpsSandbox();
    explicit HttpsSandbox(const sandbox::Credentials& credentials);

    // A client of this server for `host` ("127.0.0.1" or "localhost").
    std::unique_ptr<sandbox::LoopbackClient> client(const std::string& host = "127.0.0.1") const;
};

// A client for host:port that verifies the server's chain and name against
// the test PKI's root CA alone.
std::unique_ptr<sandbox::LoopbackClient> trustingTestPKI(const std::string& host, int port);

}  // namespace testsupport
