/*
 * Checks how the object model is registered and how it finds classes and members by name, by path
 * and by host type. The first test uses a small double to follow the registration pointer through
 * its life; the fixture tests run on the engine's bundled model, and some append classes to it.
 * Two notations recur: paths join member names with dots, while flat names replace dots and other
 * special characters with underscores. The tests go from one to the other and back, and require
 * both to end at the same member object. The last test asks the repository which feature types its
 * rules name.
 */
#include "fbm/FbmObjectModel.h"

#include "TestEngine.h"
#include "fbm/FbmObjectRepository.h"

#include "fbm/QivFbm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Vorn;
using Mfg::Core::FbmObjectModel;

namespace
{
// A stand-in for the engine's model: two feature types, a counterbored hole below a hole.
class ModelDouble : public FbmObjectModel
{
public:
  // Looks up by the simple name, without the package, and answers null for a name it does not
  // hold.
  QivFbmFeatureType* getFeatureType(const UString& name) const override
  {
    auto it = m_types.find(name.str());
    return it == m_types.end() ? nullptr : it->second;
  }

  // Members are initialised in the order they are declared. hole must stay ahead of counterbore,
  // which takes it as its superclass, and the map of pointers comes after both.
  QivFbmFeatureType hole{"feature", "HOLE",
                         QivFbmObjectModel::getBaseClass(QivFbmObjectModel::FeatureTypeName)};
  QivFbmFeatureType counterbore{"feature", "COUNTERBORE_HOLE", &hole};

private:
  std::map<std::string, QivFbmFeatureType*> m_types{{"HOLE", &hole},
                                                    {"COUNTERBORE_HOLE", &counterbore}};
};
} // namespace

TEST(FbmObjectModelTest, RegistrationPointAnswersNoneUntilAnEngineRegistersItsModel)
{
  // The registration is shared state, so this holds only if no earlier test left a model
  // registered.
  EXPECT_EQ(FbmObjectModel::GetRegistered(), nullptr);
  {
    ModelDouble model;
    FbmObjectModel::Register(&model);
    FbmObjectModel* registered = FbmObjectModel::GetRegistered();
    ASSERT_EQ(registered, &model);
    // Callers reach the engine's types through the registered model only.
    EXPECT_EQ(registered->getFeatureType("COUNTERBORE_HOLE"), &model.counterbore);
    // Must come before the closing brace destroys the model. Otherwise the registration point
    // would keep a pointer to a dead object.
    FbmObjectModel::Register(nullptr);
  }
  EXPECT_EQ(FbmObjectModel::GetRegistered(), nullptr);
}

namespace
{
// Adds nothing to the engine fixture. It gives these tests a suite name of their own.
class ModelNamesTest : public FbmTest::EngineTest
{
};

// The exchanger's protected name mapping, as the program's exchangers use it.
struct NameMapper : Mfg::Core::FbmExchanger
{
  using FbmExchanger::_mapAttributeName2Index;
  using FbmExchanger::_mapName2AttributeName;
  using FbmExchanger::FbmExchanger;
};
} // namespace

TEST(FbmObjectModelNames, DbNamesFollowTheAttributeRuleAndAreIdempotent)
{
  // Hyphen, space and dot each become one underscore. In the fourth-from-last style of input,
  // "TOP_CHAMFER.ANGLE", only the dot changes. The two-byte character gives one underscore and the
  // space after it another, hence "__hole".
  struct Case
  {
    const char* name;
    const char* db;
  } cases[] = {
      {"C-BORE DIAMETER", "C_BORE_DIAMETER"},
      {"DIAMETER_1", "DIAMETER_1"},
      {"Top Chamfer", "Top_Chamfer"},
      {"TOP_CHAMFER.ANGLE", "TOP_CHAMFER_ANGLE"},
      {"\xC3\x98 hole", "__hole"}, // one "_" for a two-byte character
      {"", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FbmObjectModel::mapName2DbName(c.name), c.db);
    // Mapping a name that is already mapped must change nothing, so callers need not know whether
    // it has been done.
    EXPECT_EQ(FbmObjectModel::mapName2DbName(c.db), c.db);
  }
  // The way back is lossy: "C-BORE DIAMETER" became "C_BORE_DIAMETER", which returns with a space
  // where the hyphen was.
  EXPECT_EQ(FbmObjectModel::mapName2NiceName("C_BORE_DIAMETER"), "C BORE DIAMETER");
}

