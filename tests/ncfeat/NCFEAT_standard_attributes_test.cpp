// Records of modelling features: the attributes they answer from the modelling record (rule
// attributes, expressions, thread data, user attributes of their faces), their machining
// direction and position, and their placement through the mirror records of their body.
#include "ncfeat/NCFEAT_standard.h"

#include "NcfeatTestSupport.h"
#include "cam/Kbe.h"
#include "kernel/vk.h"
#include "modl/CopyBody.h"
#include "modl/DatumCsysParms.h"
#include "modl/FeatureParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SymbolicThread.h"
#include "part/Attribute.h"
#include "part/Expression.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "support/HistoryFixtures2.h"
#include "support/ModelFixtures.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace Vorn;

namespace
{
// Absolute tolerance for attribute values in part units and for unit direction components.
// Placements that pass through mirrors or are read off a face are compared with a looser 1e-6
// instead.
constexpr double kTol = 1e-9;

// The recogniser's machining type of a modelling record: its kind.
UString kindOf(FEATURE_RECORD* record, bool)
{
  // A null record, or one without parameters, gives an empty type. The guard is needed because
  // standard() passes the result of FREC_ask_frec straight in.
  const FEATURE_PARMS* parms = record ? record->Parms() : nullptr;
  return parms ? UString(parms->KindName()) : UString();
}

// Fixture for records made from modelling features. It gives every test a recogniser that names
// features by their kind, and it drops the rule attributes a test has set before the session
// itself is taken down.
class NcfeatStandardAttributesTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    // The same function names the type in standard(), so the recogniser's answer for a feature
    // agrees with the type its record was created with.
    m_recognizer.featureTypeOf = &kindOf;
    m_recognizer.Install();
  }
  void TearDown() override
  {
    // Rule attributes are set through free functions and not through the fixture, so they are
    // cleared here by hand; otherwise one test's rules could show up in the next.
    Cam::Kbe::Clear();
    Session::TearDown();
  }

  // A record of the modelling feature, made the way the identification makes it.
  static NCFEAT_standard* standard(tag_t part, tag_t frec, tag_t body,
                                   const std::vector<tag_t>& path = {})
  {
    // The part given here becomes the work part before the record is made. In the occurrence tests
    // it is the assembly, while the feature still belongs to the component.
    Part::Context::SetWorkPart(part);
    return NCFEAT_standardFactory::object(part, kindOf(FREC_ask_frec(frec), false), frec, body,
                                          path);
  }
  // Takes the body from the feature itself. Tests whose record stands on another body (a thread on
  // its hole's body, a mirrored body, an occurrence) use the overload above and name the body.
  static NCFEAT_standard* standard(const Vorn::Test::ModelFixture& m, int feature)
  {
    const tag_t frec = m.features[feature];
    return standard(m.part, frec, FREC_ask_body_of_frec(frec));
  }
  // The source attributes the record shows, by the names they were listed with.
  static std::vector<std::string> sourceNames(NCFEAT& record)
  {
    std::vector<Cam::IAttribute*> attributes;
    record.GetUserDefinedAttributes(attributes);
    std::vector<std::string> names;
    for (const Cam::IAttribute* a : attributes)
      names.push_back(a->GetDisplayName().str());
    // Sorting makes the expected lists independent of the order of listing. The comparison is by
    // character code, so capitals come before small letters: "DEPTH" stands before "Diameter"
    // because 'E' is less than 'i'.
    std::sort(names.begin(), names.end());
    return names;
  }
  static void bind(tag_t frec, int parameter, tag_t expression)
  {
    // The parameter number belongs to the feature's own parameter class, HOLE_PARMS for a hole and
    // SYMB_THD_parms for a thread. Binding does not rebuild the model; tests that need the new
    // geometry update the part afterwards.
    FREC_ask_parms_of_frec(frec)->SetExpression(parameter, expression);
  }

  // Its threads map is keyed by face tag. A test fills it before calling Refresh, after which
  // GetSymbolicThread gives the thread found on the record's wall.
  CamTest::FakeFeatureRecognizer m_recognizer;
};

// ---- attributes ----

