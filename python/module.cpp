// The Python module `vexlan256`: the public classes created by programmatic name and
// called late-bound through their dispatch tables, as a server-side page calls them.
#include <Python.h>
#include <datetime.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <structmember.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dispatch.hpp"
#include "enum_names.hpp"
#include "platform/db/sqlite/collation.hpp"
#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace py = pybind11;

namespace vexlan256::python {

namespace {

// Python types looked up once when the module loads.
PyObject* g_errorType = nullptr;          // vexlan256.Error
PyObject* g_unknownMemberType = nullptr;  // vexlan256.UnknownMemberError (438)
PyObject* g_decimalType = nullptr;        // decimal.Decimal
PyObject* g_empty = nullptr;              // vexlan256.Empty
PyObject* g_missing = nullptr;            // vexlan256.Missing

const char16_t* const kSource = u"vexlan256 python";

struct EmptyType {};
struct MissingType {};

// A by-reference argument: the member's write-back lands in `value`.
struct ByRef {
  py::object value;
};

// A library object other than a public class (an enumerator, a dictionary the
// library made), passed back to it as it is.
struct Reference {
  ObjectRef ref;
};

// A public class object as Python sees it.
struct Handle {
  std::shared_ptr<Dispatchable> obj;
};

// An enumerator object the library returned, read as a Python iterator.
struct Iterator {
  std::shared_ptr<Enumerator> e;
};

// The module's own types, for quick checks of what a value is.
PyTypeObject* g_handleType = nullptr;
PyTypeObject* g_byrefType = nullptr;
PyTypeObject* g_emptyTypeObject = nullptr;
PyTypeObject* g_missingTypeObject = nullptr;
PyTypeObject* g_referenceType = nullptr;
PyTypeObject* g_iteratorType = nullptr;

bool Is(PyObject* o, PyTypeObject* t) { return PyObject_TypeCheck(o, t); }

// Where a failure happened, for the exception's message ("address.BuildAddress" and the
// argument); the text is made only when a failure is raised.
struct Place {
  const ClassInfo* cls = nullptr;
  TextView member;
  TextView argument;
  std::string label;  // a place that is no member

  std::string str() const {
    if (!label.empty()) return label;
    if (!cls) return {};
    std::string s =
        ToUtf8(cls->name) + "." + (member.empty() ? "(default member)" : ToUtf8(member));
    if (!argument.empty()) s += ", " + ToUtf8(argument);
    return s;
  }
  Place With(TextView arg) const {
    Place p = *this;
    p.argument = arg;
    return p;
  }
};

Place At(const Dispatchable& o, TextView member) { return {&o.Class(), member, {}, {}}; }
Place Label(std::string label) { return {nullptr, {}, {}, std::move(label)}; }

// Sets the Python exception for a library failure; the caller then throws
// error_already_set.
void SetError(const Error& e, const Place& place) {
  const std::string where = place.str();
  std::string description = ToUtf8(e.description);
  // The member is named once: the library's own texts of 438, 448 and 449 name it already.
  const bool named = where.empty() || description.find("(" + where) != std::string::npos;
  std::string message = named ? description : where + ": " + description;
  if (e.number == err::WrongThread)
    message += " A vexlan256 object may only be used on the thread that created it.";
  message += " (error " + std::to_string(e.number) + ", " + ToUtf8(e.source) + ")";
  PyObject* type = e.number == err::UnknownMember ? g_unknownMemberType : g_errorType;
  py::object instance = py::reinterpret_borrow<py::object>(type)(
      e.number, py::str(description), py::str(ToUtf8(e.source)), py::str(message));
  PyErr_SetObject(type, instance.ptr());
}

[[noreturn]] void ThrowError(const Error& e, const Place& where) {
  SetError(e, where);
  throw py::error_already_set();
}

// ---- texts ----

// A Python str as UTF-16; false when it holds a lone surrogate, which UTF-16 cannot
// carry as a character.
bool StrToText(PyObject* s, Text& out) {
  const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  const int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);
  out.clear();
  out.reserve(static_cast<std::size_t>(n));
  if (kind == PyUnicode_1BYTE_KIND) {
    const auto* p = static_cast<const Py_UCS1*>(data);
    out.assign(p, p + n);
    return true;
  }
  for (Py_ssize_t i = 0; i < n; ++i) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

// UTF-16 to a Python str; a lone surrogate becomes U+FFFD.
py::object TextToStr(const Text& t) {
  const char16_t* p = t.data();
  const std::size_t n = t.size();
  unsigned bits = 0;  // every code unit below 0x100 exactly when this is
  for (std::size_t i = 0; i < n; ++i) bits |= p[i];
  const auto length = static_cast<Py_ssize_t>(n);
  if (bits < 0x100) {
    PyObject* s = PyUnicode_New(length, bits < 0x80 ? 0x7F : 0xFF);
    if (!s) throw py::error_already_set();
    auto* d = static_cast<Py_UCS1*>(PyUnicode_DATA(s));
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<Py_UCS1>(p[i]);
    return py::reinterpret_steal<py::object>(s);
  }
  char16_t max = 0;
  bool surrogates = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] > max) max = p[i];
    if (p[i] >= 0xD800 && p[i] <= 0xDFFF) surrogates = true;
  }
  if (!surrogates) {
    PyObject* s = PyUnicode_New(length, max);
    if (!s) throw py::error_already_set();
    std::memcpy(PyUnicode_DATA(s), p, n * sizeof(char16_t));
    return py::reinterpret_steal<py::object>(s);
  }
  int order = -1;  // little-endian, the code units as they lie in memory on this platform
  PyObject* s =
      PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(p), length * 2, "replace", &order);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(s);
}

