/*
 * Exercises the exchangers that carry data between engine objects, host entities and rule-engine
 * objects. Most tests run on a fixture that supplies an engine, its object model and a scripted
 * rule engine. Features built there are imported to obtain string ids, and the look-ups, identity
 * searches and exports that follow depend on that import having filled the mapping. The
 * class-exchanger test builds an engine of its own, because the session classes must be imported
 * while the customisation base is loaded. The last test uses a CAM setup and needs no engine.
 */
#include "fbm/FbmExchanger.h"

#include "TestEngine.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmRecObjectExchanger.h"
#include "kernel/qb.h"
#include "part/Curves.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace Vorn;
using namespace Vorn::FbmTest;

namespace
{
class ExchangerTest : public EngineTest
{
protected:
  // Copies the kernel's face array into a vector and then frees the array, so callers own plain
  // tags. The check is an EXPECT because gtest's ASSERT macros return without a value and cannot
  // be used in a function that returns one. With n left at 0 the result is an empty vector.
  std::vector<tag_t> facesOf(tag_t body)
  {
    int        n     = 0;
    QB_FACE_t* faces = nullptr;
    EXPECT_EQ(QB_BODY_ask_faces(body, &n, &faces), 0);
    std::vector<tag_t> out(faces, faces + n);
    QB_MEMORY_free(faces);
    return out;
  }
};

// The rule-engine exchanger's protected look-ups, as the program's exchanger uses them.
struct RecExchanger : FbmRecObjectExchanger
{
  using FbmRecObjectExchanger::_getIdenticalFeatures;
  using FbmRecObjectExchanger::FbmRecObjectExchanger;
};
} // namespace

TEST_F(ExchangerTest, MemberValuesByPathNeverThrow)
{
  FbmExchanger exchanger(engine.get());
  QivLinked    hole(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}));
  EXPECT_EQ(static_cast<const QivDouble*>(exchanger.getObjectMemberValue(hole.get(), "DIAMETER"))
                ->getValue(),
            8.0);
  // Null has two meanings here: DEPTH is a member of the class that has no value yet, while
  // NO_SUCH is no member at all. The setter tells them apart, since it accepts DEPTH and refuses
  // NO_SUCH.
  EXPECT_EQ(exchanger.getObjectMemberValue(hole.get(), "DEPTH"), nullptr) << "unset";
  EXPECT_EQ(exchanger.getObjectMemberValue(hole.get(), "NO_SUCH"), nullptr);
  EXPECT_TRUE(exchanger.setObjectMemberValue(hole.get(), "DEPTH",
                                             new QivDouble(12.0, QivLengthClass::getInstance())));
  // DEPTH has just taken a length of 12.0, so it is the type of the value, a string, that gets
  // this call refused.
  EXPECT_FALSE(exchanger.setObjectMemberValue(hole.get(), "DEPTH", new QivString("deep")));
  EXPECT_FALSE(exchanger.setObjectMemberValue(hole.get(), "NO_SUCH", nullptr));
  // Failures show as null or false plus a log entry, so the test searches the log text instead of
  // catching an exception.
  EXPECT_NE(System::Log::SystemLogText().find("FBM error"), std::string::npos);

  EXPECT_EQ(exchanger.createObject(model->getClass("feature.ZQFEATURE")), nullptr)
      << "an abstract class makes no object";
  QivLinked made(exchanger.createObject(model->getClass("feature.DRILL_HOLE")));
  ASSERT_NE(made.get(), nullptr);
  // No value was passed to createObject, so 118.0 is the default that the class gives to
  // TIP_ANGLE.
  EXPECT_EQ(static_cast<const QivDouble*>(made->getMemberValue("TIP_ANGLE"))->getValue(), 118.0);
  // TAG reads the external tag stored on the object. A new object answers NULL_TAG until setExtTag
  // gives it one, here 77.
  EXPECT_EQ(FbmExchanger::TAG(static_cast<QivFbmObject*>(made.get())), NULL_TAG);
  static_cast<QivFbmObject*>(made.get())->setExtTag(77);
  EXPECT_EQ(FbmExchanger::TAG(static_cast<QivFbmObject*>(made.get())), 77u);
}

