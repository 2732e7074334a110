// The feature manager as the host drives it: the setup's configuration through save and reload,
// the MCS filter through the update log, the customer's exits from a function file, the selection
// and the update information listing.
#include "feature_groups/mfm.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/RuleLanguage.h"
#include "cam/Setup.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/MFM_config.h"
#include "kernel/KernelBodies.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/Callback.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "support/HistoryFixtures2.h"
#include "support/ModelFixtures.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace Vorn;

namespace
{
class FeatureManager : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    Mfm::RegisterServices();
    CAM_session_start();
    m_setup = SETUP_create();
    System::Log::ClearAll();
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    KBL_reset_session();
    ::unsetenv(KBE_function_file_setting);
    CAM_session_end();
    NcfeatTest::Session::TearDown();
  }

  // A machine coordinate system with its frame at origin, X and Y as given (tool axis its Z).
  NCGRP* mcs(const char* name)
  {
    auto* group = static_cast<NCGRP*>(PARAM_create(NCGEOM_orient::ThisClassId, UString(name)));
    m_setup->ask_root(SETUP_geometry_view)->insert(nullptr, group);
    place(group, Math::Point3(0, 0, 0), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
    return group;
  }
  void place(NCGRP* group, Math::Point3 origin, Math::Vector3 x, Math::Vector3 y)
  {
    const tag_t xform = XFORM_create_doubles(m_part, 1, origin, x, y, 1.0);
    group->set_int_value(280, 0);
    group->set_eid_value(59, CSYSTEM_xform_create(m_part, 1, xform));
  }
  // The customer's function file.
  void functions(const std::string& text)
  {
    const std::string path = ::testing::TempDir() + "mfm_functions.tcl";
    std::filesystem::remove(path);
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    ::setenv(KBE_function_file_setting, path.c_str(), 1);
    bool problem = true;
    KBL_init_part(m_part, &problem);
    ASSERT_FALSE(problem) << System::Log::SystemLogText();
  }

  tag_t record()
  {
    return NcfeatTest::TestRecord::Create(m_part, {smartObject()}, NULL_TAG)->Tag();
  }

  SETUP* m_setup = nullptr;
};

// Two filters of two types with three criteria each, the filters in the part and the sorting
// columns come back from the part file as they were set.
TEST_F(FeatureManager, ConfigurationOfTheSetupSurvivesSaveAndReload)
{
  MFM_config* config = MFM_ask_mfn_configuration();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(MFM_ask_mfn_configuration(), config) << "made once, then found on the setup";
  for (const char* filterName : {"HOLES", "POCKETS"})
  {
    MFM_filter_setting* filter = MFM_filter_settingFactory::object(m_setup->Tag());
    filter->set_filter_name(filterName);
    for (const char* type : {"SIMPLE_HOLE", "STEP1HOLE"})
    {
      MFM_type_filter_setting* setting = MFM_type_filter_settingFactory::object(m_setup->Tag());
      setting->set_type_name(type);
      setting->set_checked_status(true);
      MFM_filter_criterion* criteria[3];
      for (int i = 0; i < 3; ++i)
      {
        criteria[i] = MFM_filter_criterionFactory::object(m_setup->Tag());
        criteria[i]->set_cri_name(("DIAMETER_" + std::to_string(i)).c_str());
        criteria[i]->set_value_type(Cam::IValue::VT_DOUBLE);
        criteria[i]->set_double_value(8.0 + i);
      }
      setting->set_criteria(3, criteria);
      filter->add_one_type_filter_setting(setting);
    }
    config->add_one_filter_setting(filter);
  }
  char* names[]      = {const_cast<char*>("Name"), const_cast<char*>("Type")};
  int   directions[] = {1, 0};
  config->set_sorting_columns(2, names, directions);
  config->set_sorting_columns(0, nullptr, nullptr);

  const std::string path = ::testing::TempDir() + "mfm_config.prt";
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  Part::Context::SetWorkPart(part);
  SETUP_set_current_setup(SETUP_ask_setup_in_part(part));
  MFM_config* again = MFM_ask_mfn_configuration();
  ASSERT_NE(again, nullptr);
  int                  filters = 0;
  MFM_filter_setting** list    = nullptr;
  again->ask_filter_settings(&filters, &list);
  ASSERT_EQ(filters, 2);
  char name[4];
  EXPECT_FALSE(list[1]->ask_filter_name(name, sizeof name)) << "cut to the buffer";
  EXPECT_STREQ(name, "POC");
  for (int f = 0; f < filters; ++f)
  {
    int                       types    = 0;
    MFM_type_filter_setting** settings = nullptr;
    list[f]->ask_type_filter_settings(&types, &settings);
    ASSERT_EQ(types, 2);
    int                    criteria = 0;
    MFM_filter_criterion** values   = nullptr;
    settings[1]->ask_criteria(&criteria, &values);
    ASSERT_EQ(criteria, 3);
    EXPECT_EQ(values[2]->ask_value_type(), Cam::IValue::VT_DOUBLE);
    EXPECT_DOUBLE_EQ(values[2]->ask_double_value(), 10.0);
    EXPECT_TRUE(settings[1]->ask_checked_status());
    SM_free(values);
    SM_free(settings);
  }
  SM_free(list);
  int    columns = 0;
  char** texts   = nullptr;
  int*   order   = nullptr;
  again->ask_sorting_columns(&columns, &texts, &order);
  ASSERT_EQ(columns, 2) << "a count of 0 keeps the columns";
  EXPECT_STREQ(texts[1], "Type");
  EXPECT_EQ(order[1], 0);
  again->free_names(columns, texts);
  SM_free(order);
  std::filesystem::remove(path);
}

