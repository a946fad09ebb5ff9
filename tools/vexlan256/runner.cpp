/*
 * Parses each script line, runs it as one operation on a map of named objects and prints the
 * outcome as JSON. Lines that name a thread run on a worker kept under that name, the others on
 * the caller's thread. The caller waits for the worker to finish, so the map is touched by one
 * thread at a time and has no lock. A LineError means the line was not understood and makes the
 * script's exit status 2; a library Error caught during an operation is printed as that
 * operation's result and leaves the status alone.
 */
#include "runner.hpp"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <thread>

#include "json.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::run {

namespace {

using json::Value;
using Kind = json::Value::Kind;

// A named worker thread: runs posted jobs one at a time, in order.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    {
      // Set under the lock so that Loop cannot check its condition, miss the change and then sleep
      // through the notification.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Blocks until the job has run on the worker, which is why the queued lambda may capture these
  // locals by reference. A job must not let an exception escape: it would leave the thread
  // function and end the process. Calling Run from the worker's own thread would wait forever.
  void Run(std::function<void()> job) {
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back([&] {
        job();
        // Notifying with the lock held keeps Run from waking, returning and destroying doneCv
        // while notify_all is still using it.
        std::lock_guard l(doneMutex);
        done = true;
        doneCv.notify_all();
      });
    }
    cv_.notify_all();
    std::unique_lock l(doneMutex);
    doneCv.wait(l, [&] { return done; });
  }

 private:
  void Loop() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // An empty queue here means stop_ is set; jobs already queued are finished before the
        // thread ends.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs with mutex_ released, so other jobs can be queued meanwhile.
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  // Declared last because members are built in order: Loop starts at once and uses the mutex, the
  // queue and stop_.
  std::thread thread_;
};

// A fault in the script line itself. It does not derive from Error or std::exception, so the
// handlers in Execute let it through to Line.
struct LineError {
  std::string message;
};

std::string FormatDouble(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  // JSON has no NaN or infinity; such a value prints as null.
  if (!std::isfinite(d)) return "null";
  return s;
}

// A time of midnight is left out, so the text is either a bare date or a date with seconds, both
// forms that ParseIsoDate reads.
Text DateText(double serial) {
  DateParts p = SplitDate(serial);
  char buf[32];
  if (p.hour || p.minute || p.second)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  return FromAscii(buf);
}

bool ParseIsoDate(TextView s, double& out) {
  std::string a = ToUtf8(s);
  int y, mo, d, h = 0, mi = 0, se = 0;
  char tail;
  // The count tells the forms apart: 3 for a date, 5 with hours and minutes (seconds stay 0), 6
  // with seconds. Text after the seconds fills tail and makes it 7, which is refused.
  int n = std::sscanf(a.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail);
  if (n != 3 && n != 6 && !(n == 5)) return false;
  // The day must exist in its month: 2026-02-30 is refused, not carried into March.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || se > 59) return false;
  // kDays lets February have 29 days, so other years are refused here: 1900 divides by 100 but not
  // by 400 and fails, 2000 passes.
  if (mo == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return false;
  out = DateSerial(y, mo, d) + TimeSerial(h, mi, se);
  return true;
}

}  // namespace

struct Runner::Impl {
  std::ostream& out;
  // Each entry holds a reference that keeps its object alive until the name is released or reused,
  // or the runner ends.
  std::map<std::string, ObjectRef> vars;
  // Made on first use and kept to the end, so lines naming the same thread run on the same system
  // thread and can use objects tied to it.
  std::map<std::string, std::unique_ptr<Worker>> workers;
  int generated = 0;

  explicit Impl(std::ostream& o) : out(o) {}

  ~Impl() {
    // Objects are released on the threads that made them before those threads end.
    for (auto& [name, w] : workers) {
      (void)name;
      // A throw from CheckThread is taken to mean that the object belongs to another thread, and
      // its entry stays for a later worker or for the clear below.
      w->Run([this] {
        for (auto it = vars.begin(); it != vars.end();) {
          auto d = std::dynamic_pointer_cast<Dispatchable>(it->second);
          bool mine = false;
          if (d) {
            try {
              d->CheckThread();
              mine = true;
            } catch (const Error&) {
            }
          }
          it = mine ? vars.erase(it) : std::next(it);
        }
      });
    }
    // What is left, such as objects made on the caller's thread, is released here, before the
    // workers are joined.
    vars.clear();
    workers.clear();
  }

