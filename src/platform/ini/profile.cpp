#include "platform/ini/profile.hpp"

#include "core/ini_syntax.hpp"
#include "platform/files/atomic_file.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::platform::ini {

namespace {

namespace syntax = vexlan256::ini_syntax;
using syntax::TrimBlanks;

// What the ANSI profile functions see of a text: each character through Windows-1252.
Text ThroughCodePage(TextView s) {
  Text out(s);
  for (auto& c : out) c = Cp1252Char(Cp1252Code(c));
  return out;
}

syntax::IniLine<char16_t> Classify(TextView line) { return syntax::ClassifyLine(line); }
using syntax::LineKind;

void CheckName(TextView s, bool isKey) {
  bool bad = s.find_first_of(u"\r\n") != TextView::npos;
  if (isKey) {
    TextView t = TrimBlanks(s);
    bad = bad || s.find(u'=') != TextView::npos ||
          (!t.empty() && (t.front() == u'[' || t.front() == u';'));
  }
  if (bad)
    Raise(err::InvalidArgument,
          isKey ? u"Invalid procedure call or argument: a profile key may not hold a line break "
                  u"or \"=\", nor start with \"[\" or \";\""
                : u"Invalid procedure call or argument: a profile section name may not hold a "
                  u"line break");
}

void CheckValue(TextView s) {
  if (s.find_first_of(u"\r\n") != TextView::npos)
    Raise(err::InvalidArgument,
          u"Invalid procedure call or argument: a profile value may not hold a line break");
}

Text DecodeUtf16Le(std::string_view b) {
  Text out;
  out.reserve(b.size() / 2);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2)
    out += static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                 static_cast<unsigned char>(b[i + 1]) << 8);
  return out;
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
  ProfileDocument doc;
  Text text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    doc.encoding_ = Encoding::Utf16LeBom;
    text = DecodeUtf16Le(bytes.substr(2));
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.encoding_ = Encoding::Utf8Bom;
    text = FromUtf8(bytes.substr(3));
  } else {
    text.reserve(bytes.size());
    for (char c : bytes) text += Cp1252Char(static_cast<unsigned char>(c));
  }
  for (std::size_t i = 0; i < text.size();) {
    syntax::LineBreak at = syntax::NextLineBreak<char16_t>(text, i);
    doc.lines_.push_back({text.substr(i, at.end - i), text.substr(at.end, at.next - at.end)});
    i = at.next;
  }
  return doc;
}

std::string ProfileDocument::Serialize() const {
  Text text;
  for (const Line& l : lines_) text += l.text + l.eol;
  std::string out;
  switch (encoding_) {
    case Encoding::Utf16LeBom:
      out = "\xFF\xFE";
      for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
      }
      break;
    case Encoding::Utf8Bom:
      out = "\xEF\xBB\xBF" + ToUtf8(text);
      break;
    case Encoding::Ansi:
      out.reserve(text.size());
      for (char16_t c : text) out += static_cast<char>(Cp1252Code(c));
      break;
  }
  return out;
}

std::optional<ProfileDocument::Range> ProfileDocument::FindSection(TextView section) const {
  TextView want = TrimBlanks(section);
  // Keys before the first header form the unnamed section.
  bool inTarget = want.empty();
  std::optional<Range> found;
  if (inTarget) found = Range{TextView::npos, 0, lines_.size()};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto c = Classify(lines_[i].text);
    if (c.kind != LineKind::Section) continue;
    if (inTarget) {
      found->end = i;
      return found;
    }
    if (EqualsNoCase(c.name, want)) {
      inTarget = true;
      found = Range{i, i + 1, lines_.size()};
    }
  }
  return found;
}

std::optional<std::size_t> ProfileDocument::FindKey(const Range& r, TextView key) const {
  TextView want = TrimBlanks(key);
  for (std::size_t i = r.begin; i < r.end; ++i) {
    auto c = Classify(lines_[i].text);
    if (c.kind == LineKind::Key && EqualsNoCase(c.name, want)) return i;
  }
  return std::nullopt;
}

