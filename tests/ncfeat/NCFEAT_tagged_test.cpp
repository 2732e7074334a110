// Tagged records on real kernel bodies: the face, edge, arc and point kinds, their direction
// attributes, the matching of entities between two records, the wire-EDM arc's update through the
// recogniser, and the tagging attributes a record tagged by file takes off its entity.

#include "NcfeatTestSupport.h"

#include "cam/Kbe.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_point.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Curves.h"
#include "part/Occurrence.h"
#include "part/UserAttribute.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"
#include "sys/StatusArea.h"

#include <cmath>
#include <cstdlib>

namespace Vorn
{
namespace
{
using NcfeatTest::Session;
constexpr double kMm = 0.001; // kernel metres per millimetre

class TaggedRecordTest : public Session
{
protected:
  // A kernel body of the work part.
  tag_t own(tag_t body)
  {
    Kernel::SetBodyPart(body, m_part);
    return body;
  }
  static std::vector<tag_t> faces(tag_t body)
  {
    std::vector<tag_t> out;
    VK_body_ask_faces_sm(body, out);
    return out;
  }
  static tag_t faceOfType(tag_t body, int type)
  {
    for (const tag_t face : faces(body))
      if (VK_face_ask_type(face) == type)
        return face;
    return NULL_TAG;
  }
  static std::vector<UString> roles(const NCFEAT* record)
  {
    std::vector<UString> names;
    record->GetGeometryRoles(names);
    return names;
  }
  static bool has(tag_t entity, const char* title)
  {
    return Attr::HasUserAttribute(entity, UString(title), 0);
  }
  static void place(NCFEAT* record, Math::Point3 origin, Math::Vector3 x, Math::Vector3 y)
  {
    ASSERT_TRUE(record->SetCoordinateSystem(origin, x, y));
  }
};

// A face record holds its face as its only link and feature tag, takes the face's body, and names
// the face by what it is.
TEST_F(TaggedRecordTest, FaceRecordTakesItsRoleFromTheFace)
{
  const tag_t block    = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  const tag_t boss     = own(Vorn::Test::MakeBossOnPlate(kMm).body);
  tag_t       bossWall = NULL_TAG;
  for (const tag_t face : faces(boss))
    if (Cam::IEntityInterrogator::IsBossGeometry(face))
      bossWall = face;
  struct Case
  {
    const char* name;
    tag_t       face;
    const char* type;
    const char* role;
  } cases[] = {{"hole wall", faceOfType(block, 4002), "ZQHOLE", "FACES_CYLINDER_1"},
               {"boss wall", bossWall, "ZQBOSS", "FACES_CYLINDER_1"},
               {"plane", faceOfType(block, 4001), "FACE_MILL", "GEOMETRY"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.face, NULL_TAG);
    NCFEAT_face* record = NCFEAT_faceFactory::object(m_part, UString(c.type), c.face, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(roles(record), std::vector<UString>{UString(c.role)});
    EXPECT_EQ(record->ask_feature_tag(), c.face);
    EXPECT_EQ(record->GetTaggedObjectTag(), c.face);
    EXPECT_EQ(record->ask_feature_body_tag(), ES_solid_ask_body(c.face));
    EXPECT_TRUE(record->HasBody(ES_solid_ask_body(c.face)));
    EXPECT_FALSE(record->HasBody(c.face == bossWall ? block : boss));
    EXPECT_EQ(record->GetStatus(), NCFEAT::kUpToDate);
    EXPECT_EQ(record->GetSourceType(), UString("Tagged"));
    EXPECT_FALSE(record->GetTaggedByFile());
  }
}

// "I", "J", "K" fix the direction when they give a vector longer than 1e-6; the position is the
// entity's (the hole wall's axis point halfway along the bore).
TEST_F(TaggedRecordTest, AskIJKNeedsAllThreeAndALongEnoughVector)
{
  const tag_t block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  const tag_t wall  = faceOfType(block, 4002);
  struct Case
  {
    const char*         name;
    std::vector<double> ijk; // fewer than three: the rest are missing
    bool                answer;
  } cases[] = {{"down", {0.0, 0.0, -2.0}, true},
               {"tilted", {1.0, 0.0, 1.0}, true},
               {"within tolerance of zero", {0.0, 0.0, 1e-7}, false},
               {"K missing", {0.0, 0.0}, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    NCFEAT_face* record  = NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), wall, false);
    const char*  names[] = {"I", "J", "K"};
    for (std::size_t i = 0; i < c.ijk.size(); ++i)
      ASSERT_TRUE(record->AddAttributeDoubleValue(UString(names[i]), true, c.ijk[i]));
    Math::Vector3 direction(9.0, 9.0, 9.0);
    Math::Point3  position(9.0, 9.0, 9.0);
    EXPECT_EQ(record->AskIJK(direction, position), c.answer);
    if (c.answer)
    {
      EXPECT_NEAR(direction.X(), c.ijk[0], 1e-12);
      EXPECT_NEAR(direction.Z(), c.ijk[2], 1e-12);
      EXPECT_NEAR(position.X(), 0.0, 1e-9);
      EXPECT_NEAR(position.Z(), 20.0, 1e-6) << "halfway along the 40 mm bore";
      EXPECT_FALSE(record->HasAlternativeDirection());
    }
    else
    {
      EXPECT_EQ(direction.X(), 9.0) << "outputs untouched";
      EXPECT_EQ(record->HasAlternativeDirection(), record->NCFEAT::HasAlternativeDirection());
    }
  }
  // The frame built from the access vectors: along the wall's axis, or along the attributes'
  // direction once they give one.
  NCFEAT_face*  plain = NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), wall, false);
  Math::Vector3 z;
  plain->UpdateCoordinateSystem();
  ASSERT_TRUE(plain->GetAxisZ(z));
  EXPECT_NEAR(std::fabs(z.Z()), 1.0, 1e-9);
  for (const auto& [name, value] : {std::pair{"I", 1.0}, {"J", 0.0}, {"K", 0.0}})
    ASSERT_TRUE(plain->AddAttributeDoubleValue(UString(name), true, value));
  plain->UpdateCoordinateSystem();
  ASSERT_TRUE(plain->GetAxisZ(z));
  EXPECT_NEAR(z.X(), 1.0, 1e-9);

