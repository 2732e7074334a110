// Sub-features as the engine exchangers and splitting features make them: identity frame, depth,
// duplicates in the work part, the parent found through the reverse references, and the display
// volume drawn with the type's calculator (a double that builds real kernel cylinders).
#include "foundation/Cam_SubFeature.h"

#include "FeatureTestSupport.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/PartFile.h"
#include "support/KernelFixtures.h"
#include "volumes/Cam_BodyVolume.h"

#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
class SubFeatureTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    FeatureTestBase::SetUp();
    VolumeCalculatorEntries::Entries entries;
    entries.parametricFeatureBase = [this](IFeature* feature, const UString& type)
    {
      asked.push_back(type);
      const int count = type == UString("STEP") ? 1 : type == UString("TWIN") ? 2 : 0;
      if (count == 0)
        return VolumeCalculatorEntries::Calculator();
      auto calculator = std::make_unique<FeatureTest::CylinderCalculator>(5.0, 20.0, count);
      calculator->SetFeature(feature);
      return VolumeCalculatorEntries::Calculator(std::move(calculator));
    };
    VolumeCalculatorEntries::Register(entries);
  }
  void TearDown() override
  {
    VolumeCalculatorEntries::Reset();
    FeatureTestBase::TearDown();
  }
  std::vector<UString> asked;
};
} // namespace

TEST_F(SubFeatureTest, ANewSubFeatureHasTheIdentityFrameNoBodiesAndDepthZero)
{
  SubFeature* s = SubFeatureFactory::CreateFeature(part(), "STEP");
  EXPECT_EQ(s->GetType(), UString("STEP"));
  EXPECT_EQ(s->ask_entity_subtype(), 210);
  Math::Point3  p;
  Math::Vector3 z;
  ASSERT_TRUE(s->GetPosition(p) && s->GetAxisZ(z));
  EXPECT_TRUE(p.Equals(Math::Point3(0, 0, 0), 1e-12));
  EXPECT_TRUE(z.Equals(Math::Vector3(0, 0, 1), 1e-12));
  EXPECT_EQ(s->GetNumberSolidBodies(), 0);
  EXPECT_DOUBLE_EQ(s->GetFeatureDepth(), 0.0);
  s->AddAttributeDoubleValue("Depth", false, 12.5);
  EXPECT_DOUBLE_EQ(s->GetFeatureDepth(), 12.5);
  EXPECT_TRUE(s->HasAlternativeDirection());
  SubFeature* plain = SubFeatureFactory::CreateFeature(part());
  EXPECT_NE(plain->GetCoordinateSystem(), nullptr);
}

TEST_F(SubFeatureTest, ADuplicateIsMadeInTheWorkPart)
{
  const tag_t other = PART_create_part("other", PART_millimetres);
  SubFeature* s =
      SubFeatureFactory::CreateFeature(OM::TagToTypedPointer<OM::TaggedObject>(other), "STEP");
  CSO* dup = s->create_dup("x");
  ASSERT_NE(dup, nullptr);
  auto* copy = dynamic_cast<SubFeature*>(dup);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetType(), UString("STEP"));
  EXPECT_EQ(PART_ask_part_of_object(copy->Tag()), m_part);
  EXPECT_EQ(PART_ask_part_of_object(s->Tag()), other);
}

TEST_F(SubFeatureTest, TheParentIsFoundThroughTheReverseReferences)
{
  SubFeature* s = SubFeatureFactory::CreateFeature(part(), "STEP");
  EXPECT_EQ(s->GetParentFeature(), nullptr);
  EXPECT_TRUE(reported("vecObjects.size() == 1"));
  Feature*               parent = FeatureFactory::CreateFeature(part());
  std::vector<IFeature*> subs{s};
  parent->SetSubFeatures(subs);
  EXPECT_EQ(s->GetParentFeature(), static_cast<IFeature*>(parent));
}

TEST_F(SubFeatureTest, CutVolumeBodiesKeepTheBlankStateAndMeasureInPartUnits)
{
  Display::Recorder& recorder = Display::Recorder::Get();
  SubFeature*        s        = SubFeatureFactory::CreateFeature(part(), "STEP");
  s->SetName("SEG_1");
  ASSERT_TRUE(s->CreateCutVolume());
  ASSERT_EQ(asked, std::vector<UString>{UString("STEP")});
  ASSERT_EQ(s->GetNumberSolidBodies(), 1);
  const tag_t first = s->GetSolidBody(0);
  EXPECT_TRUE(ES_is_blanked(first)); // a feature without bodies shows new ones blanked
  EXPECT_EQ(ES_ask_entity_layer(first), 257);
  EXPECT_EQ(ES_ask_translucency(first), 90);
  const double expected = std::numbers::pi * 5.0 * 5.0 * 20.0; // mm^3
  EXPECT_NEAR(s->GetVolumetricSize(), expected, expected * 1e-6);
  EXPECT_NEAR(GetBodyVolume(first), expected, expected * 1e-6);
  EXPECT_EQ(Feature::IsCutVolumeOfFeature(first), static_cast<IFeature*>(s));

  // Shown bodies stay shown when the volume is made again; the old body goes.
  FeatureUtils::BlankZqBodies({first}, false);
  recorder.previewBlankCalls.clear();
  ASSERT_TRUE(s->CreateCutVolume());
  ASSERT_EQ(s->GetNumberSolidBodies(), 1);
  const tag_t second = s->GetSolidBody(0);
  EXPECT_NE(second, first);
  ASSERT_FALSE(recorder.previewBlankCalls.empty());
  EXPECT_FALSE(recorder.previewBlankCalls.back().blank);
  EXPECT_EQ(recorder.previewBlankCalls.back().bodies, std::vector<tag_t>{second});
  EXPECT_NEAR(s->GetVolumetricSize(), expected, expected * 1e-6);

  // Highlighting shows the bodies, removing it blanks them.
  s->highlight(Display::HighlightContext(false));
  EXPECT_TRUE(recorder.previewBlankCalls.back().blank);
  s->highlight(Display::HighlightContext(true));
  EXPECT_FALSE(recorder.previewBlankCalls.back().blank);

  // An unknown type gives no calculator and leaves the feature without bodies.
  SubFeature*       other = SubFeatureFactory::CreateFeature(part(), "OTHER");
  const std::size_t calls = recorder.previewBlankCalls.size();
  EXPECT_TRUE(other->CreateCutVolume());
  EXPECT_EQ(other->GetNumberSolidBodies(), 0);
  EXPECT_DOUBLE_EQ(other->GetVolumetricSize(), 0.0);
  other->highlight(Display::HighlightContext(true)); // no bodies: nothing happens
  EXPECT_EQ(recorder.previewBlankCalls.size(), calls);
}

