// The feature geometry group as the host and the process generator drive it: parameters written
// on the group re-check its features and tell its operations, the registries answer membership
// and acceptance, the customer's exits run from a function file, the older calls by kind keep
// access vectors and alternate groups, and everything comes back from the part file.
#include "feature_groups/FBM_geom.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/GeometryGroups.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/RuleLanguage.h"
#include "cam/Setup.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/KernelBodies.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "process/Cam_FeatureGroupServices.h"
#include "support/KernelFixtures.h"
#include "sys/Assert.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Vorn;

namespace
{
const Math::Vector3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

class FeatureGeometryGroup : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    Mfm::RegisterServices();
    CAM_session_start();
    m_setup = SETUP_create();
    System::Log::ClearAll();
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    KBL_reset_session();
    ::unsetenv(KBE_function_file_setting);
    CAM_session_end();
    NcfeatTest::Session::TearDown();
  }

  FBM_geom* group(const char* name = "HOLES")
  {
    FBM_geom* made = FBM_geom::Create(m_part);
    made->SetName(UString(name));
    EXPECT_TRUE(m_setup->ask_root(SETUP_geometry_view)->insert(nullptr, made));
    return made;
  }
  // A hole of 7 mm whose axis (the Z axis of its frame) is the direction given.
  NCFEAT_mfgftr* hole(const char* name, const Math::Vector3& axis, tag_t body = NULL_TAG)
  {
    NCFEAT_mfgftr* f = NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), {}, body, 1);
    f->SetName(UString(name));
    f->AddAttributeDoubleValue(UString("DIAMETER_1"), false, 7.0);
    Math::Point3  origin(0, 0, 0);
    Math::Vector3 x = std::abs(axis[0]) > 0.9 ? kY : kX;
    Math::Vector3 y = Math::Cross(axis, x);
    x               = Math::Cross(y, axis);
    f->SetCsystem(
        CSYSTEM_xform_create(m_part, 1, XFORM_create_doubles(m_part, 1, origin, x, y, 1.0)));
    return f;
  }
  static Cam::IFeature* face(NCFEAT* record)
  {
    return Cam::Schema::GetInterface<Cam::IFeature>(record);
  }
  tag_t direction(const Math::Vector3& v) { return DIRR_create_doubles(m_part, 0, {}, v); }
  void  fixAxis(FBM_geom* g, const Math::Vector3& axis)
  {
    g->set_int_value(FBM_geom::kToolAxisTypeIndex, 1);
    g->set_eid_value(FBM_geom::kFixedAxisIndex, direction(axis));
  }
  OPR* operation(int classId, const char* name, FBM_geom* parent)
  {
    auto* op = static_cast<OPR*>(PARAM_create(classId, UString(name)));
    if (parent)
    {
      EXPECT_TRUE(op->set_nth_parent(2, parent)) << name;
    }
    return op;
  }
  static std::string names(const FBM_geom* g)
  {
    std::vector<Cam::IFeature*> features;
    g->GetFeatures(features);
    std::string out;
    for (const Cam::IFeature* f : features)
      out += (out.empty() ? "" : " ") + f->GetFeatureName().str();
    return out;
  }
  static std::string updateInformation()
  {
    const std::string& path = Mfm::UpdateInformationFile();
    if (path.empty())
      return std::string();
    std::ifstream     in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void functions(const std::string& text)
  {
    const std::string path = ::testing::TempDir() + "fbm_geom_functions.tcl";
    std::filesystem::remove(path);
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    ::setenv(KBE_function_file_setting, path.c_str(), 1);
    bool problem = true;
    KBL_init_part(m_part, &problem);
    ASSERT_FALSE(problem) << System::Log::SystemLogText();
  }

  SETUP* m_setup = nullptr;
};

