#include "tests/support/SandboxServer.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace testsupport {

HttpsSandbox::HttpsSandbox() : HttpsServer(testPKI().serverCredentials()) {}

HttpsSandbox::HttpsSandbox(const sandbox::Credentials& credentials) : HttpsServer(credentials) {}

std::unique_ptr<httplib::SSLClient> HttpsSandbox::client(const std::string& host) const {
    return trustingTestPKI(host, port());
}

std::unique_ptr<httplib::SSLClient> trustingTestPKI(const std::string& host, int port) {
    const std::string& pem = testPKI().caPEM();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* root = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    X509_STORE* store = X509_STORE_new();
    const bool added = root != nullptr && store != nullptr && X509_STORE_add_cert(store, root) == 1;
    X509_free(root);
    if (!added) {
        X509_STORE_free(store);
        throw std::runtime_error("cannot load the test PKI's root CA");
    }
    auto client = std::make_unique<httplib::SSLClient>(host, port);
    client->set_ca_cert_store(store);  // the client owns it now
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(5);
    client->set_write_timeout(5);
    return client;
}

}  // namespace testsupport
