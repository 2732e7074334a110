// The geometry groups of a record found through the lists that hold it, and what they decide: the
// operations of the record in setup order, the status over a group's operations (with a
// program-order group's combined path), and the in-process features in machining order.
#include "ncfeat/NCFEAT.h"

#include "NcfeatGroupFixture.h"
#include "cam/Setup.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_InProcessFeature.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatGroupsTest : public NcfeatTest::GroupSession
{
};
} // namespace

TEST_F(NcfeatGroupsTest, LegacyGroupsThatHoldTheRecordAreFound)
{
  TestRecord*   other   = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  NCGEOM_featr* holding = legacyGroup("FEATURE_GEOMETRY_1", {m_record, other}, {});
  legacyGroup("FEATURE_GEOMETRY_2", {other}, {});
  // A group whose data does not lead to a list the record is in, and a plain geometry group
  // referring to the same data, are not the record's.
  auto* plain = static_cast<NCGEOM*>(PARAM_create(NCGEOM::ThisClassId, UString("GEOMETRY")));
  tag_t data  = NULL_TAG;
  ASSERT_TRUE(holding->ask_eid_value(5200, &data));
  ASSERT_TRUE(plain->set_eid_value(5200, data));

  std::vector<tag_t> groups{NULL_TAG};
  m_record->GetGeometryGroups(groups);
  EXPECT_EQ(groups, (std::vector<tag_t>{NULL_TAG, holding->Tag()})) << "appended";

  std::vector<tag_t> none;
  FeatureGroupServices::Reset();
  m_record->GetGeometryGroups(none);
  EXPECT_TRUE(none.empty()) << "no feature-group subsystem: no legacy groups";
}

TEST_F(NcfeatGroupsTest, OperationsOfTheGroupsInSetupOrder)
{
  // The group lists face milling before drilling; the setup machines drilling first. Spot
  // drilling is a member that does not machine the record.
  NCGEOM_featr* group = legacyGroup("FEATURE_GEOMETRY_1", {m_record}, {m_face, m_drill});
  ASSERT_TRUE(m_spot->set_nth_parent(SETUP_geometry_view, group));
  std::vector<tag_t> operations;
  m_record->GetOperations(operations);
  EXPECT_EQ(operations, (std::vector<tag_t>{m_drill->Tag(), m_face->Tag()}));
}

TEST_F(NcfeatGroupsTest, StatusOverAGroupWeighsProgramOrderGroups)
{
  NCGEOM_featr* group = legacyGroup("FEATURE_GEOMETRY_1", {m_record}, {m_spot, m_drill});
  m_spot->set_update_record(PARAM_gen_generated);
  m_drill->set_update_record(PARAM_gen_generated);
  EXPECT_EQ(m_record->GetOperationSetStatus(group), 2);
  m_drill->set_update_record(PARAM_gen_regenerate);
  EXPECT_EQ(m_record->GetOperationSetStatus(group), 0);

  // Both operations are in PROGRAM_1; as a program-order group its combined path decides.
  PARAM* program = m_spot->ask_view_parent(SETUP_program_view);
  ASSERT_NE(program, nullptr);
  OptimisationServices::Entries ordering;
  ordering.isProgramOrderGroup = [program](const OM::Object* g) { return g == program; };
  OptimisationServices::Register(ordering);
  struct Case
  {
    PARAM_gen_index_t path;
    int               status;
  };
  const Case cases[] = {{PARAM_gen_generated, 2},
                        {PARAM_gen_accepted, 2},
                        {PARAM_gen_regenerate, 0},
                        {PARAM_gen_parameters, 1},
                        {PARAM_gen_complete, 1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    program->set_update_record(c.path);
    EXPECT_EQ(m_record->GetOperationSetStatus(group), c.status);
  }
}

// The first in-process feature by tag stands in the middle of the setup's order: its predecessors
// come before it and its successors after it.
TEST_F(NcfeatGroupsTest, InProcessFeaturesInMachiningOrder)
{
  // The workpiece subsystem's program order, as the setup keeps it.
  Cam::IPWServices::Entries programOrder;
  programOrder.operations = [](SETUP* setup, std::vector<OM::Object*>& out)
  {
    std::vector<OPR*> operations;
    setup->GetProgramOrder(operations);
    out.assign(operations.begin(), operations.end());
  };
  Cam::IPWServices::Register(programOrder);
  // Each operation lists the in-process feature it machines the record with.
  const auto machine = [this](OPR* operation)
  {
    Cam::InProcessFeature* feature = Cam::InProcessFeatureFactory::Create(m_record, operation);
    operation->AddInProcessFeature(feature);
    return feature;
  };
  Cam::InProcessFeature*               drill = machine(m_drill);
  Cam::InProcessFeature*               face  = machine(m_face);
  Cam::InProcessFeature*               spot  = machine(m_spot);
  std::vector<Cam::IInProcessFeature*> found{nullptr};
  m_record->GetInProcessFeatures(found);
  EXPECT_EQ(found, (std::vector<Cam::IInProcessFeature*>{spot, drill, face}))
      << "cleared first, then in machining order";
  Cam::IPWServices::Reset();
}
