// Cut levels of a real planar-milling operation between the CAM side and the engine: ranges
// written below the highest feature of the operation's feature group, one range from top to
// bottom, automatic levels left alone, and the levels read back as range objects.
#include "engine/Cam_FbmCutLevelExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamTestSession.h"
#include "cam/CutLevels.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_IFeature.h"
#include "sys/Debug.h"
#include "sys/Log.h"
#include "sys/Point3.h"
#include "sys/Tolerance.h"
#include "sys/Vector3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;
using Cam::FbmCutLevelExchanger;

namespace
{
// A feature of the operation's group at a height: the feature-set subsystem is not part of this
// test, so the group's features are served by this double.
class FeatureAt : public Cam::IFeature
{
public:
  explicit FeatureAt(double z) : m_z(z) {}
  // Both overloads return null because no stored object stands behind this double; its position
  // and axis are all it has to offer.
  const OM::Object* GetBaseOMObject() const override { return nullptr; }
  OM::Object*       GetBaseOMObject() override { return nullptr; }
  // X and Y are fixed away from zero and only the height varies, so the expected levels can come
  // from Z alone.
  bool              GetPosition(Math::Point3& position) const override
  {
    position = Math::Point3(3.0, 4.0, m_z);
    return true;
  }
  // The axis is parallel to the level normal that setLevels() writes, so heights of features and
  // levels are measured along the same direction.
  bool GetAxisZ(Math::Vector3& axis) const override
  {
    axis = Math::Vector3(0.0, 0.0, 1.0);
    return true;
  }

private:
  double m_z;
};

// Sets up a milling operation inside a feature group whose features come from the fixture. Tests
// store levels with setLevels(), hand ranges to the exchanger through an engine operation made by
// withRanges(), and read the result with stored(); the import tests go the other way and inspect
// the engine operation's "CutLevel" member.
class CutLevelExchanger : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    System::Debug::ResetForTests();
    CAM_session_start();
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    model     = engine->getObjectModel();
    // Both exchangers are built on a plain pointer to the engine, and the model is obtained from
    // it too, so the engine has to outlive them; TearDown keeps to that order.
    exchanger = std::make_unique<FbmCutLevelExchanger>(engine.get());
    classes   = std::make_unique<Mfg::Core::FbmClassExchanger>(engine.get());
    mill      = dynamic_cast<PMOP*>(cam.Find("FACE_MILLING"));
    ASSERT_NE(mill, nullptr);
    // The operation machines the features of a feature group below its workpiece.
    group = static_cast<NCGEOM_featr*>(PARAM_create(NCGEOM_featr::ThisClassId, UString("HOLES")));
    group->init_object(NULL_TAG, 0);
    // The group is placed under the workpiece and the operation under the group, so the operation
    // has this feature group above it.
    ASSERT_TRUE(dynamic_cast<NCGRP*>(cam.Find("WORKPIECE"))->insert(nullptr, group));
    ASSERT_TRUE(group->insert(nullptr, mill));
    // The registered services are copied first and only the group-features entry is exchanged, so
    // the other services go on working and TearDown can restore the full set.
    served                                = Cam::FeatureSetServices::Get();
    Cam::FeatureSetServices::Entries ours = served;
    ours.groupFeatures = [this](const OM::Object* g, std::vector<Cam::IFeature*>& features)
    {
      // Other groups get nothing added. The vector is read at the time of the call, so a test can
      // empty features_ halfway and the next export sees no features. The pointers handed out
      // point into that vector.
      if (g == group)
        for (FeatureAt& f : features_)
          features.push_back(&f);
    };
    Cam::FeatureSetServices::Register(ours);
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    // The replaced service captures this fixture, so it must be taken out of the global registry
    // before the fixture is gone.
    Cam::FeatureSetServices::Register(served);
    // The engine operations are let go while the engine they were created with still exists.
    held.clear();
    classes.reset();
    exchanger.reset();
    engine.reset();
    System::Debug::ResetForTests();
    ThreeOperationSession::TearDown();
  }

  // Stored levels at these heights (the first the top) with this depth per cut below the top.
  void setLevels(int rangeType, const std::vector<double>& heights, double perCut = 2.0)
  {
    // Fills the operation's level structure in place and then writes it to the records. For the
    // heights 30 and 0 it stores a top at 30 with depth per cut 0 and a given level at 0 with
    // depth per cut 2. An empty list of heights leaves no level at all.
    ASSERT_TRUE(PMOP_set_clv_range_type(mill, rangeType));
    CLV_s* levels  = PMOP_ask_cut_levels(mill);
    // With the origin at zero and the normal along Z, the height of a level equals its Z
    // coordinate, so tests can compare plain numbers.
    levels->origin = {0.0, 0.0, 0.0};
    levels->normal = {0.0, 0.0, 1.0};
    levels->levels.clear();
    for (std::size_t i = 0; i < heights.size(); ++i)
      levels->levels.push_back({i == 0 ? CamHost::kClvLevelTop : CamHost::kClvLevelGiven,
                                {0.0, 0.0, heights[i]},
                                i == 0 ? 0.0 : perCut});
    PMOP_write_cut_level_records(mill);
  }
  // The heights and depths per cut the operation stores.
  std::vector<std::pair<double, double>> stored()
  {
    // The records are read back first, so a test compares what the export really stored.
    PMOP_read_cut_level_records(mill);
    const CLV_s*                           levels = PMOP_ask_cut_levels(mill);
    std::vector<std::pair<double, double>> out;
    for (int k = 0; k < CLV__ask_num_levels(levels); ++k)
      out.emplace_back(CLV__ask_level_z(levels, k), CLV__ask_level_depth_per_cut(levels, k));
    return out;
  }
  // Creates an engine operation of a new class on each call. The "CutLevel" member is declared
  // either as a list of cut-level objects or as a single one, and since this belongs to the class,
  // the two forms cannot share one; the counter keeps the class names distinct.
  QivFbmOperation* engineOperation(bool list = true)
  {
    QivFbmClass* cls =
        classes->importClass("LevelOp" + std::to_string(++made), "test", model->getOperationType());
    classes->importClassMember(
        cls, "CutLevel", "",
        list ? static_cast<const QivClass*>(QivObjListClass::getInstance(model->getCutLevelType()))
             : model->getCutLevelType());
    auto* op = dynamic_cast<QivFbmOperation*>(exchanger->createObject(cls));
    held.append(op);
    return op;
  }
  QivObject* object(const char* cls, std::vector<std::pair<const char*, double>> values)
  {
    QivObject* o = exchanger->createObject(model->getFbmClass(cls));
    for (const auto& [member, value] : values)
    {
      // Values arrive as doubles, and the declared type of the member decides what is stored:
      // Cut_Level_Range_Type becomes an integer object, TopZc a double object of the member's own
      // type.
      const QivClass* type = o->getClass()->getMember(member)->getType();
      exchanger->setObjectMemberValue(
          o, member,
          type->inherits(QivIntegerClass::getInstance())
              ? static_cast<QivObject*>(new QivInteger(static_cast<long>(value)))
              : new QivDouble(value, type));
    }
    return o;
  }
  // An engine operation whose "CutLevel" holds the ranges and then the base.
  QivFbmOperation* withRanges(QivObject* base, const std::vector<QivObject*>& ranges)
  {
    QivFbmOperation* op = engineOperation();
    auto* list = new QivObjListValue(QivObjListClass::getInstance(model->getCutLevelType()));
    for (QivObject* r : ranges)
      list->items().append(r);
    list->items().append(base);
    exchanger->setObjectMemberValue(op, "CutLevel", list);
    return op;
  }
  // Counts the places where the text occurs, which lets a test tell a message written once from
  // one written for each range.
  static int count(const std::string& text, const std::string& what)
  {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  std::unique_ptr<Cam::FbmEngine>               engine;
  Cam::FbmObjectModel*                          model = nullptr;
  std::unique_ptr<FbmCutLevelExchanger>         exchanger;
  std::unique_ptr<Mfg::Core::FbmClassExchanger> classes;
  PMOP*                                         mill  = nullptr;
  NCGEOM_featr*                                 group = nullptr;
  // The highest feature is deliberately not the first: taking the first one would put the levels
  // 10 lower than the tests expect.
  std::vector<FeatureAt>                        features_{FeatureAt(40.0), FeatureAt(50.0)};
  Cam::FeatureSetServices::Entries              served;
  QivObjList<QivObject*>                        held;
  int                                           made = 0;
};
} // namespace

