// Every member of every public class, called late-bound with hostile arguments (wrong
// types, objects where texts belong, a 1,000,000-character text, NUL characters, lone
// surrogates, huge, negative and non-finite numbers, dates far out of range, missing
// and extra arguments) against a sample database. Raised errors are fine; a crash, a
// hang or (under the sanitizers) a leak is not. Each class runs in a child process,
// so a crash is counted and named rather than ending the run, and every call has a
// time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "core/dispatch.hpp"
#include "support/db_fixture.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::testing {
namespace {

constexpr unsigned kSecondsPerCall = 30;

std::vector<Variant> HostileValues() {
  Text huge(1'000'000, u'x');
  huge[500'000] = u'\'';
  Text nul = u"a";
  nul += u'\0';
  nul += u"b";
  const double inf = std::numeric_limits<double>::infinity();
  return {
      Variant(),
      Variant::Null(),
      Variant(Text()),
      Variant(std::move(huge)),
      Variant(std::move(nul)),
      Variant(Text(u"\xD800 lone \xDFFF")),
      Variant(u"'; DROP TABLE individual; --"),
      Variant(u"]]\"\u2019\u02BC/*"),
      Variant(u"99999999999999999999999"),
      Variant(u"-1"),
      Variant(std::int16_t{-32768}),
      Variant(std::int32_t{-2147483647 - 1}),
      Variant(std::int32_t{2147483647}),
      Variant(std::uint8_t{255}),
      Variant(1e308),
      Variant(-1e308),
      Variant(std::nan("")),
      Variant(inf),
      Variant(-0.5),
      Variant(true),
      Variant::Date(1e10),
      Variant::Date(-1e9),
      Variant(ObjectRef(std::make_shared<MapDictionary>())),
  };
}

// The few values used where every other argument is sane.
std::vector<Variant> SharpValues() {
  std::vector<Variant> all = HostileValues();
  return {all[1], all[3], all[4], all[5], all[6], all[12], all[16], all[20], all[22]};
}

struct Counts {
  long calls = 0, errors = 0, otherExceptions = 0;
};

// Writes "what" (a line) to the parent, which keeps the last one for the report.
void Progress(int fd, const std::string& what) {
  std::string line = what + "\n";
  ssize_t w = ::write(fd, line.data(), line.size());
  (void)w;
}

void Invoke1(Dispatchable& o, const MemberInfo& m, std::vector<Variant> args, Counts& n, int fd) {
  InvokeKind kind = m.access == Access::Let   ? InvokeKind::Let
                    : m.access == Access::Set ? InvokeKind::Set
                                              : InvokeKind::Call;
  Progress(fd, "call " + ToUtf8(o.Class().name) + "." + ToUtf8(m.name) + " with " +
                   std::to_string(args.size()) + " arguments");
  ++n.calls;
  alarm(kSecondsPerCall);
  try {
    o.Invoke(m.name, kind, std::move(args));
  } catch (const Error&) {
    ++n.errors;
  } catch (const std::exception& e) {
    ++n.otherExceptions;
    Progress(fd, "exception " + ToUtf8(o.Class().name) + "." + ToUtf8(m.name) + ": " + e.what());
  }
  alarm(0);
}

// The child's work for one class: every member, every value, fresh objects.
Counts SweepClass(const ClassInfo& c, const Text& cs, int fd) {
  Counts n;
  const std::vector<Variant> hostile = HostileValues();
  const std::vector<Variant> sharp = SharpValues();
  for (const MemberInfo& m : c.members) {
    const std::size_t count = m.params.size();
    for (bool debug : {false, true}) {
      ThreadSettings& s = ThreadSettings::Current();
      s.ConnectionString = cs;
      s.SysDebug = debug;
      auto o = c.create();
      // Missing and extra arguments.
      Invoke1(*o, m, {}, n, fd);
      Invoke1(*o, m, std::vector<Variant>(count + 1, Variant(u"1")), n, fd);
      // One hostile value in every position at once.
      for (const Variant& v : hostile) Invoke1(*o, m, std::vector<Variant>(count, v), n, fd);
      // One sharp value at a time, the others plain.
      for (std::size_t p = 0; p < count; ++p)
        for (const Variant& v : sharp) {
          std::vector<Variant> args(count, Variant(u"1"));
          args[p] = v;
          Invoke1(*o, m, std::move(args), n, fd);
        }
    }
  }
  return n;
}

struct ClassResult {
  Counts counts;
  bool finished = false;
  std::string fault;  // how the child ended when it did not finish cleanly
};

ClassResult RunChild(const ClassInfo& c, const std::string& workDir) {
  int fds[2];
  if (pipe(fds) != 0) return {{}, false, "pipe failed"};
  std::cout.flush();
  pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Members that write files (profile files) write them here.
    if (chdir(workDir.c_str()) != 0) _exit(3);
    Counts n;
    {
      TempDatabase db;
      n = SweepClass(c, db.cs(), fds[1]);
    }
    Progress(fds[1], "done " + std::to_string(n.calls) + " " + std::to_string(n.errors) + " " +
                         std::to_string(n.otherExceptions));
    ::close(fds[1]);
    std::exit(0);  // a normal exit, so that the leak checker runs
  }
  ::close(fds[1]);
  std::string all, last, exceptions;
  char buf[4096];
  for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, r);
  ::close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ClassResult result;
  std::istringstream lines(all);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("exception ", 0) == 0) exceptions += "  " + l + "\n";
    if (l.rfind("done ", 0) == 0) {
      std::istringstream d(l.substr(5));
      d >> result.counts.calls >> result.counts.errors >> result.counts.otherExceptions;
      result.finished = true;
    } else {
      last = l;
    }
  }
  if (WIFSIGNALED(status))
    result.fault =
        (WTERMSIG(status) == SIGALRM ? "hang (over " + std::to_string(kSecondsPerCall) + " s) in "
                                     : "signal " + std::to_string(WTERMSIG(status)) + " in ") +
        last;
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result.fault = "exit status " + std::to_string(WEXITSTATUS(status)) +
                   (result.finished ? " after the last call (leak?)" : " in " + last);
  if (!exceptions.empty()) result.fault += "\n" + exceptions;
  return result;
}

TEST(DispatchSweep, EveryMemberWithHostileArgumentsRaisesOrAnswers) {
  const std::string workDir =
      (std::filesystem::temp_directory_path() / ("vexlan256-sweep-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(workDir);
  long calls = 0, errors = 0, crashes = 0, members = 0;
  for (const ClassInfo* c : AllClasses()) {
    ClassResult r = RunChild(*c, workDir);
    members += static_cast<long>(c->members.size());
    calls += r.counts.calls;
    errors += r.counts.errors;
    if (!r.finished || !r.fault.empty()) ++crashes;
    EXPECT_TRUE(r.finished && r.fault.empty()) << ToUtf8(c->name) << ": " << r.fault;
    EXPECT_EQ(r.counts.otherExceptions, 0) << ToUtf8(c->name);
    std::cout << "  " << ToUtf8(c->name) << ": " << r.counts.calls << " calls, " << r.counts.errors
              << " errors" << (r.fault.empty() ? "" : ", FAULT: " + r.fault) << "\n";
  }
  std::filesystem::remove_all(workDir);
  std::cout << "dispatch sweep: " << AllClasses().size() << " classes, " << members << " members, "
            << calls << " calls, " << errors << " errors raised, " << crashes << " crashes"
            << std::endl;
  EXPECT_GT(calls, 0);
  EXPECT_EQ(crashes, 0);
}

}  // namespace
}  // namespace vexlan256::testing
