// The non-cutting moves of a created operation from the rule engine: the six move sets with their
// parameters and clearance, and each engage or retract move's type through the table of engage and
// retract rules (the rule object's class names the move the rule chose).
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_AddOnReferences.h"
#include "process/Cam_CaseCmp.h"
#include "process/Cam_RunRecObjectExchanger.h"

#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "engine/Cam_FbmEngine.h"
#include "sys/Debug.h"

#include <array>
#include <functional>
#include <unordered_map>

namespace Vorn::Cam
{
namespace
{
// The object kind under which the parameters of move sets and of single moves are read from the
// rule engine.
constexpr int kNcmKind    = 14;
constexpr int kSelectNcms = 1;

// The position is the index of the set in the operation's array of move sets, and the text is the
// name of its reference in the rule object. Changing the order would give one set the rules of
// another.
constexpr std::array<const char*, kNcmSetCount> kKinds = {
    "NcmDefault", "NcmInitial", "NcmFinal", "NcmCheck", "NcmLocal", "NcmReposition"};
// The position is the index given to ask_move_data. Appended to the set's name it forms the
// reference name of the move, as in "NcmLocal" and "Traverse" giving "NcmLocalTraverse".
constexpr std::array<const char*, kNcmMoveCount> kMoves = {"Engage",   "EngageClosed", "Retract",
                                                           "Approach", "DepData",      "Traverse"};

// A rule of the table: a condition on (kind, move) and what it writes when the condition holds.
struct EngageRetractRule
{
  enum class Compare
  {
    Equal,
    Differ
  };
  // Applies to the kind and the move together; a row cannot ask for one to be equal and the other
  // to differ.
  Compare     compare = Compare::Equal;
  const char* kind    = "";
  const char* move    = "";
  // When this is true, type is not read, so the 0 in the inherit rows is only a filler and not the
  // type of no move.
  bool        inherit = false; // sets the inherit flag; else sets the move type
  int         type    = 0;

