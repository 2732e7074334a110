// What the record observes, refreshed by the host's update: the thread records of its faces, the
// thread arcs that end where the feature ends (at its origin, along its direction), and the
// manufacturing information on its faces and edges.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/SymbolicThread.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Pmi.h"
#include "part/Xform.h"
#include "support/HistoryFixtures2.h"
#include "support/KernelFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace Vorn;
using NcfeatTest::TestRecord;

namespace
{
constexpr double kPi = 3.14159265358979323846;

class NcfeatRefreshTest : public NcfeatTest::Session
{
protected:
  static void hostUpdate(NCFEAT* record)
  {
    UPDATE_log_object_to_update(record);
    UPDATE_do_update();
  }
  // Places the record at origin with its Z axis straight down (into the hole).
  static void placeDownAt(NCFEAT* record, tag_t part, const Math::Point3& origin)
  {
    const tag_t xform = XFORM_create_doubles(part, 1, origin, Math::Vector3(1.0, 0.0, 0.0),
                                             Math::Vector3(0.0, -1.0, 0.0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(part, 1, xform));
  }
};
} // namespace

// A blind drilled hole observes the symbolic thread the recogniser finds on its wall. The thread's
// arcs become links of the record only when the record's faces end at its origin along its
// direction: the drill point's tip does, the hole's entry does not.
TEST_F(NcfeatRefreshTest, HostUpdateStoresThreadsAndLinksTheirArcsWhenTheFacesEndAtTheOrigin)
{
  const Vorn::Test::ModelFixture threaded = Vorn::Test::MakeThreadedHole();
  Part::Context::SetWorkPart(threaded.part);
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.Install();
  const tag_t            thread = threaded.features.at(1);
  std::vector<THD_arc_t> arcs;
  ASSERT_EQ(THD_ask_thread_arcs(thread, &arcs), 0);
  ASSERT_EQ(arcs.size(), 2u);

  // Block 100 x 80 x 40, hole of diameter 10 and depth 25 from the top, 118 degree point.
  const double tip = 5.0 / std::tan(59.0 * kPi / 180.0);
  struct Case
  {
    const char*  what;
    Math::Point3 origin;
    bool         arcsLinked;
  };
  const Case cases[] = {
      {"origin at the drill point's tip", Math::Point3(0.0, 0.0, 15.0 - tip), true},
      {"origin at the hole's entry", Math::Point3(0.0, 0.0, 40.0), false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const tag_t blind =
        Vorn::Test::MakeBlindDrilledHole(PART_ask_part_to_kernel_scale(threaded.part)).body;
    Vorn::Test::Check(Kernel::SetBodyPart(blind, threaded.part), "body ownership");
    std::vector<tag_t> faces, holeFaces;
    VK_body_ask_faces_sm(blind, faces);
    for (const tag_t face : faces)
    {
      double normal[3];
      if (VK_get_planar_face_normal(face, normal) != 1)
        holeFaces.push_back(face); // the wall and the drill point
    }
    ASSERT_EQ(holeFaces.size(), 2u);
    recognizer.threads[holeFaces.front()] = OM::TagToTypedPointer<OM::Object>(thread);

    TestRecord* record = TestRecord::Create(threaded.part, holeFaces, blind);
    placeDownAt(record, threaded.part, c.origin);
    hostUpdate(record);

    EXPECT_EQ(record->GetThreads(),
              (std::set<OM::Object*>{OM::TagToTypedPointer<OM::Object>(thread)}));
    for (const THD_arc_t& arc : arcs)
      EXPECT_EQ(record->HasEntity(arc.edge), c.arcsLinked);
    EXPECT_EQ(record->GetEntityCount(), 2 + (c.arcsLinked ? 2 : 0));
    if (c.arcsLinked)
    {
      // A second update finds the arcs linked already and links nothing twice.
      hostUpdate(record);
      EXPECT_EQ(record->GetEntityCount(), 4);
    }
  }
}

// The update stores the manufacturing information now on the record's faces in place of what it
// held; a record that is not valid keeps what it held.
TEST_F(NcfeatRefreshTest, HostUpdateReplacesTheInformationOnTheFacesUnlessNotValid)
{
  const tag_t block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(block, m_part), "body ownership");
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.Install();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  ASSERT_FALSE(faces.empty());
  const tag_t onFace = PMI_create_smart_model(NULL_TAG, false);
  PMI_create_group(NULL_TAG, {faces.front()}, {PMI_create_pmi_object(onFace)});
  const tag_t stale = PMI_create_smart_model(NULL_TAG, false);

  for (const bool notValid : {false, true})
  {
    SCOPED_TRACE(notValid ? "not valid" : "valid");
    TestRecord* record = TestRecord::Create(m_part, {faces.front()}, block);
    OM::SetAttributeValue(record, NCFEAT::m_PMIAttId, OM::Value{{OM::Scalar{stale}}});
    if (notValid)
      OM::SetAttributeValue(record, NCFEAT::feature_statusAttId,
                            OM::Value{{OM::Scalar{static_cast<int>(NCFEAT::kNotValid)}}});
    hostUpdate(record);
    EXPECT_EQ(record->GetPMI(), (std::set<OM::Object*>{
                                    OM::TagToTypedPointer<OM::Object>(notValid ? stale : onFace)}));
  }
}
