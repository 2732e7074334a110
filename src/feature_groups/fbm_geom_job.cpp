// The classification job of the host program: a part's NC features of the types given go into a
// feature geometry group under the setup's workpiece, which classifies them by the criteria given
// and removes those its tool axis does not reach.
//
// Listing:
//   Group NAME: axis (x, y, z), N features
//   Class K: NAME=VALUE ...            (per class, in the order of its first member)
//     TYPE: FEATURE FEATURE ...        (per kind of NC feature of the class)
//   Removed: FEATURE ...
#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_job.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"

#include <set>
#include <string>
#include <vector>

using namespace Vorn;

// Gathers NC features of a part by type, puts them into a named feature geometry group, has the
// group drop the unreachable ones and classify the rest, and lists the result. The group is found
// by name, or created under the workpiece that FBM_geom_ask_job_workpiece finds or builds.
// Features, tool axis and criteria must be on the group before classification. The classes come
// back as nested rings in a memory pool, which listClasses reads before the rings and then the
// pool are released.
extern "C" int MF_run_classify(unsigned part, const char* const* types, int typeCount,
                               const char* const* criteria, int criterionCount, const double* axis,
                               const char* groupName);

namespace
{
// Returned when a requested type matches no feature, to keep it apart from 1, which stands for a
// raised and reported error.
constexpr int kUnknown = 2;
// A setup template that does not build, or a group the workpiece refuses.
constexpr int kErrorSetupTemplate = CamHost::kErrorTemplateFile;
// Parameter indexes on the group: this one takes an integer, kFixedToolAxis the tag of a direction
// object. The job sets both together.
constexpr int kToolAxisType       = 280;
constexpr int kFixedToolAxis      = 1202;
constexpr int kAxisOfDirection    = 1;

// Gives null when the object is of another class, so callers test the result before using it.
NCFEAT* ncfeatOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

std::string nameOf(tag_t tag)
{
  const NCFEAT* feature = ncfeatOf(tag);
  return feature ? feature->GetFeatureName().str() : std::string();
}

// A copy of the bundled setup template's group of the class, in the work part.
NCGRP* fromTemplate(CAM_session& session, const char* name, int classId)
{
  PARAM* tmpl  = session.AskOptions()->FindTemplate(UString("setup"), UString(name), classId);
  // A missing template and a copy that is not an NCGRP both leave null here and raise below, so
  // callers can use the result unchecked.
  auto*  group = tmpl ? dynamic_cast<NCGRP*>(tmpl->create_dup(name)) : nullptr;
  if (!group)
    ERROR_RAISE(kErrorSetupTemplate, "the bundled setup template has no %s", name);
  group->init_from_template(session.AskOptions()->AskTemplateSetName(UString("setup")).utf8(), name,
                            tmpl);
  return group;
}

} // namespace

// The workpiece of the part's setup, the setup made from the bundled template when there is none.

NCGRP* FBM_geom_ask_job_workpiece(CAM_session& session, tag_t part)
{
  // An existing setup is taken as it stands; only a part without one gets the template groups.
  SETUP* setup = SETUP_ask_setup_in_part(part);
  if (!setup)
  {
    // The template sets are loaded only while the session knows no operation templates, since
    // fromTemplate searches what is loaded.
    if (session.AskOptions()->AskTemplateTypes(OPR::ThisClassId).empty())
      session.AskOptions()->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
    setup           = SETUP_create();
    NCGRP*  mcs     = fromTemplate(session, "MCS_MILL", NCGEOM_orient::ThisClassId);
    NCGRP*  piece   = fromTemplate(session, "WORKPIECE", MILL_geom::ThisClassId);
    NCGRP*  program = fromTemplate(session, "PROGRAM", NCTASK::ThisClassId);
    UString why;
    // Insertion runs from the root down: the coordinate system under the geometry root, then the
    // workpiece under it, then the program under its own root. The chain stops at the first
    // refusal, so the error text carries the reason for that one.
    if (!setup->ask_root(SETUP_geometry_view)->insert(nullptr, mcs, &why) ||
        !mcs->insert(nullptr, piece, &why) ||
        !setup->ask_root(SETUP_program_view)->insert(nullptr, program, &why))
      ERROR_RAISE(kErrorSetupTemplate, "the setup template does not build: %s", why.utf8());
  }
  // The first match wins when there are several. This also finds the workpiece just built, while
  // an existing setup without one ends in the error below.
  for (const tag_t tag : PART_cycle_objects(part, MILL_geom::ThisClassId))
    if (auto* piece = dynamic_cast<NCGRP*>(OM_ask_object_of_tag(tag)))
      return piece;
  ERROR_RAISE(kErrorSetupTemplate, "the setup has no workpiece");
}