TEST_F(ModelNamesTest, ClassesAndMembersAreFoundByTheirNames)
{
  const QivClass* hole = model->getClass("feature.HOLE_ROUND_STRAIGHT");
  ASSERT_NE(hole, nullptr);
  // Both forms of the look-up must give the same class object, not just an equal one, as the tests
  // compare classes by pointer.
  EXPECT_EQ(model->getClass("feature", "HOLE_ROUND_STRAIGHT"), hole);
  EXPECT_EQ(FbmObjectModel::printClassName(hole), "feature.HOLE_ROUND_STRAIGHT");
  EXPECT_EQ(FbmObjectModel::printClassName(nullptr), "");
  EXPECT_EQ(model->getFeatureType(UString("HOLE_ROUND_STRAIGHT")), hole);
  EXPECT_EQ(model->getFeatureType(UString("NO_SUCH_TYPE")), nullptr);
  EXPECT_EQ(model->getOperationType()->getName(), "Fbm.Operation");
  EXPECT_NE(model->getEnumType("base.Option"), nullptr);
  EXPECT_EQ(model->getEnumType("base.NoSuchEnum"), nullptr);

  // Every member of every bundled class is carried by a record attribute that leads back to it,
  // through the model's flat names and the exchanger's attribute mapping alike.
  NameMapper  mapper(engine.get());
  std::size_t members = 0;
  for (const QivClass* cls : model->getClasses())
    for (const auto& [name, member] : cls->getMembers())
    {
      SCOPED_TRACE(cls->getName() + "::" + name);
      const std::string attribute = mapper._mapName2AttributeName(name);
      EXPECT_EQ(model->getClassMemberByFlatName(cls, FbmObjectModel::getFlatName(name)), member);
      // Starts at -1 so that the check for 0 proves the mapping wrote the index.
      int index = -1;
      EXPECT_EQ(mapper._mapAttributeName2Index(cls, attribute, index), member);
      EXPECT_EQ(index, 0);
      ++members;
    }
  // Guards against the loops passing because they had little or nothing to visit.
  EXPECT_GT(members, 30u);

  // An indexed attribute of a member; names of no member.
  int index = 0;
  // "DIAMETER_2" is no member name itself, so it is split into the member DIAMETER and the index
  // 2.
  EXPECT_EQ(mapper._mapAttributeName2Index(hole, "DIAMETER_2", index), hole->getMember("DIAMETER"));
  EXPECT_EQ(index, 2);
  // A member whose own name ends in a number wins over the split: the full name matches, and the
  // index goes from 2 back to 0.
  EXPECT_EQ(mapper._mapAttributeName2Index(hole, "FACES_CYLINDER_1", index),
            hole->getMember("FACES_CYLINDER_1"));
  EXPECT_EQ(index, 0);
  // Near misses of an indexed name: an underscore without digits, a suffix that is not a number,
  // an index without a member name, and an empty string.
  for (const char* none : {"WIDTH", "DIAMETER_", "DIAMETER_X", "_1", ""})
  {
    SCOPED_TRACE(none);
    EXPECT_EQ(mapper._mapAttributeName2Index(hole, none, index), nullptr);
    EXPECT_EQ(model->getClassMemberByFlatName(hole, none), nullptr);
  }
}

TEST_F(ModelNamesTest, NestedMembersAreFoundByTheirFlatPath)
{
  // A class whose member is itself an object with members.
  const QivClass* tool = model->getClass("mactool.STD_DRILL");
  auto            holder =
      std::make_unique<QivFbmClass>("feature", "HOLDER_TEST", model->getClass("feature.ZQFEATURE"));
  holder->appendMember("TOOL_REF", tool);
  // Ownership moves into the model and holder is empty afterwards, so the test goes on with the
  // returned pointer.
  const QivClass* added = model->appendClass(std::move(holder));
  // Both TOOL_REF and FLUTE_LENGTH contain underscores, so the flat name cannot be split at the
  // first one. The look-up has to find the part that matches a member and search the rest in that
  // member's class.
  EXPECT_EQ(model->getClassMemberByFlatName(added, "TOOL_REF_FLUTE_LENGTH"),
            tool->getMember("FLUTE_LENGTH"));
  EXPECT_EQ(model->getClassMemberByFlatName(added, "TOOL_REF_POINT_ANGLE"),
            tool->getMember("POINT_ANGLE"));
  EXPECT_EQ(model->getClassMemberByFlatName(added, "TOOL_REF_NOTHING"), nullptr);
  // A duplicate class name is reported by throwing a std::string, which a handler for
  // std::exception would not catch.
  EXPECT_THROW(model->appendClass(std::make_unique<QivFbmClass>("feature", "HOLDER_TEST", nullptr)),
               std::string);
}

