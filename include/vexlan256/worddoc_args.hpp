// The argument structs of class `WordDoc`'s long members.
#pragma once

#include <cstdint>
#include <optional>

#include "vexlan256/text.hpp"

namespace vexlan256 {

// Arguments of the long members. A non-empty connection string replaces
// DNSConnectionString before use.
// protectDoc: 0 tracked changes, 1 comments, 2 forms, 3 read only; another value
// raises 5.
struct GenerateCPDDocumentArgs {
  Text templateName{};  // path of the .docx template opened
  Text saveName{};      // path the filled document is saved as
  Text connectionString{};
  std::optional<std::uint8_t> protectDoc{};  // omitted: the document is not protected
};
struct ClearOptionsArgs {
  Text saveName{};
  std::optional<std::uint8_t> protectDoc{};  // omitted: the document is not protected
};
struct ReturnAddressArgs {
  std::int32_t LocationRef = 0;
  Text AddressDeliminator{};  // follows each line but the last
  Text connectionString{};
};

}  // namespace vexlan256
