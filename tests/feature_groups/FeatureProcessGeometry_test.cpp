// The feature process group and groups copied from a template group, driven as the host drives
// them: the host instantiates a template (init_template_data), the feature manager's selection is
// what the process is made for, and process generation is a recording double that writes its own
// listing lines (the real generation needs the rule engine and the session's knowledge).
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_module.h"
#include "feature_groups/fbm_geom_process.h"
#include "feature_groups/fbm_geom_template.h"
#include "feature_groups/mfm.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Kbe.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Preferences.h"
#include "cam/RuleLanguage.h"
#include "cam/ToolQuery.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "om/ObjectStore.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "sys/ListingWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

using namespace Vorn;

namespace
{
// What the generation was given, for the checks; one run at a time.
struct Recorded
{
  int                 made = 0;
  std::vector<tag_t>  features;
  PARAM*              parent = nullptr;
  std::map<int, bool> options;
  bool                notifyDuringRun = true;
  bool                fail            = false;
  bool                raise           = false;
};
Recorded g_recorded;

class RecordingGeneration : public Cam::IFeatureProcessGeneration,
                            public Cam::IFeatureProcessFactory
{
public:
  RecordingGeneration(Cam::FeatureProcessGeneration::LineCallback out,
                      Cam::FeatureProcessGeneration::LineCallback add)
      : m_out(out), m_add(add)
  {
  }
  bool DoGenerateProcess(Cam::FeatureGeometry*, Cam::FeatureGeometry*, const std::vector<tag_t>&,
                         std::vector<tag_t>&) override
  {
    return false;
  }
  bool SetOption(int option, bool value) override
  {
    g_recorded.options[option] = value;
    return option == 0 || option == 1;
  }
  int Generate(const std::vector<tag_t>& features, std::vector<tag_t>& operations) override
  {
    g_recorded.features        = features;
    g_recorded.notifyDuringRun = FBM_geom_ask_notify_on_update();
    m_out("generation: features handed over");
    m_add("generation: one operation per feature");
    if (g_recorded.raise)
      throw std::runtime_error("rule engine stopped");
    for (const tag_t feature : features)
      operations.push_back(feature);
    return g_recorded.fail ? 2 : 0;
  }
  bool SetRuleLibraries(const std::vector<UString>&) override { return true; }
  void SetFeatureGroupParent(PARAM* parent) override { g_recorded.parent = parent; }
  const IQivRecRuleLibrary* InitializeRuleEngine(const std::vector<unsigned>&) override
  {
    return nullptr;
  }
  void SetMode(int) override {}

private:
  Cam::FeatureProcessGeneration::LineCallback m_out;
  Cam::FeatureProcessGeneration::LineCallback m_add;
};

Cam::IFeatureProcessGeneration* makeRecording(const PARAM*,
                                              Cam::FeatureProcessGeneration::LineCallback out,
                                              Cam::FeatureProcessGeneration::LineCallback add)
{
  ++g_recorded.made;
  return new RecordingGeneration(out, add);
}

std::string contents(const std::string& path)
{
  std::ifstream      in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FeatureProcessGroupTemplates : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    if (!CAM_session_ask_current())
      CAM_session_start();
    g_recorded = Recorded{};
    FBM_geom_set_generation_maker(&makeRecording);
    m_workpiece = dynamic_cast<NCGRP*>(PARAM_create(MILL_geom::ThisClassId, UString("WORKPIECE")));
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    FBM_geom_set_generation_maker(nullptr);
    MFM_clean_selected_fea_list();
    CP_set_listing_preferences(1, 0);
    BASE_LISTWIN_open_device();
    NcfeatTest::Session::TearDown();
  }

  NCFEAT_mfgftr* hole(const char* name, double diameter)
  {
    NCFEAT_mfgftr* f = NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
    f->SetName(UString(name));
    f->AddAttributeDoubleValue(UString("DIAMETER_1"), false, diameter);
    return f;
  }
  // A feature process group under the workpiece, made from the template as the host makes it.
  FeatureProcessGeometry* instantiate(const PARAM* tmpl)
  {
    auto* group = FeatureProcessGeometry::Create(m_part);
    group->SetName(UString("FEATURE_PROCESS_1"));
    EXPECT_TRUE(m_workpiece->insert(nullptr, group));
    group->init_from_template("hole_making", "FEATURE_PROCESS", tmpl);
    group->init_template_data(tmpl);
    return group;
  }
  // The listing file the run named, from the window's lines or the generator's record.
  static std::string listingFile()
  {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
      if (entry.path().filename().string().rfind("fbm_process_", 0) == 0)
        return entry.path().string();
    return std::string();
  }