  void Print(const Value& v) {
    out << json::Write(v) << '\n';
    // Lets a program that drives the script through a pipe read each answer before it sends the
    // next line.
    out.flush();
  }

  // ---- JSON to Variant ----
  Variant ToVariant(const Value& v) {
    switch (v.kind) {
      case Kind::String:
        return Variant(v.string);
      case Kind::Bool:
        return Variant(v.boolean);
      case Kind::Null:
        return Variant::Null();
      case Kind::Number: {
        const std::string& n = v.number;
        // A literal without a point or exponent becomes a 32-bit integer if it fits: 2147483647
        // does, while 2147483648 and 1.0 become Double.
        bool whole = n.find_first_of(".eE") == std::string::npos;
        if (whole) {
          long long x = 0;
          auto r = std::from_chars(n.data(), n.data() + n.size(), x);
          if (r.ec == std::errc() && x >= INT32_MIN && x <= INT32_MAX)
            return Variant(static_cast<std::int32_t>(x));
        }
        return Variant(std::strtod(n.c_str(), nullptr));
      }
      case Kind::Array:
        throw LineError{"an array is not a value"};
      case Kind::Object:
        break;
    }
    // A JSON object stands for a special value and must have exactly one member, whose key picks
    // the kind, as in {"$date": "2026-03-01"}.
    if (v.object.size() != 1) throw LineError{"unknown value object"};
    const auto& [key, inner] = v.object[0];
    if (key == u"$missing") return Variant::Missing();
    if (key == u"$empty") return Variant();
    if (key == u"$obj") {
      if (inner.kind != Kind::String) throw LineError{"$obj needs a variable name"};
      auto it = vars.find(ToUtf8(inner.string));
      // An unknown name in an argument is a line error, unlike an unknown call target, which
      // Target reports as error 424.
      if (it == vars.end()) throw LineError{"no variable " + ToUtf8(inner.string)};
      return Variant(it->second);
    }
    if (key == u"$dict") {
      if (!inner.IsObject()) throw LineError{"$dict needs an object"};
      auto d = std::make_shared<MapDictionary>();
      // Items are converted recursively, so a dictionary can hold further dictionaries and $obj
      // references.
      for (const auto& [k, item] : inner.object) d->Add(k, ToVariant(item));
      return Variant(ObjectRef(d));
    }
    if (key == u"$date") {
      double serial;
      if (inner.kind != Kind::String || !ParseIsoDate(inner.string, serial))
        throw LineError{"$date needs \"yyyy-mm-dd\" or \"yyyy-mm-dd hh:nn:ss\""};
      return Variant::Date(serial);
    }
    if (key == u"$int16" || key == u"$long" || key == u"$byte" || key == u"$double") {
      if (inner.kind != Kind::Number) throw LineError{ToUtf8(key) + " needs a number"};
      // The number goes through a Double so that the Variant conversions do the range checks;
      // their Error is turned into a line error. $double returns it unconverted, which makes a
      // plain 2 a Double instead of a Long.
      Variant d(std::strtod(inner.number.c_str(), nullptr));
      try {
        if (key == u"$int16") return Variant(d.ToInteger());
        if (key == u"$long") return Variant(d.ToLong());
        if (key == u"$byte") return Variant(d.ToByte());
      } catch (const Error&) {
        throw LineError{ToUtf8(key) + " out of range"};
      }
      return d;
    }
    throw LineError{"unknown value object " + ToUtf8(key)};
  }

