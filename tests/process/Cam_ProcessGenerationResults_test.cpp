// What the rule engine computes for the holes of a real part, read back as the generator reads
// it, and the equivalence of computed sets, operations and geometry that lets equal holes share
// one feature group.

#include "ProcessGenerationFixture.h"

#include "process/Cam_DirectionFilter.h"

#include "rules/IRecAPI.h"

#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "sys/ProgressMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

// Open CASCADE's STEP reader keeps process-wide tables that it never frees.
extern "C" const char* __lsan_default_suppressions()
{
  // The leak sanitizer asks this function for its suppressions, one pattern per line. A leak is
  // ignored when a function, source file or module in its allocation stack matches a pattern;
  // other leaks are still reported.
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

namespace Vorn::ProcessTest
{
namespace
{
using Cam::ProcessGeneration;
using StringList = ProcessGeneration::StringList;

// The path climbs three folders from the test data to the shared parts, which may not be there;
// SetUp skips the test in that case.
const std::filesystem::path kPlate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                     "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";

// Gives NaN when the attribute is missing or cannot be read as a number, so that an absent size is
// not taken for a real size of 0.
double Number(const NCFEAT* record, const char* name)
{
  Cam::IAttribute* a = record->GetAttributeByName(UString(name));
  double           v = NAN;
  return a != nullptr && Cam::GetAttributeValue(a, v) ? v : NAN;
}

// The bundled knowledge and hole-making rules, over the six holes of a plate made elsewhere.
class ProcessGenerationResults : public SessionFixture
{
protected:
  // Replaces the knowledge file that SessionFixture would otherwise load. The equivalence tests
  // further down do not override it and so run on the fixture's own knowledge.
  std::string Knowledge() const override { return kBundled + "/machining_knowledge.xml"; }

  // Goes from the STEP file to engine objects: import the body, move it into the session's part,
  // recognize its holes, start the generation, then create one feature per hole. The base SetUp
  // has to come first because m_part is used here. A skip or a failed ASSERT in this method also
  // keeps the test body from running.
  void SetUp() override
  {
    SessionFixture::SetUp();
    if (!std::filesystem::exists(kPlate))
      GTEST_SKIP() << "shared parts folder absent: " << kPlate;
    std::vector<tag_t> bodies;
    ASSERT_EQ(Kernel::ImportBodies(kPlate.string(), bodies), 0);
    // Recognition below is told to look at exactly one body, so the import must have given exactly
    // one.
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(Kernel::SetBodyPart(bodies[0], m_part), 0);
    std::vector<UString> types;
    Recognizer()->GetParametricFeatureTypes(types);
    types.emplace_back("STEP");
    std::vector<tag_t> found;
    Recognizer()->RecognizeFeatures(1, bodies.data(), types, {}, false, false, false, UString(),
                                    found);
    ASSERT_EQ(found.size(), 6u);
    Start("hole_making", 7);
    for (tag_t tag : found)
    {
      // The tag could lead to an object of another class, in which case the cast gives null and
      // the assertion stops before the record is used.
      const NCFEAT* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
      ASSERT_NE(record, nullptr);
      std::string name = record->GetFeatureName().utf8();
      // Features are addressed by name in the engine, so a hole without one gets a name made from
      // its tag: tag 57 becomes HOLE_57. Tags differ between objects, which keeps these names
      // apart.
      if (name.empty())
        name = "HOLE_" + std::to_string(tag);
      // A failed ASSERT inside Feature leaves only Feature, so the loop goes on with the next
      // hole; the failure still counts against the test.
      Feature(name, record->GetType().utf8(), Number(record, "DIAMETER_1"),
              Number(record, "DEPTH"));
    }
  }

  // A feature put in as the generator puts one in: its class by its type, linked with itself,
  // its sizes.
  void Feature(const std::string& name, const std::string& type, double diameter, double depth)
  {
    // The name is noted here so that a test can compare the machined features with those put in.
    m_features.push_back(name);
    ASSERT_TRUE(m_generation.CreateObject(2, name.c_str(), UString("feature." + type)))
        << name << ": " << (Lines().empty() ? "" : Lines().back());
    ASSERT_TRUE(m_generation.LinkObjects(name.c_str(), name.c_str()))
        << name << ": " << (Lines().empty() ? "" : Lines().back());
    ASSERT_TRUE(m_generation.SetDoubleParameter(2, name.c_str(), "DIAMETER_1", diameter));
    ASSERT_TRUE(m_generation.SetDoubleParameter(2, name.c_str(), "DEPTH", depth));
  }

  // The host's hole-making templates of the rule package, as the generator registers them.
  void Templates()
  {
    // Has to run before ComputeOperations. All five templates are registered, though the plate's
    // plain holes lead only to the first two. A failed ASSERT ends this helper but not the test
    // that called it.
    for (const char* name :
         {"SPOT_DRILLING", "DRILLING", "TAPPING", "COUNTERBORING", "COUNTERSINKING"})
      ASSERT_TRUE(m_generation.RegisterOperationTemplate("hole_making_metric/1", name)) << name;
  }

  std::vector<std::string> m_features;
};

TEST_F(ProcessGenerationResults, SixHolesGiveSixSetsOfSpotDrillingThenDrilling)
{
  Templates();
  // The meter is not passed to ComputeOperations, which finds the current one by itself; it
  // therefore has to exist, with its sub-step of 6 started, before the computation.
  Cam::ProgressMeter meter(UString("Feature Process Generation"));
  meter.StartSubStep(6);
  ASSERT_TRUE(m_generation.ComputeOperations());
  std::size_t advanced = 0;
  // The comparison adds 1 for an event that is exactly "advance 1" and 0 for the others, so other
  // events do not disturb the count.
  for (const std::string& event : meter.Events())
    advanced += event == "advance 1";
  EXPECT_EQ(advanced, 6u) << "one step per \"----- Set\" line";

  StringList sets;
  ASSERT_TRUE(m_generation.GetOperationSets(sets));
  ASSERT_EQ(sets.size(), 6u);
  // Each set must hold exactly one feature. Together with the comparison after the loop, six sets
  // and six names mean that no hole is left out and none is machined twice.
  std::set<std::string> machined;
  for (const std::string& set : sets)
  {
    SCOPED_TRACE(set);
    StringList features, operations;
    ASSERT_TRUE(m_generation.GetOperationSetFeatures(set, features));
    ASSERT_EQ(features.size(), 1u);
    machined.insert(features[0]);
    ASSERT_TRUE(m_generation.GetOperationSetOperations(set, operations));
    ASSERT_EQ(operations.size(), 2u);
    // The two arrays run in parallel with the operations of the set, so the order matters: spot
    // drilling at index 0, drilling at index 1.
    const char* classes[] = {"hole_making.SPOT_DRILLING", "hole_making.DRILLING"};
    const char* tools[]   = {"mactool.SPOT_DRILL", "mactool.STD_DRILL"};
    for (std::size_t i = 0; i < 2; ++i)
    {
      std::string part, cls, tool, toolClass;
      bool        allocated = false;
      ASSERT_TRUE(m_generation.GetOperationInfo(operations[i].c_str(), part, cls, allocated));
      EXPECT_EQ(cls, classes[i]);
      EXPECT_EQ(part, "hole_making_metric/1");
      EXPECT_TRUE(m_generation.GetOperationTool(operations[i].c_str(), tool));
      EXPECT_FALSE(tool.empty());
      EXPECT_TRUE(m_generation.GetOperationToolClass(operations[i].c_str(), toolClass));
      EXPECT_EQ(toolClass, tools[i]);
    }
    // The drill at index 1 must have a diameter of exactly 10, while the spot drill at index 0 may
    // have anything from 5 to 10, both ends included.
    std::string query;
    ASSERT_TRUE(m_generation.GetToolQuery(operations[1].c_str(), query));
    EXPECT_EQ(query, "[DB(Dia)] == [10]");
    ASSERT_TRUE(m_generation.GetToolQuery(operations[0].c_str(), query));
    EXPECT_EQ(query, "[DB(Dia)] >= [5] AND [DB(Dia)] <= [10]");
  }
  EXPECT_EQ(machined, std::set<std::string>(m_features.begin(), m_features.end()));
}

TEST_F(ProcessGenerationResults, EqualHolesHaveEquivalentSetsAndAnotherSizeHasNot)
{
  // The seventh hole is added through the same helper as the plate's six, before the computation,
  // so that it gets a set of its own: 6 + 1 = 7.
  Feature("HOLE_6MM", "STEP1HOLE", 6, 10);
  Templates();
  ASSERT_TRUE(m_generation.ComputeOperations());
  StringList sets;
  ASSERT_TRUE(m_generation.GetOperationSets(sets));
  ASSERT_EQ(sets.size(), 7u);
  std::string sixMillimetres;
  StringList  tenMillimetres;
  for (const std::string& set : sets)
  {
    StringList features;
    // The next statement sorts the sets by their feature. Only for a name other than HOLE_6MM does
    // emplace_back run, adding an empty string and returning a reference to it, which then
    // receives the set's name.
    m_generation.GetOperationSetFeatures(set, features);
    (features.at(0) == "HOLE_6MM" ? sixMillimetres : tenMillimetres.emplace_back()) = set;
  }
  ASSERT_EQ(tenMillimetres.size(), 6u);
  const Cam::DirectionFilter alongZ(m_generation, {0, 0, 1});
  // Taking j from i + 1 visits each pair once, 15 pairs for six sets. Each is compared without a
  // filter and with one along Z, which the plate's holes must pass.
  for (std::size_t i = 0; i < tenMillimetres.size(); ++i)
    for (std::size_t j = i + 1; j < tenMillimetres.size(); ++j)
    {
      EXPECT_TRUE(m_generation.CompareOperationSets(tenMillimetres[i], tenMillimetres[j]));
      EXPECT_TRUE(m_generation.CompareOperationSets(tenMillimetres[i], tenMillimetres[j], &alongZ));
    }
  // The two orders are checked separately, since a comparison that walks only the first set's
  // contents could answer differently when they are swapped.
  EXPECT_FALSE(m_generation.CompareOperationSets(tenMillimetres[0], sixMillimetres));
  EXPECT_FALSE(m_generation.CompareOperationSets(sixMillimetres, tenMillimetres[0]));
}

// The test knowledge: holes with a direction, a floor for "deep" ones, a set of two for "pair".
class ProcessGenerationEquivalence : public SessionFixture
{
protected:
  // The set that machines the feature (of one feature when there are several).
  std::string SetOf(const std::string& feature, std::size_t count = 1)
  {
    // Looks through all sets for one with the wanted number of features and the given name in
    // first place. With several features the name must therefore be that of the first.
    StringList sets;
    m_generation.GetOperationSets(sets);
    for (const std::string& set : sets)
    {
      StringList features;
      m_generation.GetOperationSetFeatures(set, features);
      // The size is checked before the first element is read, so an empty set is passed over for
      // any count of at least 1.
      if (features.size() == count && features[0] == feature)
        return set;
    }
    // ASSERT cannot be used in a function that returns a value. The failure is recorded, and the
    // caller goes on with an empty set name.
    ADD_FAILURE() << "no set of " << feature;
    return std::string();
  }
};

TEST_F(ProcessGenerationEquivalence, AFloorOnlyDifferenceIsEquivalentAnotherDirectionOnlyUnfiltered)
{
  Start("test_drilling");
  // H1 is the reference. H2 adds a last argument of 5, H3 points along X, and H4 is 25 deep where
  // the others are 20.
  Hole("H1", 8, 20);
  Hole("H2", 8, 20, "", {0, 0, 1}, 5);
  Hole("H3", 8, 20, "", {1, 0, 0});
  Hole("H4", 8, 25);
  Compute();
  const Cam::DirectionFilter alongZ(m_generation, {0, 0, 1});
  EXPECT_TRUE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H2")));
  EXPECT_TRUE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H2"), &alongZ));
  EXPECT_TRUE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H3")))
      << "placement is no difference";
  // Without the filter H1 and H3 are equal. With it H3's drilling along X is dropped while H1's
  // stays, so there is nothing left to match H1's operation.
  EXPECT_FALSE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H3"), &alongZ))
      << "H3's drilling is filtered out";
  EXPECT_FALSE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H4"))) << "another depth";
  // An operation compared with itself, with nothing in the list passed last, is the simplest case
  // that must hold.
  StringList operations;
  m_generation.GetOperationSetOperations(SetOf("H1"), operations);
  EXPECT_TRUE(
      m_generation.CompareOperations(operations.at(0).c_str(), operations.at(0).c_str(), {}));
}

TEST_F(ProcessGenerationEquivalence, ASetOfTwoFeaturesIsNeverEquivalent)
{
  Start("test_drilling");
  // The label "pair" brings P1 and P2 into one set, while H1 and H6 each get their own. H6 is
  // given the depth of P2, 30, for the comparison of increments below.
  Hole("P1", 8, 20, "pair");
  Hole("P2", 8, 30, "pair");
  Hole("H1", 8, 20);
  Hole("H6", 8, 30);
  Compute();
  const std::string pair = SetOf("P1", 2);
  // The set is refused even against itself. The same question for H1's set is answered with true,
  // so it is the number of features that decides.
  EXPECT_FALSE(m_generation.CompareOperationSets(pair, pair));
  EXPECT_TRUE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H1")));

  // Increments of equal values, one for the pair's drilling and one for a single hole's: the
  // geometry of two features is not that of one, whichever is asked first.
  const auto incrementOf = [this](const std::string& set)
  {
    // Follows the set to its first operation and from there to the first object that its
    // Depth_Increments refers to. An empty list makes at() throw, which fails the test.
    StringList operations, firsts, seconds;
    m_generation.GetOperationSetOperations(set, operations);
    m_generation.GetReferences(operations.at(0).c_str(), "Depth_Increments", firsts, seconds);
    return firsts.at(0);
  };
  const std::string ofPair = incrementOf(pair), ofOne = incrementOf(SetOf("H6"));
  // The parameters are shown to be equal first, so the two refusals that follow can only come from
  // the features behind the geometry.
  EXPECT_TRUE(m_generation.CompareGeometryParameters(ofPair.c_str(), ofOne.c_str()));
  EXPECT_FALSE(m_generation.IsSameGeometry(ofPair.c_str(), ofOne.c_str()));
  EXPECT_FALSE(m_generation.IsSameGeometry(ofOne.c_str(), ofPair.c_str()));
}

TEST_F(ProcessGenerationEquivalence, GeometryWithTheSameNamesInAnotherOrderIsTheSame)
{
  Start("test_drilling");
  // The template is registered before objects of its class are created; further down, G1 is asked
  // for the part and name given here.
  ASSERT_TRUE(m_generation.RegisterGeometryTemplate("geom/1", "HOLE_GEOMETRY"));
  struct Geometry
  {
    const char* name;
    StringList  names;
    double      offset;
  };
  // G1 is the reference for the others. G2 is off by 0.001 and still equal, G5 is off by 0.5 and
  // is not. G3 has as many names as G1 and each of them occurs in G1, so looking up its names one
  // by one would wrongly accept it.
  const Geometry made[] = {{"G1", {"top", "side"}, 1.0},
                           {"G2", {"side", "top"}, 1.0 + 1e-3},
                           {"G3", {"top", "top"}, 1.0},
                           {"G4", {"top", "side", "bottom"}, 1.0},
                           {"G5", {"top", "side"}, 1.5}};
  for (const Geometry& g : made)
  {
    ASSERT_TRUE(m_generation.CreateObject(10, g.name, UString("geom.HOLE_GEOMETRY")));
    ASSERT_TRUE(m_generation.SetStringListParameter(10, g.name, "NAMES", g.names));
    ASSERT_TRUE(m_generation.SetDoubleParameter(10, g.name, "OFFSET", g.offset));
  }
  std::string part, tail;
  ASSERT_TRUE(m_generation.GetGeometryTemplate("G1", part, tail));
  EXPECT_EQ(part, "geom/1");
  EXPECT_EQ(tail, "HOLE_GEOMETRY");
  EXPECT_TRUE(m_generation.IsSameGeometry("G1", "G2"))
      << "names in another order, offset in tolerance";
  EXPECT_FALSE(m_generation.IsSameGeometry("G1", "G3")) << "a name twice is not two names";
  EXPECT_FALSE(m_generation.IsSameGeometry("G1", "G4"));
  EXPECT_FALSE(m_generation.IsSameGeometry("G1", "G5"));

  // Objects whose parameters agree as far as the shorter list goes are not the same when one has
  // more parameters.
  ASSERT_TRUE(m_generation.CreateObject(10, "G6", UString("geom.HOLE_GEOMETRY_DEPTH")));
  // G6 repeats G1's names and offset, and its extra ZDEPTH comes last in alphabetical order. A
  // comparison that stopped at the end of the shorter list would find no difference, so both
  // orders of the arguments are checked.
  ASSERT_TRUE(m_generation.SetStringListParameter(10, "G6", "NAMES", {"top", "side"}));
  ASSERT_TRUE(m_generation.SetDoubleParameter(10, "G6", "OFFSET", 1.0));
  ASSERT_TRUE(m_generation.SetDoubleParameter(10, "G6", "ZDEPTH", 4.0));
  EXPECT_FALSE(m_generation.CompareObjects(10, "G1", "G6", {}));
  EXPECT_FALSE(m_generation.CompareObjects(10, "G6", "G1", {}));
  // Shows that the two refusals above come from the additional parameter, since CompareObjects
  // accepts G2 with its reordered names and slightly different offset.
  EXPECT_TRUE(m_generation.CompareObjects(10, "G1", "G2", {}));
}
} // namespace
} // namespace Vorn::ProcessTest

namespace Vorn::ProcessTest
{
namespace
{
// The object a rule makes for an operation (its peck increments): held in the operation's
// reference, owned by it, compared with the operation and as geometry.
TEST_F(ProcessGenerationEquivalence, AnOperationsStepOverIsItsOwnAndComparedWithIt)
{
  Start("test_drilling");
  Hole("H1", 8, 20);
  Hole("H2", 8, 20);
  Hole("H5", 8, 20);
  // H5 has the same sizes as H1 and H2. Its label is changed before the computation, so that it
  // differs from them in nothing but this text.
  ASSERT_TRUE(m_generation.SetStringParameter(2, "H5", "LABEL", "other"));
  Compute();
  std::vector<std::string> increments;
  for (const char* hole : {"H1", "H2", "H5"})
  {
    StringList operations, firsts, seconds;
    ASSERT_TRUE(m_generation.GetOperationSetOperations(SetOf(hole), operations));
    // The two lists run in parallel: firsts holds the names of the objects referred to and seconds
    // their classes, which the next lines confirm by asking the object itself.
    ASSERT_TRUE(
        m_generation.GetReferences(operations.at(0).c_str(), "Depth_Increments", firsts, seconds));
    ASSERT_EQ(firsts.size(), 1u);
    EXPECT_EQ(seconds[0], "geom.PECK");
    std::string cls;
    ASSERT_TRUE(m_generation.GetObjectClass(9, firsts[0].c_str(), cls));
    EXPECT_EQ(cls, "geom.PECK");
    double increment = 0;
    ASSERT_TRUE(m_generation.GetDoubleParameter(9, firsts[0].c_str(), "Increment", increment));
    // The value is the same 5.0 for all three holes, so the geometry comparison at the end cannot
    // fail because of it.
    EXPECT_DOUBLE_EQ(increment, 5.0);
    std::string owner;
    // This call goes straight to the engine: it takes the name before the kind and returns 0 on
    // success, unlike the getters around it, which return true.
    ASSERT_EQ(m_generation.GetRuleEngine()->recGetOwnerOperation(firsts[0].c_str(), 9, owner), 0);
    EXPECT_EQ(owner, operations[0]);
    // The order of the loop fixes the indexes used below: 0 for H1, 1 for H2, 2 for H5.
    increments.push_back(firsts[0]);
  }
  ProcessGeneration::ParameterMap parameters;
  StringList                      operations;
  m_generation.GetOperationSetOperations(SetOf("H1"), operations);
  ASSERT_TRUE(m_generation.ListOperationParameters(4, operations.at(0).c_str(), parameters));
  EXPECT_EQ(parameters.count("set"), 0u) << "the engine's own, at access level 2";
  EXPECT_EQ(parameters.at("Depth_Increments"), 6);
  std::string kindOfObject;
  // With true as the last argument the answer names the kind of object referred to,
  // DepthIncrementDrilling, which is not the same as its class geom.PECK.
  ASSERT_TRUE(m_generation.GetParameterTypeName(4, operations[0].c_str(), "Depth_Increments",
                                                kindOfObject, true));
  EXPECT_EQ(kindOfObject, "DepthIncrementDrilling");
  EXPECT_TRUE(m_generation.CompareOperationSets(SetOf("H1"), SetOf("H2")));
  // H1 and H2 have increments of their own, yet these count as the same geometry. H5's increment
  // agrees in class and value and is still refused, because the comparison also takes in the
  // machined features, and H5's label differs.
  EXPECT_TRUE(m_generation.IsSameGeometry(increments[0].c_str(), increments[1].c_str()));
  EXPECT_FALSE(m_generation.IsSameGeometry(increments[0].c_str(), increments[2].c_str()))
      << "the features their operations machine differ";
}
} // namespace
} // namespace Vorn::ProcessTest