TEST_F(CutLevelExchanger, RangesOneByOneGoBelowTheHighestFeatureAndReplaceTheOldBottom)
{
  setLevels(1, {30.0, 0.0});
  ASSERT_TRUE(PMOP_set_global_depth_per_cut(mill, 1.5));
  // The highest feature lies at 50 and TopZc adds 5, so the top becomes 55. Both depths count from
  // that top and do not add up: 55 - 10 = 45 and 55 - 20 = 35. The third range has no depth and
  // gives no level, and the old bottom at 0 is gone, which leaves three levels.
  QivFbmOperation* op =
      withRanges(object("ZLevelBase", {{"TopZc", 5.0}, {"Cut_Level_Range_Type", 1}}),
                 {object("ZLevelRange", {{"RangeDepth", 10.0}, {"DepthPerCut", 2.5}}),
                  object("ZLevelRange", {{"RangeDepth", 20.0}}),
                  object("ZLevelRange", {{"DepthPerCut", 9.0}})});
  exchanger->exportCutLevels(op, mill);
  const auto levels = stored();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_DOUBLE_EQ(levels[0].first, 55.0);
  EXPECT_DOUBLE_EQ(levels[1].first, 45.0);
  EXPECT_DOUBLE_EQ(levels[1].second, 2.5);
  EXPECT_DOUBLE_EQ(levels[2].first, 35.0);
  EXPECT_DOUBLE_EQ(levels[2].second, 1.5) << "the global depth per cut where the range has none";
  EXPECT_EQ(PMOP_ask_clv_range_type(mill), 1);
  EXPECT_EQ(PMOP_ask_feature(mill), NULL_TAG);

  // Without features the old top is where the ranges are measured from.
  features_.clear();
  // The first export has changed the stored levels, so they are set again. With no feature the old
  // top 30 takes the place of 50: the new top is 30 + 5 = 35 and the last level 35 - 20 = 15.
  setLevels(1, {30.0, 0.0});
  exchanger->exportCutLevels(op, mill);
  const auto fromTop = stored();
  ASSERT_EQ(fromTop.size(), 3u);
  EXPECT_DOUBLE_EQ(fromTop[0].first, 35.0);
  EXPECT_DOUBLE_EQ(fromTop[2].first, 15.0);
}