TEST_F(ModelNamesTest, FlatNamesReachIntoStructuredValuesAndNothingElse)
{
  // A chamfer is a structured value: owned, outside the engine's object classes, with members.
  auto chamfer = std::make_unique<QivClass>("test", "CHAMFER", QivObjectClass::getInstance());
  chamfer->appendMember("ANGLE", QivDoubleClass::getInstance());
  chamfer->appendMember("LENGTH", QivLengthClass::getInstance());
  const QivClass* chamferClass = model->appendClass(std::move(chamfer));
  // A structure that holds one of its own kind is entered once.
  auto      loop      = std::make_unique<QivClass>("test", "LOOP", QivObjectClass::getInstance());
  // Taken before the class is moved into the model. It is needed for the member that refers to its
  // own class and for the comparisons further down.
  QivClass* loopClass = loop.get();
  loopClass->appendMember("WIDTH", QivDoubleClass::getInstance());
  loopClass->appendMember("NEXT", loopClass);
  model->appendClass(std::move(loop));
  auto edge =
      std::make_unique<QivFbmClass>("feature", "EDGE_TEST", model->getClass("feature.ZQFEATURE"));
  // The space makes the flat name "Top_Chamfer" differ from the path "Top Chamfer", so the checks
  // can tell which of the two was returned.
  edge->appendMember("Top Chamfer", chamferClass);
  edge->appendMember("RING", loopClass);
  edge->appendMember("TOOL_REF", model->getClass("mactool.STD_DRILL"));
  edge->appendMember("LIMITS", QivListClass::getInstance(QivDoubleClass::getInstance()));
  const QivClass* added = model->appendClass(std::move(edge));

  using Names     = std::map<std::string, std::string>;
  // The result maps each flat name to its path. The flag decides whether the structure itself is
  // listed besides its members.
  const auto flat = [&](const char* member, bool withStructures)
  { return model->mapMember2MemberFlatNames(added->getMember(member), withStructures); };
  EXPECT_EQ(flat("Top Chamfer", false), (Names{{"Top_Chamfer_ANGLE", "Top Chamfer.ANGLE"},
                                               {"Top_Chamfer_LENGTH", "Top Chamfer.LENGTH"}}));
  EXPECT_EQ(flat("Top Chamfer", true).count("Top_Chamfer"), 1u);
  // NEXT is listed but not opened, so RING.NEXT.WIDTH does not appear. Without that stop the
  // self-referring class would be expanded without end.
  EXPECT_EQ(flat("RING", false), (Names{{"RING_NEXT", "RING.NEXT"}, {"RING_WIDTH", "RING.WIDTH"}}));
  // Engine objects and lists are carried whole, scalars under their own name.
  EXPECT_EQ(flat("TOOL_REF", false), (Names{{"TOOL_REF", "TOOL_REF"}}));
  EXPECT_EQ(flat("LIMITS", false), (Names{{"LIMITS", "LIMITS"}}));
  EXPECT_EQ(flat(QivFbmObject::M_Name, false),
            (Names{{QivFbmObject::M_Name, QivFbmObject::M_Name}}));
  EXPECT_TRUE(model->mapMember2MemberFlatNames(nullptr, false).empty());

  // Paths lead back to the members, and the flat names resolve to the same members.
  EXPECT_EQ(FbmObjectModel::getClassMemberByPath(added, "Top Chamfer.LENGTH"),
            chamferClass->getMember("LENGTH"));
  EXPECT_EQ(model->getClassMemberByFlatName(added, "Top_Chamfer_LENGTH"),
            chamferClass->getMember("LENGTH"));
  // An explicit path may go deeper than the listing above, since its length limits the descent.
  EXPECT_EQ(FbmObjectModel::getClassMemberByPath(added, "RING.NEXT.WIDTH"),
            loopClass->getMember("WIDTH"));
  for (const char* none : {"Top Chamfer.DEPTH", "NOTHING", "Top Chamfer.", ""})
    EXPECT_EQ(FbmObjectModel::getClassMemberByPath(added, none), nullptr) << none;

  // A value set by path makes the structure it lands in; the structure keeps its defaults.
  NameMapper exchanger(engine.get());
  QivObject* object = exchanger.createObject(added);
  ASSERT_NE(object, nullptr);
  // The chamfer has no value yet, so the setter creates one of the member's class and stores 45.0
  // in its ANGLE.
  ASSERT_TRUE(exchanger.setObjectMemberValue(object, "Top Chamfer.ANGLE", new QivDouble(45.0)));
  const auto* angle = dynamic_cast<const QivDouble*>(object->getMemberValue("Top Chamfer.ANGLE"));
  ASSERT_NE(angle, nullptr);
  EXPECT_EQ(angle->getValue(), 45.0);
  EXPECT_EQ(object->getMemberValue("Top Chamfer")->getClass(), chamferClass);
  // Creating the structure does not invent values: LENGTH was not set and has no default, so it
  // stays null.
  EXPECT_EQ(object->getMemberValue("Top Chamfer.LENGTH"), nullptr);
  // An engine object on the way is never made up.
  EXPECT_FALSE(exchanger.setObjectMemberValue(object, "TOOL_REF.Dia", new QivDouble(8.0)));
  // The refused call must also leave no half-made tool behind.
  EXPECT_EQ(object->getMemberValue("TOOL_REF"), nullptr);
  // The object is held by a raw pointer here, so the test has to release it itself.
  object->purge();
}

