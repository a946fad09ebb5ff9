// A small JSON value with UTF-16 strings: the runner reads and writes texts as the
// library holds them, lone surrogates included (as \u escapes).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256::json {

struct Member;

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string number;  // the literal as written, so whole numbers stay whole
  Text string;
  std::vector<Value> array;
  std::vector<Member> object;  // in document order

  const Value* Find(TextView key) const;
  bool IsObject() const { return kind == Kind::Object; }
};

struct Member {
  Text first;
  Value second;
};

// Parses one JSON text; false (with a message) when it is not valid JSON.
bool Parse(std::string_view in, Value& out, std::string& error);

// Writes compact JSON: "\"" and "\\" and control characters escaped, lone surrogates
// as \uXXXX, everything else as UTF-8.
std::string Write(const Value& v);
std::string Quote(TextView s);

Value Str(Text s);
Value Num(std::string literal);
Value Bool(bool b);
Value Obj(std::vector<Member> members);

}  // namespace vexlan256::json
