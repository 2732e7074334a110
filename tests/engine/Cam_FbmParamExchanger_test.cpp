// The parameter exchanger on real CAM parameter objects: which engine class meets which attribute
// type code, both ways, with the values read back from the parameter object.
#include "engine/Cam_FbmParamExchanger.h"

#include "engine/Cam_FbmEngine.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Clipboard.h"
#include "cam/Kbe.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::CamHost;

namespace
{
// The templates ship with the product data, which sits two levels above the test data directory.
// The fixture reads the operation templates from here and the machining knowledge from the test
// data directory itself.
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

// Attribute indices of the test rows, one per type code, added to the program group's class.
enum Index : int
{
  // The enumerators count up without gaps from 97000 to 97019. defineRows computes its row count
  // from kLogical and kChamferLength, so these two must stay first and last when a row is added.
  // The tests also build member names from the numbers, so kText is reached as Test_97004.
  kLogical = 97000,
  kInteger,
  kFeed,
  kDouble,
  kText,
  kTwo,
  kThree,
  kDoubles,
  kIntegers,
  kLength,
  kTwoLengths,
  kThreeLengths,
  kLengths,
  kTexts,
  kTag,
  kFaces,
  kComposite,
  kHidden,
  kChamferAngle,
  kChamferLength,
};

// Describes the test attributes and adds them to NCTASK, the class the fixture's group is created
// from. Each descriptor gets index, name and type code from the row helper; the few rows that need
// a default, a flag or another name are adjusted through the pointer it returns.
void defineRows()
{
  std::vector<ParamDescriptor> rows;
  // Room for all 20 rows up front (97019 - 97000 + 1), so that no push_back reallocates the vector
  // and the pointers handed out by row stay valid.
  rows.reserve(kChamferLength - kLogical + 1);
  const auto row = [&](int index, int type)
  {
    ParamDescriptor d;
    d.index = index;
    // The space matters: an engine member named Test_97008 meets the attribute named "Test 97008",
    // with an underscore where the attribute name has a space. The row and rule-language tests
    // rely on this.
    d.name  = "Test " + std::to_string(index);
    d.type  = type;
    rows.push_back(d);
    return &rows.back();
  };
  row(kLogical, kParamLogical);
  row(kInteger, kParamInteger);
  ParamDescriptor* feed      = row(kFeed, kParamFeed);
  // The one row with a class default. A new object answers 100 per revolution for it without
  // having a value of its own, which lets the tests tell an inherited value from one written on
  // the object.
  feed->hasDefault           = true;
  feed->defaultValue.doubles = {100.0};
  feed->defaultValue.unit    = kUnitPerRevolution;
  row(kDouble, kParamDouble);
  row(kText, kParamText);
  row(kTwo, kParamTwoDoubles);
  row(kThree, kParamThreeDoubles);
  row(kDoubles, kParamDoubleList);
  row(kIntegers, kParamIntegerList);
  row(kLength, kParamDoubleUnit);
  row(kTwoLengths, kParamTwoDoublesU);
  row(kThreeLengths, kParamThreeDoublesU);
  row(kLengths, kParamDoubleListU);
  row(kTexts, kParamTextList);
  row(kTag, kParamTag);
  // Same type code as kTag, but marked as holding kernel entities. That mark is what separates an
  // array of faces from a reference to a direction or coordinate system.
  row(kFaces, kParamTag)->kernelEntities = true;
  row(kComposite, kParamComposite);
  // An ordinary text attribute except that it is not visible. The rule language does not see it,
  // so a rule-language read of it gives null rather than an empty text.
  row(kHidden, kParamText)->visible       = false;
  // These two replace the generated name, because the structured-value test needs attributes whose
  // names are the flat form of Top_Chamfer.Angle and Top_Chamfer.Length.
  row(kChamferAngle, kParamDouble)->name  = "Top Chamfer Angle";
  row(kChamferLength, kParamDouble)->name = "Top Chamfer Length";
  PARAM_define_class_params(NCTASK::ThisClassId, rows);
}

// The value as one short text, so a table can say what it expects.
std::string show(const QivObject* value)
{
  // The result depends on the value's dynamic type. Null shows as null without quotes and a text
  // is quoted, so an absent value and an empty text stay distinguishable. Numbers use the stream's
  // default format, in which 2e-10 stays visible and a negative zero would show as -0. A value of
  // a kind not listed shows as an empty string.
  std::ostringstream out;
  if (!value)
    return "null";
  if (const auto* v = dynamic_cast<const QivInteger*>(value))
    out << v->getValue();
  else if (const auto* d = dynamic_cast<const QivDouble*>(value))
    out << d->getValue();
  else if (const auto* b = dynamic_cast<const QivBoolean*>(value))
    out << (b->getValue() ? "true" : "false");
  else if (const auto* s = dynamic_cast<const QivString*>(value))
    out << '"' << s->getValue().utf8() << '"';
  else if (const auto* e = dynamic_cast<const QivEnumObject*>(value))
    out << "enum " << e->getValue();
  else if (const auto* x = dynamic_cast<const QivVector3*>(value))
    out << "(" << x->getValue().x << "," << x->getValue().y << "," << x->getValue().z << ")";
  else if (const auto* l = dynamic_cast<const QivListValue*>(value))
  {
    // A list value has separate arrays for integers, doubles and texts. Printing all three means
    // an item that landed in an extra array would show up as well. The item type itself is not
    // shown: an integer 1 and a double 1.0 both give [1;].
    out << "[";
    for (long i : l->integers())
      out << i << ";";
    for (double d2 : l->doubles())
      out << d2 << ";";
    for (const QivUcString& t : l->strings())
      out << t.utf8() << ";";
    out << "]";
  }
  else if (const auto* o = dynamic_cast<const QivObjListValue*>(value))
  {
    // Enumeration items show their number and other items their name, so items must be either
    // enumeration objects or engine objects that have a name.
    out << "{";
    for (const QivObject* item : o->items())
      if (const auto* e2 = dynamic_cast<const QivEnumObject*>(item))
        out << e2->getValue() << ";";
      else
        out << dynamic_cast<const QivFbmObject*>(item)->getName() << ";";
    out << "}";
  }
  return out.str();
}

// Gives each test a fresh inch part, a CAM session with templates, an engine with its knowledge
// loaded, an exchanger on that engine and one program group carrying the test attributes. Much of
// the state underneath is session-wide, so SetUp first clears what an earlier test may have left
// and TearDown ends the session again.
class ParamExchanger : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Classes are registered before anything else, since both the test rows and the objects refer
    // to class ids. The resets that follow clear the object store, the parameter session, the
    // current setup and the CAM session, in case a previous test stopped halfway.
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    // The part is in inches, so the tests can expect lengths to cross with their number unchanged,
    // for example 0.75 in and 0.75 out.
    part                 = PART_create_part("params", PART_inches);
    CAM_session* session = CAM_session_start();
    // The knowledge path has to be in place before loadKnowledge runs below, because the engine
    // classes the tests look up, such as hole_making.DRILLING, come from that load.
    session->AskMachiningKnowledge()->SetSourceFilePath(
        UString(std::string(MF_TEST_DATA_DIR) + "/engine/hole_making_operations.xml"));
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    // The exchanger gets a plain pointer to the engine and does not own it, so the engine has to
    // outlive it.
    exchanger = std::make_unique<Cam::FbmParamExchanger>(engine.get());
    defineRows();
    group = PARAM_create(NCTASK::ThisClassId, UString("PROGRAM"));
    // One enumeration serves several attributes: 0 to 2 are used over the logical and the integer,
    // 3 and 4 over the feed, where they stand for its unit.
    side.appendValue("Left", 0);
    side.appendValue("Right", 1);
    side.appendValue("Both", 2);
    side.appendValue("PerMinute", 3);
    side.appendValue("PerRevolution", 4);
    // The checking level is a global that the contract test changes. It is saved here and restored
    // in TearDown, so the change does not reach later tests even if an assertion ends the test
    // early.
    savedLevel = MACH__checking_level;
  }
  void TearDown() override
  {
    MACH__checking_level = savedLevel;
    // Released before the engine it points to.
    exchanger.reset();
    engine.reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // Imports one attribute as the given member class and returns it as text. The caller of
  // importParamValue has to release the value, which is done here so the tables need not care.
  // With dq set, the rule-language formula is asked for instead of the attribute's value.
  std::string imported(int index, const QivClass* cls, bool dq = false) const
  {
    QivObject*        value = exchanger->importParamValue(group, index, dq, cls);
    const std::string text  = show(value);
    if (value)
      value->purge();
    return text;
  }

  // The data-source enumeration, which the engine's base classes bring.
  const QivEnumType* dataSourceType() const
  {
    // The object model has no data-source enumeration until the base classes' enumerations are
    // imported. The import runs only on the first request within a test, and later calls return
    // the type already there.
    if (!engine->getObjectModel()->enumDataSource())
      engine->getBaseClassExchanger()->importEnumTypes();
    return engine->getObjectModel()->enumDataSource();
  }

  tag_t                                   part = NULL_TAG;
  std::unique_ptr<Cam::FbmEngine>         engine;
  std::unique_ptr<Cam::FbmParamExchanger> exchanger;
  PARAM*                                  group = nullptr;
  QivEnumType                             side{"test", "Side"};
  int                                     savedLevel = 0;
};

