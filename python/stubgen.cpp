// Writes vexlan256.pyi, the type stubs of the Python module, from the dispatch tables:
// one class per public class with its members and their argument names, so that an
// editor completes them. Usage: vexlan256_pystubs OUT.pyi
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "core/dispatch.hpp"
#include "enum_names.hpp"

using namespace vexlan256;

namespace {

std::string PyType(VarType t) {
  switch (t) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      return "int";
    case VarType::Double:
      return "float";
    case VarType::Boolean:
      return "bool";
    case VarType::Date:
      return "datetime.datetime";
    case VarType::String:
      return "str";
    case VarType::Object:
      return "Object";
    case VarType::Empty:
      return "None";
    default:
      return "Any";
  }
}

// What a parameter of `t` accepts: a value the module converts, or a ByRef of it.
std::string ArgType(const ParamInfo& p) {
  std::string t;
  switch (p.type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      t = "int";
      break;
    case VarType::Double:
      t = "float | decimal.Decimal";
      break;
    case VarType::Date:
      t = "datetime.datetime | datetime.date";
      break;
    case VarType::Object:
      t = "Object | dict[str, Any]";
      break;
    case VarType::Variant:
      return "Any";
    default:
      t = PyType(p.type);
  }
  return p.byref ? t + " | ByRef" : t;
}

void WriteClass(std::ostream& out, const ClassInfo& c) {
  out << "\nclass " << ToUtf8(c.name) << "(Object):\n";
  out << "    \"\"\"" << ToUtf8(c.progId) << " " << ToUtf8(c.clsid) << "\"\"\"\n";
  std::set<Text> done;
  for (const MemberInfo& m : c.members) {
    if (m.name.empty() || !done.insert(ToLowerAscii(m.name)).second) continue;
    const std::string name = ToUtf8(m.name);
    const MemberInfo* get = c.Find(m.name, Access::Get);
    const bool writable = c.Find(m.name, Access::Let) || c.Find(m.name, Access::Set);
    const MemberInfo* method = c.Find(m.name, Access::Method);
    if (!method && get && get->params.empty()) {
      // A property: read (and written, when it has a Let or Set) as an attribute.
      const std::string type = PyType(get->result);
      if (writable) {
        out << "    " << name << ": " << type << "\n";
      } else {
        out << "    @property\n    def " << name << "(self) -> " << type << ": ...\n";
      }
      continue;
    }
    const MemberInfo& callable = method ? *method : *get;
    out << "    def " << name << "(self";
    bool optional = false;
    for (const ParamInfo& p : callable.params) {
      optional = optional || p.optional;
      out << ", " << ToUtf8(p.name) << ": " << ArgType(p) << (optional ? " = ..." : "");
    }
    out << ") -> " << PyType(callable.result) << ": ...\n";
  }
  if (c.FindById(DispidNewEnum, Access::Get) || c.FindById(DispidNewEnum, Access::Method))
    out << "    def __iter__(self) -> Iterator[Any]: ...\n";
  if (const MemberInfo* d = c.FindById(DispidDefault, Access::Get)) {
    out << "    def __call__(self";
    for (const ParamInfo& p : d->params) out << ", " << ToUtf8(p.name) << ": " << ArgType(p);
    out << ") -> " << PyType(d->result) << ": ...\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vexlan256_pystubs OUT.pyi\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "# Generated from the dispatch tables by vexlan256_pystubs; do not edit.\n"
         "import datetime\n"
         "import decimal\n"
         "from typing import Any, Iterator, Literal, overload\n\n"
         "class Error(Exception):\n"
         "    number: int\n    description: str\n    source: str\n"
         "class UnknownMemberError(Error, AttributeError): ...\n\n"
         "class EmptyType: ...\nEmpty: EmptyType\n"
         "class MissingType: ...\nMissing: MissingType\n\n"
         "class ByRef:\n    value: Any\n    def __init__(self, value: Any = ...) -> None: ...\n\n"
         "class Reference: ...\n"
         "class Enumerator:\n    def __iter__(self) -> Iterator[Any]: ...\n"
         "    def __next__(self) -> Any: ...\n\n"
         "class Object:\n    def __getattr__(self, name: str) -> Any: ...\n"
         "    def __setattr__(self, name: str, value: Any) -> None: ...\n";
  for (const ClassInfo* c : AllClasses()) WriteClass(out, *c);
  out << "\n";
  for (const ClassInfo* c : AllClasses())
    out << "@overload\ndef CreateObject(progid: Literal[\"" << ToUtf8(c->progId) << "\"]) -> "
        << ToUtf8(c->name) << ": ...\n";
  out << "@overload\ndef CreateObject(progid: str) -> Object: ...\n\n";
  out << "COLLATION: str\ndef collate(a: str, b: str) -> int: ...\n\n";
  for (const auto& [name, value] : python::kEnumValues) out << name << ": int  # " << value << "\n";
  out.close();
  if (!out) {
    std::cerr << "vexlan256_pystubs: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
