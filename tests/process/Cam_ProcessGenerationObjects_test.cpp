// Objects and parameters put into the rule engine and read back as the generator does: classes
// retried by their identifier, values that count as missing, arrays checked for their size,
// parameter lists without comments, placement and non-cutting moves, the D orientation turned over
// both ways, and the tolerance of each unit.

#include "ProcessGenerationFixture.h"

#include "sys/Tolerance.h"

#include <gtest/gtest.h>

namespace Vorn::ProcessTest
{
namespace
{
using Cam::ProcessGeneration;

// Puts holes into the rule engine and checks that they read back with the right success flag,
// value and type. Each test calls Start first, then Hole, and works on the objects through
// m_generation, which addresses them by a kind number and a name. Tests that need operations call
// Compute after the holes are in and walk from the operation sets to the operation names. Messages
// of the engine and the generator gather in Lines().
class ProcessGenerationObjects : public SessionFixture
{
};

TEST_F(ProcessGenerationObjects, AClassTheEngineRefusesIsTriedAgainAsItsIdentifier)
{
  Start("test_drilling");
  // Both attempts fail here and each leaves a line: first the name with its dot, then the same
  // name with an underscore in its place.
  EXPECT_FALSE(m_generation.CreateObject(2, "H9", UString("feature.NO_SUCH_HOLE")));
  ASSERT_EQ(Lines().size(), 2u);
  // rfind with position 0 matches only at the start of the line, so the text after the error
  // number is left open.
  EXPECT_EQ(Lines()[0].rfind("feature.NO_SUCH_HOLE (H9) : Error 30005 : ", 0), 0u) << Lines()[0];
  EXPECT_EQ(Lines()[1].rfind("feature_NO_SUCH_HOLE (H9) : Error 30005 : ", 0), 0u) << Lines()[1];
  EXPECT_FALSE(m_generation.ObjectExists(2, "H9"));
  Hole("H1", 8, 20);
  EXPECT_TRUE(m_generation.ObjectExists(2, "H1"));
  // A name counts only together with its kind: H1 exists as kind 2 and not as kind 4.
  EXPECT_FALSE(m_generation.ObjectExists(4, "H1"));
  std::string cls;
  EXPECT_TRUE(m_generation.GetObjectClass(2, "H1", cls));
  EXPECT_EQ(cls, "feature.PLAIN_HOLE");
  EXPECT_TRUE(m_generation.IsFeatureClassKnown(UString("feature.PLAIN_HOLE")));
  EXPECT_FALSE(m_generation.IsFeatureClassKnown(UString("feature.NO_SUCH_HOLE")));
  EXPECT_TRUE(m_generation.IsToolClassKnown("mactool.STD_DRILL"));
}

TEST_F(ProcessGenerationObjects, ValuesThatAreNotThereReadAsFailures)
{
  Start("test_drilling");
  Hole("H1", 8, 20, "");
  // The variables start with values other than the expected ones, so a getter that fails without
  // resetting its output is noticed: 7 must become 0, and true must become false.
  int         count = 7;
  std::string label = "x";
  double      depth = 0;
  bool        flag  = true;
  EXPECT_FALSE(m_generation.GetStringParameter(2, "H1", "LABEL", label)) << "an empty text";
  EXPECT_TRUE(label.empty());
  EXPECT_FALSE(m_generation.GetIntegerParameter(2, "H1", "COUNT", count)) << "never set";
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(m_generation.GetBoolParameter(2, "H1", "COUNT", flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(m_generation.GetDoubleParameter(2, "H1", "DEPTH", depth));
  EXPECT_DOUBLE_EQ(depth, 20);
  // The value true is passed as the integer 1, which then reads back as a true flag and as the
  // text "1".
  ASSERT_TRUE(m_generation.SetIntegerParameter(2, "H1", "COUNT", true));
  EXPECT_TRUE(m_generation.GetBoolParameter(2, "H1", "COUNT", flag));
  EXPECT_TRUE(flag);
  std::string text;
  EXPECT_TRUE(m_generation.GetValueText(2, "H1", "COUNT", text));
  EXPECT_EQ(text, "1");
  EXPECT_FALSE(m_generation.GetDoubleParameter(2, "NOBODY", "DEPTH", depth));
}

TEST_F(ProcessGenerationObjects, ArraysAreReadUpToTheirFirstMissingElementAndCheckedForSize)
{
  Start("test_drilling");
  Hole("H1", 8, 20);
  ASSERT_TRUE(m_generation.SetIntegerListParameter(2, "H1", "STEPS", {4, 5, 6}));
  std::vector<int> steps;
  // An expected size of 0 accepts an array of any length. With 4 expected, the three elements make
  // the call fail and write a message.
  EXPECT_TRUE(m_generation.GetIntegerArray(2, "H1", "STEPS", 0, steps));
  EXPECT_EQ(steps, (std::vector<int>{4, 5, 6}));
  // Earlier lines are dropped so that the comparison below sees only the message about the size.
  Lines().clear();
  EXPECT_FALSE(m_generation.GetIntegerArray(2, "H1", "STEPS", 4, steps));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Wrong vector size for parameter STEPS"});
  // Reading stops at the empty second element, so "side" is never reached, yet the call succeeds
  // with the one text before the gap.
  ASSERT_TRUE(m_generation.SetStringListParameter(2, "H1", "TAGS", {"top", "", "side"}));
  ProcessGeneration::StringList tags;
  EXPECT_TRUE(m_generation.GetStringArray(2, "H1", "TAGS", 0, tags));
  EXPECT_EQ(tags, ProcessGeneration::StringList{"top"});
  // The integers are turned into texts, and the list left from the call before is replaced, not
  // extended.
  EXPECT_TRUE(m_generation.GetListAsText(2, "H1", "STEPS", tags));
  EXPECT_EQ(tags, (ProcessGeneration::StringList{"4", "5", "6"}));
  int size = 0;
  EXPECT_FALSE(m_generation.GetArraySize(2, "H1", "DEPTH", size)) << "no array";
}

TEST_F(ProcessGenerationObjects, TheDOrientationIsKeptTurnedOver)
{
  Start("test_drilling");
  // The direction with Z = -1 is stored as +1, and GetOrientationD turns it back to -1. Code that
  // reads Z_ORIENTATION_D directly therefore gets the opposite sign.
  Hole("H1", 8, 20, "", {0, 0, -1});
  double stored = 0;
  ASSERT_TRUE(m_generation.GetDoubleParameter(2, "H1", "Z_ORIENTATION_D", stored));
  EXPECT_DOUBLE_EQ(stored, 1.0);
  Math::Vector3 read(7, 7, 7);
  ASSERT_TRUE(m_generation.GetOrientationD(2, "H1", read));
  EXPECT_DOUBLE_EQ(read.Z(), -1.0);
  EXPECT_DOUBLE_EQ(read.X(), 0.0);
  Math::Vector3 none(7, 7, 7);
  EXPECT_FALSE(m_generation.GetOrientationL(2, "H1", none)) << "no L orientation";
}

TEST_F(ProcessGenerationObjects, ParameterListsLeaveOutCommentsPlacementAndNonCuttingMoves)
{
  Start("test_drilling");
  Hole("H1", 8, 20);
  ProcessGeneration::ParameterMap feature;
  ASSERT_TRUE(m_generation.ListParameters(2, "H1", feature));
  EXPECT_EQ(feature.count("comment"), 0u);
  // The map gives each parameter name a type number: 2 for the double DEPTH, 4 for the integer
  // list STEPS, 5 for the string list TAGS.
  EXPECT_EQ(feature.at("DEPTH"), 2);
  EXPECT_EQ(feature.at("STEPS"), 4);
  EXPECT_EQ(feature.at("TAGS"), 5);
  ProcessGeneration::ParameterMap asOperation;
  ASSERT_TRUE(m_generation.ListOperationParameters(2, "H1", asOperation));
  EXPECT_EQ(asOperation, feature) << "only operations lose their placement";

  Compute();
  ProcessGeneration::StringList sets, operations;
  ASSERT_TRUE(m_generation.GetOperationSets(sets));
  // One hole gives one set with one operation. The sizes are asserted before sets[0] and
  // operations[0] are used.
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_TRUE(m_generation.GetOperationSetOperations(sets[0], operations));
  ASSERT_EQ(operations.size(), 1u);
  ProcessGeneration::ParameterMap parameters;
  ASSERT_TRUE(m_generation.ListOperationParameters(4, operations[0].c_str(), parameters));
  for (const char* gone : {"X_ORIENTATION_D", "Z_ORIENTATION_D", "Ncm", "TravData", "set"})
    EXPECT_EQ(parameters.count(gone), 0u) << gone;
  // References to other objects have type 6 and stay in the list, as does the operation's own
  // Floor value.
  EXPECT_EQ(parameters.at("Non_Cutting_Subop_List"), 6);
  EXPECT_EQ(parameters.at("ZQGeometryFeature"), 6);
  EXPECT_EQ(parameters.at("Floor"), 2);
}

TEST_F(ProcessGenerationObjects, GetParameterTolerance)
{
  Start("test_drilling");
  Hole("H1", 8, 20);
  Compute();
  ProcessGeneration::StringList sets, operations;
  ASSERT_TRUE(m_generation.GetOperationSets(sets));
  ASSERT_TRUE(m_generation.GetOperationSetOperations(sets.at(0), operations));
  // The table below keeps only the character pointer, so this string has to live as long as the
  // cases do.
  const std::string drilling = operations.at(0);
  const double      length   = EQ_ask_length_tolerance();
  struct Case
  {
    int         kind;
    const char* object;
    const char* parameter;
    double      tolerance;
  };
  // The factor for an area, 1e8, is the square of the 1e4 used for lengths, while RATIO takes the
  // bare length tolerance. DEPTH gets the same tolerance on a hole and on an operation.
  const Case cases[] = {
      {2, "H1", "AREA", EQ_ask_length_squared_tolerance() * 1e8},
      {2, "H1", "TIP_ANGLE", length * 1e4},
      {2, "H1", "DEPTH", length * 1e4},
      {2, "H1", "RATIO", length},
      {4, drilling.c_str(), "DEPTH", length * 1e4},
      {4, drilling.c_str(), "X_ORIENTATION_D", length * 1e4},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(m_generation.GetParameterTolerance(c.kind, c.object, c.parameter), c.tolerance)
        << c.parameter;
}
} // namespace
} // namespace Vorn::ProcessTest
