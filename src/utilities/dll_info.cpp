#include "utilities/dll_info.hpp"

#include "platform/registry/registry.hpp"
#include "utilities/version_resource.hpp"

namespace vexlan256::utilities {

namespace {

using platform::registry::kClassesRoot;

Text DefaultValue(TextView key) {
  return platform::registry::ReadValue(Text(kClassesRoot) + u"\\" + Text(key), u"")
      .value_or(Text());
}

}  // namespace

Text ComponentPath(TextView progId) {
  Text clsid = DefaultValue(Text(progId) + u"\\CLSID");
  if (clsid.empty()) return Text();
  Text path = DefaultValue(u"CLSID\\" + clsid + u"\\InprocServer32");
  Text local = DefaultValue(u"CLSID\\" + clsid + u"\\LocalServer32");
  return local.empty() ? path : local;
}

Text ComponentVersion(TextView progId) {
  Text path = ComponentPath(progId);
  if (path.empty()) return Text();
  return FromUtf8(FileVersionOf(ToUtf8(path)));
}

}  // namespace vexlan256::utilities
