/*
 * Computes SHA-1 in a single call and SHA-256 piece by piece, both through OpenSSL. A Sha256 is
 * ready once constructed, takes its data through update() in order and ends with one finish(),
 * which does not start the context again.
 */
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "platform/digest.hpp"

namespace varnix::platform {

Sha1Digest sha1(std::string_view data) {
  Sha1Digest out{};
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
  return out;
}

struct Sha256::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr); }
Sha256::~Sha256() = default;

void Sha256::update(std::string_view data) { EVP_DigestUpdate(state_->ctx.get(), data.data(), data.size()); }

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  unsigned n = 0;
  EVP_DigestFinal_ex(state_->ctx.get(), out.data(), &n);
  return out;
}

}  // namespace varnix::platform
