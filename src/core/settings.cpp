#include "vexlan256/settings.hpp"

namespace vexlan256 {

ThreadSettings& ThreadSettings::Current() {
  thread_local ThreadSettings settings;
  return settings;
}

HostDictionary& ThreadSettings::WebConfig() {
  if (!WebConfigDictionary) WebConfigDictionary = std::make_shared<MapDictionary>();
  return *WebConfigDictionary;
}

HostDictionary& ThreadSettings::ShowText() {
  if (!ShowTextDictionary) ShowTextDictionary = std::make_shared<MapDictionary>();
  return *ShowTextDictionary;
}

void ApplyConnectionString(const Text& connectionString) {
  if (!connectionString.empty()) ThreadSettings::Current().ConnectionString = connectionString;
}

void ApplyConnectionString(const Variant& connectionString) {
  switch (connectionString.type()) {
    case VarType::Missing:
    case VarType::Empty:
    case VarType::Null:
      return;
    default:
      ApplyConnectionString(connectionString.ToText());
  }
}

}  // namespace vexlan256
