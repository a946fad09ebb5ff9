#include "vexlan256/text.hpp"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text_helpers.hpp"

namespace vexlan256 {

namespace {

// Windows-1252 codes 128..159; 0 marks the five unassigned codes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the run of ASCII units (below 0x80) at the start of [p, end). Most of
// what crosses the UTF-8 edge (markup, names, statements) is ASCII, so the
// conversions copy such runs in bulk.
std::size_t AsciiRun(const char16_t* p, const char16_t* end) {
  const char16_t* start = p;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)), zero = _mm_setzero_si128();
  while (end - p >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero));
    if (mask != 0xFFFF) return static_cast<std::size_t>(p - start) + __builtin_ctz(~mask) / 2;
    p += 8;
  }
#endif
  while (p < end && *p < 0x80) ++p;
  return static_cast<std::size_t>(p - start);
}

std::size_t AsciiRun(const char* p, const char* end) {
  const char* start = p;
#if defined(__SSE2__)
  while (end - p >= 16) {
    int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (mask != 0) return static_cast<std::size_t>(p - start) + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
  return static_cast<std::size_t>(p - start);
}

// Code units below 0x80, one byte each.
void NarrowAscii(const char16_t* p, std::size_t n, char* out) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= n; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(a, b));
  }
#endif
  for (; k < n; ++k) out[k] = static_cast<char>(p[k]);
}

}  // namespace

Text FromUtf8(std::string_view in) {
  Text out;
  out.reserve(in.size());
  std::size_t i = 0;
  const std::size_t n = in.size();
  auto cont = [&](std::size_t k) {
    return k < n && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80;
  };
  while (i < n) {
    if (std::size_t run = AsciiRun(in.data() + i, in.data() + n)) {
      std::size_t w = out.size();
      out.resize(w + run);
      for (std::size_t k = 0; k < run; ++k) out[w + k] = static_cast<unsigned char>(in[i + k]);
      i += run;
      if (i == n) break;
    }
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
    } else if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
      out += static_cast<char16_t>(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
      i += 2;
    } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
      std::uint32_t cp = ((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
      if (cp < 0x800) cp = 0xFFFD;       // overlong
      out += static_cast<char16_t>(cp);  // a lone surrogate comes back as itself
      i += 3;
    } else if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      std::uint32_t cp = ((c & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) |
                         ((in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F);
      if (cp < 0x10000 || cp > 0x10FFFF) {
        out += u'\xFFFD';
      } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
      i += 4;
    } else {
      out += u'\xFFFD';
      ++i;
    }
  }
  return out;
}

std::string ToUtf8(TextView in) {
  std::string out;
  AssignUtf8(out, in);
  return out;
}

void AssignUtf8(std::string& out, TextView in) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (std::size_t run = AsciiRun(in.data() + i, in.data() + in.size())) {
      std::size_t w = out.size();
      out.resize(w + run);
      NarrowAscii(in.data() + i, run, out.data() + w);
      i += run;
      if (i == in.size()) break;
    }
    std::uint32_t cu = in[i];
    if (cu >= 0xD800 && cu < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] < 0xE000) {
      std::uint32_t cp = 0x10000 + ((cu - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (cu >= 0xD800 && cu < 0xE000) {
      AppendUtf8(out, 0xFFFD);  // a lone surrogate has no UTF-8 form; the next unit is kept
    } else {
      AppendUtf8(out, cu);
    }
  }
}

int Cp1252Code(char16_t ch) noexcept {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  if (ch >= 0x0152 && ch <= 0x2122)
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == ch) return 128 + i;
  // The unassigned codes round-trip through their C1 control characters.
  if (ch == 0x81 || ch == 0x8D || ch == 0x8F || ch == 0x90 || ch == 0x9D) return ch;
  return 63;
}

char16_t Cp1252Char(int code) noexcept {
  code &= 0xFF;
  if (code >= 128 && code < 160) {
    char16_t c = kHigh[code - 128];
    return c ? c : static_cast<char16_t>(code);
  }
  return static_cast<char16_t>(code);
}

Text Trim(TextView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return Text(s.substr(b, e - b));
}

namespace {
char16_t LowerChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  if (c == 0x160 || c == 0x152 || c == 0x17D) return static_cast<char16_t>(c + 1);
  if (c == 0x178) return 0xFF;
  return c;
}
char16_t UpperChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  if (c == 0x161 || c == 0x153 || c == 0x17E) return static_cast<char16_t>(c - 1);
  if (c == 0xFF) return 0x178;
  return c;
}
}  // namespace

Text ToLowerAscii(TextView s) {
  Text r(s);
  for (auto& c : r) c = LowerChar(c);
  return r;
}

Text ToUpperAscii(TextView s) {
  Text r(s);
  for (auto& c : r) c = UpperChar(c);
  return r;
}

bool EqualsNoCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

Text ReplaceAll(TextView s, TextView from, TextView to) {
  if (from.empty()) return Text(s);
  Text r;
  r.reserve(s.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = s.find(from, pos);
    if (hit == TextView::npos) break;
    r.append(s.substr(pos, hit - pos));
    r.append(to);
    pos = hit + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

Text FromAscii(std::string_view s) {
  Text r;
  r.reserve(s.size());
  for (unsigned char c : s) r += static_cast<char16_t>(c);
  return r;
}

Text ToText(std::int64_t n) { return FromAscii(std::to_string(n)); }

}  // namespace vexlan256
