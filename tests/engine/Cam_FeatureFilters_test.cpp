// The feature filters on NC feature records of real kernel bodies: by type, by direction within a
// tolerance, by membership of feature geometry groups, and by the part geometry of a geometry
// group with its machine coordinate system; and the factory that makes every kind.
#include "engine/Cam_FilterFactory.h"
#include "engine/Cam_IFilterDirection.h"
#include "engine/Cam_IFilterGeometryParent.h"
#include "engine/Cam_IFilterType.h"

#include "FilterTestSupport.h"
#include "fbm/IFilterReference.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_McsDirection.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NcfeatGroupFixture.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Vorn;
using Vorn::Cam::Fbm::FilterFactory;
using Vorn::FilterTest::FilterRecord;

namespace
{
// Degrees to radians, for std::sin and std::cos, which take radians: 180 * kDegree is pi.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Records of holes on kernel blocks: a through hole and a blind hole, each in a block of its own,
// with their frames on the top face (Z up) unless told otherwise.
class FeatureFilterSession : public NcfeatTest::GroupSession
{
protected:
  // The base session must come first, since the part used below is set up there. The record schema
  // and both hole types are in place before the first record is made, and each body exists before
  // the record that refers to it.
  void SetUp() override
  {
    GroupSession::SetUp();
    FilterTest::RegisterFilterRecordSchema();
    m_recogniser.DefineType("ZQHOLE", "");
    m_recogniser.DefineType("ZQHOLE_BLIND", "");
    // Only ZQHOLE gets a second direction. ZQHOLE_BLIND keeps none, and the machine access test
    // asserts this difference on its own records before relying on it.
    m_recogniser.types["ZQHOLE"].alternativeDirection = "BOTTOM";
    m_recogniser.Install();
    // The scale replaces the 0.001 default before any body is built, because both body makers take
    // it. Record origins such as {0, 0, 40} are passed without it.
    m_factor      = PART_ask_part_to_kernel_scale(m_part);
    m_throughBody = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
    m_blindBody   = own(Vorn::Test::MakeBlindDrilledHole(m_factor));
    m_through     = record("ZQHOLE", m_throughBody, {0, 0, 40}, {0, 0, 1});
    m_blind       = record("ZQHOLE_BLIND", m_blindBody, {0, 0, 40}, {0, 0, 1});
  }

  // Assigns a freshly built body to the test part and hands back its tag, so a body can be made,
  // owned and stored in one expression.
  tag_t own(const Vorn::Test::Fixture& fixture) const
  {
    Vorn::Test::Check(Kernel::SetBodyPart(fixture.body, m_part), "body ownership");
    return fixture.body;
  }
  FilterRecord* record(const char* type, tag_t body, Math::Point3 origin, Math::Vector3 z) const
  {
    return FilterTest::MakeHoleRecord(m_part, type, body, origin, z);
  }
  // Makes an active filter with an empty name, which leaves the kind's own name in place. It is
  // static and uses no fixture state, so a member initialiser can call it before SetUp has run.
  static Memory::SharedPtr<Mfg::Core::IFilter> make(FilterFactory::FBM_FILTERS kind)
  {
    auto filter = FilterFactory::MakeFilter(kind, "", true);
    EXPECT_TRUE(filter);
    return filter;
  }
  // The null between the two records makes each list evaluation cover a null entry too: an active
  // filter has to drop it, an inactive one hands it back.
  std::vector<OM::Object*> records() const { return {m_through, nullptr, m_blind}; }

