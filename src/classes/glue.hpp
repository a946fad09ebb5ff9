// Small pieces shared by the façades: reading late-bound arguments into typed values
// and writing by-reference values back.
#pragma once

#include <optional>
#include <type_traits>

#include "core/dispatch.hpp"

namespace vexlan256::glue {

// The value of an argument (already of its declared type) as a C++ value.
template <class T>
T Read(const Variant& v) {
  if constexpr (std::is_same_v<T, Text>) {
    return v.ToText();
  } else if constexpr (std::is_same_v<T, Variant>) {
    return v;
  } else if constexpr (std::is_same_v<T, ObjectRef>) {
    return v.ToObject();
  } else if constexpr (std::is_same_v<T, bool>) {
    return v.ToBoolean();
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    return v.ToInteger();
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return v.ToLong();
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return v.ToByte();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(v.ToLong());
  } else {
    static_assert(std::is_same_v<T, double>);
    return v.ToDouble();
  }
}

// A C++ value as a Variant.
template <class T>
Variant Wrap(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return Variant(static_cast<std::int32_t>(value));
  } else if constexpr (std::is_convertible_v<T, ObjectRef> && !std::is_same_v<T, Variant>) {
    return Variant(ObjectRef(value));
  } else {
    return Variant(value);
  }
}

// Writes a by-reference value back into the caller's argument (not into an omitted one).
template <class T>
void WriteBack(Args& a, std::size_t i, const T& value) {
  if (!a.missing(i)) a[i] = Wrap(value);
}
template <class T>
void WriteBack(Args& a, std::size_t i, const std::optional<T>& value) {
  if (!a.missing(i) && value) a[i] = Wrap(*value);
}

// Property accessors from typed members: a const getter and a one-argument setter
// (the overload set of a property's two members resolves to the matching one).
template <class C, class R>
auto Get(R (C::*get)() const) {
  return [get](C& self) { return Wrap((self.*get)()); };
}
template <class C, class V>
auto Let(void (C::*let)(V)) {
  return [let](C& self, const Variant& v) { (self.*let)(Read<std::decay_t<V>>(v)); };
}
// Property accessors of a public field.
template <class C, class F>
auto FieldGet(F C::*field) {
  return [field](C& self) { return Wrap(self.*field); };
}
template <class C, class F>
auto FieldLet(F C::*field) {
  return [field](C& self, const Variant& v) { self.*field = Read<F>(v); };
}

}  // namespace vexlan256::glue
