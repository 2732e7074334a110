#pragma once
// Small types of the host object model shared by every part of it: attribute ids, change flags,
// update results, deleted-reference action codes, type codes and flag bits of attribute rows, and
// the error codes the object model raises.

#include "sys/Types.h"

#include <cstdint>

namespace Vorn::OM
{
// Error codes raised by the object model (range 3600001 .. 3600099, decoded by the object model).
inline constexpr int kErrorIndexOutOfRange = 3600001; // element index outside 0 .. count-1
inline constexpr int kErrorUnknownClass    = 3600002; // class id or name not registered
inline constexpr int kErrorAbstractClass   = 3600003; // object of an abstract class asked for
inline constexpr int kErrorBadAttribute    = 3600004; // attribute id not valid for the object
inline constexpr int kErrorAttributeType   = 3600005; // call does not fit the attribute's type
inline constexpr int kErrorBadRegistration = 3600006; // inconsistent class registration
inline constexpr int kErrorUnknownTag      = 3600007; // tag names no live object
inline constexpr int kErrorBadMark         = 3600008; // undo mark unknown
inline constexpr int kErrorValueOutOfRange = 3600009; // stored value does not fit the member
inline constexpr int kErrorLast            = 3600099;

// Type codes: the low 16 bits of an attribute row's type word.
enum TypeCode : std::uint16_t
{
  kTypeLogical   = 0x0,
  kTypeInteger   = 0x3,
  kTypeReference = 0x4,
  kTypeDouble    = 0x6,
  kTypeTag       = 0x9,
  kTypeText      = 0xd,
  kTypePointer   = 0xf,
  kTypeUString   = 0x10,
  kTypeLinkSet   = 0x12,
};

// Array dimension: the high 16 bits of the type word.
inline constexpr std::uint32_t kDimensionSingle   = 0;
inline constexpr std::uint32_t kDimensionVariable = 0xFFFF;
constexpr std::uint32_t        TypeWord(TypeCode code, std::uint32_t dimension = kDimensionSingle)
{
  return (dimension << 16) | code;
}
constexpr TypeCode TypeCodeOf(std::uint32_t typeWord)
{
  return TypeCode(typeWord & 0xFFFF);
}
constexpr std::uint32_t DimensionOf(std::uint32_t typeWord)
{
  return typeWord >> 16;
}

// Attribute row flags. The bits not named here are reference options of the host; they are kept
// and shown but have no effect in this object model.
inline constexpr std::uint32_t kAttTransient       = 0x1;        // never stored in a part file
inline constexpr std::uint32_t kAttVariableStorage = 0x200;      // value lives outside the object
inline constexpr std::uint32_t kAttOwnedSubObject  = 0x10000;    // referenced objects are owned
inline constexpr std::uint32_t kAttNoMember        = 0x8000;     // optional/obsolete, no member
inline constexpr std::uint32_t kAttUString         = 0x10000000; // value is a UString

// Reference word of an attribute row.
inline constexpr std::uint32_t kRefWordDefault   = 0x1;
inline constexpr std::uint32_t kRefWordReference = 0x10000;

// Class flags.
inline constexpr std::uint32_t kClassAbstract  = 0x1;
inline constexpr std::uint32_t kClassSubObject = 0x200;
inline constexpr std::uint32_t kClassTransient = 0x1000;

// Checksum of a class that adds no stored attribute of its own.
inline constexpr std::uint32_t kEmptyLayoutChecksum = 0x02CC5D05;

// Tags from here up are given out by a service below the object model that keeps entities of its
// own (the solid kernel's bodies, faces and edges); the object model never creates an object of
// its own in that range, so such a tag names either that service's entity or nothing.
inline constexpr tag_t kFirstForeignTag = 0x40000000u;
constexpr bool         IsForeignTag(tag_t tag)
{
  return tag >= kFirstForeignTag;
}

// Identity of one attribute row: the class that declares it and the row's place in that class's
// table. Constructed empty (not valid) by the library; the registry fills it in when the class
// registers. Two ids are equal when they name the same row.
class AttributeId
{
public:
  AttributeId() = default;