  CamTest::FakeFeatureRecognizer m_recogniser;
  double                         m_factor      = 0.001;
  tag_t                          m_throughBody = NULL_TAG;
  tag_t                          m_blindBody   = NULL_TAG;
  FilterRecord*                  m_through     = nullptr;
  FilterRecord*                  m_blind       = nullptr;
};

// These empty subclasses only give each filter its own suite name over the shared fixture.
class FilterFeatureType : public FeatureFilterSession
{
};
class FilterFeatureDirection : public FeatureFilterSession
{
};
class FilterUnusedFeatures : public FeatureFilterSession
{
};
class FilterFeatureGeometry : public FeatureFilterSession
{
protected:
  // Runs after the base SetUp because the parent geometry is given the two block bodies made
  // there.
  void SetUp() override
  {
    FeatureFilterSession::SetUp();
    // The machine coordinate system of the setup, whose tool axis is its Z (the part's Z), holding
    // both blocks.
    m_parts = m_cam.Find("MCS_MAIN");
    ASSERT_NE(m_parts, nullptr);
    // The current setup is session state that outlives this object, so TearDown has to undo it.
    SETUP_set_current_setup(SETUP_ask_setup_in_part(m_part));
    // Only X and Y are given; Z follows as X cross Y, here (1,0,0) x (0,1,0) = (0,0,1). Swapping
    // the two vectors would turn the tool axis to -Z and reverse the access results.
    const tag_t xform = XFORM_create_doubles(m_part, 1, Math::Point3(0, 0, 0),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    ASSERT_TRUE(m_parts->set_eid_value(Cam::McsDirection::PARAM_MCS_INDEX,
                                       CSYSTEM_xform_create(m_part, 1, xform)));
    // Just these two bodies are listed. A record on another block, even one of the same shape and
    // type, therefore counts as outside the parent.
    ASSERT_TRUE(m_parts->set_tag_vla(3000, {m_throughBody, m_blindBody}));
    m_config = Memory::DynamicCast<Cam::IFilterGeometryParent>(m_filter);
    ASSERT_TRUE(m_config);
  }
  void TearDown() override
  {
    // Cleared before the base teardown, so that the session does not keep pointing at this test's
    // setup.
    SETUP_set_current_setup(nullptr);
    FeatureFilterSession::TearDown();
  }

  PARAM*                                m_parts  = nullptr;
  // Created while the fixture is constructed, so it already exists when SetUp casts it to its
  // configuration interface. Both pointers refer to one filter: tests configure through m_config
  // and evaluate through m_filter.
  Memory::SharedPtr<Mfg::Core::IFilter> m_filter = make(FilterFactory::FILTER_FEATURE_GEOMETRY);
  Memory::SharedPtr<Cam::IFilterGeometryParent> m_config;
};
} // namespace

TEST(FilterFactoryKinds, KindsOneToSevenAreMadeWithTheirNamesAndAnEmptyNameKeepsIt)
{
  const struct
  {
    FilterFactory::FBM_FILTERS kind;
    const char*                name;
  } kinds[] = {
      {FilterFactory::FILTER_FEATURE_TYPE, "FeatureTypeFilter"},
      {FilterFactory::FILTER_FEATURE_DIRECTION, "FeatureDirectionFilter"},
      {FilterFactory::FILTER_UNUSED_FEATURES, "UnusedFeaturesFilter"},
      {FilterFactory::FILTER_FEATURE_GEOMETRY, "FeatureGeometryFilter"},
      {FilterFactory::FILTER_FEATURE_ATTRIBUTE, "FilterFeatureAttribute"},
      {FilterFactory::FILTER_OBJECT_DIRECTION, "ObjectDirectionFilter"},
      {FilterFactory::FILTER_OBJECT_SHORTEST_DISTANCE, "ObjectShortestDistanceFilter"},
  };
  for (const auto& row : kinds)
  {
    SCOPED_TRACE(row.name);
    // Both states are tried so that a maker ignoring the flag and always returning an active
    // filter would fail.
    for (const bool active : {true, false})
    {
      auto own = FilterFactory::MakeFilter(row.kind, "", active);
      ASSERT_TRUE(own);
      EXPECT_EQ(own->GetName(), row.name);
      EXPECT_EQ(own->IsActive(), active);
    }
    EXPECT_EQ(FilterFactory::MakeFilter(row.kind, "Mine", true)->GetName(), "Mine");
  }
  // Each kind answers its configuration interface.
  EXPECT_TRUE(Memory::DynamicCast<Cam::IFilterType>(
      FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_TYPE, "", true)));
  EXPECT_TRUE(Memory::DynamicCast<Cam::IFilterDirection>(
      FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_DIRECTION, "", true)));
  EXPECT_TRUE(Memory::DynamicCast<Cam::IFilterGeometryParent>(
      FilterFactory::MakeFilter(FilterFactory::FILTER_FEATURE_GEOMETRY, "", true)));
  for (auto kind :
       {FilterFactory::FILTER_OBJECT_DIRECTION, FilterFactory::FILTER_OBJECT_SHORTEST_DISTANCE})
    EXPECT_TRUE(Memory::DynamicCast<Mfg::Core::IFilterReference>(
        FilterFactory::MakeFilter(kind, "", true)));
  // A number past the seven kinds gives an empty pointer, so callers have to test the result
  // before using it.
  EXPECT_FALSE(FilterFactory::MakeFilter(FilterFactory::FBM_FILTERS(8), "", true));
}

