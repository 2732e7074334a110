/*
 * Stores titled values as records attached to an entity and reads them back as copies. Writes go
 * through writable, which finds or creates the entity's own record, logs it and sets its type; the
 * caller then fills in the value and reports the change. Reads take a fresh list from
 * visibleAttributes, which adds what an occurrence shows of its prototype, and search it by title
 * and type. A process-wide lock count silences the reports, and the legacy calls translate their
 * type codes to use the same reads.
 */
#include "part/UserAttribute.h"

#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/EntityRecord.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Memory.h"

#include <cstring>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

namespace Vorn::Attr
{
// One user attribute of one owner, held by reference (part/EntityRecord.h), so the attribute is
// stored with the part and goes with its owner.
class UserAttribute : public Part::EntityRecord<UserAttribute>
{
public:
  static constexpr const char* kClassName = "Vorn::Attr::UserAttribute";
  static int                   ThisClassId;
  static AttributeId           m_ownerAttId, m_titleAttId, m_typeAttId, m_intAttId, m_realAttId,
      m_stringAttId;

  UString m_title;
  // Says which of m_int, m_real and m_string holds the value; the other two may keep values from
  // an earlier type.
  int     m_type = kTypeInteger;
  int     m_int  = 0;
  double  m_real = 0.0;
  UString m_string;

  tag_t OwnerTag() const { return m_owner; }
};

int         UserAttribute::ThisClassId = 0;
AttributeId UserAttribute::m_ownerAttId, UserAttribute::m_titleAttId, UserAttribute::m_typeAttId,
    UserAttribute::m_intAttId, UserAttribute::m_realAttId, UserAttribute::m_stringAttId;
} // namespace Vorn::Attr

using Vorn::Attr::UserAttribute;

