/*
 * Registers an abstract value class and four concrete ones with the object store, then creates and
 * reads their objects. Registration runs from a static object's constructor while the library
 * loads, and factory calls rely on it having run. Each factory goes through make, which creates
 * the object by class id and ties it to its owner, and then stores the value. Readers can work
 * through a COBJ_value pointer and try getters without knowing the concrete class, since a getter
 * that is not overridden answers false.
 */
#include "cam/Cobj.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"

#include <memory>
#include <vector>

// Registration is handed the address of each id and make reads the id, so a factory call before
// registration would ask for class 0.
int                   COBJ_value::ThisClassId   = 0;
int                   COBJ_integer::ThisClassId = 0;
int                   COBJ_double::ThisClassId  = 0;
int                   COBJ_bool::ThisClassId    = 0;
int                   COBJ_string::ThisClassId  = 0;
Vorn::OM::AttributeId COBJ_integer::m_valueAttId, COBJ_double::m_valueAttId,
    COBJ_bool::m_valueAttId, COBJ_string::m_valueAttId;

bool COBJ_value::ask_integer_value(int*) const
{
  return false;
}
bool COBJ_value::ask_double_value(double*) const
{
  return false;
}
bool COBJ_value::ask_bool_value(int*) const
{
  return false;
}
bool COBJ_value::ask_string_value(Vorn::UString*) const
{
  return false;
}

// The overriding getters write through value without a null test, so the caller must pass a real
// address.
bool COBJ_integer::ask_integer_value(int* value) const
{
  *value = m_value;
  return true;
}
bool COBJ_double::ask_double_value(double* value) const
{
  *value = m_value;
  return true;
}
// Normalises on reading: a stored m_value of 5 still answers 1.
bool COBJ_bool::ask_bool_value(int* value) const
{
  *value = m_value != 0 ? 1 : 0;
  return true;
}
bool COBJ_string::ask_string_value(Vorn::UString* value) const
{
  *value = Vorn::UString(m_value);
  return true;
}

namespace
{
using namespace Vorn::OM;

constexpr const char*   kSchema        = "COBJ";
constexpr int           kSchemaVersion = 1;
constexpr std::uint32_t kFirstNumber   = 100;

// Shared first half of the factories. The object is initialised with its owner before the caller
// gets it, and the value is assigned afterwards by the factory.
template <class T> T* make(tag_t owner)
{
  auto* made = dynamic_cast<T*>(ObjectFactory::CreateObject(T::ThisClassId, 0, nullptr));
  made->init_object(owner);
  return made;
}

void registerClasses()
{
  // Static, so the registrants live until the program ends; the description rows are static too,
  // because registrants are given pointers to them.
  static std::vector<std::unique_ptr<ClassRegistrant>> registrants;
  static const AttributeDescription                    integerRows[] = {
                         {&COBJ_integer::ThisClassId, &COBJ_integer::m_valueAttId, "m_value", nullptr, nullptr, 111,
                          Member<&COBJ_integer::m_value>(), 0, TypeWord(kTypeInteger), 0}};
  static const AttributeDescription doubleRows[] = {
      {&COBJ_double::ThisClassId, &COBJ_double::m_valueAttId, "m_value", nullptr, nullptr, 121,
       Member<&COBJ_double::m_value>(), 0, TypeWord(kTypeDouble), 0}};
  // Described as an integer because COBJ_bool keeps its flag in an int; the description has to
  // match the member's real type.
  static const AttributeDescription boolRows[] = {
      {&COBJ_bool::ThisClassId, &COBJ_bool::m_valueAttId, "m_value", nullptr, nullptr, 131,
       Member<&COBJ_bool::m_value>(), 0, TypeWord(kTypeInteger), 0}};
  static const AttributeDescription stringRows[] = {
      {&COBJ_string::ThisClassId, &COBJ_string::m_valueAttId, "m_value", nullptr, nullptr, 141,
       Member<&COBJ_string::m_value>(), 0, TypeWord(kTypeText), 0}};
  // The checksum depends on the class number when there are attributes: number 101 gives
  // 0x434f4200 + 101 = 0x434f4265. A class without rows uses the shared empty-layout value.
  const auto add = [](const char* name, int* classId, std::uint32_t number, std::uint32_t flags,
                      int count, const AttributeDescription* rows, const char* parent,
                      CreateCallback create, SizeCallback size)
  {
    registrants.push_back(std::make_unique<ClassRegistrant>(
        name, 0, nullptr, classId, number, flags, nullptr, count, rows, parent, kSchema, 0, nullptr,
        kSchemaVersion, create, size, nullptr,
        count == 0 ? kEmptyLayoutChecksum : 0x434f4200u + number));
  };
  // The base goes first, since the four others name it as parent. It is abstract and so has no
  // create or size callback. The classes take numbers 100 to 104.
  add(COBJ_value::kClassName, &COBJ_value::ThisClassId, kFirstNumber, kClassAbstract, 0, nullptr,
      TaggedObject::kClassName, nullptr, nullptr);
  add(COBJ_integer::kClassName, &COBJ_integer::ThisClassId, kFirstNumber + 1, 0, 1, integerRows,
      COBJ_value::kClassName, &CreateCallbackFor<COBJ_integer>, &SizeCallbackFor<COBJ_integer>);
  add(COBJ_double::kClassName, &COBJ_double::ThisClassId, kFirstNumber + 2, 0, 1, doubleRows,
      COBJ_value::kClassName, &CreateCallbackFor<COBJ_double>, &SizeCallbackFor<COBJ_double>);
  add(COBJ_bool::kClassName, &COBJ_bool::ThisClassId, kFirstNumber + 3, 0, 1, boolRows,
      COBJ_value::kClassName, &CreateCallbackFor<COBJ_bool>, &SizeCallbackFor<COBJ_bool>);
  add(COBJ_string::kClassName, &COBJ_string::ThisClassId, kFirstNumber + 4, 0, 1, stringRows,
      COBJ_value::kClassName, &CreateCallbackFor<COBJ_string>, &SizeCallbackFor<COBJ_string>);
}

// The value classes are there as soon as the CAM library is loaded, so that stored values load.
const struct AtLoad
{
  // Statics in one source file are initialised from top to bottom, so the ids defined above are
  // ready when this runs. Keep this object below them.
  AtLoad() { registerClasses(); }
} kAtLoad;
} // namespace

COBJ_integer* COBJ_integerFactory::object(tag_t owner, int value)
{
  COBJ_integer* made = make<COBJ_integer>(owner);
  made->m_value      = value;
  return made;
}

COBJ_double* COBJ_doubleFactory::object(tag_t owner, double value)
{
  COBJ_double* made = make<COBJ_double>(owner);
  made->m_value     = value;
  return made;
}

COBJ_bool* COBJ_boolFactory::object(tag_t owner, bool value)
{
  COBJ_bool* made = make<COBJ_bool>(owner);
  made->m_value   = value ? 1 : 0;
  return made;
}

// Stores the text as a std::string; ask_string_value builds a UString from it again on each call.
COBJ_string* COBJ_stringFactory::object(tag_t owner, const Vorn::UString& value)
{
  COBJ_string* made = make<COBJ_string>(owner);
  made->m_value     = value.str();
  return made;
}