// Runs pairs of member class and attribute through the import. The same attribute can appear under
// several classes, since the pair decides the conversion: the integer attribute reads as 2 under
// an integer, as enum 2 under an enumeration and as null under a double.
TEST_F(ParamExchanger, ImportsByMemberClassAndTypeCode)
{
  // Long enough that reading through a short fixed buffer would cut it and fail the comparison.
  const std::string longText(500, 'x');
  ASSERT_TRUE(group->set_logical_value(kLogical, true));
  ASSERT_TRUE(group->set_int_value(kInteger, 2));
  ASSERT_TRUE(group->set_double_value(kDouble, 2.5));
  ASSERT_TRUE(group->set_string_value(kText, UString(longText)));
  const double two[2] = {1.5, -2.0};
  ASSERT_TRUE(group->set_2d_value(kTwo, two));
  // The components sit on both sides of the snapping limit: 1e-11 and -1e-10 become 0, while 2e-10
  // in the next array survives. A component of exactly 1e-10 in size is therefore still snapped.
  // The negative one must come back as plain 0, as -0 would show in the text.
  const double three[3] = {0.5, 1e-11, -1e-10};
  ASSERT_TRUE(group->set_3d_value(kThree, three));
  const double kept[3] = {0.5, 2e-10, 0.0};
  ASSERT_TRUE(group->set_3d_length(kThreeLengths, kept));
  const double many[4] = {1, 2, 3, 4};
  ASSERT_TRUE(group->set_double_vla(kDoubles, 4, many));
  ASSERT_TRUE(group->set_double_length(kLength, 0.75));
  ASSERT_TRUE(group->set_double_vla_length(kLengths, 2, two));
  ASSERT_TRUE(group->set_int_vla(kIntegers, {3, 1, 4}));
  const UString names[2] = {UString("FACES_WALL"), UString("FACES_FLOOR")};
  ASSERT_TRUE(group->set_string_vla(kTexts, 2, names));

  const QivClass* integer = QivIntegerClass::getInstance();
  const QivClass* real    = QivDoubleClass::getInstance();
  const QivClass* length  = QivLengthClass::getInstance();
  const QivClass* text    = QivStringClass::getInstance();
  const QivClass* logical = QivBooleanClass::getInstance();
  const QivClass* ints    = QivListClass::getInstance(integer);
  const QivClass* reals   = QivListClass::getInstance(real);
  const QivClass* texts   = QivListClass::getInstance(text);
  // A list of named geometry is described by two base classes, datum and reference geometry. Over
  // a text array, each text becomes the name of one object in the list.
  const QivClass* datums  = QivObjListClass::getInstance(
       QivFbmObjectModel::getBaseClass(QivFbmObjectModel::DatumGeometryTypeName),
       QivFbmObjectModel::getBaseClass(QivFbmObjectModel::RefGeometryTypeName));
  // One row of the table: a label for failure output, the attribute, the member class to read it
  // as, and the expected result in the notation of show.
  struct Case
  {
    const char*     what;
    int             index;
    const QivClass* cls;
    std::string     expected;
  };
  // A pair that does not fit yields null and never a converted number: a logical is not read as
  // integer 1, although an enumeration does accept it as 1. The reference attribute has not been
  // set in this test, so a point over it is null too.
  const std::vector<Case> cases{
      {"integer", kInteger, integer, "2"},
      {"integer member over a logical", kLogical, integer, "null"},
      {"double", kDouble, real, "2.5"},
      {"length member over a length", kLength, length, "0.75"},
      {"double member over a feed", kFeed, real, "100"},
      {"double member over an integer", kInteger, real, "null"},
      {"logical", kLogical, logical, "true"},
      {"a text is read whole", kText, text, "\"" + longText + "\""},
      {"rule-language text", kText, text, "\"\""},
      {"enumeration over a logical", kLogical, &side, "enum 1"},
      {"enumeration over an integer", kInteger, &side, "enum 2"},
      {"enumeration over a feed gives its unit", kFeed, &side, "enum 4"},
      {"vector snaps near-zero components", kThree, QivVectorClass::getInstance(), "(0.5,0,0)"},
      {"vector keeps 2e-10", kThreeLengths, QivVectorClass::getInstance(), "(0.5,2e-10,0)"},
      {"two doubles as a list", kTwo, reals, "[1.5;-2;]"},
      {"three doubles as a list, snapped", kThree, reals, "[0.5;0;0;]"},
      {"double array", kDoubles, reals, "[1;2;3;4;]"},
      {"length array", kLengths, reals, "[1.5;-2;]"},
      {"integer array", kIntegers, ints, "[3;1;4;]"},
      {"integer list over a double array", kDoubles, ints, "null"},
      {"text array", kTexts, texts, "[FACES_WALL;FACES_FLOOR;]"},
      {"named datum geometry", kTexts, datums, "{FACES_WALL;FACES_FLOOR;}"},
      {"a point behind a reference", kTag, QivPointClass::getInstance(), "null"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The rule-language read is switched on by the label of the case, so renaming that case would
    // turn it into an ordinary read of the 500 characters. No formula is set here, hence the empty
    // text it expects.
    EXPECT_EQ(imported(c.index, c.cls, std::string(c.what) == "rule-language text"), c.expected);
  }

  // An empty integer array is an empty list; a feed of 0.0 is given per minute.
  ASSERT_TRUE(group->set_int_vla(kIntegers, {}));
  EXPECT_EQ(imported(kIntegers, ints), "[]");
  // The unit passed is per revolution, yet 3 is expected. A zero rate outweighs the unit given
  // with it, whereas the class default of 100 per revolution read as 4 in the table above.
  ASSERT_TRUE(group->set_feed_value(kFeed, 0.0, kUnitPerRevolution));
  EXPECT_EQ(imported(kFeed, &side), "enum 3");
}

// The return value of an export says whether some conversion took charge of the class, not whether
// anything was stored. A list of the wrong size still returns true, so the checks that follow read
// the attribute back.
TEST_F(ParamExchanger, ExportsWhereClassAndTypeCodeMeet)
{
  const auto list = [](std::vector<double> values)
  {
    auto* l = new QivListValue(QivListClass::getInstance(QivDoubleClass::getInstance()));
    for (double v : values)
      l->doubles().append(v);
    return l;
  };
  // Exports the value under its own class and releases it straight away. Ownership stays with the
  // caller, and what the attribute holds afterwards must not depend on the engine value.
  const auto exported = [&](QivObject* value, int index)
  {
    const bool written = exchanger->exportParamValue(value, value->getClass(), group, index);
    value->purge();
    return written;
  };

  // A length in the inch part: the value as given, marked as a length of the part.
  EXPECT_TRUE(exported(new QivDouble(0.75, QivLengthClass::getInstance()), kLength));
  int unit = 0;
  EXPECT_DOUBLE_EQ(group->ask_double_value(kLength), 0.75);
  ASSERT_TRUE(group->ask_unit(kLength, &unit));
  EXPECT_EQ(unit, kUnitPartUnits);

  // Two- and three-double attributes take lists of exactly their size.
  const double before[2] = {9, 9};
  ASSERT_TRUE(group->set_2d_value(kTwo, before));
  EXPECT_TRUE(exported(list({1, 2, 3, 4}), kTwo));
  double two[2] = {};
  ASSERT_TRUE(group->ask_2d_value(kTwo, two));
  EXPECT_EQ(two[0], 9.0) << "four items do not fit two";
  EXPECT_TRUE(exported(list({1, 2}), kTwo));
  ASSERT_TRUE(group->ask_2d_value(kTwo, two));
  EXPECT_EQ(two[1], 2.0);
  EXPECT_TRUE(exported(list({1, 2}), kThree));
  // Status 2 means neither the object nor its class has a value. The feed shows the other two: 0
  // while the value comes from the class, 1 once the object has its own.
  EXPECT_EQ(group->ask_param_status(kThree), 2) << "two items do not fit three";
  EXPECT_TRUE(exported(list({4, 5, 6}), kThreeLengths));
  double three[3] = {};
  ASSERT_TRUE(group->ask_3d_value(kThreeLengths, three));
  EXPECT_EQ(three[2], 6.0);

  // A logical written into an integer member's attribute: nothing written, still handled.
  EXPECT_TRUE(exported(new QivBoolean(true), kInteger));
  EXPECT_EQ(group->ask_param_status(kInteger), 2);
  // Enumerations: a non-zero value is true, the integer as it is.
  EXPECT_TRUE(exported(side.createEnumObject(2), kLogical));
  EXPECT_TRUE(group->ask_logical_value(kLogical));
  // Enumeration number 1 is stored as integer 1. The status check above has just shown the
  // attribute was empty, so the 1 can come only from this export.
  EXPECT_TRUE(exported(side.createEnumObject(1), kInteger));
  EXPECT_EQ(group->ask_int_value(kInteger), 1);

  // A feed taken from the class: the object gets its own, the class keeps its value.
  EXPECT_TRUE(exported(new QivDouble(50.0), kFeed));
  double feed = 0;
  ASSERT_TRUE(group->ask_feed_value(kFeed, &feed, &unit));
  EXPECT_EQ(feed, 50.0);
  // Only the rate was exported. The unit is carried over from the class value, so 100 per
  // revolution became 50 per revolution.
  EXPECT_EQ(unit, kUnitPerRevolution);
  // A second object of the same class shows whether the export touched the shared default: it must
  // still read 100.
  PARAM* other = PARAM_create(NCTASK::ThisClassId, UString("OTHER"));
  ASSERT_TRUE(other->ask_feed_value(kFeed, &feed, &unit));
  EXPECT_EQ(feed, 100.0);
  // The reverse of the step above: an enumeration written to a feed changes its unit and leaves
  // the rate at 50.
  EXPECT_TRUE(exported(side.createEnumObject(3), kFeed));
  ASSERT_TRUE(group->ask_feed_value(kFeed, &feed, &unit));
  EXPECT_EQ(feed, 50.0);
  EXPECT_EQ(unit, kUnitPerMinute);

  // Lists and named geometry round trip.
  QivObject* names = exchanger->importParamValue(
      group, kTexts, false, QivListClass::getInstance(QivStringClass::getInstance()));
  auto* texts = new QivListValue(QivListClass::getInstance(QivStringClass::getInstance()));
  texts->strings().append(QivUcString("FACES_A"));
  texts->strings().append(QivUcString("FACES_B"));
  EXPECT_TRUE(exported(texts, kTexts));
  EXPECT_EQ(group->ask_vla_length(kTexts), 2);
  EXPECT_EQ(imported(kTexts, QivListClass::getInstance(QivStringClass::getInstance())),
            "[FACES_A;FACES_B;]");
  if (names)
    names->purge();

  // A class no conversion handles.
  auto* map = QivObjectMapClass::getInstance()->createObject();
  EXPECT_FALSE(exchanger->exportParamValue(map, map->getClass(), group, kInteger));
  map->purge();
}

// References: a direction object is a vector (its direction) or a point (its anchor), a
// coordinate system on a transform a frame, and kernel faces the engine's entity numbers.
TEST_F(ParamExchanger, ReferencesReadDirectionsFramesAndTheFacesOfABody)
{
  const QivClass* vector = QivVectorClass::getInstance();
  const QivClass* point  = QivPointClass::getInstance();
  const QivClass* frame  = QivCSysClass::getInstance();
  const QivClass* ints   = QivListClass::getInstance(QivIntegerClass::getInstance());

  // The direction deliberately has length 2. It has to come back as (0,0,2), so the import does
  // not normalise it.
  const tag_t axis =
      DIRR_create_doubles(NULL_TAG, 1, Math::Point3(1, 2, 3), Math::Vector3(0, 0, 2));
  ASSERT_TRUE(group->set_eid_value(kTag, axis));
  EXPECT_EQ(imported(kTag, vector), "(0,0,2)");
  EXPECT_EQ(imported(kTag, point), "(1,2,3)");
  EXPECT_EQ(imported(kTag, frame), "null") << "a direction is no coordinate system";

  // A frame turned a quarter about Z and moved: origin, X and Z of the transform, unit length.
  const tag_t xform = XFORM_create_doubles(NULL_TAG, 1, Math::Point3(10, 20, 30),
                                           Math::Vector3(0, 3, 0), Math::Vector3(-1, 0, 0), 1.0);
  const tag_t csys  = CSYSTEM_xform_create(NULL_TAG, 1, xform);
  ASSERT_TRUE(group->set_eid_value(kTag, csys));
  QivObject*  value = exchanger->importParamValue(group, kTag, false, frame);
  const auto* read  = dynamic_cast<const QivCSys*>(value);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getOrigin(), (QivXYZ{10, 20, 30}));
  EXPECT_NEAR(read->getXDirection().y, 1.0, 1e-12);
  EXPECT_NEAR(read->getZDirection().z, 1.0, 1e-12);
  value->purge();
  EXPECT_EQ(imported(kTag, vector), "null") << "a coordinate system is no direction";
  ASSERT_TRUE(group->set_eid_value(kTag, NULL_TAG));
  EXPECT_EQ(imported(kTag, frame), "null");

  // The faces of a real body: without the engine's geometry exchanger an empty list, with it the
  // faces' entity numbers in order; the way back writes nothing.
  const tag_t body = Vorn::Test::MakeBlockWithThroughHole(0.0254).body;
  // The new body is placed in the fixture's part before its faces are stored in an attribute of an
  // object living there.
  Vorn::Test::Check(Kernel::SetBodyPart(body, part), "body part");
  std::vector<tag_t> faces, cylinders;
  VK_body_ask_faces_sm(body, faces);
  for (tag_t face : faces)
    if (VK_face_ask_type(face) == QB_CLASS_cyl)
      cylinders.push_back(face);
  ASSERT_FALSE(cylinders.empty());
  // A selection in an order of its own, the first face and then the cylinders. Comparing it entry
  // by entry shows that the import follows the attribute and does not list the body's faces
  // itself.
  std::vector<tag_t> written{faces.front()};
  written.insert(written.end(), cylinders.begin(), cylinders.end());
  ASSERT_TRUE(group->set_tag_vla(kFaces, written));
  EXPECT_EQ(imported(kFaces, ints), "[]");
  // From here on the engine has a geometry exchanger for this body and can give numbers for its
  // faces. The same import returned an empty list just before, not null.
  engine->setGeomExchanger(body);
  value         = exchanger->importParamValue(group, kFaces, false, ints);
  auto* numbers = dynamic_cast<QivListValue*>(value);
  ASSERT_NE(numbers, nullptr);
  std::vector<tag_t> got;
  // In this setup the engine's entity numbers equal the face tags, so they can be cast back and
  // compared directly.
  for (long n : numbers->integers())
    got.push_back(static_cast<tag_t>(n));
  EXPECT_EQ(got, written);
  // An emptied list is the clearest probe for the way back: had the export written anything, the
  // array length would have dropped to 0. It returns true all the same.
  numbers->integers().clear();
  EXPECT_TRUE(exchanger->exportParamValue(numbers, ints, group, kFaces));
  EXPECT_EQ(group->ask_vla_length(kFaces), static_cast<int>(written.size()));
  // The pointers value and numbers refer to the same object, so it is released once.
  value->purge();
}

