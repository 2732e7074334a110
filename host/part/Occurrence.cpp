/*
 * Places parts inside an assembly as part occurrences, and stands for single entities of those
 * parts by entity occurrences or by light-weight tags. Placing a component also places what it
 * contains, with the transforms multiplied into assembly space. The links to components and
 * prototypes are transient: saving writes a file name and an object index, and componentOf and
 * prototypeOf turn these into live tags again on first need. Light-weight tags exist in a session
 * map and become stored objects when promoted. Coordinates are mapped with the transform of the
 * part occurrence an entity belongs to.
 */
#include "part/Occurrence.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Store.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/PartFileSection.h"
#include "part/Xform.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         OCC_part_occurrence::ThisClassId   = 0;
int         OCC_entity_occurrence::ThisClassId = 0;
AttributeId OCC_part_occurrence::m_componentAttId, OCC_part_occurrence::m_transformAttId;
AttributeId OCC_part_occurrence::m_componentFileAttId, OCC_part_occurrence::m_suppressedAttId;
AttributeId OCC_part_occurrence::m_parentOccurrenceAttId, OCC_part_occurrence::m_referenceSetAttId;
AttributeId OCC_entity_occurrence::m_prototypeAttId, OCC_entity_occurrence::m_partOccurrenceAttId;
AttributeId OCC_entity_occurrence::m_prototypeIndexAttId;