  std::vector<UString> names;
  NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), wall, false)->GetCSysAttrNames(names);
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names[9], UString("I"));
  EXPECT_EQ(names[11], UString("K"));
}

// A transform-based coordinate system turns the direction attributes to its Z axis; with one of
// them missing nothing is written.
TEST_F(TaggedRecordTest, CoordinateSystemWritesItsZAxisIntoTheDirectionAttributes)
{
  const tag_t block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  const tag_t wall  = faceOfType(block, 4002);
  for (const bool complete : {true, false})
  {
    SCOPED_TRACE(complete ? "I, J and K" : "K missing");
    NCFEAT_face* record = NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), wall, false);
    ASSERT_TRUE(record->AddAttributeDoubleValue(UString("I"), true, 0.0));
    ASSERT_TRUE(record->AddAttributeDoubleValue(UString("J"), true, 0.0));
    if (complete)
    {
      ASSERT_TRUE(record->AddAttributeDoubleValue(UString("K"), true, 1.0));
    }
    // X along y and Y along z: Z along x.
    const tag_t xform = XFORM_create_doubles(m_part, 1, Math::Point3(0.0, 0.0, 40.0),
                                             Math::Vector3(0, 1, 0), Math::Vector3(0, 0, 1), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 1, xform));
    double i = -1.0, k = -1.0;
    EXPECT_TRUE(Cam::GetAttributeValue(record->GetAttributeByName(UString("I")), i));
    EXPECT_NEAR(i, complete ? 1.0 : 0.0, 1e-12);
    if (complete)
    {
      EXPECT_TRUE(Cam::GetAttributeValue(record->GetAttributeByName(UString("K")), k));
      EXPECT_NEAR(k, 0.0, 1e-12);
    }
  }
}

