#include "classes/common_members.hpp"

namespace vexlan256 {

std::shared_ptr<HostDictionary> AsHostDictionary(const ObjectRef& o) {
  if (!o) return nullptr;
  auto d = std::dynamic_pointer_cast<HostDictionary>(o);
  if (!d) Raise(err::TypeMismatch);
  return d;
}

}  // namespace vexlan256
