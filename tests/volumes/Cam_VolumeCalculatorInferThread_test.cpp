// Thread parameters of threaded holes and bosses from the tapping or thread-milling operation's
// tool, the bundled thread tables and the machining feature, on real operations and features.
#include "volumes/Cam_VolumeCalculatorInferThread.h"

#include "VolumeTestSupport.h"
#include "cam/CamSession.h"
#include "cam/Setup.h"
#include "cam/ToolRetrieval.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BossThread.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "process/Cam_AttributeValue.h"

#include <algorithm>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
class TestThread : public VolumeCalculatorInferThread
{
public:
  const char*      GetName() const override { return "TestThread"; }
  std::vector<int> InferParameters() override { return {}; }
  using VolumeCalculatorBase::hasFilteredAttributes;
  using VolumeCalculatorBase::inferFromToolAttributes;
  using VolumeCalculatorBase::inferThreadFromTool;
  using VolumeCalculatorBase::isThreadFromTool;
  using VolumeCalculatorBase::removeDiameterOverrides;
};

double own(IFeature* feature, const char* name)
{
  double value = -1.0;
  AttributeValue::ReadLevel<IValueDouble>(
      AttributeValue::OwnLevel(feature->GetAttributeByName(name)), value);
  return value;
}

bool has(const std::vector<int>& codes, int code)
{
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class VolumeCalculatorInferThreadTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override { SetUpSession(PART_millimetres); }

  static Vorn::Test::CamOperationSpec Tap(const char* name, Vorn::Test::CamParamValues values)
  {
    values.strings[8101] = {"ZQHOLETHREAD"};
    return {name, "Vorn::Cam::HoleDrilling", "", "", "", "TAP", values};
  }

  IFeature* HoleThread(const char* operation) { return HoleThread(m_cam.Operation(operation)); }
  IFeature* HoleThread(OPR* operation)
  {
    auto* thread =
        Place(HoleThroughThreadFactory::CreateFeature(NewRecord("ZQHOLETHREAD"), operation),
              {{"ThreadMajorDiameter", 10.0},
               {"ThreadMinorDiameter", 8.376},
               {"ThreadPitch", 1.5},
               {"ThreadLength", 20.0},
               {"Diameter_1", 8.5}});
    EXPECT_TRUE(thread->AddAttributeIntegerValue("ThreadForm", false, 1));
    EXPECT_TRUE(thread->AddAttributeBoolValue("ThreadTapered", false, false));
    EXPECT_TRUE(thread->AddAttributeStringValue("ThreadTableForm", false, UString()));
    return thread;
  }
};

