// What a drilling operation made from the bundled hole-making template takes from the rule
// engine's object for it: parameter values by kind and unit, string lists, and the drilling
// cycle with its attributes and toggles. The rule objects come from a run of the rule engine over
// a small rule library; the operation is saved and read back where the values must last.
#include "ProcessGenerationFixture.h"

#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamSession.h"
#include "cam/CycleTable.h"
#include "cam/GeometryGroups.h"
#include "cam/Kbe.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Opr.h"
#include "cam/Templates.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/obrix_error_codes.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/ScalarPoint.h"
#include "support/CamFixture.h"
#include "sys/Debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Vorn::ProcessTest
{
namespace
{
using Cam::FeatureProcessGeneration;

const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";
// A small rule library of the test's own, so the expected numbers below do not depend on the
// bundled machining knowledge.
const std::string kParameterKnowledge =
    std::string(MF_TEST_DATA_DIR) + "/process/parameter_knowledge.xml";

// The double an attribute of a cycle holds; NaN without one.
double doubleOf(const Cam::IAttribute* attribute)
{
  // A missing attribute, a value of another kind and an unset value all give NaN. NaN equals
  // nothing, so an EXPECT_DOUBLE_EQ on the result fails in each of these cases.
  const auto* value = attribute ? dynamic_cast<const Cam::IValueDouble*>(attribute->GetValue()) : nullptr;
  return value && value->IsSet() ? value->GetValue() : std::nan("");
}

bool hasLine(const std::string& text)
{
  // Searches for part of a line in all that was collected since the last clear; Compute clears at
  // its end, so what follows it is what gets searched.
  for (const std::string& line : Lines())
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

// A test runs the rules with Compute, which gives the id of a rule object, and makes a real
// operation with Operation. The generator's Set methods then copy values from the one to the
// other, and Remarks counts what could not be set. Reloaded ends the life of the generator, so
// remarks have to be read before it.
class OperationParameters : public SessionFixture
{
protected:
  std::string Knowledge() const override { return kParameterKnowledge; }

  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_PROCESS", "5", 1);
    SessionFixture::SetUp();
    // Makes the variable set above count before the generator is created further down.
    System::EnvironmentVariable::ResetForTests();
    OBRIX_init_error_table();
    CAM_session* session = CAM_session_ask_current();
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    m_cam = ::Vorn::Test::BuildCamContext(
        {{{"MCS", "NCGEOM_orient", "", {{{280, 0}}, {}, {}}}, {"WORKPIECE", "MILL_geom", "MCS", {}}},
         {},
         {}},
        m_part);
    SETUP_set_current_setup(m_cam.setup);
    // The cycle is set with the parameters, not left to the operation's events.
    System::Debug::SetFlag("MfgCore_OptimizedCreateFeatureProcess", 0);
    // The generator is made after the flag is set, yet one cycle test changes the flag later and
    // still gets the other behaviour, so the flag is not fixed at this point.
    m_generator = std::make_unique<FeatureProcessGeneration>(&Collect, &Collect);
    m_generator->InitializeRuleEngine({});
    Cam::ProcessGeneration& engine = m_generator->Engine();
    engine.SetVerbosity(1);
    ASSERT_TRUE(engine.SelectRules({UString("parameters")}));
  }
  void TearDown() override
  {
    // This may run on a fixture already half taken down: Reloaded drops the generator and the
    // setup itself, and the cycle test calls TearDown by hand. Resetting an empty pointer and
    // clearing the setup twice do no harm.
    m_generator.reset();
    SETUP_set_current_setup(nullptr);
    System::Debug::ResetForTests();
    ::unsetenv("TELV_CAM_FEATURE_PROCESS");
    SessionFixture::TearDown();
  }

  // One hole put in, the run, and the id of the drilling operation the rules made for it.
  std::string Compute(double diameter, double depth)
  {
    // The checks here are EXPECT and not ASSERT, since a gtest ASSERT cannot be used in a function
    // that returns a value. A failed step therefore runs on and usually shows as an empty id.
    Cam::ProcessGeneration& engine = m_generator->Engine();
    EXPECT_TRUE(engine.CreateObject(2, "HOLE_1", UString("feature.PECK_TEST_HOLE")));
    EXPECT_TRUE(engine.LinkObjects("HOLE_1", "HOLE_1"));
    EXPECT_TRUE(engine.SetDoubleParameter(2, "HOLE_1", "DIAMETER_1", diameter));
    EXPECT_TRUE(engine.SetDoubleParameter(2, "HOLE_1", "DEPTH", depth));
    EXPECT_TRUE(engine.RegisterOperationTemplate("hole_making/3", "DRILLING"));
    EXPECT_TRUE(engine.ComputeOperations()) << (Lines().empty() ? "" : Lines().back());
    Cam::ProcessGeneration::StringList sets, operations;
    EXPECT_TRUE(engine.GetOperationSets(sets));
    // Only the first operation of the first set is taken, which is enough because a single hole is
    // put in. Without a set or an operation the id is empty, and a test can assert on that.
    if (sets.empty() || !engine.GetOperationSetOperations(sets[0], operations) ||
        operations.empty())
      return std::string();
    // Drops the lines of the run itself, so that later searches see only what setting the
    // parameters reports.
    Lines().clear();
    return operations[0];
  }

  // The operation as the generator makes it: a copy of the bundled template in the work part,
  // filed in the generator's report.
  OPR* Operation()
  {
    const PARAM* tmpl = CAM_session_ask_current()->AskOptions()->FindTemplate(
        UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
    EXPECT_NE(tmpl, nullptr);
    // A copy is made so that writes go to the operation and leave the template alone; a test below
    // checks this. Without the template the result is null.
    auto* operation = tmpl ? dynamic_cast<OPR*>(tmpl->create_dup("DRILLING")) : nullptr;
    EXPECT_NE(operation, nullptr);
    if (operation)
    {
      Cam::GeneratedObjectRegister::ObjectRecord record;
      Cam::GeneratedObjectRegister::FillObjectRecord(record, "OPERATION", "DRILLING", nullptr,
                                                     "drill", nullptr);
      // Filing has to come before any parameter is set, because Remarks looks up the messages by
      // this same operation.
      m_generator->GroupReport().RegisterObject(operation, record);
    }
    return operation;
  }
  int Remarks(const OPR* operation)
  {
    return m_generator->GroupReport().CountMessages(operation, false);
  }

  // Saved and read back; the operation of that name in the reloaded part.
  OPR* Reloaded(const OPR* operation)
  {
    const std::string path = ::testing::TempDir() + "/parameters.prt";
    // The name is copied out first: after the session reset the old operation can no longer be
    // asked, and the name is the only thing that leads to its counterpart.
    const std::string name = operation->GetName().to_locale();
    PartFile::Save(m_part, path);
    // The generator and the current setup refer to objects of the session, so they are let go
    // before the reset discards it. From here on m_part, m_cam and earlier operation pointers must
    // not be used.
    m_generator.reset();
    SETUP_set_current_setup(nullptr);
    OM::ResetSessionForTesting();
    const tag_t part = PartFile::Load(path);
    for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
      if (auto* found = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag)))
        if (found->GetName().to_locale() == name)
          return found;
    // The failure is recorded here and null returned, so callers still need their own ASSERT
    // before using the result.
    ADD_FAILURE() << name << " not found after reload";
    return nullptr;
  }

  ::Vorn::Test::CamContext                  m_cam;
  std::unique_ptr<FeatureProcessGeneration> m_generator;
};

// This class and the two after it add nothing to the fixture; they only give the tests separate
// suite names, by which they can be filtered.
class ProcessParameterValues : public OperationParameters
{
};
class ProcessCycles : public OperationParameters
{
};
class ProcessKnowledgeAttributes : public OperationParameters
{
};

// ---- parameter values --------------------------------------------------------------------------

TEST_F(ProcessParameterValues, EachKindIsWrittenAsTheRuleGivesItAndLastsASaveAndReload)
{
  const std::string id = Compute(10, 20);
  ASSERT_FALSE(id.empty());
  Cam::ProcessGeneration& engine = m_generator->Engine();
  // Lists come from the caller's writes on the computed object, as the rule language has no list
  // values.
  ASSERT_TRUE(engine.SetIntegerListParameter(4, id.c_str(), "Cut_Levels", {1, 4}));
  OPR* operation = Operation();
  ASSERT_NE(operation, nullptr);
  // This writes the parameters with single values and the number lists. The text list goes in
  // afterwards through SetListParameters, which also hands the texts back in collected.
  ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
  std::vector<UString> collected;
  ASSERT_TRUE(engine.SetStringListParameter(4, id.c_str(), "Machining_Area", {"TOP", "SIDE"}));
  ASSERT_TRUE(m_generator->SetListParameters(4, operation, id, collected));
  EXPECT_EQ(collected, (std::vector<UString>{UString("TOP"), UString("SIDE")}));
  // Counted now, because the report belongs to the generator and Reloaded destroys it.
  EXPECT_EQ(Remarks(operation), 0);

  OPR* reloaded = Reloaded(operation);
  ASSERT_NE(reloaded, nullptr);
  struct Case
  {
    int         index;
    int         type;
    const char* what;
  };
  // One parameter for each kind of value, with the type number the host must report for it after
  // the reload.
  for (const Case c : {Case{5212, 0, "logical"}, Case{264, 3, "integer"}, Case{7485, 4, "feed"},
                       Case{7495, 6, "double"}, Case{7479, 10, "text"},
                       Case{7486, 13, "double list"}, Case{1001, 16, "length"},
                       Case{8100, 20, "text list"}})
  {
    SCOPED_TRACE(c.what);
    UString name;
    // Starts at -1 because 0 is a real type here, the logical one; an output left untouched cannot
    // match.
    int     type = -1;
    ASSERT_TRUE(PARAM_ask_att_by_index(reloaded, c.index, &name, &type));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(reloaded->ask_param_status(c.index), 1);
  }
  EXPECT_TRUE(reloaded->ask_logical_value(5212));
  EXPECT_EQ(reloaded->ask_int_value(264), 2);
  double feed = 0.0;
  int    unit = 0;
  ASSERT_TRUE(reloaded->ask_feed_value(7485, &feed, &unit));
  // The number must come back as the rule gave it, whatever unit is read along with it.
  EXPECT_DOUBLE_EQ(feed, 250.0);
  EXPECT_DOUBLE_EQ(reloaded->ask_double_value(7495), 4.5);
  UString text;
  ASSERT_TRUE(reloaded->ask_string_value(7479, &text));
  EXPECT_EQ(text, UString("SYS_CL_SHOULDER"));
  std::vector<double> levels;
  ASSERT_TRUE(reloaded->ask_double_vla(7486, &levels));
  // The rule object was given the integers 1 and 4; the parameter holds doubles, so they come back
  // as 1.0 and 4.0.
  EXPECT_EQ(levels, (std::vector<double>{1.0, 4.0}));
  // The drill point of a 10 mm drill of 118 degrees adds 5 / tan 59.
  EXPECT_NEAR(reloaded->ask_double_value(1001), 20 + 5 / std::tan(59 * M_PI / 180), 1e-6);
  // The same depth as a plain number: tan 59 degrees is about 1.664279, 5 divided by it about
  // 3.004303, and the 20 mm of the hole make 23.004303. It guards against a mistake shared by the
  // formula above and the code.
  EXPECT_NEAR(reloaded->ask_double_value(1001), 23.004303, 1e-6);
  ASSERT_TRUE(reloaded->ask_unit(1001, &unit));
  EXPECT_EQ(unit, CamHost::kUnitPartUnits);
  std::vector<UString> areas;
  ASSERT_TRUE(reloaded->ask_string_vla(8100, &areas));
  EXPECT_EQ(areas, (std::vector<UString>{UString("TOP"), UString("SIDE")}));
}

// The rule's parameters say by their role what CAM geometry their values make: three values of a
// "Position" a point as written, a "Direction" a direction; a "Plane" on a double is not supported and the operation gets the remark; a role
// parameter the rule gives no value leaves the parameter without remark. A "UnitField" parameter
// gives the unit of the one it names.
TEST_F(ProcessParameterValues, RolesMakeGeometryAndUnitFieldsGiveUnits)
{
  // Compute is not used, as this rule works on another feature type and another template and needs
  // only a depth.
  Cam::ProcessGeneration& engine = m_generator->Engine();
  ASSERT_TRUE(engine.CreateObject(2, "ROLE_HOLE", UString("feature.ROLE_TEST_HOLE")));
  ASSERT_TRUE(engine.LinkObjects("ROLE_HOLE", "ROLE_HOLE"));
  ASSERT_TRUE(engine.SetDoubleParameter(2, "ROLE_HOLE", "DEPTH", 20));
  ASSERT_TRUE(engine.RegisterOperationTemplate("hole_making/3", "ROLE_DRILLING"));
  ASSERT_TRUE(engine.ComputeOperations()) << (Lines().empty() ? "" : Lines().back());
  Cam::ProcessGeneration::StringList sets, operations;
  ASSERT_TRUE(engine.GetOperationSets(sets));
  ASSERT_FALSE(sets.empty());
  ASSERT_TRUE(engine.GetOperationSetOperations(sets[0], operations));
  ASSERT_FALSE(operations.empty());
  const std::string id = operations[0];
  Lines().clear();
  // Lists come from the caller's writes on the computed object, as the rule language has no list
  // values; the plane's distance is left out.
  ASSERT_TRUE(engine.SetIntegerListParameter(4, id.c_str(), "Blank", {10, 20, 30}));
  ASSERT_TRUE(engine.SetIntegerListParameter(4, id.c_str(), "Tool_Axis_Direction", {0, 0, 1}));
  OPR* operation = Operation();
  ASSERT_NE(operation, nullptr);
  // A known value is planted and the plane's status noted before the call, so that a stray write
  // to either parameter would show afterwards.
  ASSERT_TRUE(operation->set_double_value(1014, 0.25));
  const int planeStatus = operation->ask_param_status(CamHost::kParamPlane);
  ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));

  tag_t point = NULL_TAG, direction = NULL_TAG;
  ASSERT_TRUE(operation->ask_eid_value(380, &point));
  ASSERT_NE(point, NULL_TAG);
  const Math::Point3 at = POINT_ask_coordinates(point);
  EXPECT_NEAR(at.X(), 10, 1e-9);
  EXPECT_NEAR(at.Y(), 20, 1e-9);
  EXPECT_NEAR(at.Z(), 30, 1e-9);
  EXPECT_TRUE(operation->ask_eid_value(CamHost::kParamToolAxisObject, &direction));
  EXPECT_NE(direction, NULL_TAG);
  // The two roles must make separate objects; a shared one would mean that one value had
  // overwritten the other.
  EXPECT_NE(direction, point);
  EXPECT_EQ(operation->ask_param_status(CamHost::kParamPlane), planeStatus);
  EXPECT_DOUBLE_EQ(operation->ask_double_value(1014), 0.25) << "a plane is no double";
  EXPECT_TRUE(hasLine("Role Plane is not supported"));
  // Exactly one remark shows two things: the unsupported role is remarked, and the role parameter
  // without a value adds nothing.
  EXPECT_EQ(Remarks(operation), 1) << "Failed to set Final_Floor_Stock. only";

  // Units follow in a second call, after the values are in. The feed stays at 250 while its unit
  // becomes per revolution, so the unit is replaced and the number not converted.
  ASSERT_TRUE(m_generator->SetParamUnits(4, operation, id));
  double feed = 0.0;
  int    unit = 0;
  ASSERT_TRUE(operation->ask_feed_value(7485, &feed, &unit));
  EXPECT_EQ(unit, CamHost::kUnitPerRevolution);
  EXPECT_DOUBLE_EQ(feed, 250.0);
  ASSERT_TRUE(operation->ask_unit(1001, &unit));
  // With plain parameters 1001 is in part units, as the save and reload test shows; here the unit
  // field changes it to percent of the tool.
  EXPECT_EQ(unit, CamHost::kUnitPercentTool);
}

