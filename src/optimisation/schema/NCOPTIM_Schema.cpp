// Schema "Vorn::NCOPTIM" (version 1; older files name it "NCOPTIM"): the program-order group and
// the optimize-traverse group. Registering it gives the NC feature records and the feature lists
// their answers about program-order groups and operations of the new kind.
#include "cam/Param.h"
#include "ncfeat/ncfeat_optimisation_services.h"
#include "optimisation/NCOPTIM.h"
#include "optimisation/NCOPTIM_trav.h"

namespace Vorn
{
// These definitions stand above kRegistered because statics of one file are initialised in the
// order they are defined, and the registration started there already uses them.
int             NCOPTIM::ThisClassId = 0;
OM::AttributeId NCOPTIM::toolpathAttId, NCOPTIM::mf_listAttId, NCOPTIM::m_pathDisplayAttId;
int             NCOPTIM_trav::ThisClassId = 0;
OM::AttributeId NCOPTIM_trav::odmAttId, NCOPTIM_trav::m_featureChangedAttId;

namespace
{
void defineGroupParameters()
{
  using namespace CamHost;
  // Fields not set here keep the defaults of ParamDescriptor, so a plain row has no default value
  // of its own.
  const auto row = [](int index, const char* name, int type)
  {
    ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = type;
    return d;
  };
  // Logical parameters use this too, with their default held as an integer: kCollisionCheck gets
  // 0.
  const auto withInt = [&row](int index, const char* name, int type, int value)
  {
    ParamDescriptor d   = row(index, name, type);
    d.hasDefault        = true;
    d.defaultValue.ints = {value};
    return d;
  };
  // The generation snapshot, the feature list and the transition status are the system's.
  ParamDescriptor members  = row(NCOPTIM::kSnapshotMembers, "Generated Members", kParamTag);
  ParamDescriptor names    = row(NCOPTIM::kSnapshotNames, "Generated Member Names", kParamTextList);
  ParamDescriptor features = row(NCOPTIM_trav::kFeatureList, "Feature Sequence", kParamTag);
  ParamDescriptor status =
      withInt(NCOPTIM::kTransitionStatus, "Transition Path Status", kParamInteger, 0);
  // The flags are set through pointers to the local descriptors, so this must come before the
  // lists below, which copy them. A descriptor changed after that would reach the host without its
  // flags.
  for (ParamDescriptor* system : {&members, &names, &features, &status})
  {
    system->readOnly       = true;
    system->templateStatus = false;
  }
  PARAM_define_class_params(NCOPTIM::ThisClassId,
                            {row(NCOPTIM::kNcmCases, "Non Cutting Moves", kParamTag), status,
                             members, names, row(123, "Diagnostics", kParamIntegerList)});
  PARAM_define_class_params(
      NCOPTIM_trav::ThisClassId,
      {withInt(NCOPTIM_trav::kResequenceMethod, "Resequence Method", kParamInteger, 0),
       withInt(NCOPTIM_trav::kDistanceMethod, "Distance Method", kParamInteger, 0),
       withInt(NCOPTIM_trav::kCollisionCheck, "Collision Check", kParamLogical, 0), features});
}
} // namespace

// Every lasting step hangs on a function-local static, so further calls rebuild the local
// descriptions but register nothing again.
void RegisterNcoptimSchema()
{
  using namespace OM;
  namespace S                                = Cam::Schema;
  using G                                    = NCOPTIM;
  using T                                    = NCOPTIM_trav;
  // Among the rows of both tables, toolpath alone is not transient. The transient rows are
  // numbered on from 0x80000000 across the two classes, 0 and 1 here and 2 and 3 in the traverse
  // table, so a new one needs a number neither table uses.
  static const AttributeDescription kGroup[] = {
      S::Row<&G::toolpath>(G::toolpathAttId, "toolpath", 1001, 0x40E24000, TypeWord(kTypeReference),
                           kRefWordReference, "PATH_entity"),
      S::Row<&G::mf_list>(G::mf_listAttId, "mf_list", 0x80000000u, kAttTransient,
                          TypeWord(kTypePointer)),
      S::Row<&G::m_pathDisplay>(G::m_pathDisplayAttId, "m_pathDisplay", 0x80000001u, kAttTransient,
                                TypeWord(kTypeTag)),
  };
  static const AttributeDescription kTraverse[] = {
      S::Row<&T::odm>(T::odmAttId, "odm", 0x80000002u, kAttTransient, TypeWord(kTypePointer)),
      S::Row<&T::m_featureChanged>(T::m_featureChangedAttId, "m_featureChanged", 0x80000003u,
                                   kAttTransient, TypeWord(kTypeLogical)),
  };
  // The group is described as abstract under NCTASK; the traverse description below names this
  // class as its parent and carries no such flag.
  S::ClassDescription group =
      S::Describe<G>(1000, kClassAbstract, kGroup, NCTASK::kClassName, 0x18658503u);
  group.legacyName             = "NCOPTIM";
  S::ClassDescription traverse = S::Describe<T>(2000, 0x0, kTraverse, G::kClassName, 0x02CC5D05u);
  traverse.legacyName          = "NCOPTIM_trav";
  static const S::SchemaRegistration registration("Vorn::NCOPTIM", 1, {"NCOPTIM", "Vorn::NCOPTIM"},
                                                  {group, traverse});
  // Initialised after the schema registration above, and that order matters: defineGroupParameters
  // attaches the parameters by ThisClassId, which starts as 0 for both classes.
  static const bool                  registered = []
  {
    defineGroupParameters();
    // The first answer is false for a null object, since the cast then yields null; the second
    // leaves the decision to NCOPTIM_trav.
    OptimisationServices::Register(
        {[](const OM::Object* object) { return dynamic_cast<const NCOPTIM*>(object) != nullptr; },
         [](const OPR* operation) { return NCOPTIM_trav::IsNewOprType(operation); }});
    return true;
  }();
  (void)registered;
}

namespace
{
// The comma expression runs the registration while the file's statics are initialised and then
// yields true; the value itself is never read, hence the attribute.
[[maybe_unused]] const bool kRegistered = (RegisterNcoptimSchema(), true);
}
} // namespace Vorn
