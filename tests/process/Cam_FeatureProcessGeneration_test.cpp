// The rule-based feature process generator over the host's rule engine and the bundled machining
// knowledge: its options, mode and level, the knowledge it needs, its runs with their banners,
// undo marks and statuses, the context it puts in, the solution and the allocation to existing
// feature groups, and the geometry parents with the filters of features. The legacy feature
// groups answer through a registered double of what they offer the process.
#include "ProcessGenerationFixture.h"

#include "process/Cam_FeatureGroupServices.h"
#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Templates.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "cam/Opr.h"
#include "engine/Cam_FbmEngine.h"
#include "feature_groups/FBM_geom.h"
#include "foundation/obrix_error_codes.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/CamFixture.h"
#include "sys/Debug.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vorn::ProcessTest
{
namespace
{
using Cam::FeatureGroupServices;
using Cam::FeatureProcessGeneration;

const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

bool hasLine(const std::string& text)
{
  return std::find(Lines().begin(), Lines().end(), text) != Lines().end();
}
int indexOf(const std::string& text)
{
  const auto it = std::find(Lines().begin(), Lines().end(), text);
  return it == Lines().end() ? -1 : static_cast<int>(it - Lines().begin());
}
std::string all()
{
  std::string text;
  for (const std::string& line : Lines())
    text += line + "\n";
  return text;
}
int processGroups(tag_t part)
{
  int count = 0;
  for (const tag_t tag : PART_cycle_objects(part, Cam::FeatureGeometry::ThisClassId))
    count += Cam::FeatureProcessGeometryFactory::IsFeatureProcessGeometry(
        TAG_ask_pointer_of_tag(tag));
  return count;
}

// A work part with the bundled knowledge, libraries and templates, and a setup of a mill MCS
// holding the workpiece (ALUMINUM 6061-T6) under the 3-axis vertical machining centre.
class FeatureProcess : public SessionFixture
{
protected:
  std::string Knowledge() const override { return kBundled + "/machining_knowledge.xml"; }
  virtual ::Vorn::Test::CamSetupSpec Spec() const
  {
    // The MCS's tool axis is its Z axis (the part's +Z without a coordinate system of its own).
    return {{{"MCS", "NCGEOM_orient", "", {{{280, 0}}, {}, {}}},
             {"WORKPIECE", "MILL_geom", "MCS", {}}},
            {},
            {}};
  }

  void SetUp() override
  {
    SessionFixture::SetUp();
    OBRIX_init_error_table();
    RegisterFeatureGroupSchema();
    CAM_session* session = CAM_session_ask_current();
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    m_cam = ::Vorn::Test::BuildCamContext(Spec(), m_part);
    SETUP_set_current_setup(m_cam.setup);
    const tag_t frame = XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                             Math::Vector3(0, 1, 0), 1.0);
    m_cam.Group("MCS")->set_eid_value(59, CSYSTEM_xform_create(m_part, 2, frame));
    LIB_set_libref_of_object(m_cam.setup->ask_root(SETUP_machine_view), UString("MILL_3AX_VMC"));
    CAMMAT_retrieve_and_assign(UString("MAT_AL6061"), session->AskMaterialLibrary(),
                               dynamic_cast<MILL_geom*>(m_cam.Group("WORKPIECE")));
    // The session's library classes become the engine's, as the job of camhost process does.
    if (Cam::FbmEngine* engine = Recognizer()->GetFbmEngine())
      engine->getClassExchanger()->importClasses();
    FeatureGroupServices::Reset();
  }
  void TearDown() override
  {
    FeatureGroupServices::Reset();
    SETUP_set_current_setup(nullptr);
    System::Debug::ResetForTests();
    ::unsetenv("TELV_CAM_FEATURE_PROCESS");
    SessionFixture::TearDown();
  }

  // A recorded feature of the type, named, with its diameter, at the origin and opening along z.
  tag_t Feature(const char* type, const char* name, double diameter = 8,
                Math::Vector3 z = {0, 0, 1})
  {
    NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::object(m_part, UString(type), {}, NULL_TAG,
                                                          NCFEAT::SearchMethod(1));
    EXPECT_NE(record, nullptr);
    record->SetUserObjectName(UString(name));
    record->AddAttributeDoubleValue(UString("DIAMETER_1"), false, diameter);
    record->AddAttributeDoubleValue(UString("DEPTH"), false, 20);
    Math::Point3  origin(0, 0, 0);
    Math::Vector3 x = std::abs(z.Z()) > 0.5 ? Math::Vector3(1, 0, 0) : Math::Vector3(0, 0, 1);
    Math::Vector3 y(z.Y() * x.Z() - z.Z() * x.Y(), z.Z() * x.X() - z.X() * x.Z(),
                    z.X() * x.Y() - z.Y() * x.X());
    const tag_t xform = XFORM_create_doubles(m_part, 0, origin, x, y, 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    return record->Tag();
  }

  std::unique_ptr<FeatureProcessGeneration> Generator(const char* rules = "feature_process")
  {
    auto generator = std::make_unique<FeatureProcessGeneration>(&Collect, &Collect);
    generator->SetRuleLibraries({UString(rules)});
    Lines().clear();
    return generator;
  }

  // Groups take the MCS's workpiece as their parent; each feature is in no group.
  void RegisterGroups(std::vector<PARAM*>* accepted = nullptr)
  {
    FeatureGroupServices::Services services;
    services.isFeatureGroup = [](const PARAM* object)
    { return dynamic_cast<const FBM_geom*>(object) != nullptr; };
    services.setGeometryParent = [accepted](Cam::FeatureGeometry* group, PARAM* parent)
    {
      if (accepted)
        accepted->push_back(parent);
      auto* into = dynamic_cast<NCGRP*>(parent);
      return into && (group->ask_parent() == parent || into->insert(nullptr, group));
    };
    FeatureGroupServices::Register(services);
  }

  ::Vorn::Test::CamContext m_cam;
};

// The suites: the generator object, its runs, the context, the solution and the parents.
class FeatureProcessGenerator : public FeatureProcess
{
};
class FeatureProcessPipeline : public FeatureProcess
{
};
class FeatureProcessContext : public FeatureProcess
{
};
class FeatureProcessParents : public FeatureProcess
{
};

// ---- the generator object --------------------------------------------------------------------

TEST_F(FeatureProcessGenerator, OptionsAndModesSetTheSharingAndVerifyingOfEqualFeatures)
{
  auto generator = Generator();
  EXPECT_TRUE(generator->ShareEqualFeatures());
  EXPECT_TRUE(generator->VerifyEqualFeatures());
  EXPECT_EQ(generator->Mode(), 2);
  EXPECT_FALSE(generator->SetOption(2, false)) << "no option 2";
  EXPECT_TRUE(generator->ShareEqualFeatures() && generator->VerifyEqualFeatures());
  EXPECT_TRUE(generator->SetOption(0, false));
  EXPECT_FALSE(generator->ShareEqualFeatures());
  EXPECT_TRUE(generator->VerifyEqualFeatures());
  struct Case
  {
    int  mode;
    bool share, verify;
  };
  // Mode 1 clears both, mode 0 sets both, mode 3 only changes the mode.
  for (const Case c : {Case{1, false, false}, Case{3, false, false}, Case{0, true, true},
                       Case{3, true, true}})
  {
    generator->SetMode(c.mode);
    EXPECT_EQ(generator->Mode(), c.mode);
    EXPECT_EQ(generator->ShareEqualFeatures(), c.share) << c.mode;
    EXPECT_EQ(generator->VerifyEqualFeatures(), c.verify) << c.mode;
  }
}

TEST_F(FeatureProcessGenerator, TheLevelComesFromTheEnvironmentAndTheHostsDebugFlag)
{
  struct Case
  {
    const char* variable;
    int         flag, level;
  };
  for (const Case c : {Case{nullptr, 0, 1}, Case{"0", 0, 0}, Case{"0", 1, 1}, Case{"3", 1, 3}})
  {
    if (c.variable)
      ::setenv("TELV_CAM_FEATURE_PROCESS", c.variable, 1);
    else
      ::unsetenv("TELV_CAM_FEATURE_PROCESS");
    System::EnvironmentVariable::ResetForTests();
    System::Debug::ResetForTests();
    RDEBUG__enabled = c.flag != 0;
    if (c.flag)
      System::Debug::SetFlag("Cam_FeatureProcess", c.flag);
    EXPECT_EQ(Generator()->DebugLevel(), c.level) << (c.variable ? c.variable : "unset");
  }
  RDEBUG__enabled = false;
}

TEST_F(FeatureProcessGenerator, LinesGoOutByLevelAndNotAtAllWithoutCallbacks)
{
  auto generator = Generator();
  generator->LogLine(1, "shown %d", 1);
  generator->LogLine(2, "hidden %d", 2);
  EXPECT_EQ(Lines(), std::vector<std::string>{"shown 1"});
  Lines().clear();
  FeatureProcessGeneration withoutOutput(nullptr, &Collect);
  withoutOutput.LogLine(0, "never");
  // An output-line callback without an add-line one must not make the generator call nothing.
  FeatureProcessGeneration withoutAdd(&Collect, nullptr);
  withoutAdd.LogLine(0, "never");
  EXPECT_TRUE(Lines().empty());
  generator->Banner("Starting Rule Engine");
  const std::string dashes((78 - 20) / 2, '-');
  EXPECT_EQ(Lines().back(), "\n" + dashes + " Starting Rule Engine " + dashes);
}

TEST_F(FeatureProcessGenerator, WithoutMachiningKnowledgeTheGeneratorIsNotMade)
{
  CAM_session_ask_current()->AskMachiningKnowledge()->SetSourceFilePath(UString());
  try
  {
    FeatureProcessGeneration generator(&Collect, &Collect);
    FAIL() << "made without knowledge";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 3935012);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back().rfind(
                  "Failed to retrieve Knowledge Library : No machining knowledge library found", 0),
              0u)
        << Lines().back();
  }
  EXPECT_EQ(Cam::CreateFeatureProcessGeneration(m_cam.Group("WORKPIECE"), &Collect, &Collect),
            nullptr)
      << "only a feature process group gets a generator";
}