TEST_F(NcfeatStandardAttributesTest, ExpressionsBecomeAttributesInPartUnits)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeBlindDrilledPart();
  const tag_t                    hole = m.features[0];
  // Half an inch in a millimetre part; a plain number; a constraint in kernel metres.
  bind(hole, HOLE_PARMS::kDiameter, EXP_create_exp(m.part, "Diameter", 0.5, "in"));
  // The two names that differ only in case get different values, 25 here and 118 on the next line,
  // so that the checks below can tell which expression answered.
  bind(hole, HOLE_PARMS::kDepth, EXP_create_exp(m.part, "Depth", 25, "mm"));
  bind(hole, HOLE_PARMS::kTipAngle, EXP_create_exp(m.part, "DEPTH", 118, ""));
  // 0.0005 kernel metres times 1000 is the 0.5 mm expected below. The constraint is listed beside
  // the ordinary expressions under its own name, "Offset".
  bind(hole, HOLE_PARMS::kX, PARM_CONSTRAINT_create(m.part, "Offset", 0.0005));
  Vorn::Test::UpdateOrThrow(m.part);

  NCFEAT_standard* record = standard(m, 0);
  record->Refresh();
  // "Depth" and "DEPTH" differ only in case: the one listed last stays.
  EXPECT_EQ(sourceNames(*record), (std::vector<std::string>{"DEPTH", "Diameter", "Offset"}));
  double value = 0.0;
  // Half an inch is 0.5 * 25.4 = 12.7 in this millimetre part: the value is converted from the
  // expression's own unit before it is answered.
  ASSERT_TRUE(record->ask_attribute_double_value(UString("Diameter"), value));
  EXPECT_NEAR(value, 12.7, kTol);
  ASSERT_TRUE(record->ask_attribute_double_value(UString("Offset"), value));
  EXPECT_NEAR(value, 0.5, kTol); // constraint value times the part's kernel-to-part factor
  // The list shows the name "DEPTH", but asking for it by name gives 25, the value of "Depth", and
  // not 118. Code that pairs a listed name with its value has to allow for this.
  ASSERT_TRUE(record->ask_attribute_double_value(UString("DEPTH"), value));
  EXPECT_NEAR(value, 25.0, kTol); // the first expression of that name ignoring case
}

TEST_F(NcfeatStandardAttributesTest, RuleAttributesHideTheExpressions)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeBlindDrilledPart();
  const tag_t                    hole = m.features[0];
  // The bound expression would be listed as "Diameter" if the hole had no rule attributes. It is
  // here so that its absence from the list below means something.
  bind(hole, HOLE_PARMS::kDiameter, EXP_create_exp(m.part, "Diameter", 10, "mm"));
  Cam::Kbe::SetAttribute(hole, "DRILL_SIZE", Cam::Kbe::Value::Number(10.2));
  Cam::Kbe::SetAttribute(hole, "CYCLE", Cam::Kbe::Value::Int(81));

  NCFEAT_standard* record = standard(m, 0);
  record->Refresh();
  // One rule attribute or more replaces the expressions as a whole, even where the names differ:
  // neither "CYCLE" nor "DRILL_SIZE" clashes with "Diameter", yet "Diameter" is gone.
  EXPECT_EQ(sourceNames(*record), (std::vector<std::string>{"CYCLE", "DRILL_SIZE"}));
  double size  = 0.0;
  int    cycle = 0;
  ASSERT_TRUE(record->ask_attribute_double_value(UString("DRILL_SIZE"), size));
  ASSERT_TRUE(record->ask_attribute_integer_value(UString("CYCLE"), cycle));
  EXPECT_NEAR(size, 10.2, kTol);
  EXPECT_EQ(cycle, 81);
}

TEST_F(NcfeatStandardAttributesTest, UserAttributesOfTheFacesAreListed)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeBlindDrilledPart();
  const tag_t                    hole = m.features[0];
  bind(hole, HOLE_PARMS::kDiameter, EXP_create_exp(m.part, "Diameter", 10, "mm"));
  NCFEAT_standard*   record = standard(m, 0);
  std::vector<tag_t> faces;
  // The faces are asked from the record so that the attribute lands on one that belongs to it. It
  // has to be set before Refresh, which gathers the attributes listed below.
  record->GetFaces(faces);
  ASSERT_FALSE(faces.empty());
  ASSERT_TRUE(Attr::SetUserAttribute(faces[0], UString("Finish"), UString("Ra0.8")));

  record->Refresh();
  // User attributes of faces join the expressions in the list, unlike rule attributes, which take
  // the expressions' place.
  EXPECT_EQ(sourceNames(*record), (std::vector<std::string>{"Diameter", "Finish"}));
  UString finish;
  ASSERT_TRUE(record->ask_attribute_string_value(UString("Finish"), finish));
  EXPECT_EQ(finish.str(), "Ra0.8");
}

