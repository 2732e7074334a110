// The feature container as its users change it: features and common attributes each held once,
// in order; features of another part refused; copying merges attributes by name; a deleted
// feature leaves the set; a changed feature makes the owning geometry group regenerate its feature
// set; everything survives save and reload.
#include "feature_sets/Cam_FeatureContainer.h"

#include "FeatureSetsTestSupport.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "ncfeat/ncfeat_optimisation_services.h"
#include "om/Update.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;
using Cam::IFeature;

namespace
{
// Changes feature lists by insertion, removal, copying, deletion and reload, and reads the result
// back through the features helper and the attribute getters. Inserting and removing return false
// when nothing was changed, so many checks pair the return value with the content afterwards.
// Deletions and changes of a feature are logged on its record and take effect on the list or its
// group when UPDATE_do_update runs. Assertion reports are shared by the tests and are cleared
// before the calls whose reports are counted.
class FeatureContainerTest : public FeatureSetsTest::Session
{
protected:
  void TearDown() override
  {
    // The registered services outlast a test, and the entries of one test would answer in the
    // next. Teardown also runs after a failed ASSERT, so the reset belongs here and not at the end
    // of the test.
    OptimisationServices::Reset();
    FeatureSetsTest::Session::TearDown();
  }
};
} // namespace

TEST_F(FeatureContainerTest, FeaturesAreHeldOnceInInsertionOrder)
{
  Cam::FeatureList* set = list();
  IFeature *        a = feature(), *b = feature(), *c = feature();
  EXPECT_TRUE(set->InsertFeature(a));
  EXPECT_TRUE(set->InsertFeature(b));
  EXPECT_TRUE(set->InsertFeature(c));
  EXPECT_FALSE(set->InsertFeature(a)) << "the same feature twice";
  EXPECT_FALSE(set->InsertFeature(nullptr));
  EXPECT_EQ(features(set), (std::vector<IFeature*>{a, b, c}));

  // From a, b, c the removal leaves a at 0 and c at 1; a second removal finds nothing and must
  // leave the list alone.
  EXPECT_TRUE(set->RemoveFeature(b));
  EXPECT_FALSE(set->RemoveFeature(b)) << "no longer there";
  EXPECT_EQ(features(set), (std::vector<IFeature*>{a, c})) << "the later ones move down";
}

TEST_F(FeatureContainerTest, AFeatureOfAnotherPartIsRefusedAndReported)
{
  const tag_t other = PART_create_part("other", PART_millimetres);
  // m_part is made the work part again after the second part is created: the list has to lie in
  // m_part for the feature of the other part to count as foreign.
  Part::Context::SetWorkPart(m_part);
  Cam::FeatureList* set     = list();
  IFeature*         foreign = feature(other);
  // Cleared after the setup, so the two reports counted below come from the two refused
  // insertions, one each.
  System::Assert::ClearReports();
  EXPECT_FALSE(set->InsertFeature(foreign));
  EXPECT_FALSE(set->InsertFeatureAt(0, foreign));
  EXPECT_TRUE(features(set).empty());
  const auto reports = System::Assert::Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].text.find("Never condition true: Part::GetPartTagOfObject( pFeature ) != "
                                 "Part::GetPartTagOfObject( this )"),
            std::string::npos)
      << reports[0].text;
}