// The cut-volume bodies are named after the feature and their place; a reload finds the same
// bodies with their names and the linked face at the same place of the reloaded block.
TEST_F(SubFeatureTest, CutVolumeBodiesAndLinkedFacesComeBackNamedAfterAReload)
{
  const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  ASSERT_EQ(Kernel::SetBodyPart(block, m_part), 0);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  ASSERT_GE(faces.size(), 4u);
  SubFeature* s = SubFeatureFactory::CreateFeature(part(), "TWIN");
  s->SetName("SEG_7");
  ASSERT_TRUE(s->InsertEntity(faces[3]));
  ASSERT_TRUE(s->CreateCutVolume());
  ASSERT_EQ(s->GetNumberSolidBodies(), 2);
  auto names = [](const SubFeature* f)
  {
    std::vector<std::string> out;
    for (tag_t body : f->GetSolidBodiesRange())
      out.push_back(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(body)).str());
    return out;
  };
  const std::vector<std::string> expected{"SEG_7_solid1", "SEG_7_solid2"};
  EXPECT_EQ(names(s), expected);

  const std::string path = file("named-bodies.prt");
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t reloaded = PartFile::Load(path);
  SubFeature* back     = nullptr;
  for (tag_t t : PART_cycle_objects(reloaded))
    if (auto* f = dynamic_cast<SubFeature*>(TAG_ask_pointer_of_tag(t)))
      back = f;
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetNumberSolidBodies(), 2);
  EXPECT_EQ(names(back), expected);
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(reloaded);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(back->GetSolidBodiesRange(), (std::vector<tag_t>{bodies[1], bodies[2]}));
  const double volume = std::numbers::pi * 5.0 * 5.0 * 20.0; // mm^3 each
  EXPECT_NEAR(back->GetVolumetricSize(), 2 * volume, volume * 1e-6);
  std::vector<tag_t> loadedFaces, linked;
  VK_body_ask_faces_sm(bodies[0], loadedFaces);
  back->GetFaces(linked);
  EXPECT_EQ(linked, std::vector<tag_t>{loadedFaces.at(3)});
  EXPECT_NE(linked.front(), faces[3]);
}

// A body the kernel has deleted counts for nothing, not as a negative volume: the feature still
// lists it until the update, and the other body's volume stands alone.
TEST_F(SubFeatureTest, ADeletedCutVolumeBodyAddsNoVolume)
{
  SubFeature* s = SubFeatureFactory::CreateFeature(part(), "TWIN");
  s->SetName("SEG_2");
  ASSERT_TRUE(s->CreateCutVolume());
  ASSERT_EQ(s->GetNumberSolidBodies(), 2);
  const double one  = std::numbers::pi * 5.0 * 5.0 * 20.0; // mm^3
  const tag_t  gone = s->GetSolidBody(0);
  ASSERT_EQ(QB_ENTITY_delete(1, &gone), 0);
  ASSERT_EQ(s->GetSolidBody(0), gone); // still listed until the update
  EXPECT_LT(GetBodyVolume(gone), 0.0);
  EXPECT_NEAR(s->GetVolumetricSize(), one, one * 1e-6);
  UPDATE_do_update();
  EXPECT_NEAR(s->GetVolumetricSize(), one, one * 1e-6);
}

// A parent of the same type that holds a feature as its sub-feature is no instance of it; only a
// feature made from it as prototype is.
TEST_F(SubFeatureTest, AParentHoldingTheSubFeatureIsNoInstanceOfIt)
{
  SubFeature*            prototype = SubFeatureFactory::CreateFeature(part(), "STEP");
  SubFeature*            parent    = SubFeatureFactory::CreateFeature(part(), "STEP");
  SubFeature*            instance  = SubFeatureFactory::CreateFeature(part(), "STEP");
  std::vector<IFeature*> subs{prototype};
  parent->SetSubFeatures(subs);
  std::vector<IFeature*> instances;
  prototype->GetInstances(instances);
  EXPECT_TRUE(instances.empty());
  instance->SetPrototypeFeature(prototype);
  prototype->GetInstances(instances);
  EXPECT_EQ(instances, std::vector<IFeature*>{instance});
}
