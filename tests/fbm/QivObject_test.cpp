/*
 * Checks the object model from class to value: classes are looked up or built, members and class
 * values are attached to them, and objects created from a class are then read and written through
 * those members. HoleType supplies a small feature type that several cases extend with derived
 * types. Classes are compared by address, since one class stands for one name. Objects are counted
 * by links, so a case keeps what it creates in a QivLinked or hands it to a list, member or setup.
 * A type must outlive the types derived from it and its objects, which is why it is declared
 * before them.
 */
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivSmallVector.h"
#include "fbm/QivValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const QivClass* fbmBase(const char* name)
{
  return QivFbmObjectModel::getBaseClass(name);
}

// A hole type as the knowledge would define it: a diameter with a default, a role list.
struct HoleType
{
  QivFbmFeatureType type{"feature", "HOLE_ROUND_STRAIGHT",
                         fbmBase(QivFbmObjectModel::FeatureTypeName)};
  HoleType()
  {
    // The default is built with the length class because a length member refuses a plain double
    // when a value is set.
    type.appendMember("DIAMETER", QivLengthClass::getInstance())
        ->setDefaultValue(new QivDouble(10.0, QivLengthClass::getInstance()));
    // The first class is the item class of the list. Holding an object list is what makes this
    // member a role that getSubGeometryNames reports.
    type.appendMember("FACES_CYLINDER_1", QivObjListClass::getInstance(
                                              fbmBase(QivFbmObjectModel::DatumGeometryTypeName),
                                              fbmBase(QivFbmObjectModel::RefGeometryTypeName)));
    type.appendMember("FRAME", QivCSysClass::getInstance());
    // The value of this member is itself an object with members, so paths such as TOOL.Libref can
    // go through it.
    type.appendMember("TOOL", fbmBase(QivFbmObjectModel::ToolTypeName));
  }
};
} // namespace

TEST(QivClassTest, ValueClassesAreSingletonsAndTemplatesAreMadeOnceByName)
{
  EXPECT_EQ(QivLengthClass::getInstance()->getName(), "Qiv.Length");
  // The casts give the braced list one element type; without a common type the loop could not
  // deduce it.
  for (const QivClass* quantity : {static_cast<const QivClass*>(QivLengthClass::getInstance()),
                                   static_cast<const QivClass*>(QivAngleClass::getInstance()),
                                   static_cast<const QivClass*>(QivAreaClass::getInstance())})
  {
    SCOPED_TRACE(quantity->getName());
    EXPECT_EQ(quantity->getSuper(), QivDoubleClass::getInstance());
    // Compatibility runs one way: a length can stand where a double is wanted, but a plain double
    // cannot stand where a length is wanted.
    EXPECT_TRUE(quantity->isCompatible(QivDoubleClass::getInstance()));
    EXPECT_FALSE(QivDoubleClass::getInstance()->isCompatible(quantity));
  }
  const auto* tolerance = QivToleranceClass::getInstance(QivLengthClass::getInstance());
  EXPECT_EQ(tolerance->getName(), "Qiv.Tolerance<Qiv.Length>");
  EXPECT_EQ(tolerance, QivToleranceClass::getInstance(QivLengthClass::getInstance()));
  EXPECT_TRUE(tolerance->inherits(QivLengthClass::getInstance()));
  // The tolerance class inherits from its quantity, so the object it creates is still a double and
  // can be read as one.
  QivLinked toleranceValue(tolerance->createObject());
  EXPECT_NE(dynamic_cast<QivDouble*>(toleranceValue.get()), nullptr);

  EXPECT_EQ(QivListClass::getInstance(QivIntegerClass::getInstance())->getName(),
            "Qiv.List<Qiv.Integer>");
  // Asking directly for a list over this class throws, while asking for the same list by name
  // further down gives null.
  EXPECT_THROW(QivListClass::getInstance(QivCSysClass::getInstance()), QivException);
  const auto* roles =
      QivObjListClass::getInstance(fbmBase("Fbm.DatumGeometry"), fbmBase("Fbm.RefGeometry"));
  EXPECT_EQ(roles->getName(), "Qiv.ObjList<Fbm.DatumGeometry:Fbm.RefGeometry>");
  // Asking again with the same pair must give the same address, as callers compare classes by
  // pointer.
  EXPECT_EQ(roles,
            QivObjListClass::getInstance(fbmBase("Fbm.DatumGeometry"), fbmBase("Fbm.RefGeometry")));
  // The register finds library classes and makes templates over them by name on request.
  EXPECT_EQ(QivConClass::findClass("Qiv.Angle", false), QivAngleClass::getInstance());
  EXPECT_EQ(QivConClass::findClass("Fbm.Feature", false), fbmBase("Fbm.Feature"));
  // The second argument allows a template to be made if the name is not yet registered; with false
  // only existing classes are found.
  EXPECT_EQ(QivConClass::findClass("Qiv.Tolerance<Qiv.Area>", true),
            QivToleranceClass::getInstance(QivAreaClass::getInstance()));
  EXPECT_EQ(QivConClass::findClass("Qiv.List<Qiv.CSys>", true), nullptr);
  EXPECT_EQ(QivConClass::findClass("Qiv.Nothing", true), nullptr);
  EXPECT_TRUE(QivLengthClass::getInstance()->isBaseType());
  EXPECT_FALSE(QivCSysClass::getInstance()->isBaseType());
  // An element class must be an item.
  EXPECT_THROW(QivObjListClass::getInstance(fbmBase("Fbm.RefGeometry"), fbmBase("Fbm.Tool")),
               QivException);
}