TEST_F(FeatureContainerTest, CommonAttributesAreHeldOnceAndFoundByName)
{
  Cam::FeatureList* set   = list();
  Cam::IAttribute*  depth = attribute(set, "DEPTH", 12.5);
  Cam::IAttribute*  width = attribute(set, "WIDTH", 4.0);
  EXPECT_TRUE(set->InsertAttribute(depth));
  EXPECT_TRUE(set->InsertAttribute(width));
  EXPECT_FALSE(set->InsertAttribute(depth)) << "the same object twice";
  EXPECT_FALSE(set->InsertAttribute(nullptr));
  EXPECT_EQ(set->GetAttributeCount(), 2);
  EXPECT_EQ(set->GetAttributeByName(UString("WIDTH")), width);
  EXPECT_EQ(set->GetAttributeByName(UString("LENGTH")), nullptr);
  // With two attributes the valid indices are 0 and 1, so 2 is the first one outside.
  EXPECT_THROW(set->GetAttribute(2), Error::Exception) << "the host's index error";

  // Removing DEPTH at 0 moves WIDTH from index 1 to 0.
  EXPECT_TRUE(set->RemoveAttribute(0));
  EXPECT_EQ(set->GetAttribute(0), width);
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  // One attribute is left, so index 1 lies just past the end. Removal answers a bad index with
  // false and a report, whereas GetAttribute throws.
  EXPECT_FALSE(set->RemoveAttribute(1)) << "outside the list: reported, nothing changes";
  EXPECT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_EQ(set->GetAttributeCount(), 1);
}

TEST_F(FeatureContainerTest, CopyAddsMissingFeaturesAndMergesAttributesByName)
{
  IFeature *        a = feature(), *b = feature();
  Cam::FeatureList* source = list();
  source->InsertFeature(a);
  source->InsertFeature(b);
  source->InsertAttribute(attribute(source, "DEPTH", 7.0));
  source->InsertAttribute(attribute(source, "WIDTH", 3.0));
  Cam::FeatureList* target = list();
  // The target shares one feature and one attribute name with the source, so a single Copy meets
  // both cases for each: b and DEPTH are already there, a and WIDTH are not.
  target->InsertFeature(b);
  // The pointer is kept to tell a merge from a replacement: after the copy DEPTH must be this same
  // object, with its value changed from 1 to 7.
  Cam::IAttribute* ownDepth = attribute(target, "DEPTH", 1.0);
  target->InsertAttribute(ownDepth);

  EXPECT_TRUE(target->Copy(source));
  EXPECT_EQ(features(target), (std::vector<IFeature*>{b, a})) << "b was there; a appended";
  ASSERT_EQ(target->GetAttributeCount(), 2) << "no second DEPTH";
  EXPECT_EQ(target->GetAttributeByName(UString("DEPTH")), ownDepth);
  EXPECT_DOUBLE_EQ(valueOf(ownDepth), 7.0) << "the source's value taken over";
  Cam::IAttribute* width = target->GetAttributeByName(UString("WIDTH"));
  ASSERT_NE(width, nullptr);
  EXPECT_NE(width, source->GetAttributeByName(UString("WIDTH"))) << "a clone, not shared";
  EXPECT_DOUBLE_EQ(valueOf(width), 3.0);
}

TEST_F(FeatureContainerTest, ADeletedFeatureLeavesTheSet)
{
  Cam::FeatureList* set = list();
  IFeature *        a = feature(), *b = feature(), *c = feature();
  for (IFeature* f : {a, b, c})
    set->InsertFeature(f);
  // Only the record is logged for deletion and the list is not touched directly; b has to drop out
  // of it through the update.
  UPDATE_log_object_to_delete(b->GetBaseOMObject());
  UPDATE_do_update();
  EXPECT_EQ(features(set), (std::vector<IFeature*>{a, c}));
}

