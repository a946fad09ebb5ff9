#include "core/text_helpers.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexlan256 {

namespace {

// Characters 32..127 other than " & < > pass through unchanged.
inline bool Plain(char16_t c) {
  return c >= 32 && c <= 127 && c != u'"' && c != u'&' && c != u'<' && c != u'>';
}

// What each Windows-1252 code becomes: an entity or a numeric reference, padded to
// eight code units so that it is copied with one store.
struct Replacement {
  char16_t text[8];
  std::uint8_t length;
};

struct ReplacementTable {
  Replacement byCode[256];
  ReplacementTable() {
    for (int code = 0; code < 256; ++code) {
      Replacement& r = byCode[code];
      std::string t;
      switch (code) {
        case 34:
          t = "&quot;";
          break;
        case 38:
          t = "&amp;";
          break;
        case 60:
          t = "&lt;";
          break;
        case 62:
          t = "&gt;";
          break;
        default:
          if (code < 32 || code > 127)
            t = "&#" + std::to_string(code) + ";";
          else
            t = std::string(1, static_cast<char>(code));
      }
      std::fill(std::begin(r.text), std::end(r.text), u'\0');
      for (std::size_t i = 0; i < t.size(); ++i) r.text[i] = static_cast<char16_t>(t[i]);
      r.length = static_cast<std::uint8_t>(t.size());
    }
  }
};

const ReplacementTable kReplacements;

// Writes the replacement of a character that is not plain; one the code page cannot
// represent reads as "?" and is left alone. `w` has room for eight code units.
inline char16_t* WriteEncoded(char16_t c, char16_t* w) {
  // Latin-1 characters are their own code; only the rest needs the code page table.
  int code = c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? c : Cp1252Code(c);
  if (code == 63 && c != u'?') {
    *w = c;
    return w + 1;
  }
  const Replacement& r = kReplacements.byCode[code];
  std::memcpy(w, r.text, sizeof r.text);
  return w + r.length;
}

// Writes the character at p (not a plain one) and moves past it. The trace a UTF-8
// no-break space leaves when read as Windows-1252 (the codes 194 and 160) becomes one
// space; scanning left to right finds the same pairs as replacing them first would.
inline char16_t* WriteOther(const char16_t*& p, const char16_t* end, char16_t* w) {
  if (*p == u'\u00C2' && p + 1 < end && p[1] == u'\u00A0') {
    p += 2;
    *w++ = u' ';
    return w;
  }
  return WriteEncoded(*p++, w);
}

}  // namespace

Text HtmlEncode(TextView in) {
  TextView s = in;
  // Each character is replaced on its own, so writing front to back gives what a walk
  // from the last character to the first gives: no entity is ever looked at again.
  const char16_t* p = s.data();
  const char16_t* end = p + s.size();
  Text out(s.size() + s.size() / 8 + 64, u'\0');
  std::size_t w = 0;
  auto room = [&] {
    if (out.size() - w < 64) out.resize(out.size() * 2);
  };
#if defined(__SSE2__)
  // Eight code units at a time: a block of plain characters is stored as it is; in a
  // mixed block the plain ones before the first other character are kept.
  const __m128i lo = _mm_set1_epi16(31), hi = _mm_set1_epi16(128);
  const __m128i q = _mm_set1_epi16(u'"'), amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'),
                gt = _mm_set1_epi16(u'>');
  while (end - p >= 8) {
    room();
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, lo), _mm_cmplt_epi16(v, hi));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, q), _mm_cmpeq_epi16(v, amp)),
                                   _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, inRange)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + w), v);
    if (mask == 0xFFFF) {
      w += 8;
      p += 8;
      continue;
    }
    std::size_t plain = static_cast<std::size_t>(__builtin_ctz(~mask)) / 2;
    w += plain;
    p += plain;
    w = static_cast<std::size_t>(WriteOther(p, end, out.data() + w) - out.data());
  }
#endif
  while (p < end) {
    room();
    if (Plain(*p))
      out[w++] = *p++;
    else
      w = static_cast<std::size_t>(WriteOther(p, end, out.data() + w) - out.data());
  }
  out.resize(w);
  return out;
}

Text DigitsOnly(TextView s) {
  Text r;
  for (char16_t c : s)
    if (c >= u'0' && c <= u'9') r += c;
  return r;
}

Text RepeatKey(TextView s, TextView key) {
  Text r(key);
  if (key.empty()) return r;  // callers always pass a key; never loop forever
  while (r.size() <= s.size()) r += key;
  return r;
}

bool HasBit(std::int16_t value, std::int16_t mask) noexcept { return (value & mask) != 0; }

bool IsValidEmail(TextView s) {
  if (s.empty()) return false;
  std::size_t at = s.find(u'@');
  if (at == TextView::npos || at == 0) return false;
  if (s.find(u'.', at + 1) == TextView::npos) return false;
  std::size_t dot = s.rfind(u'.');
  std::size_t after = s.size() - dot - 1;
  return after >= 2 && after <= 3;
}

}  // namespace vexlan256