// Data sources cross as the data-source enumeration; an expression crosses only while it gives
// the value, and a new text makes the value the object's own, given by it.
TEST_F(ParamExchanger, DataSourcesAndExpressionsOfAttributes)
{
  const QivEnumType* source     = dataSourceType();
  const QivClass*    expression = QivExpressionClass::getInstance();
  ASSERT_NE(source, nullptr);
  // Here the member class is passed separately from the value, because the class selects the
  // conversion: a text exported as an expression sets the attribute's expression and not its text
  // value.
  const auto exported = [&](QivObject* value, const QivClass* cls, int index)
  {
    const bool written = exchanger->exportParamValue(value, cls, group, index);
    value->purge();
    return written;
  };

  EXPECT_EQ(imported(kDouble, source), "enum 0") << "in part units when nothing says";
  ASSERT_TRUE(group->set_data_source(kDouble, 4));
  EXPECT_EQ(imported(kDouble, source), "enum 4");
  EXPECT_EQ(imported(kComposite, source), "null") << "a composite's sources are per item";
  EXPECT_TRUE(exported(source->createEnumObject(5), source, kDouble));
  EXPECT_EQ(group->ask_data_source(kDouble), 5);

  // The feed is the class's: the expression makes it the object's own.
  EXPECT_EQ(group->ask_param_status(kFeed), 0);
  EXPECT_EQ(imported(kFeed, expression), "null") << "no expression gives the value";
  EXPECT_TRUE(exported(new QivString(QivUcString("tool_dia * 4")), expression, kFeed));
  EXPECT_EQ(group->ask_param_status(kFeed), 1);
  EXPECT_EQ(group->ask_data_source(kFeed), PARAM_data_source_expression);
  EXPECT_EQ(imported(kFeed, expression), "\"tool_dia * 4\"");
  // The same text again leaves a data source given since; a new one takes it back.
  ASSERT_TRUE(group->set_data_source(kFeed, 0));
  EXPECT_TRUE(exported(new QivString(QivUcString("tool_dia * 4")), expression, kFeed));
  EXPECT_EQ(group->ask_data_source(kFeed), 0);
  EXPECT_EQ(imported(kFeed, expression), "null");
  EXPECT_TRUE(exported(new QivString(QivUcString("tool_dia * 5")), expression, kFeed));
  EXPECT_EQ(group->ask_data_source(kFeed), PARAM_data_source_expression);
  EXPECT_EQ(imported(kFeed, expression), "\"tool_dia * 5\"");
  PARAM* other = PARAM_create(NCTASK::ThisClassId, UString("OTHER"));
  EXPECT_EQ(other->ask_data_source(kFeed), 0) << "the class keeps its own";
}

