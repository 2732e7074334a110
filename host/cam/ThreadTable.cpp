/*
 * Reads an XML thread table into memory and answers lookups of standards, call-outs, diameters,
 * pitches and thread forms from it. A reader checks the whole text first and raises with source
 * and line at the first fault, so a table object exists only for data that passed. The queries
 * then search that data by exact text or form number and report a miss through an empty result or
 * false. The factory loads on first request and keeps one table per type, both from the same file.
 */
#include "cam/ThreadTable.h"

#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "sys/Error.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Vorn::Cam
{
namespace
{
constexpr double kInternalMinorFactor = 1.0825; // basic internal minor: D - 5/8 H x 2
constexpr double kExternalMinorFactor = 1.2269; // external minor d3 of a rounded root

// The radial engagement is kept as text and matched as text, so "75" and "75.0" would be two
// different entries.
struct Engagement
{
  std::string radial;
  double      tapDrill = 0.0;
};
// Lengths are in the units of the owning standard; no conversion is made here.
struct Thread
{
  std::string             callOut;
  double                  major = 0.0, pitch = 0.0;
  std::vector<Engagement> engagements;
};
struct Standard
{
  std::string         name, units;
  int                 form = 0;
  std::vector<Thread> threads;
};
struct Form
{
  std::string name;
  bool        tapered = false, partial = false;
};
// A partialForm of -1 means the user form names no partial form. The file cannot supply -1 itself,
// because integer() refuses negative numbers.
struct UserForm
{
  bool tapered = false, partial = false;
  int  partialForm = -1;
};
} // namespace

struct ThreadTable::Data
{
  // Keyed by form number, while userForms is keyed by name; partialOf leads from a form number to
  // the number of its partial form. The numbers in partialOf are not checked against forms.
  std::map<int, Form>             forms;
  std::map<int, int>              partialOf;
  std::map<std::string, UserForm> userForms;
  std::vector<Standard>           standards;

  // Returns a pointer into the standards vector, valid only while this Data lives and the vector
  // is not changed. If two standards share a name, the search goes on through both in file order
  // and the first matching call-out wins.
  const Thread* find(const UString& standard, const UString& callOut) const
  {
    for (const Standard& s : standards)
      if (s.name == standard.str())
        for (const Thread& t : s.threads)
          if (t.callOut == callOut.str())
            return &t;
    return nullptr;
  }
};

namespace
{
// Holds references to the text and the source name, so both must outlive the reader. The text is
// needed after parsing too, because fail() counts its line breaks.
class Reader
{
public:
  Reader(const std::string& text, const std::string& source) : m_text(text), m_source(source) {}

  // Fills data as it goes, so after a raise it may be half filled and has to be discarded.
  void Run(ThreadTable::Data& data) const
  {
    pugi::xml_document     doc;
    pugi::xml_parse_result parsed = doc.load_buffer(m_text.data(), m_text.size());
    if (!parsed)
      fail(parsed.offset, parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "ThreadTables")
      fail(root, "the root element is not <ThreadTables>");
    // A missing version counts as 1.
    if (std::string_view(root.attribute("version").as_string("1")) != "1")
      fail(root, "thread table version not 1");
    for (pugi::xml_node n : root.children())
    {
      if (n.type() != pugi::node_element)
        continue;
      const std::string_view kind = n.name();
      if (kind == "Form")
      {
        // A repeated form number is refused, whereas a later PartialForm or UserForm with the same
        // key replaces the earlier one.
        const int number = integer(n, "number");
        if (!data.forms
                 .emplace(number, Form{text(n, "name"), flag(n, "tapered"), flag(n, "partial")})
                 .second)
          fail(n, "form " + std::to_string(number) + " is defined twice");
      }
      else if (kind == "PartialForm")
        data.partialOf[integer(n, "form")] = integer(n, "partial");
      else if (kind == "UserForm")
        data.userForms[text(n, "name")] = {flag(n, "tapered"), flag(n, "partial"),
                                           n.attribute("partialForm") ? integer(n, "partialForm")
                                                                      : -1};
      else if (kind == "Standard")
        data.standards.push_back(standard(n));
      else
        fail(n, "unknown element <" + std::string(kind) + ">");
    }
  }

private:
  [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& reason) const
  {
    const std::size_t end = std::min<std::size_t>(offset < 0 ? 0 : offset, m_text.size());
    const long line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n');
    ERROR_RAISE(Vorn::CamHost::kErrorThreadTable, "%s:%ld: %s", m_source.c_str(), line,
                reason.c_str());
  }
  [[noreturn]] void fail(pugi::xml_node n, const std::string& reason) const
  {
    fail(n.offset_debug(), reason);
  }

  // A missing attribute and an empty one are refused alike, which lets integer() and positive()
  // assume at least one character.
  std::string text(pugi::xml_node n, const char* name) const
  {
    const std::string value = n.attribute(name).as_string();
    if (value.empty())
      fail(n, std::string("<") + n.name() + "> needs " + name);
    return value;
  }
  // A missing flag is 0; a word such as "true" is refused rather than read as false.
  bool flag(pugi::xml_node n, const char* name) const
  {
    const std::string value = n.attribute(name).as_string("0");
    if (value != "0" && value != "1")
      fail(n, std::string(name) + " is not 0 or 1");
    return value == "1";
  }
  int integer(pugi::xml_node n, const char* name) const
  {
    const std::string value = text(n, name);
    char*             end   = nullptr;
    // strtol sets errno only on failure, so an old value would otherwise look like an error here.
    errno                   = 0;
    const long v            = std::strtol(value.c_str(), &end, 10);
    // The whole text must be consumed: "12a" stops at the a and is refused, as are -1 and 1001,
    // while 0 and 1000 pass.
    if (*end != '\0' || errno != 0 || v < 0 || v > 1000)
      fail(n, std::string(name) + " is not a form number");
    return static_cast<int>(v);
  }
  double positive(pugi::xml_node n, const char* name) const
  {
    const std::string value = text(n, name);
    char*             end   = nullptr;
    errno                   = 0;
    const double v          = std::strtod(value.c_str(), &end);
    // Zero, infinity, NaN and values out of the range of double are all refused, so later
    // arithmetic on diameters and pitches needs no such checks.
    if (*end != '\0' || errno != 0 || !std::isfinite(v) || !(v > 0.0))
      fail(n, std::string(name) + " is not a positive number");
    return v;
  }

  Standard standard(pugi::xml_node n) const
  {
    Standard s;
    s.name  = text(n, "name");
    s.units = text(n, "units");
    if (s.units != "mm" && s.units != "inch")
      fail(n, "units are not mm or inch");
    s.form = integer(n, "form");
    // Only Thread children are read; other elements inside a standard are passed over, unlike
    // unknown elements at the root, which raise.
    for (pugi::xml_node t : n.children("Thread"))
    {
      Thread thread;
      thread.callOut = text(t, "callOut");
      thread.major   = positive(t, "major");
      thread.pitch   = positive(t, "pitch");
      // Tested with the larger of the two minor factors, so the internal minor diameter is
      // positive as well. A major of 10 with a pitch of 8 leaves 10 - 9.8152 and passes; a pitch
      // of 9 gives a negative result and is refused.
      if (!(thread.major - kExternalMinorFactor * thread.pitch > 0.0))
        fail(t, "the pitch is too coarse for the major diameter");
      for (pugi::xml_node e : t.children("Engagement"))
      {
        Engagement engagement{text(e, "radial"), positive(e, "tapDrill")};
        if (!(engagement.tapDrill < thread.major))
          fail(e, "the tap drill is not smaller than the major diameter");
        thread.engagements.push_back(engagement);
      }
      // Call-outs need to be unique only within their standard; another standard may use the same
      // one.
      for (const Thread& other : s.threads)
        if (other.callOut == thread.callOut)
          fail(t, "call-out " + thread.callOut + " is listed twice");
      s.threads.push_back(std::move(thread));
    }
    return s;
  }

  const std::string& m_text;
  const std::string& m_source;
};
} // namespace

ThreadTable::ThreadTable()  = default;
ThreadTable::~ThreadTable() = default;

std::unique_ptr<ThreadTable> ThreadTable::Load(const std::string& path, int type)
{
  // Far more than any table holds: every standard's call-outs are well under a megabyte.
  constexpr std::uintmax_t kMaxBytes = std::uintmax_t(256) << 20;
  const std::string        text = Vorn::CamHost::ReadDataFile(path, kMaxBytes, "a thread table",
                                                              Vorn::CamHost::kErrorThreadTable,
                                                              "the thread table cannot be read");
  // The data is filled before the table is created, so a raise in the reader leaves no table
  // behind.
  auto                     data = std::make_shared<Data>();
  Reader(text, path).Run(*data);
  std::unique_ptr<ThreadTable> table(new ThreadTable());
  table->m_data = std::move(data);
  table->m_type = type;
  return table;
}

std::vector<UString> ThreadTable::AskStandards() const
{
  std::vector<UString> out;
  for (const Standard& s : m_data->standards)
    out.emplace_back(s.name);
  return out;
}

// An unknown standard gives an empty list, the same answer as a standard without threads.
std::vector<UString> ThreadTable::AskCallOuts(const UString& standard) const
{
  std::vector<UString> out;
  for (const Standard& s : m_data->standards)
    if (s.name == standard.str())
      for (const Thread& t : s.threads)
        out.emplace_back(t.callOut);
  return out;
}

UString ThreadTable::AskUnits(const UString& standard) const
{
  for (const Standard& s : m_data->standards)
    if (s.name == standard.str())
      return UString(s.units);
  return UString();
}

std::vector<UString> ThreadTable::AskRadialEngagements(const UString& standard,
                                                       const UString& callOut) const
{
  std::vector<UString> out;
  if (const Thread* t = m_data->find(standard, callOut))
    for (const Engagement& e : t->engagements)
      out.emplace_back(e.radial);
  return out;
}

// On false the caller's data is left untouched; a null data also gives false.
bool ThreadTable::AskBossThreadData(const UString& standard, const UString& callOut,
                                    ThreadTableData* data) const
{
  const Thread* t = m_data->find(standard, callOut);
  if (!t || !data)
    return false;
  data->pitch    = t->pitch;
  data->major    = t->major;
  // For a major of 10 and a pitch of 1.5 this gives 10 - 1.84035 = 8.15965.
  data->minor    = t->major - kExternalMinorFactor * t->pitch;
  // A boss lookup has no engagement to choose by, so it takes the first one listed, or 0 when the
  // thread has none.
  data->tapDrill = t->engagements.empty() ? 0.0 : t->engagements.front().tapDrill;
  return true;
}

// The engagement must match one listed for the thread, so a thread without engagements always
// gives false here although the boss lookup finds it.
bool ThreadTable::AskHoleThreadData(const UString& standard, const UString& callOut,
                                    const UString& radial, ThreadTableData* data) const
{
  const Thread* t = m_data->find(standard, callOut);
  if (!t || !data)
    return false;
  for (const Engagement& e : t->engagements)
    if (e.radial == radial.str())
    {
      data->pitch    = t->pitch;
      data->major    = t->major;
      // With the same 10 and 1.5 the internal minor is 10 - 1.62375 = 8.37625, larger than the
      // external one.
      data->minor    = t->major - kInternalMinorFactor * t->pitch;
      data->tapDrill = e.tapDrill;
      return true;
    }
  return false;
}

// The map runs in ascending number order, so the lowest number wins if two forms share a name. A
// null form asks only whether the name exists.
bool ThreadTable::AskFormNumber(const UString& formName, int* form) const
{
  for (const auto& [number, f] : m_data->forms)
    if (f.name == formName.str())
    {
      if (form)
        *form = number;
      return true;
    }
  return false;
}

// Looks among the user forms only; the name of a numbered form gives false.
bool ThreadTable::IsTaperedForm(const UString& userFormName, bool* tapered) const
{
  auto it = m_data->userForms.find(userFormName.str());
  if (it == m_data->userForms.end())
    return false;
  if (tapered)
    *tapered = it->second.tapered;
  return true;
}

// The form number decides where to look: the name counts only for kUserDefinedForm and is ignored
// for other numbers.
bool ThreadTable::IsPartialProfile(int form, const UString& userFormName, bool* partial) const
{
  if (form == kUserDefinedForm)
  {
    auto it = m_data->userForms.find(userFormName.str());
    if (it == m_data->userForms.end())
      return false;
    if (partial)
      *partial = it->second.partial;
    return true;
  }
  auto it = m_data->forms.find(form);
  if (it == m_data->forms.end())
    return false;
  if (partial)
    *partial = it->second.partial;
  return true;
}

// Here the name decides instead: when it is not empty the form number is ignored, and a user form
// without a partial form gives false.
bool ThreadTable::AskPartialForm(int form, const UString& userFormName, int* partialForm) const
{
  if (!userFormName.empty())
  {
    auto it = m_data->userForms.find(userFormName.str());
    if (it == m_data->userForms.end() || it->second.partialForm < 0)
      return false;
    if (partialForm)
      *partialForm = it->second.partialForm;
    return true;
  }
  auto it = m_data->partialOf.find(form);
  if (it == m_data->partialOf.end())
    return false;
  if (partialForm)
    *partialForm = it->second;
  return true;
}

// The factory keeps ownership, so callers must not delete the result. It is null for an unknown
// type.
const ThreadTable* ThreadTableFactory::GetThreadTable(int type)
{
  if (type != ThreadTable::kBossTable && type != ThreadTable::kHoleTable)
    return nullptr;
  // The type is used as the index, so kBossTable and kHoleTable must stay 0 and 1.
  static std::unique_ptr<ThreadTable> tables[2];
  // A load that raises leaves the slot empty and the next call tries again; once loaded, later
  // changes to the file or the library directory are not picked up.
  if (!tables[type])
    tables[type] = ThreadTable::Load(CAM_ask_library_directory() + "/thread_tables.xml", type);
  return tables[type].get();
}
} // namespace Vorn::Cam