// ---- host dictionaries ----

// Whether the interpreter is ending (the call became public in 3.13).
bool Finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing() != 0;
#else
  return _Py_IsFinalizing() != 0;
#endif
}

// The converted items of a dict as they were at one version of it: what the library
// reads during a call without taking the GIL.
struct Snapshot {
  std::unordered_map<Text, Variant> items;
  std::uint64_t version = 0;
};

class DictView;

// The snapshots of the calling thread's two settings dictionaries for the library call
// it is making; empty outside calls.
struct CallSnapshots {
  const DictView* view[2] = {nullptr, nullptr};
  std::shared_ptr<const Snapshot> snap[2];
  // Held for the call, so that no other dictionary takes the address of one replaced
  // during it.
  std::shared_ptr<HostDictionary> keep[2];
};
thread_local CallSnapshots t_snapshots;

// A Python dict read by the library as a host dictionary. A dict in the thread's
// settings is read, during a call, from a snapshot of its converted items taken when
// the dict last changed (its version tag tells); any other read takes the GIL and asks
// the dict itself. Either way the page's later changes are seen and nothing is copied
// per lookup.
class DictView : public HostDictionary {
 public:
  explicit DictView(py::object dict) : dict_(std::move(dict)) {}
  DictView(const DictView&) = delete;
  DictView& operator=(const DictView&) = delete;
  ~DictView() override {
    // The last reference may go on a thread without the GIL, or after the interpreter
    // has ended (a thread's settings outlive it): then the dict is left to the exit.
    if (!Py_IsInitialized() || Finalizing()) {
      dict_.release();
      return;
    }
    PyGILState_STATE g = PyGILState_Ensure();
    dict_ = py::object();
    PyGILState_Release(g);
  }

  const py::object& dict() const { return dict_; }

  std::int32_t Count() const override {
    if (const Snapshot* s = Current()) return static_cast<std::int32_t>(s->items.size());
    Gil g;
    return static_cast<std::int32_t>(PyDict_Size(dict_.ptr()));
  }
  bool Exists(const Text& key) const override {
    if (const Snapshot* s = Current()) return s->items.count(key) != 0;
    Gil g;
    PyObject* item = Get(key);
    return item != nullptr;
  }
  Variant Item(const Text& key) const override {
    Variant v;
    Lookup(key, v);
    return v;
  }
  bool Lookup(const Text& key, Variant& value) const override;

  // The snapshot of the dict as it is now, made again when it changed; null when the
  // interpreter has no version tags or an item is no Variant (then reads go live and
  // the item's error comes from the read). Called with the GIL held.
  std::shared_ptr<const Snapshot> Fresh() const;

 private:
  const Snapshot* Current() const {
    for (int i = 0; i < 2; ++i)
      if (t_snapshots.view[i] == this) return t_snapshots.snap[i].get();
    return nullptr;
  }
  mutable std::shared_ptr<const Snapshot> snapshot_;  // guarded by the GIL

  struct Gil {
    PyGILState_STATE state = PyGILState_Ensure();
    Gil() = default;
    Gil(const Gil&) = delete;
    Gil& operator=(const Gil&) = delete;
    ~Gil() { PyGILState_Release(state); }
  };
  // The item under `key` (borrowed), or null; a failing lookup reads as missing.
  PyObject* Get(const Text& key) const {
    py::object k = TextToStr(key);
    PyObject* item = PyDict_GetItemWithError(dict_.ptr(), k.ptr());
    if (!item) PyErr_Clear();
    return item;
  }
  py::object dict_;
};