TEST_F(FilterFeatureType, PassesListedTypesExactlyAndNothingWithAnEmptyList)
{
  auto filter = make(FilterFactory::FILTER_FEATURE_TYPE);
  auto config = Memory::DynamicCast<Cam::IFilterType>(filter);
  EXPECT_TRUE(filter->Evaluate(records()).empty()) << "empty list";

  // POCKET matches no record and does no harm. ZQHOLE is the beginning of the listed ZQHOLE_BLIND,
  // yet the through hole stays out.
  config->SetFeatureTypes({UString("POCKET"), UString("ZQHOLE_BLIND")});
  EXPECT_EQ(filter->Evaluate(records()), (std::vector<OM::Object*>{m_blind}));
  // The first name differs from ZQHOLE only in case; the second is one character longer than
  // ZQHOLE and a mere prefix of ZQHOLE_BLIND. Neither record may pass.
  config->SetFeatureTypes({UString("zqhole"), UString("ZQHOLE_")});
  EXPECT_TRUE(filter->Evaluate(records()).empty()) << "case and the whole text count";
  config->SetFeatureTypes({UString("ZQHOLE"), UString("ZQHOLE_BLIND")});
  EXPECT_EQ(filter->Evaluate(records()), (std::vector<OM::Object*>{m_through, m_blind}));
  // An object that is no feature fails; an inactive filter passes everything.
  EXPECT_FALSE(filter->Evaluate(m_drill));
  filter->SetActive(false);
  // The comparison is with the whole input, so the null entry comes back as well.
  EXPECT_EQ(filter->Evaluate(records()), records());
  filter->SetActive(true);
  // Clearing returns to the empty list, which means nothing passes rather than no restriction. The
  // filter had to be made active again first, or this check would see the inactive pass.
  config->ClearFeatureTypes();
  EXPECT_FALSE(filter->Evaluate(m_through));
}

TEST_F(FilterFeatureDirection, DefaultToleranceSeparatesAThousandthOfADegree)
{
  auto          filter = make(FilterFactory::FILTER_FEATURE_DIRECTION);
  auto          config = Memory::DynamicCast<Cam::IFilterDirection>(filter);
  // 0.001 degree is about 1.745e-5 radian, so the tilted axis is roughly (1.745e-5, 0, 1 -
  // 1.5e-10). The deviation shows in the sine but hardly in the cosine, which matters to anyone
  // changing how the angle is compared.
  const double  off    = 0.001 * kDegree;
  FilterRecord* tilted =
      record("ZQHOLE", m_throughBody, {0, 0, 40}, {std::sin(off), 0.0, std::cos(off)});
  FilterRecord*                  down = record("ZQHOLE", m_throughBody, {0, 0, 0}, {0, 0, -1});
  FilterRecord*                  side = record("ZQHOLE", m_throughBody, {0, 0, 0}, {1, 0, 0});
  const std::vector<OM::Object*> all{m_through, tilted, down, side, nullptr};

  EXPECT_TRUE(filter->Evaluate(all).empty()) << "empty list";
  config->SetDirections({Math::Vector3(0, 0, 1)});
  // Equal and opposite axes pass; a thousandth of a degree off is outside 1e-6 degree.
  EXPECT_EQ(filter->Evaluate(all), (std::vector<OM::Object*>{m_through, down}));
  // The tilt of 0.001 degree now lies within the tolerance, while the perpendicular axis is still
  // far outside it.
  config->SetTolerance(0.01);
  EXPECT_EQ(filter->Evaluate(all), (std::vector<OM::Object*>{m_through, tilted, down}));
  // Matching one listed direction is enough: side agrees with X only, the others with Z only. The
  // result keeps the input order.
  config->SetDirections({Math::Vector3(0, 0, 1), Math::Vector3(1, 0, 0)});
  EXPECT_EQ(filter->Evaluate(all), (std::vector<OM::Object*>{m_through, tilted, down, side}));
  config->ClearDirections();
  EXPECT_TRUE(filter->Evaluate(all).empty());
}

