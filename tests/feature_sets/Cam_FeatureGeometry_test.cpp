// Feature geometry groups driven through the host's group and operation calls: a hole and boss
// group hands its features to its feature operations by role, keeps their order and that of the
// operations' in-process features, follows membership changes, and survives save and reload.
#include "feature_sets/Cam_FeatureGeometry.h"

#include "FeatureSetsTestSupport.h"
#include "cam/CamSchema.h"
#include "cam/Opr.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/vk.h"
#include "part/Csystem.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "sys/ListingWindow.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;
using Cam::CylindricalGeometry;
using Cam::FeatureOperation;
using Cam::IFeature;

namespace
{
// Drives hole and boss groups through insertion, removal, ordering, suppression, copying, reload
// and deletion, and watches what reaches their operations. A feature enters through the group's
// InsertFeature, which makes the feature set on first use and passes the feature on to the member
// operations; an operation given a role takes only features that carry it, one without takes them
// all here. The group's order and the order of an operation's in-process features are separate
// until SynchronizeSequence aligns them. Where a test uses operations, they are appended before
// the first feature arrives.
constexpr const char* kWalls = "FACES_CYLINDER_1";

class FeatureGeometryGroup : public FeatureSetsTest::Session
{
protected:
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    // Classes and schema have to be registered before the tests create groups and operations and
    // look up interfaces by name.
    CamHost::RegisterCamClasses();
    Cam::RegisterFeatureGeometrySchema();
  }

  // A record at x with a role of that name on its entity.
  IFeature* located(double x, const char* role)
  {
    IFeature*           f      = feature();
    auto*               record = dynamic_cast<NCFEAT*>(f->GetBaseOMObject());
    const Math::Point3  origin(x, 0.0, 0.0);
    const Math::Vector3 xAxis(1, 0, 0), yAxis(0, 1, 0);
    record->SetCsystem(CSYSTEM_xform_create(
        NULL_TAG, 1, XFORM_create_doubles(NULL_TAG, 1, origin, xAxis, yAxis, 1.0)));
    // A null role leaves the feature without an added role; otherwise the role holds a single new
    // smart object.
    if (role)
      f->AddRole(UString(role), {smartObject()});
    return f;
  }
  // Creates a feature operation and appends it to the group, so the members stand in the order of
  // the calls. A null role leaves the operation open to features of whatever role.
  FeatureOperation* operation(CylindricalGeometry* group, const char* name, const char* role)
  {
    auto* op =
        dynamic_cast<FeatureOperation*>(PARAM_create(FeatureOperation::ThisClassId, UString(name)));
    // The role is set before the operation joins the group, so it is in place when the first
    // feature is handed out. The true marks it as fixed, which AskRoleIsFixed confirms after a
    // reload.
    if (role)
      op->SetFeatureRole(UString(role), true);
    const std::vector<PARAM*> members = group->ask_member_list();
    // Append names the member to follow; null stands for the start of a group that is still empty.
    EXPECT_TRUE(group->append(members.empty() ? nullptr : members.back(), op));
    return op;
  }
  // Operations answer AskFeatures with tags, so features are turned into tags for comparison. The
  // order is kept, which makes these comparisons order-sensitive.
  static std::vector<tag_t> tags(const std::vector<IFeature*>& features)
  {
    std::vector<tag_t> out;
    for (const IFeature* f : features)
      out.push_back(f->GetTag());
    return out;
  }
  // An operation holds in-process objects of its own instead of the features. Each is followed
  // back to its feature and that feature's base object, whose tag can be compared with the group's
  // order.
  static std::vector<tag_t> inProcessOrder(const FeatureOperation* op)
  {
    std::vector<tag_t> out;
    for (OM::Object* object : op->GetInProcessFeatures())
      out.push_back(Cam::Schema::GetInterface<Cam::IInProcessFeature>(object)
                        ->GetFeature()
                        ->GetBaseOMObject()
                        ->Tag());
    return out;
  }
  static std::vector<IFeature*> featuresOf(const CylindricalGeometry* group)
  {
    std::vector<IFeature*> out;
    group->GetFeatures(out);
    return out;
  }
};
} // namespace

