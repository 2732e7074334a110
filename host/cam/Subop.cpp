/*
 * Builds and maintains the manual moves attached to an operation, together with their values and
 * custom parameters. A holder lists its moves as tags under parameter 7000, a container lists
 * further moves in m_subops, and each move made by the factory owns one data object that lists
 * custom parameters. The list readers turn tags into pointers and pass over those that resolve to
 * nothing. Setters that refuse input do so before they log the object for undo and change a
 * member. RegisterSubopClasses must run before DefineSubopParameters, which needs the class ids.
 */
#include "cam/Subop.h"

#include "cam/CamErrors.h"
#include "cam/CamSchema.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vorn::Cam
{
int CustomParameterData::ThisClassId = 0, ManualMoveData::ThisClassId = 0, Subop::ThisClassId = 0,
    ManualMove::ThisClassId = 0;
OM::AttributeId CustomParameterData::m_labelAttId, CustomParameterData::m_typeAttId,
    CustomParameterData::m_intAttId, CustomParameterData::m_doubleAttId,
    CustomParameterData::m_textAttId, CustomParameterData::m_defaultAttId,
    CustomParameterData::m_optionsAttId, ManualMoveData::m_customAttId, Subop::m_subtypeAttId,
    Subop::m_dataAttId, Subop::m_subopsAttId;

namespace
{
// Raises kErrorParamType and does not return, so the setters need no else branch after a failed
// check.
[[noreturn]] void refuse(const CustomParameterData* p, const char* what)
{
  ERROR_RAISE(CamHost::kErrorParamType, "custom parameter \"%s\" of kind %d: %s",
              p->GetName().utf8(), p->m_type, what);
}
} // namespace

// ---- CustomParameterData ----

CustomParameterData* CustomParameterData::Create(OM::Object* owner, const UString& name,
                                                 const UString& label, CustomParameterType type)
{
  // The range test also catches a number cast to the enum type, such as 5, which is above Option
  // (4).
  if (name.empty() || type < Integer || type > Option)
    ERROR_RAISE(CamHost::kErrorParamType, "custom parameter \"%s\": kind %d is not 0 .. 4",
                name.utf8(), static_cast<int>(type));
  auto* p = dynamic_cast<CustomParameterData*>(
      OM::ObjectFactory::CreateObject(CustomParameterData::ThisClassId, 0, nullptr));
  if (!p)
    return nullptr;
  p->init_object(owner ? owner->Tag() : CONTEXT_ask_work_part());
  p->SetUserObjectName(name);
  p->m_label = label;
  p->m_type  = type;
  return p;
}

void CustomParameterData::SetUILabel(const UString& label)
{
  OM__log(this);
  m_label = label;
}
void CustomParameterData::SetDefaultValue(const UString& value)
{
  OM__log(this);
  m_default = value;
}
void CustomParameterData::SetOptions(const std::vector<UString>& options)
{
  if (m_type != Option)
    refuse(this, "only option parameters have options");
  OM__log(this);
  m_options = options;
}
void CustomParameterData::SetValue(int value)
{
  // Integers and logicals share m_int. The value 2 is accepted for an Integer and refused for a
  // Boolean, which takes 0 or 1.
  if (m_type != Integer && m_type != Boolean)
    refuse(this, "not an integer or logical");
  if (m_type == Boolean && value != 0 && value != 1)
    refuse(this, "a logical is 0 or 1");
  OM__log(this);
  m_int = value;
}
void CustomParameterData::SetValue(double value)
{
  if (m_type != Double || !std::isfinite(value))
    refuse(this, "not a finite double");
  OM__log(this);
  m_double = value;
}
void CustomParameterData::SetValue(const UString& value)
{
  if (m_type != String && m_type != Option)
    refuse(this, "not a string or option");
  // SetOptions has to come before the value: against an empty option list every text is refused.
  // The comparison is with the whole text.
  if (m_type == Option && std::find(m_options.begin(), m_options.end(), value) == m_options.end())
    refuse(this, "not one of the options");
  OM__log(this);
  m_text = value;
}

// ---- ManualMoveData ----

std::vector<CustomParameterData*> ManualMoveData::GetCustomParameters() const
{
  // The result can be shorter than m_custom, since a tag that gives no CustomParameterData is
  // skipped; positions in the two lists need not agree.
  std::vector<CustomParameterData*> list;
  for (const tag_t tag : m_custom)
    if (auto* p = OM::TagToTypedPointer<CustomParameterData>(tag))
      list.push_back(p);
  return list;
}

bool ManualMoveData::AddCustomParameter(CustomParameterData* parameter)
{
  // Identity is the tag, not the name: a second parameter with the same name is accepted, the same
  // object twice is not.
  if (!parameter || std::find(m_custom.begin(), m_custom.end(), parameter->Tag()) != m_custom.end())
    return false;
  OM__log(this);
  m_custom.push_back(parameter->Tag());
  return true;
}

bool ManualMoveData::SetSubopCustomParametersData(int                                      moveType,
                                                  const std::vector<CustomParameterData*>& list)
{
  // Both tests must stay ahead of the clear below, and the null test also covers the Tag() calls
  // in the loop.
  if (moveType != ask_int_value(6100) || std::find(list.begin(), list.end(), nullptr) != list.end())
    return false;
  OM__log(this);
  m_custom.clear();
  for (const CustomParameterData* parameter : list)
    m_custom.push_back(parameter->Tag());
  return true;
}

// ---- Subop ----

ManualMoveData* Subop::GetManualMoveData() const
{
  return OM::TagToTypedPointer<ManualMoveData>(m_data);
}

std::vector<Subop*> Subop::ask_subop_list() const
{
  std::vector<Subop*> list;
  for (const tag_t tag : m_subops)
    if (auto* s = OM::TagToTypedPointer<Subop>(tag))
      list.push_back(s);
  return list;
}

bool Subop::append_to_subop_list(Subop* move)
{
  // A move held already is recognised by its tag in this container's own list.
  if (!IsContainer() || !move || move == this ||
      std::find(m_subops.begin(), m_subops.end(), move->Tag()) != m_subops.end())
    return false;
  OM__log(this);
  m_subops.push_back(move->Tag());
  return true;
}

ManualMove* ManualMoveFactory::Create(tag_t part, int subtype)
{
  if (subtype < kManualMoveMotion || subtype > kManualMoveControl)
    ERROR_RAISE(CamHost::kErrorParamType, "manual move subtype %d is not 1 .. 3", subtype);
  auto* move = dynamic_cast<ManualMove*>(
      OM::ObjectFactory::CreateObject(ManualMove::ThisClassId, 0, nullptr));
  if (!move)
    return nullptr;
  // The move must be initialised before its data, because the data object below takes the move's
  // tag as its owner. GetManualMoveData later resolves the tag stored in m_data.
  move->init_object(part != NULL_TAG ? part : CONTEXT_ask_work_part());
  move->m_subtype = subtype;
  auto* data = dynamic_cast<ManualMoveData*>(PARAM_create(ManualMoveData::ThisClassId, "MOVE"));
  data->init_object(move->Tag());
  move->m_data = data->Tag();
  return move;
}

// ---- lists ----

std::vector<Subop*> ask_subop_list(const PARAM* holder)
{
  std::vector<Subop*> list;
  std::vector<tag_t>  tags;
  // HasIndex is asked first, so a class without 7000 gives an empty list here, where
  // append_to_subop_list raises an error instead.
  if (holder && holder->HasIndex(kParamSubops) && holder->ask_tag_vla(kParamSubops, &tags))
    for (const tag_t tag : tags)
      if (auto* s = OM::TagToTypedPointer<Subop>(tag))
        list.push_back(s);
  return list;
}

bool append_to_subop_list(PARAM* holder, Subop* move)
{
  if (!holder || !holder->HasIndex(kParamSubops))
    ERROR_RAISE(CamHost::kErrorNoIndex, "%s has no sub-operations (parameter %d)",
                holder ? holder->GetName().utf8() : "(none)", kParamSubops);
  if (!move)
    return false;
  std::vector<tag_t> tags;
  // With no list stored yet, tags stays empty and the move below starts a list of one.
  holder->ask_tag_vla(kParamSubops, &tags);
  if (std::find(tags.begin(), tags.end(), move->Tag()) != tags.end())
    return false;
  tags.push_back(move->Tag());
  return holder->set_tag_vla(kParamSubops, tags);
}

namespace
{
// Walks depth first: the moves inside a container are logged before the container itself, and a
// move's event holder before the move.
void logForDeletion(Subop* move)
{
  for (Subop* child : move->ask_subop_list())
    logForDeletion(child);
  // The events of a machine control belong to it.
  tag_t events = NULL_TAG;
  // The conditions narrow down to a move whose data defines 1600 and yields a tag; a move without
  // events goes straight to its own logging.
  if (ManualMoveData* data = move->GetManualMoveData();
      data && data->IsIndexDefined(kParamMoveEvents) &&
      data->ask_eid_value(kParamMoveEvents, &events))
    if (auto* holder = OM::TagToTypedPointer<PATH_entity>(events))
      UPDATE_log_object_to_delete(holder);
  UPDATE_log_object_to_delete(move);
}
} // namespace

int remove_from_subop_list(PARAM* holder, Subop* move)
{
  std::vector<tag_t> tags;
  if (!holder || !holder->HasIndex(kParamSubops) || !holder->ask_tag_vla(kParamSubops, &tags))
    return 0;
  std::vector<tag_t> kept;
  int                removed = 0;
  for (const tag_t tag : tags)
  {
    // A tag that resolves to no Subop is neither kept nor counted, so it drops out when the list
    // is written back.
    auto* s = OM::TagToTypedPointer<Subop>(tag);
    // A null move matches each entry. From a list A, B, C, removing B keeps A and C and answers 1;
    // null keeps none and answers 3. Moves nested in a removed container are logged but not
    // counted.
    if (s && (!move || s == move))
    {
      logForDeletion(s);
      ++removed;
    }
    else if (s)
      kept.push_back(tag);
  }
  // Without a removal the stored list is left as it was, even if it holds tags that resolve to
  // nothing.
  if (removed)
    holder->set_tag_vla(kParamSubops, kept);
  return removed;
}

// ---- classes ----

namespace
{
using OM::AttributeDescription;
using OM::Member;
using OM::TypeWord;
// Goes into the flags of the rows whose TypeWord has kDimensionVariable: m_options, m_custom and
// m_subops.
constexpr std::uint32_t kVla = 0x200;

void reg(const char* name, int* classId, std::uint32_t number,
         const std::vector<AttributeDescription>& rows, const char* parent,
         OM::CreateCallback create, OM::SizeCallback size)
{
  CamHost::RegisterCamClass(name, classId, number, 0, rows, parent, create, size);
}
} // namespace

// Attribute numbers here are the class number times ten plus the row's position: class 220 has
// 2201 to 2207, class 222 has 2221 to 2223.
void RegisterSubopClasses()
{
  using C = CustomParameterData;
  reg(C::kClassName, &C::ThisClassId, 220,
      {{&C::ThisClassId, &C::m_labelAttId, "m_label", nullptr, nullptr, 2201, Member<&C::m_label>(),
        OM::kAttUString, TypeWord(OM::kTypeUString), 0},
       {&C::ThisClassId, &C::m_typeAttId, "m_type", nullptr, nullptr, 2202, Member<&C::m_type>(), 0,
        TypeWord(OM::kTypeInteger), 0},
       {&C::ThisClassId, &C::m_intAttId, "m_int", nullptr, nullptr, 2203, Member<&C::m_int>(), 0,
        TypeWord(OM::kTypeInteger), 0},
       {&C::ThisClassId, &C::m_doubleAttId, "m_double", nullptr, nullptr, 2204,
        Member<&C::m_double>(), 0, TypeWord(OM::kTypeDouble), 0},
       {&C::ThisClassId, &C::m_textAttId, "m_text", nullptr, nullptr, 2205, Member<&C::m_text>(),
        OM::kAttUString, TypeWord(OM::kTypeUString), 0},
       {&C::ThisClassId, &C::m_defaultAttId, "m_default", nullptr, nullptr, 2206,
        Member<&C::m_default>(), OM::kAttUString, TypeWord(OM::kTypeUString), 0},
       {&C::ThisClassId, &C::m_optionsAttId, "m_options", nullptr, nullptr, 2207,
        Member<&C::m_options>(), kVla | OM::kAttUString,
        TypeWord(OM::kTypeUString, OM::kDimensionVariable), 0}},
      "Vorn::CSO", &OM::CreateCallbackFor<C>, &OM::SizeCallbackFor<C>);
  reg(ManualMoveData::kClassName, &ManualMoveData::ThisClassId, 221,
      {{&ManualMoveData::ThisClassId, &ManualMoveData::m_customAttId, "m_custom", nullptr,
        C::kClassName, 2211, Member<&ManualMoveData::m_custom>(), kVla | OM::kAttOwnedSubObject,
        TypeWord(OM::kTypeReference, OM::kDimensionVariable), OM::kRefWordReference}},
      "PARAM", &OM::CreateCallbackFor<ManualMoveData>, &OM::SizeCallbackFor<ManualMoveData>);
  // Subop names its own class as the target of m_subops, which is what lets containers nest.
  reg(Subop::kClassName, &Subop::ThisClassId, 222,
      {{&Subop::ThisClassId, &Subop::m_subtypeAttId, "m_subtype", nullptr, nullptr, 2221,
        Member<&Subop::m_subtype>(), 0, TypeWord(OM::kTypeInteger), 0},
       {&Subop::ThisClassId, &Subop::m_dataAttId, "m_data", nullptr, ManualMoveData::kClassName,
        2222, Member<&Subop::m_data>(), OM::kAttOwnedSubObject, TypeWord(OM::kTypeReference),
        OM::kRefWordReference},
       {&Subop::ThisClassId, &Subop::m_subopsAttId, "m_subops", nullptr, Subop::kClassName, 2223,
        Member<&Subop::m_subops>(), kVla | OM::kAttOwnedSubObject,
        TypeWord(OM::kTypeReference, OM::kDimensionVariable), OM::kRefWordReference}},
      "Vorn::CSO", &OM::CreateCallbackFor<Subop>, &OM::SizeCallbackFor<Subop>);
  // Adds no rows; its stored members are those of the parent class Subop.
  reg(ManualMove::kClassName, &ManualMove::ThisClassId, 223, {}, Subop::kClassName,
      &OM::CreateCallbackFor<ManualMove>, &OM::SizeCallbackFor<ManualMove>);
}

void DefineSubopParameters()
{
  auto row = [](int index, const char* name, int type)
  {
    CamHost::ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = type;
    return d;
  };
  // The list functions above test for 7000 with HasIndex, so this definition is what lets an
  // operation hold moves.
  PARAM_define_class_params(OPR::ThisClassId,
                            {row(kParamSubops, "Sub-operations", CamHost::kParamTag)});
  PARAM_define_class_params(ManualMoveData::ThisClassId,
                            {row(6100, "Move Type", CamHost::kParamInteger),
                             row(kParamMoveEvents, "Machine Control Events", CamHost::kParamTag)});
}
} // namespace Vorn::Cam
