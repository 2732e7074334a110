// The optimize-traverse group on small setups: which operations may share it, the order of its
// features (shortest travel, appended, dropped, the user's), the generate cycle with its statuses
// and snapshot, the update status it takes over from its members, the last tool position before
// it, the conversion of older merge-path groups, and save and reload.
#include "optimisation/NCOPTIM_trav.h"

#include "cam/CamSchema.h"
#include "cam/MergePath.h"
#include "cam/Ncm.h"
#include "cam/StepOverParams.h"
#include "cam/ToolPath.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/FeatureSetsTestSupport.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "om/Callback.h"
#include "optimisation/odm.h"
#include "part/Csystem.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "support/CamFixture.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using Cam::IFeature;

// Gives each test a part with one program, two machine coordinate systems at the same origin and
// two drills. Tests make operations in the program with operation() or drilling(), on features
// from hole(), and group() then gathers them under an optimize group.
class TraverseGroup : public FeatureSetsTest::Session
{
protected:
  void SetUp() override
  {
    // m_part is inherited, so the base set-up runs before anything is built in it, and the classes
    // and schemas are registered before objects of them are made.
    FeatureSetsTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    Cam::RegisterFeatureGeometrySchema();
    RegisterNcoptimSchema();
    Vorn::Test::CamSetupSpec spec;
    spec.groups = {{"PROGRAM", "NCTASK", "", {}},
                   {"MCS_A", "NCGEOM_orient", "", {}},
                   {"MCS_B", "NCGEOM_orient", "", {}}};
    spec.tools  = {{"DRILL_10", 2, 0, "", {}}, {"DRILL_8", 2, 0, "", {}}};
    m_cam       = Vorn::Test::BuildCamContext(spec, m_part);
    setMcs("MCS_A", 0.0);
    setMcs("MCS_B", 0.0);
  }

