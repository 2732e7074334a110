// The feature utilities on NC feature records: the load state of a record of a partially loaded
// part, the records out of date in a part, CAM geometry items made from entities, and the name a
// record takes from the manufacturing information on its faces, and the records a workpiece
// machines.
#include "NcfeatTestSupport.h"
#include "cam/Camgeom.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Pmi.h"
#include "part/UserAttribute.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;
using NcfeatTest::TestRecord;

namespace
{
class FeatureUtilsOnRecordsTest : public NcfeatTest::Session
{
protected:
  static void setStatus(NCFEAT* record, NCFEAT::Status status)
  {
    OM::SetAttributeValue(record, NCFEAT::feature_statusAttId,
                          OM::Value{{OM::Scalar{static_cast<int>(status)}}});
  }
};
} // namespace

// A record of a part loaded partially is loaded with its part and its geometry on request; one
// that stands on nothing is loaded only once given up as not valid.
TEST_F(FeatureUtilsOnRecordsTest, EnsureFullyLoadedLoadsTheRecordWithItsPart)
{
  TestRecord::Create(m_part, {smartObject()}, smartObject());
  TestRecord::Create(m_part, {}, NULL_TAG);
  const std::string path = ::testing::TempDir() + "ncfeat_utils_partial.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  PartFile::LoadOptions options;
  options.partial                  = true;
  const tag_t              part    = PartFile::Load(path, options);
  const std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 2u);
  auto* linked = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(records[0]));
  auto* bare   = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(records[1]));
  ASSERT_TRUE(linked && bare);
  EXPECT_EQ(TAG_ask_tag_loaded(records[0]), 0) << "a stub";

  EXPECT_FALSE(Cam::FeatureUtils::EnsureFullyLoaded(nullptr));
  EXPECT_TRUE(Cam::FeatureUtils::EnsureFullyLoaded(linked));
  EXPECT_EQ(TAG_ask_tag_loaded(records[0]), 1);
  EXPECT_EQ(linked->GetLinkCount(), 1);
  EXPECT_FALSE(Cam::FeatureUtils::EnsureFullyLoaded(bare));
  setStatus(bare, NCFEAT::kNotValid);
  EXPECT_TRUE(Cam::FeatureUtils::EnsureFullyLoaded(bare));
  std::remove(path.c_str());
}

TEST_F(FeatureUtilsOnRecordsTest, OutdatedFeaturesAreTheRecordsChangedAndOutOfDate)
{
  auto* part = static_cast<PART_part*>(TAG_ask_pointer_of_tag(m_part));
  ASSERT_NE(part, nullptr);
  const NCFEAT::Status     statuses[] = {NCFEAT::kUpToDate, NCFEAT::kChangedOutOfDate,
                                         NCFEAT::kChangedAndUpdated, NCFEAT::kChangedOutOfDate,
                                         NCFEAT::kNotValid};
  std::vector<TestRecord*> records;
  for (const NCFEAT::Status status : statuses)
  {
    records.push_back(TestRecord::Create(m_part, {smartObject()}, smartObject()));
    setStatus(records.back(), status);
  }
  const std::vector<Cam::IMachiningFeature*> outdated =
      Cam::FeatureUtils::GetOutdatedFeatures(part);
  ASSERT_EQ(outdated.size(), 2u);
  EXPECT_EQ(outdated[0]->GetBaseOMObject(), records[1]);
  EXPECT_EQ(outdated[1]->GetBaseOMObject(), records[3]);
  EXPECT_TRUE(Cam::FeatureUtils::ContainsOutdatedFeatures(part));
  setStatus(records[1], NCFEAT::kUpToDate);
  setStatus(records[3], NCFEAT::kChangedAndUpdated);
  EXPECT_FALSE(Cam::FeatureUtils::ContainsOutdatedFeatures(part));
}

// One item per usable entity, in order, each with the tolerance; from a pool when one is given.
TEST_F(FeatureUtilsOnRecordsTest, GeomItemsHoldTheEntitiesWithTheTolerance)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(1.0);
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  ASSERT_GE(faces.size(), 3u);
  const std::vector<tag_t> entities{faces[2], faces[0], NULL_TAG, faces[1]};
  EXPECT_EQ(Cam::FeatureUtils::GetGeomItems({}, nullptr, 0.01), nullptr);

  CMEM_pool_s* pool = CMEM_private_create_pool(1024, "geometry items");
  for (CMEM_pool_s* from : {static_cast<CMEM_pool_s*>(nullptr), pool})
  {
    SCOPED_TRACE(from ? "in a pool" : "private");
    RING_header_s* list = Cam::FeatureUtils::GetGeomItems(entities, from, 0.025);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pool, from);
    EXPECT_EQ(CAMGEOM_ask_list_entities(list), (std::vector<tag_t>{faces[2], faces[0], faces[1]}))
        << "the null entity gives no item";
    for (const RING_node_s* node = list->first; node; node = node->next)
      EXPECT_DOUBLE_EQ(static_cast<const CAMGEOM_item_s*>(node->data)->tolerance, 0.025);
    CAMGEOM_delete_list(list);
  }
  CMEM_private_delete_pool(pool);
}

