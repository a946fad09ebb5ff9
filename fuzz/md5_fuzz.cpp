// cMD5.md5 against OpenSSL's MD5 of the same message bytes (each code unit's low byte)
// and its lowercase hexadecimal form; any difference is a crash.
#include <openssl/md5.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vexlan256/cmd5.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes a code unit, so that high bytes (dropped by the digest) vary too.
  vexlan256::Text text(size / 2, u'\0');
  std::string bytes(size / 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    bytes[i] = static_cast<char>(data[2 * i]);
  }
  unsigned char digest[MD5_DIGEST_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
#pragma GCC diagnostic pop
  char hex[2 * MD5_DIGEST_LENGTH + 1];
  for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  vexlan256::cMD5 md5;
  vexlan256::Text message = text;
  if (vexlan256::ToUtf8(md5.md5(message)) != hex || message != text) std::abort();
  return 0;
}