// A composite's items carry a data source and an integer or a double: each list reads its own
// array, and writing one keeps the others, entries the composite lacks given as 0.
TEST_F(ParamExchanger, CompositesReadAndWriteEachOfTheirArrays)
{
  const QivEnumType* source  = dataSourceType();
  const QivClass*    ints    = QivListClass::getInstance(QivIntegerClass::getInstance());
  const QivClass*    reals   = QivListClass::getInstance(QivDoubleClass::getInstance());
  const QivClass*    sources = QivObjListClass::getInstance(source, source);
  // Three parallel arrays, one entry per item, with values that differ between the arrays so that
  // a list reading the wrong one is noticed.
  const int          i3[3]   = {1, 2, 3};
  const double       d3[3]   = {0.5, 1.5, 2.5};
  const int          s3[3]   = {0, 4, 6};
  ASSERT_TRUE(group->set_length_composite(kComposite, 3, i3, d3, s3));
  EXPECT_EQ(imported(kComposite, ints), "[1;2;3;]");
  EXPECT_EQ(imported(kComposite, reals), "[0.5;1.5;2.5;]");
  EXPECT_EQ(imported(kComposite, sources), "{0;4;6;}");
  EXPECT_EQ(imported(kDouble, sources), "null") << "only a composite has per-item sources";

  // Four doubles over three items: the sources are kept, the fourth given as 0.
  auto* four = new QivListValue(reals);
  for (double v : {9.0, 8.0, 7.0, 6.0})
    four->doubles().append(v);
  EXPECT_TRUE(exchanger->exportParamValue(four, reals, group, kComposite));
  four->purge();
  EXPECT_EQ(imported(kComposite, reals), "[9;8;7;6;]");
  EXPECT_EQ(imported(kComposite, sources), "{0;4;6;0;}");
  // Two sources: the composite is two items, its values kept.
  auto* two = new QivObjListValue(sources);
  two->items().append(source->createEnumObject(6));
  two->items().append(source->createEnumObject(1));
  EXPECT_TRUE(exchanger->exportParamValue(two, sources, group, kComposite));
  two->purge();
  EXPECT_EQ(imported(kComposite, sources), "{6;1;}");
  EXPECT_EQ(imported(kComposite, reals), "[9;8;]");
  // Integers over an empty composite get sources of 0.
  PARAM* other  = PARAM_create(NCTASK::ThisClassId, UString("OTHER"));
  auto*  counts = new QivListValue(ints);
  counts->integers().append(5);
  counts->integers().append(7);
  EXPECT_TRUE(exchanger->exportParamValue(counts, ints, other, kComposite));
  counts->purge();
  std::vector<int> written, writtenSources;
  // The null arguments stand for the arrays not wanted here; only integers and sources are
  // collected.
  ASSERT_TRUE(other->ask_length_composite(kComposite, nullptr, &written, nullptr, &writtenSources));
  EXPECT_EQ(written, (std::vector<int>{5, 7}));
  EXPECT_EQ(writtenSources, (std::vector<int>{0, 0}));
}

