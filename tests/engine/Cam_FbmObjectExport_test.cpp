// Engine operations, feature groups, tools and setups written back into a CAM setup: a new
// operation from its class's template with its parents, features, tool and tool query, found
// again after save and reload; tools reused by name or retrieved from the bundled tool library;
// setups written by flag word, with what the engine no longer holds logged for deletion and what
// the same call made left alone.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "engine/EngineTestGroups.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"
#include "support/CamFixture.h"
#include "sys/Assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

class ObjectExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    RegisterNCFEATSchema();
    EngineTest::RegisterProcessGroups();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    CAM_session* session = CAM_session_start();
    session->AskMachiningKnowledge()->SetSourceFilePath(
        UString(std::string(MF_TEST_DATA_DIR) + "/engine/hole_making_operations.xml"));
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    exchanger = engine->getObjectExchanger();
    // Tools of the fixture's machine (drills, type 2) and the name members by which an operation
    // names its parent groups.
    auto* mounted = engine->getClassExchanger()->importClass(
        "MOUNTED_DRILL", "mactool",
        engine->getObjectModel()->getClass(QivFbmObjectModel::MacToolTypeName));
    ASSERT_NE(mounted, nullptr);
    mounted->setZqType(2, 0);
    const QivClass* drilling = engine->getObjectModel()->getClass("hole_making.DRILLING");
    for (const char* member :
         {QivFbmOperation::M_MethodGroupName, QivFbmOperation::M_ProgramGroupName,
          QivFbmOperation::M_GeometryGroupName})
      engine->getClassExchanger()->importClassMember(drilling, member, member,
                                                     QivStringClass::getInstance());
    cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
    // The fixture's drilling operations are of the knowledge's drilling class.
    for (const char* name : {"SPOT_DRILLING", "DRILLING"})
    {
      ASSERT_TRUE(cam.Operation(name)->set_string_value(105, UString("hole_making")));
      ASSERT_TRUE(cam.Operation(name)->set_string_value(106, UString("DRILLING")));
    }
    System::Assert::ClearReports();
  }
  void TearDown() override
  {
    if (fbmSetup)
      fbmSetup->purge();
    exchanger->setCurrentSetup(nullptr);
    engine.reset();
    Cam::FeatureProcessGeometryFactory::Reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
    System::Assert::ClearReports();
  }

  // The whole fixture setup as the engine's, made current.
  void importAll()
  {
    fbmSetup = exchanger->importSetup(cam.setup, 0);
    ASSERT_NE(fbmSetup, nullptr);
    exchanger->setCurrentSetup(fbmSetup);
  }
  template <class T> T* make(const std::string& className)
  {
    auto* object =
        dynamic_cast<T*>(exchanger->createObject(engine->getObjectModel()->getClass(className)));
    EXPECT_NE(object, nullptr) << className;
    if (object && fbmSetup)
      object->setSetup(fbmSetup);
    return object;
  }
  template <class T> T* engineObject(const QivObjList<T*>& list, const std::string& name)
  {
    for (T* object : list)
      if (object->getName() == name)
        return object;
    ADD_FAILURE() << "no engine object " << name;
    return nullptr;
  }
  QivFbmTool* libTool(const std::string& name, const std::string& libref)
  {
    auto* tool = make<QivFbmTool>("mactool.STD_DRILL");
    tool->setName(name);
    tool->setLibref(libref);
    return tool;
  }
  // A machining feature record of the part.
  tag_t record(const char* type = "STEP1HOLE")
  {
    NCFEAT_mfgftr* made = NCFEAT_mfgftrFactory::object(cam.part, UString(type), {}, NULL_TAG, 1);
    EXPECT_NE(made, nullptr);
    return made ? made->Tag() : NULL_TAG;
  }
  // The records' new engine features, held by the list (the import's own link dropped).
  QivObjList<QivFbmFeature*> imported(const std::vector<tag_t>& records) const
  {
    QivObjList<QivFbmFeature*> out;
    exchanger->importFeatures(records, out);
    for (QivFbmFeature* feature : out)
      feature->purge();
    return out;
  }
  static OPR* operationNamed(tag_t part, const std::string& name)
  {
    for (tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
      if (auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag));
          operation && operation->GetUserObjectName().str() == name)
        return operation;
    return nullptr;
  }
  static std::string nameOf(const PARAM* object)
  {
    return object ? object->GetUserObjectName().str() : std::string("<none>");
  }
  static std::string queryText(const OPR* operation)
  {
    tag_t tag = NULL_TAG;
    if (!operation->ask_eid_value(5600, &tag))
      return "<none>";
    const auto* query = dynamic_cast<const QRY_query*>(TAG_ask_pointer_of_tag(tag));
    return query ? query->AskText().str() : std::string("<none>");
  }
  static std::size_t count(tag_t part, int classId)
  {
    return PART_cycle_objects(part, classId).size();
  }
  static std::vector<std::string> reportTexts()
  {
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    return texts;
  }

  std::unique_ptr<Cam::FbmEngine> engine;
  Cam::FbmObjectExchanger*        exchanger = nullptr;
  Vorn::Test::CamContext          cam;
  QivFbmSetup*                    fbmSetup = nullptr;
};