  // Gives the group a new coordinate system moved along X with the axes unchanged, so two groups
  // differ by the distance between their x values and nothing else.
  void setMcs(const char* group, double x)
  {
    const tag_t xform = XFORM_create_doubles(m_part, 0, Math::Point3(x, 0.0, 0.0),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    ASSERT_TRUE(m_cam.Group(group)->set_eid_value(59, CSYSTEM_xform_create(m_part, 1, xform)));
  }

  // A hole 10 deep whose top is at the point, axis +Z.
  IFeature* hole(double x, double y, double z = 0.0)
  {
    auto*       record = FeatureSetsTest::TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
    const tag_t xform  = XFORM_create_doubles(m_part, 0, Math::Point3(x, y, z),
                                              Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    record->AddAttributeDoubleValue("DEPTH", false, 10.0);
    // The caller gets the feature interface and not the record; GetBaseOMObject() leads back to
    // the object whose tag AddFeature() takes.
    return Cam::Schema::GetInterface<IFeature>(record);
  }

  // An operation of the class in the program, under the MCS group, with the tool, machining the
  // features.
  OPR* operation(int classId, const char* name, const char* tool,
                 const std::vector<IFeature*>& features = {}, const char* mcs = "MCS_A")
  {
    // The cast is unchecked, so classId has to name an operation class.
    auto* made = static_cast<OPR*>(PARAM_create(classId, UString(name)));
    // Without a tool name the operation is added with no tool, which the preview test relies on.
    EXPECT_TRUE(m_cam.setup->AddOperation(made, m_cam.Group("PROGRAM"), nullptr, m_cam.Group(mcs),
                                          tool ? m_cam.Tool(tool) : nullptr));
    // Features can be given to feature operations alone. For another class the list is ignored
    // without a failure, so a test must not count on it there.
    if (auto* featureOperation = dynamic_cast<Cam::FeatureOperation*>(made))
    {
      for (IFeature* feature : features)
        EXPECT_TRUE(featureOperation->AddFeature(feature->GetBaseOMObject()->Tag()));
    }
    return made;
  }
  OPR* drilling(const char* name, const std::vector<IFeature*>& features,
                const char* tool = "DRILL_10")
  {
    return operation(Cam::HoleDrilling::ThisClassId, name, tool, features);
  }

  NCOPTIM_trav* group(const std::vector<OPR*>& members)
  {
    NCOPTIM_trav* made = NCOPTIM_trav::Create(m_part);
    made->SetName(UString("OPTIMIZE"));
    // The group goes into the program before its members go into the group, because the first
    // member serves as the reference for its place there. Without members a null reference puts it
    // at the end.
    EXPECT_TRUE(m_cam.Group("PROGRAM")->insert(members.empty() ? nullptr : members.front(), made));
    // Inserting with a null reference appends, so the members keep the order of the vector; the
    // snapshot check depends on that.
    for (OPR* member : members)
      EXPECT_TRUE(made->insert(nullptr, member));
    return made;
  }

  // Adds up the straight distances between neighbours in the sequence, with no way back to the
  // start. Zero or one feature gives 0, because the loop starts at the second.
  static double travel(const std::vector<IFeature*>& sequence)
  {
    double total = 0.0;
    for (std::size_t i = 1; i < sequence.size(); ++i)
    {
      Math::Point3 a, b;
      sequence[i - 1]->GetPosition(a);
      sequence[i]->GetPosition(b);
      total += std::sqrt((a.X() - b.X()) * (a.X() - b.X()) + (a.Y() - b.Y()) * (a.Y() - b.Y()) +
                         (a.Z() - b.Z()) * (a.Z() - b.Z()));
    }
    return total;
  }

  // The shortest open path from the first feature through all others, by trying every order.
  static double shortestFromFirst(std::vector<IFeature*> features)
  {
    // next_permutation stops after the last order in sorted sequence, so the tail must start
    // sorted or orders would be left out. Sorting by pointer is enough, as the order just has to
    // be consistent. The first feature stays put, so seven holes mean 6! = 720 orders. The vector
    // must not be empty, since the tail begins at begin() + 1.
    std::sort(features.begin() + 1, features.end());
    double best = travel(features);
    while (std::next_permutation(features.begin() + 1, features.end()))
      best = std::min(best, travel(features));
    return best;
  }

  // This is more than a read: the first call on a group works out an order and stores it, and
  // later calls return the stored one, brought up to date with the members.
  static std::vector<IFeature*> sequenceOf(NCOPTIM_trav* group)
  {
    std::vector<IFeature*> sequence;
    group->GetFeatures(sequence);
    return sequence;
  }

  // Finds the groups and tools by the names given in SetUp().
  Vorn::Test::CamContext m_cam;
};

// ---- joining ----

TEST_F(TraverseGroup, RefusesOperationsThatCannotShareOnePathWithTheReason)
{
  IFeature*     a      = hole(0, 0);
  IFeature*     b      = hole(10, 0);
  OPR*          member = drilling("MEMBER", {a});
  NCOPTIM_trav* g      = group({member});
  // The candidates stay in the program and are never inserted in the group, so a row is judged
  // against MEMBER alone, whatever the rows before it gave.
  const struct
  {
    const char* name;
    OPR*        candidate;
    bool        accepted;
    const char* message;
  } cases[] = {
      {"same tool and class", drilling("SECOND", {b}), true, ""},
      {"another tool", drilling("OTHER_TOOL", {hole(20, 0)}, "DRILL_8"), false,
       "Operations are not using the same tool"},
      {"another class",
       operation(Cam::ThreadMilling::ThisClassId, "THREAD", "DRILL_10", {hole(30, 0)}), false,
       "Operations are not the same type"},
      {"milling", operation(MMCOP::ThisClassId, "MILLING", "DRILL_10"), false,
       "Only Hole Making or Additive operations are allowed"},
      // Silent: the feature is the member's already.
      {"a feature of a member", drilling("TWICE", {a}), false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The buffer starts with text so that an empty expected message proves that the call cleared
    // it, both on acceptance and on the silent refusal.
    char message[NCOPTIM_trav::kMessageLength] = "untouched";
    EXPECT_EQ(g->can_accept_object(c.candidate, message), c.accepted);
    EXPECT_STREQ(message, c.message);
  }
  // A suppressed member still holds its features.
  ASSERT_TRUE(member->set_logical_value(116, true));
  char message[NCOPTIM_trav::kMessageLength] = {};
  EXPECT_FALSE(g->can_accept_object(drilling("STILL_TWICE", {a}), message));
}

TEST_F(TraverseGroup, AnEmptyGroupTakesABatchAlikeAndRefusesOneWithAnotherToolOrAFeatureTwice)
{
  NCOPTIM_trav* g    = group({});
  IFeature*     a    = hole(0, 0);
  const auto    tags = [](const std::vector<OPR*>& operations)
  {
    std::vector<tag_t> out;
    for (OPR* operation : operations)
      out.push_back(operation->Tag());
    return out;
  };
  // With no member to compare against, the operations of a batch have to be compared with one
  // another. These two agree in tool and class and have different features.
  const std::vector<tag_t> alike = tags({drilling("A", {a}), drilling("B", {hole(5, 0)})});
  EXPECT_TRUE(g->CanAcceptObjects(2, alike.data(), nullptr));
  const std::vector<tag_t> tools =
      tags({drilling("C", {hole(6, 0)}), drilling("D", {hole(7, 0)}, "DRILL_8")});
  EXPECT_FALSE(g->CanAcceptObjects(2, tools.data(), nullptr));
  // The same feature in two of the given operations.
  IFeature*                shared = hole(8, 0);
  const std::vector<tag_t> twice  = tags({drilling("E", {shared}), drilling("F", {shared})});
  EXPECT_FALSE(g->CanAcceptObjects(2, twice.data(), nullptr));
  // A count of zero is refused even though the array holds operations that were accepted above.
  EXPECT_FALSE(g->CanAcceptObjects(0, alike.data(), nullptr));
}

// Legacy hole making is compared by MCS: origins within 1e-10 with equal axes count as one.
TEST_F(TraverseGroup, LegacyOperationsShareAGroupOnlyOnOneMachineCoordinateSystem)
{
  const struct
  {
    double      offset;
    bool        similar;
    const char* message;
  } cases[] = {{1e-11, true, ""}, {1e-9, false, "Operations have different MSYS"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.offset);
    // Moving MCS_B puts the two origins just inside the tolerance in the first row, 1e-11 < 1e-10,
    // and just outside it in the second, 1e-9 > 1e-10.
    setMcs("MCS_B", c.offset);
    OPR* a = operation(HMOP::ThisClassId, "HOLE_A", "DRILL_10", {}, "MCS_A");
    OPR* b = operation(HMOP::ThisClassId, "HOLE_B", "DRILL_10", {}, "MCS_B");
    char message[NCOPTIM_trav::kMessageLength] = {};
    EXPECT_EQ(NCOPTIM_trav::IsSimilarOpr(a, b, message), c.similar);
    EXPECT_STREQ(message, c.message);
  }
  // Feature operations are not compared by MCS.
  setMcs("MCS_B", 5.0);
  // The origins are now 5 apart, far more than the distance that separates legacy operations, and
  // the pair still counts as similar. A null message buffer is accepted here.
  OPR* first  = operation(Cam::HoleDrilling::ThisClassId, "D1", "DRILL_10", {hole(0, 0)}, "MCS_A");
  OPR* second = operation(Cam::HoleDrilling::ThisClassId, "D2", "DRILL_10", {hole(1, 0)}, "MCS_B");
  EXPECT_TRUE(NCOPTIM_trav::IsSimilarOpr(first, second, nullptr));
}

// The site's switch lets legacy operations of several MCS share a group (read once per process).
TEST_F(TraverseGroup, TheMultipleMcsSwitchLetsLegacyOperationsOfTwoMcsShareAGroup)
{
  setenv("TELV_CAM_FBM_MULTIPLE_MCS", "1", 1);
  // This is the same offset that makes legacy operations differ without the switch.
  setMcs("MCS_B", 1e-9);
  OPR* a = operation(HMOP::ThisClassId, "HOLE_A", "DRILL_10", {}, "MCS_A");
  OPR* b = operation(HMOP::ThisClassId, "HOLE_B", "DRILL_10", {}, "MCS_B");
  EXPECT_TRUE(NCOPTIM_trav::IsSimilarOpr(a, b, nullptr));
  unsetenv("TELV_CAM_FBM_MULTIPLE_MCS");
}

// ---- feature sequence ----

TEST_F(TraverseGroup, KeepsTheShortestOrderAppendsNewFeaturesDropsGoneOnesAndTakesTheUsers)
{
  // Seven holes on a zigzag: the order given is long, the shortest from the first is not obvious.
  const std::vector<IFeature*> holes = {hole(0, 0),  hole(40, 5), hole(10, 0), hole(30, 0),
                                        hole(20, 5), hole(50, 0), hole(60, 5)};
  // In the given order the travel is about 143.5. Going by rising x it is 10 + 5 * 11.18, about
  // 65.9, which is the shortest: turning back anywhere costs at least 70 in x alone.
  OPR*                         first = drilling("FIRST", holes);
  NCOPTIM_trav*                g     = group({first});
  EXPECT_FALSE(g->SetFeatureSequence(holes)) << "nothing stored yet: no order to replace";

  const std::vector<IFeature*> sequence = sequenceOf(g);
  ASSERT_EQ(sequence.size(), holes.size());
  EXPECT_EQ(sequence.front(), holes.front()) << "the operation's first feature stays first";
  // The lengths are compared, not the sequences, so another order of equal length would pass as
  // well.
  EXPECT_NEAR(travel(sequence), shortestFromFirst(holes), 1e-9);
  EXPECT_EQ(sequenceOf(g), sequence) << "asked again, the stored order";

  IFeature* added = hole(5, 40);
  OPR*      next  = drilling("NEXT", {added});
  ASSERT_TRUE(g->insert(nullptr, next));
  // The stored part of the order has to stay exactly as it was, with the new hole behind it, even
  // though the whole might be ordered differently if it were worked out afresh.
  std::vector<IFeature*> expected = sequence;
  expected.push_back(added);
  EXPECT_EQ(sequenceOf(g), expected) << "a new member's features at the end, not re-optimised";

  // Removing the operation takes its seven features out of the stored order and leaves the one
  // that NEXT brought.
  ASSERT_TRUE(g->remove_from_member_list(first));
  EXPECT_EQ(sequenceOf(g), std::vector<IFeature*>{added});

  ASSERT_TRUE(g->insert(nullptr, first));
  std::vector<IFeature*> all = sequenceOf(g);
  std::reverse(all.begin(), all.end());
  // The group is put at accepted first, so that the change to regenerate below can be traced to
  // the new sequence.
  g->reset_update_list(2);
  ASSERT_EQ(g->ask_update_status(), PARAM_gen_accepted);
  EXPECT_TRUE(g->SetFeatureSequence(all));
  EXPECT_EQ(sequenceOf(g), all);
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_regenerate) << "a new order must be generated";

  // A sequence has to contain the group's features in full. Leaving one out is refused, and the
  // stored order stays as it was.
  std::vector<IFeature*> missing(all.begin() + 1, all.end());
  EXPECT_FALSE(g->SetFeatureSequence(missing));
  EXPECT_EQ(sequenceOf(g), all);
}

// ---- generate cycle ----

TEST_F(TraverseGroup, GeneratesOneCombinedPathInItsOrderAndKeepsItThroughSaveAndReload)
{
  // generate() answers 1 here too, so its result doesn't tell whether a path was made; has_path()
  // does.
  NCOPTIM_trav* empty = group({});
  EXPECT_EQ(empty->generate(), 1);
  EXPECT_FALSE(empty->has_path()) << "a group without members makes no path";

  // A drills at x 0 and 30, B at 10 and 20. The group's order 0, 10, 20, 30 therefore goes from A
  // to B and back to A, which shows that the path is not put together operation by operation.
  const std::vector<IFeature*> holes = {hole(0, 0), hole(30, 0), hole(10, 0), hole(20, 0)};
  OPR*                         a     = drilling("A", {holes[0], holes[1]});
  OPR*                         b     = drilling("B", {holes[2], holes[3]});
  NCOPTIM_trav*                g     = group({a, b});
  // The type follows from the members, here from feature-based drilling; legacy members give
  // another one.
  EXPECT_EQ(g->GetType(), NCOPTIM_trav::kHoleDrilling);
  EXPECT_EQ(g->generate(), 1);
  ASSERT_TRUE(g->has_path());
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_accepted);

  // One drilling cycle per hole, at the holes in the group's order.
  const auto cycleTops = [](const PATH_entity* path)
  {
    // Other events and other motion types are skipped, so what remains is one x value per hole. x
    // is enough to tell them apart, as the holes all lie at y 0.
    std::vector<double> xs;
    for (PATH_event* event : path->ask_events())
      if (auto* motion = dynamic_cast<PATH_motion*>(event);
          motion && motion->ask_motion_type() == 14)
        xs.push_back(motion->ask_record().end[0]);
    return xs;
  };
  EXPECT_EQ(cycleTops(g->ask_path()), (std::vector<double>{0, 10, 20, 30}));

  std::vector<tag_t> snapshot;
  ASSERT_TRUE(g->ask_tag_vla(NCOPTIM::kSnapshotMembers, &snapshot));
  // The snapshot lists the members in their order in the group, not in the order in which the path
  // visits their holes.
  EXPECT_EQ(snapshot, (std::vector<tag_t>{a->Tag(), b->Tag()}));
  std::vector<UString> names;
  ASSERT_TRUE(g->ask_string_vla(NCOPTIM::kSnapshotNames, &names));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].str(), "B");

  const std::string path = ::testing::TempDir() + "traverse_group.prt";
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t              loaded = PartFile::Load(path);
  // The part also holds the empty group from the start of the test, which has the same name, so
  // the member count is needed to find the right one.
  const std::vector<tag_t> groups = PART_cycle_objects(loaded, NCOPTIM_trav::ThisClassId);
  NCOPTIM_trav*            back   = nullptr;
  for (tag_t tag : groups)
    if (auto* candidate = OM::TagToTypedPointer<NCOPTIM_trav>(tag);
        candidate && candidate->GetName().str() == "OPTIMIZE" && candidate->GetNumMembers() == 2)
      back = candidate;
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->has_path());
  EXPECT_EQ(cycleTops(back->ask_path()), (std::vector<double>{0, 10, 20, 30}));
  EXPECT_EQ(back->ask_update_status(), PARAM_gen_accepted);
  // Generating again after the reload shows that the order itself was saved and not just the path
  // made from it.
  EXPECT_EQ(back->generate(), 1);
  EXPECT_EQ(cycleTops(back->ask_path()), (std::vector<double>{0, 10, 20, 30}))
      << "reloaded and generated again: the same order";

  // Removing the last member deletes the combined path and trims the snapshot.
  std::vector<OPR*> members;
  // The members are copied to a vector first, so removing them from the group doesn't disturb the
  // loop.
  back->GetOperations(members);
  for (OPR* member : members)
    back->remove_from_member_list(member);
  EXPECT_FALSE(back->has_path());
  // The array still exists after the last removal and is merely empty. snapshot holds two tags
  // from the check above, so the call also has to replace the old contents.
  ASSERT_TRUE(back->ask_tag_vla(NCOPTIM::kSnapshotMembers, &snapshot));
  EXPECT_TRUE(snapshot.empty());
}

