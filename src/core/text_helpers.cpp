#include "core/text_helpers.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexlan256 {

Text SqlQuote(TextView s) {
  Text out;
  out.reserve(s.size());
  AppendSqlQuoted(out, s);
  return out;
}

void AppendSqlQuoted(Text& out, TextView s) {
  for (std::size_t at = 0;;) {
    const std::size_t quote = s.find(u'\'', at);
    out.append(s.substr(at, quote == TextView::npos ? TextView::npos : quote + 1 - at));
    if (quote == TextView::npos) return;
    out += u'\'';
    at = quote + 1;
  }
}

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
// The code page's codes of U+0152..U+2122, where its characters above U+00FF lie,
// read once from Cp1252Code.
struct HighCodes {
  static constexpr char16_t kFirst = 0x0152, kLast = 0x2122;
  std::uint8_t code[kLast - kFirst + 1];
  HighCodes() {
    for (int c = kFirst; c <= kLast; ++c)
      code[c - kFirst] = static_cast<std::uint8_t>(Cp1252Code(static_cast<char16_t>(c)));
  }
  int operator()(char16_t c) const {
    if (c >= kFirst && c <= kLast) return code[c - kFirst];
    return Cp1252Code(c);
  }
};

const HighCodes kHighCodes;

inline char16_t* WriteEncoded(char16_t c, char16_t* w) {
  // Latin-1 characters are their own code; only the rest needs the code page table.
  int code = c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? c : kHighCodes(c);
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

// What each character below 256 becomes, padded to eight code units; built from
// WriteEncoded so that the two can never disagree.
struct CharTable {
  char16_t text[256][8];
  std::uint8_t length[256];
  CharTable() {
    for (int c = 0; c < 256; ++c) {
      char16_t buf[8] = {};
      char16_t* e = WriteEncoded(static_cast<char16_t>(c), buf);
      std::memcpy(text[c], buf, sizeof buf);
      length[c] = static_cast<std::uint8_t>(e - buf);
    }
  }
};

const CharTable kCharTable;

#if defined(__SSE2__)
// Sixteen code units as sixteen bytes, each unit above 255 (or above 32767, read as
// negative) saturated to a byte that is not plain either (255 or 0); then whether each
// byte is plain: 32..127 but for the four characters that have entities.
inline unsigned NotPlainMask16(const char16_t* p) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  const __m128i bytes = _mm_packus_epi16(a, b);
  const __m128i inRange = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(31));  // 32..127, signed
  // " (0x22) and & (0x26) differ in one bit; so do < (0x3C) and > (0x3E).
  const __m128i quoteAmp =
      _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(~0x04)), _mm_set1_epi8(0x22));
  const __m128i angles =
      _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(~0x02)), _mm_set1_epi8(0x3C));
  const __m128i plain = _mm_andnot_si128(_mm_or_si128(quoteAmp, angles), inRange);
  return static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
}

inline std::uint32_t NotPlainMask32(const char16_t* p) {
  return NotPlainMask16(p) | (NotPlainMask16(p + 16) << 16);
}
#else
inline std::uint32_t NotPlainMask32(const char16_t* p) {
  std::uint32_t m = 0;
  for (int i = 0; i < 32; ++i)
    if (!Plain(p[i])) m |= std::uint32_t{1} << i;
  return m;
}
#endif

// A growing buffer of code units whose contents need no initialising.
struct Scratch {
  std::unique_ptr<char16_t[]> data;
  std::size_t capacity = 0;
  // At least n units, the first `keep` of them preserved.
  void Reserve(std::size_t n, std::size_t keep) {
    if (n <= capacity) return;
    std::unique_ptr<char16_t[]> bigger(new char16_t[n]);
    if (keep) std::memcpy(bigger.get(), data.get(), keep * sizeof(char16_t));
    data = std::move(bigger);
    capacity = n;
  }
  // A thread keeps no more than 8 MB between calls.
  void Trim() {
    if (capacity > (std::size_t{4} << 20)) {
      data.reset();
      capacity = 0;
    }
  }
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The first character at or after p that is not plain (end when there is none).
inline const char16_t* SkipPlain(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
  while (end - p >= 64) {
    if ((NotPlainMask16(p) | NotPlainMask16(p + 16) | NotPlainMask16(p + 32) |
         NotPlainMask16(p + 48)) != 0)
      break;
    p += 64;
  }
  while (end - p >= 16) {
    const unsigned m = NotPlainMask16(p);
    if (m != 0) return p + __builtin_ctz(m);
    p += 16;
  }
#endif
  while (p < end && Plain(*p)) ++p;
  return p;
}

}  // namespace

