#include "platform/registry/registry.hpp"

#include <algorithm>

#include "core/deployment.hpp"
#include "platform/files/atomic_file.hpp"

namespace vexlan256::platform::registry {

namespace {

// Tabs and line breaks would end a field or a line; '%' introduces an escape.
// Backslashes, common in key paths and Windows paths, stay as they are.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\t':
        out += "%09";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\r':
        out += "%0D";
        break;
      default:
        out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi = -1, lo = -1;
    if (s[i] == '%' && i + 2 < s.size() && (hi = HexValue(s[i + 1])) >= 0 &&
        (lo = HexValue(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Registry names ignore the letter case of ASCII and Latin-1 letters.
char16_t FoldChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  return c;
}

}  // namespace

bool Store::Less::operator()(const Text& a, const Text& b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char16_t x, char16_t y) { return FoldChar(x) < FoldChar(y); });
}

namespace {

Text Fold(TextView s) {
  Text out(s);
  for (auto& c : out) c = FoldChar(c);
  return out;
}

}  // namespace

Store Store::Parse(std::string_view bytes) {
  Store st;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = bytes.find('\n', i);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(i, end - i);
    i = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    std::size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) continue;
    std::size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) continue;
    st.Set(FromUtf8(Unescape(line.substr(0, t1))),
           FromUtf8(Unescape(line.substr(t1 + 1, t2 - t1 - 1))),
           FromUtf8(Unescape(line.substr(t2 + 1))));
  }
  return st;
}

std::string Store::Serialize() const {
  std::string out = "# vexlan256 registry store: key<TAB>value name<TAB>data\n";
  for (const auto& [key, values] : keys_)
    for (const auto& [name, data] : values)
      out += Escape(ToUtf8(key)) + "\t" + Escape(ToUtf8(name)) + "\t" + Escape(ToUtf8(data)) + "\n";
  return out;
}

std::optional<Text> Store::Get(TextView key, TextView name) const {
  auto k = keys_.find(Text(key));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.find(Text(name));
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

void Store::Set(TextView key, TextView name, TextView data) {
  keys_[Text(key)][Text(name)] = Text(data);
}

std::size_t Store::DeleteTree(TextView key) {
  Text prefix = Fold(key) + u"\\";
  std::size_t removed = 0;
  for (auto it = keys_.begin(); it != keys_.end();) {
    Text k = Fold(it->first);
    if (k == Fold(key) || k.starts_with(prefix)) {
      removed += it->second.size();
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

std::string StorePath() { return deployment::Require("registry_path"); }

std::optional<Text> ReadValue(TextView key, TextView name, std::size_t bufferBytes) {
  auto bytes = ReadWholeFile(StorePath());
  if (!bytes) return std::nullopt;
  auto value = Store::Parse(*bytes).Get(key, name);
  // The ANSI call writes one byte per character and a terminating zero.
  if (!value || value->size() + 1 > bufferBytes) return std::nullopt;
  return value;
}

void Update(const std::function<void(Store&)>& change) {
  LockedUpdate(StorePath(), [&](const std::optional<std::string>& current) {
    Store st = Store::Parse(current ? *current : std::string());
    change(st);
    return std::optional<std::string>(st.Serialize());
  });
}

}  // namespace vexlan256::platform::registry
