// Results made as copies of their templates: a machining feature cloned onto a second workpiece
// that sees another occurrence of the same component, an in-process feature made by giving the
// named feature to the named operation with the template's state, operations pasted with
// reference within the template's part and from a template part (groups the target has reused,
// the others cloned), and failures that leave the clipboard and the part context as they were.
#include "engine/Cam_FbmVqxObjectExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Clipboard.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/SmartCopyUtils.h"
#include "engine/EngineTestGroups.h"
#include "fbm/QivFbm.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/CopyContext.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Assert.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
int codeOf(const std::function<void()>& job)
{
  try
  {
    job();
  }
  catch (const Error::Exception& e)
  {
    return e.code();
  }
  return 0;
}

class VqxObjectExchanger : public ::testing::Test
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
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    vqx = std::make_unique<Cam::FbmVqxObjectExchanger>(engine.get());
    System::Assert::ClearReports();
  }
  void TearDown() override
  {
    vqx.reset();
    engine.reset();
    SETUP_set_current_setup(nullptr);
    Cam::FeatureProcessGeometryFactory::Reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
    System::Assert::ClearReports();
  }

  // The host's current setup, with an engine setup of it made current.
  QivFbmSetup* plan(SETUP* setup)
  {
    SETUP_set_current_setup(setup);
    return vqx->setCurrentZqSetup(setup);
  }
  QivFbmOperation* engineOperation(const std::string& name, const PARAM* tmpl)
  {
    auto* operation = dynamic_cast<QivFbmOperation*>(
        vqx->createObject(engine->getObjectModel()->getClass("hole_making.DRILLING")));
    EXPECT_NE(operation, nullptr);
    operation->setName(name);
    operation->setExtTag(tmpl ? static_cast<long>(tmpl->Tag()) : 0);
    operation->setSetup(vqx->getCurrentSetup());
    return operation;
  }
  static NCFEAT_mfgftr* record(tag_t part, const char* name, const std::vector<tag_t>& faces,
                               tag_t body)
  {
    NCFEAT_mfgftr* made = NCFEAT_mfgftrFactory::object(part, UString("STEP1HOLE"), faces, body, 1);
    EXPECT_NE(made, nullptr);
    if (made)
      made->SetUserObjectName(UString(name));
    return made;
  }
  static std::vector<std::string> names(const std::vector<PARAM*>& objects)
  {
    std::vector<std::string> out;
    for (const PARAM* object : objects)
      out.push_back(object->GetName().str());
    return out;
  }
  static std::string nameOf(const PARAM* object)
  {
    return object ? object->GetName().str() : std::string("<none>");
  }
  static std::size_t count(tag_t part, int classId)
  {
    return PART_cycle_objects(part, classId).size();
  }

  std::unique_ptr<Cam::FbmEngine>             engine;
  std::unique_ptr<Cam::FbmVqxObjectExchanger> vqx;
};

// Two workpieces of the assembly, each on one occurrence of the component.
struct TwoWorkpieces
{
  Vorn::Test::TwoOccurrences assembly;
  Vorn::Test::CamContext     cam;
  tag_t                      bodies[2] = {NULL_TAG, NULL_TAG};
  std::vector<tag_t>         faces;      // the component's faces
  std::vector<MILL_geom*>    workpieces; // WP_1 on the first occurrence, WP_2 on the second
};

