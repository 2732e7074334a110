// Kernel bodies, faces and edges as host objects: made on first need, deleted with their kernel
// entities through the update log, kept consistent by undo and rollback, saved and bound again on
// load.
#include "KernelTestUtil.h"
#include "om/OmTestFamily.h"

#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Assembly.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/PartFileSection.h"
#include "part/Pmi.h"
#include "support/PartFileDoctor.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace Vorn;
using namespace Vorn::Test;
using OmTest::HookRecord;
using OmTest::Item;

namespace
{
class SolidEntityTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    OmTest::ResetHooks();
    m_part = PART_create_part("solids", PART_millimetres);
    Part::Context::SetWorkPart(m_part);
  }
  void TearDown() override
  {
    OM::ResetSessionForTesting();
    OmTest::ResetHooks();
  }

  // A 10 mm block of the part.
  tag_t PartBlock(tag_t part, double x = 0.0)
  {
    const tag_t body = Block(0.01, 0.01, 0.01, Basis(x));
    EXPECT_EQ(Kernel::SetBodyPart(body, part), 0);
    return body;
  }

  static std::string File(const char* name)
  {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "solid-entities";
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::filesystem::remove(path);
    return path.string();
  }

  static std::vector<HookRecord> Deleted()
  {
    std::vector<HookRecord> out;
    for (const HookRecord& r : Item::s_records)
      if (r.hook == "deleted")
        out.push_back(r);
    return out;
  }

  tag_t m_part = NULL_TAG;
};

int SessionBodyCount()
{
  int          n   = 0;
  QB_ENTITY_t* all = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &n, &all);
  QB_MEMORY_free(all);
  return n;
}

tag_t TopFace(tag_t body)
{
  for (tag_t f : Faces(body))
  {
    double normal[3] = {};
    if (VK_get_planar_face_normal(f, normal) == 1 && normal[2] > 0.5)
      return f;
  }
  return NULL_TAG;
}
} // namespace

TEST_F(SolidEntityTest, AReferenceMakesTheEntityObjectInTheBodysPart)
{
  const tag_t body = PartBlock(m_part);
  const tag_t face = Faces(body)[1];
  const tag_t edge = Edges(body)[2];
  EXPECT_EQ(TAG_ask_pointer_of_tag(face), nullptr) << "no object before it is needed";

  Item* item = OmTest::MakeItem();
  OM_add_link(item, Item::m_linksAttId, face);
  OM::TagVla::SetTwoWayTagValue(item, Item::m_partsAttId, 0, edge);
  OM::SetReferencedObject(item, Item::m_otherAttId, body);

  struct Case
  {
    tag_t tag;
    int   subtype;
    int   classId;
  };
  for (const Case& c :
       {Case{body, 0, Solid::Body::ThisClassId}, Case{face, 2, Solid::Face::ThisClassId},
        Case{edge, 3, Solid::Edge::ThisClassId}})
  {
    SCOPED_TRACE(c.subtype);
    auto* object = dynamic_cast<Solid::SolidEntity*>(TAG_ask_pointer_of_tag(c.tag));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassId(), c.classId);
    EXPECT_EQ(object->ask_entity_type(), 70);
    EXPECT_EQ(object->ask_entity_subtype(), c.subtype);
    EXPECT_EQ(object->KernelTag(), c.tag);
    EXPECT_EQ(PART_ask_part_of_object(c.tag), m_part);
    const auto referrers = OM_ask_referencing_objects(object);
    ASSERT_EQ(referrers.size(), 1u);
    EXPECT_EQ(referrers[0].object, item);
  }
  EXPECT_EQ(OM_ask_referencing_objects(TAG_ask_pointer_of_tag(face))[0].attribute,
            Item::m_linksAttId);

  // Asked for directly: a vertex, a surface or a dead tag has no object.
  EXPECT_EQ(Solid::ObjectOf(Faces(body)[0])->Tag(), Faces(body)[0]);
  EXPECT_EQ(OM::TagToTypedPointer<Solid::Face>(Faces(body)[3])->Tag(), Faces(body)[3]);
  const std::vector<tag_t> vertices =
      Listed([body](int* n, QB_VERTEX_t** v) { return QB_BODY_ask_vertices(body, n, v); });
  EXPECT_EQ(Solid::ObjectOf(vertices[0]), nullptr);
  EXPECT_EQ(Solid::ObjectOf(0x7FFFFFF0u), nullptr);
  EXPECT_EQ(OM_ask_object_of_tag(vertices[0]), nullptr);
}

