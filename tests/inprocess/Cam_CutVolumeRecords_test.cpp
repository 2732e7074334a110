// Cut volumes kept as modelling records and filed per operation: in-process features of a drilling
// whose cut volumes are kernel blocks, the operation's blank a block record of the history, the
// groups and the subtraction built through the host's update, saved and reloaded.
#include "inprocess/Cam_CutVolumeRecords.h"
#include "inprocess/Cam_IPWOperations.h"
#include "inprocess/Cam_OperationGroupParms.h"

#include "../volumes/VolumeTestSupport.h"
#include "cam/Ncgrp.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "kernel/KernelBodies.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/CutVolumeHistory.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/ReferenceParms.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/Expression.h"
#include "part/PartFile.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "volumes/Cam_VolumeFactory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace Vorn
{
namespace
{
using Cam::CutVolumeRecord;
using Cam::HoleThrough;
using Cam::HoleThroughFactory;
using Cam::InProcessFeatureParms;
using Cam::OperationGroupParms;
using Cam::OperationVolumeParms;
namespace IPW = Cam::IPW;

// The volume in cubic millimetres of the block that SetUp builds, 100 x 80 x 20 = 160000. The cut
// tests subtract their tool volumes from it, so the two sets of dimensions must change together.
constexpr double kBlankVolume = 100.0 * 80.0 * 20.0;

// Reads the whole file in binary mode, so that two saved parts can be compared byte for byte with
// no line-end conversion. A file that cannot be opened yields an empty string.
std::string bytesOf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts with a millimetre part holding one named block as stock and three operations,
// of which only DRILLING has that block as its blank. Tests that need a blank on another operation
// must assign it themselves.
class CutVolumeRecords : public VolumeTest::CalculatorSession
{
protected:
  void SetUp() override
  {
    // The switch is turned on before the session is set up, so everything created from here on
    // runs with it on.
    setPreview(true);
    SetUpSession(PART_millimetres);
    // The workpiece subsystem answers the feature object model, as it does once loaded.
    IPW::RegisterServices();
    // The tests place 10 x 10 tools at negative coordinates, for example centred at (-20, 0) and
    // covering x from -25 to -15, and expect their full volume to be removed. They therefore rely
    // on the stock reaching to both sides of the origin in x and y, with its top at z = 20.
    const tag_t blank =
        MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
    // The update builds the block, so the body is asked for only after it has succeeded.
    ASSERT_EQ(MODL_update_part(m_part), 0);
    // This name is how blankRecord() finds the stock again, also in a part loaded from file.
    FREC_set_custom_name(blank, UString("BLANK"));
    m_blank = FREC_ask_body_of_frec(blank);
    // The order counts: DRILLING comes before SLOTTING and CYLINDER, which the tests on the active
    // operation and on moving operations depend on.
    BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                    {{"DRILLING", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}},
                     {"SLOTTING", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}},
                     {"CYLINDER", "Vorn::Cam::CylinderMilling", "", "", "", "", {}}});
    // Only DRILLING gets the stock body here. SLOTTING stays without a blank, which one test uses
    // to show groups without a subtraction.
    ASSERT_TRUE(drilling()->set_tag_vla(3001, {m_blank}));
  }
  void TearDown() override
  {
    // The session goes first and the switch last, so the session is torn down under the setting it
    // ran with and later tests do not inherit the process-wide variable.
    CalculatorSession::TearDown();
    setPreview(false);
  }
  static void setPreview(bool on)
  {
    if (on)
      ::setenv("TELV_CAM_CUT_VOLUME_PREVIEW", "1", 1);
    else
      ::unsetenv("TELV_CAM_CUT_VOLUME_PREVIEW");
    // The reset must follow the change, so that the next query sees the new setting and not one
    // read earlier.
    System::EnvironmentVariable::ResetForTests();
  }

  OPR* drilling() const { return m_cam.Operation("DRILLING"); }

  // An in-process feature of the operation whose cut volume is a 10 x 10 block from the blank's
  // top down by depth, centred at (x, y); volume 100 * depth.
  HoleThrough* feature(OPR* operation, double x, double y, double depth = 10.0)
  {
    HoleThrough* hole =
        Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), operation), {});
    // A depth of zero leaves the feature without a solid body, the case in which no record can be
    // built.
    if (depth > 0.0)
    {
      // The kernel call takes its lengths in kernel units, so position and size are multiplied by
      // this scale. The two direction vectors are unit vectors and stay unscaled.
      const double  m = PART_ask_part_to_kernel_scale(m_part);
      QB_AXIS2_sf_t basis{};
      basis.location.coord[0]      = x * m;
      basis.location.coord[1]      = y * m;
      // The block grows upwards from this base to the top of the stock at z = 20: a depth of 10
      // gives z from 10 to 20, and a depth of 5 gives 15 to 20.
      basis.location.coord[2]      = (20.0 - depth) * m;
      basis.axis.coord[2]          = 1.0;
      basis.ref_direction.coord[0] = 1.0;
      QB_BODY_t block              = NULL_TAG;
      EXPECT_EQ(QB_BODY_create_solid_block(10 * m, 10 * m, depth * m, &basis, &block), 0);
      const tag_t body = Cam::FeatureUtils::CreateZqBody(block, 146, 70, true);
      Kernel::SetBodyPart(body, m_part);
      hole->SetSolidBodies({body});
    }
    return hole;
  }

  // Searches the current m_part by name at each call, so it also works after a reload has replaced
  // the part. The answer is NULL_TAG when there is no such group.
  tag_t group(const char* name) const { return Cam::FindGroupByName(m_part, UString(name)); }

  // The boolean members of a group that are still in force. One already logged for deletion can
  // remain a member until the next update, so it is filtered out and a replaced subtraction is not
  // counted beside its successor.
  std::vector<tag_t> liveSubtractions(tag_t set) const
  {
    std::vector<tag_t> live;
    for (const tag_t member : FSET_GetMembersOfFeatureSet(set))
      if (IsBoolean(member) && !UPDATE_is_entity_logged_to_delete(member))
        live.push_back(member);
    return live;
  }

  // Goes through the record's name and not through m_blank, because that tag belongs to the part
  // built in SetUp and says nothing about a reloaded one.
  double blankVolume() const { return Cam::GetBodyVolume(FREC_ask_body_of_frec(blankRecord())); }
  tag_t  blankRecord() const { return FREC_ask_frec_from_name(m_part, "BLANK"); }

  // Writes the part to the temporary directory under a name made from the argument. The caller
  // removes the file.
  std::string save(const char* name) const
  {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string("cut_volume_records_") + name + ".prt"))
                                 .string();
    PartFile::Save(m_part, path);
    return path;
  }

  // The stock body as built in SetUp, used to assign a blank to an operation. It is not refreshed
  // when a test loads or creates another part.
  tag_t m_blank = NULL_TAG;
};