// Identical features are searched among those of one key only, and the answers are those of
// comparing every feature handed over, in id order: numbers within the length tolerance count as
// equal across the key, a name does not count, another class, a missing member, another position
// or other faces make another feature, and a position at -0 is the one at 0.
TEST_F(ExchangerTest, IdenticalFeaturesByKeyAreThoseOfTheWholeComparison)
{
  RecExchanger               exchanger(engine.get(), &rec);
  QivObjList<QivFbmFeature*> features;
  struct Spec
  {
    const char*                   type;
    std::map<std::string, double> values;
    double                        x;
    const char*                   name;
  };
  // Seen from "a": b and c differ by at most 0.0009 in diameter and h is an exact copy, so these
  // three match. d is 0.5 wider, e lacks DEPTH, f and j sit at x = 30, g and i are bosses, and k
  // gets its own face below. f pairs with j, and g with i.
  const Spec specs[] = {
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}, 0.0, "a"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0004}, {"DEPTH", 20.0}}, 0.0, "b"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0009}, {"DEPTH", 20.0}}, -0.0, "c"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.5}, {"DEPTH", 20.0}}, 0.0, "d"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}, 0.0, "e"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}, 30.0, "f"},
      {"BOSS_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}, 0.0, "g"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}, 0.0, "h"},
      {"BOSS_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}, 0.0, "i"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}, 30.0, "j"},
      {"HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}, 0.0, "k"},
  };
  for (const Spec& spec : specs)
  {
    QivFbmFeature* made = feature(spec.type, spec.values);
    made->setName(spec.name);
    made->setPosition(QivCSys({spec.x, 0.0, 0.0}));
    features.append(made);
  }
  // The last lies on a face of its own.
  auto* faces = new QivListValue(QivListClass::getInstance(QivIntegerClass::getInstance()));
  // List positions are counted from 1, so get(11) is "k". Without this face it would equal "a" and
  // "h".
  faces->integers().append(7);
  features.get(11)->setMemberValue(QivFbmFeature::M_Geometry, faces);
  const std::vector<std::string> ids = exchanger.importFeatures(features);
  // The loop below pairs ids with features by position. A feature that was left out would shift
  // the later pairs, so the sizes must agree first.
  ASSERT_EQ(ids.size(), features.size());
  // The map sorts ids as text, so an id like F10 comes before F2. The expected vectors are built
  // in this order and compared with their order included.
  std::map<std::string, QivFbmFeature*> byId;
  for (std::size_t i = 0; i < ids.size(); ++i)
    byId[ids[i]] = features.get(i + 1);
  for (QivFbmFeature* one : features)
  {
    SCOPED_TRACE(one->getName());
    std::vector<QivFbmFeature*> expected;
    // This is the slow reference answer: each feature is compared with each other one through the
    // engine's differ, without any grouping by key. The feature itself is skipped, as it would
    // match itself.
    for (const auto& [id, other] : byId)
      if (other != one && !engine->differ(*other, *one))
        expected.push_back(other);
    EXPECT_EQ(exchanger._getIdenticalFeatures(one), expected);
  }
  std::vector<std::string> sameAsFirst;
  // Names are collected instead of pointers so that a failure prints readable values. They are
  // safe as labels because the comparison ignores them.
  for (const QivFbmFeature* same : exchanger._getIdenticalFeatures(features.get(1)))
    sameAsFirst.push_back(same->getName());
  EXPECT_EQ(sameAsFirst, (std::vector<std::string>{"b", "c", "h"}))
      << "within the tolerance of 8 (not of each other's 8.0009), at 0 and -0, named otherwise";
}

TEST_F(ExchangerTest, HostEntitiesAreClassifiedAndListedInHostOrder)
{
  const tag_t         part = PART_create_part("exchanger", PART_millimetres);
  Vorn::Test::Fixture block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(part));
  const std::vector<tag_t> faces = facesOf(block.body);
  // Six sides and the wall of the hole make seven faces. The test indexes up to faces[5], so it
  // must stop here if the body has fewer.
  ASSERT_GE(faces.size(), 7u);
  int        nEdges = 0;
  QB_EDGE_t* edges  = nullptr;
  ASSERT_EQ(QB_BODY_ask_edges(block.body, &nEdges, &edges), 0);
  // The tag is copied out before the array is freed, as the pointer is not valid afterwards.
  const tag_t edge = edges[0];
  QB_MEMORY_free(edges);
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const tag_t  arc       = ARC_create(part, matrix, {0, 0, 0}, 5.0, 0.0, 1.0);

  // Body, face and edge share type 70, so their kind can be told only by the subtype, which the
  // next two checks compare.
  for (tag_t solid : {block.body, faces[0], edge})
    EXPECT_EQ(FbmExchanger::getZqEntityType(solid), 70);
  EXPECT_NE(FbmExchanger::getZqEntitySubtype(block.body),
            FbmExchanger::getZqEntitySubtype(faces[0]));
  EXPECT_NE(FbmExchanger::getZqEntitySubtype(faces[0]), FbmExchanger::getZqEntitySubtype(edge));
  EXPECT_EQ(FbmExchanger::getZqEntityType(arc), 5);
  EXPECT_EQ(FbmExchanger::getZqEntitySubtype(arc), 0);
  EXPECT_EQ(FbmExchanger::getZqEntityType(NULL_TAG), 0);

  // The feature names faces out of order, one twice, and an arc: the host's order comes back.
  QivLinked     hole(feature("HOLE_ROUND_STRAIGHT"));
  // Geometry is stored on the feature as a list of long, so each tag is cast when it goes in and
  // comes back as a tag_t from getZqEntities.
  QivList<long> geometry;
  for (tag_t t : {arc, faces[5], faces[2], faces[5], faces[0]})
    geometry.append(static_cast<long>(t));
  static_cast<QivFbmFeature*>(hole.get())->setGeometry(geometry);
  // The input arc, 5, 2, 5, 0 comes back as 0, 2, 5, arc: the repeated face is merged, the faces
  // follow the order of the body, and the arc comes after them.
  EXPECT_EQ(FbmExchanger::getZqEntities(static_cast<QivFbmFeature*>(hole.get())),
            (std::vector<tag_t>{faces[0], faces[2], faces[5], arc}));
  // A null feature is allowed and gives an empty list.
  EXPECT_TRUE(FbmExchanger::getZqEntities(nullptr).empty());
}

