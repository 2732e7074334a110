// What the record shows: preview bodies from the cut-volume calculators (real kernel cylinders),
// the in-process bodies, the PMI of its faces only, highlighting and the temporary display, read
// back from the display recorder.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Display.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Pmi.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"
#include "sys/Memory.h"
#include "volumes/Cam_BodyVolume.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>

using namespace Vorn;

namespace
{
// A kind whose faces are only the faces among its links, as the real kinds answer: its edges are
// then not among its faces.
class FacesOnlyRecord : public Cam::Schema::Generated<FacesOnlyRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(FacesOnlyRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatDisplayTest::FacesOnlyRecord";
  inline static int            ThisClassId = 0;

  static FacesOnlyRecord* Create(tag_t owner, const std::vector<tag_t>& entities, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<FacesOnlyRecord>();
    record->init_object(owner, UString("POCKET"), entities, body);
    return record;
  }
  void ask_list_of_faces(int* count, tag_t** faces) override
  {
    std::vector<tag_t> geometry;
    GetFaces(geometry);
    std::vector<tag_t> own;
    for (tag_t entity : geometry)
      if (VK_face_ask_type(entity) != VK_face_type_none)
        own.push_back(entity);
    *count = static_cast<int>(own.size());
    *faces = nullptr;
    if (own.empty())
      return;
    *faces = static_cast<tag_t*>(SM_alloc(own.size() * sizeof(tag_t)));
    std::copy(own.begin(), own.end(), *faces);
  }
  using NCFEAT::CollectPMI;

protected:
  FacesOnlyRecord() = default;
};

const Cam::Schema::SchemaRegistration& RegisterDisplaySchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatDisplayTest", 1,
      {Cam::Schema::Describe<FacesOnlyRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

// Cylinders of the calculators, mm: radius and height, and how many each run makes.
constexpr double kR = 4.0, kH = 10.0;
const double     kCylinderVolume = std::numbers::pi * kR * kR * kH;

class NcfeatDisplayTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterDisplaySchema();
    Display::Recorder::Get().Clear();
    MACH__checking_level = 1;
    m_block = Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
    Vorn::Test::Check(Kernel::SetBodyPart(m_block, m_part), "body ownership");
    VK_body_ask_faces_sm(m_block, m_faces);
    VK_face_ask_edges_sm(m_faces.front(), m_edges);

    Cam::VolumeCalculatorEntries::Entries entries;
    const auto                            cylinders = [](int count)
    { return std::make_unique<FeatureTest::CylinderCalculator>(kR, kH, count); };
    entries.machinedTooMuch = [=](Cam::IFeature*) { return cylinders(2); };
    entries.notYetMachined  = [=](Cam::IFeature*) { return cylinders(1); };
    entries.alreadyMachined = [=](Cam::IFeature*, bool) { return cylinders(2); };
    entries.featureVolume   = [=](const Cam::IFeature*)
    { return cylinders(1)->CreateFeatureBodies(); };
    Cam::VolumeCalculatorEntries::Register(entries);

    m_record = NcfeatTest::TestRecord::Create(m_part, {m_faces[0], m_faces[1]}, m_block);
    m_record->SetUserObjectName(UString("HOLE_A"));
  }
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    unsetenv("TELV_CAM_SHOW_NCFEAT_VOLUMES");
    System::EnvironmentVariable::ResetForTests();
    Session::TearDown();
  }
  static UString nameOf(tag_t body) { return Solid::ObjectOf(body)->GetUserObjectName(); }
  static std::vector<tag_t> bodiesOf(const NCFEAT* record, const OM::AttributeId& list)
  {
    std::vector<tag_t> bodies;
    for (int i = 0; i < Cam::Schema::GetArrayCount(record, list); ++i)
      if (const OM::Object* body = Cam::Schema::GetReferenceElement(record, list, i))
        bodies.push_back(body->Tag());
    return bodies;
  }
  static bool kernelAlive(tag_t body)
  {
    logical alive = false;
    QB_ENTITY_is(body, &alive);
    return alive && TAG_ask_pointer_of_tag(body) != nullptr;
  }

  tag_t                   m_block = NULL_TAG;
  std::vector<tag_t>      m_faces, m_edges;
  NcfeatTest::TestRecord* m_record = nullptr;
};

