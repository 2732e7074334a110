#include "cam/GeometryUtils.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/OmTypes.h"

#include <variant>

using namespace Vorn::OM;

namespace
{
int manufacturingClassId()
{
  const ClassInfo* info = FindClassByName("PARAM");
  return info ? info->classId : 0;
}

// CAM objects keep objects and kernel entities by tag; a class may still keep a kernel entity as a
// plain number in an integer row.
bool holdsTag(const Object* object, tag_t entity)
{
  const bool kernel = Vorn::OM::IsForeignTag(entity);
  for (const AttributeId& att : AttributesOf(object->ClassId()))
  {
    const AttributeDescription& row = AttributeRow(att);
    if (!row.member)
      continue;
    const ElementKind kind = row.member.ops->element;
    if (kind != ElementKind::Tag && !(kernel && kind == ElementKind::Integer))
      continue;
    for (const Scalar& s : GetAttributeValue(object, att).items)
      if (kind == ElementKind::Tag ? std::get<tag_t>(s) == entity
                                   : static_cast<tag_t>(std::get<int>(s)) == entity)
        return true;
  }
  return false;
}

// The object, or the first owner up its sub-object chain, that is a manufacturing object.
Object* manufacturingHolder(Object* object, int classId)
{
  for (int depth = 0; object && depth < 64; ++depth)
  {
    if (object->IsKindOf(classId))
      return object;
    object = TAG_ask_pointer_of_tag(OM_ask_subobject_owner(object));
  }
  return nullptr;
}
} // namespace

namespace GeometryUtils
{
bool IsReferencedByManufacturingObject(tag_t entity, tag_t* object)
{
  const int classId = manufacturingClassId();
  if (entity == NULL_TAG || classId == 0)
    return false;
  for (tag_t t : AllObjects())
  {
    Object* o = TAG_ask_pointer_of_tag(t);
    if (!o || o->Tag() == entity || !holdsTag(o, entity))
      continue;
    if (Object* m = manufacturingHolder(o, classId))
    {
      if (object)
        *object = m->Tag();
      return true;
    }
  }
  return false;
}
} // namespace GeometryUtils
