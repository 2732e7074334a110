// Tools retrieved from the bundled tool library and mounted on the machine: dimensions in the
// part's units, angles in radians, the kind from the record's class, the library reference through
// save and reload, the tool solid against its closed form, and nothing made for a bad reference.
#include "cam/CamTestSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "kernel/qb.h"
#include "om/Undo.h"
#include "part/Attribute.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Vorn;

namespace
{
// Retrieves tools, machines and materials by library reference and checks what arrives in the
// part. The fixture loads the libraries, machineIn makes a setup and answers its machine root, and
// NCMCT_retrieve_tool_and_mount turns a record into a CUTTER under that root. The tests then look
// at the cutter's values, its solid, its thread attributes and its stored reference. Several save
// the part, reset the session and load the file again, so that what they read can come only from
// the file; pointers from before the reset must not be used after it.
constexpr double kPi = 3.14159265358979323846;

class ToolRetrievalTest : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    session = CAM_session_start();
    session->LoadLibraries();
  }

  // A setup in a new work part of the units; answers its machine root.
  NCMCT* machineIn(PART_units_t units)
  {
    // Millimetres keep the part the fixture already has; other units replace m_part first, so that
    // the setup is made in the new part.
    if (units != PART_millimetres)
      m_part = PART_create_part("cam_test_inch", units);
    SETUP_create();
    return dynamic_cast<NCMCT*>(SETUP_ask_mct_root());
  }

  CAM_session* session = nullptr;
};

// Counts over the whole session, so an object left behind outside the machine's list is found too.
// The class id must match exactly; an object of a derived class is not counted.
int countOf(int classId)
{
  int n = 0;
  for (tag_t t : OM::AllObjects())
    if (auto* o = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(t)))
      n += o->ClassId() == classId;
  return n;
}
} // namespace

TEST_F(ToolRetrievalTest, CatalogueToolsMountInThePartsUnits)
{
  // Records keep the units they were written in and are converted on retrieval: the 10 mm drill
  // measures 10 / 25.4 = 0.3937 in an inch part, and the half-inch drill 12.7 in a millimetre
  // part. Angles stay the same in both.
  const struct
  {
    const char*  libref;
    PART_units_t units;
    int          type, subtype;
    double       diameter, length, pointAngleDeg; // in the part's units; 0: no point angle
  } cases[] = {
      {"DR_HSS_10.0", PART_millimetres, 2, 0, 10.0, 133.0, 118.0},
      {"DR_HSS_10.0", PART_inches, 2, 0, 10.0 / 25.4, 133.0 / 25.4, 118.0},
      {"DR_HSS_0500IN", PART_millimetres, 2, 0, 12.7, 152.4, 118.0},
      {"DR_HSS_0500IN", PART_inches, 2, 0, 0.5, 6.0, 118.0},
      {"SD_CARB_10", PART_millimetres, 2, 4, 10.0, 89.0, 90.0},
      {"CD_A3.15", PART_millimetres, 2, 1, 8.0, 50.0, 118.0},
      {"TAP_M8", PART_millimetres, 2, 8, 8.0, 90.0, 180.0},
      {"CB_HSS_M8", PART_millimetres, 2, 7, 15.0, 140.0, 180.0},
      {"CS_HSS_16.5", PART_millimetres, 2, 2, 16.5, 60.0, 90.0},
      {"EM_CARB_12", PART_millimetres, 1, 1, 12.0, 83.0, 0.0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.libref) + (c.units == PART_inches ? " inch" : " mm"));
    // Each case gets an empty session. The same reference appears twice in the table, and the
    // tool's name is expected to equal it with no suffix added.
    OM::ResetSessionForTesting();
    SETUP_set_current_setup(nullptr);
    m_part         = PART_create_part("cam_test", c.units);
    // The comma operator makes the setup before its machine root is asked for; the cast then
    // applies to the root.
    NCMCT* machine = dynamic_cast<NCMCT*>((SETUP_create(), SETUP_ask_mct_root()));
    ASSERT_NE(machine, nullptr);
    CUTTER* tool = NCMCT_retrieve_tool_and_mount(UString(c.libref), machine,
                                                 session->AskToolLibrary(), nullptr, 0, 0, 0, 0.0);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->ask_type(), c.type);
    EXPECT_EQ(tool->ask_subtype(), c.subtype);
    EXPECT_TRUE(machine->is_in_list(tool));
    EXPECT_EQ(tool->GetName().str(), c.libref);
    EXPECT_NEAR(tool->ask_double_value(1000), c.diameter, 1e-9);
    EXPECT_NEAR(tool->ask_double_value(1001), c.length, 1e-9);
    // The end mill has no point angle at all, so the call must answer false and not give zero.
    // Flat tools such as the tap do have one, of 180 degrees. The table's degrees are turned into
    // radians: 118 becomes about 2.0595.
    double angle = 0.0;
    EXPECT_EQ(tool->ask_double_value(1016, &angle), c.pointAngleDeg > 0.0);
    if (c.pointAngleDeg > 0.0)
    {
      EXPECT_NEAR(angle, c.pointAngleDeg * kPi / 180.0, 1e-12);
    }
    UString libref;
    EXPECT_TRUE(LIB_ask_libref_of_object(tool, &libref));
    EXPECT_EQ(libref.str(), c.libref);
  }
}

