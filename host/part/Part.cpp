/*
 * Keeps the part objects of the session and the tags of its work and root part, and answers for a
 * part's units, its objects and their entity states. Functions that need a part turn the tag into
 * the object through partOrRaise, while the state tests answer for any tag. The context is one
 * static shared by creation, the getters and setters and the scope saver; its getters check that a
 * stored tag still names an object. The work part and the store's creationPart are set together,
 * which is what sends new objects into the work part.
 */
#include "part/Part.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Store.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/SleepState.h"
#include "sys/Error.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         PART_part::ThisClassId = 0;
AttributeId PART_part::m_unitsAttId, PART_part::m_fileNameAttId, PART_part::m_loadStateAttId,
    PART_part::m_conversionDoneAttId;

// Builds the part in memory the caller has already allocated; null memory gives null instead of a
// constructor call.
Object* PART_part::CreatePartCallback(void* memory, int, void*)
{
  return memory ? new (memory) PART_part() : nullptr;
}

namespace
{
struct PartContext
{
  tag_t work = NULL_TAG;
  tag_t root = NULL_TAG;
};

PartContext& context()
{
  // Made on first use, so it exists whichever static initialiser asks for it first.
  static PartContext c;
  return c;
}

void resetContext()
{
  context() = PartContext();
}

PART_part* partOrRaise(tag_t part)
{
  auto* p = dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part));
  if (!p)
    ERROR_RAISE(Part::kErrorNotAPart, "tag %u is not a part", part);
  return p;
}

[[maybe_unused]] const bool kRegistered = (Part::RegisterPartClasses(), true);
} // namespace

void Part::RegisterPartClasses()
{
  // Only m_units is a stored row. The other three are marked transient, and the part file writer
  // skips transient rows and the reader refuses them; a load sets these members itself.
  static const AttributeDescription kRows[] = {
      {&PART_part::ThisClassId, &PART_part::m_unitsAttId, "m_units", nullptr, nullptr, 2,
       Member<&PART_part::m_units>(), 0x0, TypeWord(kTypeInteger), 0},
      {&PART_part::ThisClassId, &PART_part::m_fileNameAttId, "m_fileName", nullptr, nullptr,
       0x80000000u, Member<&PART_part::m_fileName>(), kAttTransient | kAttVariableStorage,
       TypeWord(kTypeText), 0},
      {&PART_part::ThisClassId, &PART_part::m_loadStateAttId, "m_loadState", nullptr, nullptr,
       0x80000001u, Member<&PART_part::m_loadState>(), kAttTransient, TypeWord(kTypeInteger), 0},
      {&PART_part::ThisClassId, &PART_part::m_conversionDoneAttId, "m_conversionDone", nullptr,
       nullptr, 0x80000002u, Member<&PART_part::m_conversionDone>(), kAttTransient,
       TypeWord(kTypeLogical), 0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      "PART_part", 0, nullptr, &PART_part::ThisClassId, 1, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "Vorn::CSO", "Vorn::PART", 0, nullptr, 1,
      &PART_part::CreatePartCallback, &SizeCallbackFor<PART_part>, nullptr, 0x3A0F11C2u);
  AddSessionResetHook(&resetContext);
}

tag_t PART_create_part(const char* name, PART_units_t units)
{
  // Registration has to come first, because ThisClassId is only filled in by it.
  Part::RegisterPartClasses();
  auto* part =
      static_cast<PART_part*>(ObjectFactory::CreateObject(PART_part::ThisClassId, 1, nullptr));
  // The part is its own part, so PART_ask_part_of_object answers it for itself and a save finds it
  // among its own objects.
  ObjectAccess::Part(*part) = part->Tag();
  part->m_units             = units;
  part->SetName(name ? name : "");
  // A tag whose object is gone counts as no work part, so the new part takes its place.
  // SetWorkPart is used because it also moves creationPart; the root part has no such companion
  // and is assigned directly.
  if (context().work == NULL_TAG || !TAG_ask_pointer_of_tag(context().work))
    Part::Context::SetWorkPart(part->Tag());
  if (context().root == NULL_TAG || !TAG_ask_pointer_of_tag(context().root))
    context().root = part->Tag();
  return part->Tag();
}

int PART_ask_units(tag_t part)
{
  return partOrRaise(part)->m_units;
}

void PART_set_units(tag_t part, PART_units_t units)
{
  PART_part* p = partOrRaise(part);
  // Logged before the write, while the object still holds its old units.
  OM__log(p);
  p->m_units = units;
}

double PART_ask_part_to_kernel_scale(tag_t part)
{
  // Metres per part unit: 2 inches become 2 * 0.0254 = 0.0508 m, 2 mm become 0.002 m. Anything but
  // PART_inches counts as millimetres.
  return PART_ask_units(part) == PART_inches ? 0.0254 : 0.001;
}

void PART_ask_ov_scale_factors(tag_t object, double* kernelToPart, double* partToKernel)
{
  tag_t part = PART_ask_part_of_object(object);
  // An object without a part takes the work part's units, and without a work part millimetres:
  // partToKernel 0.001 and kernelToPart 1 / 0.001 = 1000. Either output pointer may be null.
  if (part == NULL_TAG)
    part = CONTEXT_ask_work_part();
  const double toKernel = part == NULL_TAG ? 0.001 : PART_ask_part_to_kernel_scale(part);
  if (kernelToPart)
    *kernelToPart = 1.0 / toKernel;
  if (partToKernel)
    *partToKernel = toKernel;
}

tag_t PART_ask_part_of_object_p(const Object* object)
{
  if (!object)
    return NULL_TAG;
  // The cast is needed only because the accessor takes a non-const reference; nothing is written.
  const tag_t part = ObjectAccess::Part(const_cast<Object&>(*object));
  return dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)) ? part : NULL_TAG;
}