// An overridden component takes the new value as its override, and only when it differs by more
// than 1e-10; its own value stays.
TEST_F(TaggedRecordTest, CoordinateSystemLeavesAnOverrideThatAlreadyAgrees)
{
  const tag_t  block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  NCFEAT_face* record =
      NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), faceOfType(block, 4002), false);
  struct Component
  {
    const char* name;
    double      own, override;
  } components[] = {{"I", 0.5, 1.0 + 5e-11}, {"J", 0.5, 0.25}, {"K", 0.5, 0.75}};
  for (const Component& c : components)
  {
    Cam::AttributeOverride* attribute = Cam::AttributeOverrideFactory::CreateAttribute(
        record, UString(c.name), Cam::IValue::VT_DOUBLE);
    ASSERT_NE(attribute, nullptr);
    dynamic_cast<Cam::IValueDouble*>(attribute->GetValue())->SetValue(c.own);
    dynamic_cast<Cam::IValueDouble*>(attribute->GetOverrideValue())->SetValue(c.override);
    ASSERT_TRUE(record->AddAttribute(attribute));
  }
  // Z along x: (1, 0, 0).
  const tag_t xform = XFORM_create_doubles(m_part, 1, Math::Point3(0.0, 0.0, 40.0),
                                           Math::Vector3(0, 1, 0), Math::Vector3(0, 0, 1), 1.0);
  record->SetCsystem(CSYSTEM_xform_create(m_part, 1, xform));
  const double expected[] = {1.0 + 5e-11, 0.0, 0.0};
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(components[i].name);
    auto* attribute = dynamic_cast<Cam::AttributeOverride*>(
        record->GetAttributeByName(UString(components[i].name)));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(dynamic_cast<Cam::IValueDouble*>(attribute->GetOverrideValue())->GetValue(),
              expected[i]);
    EXPECT_EQ(dynamic_cast<Cam::IValueDouble*>(attribute->GetValue())->GetValue(), 0.5);
  }
}

// The record's attributes come from the user attributes of its entity; the feature name is not
// one of them.
TEST_F(TaggedRecordTest, AttributesComeFromTheEntity)
{
  const tag_t block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  const tag_t wall  = faceOfType(block, 4002);
  Attr::SetUserAttribute(wall, UString("CAM_FEATURE_NAME"), UString("HOLE"));
  Attr::SetUserAttribute(wall, UString("DIAMETER"), 10.0);
  Attr::SetUserAttribute(wall, UString("COUNT"), 3);
  Attr::SetUserAttribute(wall, UString("FIT"), UString("H7"));
  NCFEAT_face* record = NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), wall, false);

  double diameter = 0.0;
  EXPECT_TRUE(Cam::GetAttributeValue(record->GetAttributeByName(UString("DIAMETER")), diameter));
  EXPECT_EQ(diameter, 10.0);
  int count = 0;
  EXPECT_TRUE(record->ask_attribute_integer_value(UString("COUNT"), count));
  EXPECT_EQ(count, 3);
  UString fit;
  EXPECT_TRUE(record->ask_attribute_string_value(UString("FIT"), fit));
  EXPECT_EQ(fit, UString("H7"));
  EXPECT_EQ(record->GetAttributeByName(UString("CAM_FEATURE_NAME")), nullptr);
  // The record is named by the feature name its entity carries.
  EXPECT_EQ(record->GetName(), UString("HOLE"));

  // Rule values of the entity lead: its user attributes are then not source attributes.
  const tag_t other = faceOfType(block, 4001);
  Attr::SetUserAttribute(other, UString("DIAMETER"), 12.0);
  Cam::Kbe::SetAttribute(other, "DEPTH", Cam::Kbe::Value::Number(5.0));
  NCFEAT_face* ruled = NCFEAT_faceFactory::object(m_part, UString("FACE_MILL"), other, false);
  double       depth = 0.0;
  EXPECT_TRUE(ruled->ask_attribute_double_value(UString("DEPTH"), depth));
  EXPECT_EQ(depth, 5.0);
  EXPECT_EQ(ruled->GetAttributeByName(UString("DIAMETER")), nullptr);
  EXPECT_EQ(ruled->GetName(), UString("FACE_MILL")) << "no feature name: the record's own";
  Cam::Kbe::Clear();
}