// A model's class dies with its engine; the next engine's class of the same name gets lists of
// its own, never one over the class that died.
TEST(QivClassTest, TemplatesOverAClassOfANameThatCameAgainAreOverTheNewClass)
{
  // Both classes live on the heap so that the first can end before the second. The second is made
  // while the first still exists, which guarantees different addresses, so a list left over from
  // the first cannot pass for one over the second.
  auto first = std::make_unique<QivFbmClass>("test", "Again", fbmBase("Fbm.Feature"));
  EXPECT_EQ(QivObjListClass::getInstance(first.get())->getItemClass(), first.get());
  auto second = std::make_unique<QivFbmClass>("test", "Again", fbmBase("Fbm.Feature"));
  first.reset();
  const QivObjListClass* list = QivObjListClass::getInstance(second.get());
  EXPECT_EQ(list->getItemClass(), second.get());
  EXPECT_EQ(list, QivObjListClass::getInstance(second.get())) << "made once for that class";
  // With false nothing is made here, so the register must already hold the new list under the name
  // that the old list also had.
  EXPECT_EQ(QivConClass::findClass("Qiv.ObjList<test.Again:test.Again>", false), list);
}

TEST(QivClassTest, MembersInNameOrderWithInheritedOnesAndRolesInDeclarationOrder)
{
  HoleType          hole;
  QivFbmFeatureType deep("feature", "HOLE_DEEP", &hole.type);
  deep.appendMember("BOTTOM_FACES", hole.type.getMember("FACES_CYLINDER_1")->getType());
  // A derived type cannot declare an inherited name again, not even with another value class.
  EXPECT_THROW(deep.appendMember("DIAMETER", QivDoubleClass::getInstance()), QivException);

  std::vector<std::string> names;
  for (const auto& [name, member] : deep.getMembers())
    names.push_back(name);
  // One own member, four from the hole type and four from the library classes above it are merged
  // into a single sorted sequence, so BOTTOM_FACES comes before names declared higher up.
  EXPECT_EQ(names,
            (std::vector<std::string>{"BOTTOM_FACES", "Comment", "DIAMETER", "FACES_CYLINDER_1",
                                      "FRAME", "Geometry", "Name", "Position", "TOOL"}));
  EXPECT_EQ(deep.getMembers(false).size(), 1u);
  // The super's roles come first, then the type's own. Name order would put BOTTOM_FACES first, so
  // this result shows that roles are not sorted.
  EXPECT_EQ(deep.getSubGeometryNames(),
            (std::vector<std::string>{"FACES_CYLINDER_1", "BOTTOM_FACES"}));
  // Constructing a type with a super is enough to enter it among that super's subclasses.
  EXPECT_EQ(hole.type.getSubClasses(), std::vector<const QivClass*>{&deep});
  EXPECT_EQ(deep.getName(), "feature.HOLE_DEEP");
  EXPECT_TRUE(deep.inherits(fbmBase("Fbm.Feature")));

  QivFbmFeatureType deeper("feature", "HOLE_DEEPER", &deep);
  deep.setAbstract(true);
  EXPECT_THROW(deep.createObject(), QivException);
  // The true argument searches below direct subclasses. The abstract type is filtered out, yet the
  // search still goes through it and finds the concrete type underneath.
  EXPECT_EQ(hole.type.getSubClasses(QivClass::byIsAbstract(false), true),
            std::vector<const QivClass*>{&deeper});
}

