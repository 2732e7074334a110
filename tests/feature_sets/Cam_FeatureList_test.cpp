// The feature list: made through the foundation's factory, found by interface name and type, with
// the positional changes by which the user reorders a set and its clone into another owner.
#include "feature_sets/Cam_FeatureList.h"

#include "FeatureSetsTestSupport.h"
#include "cam/Ncgrp.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "part/PartFile.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace Vorn;
using Cam::IFeature;

namespace
{
// Gives the feature-list tests a suite of their own on the shared session and adds no state. The
// tests fill a list through InsertFeature or InsertFeatureAt, reorder it, and compare GetFeatures
// with the expected pointers in order. Where a reload makes those pointers useless, the comparison
// goes by object names instead.
class FeatureListTest : public FeatureSetsTest::Session
{
};
} // namespace

TEST_F(FeatureListTest, TheFactoryMakesListsThatAnswerTheirInterfaces)
{
  Cam::FeatureList* made = Cam::FeatureListFactory::Create(nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(PART_ask_part_of_object(made->Tag()), m_part) << "the work part for no owner";
  EXPECT_EQ(made->ask_entity_type(), 111);
  EXPECT_EQ(made->ask_entity_subtype(), 200);

  struct Case
  {
    const char* name;
    // Held as a raw address because the interfaces are different bases of one object and may lie
    // at different offsets. The lookup has to return the address of the matching base, not just
    // some pointer into the list.
    void*       expected;
  };
  // The cast to IAttributeSetMutator goes by way of IFeatureSetMutator, which fixes the base path
  // that the lookup must follow. The IFeature row expects null, since a list of features does not
  // itself answer as a feature.
  const Case cases[] = {
      {"Vorn::Cam::IFeatureSet", static_cast<Cam::IFeatureSet*>(made)},
      {"Vorn::Cam::IFeatureSetMutator", static_cast<Cam::IFeatureSetMutator*>(made)},
      {"Vorn::Cam::IAttributeSetMutator",
       static_cast<Cam::IAttributeSetMutator*>(static_cast<Cam::IFeatureSetMutator*>(made))},
      {"Vorn::Cam::IFeatureListMutator", static_cast<Cam::IFeatureListMutator*>(made)},
      {"Vorn::Cam::IFeature", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cam::Schema::GetInterfaceByName(made, c.name), c.expected);
  }
  // The lookup by type and the lookup by name must agree on the address, or callers would see
  // different bases depending on how they asked.
  EXPECT_EQ(Cam::Schema::GetInterface<Cam::IAttributeSetMutator>(made),
            Cam::Schema::GetInterfaceByName(made, "Vorn::Cam::IAttributeSetMutator"));
  EXPECT_EQ(Cam::Schema::GetInterface<Cam::IFeatureListMutator>(made),
            static_cast<Cam::IFeatureListMutator*>(made));

  // The feature classes' own factory hands out the list's mutator.
  Cam::IFeatureSetMutator* mutator = Cam::StandardFeatureSetFactory::MakeFeatureList(nullptr);
  ASSERT_NE(mutator, nullptr);
  EXPECT_NE(dynamic_cast<Cam::FeatureList*>(mutator->GetBaseOMObject()), nullptr);
}

TEST_F(FeatureListTest, InsertAtPutsTheFeatureInPlace)
{
  IFeature *a = feature(), *b = feature(), *c = feature(), *d = feature();
  struct Case
  {
    const char*            what;
    // The valid range is 0 up to and including the count: 2 on [a, b] appends, while 5 on four
    // features and -1 are refused. Those two refused rows pass a fresh feature, so the index is
    // the sole reason for the refusal.
    int                    index;
    IFeature*              feature;
    bool                   done;
    // The whole list after the step. The refused rows repeat the order of the row before, which
    // shows that a refusal changes nothing.
    std::vector<IFeature*> order;
  };
  // Cases run one after the other on the same list [a, b].
  const Case cases[] = {
      {"at the count appends", 2, c, true, {a, b, c}},
      {"at the front", 0, d, true, {d, a, b, c}},
      {"past the count", 5, feature(), false, {d, a, b, c}},
      {"negative", -1, feature(), false, {d, a, b, c}},
      {"already in the list", 1, c, false, {d, a, b, c}},
      {"no feature", 0, nullptr, false, {d, a, b, c}},
  };
  Cam::FeatureList* set = list();
  set->InsertFeature(a);
  set->InsertFeature(b);
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(set->InsertFeatureAt(k.index, k.feature), k.done);
    EXPECT_EQ(set->GetFeatures(), k.order);
  }
}