// The tool axis decides through the process generator's question: access vectors the group keeps
// on the feature decide alone, else the feature's own direction, within the host's angle
// tolerance, which the classification's split by accessibility uses too.
TEST_F(FeatureGeometryGroup, ToolAxisCheckByAccessVectorsThenOwnDirections)
{
  const Math::Vector3 near(0, 1, 1e-7), off(0, 1, 1e-5);
  const Math::Vector3 nearlyY = near / near.Length(), offY = off / off.Length();
  const struct
  {
    const char*                name;
    int                        axisType; // -1: parameter 280 never given
    Math::Vector3              own;
    std::vector<Math::Vector3> access;
    bool                       accepted;
  } cases[] = {
      {"no tool axis takes every feature", -1, kX, {}, true},
      {"all axes (29) takes every feature", 29, kX, {}, true},
      {"own direction along the axis", 1, kY, {}, true},
      {"own direction elsewhere", 1, kX, {}, false},
      {"an access vector elsewhere outweighs the own direction", 1, kY, {kX}, false},
      {"an access vector along the axis", 1, kX, {kZ, kY}, true},
      {"within the angle tolerance is the axis", 1, nearlyY, {}, true},
      {"1e-5 off is another axis", 1, offY, {}, false},
      {"an access vector 1e-5 off is another axis", 1, kY, {offY}, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    FBM_geom* g = group();
    g->set_feature_name("STEP1HOLE");
    if (c.axisType == 1)
      fixAxis(g, kY);
    else if (c.axisType >= 0)
      g->set_int_value(FBM_geom::kToolAxisTypeIndex, c.axisType);
    NCFEAT_mfgftr* f = hole("H", c.own);
    for (const Math::Vector3& v : c.access)
      f->append_map_tag(g, FBM_geom::kAccessVectorMapIndex, direction(v));
    EXPECT_EQ(Cam::FeatureGroupServices::CanAcceptRecord(g, f->Tag()), c.accepted);
  }
  // A wire-EDM arc that lost its arc cannot tell its direction: it does not fit a fixed axis.
  FBM_geom* g = group();
  g->set_feature_name("WEDM_ARC");
  fixAxis(g, kY);
  NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM_ARC"), NULL_TAG);
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  ASSERT_NE(arc->ask_vectors(directions, points), 0);
  EXPECT_FALSE(Cam::FeatureGroupServices::CanAcceptRecord(g, arc->Tag()));
}

// A user fixes a group's tool axis: the type alone (280 = 1) re-checks nothing, the direction
// (1202) removes the holes it does not reach from the group and from the feature operation under
// it, each with its line in the feature update information, and tells the operations. What is
// left, the criteria, the access vectors and the alternate groups come back from the part file.
TEST_F(FeatureGeometryGroup, ChangedToolAxisRemovesWhatNoLongerFitsAndTellsTheOperations)
{
  FBM_geom*      g    = group();
  NCFEAT_mfgftr* up   = hole("UP", kY);
  NCFEAT_mfgftr* side = hole("SIDE", kX);
  auto*          drilling =
      static_cast<Cam::FeatureOperation*>(operation(Cam::HoleDrilling::ThisClassId, "DRILLING", g));
  OPR* planar = operation(PMOP_fb::ThisClassId, "FACE_MILLING", g);
  ASSERT_TRUE(g->InsertFeature(face(up)));
  ASSERT_TRUE(g->InsertFeature(face(side)));
  EXPECT_EQ(g->GetFeatureTypeName().str(), "STEP1HOLE") << "the first feature set the type";
  EXPECT_EQ(drilling->AskFeatures().size(), 2u) << "feature operations take the group's features";
  g->SetClassificationAttributes(NULL_TAG, {UString("DIAMETER_1")});
  g->append_to_access_vecs(FBM_geom_mfgftr, direction(kY));
  const char* agoNames[] = {"ALT_GROUP_1"};
  g->set_ago_names(agoNames, 1);
  OPR* const order[] = {planar, drilling};
  g->set_oper_list_of_ago_i(0, order, 2);

  g->set_int_value(FBM_geom::kToolAxisTypeIndex, 1);
  EXPECT_EQ(names(g), "UP SIDE") << "the type alone removes none";
  g->set_eid_value(FBM_geom::kFixedAxisIndex, direction(kY));
  EXPECT_EQ(names(g), "UP") << "the representative's access vector stands for UP only";
  EXPECT_NE(updateInformation().find("Feature SIDE is removed from the feature group HOLES."),
            std::string::npos)
      << updateInformation();
  ASSERT_EQ(drilling->AskFeatures().size(), 1u) << "the operation gives the hole up with the group";
  EXPECT_EQ(drilling->AskFeatures().front(), up->Tag());
  const auto told = [](const OPR* op, int index)
  {
    for (const auto& entry : op->ask_update_list())
      if (entry.second == index)
        return true;
    return false;
  };
  EXPECT_TRUE(told(planar, FBM_geom::kFixedAxisIndex));
  EXPECT_TRUE(told(drilling, FBM_geom::kFixedAxisIndex));
  EXPECT_EQ(Cam::FeatureGroupServices::IsMember(g, face(up)), true);
  EXPECT_EQ(FeatureGroupServices::IsMember(g, face(side)), false);

  const std::string path = ::testing::TempDir() + "fbm_geom_group.prt";
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t              loaded = PartFile::Load(path);
  const std::vector<tag_t> groups = PART_cycle_objects(loaded, FBM_geom::ThisClassId);
  ASSERT_EQ(groups.size(), 1u);
  auto* back = OM::TagToTypedPointer<FBM_geom>(groups.front());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(names(back), "UP");
  std::vector<Cam::IAttribute*> criteria;
  back->GetClassificationCriteria(criteria);
  ASSERT_EQ(criteria.size(), 1u);
  EXPECT_EQ(criteria.front()->GetName().str(), "DIAMETER_1");
  EXPECT_EQ(back->ask_num_of_access_vecs(FBM_geom_mfgftr), 1);
  ASSERT_EQ(back->ask_number_of_agos(), 1);
  std::vector<OPR*> alternate;
  ASSERT_EQ(back->ask_oper_list_of_ago_i(0, alternate), 2);
  EXPECT_EQ(alternate[0]->GetUserObjectName().str(), "FACE_MILLING");
  EXPECT_EQ(alternate[1]->GetUserObjectName().str(), "DRILLING");
  std::remove(path.c_str());
}

// The part geometry (3000) decides for features with a body: an empty list keeps none of them,
// the body's own list keeps its features; a feature without a body always fits.
TEST_F(FeatureGeometryGroup, PartGeometryKeepsTheFeaturesOfItsBodies)
{
  const double factor = PART_ask_part_to_kernel_scale(m_part);
  const tag_t  block  = Vorn::Test::MakeBlockWithThroughHole(factor).body;
  ASSERT_EQ(Vorn::Kernel::SetBodyPart(block, m_part), 0);
  const tag_t other = Vorn::Test::MakeBlockWithThroughHole(factor).body;
  ASSERT_EQ(Vorn::Kernel::SetBodyPart(other, m_part), 0);
  FBM_geom* g = group();
  g->SetAllowMultipleTypes(true);
  for (NCFEAT_mfgftr* f :
       {hole("ON_BLOCK", kZ, block), hole("ON_OTHER", kZ, other), hole("WITHOUT_BODY", kZ)})
    ASSERT_TRUE(g->InsertFeature(face(f)));
  g->set_tag_vla(FBM_geom::kPartGeometryIndex, {block});
  EXPECT_EQ(names(g), "ON_BLOCK WITHOUT_BODY");
  g->set_tag_vla(FBM_geom::kPartGeometryIndex, {});
  EXPECT_EQ(names(g), "WITHOUT_BODY");
}

// A group that holds a turning operation (as an older part's group may) takes no feature, for
// the data check as for all checks; without one the same feature fits.
TEST_F(FeatureGeometryGroup, TurningOperationFailsEveryFeature)
{
  FBM_geom*      g = group();
  NCFEAT_mfgftr* f = hole("H", kZ);
  ASSERT_TRUE(g->InsertFeature(face(f)));
  EXPECT_TRUE(g->CheckClassificationCriteria(face(f), FBM_geom::kGroupDataIndex));
  EXPECT_TRUE(g->CheckClassificationCriteria(face(f), FBM_geom::kAllCriteria));
  OPR* turning = operation(TROPR::ThisClassId, "TURNING", nullptr);
  char reason[NCGRP_reason_length];
  EXPECT_FALSE(g->can_accept_object(turning, reason)) << "the group never takes one itself";
  g->m_members.push_back(turning->Tag());
  EXPECT_FALSE(g->CheckClassificationCriteria(face(f), FBM_geom::kGroupDataIndex));
  EXPECT_FALSE(g->CheckClassificationCriteria(face(f), FBM_geom::kAllCriteria));
  EXPECT_TRUE(g->CheckClassificationCriteria(face(f), FBM_geom::kFixedAxisIndex))
      << "the tool axis alone does not ask the operations";
}

// What a group takes below it: a manual hole group only manual hole making; an ordinary group
// the feature-machining operations, cavity milling only without boundaries, and the wire-EDM and
// area geometry groups.
TEST_F(FeatureGeometryGroup, AcceptsTheOperationsThatMachineItsFeatures)
{
  FBM_geom* ordinary = group("ORDINARY");
  FBM_geom* manual   = group("MANUAL");
  ASSERT_TRUE(manual->set_logical_value(FBM_geom::kManualHoleIndex, true));
  OPR* bounded = operation(PMOP_cv::ThisClassId, "BOUNDED", nullptr);
  ASSERT_TRUE(bounded->set_eid_value(3003, direction(kZ)));
  const struct
  {
    const char* name;
    FBM_geom*   g;
    PARAM*      object;
    bool        accepted;
    const char* reason;
  } cases[] = {
      {"manual: manual hole making", manual, operation(HMOP::ThisClassId, "HMOP", nullptr), true,
       ""},
      {"manual: face milling", manual, operation(PMOP_fb::ThisClassId, "FB", nullptr), false, ""},
      {"face milling", ordinary, operation(PMOP_fb::ThisClassId, "FB2", nullptr), true, ""},
      {"cavity milling", ordinary, operation(PMOP_cv::ThisClassId, "CV", nullptr), true, ""},
      {"cavity milling with a boundary", ordinary, bounded, false,
       "Operation should not have boundary. \n Remove boundary from operation."},
      {"user-defined milling", ordinary, operation(UDMOP::ThisClassId, "UD", nullptr), true, ""},
      {"hole drilling", ordinary, operation(Cam::HoleDrilling::ThisClassId, "DR", nullptr), true,
       ""},
      {"turning", ordinary, operation(TROPR::ThisClassId, "TR", nullptr), false, ""},
      {"plain planar milling", ordinary, operation(PMOP::ThisClassId, "PM", nullptr), false, ""},
      {"area group", ordinary, PARAM_create(MILL_area::ThisClassId, UString("AREA")), true, ""},
      {"wire-EDM group", ordinary, PARAM_create(WEDM_ext::ThisClassId, UString("WEDM")), true, ""},
      {"workpiece", ordinary, PARAM_create(MILL_geom::ThisClassId, UString("WP")), false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    char reason[NCGRP_reason_length] = "untouched";
    EXPECT_EQ(c.g->can_accept_object(c.object, reason), c.accepted);
    EXPECT_STREQ(reason, c.reason);
  }
  char help[64];
  manual->ask_help_context(help, sizeof help);
  EXPECT_STREQ(help, "UI_CAM_FBM_MANUAL_HOLE_GROUP");
  ordinary->ask_help_context(help, sizeof help);
  EXPECT_STREQ(help, "UI_CAM_FBM_GEOM_GROUP");
}

// A rule command of the customer's that files a new manual hole making under the group.
int addOperation(void*, const std::vector<std::string>& args, std::string* result)
{
  auto* g = dynamic_cast<NCGRP*>(
      TAG_ask_pointer_of_tag(static_cast<tag_t>(std::strtoul(args.at(0).c_str(), nullptr, 10))));
  auto* op       = static_cast<OPR*>(PARAM_create(HMOP::ThisClassId, UString("ADDED")));
  return *result = "TRUE", g && op->set_nth_parent(2, g) ? 0 : 1;
}

// The customer's exits: the custom post-process variant before the standard one, for adopted
// groups only, and post-create answering false when the exit added an operation under the group.
TEST_F(FeatureGeometryGroup, ExitsRunAsTheCustomerDefinesThem)
{
  FBM_geom* notAdopted = group("FIRST");
  FBM_geom* g          = group("SECOND");
  FBM_geom* later      = group("THIRD");
  g->adopt_object_into_kbe();
  later->adopt_object_into_kbe();
  KBL_add_rule_command("test_add_operation", &addOperation, nullptr);
  functions(R"(
    proc kt_fbm_postProcess {self} { fbm_log "standard post-process"; return TRUE }
    proc kt_fbm_postProcessCustomFunction {self} {
      fbm_log "custom post-process on [fbm_name $self]"; return TRUE }
    proc kt_fbm_postCreate {self} {
      if {[fbm_name $self] eq "SECOND"} { test_add_operation $self }
      return TRUE }
  )");
  notAdopted->UserExitPostProcess();
  g->UserExitPostProcess();
  EXPECT_EQ(System::ListingWindow::Text(), "custom post-process on SECOND\n");
  EXPECT_FALSE(FBM_geom_run_post_create_exit(g));
  EXPECT_EQ(g->ask_member_list().size(), 1u);
  EXPECT_TRUE(FBM_geom_run_post_create_exit(later));
}

// The boot exit runs once while the library is loaded, for the first adopted group, also when
// the customer defines no boot function then.
TEST_F(FeatureGeometryGroup, BootExitRunsOnceForTheFirstAdoptedGroup)
{
  FBM_geom_reset_boot_exit_for_testing();
  FBM_geom* notAdopted = group("FIRST");
  FBM_geom* g          = group("SECOND");
  FBM_geom* later      = group("THIRD");
  g->adopt_object_into_kbe();
  later->adopt_object_into_kbe();
  FBM_geom_run_boot_exit(notAdopted);
  FBM_geom_run_boot_exit(g);
  functions(R"(proc kt_fbm_boot {self} { fbm_log "boot [fbm_name $self]"; return TRUE })");
  FBM_geom_run_boot_exit(later);
  EXPECT_EQ(System::ListingWindow::Text(), "") << "used up by SECOND without a boot function";

  FBM_geom_reset_boot_exit_for_testing();
  for (FBM_geom* each : {notAdopted, later, g, later})
    FBM_geom_run_boot_exit(each);
  EXPECT_EQ(System::ListingWindow::Text(), "boot THIRD\n");
}

// Features by kind: an empty kind has no representative and its access-vector calls do nothing;
// replacing a kind by nothing empties it and still updates the operations.
TEST_F(FeatureGeometryGroup, KindsAndTheirAccessVectors)
{
  FBM_geom* g  = group();
  OPR*      op = operation(PMOP_fb::ThisClassId, "FACE_MILLING", g);
  EXPECT_EQ(g->ask_rep_feature_of_type(FBM_geom_mfgftr), NULL_TAG);
  g->append_to_access_vecs(FBM_geom_mfgftr, direction(kZ));
  EXPECT_EQ(g->ask_num_of_access_vecs(FBM_geom_mfgftr), 0);
  EXPECT_FALSE(g->has_access_vecs());
  EXPECT_EQ(g->ask_rep_feature_of_type(0), NULL_TAG);

  NCFEAT_mfgftr* a      = hole("A", kZ);
  NCFEAT_mfgftr* b      = hole("B", kZ);
  const tag_t    both[] = {a->Tag(), b->Tag()};
  g->set_nc_features(FBM_geom_mfgftr, 2, both, NULL_TAG);
  EXPECT_EQ(g->ask_num_of_features(FBM_geom_mfgftr), 2);
  EXPECT_EQ(g->ask_rep_feature_of_type(FBM_geom_mfgftr), a->Tag());
  EXPECT_EQ(g->ask_num_of_types(), 1);
  int kinds[1] = {-1};
  g->ask_list_of_types(kinds);
  EXPECT_EQ(kinds[0], FBM_geom_mfgftr);
  const tag_t vectors[] = {direction(kZ), direction(kX)};
  g->set_access_vecs(FBM_geom_mfgftr, 2, vectors);
  EXPECT_EQ(g->ask_num_of_access_vecs(FBM_geom_mfgftr), 2);
  g->remove_from_access_vecs(FBM_geom_mfgftr, vectors[1]);
  tag_t read[1] = {NULL_TAG};
  g->ask_access_vecs(FBM_geom_mfgftr, read);
  EXPECT_EQ(read[0], vectors[0]);
  EXPECT_TRUE(g->has_access_vecs());

  OPR* own = operation(UDMOP::ThisClassId, "OWN_DATA", g);
  ASSERT_TRUE(own->set_eid_value(FBM_geom::kGroupDataIndex, direction(kZ)));
  g->reset_update_list();
  op->reset_update_list();
  own->reset_update_list();
  g->set_nc_features(FBM_geom_mfgftr, 0, nullptr, NULL_TAG);
  EXPECT_EQ(g->ask_num_of_features(FBM_geom_mfgftr), 0);
  EXPECT_EQ(names(g), "");
  bool updated = false;
  for (const auto& entry : g->ask_update_list())
    updated = updated || entry.second == FBM_geom::kGroupDataIndex;
  EXPECT_TRUE(updated) << "the update runs also when the kind was emptied";
  bool told = false;
  for (const auto& entry : op->ask_update_list())
    told = told || entry.second == FBM_geom::kGroupDataIndex;
  EXPECT_TRUE(told) << "the operation reads the group's data";
  EXPECT_TRUE(own->ask_update_list().empty()) << "an operation with data of its own is not told";
}

// Alternate groups come back in position order; positions that do not give each operation a
// slot of its own are renumbered, so that no operation is lost.
TEST_F(FeatureGeometryGroup, AlternateGroupsInPositionOrder)
{
  FBM_geom*         g      = group();
  OPR*              first  = operation(PMOP_fb::ThisClassId, "FIRST", g);
  OPR*              second = operation(HMOP::ThisClassId, "SECOND", g);
  OPR*              third  = operation(UDMOP::ThisClassId, "THIRD", g);
  std::vector<OPR*> out;
  EXPECT_EQ(g->ask_oper_list_of_ago_i(0, out), 0) << "no data, no alternate group";
  System::Log::ClearAll();
  g->dump_all_agos();
  EXPECT_EQ(System::Log::SystemLogText(),
            "Feature Group HOLES has NO Alternate Groups of Operations.\n");
  g->SetFeatureTypeName(UString("STEP1HOLE"));
  const char* agoNames[] = {"ALT_GROUP_1", "ALT_GROUP_2"};
  g->set_ago_names(agoNames, 2);
  const struct
  {
    const char* name;
    int         positions[3]; // of FIRST, SECOND, THIRD
    const char* order;
    int         renumbered[3];
  } cases[] = {
      {"own slots", {2, 0, 1}, "SECOND THIRD FIRST", {2, 0, 1}},
      {"gaps past the end", {0, 5, 7}, "FIRST SECOND THIRD", {0, 1, 2}},
      {"two on one position", {1, 1, 0}, "THIRD FIRST SECOND", {1, 2, 0}},
      {"beyond a million", {2000000, 1000000, 0}, "THIRD SECOND FIRST", {2, 1, 0}},
  };
  OPR* const ops[] = {first, second, third};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i)
    {
      ops[i]->SetAlternateGroupMember(0, true);
      ops[i]->SetAlternateGroupPosition(0, c.positions[i]);
    }
    ASSERT_EQ(g->ask_oper_list_of_ago_i(0, out), 3);
    std::string order;
    for (const OPR* op : out)
      order += (order.empty() ? "" : " ") + op->GetUserObjectName().str();
    EXPECT_EQ(order, c.order);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ops[i]->AskAlternateGroupPosition(0), c.renumbered[i]) << i;
  }
  for (const int outside : {-1, 2})
    EXPECT_EQ(g->ask_oper_list_of_ago_i(outside, out), 0) << outside;
  EXPECT_TRUE(out.empty());

  OPR* const chosen[] = {third, first};
  g->set_oper_list_of_ago_i(1, chosen, 2);
  g->set_ago_query(UString("DIAMETER_1 > 5"), 1);
  System::Log::ClearAll();
  g->dump_ago_i(1);
  EXPECT_EQ(System::Log::SystemLogText(),
            "\nFeature Group: HOLES, Alternate Group of Operations 1. ALT_GROUP_2\n"
            "   Has query: DIAMETER_1 > 5\n"
            "   Has operations: THIRD, FIRST\n\n");
  g->clear_all_agos();
  EXPECT_EQ(g->ask_number_of_agos(), 0);
  EXPECT_FALSE(third->AskAlternateGroupMember(1));
}