// ---- the runs ----------------------------------------------------------------------------------

TEST_F(FeatureProcessPipeline, NothingToGenerateStartsNoRuleEngine)
{
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({}, made), 0);
  EXPECT_TRUE(Lines().empty()) << all();
}

TEST_F(FeatureProcessPipeline, FeaturesWithoutRulesEndWithoutSolutionAndLeaveThePartAsItWas)
{
  const tag_t step      = Feature("SIDE_NOTCH_STRAIGHT", "SIDE_NOTCH_STRAIGHT_5");
  auto        generator = Generator();
  ::setenv("TELV_CAM_FEATURE_PROCESS", "2", 1);
  System::EnvironmentVariable::ResetForTests();
  generator = Generator();
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({step}, made), 2);
  EXPECT_TRUE(made.empty());
  const std::string dashes((78 - 20) / 2, '-');
  const int         start  = indexOf("\n" + dashes + " Starting Rule Engine " + dashes);
  const int         end    = indexOf("\n" + dashes + " Rule Engine Finished " + dashes);
  const int         none   = indexOf("No solution has been found for the selected features.");
  EXPECT_TRUE(start >= 0 && start < end && end < none) << all();
  EXPECT_TRUE(hasLine("0 features successfully allocated (1 remaining)")) << all();
  EXPECT_TRUE(hasLine("Inserted machine tool (3-axis vertical machining centre)")) << all();
  EXPECT_TRUE(hasLine("Inserted material (ALUMINUM 6061-T6)")) << all();
  EXPECT_TRUE(hasLine("Inserted tools (STD_DRILL (Twist Drill) #12)")) << "millimetre drills";
  EXPECT_TRUE(hasLine("Ignored operation types from setup, no machining knowledge defined."));
  EXPECT_EQ(all().find("failed"), std::string::npos) << all();
  EXPECT_EQ(all().find("Solution was found"), std::string::npos);
  UPDATE_do_update_hidden();
  EXPECT_EQ(processGroups(m_part), 0) << "the run's own feature group is gone";
}

