// The record base as its kinds use it, through a test-only concrete kind: creation with links in
// the body's component, the feature and body tags, the per-operation maps kept by the record and
// the operation status, copy (a source it cannot copy leaves the record as it was), the
// machining-feature interface by exact name, the preview-body arrays, the feature utilities that
// find records, and save and reload.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_GeometrySet.h"
#include "foundation/Cam_InProcessFeature.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_realized.h"
#include "ncfeat/NCFMAP.h"
#include "part/Dirr.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/SmartObject.h"
#include "part/Zor.h"
#include "support/KernelFixtures.h"
#include "sys/Memory.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatRecordTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::RegisterTestRecordSchema();
    Session::SetUp();
  }
  std::vector<tag_t> geometry(const NCFEAT* record) const
  {
    std::vector<tag_t> out;
    record->GetGeometry(out);
    return out;
  }
};
} // namespace

TEST_F(NcfeatRecordTest, CreationLinksTheEntitiesAndStoresBodyAndFeatureTags)
{
  const tag_t a = smartObject(), b = smartObject(), body = smartObject();
  TestRecord* record = TestRecord::Create(m_part, {a, b}, body);
  EXPECT_EQ(record->GetLinkCount(), 2);
  EXPECT_EQ(geometry(record), (std::vector<tag_t>{a, b}));
  EXPECT_EQ(record->ask_feature_body_tag(), body);
  EXPECT_EQ(record->GetType(), UString("POCKET"));
  EXPECT_EQ(record->ask_entity_subtype(), 14);
  EXPECT_EQ(OM::GetAttributeValue(record, NCFEAT::feature_prev_statusAttId),
            (OM::Value{{OM::Scalar{0}}}));

  int    count = -1;
  tag_t* faces = nullptr;
  record->ask_list_of_faces(&count, &faces);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(faces[0], a);
  EXPECT_EQ(faces[1], b);
  SM_free(faces);

  EXPECT_EQ(record->ask_feature_tag(), NULL_TAG);
  EXPECT_EQ(record->ask_master_feature_tag(), NULL_TAG);
  const tag_t frec = smartObject();
  record->set_feature_tag(frec);
  record->set_feature_tag(frec);
  EXPECT_EQ(record->ask_feature_tag(), frec);
  EXPECT_EQ(OM_vask_array_length(record, NCFEAT::feature_frec_tagAttId), 1);
  EXPECT_EQ(record->ask_master_feature_tag(), frec);

  TestRecord* empty = TestRecord::Create(m_part, {}, NULL_TAG);
  EXPECT_EQ(empty->GetLinkCount(), 0);
  empty->ask_list_of_faces(&count, &faces);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(faces, nullptr);
}

TEST_F(NcfeatRecordTest, OnAnAssemblyBodyTheEntitiesAreTakenInTheBodysComponent)
{
  const tag_t assembly  = PART_create_part("assembly", PART_millimetres);
  const tag_t component = PART_create_part("bracket", PART_millimetres);
  Part::Context::SetWorkPart(component);
  const tag_t face = smartObject();
  Part::Context::SetWorkPart(assembly);
  const tag_t partOcc = OCC_create_part_occurrence(assembly, component, OCC_transform_t{});
  TestRecord* record  = TestRecord::Create(assembly, {face}, partOcc);
  ASSERT_EQ(record->GetLinkCount(), 1);
  EXPECT_EQ(record->GetLink(0)->Tag(), OCC_find_occurrence(partOcc, face));
}