  // ---- Variant to JSON ----
  Value ToJson(const Variant& v, const std::string& as) {
    // Empty, Missing, dates and objects come out in the wrapper forms that ToVariant reads, so a
    // result can be used as an argument. The name in as matters only for objects; empty means one
    // is chosen here.
    switch (v.type()) {
      case VarType::Empty:
        return json::Obj({{u"$empty", json::Bool(true)}});
      case VarType::Null:
        return Value();
      case VarType::Missing:
        return json::Obj({{u"$missing", json::Bool(true)}});
      case VarType::Integer:
        return json::Num(std::to_string(v.ToInteger()));
      case VarType::Long:
        return json::Num(std::to_string(v.ToLong()));
      case VarType::Byte:
        return json::Num(std::to_string(v.ToByte()));
      case VarType::Double:
        return json::Num(FormatDouble(v.ToDouble()));
      case VarType::Boolean:
        return json::Bool(v.ToBoolean());
      case VarType::Date:
        return json::Obj({{u"$date", json::Str(DateText(v.ToDate()))}});
      case VarType::String:
        return json::Str(v.text());
      case VarType::Object: {
        if (!v.object()) return Value();  // Nothing
        std::string name = as;
        if (name.empty()) {
          // The same object already held keeps its name.
          for (const auto& [k, o] : vars)
            if (o == v.object()) return json::Obj({{u"$obj", json::Str(FromUtf8(k))}});
          // Skips names the script has taken itself: with _1 in use, the next object becomes _2.
          do name = "_" + std::to_string(++generated);
          while (vars.count(name));
        }
        // A requested name is stored even if the object is already held under another, and
        // replaces whatever that name held.
        vars[name] = v.object();
        return json::Obj({{u"$obj", json::Str(FromUtf8(name))}});
      }
      case VarType::Variant:
        break;
    }
    return Value();
  }

  static Value ErrorJson(const Error& e) {
    return json::Obj({{u"error", json::Obj({{u"number", json::Num(std::to_string(e.number))},
                                            {u"description", json::Str(e.description)},
                                            {u"source", json::Str(e.source)}})}});
  }

  // Failures are thrown as Error, not LineError: the line was understood, so they are printed as
  // the operation's result.
  std::shared_ptr<Dispatchable> Target(const std::string& var) {
    auto it = vars.find(var);
    if (it == vars.end())
      throw Error(424, u"Object required: no variable " + FromUtf8(var), u"vexlan256 run");
    auto d = std::dynamic_pointer_cast<Dispatchable>(it->second);
    if (!d)
      throw Error(438, StandardDescription(438) + u" (" + FromUtf8(var) + u" is not an object)",
                  u"vexlan256 run");
    return d;
  }

  static std::string Text8(const Value* v, const char* what) {
    if (!v || v->kind != Kind::String) throw LineError{std::string(what) + " must be a string"};
    return ToUtf8(v->string);
  }

  // Splits "a.Member" (or "a" for the default member).
  static std::pair<std::string, Text> Split(const std::string& target) {
    auto dot = target.find('.');
    // Only the first dot splits: a.b.c gives the variable a and the member b.c.
    if (dot == std::string::npos) return {target, Text()};
    return {target.substr(0, dot), FromUtf8(target.substr(dot + 1))};
  }