TEST_F(SolidEntityTest, ObjectsFollowTheirBodyIntoItsPart)
{
  const tag_t body = Block(0.01, 0.01, 0.01);
  const tag_t face = Faces(body)[0];
  ASSERT_NE(Solid::ObjectOf(body), nullptr);
  ASSERT_NE(Solid::ObjectOf(face), nullptr);
  EXPECT_EQ(PART_ask_part_of_object(body), NULL_TAG);
  EXPECT_EQ(PART_ask_part_of_object(face), NULL_TAG);

  ASSERT_EQ(Kernel::SetBodyPart(body, m_part), 0);
  EXPECT_EQ(PART_ask_part_of_object(body), m_part);
  EXPECT_EQ(PART_ask_part_of_object(face), m_part);

  // A face of a tool of another part that a boolean takes into the body follows the body.
  const tag_t other = PART_create_part("tools", PART_millimetres);
  const tag_t tool  = Block(0.01, 0.01, 0.01, Basis(0, 0, 0.005));
  ASSERT_EQ(Kernel::SetBodyPart(tool, other), 0);
  const tag_t top = TopFace(tool);
  ASSERT_NE(Solid::ObjectOf(top), nullptr);
  EXPECT_EQ(PART_ask_part_of_object(top), other);
  ASSERT_EQ(Boolean(body, {tool}, QB_boolean_unite), std::vector<tag_t>{body});
  ASSERT_EQ(VK_face_ask_body_sm(top), body) << "the tool's top face is the body's top face now";
  EXPECT_EQ(PART_ask_part_of_object(top), m_part);

  // Asking for the part of an entity nothing has needed yet answers its body's part too.
  const tag_t unasked = Faces(body)[2];
  EXPECT_EQ(TAG_ask_pointer_of_tag(unasked), nullptr);
  EXPECT_EQ(PART_ask_part_of_object(unasked), m_part);
}

// Killing by delete, by a boolean that consumes the face, and by rolling back past the body's
// creation: the object goes at the next update and the referrer hears it.
TEST_F(SolidEntityTest, AKernelEntityThatDiesTakesItsObjectThroughTheUpdateLog)
{
  enum class How
  {
    Delete,
    Boolean,
    Rollback
  };
  for (How how : {How::Delete, How::Boolean, How::Rollback})
  {
    SCOPED_TRACE(static_cast<int>(how));
    Item::s_records.clear();
    QB_MARK_t mark = 0;
    ASSERT_EQ(QB_MARK_create(&mark), 0);
    const tag_t body = PartBlock(m_part);
    const tag_t top  = TopFace(body);
    ASSERT_NE(top, NULL_TAG);
    Item* item = OmTest::MakeItem();
    OM_add_link(item, Item::m_linksAttId, top);
    OM_add_link(item, Item::m_linksAttId, body);

    switch (how)
    {
    case How::Delete:
      ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
      break;
    case How::Boolean:
    {
      const tag_t cap = Block(0.05, 0.05, 0.05, Basis(0, 0, 0.008));
      ASSERT_EQ(Boolean(body, {cap}, QB_boolean_subtract).size(), 1u);
      ASSERT_FALSE(Alive(top));
      break;
    }
    case How::Rollback:
      ASSERT_EQ(QB_MARK_goto(mark), 0);
      break;
    }
    ASSERT_EQ(QB_MARK_delete(mark), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(top));
    EXPECT_NE(TAG_ask_pointer_of_tag(top), nullptr) << "deletion waits for the update";
    UPDATE_do_update();

    EXPECT_EQ(TAG_ask_pointer_of_tag(top), nullptr);
    const auto deleted = Deleted();
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted[0].holder, item->Tag());
    EXPECT_EQ(deleted[0].other, top);
    EXPECT_EQ(deleted[0].attribute, "m_links");
    const bool bodyGone = how != How::Boolean;
    EXPECT_EQ(TAG_ask_pointer_of_tag(body) == nullptr, bodyGone);
    EXPECT_EQ(OM_ask_links(item, Item::m_linksAttId),
              bodyGone ? std::vector<tag_t>{} : std::vector<tag_t>{body});
  }
}

