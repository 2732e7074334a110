/*
 * Registers the PMI classes with the object model when the program starts, then builds and queries
 * their objects. Links are stored upward: a display instance refers to its PMI object, and that to
 * its smart model, so the downward queries walk the referrers of the object asked about. Groups
 * keep the entities they annotate as plain tags, so finding the groups of an entity means
 * searching the parts. Builders raise on a wrong smart model or PMI object tag before creating
 * anything, whereas queries answer an empty list, false, NULL_TAG or -1.
 */
#include "part/Pmi.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         SMRT_MODEL::ThisClassId           = 0;
int         PMI_object::ThisClassId           = 0;
int         PMI_display_instance::ThisClassId = 0;
int         PMIAOG_group::ThisClassId         = 0;
int         SMSP_PD::ThisClassId              = 0;
int         Annot::BaseDimension::ThisClassId = 0;
// These ids must stay defined above kRegistered: initialisers in one source file run in order of
// definition, so an id initialised after registration could lose what registration stored in it.
AttributeId SMSP_PD::m_objectsAttId;
AttributeId SMRT_MODEL::m_gdtFeatureAttId, SMRT_MODEL::m_subFeaturesAttId;
AttributeId PMI_object::m_smartModelAttId;
AttributeId PMI_display_instance::m_pmiObjectAttId, PMI_display_instance::m_pmiTypeAttId;
AttributeId PMIAOG_group::m_associatedAttId, PMIAOG_group::m_pmiObjectsAttId;