TEST_F(NcfeatRecordTest, MapsPerOperationAndTheOperationStatus)
{
  auto*       op1    = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  auto*       op2    = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_2")));
  TestRecord* record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  const tag_t t = smartObject(), u = smartObject();

  EXPECT_EQ(record->ask_num_map_tags(op1, 5), 0);
  EXPECT_EQ(record->ask_nth_map_tag(op1, 5, 0), NULL_TAG);
  EXPECT_EQ(record->ask_map_tag_nth(op1, 5, t), -1);
  // Without a map only the count is written: the caller's buffer may have no room at all.
  int   count     = -1;
  tag_t untouched = u;
  record->ask_map_tags(op1, 5, &untouched, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(untouched, u);
  record->remove_map_by_index(op1, 5); // no map: nothing
  EXPECT_EQ(OM_vask_array_length(record, NCFEAT::mapsAttId), 0);

  record->append_map_tag(op1, 5, t);
  record->append_map_tag(op1, 5, u);
  const tag_t two[] = {u, t};
  record->set_map_tags(op2, 5, two, 2);
  ASSERT_EQ(OM_vask_array_length(record, NCFEAT::mapsAttId), 2);
  EXPECT_EQ(record->ask_map_tag_nth(op1, 5, u), 1);
  EXPECT_EQ(record->ask_nth_map_tag(op2, 5, 0), u);

  UPDATE_do_update();
  EXPECT_TRUE(record->SetOperationStatus(op1, 2));
  EXPECT_TRUE(UPDATE_is_object_logged(record)) << "a status change is reported";
  auto* map = Cam::Schema::GetReferenceElementAs<NCFMAP>(record, NCFEAT::mapsAttId, 0);
  EXPECT_EQ(map->ask_param(), op1);
  EXPECT_EQ(map->ask_int_data(NCFMAP::kOperationStatusKey), 2);
  const tag_t mapTag = map->Tag();

  // The map of an operation goes with the operation, and on request.
  record->remove_map_by_param(op2);
  EXPECT_EQ(OM_vask_array_length(record, NCFEAT::mapsAttId), 1);
  op1->delete_object();
  UPDATE_do_update();
  EXPECT_EQ(OM_vask_array_length(record, NCFEAT::mapsAttId), 0);
  EXPECT_FALSE(alive(mapTag));
}

// The record is emptied only once the source is known to be a feature: a source it cannot copy
// from leaves its links and type as they were.
TEST_F(NcfeatRecordTest, CopyFromASourceItCannotCopyLeavesTheRecordAsItWas)
{
  const tag_t       a = smartObject(), b = smartObject();
  TestRecord*       record = TestRecord::Create(m_part, {a}, NULL_TAG);
  Cam::GeometrySet* set    = Cam::GeometrySetFactory::Create(nullptr, UString("FACES"));
  set->InsertEntity(b);
  EXPECT_FALSE(record->Copy(static_cast<const Cam::TypedObject*>(set)));
  EXPECT_FALSE(record->Copy(static_cast<const Cam::TypedObject*>(nullptr)));
  EXPECT_EQ(geometry(record), std::vector<tag_t>{a});
  EXPECT_EQ(record->GetType(), UString("POCKET"));

  TestRecord* source = TestRecord::Create(m_part, {b}, NULL_TAG);
  EXPECT_TRUE(record->Copy(static_cast<const Cam::TypedObject*>(source)));
  EXPECT_EQ(geometry(record), std::vector<tag_t>{b}) << "the links are the source's";
}

// The in-process features of a record are found through their references to it; a copy into the
// record makes their cut volumes out of date.
TEST_F(NcfeatRecordTest, CopyResetsTheInProcessFeatures)
{
  auto*                  op = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  TestRecord*            record    = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  Cam::InProcessFeature* inProcess = Cam::InProcessFeatureFactory::Create(record, op);
  inProcess->SetGeometryStatus(Cam::FTR_GEOMETRY_GENERATED);
  std::vector<Cam::IInProcessFeature*> found;
  record->GetInProcessFeatures(found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetBaseOMObject(), inProcess);
  ASSERT_EQ(inProcess->GetGeometryStatus(), Cam::FTR_GEOMETRY_GENERATED);

  // The record has no frame of its own: none is handed on to its in-process features.
  ASSERT_EQ(record->GetCoordinateSystem(), nullptr);
  TestRecord* source = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  EXPECT_TRUE(record->Copy(static_cast<const Cam::TypedObject*>(source)));
  EXPECT_EQ(inProcess->GetGeometryStatus(), Cam::FTR_GEOMETRY_NOT_GENERATED);
}

TEST_F(NcfeatRecordTest, MachiningFeatureInterfaceByExactNameAndPreviewBodyArrays)
{
  TestRecord* record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  EXPECT_NE(Cam::Schema::GetInterfaceByName(record, "Vorn::Cam::IMachiningFeature"), nullptr);
  EXPECT_EQ(Cam::Schema::GetInterfaceByName(record, "vorn::cam::IMachiningFeature"), nullptr);
  EXPECT_EQ(Cam::Schema::GetInterfaceByName(nullptr, "Vorn::Cam::IMachiningFeature"), nullptr);
  EXPECT_NE(Cam::Schema::GetInterface<Cam::IMachiningFeature>(record), nullptr);

  OM::Object* body = OM::TagToTypedPointer<OM::Object>(smartObject());
  record->SetMachinedTooMuchBody(0, body);
  record->SetMachinedTooMuchBody(1, body);
  EXPECT_ANY_THROW(record->SetMachinedTooMuchBody(3, body));
  EXPECT_EQ(OM_vask_array_length(record, NCFEAT::m_machinedTooMuchBodiesAttId), 2);
  record->SetNumberNotYetMachinedBodies(1);
  record->SetNotYetMachinedBody(0, body);
  EXPECT_EQ(OM_vask_array_length(record, NCFEAT::m_notYetMachinedBodiesAttId), 1);
}

TEST_F(NcfeatRecordTest, FeatureUtilitiesFindRecordsByTheirEntities)
{
  const tag_t                          a = smartObject(), b = smartObject();
  TestRecord*                          both  = TestRecord::Create(m_part, {a, b}, NULL_TAG);
  TestRecord*                          onlyA = TestRecord::Create(m_part, {a}, NULL_TAG);
  std::vector<Cam::IMachiningFeature*> found;
  Cam::FeatureUtils::GetFeaturesWithTag(a, found);
  EXPECT_EQ(found.size(), 2u);
  found.clear();
  // A record that holds the entity in one of its roles only references it through the role.
  TestRecord* byRole = TestRecord::Create(m_part, {}, NULL_TAG);
  const tag_t c      = smartObject();
  byRole->AddRole(UString("FACES_CYLINDER_1"), {c});
  Cam::FeatureUtils::GetFeaturesWithTag(c, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetBaseOMObject(), byRole);
  found.clear();
  Cam::FeatureUtils::GetFeaturesWithTag(0xFFFFFF, found); // names nothing
  EXPECT_TRUE(found.empty());
  // Once per tag that finds it: the record holding both is listed twice, the other not at all.
  Cam::FeatureUtils::GetFeaturesWithAllTags({a, b}, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->GetBaseOMObject(), both);
  EXPECT_EQ(found[1]->GetBaseOMObject(), both);
  EXPECT_EQ(Cam::FeatureUtils::GetMachiningFeature(onlyA->Tag())->GetBaseOMObject(), onlyA);
  EXPECT_EQ(Cam::FeatureUtils::GetMachiningFeature(NULL_TAG), nullptr);
}

// On a kernel edge: the records of the edge first, then those of each of its faces; records that
// are not valid (status 4) are left out.
TEST_F(NcfeatRecordTest, FeaturesWithTagOnAnEdgeComeFromTheEdgeThenItsFaces)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(1.0);
  std::vector<tag_t>        edges, faces;
  VK_body_ask_edges_sm(block.body, edges);
  ASSERT_FALSE(edges.empty());
  const tag_t edge = edges.front();
  VK_edge_ask_faces_sm(edge, faces);
  ASSERT_EQ(faces.size(), 2u);
  TestRecord* onFace  = TestRecord::Create(m_part, {faces[1]}, block.body);
  TestRecord* onEdge  = TestRecord::Create(m_part, {edge}, block.body);
  TestRecord* invalid = TestRecord::Create(m_part, {faces[0], edge}, block.body);
  EXPECT_EQ(onEdge->GetLinkCount(), 1) << "kernel entities are linked by their tags";
  OM::SetAttributeValue(invalid, NCFEAT::feature_statusAttId,
                        OM::Value{{OM::Scalar{static_cast<int>(NCFEAT::kNotValid)}}});

  std::vector<Cam::IMachiningFeature*> found;
  Cam::FeatureUtils::GetFeaturesWithTag(edge, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->GetBaseOMObject(), onEdge);
  EXPECT_EQ(found[1]->GetBaseOMObject(), onFace);
}

