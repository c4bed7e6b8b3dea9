// SHA-1 and SHA-256 through Windows' own BCrypt.
#include <windows.h>
#include <bcrypt.h>

#include "platform/digest.hpp"

namespace varnix::platform {

namespace {

// One algorithm provider per kind, opened on first use and kept.
BCRYPT_ALG_HANDLE provider(const wchar_t* algorithm) {
  // Stays null when the provider cannot be opened; creating a hash from it then fails, which the
  // callers below handle.
  BCRYPT_ALG_HANDLE h = nullptr;
  BCryptOpenAlgorithmProvider(&h, algorithm, nullptr, 0);
  return h;
}

BCRYPT_ALG_HANDLE sha1Provider() {
  // A function-local static is set up once even when threads race here, and a failed open is kept
  // just like a good one.
  static BCRYPT_ALG_HANDLE h = provider(BCRYPT_SHA1_ALGORITHM);
  return h;
}

BCRYPT_ALG_HANDLE sha256Provider() {
  static BCRYPT_ALG_HANDLE h = provider(BCRYPT_SHA256_ALGORITHM);
  return h;
}

void feed(BCRYPT_HASH_HANDLE hash, std::string_view data) {
  while (!data.empty()) {
    // BCrypt takes a 32-bit length, so input goes in pieces of at most 1 GiB: 3 GiB takes three
    // calls.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size(), 1u << 30));
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), piece, 0);
    data.remove_prefix(piece);
  }
}

}  // namespace

Sha1Digest sha1(std::string_view data) {
  Sha1Digest out{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  // Without a hash object the caller gets a digest of zeros, not an error.
  if (BCryptCreateHash(sha1Provider(), &hash, nullptr, 0, nullptr, 0, 0) != 0) return out;
  feed(hash, data);
  BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0);
  BCryptDestroyHash(hash);
  return out;
}

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  BCryptCreateHash(sha256Provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() {
  if (state_->hash) BCryptDestroyHash(state_->hash);
}

void Sha256::update(std::string_view data) {
  if (state_->hash) feed(state_->hash, data);
}

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  if (state_->hash) {
    BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0);
    BCryptDestroyHash(state_->hash);
    // The null handle marks the object as used up: later updates do nothing, a second finish()
    // returns zeros, and the destructor does not destroy the hash twice.
    state_->hash = nullptr;
  }
  return out;
}

}  // namespace varnix::platform