namespace
{
// Number of locks alive; changes are reported only at 0.
int gLockDepth = 0;

void registerClass()
{
  using U                                   = UserAttribute;
  static const AttributeDescription kRows[] = {
      {&U::ThisClassId, &U::m_ownerAttId, "m_owner", nullptr, nullptr, 1, Member<&U::m_owner>(), 0,
       TypeWord(kTypeTag), kRefWordReference},
      {&U::ThisClassId, &U::m_titleAttId, "m_title", nullptr, nullptr, 3, Member<&U::m_title>(),
       kAttUString, TypeWord(kTypeUString), 0},
      {&U::ThisClassId, &U::m_typeAttId, "m_type", nullptr, nullptr, 4, Member<&U::m_type>(), 0,
       TypeWord(kTypeInteger), 0},
      {&U::ThisClassId, &U::m_intAttId, "m_int", nullptr, nullptr, 5, Member<&U::m_int>(), 0,
       TypeWord(kTypeInteger), 0},
      {&U::ThisClassId, &U::m_realAttId, "m_real", nullptr, nullptr, 6, Member<&U::m_real>(), 0,
       TypeWord(kTypeDouble), 0},
      {&U::ThisClassId, &U::m_stringAttId, "m_string", nullptr, nullptr, 7, Member<&U::m_string>(),
       kAttUString, TypeWord(kTypeUString), 0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      U::kClassName, 0, nullptr, &U::ThisClassId, 1, 0, nullptr, static_cast<int>(std::size(kRows)),
      kRows, "RM_entity", "Vorn::Attr::UserAttribute", 0, nullptr, 1, &CreateCallbackFor<U>,
      &SizeCallbackFor<U>, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerClass(), true);

// Own attributes of the entity, in the order they were first written.
std::vector<UserAttribute*> ownAttributes(tag_t entity)
{
  return UserAttribute::OfEntity(entity);
}

// Looks at own records only, so writes and removals never reach a prototype's attribute.
UserAttribute* findOwn(tag_t entity, const UString& title)
{
  for (UserAttribute* a : ownAttributes(entity))
    if (a->m_title.str() == title.str())
      return a;
  return nullptr;
}

Attr::Attr snapshot(const UserAttribute& a, bool cache)
{
  return Attr::Attr(a.m_title, a.m_type, cache, a.m_int, a.m_real, a.m_string);
}

// Own attributes, then the prototype's (for an occurrence) that no own attribute hides.
std::vector<Attr::Attr> visibleAttributes(tag_t entity)
{
  std::vector<Attr::Attr> out;
  for (UserAttribute* a : ownAttributes(entity))
    out.push_back(snapshot(*a, false));
  if (entity != NULL_TAG && TAG_ask_pointer_of_tag(entity) && OCC_is_occurrence(entity))
  {
    const tag_t prototype = OCC_ask_prototype_of_occ(entity);
    for (UserAttribute* a : ownAttributes(prototype))
    {
      // Hiding goes by title alone: an own integer X hides a prototype's string X, so a string
      // read of X on the occurrence finds nothing.
      bool hidden = false;
      for (const Attr::Attr& own : out)
        hidden = hidden || own.GetTitle().str() == a->m_title.str();
      if (!hidden)
        out.push_back(snapshot(*a, true));
    }
  }
  return out;
}

// The answer points into list, so the caller must keep the list alive while using it. Type 0
// accepts any type.
const Attr::Attr* findVisible(const std::vector<Attr::Attr>& list, const UString& title, int type)
{
  for (const Attr::Attr& a : list)
    if (a.GetTitle().str() == title.str() && (type == 0 || a.GetType() == type))
      return &a;
  return nullptr;
}

void reportChanged(tag_t entity)
{
  // A change made under a lock is dropped, not kept for later: nothing is reported when the lock
  // ends.
  if (gLockDepth > 0)
    return;
  // Kernel entities are not reported: their attributes are data hung on the geometry, not a change
  // of the entity that its referrers (features found on the face) would have to follow.
  if (Object* owner = TAG_ask_pointer_of_tag(entity); owner && !IsForeignTag(entity))
    UPDATE_log_object_changed(owner, Attr::kUserAttributeChangedFlags);
}

// Answers the record ready for its value. Both checks raise before an attribute is created, and a
// record of that title is reused whatever its type.
UserAttribute* writable(tag_t entity, const UString& title, int type)
{
  if (title.empty())
    ERROR_RAISE(Attr::kErrorEmptyTitle, "a user attribute needs a title");
  // A kernel body, face or edge gets its object here (part/EntityRecord.h).
  if (!OM_ask_object_of_tag(entity))
    ERROR_RAISE(Attr::kErrorNoOwner, "tag %u names no entity for a user attribute", entity);
  UserAttribute* a = findOwn(entity, title);
  if (!a)
  {
    // The title is set at once because findOwn knows a record by it.
    a          = UserAttribute::Create(entity);
    a->m_title = title;
  }
  // Must come before the type and the value are overwritten, so that undo can bring back the old
  // ones.
  OM__log(a);
  a->m_type = type;
  return a;
}
} // namespace

namespace Vorn::Attr
{
Iterator::Iterator(tag_t entity) : m_items(visibleAttributes(entity)) {}

std::unique_ptr<Attr> Iterator::GetNext()
{
  while (m_next < m_items.size())
  {
    // m_next moves past skipped items too, so a filter changed midway applies to the rest only.
    const Attr& a = m_items[m_next++];
    if (m_onlyType == 0 || a.GetType() == m_onlyType)
      return std::make_unique<Attr>(a);
  }
  return nullptr;
}

bool SetUserAttribute(tag_t entity, const UString& title, int value)
{
  writable(entity, title, kTypeInteger)->m_int = value;
  reportChanged(entity);
  return true;
}

bool SetUserAttribute(tag_t entity, const UString& title, double value)
{
  writable(entity, title, kTypeReal)->m_real = value;
  reportChanged(entity);
  return true;
}

bool SetUserAttribute(tag_t entity, const UString& title, const UString& value)
{
  writable(entity, title, kTypeString)->m_string = value;
  reportChanged(entity);
  return true;
}

bool SetUserAttribute(tag_t entity, const UString& title, const char* value)
{
  // A null text is stored as an empty string, not refused.
  return SetUserAttribute(entity, title, UString::FromUtf8(value ? value : ""));
}

bool GetUserAttribute(tag_t entity, const UString& title, int* value)
{
  const auto  list = visibleAttributes(entity);
  const Attr* a    = findVisible(list, title, kTypeInteger);
  // A null value pointer makes the call a plain test for presence.
  if (a && value)
    *value = a->GetIntValue();
  return a != nullptr;
}

// Finds real attributes only: one stored as integer 2 answers false here, not 2.0.
bool GetUserAttribute(tag_t entity, const UString& title, double* value)
{
  const auto  list = visibleAttributes(entity);
  const Attr* a    = findVisible(list, title, kTypeReal);
  if (a && value)
    *value = a->GetDoubleValue();
  return a != nullptr;
}

bool GetUserAttribute(tag_t entity, const UString& title, UString* value)
{
  const auto  list = visibleAttributes(entity);
  const Attr* a    = findVisible(list, title, kTypeString);
  if (a && value)
    *value = a->GetStringValue();
  return a != nullptr;
}

bool HasUserAttribute(tag_t entity, const UString& title, int type)
{
  const auto list = visibleAttributes(entity);
  return findVisible(list, title, type) != nullptr;
}

int GetUserAttributeCount(tag_t entity, int type)
{
  int n = 0;
  for (const Attr& a : visibleAttributes(entity))
    n += (type == 0 || a.GetType() == type) ? 1 : 0;
  return n;
}

bool RemoveUserAttribute(tag_t entity, const UString& title, int type)
{
  // On an occurrence, removing an own attribute brings back the prototype's one of the same title
  // that it had hidden.
  UserAttribute* a = findOwn(entity, title);
  if (!a || (type != 0 && a->m_type != type))
    return false;
  OM_delete_object(a);
  reportChanged(entity);
  return true;
}

int RemoveAllUserAttributes(tag_t entity)
{
  const auto own = ownAttributes(entity);
  // own is a separate list of pointers, so deleting the records does not disturb the loop, and its
  // size still gives the count afterwards.
  for (UserAttribute* a : own)
    OM_delete_object(a);
  if (!own.empty())
    reportChanged(entity);
  return static_cast<int>(own.size());
}

int UserName::Set(tag_t entity, const UString& name)
{
  // dynamic_cast passes a null pointer through, so an unresolved tag and an object of another
  // class both end in the error code.
  auto* e = dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(entity));
  if (!e)
    return kErrorNotAnObject;
  e->SetUserObjectName(name);
  return 0;
}

UString UserName::Get(tag_t entity)
{
  auto* e = dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(entity));
  return e ? e->GetUserObjectName() : UString();
}

ScopedChangePropagationLock::ScopedChangePropagationLock()
{
  ++gLockDepth;
}

ScopedChangePropagationLock::~ScopedChangePropagationLock()
{
  --gLockDepth;
}

bool ScopedChangePropagationLock::IsLocked()
{
  return gLockDepth > 0;
}
} // namespace Vorn::Attr