int  g_removals = 0;
void countRemoval(int, void*, void*)
{
  ++g_removals;
}

// Moving the MCS along its Z keeps its tool axis and tells the navigator nothing; turning it
// tells the navigator to drop what it shows, and the filter follows the new axis.
TEST_F(FeatureManager, McsFilterTellsTheNavigatorOnlyWhenTheToolAxisTurns)
{
  NCGRP* group = mcs("MCS_MILL");
  ASSERT_TRUE(MFM_set_filter_mcs(group->Tag()));
  Math::Vector3 axis;
  ASSERT_TRUE(MFM_ask_filter_mcs_tool_axis(&axis));
  EXPECT_NEAR((axis - Math::Vector3(0, 0, 1)).Length(), 0.0, 1e-12);
  const int reason = CALLBACK_register_reason("UI_ONT_FBM_GEOM_REMOVE");
  void*     handle = CALLBACK_add_function(reason, &countRemoval, nullptr);
  g_removals       = 0;

  place(group, Math::Point3(0, 0, 25), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
  UPDATE_log_object_changed(group, 1);
  UPDATE_do_update();
  EXPECT_EQ(g_removals, 0);

  place(group, Math::Point3(0, 0, 25), Math::Vector3(1, 0, 0), Math::Vector3(0, 0, 1));
  UPDATE_log_object_changed(group, 1);
  UPDATE_do_update();
  EXPECT_EQ(g_removals, 1);
  ASSERT_TRUE(MFM_ask_filter_mcs_tool_axis(&axis));
  EXPECT_NEAR((axis - Math::Vector3(0, -1, 0)).Length(), 0.0, 1e-12);
  CALLBACK_remove_function(handle);

  group->set_int_value(280, 2);
  MFM_set_filter_mcs(group->Tag());
  axis = Math::Vector3(7, 7, 7);
  EXPECT_FALSE(MFM_ask_filter_mcs_tool_axis(&axis)) << "tool-axis type 2 gives no axis";
  EXPECT_EQ(axis.Length(), 0.0);
}

// The exits' results as the customer's rules give them: "FALSE" exactly is logged, other texts
// are plain results, a failing rule raises 3270062, and the customer's variant comes first.
TEST_F(FeatureManager, ExitsRunTheCustomersProceduresAndReportFalseAndFailures)
{
  functions(R"(
    proc give {self text} { return $text }
    proc broken {self} { error "no such feature" }
    proc spin {self} { while 1 { incr i } }
    proc deep {self} { deep $self }
    proc kt_fbm_createProcess {self} { fbm_log "base process on [fbm_name $self]"; return TRUE }
    proc kt_fbm_createProcessCustomFunction {self} {
      fbm_log "custom process on [llength [fbm_group_features $self]] features"; return TRUE }
  )");
  FeatureProcessGeometry* group = FeatureProcessGeometry::Create(m_part);
  const struct
  {
    const char* text;
    const char* result;
    bool        logged;
  } cases[] = {{"give(\"FALSE\");", "FALSE", true},
               {"give(\"FALSE \");", "FALSE ", false},
               {"give(\"false\");", "false", false},
               {"give(\"a \\\"quoted\\\" [exec ls]\");", "a \"quoted\" [exec ls]", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    System::Log::ClearAll();
    const char* result = MFM_execute_dq_exit(group, c.text);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, c.result);
    SM_free(const_cast<char*>(result));
    EXPECT_EQ(System::Log::SystemLogText().find("+++The DQ exit function give returned FALSE.") !=
                  std::string::npos,
              c.logged)
        << System::Log::SystemLogText();
  }
  // Rule errors, procedures the file does not define, texts of another shape, and procedures
  // that run past the interpreter's bounds all fail alike.
  for (const char* failing : {"broken(self:);", "undefined(self:);", "give(self:); exec ls",
                              "give([exec ls]);", "info(self:);", "spin(self:);", "deep(self:);"})
  {
    SCOPED_TRACE(failing);
    try
    {
      MFM_execute_dq_exit(group, failing);
      ADD_FAILURE() << "no error";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), kErrorDqExitFailed);
    }
  }
  EXPECT_TRUE(MFM_is_allowed_to_create_process());
  MFM_create_process(group);
  EXPECT_EQ(System::ListingWindow::Text().find("process"), std::string::npos)
      << "a group not adopted runs no exit";
  group->adopt_object_into_kbe();
  for (int i = 0; i < 2; ++i)
    group->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(OM_ask_object_of_tag(record())));
  MFM_create_process(group);
  EXPECT_EQ(System::ListingWindow::Text(), "custom process on 2 features\n");
}

