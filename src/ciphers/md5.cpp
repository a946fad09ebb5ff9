#include "ciphers/md5.hpp"

#include <array>
#include <cstdint>

namespace vexlan256::ciphers {

namespace {

constexpr std::array<std::uint32_t, 64> kT = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return z ^ (x & (y ^ z));
}
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return y ^ (z & (x ^ y));
}
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

#define VX_STEP(f, a, b, c, d, k, s, i) a = b + Rotl(a + f(b, c, d) + m[k] + kT[i], s)

// One 64-byte block of 16 little-endian words, the RFC's four rounds step by step.
[[gnu::always_inline]] inline void Compress(std::uint32_t state[4], const std::uint32_t m[16]) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int r = 0; r < 16; r += 4) {
    VX_STEP(F, a, b, c, d, r + 0, 7, r + 0);
    VX_STEP(F, d, a, b, c, r + 1, 12, r + 1);
    VX_STEP(F, c, d, a, b, r + 2, 17, r + 2);
    VX_STEP(F, b, c, d, a, r + 3, 22, r + 3);
  }
  for (int r = 0; r < 16; r += 4) {
    VX_STEP(G, a, b, c, d, (5 * (16 + r) + 1) % 16, 5, 16 + r);
    VX_STEP(G, d, a, b, c, (5 * (17 + r) + 1) % 16, 9, 17 + r);
    VX_STEP(G, c, d, a, b, (5 * (18 + r) + 1) % 16, 14, 18 + r);
    VX_STEP(G, b, c, d, a, (5 * (19 + r) + 1) % 16, 20, 19 + r);
  }
  for (int r = 0; r < 16; r += 4) {
    VX_STEP(H, a, b, c, d, (3 * (32 + r) + 5) % 16, 4, 32 + r);
    VX_STEP(H, d, a, b, c, (3 * (33 + r) + 5) % 16, 11, 33 + r);
    VX_STEP(H, c, d, a, b, (3 * (34 + r) + 5) % 16, 16, 34 + r);
    VX_STEP(H, b, c, d, a, (3 * (35 + r) + 5) % 16, 23, 35 + r);
  }
  for (int r = 0; r < 16; r += 4) {
    VX_STEP(I, a, b, c, d, (7 * (48 + r)) % 16, 6, 48 + r);
    VX_STEP(I, d, a, b, c, (7 * (49 + r)) % 16, 10, 49 + r);
    VX_STEP(I, c, d, a, b, (7 * (50 + r)) % 16, 15, 50 + r);
    VX_STEP(I, b, c, d, a, (7 * (51 + r)) % 16, 21, 51 + r);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef VX_STEP

// Words of a block of bytes, and of 64 code units (their low bytes), lowest byte first.
void Compress(std::uint32_t state[4], const unsigned char* block) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
           std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
  Compress(state, m);
}

void Compress(std::uint32_t state[4], const char16_t* units) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t(units[4 * i] & 0xFF) | std::uint32_t(units[4 * i + 1] & 0xFF) << 8 |
           std::uint32_t(units[4 * i + 2] & 0xFF) << 16 |
           std::uint32_t(units[4 * i + 3] & 0xFF) << 24;
  Compress(state, m);
}

}  // namespace

Text Md5Hex(TextView message) {
  std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const std::size_t n = message.size();
  std::size_t pos = 0;
  for (; pos + 64 <= n; pos += 64) Compress(state, message.data() + pos);
  // Tail: the remaining bytes, 0x80, zeros to 56 mod 64, then the bit length; one
  // block, or two when fewer than 9 bytes are left in the first.
  std::size_t rest = n - pos;
  unsigned char tail[128] = {};
  for (std::size_t i = 0; i < rest; ++i)
    tail[i] = static_cast<unsigned char>(message[pos + i] & 0xFF);
  tail[rest] = 0x80;
  std::size_t tailLen = rest < 56 ? 64 : 128;
  std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  for (std::size_t i = 0; i < 8; ++i)
    tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  Compress(state, tail);
  if (tailLen == 128) Compress(state, tail + 64);

  static constexpr char16_t kHex[] = u"0123456789abcdef";
  Text out;
  out.reserve(32);
  for (std::uint32_t word : state)
    for (int i = 0; i < 4; ++i) {
      unsigned byte = (word >> (8 * i)) & 0xFF;
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  return out;
}

}  // namespace vexlan256::ciphers
