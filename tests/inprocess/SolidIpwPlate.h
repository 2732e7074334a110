#pragma once
// The drilled plate of the solid IPW tests: a CAM part whose operations each plunge a mill of
// Ø10 through a 20 mm plate at their points, and its IPW part whose input blank is the plate's
// block.
#include "cam/PathEntity.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "kernel/qb.h"
#include "modl/BlockParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "part/Part.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace Vorn::IpwTest
{
inline constexpr double kPi      = std::numbers::pi;
inline constexpr double kRadius  = 5.0;  // the drill's radius
inline constexpr double kPlate   = 20.0; // the plate's thickness
inline constexpr double kLength  = 100.0;
inline constexpr double kWidth   = 80.0;
inline constexpr double kAccuracy = 1e-3; // swept bodies against their exact volume

inline double volumeOf(tag_t body)
{
  QB_MASS_PROPS_r_t            props{};
  QB_TOPOL_eval_mass_props_o_t options{};
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &body, 0.99, &options, &props), 0);
  const double p2k = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(body));
  return props.amount / (p2k * p2k * p2k);
}

// A block record standing on z 0, centred on the origin, built.
inline tag_t blockRecord(tag_t part)
{
  const tag_t block = MODL_create_feature(part, BLOCK_feature_parms::ThisClassId,
                                          {0.0, 0.0, 0.0, kLength, kWidth, kPlate});
  MODL_update_part(part);
  return block;
}

struct Hole
{
  const char* operation;
  double      x, y;
  const char* tool = "MILL_10";
};

// Plunges the operation's tool through the plate at each point, retracting between them.
inline void setPlunges(tag_t cam, OPR* operation,
                       const std::vector<std::pair<double, double>>& points)
{
  PATH_entity* path = PATH_ud_entityFactory::object(cam, 2, false);
  for (std::size_t i = 0; i < points.size(); ++i)
  {
    PATH_motion_record_s retract, above, below;
    if (i > 0)
    {
      retract.end = {points[i - 1].first, points[i - 1].second, kPlate + 10};
      path->add_event(PATH_create_motion(cam, 1, retract));
    }
    above.end = {points[i].first, points[i].second, kPlate + 10};
    below.end = {points[i].first, points[i].second, -5.0};
    path->add_event(PATH_create_motion(cam, 1, above));
    path->add_event(PATH_create_motion(cam, 2, below));
  }
  EXPECT_TRUE(OPR_set_tool_path(operation, path));
}

// The CAM part: a plate whose operations each plunge a mill of Ø10 through it at their point
// (an operation at x 500 misses the plate; one named NO_PATH has no path).
struct Plate
{
  tag_t            cam = NULL_TAG, ipw = NULL_TAG, input = NULL_TAG;
  Test::CamContext context;
};

inline Plate drilledPlate(const std::string& name, const std::vector<Hole>& holes, bool withInput = true)
{
  Plate p;
  p.cam = PART_create_part(name.c_str(), PART_millimetres);
  Part::Context::SetWorkPart(p.cam);
  const tag_t plate = blockRecord(p.cam);
  Test::CamSetupSpec spec;
  spec.groups = {{"PROGRAM", "NCTASK", "", {}}, {"WORKPIECE", "MILL_geom", "", {}}};
  Test::CamToolSpec mill{"MILL_10", 1, 0, "", {}};
  mill.values.doubles = {{1000, 2 * kRadius}, {1001, 50.0}};
  spec.tools          = {mill};
  for (const Hole& hole : holes)
    spec.operations.push_back({hole.operation, "PMOP", "PROGRAM", "", "WORKPIECE", hole.tool, {}});
  p.context = Test::BuildCamContext(spec, p.cam);
  EXPECT_TRUE(p.context.Group("WORKPIECE")->set_tag_vla(3000, {FREC_ask_body_of_frec(plate)}));
  for (const Hole& hole : holes)
  {
    if (std::string(hole.operation) == "NO_PATH")
      continue;
    setPlunges(p.cam, p.context.Operation(hole.operation), {{hole.x, hole.y}});
  }
  PART_part* cam = Part::GetPartOfObject(p.cam);
  cam->m_fileName = "/parts/" + name + ".prt";

  // The IPW part: its stock the plate's block, extracted as the input blank.
  p.ipw = PART_create_part((name + "_ipw").c_str(), PART_millimetres);
  if (withInput)
  {
    const tag_t block = blockRecord(p.ipw);
    EXPECT_EQ(EXTRBDY_create_frec(p.ipw, {FREC_ask_body_of_frec(block)}, &p.input), 0);
    FREC_set_custom_name(p.input, UString("Input Blank"));
    MODL_update_part(p.ipw);
  }
  Part::Context::SetWorkPart(p.cam);
  return p;
}

} // namespace Vorn::IpwTest
