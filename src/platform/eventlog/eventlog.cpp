#include "platform/eventlog/eventlog.hpp"

#include <syslog.h>

#include <string>

namespace vexlan256::platform {

void WriteEvent(EventKind kind, TextView message) noexcept {
  try {
    int priority = kind == EventKind::Error     ? LOG_ERR
                   : kind == EventKind::Warning ? LOG_WARNING
                                                : LOG_INFO;
    std::string text = ToUtf8(message);
    // syslog keeps the ident pointer; a literal lives for the whole process.
    openlog("vexlan256", LOG_PID | LOG_NDELAY, LOG_USER);
    syslog(priority, "%s", text.c_str());
  } catch (...) {
  }
}

}  // namespace vexlan256::platform