TEST_F(FeatureProcessPipeline, AnUnknownRuleLibraryIsARuleEngineFailureWithoutSolution)
{
  const tag_t hole      = Feature("STEP1HOLE", "HOLE_1");
  auto        generator = Generator("nosuch");
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({hole}, made), 2);
  const int failed = indexOf("Feature Process Generation failed : Rule engine component error");
  EXPECT_GE(failed, 0) << all();
  EXPECT_GT(indexOf("No solution has been found for the selected features."), failed);
}

TEST_F(FeatureProcessPipeline, DoGenerateProcessUndoesToItsMarkWhenTheRunFails)
{
  const tag_t hole  = Feature("STEP1HOLE", "HOLE_1");
  auto*       group = FeatureProcessGeometry::Create(m_part);
  ASSERT_TRUE(dynamic_cast<NCGRP*>(m_cam.Group("WORKPIECE"))->insert(nullptr, group));
  const auto marks = UNDO_ask_marks().size();
  {
    auto               generator = Generator("nosuch");
    std::vector<tag_t> made;
    EXPECT_FALSE(generator->DoGenerateProcess(group, group, {hole}, made));
    EXPECT_TRUE(hasLine("Feature Process Generation failed : Rule engine component error"))
        << all();
    // Not a feature process group: false at once.
    EXPECT_FALSE(generator->DoGenerateProcess(group, m_cam.Group("MCS") ? nullptr : nullptr,
                                              {hole}, made));
  }
  EXPECT_EQ(UNDO_ask_marks().size(), marks) << "the marks are deleted";
  UPDATE_do_update_hidden();
  EXPECT_EQ(TAG_ask_pointer_of_tag(group->Tag()), group)
      << "the group the host gave the run is the host's: the generator keeps it";
}

