#pragma once
// Vorn::Cam::GeneratedObjectRegister: what a process generation made and what went wrong where.
//
// While the generation creates feature groups, geometry parents, operations and non-cutting-move
// objects it files a record per object (its kind, name, the rule that made it, the created object
// it hangs under) and attaches messages to objects. ListResults writes that tree with its messages
// into the listing window, so the user sees which rule produced which object. The register holds
// the objects by address and never dereferences them; records and messages of one generation are
// dropped by Reset before the next.

#include "sys/UString.h"

#include <map>
#include <set>
#include <vector>

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
class GeneratedObjectRegister
{
public:
  using ObjectPtr = const OM::Object*;

  // Kinds of generated objects.
  static constexpr const char* kFeatureGroup   = "FEATURE GROUP";
  static constexpr const char* kGeometryParent = "GEOMETRY PARENT";
  static constexpr const char* kOperation      = "OPERATION";
  static constexpr const char* kNcm            = "NCM";
  static constexpr const char* kNcmSubObject   = "NCM SUB OBJECT";
  static constexpr const char* kCycle          = "CYCLE";
  static constexpr const char* kEvent          = "EVENT";
  static constexpr const char* kUde            = "UDE";

  struct ObjectRecord
  {
    UString   kind;
    UString   name;
    UString   rule;
    ObjectPtr parent = nullptr; // none for a top object
    UString   extra;
  };

  void SetActive() { m_active = true; }
  void SetInactive() { m_active = false; }
  bool IsActive() const { return m_active; }
  void Reset();

  // Null texts give empty fields.
  static void FillObjectRecord(ObjectRecord& record, const char* kind, const char* name,
                               ObjectPtr parent, const char* rule, const char* extra);
  // Stores (or overwrites) the object's record and files the object under the record's parent.
  void RegisterObject(ObjectPtr pObject, const ObjectRecord& record);
  // Appends a message; the generation reports at level 1.
  void AddMessage(ObjectPtr pObject, const UString& text, int level);
  // Messages of a registered object (0 for one without record), with its descendants' when
  // recurse is set.
  int CountMessages(ObjectPtr object, bool recurse) const;
  // Writes the object's messages of the listing level (of that level or below with atMost), under
  // its path of labels and the rule that made it, and with recurse those of its descendants.
  // Nothing is written while the host's listing window is closed.
  void ListResults(ObjectPtr object, bool recurse, bool atMost) const;

  const ObjectRecord* FindRecord(ObjectPtr object) const;

private:
  struct Message
  {
    int     level = 0;
    UString text;
  };

  void list(ObjectPtr object, const UString& path, UString rule, bool recurse, bool atMost,
            int listingLevel) const;
  static UString label(const ObjectRecord& record);

  bool                                      m_active = false;
  std::map<ObjectPtr, std::vector<Message>> m_messages;
  std::map<ObjectPtr, ObjectRecord>         m_records;
  std::map<ObjectPtr, std::set<ObjectPtr>>  m_children;
};
} // namespace Vorn::Cam