// Each kind of preview body: its name pattern, its palette colour and its volume; a second call
// numbers on; RemoveTemporaryBodies deletes them all, with the feature's own display volume, and
// the numbering starts again.
TEST_F(NcfeatDisplayTest, PreviewBodiesAreNumberedAndResetByRemoveTemporaryBodies)
{
  const std::vector<tag_t> tooMuch = m_record->GetMachinedTooMuchBodies();
  const std::vector<tag_t> more    = m_record->GetMachinedTooMuchBodies();
  const std::vector<tag_t> notYet  = m_record->GetNotYetMachinedBodies();
  ASSERT_EQ(tooMuch.size(), 2u);
  ASSERT_EQ(more.size(), 2u);
  ASSERT_EQ(notYet.size(), 1u);
  EXPECT_EQ(m_record->GetNumberMachinedTooMuchBodies(), 4);
  EXPECT_EQ(nameOf(tooMuch[0]), UString("HOLE_A_machined_too_much1"));
  EXPECT_EQ(nameOf(more[1]), UString("HOLE_A_machined_too_much4"));
  EXPECT_EQ(nameOf(notYet[0]), UString("HOLE_A_not_yet_machined1"));
  EXPECT_EQ(ES_ask_color(more[0]), COLOR_ask_closest_color_in_displayed_part(148));
  EXPECT_EQ(ES_ask_color(notYet[0]), COLOR_ask_closest_color_in_displayed_part(95));
  EXPECT_EQ(ES_ask_translucency(notYet[0]), 30);
  EXPECT_NEAR(Cam::GetBodyVolume(tooMuch[0]), kCylinderVolume, 1e-6 * kCylinderVolume);

  // The display volume comes from the volume factory when the feature has no solid bodies yet.
  std::vector<tag_t> volumes;
  m_record->CalculateVolumes(volumes);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(ES_ask_color(volumes[0]), COLOR_ask_closest_color_in_displayed_part(77));
  std::vector<tag_t> again;
  m_record->CalculateVolumes(again);
  EXPECT_EQ(again, volumes) << "existing solid bodies are answered as they are";

  m_record->RemoveTemporaryBodies();
  EXPECT_EQ(m_record->GetNumberMachinedTooMuchBodies(), 0);
  EXPECT_EQ(m_record->GetNumberNotYetMachinedBodies(), 0);
  EXPECT_EQ(m_record->GetNumberSolidBodies(), 0);
  for (tag_t body : {tooMuch[0], more[1], notYet[0], volumes[0]})
    EXPECT_FALSE(kernelAlive(body)) << "deleted by the host's update";
  const std::vector<tag_t> fresh = m_record->GetMachinedTooMuchBodies();
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(nameOf(fresh[0]), UString("HOLE_A_machined_too_much1"));
}

// Saving the part keeps what the record stores and drops the previews it lists for the session:
// the display volume comes back in the record's solid bodies with its name; the machined-too-much
// and not-yet-machined lists come back empty and leave no body behind in the part, and new
// previews number from 1 again.
TEST_F(NcfeatDisplayTest, SaveAndReloadKeepsTheDisplayVolumeAndDropsThePreviews)
{
  ASSERT_EQ(m_record->GetMachinedTooMuchBodies().size(), 2u);
  const std::vector<tag_t> notYet = m_record->GetNotYetMachinedBodies();
  ASSERT_EQ(notYet.size(), 1u);
  EXPECT_EQ(bodiesOf(m_record, NCFEAT::m_notYetMachinedBodiesAttId), notYet);
  std::vector<tag_t> volumes;
  m_record->CalculateVolumes(volumes);
  ASSERT_EQ(volumes.size(), 1u);
  const UString     volumeName = nameOf(volumes[0]);
  const std::string path       = ::testing::TempDir() + "ncfeat_display_previews.prt";
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();

  const tag_t              part    = PartFile::Load(path);
  const std::vector<tag_t> records = PART_cycle_objects(part, NcfeatTest::TestRecord::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<NCFEAT>(records[0]);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetNumberSolidBodies(), 1);
  const tag_t volume = loaded->GetSolidBody(0);
  EXPECT_EQ(nameOf(volume), volumeName);
  EXPECT_NEAR(Cam::GetBodyVolume(volume), kCylinderVolume, 1e-6 * kCylinderVolume);
  EXPECT_EQ(loaded->GetNumberMachinedTooMuchBodies(), 0);
  EXPECT_EQ(loaded->GetNumberNotYetMachinedBodies(), 0);
  for (tag_t body : Kernel::AskPartBodies(part))
  {
    const std::string name = nameOf(body).str();
    EXPECT_EQ(name.find("machined_too_much"), std::string::npos) << name;
    EXPECT_EQ(name.find("not_yet_machined"), std::string::npos) << name;
  }
  const std::vector<tag_t> fresh = loaded->GetNotYetMachinedBodies();
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(nameOf(fresh[0]), UString("HOLE_A_not_yet_machined1"));
}