  NCGRP* m_workpiece = nullptr;
};

// Three selected features go to the generation in selection order with the group's parent; the
// run writes the template type line and the generator's lines into a new private listing file,
// with the update notification off only while it runs, and the listing device is back on the
// window with no file afterwards.
TEST_F(FeatureProcessGroupTemplates, HandsTheSelectionToProcessGenerationWithAListingFile)
{
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (entry.path().filename().string().rfind("fbm_process_", 0) == 0)
      std::filesystem::remove(entry.path());
  NCFEAT_mfgftr* a           = hole("A", 6.0);
  NCFEAT_mfgftr* b           = hole("B", 6.0);
  NCFEAT_mfgftr* c           = hole("C", 8.0);
  const tag_t    selection[] = {c->Tag(), a->Tag(), b->Tag()};
  MFM_set_selected_fea_list(selection, 3);
  auto* tmpl = FeatureProcessGeometry::Create(m_part);
  ASSERT_TRUE(tmpl->set_string_value(105, UString("hole_making")));

  FeatureProcessGeometry* group = instantiate(tmpl);

  EXPECT_EQ(g_recorded.made, 1);
  EXPECT_EQ(g_recorded.features, std::vector<tag_t>(selection, selection + 3));
  EXPECT_EQ(g_recorded.parent, m_workpiece);
  EXPECT_FALSE(g_recorded.notifyDuringRun);
  EXPECT_TRUE(FBM_geom_ask_notify_on_update());
  EXPECT_EQ(LISTWIN_ask_device(), 0);
  const std::string file = listingFile();
  ASSERT_FALSE(file.empty()) << "the run leaves its listing file for the user";
  struct stat info
  {
  };
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the user reads the listing file";
  const std::string text = contents(file);
  EXPECT_NE(text.find("\nTemplate Type and Subtype: hole_making, FEATURE_PROCESS\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("generation: features handed over\n"), std::string::npos) << text;
  EXPECT_NE(text.find("generation: one operation per feature\n"), std::string::npos) << text;
  // The window was open, so it shows the run as well.
  EXPECT_NE(System::ListingWindow::Text().find("generation: one operation per feature"),
            std::string::npos);
  EXPECT_EQ(group->GetProcessStatus(), FBM_geom::kNotSuspected);
  std::filesystem::remove(file);
}

// The customer default for processing a feature group's features sets both generator options:
// false for 1, true for anything else. With the window closed and the information window off,
// the lines go to the file alone.
TEST_F(FeatureProcessGroupTemplates, CustomerDefaultsChooseOptionsAndDevice)
{
  const struct
  {
    int  groupProcess;
    bool options;
  } cases[]  = {{0, true}, {1, false}, {2, true}};
  auto* tmpl = FeatureProcessGeometry::Create(m_part);
  for (const auto& row : cases)
  {
    SCOPED_TRACE(row.groupProcess);
    g_recorded = Recorded{};
    CP_set_listing_preferences(1, row.groupProcess);
    instantiate(tmpl);
    EXPECT_EQ(g_recorded.options, (std::map<int, bool>{{0, row.options}, {1, row.options}}));
  }
  CP_set_listing_preferences(0, 0);
  BASE_LISTWIN_close_device();
  System::ListingWindow::Clear();
  instantiate(tmpl);
  EXPECT_EQ(System::ListingWindow::Text(), "") << "device 1 writes the file alone";
  EXPECT_EQ(LISTWIN_ask_device(), 0);
}

// A generator that throws passes its error on; the update notification and the listing device are
// back as they were.
TEST_F(FeatureProcessGroupTemplates, AGenerationThatThrowsRestoresTheSwitchAndDevice)
{
  g_recorded.raise = true;
  auto* tmpl       = FeatureProcessGeometry::Create(m_part);
  EXPECT_THROW(instantiate(tmpl), std::runtime_error);
  EXPECT_TRUE(FBM_geom_ask_notify_on_update());
  EXPECT_EQ(LISTWIN_ask_device(), 0);
}

// A template that is no feature process group makes nothing: no generator, no listing file.
TEST_F(FeatureProcessGroupTemplates, OnlyAFeatureProcessTemplateStartsGeneration)
{
  auto* tmpl = FBM_geom::Create(m_part);
  instantiate(tmpl);
  EXPECT_EQ(g_recorded.made, 0);
}

// The process from a template takes only the features that pass the template's criteria, prints
// why each other one was left out, and gives back the features of a group whose process was not
// made (here: the template is an ordinary group, which starts no generation).
TEST_F(FeatureProcessGroupTemplates, ProcessFromTemplateFiltersAndReportsRejectedFeatures)
{
  NCFEAT_mfgftr* ten   = hole("TEN", 10.0);
  NCFEAT_mfgftr* eight = hole("EIGHT", 8.0);
  auto*          tmpl  = FBM_geom::Create(m_part);
  FBM_geom_data* data  = FBM_geom_ask_fbm_geom_data(tmpl);
  ASSERT_TRUE(data->InsertFeature(ten));
  data->SetClassificationAttributes(ten->Tag(), {UString("DIAMETER_1")});
  ASSERT_EQ(data->GetAttributeCount(), 1);
  data->SetName(UString("STEP1HOLE"));

  // The group has the template's criteria, as a copy of the template has them.
  auto* group = FeatureProcessGeometry::Create(m_part);
  FBM_geom_ask_fbm_geom_data(group)->SetClassificationAttributes(ten->Tag(),
                                                                 {UString("DIAMETER_1")});
  std::vector<OM::Object*> created;
  std::vector<tag_t>       rejected;
  // The first feature a group takes gives it its type and criterion values; the 8 then fails them.
  EXPECT_FALSE(group->CreateProcessFromTemplate(tmpl, m_workpiece, {ten->Tag(), eight->Tag()},
                                                created, rejected));
  EXPECT_NE(System::ListingWindow::Text().find(
                "filtered out: feature type does not match classification criteria"),
            std::string::npos)
      << System::ListingWindow::Text();
  EXPECT_EQ(rejected, std::vector<tag_t>{ten->Tag()}) << System::ListingWindow::Text();
  EXPECT_EQ(group->GetFeatureStatus(ten), FBM_geom::kNotSuspected) << "inserted";
  EXPECT_EQ(group->GetFeatureStatus(eight), FBM_geom::kNoStatus) << "never a member";
  EXPECT_EQ(group->GetFeatureStatus(nullptr), FBM_geom::kNoStatus);
  EXPECT_EQ(group->GetProcessStatus(), FBM_geom::kSuspected) << "features changed since";
  EXPECT_EQ(group->ask_parent(), m_workpiece);

  System::ListingWindow::Clear();
  auto* empty = FeatureProcessGeometry::Create(m_part);
  EXPECT_FALSE(empty->CreateProcessFromTemplate(tmpl, m_workpiece, {}, created, rejected));
  EXPECT_EQ(System::ListingWindow::Text(),
            "All features have been filtered out, no feature process created\n");
}

// Alternate groups: without any the copied operations stay and are listed; a bare "GROUP_ONLY"
// rule never holds, so with no rule holding every operation of the group is deleted.
TEST_F(FeatureProcessGroupTemplates, AlternateGroupsKeepOrDeleteTheCopiedOperations)
{
  auto* tmpl  = FBM_geom::Create(m_part);
  auto* group = FBM_geom::Create(m_part);
  group->SetName(UString("HOLES"));
  ASSERT_TRUE(m_workpiece->insert(nullptr, group));
  auto* spot =
      dynamic_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("SPOT_DRILLING")));
  auto* drill =
      dynamic_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("DRILLING")));
  ASSERT_TRUE(group->append(nullptr, spot));
  ASSERT_TRUE(group->append(spot, drill));

  FBM_geom_apply_alternate_group(group, tmpl, true, true);
  const std::string text = System::ListingWindow::Text();
  EXPECT_NE(text.find("\n\tCreating Group: HOLES\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\tTotal Number of Features : 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\t\tCreating Operation: SPOT_DRILLING\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\t\tCreating Operation: DRILLING\n"), std::string::npos) << text;
  EXPECT_EQ(group->ask_opr_count(), 2);

  const UString rule("GROUP_ONLY");
  FBM_geom_ask_fbm_geom_data(tmpl)->set_ago_names(std::vector<const char*>{"ANY"}.data(), 1);
  FBM_geom_ask_fbm_geom_data(tmpl)->set_ago_queries(&rule, 1);
  FBM_geom_apply_alternate_group(group, tmpl, false, true);
  EXPECT_EQ(group->ask_opr_count(), 0);
}

