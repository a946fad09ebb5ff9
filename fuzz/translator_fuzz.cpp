// Random texts through the embedded engine's translator: it either translates or raises
// an Error, never crashes, hangs or reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/db/sqlite/translator.hpp"
#include "vexlan256/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  try {
    vexlan256::db::sqlite::TranslateBatch(sql, [](const std::string& c) {
      return c.size() % 3 == 0 ? std::string("int") : std::string();
    });
  } catch (const vexlan256::Error&) {
  }
  try {
    for (const auto& batch : vexlan256::db::sqlite::SplitScript(sql)) (void)batch;
  } catch (const vexlan256::Error&) {
  }
  return 0;
}
