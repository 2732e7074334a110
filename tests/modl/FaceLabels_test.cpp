// Face and edge labels and their references: as the history's own records make them, and as a
// parameter class of another schema makes them for the bodies it hands over.
#include "modl/FaceLabels.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "om/ClassRegistrant.h"
#include "part/Part.h"
#include "support/ModelFixtures.h"
#include "sys/Error.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
// A cut-volume-like record: two cylinders of its own, labelled across both bodies as the records
// of the machining library label their volumes, handed over as tool bodies.
class TwoVolumeParms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "Test::TwoVolumeParms";
  // Handed by address to the registrant below; the test then creates its feature with this id.
  static int                   ThisClassId;
  // This counter and the last mode are written by the callbacks and read by the test, to see how
  // the update drives the class.
  int                          m_postUpdates = 0;
  int                          m_lastMode    = -1;

  const char* KindName() const override { return "TWO_VOLUMES"; }
  bool        IsMultiBodied() const override { return true; }
  // Makes two separate cylinders, labels their faces in one running sequence and hands both over.
  // A nonzero return reports failure to the caller.
  int         CreateBody(FEATURE_RECORD* record, int mode, tag_t* body) override
  {
    m_lastMode = mode;
    std::vector<tag_t> bodies;
    // Declared outside the loop so that numbering carries on: with three faces per cylinder the
    // labels would be 1 to 3 on the first body and 4 to 6 on the second.
    int                label = 0;
    for (double x : {0.0, 0.05})
    {
      // Kernel lengths are in metres. The cylinders have a radius of 10 mm and stand 50 mm apart
      // along x, so they do not touch.
      QB_AXIS2_sf_t basis{{{x, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
      tag_t         b = NULL_TAG;
      if (const int code = QB_BODY_create_solid_cyl(0.01, 0.02, &basis, &b); code != 0)
        return code;
      std::vector<tag_t> faces;
      VK_body_ask_faces_sm(b, faces);
      for (tag_t f : faces)
      {
        FREF_set_face_label_of_face(f, {record->Tag(), ++label});
        // Labelling is confirmed by asking for the face's reference; a face without one makes the
        // whole creation fail.
        if (FREF_ask_fref_of_face(f) == NULL_TAG)
          return 1;
      }
      bodies.push_back(b);
    }
    // The out parameter has room for one body, so the full list goes through the record. After the
    // update the test finds both bodies on the record and the tool list empty.
    FREC_set_tool_bodies(record->Tag(), static_cast<int>(bodies.size()), bodies.data());
    *body = bodies.front();
    return 0;
  }
  int PostUpdate(FEATURE_RECORD*) override
  {
    ++m_postUpdates;
    return 0;
  }
};
int TwoVolumeParms::ThisClassId = 0;

// A namespace-scope object, so the class is registered before main runs the tests and stays
// registered until the program ends.
const auto kTwoVolumeClass = std::make_unique<OM::ClassRegistrant>(
    TwoVolumeParms::kClassName, 0, nullptr, &TwoVolumeParms::ThisClassId, 200, 0, nullptr, 0,
    nullptr, FEATURE_PARMS::kClassName, "Test::TwoVolumeParms", 0, nullptr, 1,
    &OM::CreateCallbackFor<TwoVolumeParms>, &OM::SizeCallbackFor<TwoVolumeParms>, nullptr,
    OM::kEmptyLayoutChecksum);

std::vector<tag_t> edgesOf(tag_t body)
{
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(body, edges);
  return edges;
}
} // namespace

TEST(FaceLabels, EdgeLabelsAndReferencesFollowARebuild)
{
  const ModelFixture m      = MakePlateWithHoles("edges");
  const tag_t        simple = m.features[0];
  const tag_t        body   = FREC_ask_body_of_frec(m.base);
  // The simple hole made its wall and the two circles where it meets the plate's faces.
  std::vector<tag_t> holeEdges;
  for (tag_t e : edgesOf(body))
  {
    // The references are collected, not the edges, because the test asks below whether the same
    // references lead to edges after the rebuild.
    const tag_t eref = EREF_ask_eref_of_edge(e);
    ASSERT_NE(eref, NULL_TAG) << "every edge is labelled";
    EXPECT_EQ(EREF_ask_kt_eid_of_eref(eref), e);
    EREF_edge_label_s_t label;
    ASSERT_TRUE(EREF_ask_edge_label_of_edge(e, &label));
    if (label.frec == simple)
      holeEdges.push_back(eref);
  }
  ASSERT_EQ(holeEdges.size(), 2u);
  // Label 1 of the simple hole is its wall, and the two circles are the edges that bound it.
  const tag_t wallRef = FREF_find_fref_of_face_label({simple, 1});
  EXPECT_EQ(FREF_ask_all_eref_of_fref(wallRef).size(), 2u);

  FREC_ask_parms_of_frec(simple)->SetValue(HOLE_PARMS::kDiameter, 14.0);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  for (tag_t eref : holeEdges)
  {
    // Resolves the old reference to the edge as it is now; a diameter of 14 mm must read as a
    // radius of 0.007 m.
    const tag_t edge = ASSO_ask_kt_eid_of_eref(eref);
    ASSERT_NE(edge, NULL_TAG);
    double radius = 0.0;
    tag_t  curve  = NULL_TAG;
    QB_EDGE_ask_curve(edge, &curve);
    VK_curve_ask_radius(curve, &radius);
    EXPECT_NEAR(radius, 0.007, 1e-12);
  }
  // Compares order as well as content, so the rebuild must list the same references in the same
  // sequence.
  EXPECT_EQ(FREF_ask_all_eref_of_fref(wallRef),
            std::vector<tag_t>(holeEdges.begin(), holeEdges.end()));
}

TEST(FaceLabels, FeatureFacesTopFacesAndLookUpByLabel)
{
  const ModelFixture m         = MakePlateWithHoles("feature_faces");
  const tag_t        records[] = {m.features[1], m.features[2]};
  int                n         = 0;
  tag_t*             frefs     = nullptr;
  // The array is allocated by the call and belongs to the caller, who releases it with SM_free
  // once the loop is done.
  ASSERT_EQ(SC_FACE_ask_feature_faces(2, records, &n, &frefs), 0);
  ASSERT_EQ(n, 5); // counterbore 3, countersink 2
  std::set<tag_t> faces;
  for (int i = 0; i < n; ++i)
  {
    FREF_face_label_s_t label;
    ASSERT_TRUE(FREF_ask_label_of_fref(frefs[i], &label));
    // The references come grouped in the order of the records passed in: indexes 0 to 2 for the
    // counterbore, 3 and 4 for the countersink.
    EXPECT_EQ(label.frec, i < 3 ? records[0] : records[1]);
    EXPECT_EQ(vklook(label), FREF_ask_kt_eid_of_fref(frefs[i]));
    faces.insert(FREF_ask_kt_eid(frefs[i]));
  }
  SM_free(frefs);
  // A set drops duplicates, so five entries mean five different faces.
  EXPECT_EQ(faces.size(), 5u);
  EXPECT_EQ(FREC_ask_top_faces(records[0]).size(), 3u);
  EXPECT_EQ(vklook({records[0], 4}), NULL_TAG); // no such label
  EXPECT_EQ(FREF_find_fref_of_face_label({records[0], 4}), NULL_TAG);
  // The count pointer is required; leaving it out is refused with a code.
  EXPECT_EQ(SC_FACE_ask_feature_faces(1, records, nullptr, &frefs), Modl::kErrorBadParameter);
  EXPECT_EQ(FEAT_ask_frecs_of_face(*faces.begin()).size(), 1u);
}

TEST(FaceLabels, ParametersOfAnotherSchemaHandOverLabelledBodies)
{
  const tag_t part = PART_create_part("volumes", PART_millimetres);
  const tag_t frec = MODL_create_feature(part, TwoVolumeParms::ThisClassId, {});
  UpdateOrThrow(part);
  auto* parms = dynamic_cast<TwoVolumeParms*>(FREC_ask_parms_of_frec(frec));
  ASSERT_NE(parms, nullptr);
  // The first build calls CreateBody in mode 1; the later rebuild is expected to use 0.
  EXPECT_EQ(parms->m_lastMode, 1);
  EXPECT_EQ(parms->m_postUpdates, 1);
  const std::vector<tag_t> bodies = FREC_ask_body_eids(frec);
  ASSERT_EQ(bodies.size(), 2u);
  // Never reset between bodies, so the labels must run in the same order as the faces are listed,
  // across both cylinders.
  int n = 0;
  for (tag_t b : bodies)
  {
    EXPECT_EQ(Kernel::AskBodyPart(b), part);
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(b), frec);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(b, faces);
    for (tag_t f : faces)
    {
      FREF_face_label_s_t label;
      ASSERT_TRUE(FREF_ask_face_label_of_face(f, &label));
      EXPECT_EQ(label.label, ++n) << "labels run on across the bodies";
    }
  }
  EXPECT_TRUE(FREC_ask_tool_bodies(frec).empty());
  // A rebuild asks again in mode 0 and labels the same way.
  ASSERT_EQ(MODL_update_part(part, nullptr, true), 0);
  EXPECT_EQ(parms->m_lastMode, 0);
  EXPECT_EQ(FREC_ask_top_faces(frec).size(), static_cast<std::size_t>(n));

  // A face of another part's body cannot take this part's label.
  const ModelFixture other = MakePlateWithBoss("other_part");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(FREC_ask_body_of_frec(other.base), faces);
  // The call must throw: reaching ADD_FAILURE means that the label was accepted.
  try
  {
    FREF_set_face_label_of_face(faces[0], {frec, 99});
    ADD_FAILURE() << "labelled a face of another part";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Modl::kErrorWrongPart);
  }
  // The refused call must leave the face with the record that made it.
  EXPECT_EQ(MODL_ask_feature_of_rm_entity(faces[0]), other.base);
}