TEST_F(FeatureGeometryGroup, HandsItsFeaturesToItsOperationsByRole)
{
  CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  EXPECT_EQ(group->ask_geometry_type(), 190);
  EXPECT_STREQ(group->ask_user_class_name(), "Hole Boss Geometry");
  FeatureOperation* drill   = operation(group, "DRILL", kWalls);
  FeatureOperation* chamfer = operation(group, "CHAMFER", nullptr);
  EXPECT_EQ(group->GetFeatureSet(), nullptr) << "no set before the first feature";
  // Until the set exists the group does not answer to IFeatureSet, though it already offers the
  // attribute mutator; callers have to expect null here.
  EXPECT_EQ(Cam::Schema::GetInterfaceByName(group, "Vorn::Cam::IFeatureSet"), nullptr);
  EXPECT_NE(Cam::Schema::GetInterfaceByName(group, "Vorn::Cam::IAttributeSetMutator"), nullptr);

  // Two features carry DRILL's role and the boss another one, so filtering can be told from
  // passing everything on: DRILL must end with two, CHAMFER with three.
  IFeature *small = located(0, kWalls), *large = located(20, kWalls),
           *boss = located(40, "FACES_BOSS");
  EXPECT_TRUE(group->InsertFeature(small));
  ASSERT_NE(group->GetFeatureSet(), nullptr);
  tag_t set = NULL_TAG;
  EXPECT_TRUE(group->ask_eid_value(Cam::FeatureGeometry::kFeatureSetIndex, &set));
  // The first insertion must queue both pairs looked for below. Other entries may be present, so
  // each pair is searched for instead of comparing the whole list.
  const auto updates = group->ask_update_list();
  EXPECT_NE(std::find(updates.begin(), updates.end(), std::make_pair(3, 7239)), updates.end());
  EXPECT_NE(std::find(updates.begin(), updates.end(), std::make_pair(3, 5200)), updates.end());
  EXPECT_TRUE(group->InsertFeature(large));
  EXPECT_TRUE(group->InsertFeature(boss));
  EXPECT_EQ(drill->AskFeatures(), tags({small, large})) << "only features with its role";
  EXPECT_EQ(chamfer->AskFeatures(), tags({small, large, boss}));
  EXPECT_EQ(inProcessOrder(chamfer), tags({small, large, boss}));
  // Already in the set: it still goes to the operations, which already have it.
  EXPECT_FALSE(group->InsertFeature(small));
  // A feature of another part is refused, and the operations never see it.
  const tag_t other    = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  IFeature*   stranger = feature(other);
  EXPECT_FALSE(group->InsertFeature(stranger));
  // CHAMFER has no role and would take whatever it is handed, so its unchanged count of 3 shows
  // that the refused feature was not passed on.
  EXPECT_EQ(chamfer->AskFeatures().size(), 3u);

  // One removal has to reach the group and both operations, including CHAMFER's in-process
  // features, which drop from 3 to 2.
  EXPECT_TRUE(group->RemoveFeature(large));
  EXPECT_EQ(drill->AskFeatures(), tags({small}));
  EXPECT_EQ(chamfer->AskFeatures(), tags({small, boss}));
  EXPECT_EQ(chamfer->GetInProcessFeatures().size(), 2u);
  std::vector<tag_t> operations, tools;
  group->GetOperations(operations);
  EXPECT_EQ(operations, (std::vector<tag_t>{drill->Tag(), chamfer->Tag()}));
  // Setting 116 drops the operation from GetOperations although it stays a member of the group; it
  // is set back before the deletion below.
  chamfer->set_logical_value(116, true);
  operations.clear();
  group->GetOperations(operations);
  EXPECT_EQ(operations, (std::vector<tag_t>{drill->Tag()})) << "suppressed operations are left out";
  chamfer->set_logical_value(116, false);

  // Deleting the group takes its features off the operations and deletes them with it.
  const tag_t drillTag = drill->Tag(), groupTag = group->Tag();
  group->delete_object();
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(groupTag), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(drillTag), nullptr);
  // small may still be used here only because features outlive the group that listed them.
  EXPECT_NE(TAG_ask_pointer_of_tag(small->GetTag()), nullptr) << "the features stay in the part";
}