TEST_F(ObjectExport, ANewOperationComesFromItsTemplateWithParentsFeaturesToolAndQuery)
{
  importAll();
  const tag_t                first = record(), second = record();
  QivObjList<QivFbmFeature*> features = imported({first, second});
  ASSERT_EQ(features.size(), 2u);

  auto* fbmOperation = make<QivFbmOperation>("hole_making.DRILLING");
  fbmOperation->setName("NEW_DRILLING");
  fbmOperation->setProgramGroup(engineObject(fbmSetup->getProgramGroups(), "PROGRAM_2"));
  // The name member wins over the engine group's host tag.
  fbmOperation->setMethodGroup(engineObject(fbmSetup->getMethodGroups(), "DRILL_METHOD"));
  exchanger->setObjectMemberValue(fbmOperation, QivFbmOperation::M_MethodGroupName,
                                  new QivString(QivUcString("MILL_METHOD")));
  fbmOperation->setGeometryGroup(engineObject(fbmSetup->getGeometryGroups(), "WORKPIECE"));
  fbmOperation->getInputFeatures().append(features.get(1));
  fbmOperation->getInputFeatures().append(features.get(2));
  // A library tool of the name of a tool of the setup is that tool: nothing is retrieved.
  fbmOperation->setTool(libTool("DRILL_10", "DR_HSS_05.0"));
  fbmOperation->setToolQuery(QivUcString("[DB(Dia)] == [10]"));
  const std::size_t tools = count(cam.part, CUTTER::ThisClassId);

  OPR* operation = exchanger->exportOperation(fbmOperation);
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->ClassId(), Cam::HoleDrilling::ThisClassId) << "the template's class";
  EXPECT_EQ(fbmOperation->getExtTag(), static_cast<long>(operation->Tag()));
  EXPECT_EQ(nameOf(operation->ask_nth_parent(0)), "MILL_METHOD");
  EXPECT_EQ(nameOf(operation->ask_nth_parent(1)), "PROGRAM_2");
  EXPECT_EQ(nameOf(operation->ask_nth_parent(2)), "WORKPIECE");
  EXPECT_EQ(operation->ask_cutter(), cam.Tool("DRILL_10"));
  EXPECT_EQ(count(cam.part, CUTTER::ThisClassId), tools);
  EXPECT_EQ(operation->GetMachiningFeatures(), (std::vector<tag_t>{first, second}));
  EXPECT_EQ(queryText(operation), "[DB(Dia)] == [10]");
  tag_t query = NULL_TAG;
  ASSERT_TRUE(operation->ask_eid_value(5600, &query));

  // Written again: one feature gone, the query text the same (its object stays), a library tool
  // no tool of the setup is named after (retrieved from the library and mounted).
  fbmOperation->getInputFeatures().remove(1);
  fbmOperation->setTool(libTool("SPOT", "DR_HSS_05.0"));
  exchanger->exportOperation(fbmOperation, operation);
  EXPECT_EQ(operation->GetMachiningFeatures(), (std::vector<tag_t>{second}));
  tag_t sameQuery = NULL_TAG;
  ASSERT_TRUE(operation->ask_eid_value(5600, &sameQuery));
  EXPECT_EQ(sameQuery, query);
  CUTTER* retrieved = operation->ask_cutter();
  ASSERT_NE(retrieved, nullptr);
  EXPECT_NE(retrieved, cam.Tool("DRILL_10"));
  UString libref;
  EXPECT_TRUE(LIB_ask_libref_of_object(retrieved, &libref));
  EXPECT_EQ(libref.str(), "DR_HSS_05.0");
  EXPECT_EQ(retrieved->ask_parent(), cam.setup->ask_root(SETUP_machine_view));
  EXPECT_EQ(fbmOperation->getTool()->getExtTag(), static_cast<long>(retrieved->Tag()));

  // Another text replaces the query object.
  fbmOperation->setToolQuery(QivUcString("[DB(Dia)] == [5]"));
  exchanger->exportOperationToolQuery(fbmOperation, operation);
  tag_t newQuery = NULL_TAG;
  ASSERT_TRUE(operation->ask_eid_value(5600, &newQuery));
  EXPECT_NE(newQuery, query);
  EXPECT_EQ(TAG_ask_pointer_of_tag(query), nullptr) << "the old query is released";
  EXPECT_TRUE(reportTexts().empty()) << ::testing::PrintToString(reportTexts());

  exchanger->setCurrentSetup(nullptr);
  fbmSetup->purge();
  fbmSetup           = nullptr;
  const tag_t loaded = Vorn::Test::ReloadInFreshSession(cam.part, "engine_export.prt");
  OPR*        again  = operationNamed(loaded, "NEW_DRILLING");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(nameOf(again->ask_nth_parent(0)), "MILL_METHOD");
  EXPECT_EQ(nameOf(again->ask_nth_parent(1)), "PROGRAM_2");
  EXPECT_EQ(nameOf(again->ask_nth_parent(2)), "WORKPIECE");
  ASSERT_NE(again->ask_cutter(), nullptr);
  EXPECT_TRUE(LIB_ask_libref_of_object(again->ask_cutter(), &libref));
  EXPECT_EQ(libref.str(), "DR_HSS_05.0");
  EXPECT_EQ(again->GetMachiningFeatures().size(), 1u);
  EXPECT_EQ(queryText(again), "[DB(Dia)] == [5]");
}