// The feature identifier of the manufacturing information on the record's face names the record:
// only display instances of the identifier kind (42) with a non-empty text "UFI" count.
TEST_F(FeatureUtilsOnRecordsTest, CustomNameFromTheFeatureIdentifierOfTheFacesInformation)
{
  const Vorn::Test::Fixture block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part));
  Vorn::Test::Check(Kernel::SetBodyPart(block.body, m_part), "body ownership");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block.body, faces);
  ASSERT_FALSE(faces.empty());
  struct Instance
  {
    int         pmiType;
    const char* identifier; // null: no "UFI" attribute
    bool        asInteger = false;
  };
  struct NameCase
  {
    const char*           what;
    std::vector<Instance> instances;
    const char*           name; // null: not named
  };
  const NameCase cases[] = {
      {"identifier", {{42, "HOLE_A7"}}, "HOLE_A7"},
      {"another kind of information", {{41, "HOLE_A7"}}, nullptr},
      {"empty identifier", {{42, ""}}, nullptr},
      {"identifier as a number", {{42, "7", true}}, nullptr},
      {"the first instance without, the second with", {{42, nullptr}, {42, "SLOT_3"}}, "SLOT_3"},
  };
  for (const NameCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestRecord* record = TestRecord::Create(m_part, {faces.front()}, block.body);
    record->SetUserObjectName(UString("BEFORE"));
    const tag_t model = PMI_create_smart_model(m_part, false);
    const tag_t pmi   = PMI_create_pmi_object(model);
    for (const Instance& i : c.instances)
    {
      const tag_t instance = PMI_create_display_instance(pmi, i.pmiType);
      if (i.identifier && i.asInteger)
        Attr::SetUserAttribute(instance, UString("UFI"), 7);
      else if (i.identifier)
        Attr::SetUserAttribute(instance, UString("UFI"), UString(i.identifier));
    }
    const tag_t group = PMI_create_group(m_part, {faces.front()}, {pmi});
    EXPECT_EQ(Cam::FeatureUtils::SetCustomFeatureName(record), c.name != nullptr);
    EXPECT_EQ(record->GetUserObjectName(), UString(c.name ? c.name : "BEFORE"));
    UPDATE_log_object_to_delete(OM::TagToTypedPointer<OM::Object>(group));
    UPDATE_log_object_to_delete(record);
    UPDATE_do_update();
  }
  EXPECT_FALSE(Cam::FeatureUtils::SetCustomFeatureName(nullptr));
}

