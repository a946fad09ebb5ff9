// Profile files: files as Windows writes them, edits that keep untouched bytes, the
// read limit, encodings, failed writes that leave the file whole, and concurrent
// writers from threads and processes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files/atomic_file.hpp"
#include "platform/ini/profile.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256 {
namespace {

namespace ini = platform::ini;
namespace fs = std::filesystem;

// Gives each test a new folder of its own. Write and Read handle raw bytes without the profile
// code, so tests can check exactly what that code stores; Get reads through it.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexlan256-ini-XXXXXX";
    // mkdtemp puts the real name over the X's in place, so this has to be a writable array, and
    // `dir_` is set only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // A test that stops early may leave the folder read-only, and then its files could not be
    // removed. The error-code forms keep a failed cleanup from throwing.
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name = "prefs.ini") const { return dir_ + "/" + name; }
  void Write(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& path) const {
    return platform::ReadWholeFile(path).value_or("<missing>");
  }
  // The default text tells a missing key from one whose value is empty. An empty `p` stands for
  // prefs.ini.
  Text Get(TextView s, TextView k, TextView def = u"<default>", const std::string& p = {}) const {
    return ini::GetString(s, k, def, p.empty() ? Path() : p);
  }
  // Turns a thrown Error into its number, and 0 means nothing was thrown. Exceptions of other
  // types pass through and fail the test.
  std::int32_t ErrorOf(const std::function<void()>& f) const {
    try {
      f();
    } catch (const Error& e) {
      return e.number;
    }
    return 0;
  }
  std::string dir_;
};

// The shape Windows leaves: CRLF lines, blank lines between sections, comments,
// Windows-1252 bytes.
const std::string kWindowsFile =
    "; written by the site's installer\r\n"
    "[Settings]\r\n"
    "Name=Caf\xE9 \x80 5\r\n"
    "  Spaced Key  =   spaced value   \r\n"
    "Quoted=\"  inner  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[Other]\r\n"
    "Name=second\r\n";

TEST_F(Profile, ReadsFilesAsWindowsWritesThem) {
  Write(Path(), kWindowsFile);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  };
  // Bytes E9 and 80 must come back as U+00E9 and U+20AC, which holds for Windows-1252 but not for
  // Latin-1 or UTF-8. Blanks around names and values are dropped, those inside quotes stay, and a
  // line without "=" is a key with an empty value.
  const Case cases[] = {
      {u"Settings", u"Name", u"Caf\u00E9 \u20AC 5"},
      {u"SETTINGS", u"name", u"Caf\u00E9 \u20AC 5"},  // names ignore letter case
      {u" Settings ", u" Spaced Key ", u"spaced value"},
      {u"Settings", u"Quoted", u"  inner  "},  // one pair of quotes removed
      {u"Settings", u"Single", u"x"},
      {u"Settings", u"Empty", u""},
      {u"Settings", u"NoEquals", u""},
      {u"Settings", u"Missing", u"<default>"},
      {u"Nowhere", u"Name", u"<default>"},
      {u"Other", u"Name", u"second"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get(c.section, c.key), c.expected) << ToUtf8(c.section) << "/" << ToUtf8(c.key);
  EXPECT_EQ(Get(u"Settings", u"Missing", u"dflt   "), u"dflt");  // trailing blanks go
  EXPECT_EQ(Get(u"S", u"K", u"d", Path("absent.ini")), u"d");
  EXPECT_EQ(Get(u"S", u"K", u"d", dir_), u"d");  // a directory reads as no file
  EXPECT_EQ(Get(u"S", u"K", u"d", dir_ + "/no/such/folder.ini"), u"d");
}