TEST_F(NcfeatStandardAttributesTest, OnABodyOccurrenceAFacesOwnUserAttributeWinsOverTheRule)
{
  // The drilled plate placed in an assembly: the rule gives the hole a finish, the wall's
  // occurrence in the assembly carries a finish of its own, which the machining must follow.
  const Vorn::Test::ModelFixture m        = Vorn::Test::MakePlateWithHoles("occ_component");
  const tag_t                    hole     = m.features[0];
  const tag_t                    body     = FREC_ask_body_of_frec(m.base);
  const tag_t                    assembly = PART_create_part("occ_assembly", PART_millimetres);
  OCC_transform_t                placement;
  placement.translation[0]   = 200.0;
  const tag_t partOccurrence = OCC_create_part_occurrence(assembly, m.part, placement);
  OM_ask_object_of_tag(body);
  const tag_t bodyOccurrence = OCC_find_occurrence(partOccurrence, body);
  // The rule is set on the component's feature, not on anything in the assembly. The record
  // reaches it through the feature tag, although it stands on the body's occurrence.
  Cam::Kbe::SetAttribute(hole, "FINISH", Cam::Kbe::Value::String(UString("Ra3.2")));
  NCFEAT_standard* record = standard(assembly, hole, bodyOccurrence);

  UString finish;
  // The flag says whether user attributes of the faces take part in the search. With true they are
  // preferred, and the rule answers when no face carries the name.
  ASSERT_TRUE(record->ask_src_attribute_string_value(UString("FINISH"), true, finish));
  EXPECT_EQ(finish.str(), "Ra3.2"); // no face has its own yet: the rule's

  int    count = 0;
  tag_t* list  = nullptr;
  record->ask_list_of_faces(&count, &list);
  // The list is copied before it is released: ask_list_of_faces allocates the array and leaves it
  // to the caller, who frees it with SM_free.
  const std::vector<tag_t> faces(list, list + count);
  SM_free(list);
  ASSERT_EQ(faces.size(), 1u);
  // The face must be the occurrence and not the component's own wall, or the attribute set next
  // would not be one that belongs to the assembly.
  ASSERT_TRUE(OCC_is_occurrence(faces[0]));
  ASSERT_TRUE(Attr::SetUserAttribute(faces[0], UString("FINISH"), UString("Ra0.4")));
  // No Refresh comes between setting the attribute and this call, so the query has to read the
  // faces as they are now and not a stored answer.
  ASSERT_TRUE(record->ask_src_attribute_string_value(UString("FINISH"), true, finish));
  EXPECT_EQ(finish.str(), "Ra0.4");
  // Without user attributes the rule still answers.
  ASSERT_TRUE(record->ask_src_attribute_string_value(UString("FINISH"), false, finish));
  EXPECT_EQ(finish.str(), "Ra3.2");
}

TEST_F(NcfeatStandardAttributesTest, OnABodyOccurrenceTheThreadOnTheComponentsWallIsFound)
{
  // The tapped plate placed in an assembly: the record answers the wall's occurrence as its face,
  // and the thread that sits on the component's wall is the record's thread.
  const Vorn::Test::ModelFixture m      = Vorn::Test::MakeThreadedHole("occ_tapped");
  const tag_t                    hole   = m.features[0];
  const tag_t                    thread = m.features[1];
  std::vector<tag_t>             walls;
  // A first record, made on the component itself, serves to find the tag of the component's own
  // wall, which is the key the recogniser needs below.
  standard(m, 0)->GetFaces(walls);
  ASSERT_EQ(walls.size(), 1u);
  // The thread is filed under the component's wall alone. The assembly's record has the wall's
  // occurrence as its face, so it finds the thread only by going from the occurrence back to the
  // face it stands for.
  m_recognizer.threads[walls[0]] = OM::TagToTypedPointer<OM::Object>(thread);

  const tag_t     assembly = PART_create_part("occ_tapped_assembly", PART_millimetres);
  OCC_transform_t placement;
  placement.translation[1]   = 150.0;
  const tag_t partOccurrence = OCC_create_part_occurrence(assembly, m.part, placement);
  const tag_t bodyOccurrence = OCC_find_occurrence(partOccurrence, FREC_ask_body_of_frec(hole));
  ASSERT_NE(bodyOccurrence, NULL_TAG);
  NCFEAT_standard* record = standard(assembly, hole, bodyOccurrence);

  std::vector<tag_t> faces;
  record->GetFaces(faces);
  // The expected face is the occurrence of the component's wall under this very part occurrence,
  // which shows that the record answers faces in the assembly's terms.
  EXPECT_EQ(faces, (std::vector<tag_t>{OCC_find_occurrence(partOccurrence, walls[0])}));
  record->Refresh();
  EXPECT_EQ(record->GetSymbolicThread(), FREC_ask_frec(thread));
  UString callout;
  EXPECT_TRUE(record->ask_attribute_string_value(UString("Callout"), callout));
}