TwoWorkpieces makeTwoWorkpieces()
{
  TwoWorkpieces made;
  made.assembly = Vorn::Test::MakeTwoOccurrences(false);
  made.faces    = ES_solid_ask_faces(made.assembly.body.body);
  Vorn::Test::CamSetupSpec spec;
  spec.groups = {{"MCS_MAIN", "NCGEOM_orient", "", {}},
                 {"WP_1", "MILL_geom", "MCS_MAIN", {}},
                 {"WP_2", "MILL_geom", "MCS_MAIN", {}},
                 {"WP_3", "MILL_geom", "MCS_MAIN", {}}};
  made.cam    = Vorn::Test::BuildCamContext(spec, made.assembly.assembly);
  for (int i = 0; i < 2; ++i)
  {
    made.bodies[i]  = OCC_find_occurrence(made.assembly.occurrences[i], made.assembly.body.body);
    auto* workpiece = dynamic_cast<MILL_geom*>(made.cam.Group(i == 0 ? "WP_1" : "WP_2"));
    EXPECT_TRUE(workpiece->set_tag_vla(3000, {made.bodies[i]}));
    made.workpieces.push_back(workpiece);
  }
  return made;
}

TEST_F(VqxObjectExchanger, AFeatureTemplateIsClonedOntoTheOtherWorkpieceOfTheSameComponent)
{
  TwoWorkpieces  two   = makeTwoWorkpieces();
  const tag_t    face  = two.faces.front();
  const tag_t    first = OCC_find_occurrence(two.assembly.occurrences[0], face);
  NCFEAT_mfgftr* tmpl  = record(two.cam.part, "TEMPLATE_HOLE", {first}, two.bodies[0]);
  plan(two.cam.setup);

  // The engine feature of the template, held by the second workpiece.
  QivFbmFeature* engineFeature = vqx->importFeature(tmpl);
  ASSERT_NE(engineFeature, nullptr);
  engineFeature->purge(); // the setup holds it
  ASSERT_EQ(engineFeature->getExtTag(), static_cast<long>(tmpl->Tag()));
  engineFeature->setName("HOLE_ON_WP_2");
  vqx->importGeometryGroup(two.workpieces[1])->appendFeature(engineFeature);

  Cam::IFeature* made  = vqx->exportFeature(engineFeature);
  auto*          clone = made ? dynamic_cast<NCFEAT*>(made->GetBaseOMObject()) : nullptr;
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, static_cast<NCFEAT*>(tmpl));
  EXPECT_EQ(clone->GetUserObjectName().str(), "HOLE_ON_WP_2");
  EXPECT_EQ(clone->GetPrototypeFeature(), nullptr) << "the clone is no instance of the template";
  std::vector<tag_t> geometry;
  clone->GetGeometry(geometry);
  EXPECT_EQ(geometry, std::vector<tag_t>{OCC_find_occurrence(two.assembly.occurrences[1], face)})
      << "the same face, seen through the second occurrence";
  EXPECT_EQ(clone->ask_feature_body_tag(), two.bodies[1]);
  EXPECT_EQ(count(two.cam.part, Cam::WithinPartLinked::ThisClassId), 0u)
      << "the copy context is deleted";
  std::vector<tag_t> kept;
  tmpl->GetGeometry(kept);
  EXPECT_EQ(kept, std::vector<tag_t>{first}) << "the template stays where it is";
}

// A record of a feature group, imported alone, comes into the engine with the geometry groups
// that hold it and, above them, their workpiece; nothing links them by hand. Its copy then finds
// its workpiece.
TEST_F(VqxObjectExchanger, AFeatureImportedAloneComesWithItsGroupsAndWorkpieces)
{
  TwoWorkpieces  two = makeTwoWorkpieces();
  NCFEAT_mfgftr* tmpl =
      record(two.cam.part, "GROUPED_HOLE",
             {OCC_find_occurrence(two.assembly.occurrences[0], two.faces[0])}, two.bodies[0]);
  auto* group = Cam::CylindricalGeometryFactory::Create(two.cam.part);
  group->SetUserObjectName(UString("HOLES"));
  ASSERT_TRUE(two.workpieces[0]->insert(nullptr, group));
  group->InsertFeature(tmpl);
  std::vector<tag_t> hostGroups;
  tmpl->GetGeometryGroups(hostGroups);
  ASSERT_EQ(hostGroups.size(), 1u);
  plan(two.cam.setup);

  QivObjList<QivFbmFeature*> imported;
  vqx->importFeatures({tmpl->Tag()}, imported);
  ASSERT_EQ(imported.size(), 1u);
  QivFbmFeature* engineFeature = imported.getFirst();
  std::vector<std::string> groups;
  for (const QivFbmGeometryGroup* g : engineFeature->getGeometryGroups())
    for (const QivFbmGroup* node = g; node != nullptr; node = node->getParent())
      groups.push_back(node->getName() +
                       (dynamic_cast<const QivFbmGeometryGroup*>(node) &&
                                static_cast<const QivFbmGeometryGroup*>(node)->getType() == "1"
                            ? " (workpiece)"
                            : ""));
  EXPECT_EQ(groups, (std::vector<std::string>{"HOLES", "WP_1 (workpiece)", "MCS_MAIN", "GEOMETRY"}));
  engineFeature->setName("GROUPED_COPY");
  EXPECT_NE(codeOf([&] { vqx->exportFeature(engineFeature); }), 3935117)
      << "the copy finds the workpiece the feature came with";
  for (QivFbmFeature* f : imported)
    f->purge();
}