// A test double of the item manager that legacy hole making generates with: it can fail.
struct RecordingOdm : ODM
{
  // The counters are static because a manager is made inside the group's calls and is gone again
  // when they return, so no object is left to ask.
  static inline int  made = 0, deleted = 0, optimized = 0, shown = 0;
  // Set by the test before generate(), since the manager doesn't exist until then.
  static inline bool fail = false;
  void               generate_path() override
  {
    if (fail)
      ERROR_raise(__FILE__, __LINE__, 3935001, "item manager failed");
  }
  void optimize() override { ++optimized; }
  void display_items() override { ++shown; }
  // The manager frees itself, so it must come from new and must not be touched after this call.
  // The count is raised first for the same reason.
  void delete_object() override
  {
    ++deleted;
    delete this;
  }
};

TEST_F(TraverseGroup, AnErrorWhileGeneratingStillRestoresTheMembersAndReachesTheCaller)
{
  // The factory is called while the group generates. It hands over a new manager, which the group
  // gives back through delete_object().
  ODMFactory::Register(
      [](NCOPTIM_trav*, RING_header_s* merged) -> ODM*
      {
        EXPECT_NE(merged, nullptr) << "legacy members output through one ring";
        ++RecordingOdm::made;
        return new RecordingOdm;
      });
  OPR*          a = operation(HMOP::ThisClassId, "HOLE_A", "DRILL_10");
  OPR*          b = operation(HMOP::ThisClassId, "HOLE_B", "DRILL_10");
  NCOPTIM_trav* g = group({a, b});
  EXPECT_EQ(g->GetType(), NCOPTIM_trav::kLegacyHoleMaking);
  // The member's status is set to a known value before the failure, so the check after it can show
  // that the cycle gave it back.
  a->set_update_record(PARAM_gen_accepted);
  RecordingOdm::fail = true;
  EXPECT_THROW(g->generate(), Error::Exception);
  EXPECT_EQ(RecordingOdm::made, 1);
  EXPECT_EQ(RecordingOdm::deleted, 1) << "the manager goes with the cycle's restore";
  EXPECT_EQ(g->ask_odm(), nullptr);
  EXPECT_EQ(g->mf_list, nullptr) << "the merged ring is freed with the generation";
  EXPECT_EQ(a->ask_update_status(), PARAM_gen_accepted);

  RecordingOdm::fail = false;
  // The same group generates normally after the failure, so nothing of the broken cycle is left in
  // its way. The second manager is deleted as well, which brings the count to 2.
  EXPECT_EQ(g->generate(), 1);
  EXPECT_EQ(RecordingOdm::deleted, 2);
  EXPECT_EQ(g->mf_list, nullptr);
  // Registration lasts beyond a single generation, so it has to be cleared for the case without a
  // manager below.
  ODMFactory::Register(nullptr);

  // Without a manager a legacy group makes an empty path and nothing else.
  EXPECT_EQ(g->generate(), 1);
  EXPECT_TRUE(g->has_path());
}

