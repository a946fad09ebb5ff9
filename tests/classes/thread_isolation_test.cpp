// Threads that each set their own connection string, switches and dictionaries, on
// their own embedded database, and call a mix of members late-bound at the same time:
// every result equals what the same thread set-up gives when it runs alone, so no
// setting, dictionary or connection leaks from one thread to another. Run under
// ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/db/database.hpp"
#include "support/db_fixture.hpp"
#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::testing {
namespace {

constexpr int kThreads = 16;

Text N(int i) { return ToText(i); }

Variant Call(Dispatchable& o, TextView member, std::vector<Variant> args,
             std::vector<NamedArgument> named = {}) {
  return o.Invoke(member, InvokeKind::Call, std::move(args), std::move(named)).value;
}

std::shared_ptr<MapDictionary> Dict(std::map<Text, Variant> entries) {
  return std::make_shared<MapDictionary>(std::move(entries));
}

// What thread `i` sets once, as a page sets the common members on its first request.
void Configure(int i, const Text& cs) {
  auto a = CreateObject(u"vexlan256.address");
  const std::int16_t textId = static_cast<std::int16_t>(i % 3 + 1);
  Call(*a, u"Connection", {Variant(cs)});
  Call(*a, u"TextID", {Variant(textId)});
  Call(*a, u"SysDebug", {Variant(i % 2 == 0)});
  Call(*a, u"OnErrorOnly", {Variant(i % 4 == 1)});
  Call(*a, u"RemoteHostIP", {Variant(u"10.0.0." + N(i))});
  // Captions from the host's dictionary for this thread only.
  Call(*a, u"appDictShowText",
       {Variant(ObjectRef(Dict({{u"GeneralAddress1" + N(textId), Variant(u"Street " + N(i) + u":")},
                                {u"GeneralCounty" + N(textId), Variant(u"Shire " + N(i))}})))});
  // Label administration for every fourth thread, limited to its own address.
  Call(*a, u"appDictWebConfig",
       {Variant(ObjectRef(
           Dict({{u"globalShowLabel", Variant(i % 4 == 0)},
                 {u"globalLabelsMyIPOnly", Variant(true)},
                 {u"globalLablesIPAddress", Variant(u"10.0.0." + N(i % 8 == 0 ? i : 99))}})))});
}

// A member's result as text, or its error (number and description).
template <class F>
Text Outcome(F&& call) {
  try {
    return call().ToTextOrEmpty();
  } catch (const Error& e) {
    return u"#" + NumberForm(e);
  }
}

// One request: new objects, members that read the thread's settings and database.
std::vector<Text> Round(int i) {
  std::vector<Text> out;
  auto a = CreateObject(u"vexlan256.address");
  out.push_back(Call(*a, u"BuildAddress", {},
                     {{u"detailsbitwise", Variant(std::int16_t{4 | 64 | 128 | 512})},
                      {u"mandatorybitwise", Variant(std::int16_t{64})},
                      {u"sfAdd1", Variant(u"Line " + N(i))},
                      {u"sfTown", Variant(u"Town " + N(i))}})
                    .ToTextOrEmpty());
  out.push_back(Call(*a, u"GetInitials", {Variant(u"anne marie smith-" + N(i))}).ToTextOrEmpty());
  out.push_back(Call(*a, u"GetSalutationName", {},
                     {{u"Title", Variant(u"Dr")},
                      {u"Surname", Variant(u"Jones" + N(i))},
                      {u"Forenames", Variant(u"Ann")}})
                    .ToTextOrEmpty());
  // Trapped (text in LastError) only while the thread's SysDebug is on; raised otherwise.
  out.push_back(Outcome([&] { return Call(*a, u"DisplayAddressName", {}); }));
  out.push_back(Call(*a, u"LastError", {}).ToTextOrEmpty());
  auto m = CreateObject(u"vexlan256.cMD5");
  out.push_back(Call(*m, u"md5", {Variant(u"thread " + N(i))}).ToTextOrEmpty());
  auto h = CreateObject(u"vexlan256.Helper");
  out.push_back(Call(*h, u"returnSQLFriendlyString", {Variant(u"O'Neil " + N(i))}).ToTextOrEmpty());
  const ThreadSettings& s = ThreadSettings::Current();
  out.push_back(s.ConnectionString + u"|" + N(s.TextID) + u"|" + s.RemoteHostIP + u"|" +
                (s.SysDebug ? u"D" : u"-") + (s.OnErrorOnly ? u"E" : u"-"));
  return out;
}

TEST(ThreadIsolation, SixteenThreadsGiveTheirSingleThreadResults) {
  std::vector<std::unique_ptr<TempDatabase>> dbs;
  for (int i = 0; i < kThreads; ++i) {
    dbs.push_back(std::make_unique<TempDatabase>());
    // Each database has its own town caption for every label set.
    auto c = db::Open(dbs[i]->cs());
    for (int t = 1; t <= 3; ++t)
      c->Open(
           u"INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) "
           u"VALUES ('General', 'Town', " +
           N(t) + u", 'Town of database " + N(i) + u"')")
          ->Close();
    c->Close();
  }

  // Each set-up alone, one thread at a time. The second round is the reference: label
  // administration adds the labels it is missing on the first.
  std::vector<std::vector<Text>> expected(kThreads);
  for (int i = 0; i < kThreads; ++i)
    std::thread([&, i] {
      Configure(i, dbs[i]->cs());
      Round(i);
      expected[i] = Round(i);
      db::ClearPool();
    }).join();
  // The set-ups differ where it shows: the dictionary, the database and the switches.
  EXPECT_NE(expected[1][0].find(u"Street 1:"), Text::npos);
  EXPECT_NE(expected[1][0].find(u"Town of database 1"), Text::npos);
  EXPECT_NE(expected[0][0], expected[4][0]);
  EXPECT_NE(expected[4][4], expected[5][4]);  // trapped failure text only with SysDebug

  // All at once, for a bounded time.
  std::atomic<int> mismatches{0}, failures{0}, rounds{0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      try {
        Configure(i, dbs[i]->cs());
        int n = 0;
        do {
          if (Round(i) != expected[i]) ++mismatches;
          ++rounds;
        } while (++n < 3 || (std::chrono::steady_clock::now() < until && n < 200));
      } catch (const Error& e) {
        ++failures;
        ADD_FAILURE() << "thread " << i << ": " << e.what();
      }
      db::ClearPool();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mismatches, 0) << "of " << rounds << " rounds";
  EXPECT_GE(rounds, 3 * kThreads);
}

}  // namespace
}  // namespace vexlan256::testing
