// The enumerations the library publishes for late-bound hosts, with their values.
#pragma once

#include <cstdint>
#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256 {

struct EnumMember {
  Text name;
  std::int32_t value;
};

struct EnumInfo {
  Text name;
  std::vector<EnumMember> members;  // in declaration order
};

const std::vector<EnumInfo>& AllEnumerations();

}  // namespace vexlan256
