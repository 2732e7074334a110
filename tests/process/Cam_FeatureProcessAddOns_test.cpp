// The add-ons a created operation takes from its rule objects: the non-cutting moves with the
// engage and retract rules and the clearance, the cut levels of planar milling, and the step-overs
// of each operation class. Operations come from the bundled templates; the rule objects from a
// run of the add-on rules. Both ways of transfer are driven: directly (the refactoring flags at 0)
// and through the engine's exchangers (their default 1).
#include "AddOnFixture.h"

#include "cam/CutLevels.h"
#include "cam/CycleTable.h"
#include "cam/Ncm.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmRecObjectExchanger.h"
#include "engine/Cam_OperationAddOnDetails.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/schema/Schema.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "part/Csystem.h"
#include "part/Xform.h"
#include "sys/Assert.h"

#include <cmath>

namespace Vorn::ProcessTest
{
namespace
{
using Cam::FeatureProcessGeneration;

constexpr const char* kKinds[] = {"NcmDefault", "NcmInitial", "NcmFinal",
                                  "NcmCheck",   "NcmLocal",   "NcmReposition"};
constexpr const char* kMoves[] = {"Engage", "EngageClosed", "Retract"};

// The direct transfer: both refactoring flags at 0.
void Direct()
{
  System::Debug::SetFlag("Cam_RefactorCreateFeatureProcess", 0);
  System::Debug::SetFlag("Cam_RefactorCreateFeatureProcessStepCL", 0);
}
} // namespace

class ProcessNonCuttingMoves : public AddOnFixture
{
};
class ProcessCutLevels : public AddOnFixture
{
};
class ProcessStepOvers : public AddOnFixture
{
};

// ---- non-cutting moves -----------------------------------------------------------------------

// The engage and retract rules, row by row as the table gives them: the output and the condition
// on (kind, move), tried for every kind and each engage and retract move.
TEST(ProcessNonCuttingMovesTable, EveryRuleGivesItsOutputWhereItsConditionHolds)
{
  enum class When
  {
    Always,
    KindIsNot,
    MoveIsNot,
    MoveIs,
    KindOrMoveIs
  };
  struct Row
  {
    const char* rule;
    bool        inherit;
    int         type;
    When        when;
    const char* kind;
    const char* move;
  };
  const Row rows[] = {
      {"ChamferEngageRetract_Use_Retract", true, 0, When::Always, "", ""},
      {"CylinderEngageRetract_Use_Retract", true, 0, When::Always, "", ""},
      {"EngageRetract_Default", true, 0, When::KindIsNot, "NcmDefault", ""},
      {"GrooveRadEngageRetract_Use_Retract", true, 0, When::Always, "", ""},
      {"SCEngageRetract_Default", true, 0, When::KindIsNot, "NcmDefault", ""},
      {"TMEngageRetract_Use_Retract", true, 0, When::Always, "", ""},
      {"ChamferEngageRetract_Arc", false, 400, When::Always, "", ""},
      {"ChamferEngageRetract_Linear", false, 200, When::Always, "", ""},
      {"ChamferEngageRetract_None", false, 0, When::Always, "", ""},
      {"ChamferEngageRetract_Use_Engage", false, 2000, When::Always, "", ""},
      {"CylinderEngageRetract_Arc", false, 400, When::Always, "", ""},
      {"CylinderEngageRetract_Helical", false, 500, When::Always, "", ""},
      {"CylinderEngageRetract_Linear", false, 200, When::Always, "", ""},
      {"CylinderEngageRetract_None", false, 0, When::Always, "", ""},
      {"CylinderEngageRetract_Use_Engage", false, 2000, When::Always, "", ""},
      {"EngageRetract_Angle_Angle_Plane", false, 133, When::MoveIsNot, "", "EngageClosed"},
      {"EngageRetract_Arc", false, 400, When::MoveIsNot, "", "EngageClosed"},
      {"EngageRetract_Helical", false, 500, When::MoveIs, "", "EngageClosed"},
      {"EngageRetract_Lift", false, 111, When::KindOrMoveIs, "NcmLocal", "Retract"},
      {"EngageRetract_Linear", false, 200, When::MoveIsNot, "", "EngageClosed"},
      {"EngageRetract_Linear_Along_Vector", false, 110, When::MoveIsNot, "", "EngageClosed"},
      {"EngageRetract_Linear_Relative_to_Cut", false, 120, When::MoveIsNot, "", "EngageClosed"},
      {"EngageRetract_None", false, 0, When::Always, "", ""},
      {"EngageRetract_Plunge", false, 111, When::MoveIsNot, "", "Engage"},
      {"EngageRetract_Ramp_on_Shape", false, 600, When::MoveIs, "", "EngageClosed"},
      {"EngageRetract_Use_Close_Engage", false, 2010, When::MoveIs, "", "Engage"},
      {"EngageRetract_Use_Engage", false, 2000, When::MoveIsNot, "", "Engage"},
      {"EngageRetract_Vector_Plane", false, 132, When::MoveIsNot, "", "EngageClosed"},
      {"GrooveRadEngageRetract_Arc", false, 400, When::Always, "", ""},
      {"GrooveRadEngageRetract_Linear", false, 200, When::Always, "", ""},
      {"GrooveRadEngageRetract_None", false, 0, When::Always, "", ""},
      {"GrooveRadEngageRetract_Use_Engage", false, 2000, When::Always, "", ""},
      {"SCEngageRetract_Arc_Normal_to_Part", false, 421, When::Always, "", ""},
      {"SCEngageRetract_Arc_Normal_to_Tool_Axis", false, 440, When::Always, "", ""},
      {"SCEngageRetract_Arc_Parallel_to_Tool_Axis", false, 430, When::Always, "", ""},
      {"SCEngageRetract_Arc_Tangent_to_Approach", false, 450, When::Always, "", ""},
      {"SCEngageRetract_Helical_Clockwise", false, 510, When::Always, "", ""},
      {"SCEngageRetract_Helical_Counter_Clockwise", false, 520, When::Always, "", ""},
      {"SCEngageRetract_Lift", false, 111, When::KindOrMoveIs, "NcmLocal", "Retract"},
      {"SCEngageRetract_Linear", false, 100, When::Always, "", ""},
      {"SCEngageRetract_Linear_Along_Vector", false, 110, When::Always, "", ""},
      {"SCEngageRetract_Linear_Normal_to_Part", false, 121, When::Always, "", ""},
      {"SCEngageRetract_None", false, 0, When::Always, "", ""},
      {"SCEngageRetract_Plunge", false, 132, When::Always, "", ""},
      {"SCEngageRetract_Use_Engage", false, 2000, When::MoveIsNot, "", "Engage"},
      {"TMEngageRetract_Helical", false, 500, When::Always, "", ""},
      {"TMEngageRetract_Linear", false, 200, When::Always, "", ""},
      {"TMEngageRetract_Use_Engage", false, 2000, When::Always, "", ""},
  };
  ASSERT_EQ(std::size(rows), 48u);
  for (const Row& row : rows)
    for (const char* kind : kKinds)
      for (const char* move : kMoves)
      {
        SCOPED_TRACE(std::string(row.rule) + " " + kind + " " + move);
        const std::string k(kind), m(move);
        bool              holds = true;
        switch (row.when)
        {
        case When::Always:
          break;
        case When::KindIsNot:
          holds = k != row.kind;
          break;
        case When::MoveIsNot:
          holds = m != row.move;
          break;
        case When::MoveIs:
          holds = m == row.move;
          break;
        case When::KindOrMoveIs:
          holds = k == row.kind || m == row.move;
          break;
        }
        int  type    = -7;
        bool inherit = false;
        EXPECT_EQ(FeatureProcessGeneration::ApplyEngageRetractRule(UString(kind), UString(move),
                                                                   row.rule, type, inherit),
                  holds);
        EXPECT_EQ(inherit, holds && row.inherit);
        EXPECT_EQ(type, holds && !row.inherit ? row.type : -7) << "written only when it holds";
      }
  int  type    = -7;
  bool inherit = false;
  EXPECT_FALSE(FeatureProcessGeneration::ApplyEngageRetractRule(
      UString("NcmDefault"), UString("Engage"), "EngageRetract_Sideways", type, inherit));
  EXPECT_EQ(type, -7);
  EXPECT_FALSE(inherit);
}

TEST_F(ProcessNonCuttingMoves, RulesSetTheMoveTypesAndClearancesOfTheSixSets)
{
  Direct();
  Compute({"moves"});
  std::string id;
  OPR*        drilling = Operation("moves", id);
  ASSERT_NE(drilling, nullptr);
  EXPECT_TRUE(m_generator->SetNonCuttingMoves(drilling, id));

  const auto ncms = Cam::AskNcms(drilling);
  ASSERT_NE(ncms[Cam::kNcmDefault], nullptr);
  // Clearance 2: an automatic plane 10 above the part; 1: none of its own; 0: inherited.
  auto* plane = dynamic_cast<Cam::ClrgeomAutoPlane*>(
      TAG_ask_pointer_of_tag(ncms[Cam::kNcmDefault]->ask_clearance(1)));
  ASSERT_NE(plane, nullptr);
  EXPECT_DOUBLE_EQ(plane->ask_distance(), 10.0);
  EXPECT_FALSE(ncms[Cam::kNcmInitial]->is_inherited(Cam::kParamClearance));
  EXPECT_EQ(ncms[Cam::kNcmInitial]->ask_clearance(1), NULL_TAG);
  EXPECT_TRUE(ncms[Cam::kNcmFinal]->is_inherited(Cam::kParamClearance));

  struct Case
  {
    int  kind, move;
    bool inherited;
    int  type; // in effect
  };
  const Case cases[] = {
      {Cam::kNcmDefault, Cam::kNcmEngage, true, 200}, // "Default" is no move of the default set
      {Cam::kNcmDefault, Cam::kNcmEngageClosed, false, 500}, // helical on closed areas
      {Cam::kNcmDefault, Cam::kNcmRetract, false, 200},      // linear
      {Cam::kNcmInitial, Cam::kNcmEngage, true, 200},        // "Default": inherits
      {Cam::kNcmFinal, Cam::kNcmRetract, false, 0},          // none
      {Cam::kNcmLocal, Cam::kNcmEngage, false, 111},         // lift on local moves
      {Cam::kNcmCheck, Cam::kNcmEngage, true, 200},          // unknown rule: left alone
      {Cam::kNcmReposition, Cam::kNcmRetract, true, 200},    // no rule object
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(kKinds[c.kind]) + kMoves[c.move]);
    const Cam::NcmData* data = ncms[static_cast<std::size_t>(c.kind)]->ask_move_data(c.move);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->is_inherited(Cam::kParamMoveType), c.inherited);
    EXPECT_EQ(data->ask_move_type(), c.type);
  }
  // As camhost operations --details lists them.
  const std::vector<std::string> details = Cam::OperationAddOnDetails(*drilling);
  ASSERT_EQ(details.size(), 6u);
  EXPECT_EQ(details[0], "    ncm NcmDefault: clearance plane 10, Engage inherit, EngageClosed 500, "
                        "Retract 200, Approach inherit, DepData inherit, Traverse inherit");
  EXPECT_EQ(details[1], "    ncm NcmInitial: clearance none, Engage inherit, EngageClosed inherit, "
                        "Retract inherit, Approach inherit, DepData inherit, Traverse inherit");
  EXPECT_EQ(details[4], "    ncm NcmLocal: clearance inherit, Engage 111, EngageClosed inherit, "
                        "Retract inherit, Approach inherit, DepData inherit, Traverse inherit");
  const std::string name = drilling->GetName().str();
  EXPECT_TRUE(HasLine("Warning : EngageRetract_Default is not valid for the NCM Type Engage in "
                      "operation " +
                      name + "."))
      << AllLines();
  EXPECT_TRUE(HasLine("Warning : EngageRetract_Unknown is not valid for the NCM Type Engage in "
                      "operation " +
                      name + "."))
      << AllLines();
}