// Two frustums whose cone faces have rims of radii 5 and 10: each rim of one face matches the rim
// of the same radius of the other.
TEST_F(TaggedRecordTest, ConeFaceEdgesMatchByRadiusRank)
{
  const double semiAngle = 30.0, height = 5.0 / std::tan(semiAngle * M_PI / 180.0);
  const tag_t  a = own(Vorn::Test::MakeFrustum(kMm, 5.0, height, semiAngle).body);
  const tag_t  b = own(Vorn::Test::MakeFrustum(kMm, 5.0, height, semiAngle).body);
  NCFEAT_face* first =
      NCFEAT_faceFactory::object(m_part, UString("ZQBOSS"), faceOfType(a, 4003), false);
  NCFEAT_face* second =
      NCFEAT_faceFactory::object(m_part, UString("ZQBOSS"), faceOfType(b, 4003), false);
  std::vector<tag_t> edges, otherEdges;
  VK_face_ask_edges_sm(first->ask_feature_tag(), edges);
  VK_face_ask_edges_sm(second->ask_feature_tag(), otherEdges);
  ASSERT_EQ(edges.size(), 2u);
  ASSERT_EQ(otherEdges.size(), 2u);
  for (const tag_t edge : edges)
  {
    double radius = 0.0, matchedRadius = 0.0;
    VK_curve_ask_radius(edge, &radius);
    tag_t match = 7;
    ASSERT_TRUE(first->ask_matching_entity(second->Tag(), edge, &match));
    ASSERT_NE(match, NULL_TAG);
    VK_curve_ask_radius(match, &matchedRadius);
    EXPECT_NEAR(matchedRadius / kMm, radius / kMm, 1e-9);
    EXPECT_EQ(ES_solid_ask_body(match), b);
  }
  tag_t match = 7;
  EXPECT_TRUE(first->ask_matching_entity(second->Tag(), first->ask_feature_tag(), &match));
  EXPECT_EQ(match, second->ask_feature_tag());
  // A face of another surface type, and an edge not on the face, match nothing.
  NCFEAT_face* plane =
      NCFEAT_faceFactory::object(m_part, UString("ZQBOSS"), faceOfType(b, 4001), false);
  EXPECT_FALSE(first->ask_matching_entity(plane->Tag(), edges[0], &match));
  EXPECT_EQ(match, NULL_TAG);
  EXPECT_FALSE(first->ask_matching_entity(second->Tag(), NULL_TAG, &match));
}

// An edge record answers the other record's edge for its own edge only.
TEST_F(TaggedRecordTest, EdgeRecordMatchesItsEdgeOnly)
{
  const tag_t        block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(block, edges);
  ASSERT_GE(edges.size(), 2u);
  NCFEAT_edge* first  = NCFEAT_edgeFactory::object(m_part, UString("ZQHOLE"), edges[0], false);
  NCFEAT_edge* second = NCFEAT_edgeFactory::object(m_part, UString("ZQHOLE"), edges[1], false);
  tag_t        match  = 7;
  EXPECT_TRUE(first->ask_matching_entity(second->Tag(), edges[0], &match));
  EXPECT_EQ(match, edges[1]);
  EXPECT_FALSE(first->ask_matching_entity(second->Tag(), edges[1], &match));
  EXPECT_EQ(match, NULL_TAG);
  EXPECT_FALSE(first->ask_matching_entity(second->Tag(), faces(block)[0], &match));
  std::vector<tag_t> own;
  first->GetEdges(own);
  EXPECT_EQ(own, std::vector<tag_t>{edges[0]});
  EXPECT_EQ(first->ask_feature_body_tag(), block);
  EXPECT_TRUE(first->HasBody(block));
}

