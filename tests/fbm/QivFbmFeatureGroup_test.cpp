/*
 * Builds small setups of features, operations and candidate geometry groups, then checks which
 * candidates accept a feature group and how lists of groups are split, merged and sorted. Types
 * supplies one front-side and one reversed operation type, and Work creates the objects and files
 * them in a single setup. The acceptance test makes a fresh Work for each row of its table, while
 * the second test carries the same groups through split and merge, so its steps depend on their
 * order.
 */
#include "fbm/QivFbm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The name has to be that of an existing base class, because make and Work call createObject on
// the result without checking it.
const QivClass* fbmBase(const char* name)
{
  return QivFbmObjectModel::getBaseClass(name);
}

// The cast is unchecked, so T has to fit the class that baseName names. The result is a bare
// pointer and still needs something to hold it: Work files its objects in the setup, and the
// program group below gets its own QivLinked.
template <class T> T* make(const char* baseName)
{
  return static_cast<T*>(fbmBase(baseName)->createObject());
}

// Operation types as the knowledge defines them: a drilling from the front, a back spot face.
struct Types
{
  QivFbmOperationType drilling{"operation", "DRILLING", fbmBase("Fbm.Operation")};
  QivFbmOperationType backFacing{"operation", "BACK_SPOT_FACING", fbmBase("Fbm.Operation")};
  Types()
  {
    drilling.appendMember("DEPTH", QivDoubleClass::getInstance());
    // The flag is set on the class, not on single operations, so an operation made from this type
    // counts as reversed with no further call. This type gets no DEPTH member, unlike drilling.
    backFacing.setClassValue("IsReversed", new QivBoolean(true));
  }
};

// A setup holding feature groups; every object made here is filed in it.
struct Work
{
  // Holder has to stay declared before setup: members are initialized in declaration order, and
  // setup takes its pointer from holder.
  QivLinked    holder{fbmBase("Fbm.Setup")->createObject()};
  QivFbmSetup* setup = static_cast<QivFbmSetup*>(holder.get());
  QivFbmSetup* s() const { return setup; }

  // A feature the tool reaches along `access`: its frame's Z points the other way, into the
  // material, as found features' frames do.
  QivFbmFeature* feature(QivXYZ access)
  {
    // For access (0,0,1) the frame's Z becomes (0,0,-1): the tool comes from above and the
    // material lies below.
    const QivXYZ z{-access.x, -access.y, -access.z};
    // Any X axis normal to Z will do.
    const QivXYZ helper = std::fabs(z.x) < 0.9 ? QivXYZ{1, 0, 0} : QivXYZ{0, 1, 0};
    // Subtracting the helper's part along Z leaves a vector normal to Z. For access (1,0,0), Z is
    // (-1,0,0), so the helper is Y, along is 0 and X becomes (0,1,0). With world X as helper the
    // difference would be the zero vector, which gives no axis; hence the switch at 0.9.
    const double along  = helper.x * z.x + helper.y * z.y + helper.z * z.z;
    const QivXYZ x{helper.x - along * z.x, helper.y - along * z.y, helper.z - along * z.z};
    QivCSys      frame({0, 0, 0}, x, z);
    auto*        f = make<QivFbmFeature>("Fbm.Feature");
    f->setWorldPosition(frame);
    f->setSetup(s());
    return f;
  }
  QivFbmOperation* operation(const QivClass& type, double depth = 0.0)
  {
    auto* op = static_cast<QivFbmOperation*>(type.createObject());
    // A depth passed for a type without this member, such as backFacing, is ignored.
    if (type.getMember("DEPTH"))
      op->setMemberValue("DEPTH", new QivDouble(depth));
    op->setSetup(setup);
    return op;
  }
  // Features and operations are appended in the order given, and the tests compare the resulting
  // lists in that order.
  QivFbmFeatureGroup* group(std::initializer_list<QivFbmFeature*>   features,
                            std::initializer_list<QivFbmOperation*> operations)
  {
    auto* g = make<QivFbmFeatureGroup>("Fbm.FeatureGroup");
    g->setSetup(setup);
    for (QivFbmFeature* f : features)
      g->appendFeature(f);
    for (QivFbmOperation* op : operations)
      g->appendOperation(op);
    return g;
  }
  // A null axis leaves the group without one of its own, so acceptance has to look to the parent;
  // with a null parent as well, nothing limits the direction.
  QivFbmGeometryGroup* geometry(QivDirection* axis, QivFbmGeometryGroup* parent = nullptr)
  {
    auto* g = make<QivFbmGeometryGroup>("Fbm.GeometryGroup");
    g->setSetup(setup);
    g->setToolAxis(axis);
    g->setParent(parent);
    return g;
  }
};

