/*
 * Carries kernel entities held by PARAM and SC_collector objects through a save and reload by
 * writing their positions instead of their tags. On save, each holder becomes one row: holders
 * gives the order, encode and locate the text. On load, the section decodes the rows and parks
 * them in pending, and ResolveLoadedKernelEntities later takes an object's entry out and writes
 * the new tags into its pools. Save and load must agree on the order of holders, pools and
 * entities, since nothing else identifies an entry.
 */
#include "cam/CamKernelRefs.h"

#include "cam/Param.h"
#include "cam/ScCollector.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/PartFileSection.h"
#include "sys/Error.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Vorn::CamHost
{
namespace
{
constexpr const char* kSectionName = "cam_kernel_entities";

struct Locator
{
  int body  = -1; // -1: not found in a part body
  int kind  = 0;
  int index = 0;
};

// The pools of kernel entity numbers of an object, in a fixed order.
std::vector<OM::Vla<int>*> poolsOf(OM::Object* object)
{
  if (auto* p = dynamic_cast<PARAM*>(object))
    return {&p->m_parEntities};
  if (auto* c = dynamic_cast<SC_collector*>(object))
    return {&c->m_ruleInputs, &c->m_result};
  return {};
}

// The position in this list is the row key, so the object cycle has to come out in the same order
// at save and at load. Objects whose pools are empty are included too; leaving them out would
// shift the keys.
std::vector<tag_t> holders(tag_t part)
{
  std::vector<tag_t> out;
  for (tag_t t : PART_cycle_objects(part))
    if (!poolsOf(TAG_ask_pointer_of_tag(t)).empty())
      out.push_back(t);
  return out;
}

// Every failure returns the default -1,0,0, which resolve turns into NULL_TAG. The entry is still
// written, so the entities after it keep their places in the pool.
Locator locate(tag_t entity, const std::vector<tag_t>& bodies)
{
  Locator l;
  int     type = 0, subtype = 0;
  if (!ES_solid_ask_type_and_subtype(entity, &type, &subtype))
    return l;
  const tag_t body = ES_solid_ask_body(entity);
  auto        at   = std::find(bodies.begin(), bodies.end(), body);
  if (at == bodies.end())
    return l;
  std::vector<tag_t> list;
  if (subtype == VK_solid_face_subtype)
    VK_body_ask_faces_sm(body, list);
  else if (subtype == VK_solid_edge_subtype)
    VK_body_ask_edges_sm(body, list);
  else
    list = {body};
  auto it = std::find(list.begin(), list.end(), entity);
  if (it == list.end())
    return l;
  // A face that is sixth in the face list of the part's second body gives 1,2,5.
  l.body  = static_cast<int>(at - bodies.begin());
  l.kind  = subtype;
  l.index = static_cast<int>(it - list.begin());
  return l;
}

tag_t resolve(const Locator& l, const std::vector<tag_t>& bodies)
{
  if (l.body < 0 || l.body >= static_cast<int>(bodies.size()))
    return NULL_TAG;
  const tag_t        body = bodies[static_cast<std::size_t>(l.body)];
  std::vector<tag_t> list;
  if (l.kind == VK_solid_face_subtype)
    VK_body_ask_faces_sm(body, list);
  else if (l.kind == VK_solid_edge_subtype)
    VK_body_ask_edges_sm(body, list);
  else
    list = {body};
  return l.index >= 0 && l.index < static_cast<int>(list.size())
             ? list[static_cast<std::size_t>(l.index)]
             : NULL_TAG;
}

// Row data: pools separated by '|', entities by ' ', each "body,kind,index".
std::string encode(OM::Object* object, const std::vector<tag_t>& bodies)
{
  std::string out;
  bool        firstPool = true;
  for (OM::Vla<int>* pool : poolsOf(object))
  {
    if (!firstPool)
      out += '|';
    firstPool  = false;
    bool first = true;
    for (int number : *pool)
    {
      const Locator l = locate(static_cast<tag_t>(number), bodies);
      // Three ints of at most 11 characters, two commas, a space and the closing 0 make 37 bytes.
      char          buffer[48];
      std::snprintf(buffer, sizeof buffer, "%s%d,%d,%d", first ? "" : " ", l.body, l.kind, l.index);
      out += buffer;
      first = false;
    }
  }
  return out;
}

std::vector<std::vector<Locator>> decode(const std::string& data, const std::string& key)
{
  // There is one pool from the start and one more for each '|', so empty pools keep their place:
  // "|" gives two empty pools, and "0,0,0|1,2,5" one entity in each.
  std::vector<std::vector<Locator>> pools(1);
  std::string                       token;
  auto                              flush = [&]()
  {
    if (token.empty())
      return;
    Locator l;
    char    tail = 0;
    // The extra %c catches trailing characters: "1,2,5" converts three items, "1,2,5x" four and
    // "1,2" two, and the last two raise.
    if (std::sscanf(token.c_str(), "%d,%d,%d%c", &l.body, &l.kind, &l.index, &tail) != 3)
      ERROR_RAISE(Part::kErrorDamaged, "CAM kernel entity row %s is damaged", key.c_str());
    pools.back().push_back(l);
    token.clear();
  };
  for (char c : data)
  {
    if (c == '|')
    {
      flush();
      pools.emplace_back();
    }
    else if (c == ' ')
      flush();
    else
      token += c;
  }
  flush();
  return pools;
}

// Rows read by the section, waiting for the objects' post-load hooks (the kernel bodies are loaded
// by then).
std::map<tag_t, std::vector<std::vector<Locator>>>& pending()
{
  static std::map<tag_t, std::vector<std::vector<Locator>>> p;
  return p;
}
} // namespace

void RegisterKernelEntitySection()
{
  PartFile::RegisterSection(
      kSectionName,
      [](tag_t part)
      {
        std::vector<PartFile::SectionRow> rows;
        const std::vector<tag_t>          bodies  = Kernel::AskPartBodies(part);
        const std::vector<tag_t>          objects = holders(part);
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
          char key[24];
          std::snprintf(key, sizeof key, "%08zu", i);
          rows.push_back({key, encode(TAG_ask_pointer_of_tag(objects[i]), bodies)});
        }
        return rows;
      },
      [](tag_t part, const std::vector<PartFile::SectionRow>& rows)
      {
        const std::vector<tag_t>                           objects = holders(part);
        std::map<tag_t, std::vector<std::vector<Locator>>> read;
        for (const PartFile::SectionRow& row : rows)
        {
          char          tail  = 0;
          unsigned long index = 0;
          // Read as decimal despite the leading zeros, so key 00000010 is the eleventh holder.
          if (std::sscanf(row.key.c_str(), "%lu%c", &index, &tail) != 1 || index >= objects.size())
            ERROR_RAISE(Part::kErrorDamaged, "CAM kernel entity row %s names no object",
                        row.key.c_str());
          read[objects[index]] = decode(row.data, row.key);
        }
        // Moved over only after every row has been decoded, so a damaged row raises before pending
        // has been touched.
        for (auto& [tag, pools] : read)
          pending()[tag] = std::move(pools);
      });
}

void ResolveLoadedKernelEntities(OM::Object* object)
{
  auto it = object ? pending().find(object->Tag()) : pending().end();
  if (it == pending().end())
    return;
  // Taken out before resolving, so a second call for the object finds nothing and leaves its tags
  // alone.
  const std::vector<std::vector<Locator>> pools = std::move(it->second);
  pending().erase(it);
  const std::vector<tag_t>   bodies = Kernel::AskPartBodies(PART_ask_part_of_object(object->Tag()));
  std::vector<OM::Vla<int>*> mine   = poolsOf(object);
  for (std::size_t p = 0; p < mine.size() && p < pools.size(); ++p)
    for (std::size_t i = 0; i < mine[p]->size() && i < pools[p].size(); ++i)
      (*mine[p])[i] = static_cast<int>(resolve(pools[p][i], bodies));
}
} // namespace Vorn::CamHost