TEST_F(VqxObjectExchanger, AFeatureCopyNeedsItsWorkpiecesByNameAndOneOnTheSameComponent)
{
  TwoWorkpieces  two = makeTwoWorkpieces();
  NCFEAT_mfgftr* tmpl =
      record(two.cam.part, "TEMPLATE_HOLE",
             {OCC_find_occurrence(two.assembly.occurrences[0], two.faces[0])}, two.bodies[0]);
  plan(two.cam.setup);
  QivFbmFeature* engineFeature = vqx->importFeature(tmpl);
  ASSERT_NE(engineFeature, nullptr);
  engineFeature->purge(); // the setup holds it
  engineFeature->setName("COPY");

  // Of two workpieces only one is in the setup by name.
  QivFbmGeometryGroup* second = vqx->importGeometryGroup(two.workpieces[1]);
  second->appendFeature(engineFeature);
  auto* missing = dynamic_cast<QivFbmGeometryGroup*>(
      vqx->createObject(engine->getObjectModel()->getGeometryGroupType()));
  ASSERT_NE(missing, nullptr);
  missing->setName("WP_GONE");
  missing->setType("1");
  missing->setSetup(vqx->getCurrentSetup());
  missing->appendFeature(engineFeature);
  EXPECT_EQ(codeOf([&] { vqx->exportFeature(engineFeature); }), 3935117);
  missing->removeFeature(engineFeature);
  second->removeFeature(engineFeature);

  // The template's own workpiece sees no other occurrence of the component, and a workpiece
  // without geometry none at all.
  for (MILL_geom* workpiece : {two.workpieces[0], dynamic_cast<MILL_geom*>(two.cam.Group("WP_3"))})
  {
    SCOPED_TRACE(nameOf(workpiece));
    QivFbmGeometryGroup* group = vqx->importGeometryGroup(workpiece);
    group->appendFeature(engineFeature);
    EXPECT_EQ(codeOf([&] { vqx->exportFeature(engineFeature); }), 3935118);
    group->removeFeature(engineFeature);
  }
  EXPECT_EQ(count(two.cam.part, Cam::WithinPartLinked::ThisClassId), 0u);
}

