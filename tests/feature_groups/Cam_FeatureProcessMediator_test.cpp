// The feature process mediator on the host's CAM objects and the legacy feature groups as they
// register at load: the parenting rules of groups inside and outside a feature process, the start
// holes of a wire-EDM group, turning members, wire-EDM processes and the searches by class.
#include "process/Cam_FeatureProcessMediator.h"

#include "cam/CamSchema.h"
#include "cam/LatheWedmClasses.h"
#include "feature_groups/FBM_geom.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_GeometryDistribution.h"
#include "feature_sets/FeatureSetsTestSupport.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "sys/Assert.h"
#include "sys/Tolerance.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using namespace Vorn;
using Cam::FeatureProcessMediatorFactory;
using Cam::IFeature;
using Cam::IFeatureProcessMediator;

namespace
{
// Shares the session and the builders for groups, operations and start-hole records. Two ways of
// building a tree exist side by side: hold writes the links directly, while insert asks the group
// itself and so depends on its acceptance rules.
class FeatureProcessMediator : public FeatureSetsTest::Session
{
protected:
  // The session comes up first and the classes and schema are registered before the mediator is
  // fetched. A null mediator is a fatal failure here, so the test body does not run with it.
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    Cam::RegisterGeometryDistribution();
    m_mediator = FeatureProcessMediatorFactory::GetMediator();
    ASSERT_NE(m_mediator, nullptr);
  }

  static PARAM* make(int classId, const char* name) { return PARAM_create(classId, UString(name)); }
  static FeatureProcessGeometry* process(const char* name)
  {
    FeatureProcessGeometry* group = FeatureProcessGeometry::Create(NULL_TAG);
    group->SetName(UString(name));
    return group;
  }
  // The feature process group takes these members once it asks the mediator itself; here they are
  // placed as a part file holds them: the group's member list and the member's parent in the view.
  static void hold(NCGRP* group, PARAM* member)
  {
    // The attribute is written as a whole, so the present members are copied first and the new one
    // is appended. Members thus keep the order of the hold calls.
    OM::Value members;
    for (const tag_t t : group->m_members)
      members.items.emplace_back(t);
    members.items.emplace_back(member->Tag());
    OM::SetAttributeValue(group, NCGRP::m_membersAttId, members);
    // A member has one parent slot per view, so the group's own view decides which slot is
    // written.
    const int slot = member->ask_parent_index_of_view(static_cast<SETUP_view_t>(group->ask_view()));
    // The member is logged before its parent list is resized, because the resize changes the
    // object directly and not through an attribute call.
    OM::OM__log(member);
    // The list only grows: for slot 2 and a list of one entry it becomes three long, with NULL_TAG
    // in the new slots. Parents in other views stay in place.
    if (member->m_parents.size() <= static_cast<std::size_t>(slot))
      member->m_parents.resize(static_cast<std::size_t>(slot) + 1, NULL_TAG);
    OM::TagVla::SetTwoWayTagValue(member, PARAM::m_parentsAttId, slot, group->Tag());
  }
  // The group must be an NCGRP. The fatal assertion leaves only this helper, so a refused
  // insertion marks the test as failed but the test body goes on.
  static void insert(PARAM* group, PARAM* member)
  {
    UString reason;
    ASSERT_TRUE(dynamic_cast<NCGRP*>(group)->insert(nullptr, member, &reason)) << reason.str();
  }
  // The two values sit on different objects: the kind on the operation, the type on the drive
  // method it hands out. Of the combinations in the parenting table, only 211 with 40 is mediated.
  static PARAM* contouring(const char* name, int kind, int driveMethodType)
  {
    auto* operation = dynamic_cast<SCOPR*>(make(SCOPR::ThisClassId, name));
    EXPECT_TRUE(operation->set_int_value(CamHost::kParamContouringKind, kind));
    EXPECT_TRUE(operation->ask_drive_method(true)->set_int_value(CamHost::kParamDriveMethodType,
                                                                 driveMethodType));
    return operation;
  }
  // A record with the start-hole values given (none where unset).
  IFeature* startHole(std::optional<double> x, std::optional<double> y)
  {
    // An unset coordinate adds no attribute at all, which keeps a missing value distinct from a
    // stored 0.0. The comparison tests rely on that difference.
    IFeature* f      = feature();
    auto*     record = dynamic_cast<Cam::FeatureUserDefined*>(f->GetBaseOMObject());
    if (x)
      record->InsertAttribute(attribute(record, "START_HOLE_POS_X", *x));
    if (y)
      record->InsertAttribute(attribute(record, "START_HOLE_POS_Y", *y));
    return f;
  }

