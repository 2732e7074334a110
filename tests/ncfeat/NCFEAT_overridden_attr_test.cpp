// Overridden attribute values of older part files: the kinds' type tests and comparison (names
// and texts without regard to case, reals within 1e-10, NaN equal to NaN), lookup by name or
// display name, and the values read back from a file written under the older class names.
#include "ncfeat/NCFEAT_overridden_attr.h"

#include "NcfeatTestSupport.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_logical_attr.h"
#include "ncfeat/NCFEAT_string_attr.h"
#include "part/Part.h"
#include "part/PartFile.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <variant>

using namespace Vorn;

namespace
{
using Value = std::variant<int, double, bool, const char*>;

// The alternative that the value holds picks the class, so the way a caller writes a literal
// decides the kind: 3 makes an integer attribute, 3.0 a real, true a logical and "x" a text. The
// name is set once at the end, through the common base pointer.
NCFEAT_overridden_attr* make(const char* name, const Value& value)
{
  NCFEAT_overridden_attr* attr = nullptr;
  if (const int* i = std::get_if<int>(&value))
  {
    auto* a = Cam::Schema::NewObject<NCFEAT_integer_attr>();
    a->set_value(*i);
    attr = a;
  }
  else if (const double* d = std::get_if<double>(&value))
  {
    auto* a = Cam::Schema::NewObject<NCFEAT_double_attr>();
    a->set_value(*d);
    attr = a;
  }
  else if (const bool* b = std::get_if<bool>(&value))
  {
    auto* a = Cam::Schema::NewObject<NCFEAT_logical_attr>();
    a->set_value(*b);
    attr = a;
  }
  else
  {
    // Only const char* is left here. A further alternative added to Value without its own branch
    // would reach this std::get and throw std::bad_variant_access.
    auto* a = Cam::Schema::NewObject<NCFEAT_string_attr>();
    a->set_value(std::get<const char*>(value));
    attr = a;
  }
  attr->set_attr_name(name);
  return attr;
}

// One comparison: two attributes, each given by name and value, and whether they count as equal.
// The literal types in a row matter as much as the numbers, since they choose the kinds being
// compared.
struct EqualCase
{
  const char* what;
  const char* nameA;
  Value       a;
  const char* nameB;
  Value       b;
  bool        equal;
};

class OverriddenAttrTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(OverriddenAttrTest, KindsCompareByTypeNameAndValue)
{
  const double    nan     = std::numeric_limits<double>::quiet_NaN();
  // The real rows sit on either side of the tolerance: 5e-11 is half of 1e-10, and 1e-9 is ten
  // times it. Doubles near 2.0 are about 4e-16 apart, so both offsets survive the addition.
  const EqualCase cases[] = {
      {"integer names ignore case", "DEPTH", 3, "depth", 3, true},
      {"integer values differ", "DEPTH", 3, "DEPTH", 4, false},
      {"integer against logical", "DEPTH", 1, "DEPTH", true, false},
      {"logical values", "THROUGH", true, "through", true, true},
      {"logical values differ", "THROUGH", true, "THROUGH", false, false},
      {"texts ignore case", "NAME", "Pocket", "name", "POCKET", true},
      {"texts differ", "NAME", "Pocket", "NAME", "Slot", false},
      {"names differ", "DEPTH", 3, "WIDTH", 3, false},
      {"reals within 1e-10", "DEPTH", 2.0, "DEPTH", 2.0 + 5e-11, true},
      {"reals beyond 1e-10", "DEPTH", 2.0, "DEPTH", 2.0 + 1e-9, false},
      {"NaN equals NaN", "DEPTH", nan, "DEPTH", nan, true},
      {"NaN against a number", "DEPTH", nan, "DEPTH", 2.0, false},
      {"real against integer", "DEPTH", 3.0, "DEPTH", 3, false},
  };
  for (const EqualCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    NCFEAT_overridden_attr* a = make(c.nameA, c.a);
    NCFEAT_overridden_attr* b = make(c.nameB, c.b);
    // Equality has to hold in both directions. In the mixed rows the two calls start from
    // different kinds, so one direction alone would leave the other kind's answer untested.
    EXPECT_EQ(a->is_equal(b), c.equal);
    EXPECT_EQ(b->is_equal(a), c.equal);
    EXPECT_FALSE(a->is_equal(nullptr));
  }
  NCFEAT_overridden_attr* i = make("A", 1);
  NCFEAT_overridden_attr* s = make("A", "x");
  EXPECT_TRUE(i->is_integer());
  EXPECT_FALSE(i->is_double() || i->is_string() || i->is_logical());
  EXPECT_TRUE(s->is_string());
  EXPECT_FALSE(s->is_integer() || s->is_double() || s->is_logical());
}

TEST_F(OverriddenAttrTest, FoundByNameOrDisplayNameIgnoringCase)
{
  NCFEAT_overridden_attr* a = make("FLOOR_STOCK", 0.5);
  a->set_display_name("Floor Stock");
  EXPECT_TRUE(a->IsNamed("floor_stock"));
  // With a space instead of the underscore this matches only the display name; the line before
  // matches only the attribute name.
  EXPECT_TRUE(a->IsNamed("FLOOR STOCK"));
  EXPECT_FALSE(a->IsNamed("WALL_STOCK"));
  EXPECT_FALSE(a->IsNamed(""));
}

// An older file: the values were written under the classes' short names in the schema
// "NCFEAT"; reading them back gives the same values, and the display name (never stored) empty.
TEST_F(OverriddenAttrTest, ValuesOfAnOlderFileReadBackAndCompare)
{
  // The order of creation matters: the loaded records are taken by position below, as integer,
  // real, logical and text.
  NCFEAT_overridden_attr* depth = make("DEPTH", 12);
  depth->set_display_name("Depth");
  make("RADIUS", 2.5);
  make("THROUGH", true);
  make("COMMENT", "Deburr");
  const std::string path = ::testing::TempDir() + "ncfeat_overridden_old.prt";
  PartFile::Save(m_part, path);
  // SQL substr counts from 1, so starting at 7 drops the first six characters, the length of
  // "Vorn::".
  doctor(path, "UPDATE classes SET name = substr(name, 7), schema = 'NCFEAT', schema_version = 9"
               " WHERE schema = 'Vorn::NCFEAT';");

  // The session is reset before loading, so the values checked below come from the file and not
  // from the objects made above.
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path);
  // Asking for the base class id brings back all four derived kinds in one list.
  const auto  loaded = PART_cycle_objects(part, NCFEAT_overridden_attr::ThisClassId);
  ASSERT_EQ(loaded.size(), 4u);
  auto* i = OM::TagToTypedPointer<NCFEAT_integer_attr>(loaded[0]);
  auto* d = OM::TagToTypedPointer<NCFEAT_double_attr>(loaded[1]);
  auto* l = OM::TagToTypedPointer<NCFEAT_logical_attr>(loaded[2]);
  auto* s = OM::TagToTypedPointer<NCFEAT_string_attr>(loaded[3]);
  ASSERT_TRUE(i && d && l && s);
  EXPECT_EQ(i->ask_attr_name(), "DEPTH");
  EXPECT_EQ(i->ask_value(), 12);
  EXPECT_EQ(i->ask_display_name(), "");
  EXPECT_DOUBLE_EQ(d->ask_value(), 2.5);
  EXPECT_TRUE(l->ask_value());
  EXPECT_EQ(s->ask_value(), "Deburr");
  EXPECT_TRUE(i->is_equal(make("depth", 12)));
  EXPECT_TRUE(s->is_equal(make("comment", "DEBURR")));
  // A difference of 1e-6 is far beyond the 1e-10 tolerance, so the loaded real must compare as
  // different.
  EXPECT_FALSE(d->is_equal(make("RADIUS", 2.5 + 1e-6)));
  std::remove(path.c_str());
}