TEST_F(CutLevelExchanger, AutomaticLevelsAreLeftAloneAndOneRangeMovesOnlyWhatItNames)
{
  // Automatic: the ranges are skipped, said once; without ranges nothing is said.
  setLevels(1, {30.0, 0.0});
  const std::vector<std::pair<double, double>> before = stored();
  // Two ranges are passed on purpose: the message must speak for all of them and appear once, not
  // once per range.
  exchanger->exportCutLevels(withRanges(object("ZLevelBase", {{"Cut_Level_Range_Type", 0}}),
                                        {object("ZLevelRange", {{"RangeDepth", 10.0}}),
                                         object("ZLevelRange", {{"RangeDepth", 20.0}})}),
                             mill);
  const std::string skip =
      "All Cut Range Object were skipped in the operation FACE_MILLING because "
      "the Range Type is set to Automatic.";
  EXPECT_EQ(count(System::Log::SystemLogText(), skip), 1) << System::Log::SystemLogText();
  EXPECT_EQ(stored(), before);
  // Without this the message of the first export would still be in the log and the next check
  // would find it.
  System::Log::ClearAll();
  exchanger->exportCutLevels(withRanges(object("ZLevelBase", {{"Cut_Level_Range_Type", 0}}), {}),
                             mill);
  EXPECT_EQ(count(System::Log::SystemLogText(), "skipped"), 0);

  // One range: the top above the highest feature, the bottom at the range's depth below it.
  setLevels(2, {30.0, 0.0});
  // The top goes to 50 + 2 = 52 and the bottom to 52 - 12 = 40, so the depth is again measured
  // from the new top and not from the feature.
  exchanger->exportCutLevels(
      withRanges(object("ZLevelBase", {{"TopZc", 2.0}, {"Cut_Level_Range_Type", 2}}),
                 {object("ZLevelRange", {{"RangeDepth", 12.0}, {"DepthPerCut", 3.0}})}),
      mill);
  const auto one = stored();
  ASSERT_EQ(one.size(), 2u);
  EXPECT_DOUBLE_EQ(one[0].first, 52.0);
  EXPECT_DOUBLE_EQ(one[1].first, 40.0);
  EXPECT_DOUBLE_EQ(one[1].second, 3.0);
  // A depth within the length tolerance leaves the bottom where it is.
  setLevels(2, {30.0, 0.0});
  // Half the length tolerance counts as no depth. If it were taken as a real one, the bottom would
  // jump from 0 up to just below the top.
  exchanger->exportCutLevels(
      withRanges(object("ZLevelBase", {{"Cut_Level_Range_Type", 2}}),
                 {object("ZLevelRange", {{"RangeDepth", EQ_ask_length_tolerance() / 2}})}),
      mill);
  EXPECT_DOUBLE_EQ(stored()[1].first, 0.0);
}