// The information listing as the listing window shows it.
TEST_F(FeatureGeometryGroup, InformationListing)
{
  FBM_geom*      g = group();
  NCFEAT_mfgftr* a = hole("A", kZ);
  NCFEAT_mfgftr* b = hole("B", kZ);
  a->AddAttributeStringValue(UString("MATERIAL"), false, UString("STEEL"));
  b->AddAttributeStringValue(UString("MATERIAL"), false, UString("STEEL"));
  ASSERT_TRUE(g->InsertFeature(face(a)));
  ASSERT_TRUE(g->InsertFeature(face(b)));
  g->SetClassificationAttributes(NULL_TAG, {UString("DIAMETER_1"), UString("MATERIAL")});
  g->append_to_access_vecs(FBM_geom_mfgftr, direction(kZ));
  System::ListingWindow::Clear();
  g->dump();
  const std::string sep(80, '-');
  const std::string pad(35, ' ');
  const std::string expected =
      sep +
      "\n---------- Feature Group Information ----------\n"
      "Feature Group Name: HOLES\nFeature Type: STEP1HOLE\n" +
      sep + "\nTotal Number of Features: 2\n     Recognized Features: 2\n" + sep +
      "\nNumber of Available Criteria: 2\nThe List of Available Criteria:\n" + pad + "MATERIAL\n" +
      pad + "DIAMETER_1\n" + sep + "\nNumber of Used Criteria: 2\nThe List of Used Criteria:\n" +
      pad + "DIAMETER_1      7.0000000000\n" + pad + "MATERIAL      STEEL\n" +
      "Number of Accessibility Vectors:\n     Recognized Features: 1\n";
  EXPECT_NE(System::ListingWindow::Text().find(expected), std::string::npos)
      << System::ListingWindow::Text();

  FBM_geom* manual = group("");
  manual->set_logical_value(FBM_geom::kManualHoleIndex, true);
  System::ListingWindow::Clear();
  FBM_geom_write_group_listing(manual);
  EXPECT_EQ(System::ListingWindow::Text(), "") << "a manual hole group without name lists nothing";
}
} // namespace

