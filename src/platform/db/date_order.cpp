// The date order that every connection reads date texts in: the site's short date format.
#include <cctype>
#include <string>

#include "core/deployment.hpp"
#include "platform/db/internal.hpp"

namespace vexlan256::db {

std::string SiteDateOrder() {
  std::string order;
  for (char c : deployment::ShortDateFormat()) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  return order.size() == 3 ? order : "dmy";
}

}  // namespace vexlan256::db