// A member's companions follow its value, expression first and unit last: the unit, a data
// source, has the last word; both survive saving the part.
TEST_F(ParamExchanger, CompanionsFollowTheValueExpressionFirstAndUnitLast)
{
  const QivClass* drilling = engine->getObjectModel()->getClass("hole_making.DRILLING");
  ASSERT_NE(drilling, nullptr);
  const QivEnumType* source  = dataSourceType();
  auto*              classes = engine->getClassExchanger();
  // Companions are found by name: the member's own name followed by __Expr or __Unit. The unit
  // companion has the data-source enumeration as its type, so writing it sets the attribute's data
  // source.
  classes->importClassMember(drilling, "Cut_Depth", "", QivLengthClass::getInstance());
  classes->importClassMember(drilling, "Cut_Depth__Expr", "", QivExpressionClass::getInstance());
  classes->importClassMember(drilling, "Cut_Depth__Unit", "", source);

  // The two units separate the outcomes. With 4 the unit overrides the source the expression had
  // set, so the import gives no expression member; with 6 the expression is still what gives the
  // value, and its text comes back.
  struct Case
  {
    int         unit;
    const char* expressionBack; // what the import gives the expression member
  };
  const std::vector<Case> cases{{4, "none"}, {6, "\"depth * 2\""}};
  for (const Case& c : cases)
  {
    auto* operation = dynamic_cast<QivFbmOperation*>(exchanger->createObject(drilling));
    ASSERT_NE(operation, nullptr);
    // The unit goes into the name because the objects are looked up by name after the reload, when
    // pointers from before can no longer be used.
    operation->setName("DEPTH_" + std::to_string(c.unit));
    operation->setMemberValue("Cut_Depth", new QivDouble(0.5, QivLengthClass::getInstance()));
    operation->setMemberValue("Cut_Depth__Expr", new QivString(QivUcString("depth * 2"),
                                                               QivExpressionClass::getInstance()));
    operation->setMemberValue("Cut_Depth__Unit", source->createEnumObject(c.unit));
    ASSERT_NE(exchanger->exportParam(operation, Cam::HoleDrilling::ThisClassId), nullptr);
    operation->purge();
  }
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "param_companions.prt";
  PartFile::Save(part, path.string());
  // Emptying the object store makes sure that what is read below comes from the saved file and not
  // from objects still in memory.
  OM::ResetSessionForTesting();
  const tag_t loadedPart = PartFile::Load(path.string());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.unit);
    PARAM* loaded = nullptr;
    for (const tag_t tag : PART_cycle_objects(loadedPart, Cam::HoleDrilling::ThisClassId))
      if (OM::TagToTypedPointer<PARAM>(tag)->GetUserObjectName().str() ==
          "DEPTH_" + std::to_string(c.unit))
        loaded = OM::TagToTypedPointer<PARAM>(tag);
    ASSERT_NE(loaded, nullptr);
    // Attribute 1001 of the hole drilling is the one that Cut_Depth is exchanged with.
    EXPECT_DOUBLE_EQ(loaded->ask_double_value(1001), 0.5);
    // This is what the order protects. Exporting a new expression makes it the data source, so if
    // the expression were written after the unit, the first case would end with the expression's
    // source instead of 4.
    EXPECT_EQ(loaded->ask_data_source(1001), c.unit) << "the unit came last";
    UString text;
    // The expression text is stored in both cases, even where the data source is 4 and the import
    // leaves the expression member out.
    ASSERT_TRUE(loaded->GetExpressionString(1001, &text));
    EXPECT_EQ(text.str(), "depth * 2");

    QivFbmObject* back = exchanger->importParam(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(show(back->getMemberValue("Cut_Depth")), "0.5");
    EXPECT_EQ(show(back->getMemberValue("Cut_Depth__Unit")), "enum " + std::to_string(c.unit));
    const QivObject* expressionBack = back->getMemberValue("Cut_Depth__Expr");
    // A member that was never set is a null pointer. It is mapped to none here, to be compared
    // with the table entry.
    EXPECT_EQ(expressionBack ? show(expressionBack) : "none", c.expressionBack);
    back->purge();
  }
}

