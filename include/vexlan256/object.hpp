// Public classes as late-bound objects: creation by programmatic name or class
// identifier, and calls of members by name.
#pragma once

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "vexlan256/variant.hpp"

namespace vexlan256 {

struct ClassInfo;

// How a member is called: a method call or property read (hosts ask for either in
// one call), a property write of a value, or of an object reference.
enum class InvokeKind : std::uint8_t { Call, Let, Set };

struct NamedArgument {
  Text name;
  Variant value;
};

struct InvokeResult {
  Variant value;  // Empty for a member without a result
  // For each by-reference parameter that the call passed a value to: its declared
  // name and its value after the call, in parameter order.
  std::vector<std::pair<Text, Variant>> byref;
};

// Base of the 21 public classes. An object belongs to the thread that created it.
class Dispatchable : public Object {
 public:
  Dispatchable() : owner_(std::this_thread::get_id()) {}

  virtual const ClassInfo& Class() const = 0;

  // Calls `member` (empty: the default member) with positional arguments (Missing
  // for an omitted one), followed by named ones. Raises 438 for an unknown member,
  // 449 for a required argument left out, 448 for an unknown named argument (each with
  // the standard text followed by the place, e.g. "Argument not optional (cMD5.md5,
  // sMessage)"), 450 for a wrong number of arguments, 13 for an argument of the wrong
  // type, and the wrong-thread error when called from another thread.
  InvokeResult Invoke(TextView member, InvokeKind kind, std::vector<Variant> args,
                      std::vector<NamedArgument> named = {});

  // Raises the wrong-thread error unless called on the creating thread.
  void CheckThread() const;

 private:
  std::thread::id owner_;
};

// Items of an enumerable object, in order.
class Enumerator : public Object {
 public:
  virtual bool Next(Variant& item) = 0;
};

// Creates a public class by programmatic name ("vexlan256.address", letter case
// ignored) or by class identifier in braces. Raises 429 when there is no such class.
std::shared_ptr<Dispatchable> CreateObject(TextView progIdOrClsid);

// Enumerates an object through its enumeration member (identifier -4).
std::vector<Variant> Enumerate(Dispatchable& object);

}  // namespace vexlan256