// ---- values ----

double DateToSerial(int year, int month, int day, int hour, int minute, int second,
                    int microsecond) {
  const double days = DateSerial(year, month, day);
  const double time = TimeSerial(hour, minute, second) + microsecond / 86400e6;
  // Before 1899-12-30 the time of day counts away from zero, as the host stores it.
  return days < 0 ? days - time : days + time;
}

// The serial of a datetime, date or time. CPython's field macros are C casts: they are
// kept to this one function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
double PyDateToSerial(PyObject* o) {
  if (PyDateTime_Check(o))
    return DateToSerial(PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o),
                        PyDateTime_DATE_GET_HOUR(o), PyDateTime_DATE_GET_MINUTE(o),
                        PyDateTime_DATE_GET_SECOND(o), PyDateTime_DATE_GET_MICROSECOND(o));
  if (PyDate_Check(o))
    return DateToSerial(PyDateTime_GET_YEAR(o), PyDateTime_GET_MONTH(o), PyDateTime_GET_DAY(o), 0,
                        0, 0, 0);
  return DateToSerial(1899, 12, 30, PyDateTime_TIME_GET_HOUR(o), PyDateTime_TIME_GET_MINUTE(o),
                      PyDateTime_TIME_GET_SECOND(o), PyDateTime_TIME_GET_MICROSECOND(o));
}
#pragma GCC diagnostic pop

// What a Python value is as a Variant. `what` names the place for an error.
Variant ToVariant(PyObject* o, const Place& what);

[[noreturn]] void Mismatch(PyObject* o, const Place& what) {
  ThrowError(Error(err::TypeMismatch,
                   StandardDescription(err::TypeMismatch) + u": a Python " +
                       FromUtf8(Py_TYPE(o)->tp_name) + u" is not a value the library takes",
                   kSource),
             what);
}

Variant ToVariant(PyObject* o, const Place& what) {
  if (PyUnicode_Check(o)) {
    Text t;
    if (!StrToText(o, t))
      ThrowError(Error(err::InvalidArgument,
                       StandardDescription(err::InvalidArgument) +
                           u": the text holds a lone surrogate, which UTF-16 cannot carry",
                       kSource),
                 what);
    return Variant(std::move(t));
  }
  if (o == Py_None) return Variant::Null();
  if (PyBool_Check(o)) return Variant(o == Py_True);
  if (PyLong_Check(o)) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (!overflow && v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<std::int32_t>(v));
    // Beyond a Long the number is a Double, as a large literal is in the host language;
    // a member that declares Integer or Long then raises overflow.
    const double d = PyLong_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      ThrowError(Error(err::Overflow, StandardDescription(err::Overflow), kSource), what);
    }
    return Variant(d);
  }
  if (PyFloat_Check(o)) return Variant(PyFloat_AS_DOUBLE(o));
  py::handle h(o);
  if (PyDict_Check(o))
    return Variant(ObjectRef(std::make_shared<DictView>(py::reinterpret_borrow<py::object>(o))));
  if (Is(o, g_handleType)) return Variant(ObjectRef(h.cast<Handle&>().obj));
  if (Is(o, g_emptyTypeObject)) return Variant();
  if (Is(o, g_missingTypeObject)) return Variant::Missing();
  if (PyDate_Check(o) || PyTime_Check(o)) return Variant::Date(PyDateToSerial(o));
  if (PyObject_IsInstance(o, g_decimalType) == 1) {
    // A currency value: four decimal places, within the currency range.
    py::object dec = py::reinterpret_borrow<py::object>(o);
    if (!dec.attr("is_finite")().cast<bool>())
      ThrowError(Error(err::Overflow, StandardDescription(err::Overflow), kSource), what);
    py::object scaled = dec.attr("scaleb")(4).attr("to_integral_value")();
    py::object limit = py::reinterpret_borrow<py::object>(g_decimalType)("922337203685477.5807");
    if (dec.attr("copy_abs")().attr("__gt__")(limit).cast<bool>())
      ThrowError(Error(err::Overflow, StandardDescription(err::Overflow), kSource), what);
    return Variant(py::float_(scaled).cast<double>() / 10000.0);
  }
  if (Is(o, g_byrefType)) return ToVariant(h.cast<ByRef&>().value.ptr(), what);
  if (Is(o, g_referenceType)) return Variant(h.cast<Reference&>().ref);
  if (Is(o, g_iteratorType)) return Variant(ObjectRef(h.cast<Iterator&>().e));
  Mismatch(o, what);
}

