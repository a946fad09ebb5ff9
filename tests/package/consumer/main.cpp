// A program built against the installed package: creates a class by name and calls it.
#include <vexlan256/object.hpp>

#include <cstdio>

int main() {
  auto a = vexlan256::CreateObject(u"vexlan256.address");
  auto r = a->Invoke(u"LastSql", vexlan256::InvokeKind::Call, {});
  std::printf("%s\n", vexlan256::TypeName(r.value.type()));
  return 0;
}
