// Keyed digests and random bytes, from OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexlan256::crypto {

// HMAC-SHA256 of `message` under `key`, as 64 lowercase hexadecimal digits.
std::string HmacSha256Hex(std::string_view key, std::string_view message);

// SHA-256 of `data` in base64 (as a Content-Security-Policy hash source wants it).
std::string Sha256Base64(std::string_view data);

// Whether two texts are equal, in a time that depends on their lengths only.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// `n` bytes from the system's secure random source, as 2n lowercase hexadecimal digits.
std::string RandomHex(std::size_t n);

}  // namespace vexlan256::crypto