// Criteria of a template apply as they are to a group of its own feature type; to a group of
// another type only through the customer's matching exit, which is not defined here.
TEST_F(FeatureProcessGroupTemplates, MatchingCriteriaOfAnotherFeatureType)
{
  NCFEAT_mfgftr* ten  = hole("TEN", 10.0);
  auto*          tmpl = FBM_geom::Create(m_part);
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(tmpl);
  ASSERT_TRUE(data->InsertFeature(ten));
  data->SetClassificationAttributes(ten->Tag(), {UString("DIAMETER_1")});
  data->SetName(UString("STEP1HOLE"));
  auto* same  = FBM_geom::Create(m_part);
  auto* other = FBM_geom::Create(m_part);
  FBM_geom_ask_fbm_geom_data(same)->SetName(UString("STEP1HOLE"));
  FBM_geom_ask_fbm_geom_data(other)->SetName(UString("SIMPLE_HOLE"));
  std::vector<Cam::IAttribute*> out;
  FBM_geom_ask_matching_criteria(same, tmpl, out);
  EXPECT_EQ(out.size(), 1u);
  FBM_geom_ask_matching_criteria(other, tmpl, out);
  EXPECT_TRUE(out.empty());
}
// A template group in a template part of its own: criterion DIAMETER_1 from its representative
// hole, spot drilling in both alternate groups, a small and a large drill in one each. The rules
// are the customer's procedures: the first alternate group holds for a group of two features.
class GroupTemplateInitialisation : public FeatureProcessGroupTemplates
{
protected:
  void SetUp() override
  {
    FeatureProcessGroupTemplates::SetUp();
    functions(R"(proc two_holes {self} { return [expr {[llength [fbm_group_features $self]] == 2}] }
proc one_hole {self} { return [expr {[llength [fbm_group_features $self]] == 1}] }
proc kt_fbm_askMatchingAttribute {self from name to} { fbm_log "asked $name"; return $name }
proc evil {args} { fbm_log "injected" }
proc kt_fbm_postProcess {self} { fbm_log "post process of [fbm_name $self]" }
proc kt_fbm_postCreate {self} { fbm_log "post create of [fbm_name $self]" }
)");

    const tag_t templatePart = PART_create_part("hole_templates", PART_millimetres);
    Part::Context::SetWorkPart(m_part);
    m_template = FBM_geom::Create(templatePart);
    m_template->SetName(UString("HOLE_GROUP"));
    FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(m_template);
    NCFEAT_mfgftr* rep =
        NCFEAT_mfgftrFactory::object(templatePart, UString("STEP1HOLE"), {}, NULL_TAG, 1);
    rep->AddAttributeDoubleValue(UString("DIAMETER_1"), false, 1.0);
    ASSERT_TRUE(data->InsertFeature(rep));
    data->SetClassificationAttributes(rep->Tag(), {UString("DIAMETER_1")});
    data->SetName(UString("STEP1HOLE"));
    const char*   names[]   = {"SMALL_HOLES", "LARGE_HOLES"};
    const UString queries[] = {UString("GROUP_ONLYtwo_holes(self:);"),
                               UString("GROUP_ONLYone_hole(self:);")};
    data->set_ago_names(names, 2);
    data->set_ago_queries(queries, 2);
    OPR* spot  = operation("SPOT_DRILLING", {0, 1});
    OPR* small = operation("DRILLING_SMALL", {0});
    OPR* large = operation("DRILLING_LARGE", {1});
    (void)spot, (void)small, (void)large;
  }
  void TearDown() override
  {
    KBL_reset_session();
    ::unsetenv(KBE_function_file_setting);
    FeatureProcessGroupTemplates::TearDown();
  }
  // The customer's function file, owned by the user and read by nobody else.
  void functions(const std::string& text)
  {
    const std::string path = ::testing::TempDir() + "template_functions.tcl";
    std::filesystem::remove(path);
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    ::setenv(KBE_function_file_setting, path.c_str(), 1);
    bool problem = true;
    KBL_init_part(m_part, &problem);
    ASSERT_FALSE(problem);
  }
  OPR* operation(const char* name, std::vector<int> agos)
  {
    auto*  o = dynamic_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString(name)));
    PARAM* last =
        m_template->ask_member_list().empty() ? nullptr : m_template->ask_member_list().back();
    EXPECT_TRUE(m_template->append(last, o));
    o->set_propagate_with_template(true);
    for (const int i : agos)
    {
      o->SetAlternateGroupMember(i, true);
      o->SetAlternateGroupPosition(i, static_cast<int>(i));
    }
    return o;
  }
  // The group the host makes from the template under the workpiece, with the selection given.
  FBM_geom* instantiateGroup(const std::vector<tag_t>& selection)
  {
    MFM_clean_selected_fea_list();
    MFM_set_selected_fea_list(selection.data(), static_cast<int>(selection.size()));
    auto* group = dynamic_cast<FBM_geom*>(m_template->create_dup("HOLE_GROUP"));
    EXPECT_NE(group, nullptr);
    // As the host makes an object from a template: the copy, then the template's members that
    // propagate with it.
    group->init_from_template("", "", m_template);
    group->set_eid_value(5200, NULL_TAG);
    EXPECT_TRUE(m_workpiece->insert(nullptr, group));
    group->init_template_data(m_template);
    return group;
  }
  static std::vector<std::string> operationNames(const PARAM* group)
  {
    std::vector<std::string> names;
    if (const auto* g = dynamic_cast<const NCGRP*>(group))
      for (OPR* o = g->ask_next_opr(nullptr); o; o = g->ask_next_opr(o))
        names.push_back(o->GetUserObjectName().str());
    return names;
  }

  FBM_geom* m_template = nullptr;
};

