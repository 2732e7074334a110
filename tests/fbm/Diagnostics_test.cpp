/*
 * Tests the logging and the serving side of diagnostics together: what is logged on an object is
 * listed, removed and cleared by object and code, undone to a mark, and saved with the part. The
 * fixture gives each test a fresh session with two items, and the second often carries the same
 * codes to show that changes stay with the object they were asked for. Tests that undo set the
 * mark before the change and afterwards find the object again by its tag.
 */
#include "fbm/Diagnostics.h"

#include "fbm/DiagnosticsObject.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::Mfg::Core;
using OmTest::Item;

namespace
{
// Codes of the library's cut-volume range; their texts do not matter here.
constexpr int kNoFloor = 3935052, kAlreadyMachined = 3935049, kBadTool = 3935068;

class DiagnosticsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    RegisterDiagnosticsClasses();
    OM::ResetSessionForTesting();
    feature = make();
    other   = make();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  static Item* make()
  {
    return static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
  }
  // Lists distinct codes in the order they were first logged, so two diagnostics of one code
  // appear as a single entry.
  static std::vector<int> codes(const OM::Object* object)
  {
    return Diagnostics::GetServer()->ListCodes(object);
  }

  // Both are fetched while the fixture is constructed, before SetUp registers the classes and
  // resets the session, and they are used unchanged after that.
  IDiagnosticsLogger* logger  = Diagnostics::GetLogger();
  IDiagnosticsServer* server  = Diagnostics::GetServer();
  Item*               feature = nullptr;
  Item*               other   = nullptr;
};
} // namespace

TEST_F(DiagnosticsTest, LoggedDiagnosticsAreListedByCodeAndRemovedByCode)
{
  ASSERT_NE(logger, nullptr);
  ASSERT_NE(server, nullptr);
  EXPECT_FALSE(server->HasDiagnostics(feature));
  logger->LogDiagnostic(feature, kSeverityError, kNoFloor, true);
  logger->LogDiagnostic(feature, kSeverityWarning, kAlreadyMachined, true);
  logger->LogDiagnostic(feature, kSeverityError, kBadTool, false);
  logger->LogDiagnostic(other, kSeverityInformation, kNoFloor, true);

  EXPECT_TRUE(server->HasDiagnostics(feature));
  // The order is that of logging, not of the numbers: 3935052 comes before 3935049.
  EXPECT_EQ(codes(feature), (std::vector<int>{kNoFloor, kAlreadyMachined, kBadTool}));
  // The result is the number of diagnostics removed. Removing the same code again gives 0 and is
  // no error.
  EXPECT_EQ(server->RemoveCode(feature, kAlreadyMachined), 1);
  EXPECT_EQ(codes(feature), (std::vector<int>{kNoFloor, kBadTool}));
  // The other object's diagnostic of the same code stays.
  EXPECT_EQ(codes(other), (std::vector<int>{kNoFloor}));
  EXPECT_EQ(server->RemoveCode(feature, kAlreadyMachined), 0);
}

TEST_F(DiagnosticsTest, UniqueLoggingKeepsOneDiagnosticPerCode)
{
  DiagnosticsObject* first = logger->LogDiagnostic(feature, kSeverityWarning, kNoFloor, true);
  // Asking for a unique diagnostic finds the one with this code, gives it the new severity and
  // returns it, so both pointers are equal and no second object is made.
  DiagnosticsObject* again = logger->LogDiagnostic(feature, kSeverityError, kNoFloor, true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->GetSeverity(), kSeverityError);
  logger->LogDiagnostic(feature, kSeverityWarning, kNoFloor, false); // a second one on purpose
  // Two objects now share one code: the set has two entries, the code list one, and removing the
  // code below returns 2.
  EXPECT_EQ(DiagnosticsObject::GetDiagnostics(feature, false)->size(), 2u);
  EXPECT_EQ(codes(feature), (std::vector<int>{kNoFloor}));
  EXPECT_EQ(server->RemoveCode(feature, kNoFloor), 2);
  EXPECT_FALSE(server->HasDiagnostics(feature));
}

