// What every record kind says about itself: the source word of each kind (a realised feature
// reports its prototype's), the search method and occurrenceability of the base, the values of
// older files (overridden attributes, colour), and whether the data a record stands on is loaded.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_ferrowin.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "ncfeat/NCFEAT_point.h"
#include "ncfeat/NCFEAT_realized.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/PartFile.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatKindsTest : public NcfeatTest::Session
{
};
} // namespace

TEST_F(NcfeatKindsTest, SourceTypeOfEachKind)
{
  // This kind reports the source name stored on it, so the attribute is set before the table is
  // checked. The other rows need no such preparation.
  auto* mapped = Cam::Schema::NewObject<NCFEAT_mapped>();
  OM::SetAttributeValue(mapped, NCFEAT_mapped::m_sourceNameAttId,
                        OM::Value{{OM::Scalar(UString("KBE_LIBRARY"))}});
  struct Case
  {
    const char* what;
    NCFEAT*     record;
    const char* source;
    // Rows that leave this out expect 0. Only the recognised and the mapped kind expect 1.
    int         searchMethod = 0; // recognised kinds that stored none were found by the engine: 1
  };
  const Case cases[] = {
      {"base", TestRecord::Create(m_part, {}, NULL_TAG), ""},
      {"standard", Cam::Schema::NewObject<NCFEAT_standard>(), "CAD"},
      {"advanced hole", Cam::Schema::NewObject<NCFEAT_advanced_hole>(), "CAD"},
      {"user defined", Cam::Schema::NewObject<NCFEAT_user_defined>(), "UDF"},
      {"recognised", Cam::Schema::NewObject<NCFEAT_ferrowin>(), "Ferrowin", 1},
      {"mapped", mapped, "KBE_LIBRARY", 1},
      {"face", Cam::Schema::NewObject<NCFEAT_face>(), "Tagged"},
      {"edge", Cam::Schema::NewObject<NCFEAT_edge>(), "Tagged"},
      {"point", Cam::Schema::NewObject<NCFEAT_point>(), "Tagged"},
      {"arc", Cam::Schema::NewObject<NCFEAT_arc>(), "Tagged"},
      {"wire arc", Cam::Schema::NewObject<NCFEAT_arc_wedm>(), "QJ/VTL"},
      {"realised without prototype", Cam::Schema::NewObject<NCFEAT_realized>(), ""},
  };
  // Occurrenceability has no column in the table because every kind must answer 0.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.record->GetSourceType(), UString(c.source));
    EXPECT_EQ(c.record->AskSearchMethod(), c.searchMethod);
    EXPECT_EQ(c.record->ask_occurrenceability_type(), 0);
  }
}

TEST_F(NcfeatKindsTest, ValuesOfOlderFilesAreReadAsOptionalValues)
{
  // With the optional value absent, the count is 0 and the range is empty, so even index 0 is out
  // of range and throws.
  TestRecord* record = TestRecord::Create(m_part, {}, NULL_TAG);
  EXPECT_EQ(record->GetOverriddenLegacyAttributeCount(), 0);
  EXPECT_TRUE(record->GetOverriddenAttrsRange().empty());
  EXPECT_ANY_THROW(record->GetOverriddenLegacyAttribute(0));

  auto* first  = Cam::Schema::NewObject<NCFEAT_integer_attr>();
  auto* second = Cam::Schema::NewObject<NCFEAT_integer_attr>();
  // The references are written straight into the optional attribute, as a file would supply them.
  // Their order is the index order: 0 is first and 1 is second.
  OM_set_opt_att(record, NCFEAT::overridden_attrsAttId,
                 OM::Value{{OM::Scalar(first->Tag()), OM::Scalar(second->Tag())}});
  // Two values make 0 and 1 the valid indices. Both 2, just past the end, and -1 must throw
  // instead of returning null.
  EXPECT_EQ(record->GetOverriddenLegacyAttributeCount(), 2);
  EXPECT_EQ(record->GetOverriddenAttrsRange(),
            (std::vector<NCFEAT_overridden_attr*>{first, second}));
  EXPECT_EQ(record->GetOverriddenLegacyAttribute(1), second);
  EXPECT_ANY_THROW(record->GetOverriddenLegacyAttribute(2));
  EXPECT_ANY_THROW(record->GetOverriddenLegacyAttribute(-1));

  auto* standard = Cam::Schema::NewObject<NCFEAT_standard>();
  // An absent colour differs from a stored -1: before the first call to the setter there is no
  // value, afterwards -1 is returned as a value like 186.
  EXPECT_FALSE(standard->GetColorAttribute().has_value());
  standard->SetColorAttribute(-1);
  EXPECT_EQ(standard->GetColorAttribute(), -1);
  standard->SetColorAttribute(186);
  EXPECT_EQ(standard->GetColorAttribute(), 186);
}

TEST_F(NcfeatKindsTest, LoadStateFollowsTheFirstLinkThenTheFeatureThenTheBody)
{
  // Each record below stands on at most one thing, a link, a body or a feature, so each check
  // shows that this one alone is enough.
  TestRecord* empty = TestRecord::Create(m_part, {}, NULL_TAG);
  EXPECT_FALSE(empty->IsFullyLoaded()) << "nothing to stand on";
  // Nothing but the status changes here. The record still has no link, feature or body, yet it now
  // counts as loaded, so code waiting for its data need not wait for it.
  empty->SetStatusImpl(NCFEAT::kNotValid);
  EXPECT_TRUE(empty->IsFullyLoaded()) << "already given up";

  EXPECT_TRUE(TestRecord::Create(m_part, {smartObject()}, NULL_TAG)->IsFullyLoaded());
  EXPECT_TRUE(TestRecord::Create(m_part, {}, smartObject())->IsFullyLoaded());
  // Create takes no feature, so the tag is set afterwards. Entities and body stay empty, which
  // leaves the feature as the only thing that can answer.
  TestRecord* onFeature = TestRecord::Create(m_part, {}, NULL_TAG);
  onFeature->set_feature_tag(smartObject());
  EXPECT_TRUE(onFeature->IsFullyLoaded());
}
