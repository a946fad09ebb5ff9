// A writer killed with SIGKILL at a random moment leaves the old file or the new one,
// never a partial one: a child process writes over and over, the parent kills it after
// a random delay and reads what is there. Profile files and saved documents.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/docx/docx.hpp"
#include "platform/docx/package_fixture.hpp"
#include "platform/files/atomic_file.hpp"
#include "vexlan256/object.hpp"

namespace vexlan256 {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int rounds = 0;
  int killedMidway = 0;  // rounds in which the child had written and was killed
  std::set<std::string> seen;
};

// Runs `rounds` rounds: `write(i)` in a child, i = 0, 1, 2, ..., killed at a random
// moment of up to `maxDelayMicros` after its first write has landed (so that the kill
// falls among the writes, whatever the machine's load). After each round the file at
// `path` must be whole: `whole(path)` names the old or a new file it is, or gives
// nothing for any other file. Works for any writer that replaces a file.
using Classify = std::function<std::optional<std::string>(const std::string& path)>;
Outcome KillDuringWrites(const std::string& path, const Classify& whole,
                         const std::function<void(int)>& write, int rounds, int maxDelayMicros) {
  Outcome out;
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delay(0, maxDelayMicros);
  for (int r = 0; r < rounds; ++r) {
    int ready[2];
    if (pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      return out;
    }
    pid_t pid = fork();
    if (pid == 0) {
      ::close(ready[0]);
      for (int i = 0;; ++i) {
        write(i);
        if (i == 0) {
          ssize_t w = ::write(ready[1], "w", 1);
          (void)w;
          ::close(ready[1]);
        }
      }
    }
    ::close(ready[1]);
    char c;
    ssize_t got = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    usleep(static_cast<useconds_t>(delay(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ++out.rounds;
    if (got == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++out.killedMidway;
    const std::optional<std::string> now = whole(path);
    EXPECT_TRUE(now) << "round " << r << ": a file of "
                     << platform::ReadWholeFile(path).value_or("<missing>").size()
                     << " bytes that is neither the old nor a new one";
    out.seen.insert(now.value_or("<partial>"));
  }
  return out;
}

TEST(CrashSafety, KilledProfileWritesLeaveTheOldOrTheNewFile) {
  char tmpl[] = "/tmp/vexlan256-crash-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const Text path = FromUtf8(dir + "/prefs.ini");
  // Large values, so that a write takes long enough to be interrupted in the middle.
  const Text a(200'000, u'a'), b(200'000, u'b');
  auto save = [&](const Text& value) {
    auto prefs = CreateObject(u"vexlan256.InIPrefs");
    prefs->Invoke(u"ProfileSaveItem", InvokeKind::Call,
                  {Variant(u"Main"), Variant(u"Big"), Variant(value), Variant(path)});
  };
  save(u"old");
  auto prefs = CreateObject(u"vexlan256.InIPrefs");
  prefs->Invoke(u"ProfileSaveItem", InvokeKind::Call,
                {Variant(u"Other"), Variant(u"Kept"), Variant(u"yes"), Variant(path)});
  const std::string file = ToUtf8(path);
  const std::string old = *platform::ReadWholeFile(file);
  // The two new files, made the same way on a copy.
  fs::copy_file(file, file + ".copy");
  std::set<std::string> states{old};
  for (const Text* v : {&a, &b}) {
    fs::copy_file(file + ".copy", file, fs::copy_options::overwrite_existing);
    save(*v);
    states.insert(*platform::ReadWholeFile(file));
  }
  fs::copy_file(file + ".copy", file, fs::copy_options::overwrite_existing);
  ASSERT_EQ(states.size(), 3u);

  auto whole = [&](const std::string& p) -> std::optional<std::string> {
    std::string bytes = platform::ReadWholeFile(p).value_or("<missing>");
    if (!states.count(bytes)) return std::nullopt;
    return bytes;
  };
  Outcome o = KillDuringWrites(
      file, whole, [&](int i) { save(i % 2 ? a : b); }, 40, 30'000);
  EXPECT_EQ(o.killedMidway, o.rounds);
  // The kills fell among the writes: the rounds ended on new files.
  EXPECT_FALSE(o.seen.count(old));
  fs::remove_all(dir);
}

TEST(CrashSafety, KilledDocumentSavesLeaveTheOldOrTheNewDocument) {
  char tmpl[] = "/tmp/vexlan256-crash-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // A template with one bookmark and enough text that a save takes a while.
  std::string body;
  for (int i = 0; i < 3000; ++i)
    body += testing::P("Paragraph " + std::to_string(i) + " of the development statement.");
  body += "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"Big\"/><w:bookmarkEnd w:id=\"1\"/></w:p>";
  const std::string templ = dir + "/statement.dotx";
  testing::WriteFile(templ, testing::TemplateBytes(body));
  const std::string out = dir + "/statement.docx";
  auto save = [&](const Text& value) {
    auto w = CreateObject(u"vexlan256.WordDoc");
    w->Invoke(u"SetOptions", InvokeKind::Call, {Variant(FromUtf8(templ))});
    w->Invoke(u"AddBookmarkField", InvokeKind::Call, {Variant(u"Big"), Variant(value)});
    w->Invoke(u"ClearOptions", InvokeKind::Call, {Variant(FromUtf8(out))});
  };
  // A document is whole when it opens; its body text tells which save it is.
  std::set<std::string> bodies;
  auto bodyOf = [](const std::string& p) -> std::optional<std::string> {
    try {
      return ToUtf8(platform::docx::Document::Open(p)->BodyText());
    } catch (const Error&) {
      return std::nullopt;
    }
  };
  for (const char16_t* v : {u"new one", u"new two", u"old"}) {
    save(v);
    bodies.insert(bodyOf(out).value_or("<unreadable>"));
  }
  ASSERT_EQ(bodies.size(), 3u);
  ASSERT_FALSE(bodies.count("<unreadable>"));
  const std::string old = *bodyOf(out);
  auto whole = [&](const std::string& p) -> std::optional<std::string> {
    auto text = bodyOf(p);
    if (!text || !bodies.count(*text)) return std::nullopt;
    return text;
  };
  Outcome o = KillDuringWrites(
      out, whole, [&](int i) { save(i % 2 ? u"new one" : u"new two"); }, 30, 30'000);
  EXPECT_EQ(o.killedMidway, o.rounds);
  EXPECT_FALSE(o.seen.count(old));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vexlan256