// Names of one class that differ only in a trailing number, more of them than a class keeps in
// itself, and a long one: each is found as the member it names, along the ancestor line too.
TEST(QivClassTest, ManyMembersOfLikeNamesAreEachFoundAndTwiceIsRefused)
{
  HoleType                 hole;
  QivFbmFeatureType        wide("feature", "HOLE_WIDE", &hole.type);
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i)
    names.push_back("DIAMETER_" + std::to_string(i));
  names.push_back(std::string(100, 'L'));
  std::vector<const QivClassMember*> members;
  // The returned pointers are kept while more members are added, so a member must stay at its
  // address when the sequence holding it grows.
  for (const std::string& name : names)
    members.push_back(wide.appendMember(name, QivLengthClass::getInstance()));
  QivFbmFeatureType below("feature", "HOLE_BELOW", &wide);
  for (std::size_t i = 0; i < names.size(); ++i)
  {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(wide.getMember(names[i]), members[i]);
    EXPECT_EQ(below.getMember(names[i]), members[i]);
    // With false the search stops at the class itself, so a member of its super is not found.
    EXPECT_EQ(below.getMember(names[i], false), nullptr);
    EXPECT_EQ(members[i]->getName(), names[i]);
    EXPECT_THROW(below.appendMember(names[i], QivDoubleClass::getInstance()), QivException);
  }
  // Near misses: one past the last number, the bare prefix, the same number spelled with a zero, a
  // name lacking its first letter, and the empty name. A lookup that compared only part of a name
  // would find a member for some of them.
  for (const char* absent : {"DIAMETER_13", "DIAMETER_", "DIAMETER_01", "IAMETER_1", ""})
    EXPECT_EQ(below.getMember(absent), nullptr) << absent;
  EXPECT_EQ(below.getMember("DIAMETER"), hole.type.getMember("DIAMETER"));
  EXPECT_EQ(below.getMember("Name"), fbmBase("Fbm.Object")->getMember("Name"));
  // The loop below indexes by the count of names, so a different size must end the test here.
  ASSERT_EQ(wide.getOwnMembers().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(wide.getOwnMembers()[i].get(), members[i]) << "declaration order";
}