TEST_F(CutVolumeRecords, ARecordCopiesTheFeaturesCutVolumeLabelsItsFacesAndTheGroupCutsTheBlank)
{
  HoleThrough* hole = feature(drilling(), -20, 0);
  // One call both makes the record for the feature and files it in the operation's groups, which
  // the checks below take in turn.
  IPW::CreateCutVolumeRecord(drilling(), hole);

  FEATURE_RECORD* record = hole->GetCutVolume();
  ASSERT_NE(record, nullptr);
  auto* parms = dynamic_cast<InProcessFeatureParms*>(record->Parms());
  ASSERT_NE(parms, nullptr);
  // The cast converts to the interface's own address, so that both sides compare as the same
  // pointer type.
  EXPECT_EQ(parms->GetFeature(), static_cast<Cam::IFeature*>(hole));
  EXPECT_EQ(parms->GetContext(), drilling());
  EXPECT_TRUE(parms->GetIsBlanked());
  EXPECT_EQ(UString(parms->ask_name_prefix()), UString("Machining Feature"));
  const std::vector<tag_t> bodies = FREC_ask_body_eids(record->Tag());
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(Cam::GetBodyVolume(bodies.front()), 1000.0, 1e-6);
  // Copied cut volumes lie on layer 200, while the tool path volume of a milling operation is
  // expected on 201.
  EXPECT_EQ(ES_ask_entity_layer(bodies.front()), 200);
  // The six faces of the copy are labelled 1 .. 6 on the record.
  std::vector<tag_t> faces;
  parms->GetFaces(faces);
  std::set<int> labels;
  // A face can carry the label of another record, so only labels that name this record are
  // counted.
  for (const tag_t face : faces)
    if (FREF_face_label_s_t label; FREF_ask_face_label_of_face(face, &label))
      if (label.frec == record->Tag())
        labels.insert(label.label);
  EXPECT_EQ(labels, (std::set<int>{1, 2, 3, 4, 5, 6}));
  // A rebuild numbers the faces from 1 again.
  MODL_update_part(m_part, nullptr, true);
  // Both containers are emptied, otherwise labels from the first round could make the second
  // comparison pass.
  faces.clear();
  parms->GetFaces(faces);
  labels.clear();
  for (const tag_t face : faces)
    if (FREF_face_label_s_t label; FREF_ask_face_label_of_face(face, &label))
      if (label.frec == record->Tag())
        labels.insert(label.label);
  EXPECT_EQ(labels, (std::set<int>{1, 2, 3, 4, 5, 6}));

  const tag_t operationGroup = group("DRILLING");
  const tag_t features       = group("DRILLING_Features");
  ASSERT_NE(operationGroup, NULL_TAG);
  ASSERT_NE(features, NULL_TAG);
  EXPECT_EQ(FSET_frec_ask_group_of_member(features), operationGroup);
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(features), std::vector<tag_t>{record->Tag()});
  ASSERT_EQ(liveSubtractions(operationGroup).size(), 1u);
  // The 10 x 10 x 10 block lies wholly inside the stock, so 160000 - 1000 = 159000 remains.
  EXPECT_NEAR(blankVolume(), kBlankVolume - 1000.0, 1e-6);

  // The saved part holds the same records, groups and cut stock.
  const std::string path = save("first");
  // Loading replaces m_part, and the helpers then search the loaded part. Tags taken before this
  // point belong to the old one and are not used again.
  ASSERT_NO_THROW(m_part = PartFile::Load(path));
  Part::Context::SetWorkPart(m_part);
  ASSERT_NE(group("DRILLING_Features"), NULL_TAG);
  EXPECT_NEAR(blankVolume(), kBlankVolume - 1000.0, 1e-6);
  std::filesystem::remove(path);
}