// Holes of 6, 6 and 8: two classes, the group keeps the pair and the first alternate group's
// operations, a new group named from the template's name takes the 8 and the second alternate
// group's; every step is in the listing.
TEST_F(GroupTemplateInitialisation, OneGroupPerClassEachWithTheOperationsOfItsAlternateGroup)
{
  NCFEAT_mfgftr* a     = hole("A", 6.0);
  NCFEAT_mfgftr* b     = hole("B", 6.0);
  NCFEAT_mfgftr* c     = hole("C", 8.0);
  FBM_geom*      group = instantiateGroup({a->Tag(), b->Tag(), c->Tag()});

  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 2);
  EXPECT_EQ(operationNames(group), (std::vector<std::string>{"SPOT_DRILLING", "DRILLING_SMALL"}));
  FBM_geom* second = nullptr;
  int       groups = 0;
  for (PARAM* member : m_workpiece->ask_member_list())
    if (auto* g = dynamic_cast<FBM_geom*>(member); g && ++groups && g != group)
      second = g;
  ASSERT_EQ(groups, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetUserObjectName().str(), "HOLE_GROUP_1");
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(second), 1);
  EXPECT_EQ(operationNames(second), (std::vector<std::string>{"SPOT_DRILLING", "DRILLING_LARGE"}));
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(m_template), 1) << "the template keeps its own";

  const std::string text = System::ListingWindow::Text();
  for (const char* line :
       {"\nFeature Type : STEP1HOLE\n", "\tTotal Number of Features : 3\n",
        "\tClassification Criteria\n\t\t DIAMETER_1\n",
        "\n\tNumber of Feature Groups after Classification : 2\n",
        "\n\tCreating Group: HOLE_GROUP\n\t\tTotal Number of Features : 2\n",
        "\t\tClassification Criteria Values\n\t\t\tDIAMETER_1 = 6.000000\n  \n",
        "\t\tAlternate Group of Operations: SMALL_HOLES\n",
        "\t\t\tRule : GROUP_ONLYtwo_holes(self:);\n\n",
        "\n\t\tCreating Operation: DRILLING_SMALL\n", "\n\tCreating Group: HOLE_GROUP_1\n",
        "\t\tAlternate Group of Operations: LARGE_HOLES\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
}

// No NC feature of the template's type: one group without features, its operations as copied;
// a template in the group's own part only reparents and copies parameters.
TEST_F(GroupTemplateInitialisation, NoFeatureOrTheSamePartGivesOneGroupAsCopied)
{
  FBM_geom* group = instantiateGroup({});
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 0);
  EXPECT_EQ(operationNames(group).size(), 3u);
  EXPECT_NE(System::ListingWindow::Text().find("\tTotal Number of Features : 0\n"),
            std::string::npos);
  EXPECT_EQ(m_workpiece->ask_member_list().size(), 1u);

  NCFEAT_mfgftr* a    = hole("A", 6.0);
  auto*          own  = FBM_geom::Create(m_part);
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(own);
  ASSERT_TRUE(data->InsertFeature(a));
  MFM_set_selected_fea_list(std::vector<tag_t>{a->Tag()}.data(), 1);
  auto* copy = FBM_geom::Create(m_part);
  ASSERT_TRUE(m_workpiece->insert(nullptr, copy));
  copy->init_template_data(own);
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(copy), 0) << "a same-part template only copies";
}

