/*
 * Builds, edits and registers the events that accompany a tool path and the containers that own
 * them. An event with parameters is a set of parallel arrays filled in one pass from a post's
 * definition; after that the arrays keep their lengths, and the getters and setters pass an index
 * through one shared check before touching them. Containers hold their events as tags and turn
 * them into pointers on request. Setters and container edits follow one order: validate, log the
 * object with OM__log, then write. The class ids used for creation are handed to the object system
 * by the registration at the end, so that has to run before a factory is called.
 */
#include "cam/PathEntity.h"

#include "cam/CamErrors.h"
#include "cam/CamSchema.h"
#include "cam/Post.h"
#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using Vorn::UString;

// Zero until registration, which receives the addresses of these ids; create() passes their values
// to the object factory.
int                   PATH_event::ThisClassId  = 0;
int                   PATH_marker::ThisClassId = 0;
int                   PATH_ude::ThisClassId    = 0;
int                   PATH_entity::ThisClassId = 0;
Vorn::OM::AttributeId PATH_event::m_eventNameAttId;
Vorn::OM::AttributeId PATH_ude::m_parmNamesAttId, PATH_ude::m_parmTypesAttId,
    PATH_ude::m_switchableAttId, PATH_ude::m_onAttId, PATH_ude::m_intsAttId,
    PATH_ude::m_doublesAttId, PATH_ude::m_textsAttId, PATH_ude::m_tagsAttId,
    PATH_ude::m_optionCountsAttId, PATH_ude::m_optionsAttId;
Vorn::OM::AttributeId PATH_entity::m_eventsAttId, PATH_entity::m_kindAttId;

namespace
{
// Shared by the factories below. The cast gives null when the object factory returns nothing or an
// object of another class, so callers test the result before filling in fields. A NULL_TAG part
// selects the current work part.
template <class T> T* create(int classId, tag_t part)
{
  auto* object = dynamic_cast<T*>(Vorn::OM::ObjectFactory::CreateObject(classId, 0, nullptr));
  if (object)
    object->init_object(part != NULL_TAG ? part : CONTEXT_ask_work_part());
  return object;
}

// Treats the string as a set of type letters: 'o' is in "solg", 'd' is not.
bool letterIn(char letter, const char* letters)
{
  return letter != '\0' && std::string_view(letters).find(letter) != std::string_view::npos;
}
} // namespace

// ---- PATH_ude ----

int PATH_ude::ask_parm_index(const UString& name) const
{
  // The scan stops at the first match, so if two parameters share a name, only the lower index can
  // be found by name.
  for (std::size_t i = 0; i < m_parmNames.size(); ++i)
    if (m_parmNames[i] == name)
      return static_cast<int>(i);
  return -1;
}

// Gatekeeper for the indexed accessors, which subscript the arrays right after calling it and so
// rely on the raise not returning here. A null letters tests the range alone; otherwise the
// parameter's type letter must also be in the set, so ask_double on an 'i' parameter raises
// instead of returning the unused 0.0 in its slot.
void PATH_ude::check(int index, const char* letters) const
{
  // The range test has to come first, because the type test below subscripts m_parmTypes with the
  // same index.
  if (index < 0 || index >= ask_num_parms())
    ERROR_RAISE(Vorn::CamHost::kErrorEventParm, "event \"%s\" has no parameter %d",
                m_eventName.utf8(), index);
  if (letters && !letterIn(static_cast<char>(m_parmTypes[index]), letters))
    ERROR_RAISE(Vorn::CamHost::kErrorEventParm,
                "parameter \"%s\" of event \"%s\" is of type '%c', not one of \"%s\"",
                m_parmNames[index].utf8(), m_eventName.utf8(), m_parmTypes[index], letters);
}

const UString& PATH_ude::ask_parm_name(int index) const
{
  check(index, nullptr);
  return m_parmNames[index];
}
char PATH_ude::ask_parm_type(int index) const
{
  check(index, nullptr);
  return static_cast<char>(m_parmTypes[index]);
}
std::vector<UString> PATH_ude::ask_parm_options(int index) const
{
  check(index, nullptr);
  // The options of all parameters lie end to end, so the start is the sum of the counts before
  // this one. With counts 0, 3, 2 and index 2, first is 3 and the result is elements 3 and 4. A
  // parameter without options gives an empty vector.
  std::size_t first = 0;
  for (int i = 0; i < index; ++i)
    first += static_cast<std::size_t>(m_optionCounts[i]);
  return {m_options.begin() + static_cast<long>(first),
          m_options.begin() + static_cast<long>(first + m_optionCounts[index])};
}

int PATH_ude::ask_int(int index) const
{
  check(index, "ib");
  return m_ints[index];
}
double PATH_ude::ask_double(int index) const
{
  check(index, "d");
  return m_doubles[index];
}
const UString& PATH_ude::ask_text(int index) const
{
  check(index, "solg");
  return m_texts[index];
}
tag_t PATH_ude::ask_tag(int index) const
{
  check(index, "pv");
  return m_tags[index];
}