py::object FromVariant(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return py::reinterpret_borrow<py::object>(g_empty);
    case VarType::Null:
      return py::none();
    case VarType::Missing:
      return py::reinterpret_borrow<py::object>(g_missing);
    case VarType::Integer:
      return py::int_(v.ToInteger());
    case VarType::Long:
      return py::int_(v.ToLong());
    case VarType::Byte:
      return py::int_(v.ToByte());
    case VarType::Double:
      return py::float_(v.ToDouble());
    case VarType::Boolean:
      return py::bool_(v.ToBoolean());
    case VarType::Date: {
      const DateParts p = SplitDate(v.ToDate());
      PyObject* d =
          PyDateTime_FromDateAndTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
      if (!d) throw py::error_already_set();
      return py::reinterpret_steal<py::object>(d);
    }
    case VarType::String:
      return TextToStr(v.text());
    case VarType::Object: {
      const ObjectRef& o = v.object();
      if (!o) return py::none();  // Nothing
      if (auto d = std::dynamic_pointer_cast<Dispatchable>(o)) return py::cast(Handle{d});
      if (auto dict = std::dynamic_pointer_cast<DictView>(o)) return dict->dict();
      if (auto e = std::dynamic_pointer_cast<Enumerator>(o)) return py::cast(Iterator{e});
      return py::cast(Reference{o});
    }
    case VarType::Variant:
      break;
  }
  return py::none();
}

std::shared_ptr<const Snapshot> DictView::Fresh() const {
#if PY_VERSION_HEX < 0x030C0000
  const std::uint64_t version = reinterpret_cast<PyDictObject*>(dict_.ptr())->ma_version_tag;
  if (snapshot_ && snapshot_->version == version) return snapshot_;
  auto s = std::make_shared<Snapshot>();
  s->version = version;
  PyObject *key = nullptr, *item = nullptr;
  Py_ssize_t pos = 0;
  Text k;
  while (PyDict_Next(dict_.ptr(), &pos, &key, &item)) {
    if (!PyUnicode_Check(key) || !StrToText(key, k)) continue;  // never asked for
    try {
      s->items.emplace(k, ToVariant(item, Label("a host dictionary's item")));
    } catch (py::error_already_set&) {
      snapshot_.reset();
      return nullptr;
    }
  }
  snapshot_ = std::move(s);
  return snapshot_;
#else
  return nullptr;
#endif
}

// For the length of one library call: the snapshots of the thread's settings
// dictionaries. Made and ended with the GIL held.
class SnapshotScope {
 public:
  SnapshotScope() {
    ThreadSettings& ts = ThreadSettings::Current();
    const std::shared_ptr<HostDictionary>* dicts[2] = {&ts.ShowTextDictionary,
                                                       &ts.WebConfigDictionary};
    for (int i = 0; i < 2; ++i)
      if (auto* v = dynamic_cast<const DictView*>(dicts[i]->get())) {
        t_snapshots.snap[i] = v->Fresh();
        if (!t_snapshots.snap[i]) continue;
        t_snapshots.view[i] = v;
        t_snapshots.keep[i] = *dicts[i];
      }
  }
  SnapshotScope(const SnapshotScope&) = delete;
  SnapshotScope& operator=(const SnapshotScope&) = delete;
  ~SnapshotScope() { t_snapshots = CallSnapshots(); }
};

bool DictView::Lookup(const Text& key, Variant& value) const {
  if (const Snapshot* s = Current()) {
    auto it = s->items.find(key);
    if (it == s->items.end()) return false;
    value = it->second;
    return true;
  }
  Gil g;
  PyObject* item = Get(key);
  if (!item) return false;
  try {
    value = ToVariant(item, Label("a host dictionary's item"));
  } catch (py::error_already_set& e) {
    // The library sees the conversion's failure as its own error.
    py::object exc = e.value();
    std::int32_t n = err::TypeMismatch;
    if (PyObject_IsInstance(exc.ptr(), g_errorType) == 1)
      n = exc.attr("number").cast<std::int32_t>();
    throw Error(n, FromUtf8(py::str(exc).cast<std::string>()), kSource);
  }
  return true;
}

// ---- calls ----

// Runs a library call without the GIL and turns its failure into vexlan256.Error.
template <class F>
auto Released(const Place& where, F&& f) {
  try {
    SnapshotScope snapshots;
    py::gil_scoped_release release;
    return f();
  } catch (const Error& e) {
    ThrowError(e, where);
  } catch (const py::error_already_set&) {
    throw;
  } catch (const std::exception& e) {
    ThrowError(Error(51, u"Internal error: " + FromUtf8(e.what())), where);
  }
}