namespace
{
// The name must match exactly, including case. A FeatureProcessGeometry of the same name is passed
// over, and null makes the caller create a new group.
FBM_geom* groupNamed(tag_t part, const std::string& name)
{
  for (const tag_t tag : PART_cycle_objects(part, FBM_geom::ThisClassId))
    if (auto* group = dynamic_cast<FBM_geom*>(OM_ask_object_of_tag(tag));
        group && !dynamic_cast<FeatureProcessGeometry*>(group) &&
        group->GetUserObjectName().str() == name)
      return group;
  return nullptr;
}

// The type field decides which value field is read. Reals print with six significant digits, so
// 12.3456789 becomes 12.3457 and 10.0 becomes 10.
std::string valueText(const FBM_geom_criterion_s& item)
{
  char text[64];
  switch (item.type)
  {
  case 0:
    std::snprintf(text, sizeof text, "%d", item.integer);
    return text;
  case 1:
    std::snprintf(text, sizeof text, "%g", item.real);
    return text;
  case 2:
    return item.string.str();
  case 3:
    return item.logical ? "true" : "false";
  default:
    return "-";
  }
}

// Walks three levels of rings: a supergroup node holds a class, a class node holds one kind of
// feature, and the nodes of that ring hold feature tags.
void listClasses(PARAM* group, RING_header_s* supergroup)
{
  int number = 0;
  for (RING_node_s* g = supergroup->first; g; g = g->next)
  {
    RING_header_s* cls  = RING_ask_node_subring(g);
    std::string    line = "Class " + std::to_string(++number) + ":";
    if (const FBM_geom_criteria_s* record = FBM_geom_ask_criteria(cls))
      for (int i = 0; i < record->count; ++i)
        line += " " + record->items[i].name.str() + "=" + valueText(record->items[i]);
    base_ListWin_OutputLine(line.c_str());
    for (RING_node_s* t = cls->first; t; t = t->next)
    {
      RING_header_s* ring = RING_ask_node_subring(t);
      // The kind is labelled by its first member's type; an empty ring, or a first member that is
      // no NC feature, shows "-".
      const NCFEAT*  first =
          ring && ring->first ? ncfeatOf(FBM_geom_ask_tag_of_node(ring->first)) : nullptr;
      std::string kind = "  " + (first ? first->GetType().str() : std::string("-")) + ":";
      for (RING_node_s* f = ring ? ring->first : nullptr; f; f = f->next)
        kind += " " + nameOf(FBM_geom_ask_tag_of_node(f));
      base_ListWin_OutputLine(kind.c_str());
    }
  }
  (void)group;
}
} // namespace

