#pragma once
// User attributes of entities: the titled integer, real and string values a user or an
// application hangs on a face, a feature record or any other entity ("QJ_HOLE_12_DIA" = 5.0,
// "UFI" = "H-17", "Active Matching Scheme version" = 2).
//
// Owners. Any host tag can own user attributes: an object of the object model (a feature record,
// a PMI display instance) or a solid entity of the kernel (a face, whose host tag is its kernel
// tag). The attributes are objects of the object model (class "Vorn::Attr::UserAttribute", one
// per title) in the owner's part (for a kernel entity, its body's part, else the work part); so
// undo marks cover them and part files store them. A title names at most one attribute of an owner:
// writing a title again replaces its value and, when the type differs, its type. Titles compare
// exactly (case matters). The attributes of an object-model owner are deleted with it. Kernel
// bodies, faces and edges are objects too (kernel/SolidEntity.h, made with their first attribute):
// their attributes are deleted with them and come back on the same entity of a part read back;
// those of an entity of a body in no part, or gone, are dropped on reading.
//
// Types of the attribute iterator and of the typed calls: 3 integer, 4 real, 5 string. The legacy
// read by title (ES_read_att_by_title) numbers them 0 integer, 1 real, 4 string, with 6 for "any".
//
// Occurrences. An entity occurrence in an assembly shows the attributes of its prototype as
// cache attributes (IsCache true) next to its own ones; an own attribute hides a cached one of the
// same title. Reads on an occurrence see both; writes and removals touch only its own attributes.
//
// Change propagation. Every write or removal on an object-model owner reports the owner changed
// to the update log (kUserAttributeChangedFlags), unless a ScopedChangePropagationLock is alive.

#include "sys/Types.h"
#include "sys/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorn::Attr
{
// Error codes of user attributes and expressions (range 3670001 .. 3670099).
inline constexpr int kErrorNoOwner      = 3670001; // null tag or a tag naming nothing
inline constexpr int kErrorEmptyTitle   = 3670002; // a user attribute needs a title
inline constexpr int kErrorBadType      = 3670003; // attribute type not 3, 4 or 5
inline constexpr int kErrorNotAnObject  = 3670004; // user names need an object-model entity
inline constexpr int kErrorBadExpName   = 3670010; // expression name empty or not an identifier
inline constexpr int kErrorDuplicateExp = 3670011; // expression name already used in the part
inline constexpr int kErrorNotAnExp     = 3670012; // tag names no expression
inline constexpr int kErrorBadUnit      = 3670013; // unit unknown or of another measure
inline constexpr int kErrorLast         = 3670099;

inline constexpr int kTypeInteger = 3;
inline constexpr int kTypeReal    = 4;
inline constexpr int kTypeString  = 5;

inline constexpr std::uint32_t kUserAttributeChangedFlags = 0x20000;

// One user attribute as read: a copy, valid after the attribute changes or goes.
class Attr
{
public:
  Attr(UString title, int type, bool cache, int i, double d, UString s)
      : m_title(std::move(title)), m_type(type), m_cache(cache), m_int(i), m_double(d),
        m_string(std::move(s))
  {
  }

  const UString& GetTitle() const { return m_title; }
  int            GetType() const { return m_type; }
  // Inherited by an occurrence from its prototype, not set on the occurrence itself.
  bool           IsCache() const { return m_cache; }
  int            GetIntValue() const { return m_int; }
  double         GetDoubleValue() const { return m_double; }
  const UString& GetStringValue() const { return m_string; }

private:
  UString m_title;
  int     m_type;
  bool    m_cache;
  int     m_int;
  double  m_double;
  UString m_string;
};

// Walks the user attributes of one entity: own attributes in the order they were first written,
// then (for an occurrence) the prototype's attributes not hidden by an own one. The list is taken
// when the iterator is made.
class Iterator
{
public:
  explicit Iterator(tag_t entity);
  // Visit only attributes of this type (3, 4 or 5); 0 visits all.
  void SetIncludeOnlyType(int type) { m_onlyType = type; }
  // The next attribute, or null at the end.
  std::unique_ptr<Attr> GetNext();

private:
  std::vector<Attr> m_items;
  std::size_t       m_next     = 0;
  int               m_onlyType = 0;
};

// Creating or replacing. Raise kErrorNoOwner or kErrorEmptyTitle; true when written.
bool SetUserAttribute(tag_t entity, const UString& title, int value);
bool SetUserAttribute(tag_t entity, const UString& title, double value);
bool SetUserAttribute(tag_t entity, const UString& title, const UString& value);
bool SetUserAttribute(tag_t entity, const UString& title, const char* value);

// True and the value when the entity has (or, for an occurrence, inherits) an attribute of that
// title and type; false and the value untouched otherwise. A null or dead tag answers false.
bool GetUserAttribute(tag_t entity, const UString& title, int* value);
bool GetUserAttribute(tag_t entity, const UString& title, double* value);
bool GetUserAttribute(tag_t entity, const UString& title, UString* value);

bool HasUserAttribute(tag_t entity, const UString& title, int type);
// Own and cached attributes of the type (0: of any type).
int GetUserAttributeCount(tag_t entity, int type);
// Removes the entity's own attribute of that title and type; false when there is none.
bool RemoveUserAttribute(tag_t entity, const UString& title, int type);
// Removes every own attribute of the entity; answers how many.
int RemoveAllUserAttributes(tag_t entity);

// The user (object) name of an entity.
struct UserName
{
  // 0 when set; kErrorNotAnObject when the tag names no object-model entity.
  static int     Set(tag_t entity, const UString& name);
  static UString Get(tag_t entity);
};

// While alive, user-attribute writes do not report their owners changed. Nests.
class ScopedChangePropagationLock
{
public:
  ScopedChangePropagationLock();
  ~ScopedChangePropagationLock();
  ScopedChangePropagationLock(const ScopedChangePropagationLock&)            = delete;
  ScopedChangePropagationLock& operator=(const ScopedChangePropagationLock&) = delete;

  static bool IsLocked();
};
} // namespace Vorn::Attr

// Legacy read by title. Types: 0 integer, 1 real, 4 string; 6 asks for any type.
inline constexpr int ES_att_integer = 0;
inline constexpr int ES_att_real    = 1;
inline constexpr int ES_att_string  = 4;
inline constexpr int ES_att_any     = 6;

struct ES_attribute_value_t
{
  int    type    = -1; // of the attribute found
  int    integer = 0;
  double real    = 0.0;
  char*  string  = nullptr; // UTF-8, SM_alloc'd; the caller frees it with TEXT_free
};

// The holder of a part's own attributes (the part attributes a user sets in the part's properties):
// the part itself, whose user attributes they are; NULL_TAG for a null tag or a tag that names no
// part.
tag_t ES_get_part_attribute_from_part(tag_t part);

// 1 when found (value filled in), 0 when the entity has no attribute of that title and type.
int ES_read_att_by_title(tag_t entity, int type, const char* title, ES_attribute_value_t* value);
// Own and cached attributes of the legacy type (6: any); 0 for a null or dead tag.
int  ES_find_attribute_count(tag_t entity, int type);
void TEXT_free(char* text);
