// The feature process group: made by the registered feature process group maker, it takes the
// hole-making and feature operations filed under it and refuses every other object, and keeps
// its knowledge library and process status through save and reload.
#include "feature_groups/FBM_geom.h"

#include "cam/CamSchema.h"
#include "cam/Opr.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "feature_sets/FeatureSetsTestSupport.h"
#include "part/PartFile.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// Both tests build their objects in m_part, which comes from the base session. The classes and the
// feature group schema are registered again for each test, before its body makes anything.
class FeatureProcessGroup : public FeatureSetsTest::Session
{
protected:
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
  }
};

TEST_F(FeatureProcessGroup, TakesHoleMakingAndFeatureOperationsOnly)
{
  // The maker returns the general geometry type, so the cast tells which class was really made. It
  // gives null for any other class, and the assertion then ends the test before group is used.
  Cam::FeatureGeometry* made  = Cam::FeatureProcessGeometryFactory::object(m_part);
  auto*                 group = dynamic_cast<FeatureProcessGeometry*>(made);
  ASSERT_NE(group, nullptr) << "the registered maker makes feature process groups";
  EXPECT_TRUE(Cam::FeatureProcessGeometryFactory::IsFeatureProcessGeometry(group));
  EXPECT_EQ(group->GetProcessStatus(), FBM_geom::kNotSuspected);

  const auto make = [](int classId, const char* name)
  { return PARAM_create(classId, UString(name)); };
  PARAM* drilling = make(Cam::HoleDrilling::ThisClassId, "DRILLING");
  PARAM* feature  = make(Cam::FeatureOperation::ThisClassId, "FEATURE_OP");
  PARAM* plain    = make(OPR::ThisClassId, "PLAIN");
  PARAM* linked   = make(Cam::HoleDrilling::ThisClassId, "LINKED");
  // Same class as DRILLING, so parameter 120 is the only thing that sets this case apart.
  ASSERT_TRUE(linked->set_logical_value(120, true));
  PARAM* geometry = make(MILL_geom::ThisClassId, "WORKPIECE");
  const struct
  {
    PARAM* object;
    bool   accepted;
  } cases[] = {
      // A geometry-linked operation that the geometry distribution serves is the feature process
      // mediator's to decide, and it takes it.
      {drilling, true}, {feature, true}, {plain, false}, {linked, true}, {geometry, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.object->GetUserObjectName().str());
    // Filled beforehand so that the check for an empty string proves the call itself cleared the
    // buffer, on refusal as well as on acceptance.
    char reason[NCGRP_reason_length] = "untouched";
    EXPECT_EQ(group->can_accept_object(c.object, reason), c.accepted);
    EXPECT_EQ(reason[0], '\0');
  }
}

TEST_F(FeatureProcessGroup, KeepsItsKnowledgeLibraryAndProcessStatusThroughSaveAndReload)
{
  auto* group =
      dynamic_cast<FeatureProcessGeometry*>(Cam::FeatureProcessGeometryFactory::object(m_part));
  ASSERT_NE(group, nullptr);
  group->SetName(UString("HOLES"));
  EXPECT_TRUE(group->GetKnowledgeLibrary().empty());
  group->SetKnowledgeLibrary("hole_making");
  // A new group starts as kNotSuspected, so a status lost in the file could not pass for the saved
  // one.
  group->SetProcessStatus(FBM_geom::kSuspected);

  const std::string path = ::testing::TempDir() + "feature_process_group.prt";
  // A failed assertion returns before the removal at the end, so a file from an earlier run may
  // still be here.
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t              loaded = PartFile::Load(path);
  // The search is confined to the loaded part, because the group that was saved still exists in
  // m_part. Exactly one match is required before front() is read.
  const std::vector<tag_t> groups = PART_cycle_objects(loaded, FeatureProcessGeometry::ThisClassId);
  ASSERT_EQ(groups.size(), 1u);
  const auto* back = OM::TagToTypedPointer<FeatureProcessGeometry>(groups.front());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetUserObjectName().str(), "HOLES");
  EXPECT_EQ(back->GetKnowledgeLibrary().str(), "hole_making");
  EXPECT_EQ(back->GetProcessStatus(), FBM_geom::kSuspected);
  std::remove(path.c_str());
}
} // namespace
