// The data of a feature geometry group and the classification of its NC features, driven as the
// group's dialogs and template initialisation drive them: features go in through the group data's
// feature-set face, the criteria are copied from a feature, the classes are read off the rings,
// and the data survives save and reload.
#include "feature_groups/fbm_geom.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Param.h"
#include "cam/RuleLanguage.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "ncfeat/NCFEAT_LIST.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "om/ObjectStore.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Environment.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

using namespace Vorn;

namespace
{
class FeatureGroupClassification : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    m_group = FBM_geom::Create(m_part);
    m_data  = FBM_geom_ask_fbm_geom_data(m_group);
    m_pool  = CMEM_private_create_pool(1024, "classification test");
  }
  void TearDown() override
  {
    CMEM_private_delete_pool(m_pool);
    NcfeatTest::Session::TearDown();
  }

  NCFEAT_mfgftr* hole(const char* name, std::map<std::string, double> doubles,
                      const char* text = nullptr)
  {
    NCFEAT_mfgftr* f = NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
    f->SetName(UString(name));
    for (const auto& [key, value] : doubles)
      f->AddAttributeDoubleValue(UString(key.c_str()), false, value);
    if (text)
      f->AddAttributeStringValue(UString("MATERIAL"), false, UString(text));
    return f;
  }
  void add(NCFEAT* feature) { ASSERT_TRUE(m_data->InsertFeature(feature)); }

  // "NAME NAME | NAME" per class, "/" between kinds.
  std::string classes()
  {
    RING_header_s* supergroup = FBM_geom_create_a_supergroup(m_group, m_pool);
    FBM_geom_classify(m_group, supergroup);
    std::string out;
    for (RING_node_s* g = supergroup->first; g; g = g->next)
    {
      if (!out.empty())
        out += " | ";
      std::string members;
      for (RING_node_s* t = g->subring->first; t; t = t->next)
        for (RING_node_s* f = t->subring->first; f; f = f->next)
          members += (members.empty() ? "" : " ") +
                     static_cast<NCFEAT*>(OM_ask_object_of_tag(FBM_geom_ask_tag_of_node(f)))
                         ->GetUserObjectName()
                         .str();
      out += members;
    }
    FBM_geom_delete_supergroup(m_group, supergroup);
    return out;
  }

  FBM_geom*      m_group = nullptr;
  FBM_geom_data* m_data  = nullptr;
  CMEM_pool_s*   m_pool  = nullptr;
};

// Numbers equal within the number tolerance and texts differing in case fall into one class; a
// feature without a criterion falls into none; the criteria values come from the first feature.
TEST_F(FeatureGroupClassification, ClassesOfEqualCriteriaValuesInFirstMemberOrder)
{
  // Texts longer than a short string: the classes give them back.
  add(hole("A", {{"DIAMETER_1", 10.0}}, "steel of the long sort"));
  add(hole("B", {{"DIAMETER_1", 12.0}}, "steel of the long sort"));
  add(hole("C", {{"DIAMETER_1", 10.0 + 1e-12}}, "STEEL OF THE LONG SORT"));
  add(hole("D", {{"DEPTH", 5.0}}, "steel"));
  add(hole("E", {{"DIAMETER_1", 10.0}}, "cast"));
  m_data->SetClassificationAttributes(NULL_TAG, {UString("DIAMETER_1"), UString("MATERIAL")});
  ASSERT_EQ(m_data->GetAttributeCount(), 2);
  EXPECT_EQ(classes(), "A C | B | E");

  RING_header_s* supergroup = FBM_geom_create_a_supergroup(m_group, m_pool);
  FBM_geom_classify(m_group, supergroup);
  std::vector<UString> names;
  FBM_geom_ask_attributes(supergroup->first->subring, names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].str(), "DIAMETER_1");
  EXPECT_EQ(FBM_geom_ask_attr_double_value(m_group, supergroup->first->subring, "diameter_1"),
            10.0);
  EXPECT_EQ(FBM_geom_ask_attr_int_value(m_group, supergroup->first->subring, "DIAMETER_1"), 0)
      << "a criterion of another kind";
  char* material = FBM_geom_ask_attr_string_value(m_group, supergroup->first->subring, "MATERIAL");
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(material, "steel of the long sort");
  SM_free(material);
  FBM_geom_delete_supergroup(m_group, supergroup);
}