TEST_F(Profile, ReadLimitIs2047Characters) {
  ini::WriteString(u"S", u"Long", Text(3000, u'x'), Path());
  EXPECT_EQ(Get(u"S", u"Long").size(), 2047u);
  // A limit of 10 gives 9 characters, one fewer than the number passed. The next check shows that
  // a default returned for a missing key is cut as well.
  EXPECT_EQ(ini::GetString(u"S", u"Long", u"", Path(), 10), u"xxxxxxxxx");
  EXPECT_EQ(Get(u"S", u"Nope", Text(3000, u'd')).size(), 2047u);
}

TEST_F(Profile, EditsTouchOnlyTheirLines) {
  Write(Path(), kWindowsFile);
  ini::WriteString(u"settings", u"NAME", u"new", Path());  // existing key keeps its spelling
  ini::WriteString(u"Settings", u"Added", u"1", Path());   // after the last non-blank line
  ini::WriteString(u"Third", u"k", u"v", Path());          // new section at the end
  // Comparing the whole file shows that the comment, odd spacing and quotes survive. "Added" lands
  // before the blank line, so that line still parts the two sections.
  EXPECT_EQ(Read(Path()),
            "; written by the site's installer\r\n"
            "[Settings]\r\n"
            "Name=new\r\n"
            "  Spaced Key  =   spaced value   \r\n"
            "Quoted=\"  inner  \"\r\n"
            "Single='x'\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "Added=1\r\n"
            "\r\n"
            "[Other]\r\n"
            "Name=second\r\n"
            "[Third]\r\n"
            "k=v\r\n");
  ini::DeleteKey(u"SETTINGS", u"quoted", Path());
  // Removes the header and the lines up to [Third]. The blank line above [Other] counts as part of
  // [Settings] and stays.
  ini::DeleteSection(u"other", Path());
  ini::DeleteKey(u"Nowhere", u"x", Path());  // nothing to remove
  EXPECT_EQ(Read(Path()),
            "; written by the site's installer\r\n"
            "[Settings]\r\n"
            "Name=new\r\n"
            "  Spaced Key  =   spaced value   \r\n"
            "Single='x'\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "Added=1\r\n"
            "\r\n"
            "[Third]\r\n"
            "k=v\r\n");
}

TEST_F(Profile, CreatesFileSectionAndKey) {
  ini::WriteString(u"Site", u"Colour", u"blue", Path());
  EXPECT_EQ(Read(Path()), "[Site]\r\nColour=blue\r\n");
  // A last line without its line ending gets one before a new line follows it.
  Write(Path("open.ini"), "[A]\r\nx=1");
  ini::WriteString(u"A", u"y", u"2", Path("open.ini"));
  EXPECT_EQ(Read(Path("open.ini")), "[A]\r\nx=1\r\ny=2\r\n");
  // Characters outside Windows-1252 are stored as "?".
  ini::WriteString(u"Site", u"Name", u"\u0141\u00E9", Path());
  // U+0141 has no Windows-1252 byte and is lost as "?", while U+00E9 is kept as the single byte
  // E9.
  EXPECT_EQ(Get(u"Site", u"Name"), u"?\u00E9");
  EXPECT_EQ(Read(Path()), "[Site]\r\nColour=blue\r\nName=?\xE9\r\n");
  // Deleting from a file that does not exist creates nothing.
  ini::DeleteSection(u"Site", Path("never.ini"));
  EXPECT_FALSE(fs::exists(Path("never.ini")));
}

TEST_F(Profile, Utf16AndUtf8FilesKeepTheirForm) {
  // The little-endian byte order mark; each ASCII character then becomes its own byte followed by
  // a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[S]\r\nk=v\r\n")) utf16 += std::string{c, '\0'};
  Write(Path("u16.ini"), utf16);
  EXPECT_EQ(Get(u"S", u"k", u"", Path("u16.ini")), u"v");
  ini::WriteString(u"S", u"e", u"\u00E9", Path("u16.ini"));
  // The length is needed because the literal holds zero bytes: without it the string would end
  // after "e". Five characters of two bytes make 10.
  std::string expected = utf16 + std::string("e\0=\0\xE9\0\r\0\n\0", 10);
  EXPECT_EQ(Read(Path("u16.ini")), expected);

  Write(Path("u8.ini"), "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n");
  // C3 A9 is one character in UTF-8; read as Windows-1252 it would come back as two.
  EXPECT_EQ(Get(u"S", u"k", u"", Path("u8.ini")), u"\u00E9");
}

