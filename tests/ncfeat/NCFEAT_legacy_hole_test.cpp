// Records the older recogniser makes from a match of a feature definition: the hole attributes
// read off the kernel's hole description of real kernel holes, checked against the holes' sizes.

#include "NcfeatTestSupport.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "part/Part.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/FTR_DEF_set.h"
#include "support/HistoryFixtures2.h"
#include "support/KernelFixtures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

namespace Vorn
{
namespace
{
constexpr double kMm  = 0.001;
constexpr double kPi  = std::numbers::pi;
constexpr int    kCyl = QB_detail_kind_cylinder, kStep = QB_detail_kind_diameter_low,
              kTip = QB_detail_kind_tip_cone, kLead = QB_detail_kind_lead;

struct Atom
{
  const char*                                      faceType;
  std::vector<std::pair<const char*, const char*>> parameters; // keyword, attribute name
};

class LegacyHoleRecords : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterFTR_DEFSchema();
  }

  // The faces of a fixture body by a predicate on their kernel data (type, box, radius).
  static std::vector<tag_t> faces(tag_t body, tag_t part)
  {
    Kernel::SetBodyPart(body, part);
    std::vector<tag_t> all;
    VK_body_ask_faces_sm(body, all);
    return all;
  }
  static tag_t pick(const std::vector<tag_t>& all, int type, double radius, double f = kMm)
  {
    for (const tag_t face : all)
    {
      int    t = 0;
      double p[3], d[3], box[6], r = 0.0;
      VK_face_ask_data(face, &t, p, d, box, &r, nullptr, nullptr);
      if (t == type && (radius < 0.0 || std::fabs(r - radius * f) < 1e-9))
        return face;
    }
    return NULL_TAG;
  }
};

