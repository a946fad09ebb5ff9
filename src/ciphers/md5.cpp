#include "ciphers/md5.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Each step adds the message word and the constant first (they do not wait for the
// previous step), then the round function, written so that what depends only on the
// word computed two steps before is ready early: G as the sum of its two disjoint
// halves, I with the complement of d.
#define VX_STEP_F(a, b, c, d, k, s, i) \
  a += m[k] + kT[i];                   \
  a += d ^ (b & (c ^ d));              \
  a = b + Rotl(a, s)
#define VX_STEP_G(a, b, c, d, k, s, i) \
  a += m[k] + kT[i];                   \
  a += c & ~d;                         \
  a += b & d;                          \
  a = b + Rotl(a, s)
#define VX_STEP_H(a, b, c, d, k, s, i) \
  a += m[k] + kT[i];                   \
  a += b ^ c ^ d;                      \
  a = b + Rotl(a, s)
#define VX_STEP_I(a, b, c, d, k, s, i) \
  a += m[k] + kT[i];                   \
  a += c ^ (b | ~d);                   \
  a = b + Rotl(a, s)

// One 64-byte block of 16 little-endian words, the RFC's four rounds step by step.
[[gnu::always_inline]] inline void Compress(std::uint32_t state[4], const std::uint32_t m[16]) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int r = 0; r < 16; r += 4) {
    VX_STEP_F(a, b, c, d, r + 0, 7, r + 0);
    VX_STEP_F(d, a, b, c, r + 1, 12, r + 1);
    VX_STEP_F(c, d, a, b, r + 2, 17, r + 2);
    VX_STEP_F(b, c, d, a, r + 3, 22, r + 3);
  }
  for (int r = 0; r < 16; r += 4) {
    VX_STEP_G(a, b, c, d, (5 * (16 + r) + 1) % 16, 5, 16 + r);
    VX_STEP_G(d, a, b, c, (5 * (17 + r) + 1) % 16, 9, 17 + r);
    VX_STEP_G(c, d, a, b, (5 * (18 + r) + 1) % 16, 14, 18 + r);
    VX_STEP_G(b, c, d, a, (5 * (19 + r) + 1) % 16, 20, 19 + r);
  }
  for (int r = 0; r < 16; r += 4) {
    VX_STEP_H(a, b, c, d, (3 * (32 + r) + 5) % 16, 4, 32 + r);
    VX_STEP_H(d, a, b, c, (3 * (33 + r) + 5) % 16, 11, 33 + r);
    VX_STEP_H(c, d, a, b, (3 * (34 + r) + 5) % 16, 16, 34 + r);
    VX_STEP_H(b, c, d, a, (3 * (35 + r) + 5) % 16, 23, 35 + r);
  }
  for (int r = 0; r < 16; r += 4) {
    VX_STEP_I(a, b, c, d, (7 * (48 + r)) % 16, 6, 48 + r);
    VX_STEP_I(d, a, b, c, (7 * (49 + r)) % 16, 10, 49 + r);
    VX_STEP_I(c, d, a, b, (7 * (50 + r)) % 16, 15, 50 + r);
    VX_STEP_I(b, c, d, a, (7 * (51 + r)) % 16, 21, 51 + r);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef VX_STEP_F
#undef VX_STEP_G
#undef VX_STEP_H
#undef VX_STEP_I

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
#if defined(__SSE2__)
  // The low bytes of sixteen units at a time: mask, then pack (the words come out in
  // memory order, which on this little-endian machine is the lowest byte first).
  const __m128i low = _mm_set1_epi16(0xFF);
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * i + 8));
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    std::memcpy(m + 4 * i, &bytes, sizeof bytes);
  }
#else
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t(units[4 * i] & 0xFF) | std::uint32_t(units[4 * i + 1] & 0xFF) << 8 |
           std::uint32_t(units[4 * i + 2] & 0xFF) << 16 |
           std::uint32_t(units[4 * i + 3] & 0xFF) << 24;
#endif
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