TEST_F(CutVolumeRecords, FilingTwiceMakesOneGroupOfBothAndOneSubtractionOfBothBodies)
{
  HoleThrough* first  = feature(drilling(), -20, 0);
  HoleThrough* second = feature(drilling(), 20, 0, 5.0);
  IPW::CreateCutVolumeRecord(drilling(), first);
  IPW::CreateCutVolumeRecord(drilling(), second);

  const tag_t operationGroup = group("DRILLING");
  const tag_t features       = group("DRILLING_Features");
  // Counts the groups displayed as DRILLING over all records of the part, since a lookup by name
  // would not reveal a second one.
  std::size_t groups         = 0;
  for (const tag_t frec : FREC_ask_frecs_of_part(m_part))
    groups +=
        FSET_frec_is_a_group(frec) && FREC_ask_displayed_legacy_name(frec) == UString("DRILLING");
  EXPECT_EQ(groups, 1u);
  // The expected order is the order of filing, for the group's members as well as for the tools of
  // the subtraction.
  const std::vector<tag_t> members = {first->GetCutVolume()->Tag(), second->GetCutVolume()->Tag()};
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(features), members);
  const std::vector<tag_t> live = liveSubtractions(operationGroup);
  ASSERT_EQ(live.size(), 1u);
  auto* boolean = static_cast<ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(live[0]));
  // The tools are held as body references of the records, not as body tags, so the expected values
  // are converted the same way.
  EXPECT_EQ(boolean->GetIndividualTools(), (std::vector<tag_t>{BREF_ask_bref_of_frec(members[0]),
                                                               BREF_ask_bref_of_frec(members[1])}));
  EXPECT_EQ(FREC_ask_sign(live[0]), 2);
  // With the tools kept, the cut volumes survive the subtraction as bodies of their own.
  EXPECT_TRUE(boolean->GetKeepToolOption());
  // The second block is only 5 deep and removes 10 x 10 x 5 = 500, which leaves 158500.
  EXPECT_NEAR(blankVolume(), kBlankVolume - 1000.0 - 500.0, 1e-6);
  // The feature's own record (made while it computed its cut volume) is filed, not a second one.
  IPW::CreateCutVolumeRecord(drilling(), first);
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(features).size(), 2u);
}

