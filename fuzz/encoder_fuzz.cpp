// The decoders given texts they did not produce: the keyed encoder, its reordering and
// the string cipher must answer or raise Error, never crash; printable texts round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ciphers/encoder.hpp"
#include "ciphers/string_cipher.hpp"
#include "vexlan256/error.hpp"

using vexlan256::Error;
using vexlan256::Text;
namespace ciphers = vexlan256::ciphers;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VEXLAN256_CIPHER_KEY", "FuzzKeyLetters", 1);  // made up for the fuzzer
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // First byte: key length; then key and text as 16-bit units, or bytes for the
  // hexadecimal decoders (which mostly see hexadecimal digits that way).
  if (size < 1) return 0;
  std::size_t keyLen = data[0] % 32;
  Text key, text;
  for (std::size_t i = 1; i < size; ++i)
    (i <= keyLen ? key : text) += static_cast<char16_t>(data[i]);

  auto attempt = [](auto f) {
    try {
      f();
    } catch (const Error&) {
    }
  };
  attempt([&] {
    Text k = key;
    ciphers::MakeStr(text, k);
  });
  attempt([&] {
    Text k = key;
    ciphers::Decrypt(text, k);
  });
  if (ciphers::ZipInfo(ciphers::SplitInfo(text)) != text) std::abort();
  attempt([&] { ciphers::Unscramble(text); });
  attempt([&] {
    Text p = text;
    ciphers::AssembleConnectionString(key, key, p, text, true);
  });

  // Printable text with a printable key: encoding then decoding gives the text back.
  Text printable, pkey;
  for (char16_t c : text) printable += static_cast<char16_t>(32 + c % 95);
  for (char16_t c : key) pkey += static_cast<char16_t>(32 + c % 95);
  if (!pkey.empty()) {
    Text k1 = pkey, k2 = pkey;
    if (ciphers::Decrypt(ciphers::Encrypt(printable, k1), k2) != printable) std::abort();
  }
  if (!printable.empty() && ciphers::Unscramble(ciphers::Scramble(printable)) != printable)
    std::abort();
  return 0;
}
