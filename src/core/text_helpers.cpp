#include "core/text_helpers.hpp"

#include <algorithm>
#include <cstring>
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

// Length of the run of plain characters at the start of [p, end).
std::size_t PlainRun(const char16_t* p, const char16_t* end) {
  const char16_t* start = p;
#if defined(__SSE2__)
  const __m128i lo = _mm_set1_epi16(31), hi = _mm_set1_epi16(128);
  const __m128i q = _mm_set1_epi16(u'"'), a = _mm_set1_epi16(u'&'), l = _mm_set1_epi16(u'<'),
                g = _mm_set1_epi16(u'>');
  while (end - p >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, lo), _mm_cmplt_epi16(v, hi));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, q), _mm_cmpeq_epi16(v, a)),
                                   _mm_or_si128(_mm_cmpeq_epi16(v, l), _mm_cmpeq_epi16(v, g)));
    int mask = _mm_movemask_epi8(_mm_andnot_si128(special, inRange));
    if (mask != 0xFFFF) return static_cast<std::size_t>(p - start) + __builtin_ctz(~mask) / 2;
    p += 8;
  }
#endif
  while (p < end && Plain(*p)) ++p;
  return static_cast<std::size_t>(p - start);
}

// What a character that is not plain becomes: an entity, a numeric reference, or the
// character itself when the code page cannot represent it (it reads as "?").
const char16_t* NamedEntity(int code) {
  switch (code) {
    case 34:
      return u"&quot;";
    case 38:
      return u"&amp;";
    case 60:
      return u"&lt;";
    case 62:
      return u"&gt;";
    default:
      return nullptr;
  }
}

char16_t* WriteEncoded(char16_t c, char16_t* w) {
  int code = Cp1252Code(c);
  if (const char16_t* e = NamedEntity(code)) {
    while (*e) *w++ = *e++;
    return w;
  }
  if (code < 32 || code > 127) {
    *w++ = u'&';
    *w++ = u'#';
    if (code >= 100) *w++ = static_cast<char16_t>(u'0' + code / 100);
    if (code >= 10) *w++ = static_cast<char16_t>(u'0' + code / 10 % 10);
    *w++ = static_cast<char16_t>(u'0' + code % 10);
    *w++ = u';';
    return w;
  }
  *w++ = c;
  return w;
}

}  // namespace

Text HtmlEncode(TextView in) {
  // The trace a UTF-8 no-break space leaves when read as Windows-1252 becomes a space.
  Text replaced;
  TextView s = in;
  if (in.find(u'\u00C2') != TextView::npos) {
    replaced = ReplaceAll(in, u"\u00C2\u00A0", u" ");
    s = replaced;
  }
  // Each character is replaced on its own, so writing front to back gives what a walk
  // from the last character to the first gives: no entity is ever looked at again.
  const char16_t* p = s.data();
  const char16_t* end = p + s.size();
  Text out(s.size() + s.size() / 8 + 16, u'\0');
  std::size_t w = 0;
  while (p < end) {
    std::size_t run = PlainRun(p, end);
    if (w + run + 6 > out.size()) out.resize((w + run + 6) * 2);
    std::memcpy(out.data() + w, p, run * sizeof(char16_t));
    w += run;
    p += run;
    if (p < end) w = static_cast<std::size_t>(WriteEncoded(*p++, out.data() + w) - out.data());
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
