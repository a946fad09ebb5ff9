// Class `Encoder`: a reversible keyed scramble of short texts into hexadecimal digits.
// Character codes are Windows-1252; texts and positions are limited to 32767 (error 6).
#pragma once

#include <cstdint>

#include "vexlan256/object.hpp"

namespace vexlan256 {

class Encoder : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // Arguments: `str` the text to encode or decode; `sKey`/`key` the key text, repeated
  // (doubled in place, so written back) until it is as long as needed; `position` a
  // 1-based position in the key.
  // Decimal code of the key character at `position`; `key` is doubled in place until it
  // is at least `position` long. Empty key: the empty text.
  Text fGetKeyMod(std::int16_t& position, Text& key);
  // Sums of character and key codes in uppercase hexadecimal (`sKey` may be lengthened).
  Text fMakeHex(Text& str, Text& sKey);
  // Characters from hexadecimal pairs less the key codes; raises 13 for a pair that is
  // not hexadecimal, 5 for a difference outside 0..255.
  Text fMakeStr(Text& str, Text& sKey);
  // Odd positions, then even positions; fZipInfo undoes it.
  Text fSplitInfo(Text& str);
  Text fZipInfo(Text& str);
  Text fEncrypt(Text& str, Text& sKey);     // fSplitInfo(fMakeHex(str, sKey))
  Variant fDecrypt(Text& str, Text& sKey);  // a text: fMakeStr(fZipInfo(str), sKey)
};

}  // namespace vexlan256