// Class values are kept in name order whatever the order they were set in; setting a name again
// replaces its value, null removes it, and an own value hides the super's.
TEST(QivClassTest, ClassValuesInNameOrderReplacedRemovedAndInherited)
{
  HoleType          hole;
  QivFbmFeatureType deep("feature", "HOLE_DEEP", &hole.type);
  hole.type.setClassValue("IsHole", new QivBoolean(true));
  hole.type.setClassValue("AltDirection", new QivString("AXIS"));
  deep.setClassValue("IsTurning", new QivBoolean(true));
  deep.setClassValue("IsHole", new QivBoolean(false));
  deep.setClassValue("IsSurface", new QivBoolean(true));
  std::vector<std::string> names;
  for (const auto& [name, value] : deep.getOwnClassValues())
    names.push_back(name);
  // They were set as IsTurning, IsHole, IsSurface and come back sorted. AltDirection is missing
  // because it belongs to the super.
  EXPECT_EQ(names, (std::vector<std::string>{"IsHole", "IsSurface", "IsTurning"}));
  EXPECT_FALSE(deep.isHole()) << "the own value hides the super's";
  EXPECT_TRUE(hole.type.isHole());
  EXPECT_TRUE(deep.hasAltDirection()) << "inherited";

  // This link keeps the object alive on its own account, so the pointer stays good for the
  // comparisons whatever the class does with its link.
  QivLinked kept(new QivBoolean(true));
  deep.setClassValue("IsSurface", kept.get());
  EXPECT_EQ(deep.getOwnClassValue("IsSurface"), kept.get());
  deep.setClassValue("IsSurface", kept.get());
  EXPECT_EQ(deep.getOwnClassValue("IsSurface"), kept.get()) << "set again to the same value";
  deep.setClassValue("IsHole", nullptr);
  EXPECT_EQ(deep.getOwnClassValue("IsHole"), nullptr);
  EXPECT_TRUE(deep.isHole()) << "the super's shows again";
  // Removing a name that was never set must neither fail nor leave an entry, so only IsSurface and
  // IsTurning remain.
  deep.setClassValue("Absent", nullptr);
  EXPECT_EQ(deep.getOwnClassValues().size(), 2u);
  EXPECT_EQ(deep.getClassValue("Absent"), nullptr);
}

// The small sequence behind members, class values and conditions: elements past its own room go
// to the heap; copies, moves, inserts and erases keep every element and its order.
TEST(QivSmallVectorTest, KeepsElementsAndOrderInsideAndOnTheHeap)
{
  using Texts = QivSmallVector<std::string, 2>;
  const std::string long1(40, 'a'), long2(40, 'b');
  // The counts surround the inner room of two: empty, partly filled, exactly full, one past it,
  // and enough to grow further.
  for (std::size_t count : {0u, 1u, 2u, 3u, 9u})
  {
    SCOPED_TRACE(count);
    Texts                    texts;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i)
    {
      // Each element has its own length and letter, from 20 times 'a' for index 0 to 28 times 'i'
      // for index 8, so a lost or swapped element shows.
      texts.emplace_back(std::string(20 + i, char('a' + i)));
      expected.push_back(std::string(20 + i, char('a' + i)));
    }
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), expected);
    Texts copy(texts);
    EXPECT_TRUE(copy == texts);
    Texts moved(std::move(copy));
    EXPECT_TRUE(moved == texts);
    // Reading the source after the move is intended: this container promises to leave it empty.
    EXPECT_TRUE(copy.empty());
    // Three elements exceed the inner room, so the assignment has to replace heap contents with a
    // sequence that may be shorter or longer.
    Texts assigned{long1, long2, long1};
    assigned = moved;
    EXPECT_TRUE(assigned == texts);
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == texts);

    // With a count of 0 this inserts into an empty sequence, and with 2 it is the insert that
    // outgrows the inner room.
    assigned.emplace(assigned.begin(), long1);
    expected.insert(expected.begin(), long1);
    assigned.emplace(assigned.end(), long2);
    expected.push_back(long2);
    EXPECT_EQ(std::vector<std::string>(assigned.begin(), assigned.end()), expected);
    assigned.erase(assigned.begin());
    expected.erase(expected.begin());
    EXPECT_EQ(std::vector<std::string>(assigned.begin(), assigned.end()), expected);
    // The insert at the front was erased again but the one at the end remains, so the sequence is
    // the original plus one element.
    EXPECT_FALSE(assigned == texts) << "one more element";
  }
}