namespace
{
constexpr const char* kSchema = "Vorn::PMI";

// The registrant gets the addresses of T's class id and of the create and size callbacks made for
// T. The caller owns the result and must keep it; registerClasses holds each one in a static.
template <class T>
std::unique_ptr<ClassRegistrant> registrant(std::uint32_t number, int rowCount,
                                            const AttributeDescription* rows,
                                            const char*                 parent = "RM_entity")
{
  return std::make_unique<ClassRegistrant>(T::kClassName, 0, nullptr, &T::ThisClassId, number, 0,
                                           nullptr, rowCount, rows, parent, kSchema, 0, nullptr, 1,
                                           &CreateCallbackFor<T>, &SizeCallbackFor<T>, nullptr, 0);
}

void registerClasses()
{
  constexpr auto kTagVla                         = TypeWord(kTypeTag, kDimensionVariable);
  using S                                        = SMRT_MODEL;
  // The number after the class name column runs on through all the tables, 1 to 8, with no value
  // used twice; a new row needs a fresh one.
  static const AttributeDescription kSmartRows[] = {
      {&S::ThisClassId, &S::m_gdtFeatureAttId, "m_gdtFeature", nullptr, nullptr, 1,
       Member<&S::m_gdtFeature>(), 0, TypeWord(kTypeLogical), 0},
      {&S::ThisClassId, &S::m_subFeaturesAttId, "m_subFeatures", nullptr, S::kClassName, 2,
       Member<&S::m_subFeatures>(), kAttVariableStorage, kTagVla, kRefWordReference},
  };
  static const AttributeDescription kObjectRows[] = {
      {&PMI_object::ThisClassId, &PMI_object::m_smartModelAttId, "m_smartModel", nullptr,
       S::kClassName, 3, Member<&PMI_object::m_smartModel>(), 0, TypeWord(kTypeTag),
       kRefWordReference},
  };
  using D                                          = PMI_display_instance;
  static const AttributeDescription kDisplayRows[] = {
      {&D::ThisClassId, &D::m_pmiObjectAttId, "m_pmiObject", nullptr, PMI_object::kClassName, 4,
       Member<&D::m_pmiObject>(), 0, TypeWord(kTypeTag), kRefWordReference},
      {&D::ThisClassId, &D::m_pmiTypeAttId, "m_pmiType", nullptr, nullptr, 5,
       Member<&D::m_pmiType>(), 0, TypeWord(kTypeInteger), 0},
  };
  using G                                        = PMIAOG_group;
  // m_associated names no class and has no reference word, unlike m_pmiObjects, because its tags
  // may belong to any kind of entity and are not kept as references.
  static const AttributeDescription kGroupRows[] = {
      {&G::ThisClassId, &G::m_associatedAttId, "m_associated", nullptr, nullptr, 6,
       Member<&G::m_associated>(), kAttVariableStorage, kTagVla, 0},
      {&G::ThisClassId, &G::m_pmiObjectsAttId, "m_pmiObjects", nullptr, PMI_object::kClassName, 7,
       Member<&G::m_pmiObjects>(), kAttVariableStorage, kTagVla, kRefWordReference},
  };
  static const AttributeDescription kProductDefinitionRows[] = {
      {&SMSP_PD::ThisClassId, &SMSP_PD::m_objectsAttId, "m_objects", nullptr, nullptr, 8,
       Member<&SMSP_PD::m_objects>(), kAttVariableStorage, kTagVla, 0},
  };
  // Parents are registered before their subclasses: SMRT_MODEL before SMSP_PD,
  // PMI_display_instance before BaseDimension. Being function statics, the registrants are made
  // once, even if the function runs again.
  static const auto smart   = registrant<S>(1, 2, kSmartRows);
  static const auto object  = registrant<PMI_object>(2, 1, kObjectRows);
  static const auto display = registrant<D>(3, 2, kDisplayRows);
  static const auto group   = registrant<G>(4, 2, kGroupRows);
  static const auto product = registrant<SMSP_PD>(5, 1, kProductDefinitionRows, S::kClassName);
  static const auto dimension =
      registrant<Annot::BaseDimension>(6, 0, nullptr, PMI_display_instance::kClassName);
}

[[maybe_unused]] const bool kRegistered = (registerClasses(), true);

// Null when the tag names no object or one of another class. Subclasses pass, so a product
// definition is accepted wherever a smart model is asked for.
template <class T> T* as(tag_t tag)
{
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// Callers use the result without a null check, so they rely on the raise leaving the function.
template <class T> T* need(tag_t tag, const char* what)
{
  T* t = as<T>(tag);
  if (!t)
    ERROR_RAISE(Attr::kErrorNoOwner, "tag %u names no %s", tag, what);
  return t;
}

// CreateObject takes no part argument, so the wanted part is made the work part first. The saver
// lives until the return and gives the caller its own context back; NULL_TAG leaves the current
// work part in force.
template <class T> T* createIn(tag_t part)
{
  Part::Context::CoreContextStateSaver saver;
  if (part != NULL_TAG)
    Part::Context::SetWorkPart(part);
  return static_cast<T*>(ObjectFactory::CreateObject(T::ThisClassId, 1, nullptr));
}

// Objects of class T whose reference attribute holds the target.
template <class T> std::vector<tag_t> referrersOf(tag_t target, const AttributeId& attribute)
{
  // Both tests are needed: a smart model is also referred to by models that have it as a
  // sub-feature, and a PMI object by its groups. A holder listed several times is answered once,
  // at its first place.
  std::vector<tag_t> out;
  if (Object* o = TAG_ask_pointer_of_tag(target))
    for (const Referrer& r : OM_ask_referencing_objects(o))
      if (dynamic_cast<T*>(r.object) && r.attribute == attribute &&
          std::find(out.begin(), out.end(), r.object->Tag()) == out.end())
        out.push_back(r.object->Tag());
  return out;
}
} // namespace

// Nothing can appear twice, since a display instance has one PMI object and a PMI object one smart
// model. With objects A (instances 1 and 2) and B (instance 3) the answer is 1, 2, 3.
std::vector<tag_t> SMRT_MODEL::AskDisplayInstances() const
{
  std::vector<tag_t> out;
  for (tag_t o : PMI_ask_smrt_model_pmi_objects(Tag()))
    for (tag_t d : PMI_ask_display_instances(o))
      out.push_back(d);
  return out;
}

tag_t PMI_create_smart_model(tag_t part, bool gdtFeature)
{
  auto* s         = createIn<SMRT_MODEL>(part);
  s->m_gdtFeature = gdtFeature;
  return s->Tag();
}

void PMI_add_subfeature(tag_t gdtFeature, tag_t subFeature)
{
  auto* s = need<SMRT_MODEL>(gdtFeature, "smart model");
  need<SMRT_MODEL>(subFeature, "smart model");
  // The current size as index means append: with two sub-features present, the new one goes to
  // index 2.
  TagVla::SetTwoWayTagValue(s, SMRT_MODEL::m_subFeaturesAttId,
                            static_cast<int>(s->m_subFeatures.size()), subFeature);
}

tag_t PMI_create_pmi_object(tag_t smartModel)
{
  auto* s = need<SMRT_MODEL>(smartModel, "smart model");
  // The new object goes into the smart model's part, whatever the work part is.
  auto* o = createIn<PMI_object>(PART_ask_part_of_object_p(s));
  // Set as a reference rather than by plain assignment, because PMI_ask_smrt_model_pmi_objects
  // finds the object through the smart model's referrers.
  SetReferencedObject(o, PMI_object::m_smartModelAttId, s);
  return o->Tag();
}

namespace
{
// Shared by plain display instances and dimensions: T decides only the class of the object made.
// The type code is stored as given, without a range check.
template <class T> tag_t createDisplay(tag_t pmiObject, int pmiType)
{
  auto* o      = need<PMI_object>(pmiObject, "PMI object");
  auto* d      = createIn<T>(PART_ask_part_of_object_p(o));
  d->m_pmiType = pmiType;
  SetReferencedObject(d, PMI_display_instance::m_pmiObjectAttId, o);
  return d->Tag();
}
} // namespace

tag_t PMI_create_display_instance(tag_t pmiObject, int pmiType)
{
  return createDisplay<PMI_display_instance>(pmiObject, pmiType);
}

tag_t PMI_create_dimension(tag_t pmiObject, int pmiType)
{
  return createDisplay<Annot::BaseDimension>(pmiObject, pmiType);
}

tag_t PMI_create_group(tag_t part, const std::vector<tag_t>& associatedObjects,
                       const std::vector<tag_t>& pmiObjects)
{
  // All PMI objects are checked before the group is created, so one bad tag leaves no half-filled
  // group behind. Associated tags are not checked.
  for (tag_t o : pmiObjects)
    need<PMI_object>(o, "PMI object");
  auto* g         = createIn<PMIAOG_group>(part);
  g->m_associated = associatedObjects;
  // A kernel face, edge or body gets its object now, so that the part file keeps it and binds it
  // to the same entity of the body read back (kernel/SolidEntity.h).
  for (tag_t o : associatedObjects)
    OM_ask_object_of_tag(o);
  // The size is read anew on each pass as the list grows, so three objects land at indices 0, 1
  // and 2, in the order given.
  for (tag_t o : pmiObjects)
    TagVla::SetTwoWayTagValue(g, PMIAOG_group::m_pmiObjectsAttId,
                              static_cast<int>(g->m_pmiObjects.size()), o);
  return g->Tag();
}

std::vector<tag_t> PMI_ask_groups_referencing_associated_object(tag_t entity)
{
  std::vector<tag_t> out;
  // A group read back may hold null for an entity that was gone by the save; without this test a
  // null tag would match such groups.
  if (entity == NULL_TAG)
    return out;
  // Associated tags are not references, so no referrer lookup can answer this. Every group of
  // every part is searched, and the cost grows with their number.
  for (tag_t part : PART_cycle_parts_in_world())
    for (tag_t t : PART_cycle_objects(part, PMIAOG_group::ThisClassId))
      if (const auto* g = as<PMIAOG_group>(t);
          g && std::find(g->m_associated.begin(), g->m_associated.end(), entity) !=
                   g->m_associated.end())
        out.push_back(t);
  return out;
}

bool PMIAOG_group_has_pmi_objects(tag_t group)
{
  const auto* g = as<PMIAOG_group>(group);
  return g && !g->m_pmiObjects.empty();
}

std::vector<tag_t> PMIAOG_group_ask_pmi_objects(tag_t group)
{
  const auto* g = as<PMIAOG_group>(group);
  return g ? g->m_pmiObjects : std::vector<tag_t>();
}

tag_t PMI_ask_pmi_smrt_model(tag_t pmiObject)
{
  const auto* o = as<PMI_object>(pmiObject);
  return o ? o->m_smartModel : NULL_TAG;
}

std::vector<tag_t> PMI_ask_smrt_model_pmi_objects(tag_t smartModel)
{
  return referrersOf<PMI_object>(smartModel, PMI_object::m_smartModelAttId);
}

std::vector<tag_t> PMI_ask_display_instances(tag_t pmiObject)
{
  return referrersOf<PMI_display_instance>(pmiObject, PMI_display_instance::m_pmiObjectAttId);
}

// -1 stands apart from 0, the type code a display instance has by default.
int PMI_ask_type(tag_t displayInstance)
{
  const auto* d = as<PMI_display_instance>(displayInstance);
  return d ? d->m_pmiType : -1;
}

bool PMICHK_GDT_is_feature(tag_t smartModel)
{
  const auto* s = as<SMRT_MODEL>(smartModel);
  return s && s->m_gdtFeature;
}

// The flag decides, not the list: a model created without gdtFeature answers an empty list even if
// PMI_add_subfeature gave it entries.
std::vector<tag_t> PMICHK_GDT_ask_subfeatures(tag_t smartModel)
{
  const auto* s = as<SMRT_MODEL>(smartModel);
  return s && s->m_gdtFeature ? s->m_subFeatures : std::vector<tag_t>();
}

std::vector<tag_t> Vorn::SMSP_PD::ask_objects() const
{
  return std::vector<tag_t>(m_objects.begin(), m_objects.end());
}

// The tags are stored unchecked, in order and with any duplicates. The smart model part keeps its
// defaults, so PMICHK_GDT_is_feature answers false for the result.
tag_t SMSP_create_pd(tag_t part, const std::vector<tag_t>& objects)
{
  auto* pd = createIn<SMSP_PD>(part);
  pd->m_objects.assign(objects.begin(), objects.end());
  return pd->Tag();
}