TEST_F(FeatureGeometryGroup, FeaturesAndOperationsComeBackAfterSaveAndReload)
{
  CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  group->SetName(UString("HOLES"));
  FeatureOperation* drill = operation(group, "DRILL", kWalls);
  IFeature *        a = located(0, kWalls), *b = located(10, kWalls);
  group->InsertFeature(a);
  group->InsertFeature(b);

  const std::string path = ::testing::TempDir() + "feature_geometry_reload.prt";
  // Clears away a file of an earlier run, so what is loaded can only come from the save that
  // follows.
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t              loaded = PartFile::Load(path);
  // No session reset comes between save and load, so the group is looked up through the loaded
  // part's tag; group, a and b still point to the objects that were saved.
  const std::vector<tag_t> groups = PART_cycle_objects(loaded, CylindricalGeometry::ThisClassId);
  ASSERT_EQ(groups.size(), 1u);
  const auto* back = OM::TagToTypedPointer<CylindricalGeometry>(groups.front());
  EXPECT_EQ(back->ask_geometry_type(), 190);
  ASSERT_EQ(featuresOf(back).size(), 2u);
  std::vector<tag_t> operations;
  back->GetOperations(operations);
  ASSERT_EQ(operations.size(), 1u);
  const auto* op = OM::TagToTypedPointer<FeatureOperation>(operations.front());
  EXPECT_EQ(op->AskFeatureRole(), UString(kWalls));
  EXPECT_TRUE(op->AskRoleIsFixed());
  // Compares with the reloaded group's own features and not with a and b, whose tags need not be
  // those given by the load.
  EXPECT_EQ(op->AskFeatures(), tags(featuresOf(back)));
  EXPECT_EQ(op->GetInProcessFeatures().size(), 2u);
  (void)drill;
  std::remove(path.c_str());
}

TEST_F(FeatureGeometryGroup, OrdersFeaturesAndTheOperationsInProcessFeatures)
{
  CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  FeatureOperation*    drill = operation(group, "DRILL", nullptr);
  // A row of holes inserted out of order.
  IFeature *x0 = located(0, kWalls), *x10 = located(10, kWalls), *x20 = located(20, kWalls),
           *x30 = located(30, kWalls);
  // The order 20, 0, 30, 10 is sorted in neither direction, so each ordering step below has
  // something to change.
  for (IFeature* f : {x20, x0, x30, x10})
    group->InsertFeature(f);

  EXPECT_FALSE(group->SetFeatureSequence({x0, x10, x20})) << "one missing";
  EXPECT_EQ(tags(featuresOf(group)), tags({x20, x0, x30, x10}));
  // A sequence is accepted only if it names the whole membership: the three features above were
  // refused and left the order as it was, these four are taken as given.
  EXPECT_TRUE(group->SetFeatureSequence({x10, x20, x30, x0}));
  EXPECT_EQ(tags(featuresOf(group)), tags({x10, x20, x30, x0}));
  // The four features already stand in this order, and false reports that nothing was changed.
  EXPECT_FALSE(group->SetFeatures({x10, x20, x30, x0})) << "nothing to do";
  EXPECT_TRUE(group->AreSameFeatures({x10, x20, x30, x0}));
  EXPECT_FALSE(group->AreSameFeatures({x20, x10, x30, x0})) << "order counts";

  EXPECT_TRUE(group->ReorderFeatures(true, false));
  // The row may run from either end, so the order found is kept and the operation is compared with
  // it after synchronising.
  const std::vector<tag_t> row = tags(featuresOf(group));
  EXPECT_TRUE(row == tags({x0, x10, x20, x30}) || row == tags({x30, x20, x10, x0}))
      << "in row order";

  // The operation took the features as they came; synchronising gives it the group's order.
  EXPECT_EQ(inProcessOrder(drill), tags({x20, x0, x30, x10}));
  EXPECT_TRUE(group->SynchronizeSequence());
  EXPECT_EQ(inProcessOrder(drill), row);

  CylindricalGeometry* single = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  operation(single, "ONE", nullptr);
  single->InsertFeature(located(0, kWalls));
  // With a single feature there is no order to carry over, so the answer is false even though the
  // operation has that feature.
  EXPECT_FALSE(single->SynchronizeSequence()) << "one feature";
}