QivDirection* axisZ()
{
  return new QivVecDirection(QivUVector3({0, 0, 1}));
}

// A frame direction that admits tilts up to maxTilt degrees from Z, turned between the rotation
// limits about Z.
QivDirection* cone(double maxTilt, double minRotation = 0.0, double maxRotation = 360.0)
{
  // The frame has its X along world X and its Z along world Z, so tilt and rotation count from the
  // same axes as in tilted below.
  auto* direction = new QivCSysDirection(QivCSys({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
  direction->setMaxTiltAngle(maxTilt);
  direction->setMinRotationAngle(minRotation);
  direction->setMaxRotationAngle(maxRotation);
  return direction;
}

// Gives a unit vector leaning tiltDeg from Z and turned rotationDeg from X towards Y. For example,
// tilted(45, 80) is about (0.123, 0.696, 0.707).
QivXYZ tilted(double tiltDeg, double rotationDeg)
{
  const double t = tiltDeg * M_PI / 180.0, r = rotationDeg * M_PI / 180.0;
  return {std::sin(t) * std::cos(r), std::sin(t) * std::sin(r), std::cos(t)};
}
} // namespace

TEST(QivFbmFeatureGroupTest, AcceptanceFollowsTheToolAxisOwnOrInherited)
{
  struct Case
  {
    const char*                    name;
    // Held as a function so that each pass of the loop makes its own direction object for its own
    // setup.
    std::function<QivDirection*()> axis; // of the candidate's parent when onParent
    bool                           onParent;
    QivXYZ                         access;
    // Passed straight to isAcceptableBy. The group under test holds just a drilling operation in
    // each case, so this argument and not the group's content picks the side.
    bool                           reversed;
    bool                           accepted;
  };
  const Case cases[] = {
      {"fixed Z axis, feature along Z", axisZ, false, {0, 0, 1}, false, true},
      {"fixed Z axis, feature along X", axisZ, false, {1, 0, 0}, false, false},
      {"reversed operations need the opposite side", axisZ, false, {0, 0, 1}, true, false},
      {"reversed operations on a feature facing down", axisZ, false, {0, 0, -1}, true, true},
      {"the parent's axis when the candidate has none", axisZ, true, {1, 0, 0}, false, false},
      {"within the tilt limit", [] { return cone(30); }, false, tilted(29, 45), false, true},
      {"beyond the tilt limit", [] { return cone(30); }, false, tilted(31, 45), false, false},
      {"inside the rotation range", [] { return cone(90, 0, 90); }, false, tilted(45, 80), false,
       true},
      {"outside the rotation range", [] { return cone(90, 0, 90); }, false, tilted(45, 100), false,
       false},
      {"along Z any rotation range admits",
       [] { return cone(10, 100, 120); },
       false,
       {0, 0, 1},
       false,
       true},
      {"no axis anywhere constrains nothing",
       [] { return nullptr; },
       false,
       {1, 0, 0},
       false,
       true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Work                 s;
    Types                types;
    QivFbmGeometryGroup* candidate = nullptr;
    if (c.onParent)
    {
      // The candidate itself has no axis here. Since a group with no axis anywhere accepts all
      // directions, the expected refusal of X can come only from the parent's Z axis.
      QivFbmGeometryGroup* parent = s.geometry(c.axis());
      candidate                   = s.geometry(nullptr, parent);
    }
    else
      candidate = s.geometry(c.axis());
    QivFbmFeatureGroup* group = s.group({s.feature(c.access)}, {s.operation(types.drilling)});
    EXPECT_EQ(group->isAcceptableBy(candidate, c.reversed), c.accepted);
  }
}

TEST(QivFbmFeatureGroupTest, SplitMergeAndSortOfGroups)
{
  Work  s;
  Types types;
  // A hole facing up: drilled from the front, spot faced from the back.
  QivFbmFeature*       hole  = s.feature({0, 0, 1});
  QivFbmOperation*     drill = s.operation(types.drilling, 5.0);
  QivFbmOperation*     back  = s.operation(types.backFacing);
  QivFbmFeatureGroup*  group = s.group({hole}, {drill, back});
  QivFbmGeometryGroup* top   = s.geometry(axisZ());
  // One reversed operation among the two is enough.
  EXPECT_TRUE(group->hasReversedOperations());

  QivObjList<QivFbmGeometryGroup*> candidates;
  candidates.append(top);
  QivObjList<QivFbmFeatureGroup*> groups;
  groups.append(group);
  // Top reaches the hole from +Z alone, which suits drill but not back. The reversed operation
  // therefore moves to a new group at the end of the list, while the original group object stays
  // first and keeps drill.
  QivFbmFeatureGroup::splitWithReversedOperations(candidates, groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(group->getOperations().items(), std::vector<QivFbmOperation*>{drill});
  // QivObjList::get counts from 1, so this is the second group.
  QivFbmFeatureGroup* reversed = groups.get(2);
  EXPECT_EQ(reversed->getOperations().items(), std::vector<QivFbmOperation*>{back});
  EXPECT_EQ(reversed->getFeatures().items(), std::vector<QivFbmFeature*>{hole});
  // The split does not need a candidate for the new group: top still refuses it.
  EXPECT_FALSE(reversed->isAcceptableBy(top, true));

  // A candidate that reaches both sides keeps the group whole.
  {
    QivObjList<QivFbmGeometryGroup*> everywhere;
    // A tilt limit of 180 degrees with the full turn covers both +Z and -Z.
    everywhere.append(s.geometry(cone(180)));
    QivObjList<QivFbmFeatureGroup*> both;
    both.append(s.group({s.feature({0, 0, 1})},
                        {s.operation(types.drilling), s.operation(types.backFacing)}));
    QivFbmFeatureGroup::splitWithReversedOperations(everywhere, both);
    EXPECT_EQ(both.size(), 1u);
  }

  // Merging back undoes the split.
  QivFbmFeatureGroup::mergeWithReversedOperations(groups);
  // The original group survives and takes the reversed operation back behind drill, as before the
  // split.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(group->getOperations().items(), (std::vector<QivFbmOperation*>{drill, back}));

  // Identical operations (same class and values) merge their features; a different depth does not.
  QivFbmFeature*                  second = s.feature({0, 0, 1});
  QivFbmFeature*                  third  = s.feature({0, 0, 1});
  QivObjList<QivFbmFeatureGroup*> work;
  // Depths 5, 8, 5: the third group joins the first and leaves the list, so the group of depth 8
  // stays second.
  work.append(s.group({hole}, {s.operation(types.drilling, 5.0)}));
  work.append(s.group({second}, {s.operation(types.drilling, 8.0)}));
  work.append(s.group({third}, {s.operation(types.drilling, 5.0)}));
  QivFbmFeatureGroup::mergeWithIdenticalOperations(work);
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work.get(1)->getFeatures().items(), (std::vector<QivFbmFeature*>{hole, third}));
  EXPECT_EQ(work.get(2)->getFeatures().items(), std::vector<QivFbmFeature*>{second});

  // Operations sorted as the program group lists them; others keep their order after them.
  auto*            program = make<QivFbmProgramGroup>("Fbm.ProgramGroup");
  // The program group is not filed in the setup, so it needs a holder of its own.
  QivLinked        keepProgram(program);
  QivFbmOperation* a = s.operation(types.drilling, 1.0);
  QivFbmOperation* b = s.operation(types.drilling, 2.0);
  QivFbmOperation* c = s.operation(types.drilling, 3.0);
  // The order of these calls sets the program's order, a before c. The list b, c, a then sorts to
  // a, c, b, with b last because it has no program group.
  a->setProgramGroup(program);
  c->setProgramGroup(program);
  QivFbmFeatureGroup* unsorted = s.group({hole}, {b, c, a});
  unsorted->sortOperations(program);
  EXPECT_EQ(unsorted->getOperations().items(), (std::vector<QivFbmOperation*>{a, c, b}));

  // Fewest children first.
  QivFbmGeometryGroup* parent = s.geometry(nullptr);
  s.geometry(nullptr, parent);
  // True means that the first argument has fewer children: top has none, parent has the one just
  // made.
  EXPECT_TRUE(QivFbmObject::gtChildCount(top, parent));
  EXPECT_FALSE(QivFbmObject::gtChildCount(parent, top));
}
