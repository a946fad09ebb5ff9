#include "core/dispatch.hpp"

namespace vexlan256 {

const MemberInfo* ClassInfo::Find(TextView member, Access access) const {
  if (member.empty()) return FindById(DispidDefault, access);
  for (const auto& m : members)
    if (m.access == access && EqualsNoCase(m.name, member)) return &m;
  return nullptr;
}

const MemberInfo* ClassInfo::FindById(std::int32_t dispid, Access access) const {
  for (const auto& m : members)
    if (m.access == access && m.dispid == dispid) return &m;
  return nullptr;
}

namespace {

// The standard text of `number` followed by where it happened, so a host sees which
// member (and argument) it got wrong: "Argument not optional (cMD5.MD5, sMessage)".
[[noreturn]] void RaiseAt(std::int32_t number, const ClassInfo& info, TextView member,
                          TextView argument = {}) {
  Text where = info.name + u"." + (member.empty() ? Text(u"(default member)") : Text(member));
  if (!argument.empty()) where += u", " + Text(argument);
  Raise(number, StandardDescription(number) + u" (" + where + u")");
}

}  // namespace

void Dispatchable::CheckThread() const {
  if (std::this_thread::get_id() != owner_) Raise(err::WrongThread);
}

InvokeResult Dispatchable::Invoke(TextView name, InvokeKind kind, std::vector<Variant> args,
                                  std::vector<NamedArgument> named) {
  CheckThread();
  const ClassInfo& info = Class();
  const MemberInfo* m = nullptr;
  switch (kind) {
    case InvokeKind::Call:
      // Late-bound hosts ask for a method or a property read in one call.
      m = info.Find(name, Access::Method);
      if (!m) m = info.Find(name, Access::Get);
      break;
    case InvokeKind::Let:
      m = info.Find(name, Access::Let);
      break;
    case InvokeKind::Set:
      m = info.Find(name, Access::Set);
      break;
  }
  if (!m) {
    bool exists = info.Find(name, Access::Method) || info.Find(name, Access::Get) ||
                  info.Find(name, Access::Let) || info.Find(name, Access::Set);
    // A member that exists but not for this kind of access cannot be assigned.
    if (exists) Raise(err::WrongArgumentCount);
    RaiseAt(err::UnknownMember, info, name);
  }

  const std::size_t count = m->params.size();
  std::vector<Variant> values(count, Variant::Missing());
  std::vector<bool> given(count, false);
  if (args.size() > count) Raise(err::WrongArgumentCount);
  for (std::size_t i = 0; i < args.size(); ++i) {
    values[i] = std::move(args[i]);
    given[i] = !values[i].IsMissing();
  }
  for (auto& n : named) {
    std::size_t i = 0;
    while (i < count && !EqualsNoCase(m->params[i].name, n.name)) ++i;
    if (i == count) RaiseAt(448, info, m->name, n.name);
    if (given[i]) Raise(err::WrongArgumentCount);
    values[i] = std::move(n.value);
    given[i] = !values[i].IsMissing();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ParamInfo& p = m->params[i];
    if (!given[i]) {
      if (!p.optional) RaiseAt(449, info, m->name, p.name);
      values[i] = Variant::Missing();
      continue;
    }
    if (p.type == VarType::Object && !values[i].IsObject()) Raise(err::TypeMismatch);
    values[i] = values[i].ConvertTo(p.type);
  }

  Args a(std::move(values));
  InvokeResult result;
  result.value = m->body(*this, a);
  for (std::size_t i = 0; i < count; ++i)
    if (m->params[i].byref && given[i]) result.byref.emplace_back(m->params[i].name, a[i]);
  return result;
}

std::vector<Variant> Enumerate(Dispatchable& object) {
  const ClassInfo& info = object.Class();
  const MemberInfo* m = info.FindById(DispidNewEnum, Access::Get);
  if (!m) m = info.FindById(DispidNewEnum, Access::Method);
  if (!m)
    Raise(err::UnknownMember,
          StandardDescription(err::UnknownMember) + u" (" + info.name + u": for each)");
  object.CheckThread();
  Args none({});
  Variant e = m->body(object, none);
  auto enumerator = e.IsObject() ? std::dynamic_pointer_cast<Enumerator>(e.object()) : nullptr;
  if (!enumerator) Raise(err::TypeMismatch);
  std::vector<Variant> items;
  Variant item;
  while (enumerator->Next(item)) items.push_back(item);
  return items;
}

const ClassInfo* FindClass(TextView key) {
  for (const ClassInfo* c : AllClasses())
    if (EqualsNoCase(c->progId, key) || EqualsNoCase(c->clsid, key)) return c;
  return nullptr;
}

std::shared_ptr<Dispatchable> CreateObject(TextView progIdOrClsid) {
  const ClassInfo* c = FindClass(progIdOrClsid);
  if (!c) Raise(429);
  return c->create();
}

}  // namespace vexlan256