tag_t PART_ask_part_of_object(tag_t object)
{
  // A kernel face or body belongs to its body's part whether or not its object was needed before.
  return PART_ask_part_of_object_p(OM_ask_object_of_tag(object));
}

std::vector<tag_t> PART_cycle_parts_in_world()
{
  std::vector<tag_t> out;
  for (tag_t t : AllObjects())
    if (dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(t)))
      out.push_back(t);
  return out;
}

std::string PART_ask_filename_of_part(tag_t part)
{
  return partOrRaise(part)->m_fileName;
}

bool PART_is_fully_loaded(const char* fileName)
{
  for (tag_t t : PART_cycle_parts_in_world())
  {
    auto* p = static_cast<PART_part*>(TAG_ask_pointer_of_tag(t));
    // The first part with this file name decides. A partially loaded part (load state 1), an
    // unknown name and a null name all answer false.
    if (fileName && p->m_fileName == fileName)
      return p->IsFullyLoaded();
  }
  return false;
}

bool PART_is_all_conversion_done(tag_t part)
{
  return partOrRaise(part)->m_conversionDone;
}

int PART_ask_release_number_p(tag_t part)
{
  return partOrRaise(part)->m_releaseNumber;
}

std::vector<tag_t> PART_cycle_objects(tag_t part, int classId, int entityType)
{
  std::vector<tag_t> out;
  for (tag_t t : AllObjects())
  {
    Object* o = TAG_ask_pointer_of_tag(t);
    // The part is its own part, so it has to be left out by its tag.
    if (t == part || ObjectAccess::Part(*o) != part)
      continue;
    if (classId != 0 && !o->IsKindOf(classId))
      continue;
    // Zero is a type to filter by; only negative values switch the filter off. With a filter,
    // objects that are no RM_entity never match.
    if (entityType >= 0)
    {
      auto* e = dynamic_cast<RM_entity*>(o);
      if (!e || e->ask_entity_type() != entityType)
        continue;
    }
    out.push_back(t);
  }
  return out;
}

