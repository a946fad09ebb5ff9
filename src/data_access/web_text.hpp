// Captions from the label table and switches from the configuration table, each
// asked of the host's dictionary first.
#pragma once

#include "vexlan256/variant.hpp"

namespace vexlan256 {

// Kinds of setting: 1 Integer, 2 Date, 3 text, 4 Boolean, others unconverted.
Variant GetWebConfig(TextView name, std::int16_t kind);

// The text to show for `area`/`label`, or `defaultText` when the site has none.
Variant GetWebText(TextView area, TextView label, TextView defaultText);

// The same two as plain values, for callers that hold the setting's name as a Text
// already or want the text itself.
Variant WebConfig(const Text& name, std::int16_t kind);
Text WebText(TextView area, TextView label, TextView defaultText);

}  // namespace vexlan256