TEST_F(DiagnosticsTest, BadSeverityOrCodeIsRefusedAndRecordsNothing)
{
  struct Case
  {
    int severity, code, error;
  };
  // Severities on both sides of the accepted range and a zero code, each with the error it must
  // raise.
  for (const Case& c : {Case{3, kNoFloor, kErrorBadSeverity}, Case{-1, kNoFloor, kErrorBadSeverity},
                        Case{kSeverityError, 0, kErrorBadCode}})
  {
    // Tells the cases apart in a failure message: severity 3 gives 3935352, severity -1 gives
    // 3934952.
    SCOPED_TRACE(c.severity * 100 + c.code);
    try
    {
      logger->LogDiagnostic(feature, c.severity, c.code, true);
      FAIL() << "accepted";
    }
    catch (const Error::Exception& error)
    {
      EXPECT_EQ(error.code(), c.error);
      // The refusal must also have a readable text, not just a number.
      EXPECT_NE(ERROR_decode(c.error), nullptr);
    }
  }
  EXPECT_FALSE(server->HasDiagnostics(feature));
  // A null object is no error, unlike a bad severity: nothing is logged and null is returned, so
  // callers that use the result must check it.
  EXPECT_EQ(logger->LogDiagnostic(nullptr, kSeverityError, kNoFloor, true), nullptr);
  EXPECT_FALSE(server->HasDiagnostics(nullptr));
  EXPECT_TRUE(codes(nullptr).empty());
}

TEST_F(DiagnosticsTest, ClearObjectRemovesAllCodesOfTheObjectAndOptionallyOfWhatItOwns)
{
  Item* sub = make();
  // Builds a chain of owners, feature over sub over subSub, so that clearing has to go down more
  // than one level.
  sub->init_object(feature->Tag());
  Item* subSub = make();
  subSub->init_object(sub->Tag());
  for (Item* o : {feature, sub, subSub, other})
  {
    logger->LogDiagnostic(o, kSeverityError, kNoFloor, true);
    logger->LogDiagnostic(o, kSeverityWarning, kBadTool, true);
  }
  // Three objects in the chain with two diagnostics each make 6; the unrelated item is not
  // counted.
  EXPECT_EQ(DiagnosticsObject::GetDiagnostics(feature, true)->size(), 6u);

  // Without the flag, what the feature owns keeps its diagnostics.
  Diagnostics::ClearObject(feature, server, false);
  EXPECT_FALSE(server->HasDiagnostics(feature));
  EXPECT_TRUE(server->HasDiagnostics(sub));

  // A null server is accepted. The feature itself has no diagnostics any more, yet those of both
  // levels below it still have to go.
  Diagnostics::ClearObject(feature, nullptr, true);
  EXPECT_FALSE(server->HasDiagnostics(sub));
  EXPECT_FALSE(server->HasDiagnostics(subSub));
  EXPECT_EQ(codes(other), (std::vector<int>{kNoFloor, kBadTool}));
}

