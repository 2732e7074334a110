/*
 * Checks user attributes on two kinds of owner: faces of a kernel body and objects of the session.
 * Values are written by title, with the type taken from the argument, and read back through the
 * typed calls, the iterator and the legacy calls. Further tests cover attributes seen through
 * occurrences, update logging, undo and part files. The file tests depend on whether the face's
 * body was assigned to the part before saving: without that its attributes are dropped, with it
 * they must find the same face again.
 */
#include "part/UserAttribute.h"

#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/PartRoundTrip.h"
#include "support/KernelFixtures.h"
#include "support/PartFileDoctor.h"
#include "sys/Error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
// Offers one owner of each kind, a kernel face and a session object, so the tests can compare how
// attributes behave on both.
class UserAttributeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    ResetSessionForTesting();
    // The part comes first so that the item created below joins it and is saved with it.
    m_part = PART_create_part("plate", PART_millimetres);
    const Vorn::Test::Fixture block =
        Vorn::Test::MakeBlockWithThroughHole(Vorn::Test::kMillimetre.partToKernel);
    std::vector<tag_t> faces;
    ASSERT_EQ(VK_body_ask_faces_sm(block.body, faces), 0);
    // Keeps the last face whose type is 4002. The assertion after the loop stops the test if the
    // block has no such face, since a null owner would make the later checks meaningless.
    for (tag_t f : faces)
      if (VK_face_ask_type(f) == 4002)
        m_face = f;
    ASSERT_NE(m_face, NULL_TAG);
    m_item = ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
  }
  void TearDown() override { ResetSessionForTesting(); }

  // Lists titles in iterator order and marks those that come from a prototype. A type of 0 lets
  // every type through.
  static std::vector<std::string> titles(tag_t entity, int onlyType)
  {
    std::vector<std::string> out;
    Attr::Iterator           it(entity);
    it.SetIncludeOnlyType(onlyType);
    // The iterator ends the loop by returning an empty result.
    while (auto a = it.GetNext())
      out.push_back(a->GetTitle().str() + (a->IsCache() ? " (cache)" : ""));
    return out;
  }

  tag_t m_part = NULL_TAG, m_face = NULL_TAG, m_item = NULL_TAG;
};
} // namespace

