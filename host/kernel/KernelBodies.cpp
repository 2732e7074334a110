#include "kernel/KernelBodies.h"

#include "kernel/BrepTextCheck.h"
#include "kernel/Registry.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Part.h"
#include "part/PartFileSection.h"
#include "sys/Error.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>

namespace Vorn::Kernel
{
namespace
{
constexpr const char* kMagic = "VORN_KERNEL_BODY";

Registry& reg()
{
  return Registry::Get();
}

const TopAbs_ShapeEnum kTypes[3] = {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX};
const char             kKinds[3] = {'F', 'E', 'V'};

void writeText(std::ostream& out, const std::string& text)
{
  out << text.size() << ' ' << text;
}

// What is left of the record to read: no count or size read from it may ask for more.
std::size_t bytesLeft(std::istream& in)
{
  const std::streamoff at = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(at);
  return at < 0 || end < at ? 0 : static_cast<std::size_t>(end - at);
}

std::string readText(std::istream& in)
{
  std::size_t size = 0;
  if (!(in >> size) || in.get() != ' ' || size > (1u << 24) || size > bytesLeft(in))
    Fail(QB_ERROR_bad_text, "bad text field");
  std::string text(size, '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size)))
    Fail(QB_ERROR_bad_text, "truncated text field");
  return text;
}

template <typename T> T readValue(std::istream& in)
{
  T value{};
  if (!(in >> value))
    Fail(QB_ERROR_bad_text, "bad or missing value");
  return value;
}

// A count of entries that take at least two characters each ("1 ").
std::size_t readCount(std::istream& in, std::size_t limit)
{
  const long long n = readValue<long long>(in);
  if (n < 0 || static_cast<unsigned long long>(n) > limit ||
      static_cast<unsigned long long>(n) > bytesLeft(in) / 2)
    Fail(QB_ERROR_bad_text, "bad count");
  return static_cast<std::size_t>(n);
}

void writeAttribs(std::ostream& out, char kind, std::size_t index, const Entity& owner)
{
  for (tag_t a : owner.attribs)
  {
    const Entity* attrib = reg().Find(a);
    if (attrib == nullptr)
      continue;
    const Entity& def = reg().Require(attrib->attdef, QB_CLASS_attdef);
    out << "ATTRIB " << kind << ' ' << index << ' ';
    writeText(out, def.name);
    out << ' ' << def.attdefClass << ' ' << def.ownerTypes.size();
    for (int t : def.ownerTypes)
      out << ' ' << t;
    out << ' ' << attrib->fields.size();
    for (const AttribField& f : attrib->fields)
    {
      out << ' ' << f.type << ' ';
      if (f.type == QB_FIELD_type_int_c)
      {
        out << f.ints.size();
        for (int v : f.ints)
          out << ' ' << v;
      }
      else if (f.type == QB_FIELD_type_string_c)
        writeText(out, f.text);
      else
      {
        out << f.doubles.size();
        for (double v : f.doubles)
          out << ' ' << v;
      }
    }
    out << '\n';
  }
}

tag_t findOrCreateAttdef(const std::string& name, int attdefClass, const std::vector<int>& owners,
                         const std::vector<int>& fieldTypes)
{
  QB_ATTDEF_t def = QB_ENTITY_null;
  QB_ATTDEF_find(name.c_str(), &def);
  if (def != QB_ENTITY_null)
  {
    if (reg().Require(def).fieldTypes != fieldTypes)
      Fail(QB_ERROR_bad_text, "attribute definition \"" + name + "\" has other fields here");
    return def;
  }
  const QB_ATTDEF_sf_t sf{name.c_str(),
                          attdefClass,
                          static_cast<int>(owners.size()),
                          owners.data(),
                          static_cast<int>(fieldTypes.size()),
                          fieldTypes.data()};
  if (const int code = QB_ATTDEF_create(&sf, &def); code != 0)
    Fail(QB_ERROR_bad_text, "attribute definition \"" + name + "\" cannot be made");
  return def;
}

tag_t loadBody(const std::string& text)
{
  std::istringstream in(text);
  std::string        word;
  if (!(in >> word) || word != kMagic || readValue<int>(in) != 1)
    Fail(QB_ERROR_bad_text, "not a kernel body text");
  std::vector<std::size_t> order[3];
  for (int k = 0; k < 3; ++k)
  {
    if (!(in >> word) || word != "ORDER" || readValue<char>(in) != kKinds[k])
      Fail(QB_ERROR_bad_text, "entity order missing");
    order[k].resize(readCount(in, 1u << 22));
    for (std::size_t& i : order[k])
      i = readCount(in, 1u << 22);
  }
  struct PendingAttrib
  {
    int                      kind;
    std::size_t              index;
    tag_t                    attdef;
    std::vector<AttribField> fields;
  };
  std::vector<PendingAttrib> attribs;
  while (in >> word && word == "ATTRIB")
  {
    PendingAttrib a{};
    const char    kind = readValue<char>(in);
    a.kind             = kind == 'B' ? 3 : kind == 'F' ? 0 : kind == 'E' ? 1 : kind == 'V' ? 2 : -1;
    if (a.kind < 0)
      Fail(QB_ERROR_bad_text, "bad attribute owner kind");
    a.index                = readCount(in, 1u << 22);
    const std::string name = readText(in);
    const int         cls  = readValue<int>(in);
    std::vector<int>  owners(readCount(in, 64));
    for (int& o : owners)
      o = readValue<int>(in);
    std::vector<int> types(readCount(in, 64));
    for (std::size_t i = 0; i < types.size(); ++i)
    {
      AttribField f;
      f.type   = readValue<int>(in);
      types[i] = f.type;
      if (f.type == QB_FIELD_type_int_c)
      {
        f.ints.resize(readCount(in, 1u << 20));
        for (int& v : f.ints)
          v = readValue<int>(in);
      }
      else if (f.type == QB_FIELD_type_string_c)
        f.text = readText(in);
      else if (f.type == QB_FIELD_type_real_c || f.type == QB_FIELD_type_vector_c)
      {
        f.doubles.resize(readCount(in, 1u << 20));
        for (double& v : f.doubles)
          v = readValue<double>(in);
      }
      else
        Fail(QB_ERROR_bad_text, "bad field type");
      a.fields.push_back(std::move(f));
    }
    a.attdef = findOrCreateAttdef(name, cls, owners, types);
    attribs.push_back(std::move(a));
  }
  if (word != "BREP")
    Fail(QB_ERROR_bad_text, "shape missing");
  // Open CASCADE's reader trusts its text; a damaged one must never reach it.
  const std::streamoff shapeStart = in.tellg();
  if (shapeStart < 0)
    Fail(QB_ERROR_bad_text, "shape missing");
  CheckBrepText(std::string_view(text).substr(static_cast<std::size_t>(shapeStart)));
  TopoDS_Shape shape;
  BRep_Builder builder;
  BRepTools::Read(shape, in, builder);
  if (shape.IsNull())
    Fail(QB_ERROR_bad_text, "shape text cannot be read");

  const tag_t body = reg().NewBody(shape);
  auto        topo = std::make_shared<BodyTopology>();
  topo->index      = reg().Topology(body).index;
  for (int k = 0; k < 3; ++k)
  {
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, kTypes[k], map);
    const BodyTopology& made = reg().Topology(body);
    const std::size_t   have = k == 0   ? made.faces.size()
                               : k == 1 ? made.edges.size()
                                        : made.vertices.size();
    if (order[k].size() != have)
      Fail(QB_ERROR_bad_text, "entity order does not match the shape");
    for (std::size_t i : order[k])
    {
      const tag_t tag = i >= 1 && i <= static_cast<std::size_t>(map.Extent())
                            ? reg().TagOf(body, map(static_cast<int>(i)))
                            : QB_ENTITY_null;
      if (tag == QB_ENTITY_null)
        Fail(QB_ERROR_bad_text, "entity order does not match the shape");
      (k == 0 ? topo->faces : k == 1 ? topo->edges : topo->vertices).push_back(tag);
    }
  }
  reg().Modify(body).topology = topo;
  for (PendingAttrib& a : attribs)
  {
    const std::vector<tag_t>* list = a.kind == 0   ? &topo->faces
                                     : a.kind == 1 ? &topo->edges
                                     : a.kind == 2 ? &topo->vertices
                                                   : nullptr;
    if (list != nullptr && a.index >= list->size())
      Fail(QB_ERROR_bad_text, "attribute on a missing entity");
    const tag_t owner  = list == nullptr ? body : (*list)[a.index];
    QB_ATTRIB_t attrib = QB_ENTITY_null;
    if (QB_ATTRIB_create_empty(owner, a.attdef, &attrib) != 0)
      Fail(QB_ERROR_bad_text, "attribute cannot be attached");
    reg().Modify(attrib).fields = std::move(a.fields);
  }
  return body;
}

std::string saveBody(const Entity& body);

[[maybe_unused]] const bool kSectionRegistered = (RegisterBodiesSection(), true);
} // namespace

int SetBodyPart(tag_t body, tag_t part)
{
  return Guard("SetBodyPart",
               [&]
               {
                 reg().Require(body, QB_CLASS_body);
                 reg().Modify(body).part = part;
                 Solid::MoveObjectsWithBody(body);
               });
}

tag_t AskBodyPart(tag_t body)
{
  const Entity* e = reg().Find(body);
  return e != nullptr && e->cls == QB_CLASS_body ? e->part : NULL_TAG;
}

std::vector<tag_t> AskPartBodies(tag_t part)
{
  std::vector<tag_t> bodies;
  for (tag_t body : reg().Tags(QB_CLASS_body))
    if (part != NULL_TAG && reg().Require(body).part == part)
      bodies.push_back(body);
  return bodies;
}

std::string SaveBody(tag_t body)
{
  const Entity* found = reg().Find(body);
  if (found == nullptr || found->cls != QB_CLASS_body)
    return std::string();
  std::string text;
  Guard("SaveBody", [&] { text = saveBody(*found); });
  return text;
}

namespace
{
std::string saveBody(const Entity& body)
{
  const Entity*      b = &body;
  std::ostringstream out;
  out.precision(17);
  out << kMagic << " 1\n";
  const std::vector<tag_t>* lists[3] = {&b->topology->faces, &b->topology->edges,
                                        &b->topology->vertices};
  for (int k = 0; k < 3; ++k)
  {
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(b->shape, kTypes[k], map);
    out << "ORDER " << kKinds[k] << ' ' << lists[k]->size();
    for (tag_t t : *lists[k])
      out << ' ' << map.FindIndex(reg().Require(t).shape);
    out << '\n';
  }
  writeAttribs(out, 'B', 0, *b);
  for (int k = 0; k < 3; ++k)
    for (std::size_t i = 0; i < lists[k]->size(); ++i)
      writeAttribs(out, kKinds[k], i, reg().Require((*lists[k])[i]));
  out << "BREP\n";
  BRepTools::Write(b->shape, out);
  return out.str();
}
} // namespace

int LoadBody(const std::string& text, tag_t* body)
{
  tag_t mark = 0;
  QB_MARK_create(&mark);
  const int code = Guard("LoadBody",
                         [&]
                         {
                           CheckOut(body);
                           *body = loadBody(text);
                         });
  if (code != 0)
  {
    const QB_ERROR_sf_t error = reg().LastError();
    QB_MARK_goto(mark);
    reg().SetLastError(code == QB_ERROR_bad_argument ? code : QB_ERROR_bad_text, "LoadBody",
                       QB_ENTITY_null, error.message);
  }
  QB_MARK_delete(mark);
  return code == 0 || code == QB_ERROR_bad_argument ? code : QB_ERROR_bad_text;
}

namespace
{
// Bodies the section read, per part: a failed load of the part deletes them. Kept per part because
// a load may read another part before it fails (a component that a post-load hook needs). The
// entry of a load that succeeded stays, unused: part tags are never given again.
std::map<tag_t, std::vector<tag_t>>& loadedBodies()
{
  static auto* m = new std::map<tag_t, std::vector<tag_t>>();
  return *m;
}

// The bodies read per part by the place their row names, over all steps of the part's load.
std::map<tag_t, std::map<int, tag_t>>& bodiesByPlace()
{
  static auto* m = new std::map<tag_t, std::map<int, tag_t>>();
  return *m;
}

// The place a row's key names; -1 for a key that names none (the row then takes its place in the
// order of the rows given).
int placeOfKey(const std::string& key)
{
  if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(key);
}
} // namespace

std::string BodyRowKey(int place)
{
  char key[16];
  std::snprintf(key, sizeof key, "%08d", place);
  return key;
}

tag_t AskStoredBodyAt(tag_t part, int place)
{
  const auto it = bodiesByPlace().find(part);
  if (it == bodiesByPlace().end())
    return NULL_TAG;
  const auto at = it->second.find(place);
  return at != it->second.end() && AskBodyPart(at->second) == part ? at->second : NULL_TAG;
}

void RegisterBodiesSection()
{
  // First: the part's solid entity objects bind to these bodies before anything else is read.
  PartFile::RegisterSection(
      kBodiesSectionName,
      [](tag_t part)
      {
        std::vector<PartFile::SectionRow> rows;
        int                               n = 0;
        for (tag_t body : AskPartBodies(part))
          rows.push_back({BodyRowKey(n++), SaveBody(body)});
        return rows;
      },
      [](tag_t part, const std::vector<PartFile::SectionRow>& rows)
      {
        std::vector<PartFile::SectionRow> sorted = rows;
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.key < b.key; });
        loadedBodies().erase(part);
        std::map<int, tag_t>& byPlace = bodiesByPlace()[part];
        tag_t                 mark    = 0;
        QB_MARK_create(&mark);
        int next = 0;
        for (const PartFile::SectionRow& row : sorted)
        {
          const int keyed = placeOfKey(row.key);
          const int place = keyed >= 0 ? keyed : next;
          next            = place + 1;
          // Two rows for one place would leave a body that nothing of the part refers to.
          if (const auto at = byPlace.find(place);
              at != byPlace.end() && AskBodyPart(at->second) == part)
          {
            QB_MARK_goto(mark);
            QB_MARK_delete(mark);
            ERROR_RAISE(Vorn::Part::kErrorDamaged, "kernel body %s of the part is stored twice",
                        row.key.c_str());
          }
          tag_t body      = QB_ENTITY_null;
          if (LoadBody(row.data, &body) != 0)
          {
            const std::string message = reg().LastError().message;
            QB_MARK_goto(mark);
            QB_MARK_delete(mark);
            ERROR_RAISE(Vorn::Part::kErrorDamaged, "kernel body %s of the part is damaged: %s",
                        row.key.c_str(), message.c_str());
          }
          SetBodyPart(body, part);
          loadedBodies()[part].push_back(body);
          byPlace[place] = body;
        }
        QB_MARK_delete(mark);
      },
      PartFile::SectionOrder::First,
      [](tag_t part)
      {
        auto it = loadedBodies().find(part);
        if (it == loadedBodies().end())
          return;
        std::map<int, tag_t>& byPlace = bodiesByPlace()[part];
        for (tag_t body : it->second)
        {
          for (auto at = byPlace.begin(); at != byPlace.end();)
            at = at->second == body ? byPlace.erase(at) : std::next(at);
          if (reg().Find(body) != nullptr)
            QB_ENTITY_delete(1, &body);
        }
        loadedBodies().erase(it);
      });
}
} // namespace Vorn::Kernel
