/*
 * Fills the Kbe store with one feature carrying five attributes of different value types and one
 * plain instance, then reads them back through the CAM_KBE functions. The store is shared by the
 * whole process, so the fixture clears it before and after each test. Readers report success by
 * their return value and hand the result back through an argument. Listings follow the order in
 * which SetUp sets the attributes, so changing that order changes the indices the tests expect.
 */
#include "cam/Kbe.h"

#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;
namespace Kbe = Vorn::Cam::Kbe;

namespace
{
// Tag 103 is used in the tests as an object that was never registered.
constexpr tag_t kFeature = 101;
constexpr tag_t kPlain   = 102;

class KbeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Kbe::Clear();
    Kbe::SetInstance(kFeature, true);
    // "MISSING" is listed as a parameter but never set as an attribute, so a listed name need not
    // have a value. "COUNT" is the reverse: set below, but not listed here.
    Kbe::SetAttribute(
        kFeature, "cam_feature_parameters",
        Kbe::Value::StringList({UString("DEPTH"), UString("THREADED"), UString("MISSING")}));
    Kbe::SetAttribute(kFeature, "DEPTH", Kbe::Value::Number(25.0));
    Kbe::SetAttribute(kFeature, "THREADED", Kbe::Value::Bool(true));
    Kbe::SetAttribute(kFeature, "COUNT", Kbe::Value::Int(4));
    Kbe::SetAttribute(kFeature, "CAM_FEATURE_NAME", Kbe::Value::String(UString("POCKET_1")));
    // An instance without attributes, registered with false: asking for its instance succeeds,
    // asking for CAM parameters doesn't.
    Kbe::SetInstance(kPlain, false);
  }
  void TearDown() override { Kbe::Clear(); }
};
} // namespace

// The value classes the NC feature records compare, one row per stored value.
TEST_F(KbeTest, ValueClassesAndTypedReaders)
{
  const struct
  {
    const char* name;
    int         classId;
  } rows[] = {{"DEPTH", Vorn_IM_NumberInstanceValueClassId},
              {"THREADED", Vorn_IM_BooleanInstanceValueClassId},
              {"COUNT", Vorn_IM_IntegerInstanceValueClassId},
              {"CAM_FEATURE_NAME", Vorn_IM_StringInstanceValueClassId},
              {"cam_feature_parameters", Vorn_IM_StringListInstanceValueClassId}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    // Reset for each row, so the id found for the row before can't make this one pass.
    int classId = 0;
    EXPECT_TRUE(CAM_KBE_ask_attr_type(kFeature, row.name, &classId));
    EXPECT_EQ(classId, row.classId);
    EXPECT_TRUE(CAM_KBE_has_attribute(kFeature, row.name));
  }
  // A failed lookup must leave the caller's variable alone, so -7 has to survive.
  int classId = -7;
  EXPECT_FALSE(CAM_KBE_ask_attr_type(kFeature, "MISSING", &classId));
  EXPECT_EQ(classId, -7);
  EXPECT_FALSE(CAM_KBE_ask_attr_type(kFeature, "depth", &classId)) << "names compare exactly";

  double d = 0.0;
  EXPECT_TRUE(CAM_KBE_ask_dbl_attr_value(kFeature, "DEPTH", &d));
  EXPECT_DOUBLE_EQ(d, 25.0);
  int i = -1;
  // Typed readers don't convert: 25.0 is a whole number, yet the integer reader refuses it and
  // leaves i at -1.
  EXPECT_FALSE(CAM_KBE_ask_int_attr_value(kFeature, "DEPTH", &i)) << "a number is no integer";
  EXPECT_EQ(i, -1);
  EXPECT_TRUE(CAM_KBE_ask_int_attr_value(kFeature, "COUNT", &i));
  EXPECT_EQ(i, 4);
  bool b = false;
  EXPECT_TRUE(CAM_KBE_ask_bool_attr_value(kFeature, "THREADED", &b));
  EXPECT_TRUE(b);
  char* text = nullptr;
  ASSERT_TRUE(CAM_KBE_ask_string_attr_value(kFeature, "CAM_FEATURE_NAME", &text));
  EXPECT_STREQ(text, "POCKET_1");
  // The string reader hands over allocated memory, which the caller releases with SM_free. The
  // list reader below fills the caller's vector instead.
  SM_free(text);
  std::vector<UString> list;
  EXPECT_TRUE(CAM_KBE_ask_string_list_attr_value(kFeature, "cam_feature_parameters", list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].str(), "THREADED");
}

TEST_F(KbeTest, InstancesCamParametersAndListings)
{
  EXPECT_NE(CAM_KBE_ask_im_instance_of_obj(kFeature, "is_kbe_feature"), nullptr);
  EXPECT_NE(CAM_KBE_ask_im_instance_of_obj(kPlain, "NCFEAT_ask_feature_name_of_entity"), nullptr);
  EXPECT_EQ(CAM_KBE_ask_im_instance_of_obj(103, "is_kbe_feature"), nullptr);
  EXPECT_EQ(CAM_KBE_ask_im_instance_of_obj(NULL_TAG, "x"), nullptr);
  // The label passed with each request is recorded in call order, even when the answer was null,
  // as for 103 and NULL_TAG.
  EXPECT_EQ(Kbe::AskedLabels(),
            (std::vector<std::string>{"is_kbe_feature", "NCFEAT_ask_feature_name_of_entity",
                                      "is_kbe_feature", "x"}));
  EXPECT_TRUE(CAM_KBE_ask_cam_params_exists(kFeature));
  EXPECT_FALSE(CAM_KBE_ask_cam_params_exists(kPlain));
  EXPECT_FALSE(CAM_KBE_ask_cam_params_exists(103));

  std::vector<UString> names, values;
  // The return value is the number of attributes, and names and values run in parallel: index 1 is
  // DEPTH in both.
  EXPECT_EQ(CAM_KBE_ask_all_attributes(kFeature, names, values), 5);
  ASSERT_EQ(names.size(), 5u);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(names[1].str(), "DEPTH");
  EXPECT_EQ(values[0].str(), "{DEPTH, THREADED, MISSING}");
  // Values are listed as text by their type: the number 25.0 becomes "25", the boolean "true", and
  // a string list is put in braces.
  EXPECT_EQ(values[1].str(), "25");
  EXPECT_EQ(values[2].str(), "true");
  EXPECT_EQ(values[3].str(), "4");
  EXPECT_EQ(values[4].str(), "POCKET_1");
  EXPECT_EQ(CAM_KBE_ask_all_attributes(kPlain, names, values), 0);

  // Setting again replaces in place; removing forgets the object.
  Kbe::SetAttribute(kFeature, "DEPTH", Kbe::Value::Int(30));
  // Emptied so that index 1 below refers to the new listing alone.
  names.clear();
  values.clear();
  CAM_KBE_ask_all_attributes(kFeature, names, values);
  // DEPTH changes from a number to an integer but stays at index 1, so replacing a value doesn't
  // move it to the end.
  EXPECT_EQ(names[1].str(), "DEPTH");
  EXPECT_EQ(values[1].str(), "30");
  Kbe::RemoveInstance(kFeature);
  EXPECT_FALSE(CAM_KBE_has_attribute(kFeature, "DEPTH"));
}