TEST_F(ProcessNonCuttingMoves, AnOperationWithoutMoveObjectsIsLeftAsItWas)
{
  Direct();
  Compute({"plain"});
  std::string id;
  OPR*        drilling = Operation("plain", id);
  ASSERT_NE(drilling, nullptr);
  EXPECT_FALSE(m_generator->SetNonCuttingMoves(drilling, id));
  for (const Cam::Ncm* ncm : Cam::AskNcms(drilling))
    EXPECT_EQ(ncm, nullptr) << "no move sets of its own were made";
}

// ---- cut levels ------------------------------------------------------------------------------

namespace
{
// The levels as heights along the axis with their depths per cut, top first.
std::vector<std::pair<double, double>> heights(PMOP* operation)
{
  PMOP_read_cut_level_records(operation);
  const CLV_s*                           levels = PMOP_ask_cut_levels(operation);
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < CLV__ask_num_levels(levels); ++i)
    out.emplace_back(CLV__ask_level_z(levels, i), CLV__ask_level_depth_per_cut(levels, i));
  return out;
}

// Levels top 30, one range to 10, as the operation stores them.
void levelsOf30(PMOP* operation)
{
  CLV_s* levels = PMOP_ask_cut_levels(operation);
  levels->levels.clear();
  levels->levels.push_back({CamHost::kClvLevelTop, {0, 0, 30}, 0.0});
  levels->levels.push_back({CamHost::kClvLevelGiven, {0, 0, 10}, 3.0});
  PMOP_write_cut_level_records(operation);
}
} // namespace