// ---- context, solution and parents -------------------------------------------------------------

TEST_F(FeatureProcessContext, FeaturesWithOneNameOrAClassWithoutKnowledgeAreLeftOut)
{
  const std::vector<tag_t> features{Feature("STEP1HOLE", "HOLE_1"), Feature("STEP1HOLE", "HOLE_1"),
                                    Feature("NO_SUCH_KIND", "ODD_1"),
                                    Feature("NO_SUCH_KIND", "ODD_2")};
  auto generator = Generator();
  RegisterGroups();
  std::vector<tag_t> made;
  // The solution reaches the workpiece, where the hole gets its group.
  EXPECT_NO_THROW(generator->Generate(features, made));
  EXPECT_TRUE(hasLine("Feature HOLE_1 (feature.STEP1HOLE) filtered out: non-unique name. Please "
                      "give the feature a unique name"))
      << all();
  const std::string none = "No knowledge available for feature ODD_%d of class feature.NO_SUCH_KIND."
                           " No operations can be generated for this feature.";
  EXPECT_NE(all().find("No knowledge available for feature ODD_1"), std::string::npos) << all();
  EXPECT_EQ(all().find("No knowledge available for feature ODD_2"), std::string::npos)
      << "a class without knowledge is told once";
}

TEST_F(FeatureProcessParents, ASolutionIsKeptPerFeatureAndReachesTheGeometryParents)
{
  const tag_t        hole = Feature("STEP1HOLE", "HOLE_1");
  std::vector<PARAM*> parents;
  RegisterGroups(&parents);
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_LE(generator->Generate({hole}, made), 1);
  EXPECT_FALSE(made.empty()) << all();
  ASSERT_FALSE(parents.empty());
  EXPECT_EQ(parents.front(), m_cam.Group("WORKPIECE")) << "groups in post-order, no roots";
  EXPECT_NE(all().find("Processing geometry parent WORKPIECE (1 of "), std::string::npos)
      << all();
  UPDATE_do_update_hidden();
  EXPECT_EQ(processGroups(m_part), 1) << "the hole's group; the probe and the run's group are gone";
}

TEST_F(FeatureProcessParents, FeaturesTheToolAxisOrThePartGeometryDoNotReachAreFilteredOut)
{
  const tag_t up   = Feature("STEP1HOLE", "UP_1");
  const tag_t side = Feature("STEP1HOLE", "SIDE_1", 8, {1, 0, 0});
  RegisterGroups();
  auto generator = Generator();
  ::setenv("TELV_CAM_FEATURE_PROCESS", "1", 1);
  // The MCS reaches +Z only: the side hole fails the access test.
  std::vector<tag_t> made;
  EXPECT_NO_THROW(generator->Generate({up, side}, made));
  EXPECT_TRUE(hasLine("Feature SIDE_1 filtered out: access direction does not match with MCS of "
                      "selected geometry group (WORKPIECE)"))
      << all();
  EXPECT_EQ(all().find("Feature UP_1 filtered out"), std::string::npos) << all();
}