TEST_F(ExchangerTest, PositionsGoThroughAnOccurrenceAndBack)
{
  Vorn::Test::TwoOccurrences pair = Vorn::Test::MakeTwoOccurrences(false, 200.0);
  // A third occurrence turned a quarter about Z and moved, so directions change too.
  OCC_transform_t turned;
  // Worked through for the point (1, 2, 3): the rotation gives (-2, 1, 3), and the shift of 50 in
  // Y gives (-2, 51, 3). Directions take the rotation but not the shift, so X becomes (0, 1, 0)
  // and Z stays as it is.
  const double    rotation[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  std::copy(&rotation[0][0], &rotation[0][0] + 9, &turned.rotation[0][0]);
  // Only the Y component is written. The expected origin relies on X and Z of the translation
  // starting at zero.
  turned.translation[1] = 50.0;
  const tag_t third     = OCC_create_part_occurrence(pair.assembly, pair.component, turned);

  struct Case
  {
    const char* what;
    tag_t       occurrence;
    // Expected results of the forward call. Each case starts from the same origin (1, 2, 3) with
    // the X and Z axes, so the second occurrence, 200 further along X, gives 201.
    double      origin[3], x[3], z[3];
  } cases[] = {
      {"as placed", pair.occurrences[0], {1, 2, 3}, {1, 0, 0}, {0, 0, 1}},
      {"moved", pair.occurrences[1], {201, 2, 3}, {1, 0, 0}, {0, 0, 1}},
      {"turned", third, {-2, 51, 3}, {0, 1, 0}, {0, 0, 1}},
      {"no occurrence", NULL_TAG, {1, 2, 3}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // transformPos changes these arrays in place, so they are set afresh for each case.
    double origin[3] = {1, 2, 3}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    FbmExchanger::transformPos(c.occurrence, true, origin, x, z);
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(origin[i], c.origin[i], 1e-12);
      EXPECT_NEAR(x[i], c.x[i], 1e-12);
      EXPECT_NEAR(z[i], c.z[i], 1e-12);
    }
    // The reverse call receives the output of the forward call, so the round trip must end at the
    // starting values. With NULL_TAG both calls leave the arrays unchanged.
    FbmExchanger::transformPos(c.occurrence, false, origin, x, z);
    const double back[3][3] = {{1, 2, 3}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(origin[i], back[0][i], 1e-12);
      EXPECT_NEAR(x[i], back[1][i], 1e-12);
      EXPECT_NEAR(z[i], back[2][i], 1e-12);
    }
  }
}

TEST_F(ExchangerTest, RuleEngineObjectsAreMappedBothWays)
{
  RecExchanger               exchanger(engine.get(), &rec);
  QivObjList<QivFbmFeature*> features;
  features.append(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}));
  features.append(feature("BOSS_ROUND_STRAIGHT", {{"DIAMETER", 30.0}}));
  // Same class and values as the first feature but without its name, so the two must later be
  // reported as identical.
  features.append(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"DEPTH", 20.0}}));
  features.get(1)->setName("hole A");

  const std::vector<std::string> ids = exchanger.importFeatures(features);
  ASSERT_EQ(ids, (std::vector<std::string>{"F1", "F2", "F3"}));
  EXPECT_EQ(exchanger.importFeatures(features), ids) << "an object handed over keeps its id";
  const ScriptedRecEngine::Object& first = rec.objects.at("F1");
  // The 2 is the same type number that importObjects and exportObject are given further down.
  EXPECT_EQ(first.type, 2);
  EXPECT_EQ(first.className, "feature.HOLE_ROUND_STRAIGHT");
  EXPECT_EQ(first.description, "hole A");
  EXPECT_EQ(std::get<double>(first.parameters.at("DIAMETER")), 8.0);
  // TIP_ANGLE was not set on the feature, so defaults are handed to the rule engine along with the
  // explicit values.
  EXPECT_EQ(std::get<double>(first.parameters.at("TIP_ANGLE")), 118.0);
  EXPECT_EQ(rec.objects.at("F2").description, "Feature 2") << "an object without a name";

  EXPECT_EQ(exchanger.selectObject("F2"), features.get(2));
  EXPECT_EQ(exchanger.selectObject("F9"), nullptr);
  EXPECT_EQ(exchanger.getRecObjectId(features.get(3)), "F3");
  EXPECT_EQ(exchanger._getIdenticalFeatures(features.get(1)),
            (std::vector<QivFbmFeature*>{features.get(3)}));

  // The rule engine's view comes back as a new engine object of the class it names.
  rec.objects.at("F1").parameters["DIAMETER"] = 9.5;
  // Export reads the rule engine's current parameters, not the mapped feature: the changed
  // DIAMETER of 9.5 arrives, together with the untouched DEPTH of 20.0.
  QivLinked back(exchanger.exportObject("F1", 2));
  ASSERT_NE(back.get(), nullptr);
  EXPECT_EQ(back->getClass()->getName(), "feature.HOLE_ROUND_STRAIGHT");
  EXPECT_EQ(static_cast<const QivDouble*>(back->getMemberValue("DIAMETER"))->getValue(), 9.5);
  EXPECT_EQ(static_cast<const QivDouble*>(back->getMemberValue("DEPTH"))->getValue(), 20.0);
  EXPECT_EQ(exchanger.exportObject("F9", 2), nullptr);
  // The id exists this time but names a class the model does not have. Export answers null for
  // this just as for the unknown id F9.
  rec.objects["X1"] = {2, "feature.NOT_DEFINED", "", {}};
  EXPECT_EQ(exchanger.exportObject("X1", 2), nullptr);

  // A refused object gets no id and stays unmapped; clear forgets and releases every object.
  rec.refusedClasses.insert("feature.POCKET_ROUND_STRAIGHT");
  QivLinked pocket(feature("POCKET_ROUND_STRAIGHT"));
  // A refused object is dropped from the returned ids without a placeholder, so the result can be
  // shorter than the input. An empty string is the answer for an object that has no id.
  EXPECT_TRUE(exchanger.importObjects({pocket.get()}, 2).empty());
  EXPECT_EQ(exchanger.getRecObjectId(pocket.get()), "");
  // The features were handed over twice, yet clear lowers the link count by exactly one, so
  // importing an object again must not add another link.
  const int links = features.get(1)->getLinkCount();
  exchanger.clear();
  EXPECT_EQ(exchanger.size(), 0u);
  EXPECT_EQ(exchanger.selectObject("F1"), nullptr);
  EXPECT_EQ(features.get(1)->getLinkCount(), links - 1);

  // A derived exchanger names objects its own way; one id is one rule-engine object.
  struct ByName : FbmRecObjectExchanger
  {
    using FbmRecObjectExchanger::FbmRecObjectExchanger;
    // The type number is ignored. The cast requires that the exchanger is given Fbm objects only,
    // which holds for the features below. An empty name makes an empty id, and such an object is
    // not imported.
    std::string _mapFbmObject2RecObjectId(int, const QivObject* object) const override
    {
      return static_cast<const QivFbmObject*>(object)->getName();
    }
  } byName(engine.get(), &rec);
  // Drops what the first exchanger left in the rule engine, so that the size check below counts
  // only what this one creates.
  rec.objects.clear();
  features.get(2)->setName("hole A");
  EXPECT_EQ(byName.importFeatures(features), (std::vector<std::string>{"hole A", "hole A"}))
      << "the third has no name, so no id: it is left out";
  EXPECT_EQ(rec.objects.size(), 1u);
  // Two features share the id, and the one imported first keeps the mapping.
  EXPECT_EQ(byName.selectObject("hole A"), features.get(1));
}

