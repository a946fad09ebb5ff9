// The self-describing value of the host boundary.
#pragma once

#include <cstdint>
#include <memory>

#include "vexlan256/error.hpp"
#include "vexlan256/text.hpp"

namespace vexlan256 {

// Root of everything a Variant can reference: public class objects, host
// dictionaries, enumerators.
class Object {
 public:
  virtual ~Object() = default;
};
using ObjectRef = std::shared_ptr<Object>;

enum class VarType : std::uint8_t {
  Empty,
  Null,
  Missing,  // an omitted optional argument
  Integer,  // 16-bit signed
  Long,     // 32-bit signed
  Byte,     // unsigned 8-bit
  Double,
  Boolean,
  Date,  // days since 1899-12-30, time as the fraction
  String,
  Object,
  Variant,  // only as a declared parameter type: any value, unconverted
};

// Type name as hosts print it ("Empty", "Long", "String", ...).
const char* TypeName(VarType t) noexcept;

class Variant {
 public:
  Variant() noexcept = default;  // Empty
  Variant(std::int16_t v) noexcept : type_(VarType::Integer) { n_.i = v; }
  Variant(std::int32_t v) noexcept : type_(VarType::Long) { n_.l = v; }
  Variant(std::uint8_t v) noexcept : type_(VarType::Byte) { n_.b = v; }
  Variant(double v) noexcept : type_(VarType::Double) { n_.d = v; }
  Variant(bool v) noexcept : type_(VarType::Boolean) { n_.bo = v; }
  Variant(Text v) : type_(VarType::String), s_(std::move(v)) {}
  Variant(const char16_t* v) : type_(VarType::String), s_(v) {}
  Variant(ObjectRef v) : type_(VarType::Object), obj_(std::move(v)) {}

  static Variant Null() noexcept { return Variant(VarType::Null); }
  static Variant Missing() noexcept { return Variant(VarType::Missing); }
  static Variant Date(double serial) noexcept {
    Variant v(VarType::Date);
    v.n_.d = serial;
    return v;
  }

  VarType type() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  bool IsMissing() const noexcept { return type_ == VarType::Missing; }
  bool IsObject() const noexcept { return type_ == VarType::Object; }
  bool IsText() const noexcept { return type_ == VarType::String; }
  bool IsNumeric() const noexcept;  // Integer, Long, Byte, Double, Boolean

  // Direct access to what is held; the caller has checked the type.
  const Text& text() const noexcept { return s_; }
  const ObjectRef& object() const noexcept { return obj_; }

  // Conversions by the host language's rules. They raise 13 (type mismatch) for a
  // value that cannot be converted, 6 (overflow) out of range, 94 for Null where a
  // value is needed. Integer kinds round halves to even.
  Text ToText() const;
  std::int16_t ToInteger() const;
  std::int32_t ToLong() const;
  std::uint8_t ToByte() const;
  double ToDouble() const;
  bool ToBoolean() const;
  double ToDate() const;  // the date serial
  ObjectRef ToObject() const;

  // Converts to the declared type (VarType::Variant keeps the value as it is).
  Variant ConvertTo(VarType t) const;

  // Text of the value, with Null and Empty reading as the empty text (as when a
  // value is joined onto a text).
  Text ToTextOrEmpty() const;

  // Loose equality as the host language compares two variants
  // (numbers with numbers, a number with a numeric text, texts binary).
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  explicit Variant(VarType t) noexcept : type_(t) {}
  VarType type_ = VarType::Empty;
  union {
    std::int16_t i;
    std::int32_t l;
    std::uint8_t b;
    double d;
    bool bo;
  } n_{};
  Text s_;
  ObjectRef obj_;

  double NumberForArithmetic() const;
};

// Host-language text of a double: up to 15 significant digits, exponent form
// ("1E+20", "1.5E-05") outside 1E-4 .. 1E15.
Text DoubleToText(double d);

// Parses a text as the host language reads a number ("  12 ", "1e3", "&H1F",
// "-4.5"); false when it is not one.
bool ParseNumber(TextView s, double& out);

// Date serial from parts and back (proleptic Gregorian, serial 0 = 1899-12-30).
double DateSerial(int year, int month, int day) noexcept;
double TimeSerial(int hour, int minute, int second) noexcept;
struct DateParts {
  int year, month, day, hour, minute, second, weekday;  // weekday 1 = Sunday
};
DateParts SplitDate(double serial) noexcept;

// The current local date and time as a serial.
double Now();

// Text of a date in the deployment's regional short date and long time formats:
// date only when the time is midnight, time only when the date is serial 0.
Text DateToText(double serial);
// The date part alone in the regional short date format, and the time part alone in
// the regional long time format.
Text ShortDateText(double serial);
Text LongTimeText(double serial);
// Reads a date in the regional short date format (optionally followed by a time) or
// in ISO form yyyy-mm-dd[ hh:nn[:ss]]; false when it is not one.
bool ParseDate(TextView s, double& out);

}  // namespace vexlan256