TEST_F(ObjectExport, WithoutATemplateOrWithAHostTagNoOperationIsMade)
{
  importAll();
  auto* untemplated = make<QivFbmOperation>("hole_making.PRE_DRILLING");
  untemplated->setTool(libTool("DRILL_10", "DR_HSS_05.0"));
  const std::size_t operations = count(cam.part, OPR::ThisClassId);
  const int         savedLevel = MACH__checking_level;
  MACH__checking_level         = 1;
  EXPECT_EQ(exchanger->exportOperation(untemplated), nullptr);
  EXPECT_EQ(untemplated->getExtTag(), 0);
  // An engine operation that stands for a host operation is a copy, which is not made here.
  QivFbmOperation* known = engineObject(fbmSetup->getOperations(), "DRILLING");
  EXPECT_EQ(exchanger->exportOperation(known), nullptr);
  MACH__checking_level = savedLevel;
  EXPECT_EQ(count(cam.part, OPR::ThisClassId), operations) << "the setup as it was";
  EXPECT_EQ(
      exchanger->exportGeometryGroup(engineObject(fbmSetup->getGeometryGroups(), "WORKPIECE")),
      nullptr)
      << "only feature groups are made";
}

TEST_F(ObjectExport, FeatureGroupsOnlyWithFlags32AndWhatTheEngineDroppedIsLoggedForDeletion)
{
  importAll();
  // The engine drops the workpiece: it no longer carries that group's tag.
  QivFbmGeometryGroup* workpiece = engineObject(fbmSetup->getGeometryGroups(), "WORKPIECE");
  workpiece->setExtTag(0);
  // A group of the host that came after the import is none the engine dropped.
  NCGRP* later = cam.Group("MCS_MAIN");
  auto*  added = dynamic_cast<NCGRP*>(PARAM_create(MILL_geom::ThisClassId, UString("LATER")));
  ASSERT_NE(added, nullptr);
  ASSERT_TRUE(later->insert(nullptr, added));

  auto* group = make<QivFbmFeatureGroup>(QivFbmObjectModel::FeatureGroupTypeName);
  group->setName("HOLES");
  group->setParent(engineObject(fbmSetup->getGeometryGroups(), "MCS_MAIN"), "");
  const tag_t                feature  = record();
  QivObjList<QivFbmFeature*> features = imported({feature});
  group->appendFeatures(features);
  auto* drilling = make<QivFbmOperation>("hole_making.DRILLING");
  drilling->setName("HOLE_DRILLING");
  drilling->setTool(libTool("DRILL_10", "DR_HSS_05.0"));
  drilling->getInputFeatures().append(features.getFirst());
  group->appendOperation(drilling);
  // The engine copy also lost an operation; flags 32 do not touch operations.
  QivFbmOperation* spot = engineObject(fbmSetup->getOperations(), "SPOT_DRILLING");
  spot->setExtTag(0);

  const std::size_t operations = count(cam.part, OPR::ThisClassId);
  exchanger->exportSetup(fbmSetup, cam.setup, 32);
  EXPECT_EQ(exchanger->getCurrentSetup(), nullptr) << "no current setup after the export";
  ASSERT_NE(group->getExtTag(), 0);
  auto* host = dynamic_cast<Cam::FeatureGeometry*>(
      TAG_ask_pointer_of_tag(static_cast<tag_t>(group->getExtTag())));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->GetUserObjectName().str(), "HOLES");
  EXPECT_EQ(host->ask_parent(), later);
  std::vector<tag_t> hostFeatures, hostOperations;
  host->GetFeatures(hostFeatures);
  EXPECT_EQ(hostFeatures, std::vector<tag_t>{feature});
  ASSERT_NE(drilling->getExtTag(), 0);
  EXPECT_EQ(nameOf(operationNamed(cam.part, "HOLE_DRILLING")), "HOLE_DRILLING");
  EXPECT_EQ(count(cam.part, OPR::ThisClassId), operations + 1);

  EXPECT_TRUE(UPDATE_is_object_logged_to_delete(cam.Find("WORKPIECE")));
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(later));
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(added)) << "not among what the import carried";
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(host)) << "made by this call";
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(cam.Operation("SPOT_DRILLING")));

  // The feature group's operation that the engine group no longer has goes at the next update.
  const QivObjList<QivFbmOperation*> dropped(group->getOperations());
  group->removeOperations(dropped);
  exchanger->exportSetup(fbmSetup, cam.setup, 32);
  EXPECT_TRUE(UPDATE_is_object_logged_to_delete(operationNamed(cam.part, "HOLE_DRILLING")));
}