// The place of keyword `key` among m's parameters (names compare without regard to
// case), remembered per member and spelling; -1 for none. Used with the GIL held.
Py_ssize_t ParamIndex(PyObject* cache, const MemberInfo& m, PyObject* key) {
  if (PyObject* known = PyDict_GetItemWithError(cache, key)) return PyLong_AsSsize_t(known);
  if (PyErr_Occurred()) throw py::error_already_set();
  Text k;
  StrToText(key, k);
  Py_ssize_t index = -1;
  for (std::size_t p = 0; p < m.params.size() && index < 0; ++p)
    if (EqualsNoCase(m.params[p].name, k)) index = static_cast<Py_ssize_t>(p);
  py::int_ value(index);
  if (PyDict_SetItem(cache, key, value.ptr()) < 0) throw py::error_already_set();
  return index;
}

// The dict of ParamIndex for member m (keyword spelling to place).
PyObject* KeywordCache(const MemberInfo& m) {
  // Kept for the life of the process: the dicts must not be freed after the interpreter.
  static auto* cache = new std::unordered_map<const MemberInfo*, PyObject*>();
  PyObject*& d = (*cache)[&m];
  if (!d && !(d = PyDict_New())) throw py::error_already_set();
  return d;
}

// Calls member m (null: no such member, name says which) with the arguments of a
// vector call: nargs positional ones, then one per name in kwnames.
py::object Call(const std::shared_ptr<Dispatchable>& obj, const MemberInfo* m, TextView name,
                InvokeKind kind, PyObject* const* args, std::size_t nargs, PyObject* kwnames) {
  const Place where = At(*obj, name);
  const std::size_t count = m ? m->params.size() : 0;
  const std::size_t nkw = kwnames ? static_cast<std::size_t>(PyTuple_GET_SIZE(kwnames)) : 0;
  std::vector<Variant> positional;
  positional.reserve(nkw && nargs < count ? count : nargs);
  std::vector<PyObject*> refs(count, nullptr);  // the ByRef given for each parameter
  for (std::size_t i = 0; i < nargs; ++i) {
    positional.push_back(ToVariant(args[i], i < count ? where.With(m->params[i].name) : where));
    if (i < count && Is(args[i], g_byrefType)) refs[i] = args[i];
  }
  std::vector<NamedArgument> named;
  if (nkw && m) {
    // Keywords go to their parameters' places: the member sees what named arguments
    // would give it, without a name to look up per argument and call.
    if (positional.size() < count) positional.resize(count, Variant::Missing());
    PyObject* cache = KeywordCache(*m);
    for (std::size_t j = 0; j < nkw; ++j) {
      PyObject* k = PyTuple_GET_ITEM(kwnames, static_cast<Py_ssize_t>(j));
      PyObject* a = args[nargs + j];
      const Py_ssize_t p = ParamIndex(cache, *m, k);
      if (p < 0) {
        Text key;
        StrToText(k, key);
        ThrowError(Error(448, StandardDescription(448) + u" (" + obj->Class().name + u"." +
                                  m->name + u", " + key + u")"),
                   where);
      }
      const auto at = static_cast<std::size_t>(p);
      if (!positional[at].IsMissing())
        ThrowError(Error(err::WrongArgumentCount, StandardDescription(err::WrongArgumentCount)),
                   where);
      positional[at] = ToVariant(a, where.With(m->params[at].name));
      if (Is(a, g_byrefType)) refs[at] = a;
    }
  } else if (nkw) {
    named.reserve(nkw);
    for (std::size_t j = 0; j < nkw; ++j) {
      Text key;
      StrToText(PyTuple_GET_ITEM(kwnames, static_cast<Py_ssize_t>(j)), key);
      Variant v = ToVariant(args[nargs + j], where.With(key));
      named.push_back({std::move(key), std::move(v)});
    }
  }
  InvokeResult r = Released(
      where, [&] { return obj->Invoke(name, kind, std::move(positional), std::move(named)); });
  for (auto& [param, value] : r.byref)
    for (std::size_t p = 0; p < count; ++p)
      if (refs[p] && EqualsNoCase(m->params[p].name, param))
        py::handle(refs[p]).cast<ByRef&>().value = FromVariant(value);
  return FromVariant(r.value);
}