// The criteria all features share: never a coordinate-system attribute, nor a name whose value
// kind differs between them, nor one some feature lacks; the first feature's values.
TEST_F(FeatureGroupClassification, SharedCriteriaOfAllFeatures)
{
  NCFEAT_mfgftr* a = hole("A", {{"DIAMETER_1", 7.0}, {"DEPTH", 3.0}, {"X_POSITION", 1.0}});
  NCFEAT_mfgftr* b = hole("B", {{"DIAMETER_1", 9.0}, {"X_POSITION", 2.0}});
  a->AddAttributeIntegerValue(UString("KIND"), false, 1);
  b->AddAttributeStringValue(UString("KIND"), false, UString("one"));
  add(a);
  add(b);
  std::vector<Cam::IAttribute*> shared;
  FBM_geom_get_list_of_criteria(m_group, shared);
  std::string names;
  for (const Cam::IAttribute* attribute : shared)
    names += attribute->GetName().str() + " ";
  EXPECT_EQ(names.find("X_POSITION"), std::string::npos) << names;
  EXPECT_EQ(names.find("KIND"), std::string::npos) << names;
  EXPECT_EQ(names.find("DEPTH"), std::string::npos) << names;
  ASSERT_NE(names.find("DIAMETER_1"), std::string::npos) << names;
}

TEST_F(FeatureGroupClassification, WithoutCriteriaOneClassOfEveryKind)
{
  EXPECT_EQ(classes(), "") << "no features, no class";
  add(hole("A", {{"DIAMETER_1", 10.0}}));
  add(hole("B", {{"DIAMETER_1", 12.0}}));
  EXPECT_EQ(classes(), "A B");
}

// The first feature makes the one list and gives the criteria their values; the last one out
// drops the list; the alternate-group names count up; all of it comes back from the part file.
TEST_F(FeatureGroupClassification, GroupDataListsNamesAndReload)
{
  NCFEAT_mfgftr* a = hole("A", {{"DIAMETER_1", 36.0}});
  NCFEAT_mfgftr* b = hole("B", {{"DIAMETER_1", 7.0}});
  add(a);
  add(b);
  EXPECT_EQ(m_data->GetNumberOfFeatureLists(), 1);
  EXPECT_EQ(m_data->ask_num_of_feature_list(), 2);
  EXPECT_EQ(m_data->ask_update_status(), 2);
  EXPECT_EQ(m_data->ask_next_ago_name(), "ALT_GROUP_1");
  EXPECT_EQ(m_data->ask_next_ago_name(), "ALT_GROUP_2");
  m_data->set_ago_query(UString("[Dia] > 5"), 0);
  m_data->SetClassificationAttributes(a->Tag(), {UString("DIAMETER_1")});

  const std::string path = ::testing::TempDir() + "fbm_geom_data.prt";
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t loaded = PartFile::Load(path);
  const auto  groups = PART_cycle_objects(loaded, FBM_geom::ThisClassId);
  ASSERT_EQ(groups.size(), 1u);
  auto*          group = OM::TagToTypedPointer<FBM_geom>(groups.front());
  FBM_geom_data* data  = FBM_geom_ask_fbm_geom_data(group);
  EXPECT_EQ(data->ask_num_of_feature_list(), 2);
  EXPECT_EQ(data->ask_next_ago_name(), "ALT_GROUP_3");
  EXPECT_EQ(data->ask_ago_query(0).str(), "[Dia] > 5");
  ASSERT_EQ(data->GetAttributeCount(), 1);
  EXPECT_EQ(data->GetAttribute(0)->GetName().str(), "DIAMETER_1");
  std::remove(path.c_str());

  Part::Context::SetWorkPart(m_part);
  EXPECT_TRUE(m_data->RemoveFeature(a));
  EXPECT_TRUE(m_data->RemoveFeature(b));
  EXPECT_EQ(m_data->GetNumberOfFeatureLists(), 0);
}