TEST_F(Profile, TextsThatWouldBreakTheFileAreRefused) {
  ini::WriteString(u"S", u"k", u"v", Path());
  const std::string before = Read(Path());
  // Each would read back as something else: a line break starts a new section, "=" ends the key
  // early, and a leading "[" or ";" makes the line a header or a comment.
  const std::pair<const char16_t*, const char16_t*> bad[] = {
      {u"k", u"line\r\n[Injected]"}, {u"a=b", u"v"}, {u"[x", u"v"}, {u";x", u"v"}};
  for (const auto& entry : bad) {
    const char16_t* key = entry.first;  // a plain variable: clang 14 cannot capture bindings
    const char16_t* value = entry.second;
    EXPECT_EQ(ErrorOf([&] { ini::WriteString(u"S", key, value, Path()); }), err::InvalidArgument)
        << ToUtf8(key);
  }
  EXPECT_EQ(ErrorOf([&] { ini::WriteString(u"S\nT", u"k", u"v", Path()); }), err::InvalidArgument);
  EXPECT_EQ(Read(Path()), before);
}

TEST_F(Profile, FailedWritesRaiseAndLeaveTheFileWhole) {
  // 76 stands for a missing folder, 75 for a target that is itself a folder, and 70 below for a
  // read-only file.
  EXPECT_EQ(ErrorOf([&] { ini::WriteString(u"S", u"k", u"v", dir_ + "/missing/p.ini"); }), 76);
  EXPECT_EQ(ErrorOf([&] { ini::WriteString(u"S", u"k", u"v", dir_); }), 75);
  ini::WriteString(u"S", u"k", u"v", Path());
  const std::string before = Read(Path());
  chmod(Path().c_str(), 0444);
  // There is no skip for the superuser here, unlike in the read-only folder test, so 70 is
  // expected whoever runs it.
  EXPECT_EQ(ErrorOf([&] { ini::WriteString(u"S", u"k", u"changed", Path()); }), 70);
  EXPECT_EQ(ErrorOf([&] { ini::DeleteSection(u"S", Path()); }), 70);
  EXPECT_EQ(Read(Path()), before);
  // Made writable again, so that only the size limit can stop the child's write below.
  chmod(Path().c_str(), 0644);
  auto regularFiles = [&] {
    std::size_t n = 0;
    for (auto& e : fs::directory_iterator(dir_)) n += e.is_regular_file();
    return n;
  };

  // The disk fills up in the middle of the write (a file size limit in a child
  // process): the call fails, the old file stays whole, no temporary file is left.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal ends the process. Ignored, it lets the write past the limit fail with
    // an error that the call can report.
    signal(SIGXFSZ, SIG_IGN);
    // 100 bytes, far below the 5000 characters to be written. The limit binds the whole process,
    // hence the child.
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code tells the outcomes apart: 1 when nothing was thrown, 0 for error 75, 2 for
    // another number.
    int rc = 1;
    try {
      ini::WriteString(u"S", u"big", Text(5000, u'x'), Path());
    } catch (const Error& e) {
      rc = e.number == 75 ? 0 : 2;
    }
    // Ends the child here; returning would run TearDown in it and delete the folder the parent
    // still checks.
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read(Path()), before);
  EXPECT_EQ(regularFiles(), 2u);  // the file and its lock file
}