// The workpiece holds a feature process group HOLES with a drilling.
class FeatureProcessSolution : public FeatureProcess
{
protected:
  ::Vorn::Test::CamSetupSpec Spec() const override
  {
    ::Vorn::Test::CamSetupSpec spec = FeatureProcess::Spec();
    spec.groups.push_back({"HOLES", FeatureProcessGeometry::kClassName, "WORKPIECE", {}});
    spec.operations.push_back({"DRILL_1", "Vorn::Cam::HoleDrilling", "", "", "HOLES", "", {}});
    return spec;
  }
  Cam::FeatureGeometry* Holes() const
  {
    return dynamic_cast<Cam::FeatureGeometry*>(m_cam.Group("HOLES"));
  }
  static Cam::IFeature* FeatureOf(tag_t tag)
  {
    return Cam::Schema::GetInterface<Cam::IFeature>(TAG_ask_pointer_of_tag(tag));
  }
  // Groups take any record; members are the group's features.
  static void RegisterAllocation()
  {
    FeatureGroupServices::Services services;
    services.isFeatureGroup  = [](const PARAM* o) { return dynamic_cast<const FBM_geom*>(o); };
    services.canAcceptRecord = [](const Cam::FeatureGeometry*, tag_t) { return true; };
    services.isMember        = [](const Cam::FeatureGeometry* g, const Cam::IFeature* f)
    {
      std::vector<Cam::IFeature*> held;
      g->GetFeatures(held);
      return std::find(held.begin(), held.end(), f) != held.end();
    };
    services.setGeometryParent = [](Cam::FeatureGeometry* group, PARAM* parent)
    {
      auto* into = dynamic_cast<NCGRP*>(parent);
      return into && (group->ask_parent() == parent || into->insert(nullptr, group));
    };
    FeatureGroupServices::Register(services);
  }
};

TEST_F(FeatureProcessSolution, InModeTwoAFeatureJoinsTheGroupOfItsSameAxisPartner)
{
  const tag_t partner = Feature("STEP1HOLE", "HOLE_1");
  const tag_t hole    = Feature("STEP1HOLE", "HOLE_2");
  ASSERT_NE(Holes(), nullptr);
  ASSERT_TRUE(Holes()->InsertFeature(FeatureOf(partner)));
  RegisterAllocation();
  ::setenv("TELV_CAM_FEATURE_PROCESS", "2", 1);
  System::EnvironmentVariable::ResetForTests();
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({hole}, made), 0);
  EXPECT_TRUE(hasLine("Feature (HOLE_2) successfully allocated to feature process (HOLES))"))
      << all();
  EXPECT_TRUE(hasLine("1 features successfully allocated (0 remaining)")) << all();
  EXPECT_EQ(all().find("Rule Engine"), std::string::npos) << "no rule run, no banner";
  std::vector<Cam::IFeature*> held;
  Holes()->GetFeatures(held);
  EXPECT_EQ(held.size(), 2u);
}

TEST_F(FeatureProcessSolution, AFeatureAloneInItsGroupGoesThroughTheRulesAgain)
{
  const tag_t hole = Feature("STEP1HOLE", "HOLE_1");
  ASSERT_TRUE(Holes()->InsertFeature(FeatureOf(hole)));
  RegisterAllocation();
  ::setenv("TELV_CAM_FEATURE_PROCESS", "2", 1);
  System::EnvironmentVariable::ResetForTests();
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_NO_THROW(generator->Generate({hole}, made)) << "reaches the parents";
  EXPECT_TRUE(hasLine("0 features successfully allocated (1 remaining)")) << all();
}

// ---- feature groups and operations from the operation sets -----------------------------------