TEST_F(VqxObjectExchanger, AnInProcessTemplateGivesTheNamedFeatureToTheNamedOperation)
{
  Vorn::Test::CamSetupSpec spec;
  spec.groups     = {{"WORKPIECE", "MILL_geom", "", {}}};
  spec.operations = {
      {"TEMPLATE_OP", "Vorn::Cam::GenericFeatureOperation", "", "", "WORKPIECE", "", {}},
      {"NEW_OP", "Vorn::Cam::GenericFeatureOperation", "", "", "WORKPIECE", "", {}}};
  Vorn::Test::CamContext cam     = Vorn::Test::BuildCamContext(spec);
  NCFEAT_mfgftr*         source  = record(cam.part, "SOURCE_HOLE", {}, NULL_TAG);
  NCFEAT_mfgftr*         machine = record(cam.part, "HOLE_A", {}, NULL_TAG);
  auto* templateOp = dynamic_cast<Cam::FeatureOperation*>(cam.Operation("TEMPLATE_OP"));
  ASSERT_TRUE(templateOp->AddFeature(source->Tag()));
  auto* tmpl = dynamic_cast<Cam::IInProcessFeature*>(templateOp->GetInProcessFeatures().front());
  ASSERT_NE(tmpl, nullptr);
  tmpl->SetSenseStatus(Cam::IInProcessFeature::SENSE_REVERSED);
  tmpl->SetGeometryStatus(Cam::FTR_GEOMETRY_ALREADY_MACHINED);
  dynamic_cast<Cam::IFeature*>(tmpl)->Lock(true);

  plan(cam.setup);
  QivFbmFeature* engineMF = vqx->importFeature(machine);
  ASSERT_NE(engineMF, nullptr);
  engineMF->purge();
  auto* engineIPF = dynamic_cast<QivFbmFeature*>(vqx->createObject(engineMF->getClass()));
  ASSERT_NE(engineIPF, nullptr);
  engineIPF->setName("IPF");
  engineIPF->setExtTag(static_cast<long>(dynamic_cast<OM::Object*>(tmpl)->Tag()));
  engineIPF->setMachiningFeature(engineMF);
  engineIPF->setSetup(vqx->getCurrentSetup());
  QivFbmOperation* producer = engineOperation("NEW_OP", nullptr);
  producer->getOutputFeatures().append(engineIPF);

  Cam::IFeature* made      = vqx->exportFeature(engineIPF);
  auto*          inProcess = dynamic_cast<Cam::IInProcessFeature*>(made);
  ASSERT_NE(inProcess, nullptr);
  EXPECT_EQ(inProcess->GetOperation(), cam.Operation("NEW_OP"));
  EXPECT_EQ(inProcess->GetFeature(), static_cast<Cam::IMachiningFeature*>(machine));
  EXPECT_EQ(inProcess->GetSenseStatus(), Cam::IInProcessFeature::SENSE_REVERSED);
  EXPECT_EQ(inProcess->GetGeometryStatus(), tmpl->GetGeometryStatus());
  EXPECT_TRUE(made->IsLocked());
  EXPECT_EQ(cam.Operation("NEW_OP")->GetMachiningFeatures(), std::vector<tag_t>{machine->Tag()});

  // No operation, no feature of those names.
  producer->setName("NO_SUCH_OP");
  EXPECT_EQ(codeOf([&] { vqx->exportFeature(engineIPF); }), 3935119);
  producer->setName("NEW_OP");
  engineMF->setName("NO_SUCH_HOLE");
  EXPECT_EQ(codeOf([&] { vqx->exportFeature(engineIPF); }), 3935120);

  // Without an engine machining feature the template's own is the one given.
  engineIPF->setMachiningFeature(nullptr);
  auto* again = dynamic_cast<Cam::IInProcessFeature*>(vqx->exportFeature(engineIPF));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetFeature(), static_cast<Cam::IMachiningFeature*>(source));
  EXPECT_EQ(again->GetOperation(), cam.Operation("NEW_OP"));
}

