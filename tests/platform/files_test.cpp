// Replacing files: what documents, profile files and the registry store may replace,
// links, permissions, temporaries left by killed saves, and what a failed save reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/docx/package_fixture.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/ini/profile.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/worddoc.hpp"

namespace vexlan256 {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTemplateParts = {
    "[Content_Types].xml",          "_rels/.rels",       "docProps/app.xml",  "docProps/core.xml",
    "word/_rels/document.xml.rels", "word/document.xml", "word/settings.xml", "word/styles.xml"};

class FileReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexlan256-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    template_ = Path("t.dotx");
    testing::WriteFile(
        template_,
        testing::PackFolder(VEXLAN256_SOURCE_DIR "/templates/CPDStatement", kTemplateParts));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A document saved as `path` by WordDoc; false when it refused, with ErrNo set.
  bool SaveDocument(const std::string& path) {
    w_ = WordDoc{};
    return w_.GenerateCPDDocument(
        {.templateName = FromUtf8(template_), .saveName = FromUtf8(path)});
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  std::string template_;
  WordDoc w_;
};

// Saving to /dev/null returned true and turned it into a regular file. Every kind of
// path that is not a regular file is refused with 75 by each writer, and stays what it
// was. The device nodes are made in the test's folder (a copy of /dev/null and of
// /dev/full), so that the system's own are never at risk.
TEST_F(FileReplacement, OnlyARegularFileOrANewNameIsReplaced) {
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;  // false: cannot be made here
  };
  const Case cases[] = {
      {"folder", [](const std::string& p) { return fs::create_directory(p); }},
      {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"socket",
       [](const std::string& p) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
         const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
         ::close(s);
         return ok;
       }},
      {"null device",
       [](const std::string& p) {
         return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
       }},
      {"full device",
       [](const std::string& p) {
         return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = Path(std::string("target-") + c.name);
    if (!c.make(target)) {
      // Device nodes need the right to make them (root outside a restricted container).
      if (errno == EPERM && std::string(c.name).find("device") != std::string::npos) {
        std::printf("note: no %s here (%s)\n", c.name, std::strerror(errno));
        continue;
      }
      ADD_FAILURE() << "cannot make the " << c.name << " here: " << std::strerror(errno);
      continue;
    }
    const mode_t type = Mode(target) & S_IFMT;
    EXPECT_FALSE(SaveDocument(target));
    EXPECT_EQ(w_.ErrNo, u"75");
    EXPECT_NE(w_.ErrDesc.find(FromUtf8(target)), Text::npos) << ToUtf8(w_.ErrDesc);
    try {
      platform::ini::WriteString(u"s", u"k", u"v", target);
      ADD_FAILURE() << "the profile file was written";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, 75);
    }
    EXPECT_EQ(Mode(target) & S_IFMT, type);
  }
}

// The link itself was replaced by a regular file, and a 0600 file became 0644.
TEST_F(FileReplacement, LinksAreFollowedAndPermissionsKept) {
  const std::string doc = Path("doc.docx"), docLink = Path("doc-link.docx");
  testing::WriteFile(doc, "old");
  ::chmod(doc.c_str(), 0600);
  fs::create_symlink("doc.docx", docLink);  // relative, as links often are
  ASSERT_TRUE(SaveDocument(docLink)) << ToUtf8(w_.ErrDesc);
  EXPECT_TRUE(S_ISLNK(Mode(docLink)));
  EXPECT_EQ(Mode(doc) & 07777, 0600u);
  EXPECT_EQ(Bytes(doc).substr(0, 2), "PK");

  const std::string ini = Path("a.ini"), iniLink = Path("a-link.ini");
  testing::WriteFile(ini, "[s]\r\nk=old\r\n");
  ::chmod(ini.c_str(), 0640);
  fs::create_symlink(ini, iniLink);
  platform::ini::WriteString(u"s", u"k", u"new", iniLink);
  EXPECT_TRUE(S_ISLNK(Mode(iniLink)));
  EXPECT_EQ(Mode(ini) & 07777, 0640u);
  EXPECT_NE(Bytes(ini).find("k=new"), std::string::npos);

  // A link to a file not made yet: the file is made where the link points.
  const std::string dangling = Path("later-link.docx");
  fs::create_symlink(Path("later.docx"), dangling);
  ASSERT_TRUE(SaveDocument(dangling)) << ToUtf8(w_.ErrDesc);
  EXPECT_TRUE(S_ISLNK(Mode(dangling)));
  EXPECT_TRUE(S_ISREG(Mode(Path("later.docx"))));

  // A new file gets 0666 less the umask.
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(SaveDocument(Path("new.docx")));
  ::umask(mask);
  EXPECT_EQ(Mode(Path("new.docx")) & 07777, 0640u);
}