// The rule-language companion holds the formulas of the attributes the rule language sees; an
// object none of whose attributes it sees gets none.
TEST_F(ParamExchanger, TheRuleLanguageCompanionComesOnlyWithAnAttributeTheRulesSee)
{
  const QivClass* dqType = engine->getObjectModel()->getDqType();
  ASSERT_NE(dqType, nullptr);
  auto*           classes = engine->getClassExchanger();
  const QivClass* operation =
      engine->getObjectModel()->getClass(QivFbmObjectModel::OperationTypeName);
  // A probe class over one text attribute, with a companion of the same member.
  const auto probe = [&](const char* name, int index)
  {
    const std::string member = "Test_" + std::to_string(index);
    QivFbmClass*      dq     = classes->importClass(std::string("DQ_") + name, "test", dqType);
    classes->importClassMember(dq, member, "", QivStringClass::getInstance());
    QivFbmClass* cls = classes->importClass(name, "test", operation);
    classes->importClassMember(cls, member, "", QivStringClass::getInstance());
    classes->importClassMember(cls, "DQ", "", dq);
    return cls;
  };
  ASSERT_TRUE(group->set_string_value(kText, UString("seen")));
  ASSERT_TRUE(group->set_string_value(kHidden, UString("hidden")));
  UString kbeName;
  // Formulas are filed under the object's tag and the attribute's rule-language name, which has to
  // be asked for, as it need not equal the attribute name.
  ASSERT_TRUE(PARAM_ask_kbe_name_of_index(group, kText, &kbeName));
  Cam::Kbe::SetFormula(group->Tag(), kbeName.str(), UString("hole_dia * 2"));

  struct Case
  {
    const char* cls;
    int         index;
    const char *value, *formula; // "none": no companion
  };
  // Both attributes hold a text, so the value arrives in either case. Only the visible one brings
  // a companion; for the hidden one the DQ member has to stay unset instead of holding an empty
  // object.
  for (const Case& c : {Case{"SEEN", kText, "\"seen\"", "\"hole_dia * 2\""},
                        Case{"HIDDEN", kHidden, "\"hidden\"", "none"}})
  {
    SCOPED_TRACE(c.cls);
    QivObject* object = exchanger->createObject(probe(c.cls, c.index));
    ASSERT_NE(object, nullptr);
    exchanger->importParam(group, object);
    const std::string member = "Test_" + std::to_string(c.index);
    EXPECT_EQ(show(object->getMemberValue(member)), c.value);
    const QivObject* dq = object->getMemberValue("DQ");
    EXPECT_EQ(dq ? show(dq->getMemberValue(member)) : "none", c.formula);
    object->purge();
  }
  // Without a formula the rule language sees an empty one.
  Cam::Kbe::SetFormula(group->Tag(), kbeName.str(), UString());
  // Empty and null mean different things here: the empty text is an attribute the rules see but
  // that has no formula, null is an attribute they do not see.
  EXPECT_EQ(imported(kText, QivStringClass::getInstance(), true), "\"\"");
  EXPECT_EQ(imported(kHidden, QivStringClass::getInstance(), true), "null");
  // Formulas are not held by the fixture, so they are cleared here to keep them from the next
  // test.
  Cam::Kbe::Clear();
}

// Passes a null object and then a null class at checking level 0 and 1. The result is null at both
// levels; only the reporting differs, with one report per call, in call order, when checking is
// on.
TEST_F(ParamExchanger, ContractsReportOnlyWithCheckingOn)
{
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    // Reports pile up across calls, so each level starts from an empty list. Otherwise the exact
    // comparison below would also see earlier reports.
    System::Assert::ClearReports();
    EXPECT_EQ(exchanger->importParamValue(nullptr, kInteger, false, QivIntegerClass::getInstance()),
              nullptr);
    EXPECT_EQ(exchanger->importParamValue(group, kInteger, false, nullptr), nullptr);
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    if (level == 0)
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts, (std::vector<std::string>{
                           "Precondition violation((zqObject != nullptr) && (zqAttrIndex != -1)): ",
                           "Precondition violation(fbmType != nullptr): "}));
  }
  System::Assert::ClearReports();
}

// The text after the slash is the revision and the text before it the package, less a trailing
// _metric in lower or upper case: Mill_METRIC/3 gives Mill and 3. Other letters keep their case,
// and without a slash the revision stays empty.
TEST_F(ParamExchanger, ReadsPackagesAndRevisionsOfTemplateTypes)
{
  struct Case
  {
    const char* text;
    const char* package;
    const char* revision;
  };
  for (const Case& c : {Case{"hole_making_metric/2", "hole_making", "2"},
                        Case{"MILL_CONTOUR/1", "MILL_CONTOUR", "1"}, Case{"drill", "drill", ""},
                        Case{"Mill_METRIC/3", "Mill", "3"}})
  {
    SCOPED_TRACE(c.text);
    UString package(c.text), revision;
    Cam::FbmParamExchanger::_parsePackageName(UString(c.text), package, revision);
    EXPECT_EQ(package.str(), c.package);
    EXPECT_EQ(revision.str(), c.revision);
  }
}

