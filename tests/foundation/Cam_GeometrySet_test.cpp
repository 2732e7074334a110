// Geometry sets and their rules driven as the host drives them: filled from a selection collector
// on update through the update log, entities logged for deletion refused, deleted entities
// leaving the set, suppression by entity state, copies within and across parts, equality with its
// trace, highlighting and the move of stored data.
#include "foundation/Cam_GeometrySet.h"

#include "cam/ScCollector.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_GeometryRule.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Display.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
class GeometrySetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAttributeClasses();
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    System::Log::ClearAll();
    System::Assert::ClearReports();
    Display::Recorder::Get().Clear();
    m_level = MACH__checking_level;
  }
  void TearDown() override
  {
    MACH__checking_level = m_level;
    RDEBUG__enabled      = false;
    System::Debug::ResetForTests();
    OM::ResetSessionForTesting();
  }

  // An entity of the work part: any tagged object will do for the set.
  static tag_t entity()
  {
    OM::Object* item = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr);
    return item->Tag();
  }
  // A collector whose last evaluation selected these entities.
  static SC_collector* collectorOf(const std::vector<tag_t>& entities)
  {
    SC_collector* c = SC_collectorFactory::from_rules(NULL_TAG, {});
    c->m_result     = entities;
    return c;
  }
  static std::vector<tag_t> entities(const GeometrySet* set)
  {
    std::vector<tag_t> out;
    set->GetEntities(out);
    return out;
  }

  tag_t m_part  = NULL_TAG;
  int   m_level = 0;
};
} // namespace

TEST_F(GeometrySetTest, FactoriesMakeSetsAndRulesOfTheirSchemas)
{
  GeometrySet* plain = GeometrySetFactory::Create(nullptr);
  EXPECT_TRUE(plain->IsOfClass(GeometrySet::ThisClassId));
  EXPECT_EQ(plain->GetObjectType(), UString());
  EXPECT_EQ(plain->GetGeometryRule(), nullptr);
  EXPECT_EQ(PART_ask_part_of_object(plain->Tag()), m_part);
  EXPECT_EQ(GeometrySetFactory::Create(nullptr, "FACES")->GetObjectType(), UString("FACES"));

  SC_collector* collector = collectorOf({entity()});
  GeometrySet*  ruled     = GeometrySetFactory::Create(nullptr, "FACES", collector);
  ASSERT_NE(ruled->GetGeometryRule(), nullptr);
  EXPECT_EQ(ruled->GetGeometryRule()->GetCollector(), collector);
  EXPECT_EQ(ruled->GetEntityCount(), 0); // filled by the first update

  GeometryRule* seeded = GeometryRuleFactory::Create(nullptr, collector, 77u);
  EXPECT_EQ(seeded->GetSeed(), 77u);
  EXPECT_EQ(seeded->GetCollector(), collector);
  EXPECT_EQ(GeometryRuleFactory::Create(nullptr, nullptr)->GetCollector(), nullptr);
  // The typed-object interface falls through to the root.
  EXPECT_NE(Schema::GetInterface<ITypedObject>(ruled), nullptr);
}

TEST_F(GeometrySetTest, UpdateRefillsFromTheCollectorAndDeletedEntitiesLeave)
{
  const tag_t   a = entity(), b = entity(), c = entity();
  SC_collector* collector = collectorOf({a, b, 999999u, b});
  GeometrySet*  set       = GeometrySetFactory::Create(nullptr, "FACES", collector);
  set->InsertEntity(c); // replaced by the rule's entities on update

  UPDATE_log_object_to_update(set);
  UPDATE_do_update();
  EXPECT_EQ(set->GetEntitiesRange(), (std::vector<tag_t>{a, b})); // no object, no link; once each

  collector->m_result = {c};
  UPDATE_log_object_to_update(set);
  UPDATE_do_update();
  EXPECT_EQ(set->GetEntitiesRange(), (std::vector<tag_t>{c}));

  // A linked entity is deleted: its link goes and the set is updated from its rule again, which
  // no longer finds the entity.
  collector->m_result = {a, c};
  UPDATE_log_object_to_update(set);
  UPDATE_do_update();
  UPDATE_log_entity_to_delete(c);
  UPDATE_do_update();
  EXPECT_TRUE(UPDATE_is_entity_updated(set->Tag()));
  EXPECT_EQ(set->GetEntitiesRange(), (std::vector<tag_t>{a}));

  // Without a rule the link just goes.
  GeometrySet* plain = GeometrySetFactory::Create(nullptr);
  plain->InsertEntity(a);
  plain->InsertEntity(b);
  UPDATE_log_entity_to_delete(a);
  UPDATE_do_update();
  EXPECT_EQ(plain->GetEntitiesRange(), (std::vector<tag_t>{b}));
}