// A save set the process umask to 0 and back, so a file another thread made meanwhile
// got 0666. A second thread keeps reading the process umask (without setting it) and
// making files with 0666 while the main thread saves, and must never see anything but
// the umask set at the start.
TEST_F(FileReplacement, SavesNeverChangeTheProcessUmask) {
  struct Restore {
    mode_t mask;
    ~Restore() { ::umask(mask); }
  } restore{::umask(022)};
  // The kernel's record of the umask, read without changing it.
  const auto currentUmask = []() -> long {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("Umask:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 8);
    return -1;
  };
  if (currentUmask() < 0) GTEST_SKIP() << "no Umask line in /proc/self/status here";
  ASSERT_EQ(currentUmask(), 022);

  const std::string target = Path("saved.ini"), made = Path("made");
  testing::WriteFile(target, "old");
  std::atomic<bool> started{false}, stop{false};
  long reads = 0, otherMask = 0, files = 0, wrongMode = 0, firstWrong = 0;
  std::thread watcher([&] {
    while (!stop.load()) {
      const long mask = currentUmask();
      ++reads;
      if (mask != 022 && otherMask++ == 0) firstWrong = mask;
      const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        struct stat st {};
        ::fstat(fd, &st);
        ++files;
        if ((st.st_mode & 07777) != 0644) ++wrongMode;
        ::close(fd);
        ::unlink(made.c_str());
      }
      started.store(true);
    }
  });
  while (!started.load()) std::this_thread::yield();
  // A fixed number of saves; a time limit keeps a slow disk from stretching the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int saves = 0;
  try {
    for (; saves < 2000 && std::chrono::steady_clock::now() < deadline; ++saves)
      platform::ReplaceFile(target, "k=" + std::to_string(saves) + "\n");
  } catch (const Error& e) {
    ADD_FAILURE() << "save " << saves << " failed: " << e.number;
  }
  stop.store(true);
  watcher.join();

  std::printf("note: %d saves, %ld umask reads, %ld files made\n", saves, reads, files);
  EXPECT_EQ(otherMask, 0) << "the umask was seen as " << std::oct << firstWrong << " (octal)";
  EXPECT_EQ(wrongMode, 0) << "files made with a mode other than 0644";
  EXPECT_GT(files, 0);
  EXPECT_EQ(Bytes(target), "k=" + std::to_string(saves - 1) + "\n");
}

// A save killed between writing its temporary file and the rename left it in the
// folder for good. The next save removes those of processes that are gone, and leaves
// those of a save still running.
TEST_F(FileReplacement, TemporariesOfKilledSavesAreRemovedByTheNextSave) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // a process number that no longer runs
  const std::string dead = Path(".vexlan256-save-" + std::to_string(child) + "-Ab3dEf");
  const std::string running = Path(".vexlan256-save-" + std::to_string(::getpid()) + "-Zz9yXw");
  const std::string oldForm = Path(".vexlan256-save-q1W2e3");
  const std::string recentOldForm = Path(".vexlan256-save-r4T5y6");
  for (const auto& p : {dead, running, oldForm, recentOldForm}) testing::WriteFile(p, "part");
  utimbuf longAgo{::time(nullptr) - 7200, ::time(nullptr) - 7200};
  ::utime(oldForm.c_str(), &longAgo);

  ASSERT_TRUE(SaveDocument(Path("out.docx"))) << ToUtf8(w_.ErrDesc);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(oldForm));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(recentOldForm));
  // The save's own temporary is gone too.
  int left = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    left += e.path().filename().string().rfind(".vexlan256-save-", 0) == 0;
  EXPECT_EQ(left, 2);

  // The profile files' saves clean the folder in the same way.
  testing::WriteFile(dead, "part");
  platform::ini::WriteString(u"s", u"k", u"v", Path("p.ini"));
  EXPECT_FALSE(fs::exists(dead));
}

// A save that failed answered false with ErrNo and ErrDesc empty.
TEST_F(FileReplacement, AFailedSaveSaysWhy) {
  EXPECT_FALSE(SaveDocument(Path("missing-folder/out.docx")));
  EXPECT_EQ(w_.ErrNo, u"76");
  EXPECT_NE(w_.ErrDesc.find(u"missing-folder/out.docx"), Text::npos) << ToUtf8(w_.ErrDesc);

  // ClearOptions on its own says so too.
  WordDoc w;
  Text name = FromUtf8(template_);
  ASSERT_TRUE(w.SetOptions(name));
  EXPECT_FALSE(w.ClearOptions({.saveName = FromUtf8(Path("missing-folder/x.docx"))}));
  EXPECT_EQ(w.ErrNo, u"76");
}

}  // namespace
}  // namespace vexlan256
