#pragma once
// Path events: what the postprocessor writes besides the motion of a tool path (an optional stop,
// a coolant command, an operator message, a drilling cycle).
//
// PATH_event is any event; PATH_marker one known by its name alone; PATH_ude one that the session's
// post defines (cam/Post.h), with the post's parameters by index. Each parameter keeps its name,
// its type letter ('i' integer, 'd' double, 's' text, 'b' logical, 'o' option, 'p' point,
// 'v' direction, 'l' label, 'g' group heading), one value of its kind (an option parameter keeps
// the option's text, a point or direction the tag of the object that holds it) and, when the post
// lets it be switched, whether it is on. A value of another kind, an option the post does not
// offer, an index outside the list or a toggle of a parameter that cannot be switched raises
// kErrorEventParm and changes nothing.
//
// PATH_entity is a container of events in order (the start-of-path or end-of-path events of an
// operation, its cycle event); it owns them: deleting the container deletes them, removing an
// event deletes it. Events and containers are objects of the part, saved and undone with it.

#include "om/Entity.h"
#include "om/Member.h"
#include "sys/UString.h"

#include <vector>

class MOM_POST;

class PATH_event : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "PATH_event";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_eventNameAttId;

  const Vorn::UString& ask_event_name() const { return m_eventName; }
  int                  ask_entity_type() const override { return 103; }
  // The kind of event on a tool path: 100 motion, 627 canned-cycle start, 628 cycle end, 200 a
  // user-defined event or marker.
  virtual int ask_event_type() const { return 200; }

  Vorn::UString m_eventName;
};

class PATH_marker : public PATH_event
{
public:
  static constexpr const char* kClassName = "PATH_marker";
  static int                   ThisClassId;
};

class PATH_ude : public PATH_marker
{
public:
  static constexpr const char* kClassName = "PATH_ude";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_parmNamesAttId, m_parmTypesAttId, m_switchableAttId, m_onAttId,
      m_intsAttId, m_doublesAttId, m_textsAttId, m_tagsAttId, m_optionCountsAttId, m_optionsAttId;

  int ask_num_parms() const { return static_cast<int>(m_parmNames.size()); }
  // -1 when the event has no parameter of that name.
  int                        ask_parm_index(const Vorn::UString& name) const;
  const Vorn::UString&       ask_parm_name(int index) const;
  char                       ask_parm_type(int index) const;
  std::vector<Vorn::UString> ask_parm_options(int index) const;

  int                  ask_int(int index) const;    // 'i' and 'b'
  double               ask_double(int index) const; // 'd'
  const Vorn::UString& ask_text(int index) const;   // 's', 'o', 'l', 'g'
  tag_t                ask_tag(int index) const;    // 'p', 'v'
  void                 set_int(int index, int value);
  void                 set_double(int index, double value);
  void                 set_text(int index, const Vorn::UString& value);
  void                 set_tag(int index, tag_t value);

  bool is_switchable(int index) const;
  bool is_on(int index) const; // a parameter that cannot be switched is always on
  void set_on(int index, bool on);

  Vorn::OM::Vla<Vorn::UString> m_parmNames;
  Vorn::OM::Vla<int>           m_parmTypes; // type letters
  Vorn::OM::Vla<int>           m_switchable;
  Vorn::OM::Vla<int>           m_on;
  Vorn::OM::Vla<int>           m_ints;
  Vorn::OM::Vla<double>        m_doubles;
  Vorn::OM::Vla<Vorn::UString> m_texts;
  Vorn::OM::Vla<tag_t>         m_tags;
  Vorn::OM::Vla<int>           m_optionCounts;
  Vorn::OM::Vla<Vorn::UString> m_options; // the options of all parameters, one after the other

private:
  void check(int index, const char* letters) const;
};

class PATH_entity : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "PATH_entity";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_eventsAttId, m_kindAttId;

  int         ask_num_events() const { return static_cast<int>(m_events.size()); }
  PATH_event* ask_event(int index) const; // null outside 0 .. count - 1
  // Live events in order.
  std::vector<PATH_event*> ask_events() const;
  // Appends an event of the container's part (false for null or one held already).
  bool add_event(PATH_event* event);
  // Takes the event out and deletes it (false when the container does not hold it).
  bool remove_event(PATH_event* event);

  int ask_kind() const { return m_kind; }
  int ask_entity_type() const override { return 104; }

  Vorn::OM::Vla<tag_t> m_events;
  int                  m_kind = 1;
};

class PATH_ud_entityFactory
{
public:
  // An empty container in the part (the work part for NULL_TAG); kind 1 holds user-defined events.
  // A transient container is not saved with the part.
  static PATH_entity* object(tag_t part, int kind, bool transient);
};

// The combined path of a group: an empty container in the part of the owner (a group), holding
// the events its members output for it (kind 2, as an operation's path). The tool axis it is made
// for is the group's; the stand-in's paths keep their motions' axes only.
class PATH_entityFactory
{
public:
  static PATH_entity* object(int axisType, const double axis[3], tag_t owner, int option);
};
// Empties a path for a new generation (its events are deleted).
void PATH_init_path_entity(PATH_entity* path, int axisType, const double axis[3]);

class PATH_markerFactory
{
public:
  static PATH_marker* object(tag_t part, const Vorn::UString& name);
};

class PATH_udeFactory
{
public:
  // A new event from the current session's post definition, in the part of the container (the
  // work part when null), with the parameters' defaults; it is not added to the container.
  // Raises kErrorNoEvent when the post defines no such event, kErrorNoSession outside
  // manufacturing.
  static PATH_ude* from_def_file(PATH_entity* entity, const Vorn::UString& eventName);
  // The same from a given post.
  static PATH_ude* from_definition(const MOM_POST* post, tag_t part, const Vorn::UString& name,
                                   bool cycle);
};

class PATH_udcFactory
{
public:
  // A new cycle event from the current session's post definition, as from_def_file.
  static PATH_ude* cycle_from_def_file(PATH_entity* entity, const Vorn::UString& cycleName);
};

namespace Vorn::CamHost
{
void RegisterPathEventClasses();
}
