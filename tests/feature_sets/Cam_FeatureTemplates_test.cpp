// Groups and operations made from templates: the copy context kept on the new object maps the
// template part's faces and bodies to the new part's, and the template's features are copied
// there (an operation's with the sense status of their in-process features); a template whose
// entities have no counterparts copies nothing.
#include "DistributionTestSupport.h"

#include "cam/CycleTable.h"
#include "feature_sets/Cam_FeatureContainerUtils.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "modl/FaceLabels.h"
#include "om/ObjectStore.h"
#include "part/AttributeFactory.h"
#include "part/CopyContext.h"
#include "part/PartFile.h"

#include <cstdio>

using namespace Vorn;
using Cam::FeatureContainerUtils;

namespace
{
// Exercises copying of template features onto groups and operations in another part. Each test
// models the same drilled plate twice, once for the template and once for the new part, and
// mapEntities records which faces and bodies correspond. The target object is then given a copy
// context created from the new part, and init_template_data or CloneContainers does the copying.
// That order matters: the pairs are recorded first, and the context is set before the copy is
// requested. The last test also saves and reloads the new part to check what was stored.
class FeatureTemplates : public DistributionTest::Session
{
protected:
  // A plate with two holes; the part and its hole records.
  std::pair<tag_t, std::vector<tag_t>> drilledPlate()
  {
    plate(100, 80, 30);
    // The order of this list is relied on: mapEntities pairs hole i of one plate with hole i of
    // the other.
    const std::vector<tag_t> holes = {hole({-20, 0, 30, 0, 0, -1}, 10, 15),
                                      hole({20, 0, 30, 0, 0, -1}, 6, 12)};
    build();
    return {m_modelled, holes};
  }
  // What making the new part from the template records: each template face and body of the
  // holes (all, or the first hole's only) to its counterpart.
  static void mapEntities(tag_t from, const std::vector<tag_t>& fromHoles, tag_t to,
                          const std::vector<tag_t>& toHoles, std::size_t holes)
  {
    // Starts a fresh set of pairs. The group test maps both holes in its first row and one in its
    // second, where it expects no copies, so pairs from an earlier call must not survive.
    PARAM_begin_copy_context();
    for (std::size_t i = 0; i < holes; ++i)
    {
      std::vector<tag_t> a, b;
      FEAT_ask_kt_faces_of_frec(from, fromHoles[i], a);
      FEAT_ask_kt_faces_of_frec(to, toHoles[i], b);
      // Faces are paired by index, so both lists need the same length. A failure here returns from
      // this helper only; the calling test carries on.
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t f = 0; f < a.size(); ++f)
        PARAM_record_matching_tag(a[f], b[f], to);
      tag_t bodyA = NULL_TAG, bodyB = NULL_TAG;
      FREC_ask_body_eid(fromHoles[i], &bodyA);
      FREC_ask_body_eid(toHoles[i], &bodyB);
      PARAM_record_matching_tag(bodyA, bodyB, to);
    }
  }
  static std::vector<tag_t> facesOf(const std::vector<Cam::IFeature*>& features)
  {
    // One vector is handed to GetFaces for every feature, so the result is their combined faces.
    // Sorting makes the comparison independent of feature and face order, while duplicates are
    // kept.
    std::vector<tag_t> out;
    for (Cam::IFeature* feature : features)
      Cam::Schema::GetInterface<Cam::IGeometry>(feature->GetBaseOMObject())->GetFaces(out);
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<Cam::IFeature*> featuresOf(const Cam::FeatureGeometry* group)
  {
    std::vector<Cam::IFeature*> out;
    group->GetFeatures(out);
    return out;
  }
};

TEST_F(FeatureTemplates, AGroupMadeFromATemplateGetsCopiesOfItsFeaturesInTheNewPart)
{
  const auto [templatePart, templateHoles] = drilledPlate();
  Cam::CylindricalGeometry* tmpl           = group(templateHoles);
  const auto [newPart, newHoles]           = drilledPlate();
  struct Row
  {
    const char* what;
    std::size_t mapped; // holes whose entities have counterparts
    bool        context;
    std::size_t copies;
  };
  // The second row shows that copying is all or nothing: with one of two holes mapped the group
  // gets 0 copies, not 1. The third maps both holes but sets no context, so recorded pairs alone
  // are not enough.
  const Row rows[] = {{"every entity mapped", 2, true, 2},
                      {"a hole without counterparts", 1, true, 0},
                      {"no copy context", 2, false, 0}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    mapEntities(templatePart, templateHoles, newPart, newHoles, row.mapped);
    Part::Context::SetWorkPart(newPart);
    Cam::CylindricalGeometry* made = Cam::CylindricalGeometryFactory::Create(newPart);
    if (row.context)
      made->SetCopyContext(Cam::CopyContextFactory::Create(OM_ask_object_of_tag(newPart)));
    made->init_template_data(tmpl);
    const std::vector<Cam::IFeature*> copies = featuresOf(made);
    ASSERT_EQ(copies.size(), row.copies);
    if (row.copies)
    {
      std::vector<tag_t> want;
      for (const tag_t frec : newHoles)
        FEAT_ask_kt_faces_of_frec(newPart, frec, want);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(facesOf(copies), want) << "the copies stand on the new part's holes";
      // The new group must have a feature set of its own rather than share the template's.
      EXPECT_NE(made->GetFeatureSet(), tmpl->GetFeatureSet());
    }
    EXPECT_EQ(featuresOf(tmpl).size(), 2u) << "the template keeps its features";
  }
}

TEST_F(FeatureTemplates, AnOperationMadeFromATemplateTakesTheSenseOfItsInProcessFeatures)
{
  const auto [templatePart, templateHoles] = drilledPlate();
  Cam::CylindricalGeometry* tmpl           = Cam::CylindricalGeometryFactory::Create(templatePart);
  auto*                     source         = under<Cam::FeatureOperation>(tmpl, "DRILL");
  // The operation already sits under the group when the features go in, and the insertion is what
  // gives it its two in-process features.
  for (const tag_t frec : templateHoles)
    tmpl->InsertFeature(Cam::MakeFramedFeatureRecord(templatePart, frec));
  ASSERT_EQ(source->GetInProcessFeatures().size(), 2u);
  // Only the second feature is reversed, so the later check at index 1 also proves that the copies
  // keep the template's order.
  Cam::Schema::GetInterface<Cam::IInProcessFeature>(source->GetInProcessFeatures()[1])
      ->SetSenseStatus(Cam::IInProcessFeature::SENSE_REVERSED);

  const auto [newPart, newHoles] = drilledPlate();
  mapEntities(templatePart, templateHoles, newPart, newHoles, 2);
  Part::Context::SetWorkPart(newPart);
  auto* made = make<Cam::FeatureOperation>("DRILL_COPY");
  made->SetCopyContext(Cam::CopyContextFactory::Create(OM_ask_object_of_tag(newPart)));
  // The result is false although the features are copied, as the checks below show; false here
  // does not mean that nothing was done.
  EXPECT_FALSE(FeatureContainerUtils::CloneContainers(source, made)) << "no attribute set";
  EXPECT_TRUE(made->IsOriginTypeLinked(7239));
  EXPECT_TRUE(made->IsOriginTypeLinked(7455));
  ASSERT_EQ(made->AskFeatures().size(), 2u);
  EXPECT_NE(made->AskFeatures(), source->AskFeatures());
  const std::vector<OM::Object*> inProcess = made->GetInProcessFeatures();
  ASSERT_EQ(inProcess.size(), 2u);
  EXPECT_EQ(Cam::Schema::GetInterface<Cam::IInProcessFeature>(inProcess[1])->GetSenseStatus(),
            Cam::IInProcessFeature::SENSE_REVERSED);

  // An operation and a group are not copied into one another.
  auto* other = Cam::CylindricalGeometryFactory::Create(newPart);
  // With a context set, the refusals below come from the mismatch of kinds and not from a missing
  // context.
  other->SetCopyContext(Cam::CopyContextFactory::Create(OM_ask_object_of_tag(newPart)));
  EXPECT_FALSE(FeatureContainerUtils::CloneContainers(source, other));
  EXPECT_FALSE(FeatureContainerUtils::CloneContainers(tmpl, made));
  EXPECT_EQ(featuresOf(other).size(), 0u);
}
} // namespace