// The preview of a legacy group's optimised order: refused without a tool when transits are
// checked for collisions by the tool's distance; otherwise the item manager optimises and shows
// its items, and nothing of the new order is kept.
TEST_F(TraverseGroup, PreviewsALegacyOrderOnlyWithAToolWhenTransitsAreCollisionChecked)
{
  ODMFactory::Register([](NCOPTIM_trav*, RING_header_s*) -> ODM* { return new RecordingOdm; });
  // Being static, the list can be used in the lambda without a capture.
  static std::vector<std::string> told;
  const auto callback = [](int, const std::vector<UString>& messages)
  {
    for (const UString& message : messages)
      told.push_back(message.str());
  };
  NCOPTIM_trav* bare = group({operation(HMOP::ThisClassId, "BARE", nullptr)});
  for (NCOPTIM_trav* g : {bare})
  {
    // The refusal needs both settings, the collision check and distance method 1, together with an
    // operation that has no tool.
    ASSERT_TRUE(g->set_logical_value(NCOPTIM_trav::kCollisionCheck, true));
    ASSERT_TRUE(g->set_int_value(NCOPTIM_trav::kDistanceMethod, 1));
  }
  EXPECT_EQ(bare->optimize(callback), 0);
  EXPECT_EQ(told, std::vector<std::string>{"No tool is specified."});
  // The tool is checked before the manager is asked to optimise, so a refused preview leaves the
  // count at 0.
  EXPECT_EQ(RecordingOdm::optimized, 0);

  // The settings are the same as for the bare group, so the tool alone makes the difference.
  NCOPTIM_trav* tooled = group({operation(HMOP::ThisClassId, "TOOLED", "DRILL_10")});
  ASSERT_TRUE(tooled->set_logical_value(NCOPTIM_trav::kCollisionCheck, true));
  ASSERT_TRUE(tooled->set_int_value(NCOPTIM_trav::kDistanceMethod, 1));
  EXPECT_EQ(tooled->optimize(callback), 1);
  EXPECT_EQ(RecordingOdm::optimized, 1);
  EXPECT_EQ(RecordingOdm::shown, 1);
  EXPECT_EQ(tooled->ask_odm(), nullptr) << "the manager lives for the preview only";
  ODMFactory::Register(nullptr);
}