  IFeatureProcessMediator* m_mediator = nullptr;
};
} // namespace

TEST_F(FeatureProcessMediator, OneInstanceIsMadeAtLoad)
{
  EXPECT_EQ(FeatureProcessMediatorFactory::GetMediator(), m_mediator);
  // The factory returns the interface, so the cast confirms which class stands behind it.
  EXPECT_NE(dynamic_cast<Cam::FeatureProcessMediator*>(m_mediator), nullptr);
}

// The groups are built first and then only queried: no row places its object, so loose and lathe
// can serve in several rows. What matters is where each group stands, since mill and wedm are held
// by a process and loose is not.
TEST_F(FeatureProcessMediator, ParentingRulesInsideAndOutsideAFeatureProcess)
{
  FeatureProcessGeometry* holes = process("HOLES");
  PARAM*                  mill  = make(MILL_bnd::ThisClassId, "MILL_BND");
  PARAM*                  wedm  = make(WEDM_int::ThisClassId, "WEDM_INT");
  hold(holes, mill);
  hold(holes, wedm);
  PARAM* loose   = make(MILL_bnd::ThisClassId, "LOOSE_BND");
  PARAM* turning = make(TURN_bnd::ThisClassId, "TURN_BND");
  PARAM* lathe   = process("LATHE");
  hold(dynamic_cast<NCGRP*>(lathe), make(UDLOP::ThisClassId, "UDLOP_1"));
  hold(dynamic_cast<NCGRP*>(lathe), make(UDLOP::ThisClassId, "UDLOP_2"));
  PARAM* taken = make(MILL_bnd::ThisClassId, "TAKEN_BND");
  // This gives the boundary group a cavity milling member before it is offered to the process; the
  // empty loose group is the accepted counterpart.
  insert(taken, make(PMOP_cv::ThisClassId, "CAVITY_IN_TAKEN"));
  PARAM* nested = make(MILL_bnd::ThisClassId, "NESTED_BND");
  hold(dynamic_cast<NCGRP*>(nested), process("INNER"));

  // Mediated and accepted are separate answers. A pair no handler serves gives false for both and
  // an empty reason, while a mediated pair may still be refused. Only the cavity and face milling
  // rows expect a refusal text.
  const struct
  {
    const char* name;
    PARAM*      group;
    PARAM*      object;
    bool        mediated;
    bool        accepted;
    const char* reason;
  } cases[] = {
      {"a geometry group below a boundary group in a process", mill,
       make(MILL_area::ThisClassId, "AREA"), true, false, ""},
      {"no operation", mill, make(NCMTHD::ThisClassId, "METHOD"), false, false, ""},
      {"cavity milling under a boundary group", mill, make(PMOP_cv::ThisClassId, "CAVITY"), true,
       false, "PMOP_cv operation cannot inherit part boundaries."},
      {"face milling under a boundary group", mill, make(PMOP_fc::ThisClassId, "FACE"), true, false,
       "PMOP_fc operation cannot inherit part boundaries."},
      {"boundary milling is no face or cavity milling", mill, make(PMOP_fb::ThisClassId, "FB"),
       false, false, ""},
      {"wire EDM in a wire-EDM group without features", wedm, make(WEOP::ThisClassId, "WEDM_OP"),
       true, true, ""},
      {"wire EDM under a boundary group", mill, make(WEOP::ThisClassId, "WEDM_OP_2"), false, false,
       ""},
      {"boundary-driven contouring", mill, contouring("CONTOUR", 211, 40), true, true, ""},
      {"contouring of another drive method", mill, contouring("CONTOUR_30", 211, 30), false, false,
       ""},
      {"area milling", mill, contouring("AREA_MILL", 210, 40), false, false, ""},
      {"a process of lathe work under a turning boundary", turning, lathe, true, true, ""},
      {"a process under a boundary group outside any process", loose, lathe, false, false, ""},
      {"an empty boundary group offered to a process", holes, loose, true, true, ""},
      {"a boundary group that holds cavity milling", holes, taken, true, false, ""},
      {"a boundary group that holds a process", holes, nested, true, false, ""},
      {"no handler serves a plain geometry group", holes, make(NCGEOM::ThisClassId, "GEOMETRY"),
       false, false, ""},
      {"a method group is no geometry group", make(NCMTHD::ThisClassId, "METHOD_2"), loose, false,
       false, ""},
      {"no group", nullptr, loose, false, false, ""},
      {"no object", holes, nullptr, false, false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_mediator->IsParentingMediated(c.group, c.object), c.mediated);
    // The text is filled beforehand so that an empty expected reason proves something:
    // CanAcceptChild must clear it even when it accepts the child or doesn't mediate the pair.
    UString reason("untouched");
    EXPECT_EQ(m_mediator->CanAcceptChild(c.group, c.object, reason), c.accepted);
    EXPECT_EQ(reason.str(), c.reason);
  }
}