  bool Holds(const UString& k, const UString& m) const
  {
    if (compare == Compare::Equal)
      return CaseEqual(UString(kind), UString(move))(k, m);
    return CaseDiffer(UString(kind), UString(move))(k, m);
  }
};

using Table = std::unordered_map<std::string, EngageRetractRule>;

EngageRetractRule inheritAlways()
{
  return {EngageRetractRule::Compare::Equal, "", "", true, 0};
}
EngageRetractRule inheritUnlessKind(const char* kind)
{
  return {EngageRetractRule::Compare::Differ, kind, "", true, 0};
}
EngageRetractRule always(int type)
{
  return {EngageRetractRule::Compare::Equal, "", "", false, type};
}
EngageRetractRule onMove(int type, const char* move)
{
  return {EngageRetractRule::Compare::Equal, "", move, false, type};
}
EngageRetractRule unlessMove(int type, const char* move)
{
  return {EngageRetractRule::Compare::Differ, "", move, false, type};
}
EngageRetractRule onKindOrMove(int type, const char* kind, const char* move)
{
  return {EngageRetractRule::Compare::Equal, kind, move, false, type};
}

// Built once for the process, on first use.
const Table& engageRetractTable()
{
  // Rule names are looked up by exact spelling, and the order of the rows has no effect. The same
  // ending can mean another type in another family: EngageRetract_Linear gives 200 but
  // SCEngageRetract_Linear gives 100, so a row cannot be copied between families by its ending
  // alone.
  static const Table table = {
      {"ChamferEngageRetract_Use_Retract", inheritAlways()},
      {"CylinderEngageRetract_Use_Retract", inheritAlways()},
      {"EngageRetract_Default", inheritUnlessKind("NcmDefault")},
      {"GrooveRadEngageRetract_Use_Retract", inheritAlways()},
      {"SCEngageRetract_Default", inheritUnlessKind("NcmDefault")},
      {"TMEngageRetract_Use_Retract", inheritAlways()},
      {"ChamferEngageRetract_Arc", always(400)},
      {"ChamferEngageRetract_Linear", always(200)},
      {"ChamferEngageRetract_None", always(0)},
      {"ChamferEngageRetract_Use_Engage", always(2000)},
      {"CylinderEngageRetract_Arc", always(400)},
      {"CylinderEngageRetract_Helical", always(500)},
      {"CylinderEngageRetract_Linear", always(200)},
      {"CylinderEngageRetract_None", always(0)},
      {"CylinderEngageRetract_Use_Engage", always(2000)},
      {"EngageRetract_Angle_Angle_Plane", unlessMove(133, "EngageClosed")},
      {"EngageRetract_Arc", unlessMove(400, "EngageClosed")},
      {"EngageRetract_Helical", onMove(500, "EngageClosed")},
      {"EngageRetract_Lift", onKindOrMove(111, "NcmLocal", "Retract")},
      {"EngageRetract_Linear", unlessMove(200, "EngageClosed")},
      {"EngageRetract_Linear_Along_Vector", unlessMove(110, "EngageClosed")},
      {"EngageRetract_Linear_Relative_to_Cut", unlessMove(120, "EngageClosed")},
      {"EngageRetract_None", always(0)},
      {"EngageRetract_Plunge", unlessMove(111, "Engage")},
      {"EngageRetract_Ramp_on_Shape", onMove(600, "EngageClosed")},
      {"EngageRetract_Use_Close_Engage", onMove(2010, "Engage")},
      {"EngageRetract_Use_Engage", unlessMove(2000, "Engage")},
      {"EngageRetract_Vector_Plane", unlessMove(132, "EngageClosed")},
      {"GrooveRadEngageRetract_Arc", always(400)},
      {"GrooveRadEngageRetract_Linear", always(200)},
      {"GrooveRadEngageRetract_None", always(0)},
      {"GrooveRadEngageRetract_Use_Engage", always(2000)},
      {"SCEngageRetract_Arc_Normal_to_Part", always(421)},
      {"SCEngageRetract_Arc_Normal_to_Tool_Axis", always(440)},
      {"SCEngageRetract_Arc_Parallel_to_Tool_Axis", always(430)},
      {"SCEngageRetract_Arc_Tangent_to_Approach", always(450)},
      {"SCEngageRetract_Helical_Clockwise", always(510)},
      {"SCEngageRetract_Helical_Counter_Clockwise", always(520)},
      {"SCEngageRetract_Lift", onKindOrMove(111, "NcmLocal", "Retract")},
      {"SCEngageRetract_Linear", always(100)},
      {"SCEngageRetract_Linear_Along_Vector", always(110)},
      {"SCEngageRetract_Linear_Normal_to_Part", always(121)},
      {"SCEngageRetract_None", always(0)},
      {"SCEngageRetract_Plunge", always(132)},
      {"SCEngageRetract_Use_Engage", unlessMove(2000, "Engage")},
      {"TMEngageRetract_Helical", always(500)},
      {"TMEngageRetract_Linear", always(200)},
      {"TMEngageRetract_Use_Engage", always(2000)},
  };
  return table;
}

// Whether the move data is of the class its place in the set asks for.
bool usable(const NcmData* data, int move)
{
  // The bounds follow the order of kMoves: engage and retract moves, then approach and departure,
  // then traverse. Engage and retract data passes with any class here, because the caller casts it
  // to EngRetData itself.
  if (!data)
    return false;
  if (move <= kNcmRetract)
    return true;
  if (move <= kNcmDeparture)
    return dynamic_cast<const AppDepData*>(data) != nullptr;
  return dynamic_cast<const TravData*>(data) != nullptr;
}

// Types that are a move of their own take further parameters; none and the moves of another
// engage do not.
bool takesNoParameters(int type)
{
  return type == PARAM_move_type_none || type == PARAM_move_type_use_engage ||
         type == PARAM_move_type_use_closed_engage;
}

// Whether the operation's rule object refers to a move set or a move at all.
bool refersToMoves(ProcessGeneration& rules, const std::string& id)
{
  // The two results are thrown away; only whether a reference exists matters. A move can be
  // referred to without its set, so "NcmFinal" is asked first and then "NcmFinalEngage" and the
  // rest, up to the first hit.
  std::string first, second;
  for (const char* kind : kKinds)
  {
    if (GetAddOnReference(rules, id, kind, first, second))
      return true;
    for (const char* move : kMoves)
      if (GetAddOnReference(rules, id, (std::string(kind) + move).c_str(), first, second))
        return true;
  }
  return false;
}
} // namespace

// Returns false, with both outputs untouched, when the rule is not in the table or its condition
// does not hold for this kind and move. Otherwise it writes exactly one output:
// ChamferEngageRetract_Arc sets moveType to 400 and leaves inherit alone, while
// EngageRetract_Default sets inherit and leaves moveType alone.
bool FeatureProcessGeneration::ApplyEngageRetractRule(const UString& kind, const UString& move,
                                                      const std::string& rule, int& moveType,
                                                      bool& inherit)
{
  const Table& table = engageRetractTable();
  const auto   it    = table.find(rule);
  if (it == table.end() || !it->second.Holds(kind, move))
    return false;
  if (it->second.inherit)
    inherit = true;
  else
    moveType = it->second.type;
  return true;
}

void FeatureProcessGeneration::SetClearance(Ncm* ncm, const std::string& id)
{
  if (!ncm)
    return;
  int option = 0;
  // A rule object without this parameter leaves the clearance as the operation has it, and so does
  // an option other than 0, 1 or 2.
  if (!m_processGeneration.GetIntegerParameter(kNcmKind, id.c_str(), "ClearanceOption", option))
    return;
  switch (option)
  {
  case 0:
    ncm->inherit_value(kParamClearance);
    break;
  case 1:
    ncm->set_clearance(1, NULL_TAG);
    break;
  case 2:
  {
    // Set again after a failed read, so a missing distance means a plane at distance 0 and not a
    // skipped clearance.
    double distance = 0.0;
    if (!m_processGeneration.GetDoubleParameter(kNcmKind, id.c_str(), "SafeClearanceDistance",
                                                distance))
      distance = 0.0;
    // Option 1 makes the same call with a null tag; here the tag of the new plane is handed over.
    // If no plane is made, the clearance stays as it was.
    if (ClrgeomAutoPlane* plane = ClrgeomAutoPlaneFactory::Create(NULL_TAG, distance))
      ncm->set_clearance(1, plane->Tag());
    break;
  }
  default:
    break;
  }
}

// Works on the move sets the operation has, or creates them when the rules refer to any. Then
// either the engine's exchanger does the whole export, or the loops below go through each set and
// its moves. The result tells whether the operation was changed.
bool FeatureProcessGeneration::SetNonCuttingMoves(OPR* operation, const std::string& id)
{
  if (!operation)
    return false;
  std::array<Ncm*, kNcmSetCount> ncms = AskNcms(operation);
  // A copy of a template makes its own move sets when it is first given moves, whichever way
  // they come.
  if (!ncms[kNcmDefault] && operation->HasIndex(kParamNcmSets) &&
      refersToMoves(m_processGeneration, id))
    ncms = CreateNcms(operation);
  // Comes after the sets are created, so both ways find them. With the flag at 1 and an exchanger
  // in the engine, this branch returns and the rule table below is not used.
  if (RDEBUG_ask_flag("Cam_RefactorCreateFeatureProcess", 1) == 1)
    if (FbmEngine* engine = m_processGeneration.GetFbmEngine();
        engine && engine->getRecObjectExchanger())
    {
      // A named object, so it lives until the export has returned; an unnamed temporary would be
      // gone before the call.
      const RunRecObjectExchanger exchanger(engine, m_processGeneration.GetRuleEngine());
      return ExportOperationAddOns(operation, id, kSelectNcms);
    }

  const std::string name = operation->GetName().str();
  bool changed = false;
  for (int k = 0; k < kNcmSetCount; ++k)
  {
    Ncm* ncm = ncms[static_cast<std::size_t>(k)];
    // A missing set is skipped together with all its moves.
    if (!ncm)
      continue;
    const UString kind(kKinds[static_cast<std::size_t>(k)]);
    std::string   ncmId, ncmClass;
    if (GetAddOnReference(m_processGeneration, id, kind.str().c_str(), ncmId, ncmClass))
    {
      GeneratedObjectRegister::ObjectRecord record;
      GeneratedObjectRegister::FillObjectRecord(record, GeneratedObjectRegister::kNcm,
                                                AddOnClassName(ncmClass).c_str(), operation,
                                                nullptr, nullptr);
      m_groupReport.RegisterObject(ncm, record);
      // The call stands left of the "or" so that it still runs when an earlier set has already
      // made changed true.
      changed = SetParamParameters(kNcmKind, ncm, ncmId) || changed;
      SetClearance(ncm, ncmId);
    }
    // Runs even when the rules do not refer to the set itself, since a move has a reference of its
    // own.
    for (int m = 0; m < kNcmMoveCount; ++m)
    {
      NcmData* data = ncm->ask_move_data(m);
      if (!usable(data, m))
        continue;
      const UString     move(kMoves[static_cast<std::size_t>(m)]);
      const std::string parameter = kind.str() + move.str();
      std::string       moveId, moveClass;
      // A move without a reference keeps the values it has and is not registered.
      if (!GetAddOnReference(m_processGeneration, id, parameter.c_str(), moveId, moveClass))
        continue;
      const std::string rule          = AddOnClassName(moveClass);
      // Stays true for approach, departure and traverse moves, which take their parameters
      // directly. An engage or retract move must first get a type that has parameters.
      bool              setParameters = true;
      if (dynamic_cast<EngRetData*>(data))
      {
        int  type     = PARAM_move_type_inherit;
        bool inherit  = false;
        setParameters = false;
        // A rule that does not fit is reported and leaves the type and parameters alone, but the
        // move is still registered further down.
        if (!ApplyEngageRetractRule(kind, move, rule, type, inherit))
          FeatureProcessDebug::Print(
              &m_debug, 4, "Warning : %s is not valid for the NCM Type %s in operation %s.",
              rule.c_str(), move.str().c_str(), name.c_str());
        else if (inherit)
        {
          // A type that is inherited already is left alone and does not count as a change.
          if (!data->is_inherited(kParamMoveType))
          {
            data->inherit_value(kParamMoveType);
            changed = true;
          }
        }
        else
        {
          // Both writes go to the same value, so the type from the table has to be the last one.
          if (data->is_inherited(kParamMoveType))
            data->set_int_value(kParamMoveType, PARAM_move_type_inherit);
          data->set_int_value(kParamMoveType, type);
          // Marked as changed here because the parameter step below, which otherwise does it, is
          // skipped for these types.
          if (takesNoParameters(type))
            changed = true;
          else
            setParameters = true;
        }
      }
      if (setParameters)
      {
        // Runs after the type has been written, values first and units second. The move counts as
        // changed whatever these calls return.
        SetParamParameters(kNcmKind, data, moveId);
        SetParamUnits(kNcmKind, data, moveId);
        changed = true;
      }
      GeneratedObjectRegister::ObjectRecord record;
      // Joins the rule's class and the reference name, for example "EngageRetract_Arc -
      // NcmInitialEngage", so the same rule on two moves gives two different labels.
      const std::string                     label = rule + " - " + parameter;
      GeneratedObjectRegister::FillObjectRecord(record, GeneratedObjectRegister::kNcmSubObject,
                                                label.c_str(), ncm, nullptr, nullptr);
      m_groupReport.RegisterObject(data, record);
    }
  }
  if (changed)
  {
    // Missing sets keep their place as null tags, because the position tells which set it is. If
    // NcmInitial at index 1 were left out, NcmFinal would move from 2 to 1 and be taken for it.
    std::vector<tag_t> tags;
    for (Ncm* ncm : ncms)
      tags.push_back(ncm ? ncm->Tag() : NULL_TAG);
    operation->set_tag_vla(kParamNcmSets, tags);
  }
  return changed;
}
} // namespace Vorn::Cam
