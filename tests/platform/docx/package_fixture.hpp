// Small Word packages for the document engine's tests: a stored (uncompressed) zip
// writer and a minimal template around a body given inline.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vexlan256::testing {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Bitwise CRC-32 in the reflected form that zip uses. The register starts as all ones and is
// inverted at the end, so empty data gives 0.
inline std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // Bytes must be taken as unsigned: a negative char such as 0xE9 would sign-extend and disturb
  // the upper 24 bits.
  for (unsigned char ch : data) {
    crc ^= ch;
    // The subtraction gives all ones when the low bit is set and 0 when it is not, so the
    // polynomial is mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A zip whose entries are stored as given (names are not checked: tests need bad ones).
inline std::string StoredZip(const Entries& entries) {
  // Both are filled in one pass: `out` takes each local header with its data, `central` the
  // matching directory record, which must follow the last entry.
  std::string out, central;
  // Low byte first, whatever the host's byte order; bits above the lowest 16 are dropped. Through
  // u32, 0x04034b50 becomes the bytes 50 4B 03 04, "PK" and two more.
  auto u16 = [](std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const auto& [name, data] : entries) {
    // Taken before the header is written, since the directory points at the header. After a first
    // entry named "a" with 5 bytes of data, the second starts at 30 + 1 + 5 = 36.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    std::uint32_t crc = Crc32(data);
    auto size = static_cast<std::uint32_t>(data.size());
    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, 0);
    u16(out, 0);
    u16(out, 0);
    // 1 January 1980 in the DOS date form (month 1 times 32, plus day 1). Being fixed, it makes
    // equal entries give equal bytes.
    u16(out, 0x21);
    u32(out, crc);
    // Packed and unpacked size, the same number because the data is stored.
    u32(out, size);
    u32(out, size);
    u16(out, static_cast<unsigned>(name.size()));
    u16(out, 0);
    out += name + data;
    u32(central, 0x02014b50);
    u16(central, 20);
    u16(central, 20);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0x21);
    u32(central, crc);
    u32(central, size);
    u32(central, size);
    u16(central, static_cast<unsigned>(name.size()));
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, 0);
    u32(central, offset);
    central += name;
  }
  // Must be read before the directory is appended, as the end record gives the directory's start.
  std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<unsigned>(entries.size()));
  u16(out, static_cast<unsigned>(entries.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, centralOffset);
  u16(out, 0);
  return out;
}

inline const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// Both arguments go into the XML unescaped; `extra` must be whole elements, such as further
// Override entries.
inline std::string ContentTypes(const std::string& mainType = kTemplateType,
                                const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
         "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
         "PartName=\"/word/document.xml\" ContentType=\"" +
         mainType + "\"/>" + extra + "</Types>";
}

// The default target names the same part as the Override in ContentTypes and the entry in
// TemplateEntries; the three have to agree for the main part to be found.
inline std::string RootRels(const std::string& target = "word/document.xml") {
  return "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"" +
         target + "\"/></Relationships>";
}

// The section properties come last in the body, as the schema demands. Sizes are in twentieths of
// a point: 11906 by 16838 is A4, and 1440 is one inch.
inline std::string DocumentXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body +
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:left=\"1440\" "
         "w:right=\"1440\"/></w:sectPr></w:body></w:document>";
}

// A template without a settings part around `body` (WordprocessingML body content).
inline Entries TemplateEntries(const std::string& body) {
  return {{"[Content_Types].xml", ContentTypes()},
          {"_rels/.rels", RootRels()},
          {"word/document.xml", DocumentXml(body)}};
}
inline std::string TemplateBytes(const std::string& body) {
  return StoredZip(TemplateEntries(body));
}

// The parts of a folder of WordprocessingML sources (templates/...), packed.
inline std::string PackFolder(const std::string& folder, const std::vector<std::string>& names) {
  Entries entries;
  for (const auto& name : names) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    entries.emplace_back(name, data.str());
  }
  return StoredZip(entries);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A paragraph with one run of text, optionally bold.
inline std::string P(const std::string& text, bool bold = false) {
  // The text is not escaped, so "&" and "<" must come as entities. The space attribute keeps
  // blanks at either end of the text.
  return std::string("<w:p><w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") +
         "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

}  // namespace vexlan256::testing