TEST_F(CutLevelExchanger, ASingleCutLevelObjectSetsTheCutDepthTypeItsClassNames)
{
  QivFbmClass* constant =
      classes->importClass("CutLevelConstant", "test", model->getCutLevelType());
  // The cut depth type is held as text in a class value, so it belongs to the class of the
  // cut-level object and not to the single object.
  constant->setClassValue(FbmCutLevelExchanger::fbmCutLevelClassMember, new QivString("3"));
  QivFbmClass* odd = classes->importClass("CutLevelOdd", "test", model->getCutLevelType());
  odd->setClassValue(FbmCutLevelExchanger::fbmCutLevelClassMember, new QivString("5"));
  // The class with the unusable number comes first and must leave the type at 0. The second round
  // then has to change it to 3, so it cannot pass by leaving the operation as it was.
  for (const auto& [cls, expected] : {std::pair<QivFbmClass*, int>{odd, 0}, {constant, 3}})
  {
    SCOPED_TRACE(cls->getName());
    QivFbmOperation* op = engineOperation(false);
    exchanger->setObjectMemberValue(op, "CutLevel", exchanger->createObject(cls));
    exchanger->exportCutLevels(op, mill);
    EXPECT_EQ(PMOP_ask_cdepty(mill), expected);
  }
  // And back: the class of the operation's cut depth type.
  QivFbmOperation* back = engineOperation(false);
  // The operation still has type 3 from the last round. Two classes carry a number by now, so the
  // import has to choose by value to find the right one.
  exchanger->importCutLevels(mill, back);
  const QivObject* level = exchanger->getObjectMemberValue(back, "CutLevel");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->getClass(), constant);
  // No class carries the number 4, and in that case the import leaves the member unset instead of
  // choosing another class.
  ASSERT_TRUE(PMOP_set_cdepty(mill, 4));
  QivFbmOperation* none = engineOperation(false);
  exchanger->importCutLevels(mill, none);
  EXPECT_EQ(exchanger->getObjectMemberValue(none, "CutLevel"), nullptr) << "no class for type 4";
}