namespace
{
// A class exchanger as the program writes one: its classes come from the session (here: fixed).
struct SessionClasses : FbmClassExchanger
{
  using FbmClassExchanger::FbmClassExchanger;
  // Counts its calls and defines one class with one member, plus an enum. The superclass is looked
  // up by name, so the base that defines ZQFEATURE must be loaded before this runs.
  void importClasses() override
  {
    ++imports;
    const QivClass* feature = getClass("feature", "ZQFEATURE");
    base                    = importClass("STEP2HOLE", "feature", feature);
    // importClass answers null when the class is already defined, so a second run skips the
    // member.
    if (base)
      importClassMember(base, "STEP2_DIAMETER", "Step 2 diameter", QivLengthClass::getInstance());
    importEnumType("Coolant", "base", {{"Off", 0}, {"Flood", 1}});
  }
  int          imports = 0;
  // Result of the latest import, so it turns null when a repeated import is refused.
  QivFbmClass* base    = nullptr;
};

class ClassEngine : public TestEngine
{
public:
  // The constructor is protected, so std::make_unique cannot call it. _init runs after
  // construction because virtual calls made from a base constructor would not reach the override
  // of _initObjectExchangers below.
  static std::unique_ptr<ClassEngine> create()
  {
    std::unique_ptr<ClassEngine> engine(new ClassEngine);
    engine->_init();
    return engine;
  }
  SessionClasses* classes = nullptr;

protected:
  ClassEngine() : TestEngine(nullptr, nullptr, false) {}
  void _initObjectExchangers() override
  {
    // The pointer is kept as well as registered, so the test can read the import counter and the
    // resulting class.
    classes = new SessionClasses(this);
    setClassExchanger(classes);
  }
};
} // namespace