// Point and arc records match their own entity only, have no body of their own and count as
// through; a point may be flipped.
TEST_F(TaggedRecordTest, PointAndArcRecordsMatchTheirOwnEntity)
{
  const double  matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const tag_t   points[]  = {PT_create(m_part, Math::Point3(1, 2, 3)),
                             PT_create(m_part, Math::Point3(4, 5, 6))};
  const tag_t   arcs[]    = {ARC_create(m_part, matrix, Math::Point3(0, 0, 0), 5.0, 0.0, 3.0),
                             ARC_create(m_part, matrix, Math::Point3(0, 0, 9), 5.0, 0.0, 3.0)};
  NCFEAT_point* p0    = NCFEAT_pointFactory::object(m_part, UString("ZQHOLE"), points[0], false);
  NCFEAT_point* p1    = NCFEAT_pointFactory::object(m_part, UString("ZQHOLE"), points[1], false);
  NCFEAT_arc*   a0    = NCFEAT_arcFactory::object(m_part, UString("ZQHOLE"), arcs[0], false);
  NCFEAT_arc*   a1    = NCFEAT_arcFactory::object(m_part, UString("ZQHOLE"), arcs[1], false);
  tag_t         match = 7;
  EXPECT_TRUE(p0->ask_matching_entity(p1->Tag(), points[0], &match));
  EXPECT_EQ(match, points[1]);
  EXPECT_FALSE(p0->ask_matching_entity(p1->Tag(), points[1], &match)) << "not its own point";
  EXPECT_EQ(match, NULL_TAG);
  EXPECT_FALSE(p0->ask_matching_entity(a1->Tag(), arcs[0], &match)) << "an arc is no point";
  EXPECT_TRUE(a0->ask_matching_entity(a1->Tag(), arcs[0], &match));
  EXPECT_EQ(match, arcs[1]);
  EXPECT_FALSE(a0->ask_matching_entity(a1->Tag(), points[0], &match));
  EXPECT_TRUE(p0->is_entity_member(points[0]));
  EXPECT_FALSE(p0->is_entity_member(points[1]));
  for (const NCFEAT_tagged* record :
       {static_cast<NCFEAT_tagged*>(p0), static_cast<NCFEAT_tagged*>(a0)})
    EXPECT_EQ(record->ask_feature_body_tag(), NULL_TAG);
  EXPECT_TRUE(p0->HasBody(NULL_TAG));
  EXPECT_TRUE(a0->IsThrough());
  EXPECT_TRUE(p0->CanFlipDirection());
  // A duplicate is a record of the same kind on the same entity.
  auto* copy = dynamic_cast<NCFEAT_point*>(p0->create_dup(""));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ask_feature_tag(), points[0]);
  EXPECT_EQ(copy->GetType(), UString("ZQHOLE"));
}

// The wire-EDM arc is named by its type; its vectors are the direction at the origin and, with a
// depth, the reversed direction at the far end.
TEST_F(TaggedRecordTest, WireEdmArcNameAndVectors)
{
  const tag_t        block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(faceOfType(block, 4002), edges);
  ASSERT_FALSE(edges.empty());
  NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM_CONTOUR"), edges[0]);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->GetName(), UString("WEDM_CONTOUR"));
  EXPECT_EQ(arc->GetSourceType(), UString("QJ/VTL"));
  EXPECT_FALSE(arc->GetTaggedByFile());
  place(arc, Math::Point3(1.0, 2.0, 40.0), Math::Vector3(1.0, 0.0, 0.0),
        Math::Vector3(0.0, 1.0, 0.0));

  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  EXPECT_EQ(arc->ask_vectors(directions, points), 0);
  ASSERT_EQ(directions.size(), 1u) << "no DEPTH: one pair";
  EXPECT_NEAR(directions[0].Z(), 1.0, 1e-12);
  EXPECT_NEAR(points[0].Z(), 40.0, 1e-12);

  ASSERT_TRUE(arc->AddAttributeDoubleValue(UString("DEPTH"), true, 12.5));
  EXPECT_EQ(arc->ask_vectors(directions, points), 0);
  ASSERT_EQ(directions.size(), 2u);
  EXPECT_NEAR(directions[1].Z(), -1.0, 1e-12);
  EXPECT_NEAR(points[1].X(), 1.0, 1e-12);
  EXPECT_NEAR(points[1].Z(), 40.0 - 12.5, 1e-12);

  // The alternative placement is the reversed direction at the origin.
  Math::Point3  position;
  Math::Vector3 direction;
  EXPECT_TRUE(arc->GetAlternativePositionDirection(position, direction));
  EXPECT_NEAR(direction.Z(), -1.0, 1e-12);
  EXPECT_NEAR(position.Y(), 2.0, 1e-12);
}