// The bundled knowledge with the drilling able to carry its direction, and rules that name their
// operations freely and point them off the MCS axis: a hole of 8 mm gets "hole 1/a" exactly
// 0.0001 off the axis and "far" 0.001 off; a hole of 6 mm only operations far off the axis.
class ProcessCreation : public FeatureProcess
{
protected:
  std::string Knowledge() const override
  {
    std::ifstream in(kBundled + "/machining_knowledge.xml");
    std::string   text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string member = R"(<Member name="PROGRAM_ORDER_GROUP" type="Qiv.String" />)";
    const std::size_t drilling = text.find(R"(<Class name="DRILLING" super="Fbm.Operation")");
    const std::size_t at       = text.find(member, drilling);
    text.insert(at + member.size(),
                R"(<Member name="X_ORIENTATION_D" type="Qiv.Double" />)"
                R"(<Member name="Y_ORIENTATION_D" type="Qiv.Double" />)"
                R"(<Member name="Z_ORIENTATION_D" type="Qiv.Double" />)");
    const std::string rules = R"(<RuleLibrary name="process_creation"><![CDATA[
rule pc_named priority 10
when
  f: feature.STEP1HOLE(DIAMETER_1 in [7.5 mm, 8.5 mm])
then
  new set S for f;
  new hole_making.DRILLING D in S { name = "hole 1/a"; X_ORIENTATION_D = -0.0001;
    Y_ORIENTATION_D = 0; Z_ORIENTATION_D = -1 };
  tool D tool.STD_DRILL where Dia >= 1;
  new hole_making.DRILLING E in S { name = "far"; X_ORIENTATION_D = -0.001;
    Y_ORIENTATION_D = 0; Z_ORIENTATION_D = -1 };
  tool E tool.STD_DRILL where Dia >= 1
end

rule pc_off_axis priority 10
when
  f: feature.STEP1HOLE(DIAMETER_1 in [5.5 mm, 6.5 mm])
then
  new set S for f;
  new hole_making.DRILLING D in S { name = "away"; X_ORIENTATION_D = -1;
    Y_ORIENTATION_D = 0; Z_ORIENTATION_D = 0 };
  tool D tool.STD_DRILL where Dia >= 1
end
]]></RuleLibrary>
)";
    text.insert(text.rfind("</KnowledgeLibrary>"), rules);
    const std::string path = ::testing::TempDir() + "process_creation_knowledge.xml";
    std::ofstream(path) << text;
    return path;
  }

  // Groups take the workpiece as parent; the MCS's tool axis is fixed along +Z; the post-create
  // exit is the test's.
  void RegisterCreation(std::function<void(Cam::FeatureGeometry*)> postCreate = {})
  {
    RegisterGroups();
    FeatureGroupServices::Services services = FeatureGroupServices::Get();
    services.askToolAxis = [](const PARAM*, double axis[3])
    {
      axis[0] = axis[1] = 0.0;
      axis[2]           = 1.0;
      return 1;
    };
    services.userExitPostCreate = std::move(postCreate);
    FeatureGroupServices::Register(services);
  }

  std::vector<Cam::FeatureGeometry*> Groups() const
  {
    std::vector<Cam::FeatureGeometry*> groups;
    for (const tag_t tag : PART_cycle_objects(m_part, Cam::FeatureGeometry::ThisClassId))
      if (Cam::FeatureProcessGeometryFactory::IsFeatureProcessGeometry(TAG_ask_pointer_of_tag(tag)))
        groups.push_back(dynamic_cast<Cam::FeatureGeometry*>(TAG_ask_pointer_of_tag(tag)));
    return groups;
  }
  static std::vector<OPR*> Operations(const Cam::FeatureGeometry* group)
  {
    std::vector<tag_t> tags;
    group->GetOperations(tags);
    std::vector<OPR*> operations;
    for (const tag_t tag : tags)
      operations.push_back(dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag)));
    return operations;
  }
  static std::string NameOf(const OM::Object* object)
  {
    const auto* entity = dynamic_cast<const RM_entity*>(object);
    return entity ? entity->GetUserObjectName().str() : std::string();
  }
  tag_t Moved(tag_t feature, double x)
  {
    auto*       record = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(feature));
    const tag_t xform  = XFORM_create_doubles(m_part, 0, Math::Point3(x, 0, 0),
                                              Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    return feature;
  }
};
class ProcessFeatureGroups : public ProcessCreation
{
};
class ProcessOperations : public ProcessCreation
{
};
class ProcessOperationParents : public ProcessCreation
{
};

// Two equal holes: one group of both whose drillings each machine both; without the check of
// equal features (option 1 off) every hole's set stays on its own.
TEST_F(ProcessFeatureGroups, EqualSingleHoleSetsShareOneGroupUnlessTheCheckIsOff)
{
  for (const bool verify : {true, false})
  {
    SCOPED_TRACE(verify ? "merging" : "no merging");
    const tag_t a = Moved(Feature("STEP1HOLE", verify ? "A_1" : "C_1", 10), 0);
    const tag_t b = Moved(Feature("STEP1HOLE", verify ? "B_1" : "D_1", 10), 40);
    RegisterGroups();
    auto generator = Generator();
    generator->SetOption(0, false);
    generator->SetOption(1, verify);
    std::vector<tag_t> made;
    EXPECT_EQ(generator->Generate({a, b}, made), 0) << all();
    UPDATE_do_update_hidden();
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), verify ? 1u : 2u) << all();
    for (const Cam::FeatureGeometry* group : groups)
    {
      std::vector<tag_t> features;
      group->GetFeatures(features);
      EXPECT_EQ(features.size(), verify ? 2u : 1u);
      const auto operations = Operations(group);
      ASSERT_EQ(operations.size(), 2u) << "spot drilling and drilling";
      for (const OPR* operation : operations)
        EXPECT_EQ(operation->GetInProcessFeatures().size(), features.size())
            << NameOf(operation) << " machines every hole of its group";
    }
    for (Cam::FeatureGeometry* group : groups)
      UPDATE_log_object_to_delete(group);
    UPDATE_do_update_hidden();
  }
}