TEST_F(VqxObjectExchanger, AnOperationClonedInItsOwnPartTakesItsFeatureGroupAndNoFeatures)
{
  Vorn::Test::CamSetupSpec spec;
  spec.groups                  = {{"WORKPIECE", "MILL_geom", "", {}}};
  Vorn::Test::CamContext cam   = Vorn::Test::BuildCamContext(spec);
  auto*                  group = EngineTest::ProcessGroup::Create(cam.part);
  group->SetUserObjectName(UString("HOLES"));
  ASSERT_TRUE(cam.Group("WORKPIECE")->insert(nullptr, group));
  auto* tmpl = dynamic_cast<Cam::FeatureOperation*>(
      PARAM_create(Cam::GenericFeatureOperation::ThisClassId, UString("TEMPLATE_DRILL")));
  ASSERT_TRUE(cam.setup->AddOperation(tmpl, nullptr, nullptr, group, nullptr));
  ASSERT_TRUE(tmpl->AddFeature(record(cam.part, "HOLE_A", {}, NULL_TAG)->Tag()));

  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    const int saved      = MACH__checking_level;
    MACH__checking_level = level;
    plan(cam.setup);
    QivFbmOperation* engineOp = engineOperation("DRILL", tmpl);
    OPR*             copy     = vqx->exportOperation(engineOp);
    MACH__checking_level      = saved;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, tmpl);
    auto* copiedGroup = dynamic_cast<Cam::FeatureGeometry*>(copy->ask_nth_parent(2));
    ASSERT_NE(copiedGroup, nullptr) << "the feature group is cloned with the operation";
    EXPECT_NE(copiedGroup, group);
    EXPECT_EQ(copiedGroup->ask_nth_parent(0), cam.Group("WORKPIECE"))
        << "pasted under the group's parent, at every checking level";
    EXPECT_TRUE(copy->GetMachiningFeatures().empty()) << "the copy keeps no features";
    EXPECT_TRUE(copy->GetInProcessFeatures().empty());
    EXPECT_EQ(tmpl->GetMachiningFeatures().size(), 1u) << "the template keeps its own";
    // Exporting into the copy writes nothing of the engine's.
    vqx->exportOperation(engineOp, copy);
    EXPECT_TRUE(copy->GetMachiningFeatures().empty());
  }
  EXPECT_TRUE(SETUP_ask_clipboard(cam.setup)->Objects().empty());
  EXPECT_TRUE(CAM_clipboard_ask_copy_buffer().empty());
}

// A template part of MCS_MAIN / WORKPIECE / GROUP_A with TEMPLATE_DRILL and HOLES (a feature
// group with one feature) with TEMPLATE_HOLES, and a work part that has the same groups, its
// HOLES without features.
class VqxAcrossParts : public VqxObjectExchanger
{
protected:
  void SetUp() override
  {
    VqxObjectExchanger::SetUp();
    Vorn::Test::CamSetupSpec spec;
    spec.groups = {{"MCS_MAIN", "NCGEOM_orient", "", {}},
                   {"WORKPIECE", "MILL_geom", "MCS_MAIN", {}},
                   {"GROUP_A", "NCGEOM", "WORKPIECE", {}}};
    templates = Vorn::Test::BuildCamContext(spec, PART_create_part("templates", PART_millimetres));
    work      = Vorn::Test::BuildCamContext(spec, PART_create_part("work", PART_millimetres));
    for (Vorn::Test::CamContext* cam : {&templates, &work})
    {
      Part::Context::SetWorkPart(cam->part);
      auto* holes = EngineTest::ProcessGroup::Create(cam->part);
      holes->SetUserObjectName(UString("HOLES"));
      ASSERT_TRUE(cam->Group("GROUP_A")->insert(nullptr, holes));
      cam->objects["HOLES"] = holes;
    }
    Part::Context::SetWorkPart(templates.part);
    auto* holes = dynamic_cast<Cam::FeatureGeometry*>(templates.Find("HOLES"));
    ASSERT_TRUE(holes->InsertFeature(record(templates.part, "HOLE_T", {}, NULL_TAG)));
    tmpl = PARAM_create(Cam::GenericFeatureOperation::ThisClassId, UString("TEMPLATE_DRILL"));
    ASSERT_TRUE(templates.setup->AddOperation(dynamic_cast<OPR*>(tmpl), nullptr, nullptr,
                                              templates.Group("GROUP_A"), nullptr));
    holesTemplate =
        PARAM_create(Cam::GenericFeatureOperation::ThisClassId, UString("TEMPLATE_HOLES"));
    ASSERT_TRUE(templates.setup->AddOperation(dynamic_cast<OPR*>(holesTemplate), nullptr, nullptr,
                                              dynamic_cast<NCGRP*>(holes), nullptr));
    Part::Context::SetWorkPart(work.part);
    plan(work.setup);
  }
  // The engine operation of the template, in the work part's group of that name.
  QivFbmOperation* engineOperationIn(const std::string& group)
  {
    QivFbmOperation* operation = engineOperation("DRILL", group == "HOLES" ? holesTemplate : tmpl);
    if (!group.empty())
      operation->setGeometryGroup(vqx->importGeometryGroup(work.Find(group)));
    return operation;
  }
  static std::vector<std::string> chainOf(const PARAM* object)
  {
    std::vector<std::string> out;
    for (const PARAM* node = object; node;
         node = node->ask_num_parents() == 1 ? node->ask_nth_parent(0) : node->ask_nth_parent(2))
      out.push_back(node->GetName().str());
    return out;
  }

