// User-attribute lookup by title without regard to case, typed reads, the feature name left out
// of the listings, and an occurrence's own attributes told from those it inherits.
#include "ncfeat/ncfeat_user_attributes.h"

#include "NcfeatTestSupport.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Vorn;
using Cam::IValue;

namespace
{
// Sets attributes on smart objects with Attr::SetUserAttribute and reads them back through the
// NCFEAT query functions. The first test queries a single object, the second lists names, and the
// third puts a component's object into an assembly so that the same queries run on both prototype
// and occurrence. Output variables are reused from call to call within a test, so the order of the
// expectations matters.
class UserAttributeLookupTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(UserAttributeLookupTest, FoundByTitleIgnoringCaseAndReadByType)
{
  const tag_t face = smartObject();
  Attr::SetUserAttribute(face, UString("Hole_Depth"), 12.5);
  Attr::SetUserAttribute(face, UString("COUNT"), 3);
  Attr::SetUserAttribute(face, UString("ufi"), UString("H-17"));

  UString                     title;
  std::unique_ptr<Attr::Attr> attribute;
  ASSERT_TRUE(NCFEAT_find_user_attribute(face, UString("HOLE_DEPTH"), &title, &attribute));
  // The title comes back as it was stored, not as it was asked for.
  EXPECT_EQ(title, UString("Hole_Depth"));
  EXPECT_DOUBLE_EQ(attribute->GetDoubleValue(), 12.5);
  EXPECT_FALSE(NCFEAT_find_user_attribute(face, UString("WIDTH"), &title, &attribute));
  EXPECT_FALSE(NCFEAT_find_user_attribute(NULL_TAG, UString("COUNT"), &title, &attribute));

  struct TypeCase
  {
    const char*       name;
    bool              found;
    IValue::ValueType type;
  };
  for (const TypeCase& c :
       {TypeCase{"count", true, IValue::VT_INTEGER},
        TypeCase{"hole_depth", true, IValue::VT_DOUBLE}, TypeCase{"UFI", true, IValue::VT_USTRING},
        TypeCase{"missing", false, IValue::VT_INTEGER}})
  {
    SCOPED_TRACE(c.name);
    // No row expects VT_BOOL, so a call that reports success without writing the type fails the
    // comparison.
    IValue::ValueType type = IValue::VT_BOOL;
    EXPECT_EQ(NCFEAT_ask_user_attribute_type(face, UString(c.name), &type), c.found);
    if (c.found)
    {
      EXPECT_EQ(type, c.type);
    }
  }

  int     i = -1;
  double  d = -1;
  UString s;
  EXPECT_TRUE(NCFEAT_ask_user_attribute_int(face, UString("count"), &i));
  EXPECT_EQ(i, 3);
  // A double is not converted for an integer read: the call fails and i keeps the 3 from the read
  // before.
  EXPECT_FALSE(NCFEAT_ask_user_attribute_int(face, UString("hole_depth"), &i)) << "wrong type";
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(NCFEAT_ask_user_attribute_double(face, UString("HOLE_DEPTH"), &d));
  EXPECT_DOUBLE_EQ(d, 12.5);
  // Nor is an integer widened: the stored 3 is not readable as 3.0.
  EXPECT_FALSE(NCFEAT_ask_user_attribute_double(face, UString("count"), &d));
  EXPECT_TRUE(NCFEAT_ask_user_attribute_string(face, UString("UFI"), &s));
  EXPECT_EQ(s, UString("H-17"));
  EXPECT_FALSE(NCFEAT_ask_user_attribute_string(NULL_TAG, UString("UFI"), &s));
}

TEST_F(UserAttributeLookupTest, NamesLeaveOutTheFeatureName)
{
  const tag_t only = smartObject();
  Attr::SetUserAttribute(only, UString(kNCFEAT_featureNameTitle), UString("POCKET_1"));
  std::vector<UString> names;
  NCFEAT_ask_user_attribute_names(only, names);
  EXPECT_TRUE(names.empty());

  const tag_t face = smartObject();
  Attr::SetUserAttribute(face, UString("B"), 1);
  Attr::SetUserAttribute(face, UString(kNCFEAT_featureNameTitle), UString("POCKET_2"));
  Attr::SetUserAttribute(face, UString("A"), 2.0);
  // Titles compare exactly: an integer of that title is not the feature name.
  Attr::SetUserAttribute(face, UString("cam_feature_name"), 7);
  // The names come in the order they were set, B before A, not sorted.
  NCFEAT_ask_user_attribute_names(face, names);
  EXPECT_EQ(names, (std::vector<UString>{UString("B"), UString("A"), UString("cam_feature_name")}));
  // Emptied first, so that the check below sees only what the occurrence listing adds.
  names.clear();
  NCFEAT_ask_occurrence_user_attribute_names(face, names);
  EXPECT_TRUE(names.empty()) << "not an occurrence";
}

TEST_F(UserAttributeLookupTest, AnOccurrenceOwnsOnlyTheAttributesSetOnIt)
{
  const tag_t assembly  = PART_create_part("assembly", PART_millimetres);
  const tag_t component = PART_create_part("bracket", PART_millimetres);
  // The work part changes twice: the component is current while the prototype is made, the
  // assembly while its occurrence is created and given an attribute.
  Part::Context::SetWorkPart(component);
  const tag_t prototype = smartObject();
  Attr::SetUserAttribute(prototype, UString("INHERITED"), 1);
  Attr::SetUserAttribute(prototype, UString(kNCFEAT_featureNameTitle), UString("HOLE_1"));
  Part::Context::SetWorkPart(assembly);
  const tag_t partOcc    = OCC_create_part_occurrence(assembly, component, OCC_transform_t{});
  // This tag stands for the prototype as seen through partOcc; what is set on it below is told
  // apart from what the prototype carries.
  const tag_t occurrence = OCC_find_occurrence(partOcc, prototype);
  Attr::SetUserAttribute(occurrence, UString("OWN"), 2.5);

  // Title and type must both match: "own" is found as a double despite its case, while the same
  // attribute asked for as an integer is not.
  EXPECT_TRUE(
      NCFEAT_is_own_occurrence_user_attribute(occurrence, UString("own"), IValue::VT_DOUBLE));
  EXPECT_FALSE(
      NCFEAT_is_own_occurrence_user_attribute(occurrence, UString("OWN"), IValue::VT_INTEGER));
  EXPECT_FALSE(
      NCFEAT_is_own_occurrence_user_attribute(occurrence, UString("INHERITED"), IValue::VT_INTEGER))
      << "inherited from the prototype";
  // Ordinary reads do see inherited attributes, although the ownership query above denies them.
  int inherited = 0;
  EXPECT_TRUE(NCFEAT_ask_user_attribute_int(occurrence, UString("inherited"), &inherited));
  EXPECT_FALSE(
      NCFEAT_is_own_occurrence_user_attribute(prototype, UString("INHERITED"), IValue::VT_INTEGER))
      << "not an occurrence";

  std::vector<UString> names;
  NCFEAT_ask_occurrence_user_attribute_names(occurrence, names);
  EXPECT_EQ(names, std::vector<UString>{UString("OWN")});
  names.clear();
  // The full listing gives the occurrence's own titles first, then the inherited ones; the
  // prototype's feature name HOLE_1 is left out here too.
  NCFEAT_ask_user_attribute_names(occurrence, names);
  EXPECT_EQ(names, (std::vector<UString>{UString("OWN"), UString("INHERITED")}));
}