TEST_F(ToolRetrievalTest, TheMountedDrillsSolidIsItsCatalogueShape)
{
  NCMCT*  machine = machineIn(PART_millimetres);
  CUTTER* tool    = NCMCT_retrieve_tool_and_mount(UString("DR_HSS_10.0"), machine,
                                                  session->AskToolLibrary(), nullptr, 0, 0, 0, 0.0);
  ASSERT_NE(tool, nullptr);
  const tag_t body = tool->CreateToolSolid();
  // Cylinder of 10 mm up to the shoulder and a 118 degree point, 133 mm overall, in metres.
  const double                 r = 0.005, l = 0.133, tip = r / std::tan(0.5 * 118.0 * kPi / 180.0);
  // Cylinder plus cone, the cone holding a third of a cylinder of its height. It comes to about
  // 10288.5 cubic millimetres, or 1.02885e-5 cubic metres, which is why the tolerance below is
  // relative.
  const double                 expected = kPi * r * r * (l - tip) + kPi * r * r * tip / 3.0;
  QB_MASS_PROPS_r_t            props{};
  QB_TOPOL_eval_mass_props_o_t options;
  const QB_TOPOL_t             topol = body;
  ASSERT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
  EXPECT_NEAR(props.amount, expected, expected * 1e-6);
  // The solid was made just for this measurement, so the test deletes it from the kernel itself.
  QB_ENTITY_delete(1, &topol);
}

TEST_F(ToolRetrievalTest, TheLibraryReferenceSurvivesSaveAndReload)
{
  NCMCT* machine = machineIn(PART_millimetres);
  ASSERT_NE(NCMCT_retrieve_tool_and_mount(UString("TAP_M8"), machine, session->AskToolLibrary(),
                                          nullptr, 0, 0, 0, 0.0),
            nullptr);
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "mounted.prt";
  PartFile::Save(m_part, path.string());
  // Empties the session and forgets the current setup before loading. Without this the lookup by
  // name could find the tool that was mounted above and not the one from the file.
  OM::ResetSessionForTesting();
  SETUP_set_current_setup(nullptr);
  const tag_t loaded = PartFile::Load(path.string());
  SETUP*      setup  = SETUP_ask_setup_in_part(loaded);
  ASSERT_NE(setup, nullptr);
  auto* tool =
      dynamic_cast<CUTTER*>(setup->ask_root(SETUP_machine_view)->ask_object_of_name("TAP_M8"));
  ASSERT_NE(tool, nullptr);
  UString libref;
  EXPECT_TRUE(LIB_ask_libref_of_object(tool, &libref));
  EXPECT_EQ(libref.str(), "TAP_M8");
  EXPECT_NEAR(tool->ask_double_value(1185), 1.25, 1e-12);
  EXPECT_EQ(tool->ask_int_value(1017), 3);
  std::filesystem::remove(path);
}

