#pragma once
// A class of the knowledge engine's object model: a feature type, an operation or tool type, a
// value class ("Qiv.Double"), a list class. Classes of the engine library itself are made in code;
// the classes of machining knowledge ("feature.HOLE_ROUND_STRAIGHT") are made from data by the
// knowledge files and live in the object model that loaded them (QivDynObjectModel).
//
// A class carries what the rules and exchangers ask of it: its place in the tree, its members
// (each with a value class and a default), class values shared by all its objects, the host
// entity type it stands for, and whether its objects are owned by what holds them or shared.
// Objects are made by the factory of the nearest ancestor that has one, so a class defined in a
// file below "Fbm.Feature" makes engine features.

#include "fbm/QivSmallVector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QivClass;
class QivObject;

class QivClassMember
{
public:
  QivClassMember(std::string name, const QivClass* type, const QivClass* owner);
  ~QivClassMember();
  QivClassMember(const QivClassMember&)            = delete;
  QivClassMember& operator=(const QivClassMember&) = delete;

  const std::string& getName() const { return m_name; }
  const QivClass*    getType() const { return m_type; }
  const QivClass*    getOwner() const { return m_owner; }
  // The name shown to users; the member's name until one is set.
  const std::string& getNiceName() const { return m_niceName ? *m_niceName : m_name; }
  void               setNiceName(std::string niceName);

  // The value a new object gets from setMemberDefaultValues; null when the member has none. The
  // member keeps a link to the value; a value of a class not compatible with the member's type
  // raises QivException.
  const QivObject* getDefaultValue() const { return m_default; }
  void             setDefaultValue(QivObject* value);

  // What the member's parameter is for beyond its type: its role ("Position", "Direction",
  // "Plane", "TurningAngle": how a value becomes CAM geometry) and the parameter whose unit its
  // integer value gives ("UnitField"). Empty texts when not given.
  const std::string& getRole() const;
  void               setRole(std::string role);
  const std::string& getUnitField() const;
  void               setUnitField(std::string unitField);

  // Selects members whose class is `type`, or derives from it when `derived` is true.
  static std::function<bool(const QivClassMember*)> byType(const QivClass* type, bool derived);

private:
  std::string m_name;
  // Few members have a nice name of their own: kept apart, so the member made in its class's
  // room stays small.
  std::unique_ptr<std::string> m_niceName;
  // Role and unit field, kept apart for the same reason.
  std::unique_ptr<std::pair<std::string, std::string>> m_fields;
  const QivClass*              m_type;
  const QivClass*              m_owner;
  QivObject*                   m_default = nullptr;
};

// Ends a class's member: deletes one made on the heap, ends the life of one made in its class's
// own room (QivClass::Members), which its address tells.
struct QivClassMemberDeleter
{
  void operator()(QivClassMember* member) const noexcept;
};

class QivClass
{
public:
  // What holding an object of the class means. Values (numbers, frames, features of a list) are
  // owned: a deep copy of the holder copies them. Shared objects (tools, setups, groups) are
  // referenced: a copy of the holder refers to the same object.
  enum class Holding
  {
    Owned,
    Shared
  };
  using MemberMap = std::map<std::string, const QivClassMember*>;
  using Factory   = std::function<QivObject*(const QivClass* cls)>;
  // Own class values by name, in name order: few per class, so kept side by side.
  using ClassValues = QivSmallVector<std::pair<std::string, QivObject*>, 1>;
  // Own members in declaration order. Most classes declare one or two: those are made in the
  // class object's own room (kInlineMembers), so they cost no block and sit beside the class;
  // later ones are made on the heap.
  using MemberPtr = std::unique_ptr<QivClassMember, QivClassMemberDeleter>;
  static constexpr std::size_t kInlineMembers = 2;
  using Members                               = QivSmallVector<MemberPtr, kInlineMembers>;

  // An empty package gives a class named by its simple name alone.
  QivClass(std::string packageName, std::string simpleName, const QivClass* super);
  virtual ~QivClass();
  QivClass(const QivClass&)            = delete;
  QivClass& operator=(const QivClass&) = delete;

  // "package.Name" (the simple name when the package is empty).
  const std::string& getName() const { return m_name; }
  const std::string& getSimpleName() const { return m_simpleName; }
  const std::string& getPackageName() const { return m_packageName; }
  const std::string& getNiceName() const { return m_niceName.empty() ? m_simpleName : m_niceName; }
  void               setNiceName(std::string niceName) { m_niceName = std::move(niceName); }
  const QivClass*    getSuper() const { return m_super; }
  // True when this class is `other` or derives from it; false for null.
  bool inherits(const QivClass* other) const;
  // True when a value of this class may stand where a value of `other` is expected.
  bool isCompatible(const QivClass* other) const { return inherits(other); }
  // True for the scalar value classes (integer, real, boolean, text) and those derived from them.
  bool isBaseType() const;
  bool isAbstract() const { return m_abstract; }
  void setAbstract(bool isAbstract) { m_abstract = isAbstract; }
  // Direct subclasses, in the order they were made.
  const std::vector<const QivClass*>& getSubClasses() const { return m_subClasses; }
  // Subclasses the predicate selects, direct ones or (recursive) all levels, depth first.
  std::vector<const QivClass*> getSubClasses(const std::function<bool(const QivClass*)>& predicate,
                                             bool recursive) const;
  static std::function<bool(const QivClass*)> byIsAbstract(bool isAbstract);