TEST_F(CutVolumeRecords,
       WithoutBlankTheGroupsAreMadeWithoutSubtractionAndANullMemberOnlyFindsTheGroup)
{
  OPR*            slotting = m_cam.Operation("SLOTTING");
  // A null member makes the operation's group but no group for features. Repeating the call
  // answers the same record, so it can serve as a lookup.
  FEATURE_RECORD* made     = OperationGroupParms::Create(slotting, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(group("SLOTTING_Features"), NULL_TAG);
  EXPECT_EQ(OperationGroupParms::Create(slotting, nullptr), made);

  IPW::CreateCutVolumeRecord(slotting, feature(slotting, 0, 0));
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(group("SLOTTING_Features")).size(), 1u);
  EXPECT_TRUE(liveSubtractions(made->Tag()).empty());
  // The block at (0, 0) lies inside the stock, yet nothing is cut because the operation has no
  // blank assigned.
  EXPECT_NEAR(blankVolume(), kBlankVolume, 1e-6);
}

TEST_F(CutVolumeRecords, WithoutBodiesTheRecordIsUndoneToItsMarkAndThePartIsAsBefore)
{
  // Depth 0 gives a feature without bodies, so the record is begun but cannot be built.
  HoleThrough*      hole   = feature(drilling(), 0, 0, 0.0);
  const std::string before = save("before");
  EXPECT_EQ(InProcessFeatureParms::Create(hole, drilling()), nullptr);
  EXPECT_EQ(InProcessFeatureParms::Create(nullptr, drilling()), nullptr);
  const std::string after = save("after");
  // Comparing the saved files catches any trace that the failed attempt leaves in the stored part,
  // not just an extra record.
  EXPECT_EQ(bytesOf(before), bytesOf(after));
  std::filesystem::remove(before);
  std::filesystem::remove(after);
}

TEST_F(CutVolumeRecords, WithPreviewOffNoGroupIsMadeAndAFeaturesVolumeIsNotCopied)
{
  HoleThrough*             hole    = feature(drilling(), -20, 0);
  const std::vector<tag_t> records = FREC_ask_frecs_of_part(m_part);
  // The feature is made while the switch is still on, so the unchanged record list below concerns
  // the two Create calls alone.
  setPreview(false);
  EXPECT_EQ(OperationGroupParms::Create(drilling(), nullptr), nullptr);
  EXPECT_EQ(InProcessFeatureParms::Create(hole, drilling()), nullptr);
  EXPECT_EQ(FREC_ask_frecs_of_part(m_part), records);
}