TEST_F(Profile, ReadOnlyFolderRaisesAndLeavesTheFileWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  ini::WriteString(u"S", u"k", u"v", Path());
  const std::string before = Read(Path());
  // The folder turns read-only: the new file cannot be made.
  chmod(dir_.c_str(), 0555);
  EXPECT_EQ(ErrorOf([&] { ini::WriteString(u"S", u"k", u"changed", Path()); }), 70);
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(Read(Path()), before);
  std::size_t n = 0;
  for (auto& e : fs::directory_iterator(dir_)) n += e.is_regular_file();
  EXPECT_EQ(n, 2u);  // the file and its lock file
}

TEST_F(Profile, ConcurrentThreadsLoseNoUpdate) {
  // Eight threads share the sections T0 and T1 but use separate keys, 320 in all. A write based on
  // a stale copy of the file would drop another thread's key, and the final loop would find it
  // missing.
  constexpr int kThreads = 8, kWrites = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i)
        ini::WriteString(u"T" + ToText(t % 2), u"k" + ToText(t) + u"_" + ToText(i), ToText(i),
                         Path());
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kWrites; ++i)
      ASSERT_EQ(Get(u"T" + ToText(t % 2), u"k" + ToText(t) + u"_" + ToText(i)), ToText(i));
}

TEST_F(Profile, ConcurrentProcessesLoseNoUpdate) {
  // Processes share no memory, so a lock held only inside one process would not keep these 160
  // keys; the writers must exclude each other across processes.
  constexpr int kProcs = 4, kWrites = 40;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        for (int i = 0; i < kWrites; ++i)
          ini::WriteString(u"P", u"p" + ToText(p) + u"_" + ToText(i), u"x", Path());
      } catch (...) {
        // No exception may leave the child's branch, or the child would go on as a second test
        // run; the exit code reports it instead.
        rc = 1;
      }
      _exit(rc);
    }
    pids.push_back(pid);
  }
  // All children must have ended before the keys are read, or a late write would look like a lost
  // one.
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcs; ++p)
    for (int i = 0; i < kWrites; ++i)
      ASSERT_EQ(Get(u"P", u"p" + ToText(p) + u"_" + ToText(i)), u"x");
}

// Python's configparser reads what we write, and we read what it writes, where the
// two formats agree (no quotes, no keys without "=").
TEST_F(Profile, AgreesWithPythonConfigparser) {
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  ini::WriteString(u"Main", u"Server", u"db1.example.org", Path());
  ini::WriteString(u"Main", u"Port", u"1433", Path());
  ini::WriteString(u"Paths", u"Root", u"C:\\Sites\\members", Path());
  std::string script = dir_ + "/check.py";
  // Setting optionxform to str stops configparser from lowering key names, so "Server" prints as
  // written. Its output file gets CRLF line ends and Windows-1252, like the files above.
  Write(script,
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='cp1252')\n"
        "print(';'.join(s + '/' + k + '=' + c[s][k] for s in c.sections() for k in c[s]))\n"
        "w = configparser.ConfigParser(interpolation=None)\n"
        "w.optionxform = str\n"
        "w['From Python'] = {'Greeting': 'hello world', 'Spaced': 'a b'}\n"
        "with open(sys.argv[2], 'w', encoding='cp1252', newline='\\r\\n') as f: w.write(f)\n");
  std::string cmd = "python3 " + script + " " + Path() + " " + Path("py.ini");
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  std::string out;
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // Also waits for the script to end, so py.ini is complete before it is read below.
  ASSERT_EQ(pclose(p), 0);
  EXPECT_EQ(out, "Main/Server=db1.example.org;Main/Port=1433;Paths/Root=C:\\Sites\\members\n");
  // configparser writes "Greeting = hello world"; the blanks around "=" must go, and the names are
  // asked for in lower case.
  EXPECT_EQ(Get(u"from python", u"greeting", u"", Path("py.ini")), u"hello world");
  EXPECT_EQ(Get(u"From Python", u"Spaced", u"", Path("py.ini")), u"a b");
}

}  // namespace
}  // namespace vexlan256