// A modelled block 30 high with a pocket whose floor is at 10: the z-level operation's levels
// first follow the part (top 30, floor 10), then its rule gives it user ranges below that top.
TEST_F(ProcessCutLevels, UserRangesComeOutInAscendingDepthBelowTheCurrentTop)
{
  Direct();
  Compute({"zlevel ranges"});
  const tag_t base =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 60, 30});
  const tag_t tool =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {20, 0, 10, 30, 30, 30});
  ModlFeature::CreateBooleanFeature(m_part, ModlFeature::BooleanParameters::kSubtract, base,
                                    {tool});
  ASSERT_EQ(MODL_update_part(m_part), 0);

  std::string id;
  auto*       zlevel = dynamic_cast<PMOP*>(Operation("zlevel ranges", id));
  ASSERT_NE(zlevel, nullptr);
  ASSERT_TRUE(zlevel->set_tag_vla(3000, {FREC_ask_body_of_frec(base)}));
  ASSERT_TRUE(PMOP_set_clv_range_type(zlevel, 0));
  ASSERT_TRUE(PMOP_update_cut_levels(zlevel));
  PMOP_write_cut_level_records(zlevel);
  ASSERT_EQ(heights(zlevel).size(), 2u) << "the top and the pocket floor";
  ASSERT_TRUE(PMOP_set_clv_range_type(zlevel, 1));

  EXPECT_TRUE(m_generator->SetCutLevels(zlevel, id));
  // Depth 20 (per cut 4) came first in the rule, 10 and a depth within 1e-10 of it after; the
  // range of 10 takes the global depth per cut of the template (3).
  const std::vector<std::pair<double, double>> expected = {{30, 0}, {20, 3}, {10, 4}};
  const auto                                   got      = heights(zlevel);
  ASSERT_EQ(got.size(), expected.size()) << AllLines();
  for (std::size_t i = 0; i < got.size(); ++i)
  {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-9) << i;
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << i;
  }
  const std::vector<std::string> details = Cam::OperationAddOnDetails(*zlevel);
  EXPECT_EQ(details.back(), "    levels 30: 20/3 10/4");
  EXPECT_EQ(PMOP_ask_clv_range_subdiv_type(zlevel), 2) << "z-level milling keeps 'Optimized'";
  EXPECT_EQ(PMOP_ask_feature(zlevel), NULL_TAG);
}