// The post-create exit sees the new features and leaves the setup's own rule instance alone.
TEST_F(FeatureManager, PostCreateExitSeesTheNewFeaturesAndReleasesOnlyItsOwnAdoption)
{
  functions(R"(proc kt_fbm_postCreateFeatures {self} {
                 fbm_log "post-create [llength [fbm_features]]"; return TRUE })");
  std::vector<tag_t> features{record(), record()};
  MFM_apply_post_create(features);
  EXPECT_EQ(System::ListingWindow::Text(), "post-create 2\n");
  EXPECT_TRUE(CAM_session_ask_current()->AskRuleFeatures().empty());
  EXPECT_FALSE(m_setup->is_object_kbe_adopted()) << "adopted for the exit only";
  m_setup->adopt_object_into_kbe();
  MFM_apply_post_create(features);
  EXPECT_TRUE(m_setup->is_object_kbe_adopted()) << "the rules' own instance stays";

  // A function file others may write is refused: no exit runs from it.
  const char* path = std::getenv(KBE_function_file_setting);
  ASSERT_NE(path, nullptr);
  const std::string shared = std::string(path) + ".shared";
  std::filesystem::copy_file(path, shared);
  std::filesystem::permissions(shared, std::filesystem::perms::group_write,
                               std::filesystem::perm_options::add);
  ::setenv(KBE_function_file_setting, shared.c_str(), 1);
  System::ListingWindow::Clear();
  MFM_apply_post_create(features);
  EXPECT_EQ(System::ListingWindow::Text(), "");
  EXPECT_NE(System::Log::SystemLogText().find("others may write it"), std::string::npos)
      << System::Log::SystemLogText();
  std::filesystem::remove(shared);
}