TEST(FbmClassExchangerTest, SessionClassesComeBetweenTheBaseAndTheKnowledgeThatNamesThem)
{
  // The log is shared, so it is emptied first to keep messages of earlier tests out of the search
  // below.
  System::Log::ClearAll();
  auto engine = ClassEngine::create();
  // The bundled base has no "feature" package classes yet: the knowledge defines ZQFEATURE, so a
  // base of our own stands in for the customisation base here.
  const std::string base = ::testing::TempDir() + "class_base.xml";
  {
    // The inner scope closes the stream, which flushes the file to disk before the engine reads
    // it.
    std::ofstream out(base);
    out << "<?xml version=\"1.0\"?>\n<CustomizationBase format=\"1\">\n"
           "  <Package name=\"feature\" revision=\"1\">\n"
           "    <Class name=\"ZQFEATURE\" super=\"Fbm.Feature\" abstract=\"true\" />\n"
           "  </Package>\n</CustomizationBase>\n";
  }
  engine->setRepositoryBaseFilePath(base);
  // Setting the base path has run the import once, so the session class can be found without a
  // direct call.
  ASSERT_EQ(engine->classes->imports, 1);
  const QivClass* step = engine->getObjectModel()->getClass("feature.STEP2HOLE");
  ASSERT_NE(step, nullptr);
  EXPECT_NE(dynamic_cast<const QivFbmFeatureType*>(step), nullptr) << "below a feature type";
  EXPECT_EQ(step->getMember("STEP2_DIAMETER")->getNiceName(), "Step 2 diameter");
  ASSERT_NE(engine->getObjectModel()->getEnumType("base.Coolant"), nullptr);
  EXPECT_EQ(*engine->getObjectModel()->getEnumType("base.Coolant")->name2Value("Flood"), 1);

  // A second import defines nothing again and says so.
  engine->classes->importClasses();
  // The refused import overwrote the earlier pointer with null. The class defined the first time
  // stays in the model, and step still refers to it.
  EXPECT_EQ(engine->classes->base, nullptr);
  EXPECT_NE(System::Log::SystemLogText().find("Class 'feature.STEP2HOLE' is already defined"),
            std::string::npos);
  // A member name that the class already has is refused with null as well.
  EXPECT_EQ(engine->classes->importClassMember(step, "STEP2_DIAMETER", "", step), nullptr);
  std::remove(base.c_str());
}