TEST_F(FeatureListTest, SwapExchangesTwoFeaturesOrNothing)
{
  IFeature *        a = feature(), *b = feature(), *c = feature(), *outside = feature();
  Cam::FeatureList* set = list();
  for (IFeature* f : {a, b, c})
    set->InsertFeature(f);
  EXPECT_TRUE(set->SwapFeatures(a, c));
  EXPECT_EQ(set->GetFeatures(), (std::vector<IFeature*>{c, b, a}));
  // One feature outside the list, or a null one, is enough to refuse the swap, and the listed
  // partner must not move.
  EXPECT_FALSE(set->SwapFeatures(a, outside));
  EXPECT_FALSE(set->SwapFeatures(nullptr, a));
  // Swapping a feature with itself counts as success and leaves the order alone, so the check
  // below still expects the result of the first swap, c b a.
  EXPECT_TRUE(set->SwapFeatures(b, b));
  EXPECT_EQ(set->GetFeatures(), (std::vector<IFeature*>{c, b, a}));
}

TEST_F(FeatureListTest, CloneMakesAnIndependentCopyInTheOwner)
{
  IFeature *        a = feature(), *b = feature();
  Cam::FeatureList* set = list();
  // b goes in before a, so a clone that followed creation order instead of list order would be
  // caught.
  set->InsertFeature(b);
  set->InsertFeature(a);
  set->InsertAttribute(attribute(set, "DEPTH", 2.5));

  Cam::IFeatureSet* clone = set->Clone(nullptr);
  ASSERT_NE(clone, nullptr);
  // The clone comes back as an interface, so identity and part are checked on the object behind
  // it.
  OM::Object* cloneObject = clone->GetBaseOMObject();
  EXPECT_NE(cloneObject, static_cast<OM::Object*>(set));
  EXPECT_EQ(PART_ask_part_of_object(cloneObject->Tag()), m_part) << "the work part for none";
  // The same feature pointers are expected: the clone copies the membership and the order, not the
  // features. Its attributes, in contrast, must be objects of its own.
  EXPECT_EQ(clone->GetFeatures(), (std::vector<IFeature*>{b, a}));
  ASSERT_EQ(clone->GetAttributeCount(), 1);
  EXPECT_NE(clone->GetAttribute(0), set->GetAttribute(0)) << "attributes are cloned";
  EXPECT_DOUBLE_EQ(valueOf(clone->GetAttribute(0)), 2.5);

  // Changing the clone leaves the original as it was.
  auto* cloneList = dynamic_cast<Cam::FeatureList*>(cloneObject);
  ASSERT_NE(cloneList, nullptr);
  // The clone goes from b a to a b and then to a alone, while the original must still read b a.
  cloneList->SwapFeatures(a, b);
  cloneList->RemoveFeature(b);
  EXPECT_EQ(set->GetFeatures(), (std::vector<IFeature*>{b, a}));
}

