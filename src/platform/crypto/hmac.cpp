#include "platform/crypto/hmac.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace vexlan256::crypto {

namespace {
std::string Hex(const unsigned char* p, std::size_t n) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}
}  // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // HMAC() takes a null data pointer for an empty key or message as an error on some
  // versions; point at a byte instead.
  static const unsigned char kNothing = 0;
  const void* k = key.empty() ? &kNothing : static_cast<const void*>(key.data());
  const unsigned char* m =
      message.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(message.data());
  if (!HMAC(EVP_sha256(), k, static_cast<int>(key.size()), m, message.size(), mac, &size))
    throw std::runtime_error("HMAC-SHA256 failed");
  return Hex(mac, size);
}

std::string Sha256Base64(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  unsigned char out[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(out, digest, static_cast<int>(size));
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string RandomHex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  if (n && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1)
    throw std::runtime_error("no secure random bytes");
  return Hex(bytes.data(), n);
}

}  // namespace vexlan256::crypto