  // The member of that name, own or (when inherited) of an ancestor; null when none.
  const QivClassMember* getMember(std::string_view name, bool inherited = true) const;
  // Members by name (name order); an own member hides an ancestor's of the same name.
  MemberMap getMembers(bool inherited = true) const;
  MemberMap selectMembers(const std::function<bool(const QivClassMember*)>& predicate,
                          bool                                              inherited = true) const;
  // Own members in the order they were declared.
  const Members& getOwnMembers() const { return m_members; }
  // Declares a member; a second member of the same name (own or inherited) or a null type
  // raises QivException.
  QivClassMember* appendMember(std::string name, const QivClass* type);

  // The host entity type and subtype that objects of the class stand for; 0 and 0 when none.
  int  getZqType() const { return m_zqType; }
  int  getZqSubtype() const { return m_zqSubtype; }
  void setZqType(int type, int subtype)
  {
    m_zqType    = type;
    m_zqSubtype = subtype;
  }
  // The revision of the package that defined the class, as the defining file gives it.
  const std::string& getPackageRevision() const { return m_packageRevision; }
  void    setPackageRevision(std::string revision) { m_packageRevision = std::move(revision); }
  Holding getHolding() const { return m_holding; }
  void    setHolding(Holding holding) { m_holding = holding; }
  // Who owns the definition: "System" for the engine's and the shipped knowledge's classes,
  // "Customer" for a customer's own types (as the defining file says).
  const std::string& getOwnership() const { return m_ownership ? *m_ownership : systemOwnership(); }
  void               setOwnership(std::string ownership);

  // A value shared by every object of the class, own or inherited; null when none.
  const QivObject* getClassValue(std::string_view name) const;
  // Sets an own class value; the class keeps a link to it; null removes the own value.
  void               setClassValue(const std::string& name, QivObject* value);
  const ClassValues& getOwnClassValues() const { return m_classValues; }
  // The own class value of that name; null when the class sets none.
  const QivObject* getOwnClassValue(std::string_view name) const;

  // A new object of the class, not yet linked. An abstract class, or one with no factory on its
  // ancestor line, raises QivException.
  QivObject* createObject() const;
  void       setFactory(Factory factory);

private:
  friend struct QivClassMemberDeleter;
  // Whether the member was made in this class's own room.
  bool inRoom(const QivClassMember* member) const
  {
    const auto at   = reinterpret_cast<std::uintptr_t>(member);
    const auto room = reinterpret_cast<std::uintptr_t>(m_memberRoom);
    return at >= room && at < room + sizeof m_memberRoom;
  }

  // What a member look-up along the ancestor line reads, side by side at the front of the
  // object: the super, a filter of the own members' names, and the names themselves.
  const QivClass* m_super;
  // One bit for each own member name (memberBit), so a look-up skips a class that cannot have
  // the name without reading its names.
  std::uint64_t m_memberMask = 0;
  // The own members side by side, each as its address, its name's length (4 bytes) and the
  // name's text, in the order of m_members: a look-up reads one small block per class instead of
  // each member object. The few members of most classes fit in the object itself.
  static constexpr std::size_t kInlineNames          = 72;
  std::uint32_t                m_memberNamesSize     = 0;
  std::uint32_t                m_memberNamesCapacity = kInlineNames;
  std::unique_ptr<char[]>      m_memberNamesHeap;
  char                         m_memberNamesInline[kInlineNames];
  const char*                  memberNames() const
  {
    return m_memberNamesHeap ? m_memberNamesHeap.get() : m_memberNamesInline;
  }
  static std::uint64_t memberBit(std::string_view name);
  // getMember with the name's memberBit().
  const QivClassMember* findMember(std::string_view name, std::uint64_t bit, bool inherited) const;

  // Room for the first members (see Members); they end before the room does.
  alignas(QivClassMember) unsigned char m_memberRoom[kInlineMembers][sizeof(QivClassMember)];
  Members                      m_members;
  ClassValues                  m_classValues;
  std::string                  m_packageName;
  std::string                  m_simpleName;
  std::string                  m_name;
  std::string                  m_niceName;
  std::string                  m_packageRevision;
  bool                         m_abstract  = false;
  int                          m_zqType    = 0;
  int                          m_zqSubtype = 0;
  Holding                      m_holding   = Holding::Owned;
  std::vector<const QivClass*> m_subClasses;
  // Cold for the thousands of classes a knowledge file makes: nearly all are the system's, and
  // only the engine's base classes make objects. Null stands for "System" and for no factory.
  std::unique_ptr<std::string> m_ownership;
  std::unique_ptr<Factory>     m_factory;
  static const std::string&    systemOwnership();
};

inline void QivClassMemberDeleter::operator()(QivClassMember* member) const noexcept
{
  if (member->getOwner()->inRoom(member))
    member->~QivClassMember();
  else
    delete member;
}