// The selection keeps duplicates; the machined status of a group that is an operation is 2.
TEST_F(FeatureManager, SelectionKeepsDuplicatesAndMachinedStatusNeedsAFeatureGroup)
{
  const tag_t hole   = record();
  const tag_t tags[] = {hole, hole, m_setup->Tag()};
  MFM_set_selected_fea_list(tags, 3);
  tag_t* selected = nullptr;
  int    count    = 0;
  MFM_ask_selected_fea_list(&selected, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(selected[1], hole);
  SM_free(selected);
  EXPECT_TRUE(MFM_has_selected_fea_list());
  MFM_clean_selected_fea_list();
  EXPECT_FALSE(MFM_has_selected_fea_list());

  PARAM* operation = PARAM_create(OPR::ThisClassId, UString("DRILLING"));
  int    status    = 5;
  EXPECT_EQ(MFM_ask_machined_status(dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(hole)),
                                    operation->Tag(), status),
            2);
  EXPECT_EQ(status, -1);
}

std::vector<std::string> linesOf(const std::string& path)
{
  std::ifstream            in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The update listing: a seven-line header once, a "Current work part" line when the part
// changes, and a new file with its own header when the old one was deleted.
TEST_F(FeatureManager, UpdateListingWritesItsHeaderOnceAndStartsAgainAfterDeletion)
{
  const std::string part = ::testing::TempDir() + "mfm_update.prt";
  PartFile::Save(m_part, part);
  MFM_write_update_information("Feature A is marked as deleted.");
  MFM_write_update_information("Feature B is marked as deleted.");
  const std::string first = Mfm::UpdateInformationFile();
  ASSERT_FALSE(first.empty());
  std::vector<std::string> lines = linesOf(first);
  ASSERT_EQ(lines.size(), 7u + 2u + 4u);
  EXPECT_EQ(lines[0], std::string(70, '='));
  EXPECT_EQ(lines[1].rfind("Information listing created by :  ", 0), 0u);
  EXPECT_EQ(lines[7].rfind("Current work part              :  ", 0), 0u);
  EXPECT_EQ(lines[9], "Feature A is marked as deleted.");
  EXPECT_EQ(lines[11], "Feature B is marked as deleted.");
  EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Another work part: its own line, then its entry.
  const tag_t other = PART_create_part("mfm_other", PART_millimetres);
  PartFile::Save(other, part + ".other.prt");
  Part::Context::SetWorkPart(other);
  MFM_write_update_information("Feature D is marked as deleted.");
  lines = linesOf(first);
  ASSERT_EQ(lines.size(), 7u + 2u + 4u + 4u);
  EXPECT_EQ(lines[13].rfind("Current work part              :  ", 0), 0u);
  EXPECT_NE(lines[13], lines[7]);
  Part::Context::SetWorkPart(m_part);
  std::filesystem::remove(part + ".other.prt");

  // A link planted where the listing was is not followed: the entry starts a listing of its own.
  const std::string planted = ::testing::TempDir() + "mfm_planted.txt";
  std::ofstream(planted) << "keep\n";
  std::filesystem::remove(first);
  std::filesystem::create_symlink(planted, first);
  MFM_write_update_information("Feature C is marked as deleted.");
  EXPECT_EQ(linesOf(planted), std::vector<std::string>{"keep"});
  std::filesystem::remove(planted);
  std::filesystem::remove(first);
  const std::string second = Mfm::UpdateInformationFile();
  EXPECT_NE(second, first);
  lines = linesOf(second);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], std::string(70, '='));
  EXPECT_EQ(lines.back(), " ");
  std::filesystem::remove(second);
  std::filesystem::remove(part);
}