TEST_F(NcfeatStandardAttributesTest, ThreadDataAreAttributes)
{
  struct Case
  {
    int rotation; // of the thread: 1 right hand, 2 left hand
    int expected;
  };
  // The attribute does not repeat the thread's own number: right hand is stored as 1 and answered
  // as 3, left hand is stored as 2 and answered as 4.
  for (const Case c : {Case{1, 3}, Case{2, 4}})
  {
    SCOPED_TRACE(c.rotation);
    const Vorn::Test::ModelFixture m      = Vorn::Test::MakeThreadedHole();
    const tag_t                    thread = m.features[1];
    FREC_ask_parms_of_frec(thread)->SetValue(SYMB_THD_parms::kRotation, c.rotation);
    Vorn::Test::UpdateOrThrow(m.part);

    // The record stands for the thread feature itself, on the body of the hole it threads. The
    // next test reaches the same data from the hole's record instead.
    NCFEAT_standard* record = standard(m.part, thread, FREC_ask_body_of_frec(m.features[0]));
    record->Refresh();
    EXPECT_EQ(sourceNames(*record), (std::vector<std::string>{"Callout", "Form", "Rotation"}));
    UString callout, form;
    int     rotation = 0;
    ASSERT_TRUE(record->ask_attribute_string_value(UString("Callout"), callout));
    ASSERT_TRUE(record->ask_attribute_string_value(UString("Form"), form));
    ASSERT_TRUE(record->ask_attribute_integer_value(UString("Rotation"), rotation));
    EXPECT_EQ(callout.str(), "M10X1.5");
    EXPECT_EQ(form.str(), "METRIC");
    EXPECT_EQ(rotation, c.expected);
  }
}

TEST_F(NcfeatStandardAttributesTest, HoleWithAThreadOnItsWallTakesTheThreadsAttributes)
{
  // A tapped hole: the hole's own expressions, then the expressions and data of the thread that
  // the recogniser finds on its wall, each with its type.
  const Vorn::Test::ModelFixture m      = Vorn::Test::MakeThreadedHole();
  const tag_t                    hole   = m.features[0];
  const tag_t                    thread = m.features[1];
  // One expression is bound to the hole and one to the thread, so the list below shows that both
  // sources are merged: "Diameter" comes from the hole, the other four names from the thread.
  bind(hole, HOLE_PARMS::kDiameter, EXP_create_exp(m.part, "Diameter", 8.5, "mm"));
  bind(thread, SYMB_THD_parms::kPitch, EXP_create_exp(m.part, "Pitch", 1.5, "mm"));
  FREC_ask_parms_of_frec(thread)->SetValue(SYMB_THD_parms::kRotation, 2);
  Vorn::Test::UpdateOrThrow(m.part);

  NCFEAT_standard*   record = standard(m, 0);
  std::vector<tag_t> faces;
  record->GetFaces(faces);
  ASSERT_EQ(faces.size(), 1u);
  // The key is the wall as the record answers it, so the record has to exist before the thread can
  // be filed. Refresh must follow, since that is when the thread is looked up.
  m_recognizer.threads[faces[0]] = OM::TagToTypedPointer<OM::Object>(thread);
  record->Refresh();
  ASSERT_EQ(record->GetSymbolicThread(), FREC_ask_frec(thread));

  EXPECT_EQ(sourceNames(*record),
            (std::vector<std::string>{"Callout", "Diameter", "Form", "Pitch", "Rotation"}));
  struct Typed
  {
    const char*            name;
    Cam::IValue::ValueType type;
  };
  for (const Typed t :
       {Typed{"Diameter", Cam::IValue::VT_DOUBLE}, Typed{"Pitch", Cam::IValue::VT_DOUBLE},
        Typed{"Callout", Cam::IValue::VT_USTRING}, Typed{"Form", Cam::IValue::VT_USTRING},
        Typed{"Rotation", Cam::IValue::VT_INTEGER}})
  {
    SCOPED_TRACE(t.name);
    Cam::IValue::ValueType type = Cam::IValue::VT_INTEGER;
    ASSERT_TRUE(record->ask_src_attribute_type(UString(t.name), type));
    EXPECT_EQ(type, t.type);
  }
  double  diameter = 0.0, pitch = 0.0;
  UString callout, form;
  int     rotation = 0;
  ASSERT_TRUE(record->ask_attribute_double_value(UString("Diameter"), diameter));
  ASSERT_TRUE(record->ask_attribute_double_value(UString("Pitch"), pitch));
  ASSERT_TRUE(record->ask_attribute_string_value(UString("Callout"), callout));
  ASSERT_TRUE(record->ask_attribute_string_value(UString("Form"), form));
  ASSERT_TRUE(record->ask_attribute_integer_value(UString("Rotation"), rotation));
  EXPECT_NEAR(diameter, 8.5, kTol);
  EXPECT_NEAR(pitch, 1.5, kTol);
  EXPECT_EQ(callout.str(), "M10X1.5");
  EXPECT_EQ(form.str(), "METRIC");
  EXPECT_EQ(rotation, 4); // left hand
}