TEST_F(SolidEntityTest, ARollbackBeforeTheUpdateKeepsTheObject)
{
  const tag_t body = PartBlock(m_part);
  const tag_t face = Faces(body)[0];
  Item*       item = OmTest::MakeItem();
  OM_add_link(item, Item::m_linksAttId, face);
  QB_MARK_t mark = 0;
  ASSERT_EQ(QB_MARK_create(&mark), 0);
  ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
  ASSERT_EQ(QB_MARK_goto(mark), 0);
  ASSERT_EQ(QB_MARK_delete(mark), 0);
  UPDATE_do_update();
  EXPECT_NE(TAG_ask_pointer_of_tag(face), nullptr);
  EXPECT_EQ(OM_ask_links(item, Item::m_linksAttId), std::vector<tag_t>{face});
  EXPECT_TRUE(Deleted().empty());
}

// Undo brings the object back although its entity is dead: it is unbound until a rollback brings
// the entity back; undoing past the object's making removes it without hooks.
TEST_F(SolidEntityTest, UndoAndRollbackAroundAKernelChangeStayConsistent)
{
  const tag_t body = PartBlock(m_part);
  const tag_t face = Faces(body)[2];
  Item*       item = OmTest::MakeItem();
  UNDO_mark_t undo = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "link", &undo), 0);
  QB_MARK_t rollback = 0;
  ASSERT_EQ(QB_MARK_create(&rollback), 0);
  OM_add_link(item, Item::m_linksAttId, face);
  OM::UserObjectName::Set(Solid::ObjectOf(body), UString("stock"));
  ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
  UPDATE_do_update();
  ASSERT_EQ(TAG_ask_pointer_of_tag(face), nullptr);

  // Undo to just after the link was made: the face object is back, its entity is not.
  UNDO_mark_t second = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "none", &second), 0);
  ASSERT_EQ(UNDO_undo_to_mark(undo), 0);
  EXPECT_EQ(TAG_ask_pointer_of_tag(face), nullptr) << "made after the mark: undone";
  EXPECT_TRUE(OM_ask_links(item, Item::m_linksAttId).empty());
  EXPECT_EQ(UNDO_undo_to_mark(second), OM::kErrorBadMark);

  // Again, with the object made before the mark.
  OM_add_link(item, Item::m_linksAttId, face); // the entity is dead: no object, no reference
  EXPECT_TRUE(OM_ask_links(item, Item::m_linksAttId).size() == 1u);
  EXPECT_EQ(TAG_ask_pointer_of_tag(face), nullptr);
  ASSERT_EQ(QB_MARK_goto(rollback), 0);
  ASSERT_EQ(QB_MARK_delete(rollback), 0);
  ASSERT_TRUE(Alive(face));
  OM_remove_all_links(item, Item::m_linksAttId);
  OM_add_link(item, Item::m_linksAttId, face);
  auto* object = TAG_ask_pointer_of_tag(face);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "delete", &undo), 0);
  ASSERT_EQ(QB_MARK_create(&rollback), 0);
  ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
  UPDATE_do_update();
  ASSERT_EQ(TAG_ask_pointer_of_tag(face), nullptr);
  ASSERT_EQ(UNDO_undo_to_mark(undo), 0);
  auto* unbound = dynamic_cast<Solid::Face*>(TAG_ask_pointer_of_tag(face));
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(unbound->KernelTag(), NULL_TAG);
  EXPECT_EQ(ES_solid_ask_brevik_tag(face), NULL_TAG);
  EXPECT_EQ(VK_face_ask_body_sm(face), NULL_TAG);
  EXPECT_EQ(OM_ask_referencing_objects(unbound).size(), 1u);
  UPDATE_do_update();
  EXPECT_NE(TAG_ask_pointer_of_tag(face), nullptr) << "nothing deletes it twice";

  ASSERT_EQ(QB_MARK_goto(rollback), 0);
  ASSERT_EQ(QB_MARK_delete(rollback), 0);
  EXPECT_EQ(unbound->KernelTag(), face);
  EXPECT_EQ(VK_face_ask_body_sm(face), body);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(face), unbound);
}