// A type leaves its unsuppressed features out of the part's NC features; no type keeps all.
TEST_F(FeatureManager, NcFeaturesOfAPartLeaveTheUnsuppressedOnesOfTheTypeOut)
{
  const tag_t hole = record(), other = record();
  dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(hole))->SetType(UString("ZQHOLE"));
  tag_t* tags  = nullptr;
  int    count = 0;
  MFM_ask_nc_features("zqhole", &tags, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(tags[0], other);
  SM_free(tags);
  MFM_ask_nc_features(nullptr, &tags, &count);
  EXPECT_EQ(count, 2);
  SM_free(tags);
}

// The legacy recogniser's holes of a modelled plate, named; the per-kind lists take those in no
// group, of the type asked for whatever its case, and of the selection those on the bodies given.
TEST_F(FeatureManager, LegacyHolesAreNamedAndListedByKind)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "mfm_defs";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "feature_definitions.def") << R"(FEATURE_DEFINITIONS {
  ATOM CYL { DIA "DIAMETER" DEPTH "DEPTH" }
  FEATURE SIMPLE_HOLE THROUGH_HOLE { CYL / + }
})";
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (dir.string() + "/").c_str(), 1);
  System::EnvironmentVariable::ResetForTests();
  const Vorn::Test::ModelFixture m = Vorn::Test::MakePlateWithHoles("mfm_legacy");
  Part::Context::SetWorkPart(m.part);
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(m.part);
  std::vector<tag_t>       found;
  MFM_recognize_options_s  options;
  MFM_recognize_holes(bodies, {UString("SIMPLE_HOLE")}, &options, found);
  ASSERT_FALSE(found.empty());
  auto* first = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(found.front()));
  EXPECT_EQ(first->GetFeatureName().str(), "SIMPLE_HOLE_1");
  EXPECT_EQ(MFM_ask_ncfeat_type(first), MFM_SOURCE_MFGFTR);

  tag_t* listed = nullptr;
  int    count  = 0;
  MFM_ask_mfgftr_ncfeats("simple_hole", nullptr, 0, nullptr, 0, &listed, &count);
  const auto named = std::count_if(
      found.begin(), found.end(),
      [](tag_t tag) {
        return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag))->GetName().str() == "SIMPLE_HOLE";
      });
  EXPECT_GT(named, 0);
  EXPECT_EQ(count, named);
  SM_free(listed);
  MFM_ask_mfgftr_ncfeats("CBORE", nullptr, 0, nullptr, 0, &listed, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(listed, nullptr);
  MFM_ask_selected_mfgftr_ncfeats(found.data(), 1, nullptr, bodies.data(),
                                  static_cast<int>(bodies.size()), nullptr, 0, &listed, &count);
  ASSERT_EQ(count, 1) << "on the plate's body, no faces asked for";
  SM_free(listed);
  const tag_t elsewhere = NULL_TAG + 999999;
  MFM_ask_selected_mfgftr_ncfeats(found.data(), 1, nullptr, &elsewhere, 1, nullptr, 0, &listed,
                                  &count);
  EXPECT_EQ(count, 0) << "not on the bodies given";
  MFM_ask_udf_ncfeats(nullptr, bodies.data(), static_cast<int>(bodies.size()), nullptr, 0, &listed,
                      &count);
  EXPECT_EQ(count, 0) << "no user-defined features";

  // Recognised features merge into one of their faces; any other kind among them makes none.
  NCFEAT* pair[] = {first, dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(found.back()))};
  NCFEAT* merged = MFM_create_ncfeat("POCKET", pair, 2);
  ASSERT_NE(merged, nullptr);
  std::set<tag_t> expected;
  for (NCFEAT* one : pair)
  {
    int    n    = 0;
    tag_t* list = nullptr;
    one->ask_list_of_faces(&n, &list);
    expected.insert(list, list + n);
    SM_free(list);
  }
  int    faces = 0;
  tag_t* list  = nullptr;
  merged->ask_list_of_faces(&faces, &list);
  EXPECT_EQ(std::set<tag_t>(list, list + faces), expected);
  SM_free(list);
  NCFEAT* mixed[] = {first, dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(record()))};
  EXPECT_EQ(MFM_create_ncfeat("POCKET", mixed, 2), nullptr);
  ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  System::EnvironmentVariable::ResetForTests();
}

