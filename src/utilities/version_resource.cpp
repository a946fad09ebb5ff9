/*
 * Carries the library's version texts inside the library as a named ELF section and reads such a
 * section back from a library file on disk. The path form of FileVersionOf goes through FromFile,
 * which checks the ELF identification, picks the 32-bit or 64-bit layout and has FindSection copy
 * out the section's bytes. Query then walks those bytes as name and value pairs. FileVersionOf
 * needs two queries in order, because the digits of the translation form part of the name of the
 * second entry. A malformed file, an absent section or an absent entry ends as nullopt or the
 * empty text.
 */
#include "utilities/version_resource.hpp"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#ifndef VEXLAN256_VERSION
// Must be a string literal, since the resource below joins it to its neighbours by literal
// concatenation.
#define VEXLAN256_VERSION "0.0.0"
#endif

namespace vexlan256::utilities {

// The resource itself: NUL-terminated name and value texts, ending with an empty name.
// Language 0x0409 (English, United States), code page 0x04B0 (Unicode).
extern "C" __attribute__((used, section(".vexlan256.version")))
const char vexlan256_version_resource[] =
    "\\VarFileInfo\\Translation\0"
    "0409 04B0\0"
    "\\StringFileInfo\\040904B0\\CompanyName\0"
    "vexlan256\0"
    "\\StringFileInfo\\040904B0\\ProductName\0"
    "vexlan256\0"
    "\\StringFileInfo\\040904B0\\FileDescription\0"
    "vexlan256 component library\0"
    "\\StringFileInfo\\040904B0\\FileVersion\0" VEXLAN256_VERSION
    "\0"
    "\\StringFileInfo\\040904B0\\ProductVersion\0" VEXLAN256_VERSION "\0";

namespace {

// 64 KiB: a version section whose header claims more is refused before memory is allocated for it.
constexpr std::size_t kMaxSection = 1 << 16;

template <class T>
bool ReadAt(std::ifstream& in, std::uint64_t offset, T& out, std::uint64_t fileSize) {
  // Subtracting after the first test cannot wrap, whereas offset + sizeof(T) could for an offset
  // near the top of 64 bits.
  if (offset > fileSize || sizeof(T) > fileSize - offset) return false;
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof(T)));
}

bool ReadBytes(std::ifstream& in, std::uint64_t offset, std::uint64_t size, std::string& out,
               std::uint64_t fileSize) {
  if (offset > fileSize || size > fileSize - offset) return false;
  // Resized after the range check, so a false size in a header cannot ask for more memory than the
  // file is long.
  out.resize(static_cast<std::size_t>(size));
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(size)));
}