PART_entity_state_t PART_ask_entity_state(tag_t entity)
{
  Object* o = TAG_ask_pointer_of_tag(entity);
  return o ? static_cast<PART_entity_state_t>(ObjectAccess::State(*o)) : PART_state_condemned;
}

bool RM_ask_condemned_state(tag_t entity)
{
  return PART_ask_entity_state(entity) == PART_state_condemned ||
         UPDATE_is_entity_logged_to_delete(entity);
}

int RM_ask_sleep_state(tag_t entity)
{
  return TAG_ask_pointer_of_tag(entity) && PART_ask_entity_state(entity) == PART_state_asleep ? 1
                                                                                              : 0;
}

bool RM_ask_got_dumb_state(tag_t entity)
{
  return TAG_ask_pointer_of_tag(entity) && PART_ask_entity_state(entity) == PART_state_got_dumb;
}

bool RM_ask_out_of_date_state(tag_t entity)
{
  return TAG_ask_pointer_of_tag(entity) && PART_ask_entity_state(entity) == PART_state_out_of_date;
}

void PART_set_entity_state(tag_t entity, PART_entity_state_t state)
{
  Object* o = TAG_ask_pointer_of_tag(entity);
  if (!o)
    ERROR_RAISE(kErrorUnknownTag, "tag %u names no object", entity);
  OM__log(o);
  ObjectAccess::State(*o) = state;
}

tag_t CONTEXT_ask_work_part()
{
  return Part::Context::GetCoreWorkPartTag();
}
tag_t CONTEXT_ask_root_part()
{
  return Part::Context::GetCoreRootPartTag();
}

namespace Vorn::Part
{
tag_t GetPartTagOfObject(const Object* object)
{
  return PART_ask_part_of_object_p(object);
}

PART_part* GetPartOfObject(tag_t object)
{
  // Null when the object belongs to no part.
  return dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(PART_ask_part_of_object(object)));
}

PART_part* Context::GetCoreWorkPart()
{
  return dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(GetCoreWorkPartTag()));
}

tag_t Context::GetCoreWorkPartTag()
{
  return TAG_ask_pointer_of_tag(context().work) ? context().work : NULL_TAG;
}

tag_t Context::GetCoreRootPartTag()
{
  return TAG_ask_pointer_of_tag(context().root) ? context().root : NULL_TAG;
}

tag_t Context::GetCoreWorkOccTag()
{
  return NULL_TAG;
}

void Context::SetWorkPart(tag_t part)
{
  // Called for its check alone, before anything changes, so a bad tag leaves the context as it
  // was.
  if (part != NULL_TAG)
    partOrRaise(part);
  context().work            = part;
  Store::Get().creationPart = part;
}

void Context::SetRootPart(tag_t part)
{
  if (part != NULL_TAG)
    partOrRaise(part);
  context().root = part;
}

Context::CoreContextStateSaver::CoreContextStateSaver()
    : m_work(context().work), m_root(context().root)
{
}

Context::CoreContextStateSaver::~CoreContextStateSaver()
{
  RestoreContext();
}

void Context::CoreContextStateSaver::SetRootPart(tag_t part)
{
  if (part == NULL_TAG)
    return;
  partOrRaise(part);
  Context::SetRootPart(part);
  Context::SetWorkPart(part);
}

void Context::CoreContextStateSaver::RestoreContext()
{
  // Written directly, not through SetWorkPart, which raises for a tag that no longer names a part:
  // this also runs in the destructor, where a raise would end the program. If the saved work part
  // was deleted meanwhile, creationPart becomes NULL_TAG.
  context().work            = m_work;
  context().root            = m_root;
  Store::Get().creationPart = TAG_ask_pointer_of_tag(m_work) ? m_work : NULL_TAG;
}
} // namespace Vorn::Part