// The copy-body record that made a copied body is the first among its body reference's records;
// the source body has none.
TEST_F(FeatureManager, FirstCopyBodyRecordOfABodyReference)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeCopiedBody("mfm_copied");
  const tag_t                    copy = m.features[1];
  EXPECT_EQ(NCFEAT_ask_first_copy_body_frec(BREF_ask_bref_of_eidbody(FREC_ask_body_of_frec(copy))),
            copy);
  EXPECT_EQ(NCFEAT_ask_first_copy_body_frec(BREF_ask_bref_of_frec(m.base)), NULL_TAG);
}

UString typeOfKind(FEATURE_RECORD* record, bool)
{
  const std::string kind = record && record->Parms() ? record->Parms()->KindName() : "";
  return UString(kind == "SIMPLE_HOLE" ? "Hole" : kind == "CBORE_HOLE" ? "HOLE" : kind.c_str());
}

// The types a plate's modelling features offer, each once whatever its case; with onlyNew the
// records that already have an NC feature offer none.
TEST_F(FeatureManager, TypesOfModellingFeaturesComeOnceAndOnlyNewOnesWhenAsked)
{
  const Vorn::Test::ModelFixture m = Vorn::Test::MakePlateWithHoles("mfm_types");
  Part::Context::SetWorkPart(m.part);
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.featureTypeOf = &typeOfKind;
  recognizer.Install();
  const tag_t body  = FREC_ask_body_of_frec(m.base);
  const auto  types = [&](bool onlyNew)
  {
    char**                   names = nullptr;
    int                      count = 0;
    std::vector<std::string> out;
    MFM_ask_types_from_ktfs(&body, 1, nullptr, 0, onlyNew, &names, &count);
    for (int i = 0; i < count; ++i)
    {
      out.emplace_back(names[i]);
      SM_free(names[i]);
    }
    SM_free(names);
    return out;
  };
  const std::vector<std::string> all = types(false);
  EXPECT_EQ(all, (std::vector<std::string>{"BLOCK", "Hole", "CSUNK_HOLE"}));
  ASSERT_NE(NCFEAT_standardFactory::object(m.part, UString("BLOCK"), m.base, body, {}), nullptr);
  EXPECT_EQ(types(true), (std::vector<std::string>{"Hole", "CSUNK_HOLE"}));
  EXPECT_EQ(types(false), all);
  char** names = nullptr;
  int    count = 0;
  MFM_ask_types_from_udfs(&body, 1, nullptr, 0, false, &names, &count);
  EXPECT_EQ(count, 0) << "the plate has no user-defined feature";
  EXPECT_EQ(names, nullptr);

  // A user-defined feature offers its set's type once, however many members it has.
  const Vorn::Test::ModelFixture udf   = Vorn::Test::MakeUserDefinedFeatureSet("mfm_udf");
  const tag_t                    plate = FREC_ask_body_of_frec(udf.base);
  Part::Context::SetWorkPart(udf.part);
  MFM_ask_types_from_udfs(&plate, 1, nullptr, 0, false, &names, &count);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(names[0], "UDF_SET");
  SM_free(names[0]);
  SM_free(names);
}

// The multiple-MCS switch is read once: "1" exactly, and a later change has no effect.
TEST_F(FeatureManager, MultipleMcsSwitchIsReadOnceAndOnlyOneCounts)
{
  ::setenv("TELV_CAM_FBM_MULTIPLE_MCS", "1 ", 1);
  EXPECT_FALSE(MFM_is_ncoptim_allow_multiple_mcs());
  ::setenv("TELV_CAM_FBM_MULTIPLE_MCS", "1", 1);
  EXPECT_FALSE(MFM_is_ncoptim_allow_multiple_mcs());
  ::unsetenv("TELV_CAM_FBM_MULTIPLE_MCS");
}
} // namespace