TEST_F(FeatureProcessMediator, ATurningBoundaryTakesAProcessOfLatheWorkOnly)
{
  PARAM*                  turning = make(TURN_bnd::ThisClassId, "TURN_BND");
  FeatureProcessGeometry* lathe   = process("LATHE");
  UString                 reason;
  EXPECT_TRUE(m_mediator->CanAcceptChild(turning, lathe, reason)) << "no operations yet";
  // Three different operation classes count as lathe work here, so the rule can't be a test for a
  // single class.
  hold(lathe, make(UDLOP::ThisClassId, "UDLOP_1"));
  hold(lathe, make(LMCOP::ThisClassId, "LATHE_MILL"));
  hold(lathe, make(TROPR::ThisClassId, "TURN")); // operation type 5
  EXPECT_TRUE(m_mediator->CanAcceptChild(turning, lathe, reason));
  EXPECT_TRUE(m_mediator->HasTurningMember(lathe));
  // One milling operation is enough for a refusal, although the three lathe operations are still
  // in the process.
  hold(lathe, make(PMOP_fb::ThisClassId, "MILL"));
  EXPECT_FALSE(m_mediator->CanAcceptChild(turning, lathe, reason));
  EXPECT_TRUE(reason.str().empty());
  EXPECT_FALSE(m_mediator->CanAcceptChild(make(NCGEOM::ThisClassId, "NOT_TURNING"), lathe, reason))
      << "only a turning boundary, exactly";
}

TEST_F(FeatureProcessMediator, AContactTrimRefusesOperationsThatCannotFollowTheContact)
{
  FeatureProcessGeometry* holes = process("HOLES");
  PARAM*                  wedm  = make(WEDM_int::ThisClassId, "WEDM_INT");
  hold(holes, wedm);
  PARAM*  operation = make(WEOP::ThisClassId, "WEDM_OP");
  UString reason;
  // Acceptance is asserted before the trim type changes, so the later refusal can only come from
  // the contact setting.
  ASSERT_TRUE(m_mediator->CanAcceptChild(wedm, operation, reason));
  ASSERT_TRUE(wedm->set_int_value(CamHost::kParamTrimBoundaryType, CamHost::kTrimBoundaryContact));
  // The pair stays mediated, which shows that the refusal is a decision of the handler and not the
  // answer for a pair nobody serves.
  EXPECT_TRUE(m_mediator->IsParentingMediated(wedm, operation));
  EXPECT_FALSE(m_mediator->CanAcceptChild(wedm, operation, reason));
}

