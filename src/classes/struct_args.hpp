// Dispatch entries of members that take one argument struct: a table of the struct's
// fields in parameter order gives the parameters' names, types and optional flags,
// reads late-bound arguments into the struct (an omitted one keeps the field's
// default) and writes every by-reference value back after the call.
#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "classes/glue.hpp"
#include "core/dispatch.hpp"

namespace vexlan256 {

template <class S>
struct StructField {
  using Member = std::variant<Text S::*, std::int32_t S::*, std::int16_t S::*, std::uint8_t S::*,
                              bool S::*, Variant S::*>;
  const char16_t* name;
  Member member;
  bool optional = true;
  VarType declared = VarType::Empty;  // Empty: the field's own type
};

namespace struct_args {

template <class S>
VarType TypeOf(const typename StructField<S>::Member& m) {
  static constexpr VarType types[] = {VarType::String, VarType::Long,    VarType::Integer,
                                      VarType::Byte,   VarType::Boolean, VarType::Variant};
  return types[m.index()];
}

}  // namespace struct_args

template <class S>
std::vector<ParamInfo> StructParams(const std::vector<StructField<S>>& fields) {
  std::vector<ParamInfo> params;
  for (const auto& f : fields)
    params.push_back(ParamInfo{
        f.name, f.declared == VarType::Empty ? struct_args::TypeOf<S>(f.member) : f.declared,
        f.optional, true});
  return params;
}

template <class S>
S ReadStruct(Args& args, const std::vector<StructField<S>>& fields) {
  S s{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (args.missing(i)) continue;
    std::visit(
        [&](auto m) {
          using T = std::remove_reference_t<decltype(s.*m)>;
          s.*m = glue::Read<T>(args[i]);
        },
        fields[i].member);
  }
  return s;
}

template <class S>
void WriteStruct(const S& s, Args& args, const std::vector<StructField<S>>& fields) {
  for (std::size_t i = 0; i < fields.size() && i < args.size(); ++i) {
    std::visit([&](auto m) { args[i] = Variant(s.*m); }, fields[i].member);
  }
}

// Adds the method `name` of class C whose typed member takes `S&`.
template <class C, class S, class R>
void StructMethod(ClassBuilder<C>& b, const char16_t* name, std::vector<StructField<S>> fields,
                  VarType result, R (C::*member)(S&)) {
  auto params = StructParams(fields);
  b.Method(name, std::move(params), result,
           [fields = std::move(fields), member](C& self, Args& args) {
             S s = ReadStruct(args, fields);
             Variant r;
             if constexpr (std::is_void_v<R>)
               (self.*member)(s);
             else
               r = Variant((self.*member)(s));
             WriteStruct(s, args, fields);
             return r;
           });
}

}  // namespace vexlan256