Text HtmlEncode(TextView in) {
  // Each character is replaced on its own, so writing front to back gives what a walk
  // from the last character to the first gives: no entity is ever looked at again.
  const char16_t* p = in.data();
  const char16_t* const end = p + in.size();
  const char16_t* first = SkipPlain(p, end);
  if (first == end) return Text(in);

  // The result is built in a per-thread scratch buffer (uninitialised, and kept for
  // the next call so that its pages stay mapped), at least one block's worst case ahead:
  // six units for each of its characters and one 64-unit copy.
  constexpr std::size_t kBlock = 64, kRun = 32, kAhead = kBlock * 7 + 64;
  Scratch& scratch = ThreadScratch();
  scratch.Reserve(in.size() + in.size() / 4 + kAhead, 0);
  std::size_t w = static_cast<std::size_t>(first - p);
  std::memcpy(scratch.data.get(), p, w * sizeof(char16_t));
  p = first;
  const CharTable& table = kCharTable;
  // Blocks of 64 code units while 128 remain, so that every fixed-size copy below reads
  // inside the text: each run of plain characters is copied with one or two 64-byte
  // moves (their excess overwritten by what follows), each other character comes from
  // the table, and a plain block is one run.
  while (end - p >= 2 * static_cast<std::ptrdiff_t>(kBlock)) {
    if (scratch.capacity - w < kAhead) scratch.Reserve(scratch.capacity * 2, w);
    char16_t* o = scratch.data.get() + w;
    std::uint64_t mask = NotPlainMask32(p) | std::uint64_t{NotPlainMask32(p + 32)} << 32;
    std::size_t cur = 0;
    while (mask != 0) {
      const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(mask));
      std::memcpy(o, p + cur, kRun * sizeof(char16_t));
      if (at - cur > kRun) std::memcpy(o + kRun, p + cur + kRun, kRun * sizeof(char16_t));
      o += at - cur;
      const char16_t c = p[at];
      if (c < 256 && c != u'\u00C2') [[likely]] {
        std::memcpy(o, table.text[c], sizeof table.text[c]);
        o += table.length[c];
        cur = at + 1;
        mask &= mask - 1;
      } else {
        const char16_t* q = p + at;
        o = WriteOther(q, end, o);
        cur = static_cast<std::size_t>(q - p);
        mask = cur < kBlock ? mask & (~std::uint64_t{0} << cur) : 0;
      }
    }
    if (cur < kBlock) {
      std::memcpy(o, p + cur, kRun * sizeof(char16_t));
      std::memcpy(o + kRun, p + cur + kRun, kRun * sizeof(char16_t));
      o += kBlock - cur;
      cur = kBlock;
    }
    p += cur;  // one more when a 194/160 pair crossed the block's end
    w = static_cast<std::size_t>(o - scratch.data.get());
  }
  // The last few characters one by one.
  if (scratch.capacity - w < 2 * kBlock * 6 + 16) scratch.Reserve(w + 2 * kBlock * 6 + 16, w);
  char16_t* o = scratch.data.get() + w;
  while (p < end) {
    const char16_t c = *p;
    if (c < 256 && c != u'\u00C2') {
      std::memcpy(o, table.text[c], sizeof table.text[c]);
      o += table.length[c];
      ++p;
    } else {
      o = WriteOther(p, end, o);
    }
  }
  w = static_cast<std::size_t>(o - scratch.data.get());
  Text result(scratch.data.get(), w);
  scratch.Trim();
  return result;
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