TEST_F(ProcessParameterValues, TheTemplateKeepsItsValuesWhenTheOperationsChange)
{
  const std::string id = Compute(10, 20);
  OPR*              operation = Operation();
  ASSERT_NE(operation, nullptr);
  const PARAM* tmpl = CAM_session_ask_current()->AskOptions()->FindTemplate(
      UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
  // The template's values are read before anything is written, so the comparison below does not
  // rest on numbers fixed in the test.
  const double templateDepth = tmpl->ask_double_value(1001);
  double       templateFeed = 0.0;
  int          unit         = 0;
  const bool   templateHasFeed = tmpl->ask_feed_value(7485, &templateFeed, &unit);
  ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
  // Proves that the operation did take the new depth; without it the check on the template would
  // pass even if nothing was written.
  EXPECT_NEAR(operation->ask_double_value(1001), 23.004303, 1e-6);
  EXPECT_DOUBLE_EQ(tmpl->ask_double_value(1001), templateDepth);
  double feed = 0.0;
  // Whether the template has a feed at all is compared too, as a write leaking through could give
  // it one. The number is compared only where there was one.
  EXPECT_EQ(tmpl->ask_feed_value(7485, &feed, &unit), templateHasFeed);
  if (templateHasFeed)
  {
    EXPECT_DOUBLE_EQ(feed, templateFeed);
  }
}

TEST_F(ProcessParameterValues, AListOfAnotherLengthIsNotWrittenAndMakesNoRemark)
{
  const std::string id = Compute(10, 20);
  Cam::ProcessGeneration& engine = m_generator->Engine();
  // Three values for a parameter that holds two. Nothing is cut to fit: the list is left out as a
  // whole and the mismatch only reported as a line, while the call as a whole still succeeds.
  ASSERT_TRUE(engine.SetIntegerListParameter(4, id.c_str(), "Model_Depth_Allowances", {1, 2, 3}));
  OPR* operation = Operation();
  ASSERT_NE(operation, nullptr);
  // The status is noted beforehand, because it and not the value tells whether the parameter was
  // touched.
  const int status = operation->ask_param_status(109);
  ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
  EXPECT_EQ(operation->ask_param_status(109), status) << "two doubles from three values";
  EXPECT_TRUE(hasLine("Wrong vector size for parameter Model_Depth_Allowances"));
  EXPECT_EQ(Remarks(operation), 0);
}

TEST_F(ProcessParameterValues, ARefusedWriteCountsAsDoneOnlyWhenTheValueIsAlreadyThere)
{
  const std::string id = Compute(10, 20);
  struct Case
  {
    const char* name;
    double      held;
    int         remarks;
  };
  // The host refuses every write of Intol (1005): a value held within 1e-10 of the rule's counts
  // as written.
  for (const Case c : {Case{"same", 0.01 + 5e-11, 0}, Case{"other", 0.02, 1}})
  {
    SCOPED_TRACE(c.name);
    // A new operation for each case, so the remarks of one are not counted in the next.
    OPR* operation = Operation();
    ASSERT_NE(operation, nullptr);
    // The held value has to go in before the refusal is switched on, as that would block this
    // write too.
    ASSERT_TRUE(operation->set_double_value(1005, c.held));
    PARAM_refuse_writes_for_testing(1005, true);
    ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
    PARAM_refuse_writes_for_testing(1005, false);
    EXPECT_EQ(Remarks(operation), c.remarks);
  }
}

TEST_F(ProcessParameterValues, TextListsCompareAsMultisets)
{
  OPR* operation = Operation();
  ASSERT_NE(operation, nullptr);
  // The operation holds a and b. The order b, a is equal; a, a has the right length and only known
  // texts but lacks b; a alone is too short; and a, b, b has one b too many.
  const UString ab[] = {UString("a"), UString("b")};
  ASSERT_TRUE(operation->set_string_vla(8100, 2, ab));
  struct Case
  {
    std::vector<const char*> value;
    bool                     equal;
  };
  for (const Case& c : {Case{{"b", "a"}, true}, Case{{"a", "a"}, false}, Case{{"a"}, false},
                        Case{{"a", "b", "b"}, false}})
  {
    CamHost::ParamValue value;
    for (const char* text : c.value)
      value.strings.emplace_back(text);
    // Calls the comparison directly, with 20 as the type number of a text list, the same as 8100
    // has in the table of kinds above.
    EXPECT_EQ(FeatureProcessGeneration::ValueEquals(operation, 8100, 20, value), c.equal)
        << c.value.size();
  }
}

// ---- cycles ------------------------------------------------------------------------------------

TEST_F(ProcessCycles, TheDrillingCycleComesFromTheTablesWithTheRulesValues)
{
  struct Case
  {
    const char* what;
    double      diameter, depth;
    bool        set;
    int         mode;
    const char* cycle;
    const char* attribute;
    double      value;
  };
  // The hole's size selects the cycle: 10 by 40 gives deep drilling with a step of 5, 25 by 40
  // chip breaking with a step of 3, and 40 by 40 a cycle that cannot be set.
  for (const Case& c :
       {Case{"canned peck drilling", 10, 40, true, 0, "Drill_Deep", "step", 5},
        Case{"expanded only", 25, 40, true, 1, "Drill_Break_Chip", "step", 3},
        Case{"unknown cycle", 40, 40, false, 0, nullptr, nullptr, 0}})
  {
    SCOPED_TRACE(c.what);
    // Compute always names its hole HOLE_1, so each case needs a fresh generator. The first pass
    // throws away what the framework just set up, and the framework's own TearDown closes the last
    // one.
    TearDown();
    SetUp();
    const std::string id = Compute(c.diameter, c.depth);
    OPR*              operation = Operation();
    ASSERT_NE(operation, nullptr);
    const tag_t before = NULL_TAG;
    operation->ask_eid_value(7460, const_cast<tag_t*>(&before));
    ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
    Cam::CycleAttributeSet* set = Cam::HoleDrillingGetCycleAttributes(operation);
    if (!c.set)
    {
      EXPECT_EQ(set ? set->Tag() : NULL_TAG, before) << "the cycle stays as it was";
      // SetParamParameters still succeeds for a cycle it cannot set, so this line is how the
      // failure is seen.
      EXPECT_TRUE(hasLine("Create operation Cycle_Event failed : can not set expand.Spiral to "
                          "operation DRILLING."));
      continue;
    }
    ASSERT_NE(set, nullptr);
    // The mode tells the two ways of output apart: 0 for the canned cycle and 1 for the one that
    // can only be expanded.
    EXPECT_EQ(operation->ask_int_value(7458), c.mode);
    EXPECT_EQ(set->AskCycleName(), UString(c.cycle));
    EXPECT_DOUBLE_EQ(doubleOf(set->GetAttributeByName(UString(c.attribute))), c.value);
  }
}

TEST_F(ProcessCycles, TogglesSwitchOffOrTakeTheTablesDefault)
{
  const std::string id = Compute(10, 20);
  OPR*              operation = Operation();
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
  Cam::CycleAttributeSet* set = Cam::HoleDrillingGetCycleAttributes(operation);
  ASSERT_NE(set, nullptr);
  // The same diameter with a depth of 40 selects Drill_Deep; at 20 the rules choose the plain
  // Drill, whose depth attribute takes the 20.
  EXPECT_EQ(set->AskCycleName(), UString("Drill"));
  EXPECT_DOUBLE_EQ(doubleOf(set->GetAttributeByName(UString("depth"))), 20.0);
  // dwell has no default: off stays off; rapid_to starts on with its default of 3.
  EXPECT_FALSE(set->IsToggleOn(set->GetAttributeByName(UString("dwell"))));
  EXPECT_TRUE(set->IsToggleOn(set->GetAttributeByName(UString("rapid_to"))));
  // Here "missing" is the attribute's name. The rule gives a value for it but this cycle has no
  // such attribute; it is reported, and the other attributes are still set.
  EXPECT_TRUE(hasLine("Cycle attribute missing not found for the Drill cycle"));
}

TEST_F(ProcessCycles, WithTheOptimisedCreationTheCycleIsLeftToTheEventsAndRemarked)
{
  // Overrides the 0 from SetUp, and TearDown resets it. With the flag off, a hole of this size
  // would get its Drill_Deep cycle straight away.
  System::Debug::SetFlag("MfgCore_OptimizedCreateFeatureProcess", 1);
  const std::string id = Compute(10, 40);
  OPR*              operation = Operation();
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(m_generator->SetParamParameters(4, operation, id));
  // No cycle is attached by the call, and the single remark is the trace left on the operation.
  EXPECT_EQ(Cam::HoleDrillingGetCycleAttributes(operation), nullptr);
  EXPECT_EQ(Remarks(operation), 1);
}
// ---- knowledge-language rules -----------------------------------------------------------------

TEST_F(ProcessKnowledgeAttributes, RuleTextsBecomeRulesOfTheExposedParametersByKind)
{
  const std::string id        = Compute(10, 20);
  OPR*              operation = Operation();
  ASSERT_NE(operation, nullptr);
  auto* tmpl = CAM_session_ask_current()->AskOptions()->FindTemplate(
      UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
  // Both the template and the operation have to be adopted before rules can be set; the next test
  // shows what is reported when either is not.
  tmpl->adopt_object_into_kbe();
  operation->adopt_object_into_kbe();
  EXPECT_TRUE(m_generator->SetKnowledgeAttributes(operation, tmpl, id));
  // The map goes from parameter name to rule text. Comparing the whole map also proves that the
  // names left out got no rule.
  const auto formulas = CAM_KBE_ask_formula(operation->Tag());
  // Text 7479 as a string rule, double 7495 as a number; the feed (a host-computed value without
  // a callback record) and the name no parameter has are left out; "deep" is no number.
  EXPECT_EQ(formulas, (std::map<std::string, UString>{{"Approach_Distance", UString("4")},
                                                      {"Tracking_Point", UString("SYS_CL_TIP")}}));
  // A text that cannot be read as a number is dropped with a warning, and the call still answers
  // true for the rest.
  EXPECT_TRUE(hasLine("Warning : String deep is not valid for the DQ attribute Cut_Depth in "
                      "operation DRILLING."));
  EXPECT_TRUE(hasLine("Warning : Don't support this DQ attribute Feed_Rate_Per_Feature in "
                      "operation DRILLING."));
}

TEST_F(ProcessKnowledgeAttributes, AnOperationNotExposedGetsNoRulesAndSaysWhy)
{
  const std::string id   = Compute(10, 20);
  auto*             tmpl = CAM_session_ask_current()->AskOptions()->FindTemplate(
      UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
  struct Case
  {
    bool        templateExposed;
    const char* line;
  };
  // The order of the cases matters: the template stays adopted once the second case has done so,
  // so the case with an unexposed template must come first.
  for (const Case& c :
       {Case{false, "Created Operation is not exposed to dq as template is not exposed"},
        Case{true, "Created Operation is not exposed correctly to dq"}})
  {
    SCOPED_TRACE(c.line);
    OPR* operation = Operation();
    ASSERT_NE(operation, nullptr);
    // Only the template is adopted, never the operation, which is what leads to the second
    // message.
    if (c.templateExposed)
      tmpl->adopt_object_into_kbe();
    Lines().clear();
    EXPECT_FALSE(m_generator->SetKnowledgeAttributes(operation, tmpl, id));
    EXPECT_TRUE(hasLine(c.line));
    // Refusing must leave no part of the rules behind.
    EXPECT_TRUE(CAM_KBE_ask_formula(operation->Tag()).empty());
  }
}

TEST(ProcessKnowledgeRules, TheHostRefusesATextItsTypeCannotRead)
{
  struct Case
  {
    int         type;
    const char* text;
    bool        read;
  };
  // Each kind is paired with a text it reads and one it refuses: 3.5 is no integer, yes is no
  // boolean, and a point needs commas between its numbers. Kind 4 is refused although its text is
  // a plain number.
  for (const Case& c : {Case{KBL_rule_type_number, "2.5", true}, Case{KBL_rule_type_number, "x", false},
                        Case{KBL_rule_type_integer, "3", true}, Case{KBL_rule_type_integer, "3.5", false},
                        Case{KBL_rule_type_boolean, "true", true}, Case{KBL_rule_type_boolean, "yes", false},
                        Case{KBL_rule_type_point, "1, 2, 3", true}, Case{KBL_rule_type_point, "1 2", false},
                        Case{KBL_rule_type_string, "any", true}, Case{4, "1", false}})
  {
    SCOPED_TRACE(c.text);
    // A fresh object for each case, so a rule set by one cannot affect the next; no fixture is
    // needed for this.
    PARAM* object = PARAM_create(OPR::ThisClassId, UString("RULES"));
    EXPECT_EQ(CAM_KBE_set_rule(object, UString("Cut_Depth"), c.type, UString(c.text)), c.read);
    // A name that belongs to no parameter is refused, even on an object that has just accepted a
    // rule.
    EXPECT_FALSE(CAM_KBE_set_rule(object, UString("No_Such_Parameter"), 7, UString("a")));
  }
}
} // namespace
} // namespace Vorn::ProcessTest