void PATH_ude::set_int(int index, int value)
{
  check(index, "ib");
  // Integers and logicals share m_ints, so the 0 or 1 limit is applied here by type letter; an 'i'
  // parameter takes any int.
  if (m_parmTypes[index] == 'b' && value != 0 && value != 1)
    ERROR_RAISE(Vorn::CamHost::kErrorEventParm, "logical parameter \"%s\" takes 0 or 1, not %d",
                m_parmNames[index].utf8(), value);
  // Logging follows the checks, so a rejected value leaves neither a log entry nor a change, and
  // precedes the write, so the log sees the old state. The other setters keep this order.
  OM__log(this);
  m_ints[index] = value;
}
void PATH_ude::set_double(int index, double value)
{
  check(index, "d");
  // Rejects NaN and both infinities before they can be stored.
  if (!std::isfinite(value))
    ERROR_RAISE(Vorn::CamHost::kErrorEventParm, "parameter \"%s\" takes a finite number",
                m_parmNames[index].utf8());
  OM__log(this);
  m_doubles[index] = value;
}
void PATH_ude::set_text(int index, const UString& value)
{
  check(index, "solg");
  // Only option parameters are limited to a list, and the text must equal an entry exactly. One
  // with an empty list therefore accepts no value.
  if (m_parmTypes[index] == 'o')
  {
    const std::vector<UString> options = ask_parm_options(index);
    if (std::find(options.begin(), options.end(), value) == options.end())
      ERROR_RAISE(Vorn::CamHost::kErrorEventParm, "\"%s\" is not an option of parameter \"%s\"",
                  value.utf8(), m_parmNames[index].utf8());
  }
  OM__log(this);
  m_texts[index] = value;
}
void PATH_ude::set_tag(int index, tag_t value)
{
  check(index, "pv");
  OM__log(this);
  m_tags[index] = value;
}

bool PATH_ude::is_switchable(int index) const
{
  check(index, nullptr);
  return m_switchable[index] != 0;
}
bool PATH_ude::is_on(int index) const
{
  check(index, nullptr);
  // The stored flag counts only for switchable parameters; for the others m_on is ignored.
  return m_switchable[index] == 0 || m_on[index] != 0;
}
void PATH_ude::set_on(int index, bool on)
{
  check(index, nullptr);
  if (!m_switchable[index])
    ERROR_RAISE(Vorn::CamHost::kErrorEventParm, "parameter \"%s\" of event \"%s\" is always output",
                m_parmNames[index].utf8(), m_eventName.utf8());
  OM__log(this);
  m_on[index] = on ? 1 : 0;
}

// ---- PATH_entity ----

PATH_event* PATH_entity::ask_event(int index) const
{
  if (index < 0 || index >= ask_num_events())
    return nullptr;
  // Indexes the stored tags directly, while ask_events leaves out tags that yield no pointer, so
  // the positions in the two can differ.
  return Vorn::OM::TagToTypedPointer<PATH_event>(m_events[index]);
}

// Returns a separate vector of pointers, so a caller may remove events from the container while
// walking it.
std::vector<PATH_event*> PATH_entity::ask_events() const
{
  std::vector<PATH_event*> events;
  for (const tag_t tag : m_events)
    if (auto* event = Vorn::OM::TagToTypedPointer<PATH_event>(tag))
      events.push_back(event);
  return events;
}

bool PATH_entity::add_event(PATH_event* event)
{
  // Refusing duplicates keeps each tag in the list at most once, which is why remove_event can
  // stop after erasing one entry.
  if (!event || std::find(m_events.begin(), m_events.end(), event->Tag()) != m_events.end())
    return false;
  OM__log(this);
  m_events.push_back(event->Tag());
  return true;
}

bool PATH_entity::remove_event(PATH_event* event)
{
  // A null event takes the same exit as one not held. The event must still be alive here, since
  // its tag is read for the search.
  const auto it =
      event ? std::find(m_events.begin(), m_events.end(), event->Tag()) : m_events.end();
  if (it == m_events.end())
    return false;
  OM__log(this);
  // The tag leaves the list before the object is deleted, so the container never refers to a
  // deleted event. The caller's pointer is invalid once this returns true.
  m_events.erase(it);
  OM_delete_object(event);
  return true;
}

// ---- factories ----

PATH_entity* PATH_ud_entityFactory::object(tag_t part, int kind, bool transient)
{
  // Every container is an object of the part: the events it holds are what the operation outputs,
  // and a container that is not saved would lose them on reload.
  (void)transient;
  PATH_entity* entity = create<PATH_entity>(PATH_entity::ThisClassId, part);
  if (entity)
    entity->m_kind = kind;
  return entity;
}

