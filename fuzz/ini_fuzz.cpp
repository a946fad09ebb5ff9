// The profile-file parser and editor on arbitrary bytes: no crash, untouched files
// serialise to the same bytes, and a value written is read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini/profile.hpp"
#include "vexlan256/error.hpp"

using vexlan256::Text;
using vexlan256::platform::ini::ProfileDocument;

namespace {

// A plain name or value taken from the input: letters and digits only.
Text Plain(std::string_view bytes) {
  Text out;
  for (char c : bytes) {
    unsigned char u = static_cast<unsigned char>(c);
    out += static_cast<char16_t>(u % 36 < 10 ? u'0' + u % 36 : u'a' + u % 36 - 10);
  }
  return out;
}

// A piece of the input, empty past its end.
std::string_view Piece(std::string_view s, std::size_t at, std::size_t n) {
  return at < s.size() ? s.substr(at, n) : std::string_view();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ProfileDocument doc = ProfileDocument::Parse(bytes);
  if (doc.encoding() == ProfileDocument::Encoding::Ansi && doc.Serialize() != bytes) std::abort();

  // Edits named by the last bytes; arbitrary texts too, which may be refused.
  std::string_view tail = bytes.substr(size > 12 ? size - 12 : 0);
  Text section = Plain(tail.substr(0, tail.size() / 3));
  Text key = u"k" + Plain(tail.substr(tail.size() / 3, tail.size() / 3));
  Text value = Plain(tail.substr(2 * tail.size() / 3));
  try {
    doc.Set(vexlan256::FromUtf8(Piece(bytes, 0, 8)), vexlan256::FromUtf8(Piece(bytes, 8, 8)),
            vexlan256::FromUtf8(Piece(bytes, 16, 8)));
  } catch (const vexlan256::Error&) {
  }
  doc.Set(section, key, value);
  ProfileDocument again = ProfileDocument::Parse(doc.Serialize());
  auto got = again.Get(section, key);
  if (!got || *got != value) std::abort();
  again.DeleteKey(section, key);
  again.DeleteSection(section);
  (void)ProfileDocument::Parse(again.Serialize()).Get(section, key);
  return 0;
}
