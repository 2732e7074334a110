/*
 * Keeps objects in step with the parents that define them, and lists or copies a whole tree of
 * such parents. A parent's change arrives in notify_on_update, which calls the virtual Evaluate
 * and passes the change on; SO_update_called_from_replace evaluates at once and logs the change
 * itself. Copying goes into smart parents first and asks the callback for the others, noting each
 * finished copy so that a failure can be undone.
 */
#include "part/SmartObject.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/ObjectErrors.h"
#include "part/Xform.h"
#include "sys/Error.h"

#include <algorithm>

namespace Vorn
{
int             SmartObject::ThisClassId = 0;
OM::AttributeId SmartObject::m_parentsAttId, SmartObject::m_updateOptionAttId,
    SmartObject::m_internalAttId;

void CheckUpdateOption(int option)
{
  if (option < 0 || option > 2)
    ERROR_RAISE(PartObjects::kErrorBadUpdateOption,
                "smart-object update option %d is not 0, 1 or 2", option);
}

SmartObject* AskSmartObject(tag_t tag)
{
  auto* so = OM::TagToTypedPointer<SmartObject>(tag);
  if (!so)
    ERROR_RAISE(PartObjects::kErrorNotASmartObject, "tag %u names no smart object", tag);
  return so;
}

void SmartObject::SetParents(const std::vector<tag_t>& parents)
{
  OM::Value value;
  for (tag_t t : parents)
    value.items.emplace_back(t);
  OM::SetAttributeValue(this, m_parentsAttId, value);
}

void SmartObject::SetUpdateOption(int option)
{
  // Checked before logging, so a bad option raises with the object untouched.
  CheckUpdateOption(option);
  OM__log(this);
  m_updateOption = option;
}

void SmartObject::SetInternal(bool internal)
{
  OM__log(this);
  m_internal = internal;
}

void SmartObject::InitSmartObject(tag_t owner, int updateOption)
{
  init_object(owner);
  m_updateOption = updateOption;
}

void SmartObject::notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                   OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                   bool* pass)
{
  CSO::notify_on_update(object, attribute, other, flags, pass);
  // Options 1 and 2 take the same path here. With option 0 nothing is evaluated, and pass keeps
  // what the base class left in it.
  if (attribute == m_parentsAttId && m_updateOption > 0)
  {
    Evaluate();
    *pass = true;
  }
}

namespace
{
// out is both the result and the record of what was visited, so a shared parent is listed once and
// a cycle ends. With parents B and C, and D the parent of B, a deep walk gives B, D, C and a
// shallow one B, C.
void collectParents(const SmartObject* so, bool deep, std::vector<tag_t>& out, int depth)
{
  for (tag_t p : so->GetParents())
  {
    if (p == NULL_TAG || std::find(out.begin(), out.end(), p) != out.end())
      continue;
    out.push_back(p);
    if (deep && depth < 64)
      if (const auto* parent = OM::TagToTypedPointer<SmartObject>(p))
        collectParents(parent, deep, out, depth + 1);
  }
}

tag_t copyRecursive(const SmartObject* so, SO_copy_cb_t callback, void* clientData,
                    std::vector<tag_t>& made, int depth)
{
  // Past 64 levels the copy fails as a whole, which also ends a cycle of parents.
  if (depth > 64)
    return NULL_TAG;
  std::vector<tag_t> mapped;
  for (tag_t p : so->GetParents())
  {
    tag_t match = NULL_TAG;
    if (const auto* parent = OM::TagToTypedPointer<SmartObject>(p))
      match = copyRecursive(parent, callback, clientData, made, depth + 1);
    else if (!callback || !callback(p, clientData, &match))
      match = NULL_TAG;
    if (match == NULL_TAG)
      return NULL_TAG;
    mapped.push_back(match);
  }
  tag_t owner = NULL_TAG;
  for (tag_t m : mapped)
    if (TAG_ask_pointer_of_tag(m))
    {
      owner = m;
      break;
    }
  // Parents are copied before the object that uses them, so made runs from parents to children.
  const tag_t copy = so->CopyWithParents(mapped, owner);
  if (copy != NULL_TAG)
    made.push_back(copy);
  return copy;
}
} // namespace

