// The post definition's events and cycles, and the path events made from it: parameters with
// their defaults, types and toggles, kept through save, reload and undo, and refused values.
#include "CamTestSession.h"
#include "cam/CamErrors.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "om/Undo.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace Vorn;

namespace
{
// Exercises the post definition loader and the path events built from its entries, with a CAM
// session started before each test. A helper turns a thrown Error::Exception into its code, so a
// refusal is compared as a number. The tests look up events, cycles and parameters in the current
// post by name, then make events by that name and read or set their values by parameter index.
// Where the object store is reset midway, the test goes on only with objects loaded or created
// afterwards.
int codeOf(const std::function<void()>& job)
{
  try
  {
    job();
  }
  catch (const Error::Exception& e)
  {
    return e.code();
  }
  // Zero stands for a job that threw nothing, so an expected error code also fails when the call
  // unexpectedly succeeds.
  return 0;
}

class PathEventsTest : public Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    CAM_session_start();
  }
};
} // namespace

TEST_F(PathEventsTest, TheBundledPostListsItsEventsAndCyclesInFileOrder)
{
  const MOM_POST* post = MOM_POST_ask_current();
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(MOM_POST__ask_all_ude_names(post),
            (std::vector<UString>{"Coolant On", "Optional Stop", "Operator Message", "Dwell"}));
  EXPECT_EQ(MOM_POST__ask_cycle_names(post),
            (std::vector<UString>{"Drill", "Drill Deep", "Tap", "Bore"}));

  const MOM_POST_ude_parm_s* coolant =
      MOM_POST__ask_ude_parm_data(post, "Coolant On", "coolant_mode");
  ASSERT_NE(coolant, nullptr);
  // Code 4 is the type that carries an option list; an event made from this definition reports the
  // same parameter as 'o'.
  EXPECT_EQ(coolant->type, 4);
  EXPECT_LT(coolant->toggle, 2) << "coolant can be switched";
  EXPECT_EQ(coolant->options, (std::vector<UString>{"Flood", "Mist", "Through Spindle"}));
  EXPECT_EQ(MOM_POST__ask_ude_parm_data(post, "Operator Message", "operator_message")->type, 2);

  UString              label;
  std::vector<UString> parms;
  ASSERT_TRUE(MOM_POST__ask_cycle_data(post, "Drill Deep", &label, &parms));
  // The label is separate from the lookup name: the cycle is found as "Drill Deep" but labelled
  // "Peck Drill".
  EXPECT_EQ(label, UString("Peck Drill"));
  EXPECT_EQ(parms, (std::vector<UString>{"cycle_dwell", "rapid_to", "step"}));
  EXPECT_FALSE(MOM_POST__ask_cycle_data(post, "Ream", &label, &parms));
  // Parameters are looked up per cycle. "step" exists under Drill Deep, yet asking Drill for it
  // gives null.
  EXPECT_EQ(MOM_POST__ask_cycle_parm_data(post, "Drill", "step"), nullptr);
}