// A feature template whose post-create exit adds an operation keeps the group as the exit made
// it: no operation of the rules goes in, and the run reports the operations as not created.
TEST_F(ProcessFeatureGroups, APostCreateExitThatAddsOperationsKeepsItsGroupAsItMadeIt)
{
  const tag_t hole = Feature("STEP1HOLE", "HOLE_1", 10);
  RegisterCreation(
      [](Cam::FeatureGeometry* group)
      {
        PARAM* own = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("EXIT_DRILL"));
        group->insert(nullptr, own);
      });
  ::setenv("TELV_CAM_FEATURE_PROCESS", "2", 1);
  System::EnvironmentVariable::ResetForTests();
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({hole}, made), 2);
  EXPECT_TRUE(hasLine("Feature template postCreate defines operations (HOLE_1)")) << all();
  UPDATE_do_update_hidden();
  // Each geometry parent tried gives the hole such a group; none gets the rules' operations.
  const auto groups = Groups();
  ASSERT_FALSE(groups.empty());
  for (const Cam::FeatureGeometry* group : groups)
  {
    const auto operations = Operations(group);
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(NameOf(operations.front()).rfind("EXIT_DRILL", 0), 0u);
  }
  EXPECT_TRUE(made.empty());
}

// Rule names become CAM names: blanks and slashes (any character but letters, digits and
// "-._~") become '_'.
TEST_F(ProcessOperations, RuleNamesBecomeValidNamesAndTheAxisKeepsWhatLiesWithinItsTolerance)
{
  const std::pair<const char*, const char*> names[] = {
      {"hole 1/a", "hole_1_a"}, {"A-b.c_d~9", "A-b.c_d~9"}, {"x*y (2)", "x_y__2_"}};
  for (const auto& [rule, valid] : names)
    EXPECT_EQ(FeatureProcessGeneration::MakeValidName(rule), valid) << rule;

  // Along the fixed +Z axis: "hole 1/a" lies exactly 0.0001 off and is made under its valid
  // name; "far" lies further off and is left out.
  const tag_t hole = Feature("STEP1HOLE", "HOLE_1", 8);
  RegisterCreation();
  ::setenv("TELV_CAM_FEATURE_PROCESS", "2", 1);
  System::EnvironmentVariable::ResetForTests();
  auto generator = Generator("process_creation");
  std::vector<tag_t> made;
  EXPECT_LE(generator->Generate({hole}, made), 1) << all();
  EXPECT_TRUE(hasLine("\tFiltered out operation far on accessibility")) << all();
  UPDATE_do_update_hidden();
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 1u) << all();
  const auto operations = Operations(groups.front());
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(NameOf(operations.front()), "hole_1_a");
}

// A drilling whose machining area none of the group's holes has machines nothing and goes again,
// with the reason in the listing; the spot drilling stays.
TEST_F(ProcessOperations, AnOperationWhoseMachiningAreaNoHoleHasIsRemoved)
{
  PARAM* drilling = CAM_session_ask_current()->AskOptions()->FindTemplate(
      UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
  ASSERT_NE(drilling, nullptr);
  ASSERT_TRUE(dynamic_cast<OPR*>(drilling)->set_machining_area(UString("FACES_NO_SUCH_AREA")));
  const tag_t hole = Feature("STEP1HOLE", "HOLE_1", 10);
  RegisterGroups();
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_LE(generator->Generate({hole}, made), 1) << all();
  EXPECT_TRUE(hasLine("Operation DRILL removed, since none of the features has the defined "
                      "Machining Area"))
      << all();
  UPDATE_do_update_hidden();
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 1u);
  const auto operations = Operations(groups.front());
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(NameOf(operations.front()), "SPOT_DRILL");
}