// Two bodies in the part and one in a second part: a reloaded part binds each object to the
// entity in the same place under its new tag, with its name; references across parts and to an
// object whose entity is gone load as nothing.
TEST_F(SolidEntityTest, ASavedPartBindsItsEntityObjectsAgainOnLoad)
{
  const tag_t first   = PartBlock(m_part);
  const tag_t gone    = PartBlock(m_part, 0.03);
  const tag_t second  = PartBlock(m_part, 0.05);
  const tag_t other   = PART_create_part("other", PART_millimetres);
  const tag_t foreign = PartBlock(other, 0.1);
  Part::Context::SetWorkPart(m_part);
  Item* item = OmTest::MakeItem();
  OM_add_link(item, Item::m_linksAttId, Faces(second)[3]);
  OM_add_link(item, Item::m_linksAttId, Faces(foreign)[0]);
  OM_add_link(item, Item::m_linksAttId, Faces(gone)[1]);
  OM_add_link(item, Item::m_linksAttId, Faces(first)[4]);
  OM::TagVla::SetTwoWayTagValue(item, Item::m_partsAttId, 0, Edges(second)[5]);
  OM::SetReferencedObject(item, Item::m_otherAttId, second);
  OM::UserObjectName::Set(Solid::ObjectOf(second), UString("second"));

  // The link to the face of the body deleted stays with an object whose entity is gone.
  UNDO_mark_t undo = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "delete", &undo), 0);
  ASSERT_EQ(QB_ENTITY_delete(1, &gone), 0);
  UPDATE_do_update();
  ASSERT_EQ(UNDO_undo_to_mark(undo), 0);
  ASSERT_EQ(UNDO_delete_mark(undo), 0);
  ASSERT_EQ(OM_ask_link_count(item, Item::m_linksAttId), 4);

  const std::string path = File("two-bodies.prt");
  PartFile::Save(m_part, path);
  const tag_t reloaded = PartFile::Load(path);
  const auto  bodies   = Kernel::AskPartBodies(reloaded);
  ASSERT_EQ(bodies.size(), 2u);
  const tag_t body = bodies[1];
  EXPECT_NE(body, second);

  Item* back = nullptr;
  for (tag_t t : PART_cycle_objects(reloaded, Item::ThisClassId))
    back = dynamic_cast<Item*>(TAG_ask_pointer_of_tag(t));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(OM_ask_links(back, Item::m_linksAttId),
            (std::vector<tag_t>{Faces(body)[3], Faces(bodies[0])[4]}));
  ASSERT_EQ(OM_vask_array_length(back, Item::m_partsAttId), 1);
  EXPECT_EQ(OM::TagVla::GetTagValue(back, Item::m_partsAttId, 0), Edges(body)[5]);
  EXPECT_EQ(back->m_other, body);
  auto* bodyObject = dynamic_cast<Solid::Body*>(TAG_ask_pointer_of_tag(body));
  ASSERT_NE(bodyObject, nullptr);
  EXPECT_EQ(bodyObject->GetUserObjectName(), UString("second"));
  EXPECT_EQ(PART_ask_part_of_object(body), reloaded);
  const auto referrers = OM_ask_referencing_objects(TAG_ask_pointer_of_tag(Faces(body)[3]));
  ASSERT_EQ(referrers.size(), 1u);
  EXPECT_EQ(referrers[0].object, back);

  // The reloaded objects die with their entities like any.
  const tag_t face = Faces(body)[3];
  ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(face), nullptr);
  EXPECT_EQ(OM_ask_links(back, Item::m_linksAttId), std::vector<tag_t>{Faces(bodies[0])[4]});
}