TEST_F(CutVolumeRecords, TheDepthIsTheOnlyExpressionAndAnUnknownInferModeIsRefused)
{
  HoleThrough* hole = feature(drilling(), -20, 0);
  IPW::CreateCutVolumeRecord(drilling(), hole);
  FEATURE_RECORD* record = hole->GetCutVolume();
  auto*           parms  = dynamic_cast<CutVolumeRecord*>(record->Parms());
  parms->SetDepthExpression(EXP_ask_exp_of_tag(EXP_create_exp(m_part, "cut_depth", 7.5, "mm")));

  std::vector<EXP_expression*> expressions;
  std::vector<UString>         names;
  // Starts at -1 so that the check shows the call has written the count.
  int                          count = -1;
  EXPECT_EQ(parms->AskExpressions(record, &expressions, &names, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(names, std::vector<UString>{UString("Depth")});
  EXPECT_DOUBLE_EQ(parms->GetDepth(), 7.5);

  parms->SetInferMode(static_cast<Cam::InferMode>(3));
  // The lists still hold the entry of the successful call, so this also shows that a refusal
  // empties the outputs and sets the count to 0.
  EXPECT_EQ(parms->AskExpressions(record, &expressions, &names, &count), 670314);
  EXPECT_TRUE(expressions.empty());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(count, 0);
  // The mode is still 3 here: a null output list gives the same error code.
  EXPECT_EQ(parms->AskExpressions(record, nullptr, &names, &count), 670314);
}

TEST_F(CutVolumeRecords, DeletingTheOperationTakesTheRecordsGroupAtTheNextUpdate)
{
  HoleThrough* hole = feature(drilling(), -20, 0);
  IPW::CreateCutVolumeRecord(drilling(), hole);
  const tag_t features = group("DRILLING_Features");
  ASSERT_NE(features, NULL_TAG);
  // Deletion is only logged here. The group disappears when the update runs, after which its tag
  // no longer leads to a record.
  UPDATE_log_object_to_delete(drilling());
  UPDATE_do_update();
  EXPECT_EQ(FREC_ask_frec(features), nullptr);
}

TEST_F(CutVolumeRecords, ALaterDirectEditOfTheSameBodyJoinsTheGroupAndOneOfAnotherBodyDoesNot)
{
  HoleThrough* hole = feature(drilling(), -20, 0);
  IPW::CreateCutVolumeRecord(drilling(), hole);
  const tag_t record   = hole->GetCutVolume()->Tag();
  const tag_t features = group("DRILLING_Features");

  // This edit works on the stock's record, whose body is not the cut volume, so the group must
  // stay as it was.
  MODL_create_feature(m_part, ModlDirectDB::BaseParms::ThisClassId, {1.0}, blankRecord());
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(features), std::vector<tag_t>{record});

  const tag_t edit =
      MODL_create_feature(m_part, ModlDirectDB::BaseParms::ThisClassId, {1.0}, record);
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(features), (std::vector<tag_t>{record, edit}));
  // The edit was created last, after the one on the stock, but has to stand directly behind the
  // record it changes in the part's order.
  const std::vector<tag_t> order = FREC_ask_frecs_of_part(m_part);
  const auto               at    = std::find(order.begin(), order.end(), record);
  ASSERT_NE(at + 1, order.end());
  EXPECT_EQ(*(at + 1), edit);
  EXPECT_TRUE(FSET_ask_hidden_flag(features));
}