// Without a feature that gives a position, "TopZc" moves the top of user ranges from the current
// top, and leaves the top of a single range where it is.
TEST_F(ProcessCutLevels, TopOffsetWithoutFeatureMovesUserRangesOnly)
{
  Direct();
  Compute({"zlevel top", "single range"});
  std::string zid, cid;
  auto*       zlevel = dynamic_cast<PMOP*>(Operation("zlevel top", zid));
  auto*       cavity = dynamic_cast<PMOP*>(Operation("single range", cid));
  ASSERT_TRUE(zlevel && cavity);
  levelsOf30(zlevel);
  levelsOf30(cavity);
  EXPECT_TRUE(m_generator->SetCutLevels(zlevel, zid));
  EXPECT_TRUE(m_generator->SetCutLevels(cavity, cid));
  const auto z = heights(zlevel);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[0].first, 35, 1e-9);
  EXPECT_NEAR(z[1].first, 25, 1e-9) << "range depth 10 below the moved top";
  // The single range: "RangeDepth" 0 is no range, 15 (per cut 3) is the first.
  const auto c = heights(cavity);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0].first, 30, 1e-9);
  EXPECT_NEAR(c[1].first, 15, 1e-9);
  EXPECT_NEAR(c[1].second, 3, 1e-9);
}

TEST_F(ProcessCutLevels, CasesThatSetNoLevelsSayWhy)
{
  Direct();
  struct Case
  {
    const char* label;
    bool        result;
    const char* line; // %s: the operation's name; null for no line
  };
  const Case cases[] = {
      {"automatic", true,
       "All Cut Range Object were skipped in the operation %s because the Range Type is set to "
       "Automatic."},
      {"planar without method", false,
       "Failed to create the PlanarMill Cut Levels Object in the operation %s."},
      {"ranges only", false,
       "Warning: there is no Cut Levels Object that could be assigned into the operation %s."},
      {"drilling levels", false, "Warning: the operation %s can not have any Cut Levels objects."},
      {"plain", false, nullptr},
  };
  std::vector<std::string> labels;
  for (const Case& c : cases)
    labels.push_back(c.label);
  Compute(labels);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    std::string id;
    OPR*        operation = Operation(c.label, id);
    ASSERT_NE(operation, nullptr);
    Lines().clear();
    EXPECT_EQ(m_generator->SetCutLevels(operation, id), c.result);
    if (c.line)
    {
      char text[512];
      std::snprintf(text, sizeof text, c.line, operation->GetName().str().c_str());
      EXPECT_TRUE(HasLine(text)) << AllLines();
    }
    if (auto* pmop = dynamic_cast<PMOP*>(operation))
    {
      EXPECT_TRUE(heights(pmop).empty()) << "no levels were written";
    }
  }
}

