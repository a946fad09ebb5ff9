// Random scripts through the runner: it must answer every line without crashing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "runner.hpp"
#include "vexlan256/variant.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ostringstream out;
    std::istringstream in(text);
    vexlan256::run::Runner runner(out);
    runner.Script(in);
  }
  // The same bytes as a text through every conversion.
  vexlan256::Variant v(vexlan256::FromUtf8(text));
  for (auto t : {vexlan256::VarType::Integer, vexlan256::VarType::Long, vexlan256::VarType::Byte,
                 vexlan256::VarType::Double, vexlan256::VarType::Boolean, vexlan256::VarType::Date,
                 vexlan256::VarType::String}) {
    try {
      vexlan256::Variant c = v.ConvertTo(t);
      (void)c.ToTextOrEmpty();
    } catch (const vexlan256::Error&) {
    }
  }
  return 0;
}
