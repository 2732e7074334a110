#pragma once
// PATH_entity: a user-defined event of the tool path (an optional stop, a coolant command, an
// operator message) that the postprocessor writes where the path puts it. The library keeps one
// per operation and feature as the events to output before and after the feature.
//
// An event is an object of the part with the event's name ("Optional Stop") and a free text
// (the message or command the event carries); both are stored. It knows nothing of where it is
// used: whoever lists it decides when it is written.

#include "om/Entity.h"
#include "sys/UString.h"

class PATH_entity : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "PATH_entity";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_eventNameAttId, m_textAttId;

  const Vorn::UString& ask_event_name() const { return m_eventName; }
  const Vorn::UString& ask_text() const { return m_text; }
  void                 set_text(const Vorn::UString& text);

  int ask_entity_type() const override { return 103; }

  Vorn::UString m_eventName;
  Vorn::UString m_text;
};

// A new event of the given name in the part (the work part for NULL_TAG).
PATH_entity* PATH_create_ude(tag_t part, const Vorn::UString& eventName);