TEST_F(ProcessCutLevels, PlanarMillMethodIsTheLeadingDigitsOfItsText)
{
  Direct();
  Compute({"planar"});
  std::string id;
  OPR*        face = Operation("planar", id);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(m_generator->SetCutLevels(face, id));
  EXPECT_EQ(face->ask_int_value(CamHost::kParamClvMethod), 3) << "\"3abc\"";
}

// ---- step-overs ------------------------------------------------------------------------------

namespace
{
struct Expect
{
  int    index;
  double value;
};
struct StepCase
{
  const char*         label;
  std::vector<Expect> ints;    // integer parameters
  std::vector<Expect> doubles; // double parameters
};
} // namespace

// Each class's table: the type code and the values written, and what a refused value keeps.
TEST_F(ProcessStepOvers, EachOperationClassWritesItsTypeAndValues)
{
  Direct();
  const StepCase cases[] = {
      {"cavity constant", {{270, 1}, {7236, 3}}, {{272, 2.5}, {7238, 40}}},
      // Matched by containment: a planar-mill constant on face milling is a constant.
      {"face planar constant", {{270, 1}}, {{272, 3}}},
      {"cavity scallop", {{270, 2}}, {{271, 0.02}}},
      // A percentage of 0 is not positive: the template's 50 stays.
      {"cavity percentage", {{270, 4}, {7236, 3}}, {{273, 60}, {7238, 50}}},
      // A constant of -0.5 is refused; the type is the constant's all the same.
      {"feature constant", {{270, 1}, {7236, 6}}, {{7245, 1.25}}},
      {"turning", {{2931, 2}}, {{2811, 1.5}}},
  };
  std::vector<std::string> labels;
  for (const StepCase& c : cases)
    labels.push_back(c.label);
  Compute(labels);
  for (const StepCase& c : cases)
  {
    SCOPED_TRACE(c.label);
    std::string id;
    OPR*        operation = Operation(c.label, id);
    ASSERT_NE(operation, nullptr);
    const double before272 = operation->ask_double_value(272);
    if (std::string(c.label) == "turning")
    {
      // The finish passes as a template gives them: a list of 10 with their values.
      operation->set_int_value(2931, 0);
      operation->set_int_vla(2935, std::vector<int>(10, 7));
      const std::vector<double> depths(10, 0.1);
      operation->set_length_composite(1692, 10, nullptr, depths.data(), nullptr);
    }
    m_generator->SetStepOvers(operation, id);
    for (const Expect& e : c.ints)
      EXPECT_EQ(operation->ask_int_value(e.index), static_cast<int>(e.value)) << e.index;
    for (const Expect& e : c.doubles)
      EXPECT_NEAR(operation->ask_double_value(e.index), e.value, 1e-12) << e.index;
    if (std::string(c.label) == "feature constant")
    {
      EXPECT_EQ(operation->ask_double_value(272), before272);
    }
    if (std::string(c.label) == "cavity constant")
    {
      int unit = -1;
      EXPECT_TRUE(operation->ask_unit(272, &unit));
      EXPECT_EQ(unit, 1);
    }
    if (std::string(c.label) == "turning")
    {
      // Three "Individual" objects, one without its value, on a list of 10: two triples and
      // seven of zeros.
      std::vector<int> passes;
      EXPECT_TRUE(operation->ask_int_vla(2935, &passes));
      EXPECT_EQ(passes, (std::vector<int>{2, 3, 0, 0, 0, 0, 0, 0, 0}));
      int                 count = 0;
      std::vector<double> values;
      EXPECT_TRUE(operation->ask_length_composite(1692, &count, nullptr, &values, nullptr));
      ASSERT_EQ(count, 9);
      EXPECT_DOUBLE_EQ(values[0], 0.5);
      EXPECT_DOUBLE_EQ(values[1], 0.2);
      EXPECT_DOUBLE_EQ(values[8], 0.0);
    }
  }
}

