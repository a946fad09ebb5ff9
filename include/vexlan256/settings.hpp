// Per-thread shared settings and the host dictionaries they reference.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "vexlan256/variant.hpp"

namespace vexlan256 {

// A host dictionary as the library reads it: three operations, never written.
class HostDictionary : public Object {
 public:
  virtual std::int32_t Count() const = 0;
  virtual bool Exists(const Text& key) const = 0;
  virtual Variant Item(const Text& key) const = 0;  // Empty for a missing key
  // The value of a key that exists, into `value`; false (and `value` untouched) for a
  // missing one. Asks Exists, then Item; a dictionary that can do both at once may.
  virtual bool Lookup(const Text& key, Variant& value) const {
    if (!Exists(key)) return false;
    value = Item(key);
    return true;
  }
};

// The plain map of variants that serves as a host dictionary.
class MapDictionary : public HostDictionary {
 public:
  MapDictionary() = default;
  explicit MapDictionary(const std::map<Text, Variant>& entries)
      : entries_(entries.begin(), entries.end()) {}
  void Add(Text key, Variant value) { entries_[std::move(key)] = std::move(value); }
  std::int32_t Count() const override { return static_cast<std::int32_t>(entries_.size()); }
  bool Exists(const Text& key) const override { return entries_.count(key) != 0; }
  Variant Item(const Text& key) const override {
    auto it = entries_.find(key);
    return it == entries_.end() ? Variant() : it->second;
  }
  bool Lookup(const Text& key, Variant& value) const override {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    value = it->second;
    return true;
  }

 private:
  std::unordered_map<Text, Variant> entries_;  // hashed: the forms ask it for every caption
};

// One per thread, created empty on first use and never reset.
struct ThreadSettings {
  Text ConnectionString;
  bool SysDebug = false;
  bool OnErrorOnly = false;
  Text RemoteHostIP;
  std::int32_t TextID = 0;
  std::shared_ptr<HostDictionary> WebConfigDictionary;
  std::shared_ptr<HostDictionary> ShowTextDictionary;

  // The calling thread's settings.
  static ThreadSettings& Current();

  // A dictionary field read while it holds nothing is filled with a new, empty one.
  HostDictionary& WebConfig();
  HostDictionary& ShowText();
};

// The connection-string rule: a given, non-empty connection string replaces the
// thread's remembered one for this and all later calls.
void ApplyConnectionString(const Text& connectionString);
void ApplyConnectionString(const Variant& connectionString);  // Missing/Empty/Null: no change

// The failure trap of trapped data members. SysDebug is read once, on entry: when it
// is true an Error raised by `body` is caught and handed to `onFailure`; otherwise it
// reaches the caller unchanged.
template <class Body, class OnFailure>
void WithFailureTrap(Body&& body, OnFailure&& onFailure) {
  if (!ThreadSettings::Current().SysDebug) {
    body();
    return;
  }
  try {
    body();
  } catch (const Error& e) {
    onFailure(e);
  }
}

}  // namespace vexlan256