TEST_F(ParamExchanger, AnEngineOperationGoesIntoATemplateCopyAndComesBackAfterSaveAndReload)
{
  // The engine's drilling class with members that attributes of the hole drilling carry.
  const QivClass* drilling = engine->getObjectModel()->getClass("hole_making.DRILLING");
  ASSERT_NE(drilling, nullptr);
  auto* classes = engine->getClassExchanger();
  classes->importClassMember(drilling, "Cut_Depth", "", QivLengthClass::getInstance());
  classes->importClassMember(drilling, "Approach_Distance", "", QivDoubleClass::getInstance());
  classes->importClassMember(drilling, "Tracking_Point", "", QivStringClass::getInstance());
  classes->importClassMember(drilling, "Hole_Depth_Mode", "", QivIntegerClass::getInstance());
  classes->importClassMember(drilling, "Machining_Area", "",
                             QivListClass::getInstance(QivStringClass::getInstance()));

  // OP and OP_1 are taken: the new operation and the engine object are both OP_2.
  PARAM_create(NCTASK::ThisClassId, UString("OP"));
  // Written in lower case on purpose: it still blocks OP_1, so the search for a free name ignores
  // case and moves on to OP_2.
  PARAM_create(NCTASK::ThisClassId, UString("op_1"));
  auto* operation = dynamic_cast<QivFbmOperation*>(exchanger->createObject(drilling));
  ASSERT_NE(operation, nullptr);
  operation->setName("OP");
  operation->setMemberValue("Cut_Depth", new QivDouble(0.375, QivLengthClass::getInstance()));
  operation->setMemberValue("Approach_Distance", new QivDouble(0.125));
  operation->setMemberValue("Tracking_Point", new QivString(QivUcString("SYS_CL_SHOULDER")));
  operation->setMemberValue("Hole_Depth_Mode", new QivInteger(2));
  auto* area = new QivListValue(QivListClass::getInstance(QivStringClass::getInstance()));
  area->strings().append(QivUcString("FACES_CYLINDER_1"));
  operation->setMemberValue("Machining_Area", area);

  // Exporting with a class id makes a new object, where the overload taking an object writes into
  // an existing one. It also renames the engine operation to the free name, so both sides keep the
  // same name.
  PARAM* made = exchanger->exportParam(operation, Cam::HoleDrilling::ThisClassId);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetUserObjectName().str(), "OP_2");
  EXPECT_EQ(operation->getName(), "OP_2");
  EXPECT_EQ(exchanger->getFbmParamClassName(made).str(), "hole_making.DRILLING");
  // Reads the new object directly by attribute index, 1001 for Cut_Depth and 264 for
  // Hole_Depth_Mode. This checks the export without going through the import.
  EXPECT_DOUBLE_EQ(made->ask_double_value(1001), 0.375);
  EXPECT_EQ(made->ask_int_value(264), 2);

  // Compares each member's text with that of the exported operation. The fatal assertion leaves
  // only this lambda and not the test, which is why the reloaded object is checked for null again
  // before it is released.
  const auto same = [&](const QivObject* back)
  {
    ASSERT_NE(back, nullptr);
    for (const char* member :
         {"Cut_Depth", "Approach_Distance", "Tracking_Point", "Hole_Depth_Mode", "Machining_Area"})
      EXPECT_EQ(show(back->getMemberValue(member)), show(operation->getMemberValue(member)))
          << member;
  };
  QivFbmObject* back = exchanger->importParam(made);
  same(back);
  EXPECT_EQ(back->getName(), "OP_2");
  // The engine object remembers the tag of the CAM object it was read from, which links the two.
  EXPECT_EQ(back->getExtTag(), static_cast<long>(made->Tag()));
  back->purge();

  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "param_exchange.prt";
  PartFile::Save(part, path.string());
  OM::ResetSessionForTesting();
  const tag_t loadedPart = PartFile::Load(path.string());
  PARAM*      loaded     = nullptr;
  // Only one hole drilling was made in this part, so no name has to be matched. The taken names OP
  // and op_1 belong to program groups, which this cycle does not visit.
  for (const tag_t tag : PART_cycle_objects(loadedPart, Cam::HoleDrilling::ThisClassId))
    loaded = OM::TagToTypedPointer<PARAM>(tag);
  ASSERT_NE(loaded, nullptr);
  QivFbmObject* reloaded = exchanger->importParam(loaded);
  same(reloaded);
  if (reloaded)
    reloaded->purge();
  // Kept until now because it is the reference for both comparisons, before and after the reload.
  // It is an engine object and so is not affected by emptying the object store.
  operation->purge();
}

TEST_F(ParamExchanger, AnObjectOfNoEngineClassIsRefusedWithItsClassName)
{
  System::Log::ClearAll();
  // Attributes 105 and 106 supply the two halves of the engine class name. The revision after the
  // slash is dropped, so nowhere/1 and NOTHING make nowhere.NOTHING, which no engine class
  // matches.
  ASSERT_TRUE(group->set_string_value(105, UString("nowhere/1")));
  ASSERT_TRUE(group->set_string_value(106, UString("NOTHING")));
  EXPECT_EQ(exchanger->importParam(group), nullptr);
  // The expected message is built from the same format string the program uses, so the test
  // depends on the class name being reported and not on the wording.
  char expected[200];
  std::snprintf(expected, sizeof expected, Mfg::Core::E_UndefinedClassType, "nowhere.NOTHING",
                "Class");
  EXPECT_NE(System::Log::SystemLogText().find(expected), std::string::npos)
      << System::Log::SystemLogText();
}