TEST_F(ProcessStepOvers, ListsOfPassesAndPerPassValues)
{
  Direct();
  Compute({"cavity passes", "cavity variable", "cavity multiple"});
  std::string id;
  // Passes: the wrapper refuses a list of 4; five are written.
  OPR* passes = Operation("cavity passes", id);
  ASSERT_NE(passes, nullptr);
  std::vector<std::string> ids, classes;
  ASSERT_TRUE(Rules().GetReferences(id.c_str(), "Stepover", ids, classes));
  ASSERT_TRUE(Rules().SetIntegerListParameter(9, ids.front().c_str(), "Step_Points", {1, 2, 3, 4}));
  passes->set_int_value(270, 1);
  m_generator->SetStepOvers(passes, id);
  EXPECT_EQ(passes->ask_int_value(270), 5);
  EXPECT_EQ(passes->ask_vla_length(1760), 0) << "a list of 4 is not written";
  ASSERT_TRUE(
      Rules().SetIntegerListParameter(9, ids.front().c_str(), "Step_Points", {1, 2, 3, 4, 5}));
  m_generator->SetStepOvers(passes, id);
  std::vector<int> points;
  EXPECT_TRUE(passes->ask_int_vla(1760, &points));
  EXPECT_EQ(points, (std::vector<int>{1, 2, 3, 4, 5}));

  OPR* variable = Operation("cavity variable", id);
  ASSERT_NE(variable, nullptr);
  m_generator->SetStepOvers(variable, id);
  EXPECT_EQ(variable->ask_int_value(270), 7);
  double range[2] = {0, 0};
  EXPECT_TRUE(variable->ask_2d_value(323, range));
  EXPECT_DOUBLE_EQ(range[0], 1);
  EXPECT_DOUBLE_EQ(range[1], 4);

  // Two "Multiple" objects on a list the template leaves empty: 100 entries.
  OPR* multiple = Operation("cavity multiple", id);
  ASSERT_NE(multiple, nullptr);
  m_generator->SetStepOvers(multiple, id);
  EXPECT_EQ(multiple->ask_int_value(270), 3);
  std::vector<int> counts;
  EXPECT_TRUE(multiple->ask_int_vla(275, &counts));
  ASSERT_EQ(counts.size(), 100u);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 0);
  int                 count = 0;
  std::vector<double> values;
  EXPECT_TRUE(multiple->ask_length_composite(1690, &count, nullptr, &values, nullptr));
  ASSERT_EQ(count, 100);
  EXPECT_DOUBLE_EQ(values[0], 3);
  EXPECT_DOUBLE_EQ(values[1], 1.5);
}

TEST_F(ProcessStepOvers, AnUnsupportedMethodIsReportedAndKeepsTheTemplateStepOver)
{
  Direct();
  Compute({"cavity unsupported"});
  std::string id;
  OPR*        cavity = Operation("cavity unsupported", id);
  ASSERT_NE(cavity, nullptr);
  System::Assert::ClearReports();
  m_generator->SetStepOvers(cavity, id);
  EXPECT_TRUE(System::Assert::Reports().empty()) << "reported only while the host checks";
  MACH__checking_level = 1;
  m_generator->SetStepOvers(cavity, id);
  MACH__checking_level = 0;
  const auto reports   = System::Assert::Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find("Radial stepover type addon.Unsupported is not supported by CFP "
                                 "for operation class PMOP_cv"),
            std::string::npos)
      << reports[0].text;
  EXPECT_EQ(cavity->ask_int_value(270), 1);
  EXPECT_DOUBLE_EQ(cavity->ask_double_value(272), 5);
}

// A cavity milling of a feature group takes its top from the group's highest feature: with
// "TopZc" 5 the single range's top is 5 above the hole whose origin is highest along the levels'
// axis (40, not the 25 of the other, nor the 30 the levels had), and its bottom 15 below that top.
TEST_F(ProcessCutLevels, TheTopRisesAboveTheHighestFeatureOfTheGroup)
{
  Direct();
  Compute({"single range"});
  auto hole = [&](const char* name, double z)
  {
    NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), {}, NULL_TAG,
                                                         NCFEAT::SearchMethod(1));
    record->SetUserObjectName(UString(name));
    const tag_t xform = XFORM_create_doubles(m_part, 0, Math::Point3(10, 10, z),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    return Cam::Schema::GetInterface<Cam::IFeature>(record);
  };
  auto* pockets = dynamic_cast<Cam::FeatureGeometry*>(m_cam.Group("POCKETS"));
  ASSERT_NE(pockets, nullptr);
  ASSERT_TRUE(pockets->InsertFeature(hole("LOW", 25)));
  ASSERT_TRUE(pockets->InsertFeature(hole("HIGH", 40)));
  std::string id;
  auto*       cavity = dynamic_cast<PMOP*>(Operation("single range", id, "POCKETS"));
  ASSERT_NE(cavity, nullptr);
  levelsOf30(cavity);
  EXPECT_TRUE(m_generator->SetCutLevels(cavity, id));
  const auto levels = heights(cavity);
  ASSERT_EQ(levels.size(), 2u) << AllLines();
  EXPECT_NEAR(levels[0].first, 45, 1e-9);
  EXPECT_NEAR(levels[1].first, 30, 1e-9);
}

