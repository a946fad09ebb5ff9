// The library's version resource: its translation and file version, carried in the
// library file itself (ELF section .vexlan256.version) so that a reader of the file
// finds them as Windows finds a file's version information.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexlan256::utilities {

inline constexpr char kVersionSection[] = ".vexlan256.version";

// The version resource of the file at `path`: its entries as (name, value) pairs
// ("\VarFileInfo\Translation" -> "0409 04B0", "\StringFileInfo\040904B0\FileVersion"
// -> "1.0.0"); nothing when the file is not an ELF file carrying the section.
class VersionResource {
 public:
  static std::optional<VersionResource> FromFile(const std::string& path);
  static std::optional<VersionResource> FromBytes(std::string_view sectionBytes);

  // The value of an entry, as VerQueryValue finds it by its exact name.
  std::optional<std::string> Query(std::string_view name) const;

 private:
  std::string bytes_;
};

// The file's version as the component look-up reports it: the first translation
// written as eight uppercase hexadecimal digits (language × 65536 + code page), then
// the FileVersion text of that translation up to its first zero, at most 255
// characters. The empty text when any of it is missing.
std::string FileVersionOf(const std::string& path);
std::string FileVersionOf(const VersionResource& resource);

}  // namespace vexlan256::utilities