// No calculator registered: no previews and no volume.
TEST_F(NcfeatDisplayTest, NoCalculatorGivesNoBodies)
{
  Cam::VolumeCalculatorEntries::Reset();
  EXPECT_TRUE(m_record->GetMachinedTooMuchBodies().empty());
  EXPECT_TRUE(m_record->CalculateIpwFeatureZqBodies(true).empty());
  std::vector<tag_t> volumes;
  m_record->CalculateVolumes(volumes);
  EXPECT_TRUE(volumes.empty());
  EXPECT_EQ(m_record->GetNumberMachinedTooMuchBodies(), 0);
}

// In-process bodies: computed without being stored, stored with their volume, and an empty list
// deletes them and puts the in-process features out of date; an empty list on none does nothing.
TEST_F(NcfeatDisplayTest, InProcessBodiesStoredAndEmptied)
{
  auto*                  op = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  Cam::InProcessFeature* inProcess = Cam::InProcessFeatureFactory::Create(m_record, op);
  inProcess->SetGeometryStatus(Cam::FTR_GEOMETRY_GENERATED);

  m_record->SetIpwFeatureZqBodies({});
  EXPECT_EQ(inProcess->GetGeometryStatus(), Cam::FTR_GEOMETRY_GENERATED) << "nothing to empty";

  const std::vector<tag_t> bodies = m_record->CalculateIpwFeatureZqBodies(true);
  ASSERT_EQ(bodies.size(), 2u);
  const UString part = Part::GetPartOfObject(m_record->Tag())->GetUserObjectName();
  EXPECT_EQ(nameOf(bodies[1]),
            UString::Format("HOLE_A_already_machined_in_%s_volume_2", part.utf8()));
  EXPECT_TRUE(m_record->GetIpwFeatureZqBodies().empty()) << "not stored by the calculation";

  m_record->SetIpwFeatureZqBodies({bodies[0], NULL_TAG, bodies[1]});
  EXPECT_EQ(m_record->GetIpwFeatureZqBodies(), bodies);
  EXPECT_NEAR(m_record->GetIpwDeltaSize(), 2 * kCylinderVolume, 1e-6 * kCylinderVolume);
  EXPECT_EQ(inProcess->GetGeometryStatus(), Cam::FTR_GEOMETRY_NOT_GENERATED);

  // RemoveTemporaryBodies keeps them but blanks them.
  Display::Recorder::Get().previewBlankCalls.clear();
  m_record->RemoveTemporaryBodies();
  ASSERT_FALSE(Display::Recorder::Get().previewBlankCalls.empty());
  EXPECT_TRUE(Display::Recorder::Get().previewBlankCalls.back().blank);
  EXPECT_EQ(Display::Recorder::Get().previewBlankCalls.back().bodies, bodies);

  inProcess->SetGeometryStatus(Cam::FTR_GEOMETRY_GENERATED);
  m_record->SetIpwFeatureZqBodies({});
  UPDATE_do_update();
  EXPECT_TRUE(m_record->GetIpwFeatureZqBodies().empty());
  EXPECT_FALSE(kernelAlive(bodies[0]));
  EXPECT_EQ(inProcess->GetGeometryStatus(), Cam::FTR_GEOMETRY_NOT_GENERATED);
}

// PMI attached only to an edge of the feature is not among the faces' PMI.
TEST_F(NcfeatDisplayTest, FacesOnlyPmiIgnoresEdgeOnlyPmi)
{
  const tag_t onFace = PMI_create_smart_model(NULL_TAG, false);
  PMI_create_group(NULL_TAG, {m_faces.front()}, {PMI_create_pmi_object(onFace)});
  const tag_t onEdge = PMI_create_smart_model(NULL_TAG, false);
  PMI_create_group(NULL_TAG, {m_edges.front()}, {PMI_create_pmi_object(onEdge)});
  FacesOnlyRecord* record =
      FacesOnlyRecord::Create(m_part, {m_faces.front(), m_edges.front()}, m_block);
  const auto object = [](tag_t t) { return OM::TagToTypedPointer<OM::Object>(t); };
  EXPECT_EQ(record->CollectPMI(true), std::set<OM::Object*>({object(onFace)}));
  EXPECT_EQ(record->CollectPMI(false), std::set<OM::Object*>({object(onFace), object(onEdge)}));
  EXPECT_EQ(record->CollectPmiDisplayInstances(true).size(),
            OM::TagToTypedPointer<SMRT_MODEL>(onFace)->AskDisplayInstances().size());
}