TEST_F(GeometrySetTest, EntitiesLoggedForDeletionAreRefused)
{
  GeometrySet* set = GeometrySetFactory::Create(nullptr);
  const tag_t  a = entity(), doomed = entity();
  EXPECT_TRUE(set->InsertEntity(a));
  EXPECT_FALSE(set->InsertEntity(a)); // already linked
  UPDATE_log_entity_to_delete(doomed);
  EXPECT_FALSE(set->InsertEntity(doomed));
  EXPECT_EQ(set->GetEntitiesRange(), (std::vector<tag_t>{a}));
  EXPECT_TRUE(set->HasEntity(a));
  EXPECT_TRUE(set->RemoveEntity(a));
  EXPECT_EQ(set->GetEntityCount(), 0);
  UPDATE_do_update();
}

TEST_F(GeometrySetTest, SuppressedWhenEveryEntityIsAsleep)
{
  GeometrySet* set = GeometrySetFactory::Create(nullptr);
  EXPECT_FALSE(set->IsSuppressed());
  const tag_t a = entity(), b = entity();
  set->InsertEntity(a);
  set->InsertEntity(b);
  PART_set_entity_state(a, PART_state_asleep);
  EXPECT_FALSE(set->IsSuppressed());
  EXPECT_EQ(entities(set), (std::vector<tag_t>{b})); // asleep entities are not handed out
  PART_set_entity_state(b, PART_state_asleep);
  EXPECT_TRUE(set->IsSuppressed());

  // Out of range: a contract report and no entity.
  MACH__checking_level = 1;
  EXPECT_EQ(set->GetEntity(2), NULL_TAG);
  EXPECT_FALSE(System::Assert::Reports().empty());
  EXPECT_EQ(set->GetEntity(1), b);
}

TEST_F(GeometrySetTest, CopyTakesEntitiesOnlyWithinOnePart)
{
  GeometrySet* source = GeometrySetFactory::Create(nullptr, "FACES");
  Attribute* depth = AttributeOverrideFactory::CreateAttribute(source, "DEPTH", IValue::VT_DOUBLE);
  source->AddAttribute(depth);
  const tag_t a = entity(), b = entity();
  source->InsertEntity(a);
  source->InsertEntity(b);

  dynamic_cast<IValueDouble*>(depth->GetValue())->SetValue(6.0);
  // Without a recogniser the attributes both have take the source's values.
  auto withDepth = []
  {
    GeometrySet* set = GeometrySetFactory::Create(nullptr, "FACES");
    set->AddAttribute(AttributeOverrideFactory::CreateAttribute(set, "depth", IValue::VT_DOUBLE));
    return set;
  };
  auto depthOf = [](GeometrySet* set)
  { return dynamic_cast<IValueDouble*>(set->GetAttribute(0)->GetValue())->GetValue(); };

  GeometrySet* same = withDepth();
  EXPECT_TRUE(same->Copy(source));
  EXPECT_EQ(same->GetEntitiesRange(), (std::vector<tag_t>{a, b}));
  EXPECT_DOUBLE_EQ(depthOf(same), 6.0);

  Part::Context::SetWorkPart(PART_create_part("other", PART_millimetres));
  GeometrySet* other = withDepth();
  EXPECT_TRUE(other->Copy(source));
  EXPECT_EQ(other->GetEntityCount(), 0);
  EXPECT_DOUBLE_EQ(depthOf(other), 6.0);

  // With a rule: the source's rule is copied and the set updated from it.
  Part::Context::SetWorkPart(m_part);
  GeometrySet* ruledSource = GeometrySetFactory::Create(nullptr, "FACES", collectorOf({b}));
  GeometrySet* ruled       = GeometrySetFactory::Create(nullptr, "FACES", collectorOf({a}));
  EXPECT_TRUE(ruled->Copy(ruledSource));
  EXPECT_EQ(ruled->GetGeometryRule()->GetCollector(),
            ruledSource->GetGeometryRule()->GetCollector());
  EXPECT_EQ(ruled->GetEntitiesRange(), (std::vector<tag_t>{b}));

  // Not a geometry set: nothing.
  EXPECT_FALSE(same->Copy(nullptr));
}