TEST_F(CutLevelExchanger, LevelsImportAsRangesWithTheBaseLast)
{
  // Four levels make three ranges, since the top is only the point they are measured from;
  // together with the base object the list has four entries.
  setLevels(1, {30.0, 25.0, 10.0, 0.0}, 2.0);
  QivFbmOperation* op = engineOperation();
  // The import of levels depends on this debug flag. With 0 the member stays unset, so the same
  // engine operation can be used again once the flag is 1.
  System::Debug::SetFlag("Cam_RefactorCreateFeatureProcessStepCL", 0);
  exchanger->importCutLevels(mill, op);
  EXPECT_EQ(exchanger->getObjectMemberValue(op, "CutLevel"), nullptr) << "import off";
  System::Debug::SetFlag("Cam_RefactorCreateFeatureProcessStepCL", 1);
  exchanger->importCutLevels(mill, op);
  const auto* list =
      dynamic_cast<const QivObjListValue*>(exchanger->getObjectMemberValue(op, "CutLevel"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().size(), 4u);
  // Each depth is the distance from the top at 30 and not the thickness of the range: 30 - 25 = 5,
  // 30 - 10 = 20, 30 - 0 = 30. The export measures in the same way.
  const double depths[] = {5.0, 20.0, 30.0};
  for (std::size_t k = 0; k < 3; ++k)
  {
    const QivObject* range = list->items().get(k + 1);
    EXPECT_EQ(range->getClass()->getSimpleName(), "ZLevelRange");
    EXPECT_DOUBLE_EQ(
        dynamic_cast<const QivDouble*>(exchanger->getObjectMemberValue(range, "RangeDepth"))
            ->getValue(),
        depths[k]);
    EXPECT_DOUBLE_EQ(
        dynamic_cast<const QivDouble*>(exchanger->getObjectMemberValue(range, "DepthPerCut"))
            ->getValue(),
        2.0);
  }
  const QivObject* base = list->items().getLast();
  EXPECT_EQ(base->getClass()->getSimpleName(), "ZLevelBase");
  EXPECT_EQ(dynamic_cast<const QivFbmObject*>(base)->getName(), "CutLevel");
  // On import TopZc is the stored height of the top level itself, 30, even though the group has
  // features at 40 and 50. On export the same member is an amount added to the highest feature.
  EXPECT_DOUBLE_EQ(
      dynamic_cast<const QivDouble*>(exchanger->getObjectMemberValue(base, "TopZc"))->getValue(),
      30.0);
  EXPECT_EQ(
      dynamic_cast<const QivInteger*>(exchanger->getObjectMemberValue(base, "Cut_Level_Range_Type"))
          ->getValue(),
      1);

  // Automatic levels teach no ranges, and say so.
  ASSERT_TRUE(PMOP_set_clv_range_type(mill, 0));
  QivFbmOperation* automatic = engineOperation();
  exchanger->importCutLevels(mill, automatic);
  const auto* only =
      dynamic_cast<const QivObjListValue*>(exchanger->getObjectMemberValue(automatic, "CutLevel"));
  ASSERT_NE(only, nullptr);
  // The levels are still stored, but with the automatic type only the base object is passed on.
  EXPECT_EQ(only->items().size(), 1u);
  EXPECT_NE(
      System::Log::SystemLogText().find(
          "No Cut Range Objects were teached for the operation FACE_MILLING because the Range "
          "Type is set to Automatic."),
      std::string::npos);
}

TEST_F(CutLevelExchanger, AnOperationWithoutLevelsIsToldAndKeepsItsRecords)
{
  // The range type is set but there is no level, not even a top to start from. The export must
  // then report the operation by name and write nothing, although a usable range and features are
  // at hand.
  setLevels(1, {});
  exchanger->exportCutLevels(withRanges(object("ZLevelBase", {{"Cut_Level_Range_Type", 1}}),
                                        {object("ZLevelRange", {{"RangeDepth", 10.0}})}),
                             mill);
  EXPECT_NE(System::Log::SystemLogText().find(
                "Failed to retrieve the Cut Levels object from the operation FACE_MILLING."),
            std::string::npos);
  EXPECT_TRUE(stored().empty());
}