// Criteria of an older part (names with values) become attributes under their old names; a
// double that is no number gives an attribute without value; the old data is gone after, also
// from the saved part.
TEST_F(FeatureGroupClassification, ObsoleteCriteriaConvertToAttributes)
{
  auto* diameter          = Cam::Schema::NewObject<FBM_geom_double_value>();
  diameter->criteria_name = "DIAMETER_1";
  diameter->criteria_type = 1;
  diameter->value         = 7.0;
  auto* material          = Cam::Schema::NewObject<FBM_geom_string_value>();
  material->criteria_name = "MATERIAL";
  material->criteria_type = 2;
  material->value         = "steel";
  Cam::Schema::SetReferenceElement(m_data, FBM_geom_data::classification_dataAttId, 0, diameter);
  Cam::Schema::SetReferenceElement(m_data, FBM_geom_data::classification_dataAttId, 1, material);

  // Loading gives the old objects their values.
  const std::string path = ::testing::TempDir() + "fbm_geom_obsolete.prt";
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t    loaded = PartFile::Load(path);
  FBM_geom_data* data   = FBM_geom_ask_fbm_geom_data(
        OM::TagToTypedPointer<FBM_geom>(PART_cycle_objects(loaded, FBM_geom::ThisClassId).front()));
  ASSERT_EQ(data->classification_data.size(), 2u);
  // A double that is no number, as older versions could leave it.
  auto* depth          = Cam::Schema::NewObject<FBM_geom_double_value>();
  depth->criteria_name = "DEPTH";
  depth->criteria_type = 1;
  depth->value         = std::numeric_limits<double>::quiet_NaN();
  depth->m_bHasValue   = true;
  Cam::Schema::SetReferenceElement(data, FBM_geom_data::classification_dataAttId, 2, depth);
  ASSERT_TRUE(data->Convert2ZQ8());
  ASSERT_EQ(data->GetAttributeCount(), 3);
  double value = 0.0;
  EXPECT_EQ(data->GetAttribute(0)->GetName().str(), "DIAMETER_1");
  EXPECT_TRUE(Cam::GetAttributeValue(data->GetAttribute(0), value));
  EXPECT_EQ(value, 7.0);
  UString text;
  EXPECT_TRUE(Cam::GetUStringAttributeValue(data->GetAttribute(1), text));
  EXPECT_EQ(text.str(), "steel");
  EXPECT_EQ(data->GetAttribute(2)->GetName().str(), "DEPTH");
  EXPECT_FALSE(Cam::GetAttributeValue(data->GetAttribute(2), value)) << "no value";
  EXPECT_TRUE(data->classification_data.empty());
  EXPECT_FALSE(data->Convert2ZQ8()) << "nothing left to convert";
  std::remove(path.c_str());
}

// A group of a fixed tool axis removes the features whose access directions miss it; a group
// whose axis is not fixed (29) removes none.
TEST_F(FeatureGroupClassification, AccessibilityByTheToolAxis)
{
  NCFEAT_mfgftr* up   = hole("UP", {{"DIAMETER_1", 7.0}});
  NCFEAT_mfgftr* side = hole("SIDE", {{"DIAMETER_1", 7.0}});
  add(up);
  add(side);
  up->append_map_tag(m_group, 3, DIRR_create_doubles(m_part, 0, {}, Math::Vector3(0, 1, 0)));
  side->append_map_tag(m_group, 3, DIRR_create_doubles(m_part, 0, {}, Math::Vector3(1, 0, 0)));
  EXPECT_TRUE(m_data->has_map_tags(m_group, 3));
  EXPECT_FALSE(m_data->has_map_tags(m_group, 4));
  EXPECT_FALSE(m_data->set_map_tags(m_group, up->Tag(), 4, nullptr, 0)) << "false all the same";
  m_group->set_int_value(280, 29);
  FBM_geom_classify_by_accessibility(m_group);
  EXPECT_EQ(classes(), "UP SIDE");
  m_group->set_int_value(280, 1);
  m_group->set_eid_value(1202, DIRR_create_doubles(m_part, 0, {}, Math::Vector3(0, 1, 0)));
  FBM_geom_classify_by_accessibility(m_group);
  EXPECT_EQ(classes(), "UP");

  // Splitting a class keeps what the axis reaches; the group keeps it too.
  const double   along[3]   = {0, 1, 0};
  RING_header_s* supergroup = FBM_geom_create_a_supergroup(m_group, m_pool);
  FBM_geom_classify(m_group, supergroup);
  RING_header_s* reached =
      FBM_geom_split_group_by_accessibility(m_group, along, supergroup->first->subring);
  ASSERT_EQ(reached->count, 1);
  EXPECT_EQ(FBM_geom_ask_tag_of_node(reached->first->subring->first), up->Tag());
  EXPECT_EQ(classes(), "UP");
  FBM_geom_delete_group(m_group, reached);
  FBM_geom_delete_supergroup(m_group, supergroup);
}