// The binding alone finds the entity: another place finds another entity, a place that fits none
// drops the object and references to it load as nothing; a binding that is not a number fails the
// load and leaves the session as it was.
TEST_F(SolidEntityTest, BindingsThatFitNoEntityDropTheObject)
{
  const tag_t body = PartBlock(m_part);
  Item*       item = OmTest::MakeItem();
  OM_add_link(item, Item::m_linksAttId, Faces(body)[2]);
  OM::TagVla::SetTwoWayTagValue(item, Item::m_partsAttId, 0, Edges(body)[3]);
  OM::SetReferencedObject(item, Item::m_otherAttId, body);
  const std::string saved = File("binding.prt");
  PartFile::Save(m_part, saved);

  const std::string kRows = "UPDATE attributes SET value = %s WHERE class = (SELECT id FROM "
                            "classes WHERE name = 'Vorn::Solid::SolidEntity') AND number = %d";
  struct Case
  {
    const char* value;
    int         number; // 1 the body's place, 2 the entity's place
    bool        keepsBody;
    int         face, edge; // where the face and the edge are found; -1 dropped
  };
  for (const Case& c : {Case{"7", 1, false, -1, -1}, Case{"999", 2, false, -1, -1},
                        Case{"-1", 2, false, -1, -1}, Case{"0", 2, true, 0, 0}})
  {
    SCOPED_TRACE(std::string(c.value) + " in row " + std::to_string(c.number));
    const std::string path = File("binding-case.prt");
    std::filesystem::copy_file(saved, path);
    char sql[256];
    std::snprintf(sql, sizeof sql, kRows.c_str(), c.value, c.number);
    DoctorPartFile(path, sql);
    const tag_t part = PartFile::Load(path);
    Item*       back = nullptr;
    for (tag_t t : PART_cycle_objects(part, Item::ThisClassId))
      back = dynamic_cast<Item*>(TAG_ask_pointer_of_tag(t));
    ASSERT_NE(back, nullptr);
    const tag_t loaded = Kernel::AskPartBodies(part).at(0);
    EXPECT_EQ(back->m_other, c.keepsBody ? loaded : NULL_TAG);
    EXPECT_EQ(OM_ask_links(back, Item::m_linksAttId),
              c.face < 0 ? std::vector<tag_t>{} : std::vector<tag_t>{Faces(loaded)[c.face]});
    ASSERT_EQ(OM_vask_array_length(back, Item::m_partsAttId), 1) << "arrays keep their length";
    EXPECT_EQ(OM::TagVla::GetTagValue(back, Item::m_partsAttId, 0),
              c.edge < 0 ? NULL_TAG : Edges(loaded)[c.edge]);
  }

  const std::string path = File("binding-text.prt");
  std::filesystem::copy_file(saved, path);
  char sql[256];
  std::snprintf(sql, sizeof sql, kRows.c_str(), "'two'", 2);
  DoctorPartFile(path, sql);
  const std::size_t parts = PART_cycle_parts_in_world().size();
  const std::size_t count = OM::ObjectCount();
  EXPECT_THROW(PartFile::Load(path), Error::Exception);
  EXPECT_EQ(PART_cycle_parts_in_world().size(), parts);
  EXPECT_EQ(OM::ObjectCount(), count);
}

