// The package side of the document engine: reading a template's zip with its checks,
// writing the document's zip, and the atomic save.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/docx/internal.hpp"
#include "platform/files/atomic_file.hpp"

namespace vexlan256::platform::docx {

// Unpacks a Word package from a zip into memory, checks it, and packs it again for saving. Open
// reads a regular file and passes its bytes to FromBytes, whose Load fills the part list, finds
// the main part through the root relationships and confirms its content type. Settings and Save
// rely on what Load left behind, so Load has to succeed first. Save serializes the content types,
// the main part and, once loaded, the settings from their trees; the other parts go back with the
// bytes they hold. Packages that fail a check end in Malformed.
[[noreturn]] void Malformed(const std::string& why) {
  Raise(err::Library, u"The template is not a usable Word document: " + FromUtf8(why));
}

namespace {

// pugixml delivers its output in pieces, so each call appends to what is already there.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

// Lowers ASCII letters only, independent of the locale; bytes of UTF-8 sequences pass through
// unchanged. Part names and extensions are compared through this.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A part name that stays inside the package: relative, no "." or ".." segments, no
// backslashes, drive letters or control characters.
bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  // The bytes are read as unsigned, because a signed char would make UTF-8 bytes negative and they
  // would count as control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == ':' || c == 0x7F) return false;
  std::size_t start = 0;
  // The bound includes name.size(), so a trailing slash yields one last empty segment, which is
  // allowed. An empty segment elsewhere is refused: "a//b" gives "a" and then "", which is not the
  // last one.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string seg = name.substr(start, slash - start);
    bool last = slash == name.size();
    if (seg == "." || seg == ".." || (seg.empty() && !last)) return false;
    start = slash + 1;
  }
  return true;
}

// Closes the archive without writing when Load returns or raises. The archive owns its source once
// opened, so discarding it releases both.
struct ZipArchive {
  zip_t* za = nullptr;
  ~ZipArchive() {
    if (za) zip_discard(za);
  }
};

// Resolves a relationship target against the folder of its source part.
std::string ResolveTarget(const std::string& sourceFolder, std::string target) {
  // An absolute URL cannot name a part; the empty result reads as "no such relationship" to the
  // caller.
  if (target.find("://") != std::string::npos) return {};
  // A leading slash means the package root. Otherwise the target is appended to the source folder,
  // which must be empty or end in a slash, as FolderOf returns it.
  std::string path =
      !target.empty() && target.front() == '/' ? target.substr(1) : sourceFolder + target;
  // Collapse "." and ".." segments; a target that climbs out of the package is refused.
  std::vector<std::string> segs;
  std::size_t start = 0;
  // From "word/" and "../customXml/./item1.xml" the segments become word, then nothing, then
  // customXml and item1.xml, giving "customXml/item1.xml". With "../../x" the second ".." finds
  // the list empty and the target is refused.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string seg = path.substr(start, slash - start);
    if (seg == "..") {
      if (segs.empty()) return {};
      segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& s : segs) out += (out.empty() ? "" : "/") + s;
  return out;
}

// Keeps the trailing slash so a file name can be appended directly: "word/document.xml" gives
// "word/", and a name at the root gives an empty string.
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Relationships of a part lie in a _rels folder beside it: "word/document.xml" gives
// "word/_rels/document.xml.rels".
std::string RelsNameOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

// Target of the first relationship of `type` in a .rels part, resolved; empty if none.
std::string FindRelationship(const pugi::xml_document& rels, const std::string& sourceFolder,
                             const char* type) {
  for (pugi::xml_node r : rels.document_element().children()) {
    if (std::strcmp(r.name(), "Relationship") != 0) continue;
    if (std::strcmp(r.attribute("Type").value(), type) != 0) continue;
    // An external target lies outside the package, so the search goes on to the next entry of the
    // type.
    if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
    // The first internal match decides, even when its target resolves to an empty name.
    return ResolveTarget(sourceFolder, r.attribute("Target").value());
  }
  return {};
}

