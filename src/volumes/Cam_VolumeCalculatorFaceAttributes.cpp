// The cut-volume face attributes of the calculator base: roles and open flags on the kernel faces
// of cut-volume bodies.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "kernel/qb.h"
#include "sys/Assert.h"
#include "sys/Error.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// Finds the definition of that name or creates one holding a single integer on faces. Looking
// first lets later calls reuse the definition. A null result means that neither worked, and the
// callers then skip the attribute.
tag_t definition(const char* name)
{
  QB_ATTDEF_t found = QB_ENTITY_null;
  if (QB_ATTDEF_find(name, &found) == QB_ERROR_no_errors && found != QB_ENTITY_null)
    return found;
  static const int     kOwners[] = {QB_CLASS_face};
  static const int     kFields[] = {QB_FIELD_type_int_c};
  const QB_ATTDEF_sf_t sf{name, QB_ATTDEF_class_01, 1, kOwners, 1, kFields};
  const int            code = QB_ATTDEF_create(&sf, &found);
  // Someone else may have made it since we looked.
  if (code == QB_ERROR_attdef_exists)
    QB_ATTDEF_find(name, &found);
  else if (code != QB_ERROR_no_errors)
    found = QB_ENTITY_null;
  if (found == QB_ENTITY_null)
  {
    QB_ERROR_clear_last();
    if (System::Assert::IsChecking())
      System::Assert::Failed(__FILE__, __LINE__, "qbResult != QB_ENTITY_null");
  }
  return found;
}

// Copies the kernel's array before releasing it. A failed ask gives an empty list, which reads the
// same as a body without faces.
std::vector<tag_t> facesOf(tag_t body)
{
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  if (QB_BODY_ask_faces(body, &n, &faces) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return {};
  }
  std::vector<tag_t> out(faces, faces + n);
  QB_MEMORY_free(faces);
  return out;
}
} // namespace

tag_t VolumeCalculatorBase::getFaceRoleAttribute()
{
  return definition("Vorn/CutVolume_FaceRole");
}

tag_t VolumeCalculatorBase::getFaceOpenAttribute()
{
  return definition("Vorn/CutVolume_FaceOpen");
}

bool VolumeCalculatorBase::setFaceAttribute(const std::vector<tag_t>& faces, tag_t attdef,
                                            int value)
{
  // Each face is handled on its own: errors raised inside the try are caught at its end, so a face
  // that fails does not stop the rest. The true result does not tell of such failures.
  for (const tag_t face : faces)
  {
    try
    {
      QB_ATTRIB_t attribute = QB_ENTITY_null;
      if (QB_ENTITY_ask_first_attrib(face, attdef, &attribute) != QB_ERROR_no_errors)
        ERROR_RAISE(QB_ERROR_bad_argument, "face %u has no attributes to read", face);
      // An attribute already on the face is reused, so marking again overwrites the value instead
      // of adding a second one.
      if (attribute == QB_ENTITY_null &&
          QB_ATTRIB_create_empty(face, attdef, &attribute) != QB_ERROR_no_errors)
        ERROR_RAISE(QB_ERROR_bad_argument, "face %u takes no attribute", face);
      if (QB_ATTRIB_set_ints(attribute, 0, 1, &value) != QB_ERROR_no_errors)
        ERROR_RAISE(QB_ERROR_bad_argument, "face %u keeps no value", face);
    }
    catch (...)
    {
      Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
      error.Stamp(__FILE__, __LINE__);
      QB_ERROR_clear_last();
    }
  }
  return true;
}

bool VolumeCalculatorBase::getIntegerFaceAttribute(tag_t entity, tag_t attdef, int& value)
{
  int          n          = 0;
  QB_ATTRIB_t* attributes = nullptr;
  if (QB_ENTITY_ask_attribs(entity, attdef, &n, &attributes) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  bool found = false;
  // The first attribute with a readable integer wins. When none has one, value is left untouched,
  // so a caller's default survives.
  for (int i = 0; i < n && !found; ++i)
  {
    int v = 0;
    if (QB_ATTRIB_ask_nth_int(attributes[i], 0, 0, &v) == QB_ERROR_no_errors)
    {
      value = v;
      found = true;
    }
    else
      QB_ERROR_clear_last();
  }
  QB_MEMORY_free(attributes);
  return found;
}

bool VolumeCalculatorBase::getFaceRole(tag_t face, int& role)
{
  const tag_t attdef = face == NULL_TAG ? NULL_TAG : getFaceRoleAttribute();
  return attdef != NULL_TAG && getIntegerFaceAttribute(face, attdef, role);
}

bool VolumeCalculatorBase::getFaceOpen(tag_t face, bool& open)
{
  const tag_t attdef = face == NULL_TAG ? NULL_TAG : getFaceOpenAttribute();
  int         value  = 0;
  if (attdef == NULL_TAG || !getIntegerFaceAttribute(face, attdef, value))
    return false;
  // The return value tells whether the face is marked, open tells how: a stored 0 gives true with
  // open false, while an unmarked face gives false and leaves open alone.
  open = value == 1;
  return true;
}

// Sorts the same faces in two independent ways, by normal into floors, walls and tops and against
// the part into open and closed, so a face can carry both a role and a flag. Without face analysis
// the result is false and the lists stay as they were.
bool VolumeCalculatorBase::classifyFaces(tag_t body, const Math::Vector3& direction, tag_t partBody,
                                         bool write, std::vector<tag_t>& floors,
                                         std::vector<tag_t>& walls, std::vector<tag_t>& tops,
                                         std::vector<tag_t>& open, std::vector<tag_t>& closed)
{
  if (!m_faceAnalysis)
    return false;
  const std::vector<tag_t> faces = facesOf(body);
  // The analysis takes the opposite direction: for +Z it is given (0, 0, -1).
  m_faceAnalysis->ClassifyFacesByNormal(faces, direction * -1.0, floors, walls, tops);
  open = getFacesOffPart(faces, partBody, closed);
  if (write)
  {
    if (const tag_t role = getFaceRoleAttribute())
    {
      setFaceAttribute(floors, role, kRoleFloor);
      setFaceAttribute(walls, role, kRoleWall);
      setFaceAttribute(tops, role, kRoleTop);
    }
    if (const tag_t flag = getFaceOpenAttribute())
    {
      setFaceAttribute(open, flag, 1);
      setFaceAttribute(closed, flag, 0);
    }
    // A closed top is only logged, and only when marks are written; the face keeps its role and
    // flag.
    if (std::any_of(tops.begin(), tops.end(), [&](tag_t face) { return contains(face, closed); }))
      log("Undercutting situation (closed top face)");
  }
  return true;
}

void VolumeCalculatorBase::markFacesOpenClosed(const std::vector<tag_t>& bodies, tag_t partBody,
                                               const Math::Vector3& direction)
{
  if (partBody == NULL_TAG)
  {
    log("WARNING: Can only mark bodies open/close if a part body is given");
    return;
  }
  // The lists are made anew for each body and then dropped. What lasts is the attributes on the
  // faces, which getFaceRole and getFaceOpen read back later.
  for (const tag_t body : bodies)
  {
    std::vector<tag_t> floors, walls, tops, open, closed;
    classifyFaces(body, direction, partBody, true, floors, walls, tops, open, closed);
  }
}
} // namespace Vorn::Cam