TEST_F(FeatureGeometryGroup, MembershipChangesAndWhatTheGroupAccepts)
{
  CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  FeatureOperation*    first = operation(group, "FIRST", nullptr);
  FeatureOperation*    drill = operation(group, "DRILL", nullptr);
  // Inserted once both operations are members, so DRILL starts with one in-process feature whose
  // loss can be seen after the move.
  group->InsertFeature(located(0, kWalls));
  ASSERT_EQ(drill->GetInProcessFeatures().size(), 1u);

  // Behind the member it already follows: nothing changes, it keeps its in-process features.
  EXPECT_FALSE(group->append(first, drill));
  EXPECT_EQ(drill->GetInProcessFeatures().size(), 1u);
  // Moved elsewhere in the group: its in-process features go and it takes the group's role.
  EXPECT_TRUE(group->insert(first, drill));
  EXPECT_TRUE(drill->GetInProcessFeatures().empty());
  EXPECT_EQ(drill->AskFeatureRole(), UString(kWalls));
  // The role came from the group and was not set with the fixed flag, so it stays open to change.
  EXPECT_FALSE(drill->AskRoleIsFixed());

  // Filled beforehand so that the empty text after an accepted operation shows that the call
  // clears the buffer.
  char  reason[NCGRP_reason_length] = "stale";
  auto* mill = dynamic_cast<OPR*>(PARAM_create(MMCOP::ThisClassId, UString("MILL")));
  EXPECT_TRUE(group->can_accept_object(mill, reason));
  EXPECT_STREQ(reason, "");
  auto* planar = dynamic_cast<OPR*>(PARAM_create(PMOP::ThisClassId, UString("OTHER")));
  EXPECT_FALSE(group->can_accept_object(planar, reason)) << "only exactly MMCOP";
  auto* owning = dynamic_cast<FeatureOperation*>(
      PARAM_create(FeatureOperation::ThisClassId, UString("OWNING")));
  EXPECT_TRUE(group->can_accept_object(owning, reason));
  // The same operation was accepted a moment ago; the feature geometry stored under 7239 is the
  // only change, so it must be the cause of the refusal.
  ASSERT_TRUE(owning->set_eid_value(7239, group->Tag()));
  EXPECT_FALSE(group->can_accept_object(owning, reason));
  EXPECT_STREQ(reason, "Operation already has feature geometry defined.");
  auto* linked = dynamic_cast<FeatureOperation*>(
      PARAM_create(FeatureOperation::ThisClassId, UString("LINKED")));
  linked->set_logical_value(120, true);
  EXPECT_FALSE(group->can_accept_object(linked, reason)) << "geometry-linked";
  EXPECT_FALSE(group->can_accept_object(nullptr, reason));

  // Eight bytes hold seven characters and the terminating zero, which is why the expected text
  // stops after "UiCAM_C".
  char help[8];
  group->ask_help_context(help, sizeof help);
  EXPECT_STREQ(help, "UiCAM_C") << "cut to the buffer's size";
  CylindricalGeometry* copy = group->create_dup("COPY");
  EXPECT_EQ(copy->GetName(), UString("COPY"));
  EXPECT_EQ(copy->GetFeatureSet(), nullptr) << "a copy starts without features";
}

TEST_F(FeatureGeometryGroup, SuppressedFeaturesDisplayAndDump)
{
  CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  IFeature *           a = located(0, kWalls), *b = located(10, kWalls);
  group->InsertFeature(a);
  group->InsertFeature(b);
  EXPECT_EQ(group->has_suppressed_geom(), 0);
  const tag_t link =
      Cam::Schema::GetInterface<Cam::IFeatureLink>(b->GetBaseOMObject())->GetLink(0)->Tag();
  // Suppression is read from the linked entity: putting b's link to sleep is enough for the group
  // to report one suppressed feature.
  PART_set_entity_state(link, PART_state_asleep);
  EXPECT_EQ(group->has_suppressed_geom(), 1);
  group->remove_suppressed_geom();
  // The group is examined only after the update, so b's removal has been carried through by then.
  UPDATE_do_update();
  EXPECT_EQ(tags(featuresOf(group)), tags({a}));
  EXPECT_EQ(group->display(1), 1);

  System::ListingWindow::Clear();
  group->dump();
  const std::string listing = System::ListingWindow::Text();
  // Only the count line is looked for; after b's removal one location is left.
  EXPECT_NE(listing.find("Number of locations : 1"), std::string::npos) << listing;
}