// A set whose every operation the axis cannot reach leaves no feature group behind.
TEST_F(ProcessOperations, ASetWhoseOperationsAreAllFilteredLeavesNoGroup)
{
  const tag_t hole = Feature("STEP1HOLE", "HOLE_1", 6);
  RegisterCreation();
  auto               generator = Generator("process_creation");
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({hole}, made), 2) << all();
  UPDATE_do_update_hidden();
  EXPECT_TRUE(Groups().empty());
  EXPECT_TRUE(made.empty());
}

// Two holes of different sizes: their spot drillings use the one spot drill, retrieved once and
// found again on the machine; each operation's tool query joins its tool class's query and the
// rule's condition, each side bracketed; a query switched off in the template stays off.
TEST_F(ProcessOperationParents, LibraryToolsAreMountedOnceAndQueriesJoinClassAndRule)
{
  PARAM* drilling = CAM_session_ask_current()->AskOptions()->FindTemplate(
      UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
  ASSERT_NE(drilling, nullptr);
  QRY_query* off = QRYFactory::query(UString("[1] == [1]"), drilling);
  ASSERT_TRUE(drilling->set_eid_value(5600, off->Tag()));
  ASSERT_TRUE(drilling->set_param_status(5600, 2));
  // The program group the rules name for spot drilling is there; the one for drilling is not.
  auto* spotProgram = dynamic_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("SPOT_DRILL")));
  ASSERT_NE(spotProgram, nullptr);
  ASSERT_TRUE(SETUP_ask_task_root()->insert(nullptr, spotProgram));
  const tag_t small = Moved(Feature("STEP1HOLE", "SMALL_1", 10), 0);
  const tag_t large = Moved(Feature("STEP1HOLE", "LARGE_1", 12), 40);
  RegisterGroups();
  auto               generator = Generator();
  std::vector<tag_t> made;
  EXPECT_EQ(generator->Generate({small, large}, made), 0) << all();
  UPDATE_do_update_hidden();
  ASSERT_EQ(Groups().size(), 2u);
  int spotDrills = 0;
  std::function<void(PARAM*)> count = [&](PARAM* group)
  {
    UString libref;
    if (dynamic_cast<CUTTER*>(group) && LIB_ask_libref_of_object(group, &libref) &&
        libref.str().rfind("SD_", 0) == 0)
      ++spotDrills;
    for (PARAM* member : group->ask_member_list())
      count(member);
  };
  count(m_cam.setup->ask_root(SETUP_machine_view));
  EXPECT_EQ(spotDrills, 1) << "one spot drill serves both holes";
  for (const Cam::FeatureGeometry* group : Groups())
    for (OPR* operation : Operations(group))
    {
      tag_t query = NULL_TAG;
      operation->ask_eid_value(5600, &query);
      const auto* text = dynamic_cast<const QRY_query*>(TAG_ask_pointer_of_tag(query));
      EXPECT_EQ(operation->ask_view_parent(SETUP_geometry_view), group);
      EXPECT_EQ(operation->ask_view_parent(SETUP_method_view), SETUP_ask_mthd_root());
      const bool spot = NameOf(operation).rfind("SPOT_DRILL", 0) == 0;
      // The spot drilling goes into the program group its rule names; the drilling's group does
      // not exist, so the program sequencing makes one of its name from the program template.
      PARAM* program = operation->ask_view_parent(SETUP_program_view);
      if (spot)
        EXPECT_EQ(program, static_cast<PARAM*>(spotProgram)) << NameOf(operation);
      else
        EXPECT_TRUE(dynamic_cast<NCTASK*>(program) && program != SETUP_ask_task_null() &&
                    NameOf(program).rfind("DRILL", 0) == 0)
            << NameOf(operation) << " in " << (program ? NameOf(program) : std::string("-"));
      if (!spot)
      {
        EXPECT_TRUE(operation->IsIndexSwitchedOff(5600))
            << "the template switched the drilling's query off";
        continue;
      }
      ASSERT_NE(text, nullptr) << NameOf(operation);
      EXPECT_EQ(text->AskText().str().rfind("([DB(class)] == [SPOT_DRILL]) AND ([DB(Dia)] >= [", 0),
                0u)
          << text->AskText().str();
      ASSERT_NE(operation->ask_cutter(), nullptr);
    }
}
} // namespace
} // namespace Vorn::ProcessTest