TEST_F(FeatureTemplates, AnOperationMadeFromATemplateTakesACopyOfItsAttributeSet)
{
  const auto [templatePart, templateHoles] = drilledPlate();
  Cam::CylindricalGeometry* tmpl           = Cam::CylindricalGeometryFactory::Create(templatePart);
  auto*                     source         = under<Cam::FeatureOperation>(tmpl, "DRILL");
  for (const tag_t frec : templateHoles)
    tmpl->InsertFeature(Cam::MakeFramedFeatureRecord(templatePart, frec));
  auto* set = dynamic_cast<Cam::CycleAttributeSet*>(
      OM::ObjectFactory::CreateObject(Cam::CycleAttributeSet::ThisClassId, 0, nullptr));
  set->init_object(templatePart);
  Cam::Attribute* dwell =
      Cam::AttributeFactory::CreateAttribute(set, UString("DWELL"), Cam::IValue::VT_DOUBLE);
  dynamic_cast<Cam::IValueDouble*>(dwell->GetValue())->SetValue(1.5);
  // Attributes and toggles are parallel lists, so each attribute pushed needs a toggle pushed with
  // it.
  set->m_attributes.push_back(dwell->Tag());
  set->m_toggles.push_back(-1);
  // The set is held by tag under id 7455, the same id whose origin link is checked on the copy.
  ASSERT_TRUE(source->set_eid_value(7455, set->Tag()));

  const auto [newPart, newHoles] = drilledPlate();
  mapEntities(templatePart, templateHoles, newPart, newHoles, 2);
  Part::Context::SetWorkPart(newPart);
  auto* made = make<Cam::FeatureOperation>("DRILL_COPY");
  made->SetCopyContext(Cam::CopyContextFactory::Create(OM_ask_object_of_tag(newPart)));
  // Without a set of its own the target takes none.
  EXPECT_FALSE(FeatureContainerUtils::CloneContainers(source, made));
  // What the template's initialisation leaves: the template's set referenced.
  ASSERT_TRUE(made->set_eid_value(7455, set->Tag()));
  // The reference to the template's set is replaced by one to a copy, which the reloaded part must
  // own.
  EXPECT_TRUE(FeatureContainerUtils::CloneContainers(source, made));

  const std::string path = ::testing::TempDir() + "feature_template_attribute_set.prt";
  // Clears a file left by an earlier run, since a failed ASSERT below leaves the test before the
  // final removal.
  std::remove(path.c_str());
  PartFile::Save(newPart, path);
  const tag_t loaded = PartFile::Load(path);
  const auto  ops    = PART_cycle_objects(loaded, Cam::FeatureOperation::ThisClassId);
  // The template's operation lives in the other part, so only the copy is expected here.
  ASSERT_EQ(ops.size(), 1u);
  const auto* back = OM::TagToTypedPointer<Cam::FeatureOperation>(ops.front());
  tag_t       held = NULL_TAG;
  ASSERT_TRUE(back->ask_eid_value(7455, &held));
  const auto* copy = OM::TagToTypedPointer<Cam::CycleAttributeSet>(held);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(held, set->Tag());
  EXPECT_EQ(PART_ask_part_of_object(held), loaded) << "the copy is the new part's own";
  ASSERT_EQ(copy->GetAttributeCount(), 1);
  EXPECT_EQ(copy->GetAttribute(0)->GetName(), UString("DWELL"));
  EXPECT_DOUBLE_EQ(
      dynamic_cast<const Cam::IValueDouble*>(copy->GetAttribute(0)->GetValue())->GetValue(), 1.5);
  EXPECT_TRUE(back->IsOriginTypeLinked(7239));
  EXPECT_TRUE(back->IsOriginTypeLinked(7455));
  // An id that was not copied stays unlinked, which shows that the two checks above do not pass
  // for just any id.
  EXPECT_FALSE(back->IsOriginTypeLinked(5200));
  std::remove(path.c_str());
}