// Turns a system error into a Visual Basic error number: 76 for a missing path, 70 for a refused
// permission or read-only file system, 75 for the rest. Open reports a missing template as 53
// before it gets here.
[[noreturn]] void FileFailure(int sysErrno, const std::string& path, const char* what) {
  std::int32_t number = 75;
  if (sysErrno == ENOENT || sysErrno == ENOTDIR) number = 76;
  if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS) number = 70;
  Text desc = number == 70 ? Text(u"Permission denied") : StandardDescription(number);
  Raise(number,
        desc + u": " +
            FromUtf8(std::string(what) + " " + path + " (" + std::strerror(sysErrno) + ")"));
}

// A file name holding a NUL would name a different file to the system (the part before
// the NUL): it is refused, as Word refuses it.
void RequireFileName(const std::string& path) {
  if (path.find('\0') != std::string::npos)
    Raise(52, StandardDescription(52) + u": the name holds a NUL character");
}

}  // namespace

// Fills doc from data, which pugixml copies, so the tree does not depend on the part's bytes
// afterwards. Each failure raises through Malformed with the part's name.
void ParseXml(pugi::xml_document& doc, const std::string& data, const std::string& partName,
              int maxDepth) {
  // No DOCTYPE or entity expansion beyond the predefined ones: pugixml never loads
  // external entities. Whitespace-only text is kept where it is an element's only
  // content (a w:t holding one space).
  pugi::xml_parse_result r =
      doc.load_buffer(data.data(), data.size(),
                      pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single,
                      pugi::encoding_auto);
  if (!r)
    Malformed("part " + partName + " is not well-formed XML (" + r.description() + " at offset " +
              std::to_string(r.offset) + ")");
  if (!doc.document_element()) Malformed("part " + partName + " has no root element");
  // The part is held (and written back) in UTF-8, whatever encoding it came in.
  if (pugi::xml_node decl = doc.first_child(); decl.type() == pugi::node_declaration)
    if (pugi::xml_attribute enc = decl.attribute("encoding")) enc.set_value("UTF-8");
  // Depth check without recursion, so later walks of the tree stay shallow.
  std::vector<std::pair<pugi::xml_node, int>> stack{{doc.document_element(), 1}};
  // Each entry carries its own depth and the root counts as 1, so with maxDepth 3 an element
  // inside three others is refused. The explicit stack keeps a deeply nested part from exhausting
  // the call stack during the check itself.
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (d > maxDepth) Malformed("part " + partName + " nests elements too deeply");
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) stack.push_back({c, d + 1});
  }
}