namespace
{
// The iterator's type of a legacy type code: 0 for any, -1 for a code that names no type.
int fromLegacyType(int type)
{
  // The two numberings overlap: legacy 0 is integer, while 0 in the answer means any type. So 0,
  // 1, 4 and 6 become 3, 4, 5 and 0, and -1 is left for unknown codes.
  switch (type)
  {
  case ES_att_integer:
    return Attr::kTypeInteger;
  case ES_att_real:
    return Attr::kTypeReal;
  case ES_att_string:
    return Attr::kTypeString;
  case ES_att_any:
    return 0;
  default:
    return -1;
  }
}
} // namespace

int ES_find_attribute_count(tag_t entity, int type)
{
  const int wanted = fromLegacyType(type);
  return wanted < 0 ? 0 : Attr::GetUserAttributeCount(entity, wanted);
}

int ES_read_att_by_title(tag_t entity, int type, const char* title, ES_attribute_value_t* value)
{
  const int wanted = fromLegacyType(type);
  if (!title || !value || wanted < 0)
    return 0;
  const auto        list = visibleAttributes(entity);
  const Attr::Attr* a    = findVisible(list, UString::FromUtf8(title), wanted);
  if (!a)
    return 0;
  *value = ES_attribute_value_t{};
  // Goes by the type found, not the one asked for, since a request for any type does not say which
  // field to fill.
  switch (a->GetType())
  {
  case Attr::kTypeInteger:
    value->type    = ES_att_integer;
    value->integer = a->GetIntValue();
    break;
  case Attr::kTypeReal:
    value->type = ES_att_real;
    value->real = a->GetDoubleValue();
    break;
  default:
    value->type   = ES_att_string;
    // Copied because list and its strings end with this call; the caller owns the copy.
    value->string = SM_string_copy(a->GetStringValue().utf8());
    break;
  }
  return 1;
}

void TEXT_free(char* text)
{
  if (text)
    SM_free(text);
}

tag_t ES_get_part_attribute_from_part(tag_t part)
{
  // The part's own tag is the answer, so it can be passed as the entity to the attribute calls
  // above.
  return dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)) ? part : NULL_TAG;
}