// The hole-size path: a string hole title on a kernel face, then the real "_DIA"/"_DEPTH"
// attributes written after it; read back by type and title on both kinds of owner.
TEST_F(UserAttributeTest, WrittenAttributesReadBackByTypeAndTitle)
{
  // The same checks run on both owners, and the trace names the one that failed.
  for (const tag_t owner : {m_face, m_item})
  {
    SCOPED_TRACE(owner == m_face ? "kernel face" : "object");
    ASSERT_TRUE(Attr::SetUserAttribute(owner, "QJ_HOLE_7", "M10"));
    ASSERT_TRUE(Attr::SetUserAttribute(owner, "QJ_HOLE_7_DIA", 10.0));
    ASSERT_TRUE(Attr::SetUserAttribute(owner, "QJ_HOLE_7_DEPTH", 40.0));
    ASSERT_TRUE(Attr::SetUserAttribute(owner, "COUNT", 3));

    // A string and two reals share a title prefix, but the type filter separates them. Within one
    // type the titles come back in the order they were written.
    EXPECT_EQ(titles(owner, Attr::kTypeString), (std::vector<std::string>{"QJ_HOLE_7"}));
    EXPECT_EQ(titles(owner, Attr::kTypeReal),
              (std::vector<std::string>{"QJ_HOLE_7_DIA", "QJ_HOLE_7_DEPTH"}));
    EXPECT_EQ(Attr::GetUserAttributeCount(owner, 0), 4);

    double d = 0.0;
    EXPECT_TRUE(Attr::GetUserAttribute(owner, "QJ_HOLE_7_DIA", &d));
    EXPECT_DOUBLE_EQ(d, 10.0);
    // The start value shows that a failed read leaves the output alone: i is still -1 afterwards.
    int i = -1;
    EXPECT_FALSE(Attr::GetUserAttribute(owner, "QJ_HOLE_7_DIA", &i)) << "a real is not an integer";
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(Attr::HasUserAttribute(owner, "qj_hole_7_dia", Attr::kTypeReal))
        << "titles compare exactly";
    EXPECT_TRUE(Attr::HasUserAttribute(owner, "QJ_HOLE_7", Attr::kTypeString));

    // Replacing keeps one attribute per title, also across types.
    ASSERT_TRUE(Attr::SetUserAttribute(owner, "QJ_HOLE_7_DIA", 12.5));
    // COUNT was an integer and becomes a string. The old attribute is replaced, so the count stays
    // at 4 and the integer can no longer be found.
    ASSERT_TRUE(Attr::SetUserAttribute(owner, "COUNT", "three"));
    EXPECT_EQ(Attr::GetUserAttributeCount(owner, 0), 4);
    EXPECT_TRUE(Attr::GetUserAttribute(owner, "QJ_HOLE_7_DIA", &d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_FALSE(Attr::HasUserAttribute(owner, "COUNT", Attr::kTypeInteger));

    // Legacy read: 6 takes any type and answers the legacy type code.
    ES_attribute_value_t v;
    ASSERT_EQ(ES_read_att_by_title(owner, ES_att_any, "COUNT", &v), 1);
    EXPECT_EQ(v.type, ES_att_string);
    EXPECT_STREQ(v.string, "three");
    // The string handed out by the legacy read belongs to the caller, and it is freed before v is
    // used for the next read.
    TEXT_free(v.string);
    ASSERT_EQ(ES_read_att_by_title(owner, ES_att_real, "QJ_HOLE_7_DEPTH", &v), 1);
    EXPECT_DOUBLE_EQ(v.real, 40.0);
    // The title exists but holds a real, so asking for an integer finds nothing.
    EXPECT_EQ(ES_read_att_by_title(owner, ES_att_integer, "QJ_HOLE_7_DEPTH", &v), 0);
    // The two reals are the _DIA and _DEPTH values; with the hole title and COUNT, now both
    // strings, the total is 4.
    EXPECT_EQ(ES_find_attribute_count(owner, ES_att_real), 2);
    EXPECT_EQ(ES_find_attribute_count(owner, ES_att_any), 4);
    EXPECT_EQ(ES_find_attribute_count(owner, 3), 0) << "not a legacy type code";

    // Removal needs the type to match as well. COUNT is a string by now, so the integer request
    // removes nothing, and only the second call brings the count from 4 to 3.
    EXPECT_FALSE(Attr::RemoveUserAttribute(owner, "COUNT", Attr::kTypeInteger));
    EXPECT_TRUE(Attr::RemoveUserAttribute(owner, "COUNT", Attr::kTypeString));
    EXPECT_EQ(Attr::GetUserAttributeCount(owner, 0), 3);
  }
}

TEST_F(UserAttributeTest, BadOwnersAndTitlesAreRefused)
{
  // The cases are a null owner, a tag that names nothing, and a good owner with an empty title.
  const std::vector<std::pair<tag_t, const char*>> cases = {
      {NULL_TAG, "T"}, {12345678u, "T"}, {m_face, ""}};
  for (const auto& [owner, title] : cases)
  {
    SCOPED_TRACE(title);
    try
    {
      Attr::SetUserAttribute(owner, title, 1.0);
      ADD_FAILURE() << "no error raised";
    }
    catch (const Vorn::Error::Exception& e)
    {
      // The expected code follows from the title: if it is not empty, the owner must be at fault.
      EXPECT_EQ(e.code(), *title ? Attr::kErrorNoOwner : Attr::kErrorEmptyTitle);
    }
  }
  double d = 7.0;
  // Reading from a null owner is no error: it answers false and d keeps its 7.0, whereas writing
  // raises.
  EXPECT_FALSE(Attr::GetUserAttribute(NULL_TAG, "T", &d));
  EXPECT_EQ(d, 7.0);
  // User names report trouble through the return code, not by raising. A kernel face is refused
  // because only session objects can carry a name.
  EXPECT_EQ(Attr::UserName::Set(m_face, "HOLE"), Attr::kErrorNotAnObject);
  EXPECT_EQ(Attr::UserName::Set(m_item, "HOLE"), 0);
  EXPECT_EQ(Attr::UserName::Get(m_item).str(), "HOLE");
}

// An occurrence sees its prototype's attributes as cache attributes; its own hide them.
TEST_F(UserAttributeTest, OccurrencesShowPrototypeAttributesAsCache)
{
  const tag_t assembly = PART_create_part("assembly", PART_millimetres);
  const tag_t partOcc  = OCC_create_part_occurrence(assembly, m_part, OCC_transform_t{});
  // Finds the item's occurrence beneath the placed part. This is a different owner from the item
  // itself, so each can hold its own DEPTH.
  const tag_t occ      = OCC_find_occurrence(partOcc, m_item);
  Attr::SetUserAttribute(m_item, "DEPTH", 20.0);
  Attr::SetUserAttribute(m_item, "CAM_FEATURE_NAME", "POCKET");
  Attr::SetUserAttribute(occ, "DEPTH", 25.0);
  Attr::SetUserAttribute(occ, "UFI", "H-17");

  // The occurrence's own attributes come first, then those of the prototype that are not hidden.
  // DEPTH appears once, because the own value 25 covers the prototype's 20.
  EXPECT_EQ(titles(occ, 0), (std::vector<std::string>{"DEPTH", "UFI", "CAM_FEATURE_NAME (cache)"}));
  double d = 0.0;
  EXPECT_TRUE(Attr::GetUserAttribute(occ, "DEPTH", &d));
  EXPECT_DOUBLE_EQ(d, 25.0) << "the occurrence's own value wins";
  UString s;
  EXPECT_TRUE(Attr::GetUserAttribute(occ, "CAM_FEATURE_NAME", &s));
  EXPECT_EQ(s.str(), "POCKET");
  // Removing on the occurrence touches only its own attributes; the cached value shows again.
  EXPECT_FALSE(Attr::RemoveUserAttribute(occ, "CAM_FEATURE_NAME", Attr::kTypeString));
  // With the own value gone, the read below falls through to the prototype and gives 20 again.
  EXPECT_TRUE(Attr::RemoveUserAttribute(occ, "DEPTH", Attr::kTypeReal));
  EXPECT_TRUE(Attr::GetUserAttribute(occ, "DEPTH", &d));
  EXPECT_DOUBLE_EQ(d, 20.0);
  // Neither the writes nor the removals on the occurrence changed the prototype.
  EXPECT_EQ(titles(m_item, 0), (std::vector<std::string>{"DEPTH", "CAM_FEATURE_NAME"}));
}

TEST_F(UserAttributeTest, WritesReportTheOwnerUnlessPropagationIsLocked)
{
  Object* item = TAG_ask_pointer_of_tag(m_item);
  // Works off whatever is already logged, so that the checks below see only the effect of the
  // attribute writes.
  UPDATE_do_update();
  {
    // The lock lasts until the end of this block. The write inside still takes place but does not
    // log its owner for update.
    Attr::ScopedChangePropagationLock lock;
    Attr::SetUserAttribute(m_item, "A", 1);
    EXPECT_TRUE(Attr::ScopedChangePropagationLock::IsLocked());
  }
  EXPECT_FALSE(UPDATE_is_object_logged(item));
  // The lock is gone, so the same kind of write now logs the item.
  Attr::SetUserAttribute(m_item, "A", 2);
  EXPECT_TRUE(UPDATE_is_object_logged(item));
  UPDATE_do_update();
}

TEST_F(UserAttributeTest, UndoTakesBackWritesAndRemovals)
{
  Attr::SetUserAttribute(m_face, "QJ_HOLE_1_DIA", 5.0);
  Attr::SetUserAttribute(m_item, "UFI", "A");
  UNDO_mark_t mark = 0;
  // The mark comes after the starting values, so undo returns to these and not to an empty state.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "attributes", &mark), 0);
  // The three steps cover the three kinds of change: replacing a value, adding an attribute and
  // removing one. They also span both owners, so one undo has to restore the kernel face and the
  // object together.
  Attr::SetUserAttribute(m_face, "QJ_HOLE_1_DIA", 6.0);
  Attr::SetUserAttribute(m_face, "QJ_HOLE_1_DEPTH", 40.0);
  Attr::RemoveUserAttribute(m_item, "UFI", Attr::kTypeString);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);

  double d = 0.0;
  EXPECT_TRUE(Attr::GetUserAttribute(m_face, "QJ_HOLE_1_DIA", &d));
  EXPECT_DOUBLE_EQ(d, 5.0);
  EXPECT_FALSE(Attr::HasUserAttribute(m_face, "QJ_HOLE_1_DEPTH", Attr::kTypeReal));
  EXPECT_TRUE(Attr::HasUserAttribute(m_item, "UFI", Attr::kTypeString));
}

// Attributes of objects travel in the part file; those of kernel entities are dropped on reading
// (the entity has a new tag) instead of coming back without owner.
TEST_F(UserAttributeTest, PartFilesKeepAttributesOfObjects)
{
  Attr::SetUserAttribute(m_item, "UFI", "H-17");
  Attr::SetUserAttribute(m_item, "DEPTH", 12.5);
  // The face's body is not assigned to the part here, so nothing read back from the file can own
  // this attribute.
  Attr::SetUserAttribute(m_face, "QJ_HOLE_1_DIA", 5.0);
  const tag_t part  = Vorn::Test::ReloadInFreshSession(m_part, "user_attribute_test.prt");
  const auto  items = PART_cycle_objects(part, OmTest::Item::ThisClassId);
  ASSERT_EQ(items.size(), 1u);
  // The order of writing survives the file as well as the values.
  EXPECT_EQ(titles(items[0], 0), (std::vector<std::string>{"UFI", "DEPTH"}));
  double d = 0.0;
  EXPECT_TRUE(Attr::GetUserAttribute(items[0], "DEPTH", &d));
  EXPECT_DOUBLE_EQ(d, 12.5);
  UPDATE_do_update();
  // Counts the attribute objects themselves, since one without an owner would not show up in any
  // owner's list. Two are expected, both on the item; a third would be the face's.
  int attributes = 0;
  for (tag_t t : PART_cycle_objects(part))
    attributes += std::string(OM_ask_class_name(TAG_ask_pointer_of_tag(t)->ClassId())) ==
                          "Vorn::Attr::UserAttribute"
                      ? 1
                      : 0;
  EXPECT_EQ(attributes, 2);
}

// The hole-size attributes of a face come back on the same face of the body read from the file,
// found through the kernel's naming of its entities.
TEST_F(UserAttributeTest, FaceAttributesComeBackThroughTheEntityNaming)
{
  const tag_t body = VK_face_ask_body_sm(m_face);
  // Assigns the body to the part, so that it is saved with it and can be found among the part's
  // bodies after loading.
  ASSERT_EQ(Kernel::SetBodyPart(body, m_part), 0);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  // Remembers the face by its position in the body, because its tag will not survive the reload.
  // This relies on the body listing its faces in the same order afterwards.
  const auto place = std::find(faces.begin(), faces.end(), m_face) - faces.begin();

  Attr::SetUserAttribute(m_face, "QJ_HOLE_3", "H");
  Attr::SetUserAttribute(m_face, "QJ_HOLE_3_DIA", 10.0);
  const tag_t part   = Vorn::Test::ReloadInFreshSession(m_part, "user_attribute_faces.prt");
  const auto  bodies = Kernel::AskPartBodies(part);
  ASSERT_EQ(bodies.size(), 1u);
  std::vector<tag_t> loaded;
  VK_body_ask_faces_sm(bodies[0], loaded);
  // The at() call throws if the loaded body has fewer faces, instead of reading past the end.
  const tag_t face = loaded.at(static_cast<std::size_t>(place));
  ASSERT_NE(face, m_face) << "the body read back has new tags";
  double d = 0.0;
  EXPECT_TRUE(Attr::GetUserAttribute(face, "QJ_HOLE_3_DIA", &d));
  EXPECT_DOUBLE_EQ(d, 10.0);
  EXPECT_EQ(titles(face, 0), (std::vector<std::string>{"QJ_HOLE_3", "QJ_HOLE_3_DIA"}));
  // Adds up the attributes on all other faces. The sum must be 0, so a binding that spread or
  // slipped to a neighbour would show.
  int elsewhere = 0;
  for (tag_t other : loaded)
    elsewhere += other != face ? Attr::GetUserAttributeCount(other, 0) : 0;
  EXPECT_EQ(elsewhere, 0);
}

// The attributes of a face that does not come back with its part are dropped, none lands on
// another face; a damaged face binding fails the load with a clear error and leaves nothing.
TEST_F(UserAttributeTest, AttributesOfAFaceThatDoesNotComeBackAreDropped)
{
  // Without this the body would not travel with the part, and the test would not reach the face
  // binding at all.
  ASSERT_EQ(Kernel::SetBodyPart(VK_face_ask_body_sm(m_face), m_part), 0);
  Attr::SetUserAttribute(m_face, "QJ_HOLE_3_DIA", 10.0);
  const std::string path    = std::string(MF_BINARY_DIR) + "/user_attribute_damaged.prt";
  const std::string damaged = path + ".damaged";
  PartFile::Save(m_part, path);
  // A file left from an earlier run must go first, because copy_file fails if the target exists.
  std::remove(damaged.c_str());
  std::filesystem::copy_file(path, damaged);
  // A pattern for snprintf with one %s, the value to store as the binding. The test fills it
  // twice, once with a number that matches no face and once with text.
  const std::string binding = "UPDATE attributes SET value = %s WHERE number = 2 AND class = "
                              "(SELECT id FROM classes WHERE name = 'Vorn::Solid::SolidEntity')";
  char              sql[256];
  std::snprintf(sql, sizeof sql, binding.c_str(), "9999");
  Vorn::Test::DoctorPartFile(path, sql);
  // The part from before must be gone, so that the checks below see only what the file brings
  // back.
  ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  // The checks come after an update, so they describe the settled session, whether an attribute is
  // dropped while loading or in this run.
  UPDATE_do_update();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(Kernel::AskPartBodies(part).at(0), faces);
  for (tag_t face : faces)
    EXPECT_EQ(Attr::GetUserAttributeCount(face, 0), 0);
  // Looking at the faces is not enough: an attribute object could remain in the part without an
  // owner, so the part's objects are searched too.
  for (tag_t t : PART_cycle_objects(part))
    EXPECT_STRNE(OM_ask_class_name(TAG_ask_pointer_of_tag(t)->ClassId()),
                 "Vorn::Attr::UserAttribute");

  // The inner quotes make this an SQL text value where the first case stored a number. It is
  // written to the untouched copy, so the two kinds of damage do not mix.
  std::snprintf(sql, sizeof sql, binding.c_str(), "'x'");
  Vorn::Test::DoctorPartFile(damaged, sql);
  ResetSessionForTesting();
  EXPECT_THROW(PartFile::Load(damaged), Error::Exception);
  // The failed load must not leave a half-read part in the session, which was emptied just before.
  EXPECT_TRUE(PART_cycle_parts_in_world().empty());
  std::remove(path.c_str());
  std::remove(damaged.c_str());
}