// Depth increments follow the drilling cycle: none for a cycle without increments, a constant
// for the canned deep drilling (1 increment), a per-pass list clamped at the 4 increments of the
// expanded one.
TEST_F(ProcessStepOvers, DrillingIncrementsAreBoundedByTheCycle)
{
  Direct();
  Compute({"drill constant", "drill multiple", "drill user"});
  auto withCycle = [&](const char* label, const char* cycle, int output, std::string& id)
  {
    OPR* drilling = Operation(label, id);
    EXPECT_NE(drilling, nullptr);
    if (!drilling)
      return drilling;
    drilling->set_int_value(7458, output);
    const Cam::IDrillingTable* table =
        Cam::CycleTableFactory::GetCycleTable(Cam::HoleDrilling::ThisClassId, output);
    Cam::CycleAttributeSet* set =
        Cam::CycleAttributeSetFactory::CreateCycleAttributeSet(table, drilling, UString(cycle));
    EXPECT_NE(set, nullptr) << cycle;
    if (set)
      drilling->set_eid_value(7460, set->Tag());
    return drilling;
  };
  std::string id;
  OPR*        plain = withCycle("drill constant", "Drill", 0, id);
  ASSERT_NE(plain, nullptr);
  const int typeBefore = plain->ask_int_value(7462);
  m_generator->SetStepOvers(plain, id);
  EXPECT_EQ(plain->ask_int_value(7462), typeBefore) << "0 increments: no step-over at all";

  OPR* deep = withCycle("drill constant", "Drill Deep", 0, id);
  ASSERT_NE(deep, nullptr);
  m_generator->SetStepOvers(deep, id);
  EXPECT_EQ(deep->ask_int_value(7462), 6);
  EXPECT_DOUBLE_EQ(deep->ask_double_value(7463), 4) << "half the diameter";

  OPR* expanded = withCycle("drill multiple", "Drill Deep", 1, id);
  ASSERT_NE(expanded, nullptr);
  m_generator->SetStepOvers(expanded, id);
  EXPECT_EQ(expanded->ask_int_value(7462), 7);
  std::vector<int> passes;
  EXPECT_TRUE(expanded->ask_int_vla(7464, &passes));
  ASSERT_GE(passes.size(), 4u);
  EXPECT_EQ(std::vector<int>(passes.begin(), passes.begin() + 4), (std::vector<int>{2, 4, 0, 0}))
      << "6 is above the 4 increments: clamped, and the 5 after it goes";

  OPR* user = withCycle("drill user", "Drill Deep", 0, id);
  ASSERT_NE(user, nullptr);
  m_generator->SetStepOvers(user, id);
  EXPECT_EQ(user->ask_int_value(7462), 9);
  std::vector<int> userPasses;
  EXPECT_TRUE(user->ask_int_vla(7464, &userPasses));
  EXPECT_EQ(userPasses, (std::vector<int>{1}));
  int                 count = 0;
  std::vector<double> values;
  EXPECT_TRUE(user->ask_length_composite(7465, &count, nullptr, &values, nullptr));
  ASSERT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(values[0], 2.5);
}
} // namespace Vorn::ProcessTest

// ---- both ways of transfer -------------------------------------------------------------------

namespace Vorn::ProcessTest
{
class ProcessAddOnPaths : public AddOnFixture
{
};

// With the flags at their default 1 the cut levels go through an exchanger over this run's rule
// engine, after which the engine has its own exchanger again; without an exchanger of the engine
// the moves take the direct way; the missing parameters of an operation class are no errors.
TEST_F(ProcessAddOnPaths, TheEnginesExchangerIsGivenBackAndTheDirectWayIsTheFallback)
{
  Compute({"zlevel ranges", "moves"});
  Cam::FbmEngine* engine = Rules().GetFbmEngine();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->getRecObjectExchanger(), nullptr);
  IRecAPI* own = engine->getRecObjectExchanger()->getRecEngine();
  ASSERT_NE(own, Rules().GetRuleEngine()) << "the engine's rule engine is another instance";

  std::string id;
  auto*       zlevel = dynamic_cast<PMOP*>(Operation("zlevel ranges", id));
  ASSERT_NE(zlevel, nullptr);
  EXPECT_TRUE(m_generator->SetCutLevels(zlevel, id));
  ASSERT_NE(engine->getRecObjectExchanger(), nullptr) << "the engine keeps an exchanger";
  EXPECT_EQ(engine->getRecObjectExchanger()->getRecEngine(), own);

