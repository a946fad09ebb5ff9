// Values that belong to a deployment, never to the source: read from the settings
// file named by VEXLAN256_SETTINGS (default /etc/vexlan256/settings.ini), section
// [deployment]; VEXLAN256_<KEY> in the environment overrides a single value.
#pragma once

#include <optional>
#include <string>

#include "vexlan256/text.hpp"

namespace vexlan256::deployment {

// The value of `key` ("cipher_key", "short_date_format", ...), or nothing when unset.
std::optional<std::string> Find(const std::string& key);

// The value of `key`; raises a clear Error naming the setting when it is not set.
std::string Require(const std::string& key);

// Regional formats, with their defaults "dd/mm/yyyy" and "hh:nn:ss".
std::string ShortDateFormat();
std::string LongTimeFormat();

// Forgets what was read, so that a changed file or environment is read again.
void Reload();

}  // namespace vexlan256::deployment