// A record of a partially loaded component is a stub until its part is loaded fully on request.
TEST_F(NcfeatRecordTest, EnsureFullyLoadedLoadsTheRecordOfAPartiallyLoadedPart)
{
  const tag_t body   = smartObject();
  TestRecord* record = TestRecord::Create(m_part, {smartObject()}, body);
  ASSERT_NE(record, nullptr);
  const std::string path = ::testing::TempDir() + "ncfeat_record_partial.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  PartFile::LoadOptions options;
  options.partial     = true;
  const tag_t part    = PartFile::Load(path, options);
  const auto  records = PART_cycle_objects(part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(TAG_ask_tag_loaded(records[0]), 0) << "a stub";
  EXPECT_FALSE(Cam::FeatureUtils::IsLoaded(records[0]));
  EXPECT_TRUE(Cam::FeatureUtils::EnsureIsFullyLoaded(records[0]));
  EXPECT_EQ(TAG_ask_tag_loaded(records[0]), 1);
  auto* loaded = OM::TagToTypedPointer<TestRecord>(records[0]);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetLinkCount(), 1);
  EXPECT_NE(loaded->ask_feature_body_tag(), NULL_TAG);
  std::remove(path.c_str());
}

TEST_F(NcfeatRecordTest, IdentityTowardsTheHost)
{
  TestRecord* record  = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  char*       journal = record->ask_journal_class_name();
  EXPECT_STREQ(journal, "ZQOpen.CAM.CAMFeature");
  SM_free(journal);
  EXPECT_EQ(record->ask_sid_context(), ZOR_create_naming_context(m_part, ".CAMFeatures"));
  EXPECT_EQ(record->GetSid(), ZOR_ask_sid_by_handle(record)) << "no user name: by handle";
  EXPECT_FALSE(record->GetSid().empty());
  record->SetName(UString("POCKET_7"));
  EXPECT_EQ(record->GetSid(), UString("POCKET_7"));
}

