/*
 * Builds annotations in a part and walks them from a model entity to what is displayed. A group
 * ties entities to PMI objects, each PMI object stands for one smart model, and display instances
 * hang on PMI objects. The tests build this chain from the smart model outwards, since each create
 * call takes the tag made before it, and then query it in both directions and again after a save
 * and load.
 */
#include "part/Pmi.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Vorn;

namespace
{
class PmiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    m_part = PART_create_part("housing", PART_millimetres);
    // The face and the edge are plain test items: groups refer to them by tag only, so no kernel
    // geometry is needed. They are created after the part so that they join it.
    m_face = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
    m_edge = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  tag_t m_part = NULL_TAG, m_face = NULL_TAG, m_edge = NULL_TAG;
};
} // namespace

// A GD&T feature on a face with one sub-feature, and a note on an edge: what the CAM side walks
// from an entity to the display instances of its annotations.
TEST_F(PmiTest, EntityToGroupsToSmartModelsToDisplayInstances)
{
  // The flag decides whether the model counts as a feature; the sub-feature and the note are made
  // with false.
  const tag_t gdt  = PMI_create_smart_model(m_part, true);
  const tag_t sub  = PMI_create_smart_model(m_part, false);
  const tag_t note = PMI_create_smart_model(m_part, false);
  PMI_add_subfeature(gdt, sub);
  const tag_t gdtObj  = PMI_create_pmi_object(gdt);
  const tag_t noteObj = PMI_create_pmi_object(note);
  const tag_t shown   = PMI_create_display_instance(gdtObj, 42);
  const tag_t other   = PMI_create_display_instance(noteObj, 7);
  Attr::SetUserAttribute(shown, "UFI", "H-17");
  const tag_t faceGroup = PMI_create_group(m_part, {m_face}, {gdtObj});
  const tag_t edgeGroup = PMI_create_group(m_part, {m_edge, m_face}, {noteObj});
  // A group without PMI objects still refers to the face, so it appears in the face's list but
  // reports no PMI objects.
  const tag_t empty     = PMI_create_group(m_part, {m_face}, {});

  // Groups come back in creation order. The face is in all three groups, the edge only in the
  // second.
  EXPECT_EQ(PMI_ask_groups_referencing_associated_object(m_face),
            (std::vector<tag_t>{faceGroup, edgeGroup, empty}));
  EXPECT_EQ(PMI_ask_groups_referencing_associated_object(m_edge), (std::vector<tag_t>{edgeGroup}));
  EXPECT_TRUE(PMIAOG_group_has_pmi_objects(faceGroup));
  EXPECT_FALSE(PMIAOG_group_has_pmi_objects(empty));
  EXPECT_EQ(PMIAOG_group_ask_pmi_objects(edgeGroup), (std::vector<tag_t>{noteObj}));
  EXPECT_EQ(PMI_ask_pmi_smrt_model(gdtObj), gdt);
  // An entity that is not a PMI object answers the null tag instead of raising.
  EXPECT_EQ(PMI_ask_pmi_smrt_model(m_face), NULL_TAG);
  EXPECT_TRUE(PMICHK_GDT_is_feature(gdt));
  EXPECT_FALSE(PMICHK_GDT_is_feature(note));
  EXPECT_EQ(PMICHK_GDT_ask_subfeatures(gdt), (std::vector<tag_t>{sub}));
  EXPECT_EQ(PMI_ask_smrt_model_pmi_objects(gdt), (std::vector<tag_t>{gdtObj}));

  auto* model = OM::TagToTypedPointer<SMRT_MODEL>(gdt);
  ASSERT_NE(model, nullptr);
  // The model reaches its display instances through its PMI object, so the note's instance must
  // not appear here.
  EXPECT_EQ(model->AskDisplayInstances(), (std::vector<tag_t>{shown}));
  EXPECT_EQ(PMI_ask_type(shown), 42);
  EXPECT_EQ(PMI_ask_type(other), 7);
  // A tag that is no display instance gives -1.
  EXPECT_EQ(PMI_ask_type(gdt), -1);
  EXPECT_TRUE(Attr::HasUserAttribute(shown, "UFI", Attr::kTypeString));

  EXPECT_THROW(PMI_create_pmi_object(m_face), Error::Exception) << "not a smart model";
}

TEST_F(PmiTest, AnnotationsTravelInThePartFile)
{
  const tag_t gdt = PMI_create_smart_model(m_part, true);
  PMI_add_subfeature(gdt, PMI_create_smart_model(m_part, false));
  PMI_create_display_instance(PMI_create_pmi_object(gdt), 42);
  // The tags from before the reload belong to the emptied session, so everything below starts from
  // the part tag returned here.
  const tag_t part   = Vorn::Test::ReloadInFreshSession(m_part, "pmi_test.prt");
  const auto  models = PART_cycle_objects(part, SMRT_MODEL::ThisClassId);
  // The feature was created before its sub-feature, and the checks below rely on that order
  // surviving the file: models[0] is the feature and models[1] its sub-feature.
  ASSERT_EQ(models.size(), 2u);
  EXPECT_TRUE(PMICHK_GDT_is_feature(models[0]));
  EXPECT_EQ(PMICHK_GDT_ask_subfeatures(models[0]), (std::vector<tag_t>{models[1]}));
  const auto shown = OM::TagToTypedPointer<SMRT_MODEL>(models[0])->AskDisplayInstances();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(PMI_ask_type(shown[0]), 42);
}
