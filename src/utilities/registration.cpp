#include "utilities/registration.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/registry/registry.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::utilities {

namespace {

using platform::registry::kClassesRoot;
using platform::registry::Store;

// The standard automation proxy for dual interfaces.
constexpr char16_t kAutomationProxy[] = u"{00020424-0000-0000-C000-000000000046}";

Text Root(TextView key) { return Text(kClassesRoot) + u"\\" + Text(key); }

}  // namespace

std::string LoadedLibraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LoadedLibraryPath), &info) || !info.dli_fname)
    Raise(err::Library, u"the path of the vexlan256 library cannot be found");
  char buf[PATH_MAX];
  if (realpath(info.dli_fname, buf)) return buf;
  return info.dli_fname;
}

std::size_t RegisterClasses(const std::vector<const ClassInfo*>& classes,
                            const std::string& libraryPath) {
  Text path = FromUtf8(libraryPath);
  std::string dir = libraryPath.substr(0, libraryPath.rfind('/') + 1);
  platform::registry::Update([&](Store& st) {
    Text lib = Root(u"TypeLib\\" + Text(kTypeLibraryId) + u"\\1.0");
    st.Set(lib, u"", u"vexlan256");
    st.Set(lib + u"\\0\\linux", u"", path);
    st.Set(lib + u"\\FLAGS", u"", u"0");
    st.Set(lib + u"\\HELPDIR", u"", FromUtf8(dir));
    for (const ClassInfo* c : classes) {
      st.Set(Root(c->progId), u"", c->progId);
      st.Set(Root(c->progId + u"\\CLSID"), u"", c->clsid);
      Text cls = Root(u"CLSID\\" + c->clsid);
      st.Set(cls, u"", c->progId);
      st.Set(cls + u"\\ProgID", u"", c->progId);
      st.Set(cls + u"\\InprocServer32", u"", path);
      st.Set(cls + u"\\InprocServer32", u"ThreadingModel", u"Apartment");
      st.Set(cls + u"\\TypeLib", u"", kTypeLibraryId);
      st.Set(cls + u"\\VERSION", u"", u"1.0");
      Text itf = Root(u"Interface\\" + c->iid);
      st.Set(itf, u"", u"_" + c->name);
      st.Set(itf + u"\\ProxyStubClsid32", u"", kAutomationProxy);
      st.Set(itf + u"\\TypeLib", u"", kTypeLibraryId);
      st.Set(itf + u"\\TypeLib", u"Version", u"1.0");
    }
  });
  return classes.size();
}

std::size_t UnregisterClasses(const std::vector<const ClassInfo*>& classes) {
  platform::registry::Update([&](Store& st) {
    st.DeleteTree(Root(u"TypeLib\\" + Text(kTypeLibraryId)));
    for (const ClassInfo* c : classes) {
      st.DeleteTree(Root(c->progId));
      st.DeleteTree(Root(u"CLSID\\" + c->clsid));
      st.DeleteTree(Root(u"Interface\\" + c->iid));
    }
  });
  return classes.size();
}

}  // namespace vexlan256::utilities