std::string WriteXml(const pugi::xml_document& doc) {
  StringWriter w;
  // ParseXml keeps a declaration as the first node, while a tree built in memory, such as new
  // settings, has none and gets the standard one here.
  bool hasDecl = doc.first_child().type() == pugi::node_declaration;
  if (!hasDecl) w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  // format_no_declaration only suppresses the automatic declaration; a parsed one stays.
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

// Compares names without regard to ASCII case and returns null when nothing matches. The pointer
// goes into the parts vector, so it is invalid after a push_back; look the part up again then.
Part* Document::Impl::FindPart(const std::string& name) {
  std::string want = Lower(name);
  for (auto& p : parts)
    if (Lower(p.name) == want) return &p;
  return nullptr;
}

void Document::Impl::Load(std::string bytes) {
  if (bytes.size() > limits.maxPackageBytes) Malformed("the file is too large");
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 tells libzip not to free the buffer. It reads straight from bytes, which has to outlive
  // the archive; as a parameter it is destroyed after the local arc.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  if (!src) Malformed("cannot read the package");
  ZipArchive arc;
  arc.za = zip_open_from_source(src, ZIP_RDONLY, &ze);
  if (!arc.za) {
    // A failed open leaves the source with the caller, so it is freed here; after a successful
    // open the archive owns it.
    zip_source_free(src);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    Malformed("not a zip package (" + why + ")");
  }
  zip_error_fini(&ze);
  zip_int64_t count = zip_get_num_entries(arc.za, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries)
    Malformed("the package holds too many entries");
  std::uint64_t total = 0;
  // Holds lowered names because FindPart ignores case: "Word/a.xml" and "word/A.xml" would
  // otherwise be two parts of which only the first could be found.
  std::set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(arc.za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
      Malformed("a package entry cannot be read");
    std::string name = st.name;
    if (!name.empty() && name.back() == '/') continue;  // a folder entry
    if (!SafeName(name)) Malformed("entry name \"" + name + "\" points outside the package");
    if (!seen.insert(Lower(name)).second) Malformed("entry \"" + name + "\" appears twice");
    zip_file_t* f = zip_fopen_index(arc.za, static_cast<zip_uint64_t>(i), 0);
    if (!f) Malformed("entry \"" + name + "\" cannot be opened (" + zip_strerror(arc.za) + ")");
    Part part{name, {}};
    // Sizes in the directory may lie: read and count, stopping past the limits.
    char buf[65536];
    bool ok = true;
    while (true) {
      zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      part.data.append(buf, static_cast<std::size_t>(n));
      total += static_cast<std::uint64_t>(n);
      // Checked after each read, so at most one buffer of 65536 bytes is held beyond a limit. The
      // total runs over all entries, so many moderate parts are stopped as well.
      if (part.data.size() > limits.maxPartBytes || total > limits.maxTotalBytes) {
        zip_fclose(f);
        Malformed("entry \"" + name + "\" unpacks beyond the size limit");
      }
    }
    // The message belongs to the open entry, so it is copied before the entry is closed.
    std::string why = ok ? "" : zip_file_strerror(f);
    zip_fclose(f);
    if (!ok) Malformed("entry \"" + name + "\" is damaged (" + why + ")");
    std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Parts up to 1 MiB are exempt, since short repetitive XML can pack very tightly. Adding 1
    // avoids a division by zero: 10485760 bytes from 10239 packed ones give a ratio of 1024. An
    // unknown packed size counts as 0, which makes the ratio the full size.
    if (part.data.size() > (1u << 20) && part.data.size() / (packed + 1) > limits.maxRatio)
      Malformed("entry \"" + name + "\" is compressed beyond any plausible ratio");
    parts.push_back(std::move(part));
  }

  Part* ct = FindPart("[Content_Types].xml");
  if (!ct) Malformed("no [Content_Types].xml");
  Part* rootRels = FindPart("_rels/.rels");
  if (!rootRels) Malformed("no package relationships (_rels/.rels)");
  pugi::xml_document rels;
  ParseXml(rels, rootRels->data, rootRels->name, limits.maxXmlDepth);
  std::string mainName = FindRelationship(rels, "", kOfficeDocumentRel);
  if (mainName.empty()) Malformed("no main document part is named in _rels/.rels");
  Part* main = FindPart(mainName);
  if (!main) Malformed("the main document part " + mainName + " is missing");
  // Kept as an index and not a pointer, because Settings may append parts and move the vector's
  // storage.
  mainIndex = static_cast<std::size_t>(main - parts.data());

  // The main part's content type must be a word-processing document or template.
  pugi::xml_document types;
  ParseXml(types, ct->data, ct->name, limits.maxXmlDepth);
  std::string type;
  std::string ext = Lower(mainName.substr(mainName.rfind('.') + 1));
  // Part names in the content types start with a slash, unlike the names held in parts, so one is
  // added for the comparison.
  for (pugi::xml_node n : types.document_element().children()) {
    if (std::strcmp(n.name(), "Override") == 0 &&
        Lower(n.attribute("PartName").value()) == "/" + Lower(main->name))
      type = n.attribute("ContentType").value();
  }
  // An Override for the part goes before the Default of its extension, so the defaults are
  // consulted only when no override gave a type.
  if (type.empty())
    for (pugi::xml_node n : types.document_element().children())
      if (std::strcmp(n.name(), "Default") == 0 && Lower(n.attribute("Extension").value()) == ext)
        type = n.attribute("ContentType").value();
  if (type != kDocumentType && type != kTemplateType)
    Malformed("the main part is not a Word document or template (content type \"" + type + "\")");

  ParseXml(xml, main->data, main->name, limits.maxXmlDepth);
  pugi::xml_node root = xml.document_element();
  // The prefix itself is required, not just the namespace, because the engine finds elements by
  // literal names such as "w:body".
  if (std::strcmp(root.name(), "w:document") != 0 ||
      std::strcmp(root.attribute("xmlns:w").value(), kWordNs) != 0)
    Malformed("the main part is not a WordprocessingML document with the w prefix");
  body = root.child("w:body");
  if (!body) Malformed("the main part has no body");

  // Relationships of the main part are optional; without them settingsName stays empty.
  if (Part* docRels = FindPart(RelsNameOf(main->name))) {
    pugi::xml_document dr;
    ParseXml(dr, docRels->data, docRels->name, limits.maxXmlDepth);
    settingsName = FindRelationship(dr, FolderOf(main->name), kSettingsRel);
    // A relationship to a part that is not there counts as having no settings, so Settings takes
    // its creating branch.
    if (!settingsName.empty() && !FindPart(settingsName)) settingsName.clear();
  }
}

// Returns the root of the settings tree, parsing or creating it on the first call. Changes made
// through the node reach the package in Save, which writes the tree once settingsLoaded is set.
pugi::xml_node Document::Impl::Settings() {
  if (!settingsLoaded) {
    if (!settingsName.empty()) {
      ParseXml(settings, FindPart(settingsName)->data, settingsName, limits.maxXmlDepth);
      if (std::strcmp(settings.document_element().name(), "w:settings") != 0)
        Malformed("the settings part is not w:settings");
    } else {
      // A package without settings gets a new part, related from the main part.
      settingsName = FolderOf(parts[mainIndex].name) + "settings.xml";
      if (FindPart(settingsName)) Malformed("a part named " + settingsName + " is not settings");
      pugi::xml_node s = settings.append_child("w:settings");
      s.append_attribute("xmlns:w") = kWordNs;
      // The data stays empty because Save writes the settings tree in its place.
      parts.push_back({settingsName, {}});
      std::string relsName = RelsNameOf(parts[mainIndex].name);
      pugi::xml_document dr;
      if (Part* p = FindPart(relsName)) {
        ParseXml(dr, p->data, relsName, limits.maxXmlDepth);
      } else {
        pugi::xml_node r = dr.append_child("Relationships");
        r.append_attribute("xmlns") = kRelNs;
        parts.push_back({relsName, {}});
      }
      pugi::xml_node rel = dr.document_element().append_child("Relationship");
      rel.append_attribute("Id") = "rIdVexlanSettings";
      rel.append_attribute("Type") = kSettingsRel;
      // The target is relative to the main part's folder: "word/settings.xml" becomes
      // "settings.xml".
      rel.append_attribute("Target") =
          settingsName.substr(FolderOf(parts[mainIndex].name).size()).c_str();
      // The part is looked up afresh, since the push_back calls above may have moved the vector's
      // elements. The same holds for the content types below.
      FindPart(relsName)->data = WriteXml(dr);
      Part* ct = FindPart("[Content_Types].xml");
      pugi::xml_document types;
      ParseXml(types, ct->data, ct->name, limits.maxXmlDepth);
      pugi::xml_node o = types.document_element().append_child("Override");
      o.append_attribute("PartName") = ("/" + settingsName).c_str();
      o.append_attribute("ContentType") = kSettingsType;
      ct->data = WriteXml(types);
    }
    settingsLoaded = true;
  }
  return settings.document_element();
}

// Builds the zip in memory and returns its bytes. The parts themselves are left as they are, so a
// document can be edited further and saved again.
std::string Document::Impl::Save() {
  // The saved package is a document: the main part's content type is switched.
  Part* ct = FindPart("[Content_Types].xml");
  pugi::xml_document types;
  ParseXml(types, ct->data, ct->name, limits.maxXmlDepth);
  std::string mainPartName = "/" + Lower(parts[mainIndex].name);
  bool found = false;
  for (pugi::xml_node n : types.document_element().children()) {
    if (std::strcmp(n.name(), "Override") == 0 &&
        Lower(n.attribute("PartName").value()) == mainPartName) {
      n.attribute("ContentType").set_value(kDocumentType);
      found = true;
    }
  }
  // The main part took its type from a Default entry. An Override for it alone leaves the type of
  // other parts with the same extension untouched.
  if (!found) {
    pugi::xml_node o = types.document_element().append_child("Override");
    o.append_attribute("PartName") = ("/" + parts[mainIndex].name).c_str();
    o.append_attribute("ContentType") = kDocumentType;
  }
  // Runs parallel to parts; an empty string means the part's own data is written.
  std::vector<std::string> out(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (&parts[i] == ct)
      out[i] = WriteXml(types);
    else if (i == mainIndex)
      out[i] = WriteXml(xml);
    else if (settingsLoaded && parts[i].name == settingsName)
      out[i] = WriteXml(settings);
  }

  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* dst = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!dst) Raise(7);
  // Closing the archive drops its reference to the source. This extra one keeps the buffer alive
  // so the finished zip can be read back, and the guard releases it on every way out.
  zip_source_keep(dst);
  struct SourceGuard {
    zip_source_t* s;
    ~SourceGuard() { zip_source_free(s); }
  } guard{dst};
  zip_t* za = zip_open_from_source(dst, ZIP_TRUNCATE, &ze);
  if (!za) {
    zip_error_fini(&ze);
    Raise(err::Library, u"The document cannot be packed");
  }
  auto fail = [&](const char* what) {
    // Copied first, because discarding the archive frees the text.
    std::string why = zip_strerror(za);
    zip_discard(za);
    Raise(err::Library,
          FromUtf8(std::string("The document cannot be packed: ") + what + " (" + why + ")"));
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& data = out[i].empty() ? parts[i].data : out[i];
    // libzip does not copy the data here and reads it when the archive is closed, so out and parts
    // must stay unchanged until zip_close.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    if (!s) fail("buffer");
    zip_int64_t idx =
        zip_file_add(za, parts[i].name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      // A failed add leaves the source with the caller; a successful one hands it to the archive.
      zip_source_free(s);
      fail("entry");
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6);
  }
  // Compression happens in this call. On failure the archive remains open, so fail can still take
  // its message and discard it.
  if (zip_close(za) != 0) fail("close");
  zip_error_fini(&ze);

  std::string bytes;
  if (zip_source_open(dst) != 0) Raise(err::Library, u"The document cannot be packed");
  // Seeking to the end and asking for the position gives the size for a single read.
  zip_source_seek(dst, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(dst);
  zip_source_seek(dst, 0, SEEK_SET);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    zip_int64_t got = zip_source_read(dst, bytes.data(), bytes.size());
    if (got != size) {
      zip_source_close(dst);
      Raise(err::Library, u"The document cannot be packed");
    }
  }
  zip_source_close(dst);
  return bytes;
}

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::FromBytes(std::string bytes, const Limits& limits) {
  std::unique_ptr<Document> d(new Document());
  // Load reads the limits from the Impl, so they are set before it runs.
  d->impl_->limits = limits;
  d->impl_->Load(std::move(bytes));
  return d;
}