namespace
{
// Must stay below the attribute ids: statics of one file are initialised in order, and
// registration hands out the addresses of those ids.
[[maybe_unused]] const bool kRegistered = (RegisterSmartObjectClasses(), true);
}

void RegisterSmartObjectClasses()
{
  RegisterSmartObjectBase();
  RegisterXformClass();
  RegisterCsystemClasses();
  RegisterDirrClass();
}

void RegisterSmartObjectBase()
{
  using namespace OM;
  using S                                   = SmartObject;
  static const AttributeDescription kRows[] = {
      {&S::ThisClassId, &S::m_parentsAttId, "m_parents", nullptr, nullptr, 1,
       Member<&S::m_parents>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
      {&S::ThisClassId, &S::m_updateOptionAttId, "m_updateOption", nullptr, nullptr, 2,
       Member<&S::m_updateOption>(), 0x0, TypeWord(kTypeInteger), 0},
      {&S::ThisClassId, &S::m_internalAttId, "m_internal", nullptr, nullptr, 3,
       Member<&S::m_internal>(), 0x0, TypeWord(kTypeLogical), 0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      S::kClassName, 0, nullptr, &S::ThisClassId, 1, kClassAbstract, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "Vorn::CSO", "Vorn::SmartObject", 0, nullptr, 1,
      nullptr, &SizeCallbackFor<S>, nullptr, 0x51A3E001u);
}
} // namespace Vorn

bool SO_is_so(tag_t tag)
{
  return Vorn::OM::TagToTypedPointer<Vorn::SmartObject>(tag) != nullptr;
}

bool SO_IsSoInternal(tag_t tag)
{
  const auto* so = Vorn::OM::TagToTypedPointer<Vorn::SmartObject>(tag);
  return so && so->IsInternal();
}

void SO_ask_parents(tag_t so, int option, std::vector<tag_t>& parents)
{
  const auto* object = Vorn::OM::TagToTypedPointer<Vorn::SmartObject>(so);
  if (!object)
    return;
  // Gathered apart from parents, so entries the caller already has there do not cut the walk
  // short.
  std::vector<tag_t> found;
  Vorn::collectParents(object, option == 20, found, 0);
  parents.insert(parents.end(), found.begin(), found.end());
}

void SO_update_called_from_replace(tag_t so, int option)
{
  Vorn::SmartObject* object = Vorn::AskSmartObject(so);
  // Checked only, not stored: m_updateOption keeps its value.
  Vorn::CheckUpdateOption(option);
  object->Evaluate();
  UPDATE_log_object_changed(object, Vorn::kSmartObjectChangedFlags);
}

tag_t PARAM_copy_smart_object_with_cb(tag_t so, SO_copy_cb_t callback, void* clientData)
{
  const auto* object = Vorn::OM::TagToTypedPointer<Vorn::SmartObject>(so);
  if (!object)
    return NULL_TAG;
  std::vector<tag_t> made;
  tag_t              copy = NULL_TAG;
  try
  {
    copy = Vorn::copyRecursive(object, callback, clientData, made, 0);
  }
  catch (...)
  {
    // Backwards, so a copy goes before the parents it refers to; each tag is looked up again in
    // case an earlier deletion took its object along.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (auto* o = TAG_ask_pointer_of_tag(*it))
        OM_delete_object(o);
    throw;
  }
  // A parent without a counterpart raises nothing, so the copies made before it was reached are
  // deleted here.
  if (copy == NULL_TAG)
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (auto* o = TAG_ask_pointer_of_tag(*it))
        OM_delete_object(o);
  return copy;
}
