/*
 * Tests diagnostics as objects of the object model: their registered class, the data they carry
 * and how long they live relative to the object they are logged on. The fixture registers the
 * classes, resets the session and makes one item; the tests log on it through the shared logger
 * and read the result back as a set or as codes. Deleting an object does not take its diagnostics
 * along at once, so the deletion and load tests run an update before they count what is left.
 */
#include "fbm/DiagnosticsObject.h"

#include "fbm/Diagnostics.h"
#include "om/ClassRegistrant.h"
#include "om/OmTestFamily.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vorn;
using namespace Vorn::Mfg::Core;
using OmTest::Item;

namespace
{
class DiagnosticsObjectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    RegisterDiagnosticsClasses();
    OM::ResetSessionForTesting();
    feature = static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  Item* feature = nullptr;
};

// Knows one code and returns null for others. That lets the same test see both a decoded text and
// the fallback text for 3990002.
const char* decodeTestRange(int code, void*)
{
  return code == 3990001 ? "Floor of the pocket not found." : nullptr;
}
} // namespace

TEST_F(DiagnosticsObjectTest, ClassIsRegisteredAsPartFilesExpectIt)
{
  const OM::ClassInfo* info = OM::FindClassByName("Vorn::Mfg::Core::DiagnosticsObject");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->classId, DiagnosticsObject::ThisClassId);
  EXPECT_EQ(info->schema, "Vorn::Mfg::Core");
  EXPECT_EQ(info->schemaVersion, 1);
  EXPECT_EQ(info->classNumber, 1u);
  EXPECT_FALSE(info->IsTransient());
  EXPECT_TRUE(OM::IsSubClass(DiagnosticsObject::ThisClassId,
                             OM::FindClassByName("Vorn::OM::TaggedObject")->classId));
}

TEST_F(DiagnosticsObjectTest, DiagnosticCarriesCodeSeverityElementClassAndDecodedText)
{
  // The decoder is registered for the whole process, so the test takes it out again at its end.
  ERROR_register_decoder_fn(3990001, 10, &decodeTestRange, nullptr);
  IDiagnosticsLogger* logger = Diagnostics::GetLogger();
  logger->LogDiagnostic(feature, kSeverityError, 3990001, true);
  logger->LogDiagnostic(feature, kSeverityWarning, 3990002, true);

  const auto set = DiagnosticsObject::GetDiagnostics(feature, false);
  ASSERT_NE(set, nullptr);
  // The set keeps the order of logging: index 0 is the error 3990001, index 1 the warning 3990002.
  ASSERT_EQ(set->size(), 2u);
  const DiagnosticsObject* first = (*set)[0];
  EXPECT_EQ(first->GetObject(), feature);
  EXPECT_EQ(first->GetCode(), 3990001);
  EXPECT_EQ(first->GetSeverity(), kSeverityError);
  EXPECT_EQ(first->GetElementClass(), "Vorn::Test::Item");
  EXPECT_EQ(first->GetErrorText(), UString("Floor of the pocket not found."));
  // A code without text still says which code it is.
  EXPECT_EQ((*set)[1]->GetErrorText(), UString("Diagnostic 3990002"));
  ERROR_unregister_decoder_fn(3990001);
}

TEST_F(DiagnosticsObjectTest, NullObjectHasNoSetAndAnObjectWithoutDiagnosticsAnEmptyOne)
{
  // Null and empty differ: no object gives a null set, while an object without diagnostics gives a
  // set of size 0. Callers must check for null before using the size.
  EXPECT_EQ(DiagnosticsObject::GetDiagnostics(nullptr, true), nullptr);
  const auto set = DiagnosticsObject::GetDiagnostics(feature, true);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->empty());
}

TEST_F(DiagnosticsObjectTest, DiagnosticsGoWithTheirObjectAndCanBeDeletedOneByOne)
{
  IDiagnosticsLogger* logger = Diagnostics::GetLogger();
  Item* other = static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
  logger->LogDiagnostic(feature, kSeverityError, 3935052, true);
  logger->LogDiagnostic(feature, kSeverityError, 3935068, true);
  // Has the same code as one on the feature, to show that deletion goes by object and not by code.
  // The tag is kept instead of the pointer, so that it can be looked up after the update.
  const tag_t kept = logger->LogDiagnostic(other, kSeverityError, 3935052, true)->Tag();

  // Host object deletion of one element, as callers do with the elements of a set.
  OM_delete_object((*DiagnosticsObject::GetDiagnostics(feature, false))[0]);
  // Deleting the first element removes 3935052 and leaves its neighbour.
  EXPECT_EQ(Diagnostics::GetServer()->ListCodes(feature), (std::vector<int>{3935068}));

  // Counted after the single deletion, so the feature has one diagnostic left and the update must
  // remove exactly two objects.
  const std::size_t before = OM::ObjectCount();
  // This only notes the deletion; the objects go when the update runs.
  UPDATE_log_object_to_delete(feature);
  UPDATE_do_update();
  EXPECT_EQ(OM::ObjectCount(), before - 2); // the feature and its last diagnostic
  EXPECT_NE(TAG_ask_pointer_of_tag(kept), nullptr);
}

TEST_F(DiagnosticsObjectTest, DiagnosticSavedWithoutItsObjectIsDroppedOnLoad)
{
  // From here the test works in its own session and does not use the fixture's item again.
  OM::ResetSessionForTesting();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "fbm-orphan";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "orphan.prt").string();
  const tag_t       part = PART_create_part("Orphan", PART_millimetres);
  auto* item = static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
  auto* kept = static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
  // No part is named when logging, yet the diagnostic lies in the part created above and so is
  // written to its file.
  EXPECT_EQ(
      PART_ask_part_of_object(
          Diagnostics::GetLogger()->LogDiagnostic(item, kSeverityError, 3935052, true)->Tag()),
      part);
  // The control: its item stays alive, so this diagnostic has to survive the load.
  Diagnostics::GetLogger()->LogDiagnostic(kept, kSeverityWarning, 3935068, true);
  // Deleted at once: its diagnostic waits for the next update, and a save comes first.
  OM_delete_object(item);
  // Saving between the deletion and the next update puts a diagnostic into the file whose item is
  // no longer there.
  PartFile::Save(part, path);

  OM::ResetSessionForTesting();
  const tag_t loaded = PartFile::Load(path);
  // The count follows both the load and an update, so the test holds whichever of the two drops
  // the orphan.
  UPDATE_do_update();
  const std::vector<tag_t> diagnostics = PART_cycle_objects(loaded, DiagnosticsObject::ThisClassId);
  // Two diagnostics were logged and one is left; its code 3935068 shows that it is the right one.
  ASSERT_EQ(diagnostics.size(), 1u);
  auto* survivor = static_cast<DiagnosticsObject*>(TAG_ask_pointer_of_tag(diagnostics[0]));
  EXPECT_EQ(survivor->GetCode(), 3935068);
  ASSERT_NE(survivor->GetObject(), nullptr);
  std::filesystem::remove_all(dir);
}