// A new member of a group of alike features gets the representative's map tags: smart objects as
// copies of its own, other entities as the member's matching entity (none for the base record).
TEST_F(NcfeatRecordTest, CopyMapDataCopiesSmartObjectsIntoTheTarget)
{
  auto*       op     = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  TestRecord* source = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  TestRecord* target = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  const tag_t dir   = DIRR_create_doubles(m_part, 2, Math::Point3{0, 0, 0}, Math::Vector3{0, 0, 1});
  const tag_t plain = smartObject();
  const tag_t tags[] = {dir, plain};
  source->set_map_tags(op, 2, tags, 2);
  source->set_map_tags(op, 3, nullptr, 0); // an empty list is not copied

  EXPECT_EQ(source->map_smart_tag(dir, source), dir);
  EXPECT_EQ(source->map_smart_tag(NULL_TAG, target), NULL_TAG);
  source->copy_map_data(target);
  ASSERT_EQ(target->ask_num_map_tags(op, 2), 2);
  const tag_t copy = target->ask_nth_map_tag(op, 2, 0);
  EXPECT_NE(copy, dir);
  EXPECT_TRUE(SO_is_so(copy));
  EXPECT_NEAR(DIRR_ask_direction(copy).Z(), 1.0, 1e-12);
  EXPECT_EQ(target->ask_nth_map_tag(op, 2, 1), NULL_TAG) << "no matching entity";
  EXPECT_EQ(target->ask_num_map_tags(op, 3), 0);
}

