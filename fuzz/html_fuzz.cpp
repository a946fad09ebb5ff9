// HtmlEncode against a plain reading of its rule (replace the 194/160 pair, then walk
// from the last character to the first); any difference is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/text_helpers.hpp"

namespace {

vexlan256::Text Reference(vexlan256::TextView in) {
  using vexlan256::Text;
  Text s = vexlan256::ReplaceAll(in, u"\u00C2\u00A0", u" ");
  for (std::size_t i = s.size(); i-- > 0;) {
    int code = vexlan256::Cp1252Code(s[i]);
    Text r;
    if (code == 34)
      r = u"&quot;";
    else if (code == 38)
      r = u"&amp;";
    else if (code == 60)
      r = u"&lt;";
    else if (code == 62)
      r = u"&gt;";
    else if (code < 32 || code > 127)
      r = u"&#" + vexlan256::ToText(code) + u";";
    else
      continue;
    s.replace(i, 1, r);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes a code unit, so every UTF-16 value (surrogates too) can appear.
  vexlan256::Text text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  if (vexlan256::HtmlEncode(text) != Reference(text)) std::abort();
  return 0;
}
