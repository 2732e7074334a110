/*
 * Carries data between the engine's objects and the host's entities, which it reaches through
 * tags. Queries turn a tag or a feature into types, units or entity lists and answer a neutral
 * value when there is nothing to report. Object creation and member access turn a QivException
 * into a log entry on the engine plus a null or false result. The engine is borrowed and may be
 * null, in which case those failures go unlogged and there is no model or repository. Attribute
 * names are matched back to class members by mapping the member names forward and comparing.
 */
#include "fbm/FbmExchanger.h"

#include "cam/CamEntity.h"
#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <algorithm>
#include <cctype>

namespace Vorn::Mfg::Core
{
FbmExchanger::FbmExchanger(FbmEngine* engine)
    : _engine(engine), _settings(std::make_unique<QivProperties>())
{
}

FbmExchanger::~FbmExchanger() = default;

// The copy gets a settings object of its own but shares the engine.
FbmExchanger::FbmExchanger(const FbmExchanger& other)
    : _engine(other._engine), _settings(std::make_unique<QivProperties>(*other._settings))
{
}

FbmExchanger& FbmExchanger::operator=(const FbmExchanger& other)
{
  if (this != &other)
  {
    _engine    = other._engine;
    *_settings = *other._settings;
  }
  return *this;
}

FbmObjectModel* FbmExchanger::getModel() const
{
  return _engine ? _engine->getObjectModel() : nullptr;
}

FbmObjectRepository* FbmExchanger::getRepository() const
{
  return _engine ? _engine->getObjectRepository() : nullptr;
}

tag_t FbmExchanger::TAG(const QivFbmObject* object)
{
  return object ? static_cast<tag_t>(object->getExtTag()) : NULL_TAG;
}

int FbmExchanger::getZqEntityType(const tag_t& entity)
{
  int type = 0, subtype = 0;
  // A tag the host cannot classify gives 0, not whatever the call left in type.
  return CAM_ask_entity_type_and_subtype(entity, &type, &subtype) ? type : 0;
}

int FbmExchanger::getZqEntitySubtype(const tag_t& entity)
{
  int type = 0, subtype = 0;
  return CAM_ask_entity_type_and_subtype(entity, &type, &subtype) ? subtype : 0;
}

int FbmExchanger::getZqPartUnits(tag_t object)
{
  // A null tag means the work part. If there is no part, or the units query throws, the answer is
  // -1.
  const tag_t part = object == NULL_TAG ? CONTEXT_ask_work_part() : PART_ask_part_of_object(object);
  if (part == NULL_TAG)
    return -1;
  try
  {
    return PART_ask_units(part);
  }
  catch (const std::exception&)
  {
    return -1;
  }
}

tag_t FbmExchanger::getZqEntity(tag_t part, int type, int subtype, const std::string& name)
{
  for (tag_t entity : PART_cycle_objects(part, 0, type))
  {
    const auto* e = dynamic_cast<const RM_entity*>(TAG_ask_pointer_of_tag(entity));
    // The type was given to the cycle call; subtype and exact name are compared here, and the
    // first match wins.
    if (e && e->ask_entity_subtype() == subtype && e->GetUserObjectName().str() == name)
      return entity;
  }
  return NULL_TAG;
}

// Lists the feature's live geometry without duplicates, named faces first: body by body, in the
// order each body reports its faces. What is not placed that way follows in the feature's order.
// For geometry f7, e1, f2, f7, where e1 is an edge of a body with faces f2 and f7, the result is
// f2, f7, e1.
std::vector<tag_t> FbmExchanger::getZqEntities(const QivFbmFeature* feature)
{
  std::vector<tag_t> named;
  if (!feature)
    return named;
  for (long entity : feature->getGeometry())
  {
    const auto tag   = static_cast<tag_t>(entity);
    const bool alive = ES_solid_ask_body(tag) != NULL_TAG || TAG_ask_pointer_of_tag(tag);
    if (tag != NULL_TAG && alive && std::find(named.begin(), named.end(), tag) == named.end())
      named.push_back(tag);
  }
  std::vector<tag_t> bodies, result;
  for (tag_t tag : named)
  {
    const tag_t body = ES_solid_ask_body(tag);
    if (body != NULL_TAG && body != tag &&
        std::find(bodies.begin(), bodies.end(), body) == bodies.end())
      bodies.push_back(body);
  }
  std::vector<tag_t> placed;
  for (tag_t body : bodies)
  {
    int        n     = 0;
    QB_FACE_t* faces = nullptr;
    // If a body's faces cannot be read, none of them are marked as placed and the last pass still
    // returns the named ones.
    if (QB_BODY_ask_faces(body, &n, &faces) != 0)
      continue;
    for (int i = 0; i < n; ++i)
      if (std::find(named.begin(), named.end(), faces[i]) != named.end())
      {
        result.push_back(faces[i]);
        placed.push_back(faces[i]);
      }
    QB_MEMORY_free(faces);
  }
  for (tag_t tag : named)
    if (std::find(placed.begin(), placed.end(), tag) == placed.end())
      result.push_back(tag);
  return result;
}

QivObject* FbmExchanger::createObject(const QivClass* cls) const
{
  if (!cls)
    return nullptr;
  try
  {
    QivObject* object = cls->createObject();
    object->setMemberDefaultValues();
    return object;
  }
  catch (const QivException& e)
  {
    if (_engine)
      _engine->logError("%s", e.getMessage().c_str());
    return nullptr;
  }
}

const QivObject* FbmExchanger::getObjectMemberValue(const QivObject*   object,
                                                    const std::string& path) const
{
  if (!object)
    return nullptr;
  try
  {
    return object->getMemberValue(path);
  }
  catch (const QivException& e)
  {
    if (_engine)
      _engine->logError("%s", e.getMessage().c_str());
    return nullptr;
  }
}

bool FbmExchanger::setObjectMemberValue(QivObject* object, const std::string& path,
                                        QivObject* value) const
{
  if (!object)
    return false;
  try
  {
    // A structured value on the way that holds nothing yet is made with its defaults, so that a
    // member carried under its flat name has somewhere to go.
    QivObject* holder = object;
    // For the path "A.B.C" the loop visits A and B, and setMemberValue below then stores C. A null
    // value skips the loop, so clearing a member does not create the structures above it. The walk
    // ends early at a part that holds nothing and is no structured value.
    for (std::size_t begin = 0, dot = path.find('.'); value && holder && dot != std::string::npos;
         begin = dot + 1, dot = path.find('.', begin))
    {
      const std::string     name   = path.substr(begin, dot - begin);
      const QivClassMember* member = holder->getClass()->getMember(name);
      QivObject*            next   = holder->getMemberValue(name);
      if (!next && member && FbmObjectModel::isStructuredValue(member->getType()))
      {
        next = member->getType()->createObject();
        next->setMemberDefaultValues();
        holder->setMemberValue(name, next);
      }
      holder = next;
    }
    object->setMemberValue(path, value);
    return true;
  }
  catch (const QivException& e)
  {
    if (_engine)
      _engine->logError("%s", e.getMessage().c_str());
    return false;
  }
}

void FbmExchanger::transformPos(tag_t occurrence, bool toAbsolute, double origin[3], double x[3],
                                double z[3])
{
  if (occurrence == NULL_TAG || !OCC_is_occurrence(occurrence))
    return;
  // The inputs are copied first because the same arrays receive the results.
  const double o[3]  = {origin[0], origin[1], origin[2]};
  const double dx[3] = {x[0], x[1], x[2]};
  const double dz[3] = {z[0], z[1], z[2]};
  if (toAbsolute)
  {
    OCC_transform_point(occurrence, o, origin);
    OCC_transform_direction(occurrence, dx, x);
    OCC_transform_direction(occurrence, dz, z);
  }
  else
  {
    OCC_untransform_point(occurrence, o, origin);
    OCC_untransform_direction(occurrence, dx, x);
    OCC_untransform_direction(occurrence, dz, z);
  }
}

bool FbmExchanger::log(int level) const
{
  return _engine && _engine->log(level);
}

void FbmExchanger::logMessage(const std::string& text) const
{
  if (_engine)
    _engine->logMessage(text);
}

std::string FbmExchanger::_mapName2AttributeName(const std::string& memberName) const
{
  return FbmObjectModel::mapName2DbName(memberName);
}

const QivClassMember* FbmExchanger::_mapAttributeName2Index(const QivClass*    cls,
                                                            const std::string& attributeName,
                                                            int&               index) const
{
  // Set before any return, so index is 0 both for a whole-name match and for no match.
  index = 0;
  if (!cls)
    return nullptr;
  // Whole names are tried first, so a member whose own attribute name ends in "_2" is not mistaken
  // for the second attribute of another.
  for (const auto& [name, member] : cls->getMembers())
    if (_mapName2AttributeName(name) == attributeName)
      return member;
  // "<member>_<n>": the n-th attribute of that member.
  const std::size_t underscore = attributeName.rfind('_');
  // One to five characters may follow the underscore, which keeps n at 99999 or below and within
  // int. "DEPTH_" and "DEPTH_123456" are refused.
  if (underscore == std::string::npos || underscore + 1 >= attributeName.size() ||
      attributeName.size() - underscore > 6)
    return nullptr;
  int n = 0;
  for (std::size_t i = underscore + 1; i < attributeName.size(); ++i)
  {
    if (!std::isdigit(static_cast<unsigned char>(attributeName[i])))
      return nullptr;
    // For "DEPTH_12" n becomes 1, then 12, and the base left to match is "DEPTH".
    n = n * 10 + (attributeName[i] - '0');
  }
  const std::string base = attributeName.substr(0, underscore);
  for (const auto& [name, member] : cls->getMembers())
    if (_mapName2AttributeName(name) == base)
    {
      index = n;
      return member;
    }
  return nullptr;
}
} // namespace Vorn::Mfg::Core