TEST(QivObjectTest, ValuesByPathDefaultsAndDeepCopy)
{
  HoleType  hole;
  QivLinked object(hole.type.createObject());
  auto*     feature = dynamic_cast<QivFbmFeature*>(object.get());
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(feature->getType(), &hole.type);
  // A declared member without a value reads as null, whereas a name the type does not have throws.
  EXPECT_EQ(feature->getMemberValue("DIAMETER"), nullptr);
  EXPECT_THROW(feature->getMemberValue("NO_SUCH"), QivException);
  // Creating an object does not apply the defaults; DIAMETER becomes 10.0 only through this call.
  feature->setMemberDefaultValues();
  EXPECT_EQ(static_cast<const QivDouble*>(feature->getMemberValue("DIAMETER"))->getValue(), 10.0);
  // The default is copied, not shared.
  EXPECT_NE(feature->getMemberValue("DIAMETER"),
            hole.type.getMember("DIAMETER")->getDefaultValue());
  // A plain double is not a length.
  EXPECT_THROW(feature->setMemberValue("DIAMETER", new QivDouble(3.0)), QivException);

  feature->setPosition(QivCSys({1, 2, 3}, {0, 1, 0}, {0, 0, 1}));
  feature->setName("H1");
  feature->setGeometry({11, 12});
  // The list value is created from the member's own type, so its class matches what the member
  // accepts.
  auto* faces = static_cast<QivObjListValue*>(
      hole.type.getMember("FACES_CYLINDER_1")->getType()->createObject());
  auto* face = static_cast<QivRefGeometry*>(fbmBase("Fbm.RefGeometry")->createObject());
  face->setEntity(11);
  faces->items().append(face);
  feature->setMemberValue("FACES_CYLINDER_1", faces);
  // A path through a member that holds an object; null while the object on the way is unset.
  EXPECT_EQ(feature->getMemberValue("TOOL.Libref"), nullptr);
  // Reading through the unset tool gives null, but writing throws because there is no object to
  // take the value.
  EXPECT_THROW(feature->setMemberValue("TOOL.Libref", new QivString("x")), QivException);
  auto* tool = static_cast<QivFbmTool*>(fbmBase("Fbm.Tool")->createObject());
  feature->setMemberValue("TOOL", tool);
  feature->setMemberValue("TOOL.Libref", new QivString("DRILL_8"));
  EXPECT_EQ(tool->getLibref(), "DRILL_8");
  EXPECT_THROW(feature->getMemberValue("TOOL.NO_SUCH"), QivException);

  QivLinked copied(feature->copy());
  auto*     twin = static_cast<QivFbmFeature*>(copied.get());
  // Equality goes by content: the faces in the two features are different objects at this point
  // and still compare equal.
  EXPECT_TRUE(twin->equals(*feature));
  EXPECT_EQ(twin->getName(), "H1");
  // Positions count from 1, so get(2) on {11, 12} gives 12. In the same way a list of one item
  // accepts only 1, and both 0 and 2 throw below.
  EXPECT_EQ(twin->getGeometry().get(2), 12);
  EXPECT_EQ(twin->getPosition()->getOrigin(), (QivXYZ{1, 2, 3}));
  auto* twinFaces = static_cast<QivObjListValue*>(twin->getMemberValue("FACES_CYLINDER_1"));
  ASSERT_EQ(twinFaces->items().size(), 1u);
  EXPECT_NE(twinFaces->items().get(1), face);
  // A shared object (the tool) is referred to again, not copied.
  EXPECT_EQ(twin->getMemberValue("TOOL"), tool);
  // Changing the copy leaves the original alone.
  static_cast<QivRefGeometry*>(twinFaces->items().get(1))->setEntity(99);
  static_cast<QivDouble*>(twin->getMemberValue("DIAMETER"))->setValue(4.0);
  EXPECT_EQ(face->getEntity(), 11);
  EXPECT_FALSE(twin->equals(*feature));
  EXPECT_THROW(twinFaces->items().get(0), QivException);
  EXPECT_THROW(twinFaces->items().get(2), QivException);
}