// Walking a class wraps across its kinds; moving a kind's only node drops the kind.
TEST_F(FeatureGroupClassification, ModuleFunctionsWalkAndEditClasses)
{
  add(hole("A", {}));
  add(hole("B", {}));
  RING_header_s* supergroup = FBM_geom_create_a_supergroup(m_group, m_pool);
  FBM_geom_classify(m_group, supergroup);
  RING_header_s* cls   = supergroup->first->subring;
  RING_node_s*   first = FBM_geom_ask_next_node(m_group, cls, nullptr);
  RING_node_s*   last  = FBM_geom_ask_next_node(m_group, cls, first);
  EXPECT_EQ(FBM_geom_ask_next_node(m_group, cls, last), first);
  EXPECT_EQ(FBM_geom_ask_prev_node(m_group, cls, first), last);

  RING_header_s* other = FBM_geom_get_nc_features(m_group, m_pool);
  RING_delete_all_nodes(other);
  FBM_geom_move_a_group_node(m_group, cls, first, other);
  FBM_geom_move_a_group_node(m_group, cls, last, other);
  EXPECT_EQ(cls->count, 0) << "the emptied kind leaves its class";
  ASSERT_EQ(other->count, 1);
  EXPECT_EQ(other->first->subring->count, 2);

  FBM_geom_move_all_group_nodes(m_group, other, cls);
  EXPECT_EQ(other->count, 0);
  EXPECT_EQ(cls->count, 1);
  FBM_geom_delete_supergroup(m_group, supergroup);

  FBM_geom_ago_map* map = FBM_geom_ago_map::Create("ALT_GROUP_1");
  map->set_opr(11, 2, true);
  map->set_opr(12, 0, false);
  map->set_opr(13, 1, true);
  EXPECT_EQ(map->opr_list, (std::vector<tag_t>{12, 13, 0, 11}));
  map->delete_null_oprs();
  EXPECT_EQ(map->opr_list, (std::vector<tag_t>{12, 13, 11}));
  EXPECT_EQ(map->ask_opr(3), NULL_TAG);

  EXPECT_FALSE(FBM_geom_remove_nc_feature(m_group, nullptr));
  EXPECT_FALSE(FBM_geom_remove_nc_feature(nullptr, nullptr));
  EXPECT_EQ(FBM_geom_get_update_status(FBM_geom::Create(m_part)), 2);
  EXPECT_TRUE(FBM_geom_is_hole_feature_record("QJ_HOLE_THROUGH"));
  EXPECT_FALSE(FBM_geom_is_hole_feature_record("simple_hole"));
  EXPECT_TRUE(FBM_geom_is_hole_feature_record("SIMPLE_HOLE"));
}
// The customer's classification exit with a stand-in for the rule commands a customer uses to
// build classes: "test_set_classes SELF CLASS..." where each class is a list of feature names,
// made in the pool of the classification being run and set as the group's current one.
class ClassificationExit : public FeatureGroupClassification
{
protected:
  void SetUp() override
  {
    FeatureGroupClassification::SetUp();
    CAM_session_start();
    KBL_add_rule_command("test_set_classes", &setClasses, this);
  }
  void TearDown() override
  {
    KBL_reset_session();
    ::unsetenv(KBE_function_file_setting);
    CAM_session_end();
    FeatureGroupClassification::TearDown();
  }
  void functions(const std::string& text)
  {
    const std::string path = ::testing::TempDir() + "fbm_classify_functions.tcl";
    std::filesystem::remove(path);
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    ::setenv(KBE_function_file_setting, path.c_str(), 1);
    bool problem = true;
    KBL_init_part(m_part, &problem);
    ASSERT_FALSE(problem) << System::Log::SystemLogText();
    m_group->adopt_object_into_kbe();
  }
  static int setClasses(void* self, const std::vector<std::string>& args, std::string*)
  {
    auto*          test  = static_cast<ClassificationExit*>(self);
    RING_header_s* built = test->m_data->ask_feature_classification();
    if (!built)
      return 1;
    RING_header_s* result = FBM_geom_create_a_supergroup(test->m_group, built->pool);
    for (std::size_t i = 1; i < args.size(); ++i)
    {
      std::vector<tag_t> tags;
      std::istringstream names(args[i]);
      for (std::string name; names >> name;)
        tags.push_back(test->m_names[name]);
      const int      count = static_cast<int>(tags.size());
      const tag_t*   list  = tags.data();
      RING_header_s* one =
          FBM_geom_cre_sprgrp_from_lists(test->m_group, 1, &count, &list, built->pool);
      RING_append_ring(result, one);
    }
    test->m_data->set_feature_classification(result);
    return 0;
  }
  NCFEAT_mfgftr* named(const char* name)
  {
    NCFEAT_mfgftr* f = hole(name, {{"DIAMETER_1", 7.0}});
    m_names[name]    = f->Tag();
    return f;
  }
  std::map<std::string, tag_t> m_names;
};

// An exit that leaves the classification as it found it changes nothing.
TEST_F(ClassificationExit, ThatChangesNothingKeepsTheClasses)
{
  add(named("A"));
  add(named("B"));
  functions("proc kt_fbm_classifyFeatures {self} { return TRUE }\n");
  EXPECT_EQ(classes(), "A B");
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(m_group), 2);
}

// The exit's classes replace the built ones: a feature listed twice stays in its last place, one
// the group does not hold is dropped, one the exit leaves out leaves the group.
TEST_F(ClassificationExit, ReplacesTheClassesAndRemovesWhatItLeavesOut)
{
  add(named("A"));
  add(named("B"));
  add(named("C"));
  named("OUTSIDE");
  functions("proc kt_fbm_classifyFeatures {self} { error \"not this one\" }\n"
            "proc kt_fbm_classifyFeaturesCustomFunction {self} {\n"
            "  test_set_classes $self \"B OUTSIDE\" \"A B\" }\n");
  EXPECT_EQ(classes(), "A B");
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(m_group), 2) << "C left the group";
}
} // namespace