// The same from a tuple and a dict, as pybind11 hands them over.
py::object CallTuple(const std::shared_ptr<Dispatchable>& obj, const MemberInfo* m, TextView name,
                     InvokeKind kind, const py::tuple& args, const py::dict& kwargs) {
  std::vector<PyObject*> all;
  for (py::handle a : args) all.push_back(a.ptr());
  py::tuple names(kwargs ? kwargs.size() : 0);
  std::size_t j = 0;
  if (kwargs)
    for (auto [k, a] : kwargs) {
      names[j++] = k;
      all.push_back(a.ptr());
    }
  return Call(obj, m, name, kind, all.data(), args.size(), j ? names.ptr() : nullptr);
}

// A member looked up on an object, to be called: a plain Python type with a vector call,
// so that a page's call costs no tuple or dict of arguments.
struct MemberObject {
  PyObject ob_base;
  vectorcallfunc vectorcall;  // first after the header: __vectorcalloffset__
  const MemberInfo* member;
  std::shared_ptr<Dispatchable> obj;
};
PyTypeObject* g_memberType = nullptr;

PyObject* MemberVectorcall(PyObject* self, PyObject* const* args, std::size_t nargsf,
                           PyObject* kwnames);

py::object NewMember(const std::shared_ptr<Dispatchable>& obj, const MemberInfo* m) {
  PyObject* o = g_memberType->tp_alloc(g_memberType, 0);
  if (!o) throw py::error_already_set();
  auto* mo = reinterpret_cast<MemberObject*>(o);
  mo->vectorcall = &MemberVectorcall;
  mo->member = m;
  new (&mo->obj) std::shared_ptr<Dispatchable>(obj);
  return py::reinterpret_steal<py::object>(o);
}

void MemberDealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<MemberObject*>(self)->obj.~shared_ptr();
  type->tp_free(self);
  Py_DECREF(type);
}

PyObject* MemberRepr(PyObject* self) {
  auto* mo = reinterpret_cast<MemberObject*>(self);
  return PyUnicode_FromString(("<member " + At(*mo->obj, mo->member->name).str() + ">").c_str());
}

const MemberInfo* FindCallable(const ClassInfo& c, TextView name) {
  const MemberInfo* m = c.Find(name, Access::Method);
  return m ? m : c.Find(name, Access::Get);
}

// The method or property read an attribute names, remembered per class and spelling
// (attribute access is the hot road of a page); null for no such member. Used with the
// GIL held, which guards the map.
const MemberInfo* FindAttribute(const ClassInfo& c, const std::string& attr) {
  static std::unordered_map<const ClassInfo*, std::unordered_map<std::string, const MemberInfo*>>
      cache;
  auto& members = cache[&c];
  auto it = members.find(attr);
  if (it == members.end()) it = members.emplace(attr, FindCallable(c, FromUtf8(attr))).first;
  return it->second;
}

// obj.Name: a method or an indexed property is returned to be called, a plain property
// is read at once.
py::object GetAttr(const Handle& h, const std::string& attr) {
  if (attr.size() > 1 && attr[0] == '_' && attr[1] == '_')
    throw py::attribute_error("'vexlan256." + ToUtf8(h.obj->Class().name) +
                              "' object has no attribute '" + attr + "'");
  const MemberInfo* m = FindAttribute(h.obj->Class(), attr);
  if (!m) {
    // An unknown member: the library raises 438 naming it.
    const Text name = FromUtf8(attr);
    return Call(h.obj, m, name, InvokeKind::Call, nullptr, 0, nullptr);
  }
  if (m->access == Access::Method || !m->params.empty()) return NewMember(h.obj, m);
  return Call(h.obj, m, m->name, InvokeKind::Call, nullptr, 0, nullptr);
}

