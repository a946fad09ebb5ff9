// Sets deployment values through the environment for one test, and restores them.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "core/deployment.hpp"

namespace vexlan256::testing {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (auto& [k, v] : values) Set(k, v);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto& [k, v] : saved_) v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
    deployment::Reload();
  }
  // nullptr removes the variable.
  void Set(const std::string& name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    deployment::Reload();
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vexlan256::testing
