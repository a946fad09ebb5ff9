// The file-backed registry store: the keys and values that class registration writes
// and that component look-ups read, kept in the file named by the deployment setting
// registry_path. Key paths start with their root ("HKEY_CLASSES_ROOT\CLSID\{...}") and
// are compared without regard to letter case; the empty value name is the default value.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vexlan256/text.hpp"

namespace vexlan256::platform::registry {

inline constexpr char16_t kClassesRoot[] = u"HKEY_CLASSES_ROOT";

// The store's content in memory. One line per value: key, value name and data separated
// by tabs; tab, line breaks and '%' are written as %09, %0A, %0D and %25.
class Store {
 public:
  static Store Parse(std::string_view bytes);
  std::string Serialize() const;

  std::optional<Text> Get(TextView key, TextView name) const;
  void Set(TextView key, TextView name, TextView data);
  // Removes the key, its values and every key below it; returns how many values went.
  std::size_t DeleteTree(TextView key);

 private:
  struct Less {
    bool operator()(const Text& a, const Text& b) const;
  };
  // key -> (value name -> data)
  std::map<Text, std::map<Text, Text, Less>, Less> keys_;
};

// The store's file, from the deployment setting registry_path (raises when unset).
std::string StorePath();

// A value as RegQueryValueExA reads it into a buffer of `bufferBytes`: nothing when the
// key or value is missing, or when the value and its terminating zero do not fit.
std::optional<Text> ReadValue(TextView key, TextView name, std::size_t bufferBytes = 1024);

// Changes the store under its lock and replaces its file atomically.
void Update(const std::function<void(Store&)>& change);

}  // namespace vexlan256::platform::registry