// The wire-EDM arc updates by identifying its arc again: the feature found on the same arc is
// copied into it (status 3, the status area says so), none makes it not valid (4); the features
// identification made never survive the update.
TEST_F(TaggedRecordTest, WireEdmArcUpdateIdentifiesItsArcAgain)
{
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.Install();
  const tag_t        block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(faceOfType(block, 4002), edges);
  NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM_CONTOUR"), edges[0]);

  std::vector<tag_t> made;
  double             depth = 8.0;
  recognizer.identify = [&](const std::vector<tag_t>& entities, const std::vector<UString>& types,
                            bool, std::vector<tag_t>&                                       records)
  {
    EXPECT_EQ(entities, std::vector<tag_t>{edges[0]});
    EXPECT_EQ(types, std::vector<UString>{UString("WEDM_CONTOUR")});
    if (depth < 0.0)
      return;
    NCFEAT_arc_wedm* found =
        NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM_CONTOUR"), entities[0]);
    found->AddAttributeDoubleValue(UString("DEPTH"), false, depth);
    records.push_back(found->Tag());
    made.push_back(found->Tag());
  };

  System::StatusArea::Clear();
  arc->update();
  UPDATE_do_update();
  EXPECT_EQ(arc->GetStatus(), NCFEAT::kChangedAndUpdated);
  EXPECT_EQ(System::StatusArea::Current(), "Feature successfully updated");
  double copied = 0.0;
  EXPECT_TRUE(Cam::GetAttributeValue(arc->GetAttributeByName(UString("DEPTH")), copied));
  EXPECT_EQ(copied, 8.0);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_FALSE(alive(made[0])) << "the identified feature is deleted with the update";
  EXPECT_NE(std::find(recognizer.calls.begin(), recognizer.calls.end(), "reset"),
            recognizer.calls.end());

  depth = -1.0;
  arc->update();
  UPDATE_do_update();
  EXPECT_EQ(arc->GetStatus(), NCFEAT::kNotValid);
}

// A record tagged by file knows the tagging directory of the part's units; deleting it takes off
// the entity the name, the direction and the attributes the tagging files list for that name.
TEST_F(TaggedRecordTest, DeletingARecordTaggedByFileRemovesTheTaggingAttributes)
{
  const std::string data = std::string(MF_TEST_DATA_DIR) + "/ncfeat/";
  setenv(NCFEAT_tagged::kMetricDirVariable, (data + "metric").c_str(), 1);
  setenv(NCFEAT_tagged::kInchDirVariable, (data + "inch").c_str(), 1);
  const tag_t block    = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  const tag_t wall     = faceOfType(block, 4002);
  const char* tagged[] = {"I", "J", "K", "DIAMETER", "FIT_CLASS", "TOOL_NAME"};

  for (const bool byFile : {true, false})
  {
    SCOPED_TRACE(byFile ? "by file" : "by hand");
    Attr::SetUserAttribute(wall, UString("CAM_FEATURE_NAME"), UString("hole"));
    for (const char* title : tagged)
      Attr::SetUserAttribute(wall, UString(title), 1.0);
    Attr::SetUserAttribute(wall, UString("USER_ATTR1_NAME"), UString("x"));
    Attr::SetUserAttribute(wall, UString("OTHER"), 2.0);

    NCFEAT_face* record = NCFEAT_faceFactory::object(m_part, UString("HOLE"), wall, byFile);
    EXPECT_EQ(record->GetTaggingDataDir(), byFile ? data + "metric" : "");
    UPDATE_log_object_to_delete(record);
    UPDATE_do_update();
    EXPECT_TRUE(has(wall, "OTHER"));
    for (const char* title :
         {"CAM_FEATURE_NAME", "I", "K", "DIAMETER", "FIT_CLASS", "TOOL_NAME", "USER_ATTR1_NAME"})
      EXPECT_EQ(has(wall, title), !byFile) << title;
  }

  // An inch part takes its directory from the other variable.
  const tag_t inchPart = PART_create_part("inch", PART_inches);
  Part::Context::SetWorkPart(inchPart);
  NCFEAT_face* inch = NCFEAT_faceFactory::object(inchPart, UString("HOLE"), wall, true);
  EXPECT_EQ(inch->GetTaggingDataDir(), data + "inch");
  unsetenv(NCFEAT_tagged::kMetricDirVariable);
  unsetenv(NCFEAT_tagged::kInchDirVariable);
}