  engine->setRecObjectExchanger(nullptr);
  OPR* drilling = Operation("moves", id);
  ASSERT_NE(drilling, nullptr);
  EXPECT_TRUE(m_generator->SetNonCuttingMoves(drilling, id));
  engine->setRecObjectExchanger(new Cam::FbmRecObjectExchanger(engine, own));
  const auto ncms = Cam::AskNcms(drilling);
  ASSERT_NE(ncms[Cam::kNcmFinal], nullptr);
  EXPECT_EQ(ncms[Cam::kNcmFinal]->ask_move_data(Cam::kNcmRetract)->ask_move_type(), 0);
  EXPECT_EQ(AllLines().find("Error"), std::string::npos) << AllLines();
}

namespace
{
// What the add-ons wrote on an operation, as one text: its move sets and cut levels as the
// details listing gives them, then the step-over types and values of every index the rules set.
std::string AddOnsOf(OPR* operation)
{
  std::string text;
  for (const std::string& line : Cam::OperationAddOnDetails(*operation))
    text += line + "\n";
  for (const int index :
       {270, 272, 273, 275, 1690, 1760, 2810, 2811, 2931, 2932, 7236, 7245, 7462, 7463, 7464, 7465})
  {
    if (!operation->HasIndex(index))
      continue;
    text += std::to_string(index) + ":";
    int                 count = 0;
    std::vector<int>    integers;
    std::vector<double> values;
    if (operation->ask_int_vla(index, &integers))
      for (const int n : integers)
        text += " " + std::to_string(n);
    else if (operation->ask_length_composite(index, &count, nullptr, &values, nullptr))
      for (int i = 0; i < count; ++i)
        text += " " + std::to_string(values[static_cast<std::size_t>(i)]);
    else
      text += " " + std::to_string(operation->ask_int_value(index)) + " " +
              std::to_string(operation->ask_double_value(index));
    text += "\n";
  }
  return text;
}
} // namespace

// Each case's operation made twice from the same rule object: once given its add-ons by the
// generator's own walk (the refactoring flags at 0), once through the engine's exchangers (their
// default 1), which then read this generation's rule objects. Both write the same step-over types
// and values (the plate's moves and clearances are compared through camhost process).
TEST_F(ProcessAddOnPaths, BothWaysWriteTheSameStepOvers)
{
  struct Case
  {
    const char* label;
    const char* cycle; // a drilling's cycle, canned, or none
  };
  // Not here, where the two ways follow different rules: a negative constant step-over (the walk
  // refuses it, the engine's step-over exchanger writes it), a drilling cycle without increments
  // (the walk reads the operation's cycle, the exchanger the engine operation's), move types
  // (the exchanger names them through the knowledge's move-type enumeration), and the range type
  // of cut levels (the walk takes the operation's, the exchanger the rule's base object's).
  const Case               cases[] = {{"plain", nullptr},
                                      {"cavity constant", nullptr},
                                      {"face planar constant", nullptr},
                                      {"cavity scallop", nullptr},
                                      {"drill constant", "Drill Deep"}};
  std::vector<std::string> labels;
  for (const Case& c : cases)
    labels.push_back(c.label);
  Compute(labels);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    std::map<bool, std::string> written;
    for (const bool direct : {true, false})
    {
      System::Debug::SetFlag("Cam_RefactorCreateFeatureProcess", direct ? 0 : 1);
      System::Debug::SetFlag("Cam_RefactorCreateFeatureProcessStepCL", direct ? 0 : 1);
      std::string id;
      OPR*        operation = Operation(c.label, id);
      ASSERT_NE(operation, nullptr);
      // The second operation of the rule object is made under the same name.
      operation->SetName(UString(id + (direct ? "_direct" : "_engine")));
      if (c.cycle)
      {
        Cam::CycleAttributeSet* set = Cam::CycleAttributeSetFactory::CreateCycleAttributeSet(
            Cam::CycleTableFactory::GetCycleTable(Cam::HoleDrilling::ThisClassId, 0), operation,
            UString(c.cycle));
        ASSERT_NE(set, nullptr);
        operation->set_eid_value(7460, set->Tag());
      }
      if (auto* planar = dynamic_cast<PMOP*>(operation))
      {
        levelsOf30(planar);
        m_generator->SetCutLevels(planar, id);
      }
      m_generator->SetNonCuttingMoves(operation, id);
      m_generator->SetStepOvers(operation, id);
      written[direct] = AddOnsOf(operation);
    }
    EXPECT_EQ(written[false], written[true]) << AllLines();
  }
}
} // namespace Vorn::ProcessTest