TEST_F(ModelNamesTest, HostTypesFindTheFirstClassInTreeOrder)
{
  const QivClass* base = model->getClass("feature.ZQFEATURE");
  auto            make = [&](const char* name, const QivClass* super, int type, int subtype)
  {
    auto cls = std::make_unique<QivFbmClass>("feature", name, super);
    // The host type is set before the class is moved into the model, while the test still has
    // write access to it.
    cls->setZqType(type, subtype);
    return model->appendClass(std::move(cls));
  };
  const QivClass* parent = make("ZQ_PARENT", base, 401, 2);
  const QivClass* child  = make("ZQ_CHILD", parent, 401, 3);
  make("ZQ_LATER", base, 401, 2);
  make("ZQ_GRANDCHILD", child, 401, 3);
  // ZQ_PARENT and ZQ_LATER both carry 401/2, and the earlier sibling wins. For 401/3 the child is
  // met before its own subclass ZQ_GRANDCHILD.
  EXPECT_EQ(model->getClassByZqType(401, 2), parent);
  EXPECT_EQ(model->getClassByZqType(401, 3), child);
  // Type 401 is known, but an unknown subtype gives null and does not fall back to a class of the
  // same type.
  EXPECT_EQ(model->getClassByZqType(401, 9), nullptr);
}

TEST_F(ModelNamesTest, RepositoryListsTheTypesItsRulesName)
{
  Mfg::Core::FbmObjectRepository* repository = engine->getObjectRepository();
  std::vector<std::string>        recognised;
  for (const QivFbmFeatureType* type : repository->getRecRuleFeatureTypes())
    recognised.push_back(type->getSimpleName());
  EXPECT_EQ(recognised.size(), 14u);
  EXPECT_EQ(recognised.front(), "HOLE_ROUND_STRAIGHT");
  // The flag turns the direction: false goes from a recognised type to the types it is mapped to,
  // true goes from a mapped type back to its sources. DRILL_HOLE is a result but no source, so
  // asking forward from it gives an empty list.
  EXPECT_EQ(repository->getMappingRuleFeatureTypes({"HOLE_ROUND_STRAIGHT"}, false),
            std::vector<std::string>{"DRILL_HOLE"});
  EXPECT_EQ(repository->getMappingRuleFeatureTypes({"DRILL_HOLE"}, true),
            std::vector<std::string>{"HOLE_ROUND_STRAIGHT"});
  EXPECT_TRUE(repository->getMappingRuleFeatureTypes({"DRILL_HOLE"}, false).empty());
  EXPECT_EQ(repository->getRecRules("BOSS_ROUND_STRAIGHT").size(), 1u);
  EXPECT_EQ(repository->getInferRules({}).size(), 1u);
}