// ---- update status ----

TEST_F(TraverseGroup, TakesOverTheChangesOfItsActiveMembersOnly)
{
  OPR*          member = drilling("MEMBER", {hole(0, 0)});
  OPR*          other  = drilling("OTHER", {hole(9, 0)});
  NCOPTIM_trav* g      = group({member, other});
  int           calls  = 0;
  CALLBACK_add_function(
      CALLBACK_register_reason(CALLBACK_reason_cam_object_update),
      [](int, void* data, void* client)
      {
        // The same reason is also raised for objects other than groups, so the cast keeps those
        // out of the count. It relies on the call data being an OM::Object.
        if (dynamic_cast<NCOPTIM*>(static_cast<OM::Object*>(data)))
          ++*static_cast<int*>(client);
      },
      &calls);
  // A change is taken over when the member is active, needs regenerating and the group's own
  // status allows it. An accepted member doesn't lift a generated group to accepted, and a group
  // that is not required stays so.
  const struct
  {
    const char*       name;
    PARAM_gen_index_t groupBefore;
    bool              suppressed;
    PARAM_gen_index_t memberStatus;
    PARAM_gen_index_t groupAfter;
  } cases[] = {
      {"a member to regenerate", PARAM_gen_accepted, false, PARAM_gen_regenerate,
       PARAM_gen_regenerate},
      {"a suppressed member", PARAM_gen_accepted, true, PARAM_gen_regenerate, PARAM_gen_accepted},
      {"a member accepted", PARAM_gen_generated, false, PARAM_gen_accepted, PARAM_gen_generated},
      {"a group not required", PARAM_gen_not_required, false, PARAM_gen_regenerate,
       PARAM_gen_not_required},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    g->set_update_record(c.groupBefore);
    // The member goes back to generated before its new status is set, so that the later call is a
    // real change. The first row leaves it at regenerate, for example, and the second sets
    // regenerate again. Suppression is set in between, because it has to be in force when the
    // status changes.
    member->set_update_record(PARAM_gen_generated);
    member->set_logical_value(116, c.suppressed);
    member->set_update_record(c.memberStatus);
    EXPECT_EQ(g->ask_update_status(), c.groupAfter);
  }
  g->set_update_record(PARAM_gen_regenerate);
  // The group is already at regenerate here, so clearing the count leaves the repeated call as the
  // one thing measured.
  calls = 0;
  g->set_update_record(PARAM_gen_regenerate);
  EXPECT_EQ(calls, 0) << "no change, no callback";
  // Resetting with 2 takes the group from regenerate to accepted, and doing it twice changes
  // nothing more. Resetting with 1 then takes it to generated.
  g->reset_update_list(2);
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_accepted);
  g->reset_update_list(2);
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_accepted);
  g->reset_update_list(1);
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_generated);
  // Inserting goes the other way: 1 turns generated into accepted, and 2 turns accepted into
  // regenerate.
  g->insert_to_update_list(1, 0);
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_accepted);
  g->insert_to_update_list(2, 0);
  EXPECT_EQ(g->ask_update_status(), PARAM_gen_regenerate);
  EXPECT_TRUE(g->delete_path()) << "no path: nothing to delete";
}