// The customer's matching exit gets the type and criterion names as values of the call: a name
// holding a quote stays one argument and runs nothing else, and a call too long to make whole is
// not made rather than cut. The exit answers the criterion name it was given.
TEST_F(GroupTemplateInitialisation, MatchingExitTakesTheNamesAsValues)
{
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(m_template);
  NCFEAT_mfgftr* rep  = hole("REP", 1.0);
  rep->AddAttributeDoubleValue(UString("DIA\"); evil(\""), false, 1.0);
  rep->AddAttributeDoubleValue(UString(std::string(420, 'L').c_str()), false, 1.0);
  ASSERT_TRUE(data->InsertFeature(rep));
  data->SetClassificationAttributes(rep->Tag(), {UString("DIAMETER_1"), UString("DIA\"); evil(\""),
                                                 UString(std::string(420, 'L').c_str())});
  ASSERT_EQ(data->GetAttributeCount(), 3);

  auto*          simple = FBM_geom::Create(m_part);
  FBM_geom_data* own    = FBM_geom_ask_fbm_geom_data(simple);
  own->SetAllowMultipleTypes(true);
  own->SetName(UString("SIMPLE_HOLE"));
  ASSERT_TRUE(own->InsertFeature(hole("S", 5.0)));
  System::ListingWindow::Clear();
  std::vector<Cam::IAttribute*> out;
  FBM_geom_ask_matching_criteria(simple, m_template, out);
  ASSERT_EQ(out.size(), 1u) << System::ListingWindow::Text();
  EXPECT_EQ(out.front()->GetName().str(), "DIAMETER_1");
  EXPECT_EQ(System::ListingWindow::Text(), "asked DIAMETER_1\nasked DIA\"); evil(\"\n")
      << "one call per criterion that fits, each name one argument";
}

