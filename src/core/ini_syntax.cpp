#include "core/ini_syntax.hpp"

namespace vexlan256::ini_syntax {

namespace {

template <class Char>
bool IsBlank(Char c) {
  return c == Char(' ') || c == Char('\t') || c == Char('\f') || c == Char('\v');
}

}  // namespace

template <class Char>
std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <class Char>
IniLine<Char> ClassifyLine(std::basic_string_view<Char> line, std::string_view comments) {
  using View = std::basic_string_view<Char>;
  View t = TrimBlanks(line);
  if (t.empty()) return {LineKind::Blank, {}, {}};
  for (char c : comments)
    if (t.front() == Char(c)) return {LineKind::Comment, {}, {}};
  if (t.front() == Char('[')) {
    std::size_t close = t.rfind(Char(']'));
    if (close != View::npos) return {LineKind::Section, TrimBlanks(t.substr(1, close - 1)), {}};
  }
  std::size_t eq = t.find(Char('='));
  if (eq == View::npos) return {LineKind::Key, t, {}};
  return {LineKind::Key, TrimBlanks(t.substr(0, eq)), TrimBlanks(t.substr(eq + 1)), true};
}

template <class Char>
LineBreak NextLineBreak(std::basic_string_view<Char> text, std::size_t begin) {
  const Char breaks[] = {Char('\r'), Char('\n')};
  std::size_t end = text.find_first_of(std::basic_string_view<Char>(breaks, 2), begin);
  if (end == std::basic_string_view<Char>::npos) return {text.size(), text.size()};
  bool crlf = text[end] == Char('\r') && end + 1 < text.size() && text[end + 1] == Char('\n');
  return {end, end + (crlf ? 2 : 1)};
}

template std::string_view TrimBlanks(std::string_view);
template std::u16string_view TrimBlanks(std::u16string_view);
template IniLine<char> ClassifyLine(std::string_view, std::string_view);
template IniLine<char16_t> ClassifyLine(std::u16string_view, std::string_view);
template LineBreak NextLineBreak(std::string_view, std::size_t);
template LineBreak NextLineBreak(std::u16string_view, std::size_t);

}  // namespace vexlan256::ini_syntax