TEST_F(ObjectExport, AllPartsWriteOperationsBackAndLogTheOneTheEngineLost)
{
  importAll();
  QivFbmOperation* spot = engineObject(fbmSetup->getOperations(), "SPOT_DRILLING");
  spot->setExtTag(0);
  spot->setName("SPOT_DRILLING_LOST");
  QivFbmOperation* drilling = engineObject(fbmSetup->getOperations(), "DRILLING");
  drilling->setToolQuery(QivUcString("[DB(Dia)] == [10]"));
  const std::size_t operations = count(cam.part, OPR::ThisClassId);

  exchanger->exportSetup(fbmSetup, cam.setup, 0);
  OPR* lost = cam.Operation("SPOT_DRILLING");
  EXPECT_TRUE(UPDATE_is_object_logged_to_delete(lost));
  EXPECT_NE(TAG_ask_pointer_of_tag(lost->Tag()), nullptr) << "there until the update";
  EXPECT_EQ(queryText(cam.Operation("DRILLING")), "[DB(Dia)] == [10]");
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(cam.Operation("DRILLING")));
  // The engine operation without host operation became a new one, which is not logged.
  OPR* made = operationNamed(cam.part, "SPOT_DRILLING_LOST");
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(made));
  EXPECT_EQ(count(cam.part, OPR::ThisClassId), operations + 1);
  // FACE_MILLING names no class of this knowledge: the import could not carry it, so it is no
  // operation the engine dropped.
  EXPECT_FALSE(UPDATE_is_object_logged_to_delete(cam.Operation("FACE_MILLING")));
  UPDATE_do_update();
  EXPECT_EQ(operationNamed(cam.part, "SPOT_DRILLING"), nullptr);
  EXPECT_NE(operationNamed(cam.part, "FACE_MILLING"), nullptr);
}