TEST_F(NcfeatStandardAttributesTest, ChangingTheDiameterAndUpdatingUpdatesAttributeStatusAndWall)
{
  const Vorn::Test::ModelFixture m        = Vorn::Test::MakeBlindDrilledPart();
  const tag_t                    hole     = m.features[0];
  const tag_t                    diameter = EXP_create_exp(m.part, "Diameter", 10, "mm");
  bind(hole, HOLE_PARMS::kDiameter, diameter);
  // The model is brought up to date with the bound expression before the record is made, so the
  // first status is kUpToDate and a later change can be put down to the edit alone.
  Vorn::Test::UpdateOrThrow(m.part);
  NCFEAT_standard* record = standard(m, 0);
  record->Refresh();
  double value = 0.0;
  ASSERT_TRUE(record->ask_attribute_double_value(UString("Diameter"), value));
  EXPECT_NEAR(value, 10.0, kTol);
  ASSERT_EQ(record->GetStatus(), NCFEAT::kUpToDate);

  // The part is updated with the new diameter; the record hears of its rebuilt wall by itself.
  EXP_edit_value(EXP_ask_exp_of_tag(diameter), 12.0);
  // Two steps in this order: the history rebuilds the wall with the new diameter, then the host's
  // object update reaches the record. Refresh is not called, so the new status and value come from
  // that update.
  Vorn::Test::UpdateOrThrow(m.part);
  UPDATE_do_update();
  EXPECT_EQ(record->GetStatus(), NCFEAT::kChangedAndUpdated);
  ASSERT_TRUE(record->ask_attribute_double_value(UString("Diameter"), value));
  EXPECT_NEAR(value, 12.0, kTol);
  std::vector<tag_t> faces;
  record->GetFaces(faces);
  // Collects the radii of cylindrical faces only. Expecting exactly one shows that the record
  // holds the rebuilt wall and has not kept the old one beside it.
  std::vector<double> wallRadii; // of the cylinders among the faces, kernel metres
  for (const tag_t face : faces)
  {
    int    type = 0;
    double point[3], axis[3], radius = 0.0;
    VK_face_ask_data(face, &type, point, axis, nullptr, &radius, nullptr, nullptr);
    if (type == 4002)
      wallRadii.push_back(radius);
  }
  ASSERT_EQ(wallRadii.size(), 1u);
  // Diameter 12 gives a radius of 0.006 kernel metres, times 1000 is 6 mm. The check reads the
  // geometry itself, so it would fail if only the attribute had followed the edit.
  EXPECT_NEAR(wallRadii[0] * 1000.0, 6.0, 1e-6); // the wall the history built again

  // Both survive saving and reloading the part.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ncfeat_diameter_" + std::to_string(::getpid()) + ".prt"))
                               .string();
  // The process id in the file name keeps test runs that go on at the same time from writing over
  // each other's part.
  PartFile::Save(m.part, path);
  // After the reset the pointers and tags from above must not be used. What is checked from here
  // on can only have come from the file.
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  // Removed before the assertions, so that a failing one does not leave the file behind.
  std::filesystem::remove(path);
  Part::Context::SetWorkPart(part);
  // The record is looked up by its class because its earlier tag means nothing in the new session.
  // Exactly one is expected, the one saved.
  const std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT_standard::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  const auto* loaded = OM::TagToTypedPointer<NCFEAT_standard>(records.front());
  // No Refresh or update runs after loading, so the status and the value are the stored ones.
  EXPECT_EQ(loaded->GetStatus(), NCFEAT::kChangedAndUpdated);
  ASSERT_TRUE(loaded->ask_attribute_double_value(UString("Diameter"), value));
  EXPECT_NEAR(value, 12.0, kTol);
}

