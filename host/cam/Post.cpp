/*
 * Reads an XML post definition into a MOM_POST and answers queries about its events, cycles and
 * parameters. Load fetches the file's bytes, then Reader parses them and fills the two lists,
 * raising with file and line at the first thing that does not fit. Load builds a new object and
 * hands it over only when it is complete, so a failed read does not touch the session's
 * definition. The session holds the current definition and gets the bundled one when it is first
 * asked for without having any. The query functions accept a null post and search its lists from
 * the front.
 */
#include "cam/Post.h"

#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "sys/Error.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_set>

using Vorn::UString;

namespace
{
// Holds references to the text and the source name, not copies, so both must outlive it. The text
// is kept beside the parsed document because fail counts lines in it.
class Reader
{
public:
  Reader(const std::string& text, const std::string& source) : m_text(text), m_source(source) {}

  struct Output
  {
    std::string units;
    int         clsf = 0, lookAhead = 0;
    double      toolChangeTime = 0.0;
  };
  void Run(std::vector<MOM_POST::Definition>& events, std::vector<MOM_POST::Definition>& cycles,
           UString& name, Output* output = nullptr) const
  {
    // load_buffer works on a copy of its own, so m_text stays as it was and fail can count
    // newlines in it. The document must outlive the name sets below, whose views point into it.
    pugi::xml_document     doc;
    pugi::xml_parse_result parsed = doc.load_buffer(m_text.data(), m_text.size());
    if (!parsed)
      fail(parsed.offset, parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Post")
      fail(root, "the root element is not <Post>");
    if (std::string_view(root.attribute("version").as_string("1")) != "1")
      fail(root, "post definition version not 1");
    name = UString(text(root, "name"));
    if (output)
    {
      // The two flags are reduced to 0 or 1, so a clsf of 2 is stored as 1.
      output->units          = root.attribute("units").as_string();
      output->clsf           = root.attribute("clsf").as_int(0) != 0;
      output->lookAhead      = root.attribute("lookAhead").as_int(0) != 0;
      output->toolChangeTime = root.attribute("toolChangeTime").as_double(0.0);
    }
    // Names seen, per list, as views of the document's own text: a definition of many events is
    // read in time linear in their count.
    std::size_t children = 0;
    // The number of children is an upper bound for the number of events, so the reserved set need
    // not rehash while it fills.
    for ([[maybe_unused]] pugi::xml_node n : root.children())
      ++children;
    std::unordered_set<std::string_view> eventNames, cycleNames;
    eventNames.reserve(children);
    for (pugi::xml_node n : root.children())
    {
      if (n.type() != pugi::node_element)
        continue;
      const std::string_view kind = n.name();
      if (kind != "Event" && kind != "Cycle")
        fail(n, "unknown element <" + std::string(kind) + ">");
      auto&                list = kind == "Event" ? events : cycles;
      MOM_POST::Definition definition;
      definition.name  = UString(text(n, "name"));
      // A missing label falls back to the name, while a label that is present but empty stays
      // empty.
      definition.label = UString(n.attribute("label").as_string(definition.name.utf8()));
      if (kind == "Event" && n.attribute("categories"))
      {
        std::istringstream words(n.attribute("categories").as_string());
        std::string        word;
        while (words >> word)
        {
          // strtol sets errno only on failure, so it is cleared first. The whole word must be a
          // number: "1 3" gives the codes 1 and 3, while "1,3" is a single word that stops at the
          // comma and fails.
          char* end       = nullptr;
          errno           = 0;
          const long code = std::strtol(word.c_str(), &end, 10);
          if (*end != '\0' || errno != 0 || code < 0 || code > 1000)
            fail(n, "category \"" + word + "\" is not a category code");
          definition.categories.push_back(static_cast<int>(code));
        }
      }
      // Events and cycles have separate sets, so an event and a cycle may share a name. The key is
      // a view of the attribute in the document, because a view of a local string would dangle
      // after this pass of the loop.
      if (!(kind == "Event" ? eventNames : cycleNames)
               .insert(std::string_view(n.attribute("name").value()))
               .second)
        fail(n, std::string(kind) + " \"" + definition.name.str() + "\" is defined twice");
      // A new set for each definition, so different events may use the same parameter name.
      std::unordered_set<std::string_view> parmNames;
      for (pugi::xml_node p : n.children())
      {
        if (p.type() != pugi::node_element)
          continue;
        if (std::string_view(p.name()) != "Param")
          fail(p, "unknown element <" + std::string(p.name()) + ">");
        MOM_POST_ude_parm_s parm = parameter(p);
        if (!parmNames.insert(std::string_view(p.attribute("name").value())).second)
          fail(p, "parameter \"" + parm.name.str() + "\" is defined twice");
        definition.parms.push_back(std::move(parm));
      }
      list.push_back(std::move(definition));
    }
  }

private:
  [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& reason) const
  {
    const std::size_t end = std::min<std::size_t>(offset < 0 ? 0 : offset, m_text.size());
    const long line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n');
    ERROR_RAISE(Vorn::CamHost::kErrorPostFile, "%s:%ld: %s", m_source.c_str(), line,
                reason.c_str());
  }
  [[noreturn]] void fail(pugi::xml_node n, const std::string& reason) const
  {
    fail(n.offset_debug(), reason);
  }
  // A missing attribute and an empty one fail alike, so callers get at least one character.
  std::string text(pugi::xml_node n, const char* name) const
  {
    const std::string value = n.attribute(name).as_string();
    if (value.empty())
      fail(n, std::string("<") + n.name() + "> needs " + name);
    return value;
  }
  // strtol must use up the whole value and the result must lie within both bounds, which are
  // included. For 0 to 8, "8" passes while "9" and "3x" raise; a number too large for long is
  // caught through errno.
  int integer(pugi::xml_node n, const char* name, int lowest, int highest) const
  {
    const std::string value = text(n, name);
    char*             end   = nullptr;
    errno                   = 0;
    const long v            = std::strtol(value.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < lowest || v > highest)
      fail(n, std::string(name) + " \"" + value + "\" is not one of " + std::to_string(lowest) +
                  " .. " + std::to_string(highest));
    return static_cast<int>(v);
  }

  // Name and type are required and a missing toggle becomes 2. The default is checked for types 0,
  // 1, 3 and 4; the other types take any text.
  MOM_POST_ude_parm_s parameter(pugi::xml_node p) const
  {
    MOM_POST_ude_parm_s parm;
    parm.name         = UString(text(p, "name"));
    parm.label        = UString(p.attribute("label").as_string(parm.name.utf8()));
    parm.type         = integer(p, "type", 0, 8);
    parm.toggle       = p.attribute("toggle") ? integer(p, "toggle", 0, 2) : 2;
    parm.defaultValue = UString(p.attribute("default").as_string());
    for (pugi::xml_node o : p.children("Option"))
      parm.options.emplace_back(std::string(o.text().as_string()));
    const std::string value = parm.defaultValue.str();
    switch (parm.type)
    {
    case 0:
    case 1:
    case 3:
      // An empty default is accepted for the numeric types and stays empty.
      if (!value.empty())
      {
        char* end      = nullptr;
        errno          = 0;
        const double v = std::strtod(value.c_str(), &end);
        // strtod also accepts texts such as "inf" and "nan", hence the isfinite test. Type 0 needs
        // a whole number, so 2.5 fits type 1 but not type 0, while 2.0 fits both.
        if (*end != '\0' || errno != 0 || !std::isfinite(v) ||
            (parm.type != 1 && v != std::floor(v)) || (parm.type == 3 && v != 0.0 && v != 1.0))
          fail(p, "default \"" + value + "\" does not fit type " + std::to_string(parm.type));
      }
      break;
    case 4:
      if (parm.options.empty())
        fail(p, "option parameter \"" + parm.name.str() + "\" has no <Option>");
      // With the options A and B and no default given, A becomes the default, so a loaded option
      // parameter has one of its options as its default.
      if (value.empty())
        parm.defaultValue = parm.options.front();
      else if (std::find(parm.options.begin(), parm.options.end(), parm.defaultValue) ==
               parm.options.end())
        fail(p, "default \"" + value + "\" is not one of the options");
      break;
    default:
      break;
    }
    return parm;
  }

  const std::string& m_text;
  const std::string& m_source;
};

// The result points into the list and is good only while the list is not changed.
const MOM_POST::Definition* findIn(const std::vector<MOM_POST::Definition>& list,
                                   const UString&                           name)
{
  for (const MOM_POST::Definition& d : list)
    if (d.name == name)
      return &d;
  return nullptr;
}

std::vector<UString> namesOf(const std::vector<MOM_POST::Definition>& list)
{
  std::vector<UString> names;
  for (const MOM_POST::Definition& d : list)
    names.push_back(d.name);
  return names;
}

// Accepts a null definition so that callers can pass on the result of find_event or find_cycle
// directly.
const MOM_POST_ude_parm_s* parmOf(const MOM_POST::Definition* d, const UString& parm)
{
  if (d)
    for (const MOM_POST_ude_parm_s& p : d->parms)
      if (p.name == parm)
        return &p;
  return nullptr;
}
} // namespace

std::unique_ptr<MOM_POST> MOM_POST::Load(const std::string& path)
{
  // Far more than any definition holds: a hundred thousand events are a few megabytes.
  constexpr std::uintmax_t kMaxBytes = std::uintmax_t(256) << 20;
  // The limit works out at 268435456 bytes. The content must stay alive until Run returns, since
  // Reader only refers to it.
  const std::string        content   = Vorn::CamHost::ReadDataFile(
               path, kMaxBytes, "a post definition", Vorn::CamHost::kErrorPostFile, "cannot be read");
  // If Run raises halfway the lists may be partly filled, but the unique_ptr then deletes the
  // object and no caller sees it.
  auto           post = std::unique_ptr<MOM_POST>(new MOM_POST);
  Reader::Output output;
  Reader(content, path).Run(post->m_events, post->m_cycles, post->m_name, &output);
  post->m_file           = path;
  post->m_units          = output.units;
  post->m_clsf           = output.clsf;
  post->m_lookAhead      = output.lookAhead;
  post->m_toolChangeTime = output.toolChangeTime;
  return post;
}

const MOM_POST::Definition* MOM_POST::find_event(const UString& name) const
{
  return findIn(m_events, name);
}
const MOM_POST::Definition* MOM_POST::find_cycle(const UString& name) const
{
  return findIn(m_cycles, name);
}

char MOM_POST_type_letter(int typeCode)
{
  static constexpr char kLetters[] = "idsbopvlg";
  // Code 4 gives 'o'. The range is tested first because another code would index outside the nine
  // letters.
  return typeCode >= 0 && typeCode <= 8 ? kLetters[typeCode] : '\0';
}

std::string MOM_POST_bundled_file()
{
  return CAM_ask_library_directory() + "/post/mill_3axis.xml";
}

const MOM_POST* MOM_POST_ask_current()
{
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    return nullptr;
  // When Load raises nothing is stored, so the next call tries the bundled file again.
  if (!session->AskPostDefinition())
    session->SetPostDefinition(MOM_POST::Load(MOM_POST_bundled_file()));
  return session->AskPostDefinition();
}

void MOM_POST_install(const std::string& path)
{
  // The session is checked before the file is read, so without a session that is the error raised
  // even if the path is bad as well.
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    ERROR_RAISE(Vorn::CamHost::kErrorNoSession, "no manufacturing session for post %s",
                path.c_str());
  session->SetPostDefinition(MOM_POST::Load(path));
}

std::vector<UString> MOM_POST__ask_all_ude_names(const MOM_POST* post)
{
  return post ? namesOf(post->ask_events()) : std::vector<UString>{};
}
std::vector<int> MOM_POST__ask_ude_categories(const MOM_POST* post, const UString& ude)
{
  const MOM_POST::Definition* d = post ? post->find_event(ude) : nullptr;
  return d ? d->categories : std::vector<int>{};
}

std::vector<UString> MOM_POST__ask_ude_parm_names(const MOM_POST* post, const UString& ude)
{
  std::vector<UString> names;
  if (const MOM_POST::Definition* d = post ? post->find_event(ude) : nullptr)
    for (const MOM_POST_ude_parm_s& p : d->parms)
      names.push_back(p.name);
  return names;
}
// The result belongs to the post and must not be deleted.
const MOM_POST_ude_parm_s* MOM_POST__ask_ude_parm_data(const MOM_POST* post, const UString& ude,
                                                       const UString& parm)
{
  return post ? parmOf(post->find_event(ude), parm) : nullptr;
}
std::vector<UString> MOM_POST__ask_cycle_names(const MOM_POST* post)
{
  return post ? namesOf(post->ask_cycles()) : std::vector<UString>{};
}
// Either output may be null if it is not wanted. On false both are left as they were; on true
// parmNames is cleared first, so the names replace its old content.
bool MOM_POST__ask_cycle_data(const MOM_POST* post, const UString& cycle, UString* uiName,
                              std::vector<UString>* parmNames)
{
  const MOM_POST::Definition* d = post ? post->find_cycle(cycle) : nullptr;
  if (!d)
    return false;
  if (uiName)
    *uiName = d->label;
  if (parmNames)
  {
    parmNames->clear();
    for (const MOM_POST_ude_parm_s& p : d->parms)
      parmNames->push_back(p.name);
  }
  return true;
}
const MOM_POST_ude_parm_s* MOM_POST__ask_cycle_parm_data(const MOM_POST* post, const UString& cycle,
                                                         const UString& parm)
{
  return post ? parmOf(post->find_cycle(cycle), parm) : nullptr;
}