  // The first key found decides, in the order new, call, get, let, set, each, release; a line with
  // both new and call only creates the object.
  Value Execute(const Value& op) {
    if (const Value* v = op.Find(u"new")) {
      // Read before the object is created, so a malformed as leaves nothing behind.
      std::string as = op.Find(u"as") ? Text8(op.Find(u"as"), "as") : std::string();
      Text name = FromUtf8(Text8(v, "new"));
      try {
        auto obj = CreateObject(name);
        vars[as.empty() ? "_" + std::to_string(++generated) : as] = obj;
      } catch (const Error& e) {
        // The class asked for is named, as the other standard texts name their member.
        if (e.number != 429) return ErrorJson(e);
        return ErrorJson(Error(e.number, e.description + u" (" + name + u")", e.source));
      }
      return json::Obj({{u"ok", json::Bool(true)}});
    }
    const char* ops[] = {"call", "get", "let", "set"};
    for (const char* o : ops) {
      const Value* v = op.Find(FromAscii(o));
      if (!v) continue;
      std::string which = o;
      auto [var, member] = Split(Text8(v, o));
      std::vector<Variant> positional;
      std::vector<NamedArgument> named;
      if (const Value* args = op.Find(u"args")) {
        if (args->kind == Kind::Array) {
          for (const auto& a : args->array) positional.push_back(ToVariant(a));
        } else if (args->kind == Kind::Object) {
          for (const auto& [k, a] : args->object) named.push_back({k, ToVariant(a)});
        } else {
          throw LineError{"args must be an array or an object"};
        }
      }
      InvokeKind kind = InvokeKind::Call;
      if (which == "let" || which == "set") {
        const Value* value = op.Find(u"value");
        if (!value) throw LineError{which + " needs a value"};
        // The assigned value goes last, after the index arguments: args ["k"] with value 5 is
        // passed as "k", 5.
        positional.push_back(ToVariant(*value));
        if (!named.empty()) throw LineError{which + " takes positional args only"};
        kind = which == "let" ? InvokeKind::Let : InvokeKind::Set;
      }
      std::string as = op.Find(u"as") ? Text8(op.Find(u"as"), "as") : std::string();
      try {
        auto target = Target(var);
        InvokeResult r = target->Invoke(member, kind, std::move(positional), std::move(named));
        if (kind != InvokeKind::Call) return json::Obj({{u"ok", json::Bool(true)}});
        Value result = ToJson(r.value, as);
        std::vector<json::Member> members = {
            {u"result", std::move(result)},
            {u"type", json::Str(FromAscii(TypeName(r.value.type())))}};
        // get and call both invoke with InvokeKind::Call; they differ only in that call also
        // reports byref, even when it is empty.
        if (which == "call") {
          std::vector<json::Member> byref;
          for (auto& [name, value] : r.byref) byref.push_back({name, ToJson(value, "")});
          members.push_back({u"byref", json::Obj(std::move(byref))});
        }
        return json::Obj(std::move(members));
      } catch (const Error& e) {
        return ErrorJson(e);
      } catch (const std::exception& e) {
        // A fault inside the library: reported as the host's internal error.
        return ErrorJson(Error(51, u"Internal error: " + FromUtf8(e.what()), u"vexlan256"));
      }
    }
    if (const Value* v = op.Find(u"each")) {
      std::string var = Text8(v, "each");
      // Items that are objects are held under numbered names from 1: each on rs gives rs_1, rs_2
      // and so on. Plain values are printed and not stored.
      std::string as = op.Find(u"as") ? Text8(op.Find(u"as"), "as") : var + "_";
      try {
        auto items = Enumerate(*Target(var));
        Value list;
        list.kind = Kind::Array;
        for (std::size_t k = 0; k < items.size(); ++k)
          list.array.push_back(ToJson(items[k], as + std::to_string(k + 1)));
        return json::Obj({{u"items", std::move(list)}});
      } catch (const Error& e) {
        return ErrorJson(e);
      }
    }
    if (const Value* v = op.Find(u"release")) {
      // An unknown name is no error. The object itself lives on while another name still refers to
      // it.
      vars.erase(Text8(v, "release"));
      return json::Obj({{u"ok", json::Bool(true)}});
    }
    throw LineError{"not a known operation"};
  }
};

Runner::Runner(std::ostream& out) : impl_(std::make_unique<Impl>(out)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
Runner::~Runner() = default;

bool Runner::Line(std::string_view line, int number) {
  std::size_t b = line.find_first_not_of(" \t\r");
  if (b == std::string_view::npos || line[b] == '#') return true;
  // Prints in the same shape as ErrorJson, with number 0 to mark a line error, and returns false
  // so that callers can return its result directly.
  auto lineError = [&](const std::string& message) {
    impl_->Print(json::Obj(
        {{u"error",
          json::Obj({{u"number", json::Num("0")},
                     {u"description",
                      json::Str(FromUtf8("line " + std::to_string(number) + ": " + message))},
                     {u"source", json::Str(u"vexlan256 run")}})}}));
    return false;
  };
  Value op;
  std::string parseError;
  if (!json::Parse(line, op, parseError)) return lineError("not JSON: " + parseError);
  if (!op.IsObject()) return lineError("not a JSON object");
  try {
    Value result;
    const Value* thread = op.Find(u"thread");
    std::string name = thread ? Impl::Text8(thread, "thread") : "main";
    if (name == "main") {
      result = impl_->Execute(op);
    } else {
      auto& w = impl_->workers[name];
      if (!w) w = std::make_unique<Worker>();
      std::string failure;
      bool failed = false;
      // A LineError cannot cross threads by itself, so its message is carried back and reported by
      // the calling thread. Run has waited by then, so result and failed can be read without a
      // lock.
      w->Run([&] {
        try {
          result = impl_->Execute(op);
        } catch (const LineError& e) {
          failed = true;
          failure = e.message;
        }
      });
      if (failed) return lineError(failure);
    }
    impl_->Print(result);
    return true;
  } catch (const LineError& e) {
    return lineError(e.message);
  }
}

int Runner::Script(std::istream& in) {
  std::string line;
  int number = 0;
  // Line stands to the left of && so that later lines still run after one was not understood; the
  // other order would skip them.
  bool understood = true;
  while (std::getline(in, line)) understood = Line(line, ++number) && understood;
  return understood ? 0 : 2;
}

}  // namespace vexlan256::run