// ---- the program around the group ----

TEST_F(TraverseGroup, FindsTheLastToolPositionOfTheProgramBeforeIt)
{
  // The program is still empty when this group goes in, so there is no entry before it to take a
  // position from. point and axis are read after a true result only.
  NCOPTIM_trav* first = group({});
  double        point[3], axis[3];
  EXPECT_FALSE(first->ask_last_tool_position(point, axis)) << "nothing before the first entry";

  // A nested program group's operation before the group counts.
  auto* nested = static_cast<NCTASK*>(PARAM_create(NCTASK::ThisClassId, UString("NESTED")));
  // The nested program is appended after the first group and, once BEFORE is moved into it, holds
  // the operation one level down, so the search has to go into groups as well.
  ASSERT_TRUE(m_cam.Group("PROGRAM")->insert(nullptr, nested));
  OPR* before = drilling("BEFORE", {hole(0, 0), hole(25, 5)});
  ASSERT_TRUE(nested->insert(nullptr, before));
  // The position comes from the generated path, so the operation must be generated before the
  // group asks.
  ASSERT_TRUE(OPR_generate_tool_path(before));
  // This group is appended last and so comes after NESTED. The last hole BEFORE drills is at (25,
  // 5), and that is the position expected.
  NCOPTIM_trav* after = group({});
  ASSERT_TRUE(after->ask_last_tool_position(point, axis));
  EXPECT_NEAR(point[0], 25.0, 1e-9);
  EXPECT_NEAR(point[1], 5.0, 1e-9);
}