// The faces and edges of a reloaded body still lead to the records on them: the records are found
// as the referrers of the faces' host objects, which the part file brings back with the body.
TEST_F(FeatureUtilsOnRecordsTest, RecordsOfAFaceAreFoundAgainAfterSaveAndReload)
{
  const tag_t block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(block, m_part), "body ownership");
  // An edge, its two faces and a face away from it, by their places in the body.
  struct Places
  {
    std::size_t edge = 0, first = 0, second = 0, other = 0;
  } at;
  std::vector<tag_t> faces, edges, edgeFaces;
  VK_body_ask_faces_sm(block, faces);
  VK_body_ask_edges_sm(block, edges);
  ASSERT_FALSE(edges.empty());
  VK_edge_ask_faces_sm(edges[at.edge], edgeFaces);
  ASSERT_EQ(edgeFaces.size(), 2u);
  const auto placeOf = [&faces](tag_t face)
  { return static_cast<std::size_t>(std::find(faces.begin(), faces.end(), face) - faces.begin()); };
  at.first  = placeOf(edgeFaces[0]);
  at.second = placeOf(edgeFaces[1]);
  while (at.other == at.first || at.other == at.second)
    ++at.other;
  ASSERT_LT(at.other, faces.size());
  TestRecord::Create(m_part, {faces[at.first], faces[at.second]}, block)
      ->SetUserObjectName(UString("BOTH"));
  TestRecord::Create(m_part, {faces[at.second]}, block)->SetUserObjectName(UString("SECOND"));
  const std::string path = ::testing::TempDir() + "ncfeat_utils_reload.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  std::remove(path.c_str());
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(part);
  ASSERT_EQ(bodies.size(), 1u);
  faces.clear();
  edges.clear();
  VK_body_ask_faces_sm(bodies[0], faces); // (the kernel queries append)
  VK_body_ask_edges_sm(bodies[0], edges);
  const auto names = [](const std::vector<Cam::IMachiningFeature*>& found)
  {
    std::vector<std::string> out;
    for (Cam::IMachiningFeature* feature : found)
      out.push_back(dynamic_cast<NCFEAT*>(feature->GetBaseOMObject())->GetUserObjectName().str());
    std::sort(out.begin(), out.end());
    return out;
  };
  enum class Ask
  {
    Tags,
    AllTags
  };
  struct Case
  {
    const char*              what;
    std::vector<tag_t>       tags;
    Ask                      ask;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"first face", {faces[at.first]}, Ask::Tags, {"BOTH"}},
      {"second face", {faces[at.second]}, Ask::Tags, {"BOTH", "SECOND"}},
      {"a face without records", {faces[at.other]}, Ask::Tags, {}},
      {"the edge: the records of its faces",
       {edges[at.edge]},
       Ask::Tags,
       {"BOTH", "BOTH", "SECOND"}},
      {"both faces, records holding all",
       {faces[at.first], faces[at.second]},
       Ask::AllTags,
       {"BOTH", "BOTH"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<Cam::IMachiningFeature*> found;
    switch (c.ask)
    {
    case Ask::Tags:
      Cam::FeatureUtils::GetFeaturesWithTags(c.tags, found);
      break;
    case Ask::AllTags:
      Cam::FeatureUtils::GetFeaturesWithAllTags(c.tags, found);
      break;
    }
    EXPECT_EQ(names(found), c.expected);
  }
  Cam::IMachiningFeature* firstOf = Cam::FeatureUtils::GetMachiningFeature(faces[at.first]);
  ASSERT_NE(firstOf, nullptr);
  EXPECT_EQ(names({firstOf}), std::vector<std::string>{"BOTH"});
}

// A workpiece machines the records on its bodies: the records of a face of the workpiece's block
// are its features, a record on a loose body is not, and a record lists the workpieces holding its
// body.
TEST_F(FeatureUtilsOnRecordsTest, RecordsOfAWorkpieceAreThoseOnItsBodies)
{
  const double f     = PART_ask_part_to_kernel_scale(m_part);
  const tag_t  block = Vorn::Test::MakeBlockWithThroughHole(f).body;
  const tag_t  loose = Vorn::Test::MakeCounterbore(f).body;
  for (tag_t body : {block, loose})
    Vorn::Test::Check(Kernel::SetBodyPart(body, m_part), "body ownership");
  std::vector<tag_t> blockFaces, looseFaces;
  VK_body_ask_faces_sm(block, blockFaces);
  VK_body_ask_faces_sm(loose, looseFaces);
  TestRecord* onBlock = TestRecord::Create(m_part, {blockFaces.front()}, block);
  TestRecord* onLoose = TestRecord::Create(m_part, {looseFaces.front()}, loose);

  Vorn::Test::CamSetupSpec spec;
  spec.groups                = {{"WORKPIECE", "MILL_geom", "", {}}, {"EMPTY", "MILL_geom", "", {}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  auto*                  workpiece = static_cast<MILL_geom*>(cam.Find("WORKPIECE"));
  ASSERT_TRUE(workpiece->set_tag_vla(3000, {block}));

  const std::vector<Cam::IMachiningFeature*> machined =
      Cam::FeatureUtils::GetMachiningFeatures(workpiece);
  ASSERT_EQ(machined.size(), 1u);
  EXPECT_EQ(machined[0]->GetBaseOMObject(), onBlock);
  EXPECT_TRUE(
      Cam::FeatureUtils::GetMachiningFeatures(static_cast<MILL_geom*>(cam.Find("EMPTY"))).empty());
  auto* blockRecord = Cam::Schema::GetInterface<Cam::IMachiningFeature>(onBlock);
  auto* looseRecord = Cam::Schema::GetInterface<Cam::IMachiningFeature>(onLoose);
  EXPECT_EQ(Cam::FeatureUtils::GetWorkpieces(blockRecord), std::vector<MILL_geom*>{workpiece});
  EXPECT_TRUE(Cam::FeatureUtils::GetWorkpieces(looseRecord).empty());
  // An entity leads to the record on it, the record to itself.
  EXPECT_EQ(Cam::FeatureUtils::GetMachiningFeature(looseFaces.front()), looseRecord);
  EXPECT_EQ(Cam::FeatureUtils::GetMachiningFeature(onLoose->Tag()), looseRecord);
  EXPECT_EQ(Cam::FeatureUtils::GetMachiningFeature(looseFaces.back()), nullptr);
}