TEST_F(PathEventsTest, ADamagedPostIsRefusedAndTheCurrentPostStays)
{
  // Comparing the pointer, not the contents, shows that a refused install neither replaces nor
  // rebuilds the current post.
  const MOM_POST*             before = MOM_POST_ask_current();
  const std::filesystem::path file   = std::filesystem::path(::testing::TempDir()) / "post.xml";
  const struct
  {
    const char* what;
    const char* body;
  } cases[] = {
      {"unknown type code", R"(<Event name="A"><Param name="x" type="9"/></Event>)"},
      {"event named twice", R"(<Event name="A"/><Event name="A"/>)"},
      {"parameter named twice",
       R"(<Cycle name="C"><Param name="x" type="1"/><Param name="x" type="0"/></Cycle>)"},
      {"toggle mode", R"(<Event name="A"><Param name="x" type="1" toggle="3"/></Event>)"},
      {"default not an option",
       R"(<Event name="A"><Param name="x" type="4" default="Sand"><Option>Flood</Option></Param></Event>)"},
      {"default not a number",
       R"(<Event name="A"><Param name="x" type="1" default="fast"/></Event>)"},
      {"unknown element", R"(<Macro name="A"/>)"},
      {"category not a code", R"(<Event name="A" categories="1 mill"/>)"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the install reads it. Opening it again truncates the previous case.
    std::ofstream(file) << "<Post version=\"1\" name=\"P\">\n" << c.body << "\n</Post>\n";
    EXPECT_EQ(codeOf([&] { MOM_POST_install(file.string()); }), CamHost::kErrorPostFile);
    EXPECT_EQ(MOM_POST_ask_current(), before);
  }
  EXPECT_EQ(codeOf([&] { MOM_POST_install((file.parent_path() / "none.xml").string()); }),
            CamHost::kErrorPostFile);

  // A well-formed post at the same path is accepted, so the refusals came from the contents. Its
  // single event replaces the whole bundled list instead of being added to it.
  std::ofstream(file) << R"(<Post version="1" name="P"><Event name="Spindle Off"/></Post>)";
  MOM_POST_install(file.string());
  EXPECT_EQ(MOM_POST__ask_all_ude_names(MOM_POST_ask_current()),
            std::vector<UString>{"Spindle Off"});
}

TEST_F(PathEventsTest, AnEventFromThePostKeepsItsValuesThroughSaveReloadAndUndo)
{
  PATH_entity* events = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
  PATH_ude*    ude    = PATH_udeFactory::from_def_file(events, "Coolant On");
  ASSERT_TRUE(events && ude);
  ASSERT_TRUE(events->add_event(ude));
  EXPECT_FALSE(events->add_event(ude)) << "held once";
  // This marker shares its name with an event of the post but is not made from the definition, so
  // it must come back without parameters, as something other than a PATH_ude.
  ASSERT_TRUE(events->add_event(PATH_markerFactory::object(NULL_TAG, "Optional Stop")));

  const int mode = ude->ask_parm_index("coolant_mode");
  ASSERT_EQ(mode, 0);
  EXPECT_EQ(ude->ask_parm_type(mode), 'o');
  EXPECT_EQ(ude->ask_text(mode), UString("Flood"));
  EXPECT_TRUE(ude->is_switchable(mode));
  EXPECT_FALSE(ude->is_on(mode));

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "mist", &mark), 0);
  // Both values move away from their defaults, Flood to Mist and off to on, before the save. A
  // reload that merely filled in the defaults would then be noticed.
  ude->set_text(mode, "Mist");
  ude->set_on(mode, true);

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "events.prt";
  PartFile::Save(m_part, path.string());
  // The reset makes the load rebuild everything from the file; the pointers taken before it must
  // not be used again.
  OM::ResetSessionForTesting();
  const tag_t part       = PartFile::Load(path.string());
  const auto  containers = PART_cycle_objects(part, PATH_entity::ThisClassId);
  ASSERT_EQ(containers.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<PATH_entity>(containers[0]);
  ASSERT_EQ(loaded->ask_num_events(), 2);
  auto* coolant = dynamic_cast<PATH_ude*>(loaded->ask_event(0));
  ASSERT_NE(coolant, nullptr);
  EXPECT_EQ(coolant->ask_event_name(), UString("Coolant On"));
  // The index found before the save is reused here, so the order of the parameters has to survive
  // the file too.
  EXPECT_EQ(coolant->ask_text(mode), UString("Mist"));
  EXPECT_TRUE(coolant->is_on(mode));
  EXPECT_EQ(coolant->ask_parm_options(mode),
            (std::vector<UString>{"Flood", "Mist", "Through Spindle"}));
  EXPECT_EQ(dynamic_cast<PATH_ude*>(loaded->ask_event(1)), nullptr) << "a plain marker";
  EXPECT_EQ(loaded->ask_event(1)->ask_event_name(), UString("Optional Stop"));

  // Undo in the session that made the change.
  OM::ResetSessionForTesting();
  m_part = PART_create_part("undo", PART_millimetres);
  CAM_session_start();
  // The event is made before the mark is set, so undo has to restore its two values and leave the
  // event itself in place.
  PATH_ude* again = PATH_udeFactory::from_def_file(nullptr, "Coolant On");
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "mist", &mark), 0);
  again->set_text(mode, "Mist");
  again->set_on(mode, true);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(again->ask_text(mode), UString("Flood"));
  EXPECT_FALSE(again->is_on(mode));
}