TEST(FbmExchangerCamTest, CamObjectsAreClassifiedAndFoundByTypeAndName)
{
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  const tag_t                  drilling = cam.Operation("DRILLING")->Tag();
  const tag_t                  mill     = cam.Tool("MILL_12")->Tag();
  EXPECT_EQ(FbmExchanger::getZqEntityType(drilling), 100);
  EXPECT_EQ(FbmExchanger::getZqEntityType(mill), 102);
  EXPECT_EQ(FbmExchanger::getZqEntitySubtype(mill), 101) << "tool type 1, subtype 1";
  // Read from the object instead of written as a number, so the table can hold both a matching
  // subtype and one that is off by one.
  const int drillingSubtype = FbmExchanger::getZqEntitySubtype(drilling);

  // The first two rows match in type, subtype and name. Each later row breaks one of these: the
  // name of a tool under an operation type, a subtype one too high, subtype 0, which does not act
  // as a wildcard, and a name in lower case.
  struct Case
  {
    int         type, subtype;
    const char* name;
    tag_t       expected;
  } cases[] = {
      {100, drillingSubtype, "DRILLING", drilling},
      {102, 101, "MILL_12", mill},
      {100, drillingSubtype, "MILL_12", NULL_TAG},
      {100, drillingSubtype + 1, "DRILLING", NULL_TAG},
      {102, 0, "MILL_12", NULL_TAG},
      {100, drillingSubtype, "drilling", NULL_TAG},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FbmExchanger::getZqEntity(cam.part, c.type, c.subtype, c.name), c.expected);
  }
}