// Highlighting: faces in context for a visible body; a body hidden in the work view is drawn in
// the customer-default feature colour under a temporary label instead, which unhighlighting
// deletes; a record that is not valid shows nothing.
TEST_F(NcfeatDisplayTest, HighlightVisibleHiddenAndNotValid)
{
  Display::Recorder& recorder = Display::Recorder::Get();
  m_record->highlight(Display::HighlightContext(true));
  EXPECT_EQ(recorder.contextStarts, 1);
  EXPECT_TRUE(recorder.IsHighlighted(m_faces[0]));
  EXPECT_TRUE(recorder.IsHighlighted(m_faces[1]));
  EXPECT_EQ(m_record->GetTemporaryDisplayLabel(), 0);

  m_record->highlight(Display::HighlightContext(false));
  EXPECT_FALSE(recorder.IsHighlighted(m_faces[0]));

  CCD_set_ftr_geometry_color(77);
  ASSERT_EQ(ES_set_hidden_in_view(m_block, VIEW_ask_work_view_sequence(), true), 0);
  m_record->highlight(Display::HighlightContext(true));
  EXPECT_FALSE(recorder.IsHighlighted(m_faces[0]));
  const int label = m_record->GetTemporaryDisplayLabel();
  ASSERT_NE(label, 0);
  const Display::TempLabel* shown = recorder.FindLabel(label);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->items.size(), 2u);
  EXPECT_EQ(shown->items[0].entity, m_faces[0]);
  EXPECT_EQ(shown->items[0].colour, 77);
  EXPECT_EQ(shown->items[0].mode, 2);

  // Highlighted again, the first display goes: else nothing could remove it.
  m_record->highlight(Display::HighlightContext(true));
  ASSERT_NE(m_record->GetTemporaryDisplayLabel(), label);
  EXPECT_TRUE(recorder.FindLabel(label)->deleted);

  m_record->highlight(Display::HighlightContext(false));
  EXPECT_EQ(m_record->GetTemporaryDisplayLabel(), 0);
  for (const Display::TempLabel& shownLabel : recorder.labels)
  {
    if (shownLabel.id != 0 && !shownLabel.items.empty())
    {
      EXPECT_TRUE(shownLabel.deleted) << "label " << shownLabel.id << " still shown";
    }
  }

  recorder.Clear();
  m_record->SetStatusImpl(NCFEAT::kNotValid);
  m_record->highlight(Display::HighlightContext(true));
  EXPECT_EQ(recorder.contextStarts, 0);
  EXPECT_TRUE(recorder.highlights.empty());
}

// With TELV_CAM_SHOW_NCFEAT_VOLUMES the preview bodies go before the feature is highlighted.
TEST_F(NcfeatDisplayTest, ShowVolumesSwitchRemovesPreviewsOnHighlight)
{
  for (const bool enabled : {false, true})
  {
    SCOPED_TRACE(enabled);
    setenv("TELV_CAM_SHOW_NCFEAT_VOLUMES", enabled ? "1" : "0", 1);
    System::EnvironmentVariable::ResetForTests();
    const std::vector<tag_t> previews = m_record->GetNotYetMachinedBodies();
    ASSERT_EQ(previews.size(), 1u);
    m_record->highlight(Display::HighlightContext(true));
    EXPECT_EQ(m_record->GetNumberNotYetMachinedBodies() == 0, enabled);
    EXPECT_EQ(kernelAlive(previews[0]), !enabled);
    EXPECT_TRUE(Display::Recorder::Get().IsHighlighted(m_faces[0]));
    m_record->RemoveTemporaryBodies();
  }
}

TEST_F(NcfeatDisplayTest, IsBlanked)
{
  EXPECT_FALSE(NcfeatTest::TestRecord::Create(m_part, {}, NULL_TAG)->is_blanked());
  EXPECT_FALSE(m_record->is_blanked());
  ES_set_blank_status(m_faces[0], true);
  EXPECT_FALSE(m_record->is_blanked()) << "one face of two";
  ES_set_blank_status(m_faces[1], true);
  EXPECT_TRUE(m_record->is_blanked());
  ES_set_blank_status(m_faces[0], false);
  ES_set_blank_status(m_block, true);
  EXPECT_TRUE(m_record->is_blanked()) << "the body decides first";
}
} // namespace