std::optional<Text> ProfileDocument::Get(TextView section, TextView key) const {
  auto r = FindSection(section);
  if (!r) return std::nullopt;
  auto k = FindKey(*r, key);
  if (!k) return std::nullopt;
  TextView v = Classify(lines_[*k].text).value;
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return Text(v);
}

bool ProfileDocument::Set(TextView section, TextView key, TextView value) {
  CheckName(section, false);
  CheckName(key, true);
  CheckValue(value);
  Text sec = ThroughCodePage(TrimBlanks(section));
  Text k = ThroughCodePage(TrimBlanks(key));
  Text v = ThroughCodePage(value);
  // A last line without its line ending gets one before anything is added after it.
  auto closeLast = [this] {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = u"\r\n";
  };
  auto r = FindSection(sec);
  if (!r) {
    closeLast();
    lines_.push_back({u"[" + sec + u"]", u"\r\n"});
    lines_.push_back({k + u"=" + v, u"\r\n"});
    return true;
  }
  if (auto at = FindKey(*r, k)) {
    Line& line = lines_[*at];
    auto c = Classify(line.text);
    Text replaced = Text(c.name) + u"=" + v;
    if (replaced == line.text) return false;
    line.text = std::move(replaced);
    return true;
  }
  // A new key goes after the section's last non-blank line.
  std::size_t insertAt = r->begin;
  for (std::size_t i = r->begin; i < r->end; ++i)
    if (Classify(lines_[i].text).kind != LineKind::Blank) insertAt = i + 1;
  if (insertAt == lines_.size())
    closeLast();
  else if (insertAt > 0 && lines_[insertAt - 1].eol.empty())
    lines_[insertAt - 1].eol = u"\r\n";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                Line{k + u"=" + v, u"\r\n"});
  return true;
}

bool ProfileDocument::DeleteKey(TextView section, TextView key) {
  auto r = FindSection(ThroughCodePage(section));
  if (!r) return false;
  auto k = FindKey(*r, ThroughCodePage(key));
  if (!k) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*k));
  return true;
}

bool ProfileDocument::DeleteSection(TextView section) {
  auto r = FindSection(ThroughCodePage(section));
  if (!r) return false;
  std::size_t from = r->header == TextView::npos ? r->begin : r->header;
  if (from == r->end) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
               lines_.begin() + static_cast<std::ptrdiff_t>(r->end));
  return true;
}

Text GetString(TextView section, TextView key, TextView defaultValue, const std::string& path,
               std::size_t bufferSize) {
  std::size_t limit = bufferSize ? bufferSize - 1 : 0;
  std::optional<Text> value;
  if (auto bytes = ReadWholeFile(path))
    value = ProfileDocument::Parse(*bytes).Get(ThroughCodePage(section), ThroughCodePage(key));
  if (!value) {
    TextView d = defaultValue;
    while (!d.empty() && d.back() == u' ') d.remove_suffix(1);
    value = ThroughCodePage(d);
  }
  if (value->size() > limit) value->resize(limit);
  return *value;
}

namespace {

void Edit(const std::string& path, bool createFile,
          const std::function<bool(ProfileDocument&)>& change) {
  LockedUpdate(path, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
    if (!current && !createFile) return std::nullopt;
    ProfileDocument doc = ProfileDocument::Parse(current ? *current : std::string());
    if (!change(doc)) return std::nullopt;
    return doc.Serialize();
  });
}

}  // namespace

void WriteString(TextView section, TextView key, TextView value, const std::string& path) {
  // Check before taking the lock, so that bad names never touch the file.
  CheckName(section, false);
  CheckName(key, true);
  CheckValue(value);
  Edit(path, true, [&](ProfileDocument& d) { return d.Set(section, key, value); });
}

// Deleting from a file that does not exist changes nothing, and needs no lock file.
bool Exists(const std::string& path) { return ReadWholeFile(path).has_value(); }

void DeleteKey(TextView section, TextView key, const std::string& path) {
  if (!Exists(path)) return;
  Edit(path, false, [&](ProfileDocument& d) { return d.DeleteKey(section, key); });
}

void DeleteSection(TextView section, const std::string& path) {
  if (!Exists(path)) return;
  Edit(path, false, [&](ProfileDocument& d) { return d.DeleteSection(section); });
}

}  // namespace vexlan256::platform::ini