TEST_F(CutVolumeRecords, ACloneThatDoesNotBuildIsNoCutVolume)
{
  HoleThrough* hole = feature(drilling(), -20, 0);
  IPW::CreateCutVolumeRecord(drilling(), hole);
  auto*           parms = dynamic_cast<CutVolumeRecord*>(hole->GetCutVolume()->Parms());
  // The clone takes the given operation as its context and builds its body from the same feature.
  FEATURE_RECORD* copy  = parms->Clone(m_cam.Operation("SLOTTING"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(dynamic_cast<CutVolumeRecord*>(copy->Parms())->GetContext(),
            m_cam.Operation("SLOTTING"));
  EXPECT_EQ(FREC_ask_body_eids(copy->Tag()).size(), 1u);

  // Without the feature's bodies the copy builds nothing: none is answered and none stays.
  hole->SetSolidBodies({});
  const std::size_t count = FREC_ask_frecs_of_part(m_part).size();
  // Counting the records before and after shows that the unsuccessful copy is removed from the
  // part and not merely left unanswered.
  EXPECT_EQ(parms->Clone(nullptr), nullptr);
  EXPECT_EQ(FREC_ask_frecs_of_part(m_part).size(), count);
}

TEST_F(CutVolumeRecords, ASubtractionThatFailsIsReportedOnTheOperationGroup)
{
  // The blank's own record filed as a cut volume: the subtraction would take the stock from
  // itself.
  FEATURE_RECORD* operationGroup =
      OperationGroupParms::Create(drilling(), FREC_ask_frec(blankRecord()));
  ASSERT_NE(operationGroup, nullptr);
  // The group is still created and returned although the subtraction fails. No live boolean
  // remains, and the failure shows as a single diagnostic on the group.
  EXPECT_TRUE(liveSubtractions(operationGroup->Tag()).empty());
  const std::vector<FREC_diagnostic_t> diagnostics = FREC_ask_diagnostics(operationGroup->Tag());
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0].text.str().find("uncut"), std::string::npos);
}

TEST_F(CutVolumeRecords, OperationsAreListedDepthFirstThroughNestedTaskGroups)
{
  ::Vorn::Test::CamSetupSpec spec;
  spec.groups     = {{"PROGRAM", "NCTASK", "", {}}, {"INNER", "NCTASK", "PROGRAM", {}}};
  spec.operations = {{"A", "Vorn::Cam::HoleDrilling", "PROGRAM", "", "", "", {}},
                     {"B", "Vorn::Cam::HoleDrilling", "INNER", "", "", "", {}},
                     {"C", "Vorn::Cam::HoleDrilling", "PROGRAM", "", "", "", {}}};
  // This test needs a different operation tree, so it discards the fixture's session and points
  // m_part at a fresh part.
  OM::ResetSessionForTesting();
  m_part = PART_create_part("nested", PART_millimetres);
  Part::Context::SetWorkPart(m_part);
  ::Vorn::Test::CamContext cam = ::Vorn::Test::BuildCamContext(spec, m_part);
  // The inner group was filed first: PROGRAM holds INNER, A and C, INNER holds B.
  std::vector<OM::Object*> operations;
  IPW::GetOperations(cam.setup, operations);
  std::vector<std::string> names;
  for (OM::Object* o : operations)
    names.push_back(static_cast<OPR*>(o)->GetUserObjectName().str());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "C"}));
  // The previous operation follows the same depth-first order across group borders: B, nested in
  // INNER, comes before A. B is the first, so it has none.
  EXPECT_EQ(IPW::FindPreviousOperation(cam.Operation("A")), cam.Operation("B"));
  EXPECT_EQ(IPW::FindPreviousOperation(cam.Operation("B")), nullptr);
}

TEST_F(CutVolumeRecords, TheActiveOperationFallsBackToTheClosestEarlierOperationWithARecord)
{
  // Only DRILLING gets a record, so activating CYLINDER has to step back over SLOTTING, which has
  // none, to reach it.
  IPW::CreateCutVolumeRecord(drilling(), feature(drilling(), -20, 0));
  const tag_t drillingRecord = IPW::FindOperationRecord(drilling())->Tag();

  // Neither the cylinder milling nor the slotting before it has a record.
  IPW::SetActiveOperation(m_cam.Operation("CYLINDER"));
  EXPECT_EQ(FREC_ask_current_feature(m_part), drillingRecord);
  IPW::SetActiveOperation(nullptr);
  // With no active operation, the last record of the part becomes the current one.
  EXPECT_EQ(FREC_ask_current_feature(m_part), FREC_ask_frecs_of_part(m_part).back());
}