  Vorn::Test::CamContext templates, work;
  PARAM*                 tmpl          = nullptr;
  PARAM*                 holesTemplate = nullptr;
};

TEST_F(VqxAcrossParts, GroupsOfTheSameNameAndClassAreReusedAndOthersCloned)
{
  // GROUP_A exists in the work part: the operation alone goes there.
  OPR* copy = vqx->exportOperation(engineOperationIn("GROUP_A"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PART_ask_part_of_object(copy->Tag()), work.part);
  EXPECT_EQ(chainOf(copy), (std::vector<std::string>{copy->GetName().str(), "GROUP_A", "WORKPIECE",
                                                     "MCS_MAIN", "GEOMETRY"}));
  EXPECT_TRUE(copy->GetMachiningFeatures().empty());

  // HOLES exists there too but holds other features: it is cloned with the operation, below the
  // reused GROUP_A.
  OPR* second = vqx->exportOperation(engineOperationIn("HOLES"));
  ASSERT_NE(second, nullptr);
  PARAM* cloned = second->ask_nth_parent(2);
  ASSERT_NE(dynamic_cast<Cam::FeatureGeometry*>(cloned), nullptr);
  EXPECT_NE(cloned, work.Find("HOLES"));
  EXPECT_EQ(PART_ask_part_of_object(cloned->Tag()), work.part);
  EXPECT_EQ(cloned->ask_nth_parent(0), work.Find("GROUP_A"));
  EXPECT_EQ(templates.Find("HOLES")->ask_member_list().size(), 1u) << "the template stays";

  // Without a geometry group the operation has nowhere to go.
  EXPECT_EQ(codeOf([&] { vqx->exportOperation(engineOperationIn("")); }), 3935122);
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), work.part);
}

