/*
 * Builds the sets of non-cutting moves that an operation or method group holds, and looks up their
 * values through inheritance. CreateNcms makes the missing sets with their moves and stores the
 * set tags on the holder under kParamNcmSets; AskNcms reads them back by position. A value that a
 * set does not define is sought in the holder's default set and, for an operation, then in the
 * default set of its method group. RegisterNcmClasses has to run before DefineNcmParameters and
 * before any creation, because both work with the class ids it fills in.
 */
#include "cam/Ncm.h"

#include "cam/CamErrors.h"
#include "cam/CamSchema.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <cmath>
#include <memory>

namespace Vorn::Cam
{
int NcmData::ThisClassId = 0, EngRetData::ThisClassId = 0, AppDepData::ThisClassId = 0,
    TravData::ThisClassId = 0, Ncm::ThisClassId = 0, ClrgeomAutoPlane::ThisClassId = 0;
OM::AttributeId NcmData::m_setAttId, NcmData::m_moveAttId, Ncm::m_holderAttId, Ncm::m_kindAttId,
    Ncm::m_movesAttId, ClrgeomAutoPlane::m_distanceAttId;

namespace
{
// Indexed by move number in step with kMoveNames: Engage and Retract are linear, EngageClosed is
// helical and the other three have no move. Both tables must change together.
constexpr int kBuiltInMoveTypes[kNcmMoveCount] = {PARAM_move_type_linear, PARAM_move_type_helical,
                                                  PARAM_move_type_linear, PARAM_move_type_none,
                                                  PARAM_move_type_none,   PARAM_move_type_none};
// Indexed by set kind; the position is also the m_kind a new set receives.
const char* const kSetNames[kNcmSetCount]      = {"NcmDefault", "NcmInitial", "NcmFinal",
                                                  "NcmCheck",   "NcmLocal",   "NcmReposition"};
const char* const kMoveNames[kNcmMoveCount]    = {"Engage",   "EngageClosed", "Retract",
                                                  "Approach", "DepData",      "Traverse"};

// Decides by range: each number up to kNcmRetract gives EngRetData, kNcmTraverse gives TravData
// and the rest AppDepData. The order of the move numbers therefore matters when one is added.
int moveClassId(int move)
{
  return move <= kNcmRetract    ? EngRetData::ThisClassId
         : move == kNcmTraverse ? TravData::ThisClassId
                                : AppDepData::ThisClassId;
}
} // namespace

// ---- NcmData ----

Ncm* NcmData::ask_set() const
{
  return OM::TagToTypedPointer<Ncm>(m_set);
}

// Inheritance goes from a move to the move of the same number in the source set, so an Engage
// never takes values from a Retract. Null ends the chain.
NcmData* NcmData::ask_inherit_source() const
{
  const Ncm* set    = ask_set();
  const Ncm* source = set ? set->ask_inherit_source() : nullptr;
  return source ? source->ask_move_data(m_move) : nullptr;
}

// The nearest definition wins. For the Engage of a local set the order is that move, the Engage of
// the holder's default set, the Engage of the method group's default set, and last the built-in
// linear type. A move number outside the table gives 0.
int NcmData::ask_move_type() const
{
  // The chain is at most three sets long (set, default set, method group's default set).
  for (const NcmData* d = this; d; d = d->ask_inherit_source())
    if (d->IsIndexDefined(kParamMoveType))
      return d->ask_int_value(kParamMoveType);
  return m_move >= 0 && m_move < kNcmMoveCount ? kBuiltInMoveTypes[m_move] : 0;
}

// HasIndex is asked first, so an index the class does not have answers false without a status
// being set.
bool NcmData::inherit_value(int index)
{
  return HasIndex(index) && set_param_status(index, 2);
}

// ---- Ncm ----

PARAM* Ncm::ask_holder() const
{
  return OM::TagToTypedPointer<PARAM>(m_holder);
}

// The move number is the position in m_moves, which holds because CreateNcms adds the moves in
// number order.
NcmData* Ncm::ask_move_data(int move) const
{
  if (move < 0 || move >= static_cast<int>(m_moves.size()))
    return nullptr;
  return OM::TagToTypedPointer<NcmData>(m_moves[move]);
}

// Each step moves toward a default set and the method group's default set has no source, so loops
// over this chain end. Only the operation's direct method parent is asked, not the groups above
// it. A holder without a default set yields null here as well.
Ncm* Ncm::ask_inherit_source() const
{
  const PARAM* holder = ask_holder();
  if (!holder)
    return nullptr;
  // Without this test a default set would name itself as its source and the loops over the chain
  // would not end.
  if (m_kind != kNcmDefault)
    return AskNcms(holder)[kNcmDefault];
  if (const auto* operation = dynamic_cast<const OPR*>(holder))
    if (const PARAM* method = operation->ask_view_parent(SETUP_method_view))
      return AskNcms(method)[kNcmDefault];
  return nullptr;
}

// The first set that defines the clearance decides, even if its list is empty: the answer is then
// NULL_TAG and no further set is asked. Index 1 is the only one served, and only the first entry
// is read.
tag_t Ncm::ask_clearance(int index) const
{
  if (index != 1)
    return NULL_TAG;
  for (const Ncm* set = this; set; set = set->ask_inherit_source())
    if (set->IsIndexDefined(kParamClearance))
    {
      std::vector<tag_t> entries;
      set->ask_tag_vla(kParamClearance, &entries);
      return entries.empty() ? NULL_TAG : entries.front();
    }
  return NULL_TAG;
}

// NULL_TAG is stored as an empty list, not as a list holding a null tag; ask_clearance turns the
// empty list back into NULL_TAG.
bool Ncm::set_clearance(int index, tag_t geometry)
{
  if (index != 1)
    return false;
  return set_tag_vla(kParamClearance,
                     geometry == NULL_TAG ? std::vector<tag_t>{} : std::vector<tag_t>{geometry});
}

bool Ncm::inherit_value(int index)
{
  return HasIndex(index) && set_param_status(index, 2);
}

// ---- holders ----

std::array<Ncm*, kNcmSetCount> AskNcms(const PARAM* holder)
{
  // Position i is the set of kind i. Slots without a stored or resolvable tag stay null, so
  // callers must test each entry, and tags beyond the array are ignored.
  std::array<Ncm*, kNcmSetCount> sets{};
  std::vector<tag_t>             tags;
  if (holder && holder->HasIndex(kParamNcmSets) && holder->ask_tag_vla(kParamNcmSets, &tags))
    for (std::size_t i = 0; i < tags.size() && i < sets.size(); ++i)
      sets[i] = OM::TagToTypedPointer<Ncm>(tags[i]);
  return sets;
}

// May be called repeatedly: sets that exist are kept and only the missing ones are made. A null
// holder, or one whose class lacks kParamNcmSets, raises an error before anything is created.
std::array<Ncm*, kNcmSetCount> CreateNcms(PARAM* holder)
{
  if (!holder || !holder->HasIndex(kParamNcmSets))
    ERROR_RAISE(CamHost::kErrorNoIndex, "%s has no non-cutting moves (parameter %d)",
                holder ? holder->GetName().utf8() : "(none)", kParamNcmSets);
  std::array<Ncm*, kNcmSetCount> sets = AskNcms(holder);
  bool                           all  = true;
  for (Ncm* set : sets)
    all = all && set;
  // A complete holder is returned without writing its parameter again.
  if (all)
    return sets;
  std::vector<tag_t> tags;
  for (int k = 0; k < kNcmSetCount; ++k)
  {
    Ncm* set = sets[k];
    if (!set)
    {
      set = dynamic_cast<Ncm*>(PARAM_create(Ncm::ThisClassId, UString(kSetNames[k])));
      set->init_object(holder->Tag());
      // ask_holder reads this link; without it the set would have no source to inherit from.
      set->m_holder = holder->Tag();
      set->m_kind   = k;
      for (int m = 0; m < kNcmMoveCount; ++m)
      {
        auto* move = dynamic_cast<NcmData*>(PARAM_create(moveClassId(m), UString(kMoveNames[m])));
        move->init_object(set->Tag());
        move->m_set  = set->Tag();
        move->m_move = m;
        // Added in move order, so that ask_move_data(m) finds move m.
        set->m_moves.push_back(move->Tag());
      }
      sets[k] = set;
    }
    // Existing and new tags are both listed in kind order, as AskNcms relies on the position. If
    // only kind 2 is missing, the old tags stay at 0, 1 and from 3 on, and the new one goes in at
    // 2.
    tags.push_back(set->Tag());
  }
  holder->set_tag_vla(kParamNcmSets, tags);
  return sets;
}

// The distance is checked before the object is made, so an infinite or NaN value raises an error
// and leaves no object behind; zero and negative values pass. NULL_TAG places the plane in the
// work part. The result is null when the factory delivers no such object.
ClrgeomAutoPlane* ClrgeomAutoPlaneFactory::Create(tag_t part, double distance)
{
  if (!std::isfinite(distance))
    ERROR_RAISE(CamHost::kErrorParamType, "a clearance plane's distance is a finite number");
  auto* plane = dynamic_cast<ClrgeomAutoPlane*>(
      OM::ObjectFactory::CreateObject(ClrgeomAutoPlane::ThisClassId, 0, nullptr));
  if (!plane)
    return nullptr;
  plane->init_object(part != NULL_TAG ? part : CONTEXT_ask_work_part());
  plane->m_distance = distance;
  return plane;
}

// ---- classes and parameters ----

namespace
{
using OM::AttributeDescription;
using OM::Member;
using OM::TypeWord;

void reg(const char* name, int* classId, std::uint32_t number,
         const std::vector<AttributeDescription>& rows, const char* parent,
         OM::CreateCallback create, OM::SizeCallback size)
{
  CamHost::RegisterCamClass(name, classId, number, 0, rows, parent, create, size);
}
} // namespace

// NcmData is registered before the three classes that name it as parent. Attribute numbers are the
// class number with a digit added: class 214 has 2141 to 2143. Only m_moves carries the owned
// flag, so a set owns its moves, while m_set and m_holder are plain references back.
void RegisterNcmClasses()
{
  reg(NcmData::kClassName, &NcmData::ThisClassId, 210,
      {{&NcmData::ThisClassId, &NcmData::m_setAttId, "m_set", nullptr, Ncm::kClassName, 2101,
        Member<&NcmData::m_set>(), 0, TypeWord(OM::kTypeReference), OM::kRefWordReference},
       {&NcmData::ThisClassId, &NcmData::m_moveAttId, "m_move", nullptr, nullptr, 2102,
        Member<&NcmData::m_move>(), 0, TypeWord(OM::kTypeInteger), 0}},
      "PARAM", &OM::CreateCallbackFor<NcmData>, &OM::SizeCallbackFor<NcmData>);
  reg(EngRetData::kClassName, &EngRetData::ThisClassId, 211, {}, NcmData::kClassName,
      &OM::CreateCallbackFor<EngRetData>, &OM::SizeCallbackFor<EngRetData>);
  reg(AppDepData::kClassName, &AppDepData::ThisClassId, 212, {}, NcmData::kClassName,
      &OM::CreateCallbackFor<AppDepData>, &OM::SizeCallbackFor<AppDepData>);
  reg(TravData::kClassName, &TravData::ThisClassId, 213, {}, NcmData::kClassName,
      &OM::CreateCallbackFor<TravData>, &OM::SizeCallbackFor<TravData>);
  reg(Ncm::kClassName, &Ncm::ThisClassId, 214,
      {{&Ncm::ThisClassId, &Ncm::m_holderAttId, "m_holder", nullptr, "PARAM", 2141,
        Member<&Ncm::m_holder>(), 0, TypeWord(OM::kTypeReference), OM::kRefWordReference},
       {&Ncm::ThisClassId, &Ncm::m_kindAttId, "m_kind", nullptr, nullptr, 2142,
        Member<&Ncm::m_kind>(), 0, TypeWord(OM::kTypeInteger), 0},
       {&Ncm::ThisClassId, &Ncm::m_movesAttId, "m_moves", nullptr, NcmData::kClassName, 2143,
        Member<&Ncm::m_moves>(), 0x200 | OM::kAttOwnedSubObject,
        TypeWord(OM::kTypeReference, OM::kDimensionVariable), OM::kRefWordReference}},
      "PARAM", &OM::CreateCallbackFor<Ncm>, &OM::SizeCallbackFor<Ncm>);
  reg(ClrgeomAutoPlane::kClassName, &ClrgeomAutoPlane::ThisClassId, 215,
      {{&ClrgeomAutoPlane::ThisClassId, &ClrgeomAutoPlane::m_distanceAttId, "m_distance", nullptr,
        nullptr, 2151, Member<&ClrgeomAutoPlane::m_distance>(), 0, TypeWord(OM::kTypeDouble), 0}},
      "Vorn::CSO", &OM::CreateCallbackFor<ClrgeomAutoPlane>,
      &OM::SizeCallbackFor<ClrgeomAutoPlane>);
}

// The ids of the classes are the keys here, so they must already be registered.
void DefineNcmParameters()
{
  auto row = [](int index, const char* name, int type)
  {
    CamHost::ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = type;
    return d;
  };
  PARAM_define_class_params(NcmData::ThisClassId,
                            {row(kParamMoveType, "Move Type", CamHost::kParamInteger)});
  PARAM_define_class_params(Ncm::ThisClassId,
                            {row(kParamClearance, "Clearance", CamHost::kParamTag)});
  // The six move sets are tags under the non-cutting kind, named as the rules name the list
  // of an operation's move-set references, so that a rule's moves reach them.
  PARAM_define_class_params(OPR::ThisClassId, {row(kParamNcmSets, "Non Cutting Subop List",
                                                   CamHost::kParamNonCutting)});
  // The method group needs the same parameter as the operation: AskNcms checks HasIndex, and
  // without this row the inheritance would stop at the operation's default set.
  PARAM_define_class_params(NCMTHD::ThisClassId, {row(kParamNcmSets, "Non Cutting Subop List",
                                                      CamHost::kParamNonCutting)});
}
} // namespace Vorn::Cam