TEST_F(CutVolumeRecords, MovingAnOperationPutsItsGroupsBehindTheOthersUnlessItHasTwoRecords)
{
  OPR* slotting = m_cam.Operation("SLOTTING");
  // SLOTTING gets the same stock as DRILLING, so both operations cut one body.
  ASSERT_TRUE(slotting->set_tag_vla(3001, {m_blank}));
  IPW::CreateCutVolumeRecord(slotting, feature(slotting, 20, 0));
  IPW::CreateCutVolumeRecord(drilling(), feature(drilling(), -20, 0));
  // SLOTTING was filed first and therefore sorts first; a negative result means that the first
  // argument comes earlier. The move has to reverse this.
  ASSERT_LT(FREC_sort_frecs(group("SLOTTING"), group("DRILLING")), 0);

  IPW::MoveOperation(slotting, drilling());
  EXPECT_GT(FREC_sort_frecs(group("SLOTTING"), group("DRILLING")), 0);
  // The member records must move along with their group, not just the group itself.
  for (const tag_t member : FSET_GetMembersOfFeatureSet(group("SLOTTING_Features")))
    EXPECT_GT(FREC_sort_frecs(member, group("DRILLING")), 0);
  // The two 1000 blocks lie apart at x = 20 and x = -20, so the remaining 158000 does not depend
  // on the order of the cuts.
  EXPECT_NEAR(blankVolume(), kBlankVolume - 2000.0, 1e-6);

  // A second record of the drilling: moving it does nothing.
  IPW::CreateCutVolumeRecord(drilling(), feature(drilling(), 0, 25));
  // The order is taken after the second record is filed, so the comparison covers the move alone.
  const std::vector<tag_t> order = FREC_ask_frecs_of_part(m_part);
  IPW::MoveOperation(drilling(), slotting);
  EXPECT_EQ(FREC_ask_frecs_of_part(m_part), order);
}

TEST_F(CutVolumeRecords, ACylinderMillingCopiesItsInProcessCutVolumesAsItsToolPathVolume)
{
  OPR* milling = m_cam.Operation("CYLINDER");
  // The returned features are not needed: the update collects the cut volumes from the operation
  // itself.
  feature(milling, -20, 0);
  feature(milling, 20, 0, 5.0);
  IPW::UpdateOperationVolume(milling, std::nullopt);
  FEATURE_RECORD* record = milling->GetToolPathVolume();
  ASSERT_NE(record, nullptr);
  ASSERT_NE(OperationVolumeParms::GetThis(record), nullptr);
  double total = 0.0;
  for (const tag_t body : FREC_ask_body_eids(record->Tag()))
  {
    total += Cam::GetBodyVolume(body);
    EXPECT_EQ(ES_ask_entity_layer(body), 201);
  }
  // Both blocks are copied into one record: 10 x 10 x 10 plus 10 x 10 x 5 makes 1500.
  EXPECT_NEAR(total, 1500.0, 1e-6);
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(group("CYLINDER_Features")),
            std::vector<tag_t>{record->Tag()});

  // New bodies replace the old ones; a null entry is kept and skipped.
  OperationVolumeParms* parms = OperationVolumeParms::GetThis(record);
  const tag_t           kept  = parms->GetSolidBody(0);
  // The body to keep moves from index 0 to index 1 behind a null entry. It must survive the update
  // that drops the replaced bodies, because the new list still names it.
  parms->SetSolidBodies({0u, static_cast<unsigned>(kept)});
  EXPECT_EQ(parms->GetNumberSolidBodies(), 2);
  EXPECT_EQ(parms->GetSolidBody(0), NULL_TAG);
  UPDATE_do_update();
  EXPECT_EQ(parms->GetSolidBody(1), kept);
  MODL_update_part(m_part, nullptr, true);
  // The null entry counts as a solid body of the parameters but builds nothing, so two entries
  // give one body.
  EXPECT_EQ(FREC_ask_body_eids(record->Tag()).size(), 1u);
  // Valid indices run from 0 to 1 here, and an index equal to the count throws.
  EXPECT_THROW(parms->GetSolidBody(2), Error::Exception);
}
} // namespace
} // namespace Vorn
