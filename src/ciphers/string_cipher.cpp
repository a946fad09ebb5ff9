#include "ciphers/string_cipher.hpp"

#include "core/deployment.hpp"
#include "core/text_helpers.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::ciphers {

namespace {

Text Shift(TextView s, int sign) {
  if (s.size() > 32767) Raise(err::Overflow);
  if (s.empty()) return Text();
  Text key = CipherKey();
  Text k = RepeatKey(s, key);
  Text out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int code = Cp1252Code(s[i]) + sign * Cp1252Code(k[i]);
    if (code < 0 || code > 255) Raise(err::InvalidArgument);
    out += Cp1252Char(code);
  }
  return out;
}

// An ODBC attribute value as given, or in braces when it holds a character that would
// end the value early or open a braced value.
Text OdbcValue(TextView v) {
  if (v.find_first_of(u";{}") == TextView::npos) return Text(v);
  Text out = u"{";
  out += ReplaceAll(v, u"}", u"}}");
  out += u'}';
  return out;
}

}  // namespace

Text CipherKey() {
  Text key = FromUtf8(deployment::Require("cipher_key"));
  return key;
}

Text Scramble(TextView plain) { return Shift(plain, +1); }
Text Unscramble(TextView scrambled) { return Shift(scrambled, -1); }

Text AssembleConnectionString(TextView server, TextView user, Text& password, TextView database,
                              bool decode) {
  if (decode && !password.empty()) password = Unscramble(password);
  Text out = u"Driver=SQL Server;server=";
  out += OdbcValue(server);
  out += u";uid=";
  out += OdbcValue(user);
  out += u";pwd=";
  out += OdbcValue(password);
  out += u";database=";
  out += OdbcValue(database);
  out += u";";
  return out;
}

}  // namespace vexlan256::ciphers