TEST_F(ToolRetrievalTest, BadReferencesMakeNothingAndUndoTakesAToolBack)
{
  NCMCT*    machine = machineIn(PART_millimetres);
  const int before  = countOf(CUTTER::ThisClassId);
  // The last reference contains query syntax. It has to be compared as a plain key: put into a
  // query as it stands, it would close the bracket and add a condition that is always true, and
  // some record would be found.
  for (const char* libref : {"NO_SUCH_TOOL", "", "DR_HSS_10.0] OR [1] == [1"})
  {
    SCOPED_TRACE(libref);
    try
    {
      NCMCT_retrieve_tool_and_mount(UString(libref), machine, session->AskToolLibrary(), nullptr, 0,
                                    0, 0, 0.0);
      ADD_FAILURE() << "retrieved";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), CamHost::kErrorNoRecord);
    }
    // Both counts are needed: the first finds a cutter that was made but never mounted, the second
    // a member left in the machine's list.
    EXPECT_EQ(countOf(CUTTER::ThisClassId), before);
    EXPECT_EQ(machine->GetNumMembers(), 0);
  }
  // A machine record is no tool.
  EXPECT_THROW(NCMCT_retrieve_tool_and_mount(UString("MILL_3AX_VMC"), machine,
                                             session->AskMachineLibrary(), nullptr, 0, 0, 0, 0.0),
               Error::Exception);
  EXPECT_EQ(machine->GetNumMembers(), 0);

  // The mark is set before the mount, so undoing to it must take back the whole step: the entry in
  // the machine's list and the cutter object itself.
  UNDO_mark_t mark = 0;
  UNDO_set_mark(UNDO_visible, "mount", &mark);
  ASSERT_NE(NCMCT_retrieve_tool_and_mount(UString("DR_HSS_06.8"), machine,
                                          session->AskToolLibrary(), nullptr, 0, 0, 0, 0.0),
            nullptr);
  EXPECT_EQ(machine->GetNumMembers(), 1);
  UNDO_undo_to_mark(mark);
  EXPECT_EQ(machine->GetNumMembers(), 0);
  EXPECT_EQ(countOf(CUTTER::ThisClassId), before);
}

TEST_F(ToolRetrievalTest, MachinesAndMaterialsComeFromTheirLibraries)
{
  NCMCT*        machine = machineIn(PART_millimetres);
  // The caller owns the post and frees it, which is done before the pointer is used again for the
  // second one.
  NCMCT_post_t* post    = NCMCT_create_post_from_machine(machine);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->name.str(), "GENERIC_MACHINE"); // no library record: the machine's name
  NCMCT_free_post(post);

  // Setting the reference is enough to change the answer: the post is now described by the library
  // record and no longer by the machine object's name.
  LIB_set_libref_of_object(machine, UString("MILL_3AX_VMC"));
  post = NCMCT_create_post_from_machine(machine);
  EXPECT_EQ(post->name.str(), "MILL_3_AXIS");
  EXPECT_EQ(post->description.str(), "3-axis vertical machining centre");
  NCMCT_free_post(post);

  auto*   workpiece = static_cast<MILL_geom*>(PARAM_create(MILL_geom::ThisClassId, UString("WP")));
  CAMMAT* material =
      CAMMAT_retrieve_and_assign(UString("MAT_C45"), session->AskMaterialLibrary(), workpiece);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetName().str(), "STEEL_C45");
  CamHost::ParamValue value;
  ASSERT_TRUE(workpiece->ask_value(4000, &value));
  // The workpiece refers to its material by tag in parameter 4000, and the assignment must leave
  // exactly one entry there.
  EXPECT_EQ(value.objects, std::vector<tag_t>{material->Tag()});
  UString libref;
  EXPECT_TRUE(LIB_ask_libref_of_ktobject(material, &libref));
  EXPECT_EQ(libref.str(), "MAT_C45");
  EXPECT_THROW(
      CAMMAT_retrieve_and_assign(UString("MAT_NONE"), session->AskMaterialLibrary(), workpiece),
      Error::Exception);
}