// Each kind of hole with its segments as the kernel describes them (metres, radians) and the
// attributes that must come out in part units.
TEST_F(LegacyHoleRecords, HoleAttributesFromTheKernelDescription)
{
  // The same holes in a millimetre and an inch part: the sizes come out in the part's units.
  for (const Vorn::Test::PartUnits& units : {Vorn::Test::kMillimetre, Vorn::Test::kInch})
  {
    SCOPED_TRACE(units.name);
    const double f    = units.partToKernel;
    const tag_t  part = PART_create_part(
         units.name, f == Vorn::Test::kInch.partToKernel ? PART_inches : PART_millimetres);
    const tag_t blind      = Vorn::Test::MakeBlindDrilledHole(f, {}, 10.0, 20.0).body;
    const tag_t cbore      = Vorn::Test::MakeCounterbore(f, {}, 10.0, 18.0, 8.0).body;
    const tag_t csink      = Vorn::Test::MakeCountersink(f, {}, 10.0, 20.0).body;
    const auto  blindFaces = faces(blind, part), cboreFaces = faces(cbore, part),
               csinkFaces = faces(csink, part);
    const tag_t blindWall = pick(blindFaces, 4002, 5.0, f), blindTip = pick(blindFaces, 4003, -1);
    const tag_t cboreWide  = pick(cboreFaces, 4002, 9.0, f),
                cboreHole  = pick(cboreFaces, 4002, 5.0, f);
    const tag_t  csinkCone = pick(csinkFaces, 4003, -1), csinkHole = pick(csinkFaces, 4002, 5.0, f);
    const double tipLength = 5.0 / std::tan(59.0 * kPi / 180.0);
    const double halfTip = 59.0 * kPi / 180.0, halfSink = kPi / 4;

    struct Case
    {
      const char*                      name;
      const char*                      type;
      std::vector<Atom>                atoms;
      std::vector<tag_t>               faces;
      std::vector<QB_detail_segment_s> segments; // millimetres here, handed over in metres
      bool                             reversed;
      std::map<std::string, double>    expected;
    } cases[] = {
        {"simple",
         "SIMPLE_HOLE",
         {{"CYL", {}}, {"CONE", {}}},
         {blindWall, blindTip},
         {{kCyl, 20.0, 5.0}, {kTip, 20.0 + tipLength, halfTip}},
         false,
         {{"DIAMETER", 10.0}, {"DEPTH", 20.0}, {"TIP ANGLE", 118.0}}},
        {"simple after a lead segment",
         "simple_hole",
         {{"CYL", {}}, {"CONE", {}}},
         {blindWall, blindTip},
         {{kLead, 0.0, 0.0}, {kCyl, 20.0, 5.0}, {kTip, 20.0 + tipLength, halfTip}},
         false,
         {{"DIAMETER", 10.0}, {"DEPTH", 20.0}, {"TIP ANGLE", 118.0}}},
        {"counterbore",
         "COUNTER_BORE_HOLE",
         {{"CYL", {}}, {"PLANE_IN", {}}, {"CYL", {}}},
         {cboreWide, cboreHole, cboreHole},
         {{kCyl, 8.0, 9.0}, {kStep, 8.0, 0.0}, {kCyl, 40.0, 5.0}},
         false,
         {{"C-BORE DIAMETER", 18.0},
          {"C-BORE DEPTH", 8.0},
          {"HOLE DIAMETER", 10.0},
          {"HOLE DEPTH", 40.0}}},
        {"counterbore after a lead segment",
         "COUNTER_BORE_HOLE",
         {{"CYL", {}}, {"PLANE_IN", {}}, {"CYL", {}}},
         {cboreWide, cboreHole, cboreHole},
         {{kLead, 0.0, 0.0}, {kCyl, 8.0, 9.0}, {kStep, 8.0, 0.0}, {kCyl, 40.0, 5.0}},
         false,
         {{"C-BORE DIAMETER", 18.0},
          {"C-BORE DEPTH", 8.0},
          {"HOLE DIAMETER", 10.0},
          {"HOLE DEPTH", 40.0}}},
        {"counterbore reversed",
         "COUNTER_BORE_HOLE",
         {{"CYL", {}}, {"PLANE_IN", {}}, {"CYL", {}}},
         {cboreHole, cboreHole, cboreWide},
         {{kLead, 0.0, 0.0}, {kCyl, 32.0, 5.0}, {kStep, 32.0, 0.0}, {kCyl, 40.0, 9.0}},
         true,
         {{"C-BORE DIAMETER", 18.0},
          {"C-BORE DEPTH", 8.0},
          {"HOLE DIAMETER", 10.0},
          {"HOLE DEPTH", 40.0}}},
        {"countersink",
         "COUNTER_SUNK_HOLE",
         {{"CONE", {}}, {"CYL", {}}},
         {csinkCone, csinkHole},
         {{kTip, 5.0, halfSink}, {kCyl, 40.0, 5.0}},
         false,
         {{"C-SINK DIAMETER", 20.0},
          {"C-SINK ANGLE", 90.0},
          {"HOLE DIAMETER", 10.0},
          {"HOLE DEPTH", 40.0}}},
        {"countersink reversed",
         "COUNTER_SUNK_HOLE",
         {{"CYL", {}}, {"CONE", {}}},
         {csinkHole, csinkCone},
         {{kLead, 0.0, 0.0}, {kCyl, 35.0, 5.0}, {kTip, 40.0, halfSink}},
         true,
         {{"C-SINK DIAMETER", 20.0},
          {"C-SINK ANGLE", 90.0},
          {"HOLE DIAMETER", 10.0},
          {"HOLE DEPTH", 40.0}}},
        {"named by the atoms' parameters",
         "STEP_HOLE",
         {{"CYL", {{"DIA", "CBORE_DIA"}, {"DEPTH", "CBORE_DEPTH"}}},
          {"PLANE_IN", {}},
          {"CYL", {{"DIA", "HOLE_DIA"}, {"DEPTH", "HOLE_DEPTH"}}}},
         {cboreWide, cboreHole, cboreHole},
         {{kCyl, 8.0, 9.0}, {kStep, 8.0, 0.0}, {kCyl, 40.0, 5.0}},
         false,
         {{"CBORE_DIA_1", 18.0},
          {"CBORE_DEPTH_1", 8.0},
          {"HOLE_DIA_2", 10.0},
          {"HOLE_DEPTH_2", 32.0}}},
        // Segments against the faces: each face reads its own segment from the other end.
        {"named by the atoms' parameters, reversed",
         "STEP_HOLE",
         {{"CYL", {{"DIA", "HOLE_DIA"}, {"DEPTH", "HOLE_DEPTH"}}},
          {"PLANE_IN", {}},
          {"CYL", {{"DIA", "CBORE_DIA"}, {"DEPTH", "CBORE_DEPTH"}}}},
         {cboreHole, cboreHole, cboreWide},
         {{kCyl, 8.0, 9.0}, {kStep, 8.0, 0.0}, {kCyl, 40.0, 5.0}},
         true,
         {{"HOLE_DIA_1", 10.0},
          {"HOLE_DEPTH_1", 32.0},
          {"CBORE_DIA_2", 18.0},
          {"CBORE_DEPTH_2", 8.0}}},
        // The major diameter is the widest circle of a cone face; cones count apart from cylinders.
        {"major diameter of the countersink",
         "SINK_HOLE",
         {{"CONE", {{"MAJDIA", "SINK_DIA"}}}, {"CYL", {{"DIA", "HOLE_DIA"}}}},
         {csinkCone, csinkHole},
         {{kTip, 5.0, halfSink}, {kCyl, 40.0, 5.0}},
         false,
         {{"SINK_DIA_1", 20.0}, {"HOLE_DIA_1", 10.0}}},
        // Reversed, the first atom's face is the last one.
        {"major diameter of the first atom, reversed",
         "SINK_HOLE",
         {{"CONE", {{"MAJDIA", "SINK_DIA"}}}, {"CYL", {}}},
         {csinkHole, csinkCone},
         {{kCyl, 35.0, 5.0}, {kTip, 40.0, halfSink}},
         true,
         {{"SINK_DIA_1", 20.0}}},
    };
    for (const Case& c : cases)
    {
      SCOPED_TRACE(c.name);
      std::vector<FTR_DEF_atom*> atoms;
      for (const Atom& a : c.atoms)
      {
        FTR_DEF_atom* atom = FTR_DEF_atomFactory::object(a.faceType);
        for (const auto& [keyword, name] : a.parameters)
          atom->add_parm_to_atom(keyword, name);
        atoms.push_back(atom);
      }
      std::vector<FTR_DEF_face_list_s> faceList;
      for (const tag_t face : c.faces)
        faceList.push_back({face, 0});
      std::vector<QB_detail_segment_s> metres = c.segments;
      for (QB_detail_segment_s& s : metres)
      {
        s.axial *= f;
        if (s.kind != kTip)
          s.second *= f;
      }
      const QB_detail_def_s detail{static_cast<int>(metres.size()), metres.data()};

      NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::CreateLegacyFeature(
          nullptr, atoms.data(), part, UString(c.type), static_cast<int>(faceList.size()),
          faceList.data(), &detail, c.reversed);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->AskSearchMethod(), 2);
      EXPECT_EQ(record->GetType(), UString(c.type));
      EXPECT_EQ(record->ask_feature_body_tag(), ES_solid_ask_body(c.faces.front()));
      for (const auto& [name, value] : c.expected)
      {
        double got = 0.0;
        EXPECT_TRUE(record->ask_attribute_double_value(UString(name), got)) << name;
        EXPECT_NEAR(got, value, 1e-9) << name;
      }
    }
  }
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// A threaded simple hole: the type says so, the hole keeps the simple hole's sizes, the thread
// gives its own attributes and its arcs join the record's entities.
TEST_F(LegacyHoleRecords, ThreadedSimpleHole)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeThreadedHole();
  tag_t                          wall = NULL_TAG;
  for (const FREF_face_label_s_t& label : FREC_ask_top_faces(m.features[0]))
    if (const tag_t face = vklook(label); VK_face_ask_type(face) == 4002)
      wall = face;
  ASSERT_NE(wall, NULL_TAG);
  std::vector<THD_arc_t> arcs;
  ASSERT_EQ(THD_ask_thread_arcs(m.features[1], &arcs), 0);
  ASSERT_EQ(arcs.size(), 2u);

  FTR_DEF_atom*             atom = FTR_DEF_atomFactory::object("CYL");
  FTR_DEF_face_list_s       face{wall, 0};
  const QB_detail_segment_s segment{kCyl, 20.0 * kMm, 4.25 * kMm};
  const QB_detail_def_s     detail{1, &segment};
  NCFEAT_mfgftr*            record = NCFEAT_mfgftrFactory::CreateLegacyFeature(
                 nullptr, &atom, m.part, UString("SIMPLE_HOLE"), 1, &face, &detail, false);

  EXPECT_EQ(record->GetType(), UString("THREADED_SIMPLE_HOLE"));
  const std::map<std::string, double> sizes = {
      {"DIAMETER", 8.5}, {"DEPTH", 20.0},  {"MAJOR DIAMETER", 10.0}, {"MINOR DIAMETER", 8.376},
      {"PITCH", 1.5},    {"LENGTH", 15.0}, {"ANGLE", 60.0}};
  for (const auto& [name, value] : sizes)
  {
    double got = 0.0;
    EXPECT_TRUE(record->ask_attribute_double_value(UString(name), got)) << name;
    EXPECT_NEAR(got, value, 1e-9) << name;
  }
  UString text;
  EXPECT_TRUE(record->ask_attribute_string_value(UString("FORM"), text));
  EXPECT_EQ(text, UString("Metric"));
  EXPECT_TRUE(record->ask_attribute_string_value(UString("CALLOUT"), text));
  EXPECT_EQ(text, UString("M10x1.5"));
  int rotation = 0;
  EXPECT_TRUE(record->ask_attribute_integer_value(UString("ROTATION"), rotation));
  EXPECT_EQ(rotation, 3) << "a right-hand thread";
  std::vector<tag_t> entities;
  record->GetGeometry(entities);
  EXPECT_EQ(entities.size(), 3u) << "the wall and the thread's two arcs";
  for (const THD_arc_t& arc : arcs)
    EXPECT_NE(std::find(entities.begin(), entities.end(), arc.edge), entities.end());
}
} // namespace
} // namespace Vorn