TEST_F(PathEventsTest, ValuesOfAnotherKindAreRefusedAndChangeNothing)
{
  PATH_ude* dwell = PATH_udeFactory::from_def_file(nullptr, "Dwell");
  PATH_ude* tap   = PATH_udcFactory::cycle_from_def_file(nullptr, "Tap");
  ASSERT_TRUE(dwell && tap);
  EXPECT_EQ(dwell->ask_double(1), 1.0);
  EXPECT_EQ(tap->ask_int(1), 1) << "rigid tapping by default";
  EXPECT_TRUE(tap->is_on(0)) << "switchable and on";
  const struct
  {
    const char*           what;
    std::function<void()> job;
  } cases[] = {
      {"text on a double", [&] { dwell->set_text(1, "long"); }},
      {"option not offered", [&] { dwell->set_text(0, "Minutes"); }},
      {"double on an option", [&] { dwell->set_double(0, 2.0); }},
      {"index past the end", [&] { dwell->set_double(2, 2.0); }},
      {"negative index", [&] { (void)dwell->ask_parm_name(-1); }},
      {"toggle of a parameter always output", [&] { dwell->set_on(1, false); }},
      {"logical outside 0 and 1", [&] { tap->set_int(1, 2); }},
      {"number that is no number", [&] { dwell->set_double(1, std::nan("")); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // One code covers a wrong kind, a bad index and a bad value alike, so only the trace text
    // tells which case failed.
    EXPECT_EQ(codeOf(c.job), CamHost::kErrorEventParm);
  }
  // A setter that stored first and checked afterwards would leave "Minutes", NaN or 2 in these
  // three values.
  EXPECT_EQ(dwell->ask_text(0), UString("Seconds"));
  EXPECT_EQ(dwell->ask_double(1), 1.0);
  EXPECT_EQ(tap->ask_int(1), 1);

  EXPECT_EQ(codeOf([] { PATH_udeFactory::from_def_file(nullptr, "Drill"); }),
            CamHost::kErrorNoEvent)
      << "a cycle is not an event";
  // Dwell was created without trouble above, so the failure after this call comes from the ended
  // session alone.
  CAM_session_end();
  EXPECT_EQ(codeOf([] { PATH_udeFactory::from_def_file(nullptr, "Dwell"); }),
            CamHost::kErrorNoSession);
}

TEST_F(PathEventsTest, AContainerOwnsItsEvents)
{
  PATH_entity* events = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
  PATH_ude*    stop   = PATH_udeFactory::from_def_file(events, "Optional Stop");
  PATH_ude*    msg    = PATH_udeFactory::from_def_file(events, "Operator Message");
  ASSERT_TRUE(events->add_event(stop) && events->add_event(msg));
  // Tags are taken while both events are alive. Removal deletes the event and leaves its pointer
  // dangling, whereas a tag can still be looked up and then yields null.
  const tag_t stopTag = stop->Tag(), msgTag = msg->Tag();
  EXPECT_TRUE(events->remove_event(stop));
  // It has the same name as the event just removed, and the refusal shows that events are matched
  // by object, not by name.
  PATH_marker* outside = PATH_markerFactory::object(NULL_TAG, "Optional Stop");
  EXPECT_FALSE(events->remove_event(outside));
  EXPECT_NE(TAG_ask_pointer_of_tag(outside->Tag()), nullptr) << "an event held elsewhere stays";
  EXPECT_EQ(TAG_ask_pointer_of_tag(stopTag), nullptr);
  EXPECT_EQ(events->ask_events(), std::vector<PATH_event*>{msg});
  // Deleting the container also deletes the message event it still holds.
  OM_delete_object(events);
  EXPECT_EQ(TAG_ask_pointer_of_tag(msgTag), nullptr);
}