namespace
{
int  g_updates = 0;
void countUpdate(int, void*, void*)
{
  ++g_updates;
}

// The "cam object update" callbacks hear of a group's update unless the update notification is
// off (as while a process is made from the group); the group's features are logged changed
// either way.
TEST_F(FeatureGeometryGroup, UpdateNotificationSwitch)
{
  FBM_geom* g = group();
  ASSERT_TRUE(g->InsertFeature(face(hole("H", kZ))));
  void* handle =
      CALLBACK_add_function(CALLBACK_register_reason("cam object update"), &countUpdate, nullptr);
  g_updates = 0;
  EXPECT_TRUE(g->notify_on_obj_updated(nullptr, PARAM_gen_parameters));
  EXPECT_EQ(g_updates, 1);
  const bool before = FBM_geom_set_update_notification(false);
  EXPECT_TRUE(before);
  EXPECT_TRUE(g->notify_on_obj_updated(nullptr, PARAM_gen_parameters));
  EXPECT_EQ(g_updates, 1);
  FBM_geom_set_update_notification(before);
  CALLBACK_remove_function(handle);
}

// A group moves under the geometry group of the name; a name no group bears, or a target the
// group already lies above, moves nothing.
TEST_F(FeatureGeometryGroup, ReparentByName)
{
  NCGRP* root  = m_setup->ask_root(SETUP_geometry_view);
  auto*  mcs   = static_cast<NCGRP*>(PARAM_create(NCGEOM_orient::ThisClassId, UString("MCS")));
  auto*  piece = static_cast<NCGRP*>(PARAM_create(MILL_geom::ThisClassId, UString("PIECE")));
  ASSERT_TRUE(root->insert(nullptr, mcs));
  ASSERT_TRUE(mcs->insert(nullptr, piece));
  FBM_geom* g = group();
  EXPECT_FALSE(FBM_geom_reparent_by_name(g, nullptr, "PIECE"));
  const int level      = MACH__checking_level;
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  EXPECT_FALSE(FBM_geom_reparent_by_name(g, root, "NOWHERE"));
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_NE(
      System::Assert::Reports().front().text.find("Parent object with name NOWHERE does not exist"),
      std::string::npos);
  MACH__checking_level = level;
  EXPECT_TRUE(FBM_geom_reparent_by_name(g, root, "PIECE"));
  EXPECT_EQ(g->ask_parent(), piece);
  EXPECT_FALSE(FBM_geom_reparent_by_name(g, root, "MCS")) << "already below MCS";
  EXPECT_TRUE(FBM_geom_is_in_subtree(mcs, g));
}
} // namespace
