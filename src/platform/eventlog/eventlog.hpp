// The system's application event log: syslog, under the name vexlan256.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::platform {

enum class EventKind { Information, Warning, Error };

// Writes one entry. Never raises: a log that cannot be written loses the entry.
void WriteEvent(EventKind kind, TextView message) noexcept;

}  // namespace vexlan256::platform