TEST(QivObjectTest, LinksKeepObjectsAliveAndTheLastPurgeDeletesThem)
{
  // Reports its own destruction through a flag outside the object, which can still be read once
  // the object is gone. The flag must therefore outlive the probe.
  struct Probe : QivInteger
  {
    explicit Probe(bool& gone) : m_gone(gone) {}
    ~Probe() override { m_gone = true; }
    bool& m_gone;
  };
  bool  gone  = false;
  auto* probe = new Probe(gone);
  {
    QivObjList<QivObject*> list;
    list.append(probe);
    probe->link();
    // One link belongs to the list and one comes from the explicit call. When the list goes out of
    // scope its link goes with it and one is left.
    EXPECT_EQ(probe->getLinkCount(), 2);
  }
  EXPECT_FALSE(gone);
  // Gives back the last link, which deletes the object, so probe must not be used after this.
  probe->purge();
  EXPECT_TRUE(gone);
}

TEST(QivFbmSetupTest, SetupFilesAnObjectInEveryListOfItsKinds)
{
  QivLinked setupObject(fbmBase("Fbm.Setup")->createObject());
  auto*     setup = static_cast<QivFbmSetup*>(setupObject.get());
  auto*     group = static_cast<QivFbmFeatureGroup*>(fbmBase("Fbm.FeatureGroup")->createObject());
  auto*     operation = static_cast<QivFbmOperation*>(fbmBase("Fbm.Operation")->createObject());
  // One call files the group under feature groups, geometry groups and all groups, since it is of
  // each of those kinds, but not under method groups.
  group->setSetup(setup);
  operation->setSetup(setup);
  EXPECT_EQ(setup->getFeatureGroups().size(), 1u);
  EXPECT_EQ(setup->getGeometryGroups().size(), 1u);
  EXPECT_EQ(setup->getGroups().size(), 1u);
  EXPECT_TRUE(setup->getMethodGroups().empty());
  EXPECT_EQ(setup->getOperations().size(), 1u);
  // Appending also sets the operation's reference back to its group, so both directions agree.
  group->appendOperation(operation);
  EXPECT_EQ(operation->getFeatureGroup(), group);
  // Filing twice keeps one entry; leaving the setup takes it out of every list.
  group->setSetup(setup);
  EXPECT_EQ(setup->getGeometryGroups().size(), 1u);
  group->setSetup(nullptr);
  EXPECT_TRUE(setup->getGroups().empty());
  EXPECT_TRUE(setup->getFeatureGroups().empty());
}

TEST(QivFbmOperationAddOnTest, ChildrenFollowTheirParentAddOnInJoiningOrder)
{
  const QivClass* addOn = fbmBase(QivFbmObjectModel::OperationAddOnTypeName);
  // A class derived from the add-on class, used to tell the two children apart when add-ons are
  // asked for by class.
  QivFbmClass     event("ude", "Coolant", addOn);
  auto            make = [](const QivClass& cls)
  { return static_cast<QivFbmOperationAddOn*>(cls.createObject()); };
  QivLinked             control(make(*addOn)), other(make(*addOn));
  auto*                 parent = static_cast<QivFbmOperationAddOn*>(control.get());
  auto*                 second = static_cast<QivFbmOperationAddOn*>(other.get());
  QivFbmOperationAddOn* first  = make(event);
  QivFbmOperationAddOn* plain  = make(*addOn);
  // Only the child is told of its parent; the parent's list follows from that, in the order of
  // these calls.
  first->setParentAddOn(parent);
  first->setParentMemberName("GenericMotionControl");
  plain->setParentAddOn(parent);
  EXPECT_EQ(parent->getAddOns().items(), (std::vector<QivFbmOperationAddOn*>{first, plain}));
  // The plain child is of the base class, not of the event class, so the filter leaves it out.
  EXPECT_EQ(parent->getAddOns(&event).items(), std::vector<QivFbmOperationAddOn*>{first});
  EXPECT_EQ(first->getParentMemberName(), "GenericMotionControl");
  // Moving a child takes it from its old parent; a parent below its own child is refused.
  first->setParentAddOn(second);
  EXPECT_EQ(parent->getAddOns().items(), std::vector<QivFbmOperationAddOn*>{plain});
  EXPECT_EQ(first->getParentAddOn(), second);
  // The second add-on is already the parent of the first, so accepting this would close a loop in
  // which neither has a topmost parent.
  EXPECT_THROW(second->setParentAddOn(first), QivException);
}