int MF_run_classify(unsigned part, const char* const* types, int typeCount,
                    const char* const* criteria, int criterionCount, const double* axis,
                    const char* groupName)
{
  try
  {
    CAM_session* session = CAM_session_ask_current();
    if (!session)
      session = CAM_session_start();
    // The work part comes first because the setup template copies are made in it.
    Part::Context::SetWorkPart(part);
    // The features of the types (every one when none is given), each type checked before
    // anything changes.
    tag_t* all   = nullptr;
    int    count = 0;
    MFM_ask_nc_features_of_part(part, nullptr, &all, &count);
    const std::vector<tag_t> partFeatures(all, all + count);
    // The tags are already copied into the vector, so the array is released before any early
    // return.
    SM_free(all);
    std::vector<tag_t> features;
    for (int i = 0; i < typeCount; ++i)
    {
      // An unchanged size after the scan means the type matched nothing. Types compare without
      // regard to case.
      const std::size_t before = features.size();
      for (const tag_t tag : partFeatures)
        if (const NCFEAT* feature = ncfeatOf(tag);
            feature && feature->GetType().equal_i(UString(types[i])))
          features.push_back(tag);
      if (features.size() == before)
      {
        base_ListWin_OutputPrintf("The part has no NC feature of type %s\n", types[i]);
        return kUnknown;
      }
    }
    if (typeCount == 0)
      features = partFeatures;
    const std::string name  = groupName && *groupName ? groupName : "FEATURE_GROUP";
    // A group of that name is reused with the features it already holds, which then take part in
    // the classification and the listing.
    FBM_geom*         group = groupNamed(part, name);
    if (!group)
    {
      NCGRP* workpiece = FBM_geom_ask_job_workpiece(*session, part);
      group            = FBM_geom::Create(part);
      group->SetName(UString(name.c_str()));
      UString why;
      if (!workpiece->insert(nullptr, group, &why))
        ERROR_RAISE(CamHost::kErrorRefused, "the workpiece takes no feature group: %s", why.utf8());
    }
    if (axis)
    {
      group->set_int_value(kToolAxisType, kAxisOfDirection);
      group->set_eid_value(kFixedToolAxis,
                           DIRR_create_doubles(part, 0, Math::Point3(0, 0, 0),
                                               Math::Vector3(axis[0], axis[1], axis[2])));
    }
    FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(group);
    // Exactly one type keeps the group to a single type; none or several allow a mix. It is set
    // before the features go in.
    data->SetAllowMultipleTypes(typeCount != 1);
    // Through the group, so that a group of one type takes the type of its first feature.
    for (const tag_t tag : features)
      if (NCFEAT* feature = ncfeatOf(tag); feature && !data->GetNcfeatListOfNcfeat(tag))
        group->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(feature));
    if (criterionCount > 0 || data->GetAttributeCount() > 0)
    {
      std::vector<UString> names;
      for (int i = 0; i < criterionCount; ++i)
        names.emplace_back(criteria[i]);
      // Without criteria the call is skipped, so a reused group keeps the attributes it has.
      if (criterionCount > 0)
        data->SetClassificationAttributes(NULL_TAG, names);
    }
    // Taken before the accessibility step, which may drop features. With A, B, C here and A, C
    // afterwards, the listing ends with "Removed: B".
    std::vector<tag_t> before;
    data->ask_feature_list(before);
    FBM_geom_classify_by_accessibility(group);
    CMEM_pool_s*   pool       = CMEM_private_create_pool(4096, "classify");
    RING_header_s* supergroup = FBM_geom_create_a_supergroup(group, pool);
    FBM_geom_classify(group, supergroup);
    std::vector<tag_t> after;
    data->ask_feature_list(after);
    const std::set<tag_t> kept(after.begin(), after.end());
    double                direction[3] = {0, 0, 1};
    FBM_geom_ask_tool_axis(group, direction);
    base_ListWin_OutputPrintf("Group %s: axis (%g, %g, %g), %d features\n", name.c_str(),
                              direction[0], direction[1], direction[2],
                              static_cast<int>(after.size()));
    listClasses(group, supergroup);
    std::string removed = "Removed:";
    for (const tag_t tag : before)
      if (!kept.count(tag))
        removed += " " + nameOf(tag);
    base_ListWin_OutputLine(removed.c_str());
    // The rings were created with the pool, so they go first and the pool last, after listClasses
    // has finished with them.
    FBM_geom_delete_supergroup(group, supergroup);
    CMEM_private_delete_pool(pool);
    return 0;
  }
  catch (const Error::Exception& e)
  {
    // Errors end here as a return code, so they do not pass through the C interface.
    e.Report();
    return 1;
  }
}