TEST_F(ObjectExport, AMachineToolOfTheHostIsThatToolAndNewOnesAreMounted)
{
  importAll();
  QivFbmTool* machine = engineObject(fbmSetup->getTools(), "DRILL_10");
  ASSERT_FALSE(machine->isLibTool());
  const std::size_t tools = count(cam.part, CUTTER::ThisClassId);
  EXPECT_EQ(exchanger->exportTool(machine), cam.Tool("DRILL_10"));
  EXPECT_EQ(exchanger->exportTool(machine), cam.Tool("DRILL_10"));
  EXPECT_EQ(count(cam.part, CUTTER::ThisClassId), tools) << "no copy per operation";
  // Without a current engine setup a library tool is always retrieved.
  exchanger->setCurrentSetup(nullptr);
  CUTTER* retrieved = exchanger->exportTool(libTool("DRILL_10", "DR_HSS_05.0"));
  ASSERT_NE(retrieved, nullptr);
  EXPECT_NE(retrieved, cam.Tool("DRILL_10"));
  EXPECT_EQ(count(cam.part, CUTTER::ThisClassId), tools + 1);
  EXPECT_EQ(exchanger->exportSetup(fbmSetup, 0), nullptr);
}

TEST_F(ObjectExport, GroupsMoveUnderTheHostGroupOfTheirEngineParent)
{
  importAll();
  QivFbmMethodGroup* mill = engineObject(fbmSetup->getMethodGroups(), "MILL_METHOD");
  mill->setParent(engineObject(fbmSetup->getMethodGroups(), "DRILL_METHOD"), "");
  exchanger->exportMethodGroup(mill, cam.Find("MILL_METHOD"));
  EXPECT_EQ(cam.Find("MILL_METHOD")->ask_parent(), cam.Find("DRILL_METHOD"));
  // An engine parent that stands for no host group moves nothing.
  QivFbmProgramGroup* second = engineObject(fbmSetup->getProgramGroups(), "PROGRAM_2");
  auto*               loose  = make<QivFbmProgramGroup>(QivFbmObjectModel::ProgramGroupTypeName);
  second->setParent(loose, "");
  const PARAM* before = cam.Find("PROGRAM_2")->ask_parent();
  exchanger->exportProgramGroup(second, cam.Find("PROGRAM_2"));
  EXPECT_EQ(cam.Find("PROGRAM_2")->ask_parent(), before);
}
} // namespace
