#pragma once
// Operations made from the bundled CAM templates beside the rule objects a solution of the add-on
// rules gives them: one hole per label is put into the rule engine, each label's rule makes one
// operation with its add-ons, and Operation(label) answers the host operation made from the
// operation's template with the rule engine's name of it. The generator prints at level 5, so its
// debug lines come back through Lines().

#include "ProcessGenerationFixture.h"

#include "process/Cam_FeatureGroupServices.h"
#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/StepOverParams.h"
#include "cam/Templates.h"
#include "feature_groups/FBM_geom.h"
#include "foundation/obrix_error_codes.h"
#include "support/CamFixture.h"
#include "sys/Debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Vorn::ProcessTest
{
inline const std::string kAddOnKnowledge =
    std::string(MF_TEST_DATA_DIR) + "/process/addon_knowledge.xml";

inline bool HasLine(const std::string& text)
{
  return std::find(Lines().begin(), Lines().end(), text) != Lines().end();
}
inline std::string AllLines()
{
  std::string text;
  for (const std::string& line : Lines())
    text += line + "\n";
  return text;
}

class AddOnFixture : public SessionFixture
{
protected:
  std::string Knowledge() const override { return kAddOnKnowledge; }
  // Program groups of the setup, in order.
  virtual std::vector<::Vorn::Test::CamGroupSpec> Programs() const { return {}; }

  // The template (set type, name) each rule operation class is made from.
  struct Made
  {
    const char* ruleClass;
    const char* type;
    const char* templateName;
  };

  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_PROCESS", "5", 1);
    System::EnvironmentVariable::ResetForTests();
    SessionFixture::SetUp();
    OBRIX_init_error_table();
    RegisterFeatureGroupSchema();
    const std::string data    = std::string(MF_TEST_DATA_DIR) + "/../../data";
    CAM_session*      session = CAM_session_ask_current();
    session->LoadLibraries(data + "/cam");
    session->AskOptions()->LoadTemplateSets(data + "/cam/templates");
    ::Vorn::Test::CamSetupSpec spec{{{"MCS", "NCGEOM_orient", "", {}},
                                     {"WORKPIECE", "MILL_geom", "MCS", {}},
                                     {"POCKETS", FBM_geom::kClassName, "WORKPIECE", {}}},
                                    {},
                                    {}};
    for (const ::Vorn::Test::CamGroupSpec& group : Programs())
      spec.groups.push_back(group);
    m_cam = ::Vorn::Test::BuildCamContext(spec, m_part);
    SETUP_set_current_setup(m_cam.setup);
    Cam::FeatureGroupServices::Services services;
    services.isFeatureGroup = [](const PARAM* object)
    { return dynamic_cast<const FBM_geom*>(object) != nullptr; };
    Cam::FeatureGroupServices::Register(services);

    m_generator = std::make_unique<Cam::FeatureProcessGeneration>(&Collect, &Collect);
  }
  void TearDown() override
  {
    if (m_generator)
      m_generator->Engine().Terminate();
    m_generator.reset();
    Cam::FeatureGroupServices::Reset();
    SETUP_set_current_setup(nullptr);
    System::Debug::ResetForTests();
    ::unsetenv("TELV_CAM_FEATURE_PROCESS");
    SessionFixture::TearDown();
  }

  Cam::ProcessGeneration& Rules() { return m_generator->Engine(); }

  // The holes of the labels into the generator's rule engine, then the run of the add-on rules.
  void Compute(const std::vector<std::string>& labels)
  {
    Cam::ProcessGeneration& rules = Rules();
    ASSERT_NE(rules.GetRuleEngine(), nullptr) << "the generator loads the rule engine";
    ASSERT_TRUE(rules.Init(Knowledge().c_str(), static_cast<int>(labels.size()), &Collect));
    rules.SetVerbosity(1);
    ASSERT_TRUE(rules.SelectRules({UString("addons")}));
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
      const std::string name = "HOLE_" + std::to_string(i + 1);
      ASSERT_TRUE(rules.CreateObject(2, name.c_str(), UString("feature.PLAIN_HOLE")));
      ASSERT_TRUE(rules.LinkObjects(name.c_str(), name.c_str()));
      ASSERT_TRUE(rules.SetDoubleParameter(2, name.c_str(), "DIAMETER", 8));
      ASSERT_TRUE(rules.SetDoubleParameter(2, name.c_str(), "DEPTH", 30));
      ASSERT_TRUE(rules.SetStringParameter(2, name.c_str(), "LABEL", labels[i].c_str()));
      m_labels[labels[i]] = name;
    }
    for (const auto& [part, name] :
         std::vector<std::pair<const char*, const char*>>{{"hole_making/3", "DRILLING"},
                                                          {"hole_making/3", "SPOT_DRILLING"},
                                                          {"mill_planar/1", "FACE_MILLING"},
                                                          {"mill_planar/1", "CAVITY_MILL"},
                                                          {"mill_planar/1", "ZLEVEL_PROFILE"},
                                                          {"other/1", "FEATURE_MILL"},
                                                          {"other/1", "TURNING"}})
      ASSERT_TRUE(rules.RegisterOperationTemplate(part, name)) << part << " " << name;
    ASSERT_TRUE(rules.ComputeOperations()) << AllLines();
    Lines().clear();
  }

  // The rule engine's operations of the label's set, in order.
  std::vector<std::string> RuleOperations(const std::string& label)
  {
    Cam::ProcessGeneration::StringList sets, features, operations;
    EXPECT_TRUE(Rules().GetOperationSets(sets));
    for (const std::string& set : sets)
      if (Rules().GetOperationSetFeatures(set, features) && !features.empty() &&
          features.front() == m_labels[label] && Rules().GetOperationSetOperations(set, operations))
        return operations;
    ADD_FAILURE() << "no set for " << label;
    return {};
  }

  // The host operation made for the label's first rule operation, filed under the workpiece
  // (the pocket group for pocket), with the rule engine's name of it.
  OPR* Operation(const std::string& label, std::string& id, const char* geometry = "WORKPIECE")
  {
    const std::vector<std::string> operations = RuleOperations(label);
    if (operations.empty())
      return nullptr;
    id = operations.front();
    return MakeOperation(id, geometry);
  }

  OPR* MakeOperation(const std::string& id, const char* geometry = "WORKPIECE")
  {
    std::string className;
    EXPECT_TRUE(Rules().GetObjectClass(4, id.c_str(), className));
    static const Made made[]    = {{"hole_making.DRILLING", "hole_making", "DRILLING"},
                                   {"hole_making.SPOT_DRILLING", "hole_making", "SPOT_DRILLING"},
                                   {"mill_planar.FACE_MILLING", "mill_planar", "FACE_MILLING"},
                                   {"mill_planar.CAVITY_MILL", "mill_planar", "CAVITY_MILL"},
                                   {"mill_planar.ZLEVEL_PROFILE", "mill_planar", "ZLEVEL_PROFILE"}};
    OPR*              operation = nullptr;
    for (const Made& m : made)
      if (className == m.ruleClass)
      {
        PARAM* tmpl = CAM_ask_options()->FindTemplate(UString(m.type), UString(m.templateName),
                                                      OPR::ThisClassId);
        EXPECT_NE(tmpl, nullptr) << m.templateName;
        if (!tmpl)
          return nullptr;
        operation = dynamic_cast<OPR*>(tmpl->create_dup(id.c_str()));
        operation->init_from_template(m.type, m.templateName, tmpl);
      }
    // Operations of classes without a bundled template.
    if (className == "other.FEATURE_MILL")
      operation = dynamic_cast<OPR*>(PARAM_create(Cam::CylinderMilling::ThisClassId, UString(id)));
    if (className == "other.TURNING")
      operation = dynamic_cast<OPR*>(PARAM_create(TROPR_finish::ThisClassId, UString(id)));
    EXPECT_NE(operation, nullptr) << className;
    if (!operation)
      return nullptr;
    UString reason;
    EXPECT_TRUE(m_cam.setup->AddOperation(operation, nullptr, nullptr, m_cam.Group(geometry),
                                          nullptr, &reason))
        << reason.str();
    m_generator->CreatedOperations()[operation->Tag()] = id;
    return operation;
  }

  ::Vorn::Test::CamContext                       m_cam;
  std::unique_ptr<Cam::FeatureProcessGeneration> m_generator;
  std::map<std::string, std::string>             m_labels;
};
} // namespace Vorn::ProcessTest
