// Registration of the public classes in the registry store: for each class its
// programmatic name and class identifier, the library file as the in-process server
// (apartment threading), its default interface, and the type library.
#pragma once

#include <string>

#include "core/dispatch.hpp"

namespace vexlan256::utilities {

inline constexpr char16_t kTypeLibraryId[] = u"{936D1E2D-452D-4CD7-9AC6-A42F949CD0F3}";

// The path of the loaded library file (the one that holds this code).
std::string LoadedLibraryPath();

// Writes, or removes, the entries of `classes` in the store; returns how many classes.
std::size_t RegisterClasses(const std::vector<const ClassInfo*>& classes,
                            const std::string& libraryPath);
std::size_t UnregisterClasses(const std::vector<const ClassInfo*>& classes);

}  // namespace vexlan256::utilities
