// What the record observes besides its geometry: the PMI on its faces and edges (GD&T features with
// their sub-features) and the thread records the recogniser finds on its faces, collected now and
// stored as the record's observed sets.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_face.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Pmi.h"
#include "support/KernelFixtures.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// The base record with its collectors opened to the test.
class ObserverRecord : public Cam::Schema::Generated<ObserverRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(ObserverRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatObserversTest::ObserverRecord";
  inline static int            ThisClassId = 0;

  static ObserverRecord* Create(tag_t owner, const std::vector<tag_t>& entities, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<ObserverRecord>();
    record->init_object(owner, UString("POCKET"), entities, body);
    return record;
  }
  using NCFEAT::CollectPMI;
  using NCFEAT::CollectThreads;
  using NCFEAT::SetPMI;
  using NCFEAT::SetThreads;

protected:
  ObserverRecord() = default;
};

const Cam::Schema::SchemaRegistration& RegisterObserverSchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatObserversTest", 1,
      {Cam::Schema::Describe<ObserverRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

class NcfeatObserversTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterObserverSchema();
    m_block = Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
    Vorn::Test::Check(Kernel::SetBodyPart(m_block, m_part), "body ownership");
    VK_body_ask_faces_sm(m_block, m_faces);
    VK_face_ask_edges_sm(m_faces.front(), m_edges);
  }
  static tag_t annotate(tag_t entity, bool gdt = false)
  {
    const tag_t model = PMI_create_smart_model(NULL_TAG, gdt);
    PMI_create_group(NULL_TAG, {entity}, {PMI_create_pmi_object(model)});
    return model;
  }
  static std::set<OM::Object*> objects(std::initializer_list<tag_t> tags)
  {
    std::set<OM::Object*> out;
    for (tag_t tag : tags)
      out.insert(OM::TagToTypedPointer<OM::Object>(tag));
    return out;
  }

  tag_t              m_block = NULL_TAG;
  std::vector<tag_t> m_faces, m_edges;
};

// The PMI of the faces, then of the edges unless faces only; a GD&T feature brings its
// sub-features. Only smart models are stored.
TEST_F(NcfeatObserversTest, PmiOfFacesAndEdgesWithGdtSubFeatures)
{
  const tag_t onFace = annotate(m_faces.front(), true);
  const tag_t sub    = PMI_create_smart_model(NULL_TAG, false);
  PMI_add_subfeature(onFace, sub);
  const tag_t onEdge  = annotate(m_edges.front());
  const tag_t onOther = annotate(m_faces.back());
  (void)onOther;
  ObserverRecord* record =
      ObserverRecord::Create(m_part, {m_faces.front(), m_edges.front()}, m_block);

  // The base record's faces are all its links, the edge among them.
  const std::set<OM::Object*> all = record->CollectPMI(true);
  EXPECT_EQ(all, objects({onFace, sub, onEdge}));
  EXPECT_EQ(record->CollectPMI(false), all) << "each smart model once";
  EXPECT_TRUE(ObserverRecord::Create(m_part, {smartObject()}, NULL_TAG)->CollectPMI(false).empty());

  std::set<OM::Object*> withStranger = all;
  withStranger.insert(OM::TagToTypedPointer<OM::Object>(smartObject()));
  record->SetPMI(withStranger);
  EXPECT_EQ(record->GetPMI(), all) << "only smart models are kept";
  record->SetPMI({});
  EXPECT_TRUE(record->GetPMI().empty());
}

// A face record of the hole wall shows the information annotating the wall, not that of one of the
// wall's edges; after a save and reload of the part it finds the wall's annotation again.
TEST_F(NcfeatObserversTest, FaceRecordShowsItsFacesInformationAlsoAfterReload)
{
  tag_t wall = NULL_TAG;
  for (const tag_t face : m_faces)
    if (VK_face_ask_type(face) == 4002)
      wall = face;
  std::vector<tag_t> rims;
  VK_face_ask_edges_sm(wall, rims);
  ASSERT_FALSE(rims.empty());
  for (const auto& [entity, pmiType] : {std::pair{wall, 42}, {rims.front(), 41}})
  {
    const tag_t pmi = PMI_create_pmi_object(PMI_create_smart_model(m_part, false));
    PMI_create_display_instance(pmi, pmiType);
    PMI_create_group(m_part, {entity}, {pmi});
  }
  const auto shownTypes = [](NCFEAT* record)
  {
    std::vector<int> types;
    for (const tag_t instance : record->CollectPmiDisplayInstances(true))
      types.push_back(PMI_ask_type(instance));
    return types;
  };
  NCFEAT_face* record = NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), wall, false);
  EXPECT_EQ(shownTypes(record), std::vector<int>{42});

  const std::string path = ::testing::TempDir() + "ncfeat_observers_pmi.prt";
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  std::remove(path.c_str());
  Part::Context::SetWorkPart(part);
  const auto records = PART_cycle_objects(part, NCFEAT_face::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(shownTypes(OM::TagToTypedPointer<NCFEAT>(records[0])), std::vector<int>{42});
}

// Threads come from the recogniser for the record's faces; the first stored one is the symbolic
// thread. Without a recogniser there are none.
TEST_F(NcfeatObserversTest, ThreadsFromTheRecogniser)
{
  ObserverRecord* record = ObserverRecord::Create(m_part, {m_faces.front()}, m_block);
  EXPECT_TRUE(record->CollectThreads().empty());
  EXPECT_EQ(record->GetSymbolicThread(), nullptr);

  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.Install();
  const tag_t thread =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 10, 10, 10});
  recognizer.threads[m_faces.front()] = OM::TagToTypedPointer<OM::Object>(thread);
  recognizer.threads[m_faces.back()]  = OM::TagToTypedPointer<OM::Object>(smartObject());
  const std::set<OM::Object*> threads = record->CollectThreads();
  ASSERT_EQ(threads, objects({thread}));
  record->SetThreads(threads);
  EXPECT_EQ(record->GetThreads(), threads);
  EXPECT_EQ(record->GetSymbolicThread(), OM::TagToTypedPointer<FEATURE_RECORD>(thread));
}
} // namespace
