// Dispatch tables of the public classes: the member list of each class with its
// parameters, and the glue that maps late-bound Variant arguments onto typed members.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vexlan256/object.hpp"

namespace vexlan256 {

enum class Access : std::uint8_t { Method, Get, Let, Set };

struct ParamInfo {
  Text name;
  VarType type = VarType::Variant;  // declared type; arguments are converted to it
  bool optional = false;            // an omitted argument arrives as Missing
  bool byref = true;                // the value after the call is written back
};

// Arguments as the member body sees them: one per declared parameter, already
// converted to the declared type (Missing where an optional one was left out). A
// body writes by-reference results back by assigning to them.
class Args {
 public:
  explicit Args(std::vector<Variant> values) : v_(std::move(values)) {}
  Variant& operator[](std::size_t i) { return v_.at(i); }
  std::size_t size() const { return v_.size(); }
  bool missing(std::size_t i) const { return i >= v_.size() || v_[i].IsMissing(); }

  // Typed reads of an argument that has its declared type.
  Text text(std::size_t i) const { return v_.at(i).ToText(); }
  std::int16_t integer(std::size_t i) const { return v_.at(i).ToInteger(); }
  std::int32_t lng(std::size_t i) const { return v_.at(i).ToLong(); }
  bool boolean(std::size_t i) const { return v_.at(i).ToBoolean(); }
  double dbl(std::size_t i) const { return v_.at(i).ToDouble(); }

  std::vector<Variant>& values() { return v_; }

 private:
  std::vector<Variant> v_;
};

using MemberBody = std::function<Variant(Dispatchable&, Args&)>;

struct MemberInfo {
  Text name;
  std::int32_t dispid = 0;
  Access access = Access::Method;
  std::vector<ParamInfo> params;  // for Let and Set the last one is the value
  VarType result = VarType::Empty;
  MemberBody body;
};

struct ClassInfo {
  Text name;    // "address"
  Text progId;  // "vexlan256.address"
  Text clsid;   // "{13ECD450-...}"
  Text iid;     // default interface
  std::vector<MemberInfo> members;
  std::function<std::shared_ptr<Dispatchable>()> create;

  // The accessor of `name` (empty: the default member) for `access`, or null.
  const MemberInfo* Find(TextView member, Access access) const;
  const MemberInfo* FindById(std::int32_t dispid, Access access) const;
};

inline constexpr std::int32_t DispidDefault = 0;
inline constexpr std::int32_t DispidNewEnum = -4;

// Builds a class's dispatch table in declaration order. Identifiers count from 1 in
// declaration order; a property's accessors share one identifier.
template <class C>
class ClassBuilder {
 public:
  using Body = std::function<Variant(C&, Args&)>;
  using Getter = std::function<Variant(C&)>;
  using Setter = std::function<void(C&, const Variant&)>;

  ClassBuilder(Text name, Text clsid, Text iid) {
    info_.name = name;
    info_.progId = u"vexlan256." + name;
    info_.clsid = std::move(clsid);
    info_.iid = std::move(iid);
    info_.create = [] { return std::static_pointer_cast<Dispatchable>(std::make_shared<C>()); };
  }

  ClassBuilder& Method(Text name, std::vector<ParamInfo> params, VarType result, Body body) {
    Add(std::move(name), Access::Method, std::move(params), result, Wrap(std::move(body)));
    return *this;
  }

  // A read and write property of `type` (a public field, or a Property Get/Let pair).
  ClassBuilder& Property(Text name, VarType type, Getter get, Setter let) {
    Accessors(std::move(name), type, {}, std::move(get), std::move(let), Access::Let);
    return *this;
  }
  // A read-only property.
  ClassBuilder& ReadOnly(Text name, VarType type, Getter get) {
    Accessors(std::move(name), type, {}, std::move(get), nullptr, Access::Let);
    return *this;
  }
  // A property with parameters (an indexed property): body receives the indices.
  ClassBuilder& IndexedReadOnly(Text name, std::vector<ParamInfo> params, VarType type, Body get) {
    Add(std::move(name), Access::Get, std::move(params), type, Wrap(std::move(get)));
    return *this;
  }

  // Gives the member added last a fixed identifier (0 default member, -4 NewEnum).
  ClassBuilder& Id(std::int32_t dispid) {
    std::int32_t old = info_.members.back().dispid;
    for (auto& m : info_.members)
      if (m.dispid == old) m.dispid = dispid;
    --next_;
    return *this;
  }

  ClassInfo Build() { return std::move(info_); }

 private:
  static MemberBody Wrap(Body body) {
    return [body = std::move(body)](Dispatchable& self, Args& a) {
      return body(static_cast<C&>(self), a);
    };
  }
  void Add(Text name, Access access, std::vector<ParamInfo> params, VarType result, MemberBody body,
           std::int32_t dispid = -1) {
    MemberInfo m;
    m.name = std::move(name);
    m.dispid = dispid >= 0 ? dispid : next_++;
    m.access = access;
    m.params = std::move(params);
    m.result = result;
    m.body = std::move(body);
    info_.members.push_back(std::move(m));
  }
  void Accessors(Text name, VarType type, std::vector<ParamInfo> params, Getter get, Setter put,
                 Access putAccess) {
    std::int32_t id = next_++;
    Add(
        name, Access::Get, params, type,
        [get = std::move(get)](Dispatchable& self, Args&) { return get(static_cast<C&>(self)); },
        id);
    if (put) {
      auto valueParams = params;
      valueParams.push_back(ParamInfo{u"value", type, false, false});
      Add(
          name, putAccess, std::move(valueParams), VarType::Empty,
          [put = std::move(put)](Dispatchable& self, Args& a) {
            put(static_cast<C&>(self), a[a.size() - 1]);
            return Variant();
          },
          id);
    }
  }

  ClassInfo info_;
  std::int32_t next_ = 1;
};

// Every public class, in the order of the type library.
const std::vector<const ClassInfo*>& AllClasses();
const ClassInfo* FindClass(TextView progIdOrClsid);

}  // namespace vexlan256
