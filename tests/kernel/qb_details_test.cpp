// Hole details of kernel bodies: which holes are found, their face classes along the hole from
// the opening they are read from, the axial places and radii of the segments, and which option
// record answers for a body of which creation version.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
constexpr double kMm = 0.001;
constexpr int    E = QB_detail_kind_lead, CYL = 22670, CONE_IN = 22671, CONE_OUT = 22672,
              PLANE_IN = 22677, PLANE_OUT = 22678, FLOOR = 22680;

struct Classified
{
  std::vector<int>    classes, types;
  std::vector<double> axial, second;
  int                 kind = 0, faces = 0;
  double              axis[3]{};
};

Classified Classify(tag_t body, const QB_BODY_identify_details_o_t& options = {})
{
  const int           type = QB_detail_type_hole;
  QB_BODY_details_r_t details;
  EXPECT_EQ(QB_BODY_identify_details(body, 1, &type, &options, &details), 0);
  Classified c;
  for (int i = 0; i < details.n_details; ++i)
  {
    c.types.push_back(details.types[i]);
    details.types[i] = QB_detail_type_hole;
  }
  QB_FACE_classify_details_o_t classify;
  QB_FACE_details_r_t          classified;
  EXPECT_EQ(QB_FACE_classify_details(&details, &classify, &classified), 0);
  if (classified.n_details == 1)
  {
    const QB_detail_def_s& d = classified.details[0];
    c.kind                   = d.kind;
    c.faces                  = d.n_faces;
    for (int k = 0; k < 3; ++k)
      c.axis[k] = d.axis[k];
    for (int i = 0; i < d.n_segments; ++i)
    {
      c.classes.push_back(d.segments[i].kind);
      c.axial.push_back(d.segments[i].axial / kMm);
      c.second.push_back(d.segments[i].second);
    }
  }
  QB_FACE_details_r_f(&classified);
  QB_BODY_details_r_f(&details);
  return c;
}

// Turns the body upside down (half a turn about x).
void TurnOver(tag_t body)
{
  QB_TRANSF_sf_t sf{};
  sf.matrix[0][0] = 1.0;
  sf.matrix[1][1] = -1.0;
  sf.matrix[2][2] = -1.0;
  sf.matrix[3][3] = 1.0;
  tag_t transform = QB_ENTITY_null;
  Check(QB_TRANSF_create(&sf, &transform), "transform");
  Check(QB_BODY_transform_2(body, transform, 1e-8, nullptr), "turn over");
}
} // namespace

TEST(HoleDetails, ClassesRunFromTheOpeningWithTheirPlacesAndSizes)
{
  struct Case
  {
    const char*         name;
    Fixture             body;
    std::vector<int>    classes;
    std::vector<double> axial; // mm from the opening
    double              axisZ;
  };
  const Case cases[] = {
      {"through", MakeBlockWithThroughHole(kMm), {E, CYL, E}, {0, 40, 40}, 1.0},
      // A countersink at the top: the hole narrows into the material.
      {"countersink", MakeCountersink(kMm), {E, CONE_IN, CYL, E}, {0, 5, 40, 40}, 1.0},
      {"counterbore", MakeCounterbore(kMm), {E, CYL, PLANE_IN, CYL, E}, {0, 8, 8, 40, 40}, 1.0},
      {"blind drilled",
       MakeBlindDrilledHole(kMm),
       {E, CYL, CONE_IN},
       {0, 25, 25 + 5 / std::tan(59.0 * std::numbers::pi / 180.0)},
       1.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Classified d = Classify(c.body.body);
    EXPECT_EQ(d.kind, QB_detail_class_hole);
    EXPECT_EQ(d.classes, c.classes);
    ASSERT_EQ(d.axial.size(), c.axial.size());
    for (std::size_t i = 0; i < c.axial.size(); ++i)
      EXPECT_NEAR(d.axial[i], c.axial[i], 1e-6) << i;
    EXPECT_NEAR(d.axis[2], c.axisZ, 1e-12);
    EXPECT_EQ(d.faces, static_cast<int>(c.classes.size()) - (c.classes.back() == E ? 2 : 1));
  }
  // Sizes: the countersink's half-angle, the hole's radius.
  const Classified sink = Classify(MakeCountersink(kMm).body);
  EXPECT_NEAR(sink.second[1], std::numbers::pi / 4, 1e-9);
  EXPECT_NEAR(sink.second[2], 5 * kMm, 1e-12);
}

TEST(HoleDetails, ATurnedBodyIsReadFromTheSameSideOfSpace)
{
  // Upside down the countersink and the counterbore lie at the far end: read from the top, the
  // hole widens into them.
  const Fixture sink = MakeCountersink(kMm);
  TurnOver(sink.body);
  EXPECT_EQ(Classify(sink.body).classes, (std::vector<int>{E, CYL, CONE_OUT, E}));
  const Fixture bore = MakeCounterbore(kMm);
  TurnOver(bore.body);
  EXPECT_EQ(Classify(bore.body).classes, (std::vector<int>{E, CYL, PLANE_OUT, CYL, E}));
  // A blind hole is read from its opening whichever way it points.
  const Fixture blind = MakeBlindDrilledHole(kMm);
  TurnOver(blind.body);
  const Classified d = Classify(blind.body);
  EXPECT_EQ(d.classes, (std::vector<int>{E, CYL, CONE_IN}));
  EXPECT_NEAR(d.axis[2], -1.0, 1e-12);
  (void)FLOOR;
}

TEST(HoleDetails, TheOptionRecordDecidesWhichBodiesAnswerAndTheVersionIsSaved)
{
  const Fixture f       = MakeBlockWithThroughHole(kMm);
  int           version = 0;
  ASSERT_EQ(QB_BODY_ask_version(f.body, &version), 0);
  EXPECT_EQ(version, QB_BODY_version_current);
  QB_BODY_identify_details_o_t older;
  older.hole_mode = QB_detail_hole_mode_older;
  EXPECT_EQ(Classify(f.body).classes.size(), 3u);
  EXPECT_TRUE(Classify(f.body, older).classes.empty());

  ASSERT_EQ(QB_BODY_set_version(f.body, 12), 0);
  EXPECT_TRUE(Classify(f.body).classes.empty());
  EXPECT_EQ(Classify(f.body, older).classes.size(), 3u);
  // Saved with the body.
  tag_t again = NULL_TAG;
  ASSERT_EQ(Kernel::LoadBody(Kernel::SaveBody(f.body), &again), 0);
  ASSERT_EQ(QB_BODY_ask_version(again, &version), 0);
  EXPECT_EQ(version, 12);
  EXPECT_EQ(QB_BODY_set_version(f.body, 0), QB_ERROR_bad_argument);
}
