// The INI line syntax both readers share: how a line is classified, and where lines end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ini_syntax.hpp"

namespace vexlan256::ini_syntax {
namespace {

TEST(IniSyntax, ClassifiesLines) {
  struct Case {
    const char* line;
    const char* comments;
    LineKind kind;
    const char* name;
    const char* value;
    bool assigned;
  };
  const Case cases[] = {
      {"", ";", LineKind::Blank, "", "", false},
      {" \t\f\v", ";", LineKind::Blank, "", "", false},
      {"  ; key=value", ";", LineKind::Comment, "", "", false},
      {"# note", ";", LineKind::Key, "# note", "", false},  // "#" only where the reader says
      {"# note", ";#", LineKind::Comment, "", "", false},
      {" [ Section Name ] ", ";", LineKind::Section, "Section Name", "", false},
      {"[]", ";", LineKind::Section, "", "", false},
      {"[a]b] ; trailing", ";", LineKind::Section, "a]b", "", false},  // up to the last "]"
      {"[open", ";", LineKind::Key, "[open", "", false},
      {"[open=1", ";", LineKind::Key, "[open", "1", true},
      {" key \t=  value = more \v", ";", LineKind::Key, "key", "value = more", true},
      {"key=", ";", LineKind::Key, "key", "", true},
      {"key", ";", LineKind::Key, "key", "", false},
      {"=value", ";", LineKind::Key, "", "value", true},
      {"key=\"quoted\" ", ";", LineKind::Key, "key", "\"quoted\"", true},  // quotes stay
  };
  for (const Case& c : cases) {
    IniLine<char> got = ClassifyLine<char>(c.line, c.comments);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.name, c.name) << c.line;
    EXPECT_EQ(got.value, c.value) << c.line;
    EXPECT_EQ(got.assigned, c.assigned) << c.line;
  }
  // UTF-16 text reads the same, characters outside ASCII included.
  IniLine<char16_t> wide = ClassifyLine<char16_t>(u" Caf\u00E9 = \u20AC 5 ");
  EXPECT_EQ(wide.name, u"Caf\u00E9");
  EXPECT_EQ(wide.value, u"\u20AC 5");
  EXPECT_EQ(ClassifyLine<char16_t>(u"[\u00DCber]").name, u"\u00DCber");
}

TEST(IniSyntax, LinesEndAtCrLfLfOrCr) {
  auto split = [](std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
      LineBreak at = NextLineBreak(text, i);
      out.push_back(std::string(text.substr(i, at.end - i)) + "|" +
                    std::string(text.substr(at.end, at.next - at.end)));
      i = at.next;
    }
    return out;
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(split("a\r\nb\nc\rd"), (Lines{"a|\r\n", "b|\n", "c|\r", "d|"}));
  EXPECT_EQ(split("\n\r\r\n"), (Lines{"|\n", "|\r", "|\r\n"}));  // LF CR is two line ends
  EXPECT_EQ(split("last\r"), (Lines{"last|\r"}));
  EXPECT_EQ(split(""), Lines{});
  LineBreak wide = NextLineBreak<char16_t>(u"k=v\r\nnext", 0);
  EXPECT_EQ(wide.end, 3u);
  EXPECT_EQ(wide.next, 5u);
}

}  // namespace
}  // namespace vexlan256::ini_syntax