// Two objects bound to one face fail the load after the kernel section was read: the bodies read
// for the part go too, nothing of the load stays.
TEST_F(SolidEntityTest, AFailedLoadLeavesNoBodyBehind)
{
  const tag_t body = PartBlock(m_part);
  Item*       item = OmTest::MakeItem();
  OM_add_link(item, Item::m_linksAttId, Faces(body)[1]);
  OM_add_link(item, Item::m_linksAttId, Faces(body)[2]);
  const std::string path = File("twice.prt");
  PartFile::Save(m_part, path);
  DoctorPartFile(path, "UPDATE attributes SET value = 1 WHERE number = 2 AND class = (SELECT id "
                       "FROM classes WHERE name = 'Vorn::Solid::SolidEntity')");

  const int         before = SessionBodyCount();
  const std::size_t parts  = PART_cycle_parts_in_world().size();
  try
  {
    PartFile::Load(path);
    ADD_FAILURE() << "the load did not fail";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Part::kErrorDamaged);
    EXPECT_NE(e.message().find("taken already"), std::string::npos) << e.message();
  }
  EXPECT_EQ(SessionBodyCount(), before);
  EXPECT_EQ(PART_cycle_parts_in_world().size(), parts);
}

// A part read while another is loading (a component a section or a post-load hook needs) keeps its
// bodies when the outer load then fails; the outer load takes back the bodies it read.
TEST_F(SolidEntityTest, AFailedLoadTakesBackItsBodiesAfterANestedLoad)
{
  PartBlock(m_part);
  static std::string inner;
  inner = File("inner.prt");
  PartFile::Save(m_part, inner);
  const tag_t outerPart = PART_create_part("outer", PART_millimetres);
  PartBlock(outerPart, 0.05);
  PartBlock(outerPart, 0.1);
  const std::string outer = File("outer.prt");
  PartFile::Save(outerPart, outer);

  static int loads = 0;
  loads            = 0;
  PartFile::RegisterSection(
      "zz_nested_load", [](tag_t) { return std::vector<PartFile::SectionRow>{}; },
      [](tag_t, const std::vector<PartFile::SectionRow>&)
      {
        if (loads++ > 0)
          return;
        PartFile::Load(inner);
        ERROR_RAISE(Part::kErrorDamaged, "refused after reading %s", inner.c_str());
      });
  const int before = SessionBodyCount();
  EXPECT_THROW(PartFile::Load(outer), Error::Exception);
  PartFile::UnregisterSection("zz_nested_load");
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(SessionBodyCount(), before + 1) << "the inner part's body only";
}

// A part loaded as stubs reads its bodies and binds its entity objects when it is completed.
TEST_F(SolidEntityTest, APartialLoadBindsItsEntityObjectsWhenCompleted)
{
  const tag_t body = PartBlock(m_part);
  Item*       item = OmTest::MakeItem();
  OM_add_link(item, Item::m_linksAttId, Faces(body)[4]);
  const std::string path = File("partial.prt");
  PartFile::Save(m_part, path);

  PartFile::LoadOptions options;
  options.partial  = true;
  const tag_t part = PartFile::Load(path, options);
  EXPECT_TRUE(Kernel::AskPartBodies(part).empty());
  ASSERT_EQ(PART_ensure_parts_fully_loaded({part}), 0);
  const auto bodies = Kernel::AskPartBodies(part);
  ASSERT_EQ(bodies.size(), 1u);
  Item* back = nullptr;
  for (tag_t t : PART_cycle_objects(part, Item::ThisClassId))
    back = dynamic_cast<Item*>(TAG_ask_pointer_of_tag(t));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(OM_ask_links(back, Item::m_linksAttId), std::vector<tag_t>{Faces(bodies[0])[4]});
  EXPECT_EQ(PART_ask_part_of_object(Faces(bodies[0])[4]), part);
}