  bool          IsValid() const { return m_classId > 0; }
  int           ClassId() const { return m_classId; }
  int           Index() const { return m_index; }
  std::uint32_t Number() const;
  const char*   Name() const;

  friend bool operator==(const AttributeId& a, const AttributeId& b)
  {
    return a.m_classId == b.m_classId && a.m_index == b.m_index;
  }

  // Used by the registry only.
  void Assign(int classId, int index)
  {
    m_classId = classId;
    m_index   = index;
  }

private:
  int m_classId = 0;
  int m_index   = -1;
};

// What changed on an object reported through the update log. The bits are the caller's; the
// object model only passes them on. Bits 0x0000FFFF are "major" changes (geometry, topology,
// ownership); the higher bits are minor (display, names, status).
class ChangedFlags
{
public:
  ChangedFlags() = default;
  explicit ChangedFlags(std::uint32_t bits) : m_bits(bits) {}

  std::uint32_t Bits() const { return m_bits; }
  bool          HasAnyMajorFlags() const { return (m_bits & kMajorMask) != 0; }
  bool          Has(std::uint32_t bits) const { return (m_bits & bits) == bits; }
  void          Add(std::uint32_t bits) { m_bits |= bits; }

  static constexpr std::uint32_t kMajorMask = 0x0000FFFF;

private:
  std::uint32_t m_bits = 0;
};
using ChangedFlag = std::uint32_t;

// Result of an object's update(), by the numbers the library's classes answer. What each number
// means to the update log (Update.h), and so to the entity state of the object (part/Part.h):
//   0 Unchanged  the update ran and changed nothing of the object, or had nothing to do (a set
//                without a rule, a feature without an operation, a record that is not valid and
//                is left alone). The object is up to date: an out-of-date object is alive again.
//   1 Updated    the object brought itself up to date: it refreshed what it holds (and may have
//                changed it), or took the work on itself (a deferred re-recognition that runs
//                when the update ends). The object is up to date as 0. What the object changed
//                it reports itself (status, change log); the number carries no change flags.
//   3 OutOfDate  the object cannot be brought up to date from what it follows now: it has no
//                model entity to follow, or the one it follows is condemned and has lost its
//                definition. Nothing it holds is changed, no error is reported, and its entity
//                state stays as it was, so an out-of-date object stays out of date and a later
//                update may bring it up to date again.
// No number means failure: an update that fails reports its error through the error system.
// The value 2 is no result of an update. Other numbers read as 3.
enum class UpdateResult : int
{
  Unchanged = 0,
  Updated   = 1,
  OutOfDate = 3,
};

// True when the update log counts the object up to date after an update() that answered result.
inline constexpr bool IsUpToDateAfter(UpdateResult result)
{
  return result == UpdateResult::Unchanged || result == UpdateResult::Updated;
}
} // namespace Vorn::OM

// What the host does with a reference to an object that is being deleted, as left by the
// referrer's on_reference_deleted hook (1 when the hook sets nothing):
//   1 remove: a scalar reference becomes null, an array element is removed (the array closes up),
//     a link leaves its set. A referrer that removed the reference itself also answers 1.
//   2 delete referrer: as 1, and the referrer is logged for deletion in the same update.
//   3 update referrer: as 1, and the referrer is logged to be updated (update()) in the same
//   update. 4 null in place: a scalar or array element becomes null, arrays keep their length; a
//   link
//     leaves its set (a set has no null element).
enum OM_deleted_ref_action_t : int
{
  OM_deleted_ref_remove          = 1,
  OM_deleted_ref_delete_referrer = 2,
  OM_deleted_ref_update_referrer = 3,
  OM_deleted_ref_null            = 4,
};

inline constexpr int OM_type_link_set = Vorn::OM::kTypeLinkSet;
