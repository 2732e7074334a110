/*
 * Registers the diagnostic class with the object model and finds an object's diagnostics through
 * the model's reference index, so no separate list has to be kept in step. A diagnostic stores the
 * tag of its object, and the queries go the other way: they ask for the referrers of an object and
 * keep those that refer to it through m_objectAttId. Registration therefore has to come before any
 * query, and a constant in this library runs it at load. The two overrides at the end keep
 * diagnostics from outliving the object they are about.
 */
#include "fbm/DiagnosticsObject.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Error.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace Vorn::Mfg::Core
{
int             DiagnosticsObject::ThisClassId = 0;
OM::AttributeId DiagnosticsObject::m_objectAttId, DiagnosticsObject::m_codeAttId,
    DiagnosticsObject::m_severityAttId, DiagnosticsObject::m_elementClassAttId;

void RegisterDiagnosticsClasses()
{
  using namespace OM;
  // The rows hold the addresses of the static ids, and the table is static itself so that it stays
  // valid after this function returns.
  static const AttributeDescription kRows[] = {
      {&DiagnosticsObject::ThisClassId, &DiagnosticsObject::m_objectAttId, "m_object", nullptr,
       Object::kClassName, 1, Member<&DiagnosticsObject::m_object>(), 0x0, TypeWord(kTypeReference),
       kRefWordReference},
      {&DiagnosticsObject::ThisClassId, &DiagnosticsObject::m_codeAttId, "m_code", nullptr, nullptr,
       2, Member<&DiagnosticsObject::m_code>(), 0x0, TypeWord(kTypeInteger), 0},
      {&DiagnosticsObject::ThisClassId, &DiagnosticsObject::m_severityAttId, "m_severity", nullptr,
       nullptr, 3, Member<&DiagnosticsObject::m_severity>(), 0x0, TypeWord(kTypeInteger), 0},
      {&DiagnosticsObject::ThisClassId, &DiagnosticsObject::m_elementClassAttId, "m_elementClass",
       nullptr, nullptr, 4, Member<&DiagnosticsObject::m_elementClass>(), kAttVariableStorage,
       TypeWord(kTypeText), 0},
  };
  // A function-local static is initialised once, so a second call finds the registrant made and
  // registers nothing again.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      DiagnosticsObject::kClassName, 0, nullptr, &DiagnosticsObject::ThisClassId,
      DiagnosticsObject::kClassNumber, 0x0, nullptr, static_cast<int>(std::size(kRows)), kRows,
      TaggedObject::kClassName, DiagnosticsObject::kSchemaName, 0, nullptr,
      DiagnosticsObject::kSchemaVersion, &CreateCallbackFor<DiagnosticsObject>,
      &SizeCallbackFor<DiagnosticsObject>, nullptr, 0u);
}

namespace
{
// The library registers its classes when it is loaded; this one is the host library's own.
const bool kRegistered = (RegisterDiagnosticsClasses(), true);

// Appends the diagnostics of this one object, without those of the objects it owns. The attribute
// test leaves out objects that refer to it for another reason.
void appendOwnDiagnostics(const OM::Object* object, DiagnosticsSet& out)
{
  // Only the part added by this call is sorted. With three entries in out already, sorting starts
  // at index 3 and the earlier object's diagnostics keep their place in front.
  const std::size_t first = out.size();
  for (const OM::Referrer& referrer : OM_ask_referencing_objects(object))
    if (referrer.attribute == DiagnosticsObject::m_objectAttId)
      if (auto* diagnostic = OM::DynamicCast<DiagnosticsObject>(referrer.object))
        if (std::find(out.begin(), out.end(), diagnostic) == out.end())
          out.push_back(diagnostic);
  // Tags grow with creation and undo brings objects back under their old tags, so tag order is
  // recording order whatever the reference index went through.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const DiagnosticsObject* a, const DiagnosticsObject* b)
            { return a->Tag() < b->Tag(); });
}
} // namespace

std::unique_ptr<DiagnosticsSet> DiagnosticsObject::GetDiagnostics(const OM::Object* object,
                                                                  bool includeSubObjects)
{
  // A null object gives a null set, whereas an object without diagnostics gives an empty one;
  // callers have to tell the two apart.
  if (!object)
    return nullptr;
  auto set = std::make_unique<DiagnosticsSet>();
  appendOwnDiagnostics(object, *set);
  if (!includeSubObjects)
    return set;

  // Owned objects at any depth, in creation order; diagnostics are owned by their object too but
  // are not themselves diagnosed.
  std::unordered_set<tag_t> owners{object->Tag()};
  // An owned object can be listed before its owner, so the passes repeat until one adds nothing.
  // If A owns B, B owns C and the list runs C, B, the first pass takes B, the second C, and the
  // third ends the loop.
  for (bool grew = true; grew;)
  {
    grew = false;
    for (tag_t t : OM::AllObjects())
    {
      const OM::Object* candidate = TAG_ask_pointer_of_tag(t);
      if (!candidate || owners.count(t) || OM::DynamicCast<DiagnosticsObject>(candidate))
        continue;
      if (owners.count(OM_ask_subobject_owner(candidate)))
      {
        owners.insert(t);
        appendOwnDiagnostics(candidate, *set);
        grew = true;
      }
    }
  }
  return set;
}

OM::Object* DiagnosticsObject::GetObject() const
{
  return TAG_ask_pointer_of_tag(m_object);
}

UString DiagnosticsObject::GetErrorText() const
{
  // With no text for code 3640050 the answer is "Diagnostic 3640050".
  if (const char* text = ERROR_decode(m_code))
    return UString(text);
  return UString::Format("Diagnostic %d", m_code);
}

void DiagnosticsObject::on_reference_deleted(OM::MethodicObject*      object,
                                             const OM::AttributeId&   attribute,
                                             OM::MethodicObject*      deleted,
                                             OM_deleted_ref_action_t* action)
{
  // The base class goes first because its answer stands for other attributes; for m_object the
  // action is set afterwards, so the base cannot override it.
  TaggedObject::on_reference_deleted(object, attribute, deleted, action);
  if (attribute == m_objectAttId)
    *action = OM_deleted_ref_delete_referrer;
}

void DiagnosticsObject::cascade_post_load()
{
  TaggedObject::cascade_post_load();
  // The diagnostic is only logged for deletion here, and the update removes it later, not in the
  // middle of the load.
  if (!GetObject())
    UPDATE_log_object_to_delete(this);
}
} // namespace Vorn::Mfg::Core