// A part opened through a reference set reads the set's members and what they need: the bodies of
// the solid entities they reference, each found again by its place among the part's bodies. The
// other objects and bodies stay in the file until the whole part is asked for, and the part then
// saves and loads whole as before.
TEST_F(SolidEntityTest, APartOpenedThroughAReferenceSetReadsWhatItsMembersNeed)
{
  std::vector<tag_t> made;
  for (const double size : {0.01, 0.02, 0.03})
  {
    made.push_back(Block(size, size, size, Basis(10 * size)));
    ASSERT_EQ(Kernel::SetBodyPart(made.back(), m_part), 0);
  }
  Item* member = OmTest::MakeItem();
  OM::UserObjectName::Set(member, UString("member"));
  OM_add_link(member, Item::m_linksAttId, Faces(made[1])[4]);
  Item* other = OmTest::MakeItem();
  OM::UserObjectName::Set(other, UString("other"));
  OM_add_link(other, Item::m_linksAttId, Faces(made[2])[2]);
  PART_create_reference_set(m_part, UString("BODIES"), {member->Tag()});
  PART_create_reference_set(m_part, UString("OTHER"), {other->Tag()});
  const std::string path = File("reference-set.prt");
  PartFile::Save(m_part, path);

  const auto itemNamed = [](tag_t part, const char* name)
  {
    for (tag_t t : PART_cycle_objects(part, Item::ThisClassId))
      if (OM::UserObjectName::Get(TAG_ask_pointer_of_tag(t)).str() == name)
        return static_cast<Item*>(TAG_ask_pointer_of_tag(t));
    return static_cast<Item*>(nullptr);
  };
  const double middle = 0.02 * 0.02 * 0.02, last = 0.03 * 0.03 * 0.03;
  const tag_t  part = PartFile::Load(path, PartFile::LoadOptions(false, "BODIES"));
  const auto   read = Kernel::AskPartBodies(part);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_NEAR(Amount(read[0]), middle, 1e-12);
  Item* memberBack = itemNamed(part, "member");
  Item* otherBack  = itemNamed(part, "other");
  ASSERT_TRUE(memberBack && otherBack);
  EXPECT_TRUE(TAG_ask_tag_loaded(memberBack->Tag()));
  EXPECT_EQ(OM_ask_links(memberBack, Item::m_linksAttId), std::vector<tag_t>{Faces(read[0])[4]});
  EXPECT_FALSE(TAG_ask_tag_loaded(otherBack->Tag()));
  EXPECT_FALSE(static_cast<PART_part*>(TAG_ask_pointer_of_tag(part))->IsAllRMDataLoaded());
  EXPECT_EQ(PART_load_reference_set(part, "BODIES"), 0) << "read already";
  const std::vector<UString> names = PART_ask_reference_set_names(part);
  ASSERT_EQ(names.size(), 3u) << "the other set is named before it is read";
  EXPECT_EQ(names[1].str(), "BODIES");
  EXPECT_EQ(names[2].str(), "OTHER");
  EXPECT_EQ(PART_load_reference_set(part, "NO SUCH SET"), 0);
  EXPECT_FALSE(TAG_ask_tag_loaded(otherBack->Tag()));

  // The other set reads its member and the last body, not the first.
  ASSERT_EQ(PART_load_reference_set(part, "OTHER"), 0);
  ASSERT_EQ(Kernel::AskPartBodies(part).size(), 2u);
  EXPECT_EQ(Kernel::AskPartBodies(part)[0], read[0]) << "the body read first stays";
  EXPECT_TRUE(TAG_ask_tag_loaded(otherBack->Tag()));
  const std::vector<tag_t> links = OM_ask_links(otherBack, Item::m_linksAttId);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_NEAR(Amount(ES_solid_ask_body(links[0])), last, 1e-12) << "bound by its place";
  EXPECT_FALSE(static_cast<PART_part*>(TAG_ask_pointer_of_tag(part))->IsAllRMDataLoaded());
  ASSERT_EQ(PART_load_reference_set(part, PART_entire_part_ref_set), 0);
  EXPECT_EQ(Kernel::AskPartBodies(part).size(), 3u);
  EXPECT_TRUE(static_cast<PART_part*>(TAG_ask_pointer_of_tag(part))->IsAllRMDataLoaded());
  EXPECT_EQ(OM_ask_links(otherBack, Item::m_linksAttId), links);
  EXPECT_EQ(OM_ask_links(memberBack, Item::m_linksAttId), std::vector<tag_t>{Faces(read[0])[4]});

  // Saved straight after opening through the set, the part is read whole first.
  const std::string again = File("reference-set-again.prt");
  PartFile::Save(PartFile::Load(path, PartFile::LoadOptions(false, "BODIES")), again);
  const tag_t whole = PartFile::Load(again);
  ASSERT_EQ(Kernel::AskPartBodies(whole).size(), 3u);
  const std::vector<tag_t> wholeLinks = OM_ask_links(itemNamed(whole, "other"), Item::m_linksAttId);
  ASSERT_EQ(wholeLinks.size(), 1u);
  EXPECT_NEAR(Amount(ES_solid_ask_body(wholeLinks[0])), last, 1e-12);
}