// Finds a section by name in an ELF file of class Ehdr/Shdr (32 or 64 bits, host order).
template <class Ehdr, class Shdr>
std::optional<std::string> FindSection(std::ifstream& in, std::uint64_t fileSize,
                                       std::string_view wanted) {
  Ehdr eh{};
  if (!ReadAt(in, 0, eh, fileSize)) return std::nullopt;
  // The table is stepped through by sizeof(Shdr), so the file's entry size must equal it. A count
  // of 0, which ELF also uses for extended section numbering, is refused.
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
    return std::nullopt;
  Shdr names{};
  if (!ReadAt(in, eh.e_shoff + std::uint64_t(eh.e_shstrndx) * sizeof(Shdr), names, fileSize))
    return std::nullopt;
  std::string strtab;
  // Caps the section name table at 16 MiB.
  if (names.sh_size > (1u << 24) ||
      !ReadBytes(in, names.sh_offset, names.sh_size, strtab, fileSize))
    return std::nullopt;
  for (std::uint32_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh{};
    if (!ReadAt(in, eh.e_shoff + std::uint64_t(i) * sizeof(Shdr), sh, fileSize))
      return std::nullopt;
    // An offset beyond the name table skips this section alone. For the others, c_str() supplies a
    // final NUL, so the name ends inside the string even when the table lacks one.
    if (sh.sh_name >= strtab.size()) continue;
    if (std::string_view(strtab.c_str() + sh.sh_name) != wanted) continue;
    // A NOBITS section occupies no bytes in the file. The first section of the wanted name decides
    // the result; no later one is tried.
    if (sh.sh_type == SHT_NOBITS || sh.sh_size > kMaxSection) return std::nullopt;
    std::string bytes;
    if (!ReadBytes(in, sh.sh_offset, sh.sh_size, bytes, fileSize)) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<VersionResource> VersionResource::FromBytes(std::string_view sectionBytes) {
  if (sectionBytes.empty()) return std::nullopt;
  VersionResource r;
  r.bytes_ = std::string(sectionBytes);
  return r;
}

std::optional<VersionResource> VersionResource::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  // Also catches a failed tellg, which gives -1.
  if (end < EI_NIDENT) return std::nullopt;
  auto fileSize = static_cast<std::uint64_t>(end);
  unsigned char ident[EI_NIDENT];
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(ident), EI_NIDENT)) return std::nullopt;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  const unsigned char hostOrder =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  // The headers are read straight into host structures without byte swapping, so the file's byte
  // order must be the host's.
  if (ident[EI_DATA] != hostOrder) return std::nullopt;
  std::optional<std::string> bytes;
  if (ident[EI_CLASS] == ELFCLASS64)
    bytes = FindSection<Elf64_Ehdr, Elf64_Shdr>(in, fileSize, kVersionSection);
  else if (ident[EI_CLASS] == ELFCLASS32)
    bytes = FindSection<Elf32_Ehdr, Elf32_Shdr>(in, fileSize, kVersionSection);
  if (!bytes) return std::nullopt;
  return FromBytes(*bytes);
}

std::optional<std::string> VersionResource::Query(std::string_view name) const {
  std::size_t i = 0;
  while (i < bytes_.size()) {
    std::size_t nameEnd = bytes_.find('\0', i);
    // An empty name marks the end; in the resource above it comes from the NUL that the compiler
    // adds to the literal. With "A\0x\0\0", name A ends at 1 and its value at 3, and the next name
    // starts at 4, where a NUL stands at once.
    if (nameEnd == std::string::npos || nameEnd == i) return std::nullopt;
    std::size_t valueEnd = bytes_.find('\0', nameEnd + 1);
    // A last value without its NUL runs to the end of the bytes.
    if (valueEnd == std::string::npos) valueEnd = bytes_.size();
    if (std::string_view(bytes_).substr(i, nameEnd - i) == name)
      return bytes_.substr(nameEnd + 1, valueEnd - nameEnd - 1);
    i = valueEnd + 1;
  }
  return std::nullopt;
}

std::string FileVersionOf(const std::string& path) {
  auto res = VersionResource::FromFile(path);
  return res ? FileVersionOf(*res) : std::string();
}

std::string FileVersionOf(const VersionResource& resource) {
  const VersionResource* res = &resource;
  auto translation = res->Query("\\VarFileInfo\\Translation");
  if (!translation) return {};
  // "0409 04B0" gives 2 conversions, 0x0409 and 0x04B0, and leaves tail at 0. A following comma is
  // accepted as the start of another entry; another character there rejects the text.
  unsigned language = 0, codePage = 0;
  char tail = 0;
  // The first entry only: "LLLL CCCC", further entries follow after a comma.
  if (std::sscanf(translation->c_str(), "%4x %4x%c", &language, &codePage, &tail) < 2 ||
      (tail != 0 && tail != ','))
    return {};
  // Eight digits and the NUL: 0x0409 and 0x04B0 become "040904B0".
  char key[9];
  std::snprintf(key, sizeof key, "%08X", (language << 16) | codePage);
  auto version = res->Query(std::string("\\StringFileInfo\\") + key + "\\FileVersion");
  if (!version) return {};
  std::string v = *version;
  if (v.size() > 255) v.resize(255);
  return v;
}

}  // namespace vexlan256::utilities