// A tagged hole whose face moved infers its parameters again through the inference calculator;
// the bodies the calculator makes on the way are deleted, not left in the part.
TEST_F(TaggedRecordTest, UpdateAfterAGeometryChangeReinfersAndDropsTheBodies)
{
  const tag_t  block = own(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  NCFEAT_face* record =
      NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), faceOfType(block, 4002), false);
  // Keeps the bodies it hands out, to see whether they are still alive afterwards.
  struct Inference : FeatureTest::CylinderCalculator
  {
    explicit Inference(std::vector<int>& made) : CylinderCalculator(5.0, 10.0), m_made(made) {}
    std::vector<int> CreateFeatureBodies() override
    {
      m_made = CylinderCalculator::CreateFeatureBodies();
      return m_made;
    }
    std::vector<int>& m_made;
  };
  std::vector<int>                      made;
  Cam::VolumeCalculatorEntries::Entries entries;
  entries.machiningFeatureInfer = [&](Cam::IFeature* feature, const PARAM*)
  {
    auto calculator = std::make_unique<Inference>(made);
    calculator->SetFeature(feature);
    static_cast<NCFEAT*>(feature)->AddAttributeDoubleValue(UString("DIAMETER"), false, 10.0);
    return Cam::VolumeCalculatorEntries::Calculator(std::move(calculator));
  };
  Cam::VolumeCalculatorEntries::Register(entries);
  ASSERT_TRUE(record->AddAttributeDoubleValue(UString("DIAMETER"), false, 8.0));

  // The wall changes as the modelling update reports it: the record hears of it through its
  // feature tag and updates in the same run.
  UPDATE_log_entity_changed(record->ask_feature_tag(), 0x1);
  UPDATE_do_update();
  ASSERT_EQ(made.size(), 1u);
  logical isEntity = true;
  QB_ENTITY_is(made[0], &isEntity);
  EXPECT_FALSE(isEntity) << "the inferred bodies are deleted";
  EXPECT_EQ(record->GetStatus(), NCFEAT::kChangedAndUpdated);
  EXPECT_FALSE(record->GetIsGeometryChanged());
  Cam::VolumeCalculatorEntries::Reset();
}

// A face or edge record made on an occurrence of a component's face or edge has the occurrence of
// the component's body in the same placement; the same body seen through the other placement, or
// the component's own body, is another body.
TEST_F(TaggedRecordTest, OnAnOccurrenceTheBodyIsTheBodysOccurrenceInThatPlacement)
{
  const Vorn::Test::TwoOccurrences assembly = Vorn::Test::MakeTwoOccurrences(false);
  const tag_t                      body     = assembly.body.body;
  std::vector<tag_t>               edges;
  VK_body_ask_edges_sm(body, edges);
  ASSERT_FALSE(edges.empty());
  Part::Context::SetWorkPart(assembly.assembly);
  const tag_t here = assembly.occurrences[0], there = assembly.occurrences[1];
  NCFEAT*     records[] = {
          NCFEAT_faceFactory::object(assembly.assembly, UString("ZQHOLE"),
                                     OCC_find_occurrence(here, faces(body).front()), false),
          NCFEAT_edgeFactory::object(assembly.assembly, UString("ZQEDGE"),
                                     OCC_find_occurrence(here, edges.front()), false),
  };
  for (NCFEAT* record : records)
  {
    SCOPED_TRACE(record->GetType().str());
    EXPECT_EQ(record->ask_feature_body_tag(), OCC_find_occurrence(here, body));
    EXPECT_TRUE(record->HasBody(OCC_find_occurrence(here, body)));
    EXPECT_FALSE(record->HasBody(OCC_find_occurrence(there, body)));
    EXPECT_FALSE(record->HasBody(body));
  }
}
} // namespace
} // namespace Vorn