// Follows a tool query from text to query object, through a saved part and back, and then runs the
// reloaded query, since matching text alone would not show that it still works.
TEST_F(ToolRetrievalTest, AnOperationsToolQueryIsSavedWithThePart)
{
  SETUP_create();
  auto*             op    = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("DRILLING")));
  const std::string text  = "[DB(Dia)] >= [6] AND [DB(Dia)] <= [8.5] AND [DB(Units)] == [Metric]";
  QRY_query*        query = QRYFactory::query(UString(text), op);
  ASSERT_NE(query, nullptr);
  CamHost::ParamValue value;
  // The operation holds the query by tag. This link is what leads from the reloaded operation to
  // its query further down.
  value.objects = {query->Tag()};
  ASSERT_TRUE(op->set_value(5600, value));
  // A text not of the language makes no query object.
  const int before = countOf(QRY_query::ThisClassId);
  EXPECT_THROW(QRYFactory::query(UString("[DB(Dia)] >= "), op), Error::Exception);
  EXPECT_EQ(countOf(QRY_query::ThisClassId), before);

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "query.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  SETUP_set_current_setup(nullptr);
  PartFile::Load(path.string());
  OPR* loaded = nullptr;
  // The file is the session's only source of objects after the reset, and one operation was saved,
  // so the loop needs no check of the name.
  for (tag_t t : OM::AllObjects())
    if (auto* o = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(t)))
      loaded = o;
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->ask_value(5600, &value));
  ASSERT_EQ(value.objects.size(), 1u);
  auto* reloaded = dynamic_cast<QRY_query*>(TAG_ask_pointer_of_tag(value.objects[0]));
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->AskText().str(), text);
  EXPECT_EQ(reloaded->AskOwner(), loaded->Tag());
  DBC*                  tools = session->AskToolLibrary();
  // The query runs on the class STD_DRILL, so other tools with a diameter in the range are not in
  // the result.
  std::unique_ptr<RSET> found =
      tools->Execute(*reloaded->AskTransientQuery(), tools->AskClassOfName("STD_DRILL"));
  std::vector<std::string> refs;
  for (int i = 0; i < found->AskNumRecords(); ++i)
    refs.push_back(found->AskKey(i).str());
  // Both limits are inclusive: the 6.0 drill meets >= 6 and the 8.5 drill meets <= 8.5. The order
  // of the records is compared as well.
  EXPECT_EQ(refs,
            (std::vector<std::string>{"DR_HSS_06.0", "DR_HSS_06.8", "DR_HSS_08.0", "DR_HSS_08.5"}));
  std::filesystem::remove(path);
}

namespace
{
// Answers -1.0 for a missing set, a value of another kind or one that is not set, which no
// expected pitch or diameter can equal. The named attribute must exist, because AskAttribute
// answers null for one that does not and the result is used at once.
double number(const Vorn::Cam::ToolAttributeSet* set, const char* name)
{
  const auto* value = set ? dynamic_cast<const Vorn::Cam::IValueDouble*>(
                                set->AskAttribute(UString(name))->GetValue())
                          : nullptr;
  return value && value->IsSet() ? value->GetValue() : -1.0;
}
// The counterpart of number for text values, with an empty string when there is no set or the
// value is of another kind. Here too the attribute must exist.
UString text(const Vorn::Cam::ToolAttributeSet* set, const char* name)
{
  const auto* value = set ? dynamic_cast<const Vorn::Cam::IValueUString*>(
                                set->AskAttribute(UString(name))->GetValue())
                          : nullptr;
  return value ? value->GetValue() : UString();
}
} // namespace