// Runs `f` for a type slot: its result as a new reference, or null with the Python
// error set.
template <class F>
PyObject* Slot(F&& f) {
  try {
    return f().release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (py::builtin_exception& e) {
    e.set_error();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

// obj.Name: Python's own attributes (names with a leading underscore) as usual, every
// other name a member.
PyObject* HandleGetattro(PyObject* self, PyObject* name) {
  if (!PyUnicode_Check(name) || PyUnicode_GET_LENGTH(name) == 0 ||
      PyUnicode_READ_CHAR(name, 0) == '_')
    return PyObject_GenericGetAttr(self, name);
  return Slot([&] {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(name, &size);
    if (!utf8) throw py::error_already_set();
    return GetAttr(py::handle(self).cast<Handle&>(),
                   std::string(utf8, static_cast<std::size_t>(size)));
  });
}

PyObject* MemberVectorcall(PyObject* self, PyObject* const* args, std::size_t nargsf,
                           PyObject* kwnames) {
  return Slot([&] {
    auto* mo = reinterpret_cast<MemberObject*>(self);
    return Call(mo->obj, mo->member, mo->member->name, InvokeKind::Call, args,
                static_cast<std::size_t>(PyVectorcall_NARGS(nargsf)), kwnames);
  });
}

void SetAttr(const Handle& h, const std::string& attr, py::object value) {
  const Text name = FromUtf8(attr);
  const ClassInfo& c = h.obj->Class();
  const bool object = Is(value.ptr(), g_handleType) || Is(value.ptr(), g_referenceType);
  InvokeKind kind = InvokeKind::Let;
  if (c.Find(name, Access::Set) && (object || !c.Find(name, Access::Let))) kind = InvokeKind::Set;
  const MemberInfo* m = c.Find(name, kind == InvokeKind::Set ? Access::Set : Access::Let);
  PyObject* one[] = {value.ptr()};
  Call(h.obj, m, name, kind, one, 1, nullptr);
}

}  // namespace

}  // namespace vexlan256::python

using namespace vexlan256;
using namespace vexlan256::python;

PYBIND11_MODULE(vexlan256, mod) {
  mod.doc() = "vexlan256's public classes, created by programmatic name and called late-bound.";
  PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw py::error_already_set();
  g_decimalType = py::object(py::module_::import("decimal").attr("Decimal")).release().ptr();

  // The exception classes are Python classes, so pages catch them as they catch any.
  py::dict ns;
  ns["__name__"] = "vexlan256";
  py::exec(R"(
class Error(Exception):
    """A failure the library raised: its number, description and source as the library
    gives them; the message also names the member."""
    def __init__(self, number, description, source, message=None):
        super().__init__(message if message is not None else description)
        self.number = number
        self.description = description
        self.source = source

class UnknownMemberError(Error, AttributeError):
    """Error 438: the object has no member of that name."""
)",
           ns);
  g_errorType = ns["Error"].ptr();
  g_unknownMemberType = ns["UnknownMemberError"].ptr();
  Py_INCREF(g_errorType);
  Py_INCREF(g_unknownMemberType);
  mod.attr("Error") = ns["Error"];
  mod.attr("UnknownMemberError") = ns["UnknownMemberError"];

  py::class_<EmptyType>(mod, "EmptyType", "The type of vexlan256.Empty, an uninitialised value.")
      .def("__repr__", [](const EmptyType&) { return "vexlan256.Empty"; })
      .def("__bool__", [](const EmptyType&) { return false; })
      .def("__eq__", [](const EmptyType&, py::object o) { return py::isinstance<EmptyType>(o); })
      .def("__hash__", [](const EmptyType&) { return 0; });
  g_empty = py::cast(EmptyType{}).release().ptr();
  mod.attr("Empty") = py::reinterpret_borrow<py::object>(g_empty);
  py::class_<MissingType>(mod, "MissingType", "The type of vexlan256.Missing, an omitted argument.")
      .def("__repr__", [](const MissingType&) { return "vexlan256.Missing"; })
      .def("__bool__", [](const MissingType&) { return false; })
      .def("__eq__",
           [](const MissingType&, py::object o) { return py::isinstance<MissingType>(o); })
      .def("__hash__", [](const MissingType&) { return 1; });
  g_missing = py::cast(MissingType{}).release().ptr();
  mod.attr("Missing") = py::reinterpret_borrow<py::object>(g_missing);

  py::class_<ByRef>(mod, "ByRef",
                    "An argument passed by reference: after the call, value holds what the "
                    "member wrote back.")
      .def(py::init([](py::object value) { return ByRef{std::move(value)}; }),
           py::arg("value") = py::reinterpret_borrow<py::object>(g_empty))
      .def_readwrite("value", &ByRef::value)
      .def("__repr__", [](const ByRef& r) {
        return "vexlan256.ByRef(" + py::repr(r.value).cast<std::string>() + ")";
      });

  py::class_<Reference>(mod, "Reference", "A library object that is not a public class.")
      .def("__eq__", [](const Reference& a, const Reference& b) { return a.ref == b.ref; })
      .def("__hash__", [](const Reference& a) { return std::hash<const void*>()(a.ref.get()); });

  py::class_<Iterator>(mod, "Enumerator", "An enumerator the library returned, as an iterator.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", [](Iterator& it) {
        Variant item;
        if (!Released(Label("enumerator"), [&] { return it.e->Next(item); }))
          throw py::stop_iteration();
        return FromVariant(item);
      });

  static PyMemberDef memberFields[] = {
      {"__vectorcalloffset__", T_PYSSIZET,
       static_cast<Py_ssize_t>(offsetof(MemberObject, vectorcall)), READONLY, nullptr},
      {nullptr, 0, 0, 0, nullptr}};
  static PyType_Slot memberSlots[] = {
      {Py_tp_dealloc, reinterpret_cast<void*>(&MemberDealloc)},
      {Py_tp_call, reinterpret_cast<void*>(&PyVectorcall_Call)},
      {Py_tp_repr, reinterpret_cast<void*>(&MemberRepr)},
      {Py_tp_members, memberFields},
      {Py_tp_doc, const_cast<char*>("A member of a vexlan256 object, to be called.")},
      {0, nullptr}};
  static PyType_Spec memberSpec = {"vexlan256.Member", static_cast<int>(sizeof(MemberObject)), 0,
                                   Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL, memberSlots};
  g_memberType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&memberSpec));
  if (!g_memberType) throw py::error_already_set();
  mod.attr("Member") = py::handle(reinterpret_cast<PyObject*>(g_memberType));

  py::class_<Handle>(mod, "Object", "A vexlan256 object: its members are its attributes.")
      .def("__setattr__", &SetAttr)
      .def("__call__",
           [](const Handle& h, py::args args, py::kwargs kwargs) {
             const MemberInfo* m = FindCallable(h.obj->Class(), {});
             return CallTuple(h.obj, m, {}, InvokeKind::Call, args, kwargs);
           })
      .def("__iter__",
           [](const Handle& h) {
             std::vector<Variant> items =
                 Released(At(*h.obj, u"(for each)"), [&] { return Enumerate(*h.obj); });
             py::list list;
             for (const Variant& v : items) list.append(FromVariant(v));
             return list.attr("__iter__")();
           })
      .def("__dir__",
           [](const Handle& h) {
             py::list names;
             py::set seen;
             for (const MemberInfo& m : h.obj->Class().members) {
               py::str n(ToUtf8(m.name));
               if (!seen.contains(n)) names.append(n), seen.add(n);
             }
             return names;
           })
      .def("__eq__", [](const Handle& a, const Handle& b) { return a.obj == b.obj; })
      .def("__hash__", [](const Handle& h) { return std::hash<const void*>()(h.obj.get()); })
      .def("__repr__",
           [](const Handle& h) { return "<" + ToUtf8(h.obj->Class().progId) + " object>"; });

  mod.def(
      "CreateObject",
      [](const std::string& progId) {
        const Text key = FromUtf8(progId);
        auto obj =
            Released(Label("CreateObject(" + progId + ")"), [&] { return CreateObject(key); });
        return Handle{obj};
      },
      py::arg("progid"),
      "Creates a public class by programmatic name (\"vexlan256.address\") or class "
      "identifier in braces; raises Error 429 when there is none.");

  mod.def(
      "_roundtrip",
      [](py::handle value) {
        Variant v = ToVariant(value.ptr(), Label("_roundtrip"));
        return py::make_tuple(TypeName(v.type()), FromVariant(v));
      },
      py::arg("value"),
      "The Variant type a value arrives as, and the value that Variant gives back.");

  // The embedded engine's collation, for a Python sqlite3 client of an engine database
  // (Debian's Python cannot load SQLite extensions):
  //   conn.create_collation("SQL_Latin1_General_CP1_CI_AS", vexlan256.collate)
  mod.attr("COLLATION") = db::sqlite::kCollationName;
  mod.def(
      "collate",
      [](const std::string& a, const std::string& b) {
        const int r = db::sqlite::CompareCollated(a, b);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
      },
      py::arg("a"), py::arg("b"),
      "-1, 0 or 1 as text a sorts before, with or after text b under the embedded engine's "
      "collation, SQL_Latin1_General_CP1_CI_AS.");

  auto type = [](py::handle t) { return reinterpret_cast<PyTypeObject*>(t.ptr()); };
  g_handleType = type(py::type::of<Handle>());
  // Members by attribute and member calls are a page's every line: they go straight to
  // the type slots, past the generic lookup and pybind11's overload dispatch.
  g_handleType->tp_getattro = &HandleGetattro;
  PyType_Modified(g_handleType);

  g_byrefType = type(py::type::of<ByRef>());
  g_emptyTypeObject = type(py::type::of<EmptyType>());
  g_missingTypeObject = type(py::type::of<MissingType>());
  g_referenceType = type(py::type::of<Reference>());
  g_iteratorType = type(py::type::of<Iterator>());

  // The report enumerations, as the type library publishes them.
  for (const auto& [name, value] : kEnumValues) mod.attr(name) = value;
}