TEST_F(GeometrySetTest, EqualityComparesEntitiesAsASetAndTracesDifferentCounts)
{
  const tag_t  a = entity(), b = entity(), c = entity();
  GeometrySet* x = GeometrySetFactory::Create(nullptr, "FACES");
  GeometrySet* y = GeometrySetFactory::Create(nullptr, "FACES");
  x->SetName("SET_1");
  for (tag_t t : {c, a, b})
    x->InsertEntity(t);
  for (tag_t t : {b, c, a})
    y->InsertEntity(t);
  GeometrySet* empty = GeometrySetFactory::Create(nullptr, "FACES");
  RDEBUG__enabled    = true;
  System::Debug::SetFlag("Cam_FBM_Update", 1);
  System::Log::ClearSystemLog();
  EXPECT_TRUE(x->IsEqual(y));
  EXPECT_EQ(System::Log::SystemLogText(), "");

  y->RemoveEntity(c);
  EXPECT_FALSE(x->IsEqual(y));
  const std::string reason = "Vorn::Cam::GeometrySet SET_1 changed. Reason: number of referenced "
                             "entities are not the same (3 versus 2)\n";
  auto              list   = [](std::vector<tag_t> t)
  {
    std::sort(t.begin(), t.end());
    std::string s;
    for (tag_t v : t)
      s += (s.empty() ? "" : ", ") + std::to_string(v);
    return s;
  };
  EXPECT_EQ(System::Log::SystemLogText(),
            " *** GEOMETRY SET UPDATE *******************************************************\n" +
                reason + reason + "Current entities: " + list({a, b, c}) + "\n" +
                "Found entities  : " + list({a, b}) + "\n");

  // Same count, another entity: unequal without a trace.
  y->InsertEntity(entity());
  System::Log::ClearSystemLog();
  EXPECT_FALSE(x->IsEqual(y));
  EXPECT_EQ(System::Log::SystemLogText(), "");
  // Flag off: unequal, nothing written.
  System::Debug::SetFlag("Cam_FBM_Update", 0);
  EXPECT_FALSE(x->IsEqual(empty));
  EXPECT_EQ(System::Log::SystemLogText(), "");
  // An empty set traces an empty list after its label.
  System::Debug::SetFlag("Cam_FBM_Update", 1);
  empty->SetName("SET_0");
  EXPECT_FALSE(empty->IsEqual(y));
  EXPECT_NE(System::Log::SystemLogText().find("Current entities: \n"), std::string::npos);
}

TEST_F(GeometrySetTest, HighlightAndMoveOfStoredData)
{
  const tag_t  a = entity(), b = entity();
  GeometrySet* set = GeometrySetFactory::Create(nullptr, "FACES", collectorOf({a}));
  set->InsertEntity(a);
  set->InsertEntity(b);
  set->highlight(Display::HighlightContext(true));
  EXPECT_TRUE(Display::Recorder::Get().IsHighlighted(a));
  EXPECT_TRUE(Display::Recorder::Get().IsHighlighted(b));
  set->highlight(Display::HighlightContext(false));
  EXPECT_FALSE(Display::Recorder::Get().IsHighlighted(a));
  const std::size_t events = Display::Recorder::Get().highlights.size();
  GeometrySetFactory::Create(nullptr)->highlight(Display::HighlightContext(true));
  EXPECT_EQ(Display::Recorder::Get().highlights.size(), events); // empty set: nothing

  // CopyFrom moves the links; the rule reference is shared, the source keeps it.
  GeometrySet* target = Schema::NewObject<GeometrySet>();
  target->CopyFrom(set);
  EXPECT_EQ(target->GetEntitiesRange(), (std::vector<tag_t>{a, b}));
  EXPECT_EQ(set->GetEntityCount(), 0);
  EXPECT_EQ(target->GetGeometryRule(), set->GetGeometryRule());
  EXPECT_EQ(target->GetObjectType(), UString("FACES"));
}

TEST_F(GeometrySetTest, SurvivesSaveAndReloadWithTypeAttributesLinksAndRule)
{
  const tag_t  a = entity(), b = entity();
  GeometrySet* set = GeometrySetFactory::Create(nullptr, "FACES", collectorOf({a, b}));
  set->SetName("SET_1");
  AttributeOverride* depth =
      AttributeOverrideFactory::CreateAttribute(set, "DEPTH", IValue::VT_DOUBLE);
  dynamic_cast<IValueDouble*>(depth->GetOverrideValue())->SetValue(4.5);
  set->AddAttribute(depth);
  set->update();
  ASSERT_EQ(set->GetEntityCount(), 2);
  const std::string path = ::testing::TempDir() + "geometry_set_reload.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  const tag_t        part = PartFile::Load(path);
  std::vector<tag_t> sets = PART_cycle_objects(part, GeometrySet::ThisClassId);
  ASSERT_EQ(sets.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<GeometrySet>(sets[0]);
  EXPECT_EQ(loaded->GetObjectType(), UString("FACES"));
  EXPECT_EQ(loaded->GetObjectName(), UString("SET_1"));
  double value = 0;
  ASSERT_TRUE(GetAttributeValue(loaded->GetAttribute(UString("depth")), value));
  EXPECT_DOUBLE_EQ(value, 4.5);
  ASSERT_EQ(loaded->GetEntityCount(), 2);
  for (tag_t t : loaded->GetEntitiesRange())
    EXPECT_NE(OM::TagToTypedPointer<OmTest::Item>(t), nullptr);
  ASSERT_NE(loaded->GetGeometryRule(), nullptr);
  EXPECT_NE(loaded->GetGeometryRule()->GetCollector(), nullptr);
  std::remove(path.c_str());
}