// A process from an adopted feature process template: the post-create exit runs once, and the
// post-process exit once after the generation succeeded (not a second time on the way out).
TEST_F(GroupTemplateInitialisation, ProcessFromAnAdoptedTemplateRunsEachExitOnce)
{
  NCFEAT_mfgftr* ten  = hole("TEN", 10.0);
  auto*          tmpl = FeatureProcessGeometry::Create(m_part);
  tmpl->adopt_object_into_kbe();
  FBM_geom_ask_fbm_geom_data(tmpl)->SetName(UString("STEP1HOLE"));
  MFM_set_selected_fea_list(std::vector<tag_t>{ten->Tag()}.data(), 1);
  auto* group = FeatureProcessGeometry::Create(m_part);
  group->SetName(UString("PROCESS_GROUP"));
  std::vector<OM::Object*> created;
  std::vector<tag_t>       rejected;
  System::ListingWindow::Clear();
  EXPECT_TRUE(group->CreateProcessFromTemplate(tmpl, m_workpiece, {ten->Tag()}, created, rejected));
  EXPECT_EQ(created.size(), 1u) << "the operation the generation made";
  EXPECT_TRUE(rejected.empty());
  const std::string text = System::ListingWindow::Text();
  const auto        once = [&](const std::string& line)
  {
    const auto first = text.find(line);
    return first != std::string::npos && text.find(line, first + 1) == std::string::npos;
  };
  EXPECT_TRUE(once("post create of PROCESS_GROUP\n")) << text;
  EXPECT_TRUE(once("post process of PROCESS_GROUP\n")) << text;
}

