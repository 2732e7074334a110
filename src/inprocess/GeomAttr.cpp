/*
 * Reads, writes and deletes single-field attributes on kernel faces, resolving the definition by
 * name on each call and keeping no state of its own. Readers go through findAttribute and writers
 * through createAttribute; both rely on findOrCreateDefinition, so even a read can create a
 * definition. After its kernel call a writer states with DBC_ENSURE that the matching reader gives
 * the value back. RegisterWithVolumes passes the vector writer on as a callback.
 */
#include "inprocess/GeomAttr.h"

#include "engine/DBC.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "sys/Assert.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_GeomAttr.h"

namespace GeomAttr
{
namespace
{
int attdefClassOf(int fieldType)
{
  return fieldType == QB_FIELD_type_vector_c ? QB_ATTDEF_class_07 : QB_ATTDEF_class_06;
}

// The definition of the name for faces with one field of the type, made when there is none.
tag_t findOrCreateDefinition(const std::string& name, int fieldType)
{
  // ERROR_NEVER answers true when its condition does not hold, so the early return is taken for an
  // empty name.
  if (!ERROR_NEVER(name.empty()))
    return QB_ENTITY_null;
  tag_t qbResult = QB_ENTITY_null;
  QB_ATTDEF_find(name.c_str(), &qbResult);
  // The field type matters only when a definition is made. One found by name is returned without
  // comparing its field, so a name has to stay with one field type.
  if (qbResult == QB_ENTITY_null)
  {
    const int      owners[] = {QB_CLASS_face};
    const int      fields[] = {fieldType};
    // The two counts of 1 must match the lengths of owners and fields. sf points into name and
    // both arrays, so they have to live until the create call returns.
    QB_ATTDEF_sf_t sf{name.c_str(), attdefClassOf(fieldType), 1, owners, 1, fields};
    QB_ATTDEF_create(&sf, &qbResult);
  }
  ERROR_ALWAYS(qbResult != QB_ENTITY_null);
  return qbResult;
}

// True for a missing face or an empty name, in which case callers leave before any definition is
// looked up or made.
bool badArguments(tag_t qbFace, const std::string& strAttributName)
{
  return !ERROR_NEVER(qbFace == QB_ENTITY_null || strAttributName.empty());
}

// The face's attribute of the definition, QB_ENTITY_null for none.
tag_t findAttribute(tag_t qbFace, const std::string& strAttributName, int fieldType)
{
  if (badArguments(qbFace, strAttributName))
    return QB_ENTITY_null;
  const tag_t definition = findOrCreateDefinition(strAttributName, fieldType);
  tag_t       attrib     = QB_ENTITY_null;
  if (definition != QB_ENTITY_null)
    QB_ENTITY_ask_first_attrib(qbFace, definition, &attrib);
  return attrib;
}

// A new empty attribute of the definition on the face, in place of any it had.
tag_t createAttribute(tag_t qbFace, const std::string& strAttributName, int fieldType)
{
  if (badArguments(qbFace, strAttributName))
    return QB_ENTITY_null;
  const tag_t definition = findOrCreateDefinition(strAttributName, fieldType);
  if (definition == QB_ENTITY_null)
    return QB_ENTITY_null;
  int deleted = 0;
  // Deleting first keeps the face at one attribute per definition. The value is set later by the
  // caller, so a write that fails after this point does not bring the former value back.
  QB_ENTITY_delete_attribs(qbFace, definition, &deleted);
  tag_t attrib = QB_ENTITY_null;
  QB_ATTRIB_create_empty(qbFace, definition, &attrib);
  ERROR_ALWAYS(attrib != QB_ENTITY_null);
  return attrib;
}
} // namespace

int GetIntAttributeValue(tag_t qbFace, const std::string& strAttributName)
{
  const tag_t attrib = findAttribute(qbFace, strAttributName, QB_FIELD_type_int_c);
  int         value  = 0;
  // Field 0, entry 0: the definition has one field and the writer stores one value in it. A kernel
  // error is answered like a missing attribute.
  if (attrib == QB_ENTITY_null || QB_ATTRIB_ask_nth_int(attrib, 0, 0, &value) != 0)
    return 0;
  return value;
}

Vorn::UString GetUStringAttributeValue(tag_t qbFace, const std::string& strAttributName)
{
  const tag_t   attrib = findAttribute(qbFace, strAttributName, QB_FIELD_type_string_c);
  Vorn::UString value;
  if (attrib != QB_ENTITY_null)
    VK_ATT_get_ustring_field(attrib, 0, value);
  return value;
}

Vorn::Math::Vector3 GetVectorAttributeValue(tag_t qbFace, const std::string& strAttributName)
{
  const tag_t attrib = findAttribute(qbFace, strAttributName, QB_FIELD_type_vector_c);
  QB_VECTOR_t value{};
  if (attrib == QB_ENTITY_null || QB_ATTRIB_ask_nth_vector(attrib, 0, 0, &value) != 0)
    return {};
  return Vorn::Math::Vector3(value.coord[0], value.coord[1], value.coord[2]);
}

bool SetIntAttributeValue(tag_t qbFace, const std::string& strAttributName, int nAttributValue)
{
  // 0 is the reader's answer for a face without the attribute, so a stored 0 could not be told
  // from none. The refusal comes before createAttribute, so the face keeps what it had.
  if (!ERROR_NEVER(nAttributValue == 0))
    return false;
  const tag_t attrib = createAttribute(qbFace, strAttributName, QB_FIELD_type_int_c);
  const bool  written =
      attrib != QB_ENTITY_null && QB_ATTRIB_set_ints(attrib, 0, 1, &nAttributValue) == 0;
  DBC_ENSURE(::GeomAttr::GetIntAttributeValue(qbFace, strAttributName) == nAttributValue);
  return written;
}

bool SetUStringAttributeValue(tag_t qbFace, const std::string& strAttributName,
                              const Vorn::UString& strAttributValue)
{
  // An empty text is refused for the same reason as an integer 0: it reads the same as no
  // attribute.
  if (!ERROR_NEVER(strAttributValue.empty()))
    return false;
  const tag_t attrib = createAttribute(qbFace, strAttributName, QB_FIELD_type_string_c);
  const bool  written =
      attrib != QB_ENTITY_null && VK_ATT_set_ustring_field(attrib, 0, strAttributValue) == 0;
  DBC_ENSURE(::GeomAttr::GetUStringAttributeValue(qbFace, strAttributName) == strAttributValue);
  return written;
}

bool SetVectorAttributeValue(tag_t qbFace, const std::string& strAttributName,
                             const Vorn::Math::Vector3& vecAttributValue)
{
  // No value is refused here, unlike in the other two writers: a zero vector is stored, although
  // it reads back the same as no attribute.
  const tag_t       attrib = createAttribute(qbFace, strAttributName, QB_FIELD_type_vector_c);
  const QB_VECTOR_t value{{vecAttributValue[0], vecAttributValue[1], vecAttributValue[2]}};
  const bool written = attrib != QB_ENTITY_null && QB_ATTRIB_set_vectors(attrib, 0, 1, &value) == 0;
  DBC_ENSURE(::GeomAttr::GetVectorAttributeValue(qbFace, strAttributName)
                 .Equals(vecAttributValue, EQ_ask_systol()));
  return written;
}

int DeleteAttributes(tag_t qbFace, const std::string& strAttributName, int fieldType)
{
  const tag_t definition = findOrCreateDefinition(strAttributName, fieldType);
  int         deleted    = 0;
  // An empty name arrives here as a null definition and becomes QB_ERROR_bad_argument. The number
  // deleted is dropped; only the code goes back.
  return definition == QB_ENTITY_null ? QB_ERROR_bad_argument
                                      : QB_ENTITY_delete_attribs(qbFace, definition, &deleted);
}

void RegisterWithVolumes()
{
  Vorn::Cam::GeomAttr::Register(
      [](tag_t face, const Vorn::UString& name, const double vector[3])
      {
        // vector has to point to three doubles: the [3] in the parameter list is only a pointer to
        // the compiler. The name is handed on as UTF-8.
        return SetVectorAttributeValue(face, name.utf8(),
                                       Vorn::Math::Vector3(vector[0], vector[1], vector[2]));
      });
}
} // namespace GeomAttr