TEST_F(FeatureProcessMediator, AWireEdmGroupTakesItsOperationWhenTheStartHolesAgree)
{
  FeatureProcessGeometry* holes = process("HOLES");
  PARAM*                  wedm  = make(WEDM_int::ThisClassId, "WEDM_INT");
  hold(holes, wedm);
  PARAM*            operation = make(WEOP::ThisClassId, "WEDM_OP");
  Cam::FeatureList* set       = list();
  // The group refers to the feature list by its tag, so features inserted into the list later
  // count for the group without setting the parameter again.
  ASSERT_TRUE(wedm->set_eid_value(CamHost::kParamFeatureGeometryData, set->Tag()));
  UString reason;
  EXPECT_TRUE(m_mediator->CanAcceptChild(wedm, operation, reason)) << "a set without features";

  const double tolerance = EQ_ask_length_tolerance();
  ASSERT_TRUE(set->InsertFeature(startHole(10.0, 0.0)));
  // Y differs from the first feature by exactly the tolerance, and the limit is inclusive.
  // Starting at 0 keeps that difference exact.
  ASSERT_TRUE(set->InsertFeature(startHole(10.0, tolerance)));
  EXPECT_TRUE(m_mediator->CanAcceptChild(wedm, operation, reason)) << "exactly the tolerance apart";
  // With Y at 0, one and three tolerances, the third feature is out of reach of both earlier ones,
  // so the group as a whole is refused.
  ASSERT_TRUE(set->InsertFeature(startHole(10.0, 3 * tolerance)));
  EXPECT_FALSE(m_mediator->CanAcceptChild(wedm, operation, reason));
}

TEST_F(FeatureProcessMediator, StartHolePositionsCompareEachFeatureWithTheFirst)
{
  const double tolerance = EQ_ask_length_tolerance();
  // Differences of exactly the tolerance are exact in binary only against 0.
  IFeature* atStart   = startHole(0.0, 5.0);
  // The difference to atStart is 0 minus the negative tolerance, exactly the tolerance, and so
  // still the same position.
  IFeature* nearStart = startHole(-tolerance, 5.0);
  IFeature* at20      = startHole(20.0, 5.0);
  IFeature* xOnly     = startHole(10.0, std::nullopt);
  // Without attributes this record is compared as (0, 0), which agrees with origin but lies 5 away
  // in Y from atStart.
  IFeature* none      = startHole(std::nullopt, std::nullopt);
  IFeature* origin    = startHole(0.0, 0.0);
  // The reference is passed separately from the list. A null reference gives false even for two
  // equal features, while a list of one gives true although at20 is 20 away from the reference.
  // The last two rows hold the same features in a different order and must agree.
  const struct
  {
    const char*            name;
    IFeature*              reference;
    std::vector<IFeature*> features;
    bool                   same;
  } cases[] = {
      {"no reference", nullptr, {atStart, atStart}, false},
      {"one feature", atStart, {at20}, true},
      {"within the tolerance", atStart, {atStart, nearStart}, true},
      {"another position", atStart, {atStart, nearStart, at20}, false},
      {"a missing Y counts as 0", xOnly, {xOnly, atStart}, false},
      {"no feature has values", none, {none, none}, true},
      {"a feature without values starts at the origin", origin, {origin, none}, true},
      // Its neighbour's values are not its own: the answer does not depend on the order.
      {"without values after an agreeing feature", atStart, {atStart, nearStart, none}, false},
      {"without values before an agreeing feature", atStart, {atStart, none, nearStart}, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_mediator->HaveSameStartHolePosition(c.reference, c.features), c.same);
  }
}

TEST_F(FeatureProcessMediator, AGroupBelongsToAWireEdmProcessByItselfItsGroupOrAMember)
{
  PARAM* milling = make(MILL_bnd::ThisClassId, "MILL_BND");
  // In these checks 4 is the answer for wire EDM and 0 the answer when nothing points to it.
  EXPECT_EQ(m_mediator->GetProcessKind(milling), 0);
  // The group's own class hasn't changed; the new member alone turns the answer from 0 to 4.
  insert(milling, make(WEDM_feature::ThisClassId, "WEDM_FEATURES"));
  EXPECT_EQ(m_mediator->GetProcessKind(milling), 4);

  PARAM* orient = make(WEDM_orient::ThisClassId, "WEDM_MCS");
  PARAM* below  = make(MILL_geom::ThisClassId, "WORKPIECE");
  // Here the evidence lies above: the workpiece is no wire-EDM class itself but stands directly
  // under one.
  insert(orient, below);
  EXPECT_EQ(m_mediator->GetProcessKind(below), 4);
  EXPECT_EQ(m_mediator->GetProcessKind(make(WEDM_open::ThisClassId, "OPEN")), 4);
  PARAM* deeper = make(MILL_area::ThisClassId, "AREA");
  // The wire-EDM group is now two levels up, with the workpiece in between. The search doesn't
  // pass on the parent's answer of 4.
  insert(below, deeper);
  EXPECT_EQ(m_mediator->GetProcessKind(deeper), 0) << "only the first geometry parent counts";
  EXPECT_EQ(m_mediator->GetProcessKind(nullptr), 0);
}