// A tap keeps the thread its record states (standard, call-out, pitch and tap drill in the part's
// units, defined by the tool) as its attribute set, which the operations filed with it take as
// theirs; a drill has none. The set and its values survive save and reload.
TEST_F(ToolRetrievalTest, ATapsThreadGoesWithItToItsOperations)
{
  for (const PART_units_t units : {PART_millimetres, PART_inches})
  {
    SCOPED_TRACE(units == PART_inches ? "inch" : "mm");
    OM::ResetSessionForTesting();
    SETUP_set_current_setup(nullptr);
    m_part          = PART_create_part(units == PART_inches ? "tap_in" : "tap_mm", units);
    SETUP*  setup   = SETUP_create();
    auto*   machine = dynamic_cast<NCMCT*>(SETUP_ask_mct_root());
    // The tap and the drill go on the same machine, so the drill shows that a thread comes from
    // the record and not from mounting as such.
    CUTTER* tap     = NCMCT_retrieve_tool_and_mount(UString("TAP_M10"), machine,
                                                    session->AskToolLibrary(), nullptr, 0, 0, 0, 0.0);
    CUTTER* drill   = NCMCT_retrieve_tool_and_mount(UString("DR_HSS_10.0"), machine,
                                                    session->AskToolLibrary(), nullptr, 0, 0, 0, 0.0);
    ASSERT_NE(tap, nullptr);
    ASSERT_NE(drill, nullptr);
    EXPECT_EQ(CUTTER_ask_attribute_set(drill), nullptr);
    const Vorn::Cam::ToolAttributeSet* thread = CUTTER_ask_attribute_set(tap);
    ASSERT_NE(thread, nullptr);
    // Divides the catalogue's millimetres into part units: in the inch part the pitch 1.5 becomes
    // about 0.05906 and the tap drill 8.5 about 0.33465.
    const double unit = units == PART_inches ? 25.4 : 1.0;
    const auto*  mode = dynamic_cast<const Vorn::Cam::IValueInteger*>(
        thread->AskAttribute(UString("featuredefinitionmode"))->GetValue());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetValue(), 1);
    EXPECT_EQ(text(thread, "ThreadTableStandard").str(), "Metric Coarse");
    EXPECT_EQ(text(thread, "ThreadTableCallOut").str(), "M10x1.5");
    EXPECT_NEAR(number(thread, "ThreadPitch"), 1.5 / unit, 1e-12);
    EXPECT_NEAR(number(thread, "Diameter_1"), 8.5 / unit, 1e-12);
    // What the record does not state is left out of the set altogether, so the question gives null
    // and not an attribute with a zero value.
    EXPECT_EQ(thread->AskAttribute(UString("ThreadLength")), nullptr);

    auto* program = static_cast<NCGRP*>(PARAM_create(NCTASK::ThisClassId, UString("PROGRAM")));
    // The program has to be under the program root before the operations are filed in it.
    ASSERT_TRUE(setup->ask_root(SETUP_program_view)->insert(nullptr, program, nullptr));
    auto* tapping = static_cast<OPR*>(PARAM_create(PMOP::ThisClassId, UString("TAPPING")));
    auto* boring  = static_cast<OPR*>(PARAM_create(PMOP::ThisClassId, UString("BORING")));
    ASSERT_TRUE(setup->AddOperation(tapping, program, nullptr, nullptr, tap));
    ASSERT_TRUE(setup->AddOperation(boring, program, nullptr, nullptr, drill));
    tag_t held = NULL_TAG;
    EXPECT_TRUE(tapping->ask_eid_value(7455, &held));
    // The operation refers to the tap's own set: the tag is the same, not that of a copy with
    // equal values.
    EXPECT_EQ(held, thread->Tag());
    held = NULL_TAG;
    // The answer is left unchecked because what counts is the tag: held is cleared first, so it
    // can't still carry the tap's set from the question before.
    boring->ask_eid_value(7455, &held);
    EXPECT_EQ(held, NULL_TAG);

    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "tap.prt";
    PartFile::Save(m_part, path.string());
    OM::ResetSessionForTesting();
    SETUP_set_current_setup(nullptr);
    const tag_t loaded = PartFile::Load(path.string());
    auto*       back   = dynamic_cast<CUTTER*>(SETUP_ask_setup_in_part(loaded)
                                           ->ask_root(SETUP_machine_view)
                                           ->ask_object_of_name("TAP_M10"));
    ASSERT_NE(back, nullptr);
    // The set is reached through the reloaded tap. The old thread pointer belongs to the session
    // that was reset and must not be used from here on.
    const Vorn::Cam::ToolAttributeSet* reloaded = CUTTER_ask_attribute_set(back);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(text(reloaded, "ThreadTableCallOut").str(), "M10x1.5");
    EXPECT_NEAR(number(reloaded, "ThreadPitch"), 1.5 / unit, 1e-12);
    std::filesystem::remove(path);
  }
}