TEST_F(DiagnosticsTest, RemovedAndClearedDiagnosticsComeBackWithUndoToAMark)
{
  logger->LogDiagnostic(feature, kSeverityError, kNoFloor, true);
  logger->LogDiagnostic(feature, kSeverityWarning, kAlreadyMachined, true);
  // The tag is what the test holds on to across the undo; the object is looked up by it again
  // afterwards.
  const tag_t featureTag = feature->Tag();

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Generate", &mark), 0);
  // Three kinds of change follow the mark: a removal, a new diagnostic and a changed severity. The
  // undo has to reverse all of them.
  server->RemoveCode(feature, kNoFloor);
  logger->LogDiagnostic(feature, kSeverityError, kBadTool, true);
  // The code is already there, so this changes the existing diagnostic from warning to information
  // and adds nothing to the list.
  logger->LogDiagnostic(feature, kSeverityInformation, kAlreadyMachined, true); // severity change
  ASSERT_EQ(codes(feature), (std::vector<int>{kAlreadyMachined, kBadTool}));

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  auto* restored = TAG_ask_pointer_of_tag(featureTag);
  // The removed code returns to its first place instead of being appended, and the code added
  // after the mark is gone.
  EXPECT_EQ(codes(restored), (std::vector<int>{kNoFloor, kAlreadyMachined}));
  const auto set = DiagnosticsObject::GetDiagnostics(restored, false);
  ASSERT_EQ(set->size(), 2u);
  EXPECT_EQ((*set)[0]->GetSeverity(), kSeverityError);
  // Warning again: the undo restores the contents of a diagnostic that was changed in place, not
  // just its existence.
  EXPECT_EQ((*set)[1]->GetSeverity(), kSeverityWarning);
  EXPECT_EQ((*set)[0]->GetObject(), restored);

  // Clearing through the update log's deletion of the object is undone the same way.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Delete", &mark), 0);
  // The same mark variable now holds the second mark. The update deletes the item along with its
  // diagnostics, so the undo must bring back the object and its links.
  UPDATE_log_object_to_delete(restored);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(featureTag), nullptr);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(codes(TAG_ask_pointer_of_tag(featureTag)),
            (std::vector<int>{kNoFloor, kAlreadyMachined}));
}

TEST_F(DiagnosticsTest, DiagnosticsSurviveSaveAndReloadIntoAFreshSession)
{
  // A session of its own for the part; the fixture's items are not used here.
  OM::ResetSessionForTesting();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "fbm-diagnostics";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pocket.prt").string();

  const tag_t part = PART_create_part("Pocket", PART_millimetres);
  Item*       a    = make();
  Item*       b    = make();
  // The names are how the items are recognised after loading, when the old pointers are of no use.
  a->SetName("POCKET_1");
  b->SetName("POCKET_2");
  logger->LogDiagnostic(a, kSeverityError, kNoFloor, true);
  logger->LogDiagnostic(a, kSeverityWarning, kAlreadyMachined, true);
  logger->LogDiagnostic(b, kSeverityInformation, kBadTool, true);
  Vorn::PartFile::Save(part, path);

  // Empties the session, so that whatever is found below can only come from the file.
  OM::ResetSessionForTesting();
  const tag_t        loaded = Vorn::PartFile::Load(path);
  std::vector<Item*> items;
  for (tag_t t : PART_cycle_objects(loaded, Item::ThisClassId))
    items.push_back(static_cast<Item*>(TAG_ask_pointer_of_tag(t)));
  ASSERT_EQ(items.size(), 2u);
  // Makes sure which item comes first before codes are compared by index.
  ASSERT_EQ(items[0]->GetName(), UString("POCKET_1"));

  EXPECT_EQ(codes(items[0]), (std::vector<int>{kNoFloor, kAlreadyMachined}));
  EXPECT_EQ(codes(items[1]), (std::vector<int>{kBadTool}));
  const auto set = DiagnosticsObject::GetDiagnostics(items[0], false);
  ASSERT_EQ(set->size(), 2u);
  EXPECT_EQ((*set)[0]->GetSeverity(), kSeverityError);
  EXPECT_EQ((*set)[1]->GetSeverity(), kSeverityWarning);
  EXPECT_EQ((*set)[0]->GetElementClass(), "Vorn::Test::Item");
  // The diagnostic belongs to the loaded part, like the item it is about.
  EXPECT_EQ(PART_ask_part_of_object((*set)[0]->Tag()), loaded);

  // Removed by code after the reload, and back with undo.
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Clear", &mark), 0);
  // Loaded diagnostics must be as removable and undoable as those logged in the session.
  EXPECT_EQ(server->RemoveCode(items[0], kNoFloor), 1);
  EXPECT_EQ(codes(items[0]), (std::vector<int>{kAlreadyMachined}));
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(codes(TAG_ask_pointer_of_tag(items[0]->Tag())),
            (std::vector<int>{kNoFloor, kAlreadyMachined}));
  std::filesystem::remove_all(dir);
}
