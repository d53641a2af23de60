// HTTPS to a provider: the fake behind TLS with a certificate made for the test. Trusted through
// SSL_CERT_FILE the listing works; untrusted, the certificate is refused.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "genai_fixture.hpp"

namespace zelmar::genai_testing {
namespace {

// A self-signed certificate for the address `ip` and its key.
struct TestCertificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

  explicit TestCertificate(const std::string& ip = "127.0.0.1") {
    std::string san = "IP:" + ip;
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(ip.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
  }
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  void write_pem(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
};

class TlsTest : public GenaiTest {
 protected:
  explicit TlsTest(const std::string& certified_ip = "127.0.0.1") : certificate(certified_ip) {}
  TestCertificate certificate;
  FakeProvider tls{std::make_unique<httplib::SSLServer>(certificate.cert, certificate.key)};
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(tls.port()); }
};

TEST_F(TlsTest, TrustedCertificateServes) {
  std::string pem = dir.file("ca.pem");
  certificate.write_pem(pem);
  env.set("SSL_CERT_FILE", pem);
  env.set("OPENAI_BASE_URL", origin() + "/v1");
  tls.script_json(OPENAI_MODELS, {{"data", json::array({{{"id", "gpt-5"}}})}});
  EXPECT_EQ(platform::list_openai_models(std::nullopt, context()),
            std::vector<std::string>{"gpt-5"});
  ASSERT_EQ(tls.requests(OPENAI_MODELS).size(), 1u);
  EXPECT_EQ(tls.requests(OPENAI_MODELS)[0].header("authorization"), "Bearer " + kOpenAIKey);
}

TEST_F(TlsTest, UntrustedCertificateIsRefusedAndNoKeyIsSent) {
  env.set("SSL_CERT_FILE", dir.file("absent.pem"));
  env.set("OPENAI_BASE_URL", origin() + "/v1");
  tls.script_json(OPENAI_MODELS, {{"data", json::array()}});
  try {
    platform::list_openai_models(std::nullopt, context());
    FAIL();
  } catch (const platform::ProviderError& e) {
    EXPECT_EQ(std::string(e.what()), "openai: cannot reach GET " + origin() +
                                         "/v1/models: the server's TLS certificate could not be "
                                         "verified");
  }
  EXPECT_TRUE(tls.requests().empty());
}

// A certificate that the client trusts but that names another address: the host check refuses it.
class TlsOtherHostTest : public TlsTest {
 protected:
  TlsOtherHostTest() : TlsTest("127.0.0.2") {}
};

TEST_F(TlsOtherHostTest, CertificateForAnotherHostIsRefused) {
  std::string pem = dir.file("ca.pem");
  certificate.write_pem(pem);
  env.set("SSL_CERT_FILE", pem);
  env.set("OPENAI_BASE_URL", origin() + "/v1");
  tls.script_json(OPENAI_MODELS, {{"data", json::array()}});
  try {
    platform::list_openai_models(std::nullopt, context());
    FAIL();
  } catch (const platform::ProviderError& e) {
    EXPECT_EQ(std::string(e.what()), "openai: cannot reach GET " + origin() +
                                         "/v1/models: the server's TLS certificate could not be "
                                         "verified");
  }
  EXPECT_TRUE(tls.requests().empty());
}

}  // namespace
}  // namespace zelmar::genai_testing