TEST_F(NcfeatRecordTest, GeneratedAccessorsOfTheRecordAndItsKinds)
{
  TestRecord* record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kUpToDate);
  record->SetStatusImpl(NCFEAT::kChangedOutOfDate);
  record->SetPrevStatus(NCFEAT::kChangedAndUpdated);
  record->SetTemporaryDisplayLabel(7);
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kChangedOutOfDate);
  EXPECT_EQ(record->GetPrevStatus(), NCFEAT::kChangedAndUpdated);
  EXPECT_EQ(record->GetTemporaryDisplayLabel(), 7);
  EXPECT_EQ(record->GetOperationMapCount(), 0);
  EXPECT_ANY_THROW(record->GetOperationMapByIndex(0));
  auto* op = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  record->SetOperationStatus(op, 1);
  ASSERT_EQ(record->GetOperationMapCount(), 1);
  EXPECT_EQ(record->GetOperationMapByIndex(0)->ask_param(), op);

  // The kinds' objects as the host makes them when it loads a part (create callback only).
  const tag_t body     = smartObject();
  auto*       face     = Cam::Schema::NewObject<NCFEAT_face>();
  auto*       hole     = Cam::Schema::NewObject<NCFEAT_advanced_hole>();
  auto*       realized = Cam::Schema::NewObject<NCFEAT_realized>();
  EXPECT_FALSE(face->GetTaggedByFile());
  EXPECT_EQ(face->GetTaggingDataDir(), "");
  face->SetTaggedByFile(true);
  face->SetIsGeometryChanged(true);
  face->SetTaggingDataDir("/data/tagging");
  EXPECT_TRUE(face->GetTaggedByFile());
  EXPECT_TRUE(face->GetIsGeometryChanged());
  EXPECT_EQ(face->GetTaggingDataDir(), "/data/tagging");
  hole->SetDefiningBody(body);
  hole->SetInstanceFrec(body);
  realized->SetOccTag(body);
  EXPECT_EQ(hole->GetDefiningBody(), body);
  EXPECT_EQ(hole->GetInstanceFrec(), body);
  EXPECT_EQ(realized->GetOccTag(), body);
  hole->SetInstanceFrec(NULL_TAG);
  EXPECT_EQ(hole->GetInstanceFrec(), NULL_TAG);
}

TEST_F(NcfeatRecordTest, RecordSurvivesSaveAndReload)
{
  auto*       op   = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  const tag_t face = smartObject(), body = smartObject();
  TestRecord* record = TestRecord::Create(m_part, {face}, body);
  record->set_feature_tag(smartObject());
  record->append_map_tag(op, 2, smartObject());
  record->SetOperationStatus(op, 1);
  const std::string path = ::testing::TempDir() + "ncfeat_record_reload.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  const tag_t part    = PartFile::Load(path);
  const auto  records = PART_cycle_objects(part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<TestRecord>(records[0]);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetLinkCount(), 1);
  EXPECT_NE(loaded->ask_feature_body_tag(), NULL_TAG);
  EXPECT_NE(loaded->ask_feature_tag(), NULL_TAG);
  ASSERT_EQ(OM_vask_array_length(loaded, NCFEAT::mapsAttId), 1);
  auto* map = Cam::Schema::GetReferenceElementAs<NCFMAP>(loaded, NCFEAT::mapsAttId, 0);
  EXPECT_EQ(map->ask_num_map_tags(2), 1);
  EXPECT_EQ(map->ask_int_data(NCFMAP::kOperationStatusKey), 1);
  std::remove(path.c_str());
}
