// Class `decrypt`: the string cipher under the deployment's cipher key (setting
// cipher_key). A code outside 0..255 raises 5; a text over 32767 characters, 6.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class decrypt : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   sCrypt  the text to scramble (fEncryptString) or to restore (fDecryptString);
  //           not changed.
  // The scrambled text; Empty for the empty text.
  Variant fEncryptString(Text& sCrypt);
  // The plain text; the truth value false for the empty text.
  Variant fDecryptString(Text& sCrypt);
};

}  // namespace vexlan256