TEST_F(FilterUnusedFeatures, PassesRecordsInNoFeatureGeometryGroup)
{
  auto filter = make(FilterFactory::FILTER_UNUSED_FEATURES);
  EXPECT_EQ(filter->Evaluate(records()), (std::vector<OM::Object*>{m_through, m_blind}));
  // The same filter object is used before and after the group is made, so membership must be
  // looked up at evaluation and not remembered from creation.
  legacyGroup("FEATURE_GEOMETRY_1", {m_blind}, {m_drill});
  EXPECT_EQ(filter->Evaluate(records()), (std::vector<OM::Object*>{m_through}));
  EXPECT_FALSE(filter->Evaluate(m_drill)) << "no machining feature";
}

TEST_F(FilterFeatureGeometry, FeaturesOnTheParentsBodiesPassWhateverTheirDirection)
{
  const tag_t                    other    = own(Vorn::Test::MakeBlockWithThroughHole(m_factor));
  FilterRecord*                  outside  = record("ZQHOLE", other, {0, 0, 40}, {0, 0, 1});
  // Its body is on the parent but its axis is at right angles to the tool axis. It passes below
  // because no access direction has been requested.
  FilterRecord*                  sideways = record("ZQHOLE", m_throughBody, {0, 0, 20}, {1, 0, 0});
  const std::vector<OM::Object*> all{m_through, outside, m_blind, sideways, nullptr};

  EXPECT_TRUE(m_filter->Evaluate(all).empty()) << "no parent yet";
  m_config->SetGeometryParentByName(UString("MCS_MAIN"));
  EXPECT_EQ(m_filter->Evaluate(all), (std::vector<OM::Object*>{m_through, m_blind, sideways}));
  // An unknown name does not leave the earlier parent in force; the filter falls back to passing
  // nothing.
  m_config->SetGeometryParentByName(UString("NO_SUCH_GROUP"));
  EXPECT_TRUE(m_filter->Evaluate(all).empty());
  m_config->SetGeometryParent(m_parts);
  EXPECT_EQ(m_filter->Evaluate(all).size(), 3u);
  // An empty name forgets the part geometry, so nothing passes.
  m_config->SetGeometryParentByName(UString());
  EXPECT_TRUE(m_filter->Evaluate(all).empty());
}

TEST_F(FilterFeatureGeometry, TheMachineReachesTheAxisOrAThroughHolesOtherEnd)
{
  // Entered from below: the machine reaches only +Z, the hole's far end at the top.
  FilterRecord* fromBelow  = record("ZQHOLE", m_throughBody, {0, 0, 0}, {0, 0, -1});
  FilterRecord* blindBelow = record("ZQHOLE_BLIND", m_blindBody, {0, 0, 40}, {0, 0, -1});
  const std::vector<OM::Object*> all{m_through, fromBelow, blindBelow};
  // These are preconditions. Both records point along -Z, so the second direction is what
  // separates them in the checks that follow.
  ASSERT_TRUE(fromBelow->HasAlternativeDirection());
  ASSERT_FALSE(blindBelow->HasAlternativeDirection());

  // The parent has to be set before SetAccessDirection, which takes the tool axis from it at the
  // time of the call.
  m_config->SetGeometryParent(m_parts);
  m_config->SetAccessDirection(true, 1e-6, false);
  // Sign counts here, unlike in the direction filter, where an opposite axis passes: fromBelow
  // points along -Z and the tool axis is +Z.
  EXPECT_EQ(m_filter->Evaluate(all), (std::vector<OM::Object*>{m_through}));
  // With the last argument true, a record's alternative direction is tried too. That admits
  // fromBelow through its far end, whereas blindBelow has no such direction and stays out.
  m_config->SetAccessDirection(true, 1e-6, true);
  EXPECT_EQ(m_filter->Evaluate(all), (std::vector<OM::Object*>{m_through, fromBelow}));
  // With the first argument false, direction no longer matters, even though the last one is still
  // true. All three records lie on the parent's bodies, so all pass.
  m_config->SetAccessDirection(false, 0.0, true);
  EXPECT_EQ(m_filter->Evaluate(all), all);

  // The test is built from the parent set at that moment: without one it allows everything, and
  // a parent set afterwards does not change it.
  auto later       = make(FilterFactory::FILTER_FEATURE_GEOMETRY);
  auto laterConfig = Memory::DynamicCast<Cam::IFilterGeometryParent>(later);
  laterConfig->SetAccessDirection(true, 1e-6, false);
  laterConfig->SetGeometryParent(m_parts);
  // Two of these records point away from the tool axis and still pass. Only the body test uses the
  // parent set late.
  EXPECT_EQ(later->Evaluate(all), all);
}