// The group that keeps the list as its feature set regenerates it when a feature changes,
// unless it is an output-ordering group of new-kind operations, which orders itself.
TEST_F(FeatureContainerTest, AChangedFeatureMakesTheOwningGroupRegenerateItsFeatureSet)
{
  // The same change runs twice, and only the callback's answer about the group differs between the
  // rounds.
  for (const bool orderingGroup : {false, true})
  {
    SCOPED_TRACE(orderingGroup ? "output-ordering group" : "geometry group");
    OptimisationServices::Entries entries;
    entries.isProgramOrderGroup = [=](const OM::Object*) { return orderingGroup; };
    // Each operation counts as new-kind in both rounds, so orderingGroup alone decides the
    // outcome.
    entries.isNewOperationType  = [](const OPR*) { return true; };
    OptimisationServices::Register(entries);

    auto* group = static_cast<NCGEOM_featr*>(
        PARAM_create(NCGEOM_featr::ThisClassId, UString("FEATURE_GEOMETRY")));
    auto* operation = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP")));
    // The group needs an operation below it, since the exemption concerns groups of new-kind
    // operations.
    ASSERT_TRUE(operation->set_nth_parent(SETUP_geometry_view, group));
    Cam::FeatureList* set = list();
    IFeature*         f   = feature();
    set->InsertFeature(f);
    // Stores the list's tag under index 7239, the same index that the pending entry must name
    // further down.
    ASSERT_TRUE(group->set_eid_value(7239, set->Tag()));
    // Setting up the group may have queued entries of its own; they are emptied and updates
    // settled first, so an entry found later comes from the change of f.
    group->reset_update_list();
    UPDATE_do_update();

    UPDATE_log_object_changed(f->GetBaseOMObject(), 0x4);
    UPDATE_do_update();
    const auto pending = group->ask_update_list();
    const bool listed  = std::find(pending.begin(), pending.end(),
                                   std::pair<int, int>{PARAM_gen_parameters, 7239}) != pending.end();
    // Round one expects the entry on the geometry group, round two expects none on the ordering
    // group.
    EXPECT_EQ(listed, !orderingGroup);
  }
}

TEST_F(FeatureContainerTest, FeaturesAndAttributesSurviveSaveAndReload)
{
  Cam::FeatureList* set = list();
  IFeature *        a = feature(), *b = feature(), *c = feature();
  // Inserted as c, a, b although created as a, b, c, so a reload that fell back to creation order
  // would be noticed.
  set->InsertFeature(c);
  set->InsertFeature(a);
  set->InsertFeature(b);
  set->InsertAttribute(attribute(set, "DEPTH", 7.5));
  const std::string path = ::testing::TempDir() + "feature_container_reload.prt";
  PartFile::Save(m_part, path);

  // From here on set, a, b and c belong to the session that was reset and must not be used; what
  // follows is fetched through the loaded part.
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  ASSERT_NE(part, NULL_TAG);
  const auto lists = PART_cycle_objects(part, Cam::FeatureList::ThisClassId);
  ASSERT_EQ(lists.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<Cam::FeatureList>(lists[0]);
  ASSERT_NE(loaded, nullptr);
  std::vector<tag_t> loadedOrder;
  for (IFeature* f : loaded->GetFeatures())
    loadedOrder.push_back(f ? f->GetTag() : NULL_TAG);
  ASSERT_EQ(loadedOrder.size(), 3u);
  // Tags may be given anew by the load; the records' creation order tells them apart.
  const auto records = PART_cycle_objects(part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 3u);
  // In creation order a, b and c are records 0, 1 and 2, so the inserted order c, a, b reads 2, 0,
  // 1.
  EXPECT_EQ(loadedOrder, (std::vector<tag_t>{records[2], records[0], records[1]}));
  ASSERT_EQ(loaded->GetAttributeCount(), 1);
  EXPECT_DOUBLE_EQ(valueOf(loaded->GetAttributeByName(UString("DEPTH"))), 7.5);
  std::remove(path.c_str());
}

// A container read from a file may still hold a feature that has moved into another part since;
// the host's post-load step drops it and keeps the others in order.
TEST_F(FeatureContainerTest, AfterLoadingAFeatureOfAnotherPartIsDropped)
{
  const tag_t other = PART_create_part("other", PART_millimetres);
  Part::Context::SetWorkPart(m_part);
  Cam::FeatureList* set = list();
  IFeature *        a = feature(), *b = feature();
  IFeature*         foreign = feature(other);
  set->InsertFeature(a);
  // Writes the tag straight into slot 1, behind a, because InsertFeature would refuse a feature of
  // another part.
  OM::TagVla::SetTwoWayTagValue(set, Cam::FeatureContainer::m_featuresAttId, 1, foreign->GetTag());
  set->InsertFeature(b);
  ASSERT_EQ(features(set).size(), 3u);
  // Calling the step directly needs no file: the list goes in as a, foreign, b and must come out
  // as a, b.
  set->post_load();
  EXPECT_EQ(features(set), (std::vector<IFeature*>{a, b}));
}