// The tree is HOLES over MILL_BND, which holds AREA and then CAVITY; AREA holds CAVITY_2 and then
// FACE. The searches for an ancestor or a descendant also match subclasses, while the collecting
// search matches the exact class only.
TEST_F(FeatureProcessMediator, SearchesByClassUpAndDownTheGroups)
{
  FeatureProcessGeometry* holes = process("HOLES");
  PARAM*                  mill  = make(MILL_bnd::ThisClassId, "MILL_BND");
  hold(holes, mill);
  PARAM* area = make(MILL_area::ThisClassId, "AREA");
  // The area must go in before the cavity operation, because the downward search follows member
  // order. With the two swapped, the search for PMOP would meet CAVITY first.
  insert(mill, area);
  PARAM* cavity  = make(PMOP_cv::ThisClassId, "CAVITY");
  PARAM* cavity2 = make(PMOP_cv::ThisClassId, "CAVITY_2");
  PARAM* face    = make(PMOP_fc::ThisClassId, "FACE");
  insert(mill, cavity);
  insert(area, cavity2);
  insert(area, face);

  EXPECT_EQ(m_mediator->FindAncestorOfClass(cavity2, FeatureProcessGeometry::ThisClassId), holes);
  // The class asked for is a base of the area's class, and the area is still found, so the upward
  // search accepts subclasses.
  EXPECT_EQ(m_mediator->FindAncestorOfClass(cavity2, MILL_geom::ThisClassId), area)
      << "the nearest first";
  // Both sides are compared as raw addresses. The group is converted to FBM_geom first, because a
  // base part may lie at a different address than the whole object.
  EXPECT_EQ(static_cast<void*>(m_mediator->FindFbmGeomAncestor(cavity2)),
            static_cast<void*>(static_cast<FBM_geom*>(holes)));
  EXPECT_EQ(m_mediator->FindFbmGeomAncestor(make(PMOP_cv::ThisClassId, "ALONE")), nullptr);
  EXPECT_EQ(m_mediator->FindDescendantOfClass(holes, PMOP::ThisClassId), cavity2)
      << "depth first: the area's operation before the boundary group's next member";
  EXPECT_EQ(m_mediator->FindDescendantOfClass(mill, PMOP_fc::ThisClassId), face);
  EXPECT_EQ(m_mediator->FindDescendantOfClass(holes, WEOP::ThisClassId), nullptr);

  std::set<PARAM*> exact;
  // The result goes into the caller's set, so both cavity operations are found at their different
  // depths but their order isn't checked.
  m_mediator->CollectDescendantsOfClass(holes, PMOP_cv::ThisClassId, exact);
  EXPECT_EQ(exact, (std::set<PARAM*>{cavity, cavity2}));
  std::set<PARAM*> ofBase;
  m_mediator->CollectDescendantsOfClass(holes, PMOP::ThisClassId, ofBase);
  EXPECT_TRUE(ofBase.empty()) << "exactly the class, no subclass";

  EXPECT_TRUE(m_mediator->HasMillingBoundaryMember(holes));
  // The question is about members, not the group itself: MILL_BND is a boundary group but holds
  // only an area and an operation.
  EXPECT_FALSE(m_mediator->HasMillingBoundaryMember(mill));
  EXPECT_FALSE(m_mediator->HasTurningMember(holes));
  EXPECT_FALSE(m_mediator->HasTurningMember(nullptr));
  // Both searches must take a null starting point and answer null, just as HasTurningMember
  // answers false for it.
  for (PARAM* nothing : {m_mediator->FindAncestorOfClass(nullptr, MILL_bnd::ThisClassId),
                         m_mediator->FindDescendantOfClass(nullptr, MILL_bnd::ThisClassId)})
    EXPECT_EQ(nothing, nullptr);
}