// A record finds the cylindrical geometry groups that keep it in their feature list (parameter
// 7239). The group classes are not part of this build: the doubles answer the class test and give
// the group's features from its real feature list.
TEST_F(FeatureListTest, ARecordFindsTheCylindricalGroupsWhoseListHoldsIt)
{
  // Kept so that the last line of the test can register these services again. The copy made from
  // it replaces two callbacks and leaves the others as they were.
  const Cam::FeatureSetServices::Entries served = Cam::FeatureSetServices::Get();
  Cam::FeatureSetServices::Entries       groups = served;
  groups.isCylindricalGeometry                  = [](const OM::Object* object)
  { return dynamic_cast<const NCGEOM_featr*>(object) != nullptr; };
  groups.groupFeatures = [](const OM::Object* group, std::vector<IFeature*>& features)
  {
    tag_t set = NULL_TAG;
    // A group whose parameter 7239 is not set, or does not lead to a feature list, contributes no
    // features instead of failing.
    if (const auto* g = dynamic_cast<const NCGEOM_featr*>(group); g && g->ask_eid_value(7239, &set))
      if (const auto* list = OM::TagToTypedPointer<Cam::FeatureList>(set))
        for (IFeature* feature : list->GetFeatures())
          features.push_back(feature);
  };
  Cam::FeatureSetServices::Register(groups);

  IFeature*  record = feature();
  IFeature*  other  = feature();
  // Makes a group by name, fills a new list with the members and stores the list's tag in
  // parameter 7239, which is where the double above looks for it.
  const auto group  = [&](const char* name, const std::vector<IFeature*>& members)
  {
    auto* made = static_cast<NCGEOM_featr*>(PARAM_create(NCGEOM_featr::ThisClassId, UString(name)));
    Cam::FeatureList* set = list();
    for (IFeature* member : members)
      set->InsertFeature(member);
    EXPECT_TRUE(made->set_eid_value(7239, set->Tag()));
    return made;
  };
  NCGEOM_featr* first = group("CYLINDERS_1", {other, record});
  // The result is dropped on purpose: this group holds just the other feature, and its tag must be
  // absent from what the record finds.
  group("CYLINDERS_2", {other});
  NCGEOM_featr* second = group("CYLINDERS_3", {record});

  auto* ncfeat = dynamic_cast<NCFEAT*>(record->GetBaseOMObject());
  ASSERT_NE(ncfeat, nullptr);
  std::vector<tag_t> found;
  ncfeat->GetGeometryGroups(found);
  // Sorting makes the comparison independent of the search order. The expected tags are written in
  // order of creation, so the check relies on the group made first having the lower tag.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<tag_t>{first->Tag(), second->Tag()}));
  Cam::FeatureSetServices::Register(served);
}

// The order the user gave a list by inserting in place, swapping and removing, and that of its
// clone, are what the part file brings back, each list with its own attributes.
TEST_F(FeatureListTest, AReorderedListAndItsCloneSurviveSaveAndReload)
{
  // The names identify the features after the reload, when the pointers held here no longer mean
  // anything.
  const auto named = [this](const char* name)
  {
    IFeature* made = feature();
    dynamic_cast<NCFEAT*>(made->GetBaseOMObject())->SetUserObjectName(UString(name));
    return made;
  };
  IFeature *        a = named("A"), *b = named("B"), *c = named("C"), *d = named("D");
  Cam::FeatureList* set = list();
  for (IFeature* f : {a, b, c})
    set->InsertFeature(f);
  ASSERT_TRUE(set->InsertFeatureAt(1, d)); // a d b c
  ASSERT_TRUE(set->SwapFeatures(a, c));    // c d b a
  ASSERT_TRUE(set->RemoveFeature(b));      // c d a
  set->InsertAttribute(attribute(set, "DEPTH", 2.5));
  // Cloned after the reordering, so the clone starts as c d a with its own copy of DEPTH.
  auto* clone = dynamic_cast<Cam::FeatureList*>(set->Clone(nullptr)->GetBaseOMObject());
  ASSERT_NE(clone, nullptr);
  clone->SwapFeatures(c, a); // a d c
  // Only the clone's value becomes 4.0. The original keeps 2.5, so the file has to hold two
  // separate attributes and tie each to the right list.
  static_cast<Cam::IValueDouble*>(clone->GetAttribute(0)->GetValue())->SetValue(4.0);
  const std::string path = ::testing::TempDir() + "feature_list_reorder_reload.prt";
  PartFile::Save(m_part, path);

  // Drops the objects in memory, so what follows is read from the file. The set, the clone and the
  // feature pointers must not be used past this point.
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  std::remove(path.c_str());
  // Joins the one-letter names in list order, so the order of a loaded list can be compared as one
  // string, such as CDA for c d a.
  const auto names = [](const Cam::FeatureList* loaded)
  {
    std::string out;
    for (IFeature* f : loaded->GetFeatures())
      out += dynamic_cast<NCFEAT*>(f->GetBaseOMObject())->GetUserObjectName().str();
    return out;
  };
  std::vector<std::pair<std::string, double>> found;
  for (const tag_t tag : PART_cycle_objects(part, Cam::FeatureList::ThisClassId))
  {
    const auto* loaded = OM::TagToTypedPointer<Cam::FeatureList>(tag);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetAttributeCount(), 1);
    found.emplace_back(names(loaded), valueOf(loaded->GetAttributeByName(UString("DEPTH"))));
  }
  // The part may give the two lists in either order, so the pairs are sorted by name string before
  // the comparison: ADC comes before CDA.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<std::string, double>>{{"ADC", 4.0}, {"CDA", 2.5}}));
}