TEST_F(TraverseGroup, HoldsSixNonCuttingMoveCases)
{
  NCOPTIM_trav* g   = group({});
  auto*         ncm = dynamic_cast<Cam::Ncm*>(PARAM_create(Cam::Ncm::ThisClassId, UString("NCM")));
  ASSERT_NE(ncm, nullptr);
  // A single object at index 3 with nulls around it shows whether the cases keep their places.
  Cam::Ncm* const list[6] = {nullptr, nullptr, nullptr, ncm, nullptr, nullptr};
  g->SetNcmList(list);
  std::vector<tag_t> tags;
  ASSERT_TRUE(g->ask_tag_vla(NCOPTIM::kNcmCases, &tags));
  // Null cases are stored as NULL_TAG and not left out. Without them the object would move from
  // index 3 to 0, and GetNcmCase(3) would no longer find it.
  EXPECT_EQ(tags,
            (std::vector<tag_t>{NULL_TAG, NULL_TAG, NULL_TAG, ncm->Tag(), NULL_TAG, NULL_TAG}));
  EXPECT_EQ(g->GetNcmCase(3), ncm);
  EXPECT_EQ(g->GetNcmCase(0), nullptr);
}

// ---- older parts ----

TEST_F(TraverseGroup, AMergePathGroupOfAnOlderPartBecomesTheMergePathClassWithOneDelegate)
{
  NCOPTIM_trav* g = group({drilling("A", {hole(0, 0)})});
  g->SetName(UString("MERGED"));
  // This variant type marks the group as a merge path, and loading the part is what turns it into
  // the other class.
  Cam::IVariantObject::SetVariantType(g, 100);
  const std::string path   = ::testing::TempDir() + "merge_path_group.prt";
  // Saves the part, resets the session and loads the file again. Pointers and tags from before the
  // call must not be used after it, which is why the new part's tag is returned and the objects
  // are looked up afresh.
  const auto        reload = [&path](tag_t part)
  {
    std::remove(path.c_str());
    PartFile::Save(part, path);
    OM::ResetSessionForTesting();
    return PartFile::Load(path);
  };
  tag_t part = reload(m_part);
  // The first round checks the conversion itself. The second loads a part saved after the
  // conversion and checks that it comes through unchanged, without another group or another
  // delegate.
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    const std::vector<tag_t> merged = PART_cycle_objects(part, Cam::MergePathAdditive::ThisClassId);
    ASSERT_EQ(merged.size(), 1u);
    auto* converted = OM::TagToTypedPointer<PARAM>(merged.front());
    EXPECT_EQ(converted->GetName().str(), "MERGED");
    EXPECT_EQ(converted->ask_member_list().size(), 1u) << "the members stay with the group";
    tag_t delegate = NULL_TAG;
    ASSERT_TRUE(converted->ask_eid_value(Cam::kParamDelegate, &delegate));
    EXPECT_NE(delegate, NULL_TAG);
    // The count covers the whole part, so a delegate added by a second conversion would show up
    // even if the group pointed to the right one.
    EXPECT_EQ(PART_cycle_objects(part, Cam::DelegateObject::ThisClassId).size(), 1u);
    EXPECT_TRUE(PART_cycle_objects(part, NCOPTIM_trav::ThisClassId).empty());
    part = reload(part);
  }
}
} // namespace