PATH_entity* PATH_entityFactory::object(int /*axisType*/, const double* /*axis*/, tag_t owner,
                                        int /*option*/)
{
  // Without an owner the part stays NULL_TAG, and create() then falls back to the work part.
  const tag_t part = owner != NULL_TAG ? PART_ask_part_of_object(owner) : NULL_TAG;
  return PATH_ud_entityFactory::object(part, 2, false);
}

void PATH_init_path_entity(PATH_entity* path, int /*axisType*/, const double* /*axis*/)
{
  if (!path)
    return;
  // Walks the copy from ask_events, because remove_event erases from m_events on each pass;
  // iterating over m_events itself would use iterators that the erase has invalidated.
  for (PATH_event* event : path->ask_events())
    path->remove_event(event);
}

PATH_marker* PATH_markerFactory::object(tag_t part, const UString& name)
{
  PATH_marker* marker = create<PATH_marker>(PATH_marker::ThisClassId, part);
  if (marker)
    marker->m_eventName = name;
  return marker;
}

PATH_ude* PATH_udeFactory::from_definition(const MOM_POST* post, tag_t part, const UString& name,
                                           bool cycle)
{
  // A null post ends in the same error as an unknown name. The raise comes before creation, so a
  // failed lookup leaves no half-made event in the part.
  const MOM_POST::Definition* definition =
      post ? (cycle ? post->find_cycle(name) : post->find_event(name)) : nullptr;
  if (!definition)
    ERROR_RAISE(Vorn::CamHost::kErrorNoEvent, "the post defines no %s \"%s\"",
                cycle ? "cycle" : "event", name.utf8());
  PATH_ude* ude = create<PATH_ude>(PATH_ude::ThisClassId, part);
  if (!ude)
    return nullptr;
  ude->m_eventName = definition->name;
  // Each pass appends exactly one element to every per-parameter array, including those its type
  // does not use, so one index addresses them all. Only m_options grows by a varying amount, with
  // m_optionCounts recording how much. A new per-parameter array needs its push here too.
  for (const MOM_POST_ude_parm_s& parm : definition->parms)
  {
    const char letter = MOM_POST_type_letter(parm.type);
    ude->m_parmNames.push_back(parm.name);
    ude->m_parmTypes.push_back(letter);
    // Toggle 0 gives switchable and off, 1 switchable and on, 2 not switchable and on.
    ude->m_switchable.push_back(parm.toggle < 2 ? 1 : 0);
    ude->m_on.push_back(parm.toggle == 2 || parm.toggle == 1 ? 1 : 0);
    const char* text = parm.defaultValue.utf8();
    // The default arrives as text and is converted only for the matching type; slots of other
    // types get zero.
    ude->m_ints.push_back(letter == 'i' || letter == 'b' ? std::atoi(text) : 0);
    ude->m_doubles.push_back(letter == 'd' ? std::strtod(text, nullptr) : 0.0);
    ude->m_texts.push_back(letterIn(letter, "solg")         ? parm.defaultValue
                           : letter == 'l' || letter == 'g' ? parm.label
                                                            : UString());
    // Point and direction parameters start without an object; set_tag supplies one later.
    ude->m_tags.push_back(NULL_TAG);
    ude->m_optionCounts.push_back(static_cast<int>(parm.options.size()));
    ude->m_options.insert(ude->m_options.end(), parm.options.begin(), parm.options.end());
  }
  return ude;
}

namespace
{
// Common path of the event and cycle factories, differing only in the cycle flag. The post is
// tested here so that a missing session raises its own error rather than the "defines no event"
// one.
PATH_ude* fromSessionPost(PATH_entity* entity, const UString& name, bool cycle)
{
  const MOM_POST* post = MOM_POST_ask_current();
  if (!post)
    ERROR_RAISE(Vorn::CamHost::kErrorNoSession, "no manufacturing session for event \"%s\"",
                name.utf8());
  return PATH_udeFactory::from_definition(
      post, entity ? PART_ask_part_of_object_p(entity) : NULL_TAG, name, cycle);
}
} // namespace

PATH_ude* PATH_udeFactory::from_def_file(PATH_entity* entity, const UString& eventName)
{
  return fromSessionPost(entity, eventName, false);
}

PATH_ude* PATH_udcFactory::cycle_from_def_file(PATH_entity* entity, const UString& cycleName)
{
  return fromSessionPost(entity, cycleName, true);
}

// ---- classes ----

