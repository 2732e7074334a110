/*
 * Sorts operations into type codes, reads wire-EDM passes, tells which groups and operations go
 * with contact trimming, and registers the lathe and wire-EDM classes with their parameter rows.
 * The queries judge by class ids and parameter values, so they depend on the registration having
 * run. Rows are attached by the current value of a class id, so the ids of NCGEOM, WEDM_geom and
 * WEOP must be set before DefineLatheWedmParameters is called.
 */
#include "cam/LatheWedmClasses.h"

#include "cam/CamSchema.h"
#include "cam/Opr.h"
#include "om/ClassRegistrant.h"

int TURN_bnd::ThisClassId     = 0;
int WEDM_orient::ThisClassId  = 0;
int WEDM_open::ThisClassId    = 0;
int WEDM_feature::ThisClassId = 0;
int LMCOP::ThisClassId        = 0;
int WEMCOP::ThisClassId       = 0;

namespace
{
constexpr int kTypeTurning = 5;
constexpr int kTypeWireEdm = 700;
constexpr int kTypeOther   = 100;
// Drilling: the point-to-point hole making of older parts and the feature-based hole drilling,
// whose cycles the postprocessor takes as canned cycles.
constexpr int kTypePointToPoint = 600;
constexpr int kTypeHoleDrilling = 3000;
} // namespace

// The first matching test decides. Turning, wire EDM and hole drilling include derived classes
// through IsKindOf, and a contouring operation supplies its own code.
int OPR_ask_type(const OPR* operation)
{
  if (!operation)
    return 0;
  if (operation->IsKindOf(TROPR::ThisClassId))
    return kTypeTurning;
  if (operation->IsKindOf(WEOP::ThisClassId))
    return kTypeWireEdm;
  if (const auto* contouring = dynamic_cast<const SCOPR*>(operation))
    return SCOPR_ask_kind(contouring);
  // Exact ids are compared here, so a class derived from HMOP or PMOP_fb is not point-to-point. It
  // goes on to the hole-drilling test and otherwise ends as 100.
  if (operation->ClassId() == HMOP::ThisClassId || operation->ClassId() == PMOP_fb::ThisClassId)
    return kTypePointToPoint;
  if (operation->IsKindOf(Vorn::Cam::HoleDrilling::ThisClassId))
    return kTypeHoleDrilling;
  return kTypeOther;
}

int WEOP_ask_rough_passes(const OPR* operation)
{
  // The class is tested first, so another kind of operation answers 0 without being asked for the
  // parameter.
  return operation && operation->IsKindOf(WEOP::ThisClassId)
             ? operation->ask_int_value(Vorn::CamHost::kParamRoughPasses)
             : 0;
}

int WEOP_ask_finish_passes(const OPR* operation)
{
  return operation && operation->IsKindOf(WEOP::ThisClassId)
             ? operation->ask_int_value(Vorn::CamHost::kParamFinishPasses)
             : 0;
}

namespace NCGeometryValidationUtils
{
bool IsTrimBoundaryContact(const NCGEOM* group)
{
  int type = 0;
  // The type counts only when the group really gave a value; a failed question answers false.
  return group && group->ask_int_value(Vorn::CamHost::kParamTrimBoundaryType, &type) &&
         type == Vorn::CamHost::kTrimBoundaryContact;
}
} // namespace NCGeometryValidationUtils

namespace OperationValidationUtils
{
bool DoesOprSupportContactTrim(const OPR* operation)
{
  return operation &&
         (operation->IsKindOf(SCOPR::ThisClassId) || operation->IsKindOf(PMOP_zl::ThisClassId));
}
} // namespace OperationValidationUtils

namespace Vorn::CamHost
{
void RegisterLatheWedmClasses()
{
  using OM::CreateCallbackFor;
  using OM::SizeCallbackFor;
  // The parent named in each call is the C++ base of the class, as with WEDM_open under WEDM_geom.
  // The two have to stay in step when a base changes.
  RegisterCamClass("TURN_bnd", &TURN_bnd::ThisClassId, 250, 0, {}, "NCGEOM",
                   &CreateCallbackFor<TURN_bnd>, &SizeCallbackFor<TURN_bnd>);
  RegisterCamClass("WEDM_orient", &WEDM_orient::ThisClassId, 251, 0, {}, "NCGEOM_orient",
                   &CreateCallbackFor<WEDM_orient>, &SizeCallbackFor<WEDM_orient>);
  RegisterCamClass("WEDM_open", &WEDM_open::ThisClassId, 252, 0, {}, "WEDM_geom",
                   &CreateCallbackFor<WEDM_open>, &SizeCallbackFor<WEDM_open>);
  RegisterCamClass("WEDM_feature", &WEDM_feature::ThisClassId, 253, 0, {}, "WEDM_geom",
                   &CreateCallbackFor<WEDM_feature>, &SizeCallbackFor<WEDM_feature>);
  RegisterCamClass("LMCOP", &LMCOP::ThisClassId, 254, 0, {}, "OPR", &CreateCallbackFor<LMCOP>,
                   &SizeCallbackFor<LMCOP>);
  // Registered under OPR and not WEOP, so OPR_ask_type answers 100 for it and the pass queries
  // answer 0.
  RegisterCamClass("WEMCOP", &WEMCOP::ThisClassId, 255, 0, {}, "OPR", &CreateCallbackFor<WEMCOP>,
                   &SizeCallbackFor<WEMCOP>);
}

namespace
{
ParamDescriptor integerRow(int index, const char* name, int value)
{
  ParamDescriptor row;
  row.index             = index;
  row.name              = name;
  row.type              = kParamInteger;
  row.hasDefault        = true;
  // The default is a list of one element, the form in which integer values are stored.
  row.defaultValue.ints = {value};
  return row;
}
} // namespace

void DefineLatheWedmParameters()
{
  // With the default 0 a group does not trim by contact until its type is set to 2.
  PARAM_define_class_params(NCGEOM::ThisClassId,
                            {integerRow(kParamTrimBoundaryType, "Trim Boundary Type", 0)});
  ParamDescriptor data;
  data.index = kParamFeatureGeometryData;
  data.name  = "Feature Geometry Data";
  data.type  = kParamTag;
  // Defined on the shared base, so WEDM_open and WEDM_feature need no row of their own.
  PARAM_define_class_params(WEDM_geom::ThisClassId, {data});
  PARAM_define_class_params(WEOP::ThisClassId,
                            {integerRow(kParamRoughPasses, "Rough Passes", 1),
                             integerRow(kParamFinishPasses, "Finish Passes", 0)});
}
} // namespace Vorn::CamHost
