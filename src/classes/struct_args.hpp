// Dispatch entries of members whose arguments are typed by-reference values, so that
// each argument list is written once: for a member that takes one argument struct, a
// table of the struct's fields in parameter order gives the parameters' names, types
// and optional flags; for a member that takes a few references, its signature gives
// the types and a list the names. Late-bound arguments are read into the typed values
// (an omitted optional one keeps the field's default) and every by-reference value is
// written back after the call.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "classes/glue.hpp"
#include "core/dispatch.hpp"

namespace vexlan256 {

namespace struct_args {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The declared type of a parameter held in a C++ value of type T (an enumeration is a
// Long; an optional value has its value's type).
template <class T>
constexpr VarType TypeOf() {
  if constexpr (IsOptional<T>::value) {
    return TypeOf<typename T::value_type>();
  } else if constexpr (std::is_same_v<T, Text>) {
    return VarType::String;
  } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_enum_v<T>) {
    return VarType::Long;
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    return VarType::Integer;
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return VarType::Byte;
  } else if constexpr (std::is_same_v<T, bool>) {
    return VarType::Boolean;
  } else if constexpr (std::is_same_v<T, double>) {
    return VarType::Double;
  } else {
    static_assert(std::is_same_v<T, Variant>, "no declared type for this field");
    return VarType::Variant;
  }
}

// An argument (given, of its declared type) as T.
template <class T>
T ReadAs(const Variant& v) {
  if constexpr (IsOptional<T>::value)
    return T(glue::Read<typename T::value_type>(v));
  else
    return glue::Read<T>(v);
}

}  // namespace struct_args

template <class S>
struct StructField {
  // `member` is the field of S that holds the argument; `omissible` lets the caller omit
  // it; `declared` is the parameter's type where it is not the field's own.
  template <class T>
  StructField(const char16_t* paramName, T S::*member, bool omissible = true,
              VarType declared = VarType::Empty)
      : name(paramName),
        optional(omissible),
        type(declared == VarType::Empty ? struct_args::TypeOf<T>() : declared),
        read([member](S& s, const Variant& v) { s.*member = struct_args::ReadAs<T>(v); }),
        write([member](const S& s, Args& args, std::size_t i) {
          glue::WriteBack(args, i, s.*member);
        }) {}

  const char16_t* name;
  bool optional;
  VarType type;
  std::function<void(S&, const Variant&)> read;
  std::function<void(const S&, Args&, std::size_t)> write;
};

template <class S>
std::vector<ParamInfo> StructParams(const std::vector<StructField<S>>& fields) {
  std::vector<ParamInfo> params;
  for (const auto& f : fields) params.push_back(ParamInfo{f.name, f.type, f.optional, true});
  return params;
}

template <class S>
S ReadStruct(Args& args, const std::vector<StructField<S>>& fields) {
  S s{};
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!args.missing(i)) fields[i].read(s, args[i]);
  return s;
}

template <class S>
void WriteStruct(const S& s, Args& args, const std::vector<StructField<S>>& fields) {
  for (std::size_t i = 0; i < fields.size() && i < args.size(); ++i) fields[i].write(s, args, i);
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
               r = glue::Wrap((self.*member)(s));
             WriteStruct(s, args, fields);
             return r;
           });
}

namespace struct_args {

template <class C, class R, class... A, std::size_t... I>
Variant CallWithRefs(C& self, Args& args, R (C::*member)(A&...), std::index_sequence<I...>) {
  std::tuple<A...> values{ReadAs<A>(args[I])...};
  Variant r;
  if constexpr (std::is_void_v<R>)
    (self.*member)(std::get<I>(values)...);
  else
    r = glue::Wrap((self.*member)(std::get<I>(values)...));
  (glue::WriteBack(args, I, std::get<I>(values)), ...);
  return r;
}

}  // namespace struct_args

// Adds the method `name` of class C whose typed member takes each of its arguments by
// reference; `names` are the parameters' names, all of them required.
template <class C, class R, class... A>
void RefMethod(ClassBuilder<C>& b, const char16_t* name,
               const std::array<const char16_t*, sizeof...(A)>& names, VarType result,
               R (C::*member)(A&...)) {
  static_assert(sizeof...(A) > 0 && (!std::is_const_v<A> && ...),
                "a member that takes its arguments by reference");
  constexpr VarType types[] = {struct_args::TypeOf<A>()...};
  std::vector<ParamInfo> params;
  for (std::size_t i = 0; i < names.size(); ++i)
    params.push_back(ParamInfo{names[i], types[i], false, true});
  b.Method(name, std::move(params), result, [member](C& self, Args& args) {
    return struct_args::CallWithRefs(self, args, member, std::index_sequence_for<A...>{});
  });
}

}  // namespace vexlan256
