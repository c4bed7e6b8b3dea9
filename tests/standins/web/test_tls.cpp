/*
 * Creates a self-signed CA and a server certificate signed by it, and stores them as PEM files.
 * makeTestTLS returns early when all three files exist; otherwise it builds both keys and
 * certificates in memory before it writes anything. Only the server's private key reaches the
 * disk, so the CA can sign nothing more after the call. Failed checks throw, and the unique_ptr
 * owners free the OpenSSL objects on the way out.
 */
#include "web/test_tls.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace varnix::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test TLS: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  check(key != nullptr, "key");
  return key;
}

// The context carries both certificates because some values are computed from them: "hash" needs
// the subject's public key, so the key must be set before this is called.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the extension made here still has to be freed.
  X509_EXTENSION_free(ext);
}

Cert newCert(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey) {
  Cert cert(X509_new(), X509_free);
  check(cert != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starts an hour in the past, so a clock that is slightly behind still accepts the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // A null issuer means self-signed: the certificate names itself as issuer and, below, is signed
  // with its own key.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (!issuer) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's length, hence the test for more than 0.
  check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
  return cert;
}

void writePem(const std::filesystem::path& path, auto&& writer) {
  FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr, "open");
  bool ok = writer(f);
  // fclose is evaluated first, so the file is closed even when the writer failed, and an error
  // that shows only when buffered data is flushed still counts.
  check(std::fclose(f) == 0 && ok, "write");
}

}  // namespace

TestTLS makeTestTLS(const std::filesystem::path& dir) {
  TestTLS tls{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  if (std::filesystem::exists(tls.caFile) && std::filesystem::exists(tls.certFile) &&
      std::filesystem::exists(tls.keyFile)) {
    return tls;
  }
  std::filesystem::create_directories(dir);
  Key caKey = newKey();
  Cert ca = newCert(caKey.get(), "Varnix test CA", 1, nullptr, nullptr);
  Key serverKey = newKey();
  Cert server = newCert(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get());
  writePem(tls.keyFile, [&](FILE* f) { return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1; });
  writePem(tls.certFile, [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; });
  // The CA file is written last: its presence means the set is complete.
  writePem(tls.caFile, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
  return tls;
}

}  // namespace varnix::test
