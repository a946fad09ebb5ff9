#include "ciphers/encoder.hpp"

#include "vexlan256/error.hpp"

namespace vexlan256::ciphers {

namespace {

void CheckLength(TextView s) {
  if (s.size() > kMaxTextLength) Raise(err::Overflow);
}

int KeyCode(std::int16_t position, Text& key) {
  if (position < 1) Raise(err::InvalidArgument);
  while (key.size() < static_cast<std::size_t>(position)) key += key;
  return Cp1252Code(key[position - 1]);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

Text KeyCodeAt(std::int16_t position, Text& key) {
  if (key.empty()) return Text();
  return ToText(KeyCode(position, key));
}

Text MakeHex(TextView str, Text& key) {
  if (key.empty()) return Text();
  CheckLength(str);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  Text out;
  out.reserve(str.size() * 2);
  for (std::size_t p = 1; p <= str.size(); ++p) {
    int sum = Cp1252Code(str[p - 1]) + KeyCode(static_cast<std::int16_t>(p), key);
    // At most 255 + 255: one to three digits.
    if (sum >= 256) out += kHex[sum >> 8];
    if (sum >= 16) out += kHex[(sum >> 4) & 0xF];
    out += kHex[sum & 0xF];
  }
  return out;
}

Text MakeStr(TextView str, Text& key) {
  if (key.empty()) return Text();
  CheckLength(str);
  Text out;
  out.reserve(str.size() / 2 + 1);
  for (std::size_t p = 1; p <= str.size(); p += 2) {
    int value = 0;
    std::size_t end = std::min(p + 1, str.size());
    for (std::size_t i = p; i <= end; ++i) {
      int d = HexDigit(str[i - 1]);
      if (d < 0) Raise(err::TypeMismatch);
      value = value * 16 + d;
    }
    int code = value - KeyCode(static_cast<std::int16_t>((p + 1) / 2), key);
    if (code < 0 || code > 255) Raise(err::InvalidArgument);
    out += Cp1252Char(code);
  }
  return out;
}

Text SplitInfo(TextView str) {
  CheckLength(str);
  Text odd, even;
  for (std::size_t i = 0; i < str.size(); ++i) (i % 2 == 0 ? odd : even) += str[i];
  return odd + even;
}

Text ZipInfo(TextView str) {
  CheckLength(str);
  std::size_t n = str.size(), h = (n + 1) / 2;
  Text out;
  out.reserve(n);
  for (std::size_t p = 1; p <= n; ++p) out += p % 2 ? str[(p + 1) / 2 - 1] : str[h + p / 2 - 1];
  return out;
}

Text Encrypt(TextView str, Text& key) { return SplitInfo(MakeHex(str, key)); }
Text Decrypt(TextView str, Text& key) { return MakeStr(ZipInfo(str), key); }

}  // namespace vexlan256::ciphers