// ---- placement ----

TEST_F(NcfeatStandardAttributesTest, ModellingDirectionPointsOutOfTheMaterialOnlyForHoles)
{
  struct Case
  {
    const char*                               label;
    // A function rather than a finished model, so that each part is built in its own pass of the
    // loop, under its own trace label.
    std::function<Vorn::Test::ModelFixture()> make;
    int                                       feature;
    Math::Vector3                             direction;
    Math::Point3                              position;
  };
  // The hole and the slot both start at z = 40 and run down into the block. The hole's (0, 0, -1)
  // is answered as (0, 0, 1), while the slot's stays as modelled.
  const Case cases[] = {
      {"a hole is negated", [] { return Vorn::Test::MakeBlindDrilledPart(); }, 0,
       Math::Vector3(0, 0, 1), Math::Point3(0, 0, 40)},
      {"a slot keeps its direction", [] { return Vorn::Test::MakeSlottedBlock(); }, 0,
       Math::Vector3(0, 0, -1), Math::Point3(0, 0, 40)},
      {"a boss keeps its direction", [] { return Vorn::Test::MakePlateWithBoss(); }, 0,
       Math::Vector3(0, 0, 1), Math::Point3(0, 0, 10)},
      {"a revolved sweep keeps its axis", [] { return Vorn::Test::MakeGroovedBar(); }, 2,
       Math::Vector3(0, 0, 1), Math::Point3(0, 0, 0)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    const Vorn::Test::ModelFixture m      = c.make();
    NCFEAT_standard*               record = standard(m, c.feature);
    Math::Vector3                  direction;
    Math::Point3                   position;
    ASSERT_TRUE(record->GetModelingFeatureDirection(direction));
    ASSERT_TRUE(record->GetModelingFeaturePosition(position));
    EXPECT_TRUE(direction.Equals(c.direction, kTol));
    EXPECT_TRUE(position.Equals(c.position, kTol));
  }
}

TEST_F(NcfeatStandardAttributesTest, MirrorPathIsAppliedFromItsLastEntryToItsFirst)
{
  // The hole at (15, 5) is mirrored in x = 100 to (185, 5), and that body again in the plane
  // through the origin with normal (1, 1, 0), which takes (185, 5) to (-5, -185). Taken in the
  // other order the mirrors would put the hole at (205, -15).
  const Vorn::Test::ModelFixture m      = Vorn::Test::MakeMirroredBody();
  const tag_t                    hole   = m.features[0];
  const tag_t                    first  = m.features[1];
  const double                   o[3]   = {0, 0, 0};
  // The normal need not have unit length. Reflection in this plane takes (x, y, z) to (-y, -x, z),
  // so (185, 5, 30) becomes (-5, -185, 30).
  const double                   n[3]   = {1, 1, 0};
  // The second mirror takes the first mirror feature as its source and not the original body,
  // which makes a chain of two.
  const tag_t                    second = MODL_create_mirror_body(m.part, first, o, n);
  Vorn::Test::UpdateOrThrow(m.part);

  struct Case
  {
    const char*        label;
    // The mirror records between the original feature and the body, with the one that made the
    // body first. The path and the body must belong together: a path of two goes with the body of
    // the second mirror.
    std::vector<tag_t> path;
    tag_t              body;
    Math::Point3       position;
  };
  const Case cases[] = {
      {"one mirror", {first}, FREC_ask_body_of_frec(first), Math::Point3(185, 5, 30)},
      {"two mirrors, outermost first",
       {second, first},
       FREC_ask_body_of_frec(second),
       Math::Point3(-5, -185, 30)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    // Both cases use the original hole as their feature; the path and the body alone tell the
    // record which copy is meant.
    NCFEAT_standard*           record = standard(m.part, hole, c.body, c.path);
    std::vector<Math::Vector3> directions;
    std::vector<Math::Point3>  points;
    record->GetMainAccessVectors(directions, points);
    ASSERT_EQ(directions.size(), 1u);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0].Equals(c.position, 1e-6))
        << points[0].X() << " " << points[0].Y() << " " << points[0].Z();
    // Both mirror planes contain the z direction, so the hole's outward direction comes through
    // unchanged and the position alone shows the order.
    EXPECT_TRUE(directions[0].Equals(Math::Vector3(0, 0, 1), 1e-9));
  }
}
TEST_F(NcfeatStandardAttributesTest, FeatureSetsCarryTheirMembersPlacement)
{
  struct Case
  {
    const char*                               label;
    std::function<Vorn::Test::ModelFixture()> make;
    int                                       feature;
    Math::Point3                              position;
  };
  const Case cases[] = {
      // The mirrored copy stands where its pattern's plane x = 0 reflects the boss at (20, 10).
      {"a mirror pattern reflects its copy", [] { return Vorn::Test::MakeMirroredBoss(); }, 2,
       Math::Point3(-20, 10, 10)},
      {"a plain set leaves its members where they are",
       [] { return Vorn::Test::MakeFeatureSetPart(); }, 1, Math::Point3(30, 0, 20)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.label);
    const Vorn::Test::ModelFixture m      = c.make();
    // No mirror path is passed. The reflection of the pattern's copy has to come from the feature
    // set's own record.
    NCFEAT_standard*               record = standard(m, c.feature);
    std::vector<Math::Vector3>     directions;
    std::vector<Math::Point3>      points;
    record->GetMainAccessVectors(directions, points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0].Equals(c.position, 1e-6))
        << points[0].X() << " " << points[0].Y() << " " << points[0].Z();
    EXPECT_TRUE(directions[0].Equals(Math::Vector3(0, 0, 1), 1e-9));
  }
}

