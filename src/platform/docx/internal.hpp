// Inside the document engine: the package's parts, the parsed main part and the
// selection. Shared by the package reader/writer and the document operations.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "platform/docx/docx.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::platform::docx {

inline constexpr const char* kWordNs =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline constexpr const char* kSettingsType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kSettingsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";

// Word's "The requested member of the collection does not exist."
inline constexpr std::int32_t kNoSuchMember = 5941;

struct Part {
  std::string name;  // as in the zip, without a leading slash
  std::string data;
};

struct Document::Impl {
  Limits limits;
  std::vector<Part> parts;  // package order
  std::size_t mainIndex = 0;
  std::string settingsName;  // empty when the package has no settings part
  pugi::xml_document xml;    // the main part
  pugi::xml_node body;
  pugi::xml_document settings;  // parsed on first use
  bool settingsLoaded = false;

  // The selection: consecutive blocks (paragraphs, or the table last made) of one story.
  pugi::xml_node first, last;
  std::vector<pugi::xml_node> tables;  // tables handed out by ConvertToTable

  void Load(std::string bytes);  // package.cpp
  std::string Save();            // package.cpp
  pugi::xml_node Settings();     // package.cpp
  Part* FindPart(const std::string& name);
};

// The engine's failure for a package it refuses.
[[noreturn]] void Malformed(const std::string& why);

// Parses XML with the checks every part gets (well-formed, nesting depth).
void ParseXml(pugi::xml_document& doc, const std::string& data, const std::string& partName,
              int maxDepth);

// Serializes without indentation, keeping the declaration.
std::string WriteXml(const pugi::xml_document& doc);

}  // namespace vexlan256::platform::docx