TEST_F(ParamExchanger, ReparentingWithoutAParentMovesUnderTheViewsRoot)
{
  SETUP* setup = SETUP_create();
  ASSERT_NE(setup, nullptr);
  NCGRP* holes = static_cast<NCGRP*>(PARAM_create(MILL_geom::ThisClassId, UString("HOLES")));
  ASSERT_TRUE(setup->ask_root(SETUP_geometry_view)->insert(nullptr, holes));
  auto* drilling = static_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("D")));
  // Only the geometry parent is given; the other parents are left null. Parent number 2 is the one
  // belonging to the geometry view, as the next check confirms.
  ASSERT_TRUE(setup->AddOperation(drilling, nullptr, nullptr, holes, nullptr));
  ASSERT_EQ(drilling->ask_nth_parent(2), holes);

  // The last argument is the new parent. Null there sends the operation to the root of the
  // geometry view rather than leaving it without a parent.
  exchanger->reparentParam(setup, drilling, Cam::FbmParamExchanger::PV_Geometry, holes, nullptr);
  EXPECT_EQ(drilling->ask_nth_parent(2), setup->ask_root(SETUP_geometry_view));
  // The move must not leave the operation behind on the setup's clipboard.
  EXPECT_TRUE(SETUP_ask_clipboard(setup)->Objects().empty());
  // The way back, with no previous parent named although the operation sits under the root by now;
  // the target alone is enough.
  exchanger->reparentParam(setup, drilling, Cam::FbmParamExchanger::PV_Geometry, nullptr, holes);
  EXPECT_EQ(drilling->ask_nth_parent(2), holes);
}

TEST_F(ParamExchanger, ArrayAttributesAreRowsThatEndAtTheirFirstZero)
{
  // A row: the integer array and the double array of the test rows, entry by entry.
  QivFbmClass row("test", "ROW",
                  QivFbmObjectModel::getBaseClass(QivFbmObjectModel::OperationAddOnTypeName));
  // The members are single values while the attributes are arrays: row n takes entry n of each
  // array. One row is thus an integer paired with a length.
  row.appendMember("Test_" + std::to_string(kIntegers), QivIntegerClass::getInstance());
  row.appendMember("Test_" + std::to_string(kDoubles), QivLengthClass::getInstance());
  const std::string ints  = "Test_" + std::to_string(kIntegers);
  const std::string reals = "Test_" + std::to_string(kDoubles);
  // The third entry is 0, so the table ends after two rows. The 7 behind it is not read, and
  // neither are the lengths 3.5 and 4.5, although they are not zero.
  ASSERT_TRUE(group->set_int_vla(kIntegers, {3, 5, 0, 7}));
  const double lengths[4] = {1.5, 2.5, 3.5, 4.5};
  ASSERT_TRUE(group->set_double_vla(kDoubles, 4, lengths));

  // Reads the table afresh each time and shows each row as integer/length, so the first row gives
  // 3/1.5.
  const auto rowsOf = [&]
  {
    QivObjList<QivObject*> rows;
    exchanger->importParams(group, &row, rows);
    std::vector<std::string> out;
    for (const QivObject* r : rows)
      out.push_back(show(r->getMemberValue(ints)) + "/" + show(r->getMemberValue(reals)));
    return out;
  };
  EXPECT_EQ(rowsOf(), (std::vector<std::string>{"3/1.5", "5/2.5"}));

  // One row written over four: the rest become zero rows, so the table ends after it.
  QivObjList<QivObject*> one;
  QivObject*             r = row.createObject();
  r->setMemberValue(ints, new QivInteger(9));
  r->setMemberValue(reals, new QivDouble(9.5, QivLengthClass::getInstance()));
  one.append(r);
  exchanger->exportParams(&row, one, group);
  std::vector<int> written;
  ASSERT_TRUE(group->ask_int_vla(kIntegers, &written));
  // The array keeps its four entries. Writing only the first would have left 5 in the second, and
  // the old row would have been read as part of the new table.
  EXPECT_EQ(written, (std::vector<int>{9, 0, 0, 0}));
  EXPECT_EQ(rowsOf(), (std::vector<std::string>{"9/9.5"}));
}
} // namespace

TEST_F(ParamExchanger, MembersOfAStructuredValueTravelInTheAttributesOfTheirFlatNames)
{
  // An edge break holds two chamfers, each an angle and a length; the group carries the top one
  // as "Top Chamfer Angle" and "Top Chamfer Length".
  auto chamfer = std::make_unique<QivClass>("test", "CHAMFER", QivObjectClass::getInstance());
  // The structure is a plain value class with no attributes of its own. Its members reach the
  // group only through the member of the edge break that holds it.
  chamfer->appendMember("Angle", QivDoubleClass::getInstance());
  chamfer->appendMember("Length", QivDoubleClass::getInstance());
  // The object model takes ownership of the class. The returned pointer is the one to use from
  // here on, since the local unique_ptr is empty after the move.
  const QivClass* chamferClass = engine->getObjectModel()->appendClass(std::move(chamfer));
  auto            edge         = std::make_unique<QivFbmClass>(
      "test", "EDGE_BREAK", QivFbmObjectModel::getBaseClass(QivFbmObjectModel::BaseClassName));
  // Both members have the same class, so only the outer name tells them apart: Top_Chamfer with
  // Angle becomes "Top Chamfer Angle". The group has no attribute for the bottom one.
  edge->appendMember("Top_Chamfer", chamferClass);
  edge->appendMember("Bottom_Chamfer", chamferClass);
  const QivClass* edgeClass = engine->getObjectModel()->appendClass(std::move(edge));
  ASSERT_TRUE(group->set_double_value(kChamferAngle, 0.7));
  ASSERT_TRUE(group->set_double_value(kChamferLength, 0.125));

  QivObject* object = exchanger->createObject(edgeClass);
  ASSERT_NE(object, nullptr);
  exchanger->importParam(group, object);
  // A dot in the member name steps into the structure, so this reads Angle of the chamfer held in
  // Top_Chamfer.
  EXPECT_EQ(show(object->getMemberValue("Top_Chamfer.Angle")), "0.7");
  EXPECT_EQ(show(object->getMemberValue("Top_Chamfer.Length")), "0.125");
  EXPECT_EQ(object->getMemberValue("Bottom_Chamfer"), nullptr)
      << "a structure no attribute carries is not made";

  object->setMemberValue("Top_Chamfer.Angle", new QivDouble(0.5));
  // The import left this member unset, so the structure has to be created before a value can be
  // put inside it by its dotted name.
  object->setMemberValue("Bottom_Chamfer", chamferClass->createObject());
  object->setMemberValue("Bottom_Chamfer.Angle", new QivDouble(0.9));
  // The changed angle arrives as 0.5 and the length goes back as the 0.125 that was imported. The
  // bottom angle of 0.9 has no matching attribute, and its presence must not disturb the two that
  // do.
  exchanger->exportParam(object, group);
  EXPECT_DOUBLE_EQ(group->ask_double_value(kChamferAngle), 0.5);
  EXPECT_DOUBLE_EQ(group->ask_double_value(kChamferLength), 0.125);
  object->purge();
}