TEST_F(NcfeatStandardAttributesTest, ThreadIsPlacedOnItsFaceAxis)
{
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeThreadedHole();
  // The body is the hole's, since the thread sits on the hole's wall and takes its axis from that
  // face.
  NCFEAT_standard* record = standard(m.part, m.features[1], FREC_ask_body_of_frec(m.features[0]));
  Math::Vector3    direction;
  Math::Point3     position;
  ASSERT_TRUE(record->GetModelingFeatureDirection(direction));
  ASSERT_TRUE(record->GetModelingFeaturePosition(position));
  // Either sense along the axis is accepted. The position is likewise checked in x and y alone,
  // which puts it on the hole's axis without fixing its height.
  EXPECT_NEAR(std::fabs(direction.Z()), 1.0, 1e-9);
  EXPECT_NEAR(position.X(), 0.0, 1e-6);
  EXPECT_NEAR(position.Y(), 0.0, 1e-6);
}
TEST_F(NcfeatStandardAttributesTest, SweepOfAUserDefinedSetIsMachinedAlongTheSetsCoordinateSystem)
{
  // The groove of the bar, grouped with a datum coordinate system at (0, 0, 25) whose x is the
  // bar's y and whose y is the bar's z: its z, along the bar's x, is the access direction.
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeGroovedBar();
  // The nine numbers are the origin, the x direction and the y direction. The z direction follows
  // as their cross product: (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
  const tag_t                    csys =
      MODL_create_feature(m.part, DATUM_CSYS_parms::ThisClassId, {0, 0, 25, 0, 1, 0, 0, 0, 1});
  FSET_create_fset(m.part, {m.features[2], csys}, UDFS_parms::ThisClassId);
  Vorn::Test::UpdateOrThrow(m.part);

  // The record is that of the groove, not of the set. Its own modelling direction is (0, 0, 1) at
  // the origin, as the direction test shows, so the expected (1, 0, 0) at (0, 0, 25) can only come
  // from the coordinate system grouped with it.
  NCFEAT_standard*           record = standard(m, 2);
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  record->GetMainAccessVectors(directions, points);
  ASSERT_EQ(directions.size(), 1u);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_TRUE(directions[0].Equals(Math::Vector3(1, 0, 0), 1e-9));
  EXPECT_TRUE(points[0].Equals(Math::Point3(0, 0, 25), 1e-9));
}
} // namespace