namespace
{
// Gives null both when the lookup finds no object and when the object is of another class, so
// callers test one result for both.
template <class T> T* as(tag_t tag)
{
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// Works in two passes, file names first and prototype indexes second. An index counts positions in
// the unfiltered PART_cycle_objects list of the component, and prototypeOf reads it against the
// same list, so both sides must keep cycling in the same way.
void refreshStoredPlaces(tag_t part)
{
  std::map<tag_t, std::vector<tag_t>> objectsOfComponent;
  for (tag_t t : PART_cycle_objects(part, OCC_part_occurrence::ThisClassId))
  {
    auto* occ = as<OCC_part_occurrence>(t);
    if (occ->m_component == NULL_TAG)
      continue; // not found again since the load: it keeps what it stored
    const std::string file = PART_ask_filename_of_part(occ->m_component);
    // componentOf takes an empty file name to mean that there is nothing to load, so storing one
    // would lose the component; the error is raised instead.
    if (file.empty())
      ERROR_RAISE(Part::kErrorWrite, "the component of an occurrence has no file name");
    SetAttributeValue(occ, OCC_part_occurrence::m_componentFileAttId, Value{{Scalar(file)}});
  }
  for (tag_t t : PART_cycle_objects(part, OCC_entity_occurrence::ThisClassId))
  {
    auto*       occ     = as<OCC_entity_occurrence>(t);
    const auto* partOcc = as<OCC_part_occurrence>(occ->m_partOccurrence);
    // An occurrence whose links are not resolved keeps its stored index. Writing a fresh one here
    // would replace the only record of its prototype.
    if (!partOcc || occ->m_prototype == NULL_TAG || partOcc->m_component == NULL_TAG)
      continue;
    // The object list is fetched once for each component and shared by the occurrences that
    // follow.
    auto [it, made] = objectsOfComponent.try_emplace(partOcc->m_component);
    if (made)
      it->second = PART_cycle_objects(partOcc->m_component);
    const auto found = std::find(it->second.begin(), it->second.end(), occ->m_prototype);
    // A prototype in third place stores 2. One that is not in the list stores -1, which
    // prototypeOf treats as having no place to look.
    const int index = found == it->second.end() ? -1 : static_cast<int>(found - it->second.begin());
    SetAttributeValue(occ, OCC_entity_occurrence::m_prototypeIndexAttId, Value{{Scalar(index)}});
  }
}

// The component and prototype links are marked transient, with the file name and the index beside
// them as their stored counterparts. The row counts 6 and 3 passed to the registrants must follow
// the tables when a row is added or removed.
void registerClasses()
{
  static const AttributeDescription kPartOccRows[] = {
      {&OCC_part_occurrence::ThisClassId, &OCC_part_occurrence::m_componentAttId, "m_component",
       nullptr, "PART_part", 0x80000010u, Member<&OCC_part_occurrence::m_component>(),
       kAttTransient, TypeWord(kTypeTag), kRefWordReference},
      {&OCC_part_occurrence::ThisClassId, &OCC_part_occurrence::m_transformAttId, "m_transform",
       nullptr, nullptr, 0x80000011u, Member<&OCC_part_occurrence::m_transform>(), 0x0,
       TypeWord(kTypeDouble, 12), 0},
      {&OCC_part_occurrence::ThisClassId, &OCC_part_occurrence::m_componentFileAttId,
       "m_componentFile", nullptr, nullptr, 0x80000014u,
       Member<&OCC_part_occurrence::m_componentFile>(), 0x0, TypeWord(kTypeText), 0},
      {&OCC_part_occurrence::ThisClassId, &OCC_part_occurrence::m_suppressedAttId, "m_suppressed",
       nullptr, nullptr, 0x80000015u, Member<&OCC_part_occurrence::m_suppressed>(), 0x0,
       TypeWord(kTypeLogical), 0},
      {&OCC_part_occurrence::ThisClassId, &OCC_part_occurrence::m_parentOccurrenceAttId,
       "m_parentOccurrence", nullptr, "OCC_part_occurrence", 0x80000017u,
       Member<&OCC_part_occurrence::m_parentOccurrence>(), 0x0, TypeWord(kTypeTag),
       kRefWordReference},
      {&OCC_part_occurrence::ThisClassId, &OCC_part_occurrence::m_referenceSetAttId,
       "m_referenceSet", nullptr, nullptr, 0x80000018u,
       Member<&OCC_part_occurrence::m_referenceSet>(), 0x0, TypeWord(kTypeText), 0},
  };
  static const AttributeDescription kEntityOccRows[] = {
      {&OCC_entity_occurrence::ThisClassId, &OCC_entity_occurrence::m_prototypeAttId, "m_prototype",
       nullptr, nullptr, 0x80000012u, Member<&OCC_entity_occurrence::m_prototype>(), kAttTransient,
       TypeWord(kTypeTag), kRefWordReference},
      {&OCC_entity_occurrence::ThisClassId, &OCC_entity_occurrence::m_partOccurrenceAttId,
       "m_partOccurrence", nullptr, "OCC_part_occurrence", 0x80000013u,
       Member<&OCC_entity_occurrence::m_partOccurrence>(), 0x0, TypeWord(kTypeTag),
       kRefWordReference},
      {&OCC_entity_occurrence::ThisClassId, &OCC_entity_occurrence::m_prototypeIndexAttId,
       "m_prototypeIndex", nullptr, nullptr, 0x80000016u,
       Member<&OCC_entity_occurrence::m_prototypeIndex>(), 0x0, TypeWord(kTypeInteger), 0},
  };
  static const auto partOcc = std::make_unique<ClassRegistrant>(
      "OCC_part_occurrence", 0, nullptr, &OCC_part_occurrence::ThisClassId, 0x80000001u, 0x0,
      nullptr, 6, kPartOccRows, "Vorn::CSO", "Vorn::PART", 0, nullptr, 1,
      &CreateCallbackFor<OCC_part_occurrence>, &SizeCallbackFor<OCC_part_occurrence>, nullptr, 0);
  static const auto entityOcc = std::make_unique<ClassRegistrant>(
      "OCC_entity_occurrence", 0, nullptr, &OCC_entity_occurrence::ThisClassId, 0x80000002u, 0x0,
      nullptr, 3, kEntityOccRows, "Vorn::CSO", "Vorn::PART", 0, nullptr, 1,
      &CreateCallbackFor<OCC_entity_occurrence>, &SizeCallbackFor<OCC_entity_occurrence>, nullptr,
      0);
  // Before the assembly is saved, each occurrence writes where its component and prototype are
  // found again; the section itself holds nothing.
  PartFile::RegisterSection(
      "occurrences",
      [](tag_t part)
      {
        refreshStoredPlaces(part);
        return std::vector<PartFile::SectionRow>{};
      },
      [](tag_t, const std::vector<PartFile::SectionRow>&) {});
}

// The comma expression runs the registration during static initialisation and leaves true as the
// value.
[[maybe_unused]] const bool kRegistered = (registerClasses(), true);

// The component of a part occurrence: after a load, the loaded part of the stored file name, or
// the file loaded partially now, through the reference set the occurrence shows. A component that
// cannot be loaded is not tried again.
tag_t componentOf(OCC_part_occurrence* occ)
{
  if (!occ)
    return NULL_TAG;
  // The field is returned as it stands when it is already resolved, and also when there is no file
  // name or an earlier load failed; in those two cases it is null.
  if (occ->m_component != NULL_TAG || occ->m_componentFile.empty() || occ->m_componentUnavailable)
    return occ->m_component;
  tag_t component = NULL_TAG;
  // The loop does not stop at a match, so the last loaded part with the file name is taken. A part
  // already in the session is preferred to loading the file again.
  for (tag_t part : PART_cycle_parts_in_world())
    if (PART_ask_filename_of_part(part) == occ->m_componentFile)
      component = part;
  if (component == NULL_TAG)
  {
    try
    {
      // The saver lives only inside the try block, so it is destroyed before the handler runs as
      // well as after a successful load.
      Part::Context::CoreContextStateSaver saver;
      PartFile::LoadOptions                options;
      options.partial      = true;
      options.referenceSet = occ->m_referenceSet;
      component            = PartFile::Load(occ->m_componentFile, options);
    }
    catch (const Error::Exception& e)
    {
      // The failure is noted and answered with null instead of being passed on, so one missing
      // component does not stop a query over the whole assembly.
      occ->m_componentUnavailable = true;
      ERROR_note("component %s of an occurrence cannot be loaded: %s", occ->m_componentFile.c_str(),
                 e.message().c_str());
      return NULL_TAG;
    }
  }
  SetReferencedObject(occ, OCC_part_occurrence::m_componentAttId, component);
  return component;
}

// The prototype of an entity occurrence, found again by its place among the component's objects.
tag_t prototypeOf(OCC_entity_occurrence* occ)
{
  // A resolved occurrence returns its link at once. A null occurrence and a negative index both
  // end here with no search.
  if (!occ || occ->m_prototype != NULL_TAG || occ->m_prototypeIndex < 0)
    return occ ? occ->m_prototype : NULL_TAG;
  const tag_t component = componentOf(as<OCC_part_occurrence>(occ->m_partOccurrence));
  if (component == NULL_TAG)
    return NULL_TAG;
  const std::vector<tag_t> objects = PART_cycle_objects(component);
  // The component may hold fewer objects than when the index was written: index 7 in a list of 5
  // gives null. Negative values were excluded above, so the cast cannot wrap.
  if (static_cast<std::size_t>(occ->m_prototypeIndex) >= objects.size())
    return NULL_TAG;
  // The link is set through the object model because OCC_find_occurrence looks for occurrences
  // among the referrers of the prototype.
  SetReferencedObject(occ, OCC_entity_occurrence::m_prototypeAttId,
                      objects[static_cast<std::size_t>(occ->m_prototypeIndex)]);
  return occ->m_prototype;
}

// New objects go into the work part, so the wanted part is made the work part for the creation.
// The saver ends with the function, also when CreateObject throws.
Object* createIn(tag_t part, int classId)
{
  Part::Context::CoreContextStateSaver saver;
  Part::Context::SetWorkPart(part);
  return ObjectFactory::CreateObject(classId, 1, nullptr);
}

// The prototype's own object; asked through the object model so that an entity whose object is
// made on first need (a kernel face) answers too.
const RM_entity* prototypeEntity(tag_t prototype)
{
  return prototype != NULL_TAG ? dynamic_cast<const RM_entity*>(OM_ask_object_of_tag(prototype))
                               : nullptr;
}

// The first nine values are the rotation, row by row, and the last three the translation. Row 1,
// column 2 is a[5], and the z translation is a[11]. createPartOccurrence writes the same layout.
OCC_transform_t fromArray(const std::array<double, 12>& a)
{
  OCC_transform_t t;
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      t.rotation[r][c] = a[static_cast<std::size_t>(3 * r + c)];
    t.translation[r] = a[static_cast<std::size_t>(9 + r)];
  }
  return t;
}

// Points are mapped with translate set; directions without it, since moving a frame does not
// change where a direction points.
void apply(const OCC_transform_t& t, const double in[3], double out[3], bool translate)
{
  // The sums are collected in v before out is written, so in and out may be the same array.
  // Writing out[0] at once would spoil the input of the other two rows.
  double v[3];
  for (int r = 0; r < 3; ++r)
    v[r] = t.rotation[r][0] * in[0] + t.rotation[r][1] * in[1] + t.rotation[r][2] * in[2] +
           (translate ? t.translation[r] : 0.0);
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}

// Inverts the full matrix by cofactors instead of transposing it, so scaled transforms work too.
// With a scale of 2 and a translation of (4,0,0), the inverse has a scale of 0.5 and a translation
// of (-2,0,0): x = 1 maps to 6, and 6 maps back to 1.
OCC_transform_t inverse(const OCC_transform_t& t)
{
  const auto&  m   = t.rotation;
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // The bound rejects matrices that are singular or nearly so before the divisions below. Small
  // scales pass: a uniform scale of 0.001 has a determinant of 1e-9.
  if (std::fabs(det) < 1e-300)
    ERROR_RAISE(kErrorValueOutOfRange, "occurrence transform cannot be inverted");
  OCC_transform_t inv;
  inv.rotation[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv.rotation[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv.rotation[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv.rotation[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv.rotation[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv.rotation[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv.rotation[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv.rotation[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv.rotation[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  // The inverse translation is the negated translation turned by the inverse rotation, so the nine
  // entries above must be complete first.
  double minus[3]    = {-t.translation[0], -t.translation[1], -t.translation[2]};
  apply(inv, minus, inv.translation, false);
  return inv;
}
} // namespace

// The type is that of the prototype. The link is read as it stands, without prototypeOf, and an
// occurrence with no linked prototype answers 0.
int OCC_entity_occurrence::ask_entity_type() const
{
  const RM_entity* prototype = prototypeEntity(m_prototype);
  return prototype ? prototype->ask_entity_type() : 0;
}

int OCC_entity_occurrence::ask_entity_subtype() const
{
  const RM_entity* prototype = prototypeEntity(m_prototype);
  return prototype ? prototype->ask_entity_subtype() : 0;
}

// A change of the prototype link sets pass whatever the base class answered; for other attributes
// the base answer stands.
void OCC_entity_occurrence::notify_on_update(MethodicObject* object, const AttributeId& attribute,
                                             MethodicObject* other, const ChangedFlags& flags,
                                             bool* pass)
{
  CSO::notify_on_update(object, attribute, other, flags, pass);
  if (attribute == m_prototypeAttId && pass)
    *pass = true;
}

// An entity occurrence means nothing without both its prototype and its part occurrence, so losing
// either one deletes it. The action is set after the base call so that this choice is the one that
// stands.
void OCC_entity_occurrence::on_reference_deleted(MethodicObject*          object,
                                                 const AttributeId&       attribute,
                                                 MethodicObject*          deleted,
                                                 OM_deleted_ref_action_t* action)
{
  CSO::on_reference_deleted(object, attribute, deleted, action);
  if ((attribute == m_prototypeAttId || attribute == m_partOccurrenceAttId) && action)
    *action = OM_deleted_ref_delete_referrer;
}

namespace
{
// The result applies inner first and outer second. If outer turns 90 degrees about z and moves by
// (10,0,0), an inner translation of (5,0,0) turns to (0,5,0) and ends as (10,5,0).
OCC_transform_t compose(const OCC_transform_t& outer, const OCC_transform_t& inner)
{
  OCC_transform_t t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      t.rotation[r][c] = outer.rotation[r][0] * inner.rotation[0][c] +
                         outer.rotation[r][1] * inner.rotation[1][c] +
                         outer.rotation[r][2] * inner.rotation[2][c];
  apply(outer, inner.translation, t.translation, true);
  return t;
}

tag_t createPartOccurrence(tag_t assembly, tag_t component, const OCC_transform_t& transform,
                           OCC_part_occurrence* parent, OCC_part_occurrence* source, int depth);
} // namespace

// A placement made here is top level: it has no parent and no source to copy a name or reference
// set from, and the depth count starts at 0.
tag_t OCC_create_part_occurrence(tag_t assembly, tag_t component, const OCC_transform_t& transform)
{
  return createPartOccurrence(assembly, component, transform, nullptr, nullptr, 0);
}

namespace
{
// Makes one occurrence in the assembly, then calls itself for what the component contains. Parent
// is the new occurrence one level up, and source is the occurrence inside the component that is
// being repeated.
tag_t createPartOccurrence(tag_t assembly, tag_t component, const OCC_transform_t& transform,
                           OCC_part_occurrence* parent, OCC_part_occurrence* source, int depth)
{
  if (!as<PART_part>(assembly) || !as<PART_part>(component))
    ERROR_RAISE(Part::kErrorNotAPart, "an occurrence needs an assembly part and a component part");
  // A part placed inside itself, directly or through its components, would never end.
  if (component == assembly || depth > 64)
    ERROR_RAISE(Part::kErrorNotAPart, "a part cannot be placed inside itself");
  auto* occ =
      static_cast<OCC_part_occurrence*>(createIn(assembly, OCC_part_occurrence::ThisClassId));
  if (parent)
    SetReferencedObject(occ, OCC_part_occurrence::m_parentOccurrenceAttId, parent);
  if (source)
  {
    // The copy remembers the occurrence it repeats and takes over its name and reference set,
    // which componentOf later uses if it has to load the file.
    occ->m_sourceInstance = source->Tag();
    UserObjectName::Set(occ, UserObjectName::Get(source));
    SetAttributeValue(occ, OCC_part_occurrence::m_referenceSetAttId,
                      Value{{Scalar(source->m_referenceSet)}});
  }
  SetReferencedObject(occ, OCC_part_occurrence::m_componentAttId, component);
  SetAttributeValue(occ, OCC_part_occurrence::m_componentFileAttId,
                    Value{{Scalar(PART_ask_filename_of_part(component))}});
  std::array<double, 12> a{};
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      a[static_cast<std::size_t>(3 * r + c)] = transform.rotation[r][c];
    a[static_cast<std::size_t>(9 + r)] = transform.translation[r];
  }
  SetAttributeValue(occ, OCC_part_occurrence::m_transformAttId,
                    [&]
                    {
                      Value v;
                      for (double d : a)
                        v.items.emplace_back(d);
                      return v;
                    }());
  // The new occurrences go into the assembly, which is not the component, so the recursion adds
  // nothing to the list being walked.
  for (tag_t t : PART_cycle_objects(component, OCC_part_occurrence::ThisClassId))
  {
    auto* instance = as<OCC_part_occurrence>(t);
    // Occurrences with a parent are themselves copies from a deeper level. If a box holds a hinge
    // and the hinge holds a pin, the box also has a pin below its hinge; only the hinge is taken
    // here, and the recursion into the hinge part brings the pin. Taking both would place the pin
    // twice.
    if (!instance || instance->m_parentOccurrence != NULL_TAG)
      continue;
    const tag_t placed = componentOf(instance);
    // The instance's transform leads into the component and the given one from there into the
    // assembly, so the given one is the outer. The stored result is thus relative to the assembly
    // at every depth. An instance whose component cannot be loaded is left out.
    if (placed != NULL_TAG)
      createPartOccurrence(assembly, placed, compose(transform, fromArray(instance->m_transform)),
                           occ, instance, depth + 1);
  }
  return occ->Tag();
}
} // namespace

// Returns the existing occurrence of the pair or makes one, so asking twice gives the same tag. A
// prototype that is not in the component of the part occurrence gives null.
tag_t OCC_find_occurrence(tag_t partOccurrence, tag_t prototype)
{
  auto* partOcc = as<OCC_part_occurrence>(partOccurrence);
  // Asked through the object model: an entity whose object is made on first need (a kernel face)
  // has no part until then.
  Object* proto = partOcc && prototype != NULL_TAG ? OM_ask_object_of_tag(prototype) : nullptr;
  if (!proto || PART_ask_part_of_object(prototype) != componentOf(partOcc))
    return NULL_TAG;
  // Occurrences loaded with the assembly find their prototypes again first.
  for (tag_t t : PART_cycle_objects(PART_ask_part_of_object(partOccurrence),
                                    OCC_entity_occurrence::ThisClassId))
    if (auto* occ = as<OCC_entity_occurrence>(t); occ->m_partOccurrence == partOccurrence)
      prototypeOf(occ);
  // The attribute is compared too, because an object may be referred to through another link than
  // the prototype.
  for (const Referrer& r : OM_ask_referencing_objects(proto))
    if (auto* occ = dynamic_cast<OCC_entity_occurrence*>(r.object))
      if (occ->m_partOccurrence == partOccurrence &&
          r.attribute == OCC_entity_occurrence::m_prototypeAttId)
        return occ->Tag();
  // The occurrence is made in the part that holds the part occurrence, not in the part of the
  // prototype.
  auto* occ = static_cast<OCC_entity_occurrence*>(
      createIn(PART_ask_part_of_object(partOccurrence), OCC_entity_occurrence::ThisClassId));
  SetReferencedObject(occ, OCC_entity_occurrence::m_prototypeAttId, prototype);
  SetReferencedObject(occ, OCC_entity_occurrence::m_partOccurrenceAttId, partOccurrence);
  return occ->Tag();
}

namespace
{
// Light-weight occurrences live in a tag range of their own, above every object and foreign tag
// the session hands out, so that no object is ever found under them.
constexpr tag_t kFirstLwoTag = 0x7F000000u;

struct Lwo
{
  tag_t partOccurrence = NULL_TAG, prototype = NULL_TAG;
};

// The map is allocated once and not deleted, so it stays usable while other statics are being
// destroyed.
std::map<tag_t, Lwo>& lwos()
{
  static auto* m = new std::map<tag_t, Lwo>();
  return *m;
}

// The pointer stays valid while entries are added, because a std::map does not move its elements.
const Lwo* lwoOf(tag_t tag)
{
  if (tag < kFirstLwoTag)
    return nullptr;
  const auto it = lwos().find(tag);
  return it == lwos().end() ? nullptr : &it->second;
}

// The real occurrence of the pair when one exists; made only when make is set.
tag_t realOccurrence(tag_t partOccurrence, tag_t prototype, bool make)
{
  Object* proto = prototype != NULL_TAG ? OM_ask_object_of_tag(prototype) : nullptr;
  if (!proto)
    return NULL_TAG;
  // A pure query must not create anything, so it repeats the search of OCC_find_occurrence without
  // the final creation.
  if (!make)
  {
    // Occurrences loaded with the assembly find their prototypes again first, or a stored real
    // occurrence would be taken for a missing one.
    for (tag_t t : PART_cycle_objects(PART_ask_part_of_object(partOccurrence),
                                      OCC_entity_occurrence::ThisClassId))
      if (auto* occ = as<OCC_entity_occurrence>(t);
          occ->m_partOccurrence == partOccurrence && occ->m_prototype == NULL_TAG)
        prototypeOf(occ);
    for (const Referrer& r : OM_ask_referencing_objects(proto))
      if (auto* occ = dynamic_cast<OCC_entity_occurrence*>(r.object))
        if (occ->m_partOccurrence == partOccurrence &&
            r.attribute == OCC_entity_occurrence::m_prototypeAttId)
          return occ->Tag();
    return NULL_TAG;
  }
  return OCC_find_occurrence(partOccurrence, prototype);
}
} // namespace

// Tries a real occurrence first, then a light-weight tag already given to the pair, and only then
// hands out a new tag.
tag_t OCC_find_lwo(tag_t partOccurrence, tag_t prototype)
{
  auto*   partOcc = as<OCC_part_occurrence>(partOccurrence);
  Object* proto   = partOcc && prototype != NULL_TAG ? OM_ask_object_of_tag(prototype) : nullptr;
  if (!proto || PART_ask_part_of_object(prototype) != componentOf(partOcc))
    return NULL_TAG;
  // The real occurrence takes precedence, so a pair that was promoted or stored is no longer
  // answered with a light-weight tag here.
  if (const tag_t real = realOccurrence(partOccurrence, prototype, false))
    return real;
  for (const auto& [tag, lwo] : lwos())
    if (lwo.partOccurrence == partOccurrence && lwo.prototype == prototype)
      return tag;
  // The map is ordered by tag, so its last key is the highest one in use: the first pair gets
  // 0x7F000000 and the second 0x7F000001.
  const tag_t tag = lwos().empty() ? kFirstLwoTag : static_cast<tag_t>(lwos().rbegin()->first + 1);
  lwos()[tag]     = Lwo{partOccurrence, prototype};
  return tag;
}

bool OCC_is_lwo(tag_t entity)
{
  return lwoOf(entity) != nullptr;
}

// Tags that are not light-weight come back unchanged. The map entry is kept after promotion, so
// the old tag still leads to the same pair.
tag_t OCC_promote_lwo(tag_t entity)
{
  const Lwo* lwo = lwoOf(entity);
  return lwo ? realOccurrence(lwo->partOccurrence, lwo->prototype, true) : entity;
}

// A light-weight source is made real on the way. The prototype is then sought under the target,
// which gives null unless the target places the part the prototype is in.
tag_t OCC_remap_occurrence(tag_t occurrence, tag_t targetPartOccurrence)
{
  const tag_t real = OCC_promote_lwo(occurrence);
  if (!as<OCC_entity_occurrence>(real))
    return NULL_TAG;
  return OCC_find_occurrence(targetPartOccurrence, OCC_ask_prototype_of_occ(real));
}

bool OCC_is_occurrence(tag_t entity)
{
  return as<OCC_entity_occurrence>(entity) || as<OCC_part_occurrence>(entity) || OCC_is_lwo(entity);
}

// Creates nothing: a light-weight tag without a real occurrence gives null. Another tag is
// returned if it has an object, whether or not that object is an occurrence.
tag_t OCC_ask_real_occurrence(tag_t entity)
{
  if (const Lwo* lwo = lwoOf(entity))
    return realOccurrence(lwo->partOccurrence, lwo->prototype, false);
  return entity != NULL_TAG && OM_ask_object_of_tag(entity) ? entity : NULL_TAG;
}

// For a part occurrence the prototype is the component part. Both stored kinds are resolved here,
// which can load the component file.
tag_t OCC_ask_prototype_of_occ(tag_t occurrence)
{
  if (const Lwo* lwo = lwoOf(occurrence))
    return lwo->prototype;
  if (auto* e = as<OCC_entity_occurrence>(occurrence))
    return prototypeOf(e);
  if (auto* p = as<OCC_part_occurrence>(occurrence))
    return componentOf(p);
  return NULL_TAG;
}

tag_t OCC_ask_part_occurrence(tag_t occurrence)
{
  if (const Lwo* lwo = lwoOf(occurrence))
    return lwo->partOccurrence;
  if (auto* e = as<OCC_entity_occurrence>(occurrence))
    return e->m_partOccurrence;
  return as<OCC_part_occurrence>(occurrence) ? occurrence : NULL_TAG;
}

// Nested occurrences are included, since createPartOccurrence makes every level in the assembly
// itself.
std::vector<tag_t> OCC_ask_part_occs_of_part(tag_t assembly)
{
  return PART_cycle_objects(assembly, OCC_part_occurrence::ThisClassId);
}

tag_t OCC_ask_root_of_occ_part(tag_t part)
{
  return as<PART_part>(part) ? part : NULL_TAG;
}

// Sets the flag of this one occurrence; those nested below it are not touched. A tag of another
// kind is ignored.
void OCC_set_part_occ_suppressed(tag_t partOccurrence, bool suppressed)
{
  if (auto* p = as<OCC_part_occurrence>(partOccurrence))
    SetAttributeValue(p, OCC_part_occurrence::m_suppressedAttId, Value{{Scalar(suppressed)}});
}

bool OCC_is_part_occ_suppressed(tag_t partOccurrence)
{
  const auto* p = as<OCC_part_occurrence>(partOccurrence);
  return p && p->m_suppressed;
}

// Accepts a part occurrence, an entity occurrence or a light-weight tag. No parents are walked,
// because nested occurrences already store their transform relative to the assembly. Anything else
// gives a default transform.
OCC_transform_t OCC_ask_transform_of_occurrence(tag_t occurrence)
{
  auto* p = as<OCC_part_occurrence>(TAG_ask_pointer_of_tag(OCC_ask_part_occurrence(occurrence))
                                        ? OCC_ask_part_occurrence(occurrence)
                                        : NULL_TAG);
  return p ? fromArray(p->m_transform) : OCC_transform_t();
}

namespace
{
struct CopyIntoOccurrence
{
  tag_t partOccurrence;
};

// Called for the parents of a smart object being copied. It finds or makes the parent's
// occurrence, and returns false with a null match when the parent is not in the component.
bool mapParentToOccurrence(tag_t parent, void* clientData, tag_t* match)
{
  const auto* context = static_cast<const CopyIntoOccurrence*>(clientData);
  *match              = OCC_find_occurrence(context->partOccurrence, parent);
  return *match != NULL_TAG;
}

// The point takes the translation and the directions do not. All three are read before the first
// write, so setting the point cannot influence the directions.
void moveXform(tag_t xform, const OCC_transform_t& t)
{
  const Math::Point3  point = XFORM_ask_point(xform);
  const Math::Vector3 x = XFORM_ask_x_direction(xform), y = XFORM_ask_y_direction(xform);
  double              p[3], dx[3], dy[3];
  apply(t, point.Data(), p, true);
  apply(t, x.Data(), dx, false);
  apply(t, y.Data(), dy, false);
  XFORM_set_point(xform, Math::Point3(p));
  XFORM_set_xy_directions(xform, Math::Vector3(dx), Math::Vector3(dy));
}
} // namespace

tag_t PARAM_copy_smart_object(tag_t so, tag_t partOccurrence)
{
  if (!as<OCC_part_occurrence>(partOccurrence) || !as<SmartObject>(so))
    return NULL_TAG;
  const OCC_transform_t                transform = OCC_ask_transform_of_occurrence(partOccurrence);
  Part::Context::CoreContextStateSaver saver;
  // The copy is to be made in the assembly, so the part of the occurrence is the work part while
  // the copying runs.
  Part::Context::SetWorkPart(PART_ask_part_of_object(partOccurrence));
  CopyIntoOccurrence context{partOccurrence};
  const tag_t        copy = PARAM_copy_smart_object_with_cb(so, &mapParentToOccurrence, &context);
  try
  {
    // A coordinate system is moved through the xform in its parameters, and a bare xform directly.
    // Other kinds of smart object are left as the copy made them.
    if (auto* csys = as<CSYSTEM>(copy))
    {
      auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
      if (parms && parms->GetXform() != NULL_TAG)
      {
        moveXform(parms->GetXform(), transform);
        csys->SetParms(parms);
      }
    }
    else if (as<XFORM>(copy))
      moveXform(copy, transform);
  }
  catch (...)
  {
    // A copy that could not be moved is deleted before the error is passed on, so none is left at
    // the component's own position.
    if (Object* made = TAG_ask_pointer_of_tag(copy))
      OM_delete_object(made);
    throw;
  }
  return copy;
}

void OCC_transform_point(tag_t occurrence, const double in[3], double out[3])
{
  apply(OCC_ask_transform_of_occurrence(occurrence), in, out, true);
}

// The inverse is computed anew at each call, and a transform that cannot be inverted raises an
// error.
void OCC_untransform_point(tag_t occurrence, const double in[3], double out[3])
{
  apply(inverse(OCC_ask_transform_of_occurrence(occurrence)), in, out, true);
}

// The length is not restored to 1: under a scale of 2, (1,0,0) becomes (2,0,0).
void OCC_transform_direction(tag_t occurrence, const double in[3], double out[3])
{
  apply(OCC_ask_transform_of_occurrence(occurrence), in, out, false);
}

void OCC_untransform_direction(tag_t occurrence, const double in[3], double out[3])
{
  apply(inverse(OCC_ask_transform_of_occurrence(occurrence)), in, out, false);
}

// The in-place forms copy their input first, because the result is written over the same array.
void OCC_untrans_part_occ_point(tag_t partOccurrence, double point[3])
{
  const double in[3] = {point[0], point[1], point[2]};
  OCC_untransform_point(partOccurrence, in, point);
}

void OCC_untrans_part_occ_direct(tag_t partOccurrence, double direction[3])
{
  const double in[3] = {direction[0], direction[1], direction[2]};
  OCC_untransform_direction(partOccurrence, in, direction);
}

void OCC_transform_part_occ_point(tag_t partOccurrence, double point[3])
{
  const double in[3] = {point[0], point[1], point[2]};
  OCC_transform_point(partOccurrence, in, point);
}

void OCC_transform_part_occ_direct(tag_t partOccurrence, double direction[3])
{
  const double in[3] = {direction[0], direction[1], direction[2]};
  OCC_transform_direction(partOccurrence, in, direction);
}
