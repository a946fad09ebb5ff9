// Registration and component look-up: the entries register writes, DllPath's rules
// (the out-of-process server wins, the 1024-byte value limit), the version resource
// carried in the library file, and both through the command.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files/atomic_file.hpp"
#include "platform/registry/registry.hpp"
#include "utilities/registration.hpp"
#include "utilities/scoped_env.hpp"
#include "utilities/version_resource.hpp"
#include "vexlan256/dllinfo.hpp"

namespace vexlan256 {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using testing::ScopedEnv;

std::string Shell(const std::string& cmd, int* status = nullptr) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexlan256-reg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    store_ = dir_ + "/registry.txt";
    env_.Set("VEXLAN256_REGISTRY_PATH", store_.c_str());
  }
  void TearDown() override { fs::remove_all(dir_); }
  Text Path(const char16_t* progId) {
    Text s = progId;
    return info_.DllPath(s);
  }
  Text Version(const char16_t* progId) {
    Text s = progId;
    return info_.VersionInfo(s);
  }
  std::string dir_, store_;
  ScopedEnv env_;
  dllInfo info_;
};

TEST_F(Registration, RegisterThenLookUpThenUnregister) {
  EXPECT_EQ(Path(u"vexlan256.cMD5"), u"");  // no store yet
  EXPECT_EQ(Version(u"vexlan256.cMD5"), u"");

  const std::string lib = utilities::LoadedLibraryPath();
  ASSERT_TRUE(fs::exists(lib)) << lib;
  std::ofstream(store_) << "HKEY_CLASSES_ROOT\\Other.Thing\\CLSID\t\t{0}\n";
  EXPECT_EQ(utilities::RegisterClasses(AllClasses(), lib), AllClasses().size());

  for (const ClassInfo* c : AllClasses()) {
    Text progId = c->progId;
    EXPECT_EQ(info_.DllPath(progId), FromUtf8(lib)) << ToUtf8(progId);
  }
  EXPECT_EQ(Path(u"VEXLAN256.cmd5"), FromUtf8(lib));  // registry names ignore letter case
  EXPECT_EQ(Path(u"vexlan256.NoSuchClass"), u"");
  EXPECT_EQ(Version(u"vexlan256.NoSuchClass"), u"");

  auto value = [&](const std::u16string& key, const std::u16string& name = u"") {
    return reg::ReadValue(u"HKEY_CLASSES_ROOT\\" + key, name).value_or(u"<none>");
  };
  const Text clsid = u"{504F45A6-C526-4201-957E-8B5CCEA7BB83}";
  EXPECT_EQ(value(u"vexlan256.cMD5\\CLSID"), clsid);
  EXPECT_EQ(value(u"CLSID\\" + clsid + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(value(u"CLSID\\" + clsid + u"\\ProgID"), u"vexlan256.cMD5");
  EXPECT_EQ(value(u"CLSID\\" + clsid + u"\\TypeLib"), u"{936D1E2D-452D-4CD7-9AC6-A42F949CD0F3}");
  EXPECT_EQ(value(u"Interface\\{B213171F-56A7-46F7-B429-88FC9220BDCC}"), u"_cMD5");
  EXPECT_EQ(value(u"TypeLib\\{936D1E2D-452D-4CD7-9AC6-A42F949CD0F3}\\1.0"), u"vexlan256");

  utilities::UnregisterClasses(AllClasses());
  EXPECT_EQ(Path(u"vexlan256.cMD5"), u"");
  EXPECT_EQ(value(u"CLSID\\" + clsid + u"\\ProgID"), u"<none>");
  EXPECT_EQ(value(u"TypeLib\\{936D1E2D-452D-4CD7-9AC6-A42F949CD0F3}\\1.0"), u"<none>");
  EXPECT_EQ(value(u"Other.Thing\\CLSID"), u"{0}");  // other entries stay
}

TEST_F(Registration, LocalServerWinsAndLongValuesReadAsEmpty) {
  const Text root = u"HKEY_CLASSES_ROOT\\";
  auto set = [&](const Text& key, const Text& data) {
    reg::Update([&](reg::Store& st) { st.Set(root + key, u"", data); });
  };
  set(u"Test.One\\CLSID", u"{1}");
  set(u"CLSID\\{1}\\InprocServer32", u"/opt/one/lib.so");
  EXPECT_EQ(Path(u"Test.One"), u"/opt/one/lib.so");
  set(u"CLSID\\{1}\\LocalServer32", u"/opt/one/server");
  EXPECT_EQ(Path(u"Test.One"), u"/opt/one/server");
  // 1023 characters and the terminating zero fill the 1024-byte buffer exactly.
  set(u"CLSID\\{1}\\LocalServer32", Text(1023, u'a'));
  EXPECT_EQ(Path(u"Test.One").size(), 1023u);
  set(u"CLSID\\{1}\\LocalServer32", Text(1024, u'a'));
  EXPECT_EQ(Path(u"Test.One"), u"/opt/one/lib.so");
  set(u"Test.One\\CLSID", u"");
  EXPECT_EQ(Path(u"Test.One"), u"");
  // A registered file that carries no version resource has no version.
  set(u"Test.One\\CLSID", u"{1}");
  set(u"CLSID\\{1}\\LocalServer32", u"");
  set(u"CLSID\\{1}\\InprocServer32", FromUtf8(store_));
  EXPECT_EQ(Version(u"Test.One"), u"");
  set(u"CLSID\\{1}\\InprocServer32", u"/proc/self/exe");
  EXPECT_EQ(Version(u"Test.One"), u"");
}

TEST_F(Registration, StoreKeepsAwkwardTexts) {
  const Text data = u"tab\there\nnew line \\ back\u00E9";
  reg::Update([&](reg::Store& st) { st.Set(u"HKEY_CLASSES_ROOT\\K", u"v\tname", data); });
  EXPECT_EQ(reg::ReadValue(u"hkey_classes_root\\k", u"V\tNAME"), data);
  // Garbage lines are skipped, not fatal.
  std::ofstream(store_, std::ios::app) << "no tabs here\n\t\n%\t%zz\t%\n";
  EXPECT_EQ(reg::ReadValue(u"HKEY_CLASSES_ROOT\\K", u"v\tname"), data);
}

TEST(RegistrationSettings, MissingStoreSettingIsNamed) {
  ScopedEnv env{{"VEXLAN256_REGISTRY_PATH", nullptr}};
  Text s = u"vexlan256.cMD5";
  try {
    dllInfo().DllPath(s);
    ADD_FAILURE() << "no error without registry_path";
  } catch (const Error& e) {
    EXPECT_NE(ToUtf8(e.description).find("registry_path"), std::string::npos);
  }
}

TEST(VersionResource, LibraryCarriesItsVersion) {
  const std::string lib = utilities::LoadedLibraryPath();
  auto res = utilities::VersionResource::FromFile(lib);
  ASSERT_TRUE(res.has_value()) << lib;
  EXPECT_EQ(res->Query("\\VarFileInfo\\Translation"), "0409 04B0");
  // The command prints the same version it was built with.
  std::string version = Shell(std::string(VEXLAN256_CMD) + " --version");
  std::string fileVersion = utilities::FileVersionOf(lib);
  EXPECT_FALSE(fileVersion.empty());
  EXPECT_NE(version.find(fileVersion), std::string::npos) << version << " / " << fileVersion;
  // Other files, truncated ELF files and missing files have none.
  EXPECT_EQ(utilities::FileVersionOf("/proc/self/exe"), "");
  EXPECT_EQ(utilities::FileVersionOf("/nonexistent"), "");
  char tmpl[] = "/tmp/vexlan256-elf-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string bytes = platform::ReadWholeFile(lib).value_or("");
  for (std::size_t cut : {std::size_t(4), std::size_t(64), bytes.size() / 2}) {
    std::string path = std::string(tmpl) + "/cut.so";
    std::ofstream(path, std::ios::binary) << bytes.substr(0, cut);
    EXPECT_EQ(utilities::FileVersionOf(path), "") << cut;
  }
  fs::remove_all(tmpl);
  // Entries of the first translation only; no entry means no version.
  static const char kOther[] =
      "\\VarFileInfo\\Translation\0"
      "0809 04E4,0409 04B0\0"
      "\\StringFileInfo\\040904B0\\FileVersion\0"
      "2.0";
  auto other = utilities::VersionResource::FromBytes(std::string(kOther, sizeof kOther));
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->Query("\\StringFileInfo\\040904B0\\FileVersion"), "2.0");
  EXPECT_EQ(utilities::FileVersionOf(*other), "");
}

// What a user does: register with the command, then ask through an automation script.
TEST_F(Registration, ThroughTheCommand) {
  const std::string cmd = VEXLAN256_CMD;
  const std::string env = "VEXLAN256_REGISTRY_PATH=" + store_ + " ";
  int status = -1;
  std::string out = Shell(env + cmd + " register 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("registered " + std::to_string(AllClasses().size()) + " classes"),
            std::string::npos)
      << out;

  const std::string script = dir_ + "/script.jsonl";
  std::ofstream(script) << "{\"new\": \"vexlan256.dllInfo\", \"as\": \"d\"}\n"
                           "{\"call\": \"d.DllPath\", \"args\": [\"vexlan256.Encoder\"]}\n"
                           "{\"call\": \"d.VersionInfo\", \"args\": [\"vexlan256.Encoder\"]}\n"
                           "{\"call\": \"d.DllPath\", \"args\": [\"vexlan256.Missing\"]}\n";
  out = Shell(env + cmd + " run " + script + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("libvexlan256.so"), std::string::npos) << out;
  std::string version = utilities::FileVersionOf(utilities::LoadedLibraryPath());
  EXPECT_NE(out.find("{\"result\":\"" + version + "\""), std::string::npos) << out;
  EXPECT_NE(out.find("{\"result\":\"\""), std::string::npos) << out;

  out = Shell(env + cmd + " unregister 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  out = Shell(env + cmd + " run " + script + " 2>&1", &status);
  EXPECT_EQ(out.find("libvexlan256.so"), std::string::npos) << out;

  out = Shell(env + cmd + " register --library " + dir_ + "/nothing.so 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("does not exist"), std::string::npos) << out;
}

}  // namespace
}  // namespace vexlan256