// The template's access directions go to each group made from it as directions of the group's own
// part, on the group's representative feature; the further group keeps none that its features
// had for the first group.
TEST_F(GroupTemplateInitialisation, EachGroupTakesTheTemplatesAccessVectors)
{
  const tag_t templatePart = PART_ask_part_of_object(m_template->Tag());
  tag_t       up = DIRR_create_doubles(templatePart, 0, Math::Point3(0, 0, 0), Math::Vector3(0, 0, 1));
  m_template->set_access_vecs(FBM_geom_mfgftr, 1, &up);
  ASSERT_EQ(m_template->ask_num_of_access_vecs(FBM_geom_mfgftr), 1);

  NCFEAT_mfgftr* a     = hole("A", 6.0);
  NCFEAT_mfgftr* b     = hole("B", 6.0);
  NCFEAT_mfgftr* c     = hole("C", 8.0);
  FBM_geom*      group = instantiateGroup({a->Tag(), b->Tag(), c->Tag()});
  FBM_geom*      second = nullptr;
  for (PARAM* member : m_workpiece->ask_member_list())
    if (auto* g = dynamic_cast<FBM_geom*>(member); g && g != group)
      second = g;
  ASSERT_NE(second, nullptr);
  for (FBM_geom* g : {group, second})
  {
    ASSERT_EQ(g->ask_num_of_access_vecs(FBM_geom_mfgftr), 1) << g->GetUserObjectName().str();
    tag_t copy = NULL_TAG;
    g->ask_access_vecs(FBM_geom_mfgftr, &copy);
    EXPECT_NE(copy, up) << "a direction of the group's part, not the template's";
    EXPECT_EQ(PART_ask_part_of_object(copy), m_part);
    const Math::Vector3 direction = DIRR_ask_direction(copy);
    EXPECT_NEAR(direction.Z(), 1.0, 1e-12);
  }
  EXPECT_EQ(c->ask_num_map_tags(group, FBM_geom::kAccessVectorMapIndex), 0);
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 2) << "every hole reachable along Z stays";
}

