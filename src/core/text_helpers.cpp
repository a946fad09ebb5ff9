#include "core/text_helpers.hpp"

#include <algorithm>

namespace vexlan256 {

Text HtmlEncode(TextView in) {
  // The trace a UTF-8 no-break space leaves when read as Windows-1252 becomes a space.
  Text s = ReplaceAll(in, u"\u00C2\u00A0", u" ");
  // Built from the last character to the first, so that an inserted entity is never
  // looked at again; the pieces are reversed at the end.
  Text out;
  out.reserve(s.size() + s.size() / 8);
  for (std::size_t i = s.size(); i-- > 0;) {
    char16_t c = s[i];
    int code = Cp1252Code(c);
    const char16_t* entity = nullptr;
    switch (code) {
      case 34:
        entity = u";touq&";
        break;
      case 38:
        entity = u";pma&";
        break;
      case 60:
        entity = u";tl&";
        break;
      case 62:
        entity = u";tg&";
        break;
      default:
        break;
    }
    if (entity) {
      out += entity;
    } else if (code < 32 || code > 127) {
      out += u';';
      Text digits = ToText(code);
      out.append(digits.rbegin(), digits.rend());
      out += u"#&";
    } else {
      out += c;
    }
  }
  std::reverse(out.begin(), out.end());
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