// The tool's pitch and form become the thread's; a pitch the user typed that the tool does not
// cut is reported before any form check; forms 11 and 17 are tapered without the table, the
// user-defined form 20 as the table says of its name.
TEST_F(VolumeCalculatorInferThreadTest, ToolPitchAndFormAgainstTheFeature)
{
  BuildOperations({{"TAP", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {Tap("M10", {{{1187, 1}}, {{1185, 1.5}}, {}}),
                   Tap("NPT", {{{1187, 11}}, {{1185, 1.5}}, {}}),
                   Tap("USER", {{{1187, 20}}, {{1185, 1.5}}, {{1126, {"Pipe Taper Custom"}}}})});
  struct Row
  {
    const char* name;
    const char* operation;
    double      userPitch; // 0: none typed
    bool        mismatch;
    int         form;
    bool        tapered;
  };
  const std::vector<Row> rows = {
      {"full profile of the feature's pitch", "M10", 0.0, false, 1, false},
      {"pitch 1.5 on a feature of 1.25", "M10", 1.25, true, 1, false},
      {"tapered form 11", "NPT", 0.0, false, 11, true},
      {"user-defined form by its name", "USER", 0.0, false, 20, true},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    IFeature* thread = HoleThread(r.operation);
    if (r.userPitch > 0.0)
    {
      ASSERT_TRUE(SetDoubleOverrideValue(thread->GetAttributeByName("ThreadPitch"), r.userPitch));
    }
    TestThread calculator;
    calculator.SetFeature(thread);
    calculator.inferToolThread();
    EXPECT_DOUBLE_EQ(own(thread, "ThreadPitch"), 1.5);
    int  form    = 0;
    bool tapered = false;
    EXPECT_TRUE(GetIntegerAttributeValue(thread->GetAttributeByName("ThreadForm"), form));
    EXPECT_TRUE(GetBoolAttributeValue(thread->GetAttributeByName("ThreadTapered"), tapered));
    EXPECT_EQ(form, r.form);
    EXPECT_EQ(tapered, r.tapered);
    const std::vector<int> codes = Codes(dynamic_cast<OM::Object*>(thread));
    EXPECT_EQ(has(codes, 3935129), r.mismatch);
    EXPECT_FALSE(has(codes, 3935128));
    EXPECT_FALSE(has(codes, 3935085));
  }
  TestThread calculator;
  calculator.SetFeature(HoleThread("M10"));
  for (int form : {11, 17})
    EXPECT_TRUE(calculator.isTaperedForm(form, UString()));
  EXPECT_FALSE(calculator.isTaperedForm(1, UString()));
  EXPECT_FALSE(calculator.isTaperedForm(20, UString("Metric 60 Custom")));
  EXPECT_EQ(VolumeCalculatorInferThread::normaliseCallOut("M10X1_5"), UString("M10x1 5"));
}

// The table entry of the thread's standard and call-out; an engagement the table does not list
// falls back to its first; a call-out written with "X" and "_" finds the engagements by its
// normal form.
TEST_F(VolumeCalculatorInferThreadTest, ThreadTableEntryOfTheThread)
{
  BuildOperations({{"TAP", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {Tap("OP", {{{1187, 1}}, {{1185, 1.5}}, {}})});
  OPR* operation = m_cam.Operation("OP");
  struct Row
  {
    const char* name;
    const char* callOut;
    const char* radial;
    bool        found;
    double      tapDrill;
  };
  const std::vector<Row> rows = {
      {"listed engagement", "M10x1.5", "60%", true, 8.7},
      {"unlisted engagement: the first", "M10x1.5", "50%", true, 8.5},
      {"unknown call-out", "M10x9", "75%", false, 0.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    IFeature* thread = HoleThread("OP");
    auto*     f      = dynamic_cast<Feature*>(thread);
    f->AddAttributeStringValue("ThreadTableStandard", false, UString("Metric Coarse"));
    f->AddAttributeStringValue("ThreadTableCallOut", false, UString(r.callOut));
    f->AddAttributeStringValue("ThreadTableRadialEngage", false, UString(r.radial));
    TestThread calculator;
    calculator.SetFeature(thread);
    double major = 0.0, minor = 0.0, pitch = 0.0, tapDrill = 0.0;
    // Without a tool object there is no table entry.
    EXPECT_FALSE(calculator.GetThreadTableData(major, minor, pitch, tapDrill));
    ASSERT_TRUE(operation->set_tag_vla(7455, {m_cam.Tool("TAP")->Tag()}));
    EXPECT_EQ(calculator.GetThreadTableData(major, minor, pitch, tapDrill), r.found);
    ASSERT_TRUE(operation->set_tag_vla(7455, {}));
    EXPECT_DOUBLE_EQ(tapDrill, r.tapDrill);
    if (r.found)
    {
      EXPECT_DOUBLE_EQ(major, 10.0);
      EXPECT_DOUBLE_EQ(pitch, 1.5);
    }
  }
}

// Wall stock 0.1 takes 0.2 off a hole thread's diameters and adds it to a boss thread's; stock
// that would pass the axis leaves them as they are.
TEST_F(VolumeCalculatorInferThreadTest, WallStockMovesTheThreadDiameters)
{
  BuildOperations({{"TAP", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {Tap("STOCK", {{{1187, 1}}, {{1185, 1.5}, {265, 0.1}}, {}}),
                   Tap("DEEP", {{{1187, 1}}, {{1185, 1.5}, {265, 5.0}}, {}})});
  IFeature* hole = HoleThread("STOCK");
  IFeature* boss =
      Place(BossThreadFactory::CreateFeature(NewRecord("ZQBOSSTHREAD"), m_cam.Operation("STOCK")),
            {{"ThreadMajorDiameter", 10.0},
             {"ThreadMinorDiameter", 8.16},
             {"ThreadPitch", 1.5},
             {"ThreadLength", 20.0},
             {"Diameter_1", 10.0}});
  IFeature* deep = HoleThread("DEEP");
  struct Row
  {
    const char* name;
    IFeature*   feature;
    double      major, minor;
    int         code;
  };
  for (const Row& r : {Row{"hole", hole, 9.8, 8.176, 0}, Row{"boss", boss, 10.2, 8.36, 0},
                       Row{"stock past the axis", deep, 10.0, 8.376, 3935041}})
  {
    SCOPED_TRACE(r.name);
    TestThread calculator;
    calculator.SetFeature(r.feature);
    calculator.applyThreadDiameters();
    EXPECT_NEAR(own(r.feature, "ThreadMajorDiameter"), r.major, 1e-12);
    EXPECT_NEAR(own(r.feature, "ThreadMinorDiameter"), r.minor, 1e-12);
    const std::vector<int> codes = Codes(dynamic_cast<OM::Object*>(r.feature));
    EXPECT_EQ(has(codes, 3935041), r.code == 3935041);
    EXPECT_FALSE(has(codes, 3935104));
    EXPECT_FALSE(has(codes, 3935103));
  }
}
// A tool whose attribute set defines the thread (definition mode 1) gives its thread to the
// features it machines where they have no value of their own, and any of its attributes on
// request; an operation that takes its depth from the model drops the user's diameters.
TEST_F(VolumeCalculatorInferThreadTest, ThreadDefinitionFromTheToolAttributeSet)
{
  BuildOperations({{"TAP", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {Tap("OP", {{{1187, 1}}, {{1185, 1.5}}, {}}),
                   Tap("MODEL", {{{1187, 1}, {264, 1}}, {{1185, 1.5}}, {}}),
                   Tap("PLAIN", {{{1187, 1}}, {{1185, 1.5}}, {}})});
  auto* tool = Place(VolumeTest::Machining::Create(part(), "TOOL"),
                     {{"ThreadPitch", 1.75}, {"Diameter_1", 10.2}, {"Depth", 30.0}});
  ASSERT_TRUE(tool->AddAttributeIntegerValue("FeatureDefinitionMode", false, 1));
  OPR* op = m_cam.Operation("OP");
  EXPECT_FALSE(TestThread::isThreadFromTool(op));
  ASSERT_TRUE(op->set_tag_vla(7455, {tool->Tag()}));
  EXPECT_TRUE(TestThread::isThreadFromTool(op));

  IFeature* thread = HoleThread("OP");
  thread->GetAttributeByName("ThreadPitch")->GetValue()->Clear();
  TestThread calculator;
  calculator.SetFeature(thread);
  EXPECT_TRUE(calculator.inferThreadFromTool(thread, op));
  EXPECT_DOUBLE_EQ(own(thread, "ThreadPitch"), 1.75);
  EXPECT_DOUBLE_EQ(own(thread, "Diameter_1"), 8.5); // its own value stays
  EXPECT_TRUE(calculator.inferFromToolAttributes(thread, op, "Diameter_1"));
  EXPECT_DOUBLE_EQ(own(thread, "Diameter_1"), 10.2);
  EXPECT_FALSE(calculator.inferFromToolAttributes(thread, op, "Diameter_1")); // they agree now
  // The engine's attribute filter passes the feature's attributes.
  EXPECT_TRUE(TestThread::hasFilteredAttributes(thread));
  EXPECT_FALSE(TestThread::hasFilteredAttributes(nullptr));

  for (const auto& [operation, removed] :
       std::vector<std::pair<const char*, bool>>{{"MODEL", true}, {"PLAIN", false}})
  {
    SCOPED_TRACE(operation);
    IFeature* hole = HoleThread(operation);
    ASSERT_TRUE(SetDoubleOverrideValue(hole->GetAttributeByName("Diameter_1"), 9.0));
    TestThread model;
    model.SetFeature(hole);
    model.removeDiameterOverrides();
    double diameter = 0.0;
    EXPECT_TRUE(Cam::GetAttributeValue(hole->GetAttributeByName("Diameter_1"), diameter));
    EXPECT_DOUBLE_EQ(diameter, removed ? 8.5 : 9.0);
  }
}
} // namespace

// A tap retrieved from the bundled tool library defines the thread of the holes its operation
// taps: the thread table's entry named by the tap's standard and call-out gives the diameters
// (the table's minor diameter over the feature's), its pitch and tap drill.
TEST_F(VolumeCalculatorInferThreadTest, ATapOfTheToolLibraryDefinesTheThread)
{
  BuildOperations({{"TAP", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {Tap("PLAIN", {{{1187, 1}}, {{1185, 1.5}}, {}})});
  CAM_session* session = CAM_session_start();
  session->LoadLibraries(std::string(MF_TEST_DATA_DIR) + "/../../data/cam");
  SETUP*  setup = SETUP_ask_setup_in_part(m_part);
  CUTTER* tap   = NCMCT_retrieve_tool_and_mount(
        UString("TAP_M10"), dynamic_cast<NCMCT*>(setup->ask_root(SETUP_machine_view)),
        session->AskToolLibrary(), nullptr, 0, 0, 0, 0.0);
  ASSERT_NE(tap, nullptr);
  auto* tapping =
      static_cast<OPR*>(PARAM_create(Vorn::Cam::HoleDrilling::ThisClassId, UString("TAPPING")));
  ASSERT_TRUE(setup->AddOperation(tapping, nullptr, nullptr, nullptr, tap));
  const UString type("ZQHOLETHREAD");
  ASSERT_TRUE(tapping->set_string_vla(8101, 1, &type));
  ASSERT_TRUE(tapping->set_int_value(1187, 1));
  ASSERT_TRUE(tapping->set_double_value(1185, tap->ask_double_value(1185)));
  EXPECT_TRUE(TestThread::isThreadFromTool(tapping));
  EXPECT_FALSE(TestThread::isThreadFromTool(m_cam.Operation("PLAIN")));

  IFeature*  thread = HoleThread(tapping);
  TestThread calculator;
  calculator.SetFeature(thread);
  double major = 0.0, minor = 0.0, pitch = 0.0, tapDrill = 0.0;
  ASSERT_TRUE(calculator.GetThreadTableData(major, minor, pitch, tapDrill));
  EXPECT_DOUBLE_EQ(major, 10.0);
  EXPECT_NEAR(minor, 8.37625, 1e-9);
  EXPECT_DOUBLE_EQ(pitch, 1.5);
  EXPECT_DOUBLE_EQ(tapDrill, 8.5);
  calculator.applyThreadDiameters();
  EXPECT_DOUBLE_EQ(own(thread, "ThreadMajorDiameter"), 10.0);
  EXPECT_NEAR(own(thread, "ThreadMinorDiameter"), 8.37625, 1e-9);
}