// Open CASCADE's STEP reader keeps process-wide tables that it never frees, allocated where the
// leak checker sees only its allocator: the checker looks past memory Open CASCADE allocated
// itself (one definition for this test program).
extern "C" const char* __lsan_default_suppressions()
{
  // LeakSanitizer finds this function by its exact name with C linkage, so neither may change.
  // Each line of the text is one pattern, matched against the function, source file and module
  // names in a leak's allocation stack.
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

// A plate made in another system and imported from STEP (100 x 60 x 20 mm, through holes of
// diameter 8, 8 and 12, a boss of diameter 16): records of its hole walls carry the drilling role,
// the boss's wall its own; the drilling operation takes the holes only, the other every feature,
// through a removal, a save and reload and the group's deletion.
TEST_F(FeatureGeometryGroup, OnAnImportedPlateTheRoleOperationTakesTheHolesOnly)
{
  std::vector<tag_t> bodies;
  // The path is joined to MF_TEST_DATA_DIR by literal concatenation, so the macro must expand to a
  // string literal.
  ASSERT_EQ(Kernel::ImportBodies(MF_TEST_DATA_DIR "/feature_sets/plate_holes_boss.step", bodies),
            0);
  ASSERT_EQ(bodies.size(), 1u);
  ASSERT_EQ(Kernel::SetBodyPart(bodies.front(), m_part), 0);
  // The scale leads from part to kernel lengths, so its reciprocal leads back. With a scale of
  // 0.001, for instance, a radius of 0.004 gives 2 x 0.004 x 1000 = 8 mm.
  const double       toMm = 1.0 / PART_ask_part_to_kernel_scale(m_part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(bodies.front(), faces);
  std::vector<IFeature*> holes;
  IFeature*              boss = nullptr;
  std::vector<double>    diameters;
  for (const tag_t face : faces)
  {
    int    type   = 0;
    double radius = 0.0;
    // Faces that cannot be read or have another type are passed over; what is left must be one
    // face per hole and the boss's wall, or the checks after the loop fail.
    if (VK_face_ask_data(face, &type, nullptr, nullptr, nullptr, &radius, nullptr, nullptr) != 0 ||
        type != 4002)
      continue;
    const double diameter = 2.0 * radius * toMm;
    IFeature*    made     = Cam::Schema::GetInterface<IFeature>(
        FeatureSetsTest::TestRecord::Create(m_part, {face}, bodies.front()));
    // The diameter alone tells the boss from a hole, which works because none of the plate's holes
    // measures 16. The tolerance absorbs rounding from the scaling.
    const bool isBoss = std::fabs(diameter - 16.0) < 1e-6;
    made->AddRole(UString(isBoss ? "FACES_BOSS" : kWalls), {face});
    if (isBoss)
      boss = made;
    else
    {
      holes.push_back(made);
      diameters.push_back(diameter);
    }
  }
  // The faces come in the kernel's order, so the diameters are sorted before they are compared.
  // After this they no longer line up with the entries of holes.
  std::sort(diameters.begin(), diameters.end());
  ASSERT_EQ(diameters.size(), 3u);
  EXPECT_NEAR(diameters[0], 8.0, 1e-6);
  EXPECT_NEAR(diameters[1], 8.0, 1e-6);
  EXPECT_NEAR(diameters[2], 12.0, 1e-6);
  ASSERT_NE(boss, nullptr);

  CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
  group->SetName(UString("IMPORTED"));
  FeatureOperation* drill = operation(group, "DRILL", kWalls);
  FeatureOperation* other = operation(group, "SPOT", nullptr);
  EXPECT_EQ(group->GetFeatureSet(), nullptr);
  // The holes go in as the faces were met and the boss last, which is the order expected of both
  // operations below.
  for (IFeature* f : holes)
    EXPECT_TRUE(group->InsertFeature(f));
  EXPECT_TRUE(group->InsertFeature(boss));
  ASSERT_NE(group->GetFeatureSet(), nullptr);
  EXPECT_EQ(drill->AskFeatures(), tags(holes));
  EXPECT_EQ(other->AskFeatures(), tags({holes[0], holes[1], holes[2], boss}));
  // Taking the middle hole also shows that the ones behind it move up in both operations.
  EXPECT_TRUE(group->RemoveFeature(holes[1]));
  EXPECT_EQ(drill->AskFeatures(), tags({holes[0], holes[2]}));
  EXPECT_EQ(other->AskFeatures(), tags({holes[0], holes[2], boss}));

  const std::string path = ::testing::TempDir() + "feature_geometry_imported.prt";
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t              loaded = PartFile::Load(path);
  const std::vector<tag_t> groups = PART_cycle_objects(loaded, CylindricalGeometry::ThisClassId);
  ASSERT_EQ(groups.size(), 1u);
  auto* back = OM::TagToTypedPointer<CylindricalGeometry>(groups.front());
  // Three holes and a boss less the removed hole make three features, of which the drilling
  // operation may have only the two holes.
  ASSERT_EQ(featuresOf(back).size(), 3u);
  std::vector<tag_t> operations;
  back->GetOperations(operations);
  ASSERT_EQ(operations.size(), 2u);
  // DRILL was appended first, so it must also be the first operation after the reload.
  const auto* drillBack = OM::TagToTypedPointer<FeatureOperation>(operations.front());
  EXPECT_EQ(drillBack->AskFeatures().size(), 2u);
  EXPECT_EQ(drillBack->GetInProcessFeatures().size(), 2u);

  // Both tags are read before the deletion, since back and drillBack cannot be used after it.
  const tag_t drillTag = operations.front(), groupTag = back->Tag();
  back->delete_object();
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(groupTag), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(drillTag), nullptr);
  std::remove(path.c_str());
}