namespace Vorn::CamHost
{
namespace
{
using OM::AttributeDescription;
using OM::kDimensionVariable;
using OM::Member;
using OM::TypeWord;

constexpr std::uint32_t kVla = 0x200; // variable-length storage

void reg(const char* name, int* classId, std::uint32_t number,
         const std::vector<AttributeDescription>& rows, const char* parent,
         OM::CreateCallback create, OM::SizeCallback size)
{
  RegisterCamClass(name, classId, number, 0, rows, parent, create, size);
}

// Builds the table row for a variable-length integer field. The field is a template argument, so
// Member<M>() is resolved at compile time and a row needs only its id, name and number.
template <auto M> AttributeDescription ints(int* cls, OM::AttributeId* id, const char* n, int no)
{
  return {cls,
          id,
          n,
          nullptr,
          nullptr,
          static_cast<std::uint32_t>(no),
          Member<M>(),
          kVla,
          TypeWord(OM::kTypeInteger, kDimensionVariable),
          0};
}
template <auto M> AttributeDescription texts(int* cls, OM::AttributeId* id, const char* n, int no)
{
  return {cls,
          id,
          n,
          nullptr,
          nullptr,
          static_cast<std::uint32_t>(no),
          Member<M>(),
          kVla | OM::kAttUString,
          TypeWord(OM::kTypeUString, kDimensionVariable),
          0};
}
} // namespace

void RegisterPathEventClasses()
{
  // The static initialiser runs the registrations once; later calls find it done and register
  // nothing again.
  static const bool done = []
  {
    int* ude = &PATH_ude::ThisClassId;
    reg("PATH_event", &PATH_event::ThisClassId, 201,
        {{&PATH_event::ThisClassId, &PATH_event::m_eventNameAttId, "m_eventName", nullptr, nullptr,
          2011, Member<&PATH_event::m_eventName>(), OM::kAttUString, TypeWord(OM::kTypeUString),
          0}},
        "Vorn::CSO", &OM::CreateCallbackFor<PATH_event>, &OM::SizeCallbackFor<PATH_event>);
    // Has no rows of its own, as the class adds no stored field to its parent.
    reg("PATH_marker", &PATH_marker::ThisClassId, 202, {}, "PATH_event",
        &OM::CreateCallbackFor<PATH_marker>, &OM::SizeCallbackFor<PATH_marker>);
    // Its rows use numbers 2031 to 2040 and PATH_entity continues at 2041, so a further field here
    // cannot simply take the next number. The m_tags row is a plain reference without the
    // owned-sub-object flag that m_events carries below.
    reg("PATH_ude", &PATH_ude::ThisClassId, 203,
        {
            texts<&PATH_ude::m_parmNames>(ude, &PATH_ude::m_parmNamesAttId, "m_parmNames", 2031),
            ints<&PATH_ude::m_parmTypes>(ude, &PATH_ude::m_parmTypesAttId, "m_parmTypes", 2032),
            ints<&PATH_ude::m_switchable>(ude, &PATH_ude::m_switchableAttId, "m_switchable", 2033),
            ints<&PATH_ude::m_on>(ude, &PATH_ude::m_onAttId, "m_on", 2034),
            ints<&PATH_ude::m_ints>(ude, &PATH_ude::m_intsAttId, "m_ints", 2035),
            {ude, &PATH_ude::m_doublesAttId, "m_doubles", nullptr, nullptr, 2036,
             Member<&PATH_ude::m_doubles>(), kVla, TypeWord(OM::kTypeDouble, kDimensionVariable),
             0},
            texts<&PATH_ude::m_texts>(ude, &PATH_ude::m_textsAttId, "m_texts", 2037),
            {ude, &PATH_ude::m_tagsAttId, "m_tags", nullptr, nullptr, 2038,
             Member<&PATH_ude::m_tags>(), kVla, TypeWord(OM::kTypeTag, kDimensionVariable),
             OM::kRefWordReference},
            ints<&PATH_ude::m_optionCounts>(ude, &PATH_ude::m_optionCountsAttId, "m_optionCounts",
                                            2039),
            texts<&PATH_ude::m_options>(ude, &PATH_ude::m_optionsAttId, "m_options", 2040),
        },
        "PATH_marker", &OM::CreateCallbackFor<PATH_ude>, &OM::SizeCallbackFor<PATH_ude>);
    reg("PATH_entity", &PATH_entity::ThisClassId, 204,
        {
            {&PATH_entity::ThisClassId, &PATH_entity::m_eventsAttId, "m_events", nullptr,
             "PATH_event", 2041, Member<&PATH_entity::m_events>(), kVla | OM::kAttOwnedSubObject,
             TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference},
            {&PATH_entity::ThisClassId, &PATH_entity::m_kindAttId, "m_kind", nullptr, nullptr, 2042,
             Member<&PATH_entity::m_kind>(), 0, TypeWord(OM::kTypeInteger), 0},
        },
        "Vorn::CSO", &OM::CreateCallbackFor<PATH_entity>, &OM::SizeCallbackFor<PATH_entity>);
    return true;
  }();
  (void)done;
}
} // namespace Vorn::CamHost
