// The container utilities on feature lists of records: counting and erasing suppressed features
// (erased features leave the part), order-sensitive equality, the first feature, the display of
// links and numbers, and the listing (golden files; MF_REGENERATE_GOLDEN=1 rewrites them).
#include "feature_sets/Cam_FeatureContainerUtils.h"

#include "FeatureSetsTestSupport.h"
#include "foundation/Cam_IFeature.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Display.h"
#include "part/Xform.h"
#include "sys/ListingWindow.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Vorn;
using Cam::FeatureContainerUtils;
using Cam::IFeature;

namespace
{
// Builds small feature lists in the session's part and checks what the container utilities return
// for them and what they leave behind in list and part. The fixture's helpers go through
// GetBaseOMObject, either to the link whose entity is put to sleep or to the NCFEAT record that
// takes a coordinate system, so suppression is set on the linked entity and not on the feature.
// Erasing is followed by UPDATE_do_update before a test looks whether a tag is still alive.
// Display and listing write to shared recorders, which are cleared before each output that is
// checked.
class FeatureContainerUtilsTest : public FeatureSetsTest::Session
{
protected:
  // Reads link 0 without looking at the link count, so the feature passed in must have at least
  // one link.
  static tag_t linkOf(IFeature* f)
  {
    return Cam::Schema::GetInterface<Cam::IFeatureLink>(f->GetBaseOMObject())->GetLink(0)->Tag();
  }
  static void suppress(IFeature* f) { PART_set_entity_state(linkOf(f), PART_state_asleep); }
  // Asks by tag because a pointer to a deleted object could no longer be used; the tests therefore
  // note the tags before they erase.
  static bool alive(tag_t t) { return TAG_ask_pointer_of_tag(t) != nullptr; }
  static void place(IFeature* f, double x)
  {
    auto* record = dynamic_cast<NCFEAT*>(f->GetBaseOMObject());
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_NE(record, nullptr);
    // The fixed y 2 and z 3 differ from each other and from the x values used, 1 and 5, so a
    // listing that mixed up coordinates would not match its golden file.
    const Math::Point3  origin(x, 2.0, 3.0);
    const Math::Vector3 xAxis(1, 0, 0), yAxis(0, 1, 0);
    record->SetCsystem(CSYSTEM_xform_create(
        NULL_TAG, 1, XFORM_create_doubles(NULL_TAG, 1, origin, xAxis, yAxis, 1.0)));
  }
  static void compareWithGolden(const std::string& listing, const char* name)
  {
    const std::string golden = std::string(MF_TEST_DATA_DIR) + "/feature_sets/" + name;
    const char*       regen  = std::getenv("MF_REGENERATE_GOLDEN");
    if (regen && std::string(regen) == "1")
      std::ofstream(golden, std::ios::binary) << listing;
    // The writing stream above is a temporary, closed at the end of its statement, so the new text
    // is on file before it is read back and a regenerating run compares equal. A file that cannot
    // be opened reads as empty text, which fails for a non-empty listing.
    std::ifstream      in(golden, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(listing, expected.str());
  }
};
} // namespace

TEST_F(FeatureContainerUtilsTest, SuppressedFeaturesAreCountedAndOnlyTheyAreErasedFromThePart)
{
  IFeature *        a = feature(), *b = feature(), *c = feature();
  const tag_t       tagA = a->GetTag(), tagB = b->GetTag();
  Cam::FeatureList* set = list();
  for (IFeature* f : {a, b, c})
    set->InsertFeature(f);
  suppress(b);
  EXPECT_EQ(FeatureContainerUtils::CountSuppressedFeatures(set), 1);
  EXPECT_EQ(FeatureContainerUtils::CountSuppressedFeatures(nullptr), 0);
  EXPECT_EQ(FeatureContainerUtils::GetFirstFeature(static_cast<const Cam::IFeatureSet*>(set)), a);
  suppress(a);
  EXPECT_EQ(FeatureContainerUtils::GetFirstFeature(static_cast<const Cam::IFeatureSet*>(set)), c)
      << "the first that is not suppressed";

  // With a awake again b is the only sleeper, so the erase must return 1 and leave a and c in
  // their order.
  PART_set_entity_state(linkOf(a), PART_state_alive);
  EXPECT_EQ(FeatureContainerUtils::EraseSuppressedFeatures(set), 1);
  EXPECT_EQ(set->GetFeatures(), (std::vector<IFeature*>{a, c}));
  UPDATE_do_update();
  EXPECT_FALSE(alive(tagB)) << "erased features are deleted, not only taken out";
  EXPECT_TRUE(alive(tagA));
  // Unlike the call above this takes the features whatever their state: a and c are both awake,
  // hence 2.
  EXPECT_EQ(FeatureContainerUtils::EraseFeatures(set), 2);
  UPDATE_do_update();
  EXPECT_TRUE(set->GetFeatures().empty());
  EXPECT_FALSE(alive(tagA));

  set->InsertAttribute(attribute(set, "DEPTH", 2.5));
  set->InsertAttribute(attribute(set, "DIAMETER", 10.0));
  EXPECT_EQ(FeatureContainerUtils::EraseAttributes(set), 2);
  EXPECT_EQ(set->GetAttributeCount(), 0);
  EXPECT_EQ(FeatureContainerUtils::EraseAttributes(nullptr), 0);
}

TEST_F(FeatureContainerUtilsTest, EqualityIsOrderSensitive)
{
  IFeature *        a = feature(), *b = feature();
  Cam::FeatureList *first = list(), *second = list(), *reversed = list();
  // Two separate lists get the same features in the same order, so equality has to come from the
  // content and not from the list's identity.
  for (IFeature* f : {a, b})
  {
    first->InsertFeature(f);
    second->InsertFeature(f);
  }
  reversed->InsertFeature(b);
  reversed->InsertFeature(a);
  EXPECT_TRUE(FeatureContainerUtils::IsEqual(first, second));
  EXPECT_FALSE(FeatureContainerUtils::IsEqual(first, reversed));
  EXPECT_FALSE(FeatureContainerUtils::IsEqual(first, nullptr));
  // The features of both lists still match here; the attribute on one side alone makes them
  // unequal.
  second->InsertAttribute(attribute(second, "DEPTH", 2.5));
  EXPECT_FALSE(FeatureContainerUtils::IsEqual(first, second)) << "common attributes count too";
}

TEST_F(FeatureContainerUtilsTest, DisplayShowsLinksAndNumbersOnlyInModesOneAndTwo)
{
  IFeature *        a = feature(), *b = feature();
  Cam::FeatureList* set = list();
  set->InsertFeature(a);
  set->InsertFeature(b);
  place(a, 1.0);
  place(b, 5.0);
  EXPECT_FALSE(FeatureContainerUtils::DisplayFeatures(nullptr, 1));
  // Modes 0 and 3 lie just outside the two that number the features, so both ends of the range are
  // checked.
  for (int mode : {0, 1, 2, 3})
  {
    SCOPED_TRACE(mode);
    Display::Recorder::Get().Clear();
    ASSERT_TRUE(FeatureContainerUtils::DisplayFeatures(set, mode));
    int                      entities = 0;
    std::vector<std::string> texts;
    for (const Display::TempLabel& label : Display::Recorder::Get().labels)
      for (const Display::TempItem& item : label.items)
      {
        // The comparison adds 1 or 0; each mode must show one entity per feature, 2 in all, and
        // only the texts depend on the mode.
        entities += item.kind == Display::TempKind::Entity;
        if (item.kind == Display::TempKind::Text)
        {
          texts.push_back(item.text);
          EXPECT_EQ(item.colour, CCD_ask_hole_boss_geo_col());
          EXPECT_EQ(item.size, 0.125);
        }
      }
    EXPECT_EQ(entities, 2);
    // Numbers follow the list order and start at 1, so a shows "1" and b "2".
    EXPECT_EQ(texts, (mode == 1 || mode == 2 ? std::vector<std::string>{"1", "2"}
                                             : std::vector<std::string>{}));
  }
}

TEST_F(FeatureContainerUtilsTest, TheListingShowsLocationsWithCoordinatesAndAttributes)
{
  System::ListingWindow::Clear();
  Cam::FeatureList* empty = list();
  FeatureContainerUtils::DumpFeatureSet(empty);
  compareWithGolden(System::ListingWindow::Text(), "feature_set_empty.golden");

  IFeature *        a = feature(), *b = feature();
  Cam::FeatureList* set = list();
  set->InsertFeature(a);
  set->InsertFeature(b);
  place(a, 1.0);
  place(b, 5.0);
  set->InsertAttribute(attribute(set, "DEPTH", 2.5));
  auto* userDefined = dynamic_cast<Cam::FeatureUserDefined*>(a->GetBaseOMObject());
  ASSERT_NE(userDefined, nullptr);
  // DIAMETER sits on a's own record while DEPTH sits on the list, which gives the listing one
  // attribute of each kind to show.
  userDefined->InsertAttribute(attribute(userDefined, "DIAMETER", 10.0));
  System::ListingWindow::Clear();
  FeatureContainerUtils::DumpFeatureSet(set);
  compareWithGolden(System::ListingWindow::Text(), "feature_set_two_locations.golden");
}
