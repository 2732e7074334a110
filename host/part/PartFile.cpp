/*
 * Saves parts to SQLite files and loads them back, whole or in steps. A load first parses and
 * checks the entire file into a Parsed, then makes the objects and lets completeObjects load
 * sections, bind entities, write values and run the hooks. A partial load keeps its Parsed in
 * pending(), and completePending reads further steps from it until none is left. A save completes
 * such a part first, gathers a SaveSet, writes a temporary file and renames it over the target.
 * Sections, bound classes and the reference set class come from registries that other code fills
 * before a load or save.
 */
#include "part/PartFile.h"

#include "om/ObjectStore.h"
#include "om/Registry.h"
#include "om/Store.h"
#include "part/Assembly.h"
#include "part/Part.h"
#include "part/PartFileSection.h"
#include "sys/Cfi.h"
#include "sys/Error.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace Vorn;
using namespace Vorn::OM;

namespace Vorn::PartFile
{
namespace
{
// readMeta refuses a file with another format text or a greater format version, so a table change
// that this reader cannot take needs a higher number here.
constexpr const char* kFormat        = "Vorn part file";
constexpr int         kFormatVersion = 1;

// ----- Sections ------------------------------------------------------------------------------

struct Section
{
  SaveSectionFn    save;
  LoadSectionFn    load;
  SectionOrder     order = SectionOrder::Normal;
  DiscardSectionFn discard;
};

// Allocated once and never deleted, so sections can register from static initialisers and the map
// still stands while the program shuts down. Being a std::map it also fixes the order: sections of
// the same SectionOrder are saved and loaded by name, not in order of registration.
std::map<std::string, Section>& sections()
{
  static auto* s = new std::map<std::string, Section>();
  return *s;
}

// A class whose objects live under the tags of entities that a section brings back. createObjects
// leaves them out; bindObjects makes them once bind has answered a tag for each. refresh is called
// before a save, and rowOf names the section row an object depends on. classId points to the
// class's global id because that id may not be assigned yet when the class registers here.
struct BoundClass
{
  const int*       classId = nullptr;
  RefreshBindingFn refresh;
  BindFn           bind;
  std::string      section; // the section whose rows rowOf names
  RowOfFn          rowOf;
};

std::vector<BoundClass>& boundClasses()
{
  static auto* b = new std::vector<BoundClass>();
  return *b;
}

// The first registered class that is the given class or an ancestor of it; an id not assigned yet
// is passed over. The answer points into the vector, so it must not be held while another class
// registers.
const BoundClass* boundClassOf(int classId)
{
  for (const BoundClass& b : boundClasses())
    if (*b.classId > 0 && IsSubClass(classId, *b.classId))
      return &b;
  return nullptr;
}

// Sections read in steps: those whose rows bound objects name.
bool isSteppedSection(const std::string& name)
{
  for (const BoundClass& b : boundClasses())
    if (b.rowOf && b.section == name)
      return true;
  return false;
}

// Pointers to the globals of the one class that describes reference sets. They stay null until
// RegisterReferenceSetClass is called, so users test classId and its value before reading the
// other two.
struct ReferenceSetClass
{
  const int*         classId = nullptr;
  const AttributeId* name    = nullptr;
  const AttributeId* members = nullptr;
};

ReferenceSetClass& referenceSetClass()
{
  static ReferenceSetClass r;
  return r;
}

// ----- Errors --------------------------------------------------------------------------------

[[noreturn]] void fail(int code, const std::string& path, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void fail(int code, const std::string& path, const char* format, ...)
{
  // A message longer than 1023 characters is cut. The path is passed as an argument and never as
  // part of the format, so a percent sign in a file name does no harm.
  char    text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ERROR_RAISE(code, "%s: %s", path.c_str(), text);
}

// ----- SQLite wrappers -----------------------------------------------------------------------

struct Db
{
  sqlite3* db = nullptr;
  ~Db()
  {
    // sqlite3_open_v2 can hand out a connection even when it fails, so whatever is there gets
    // closed. The v2 close also accepts statements that are not finalized yet. writeDatabase sets
    // db to null after closing it itself, which keeps this from closing it again.
    if (db)
      sqlite3_close_v2(db);
  }
};

class Stmt
{
public:
  // errorCode is the code every failure of this statement raises: kErrorDamaged when reading,
  // kErrorWrite when saving. When preparing fails SQLite leaves the statement null, so nothing is
  // lost although the destructor does not run for a constructor that raises.
  Stmt(sqlite3* db, const char* sql, const std::string& path, int errorCode)
      : m_path(path), m_code(errorCode)
  {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
      failWith(sqlite3_errmsg(db));
  }
  ~Stmt() { sqlite3_finalize(m_stmt); }
  Stmt(const Stmt&)            = delete;
  Stmt& operator=(const Stmt&) = delete;

  // True for a row, false at the end; raises on an error.
  bool Step()
  {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    failWith(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
  }
  // sqlite3_reset alone keeps the bound values; clearing them makes a parameter that is not bound
  // for the next row NULL instead of a leftover from the row before.
  void Reset()
  {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  sqlite3_stmt* get() { return m_stmt; }

  int           Type(int col) { return sqlite3_column_type(m_stmt, col); }
  sqlite3_int64 Int(int col) { return sqlite3_column_int64(m_stmt, col); }
  double        Real(int col) { return sqlite3_column_double(m_stmt, col); }
  std::string   Text(int col)
  {
    // The text is asked for before its length, because the call may convert the value and the
    // length must be that of the converted text. Taking the length from SQLite also keeps zero
    // characters inside the text. NULL gives an empty string.
    const unsigned char* t = sqlite3_column_text(m_stmt, col);
    const int            n = sqlite3_column_bytes(m_stmt, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n))
             : std::string();
  }
  std::string Blob(int col)
  {
    // SQLite answers a null pointer for a blob of no bytes as well as for NULL, so both become an
    // empty string.
    const void* b = sqlite3_column_blob(m_stmt, col);
    const int   n = sqlite3_column_bytes(m_stmt, col);
    return b ? std::string(static_cast<const char*>(b), static_cast<std::size_t>(n))
             : std::string();
  }

private:
  // What SQLite finds wrong in a file that is read is damage to the file, and says so.
  [[noreturn]] void failWith(const char* sqliteMessage) const
  {
    if (m_code == Part::kErrorDamaged)
      fail(m_code, m_path, "damaged (%s)", sqliteMessage);
    fail(m_code, m_path, "%s", sqliteMessage);
  }

  sqlite3_stmt* m_stmt = nullptr;
  std::string   m_path;
  int           m_code;
};

void exec(sqlite3* db, const char* sql, const std::string& path, int code)
{
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
  {
    // The message belongs to SQLite: it is copied and freed before fail raises, since nothing
    // after that would run.
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    fail(code, path, "%s", text.c_str());
  }
}

// ----- Value encoding ------------------------------------------------------------------------

bool isScalarRow(std::uint32_t typeWord)
{
  // Decides between a plain column value and a blob. The writer and decodeValue both ask it, so
  // they agree on how a row is stored. A link set is a blob whatever its dimension.
  return DimensionOf(typeWord) == kDimensionSingle && TypeCodeOf(typeWord) != kTypeLinkSet;
}

void putU32(std::string& out, std::uint32_t v)
{
  // Lowest byte first on every machine, so files can be exchanged between them: 258 (0x102) is
  // written as 02 01 00 00.
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, std::uint64_t v)
{
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads the numbers written by putU32 and putU64 and raw bytes from front to back. Each read first
// checks that enough bytes are left and answers false without moving when they are not. It keeps a
// reference, so the string must outlive the reader.
class BlobReader
{
public:
  explicit BlobReader(const std::string& bytes) : m_bytes(bytes) {}
  bool U8(std::uint8_t& v)
  {
    if (m_pos + 1 > m_bytes.size())
      return false;
    v = static_cast<std::uint8_t>(m_bytes[m_pos++]);
    return true;
  }
  bool U32(std::uint32_t& v)
  {
    if (m_pos + 4 > m_bytes.size())
      return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_bytes[m_pos++])) << (8 * i);
    return true;
  }
  bool U64(std::uint64_t& v)
  {
    if (m_pos + 8 > m_bytes.size())
      return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(m_bytes[m_pos++])) << (8 * i);
    return true;
  }
  bool Bytes(std::size_t n, std::string& out)
  {
    // Compared by subtraction: m_pos never passes the size, while adding a large n read from the
    // file to m_pos could wrap around.
    if (n > m_bytes.size() - m_pos)
      return false;
    out.assign(m_bytes, m_pos, n);
    m_pos += n;
    return true;
  }
  std::size_t Left() const { return m_bytes.size() - m_pos; }

private:
  const std::string& m_bytes;
  std::size_t        m_pos = 0;
};

// Writes the element count and then the elements without padding; decodeValue reads the same
// layout. The integers 5 and 7 give 12 bytes: 02 00 00 00, 05 00 00 00, 07 00 00 00. An empty
// array is a count of 0, four bytes, and not an empty blob.
std::string encodeBlob(ElementKind kind, const Value& v,
                       const std::unordered_map<tag_t, tag_t>& fileTags)
{
  std::string out;
  putU32(out, static_cast<std::uint32_t>(v.items.size()));
  for (const Scalar& s : v.items)
  {
    switch (kind)
    {
    case ElementKind::Logical:
      out.push_back(std::get<bool>(s) ? 1 : 0);
      break;
    case ElementKind::Integer:
      putU32(out, static_cast<std::uint32_t>(std::get<int>(s)));
      break;
    case ElementKind::Double:
    {
      // The bit pattern is stored, so the number comes back exactly.
      std::uint64_t bits = 0;
      const double  d    = std::get<double>(s);
      std::memcpy(&bits, &d, sizeof bits);
      putU64(out, bits);
      break;
    }
    case ElementKind::Tag:
    {
      // A tag outside the saved part becomes 0 but keeps its place, so positions and the count of
      // a fixed array stay right. Link sets were filtered before they come here.
      auto it = fileTags.find(std::get<tag_t>(s));
      putU32(out, it == fileTags.end() ? 0u : it->second);
      break;
    }
    case ElementKind::Text:
    case ElementKind::UStr:
    {
      const std::string& t =
          kind == ElementKind::Text ? std::get<std::string>(s) : std::get<UString>(s).str();
      // Length first and no terminator: "ab" takes 4 + 2 = 6 bytes.
      putU32(out, static_cast<std::uint32_t>(t.size()));
      out += t;
      break;
    }
    case ElementKind::Pointer:
      break;
    }
  }
  return out;
}

// ----- What a file holds, parsed and checked -------------------------------------------------

struct ParsedObject
{
  tag_t                                      fileTag = NULL_TAG;
  const ClassInfo*                           info    = nullptr;
  tag_t                                      owner   = NULL_TAG;
  std::string                                name;
  int                                        state = 0;
  std::vector<std::pair<AttributeId, Value>> values; // tags still file tags
};

// The whole content of one file, still in file tags. For a load in steps it stays in pending() and
// every later step reads from it. index and the stored-value views point into objects, so that
// vector must not be reordered or grow after parsing. boundMade and loadedSections cover only the
// step now running and are emptied once it stands, which is why a later failure takes back no more
// than its own step.
struct Parsed
{
  std::string                                    path;
  int                                            units       = 0;
  int                                            release     = PART_current_release;
  tag_t                                          partFileTag = NULL_TAG;
  std::vector<ParsedObject>                      objects;
  std::unordered_map<tag_t, std::size_t>         index; // file tag -> objects[]
  std::map<std::string, std::vector<SectionRow>> sectionRows;
  std::map<int, int>                             storedVersion;  // class id -> stored version
  std::unordered_map<tag_t, tag_t>               sessionTag;     // file tag -> session tag
  std::vector<tag_t>                             boundMade;      // objects made by binding
  std::vector<std::string>                       loadedSections; // in load order
  // A part read in steps (a load through a reference set): the objects whose values are read,
  // per objects[] index, the rows of stepped sections given, and whether the sections read whole
  // are loaded.
  std::vector<char>                            completed;
  std::map<std::string, std::set<std::string>> givenRows;
  bool                                         wholeSectionsLoaded = false;
};

// The session object of a parsed object; null for a bound object not (or no longer) made.
Object* sessionObject(const Parsed& p, const ParsedObject& o)
{
  auto it = p.sessionTag.find(o.fileTag);
  return it == p.sessionTag.end() ? nullptr : Store::Get().find(it->second);
}

void openForReading(Db& db, const std::string& path)
{
  // Checked before SQLite sees the path: a missing file gets the system's own reason, and a FIFO
  // or device is refused without being opened, which could block.
  struct stat st
  {
  };
  if (::stat(path.c_str(), &st) != 0)
    fail(Part::kErrorOpen, path, "cannot be opened (%s)", std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    fail(Part::kErrorOpen, path, "cannot be opened (not a regular file)");
  // Read as an immutable file: no locks, and no journal or WAL side files are made or read beside
  // a file that may come from anywhere.
  std::string uri = "file:";
  // In a URI characters such as '?', '#' and '%' have a meaning of their own, so anything outside
  // the plain set is escaped: "a b?" becomes "a%20b%3F". Left alone, the '?' would end the file
  // name and start the parameters.
  for (const unsigned char ch : path)
  {
    if (std::isalnum(ch) || std::strchr("/._-~", ch))
      uri += static_cast<char>(ch);
    else
    {
      // Room for '%', two hex digits and the terminator.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", ch);
      uri += escaped;
    }
  }
  uri += "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db.db,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                      nullptr) != SQLITE_OK)
    fail(Part::kErrorOpen, path, "cannot be opened (%s)",
         db.db ? sqlite3_errmsg(db.db) : "no memory");
  // A part file is outside input: no triggers, views or functions of its own are trusted.
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);

  std::set<std::string> tables;
  {
    sqlite3_stmt* s = nullptr;
    // SQLite reads nothing of the file when it opens it; this first query does, so here a file
    // that is no database shows itself as SQLITE_NOTADB.
    int rc = sqlite3_prepare_v2(db.db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                                &s, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
    {
      const unsigned char* t = sqlite3_column_text(s, 0);
      tables.insert(t ? reinterpret_cast<const char*>(t) : "");
      // Set back to SQLITE_OK to pass the loop's test for the next step. At the end rc holds
      // SQLITE_DONE, and anything else is an error.
      rc = SQLITE_OK;
    }
    // Taken before sqlite3_finalize, which may change the connection's last error.
    const int   code = sqlite3_errcode(db.db);
    std::string text = sqlite3_errmsg(db.db);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
    {
      if (code == SQLITE_NOTADB)
        fail(Part::kErrorNotPartFile, path, "not a part file (not a database)");
      fail(Part::kErrorDamaged, path, "damaged (%s)", text.c_str());
    }
  }
  // Without a meta table the database is something else; with it, any other table missing means a
  // damaged part file.
  if (!tables.count("meta"))
    fail(Part::kErrorNotPartFile, path, "not a part file (no part file header)");
  for (const char* t : {"classes", "objects", "attributes", "sections"})
    if (!tables.count(t))
      fail(Part::kErrorDamaged, path, "damaged (table %s is missing)", t);
}

std::map<std::string, std::string> readMeta(Db& db, const std::string& path)
{
  std::map<std::string, std::string> meta;
  Stmt s(db.db, "SELECT key, value FROM meta", path, Part::kErrorDamaged);
  while (s.Step())
    meta[s.Text(0)] = s.Text(1);
  // A missing key reads as an empty text here, so a file without a format is not a part file, and
  // one without a format version is damaged.
  if (meta["format"] != kFormat)
    fail(Part::kErrorNotPartFile, path, "not a part file (format \"%s\")", meta["format"].c_str());
  const std::string& version = meta["format_version"];
  // Digits only and at most six of them, so std::stoi below can neither fail nor overflow.
  if (version.empty() || version.find_first_not_of("0123456789") != std::string::npos ||
      version.size() > 6)
    fail(Part::kErrorDamaged, path, "damaged (format version \"%s\")", version.c_str());
  if (std::stoi(version) > kFormatVersion)
    fail(Part::kErrorNewerSchema, path, "written in part file format %s, newer than format %d",
         version.c_str(), kFormatVersion);
  return meta;
}

bool parseTag(const std::string& text, tag_t& tag)
{
  // At most ten digits, so std::stoull cannot overflow; the comparison with the largest tag then
  // does the exact range test. Signs and spaces are refused by the digit test.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long v = std::stoull(text);
  if (v > std::numeric_limits<tag_t>::max())
    return false;
  tag = static_cast<tag_t>(v);
  return true;
}

const ClassInfo* matchClass(const std::string& name, const std::string& schema,
                            std::uint32_t number)
{
  // Schema and class number come first, so a class that was renamed but kept its number is still
  // found. The current name is next, then the former names the registered classes list. Null when
  // none fits, which readClasses reports as an unknown class.
  if (const ClassInfo* c = FindClassInSchema(schema, number))
    return c;
  if (const ClassInfo* c = FindClassByName(name))
    return c;
  for (const ClassInfo* c : RegisteredClasses())
    if (std::find(c->legacyNames.begin(), c->legacyNames.end(), name) != c->legacyNames.end())
      return c;
  return nullptr;
}

// Turns one stored column back into a Value, the reverse of bindScalar and encodeBlob. SQLite lets
// a column hold any type, so the type found is compared with what the registered row asks for. The
// answer is a complete value, or the load is refused; tags in it are still file tags.
Value decodeValue(Stmt& s, int col, const AttributeDescription& row, const std::string& path,
                  const ParsedObject& object)
{
  const TypeCode    code = TypeCodeOf(row.typeWord);
  const ElementKind kind = ElementKindOf(code);
  const int         type = s.Type(col);
  // Does not return: fail raises. The code after each call can therefore rely on the condition it
  // tested.
  auto              bad  = [&](const char* what)
  {
    fail(Part::kErrorDamaged, path, "damaged (attribute %s of object %u: %s)", row.name,
         object.fileTag, what);
  };
  Value v;
  if (isScalarRow(row.typeWord))
  {
    switch (kind)
    {
    case ElementKind::Logical:
    case ElementKind::Integer:
    case ElementKind::Tag:
    {
      if (type != SQLITE_INTEGER)
        bad("not an integer");
      // SQLite integers have 64 bits, so the range is tested before the value is narrowed to a
      // logical, an int or a tag; a plain cast would turn a bad number into a valid-looking one.
      const sqlite3_int64 i = s.Int(col);
      if (kind == ElementKind::Logical)
      {
        if (i != 0 && i != 1)
          bad("logical other than 0 or 1");
        v.items.emplace_back(i == 1);
      }
      else if (kind == ElementKind::Integer)
      {
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
          bad("integer out of range");
        v.items.emplace_back(static_cast<int>(i));
      }
      else
      {
        if (i < 0 || i > std::numeric_limits<tag_t>::max())
          bad("tag out of range");
        v.items.emplace_back(static_cast<tag_t>(i));
      }
      break;
    }
    case ElementKind::Double:
      if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
        bad("not a number");
      v.items.emplace_back(s.Real(col));
      break;
    case ElementKind::Text:
      if (type != SQLITE_TEXT)
        bad("not a text");
      v.items.emplace_back(s.Text(col));
      break;
    case ElementKind::UStr:
      if (type != SQLITE_TEXT)
        bad("not a text");
      v.items.emplace_back(UString(s.Text(col)));
      break;
    case ElementKind::Pointer:
      bad("pointer values are never stored");
    }
    return v;
  }
  // NULL gets past this test but gives no bytes, so reading the count refuses it as truncated.
  if (type != SQLITE_BLOB && !(type == SQLITE_NULL))
    bad("not an array");
  const std::string bytes = s.Blob(col);
  BlobReader        r(bytes);
  std::uint32_t     count = 0;
  if (!r.U32(count))
    bad("truncated array");
  // The fewest bytes one element can take; for a text that is its four-byte length.
  const std::size_t minimum =
      kind == ElementKind::Logical ? 1 : (kind == ElementKind::Double ? 8 : 4);
  // Bounds the count by the bytes that are there before memory is reserved for it. With 20 bytes
  // left and doubles, 20 / 8 = 2, so a count of 3 is refused at once. For texts it is only a first
  // bound, and each element is checked again when read.
  if (count > r.Left() / minimum)
    bad("truncated array");
  const std::uint32_t dim = DimensionOf(row.typeWord);
  // Link sets and variable arrays take any count; a fixed array must have exactly its registered
  // dimension.
  if (code != kTypeLinkSet && dim != kDimensionVariable && count != dim)
    bad("wrong element count for a fixed array");
  v.items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
  {
    switch (kind)
    {
    case ElementKind::Logical:
    {
      std::uint8_t b = 0;
      if (!r.U8(b) || b > 1)
        bad("bad logical element");
      v.items.emplace_back(b == 1);
      break;
    }
    case ElementKind::Integer:
    {
      std::uint32_t u = 0;
      if (!r.U32(u))
        bad("truncated array");
      // Undoes the cast in encodeBlob: -1 is stored as FF FF FF FF and comes back as -1.
      v.items.emplace_back(static_cast<int>(u));
      break;
    }
    case ElementKind::Tag:
    {
      std::uint32_t u = 0;
      if (!r.U32(u))
        bad("truncated array");
      v.items.emplace_back(static_cast<tag_t>(u));
      break;
    }
    case ElementKind::Double:
    {
      std::uint64_t bits = 0;
      if (!r.U64(bits))
        bad("truncated array");
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      v.items.emplace_back(d);
      break;
    }
    case ElementKind::Text:
    case ElementKind::UStr:
    {
      std::uint32_t n = 0;
      std::string   t;
      if (!r.U32(n) || !r.Bytes(n, t))
        bad("truncated text element");
      if (kind == ElementKind::Text)
        v.items.emplace_back(std::move(t));
      else
        v.items.emplace_back(UString(t));
      break;
    }
    case ElementKind::Pointer:
      bad("pointer values are never stored");
    }
  }
  // The blob must end with its last element; bytes left over mean that the count and the content
  // disagree.
  if (r.Left() != 0)
    bad("bytes after the last element");
  if (code == kTypeLinkSet)
  {
    // A set holds each link once and no null link.
    std::set<tag_t> seen;
    for (const Scalar& e : v.items)
      if (!seen.insert(std::get<tag_t>(e)).second || std::get<tag_t>(e) == NULL_TAG)
        bad("reference set with a null or repeated link");
  }
  return v;
}

// The header: the part object's file tag, units and release.
void readHeader(Db& db, Parsed& p)
{
  const std::string& path = p.path;
  auto               meta = readMeta(db, path);
  if (!parseTag(meta["part"], p.partFileTag) || p.partFileTag == NULL_TAG)
    fail(Part::kErrorDamaged, path, "damaged (no part object named in the header)");
  p.units = meta["units"] == "1" ? 1 : 0;
  // Without a release in the header, p.release keeps its default, PART_current_release.
  if (const std::string& release = meta["release"]; !release.empty())
  {
    // Only a plain positive number counts; anything else is a damaged header.
    char*      end    = nullptr;
    const long number = std::strtol(release.c_str(), &end, 10);
    if (*end != '\0' || number <= 0 || number > 1000000)
      fail(Part::kErrorDamaged, path, "damaged (release \"%s\" in the header)", release.c_str());
    p.release = static_cast<int>(number);
  }
}

// Every stored class, matched to a registered one by schema and number, else by name.
void readClasses(Db& db, Parsed& p, std::map<sqlite3_int64, const ClassInfo*>& classes)
{
  const std::string& path = p.path;
  Stmt s(db.db, "SELECT id, name, schema, schema_version, class_number FROM classes", path,
         Part::kErrorDamaged);
  while (s.Step())
  {
    const sqlite3_int64 id      = s.Int(0);
    const std::string   name    = s.Text(1);
    const std::string   schema  = s.Text(2);
    const sqlite3_int64 version = s.Int(3);
    const sqlite3_int64 number  = s.Int(4);
    // Tested as 64-bit numbers, before the casts below cut them to 32 bits.
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max() || version < 0 ||
        version > std::numeric_limits<int>::max())
      fail(Part::kErrorDamaged, path, "damaged (class %s has a bad number or version)",
           name.c_str());
    const ClassInfo* info = matchClass(name, schema, static_cast<std::uint32_t>(number));
    // The table lists the ancestors of the stored classes too, so an unknown base class refuses
    // the file as well.
    if (!info)
      fail(Part::kErrorUnknownClass, path, "unknown class %s (schema %s, class number %lld)",
           name.c_str(), schema.c_str(), static_cast<long long>(number));
    // Only a newer schema version is refused. An older one is kept in storedVersion, and
    // completeObjects converts the objects from it.
    if (version > info->schemaVersion)
      fail(Part::kErrorNewerSchema, path,
           "class %s is stored with schema version %lld, newer than version %d of this session",
           info->name.c_str(), static_cast<long long>(version), info->schemaVersion);
    // The id is the file's own numbering. It leads to the class registered in this session, whose
    // id may be another.
    if (!classes.emplace(id, info).second)
      fail(Part::kErrorDamaged, path, "damaged (class id %lld is used twice)",
           static_cast<long long>(id));
    p.storedVersion[info->classId] = static_cast<int>(version);
  }
}

// The objects with their class, owner, name and state; the part object must be one of them.
void readObjects(Db& db, Parsed& p, const std::map<sqlite3_int64, const ClassInfo*>& classes)
{
  const std::string& path = p.path;
  {
    Stmt count(db.db, "SELECT COUNT(*) FROM objects", path, Part::kErrorDamaged);
    // The count only reserves memory. One of 0, or of 16777216 (1 << 24) and above, reserves
    // nothing, and the rows are read all the same.
    if (count.Step() && count.Int(0) > 0 && count.Int(0) < (1 << 24))
    {
      p.objects.reserve(static_cast<std::size_t>(count.Int(0)));
      p.index.reserve(static_cast<std::size_t>(count.Int(0)));
    }
  }
  {
    // File tags were given in saving order, so sorting by tag brings the objects back in that
    // order. Object creation, bindObjects and the later passes keep to it.
    Stmt s(db.db, "SELECT tag, class, owner, name, state FROM objects ORDER BY tag", path,
           Part::kErrorDamaged);
    while (s.Step())
    {
      ParsedObject        o;
      const sqlite3_int64 tag   = s.Int(0);
      const sqlite3_int64 owner = s.Int(2);
      const sqlite3_int64 state = s.Int(4);
      // Tested as 64-bit numbers before they are narrowed. An owner of 0 means none; a state must
      // be one of 0 to 4.
      if (tag <= 0 || tag > std::numeric_limits<tag_t>::max() || owner < 0 ||
          owner > std::numeric_limits<tag_t>::max() || state < 0 || state > PART_state_got_dumb)
        fail(Part::kErrorDamaged, path, "damaged (object row with tag %lld)",
             static_cast<long long>(tag));
      auto cls = classes.find(s.Int(1));
      if (cls == classes.end())
        fail(Part::kErrorDamaged, path, "damaged (object %lld has no stored class)",
             static_cast<long long>(tag));
      // A save writes no object of a transient class, and an abstract class has no objects, so
      // either one means damage.
      if (cls->second->IsAbstract() || cls->second->IsTransient())
        fail(Part::kErrorDamaged, path, "damaged (object %lld is of %s class %s)",
             static_cast<long long>(tag), cls->second->IsAbstract() ? "abstract" : "transient",
             cls->second->name.c_str());
      o.fileTag = static_cast<tag_t>(tag);
      o.info    = cls->second;
      o.values.reserve(AttributesOf(o.info->classId).size());
      o.owner = static_cast<tag_t>(owner);
      o.name  = s.Text(3);
      o.state = static_cast<int>(state);
      if (!p.index.emplace(o.fileTag, p.objects.size()).second)
        fail(Part::kErrorDamaged, path, "damaged (tag %u is used twice)", o.fileTag);
      p.objects.push_back(std::move(o));
    }
  }
  // The class must be PART_part itself, because createObjects casts the object to it without
  // another check.
  auto partIt = p.index.find(p.partFileTag);
  if (partIt == p.index.end() || p.objects[partIt->second].info->classId != PART_part::ThisClassId)
    fail(Part::kErrorDamaged, path, "damaged (the part object %u is missing)", p.partFileTag);
  // Done after all rows are read, since an owner may have a higher tag than the object it owns.
  for (const ParsedObject& o : p.objects)
    if (o.owner != NULL_TAG && !p.index.count(o.owner))
      fail(Part::kErrorDamaged, path, "damaged (owner %u of object %u is not in the file)", o.owner,
           o.fileTag);
}

// Every stored value, checked against its class's registered row and decoded.
void readValues(Db& db, Parsed& p, const std::map<sqlite3_int64, const ClassInfo*>& classes)
{
  const std::string& path = p.path;
  Stmt               s(db.db, "SELECT object, class, number, type, value FROM attributes", path,
                       Part::kErrorDamaged);
  std::unordered_set<std::uint64_t> seen;
  // Rows of a file repeat the same few (class, number) pairs: look each up once.
  std::unordered_map<std::uint64_t, AttributeId> rowIds;
  std::unordered_set<std::uint64_t>              subClassOk;
  sqlite3_int64                                  lastTag    = 0;
  std::size_t                                    lastObject = 0;
  while (s.Step())
  {
    const sqlite3_int64 tag = s.Int(0);
    // Values of one object come together: look the object up once.
    if (tag != lastTag || lastTag == 0)
    {
      auto obj = tag > 0 && tag <= std::numeric_limits<tag_t>::max()
                     ? p.index.find(static_cast<tag_t>(tag))
                     : p.index.end();
      if (obj == p.index.end())
        fail(Part::kErrorDamaged, path, "damaged (value of object %lld, which is not in the file)",
             static_cast<long long>(tag));
      lastTag    = tag;
      lastObject = obj->second;
    }
    ParsedObject&       o         = p.objects[lastObject];
    const sqlite3_int64 fileClass = s.Int(1);
    auto                cls       = classes.find(fileClass);
    if (cls == classes.end())
      fail(Part::kErrorDamaged, path, "damaged (value of object %u names a class it is not of)",
           o.fileTag);
    // Object class in the upper 32 bits, the class named by the row in the lower. Each pair is
    // tested for descent once and then remembered.
    const std::uint64_t pairKey = (static_cast<std::uint64_t>(o.info->classId) << 32) |
                                  static_cast<std::uint32_t>(cls->second->classId);
    if (!subClassOk.count(pairKey))
    {
      if (!IsSubClass(o.info->classId, cls->second->classId))
        fail(Part::kErrorDamaged, path, "damaged (value of object %u names a class it is not of)",
             o.fileTag);
      subClassOk.insert(pairKey);
    }
    const sqlite3_int64 number = s.Int(2);
    // Both numbers must fit 32 bits, because the key below packs them side by side into 64.
    if (fileClass < 0 || fileClass > std::numeric_limits<std::uint32_t>::max() || number < 0 ||
        number > std::numeric_limits<std::uint32_t>::max())
      fail(Part::kErrorUnknownAttribute, path, "unknown attribute number %lld of class %s",
           static_cast<long long>(number), cls->second->name.c_str());
    const std::uint64_t rowKey =
        (static_cast<std::uint64_t>(fileClass) << 32) | static_cast<std::uint64_t>(number);
    auto known = rowIds.find(rowKey);
    if (known == rowIds.end())
      known = rowIds
                  .emplace(rowKey, FindOwnAttribute(cls->second->classId,
                                                    static_cast<std::uint32_t>(number)))
                  .first;
    const AttributeId id = known->second;
    if (!id.IsValid())
      fail(Part::kErrorUnknownAttribute, path, "unknown attribute number %lld of class %s",
           static_cast<long long>(number), cls->second->name.c_str());
    const AttributeDescription& row = AttributeRow(id);
    // Transient rows are never written, so a stored one means damage.
    if (row.flags & kAttTransient)
      fail(Part::kErrorDamaged, path, "damaged (transient attribute %s of class %s is stored)",
           row.name, cls->second->name.c_str());
    // The stored type word must equal the registered one, since decodeValue goes by the registered
    // row alone.
    if (s.Int(3) != static_cast<sqlite3_int64>(row.typeWord))
      fail(Part::kErrorDamaged, path,
           "damaged (attribute %s of class %s is stored as type 0x%llx, registered as 0x%x)",
           row.name, cls->second->name.c_str(), static_cast<unsigned long long>(s.Int(3)),
           row.typeWord);
    // Tag in the upper 32 bits, then 16 bits of class id and 16 of attribute index.
    const std::uint64_t key = (static_cast<std::uint64_t>(o.fileTag) << 32) |
                              (static_cast<std::uint64_t>(id.ClassId() & 0xFFFF) << 16) |
                              static_cast<std::uint64_t>(id.Index() & 0xFFFF);
    // An object has a handful of values: scan them; the hash set guards objects with many.
    bool twice = false;
    if (o.values.size() < 32)
      twice = std::any_of(o.values.begin(), o.values.end(),
                          [&](const auto& stored) { return stored.first == id; });
    else
    {
      // Reached at an object's 33rd value: the 32 values kept so far go into the set first, so
      // that a repeat of one of them is still noticed. From there on each insert is itself the
      // test.
      if (o.values.size() == 32)
        for (const auto& stored : o.values)
          seen.insert((static_cast<std::uint64_t>(o.fileTag) << 32) |
                      (static_cast<std::uint64_t>(stored.first.ClassId() & 0xFFFF) << 16) |
                      static_cast<std::uint64_t>(stored.first.Index() & 0xFFFF));
      twice = !seen.insert(key).second;
    }
    if (twice)
      fail(Part::kErrorDamaged, path, "damaged (attribute %s of object %u is stored twice)",
           row.name, o.fileTag);
    Value v = decodeValue(s, 4, row, path, o);
    // Every link that is not null must lead to an object of this file. completeObjects relies on
    // it when it looks up session tags without testing for a miss.
    if (ElementKindOf(TypeCodeOf(row.typeWord)) == ElementKind::Tag)
      for (const Scalar& e : v.items)
      {
        const tag_t t = std::get<tag_t>(e);
        if (t != NULL_TAG && !p.index.count(t))
          fail(Part::kErrorDamaged, path,
               "damaged (attribute %s of object %u refers to %u, which is not in the file)",
               row.name, o.fileTag, t);
      }
    o.values.emplace_back(id, std::move(v));
  }
}

// The rows of the registered sections, by section name, in file order.
void readSections(Db& db, Parsed& p)
{
  const std::string& path = p.path;
  Stmt               s(db.db, "SELECT section, key, data FROM sections ORDER BY rowid", path,
                       Part::kErrorDamaged);
  // Rows of sections nobody registered are kept here but not used, since loadSections goes through
  // the registered ones. Data stored as text is accepted like a blob.
  while (s.Step())
    p.sectionRows[s.Text(0)].push_back(
        SectionRow{s.Text(1), s.Type(2) == SQLITE_BLOB ? s.Blob(2) : s.Text(2)});
}

// Reads and checks the whole file before anything of the session changes.
std::unique_ptr<Parsed> parse(const std::string& path)
{
  // Class lookups by name, schema and number start below, so the registry is resolved first.
  Registry::Get().Resolve();
  auto parsed  = std::make_unique<Parsed>();
  parsed->path = path;
  // Closed when parse returns. Everything needed is in memory by then, so later steps of a partial
  // load do not touch the file again.
  Db db;
  openForReading(db, path);
  readHeader(db, *parsed);
  std::map<sqlite3_int64, const ClassInfo*> classes;
  readClasses(db, *parsed, classes);
  readObjects(db, *parsed, classes);
  readValues(db, *parsed, classes);
  readSections(db, *parsed);
  return parsed;
}

// ----- Creating the session's objects --------------------------------------------------------

struct PendingLoad
{
  std::unique_ptr<Parsed> parsed;
};

// Parts with something still unread, by session tag. The entry goes when the last step has been
// read, so a part without an entry has nothing to complete.
std::map<tag_t, PendingLoad>& pending()
{
  static auto* m = new std::map<tag_t, PendingLoad>();
  return *m;
}

void discard(const std::vector<tag_t>& made)
{
  Store& store = Store::Get();
  // Backwards, so that what was made last goes first. Tags that name nothing any more are passed
  // over, and each object leaves the update log before it is freed.
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (Object* o = store.find(*it))
    {
      UpdateLogForget(*it);
      store.free(o);
    }
}

// Creates the objects (as stubs when partial); answers the part's session tag.
tag_t createObjects(Parsed& p, bool stubs, std::vector<tag_t>& made)
{
  Store& store = Store::Get();
  // Two passes: an owner may come later in the file than what it owns, so all session tags must be
  // known before owners are translated.
  for (const ParsedObject& o : p.objects)
  {
    // Bound objects are made once their entities are there (bindObjects).
    if (boundClassOf(o.info->classId))
      continue;
    Object* object = store.construct(o.info->classId, store.newTag(), 1, nullptr);
    // Noted at once, so that the caller can discard what exists if a later construct raises.
    made.push_back(object->Tag());
    // Rows the file does not hold (added after it was written) start at their defaults.
    store.setDefaults(object);
    p.sessionTag[o.fileTag] = object->Tag();
  }
  const tag_t part = p.sessionTag.at(p.partFileTag);
  for (const ParsedObject& o : p.objects)
  {
    Object* created = sessionObject(p, o);
    if (!created)
      continue;
    Object&    object           = *created;
    const auto owner            = p.sessionTag.find(o.owner);
    ObjectAccess::Part(object)  = part;
    ObjectAccess::Owner(object) = owner == p.sessionTag.end() ? NULL_TAG : owner->second;
    ObjectAccess::Name(object)  = UString(o.name);
    ObjectAccess::State(object) = static_cast<std::uint8_t>(o.state);
    ObjectAccess::Stub(object)  = stubs && o.fileTag != p.partFileTag;
  }
  auto* partObject             = static_cast<PART_part*>(store.find(part));
  partObject->m_fileName       = p.path;
  partObject->m_loadState      = stubs ? 1 : 2;
  partObject->m_releaseNumber  = p.release;
  // Stays false until the last step has converted its objects.
  partObject->m_conversionDone = false;
  return part;
}

StoredValueFn storedView(const ParsedObject* o)
{
  // Holds only a pointer to the parsed object, so the view must not outlive the Parsed. An
  // attribute the file does not hold answers a Value without items, which callers have to test
  // for.
  return [o](const AttributeId& id)
  {
    for (const auto& [att, value] : o->values)
      if (att == id)
        return value;
    return Value();
  };
}

// What one load step reads: objects (per objects[] index) and the rows of stepped sections.
struct Step
{
  // One flag per entry of Parsed::objects, set for the objects this step reads.
  std::vector<char>                              objects;
  std::map<std::string, std::vector<SectionRow>> rows;
  bool                                           last = false; // nothing is left after it
};

// Adds the rows of stepped sections to a step whose objects are chosen, then finds out whether
// anything is left after it. Null rows asks for every row not given yet. Say a section has rows A
// and B, A was given earlier and rows names B: the step gets B, both are then covered, and last
// stays true if all objects are covered too. Were B not named, last would be false.
void finishPlan(const Parsed& p, Step& step,
                const std::set<std::pair<std::string, std::string>>* rows)
{
  for (const auto& [name, all] : p.sectionRows)
  {
    if (!isSteppedSection(name))
      continue;
    const auto given = p.givenRows.find(name);
    for (const SectionRow& row : all)
      if ((given == p.givenRows.end() || !given->second.count(row.key)) &&
          (!rows || rows->count({name, row.key})))
        step.rows[name].push_back(row);
  }
  // Last when no object and no row (a body no object refers to) is left to read.
  step.last = true;
  // Stops at the first object that is neither read already nor part of this step.
  for (std::size_t i = 0; i < p.objects.size() && step.last; ++i)
    step.last = p.completed[i] || step.objects[i];
  for (const auto& [name, all] : p.sectionRows)
  {
    if (!isSteppedSection(name))
      continue;
    const auto                      given = p.givenRows.find(name);
    std::unordered_set<std::string> taken;
    if (const auto it = step.rows.find(name); it != step.rows.end())
      for (const SectionRow& row : it->second)
        taken.insert(row.key);
    for (const SectionRow& row : all)
      step.last = step.last && (taken.count(row.key) ||
                                (given != p.givenRows.end() && given->second.count(row.key)));
  }
}

// Everything not read yet.
Step planRest(const Parsed& p)
{
  Step step;
  // completed must already have one entry per object; the callers see to that.
  step.objects.resize(p.objects.size());
  for (std::size_t i = 0; i < p.objects.size(); ++i)
    step.objects[i] = !p.completed[i];
  finishPlan(p, step, nullptr);
  return step;
}

// The seeds and what they need, not read yet: the objects they reference and their owners, the
// section row of each bound object, and every other bound object of a row read.
Step planNeeds(const Parsed& p, const std::vector<std::size_t>& seeds)
{
  // Follows links from the seeds until nothing new turns up. If a seed refers to a bound object X
  // of row R, X is added, X brings in R, and R brings in the other bound objects that name R,
  // whose own links are then followed as well. A row is given to its section once, so its objects
  // go in the same step.
  Step step;
  step.objects.resize(p.objects.size());
  using RowKey = std::pair<std::string, std::string>;
  std::vector<RowKey>                        rowOf(p.objects.size());
  std::map<RowKey, std::vector<std::size_t>> byRow;
  // Done for all objects before the search starts, since a row reached later must find every bound
  // object that names it.
  for (std::size_t i = 0; i < p.objects.size(); ++i)
  {
    const BoundClass* bound = boundClassOf(p.objects[i].info->classId);
    if (!bound || !bound->rowOf)
      continue;
    std::string key =
        bound->rowOf(StoredBoundObject{p.objects[i].info->classId, storedView(&p.objects[i])});
    // A bound object without a key depends on no row and is reached through links alone.
    if (key.empty())
      continue;
    rowOf[i] = {bound->section, std::move(key)};
    byRow[rowOf[i]].push_back(i);
  }
  std::vector<std::size_t> queue;
  auto                     add = [&](std::size_t i)
  {
    // Flagged before it is queued, so each object is queued at most once and circles of references
    // come to an end.
    if (!p.completed[i] && !step.objects[i])
    {
      step.objects[i] = 1;
      queue.push_back(i);
    }
  };
  auto addTag = [&](tag_t fileTag)
  {
    if (const auto it = p.index.find(fileTag); fileTag != NULL_TAG && it != p.index.end())
      add(it->second);
  };
  for (std::size_t i : seeds)
    add(i);
  std::set<RowKey> rows;
  while (!queue.empty())
  {
    const std::size_t i = queue.back();
    queue.pop_back();
    const ParsedObject& o = p.objects[i];
    addTag(o.owner);
    for (const auto& [id, v] : o.values)
      if (ElementKindOf(TypeCodeOf(AttributeRow(id).typeWord)) == ElementKind::Tag)
        for (const Scalar& e : v.items)
          addTag(std::get<tag_t>(e));
    // The insert succeeds only the first time a row is met, so its objects are gone through once.
    if (!rowOf[i].first.empty() && rows.insert(rowOf[i]).second)
      for (std::size_t j : byRow[rowOf[i]])
        add(j);
  }
  finishPlan(p, step, &rows);
  return step;
}

// The members of the part's reference set of that name, with the set itself; found false when the
// file holds no such set.
std::vector<std::size_t> referenceSetSeeds(const Parsed& p, const std::string& name, bool* found)
{
  *found                     = false;
  const ReferenceSetClass& r = referenceSetClass();
  std::vector<std::size_t> seeds;
  // Without a registered reference set class no set is found, and Load then goes by
  // options.partial alone.
  if (!r.classId || *r.classId <= 0)
    return seeds;
  // Stops at the first set of that name; a later one with the same name is not looked at.
  for (std::size_t i = 0; i < p.objects.size() && !*found; ++i)
  {
    const ParsedObject& o = p.objects[i];
    if (!IsSubClass(o.info->classId, *r.classId))
      continue;
    const Value setName = storedView(&o)(*r.name);
    if (setName.items.size() != 1)
      continue;
    const Scalar& text = setName.items.front();
    // The name attribute may be registered as either kind of text, so both are compared.
    const bool    named =
        std::holds_alternative<UString>(text)
               ? std::get<UString>(text).str() == name
               : std::holds_alternative<std::string>(text) && std::get<std::string>(text) == name;
    if (!named)
      continue;
    *found = true;
    seeds.push_back(i);
    for (const Scalar& member : storedView (&o)(*r.members).items)
      if (const auto it = p.index.find(std::get<tag_t>(member)); it != p.index.end())
        seeds.push_back(it->second);
  }
  // The part object is read with the first set asked for, since no member needs to refer to it.
  if (*found)
    seeds.push_back(p.index.at(p.partFileTag));
  return seeds;
}

// A part's reference sets answer their names while they are stubs, as a part file's header tells
// a component's sets before anything else is read.
void nameStubReferenceSets(Parsed& p)
{
  const ReferenceSetClass& r = referenceSetClass();
  if (!r.classId || *r.classId <= 0)
    return;
  for (std::size_t i = 0; i < p.objects.size(); ++i)
  {
    const ParsedObject& o = p.objects[i];
    // Sets that were read already have their name with their other values.
    if (p.completed[i] || !IsSubClass(o.info->classId, *r.classId))
      continue;
    const Value name = storedView(&o)(*r.name);
    if (Object* object = sessionObject(p, o); object && name.items.size() == 1)
      Store::Get().writeValue(object, *r.name, name);
  }
}

void loadSections(Parsed& p, tag_t part, SectionOrder order, const Step& step)
{
  for (auto& [name, section] : sections())
  {
    if (section.order != order)
      continue;
    const bool stepped = isSteppedSection(name);
    // A section read whole is given all its rows in the first step and is passed over afterwards;
    // a stepped one is called in every step with that step's rows.
    if (!stepped && order == SectionOrder::First && p.wholeSectionsLoaded)
      continue;
    auto it = stepped ? step.rows.find(name) : p.sectionRows.find(name);
    static const std::vector<SectionRow> kNone;
    try
    {
      // A section without rows is called too, with an empty list.
      section.load(part,
                   it == (stepped ? step.rows.end() : p.sectionRows.end()) ? kNone : it->second);
    }
    catch (const Error::Exception& e)
    {
      fail(Part::kErrorSection, p.path, "section %s: %s", name.c_str(), e.message().c_str());
    }
    // Noted only after the section has loaded, so one that raised is not asked to discard.
    p.loadedSections.push_back(name);
  }
}

// After a failed load: the sections that loaded take back what they keep outside the objects.
void discardSections(Parsed& p, tag_t part)
{
  // Last loaded, first taken back. A section without a discard function, or no longer registered,
  // is passed over.
  for (auto it = p.loadedSections.rbegin(); it != p.loadedSections.rend(); ++it)
  {
    auto section = sections().find(*it);
    if (section == sections().end() || !section->second.discard)
      continue;
    try
    {
      section->second.discard(part);
    }
    catch (const Error::Exception& e)
    {
      e.Acknowledge(); // the load's own failure is the one reported
    }
  }
  p.loadedSections.clear();
}

// Makes the step's bound objects under the tags their bindings find now (PartFileSection.h).
void bindObjects(Parsed& p, tag_t part, const Step& step)
{
  Store&                                                        store = Store::Get();
  std::map<const BoundClass*, std::vector<const ParsedObject*>> byClass;
  for (std::size_t i = 0; i < p.objects.size(); ++i)
  {
    const ParsedObject& o = p.objects[i];
    // An object already in sessionTag was made, or found to have no entity, in an earlier step.
    if (const BoundClass* bound = boundClassOf(o.info->classId);
        bound && step.objects[i] && !p.sessionTag.count(o.fileTag))
      byClass[bound].push_back(&o);
  }
  std::vector<std::pair<const ParsedObject*, tag_t>> found;
  for (const auto& [bound, list] : byClass)
  {
    std::vector<StoredBoundObject> stored;
    for (const ParsedObject* o : list)
      stored.push_back({o->info->classId, storedView(o)});
    // bind is asked once per class with all its objects of the step and must answer one tag for
    // each, in the same order; the tags are matched by position.
    const std::vector<tag_t> tags = bound->bind(part, stored);
    if (tags.size() != list.size())
      fail(Part::kErrorSection, p.path, "entity objects of class %s found no binding",
           list.front()->info->name.c_str());
    for (std::size_t i = 0; i < list.size(); ++i)
      found.emplace_back(list[i], tags[i]);
  }
  // File order, so that the objects are made as they were stored.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // The pointers sorted above all lead into p.objects, so their order is that of the file.
  for (const auto& [object, tag] : found)
  {
    const ParsedObject& o = *object;
    if (tag == NULL_TAG)
    {
      // The entity is not there, so the object is dropped. Recording NULL_TAG makes links to it
      // null or removes them when values are written, and keeps it from being bound again.
      p.sessionTag[o.fileTag] = NULL_TAG;
      continue;
    }
    // The tag must be one given out elsewhere and have no object yet; two stored objects bound to
    // one entity are refused here.
    if (!IsForeignTag(tag) || store.find(tag))
      fail(Part::kErrorDamaged, p.path, "damaged (object %u binds to an entity taken already)",
           o.fileTag);
    Object* made              = store.construct(o.info->classId, tag, 1, nullptr);
    ObjectAccess::Part(*made) = part;
    // Noted at once, so that a failure further on can take the object back.
    p.boundMade.push_back(tag);
    p.sessionTag[o.fileTag] = tag;
    store.setDefaults(made);
    ObjectAccess::Name(*made)  = UString(o.name);
    ObjectAccess::State(*made) = static_cast<std::uint8_t>(o.state);
  }
}

// Reads the step's values, loads sections, runs post-load hooks and conversions. With consume the
// parsed values are moved into the objects (nothing will read them again).
void completeObjects(Parsed& p, tag_t part, const Step& step, bool consume)
{
  // The order matters throughout. Sections marked First run before binding, which needs the
  // entities they bring. Binding comes before the values, whose links need the tags of bound
  // objects. The Normal sections, the post-load hooks and the conversions come after the values,
  // because they may look at them. Only then is the step marked as read, so a raise before that
  // point leaves it to be read again.
  Store& store = Store::Get();
  if (p.completed.size() != p.objects.size())
    p.completed.assign(p.objects.size(), 0);
  loadSections(p, part, SectionOrder::First, step);
  bindObjects(p, part, step);
  for (std::size_t i = 0; i < p.objects.size(); ++i)
  {
    ParsedObject& o      = p.objects[i];
    Object*       object = step.objects[i] ? sessionObject(p, o) : nullptr;
    if (!object)
      continue;
    for (auto& [id, stored] : o.values)
    {
      // Moved only in a load that reads everything in one step. A load in steps copies, because a
      // step that fails is read again from the same values.
      Value                       v   = consume ? std::move(stored) : stored;
      const AttributeDescription& row = AttributeRow(id);
      if (ElementKindOf(TypeCodeOf(row.typeWord)) == ElementKind::Tag)
      {
        for (Scalar& e : v.items)
        {
          const tag_t t = std::get<tag_t>(e);
          // The lookup cannot miss: readValues checked that the target is in the file, ordinary
          // objects all got tags in createObjects, and a bound target was taken into this step or
          // an earlier one.
          e             = t == NULL_TAG ? NULL_TAG : p.sessionTag.at(t);
        }
        // A dropped bound object leaves a reference set; elsewhere its references are null.
        if (TypeCodeOf(row.typeWord) == kTypeLinkSet)
          v.items.erase(std::remove_if(v.items.begin(), v.items.end(),
                                       [](const Scalar& e)
                                       { return std::get<tag_t>(e) == NULL_TAG; }),
                        v.items.end());
      }
      store.writeValue(object, id, v);
    }
  }
  // These sections run once, when the values of all objects are in.
  if (step.last)
    loadSections(p, part, SectionOrder::Normal, step);
  std::vector<Object*> read;
  for (std::size_t i = 0; i < p.objects.size(); ++i)
    if (Object* object = step.objects[i] ? sessionObject(p, p.objects[i]) : nullptr)
    {
      // The marks are taken off all objects of the step before the first hook runs, so a hook that
      // looks at another of them does not find a stub.
      ObjectAccess::Stub(*object) = false;
      read.push_back(object);
    }
  // A separate pass, so that every object of the step has its values before any hook runs.
  for (Object* object : read)
    if (auto* m = dynamic_cast<MethodicObject*>(object))
      m->post_load();
  for (std::size_t i = 0; i < p.objects.size(); ++i)
  {
    if (!step.objects[i])
      continue;
    const ParsedObject& o      = p.objects[i];
    // Converts from the version the file was written with: stored 1 and registered 3 calls
    // Convert(1), equal versions call nothing. Only the version of the object's own class is
    // compared, not those of its ancestors.
    const int           stored = p.storedVersion.at(o.info->classId);
    if (stored < o.info->schemaVersion)
      if (auto* m = dynamic_cast<MethodicObject*>(sessionObject(p, o)))
        m->Convert(stored);
  }
  // The step stands: what it read is not read again, nor taken back by a later step's failure.
  for (std::size_t i = 0; i < p.objects.size(); ++i)
    p.completed[i] = p.completed[i] || step.objects[i];
  for (const auto& [name, rows] : step.rows)
    for (const SectionRow& row : rows)
      p.givenRows[name].insert(row.key);
  p.wholeSectionsLoaded = true;
  p.boundMade.clear();
  p.loadedSections.clear();
  if (step.last)
  {
    auto* partObject             = static_cast<PART_part*>(store.find(part));
    partObject->m_loadState      = 2;
    partObject->m_conversionDone = true;
  }
}

void takeIntoContext(tag_t part)
{
  // Only an empty place is filled, so loading further parts does not move the user's context.
  if (Part::Context::GetCoreWorkPartTag() == NULL_TAG)
    Part::Context::SetWorkPart(part);
  if (Part::Context::GetCoreRootPartTag() == NULL_TAG)
    Part::Context::SetRootPart(part);
}

// Reads a step of a part loaded partially: what the seeds need, or everything left without them.
void completePending(tag_t part, const std::vector<std::size_t>* seeds = nullptr)
{
  // A part without an entry is complete, so this may be called for any part, also repeatedly.
  auto it = pending().find(part);
  if (it == pending().end())
    return;
  Parsed& parsed = *it->second.parsed;
  if (parsed.completed.size() != parsed.objects.size())
    parsed.completed.assign(parsed.objects.size(), 0);
  const Step step = seeds ? planNeeds(parsed, *seeds) : planRest(parsed);
  // A step without objects is still run when it is the last one, because the Normal sections and
  // the final load state wait for it.
  if (std::none_of(step.objects.begin(), step.objects.end(), [](char c) { return c != 0; }) &&
      !step.last)
    return;
  try
  {
    completeObjects(parsed, part, step, false);
  }
  catch (...)
  {
    // What earlier steps read stays; the step's objects keep their stubs and may be asked again.
    // Its bound objects are made again then.
    discard(parsed.boundMade);
    parsed.boundMade.clear();
    discardSections(parsed, part);
    for (std::size_t i = 0; i < parsed.objects.size(); ++i)
    {
      const ParsedObject& o = parsed.objects[i];
      if (!step.objects[i])
        continue;
      // Forgotten altogether, since bindObjects only makes objects without an entry. The ordinary
      // objects keep their tags, which others may hold already, and turn back into stubs; the part
      // object never is one.
      if (boundClassOf(o.info->classId))
        parsed.sessionTag.erase(o.fileTag);
      else if (Object* obj = sessionObject(parsed, o))
        ObjectAccess::Stub(*obj) = o.fileTag != parsed.partFileTag;
    }
    throw;
  }
  // Frees the parsed file; the reference taken above is invalid from here on.
  if (step.last)
    pending().erase(part);
}

// Reads what the reference set of that name needs of a part loaded partially; 0 or the code of the
// error, acknowledged.
int readReferenceSet(tag_t part, const std::string& name)
{
  auto it = pending().find(part);
  if (it == pending().end())
    return 0;
  bool                           found = false;
  const std::vector<std::size_t> seeds = referenceSetSeeds(*it->second.parsed, name, &found);
  // A name the file does not hold is no error: nothing is read and 0 is answered.
  if (!found)
    return 0;
  try
  {
    completePending(part, &seeds);
  }
  catch (const Error::Exception& e)
  {
    e.Acknowledge();
    return e.code();
  }
  return 0;
}
} // namespace

[[maybe_unused]] const bool kHooked = (SetLoadOnDemandHook(&PART_load_on_demand), true);

void RegisterSection(const std::string& name, SaveSectionFn save, LoadSectionFn load,
                     SectionOrder order, DiscardSectionFn discard)
{
  // The same name registers again by replacing. load is called without a test and must be given;
  // save and discard may be empty.
  sections()[name] = Section{std::move(save), std::move(load), order, std::move(discard)};
}

void RegisterBoundClass(const int* classIdGlobal, RefreshBindingFn refresh, BindFn bind,
                        const std::string& section, RowOfFn rowOf)
{
  // The address of the global id identifies the class, so registering it again replaces the
  // functions in place and keeps its position in the search.
  for (BoundClass& b : boundClasses())
    if (b.classId == classIdGlobal)
    {
      b.refresh = std::move(refresh);
      b.bind    = std::move(bind);
      b.section = section;
      b.rowOf   = std::move(rowOf);
      return;
    }
  boundClasses().push_back(
      BoundClass{classIdGlobal, std::move(refresh), std::move(bind), section, std::move(rowOf)});
}

void RegisterReferenceSetClass(const int* classIdGlobal, const AttributeId* nameAttribute,
                               const AttributeId* membersAttribute)
{
  // The pointers themselves are kept, so the globals must live as long as parts are loaded. A
  // second call replaces the first.
  referenceSetClass() = ReferenceSetClass{classIdGlobal, nameAttribute, membersAttribute};
}

void UnregisterSection(const std::string& name)
{
  sections().erase(name);
}

// ----- Save ----------------------------------------------------------------------------------

namespace
{
// What a save writes, gathered before anything is written.
struct SaveSet
{
  // The objects are plain pointers into the session, so a set is good only while no object is
  // deleted; Save uses it up within one call.
  tag_t                                                        part       = NULL_TAG;
  const PART_part*                                             partObject = nullptr;
  std::vector<Object*>                                         objects;
  std::unordered_map<tag_t, tag_t>                             fileTags; // session -> file tag
  std::vector<const ClassInfo*>                                classes;  // ancestors first
  std::unordered_map<int, int>                                 classIndex;
  std::vector<std::pair<std::string, std::vector<SectionRow>>> sectionRows;
};

SaveSet collectSaveSet(tag_t part, const PART_part* partObject)
{
  SaveSet set;
  set.part                                                = part;
  set.partObject                                          = partObject;
  Store&                                            store = Store::Get();
  std::map<const BoundClass*, std::vector<Object*>> bound;
  for (tag_t t : AllObjects())
  {
    Object* o = store.find(t);
    // Objects of other parts and of transient classes get no file tag, so links to them are
    // written as 0 or left out of link sets.
    if (ObjectAccess::Part(*o) != part || FindClass(o->ClassId())->IsTransient())
      continue;
    if (const BoundClass* b = boundClassOf(o->ClassId()))
      bound[b].push_back(o);
    set.objects.push_back(o);
    // The file tag is the position, counted from 1: the first object gets 1 and 0 stays free for
    // no object.
    set.fileTags[t] = static_cast<tag_t>(set.objects.size());
  }
  // Runs before the sections are saved and before any value is read for writing, so the file holds
  // the refreshed bindings.
  for (const auto& [b, list] : bound)
    if (b->refresh)
      b->refresh(part, list);
  // Parents go first, so a class always has a higher number than its ancestors: for B derived from
  // A, A gets 1 and B gets 2. The number is the id column of the classes table, and object and
  // attribute rows refer to it. Classes already numbered end the recursion.
  std::function<void(int)> addClass = [&](int classId)
  {
    if (classId == 0 || set.classIndex.count(classId))
      return;
    const ClassInfo* c = FindClass(classId);
    addClass(c->parentId);
    set.classes.push_back(c);
    set.classIndex[classId] = static_cast<int>(set.classes.size());
  };
  for (Object* o : set.objects)
    addClass(o->ClassId());
  // Sections answer before anything is written, so a failing section leaves no file behind.
  for (auto& [name, section] : sections())
    if (section.save)
      set.sectionRows.emplace_back(name, section.save(part));
  return set;
}

// The file a save replaces: a symbolic link is followed to the file it names (the link stays), so
// that saving through a link updates the linked file rather than replacing the link. Only links
// of the user's own (or the administrator's) are followed, to a file of the user's own that no
// other user can write: a link planted in a shared folder would otherwise have the save replace
// whatever file of the user's it names, and a file others can write is theirs to change.
std::string resolveLinks(const std::string& target)
{
  std::filesystem::path file = target;
  const uid_t           self = ::geteuid();
  // The limit ends a circle of links; after 40 hops the save is refused.
  for (int hops = 0; hops < 40; ++hops)
  {
    std::error_code ec;
    struct stat     link
    {
    };
    // Ends at the first path that is no link. A path that does not exist ends here too, so a new
    // file, or the missing file a link names, is returned as the place to create.
    if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
    {
      struct stat st
      {
      };
      // A file its group can write counts as the user's own where the group is the user's.
      if (hops > 0 && ::stat(file.c_str(), &st) == 0 &&
          (st.st_uid != self || (st.st_mode & S_IWOTH) != 0 ||
           ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid())))
        fail(Part::kErrorWrite, target,
             "cannot save (the linked file %s belongs to another user or others can write it)",
             file.c_str());
      return file.string();
    }
    if (link.st_uid != self && link.st_uid != 0)
      fail(Part::kErrorWrite, target, "cannot save (the link %s belongs to another user)",
           file.c_str());
    const std::filesystem::path to = std::filesystem::read_symlink(file, ec);
    if (ec)
      fail(Part::kErrorWrite, target, "cannot save (%s)", ec.message().c_str());
    // A relative link counts from the folder it lies in: /a/link pointing to b/c leads to /a/b/c.
    file = to.is_absolute() ? to : file.parent_path() / to;
  }
  fail(Part::kErrorWrite, target, "cannot save (too many symbolic links)");
}

// The new file of a save: made exclusively under a name of its own in the target's folder (so
// that the rename stays in one file system and two saves never share one), and removed unless it
// was renamed into place.
class TemporaryFile
{
public:
  TemporaryFile(const std::string& file, const std::string& target) : m_target(target)
  {
    const std::filesystem::path place(file);
    // A bare file name has no parent path and means the current folder.
    m_folder = place.parent_path().empty() ? "." : place.parent_path().string();
    m_path =
        (std::filesystem::path(m_folder) / ("." + place.filename().string() + ".XXXXXX")).string();
    // Replaces the six X in m_path with the characters chosen, so m_path is the real name from
    // here on: for dir/x the file is dir/.x. and those six characters.
    m_fd = ::mkstemp(m_path.data());
    if (m_fd < 0)
      fail(Part::kErrorWrite, m_target, "cannot save (%s)", std::strerror(errno));
    // The saved part is readable as any file the user makes, or as the file it replaces.
    struct stat st
    {
    };
    // mkstemp makes the file for its owner alone, so the wanted mode has to be set afterwards.
    mode_t mode = 0;
    // The replaced file's setuid and setgid bits are not taken over: a part is no program.
    if (::stat(file.c_str(), &st) == 0)
      mode = st.st_mode & 01777;
    else
    {
      // The mask can only be read by setting another, so it is put back at once.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      // With a mask of 022 this gives 0644.
      mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
  }
  ~TemporaryFile()
  {
    // Runs on a raise as well, so a save that fails leaves no temporary file behind.
    if (m_fd >= 0)
      ::close(m_fd);
    if (!m_renamed)
      ::unlink(m_path.c_str());
  }
  TemporaryFile(const TemporaryFile&)            = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Path() const { return m_path; }

  // Flushes the complete file to disk, renames it over file and flushes the folder, so that after
  // a crash the folder holds either the old file or the whole new one.
  void RenameOver(const std::string& file)
  {
    // SQLite wrote through a handle of its own, but fsync flushes the file and not just what this
    // handle wrote. It must come before the rename, or a crash could leave the new name on
    // incomplete data.
    if (::fsync(m_fd) != 0)
      fail(Part::kErrorWrite, m_target, "cannot save (%s)", std::strerror(errno));
    ::close(m_fd);
    // Keeps the destructor from closing the number again, which might by then belong to another
    // file.
    m_fd = -1;
    if (std::rename(m_path.c_str(), file.c_str()) != 0)
      fail(Part::kErrorWrite, m_target, "cannot save (%s)", std::strerror(errno));
    m_renamed      = true;
    // The new file is in place already, so a folder that cannot be opened for flushing is no
    // failure of the save.
    const int fold = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fold >= 0)
    {
      ::fsync(fold);
      ::close(fold);
    }
  }

private:
  std::string m_target;
  std::string m_folder;
  std::string m_path;
  int         m_fd      = -1;
  bool        m_renamed = false;
};

void createTables(sqlite3* db, const std::string& target)
{
  // The file is new and renamed into place only when complete: no rollback journal is needed,
  // but the data must be on disk before the rename.
  exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL;", target, Part::kErrorWrite);
  // Stays open over all the inserts until writeDatabase commits, which spares SQLite a flush for
  // each row.
  exec(db, "BEGIN", target, Part::kErrorWrite);
  exec(db,
       "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
       "CREATE TABLE classes(id INTEGER PRIMARY KEY, name TEXT NOT NULL, legacy_names TEXT,"
       " schema TEXT NOT NULL, schema_version INTEGER NOT NULL, class_number INTEGER NOT NULL,"
       " parent TEXT);"
       "CREATE TABLE objects(tag INTEGER PRIMARY KEY, class INTEGER NOT NULL, owner INTEGER,"
       " name TEXT, state INTEGER);"
       "CREATE TABLE attributes(object INTEGER NOT NULL, class INTEGER NOT NULL,"
       " number INTEGER NOT NULL, type INTEGER NOT NULL, value);"
       "CREATE TABLE sections(section TEXT NOT NULL, key TEXT, data BLOB);",
       target, Part::kErrorWrite);
}

void writeMeta(sqlite3* db, const SaveSet& set, const std::string& target)
{
  // All values are texts, and readMeta and readHeader parse them. The part is named by its file
  // tag, which readHeader needs to tell it from the other objects. The release is that of the
  // running host, not the one the part was loaded from.
  Stmt s(db, "INSERT INTO meta VALUES(?, ?)", target, Part::kErrorWrite);
  const std::pair<std::string, std::string> rows[] = {
      {"format", kFormat},
      {"format_version", std::to_string(kFormatVersion)},
      {"part", std::to_string(set.fileTags.at(set.part))},
      {"units", std::to_string(set.partObject->m_units)},
      {"release", std::to_string(PART_current_release)},
  };
  for (const auto& [k, v] : rows)
  {
    sqlite3_bind_text(s.get(), 1, k.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 2, v.c_str(), -1, SQLITE_TRANSIENT);
    s.Step();
    s.Reset();
  }
}

void writeClasses(sqlite3* db, const SaveSet& set, const std::string& target)
{
  Stmt s(db, "INSERT INTO classes VALUES(?, ?, ?, ?, ?, ?, ?)", target, Part::kErrorWrite);
  for (const ClassInfo* c : set.classes)
  {
    // Former names are joined with spaces. Neither they nor the parent column is selected when a
    // file is read.
    std::string legacy;
    for (const std::string& l : c->legacyNames)
      legacy += (legacy.empty() ? "" : " ") + l;
    sqlite3_bind_int(s.get(), 1, set.classIndex.at(c->classId));
    sqlite3_bind_text(s.get(), 2, c->name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 3, legacy.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 4, c->schema.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s.get(), 5, c->schemaVersion);
    sqlite3_bind_int64(s.get(), 6, c->classNumber);
    sqlite3_bind_text(s.get(), 7, c->parentName.c_str(), -1, SQLITE_TRANSIENT);
    s.Step();
    s.Reset();
  }
}

// Binds one single value as its column type; false for a row without a value to store.
bool bindScalar(Stmt& atts, ElementKind kind, const Value& v, const SaveSet& set)
{
  // The row is then left out of the file, and the object starts with its default after a load.
  if (v.items.size() != 1)
    return false;
  const Scalar& e = v.items.front();
  switch (kind)
  {
  case ElementKind::Logical:
    sqlite3_bind_int(atts.get(), 5, std::get<bool>(e) ? 1 : 0);
    break;
  case ElementKind::Integer:
    sqlite3_bind_int(atts.get(), 5, std::get<int>(e));
    break;
  case ElementKind::Double:
    sqlite3_bind_double(atts.get(), 5, std::get<double>(e));
    break;
  case ElementKind::Tag:
  {
    // A link to an object outside the part is stored as 0, which loads as NULL_TAG.
    auto it = set.fileTags.find(std::get<tag_t>(e));
    sqlite3_bind_int64(atts.get(), 5, it == set.fileTags.end() ? 0 : it->second);
    break;
  }
  case ElementKind::Text:
    sqlite3_bind_text(atts.get(), 5, std::get<std::string>(e).c_str(),
                      static_cast<int>(std::get<std::string>(e).size()), SQLITE_TRANSIENT);
    break;
  case ElementKind::UStr:
    sqlite3_bind_text(atts.get(), 5, std::get<UString>(e).utf8(),
                      static_cast<int>(std::get<UString>(e).length()), SQLITE_TRANSIENT);
    break;
  case ElementKind::Pointer:
    break;
  }
  return true;
}

void writeValues(Stmt& atts, Object* o, tag_t fileTag, const SaveSet& set)
{
  Store& store = Store::Get();
  for (const AttributeId& id : AttributesOf(o->ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    // Transient values belong to the session, and a pointer means nothing in a file; decodeValue
    // would refuse it.
    if ((row.flags & kAttTransient) || TypeCodeOf(row.typeWord) == kTypePointer)
      continue;
    // An attribute without a member is optional. One the object does not have gets no row, so it
    // is not written as if it were set.
    if (!row.member && !OM_is_opt_att_present(o, id))
      continue;
    const Value       v    = store.readValue(o, id);
    const ElementKind kind = ElementKindOf(TypeCodeOf(row.typeWord));
    sqlite3_bind_int64(atts.get(), 1, fileTag);
    // The class that declares the attribute, which may be an ancestor of the object's class.
    // readValues looks the number up among that class's own attributes, so the object's class
    // would be wrong for inherited ones.
    sqlite3_bind_int(atts.get(), 2, set.classIndex.at(id.ClassId()));
    sqlite3_bind_int64(atts.get(), 3, row.number);
    sqlite3_bind_int64(atts.get(), 4, row.typeWord);
    if (isScalarRow(row.typeWord))
    {
      if (!bindScalar(atts, kind, v, set))
      {
        // Clears the four parameters bound above before the next attribute.
        atts.Reset();
        continue;
      }
    }
    else
    {
      Value kept = v;
      if (TypeCodeOf(row.typeWord) == kTypeLinkSet)
        // Links to objects outside the part are dropped rather than stored as null.
        kept.items.erase(std::remove_if(kept.items.begin(), kept.items.end(),
                                        [&](const Scalar& e)
                                        { return !set.fileTags.count(std::get<tag_t>(e)); }),
                         kept.items.end());
      const std::string blob = encodeBlob(kind, kept, set.fileTags);
      sqlite3_bind_blob(atts.get(), 5, blob.data(), static_cast<int>(blob.size()),
                        SQLITE_TRANSIENT);
    }
    atts.Step();
    atts.Reset();
  }
}

void writeObjects(sqlite3* db, const SaveSet& set, const std::string& target)
{
  Stmt objs(db, "INSERT INTO objects VALUES(?, ?, ?, ?, ?)", target, Part::kErrorWrite);
  Stmt atts(db, "INSERT INTO attributes VALUES(?, ?, ?, ?, ?)", target, Part::kErrorWrite);
  for (Object* o : set.objects)
  {
    const tag_t fileTag = set.fileTags.at(o->Tag());
    // An owner outside the saved objects is written as 0, which loads as no owner.
    auto        owner   = set.fileTags.find(ObjectAccess::Owner(*o));
    sqlite3_bind_int64(objs.get(), 1, fileTag);
    sqlite3_bind_int(objs.get(), 2, set.classIndex.at(o->ClassId()));
    sqlite3_bind_int64(objs.get(), 3, owner == set.fileTags.end() ? 0 : owner->second);
    sqlite3_bind_text(objs.get(), 4, ObjectAccess::Name(*o).utf8(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(objs.get(), 5, ObjectAccess::State(*o));
    objs.Step();
    objs.Reset();
    writeValues(atts, o, fileTag, set);
  }
}

void writeSections(sqlite3* db, const SaveSet& set, const std::string& target)
{
  Stmt s(db, "INSERT INTO sections VALUES(?, ?, ?)", target, Part::kErrorWrite);
  // Rows are inserted in the order the section gave them; readSections sorts by rowid and so hands
  // them back in that order.
  for (const auto& [name, rows] : set.sectionRows)
    for (const SectionRow& r : rows)
    {
      sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s.get(), 2, r.key.c_str(), static_cast<int>(r.key.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_blob(s.get(), 3, r.data.data(), static_cast<int>(r.data.size()),
                        SQLITE_TRANSIENT);
      s.Step();
      s.Reset();
    }
}

// Writes the whole part into the (empty) file in one transaction.
void writeDatabase(const std::string& file, const SaveSet& set, const std::string& target)
{
  Db db;
  // Opened without the create flag: mkstemp has made the file, and SQLite takes an empty file as a
  // new database.
  if (sqlite3_open_v2(file.c_str(), &db.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    fail(Part::kErrorWrite, target, "cannot save (%s)",
         db.db ? sqlite3_errmsg(db.db) : "no memory");
  createTables(db.db, target);
  writeMeta(db.db, set, target);
  writeClasses(db.db, set, target);
  writeObjects(db.db, set, target);
  writeSections(db.db, set, target);
  exec(db.db, "COMMIT", target, Part::kErrorWrite);
  // Closed here rather than by Db, so that an error while closing fails the save before the file
  // is renamed into place.
  if (sqlite3_close_v2(db.db) != SQLITE_OK)
    fail(Part::kErrorWrite, target, "cannot save (%s)", sqlite3_errmsg(db.db));
  db.db = nullptr;
}
} // namespace

void Save(tag_t part, const std::string& path)
{
  auto* partObject = dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part));
  if (!partObject)
    ERROR_RAISE(Part::kErrorNotAPart, "tag %u is not a part", part);
  // Without a path the part goes back to the file it was loaded from or last saved to.
  const std::string target = path.empty() ? partObject->m_fileName : path;
  if (target.empty())
    ERROR_RAISE(Part::kErrorWrite, "part %u has no file name to save to", part);
  // A part loaded partially still has stubs, which would be written without their stored values;
  // they are read first. If that fails the save ends here, with the old file untouched.
  completePending(part);
  // Everything that asks the session's sections runs before a file is made.
  const SaveSet     set  = collectSaveSet(part, partObject);
  const std::string file = resolveLinks(target);
  // A part file is a regular file: the rename would put one in place of a FIFO or a device (or
  // fail on a folder after the whole part was written).
  if (struct stat st{}; ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    fail(Part::kErrorWrite, target, "cannot save (not a regular file)");
  TemporaryFile     temp(file, target);
  writeDatabase(temp.Path(), set, target);
  temp.RenameOver(file);
  // Changed only after the rename, so a failed save leaves the part as it was. The name kept is
  // the one asked for and not the file behind a link, so the next save follows the link again.
  partObject->m_fileName      = target;
  partObject->m_releaseNumber = PART_current_release;
}

// ----- Load ----------------------------------------------------------------------------------

tag_t Load(const std::string& path, const LoadOptions& options)
{
  Part::RegisterPartClasses();
  std::unique_ptr<Parsed>  parsed = parse(path);
  Store&                   store  = Store::Get();
  // Put back after the objects are made and again on failure, so a load does not by itself change
  // where new objects go.
  const tag_t              saved  = store.creationPart;
  std::vector<tag_t>       made;
  tag_t                    part       = NULL_TAG;
  bool                     throughSet = false;
  std::vector<std::size_t> seeds;
  // throughSet becomes true only when the file holds the set. An unknown name falls back to a
  // partial or full load, as options.partial says.
  if (!options.referenceSet.empty() && options.referenceSet != PART_entire_part_ref_set)
    seeds = referenceSetSeeds(*parsed, options.referenceSet, &throughSet);
  try
  {
    // Loading through a set also starts with stubs; the step below turns those it needs into full
    // objects.
    part               = createObjects(*parsed, options.partial || throughSet, made);
    store.creationPart = saved;
    parsed->completed.assign(parsed->objects.size(), 0);
    if (throughSet)
    {
      const Step step = planNeeds(*parsed, seeds);
      completeObjects(*parsed, part, step, false);
      // When the set needs everything in the file, the part is complete and nothing is kept for
      // later.
      if (!step.last)
      {
        nameStubReferenceSets(*parsed);
        // parsed is null after this, which is why the handler below tests it.
        pending()[part].parsed = std::move(parsed);
      }
    }
    else if (options.partial)
    {
      nameStubReferenceSets(*parsed);
      pending()[part].parsed = std::move(parsed);
    }
    else
      completeObjects(*parsed, part, planRest(*parsed), true);
  }
  catch (...)
  {
    store.creationPart = saved;
    pending().erase(part);
    // Bound objects were made last and go first, then the ordinary ones; the sections take back
    // their own data after no object is left.
    discard(parsed ? parsed->boundMade : std::vector<tag_t>());
    discard(made);
    if (parsed)
      discardSections(*parsed, part);
    throw;
  }
  // Only a part that loaded becomes work or root part.
  takeIntoContext(part);
  return part;
}

namespace
{
// Reads the file as a load does, sections included, and takes everything it made back: a file
// that a load would refuse is refused here with the same error.
void checkAsLoad(const std::string& path)
{
  Part::RegisterPartClasses();
  std::unique_ptr<Parsed> parsed = parse(path);
  Store&                  store  = Store::Get();
  const tag_t             saved  = store.creationPart;
  std::vector<tag_t>      made;
  tag_t                   part     = NULL_TAG;
  auto                    takeBack = [&]
  {
    store.creationPart = saved;
    discard(parsed->boundMade);
    discard(made);
    discardSections(*parsed, part);
  };
  try
  {
    part               = createObjects(*parsed, false, made);
    store.creationPart = saved;
    parsed->completed.assign(parsed->objects.size(), 0);
    completeObjects(*parsed, part, planRest(*parsed), true);
  }
  catch (...)
  {
    takeBack();
    throw;
  }
  takeBack();
}
} // namespace

Summary Inspect(const std::string& path)
{
  checkAsLoad(path);
  Db db;
  openForReading(db, path);
  auto    meta = readMeta(db, path);
  Summary summary;
  summary.units = meta["units"] == "1" ? 1 : 0;
  // The classes table lists ancestors as well, so a class may show a count of 0. Ids were given
  // parents first, so ancestors come before their subclasses.
  Stmt s(db.db,
         "SELECT c.name, c.schema, c.schema_version, c.class_number,"
         " (SELECT COUNT(*) FROM objects o WHERE o.class = c.id) FROM classes c ORDER BY c.id",
         path, Part::kErrorDamaged);
  while (s.Step())
  {
    ClassSummary c;
    c.name          = s.Text(0);
    c.schema        = s.Text(1);
    // The casts lose nothing: readClasses refused versions and class numbers out of range during
    // the check above.
    c.schemaVersion = static_cast<int>(s.Int(2));
    c.classNumber   = static_cast<std::uint32_t>(s.Int(3));
    c.objectCount   = static_cast<int>(s.Int(4));
    summary.objectCount += c.objectCount;
    summary.classes.push_back(std::move(c));
  }
  return summary;
}

tag_t LoadFromBytes(const std::string& bytes, const std::string& displayName,
                    const LoadOptions& options)
{
  // The scratch file goes where the host keeps temporary files ($TMPDIR or /tmp), made exclusively
  // and readable by the user only.
  UString directory;
  if (CFI_ask_temporary_directory(directory) != 0)
    ERROR_RAISE(Part::kErrorOpen, "%s: cannot make a scratch file (no temporary directory)",
                displayName.c_str());
  std::string scratchPath = directory.str() + "/vorn-part-XXXXXX";
  char*       scratch     = scratchPath.data();
  const int   fd          = ::mkstemp(scratch);
  if (fd < 0)
    ERROR_RAISE(Part::kErrorOpen, "%s: cannot make a scratch file (%s)", displayName.c_str(),
                std::strerror(errno));
  // A short write counts as a failure. It is raised only inside the try below, so that the handler
  // removes the scratch file.
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  try
  {
    if (!written)
      ERROR_RAISE(Part::kErrorOpen, "%s: cannot write a scratch file", displayName.c_str());
    // Load reads the whole file into memory, also for a partial load, so the scratch file can go
    // as soon as it returns.
    const tag_t part = Load(scratch, options);
    ::unlink(scratch);
    return part;
  }
  catch (...)
  {
    ::unlink(scratch);
    throw;
  }
}
} // namespace Vorn::PartFile

void PART_save(tag_t part)
{
  Vorn::PartFile::Save(part);
}

tag_t PART_load(const char* fileName)
{
  // A null name becomes an empty one, for which no file is found, so it raises kErrorOpen.
  return Vorn::PartFile::Load(fileName ? fileName : "");
}

int PART_ensure_parts_fully_loaded(const std::vector<tag_t>& parts)
{
  int failed = 0;
  for (tag_t part : parts)
  {
    // Each part has its own try: one that fails is counted and the rest are still completed. Parts
    // with nothing left to read count as loaded.
    try
    {
      Vorn::PartFile::completePending(part);
    }
    catch (const Vorn::Error::Exception& e)
    {
      e.Acknowledge();
      ++failed;
    }
  }
  return failed;
}

int PART_load_on_demand(tag_t object, int)
{
  const tag_t part = PART_ask_part_of_object(object);
  if (part == NULL_TAG)
    return Vorn::Part::kErrorNotAPart;
  try
  {
    // Reads everything left of the object's part and not the object alone. The second argument is
    // not used.
    Vorn::PartFile::completePending(part);
  }
  catch (const Vorn::Error::Exception& e)
  {
    e.Acknowledge();
    return e.code();
  }
  return 0;
}

int PART_load_reference_set(tag_t part, const std::string& name)
{
  using namespace Vorn::PartFile;
  if (!dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)))
    return Vorn::Part::kErrorNotAPart;
  // An empty name and the entire-part name both mean the whole part, so all that is left is read.
  if (name.empty() || name == PART_entire_part_ref_set)
    return PART_load_on_demand(part, 0);
  return readReferenceSet(part, name);
}