// The bodies a reference set does not need are not read: a damaged one does not stop the set, and
// the failed read of the rest keeps what the set read and leaves the rest to be asked again.
TEST_F(SolidEntityTest, AReferenceSetOpensPastADamagedBodyItDoesNotNeed)
{
  const tag_t needed = PartBlock(m_part);
  PartBlock(m_part, 0.05);
  Item* member = OmTest::MakeItem();
  OM_add_link(member, Item::m_linksAttId, Faces(needed)[1]);
  PART_create_reference_set(m_part, UString("FIRST"), {member->Tag()});
  const std::string path = File("reference-set-damaged.prt");
  PartFile::Save(m_part, path);
  DoctorPartFile(path, "UPDATE sections SET data = 'VORN_KERNEL_BODY 1 damaged' WHERE section = "
                       "'kernel_bodies' AND key = '00000001'");
  EXPECT_THROW(PartFile::Load(path), Error::Exception);

  const int   before = SessionBodyCount();
  const tag_t part   = PartFile::Load(path, PartFile::LoadOptions(false, "FIRST"));
  ASSERT_EQ(Kernel::AskPartBodies(part).size(), 1u);
  const tag_t body = Kernel::AskPartBodies(part)[0];
  EXPECT_EQ(PART_load_on_demand(part, 0), Part::kErrorSection);
  EXPECT_NE(PART_load_on_demand(part, 0), 0) << "asked again, it fails again";
  EXPECT_EQ(SessionBodyCount(), before + 1);
  EXPECT_EQ(Kernel::AskPartBodies(part), std::vector<tag_t>{body});
  Item* back = nullptr;
  for (tag_t t : PART_cycle_objects(part, Item::ThisClassId))
    back = static_cast<Item*>(TAG_ask_pointer_of_tag(t));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(OM_ask_links(back, Item::m_linksAttId), std::vector<tag_t>{Faces(body)[1]});

  // A save needs the whole part: it fails and the file keeps both bodies' rows.
  EXPECT_THROW(PartFile::Save(part, path), Error::Exception);
  EXPECT_EQ(QueryPartFileInt(path, "SELECT COUNT(*) FROM sections WHERE section = 'kernel_bodies'"),
            2);
}

// The faces a PMI group annotates are kept by tag, not by reference: the group still finds the
// same face of the body read back.
TEST_F(SolidEntityTest, AnAnnotatedFaceComesBackWithItsPmiGroup)
{
  const tag_t body  = PartBlock(m_part);
  const tag_t pmi   = PMI_create_pmi_object(PMI_create_smart_model(m_part, false));
  const tag_t group = PMI_create_group(m_part, {Faces(body)[3]}, {pmi});
  ASSERT_NE(group, NULL_TAG);
  const std::string path = File("annotated.prt");
  PartFile::Save(m_part, path);

  const tag_t part   = PartFile::Load(path);
  const auto  bodies = Kernel::AskPartBodies(part);
  ASSERT_EQ(bodies.size(), 1u);
  const auto groups = PMI_ask_groups_referencing_associated_object(Faces(bodies[0])[3]);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(PART_ask_part_of_object(groups[0]), part);
}