std::unique_ptr<Document> Document::Open(const std::string& path, const Limits& limits) {
  RequireFileName(path);
  // Non-blocking, so a FIFO named as the template cannot hold the call.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Raise(53, u"File not found: " + FromUtf8(path));
    FileFailure(errno, path, "cannot open the template");
  }
  // Closes the descriptor on return and also when one of the checks below raises.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor rather than the path, so the file checked is the one that is
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    Raise(75, u"Path/File access error: the template " + FromUtf8(path) + u" is not a file");
  // Refuses a large file before reading it. The loop checks again, as the file may grow in the
  // meantime.
  if (static_cast<std::uint64_t>(st.st_size) > limits.maxPackageBytes)
    Malformed("the file is too large");
  std::string bytes;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      FileFailure(errno, path, "cannot read the template");
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > limits.maxPackageBytes) Malformed("the file is too large");
  }
  return FromBytes(std::move(bytes), limits);
}

std::string Document::SaveToBytes() { return impl_->Save(); }

void Document::SaveAs(const std::string& path) {
  if (path.empty()) Raise(75, u"Path/File access error: no file name");
  RequireFileName(path);
  // The package is built in full before ReplaceFile is called, so a failure while packing leaves
  // an existing file at the path untouched.
  ReplaceFile(path, impl_->Save(), "cannot write the document");
}

}  // namespace vexlan256::platform::docx