// The operation listing of an adopted operation counts the tools its query selects and tables
// them: the column names, then one row per tool, cells of 23 characters, lines of cells wrapped
// before they pass 133; an operation the rule language did not adopt lists no tools.
TEST_F(FeatureProcessGroupTemplates, OperationListingTablesTheToolsOfItsQuery)
{
  CAM_session_ask_current()->LoadLibraries(std::string(MF_TEST_DATA_DIR) + "/../../data/cam");
  auto* drilling =
      dynamic_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("DRILLING")));
  drilling->set_string_value(5209, UString("STD_DRILL"));
  drilling->set_eid_value(5600, QRYFactory::query(UString("[DB(Dia)] == [10]"), drilling)->Tag());

  System::ListingWindow::Clear();
  FBM_geom_write_operation_listing(drilling);
  EXPECT_EQ(System::ListingWindow::Text().find("Tool"), std::string::npos)
      << "not adopted: " << System::ListingWindow::Text();

  drilling->adopt_object_into_kbe();
  System::ListingWindow::Clear();
  FBM_geom_write_operation_listing(drilling);
  const std::vector<std::string> lines = System::ListingWindow::Lines();
  const std::string              text  = System::ListingWindow::Text();
  EXPECT_NE(text.find("\t\t\tTool Class : STD_DRILL\n\t\t\tTool Query : [DB(Dia)] == [10]\n"
                      "\t\t\tTotal Number of Tools from Query : 2\n\t\t\t\tTools\t"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\t\t\t\t1\tDR_HSS_10.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\t\t\t\t2\tDR_CARB_10.0"), std::string::npos) << text;
  EXPECT_NE(text.find("DR_HSS_10.0            Jobber drill 10 mm HSS Metric"), std::string::npos)
      << "a short value padded to its cell: " << text;
  EXPECT_NE(text.find("Carbide drill 10 mm, 14Metric"), std::string::npos)
      << "a long one cut: " << text;
  int continuations = 0;
  for (const std::string& line : lines)
  {
    std::string cells;
    if (line.rfind("\t\t\t\tTools\t", 0) == 0)
      cells = line.substr(10);
    else if (line.rfind("\t\t\t\t\t", 0) == 0)
      cells = line.substr(5), ++continuations;
    else if (line.rfind("\t\t\t\t", 0) == 0)
      cells = line.substr(line.find('\t', 4) + 1);
    else
      continue;
    EXPECT_EQ(cells.size() % 23, 0u) << line;
    EXPECT_LE(cells.size(), 133u) << line;
  }
  EXPECT_GE(continuations, 3) << "the header and both rows wrap: " << text;
}

// A template naming further feature types makes its groups per type the selection holds, named
// by the host's default name from the type: the types are its texts 5226, or for a template the
// rule language adopted its rule-language list "feature_types".
TEST_F(GroupTemplateInitialisation, AMultipleTypeTemplateMakesTheGroupsOfTheSelectedTypes)
{
  const std::vector<UString> types = {UString("SIMPLE_HOLE"), UString("STEP1HOLE")};
  for (const bool adopted : {false, true})
  {
    SCOPED_TRACE(adopted ? "rule-language list" : "texts 5226");
    if (adopted)
    {
      m_template->set_string_vla(FBM_geom::kTemplateTypesIndex, 0, nullptr);
      m_template->adopt_object_into_kbe();
      Cam::Kbe::SetAttribute(m_template->Tag(), "feature_types",
                             Cam::Kbe::Value::StringList(types));
    }
    else
      m_template->set_string_vla(FBM_geom::kTemplateTypesIndex, 2, types.data());
    NCFEAT_mfgftr* a = hole("A", 6.0);
    NCFEAT_mfgftr* b = hole("B", 6.0);
    NCFEAT_mfgftr* c = hole("C", 8.0);
    System::ListingWindow::Clear();
    FBM_geom*         group = instantiateGroup({a->Tag(), b->Tag(), c->Tag()});
    const std::string text  = System::ListingWindow::Text();
    EXPECT_NE(text.find("\nFeature Type: STEP1HOLE\n\tNumber of Features : 3\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("\nFeature Type : "), std::string::npos) << "not the one-type path";
    EXPECT_EQ(text.find("SIMPLE_HOLE"), std::string::npos) << "no feature of it is selected";
    EXPECT_EQ(group->GetUserObjectName().str().rfind("STEP1HOLE", 0), 0u)
        << group->GetUserObjectName().str();
    EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 2);
    for (PARAM* member : m_workpiece->ask_member_list())
      if (auto* g = dynamic_cast<FBM_geom*>(member))
        m_workpiece->remove_from_member_list(g);
  }
}

// The older workflow's reclassification: a group of STEP1HOLE takes the work part's holes of its
// type that no group holds and classifies them by its criteria; a temporary classification of a
// list takes the features the group accepts and leaves the group with the features it had.
TEST_F(FeatureProcessGroupTemplates, ReclassifyTakesThePartsHolesAndAListIsClassifiedOnTheSide)
{
  // Holes named as their type, as the older workflow finds them.
  const auto typed = [&](double diameter)
  {
    NCFEAT_mfgftr* f = NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
    f->AddAttributeDoubleValue(UString("DIAMETER_1"), false, diameter);
    return f;
  };
  NCFEAT_mfgftr* own   = typed(6.0);
  auto*          group = FBM_geom::Create(m_part);
  ASSERT_TRUE(m_workpiece->insert(nullptr, group));
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(group);
  ASSERT_TRUE(data->InsertFeature(own));
  data->SetClassificationAttributes(own->Tag(), {UString("DIAMETER_1")});
  data->SetName(UString("STEP1HOLE"));
  NCFEAT_mfgftr* a = typed(6.0);
  NCFEAT_mfgftr* b = typed(8.0);

  ASSERT_TRUE(group->can_accept_ncfeat(a)) << a->GetName().str();
  std::vector<std::vector<tag_t>> classes;
  ASSERT_TRUE(FBM_geom_classify_feature_list(group, {a->Tag(), b->Tag(), own->Tag()}, classes));
  ASSERT_EQ(classes.size(), 1u) << "the 8 does not pass the group's criteria";
  EXPECT_EQ(classes[0], (std::vector<tag_t>{own->Tag(), a->Tag()}));
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 1) << "the group keeps only its own";

  CMEM_pool_s*   pool       = CMEM_private_create_pool(4096, "reclassify");
  RING_header_s* supergroup = FBM_geom_create_a_supergroup(group, pool);
  FBM_geom_reclassify(group, supergroup);
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 3);
  int count = 0;
  for (RING_node_s* g = supergroup->first; g; g = g->next)
    ++count;
  EXPECT_EQ(count, 2) << "6 and 8";
  FBM_geom_delete_supergroup(group, supergroup);
  CMEM_private_delete_pool(pool);
}
} // namespace