TEST_F(VqxAcrossParts, APartGeometryOfAnotherPartIsRefusedAndAFailedPasteLeavesAllAsItWas)
{
  // The work part's workpiece holds its own body: a template without geometry is linked to it.
  const tag_t workBody =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(work.part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(workBody, work.part), "work body");
  ASSERT_TRUE(work.Group("WORKPIECE")->set_tag_vla(3000, {workBody}));
  ASSERT_NE(vqx->exportOperation(engineOperationIn("GROUP_A")), nullptr);

  // What the user cut stays on the clipboard, and the copy buffer as it was, whatever happens.
  PARAM*      cut    = work.Find("HOLES");
  const tag_t cutTag = cut->Tag();
  ASSERT_EQ(SETUP_cut(SETUP_geometry_view, 1, &cutTag), 0);
  const tag_t buffered = work.Find("MCS_MAIN")->Tag();
  CAM_clipboard_set_copy_buffer(&buffered, 1);
  const tag_t root = Part::Context::GetCoreRootPartTag();

  // The paste fails half-way (a copy the host cannot make) or is refused by the target with the
  // host's code.
  const std::size_t operations = count(work.part, OPR::ThisClassId);
  for (const bool refused : {false, true})
  {
    SCOPED_TRACE(refused);
    if (refused)
      NCGRP_add_acceptance_rows(
          {{"NCGEOM", "Vorn::Cam::GenericFeatureOperation", "No drilling in this group."}});
    else
      PARAM_fail_copies_for_testing(0, 1);
    EXPECT_EQ(codeOf([&] { vqx->exportOperation(engineOperationIn("GROUP_A")); }),
              CamHost::kErrorRefused);
    if (refused)
      NCGRP_add_acceptance_rows({{"NCGEOM", "Vorn::Cam::GenericFeatureOperation", nullptr}});
    EXPECT_EQ(count(work.part, OPR::ThisClassId), operations) << "nothing half-pasted";
    EXPECT_EQ(SETUP_ask_clipboard(work.setup)->Objects(), std::vector<tag_t>{cut->Tag()});
    EXPECT_EQ(CAM_clipboard_ask_copy_buffer(), std::vector<tag_t>{buffered});
    EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), work.part);
    EXPECT_EQ(Part::Context::GetCoreRootPartTag(), root);
  }
  PARAM_fail_copies_for_testing(0, 0);

  // A template workpiece on a body of its own part is on another part prototype.
  Part::Context::SetWorkPart(templates.part);
  const tag_t templateBody =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(templates.part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(templateBody, templates.part), "template body");
  ASSERT_TRUE(templates.Group("WORKPIECE")->set_tag_vla(3000, {templateBody}));
  Part::Context::SetWorkPart(work.part);
  EXPECT_EQ(codeOf([&] { vqx->exportOperation(engineOperationIn("GROUP_A")); }), 3935118);
  EXPECT_EQ(SETUP_ask_clipboard(work.setup)->Objects(), std::vector<tag_t>{cut->Tag()});
}
// Both parts see an occurrence of one component: the target's groups are tied to the template's
// for the paste, and the ties are removed afterwards while the link context stays with them.
TEST_F(VqxAcrossParts, ParentChainsOnOneComponentAreLinkedForThePasteAndUntiedAfterwards)
{
  const Vorn::Test::TwoOccurrences component = Vorn::Test::MakeTwoOccurrences(false);
  for (Vorn::Test::CamContext* cam : {&templates, &work})
  {
    const tag_t occurrence =
        OCC_create_part_occurrence(cam->part, component.component, OCC_transform_t{});
    ASSERT_TRUE(cam->Group("WORKPIECE")
                    ->set_tag_vla(3000, {OCC_find_occurrence(occurrence, component.body.body)}));
  }
  PARAM* targetGroup = work.Find("GROUP_A");
  OPR*   copy        = vqx->exportOperation(engineOperationIn("GROUP_A"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ask_nth_parent(2), targetGroup);

  auto* link = dynamic_cast<Cam::WithinPartLinked*>(targetGroup->GetCopyContext());
  ASSERT_NE(link, nullptr) << "the target group keeps the link made for the paste";
  EXPECT_EQ(link->GetSourceGroup(), templates.Find("GROUP_A")->Tag());
  EXPECT_EQ(link->GetSourceWorkpiece(), templates.Find("WORKPIECE")->Tag());
  EXPECT_EQ(link->GetTargetWorkpiece(), work.Find("WORKPIECE")->Tag());
  for (const PARAM* object : {targetGroup, templates.Find("GROUP_A"), static_cast<PARAM*>(copy)})
  {
    SCOPED_TRACE(nameOf(object));
    EXPECT_FALSE(Cam::SmartCopyUtils::IsRemoveRefAvailable(object)) << "the ties are removed";
    EXPECT_EQ(Cam::SmartCopyUtils::AskReferenceSource(object), NULL_TAG);
  }
}
} // namespace
