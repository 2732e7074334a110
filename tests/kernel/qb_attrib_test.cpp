// Attribute definitions and face attributes, and how they follow faces through history.
#include "KernelTestUtil.h"

#include "kernel/qb.h"
#include "kernel/vk.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vorn::Test;

namespace
{
// Looks the definition up by name and creates it when the lookup leaves the null tag. The order
// matters because creating an existing name gives QB_ERROR_attdef_exists, and both helpers below
// call this each time they run. A name that is not found is no error: the call still returns 0.
QB_ATTDEF_t RoleDefinition()
{
  QB_ATTDEF_t def = 0;
  EXPECT_EQ(QB_ATTDEF_find("Test/FaceRole", &def), 0);
  if (def != QB_ENTITY_null)
    return def;
  const int      owners[] = {QB_CLASS_face};
  const int      fields[] = {QB_FIELD_type_int_c};
  // Each count must match the array after it: one owner class, one field.
  QB_ATTDEF_sf_t sf{"Test/FaceRole", QB_ATTDEF_class_01, 1, owners, 1, fields};
  EXPECT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  return def;
}

// Makes a new attribute on the face and writes the role into field 0. The ASSERT macros need a
// void function, and a failure leaves only this helper, so the calling test runs on.
void SetRole(tag_t face, int role)
{
  QB_ATTRIB_t attrib = 0;
  ASSERT_EQ(QB_ATTRIB_create_empty(face, RoleDefinition(), &attrib), 0);
  ASSERT_EQ(QB_ATTRIB_set_ints(attrib, 0, 1, &role), 0);
}

// The role of the face, 0 when it has none.
int Role(tag_t face)
{
  int          n       = 0;
  QB_ATTRIB_t* attribs = nullptr;
  EXPECT_EQ(QB_ENTITY_ask_attribs(face, RoleDefinition(), &n, &attribs), 0);
  // Stays 0 when the face has no attribute, which is why the tests give out roles from 1 upwards.
  int value = 0;
  if (n > 0)
  {
    EXPECT_EQ(QB_ATTRIB_ask_nth_int(attribs[0], 0, 0, &value), 0);
  }
  // The array belongs to the caller, so it is freed here once the value has been read; the
  // attributes themselves stay on the face.
  QB_MEMORY_free(attribs);
  return value;
}
} // namespace

TEST(Attributes, DefinitionsAreFoundByNameAndCheckTheirOwnersAndFields)
{
  // Starts at a non-null value, so the check proves that the lookup writes the null tag and does
  // not merely leave the variable alone.
  QB_ATTDEF_t missing = 1;
  ASSERT_EQ(QB_ATTDEF_find("Test/NoSuchDefinition", &missing), 0);
  EXPECT_EQ(missing, QB_ENTITY_null);

  const int      owners[] = {QB_CLASS_face, QB_CLASS_edge};
  const int      fields[] = {QB_FIELD_type_int_c, QB_FIELD_type_real_c, QB_FIELD_type_string_c,
                             QB_FIELD_type_vector_c};
  // Fields are later addressed by their position in the array: 0 is int, 1 real, 2 string and 3
  // vector.
  QB_ATTDEF_sf_t sf{"Test/AllFields", QB_ATTDEF_class_01, 2, owners, 4, fields};
  QB_ATTDEF_t    def = 0;
  ASSERT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  QB_ATTDEF_t again = 0;
  EXPECT_EQ(QB_ATTDEF_create(&sf, &again), QB_ERROR_attdef_exists);
  QB_ATTDEF_t found = 0;
  ASSERT_EQ(QB_ATTDEF_find("Test/AllFields", &found), 0);
  EXPECT_EQ(found, def);
  QB_ATTDEF_sf_t unnamed{"", QB_ATTDEF_class_01, 2, owners, 4, fields};
  EXPECT_EQ(QB_ATTDEF_create(&unnamed, &again), QB_ERROR_bad_name);

  const tag_t body   = Block(0.01, 0.01, 0.01);
  QB_ATTRIB_t attrib = 0;
  // The definition lists faces and edges as owners, so a body is turned down.
  EXPECT_EQ(QB_ATTRIB_create_empty(body, def, &attrib), QB_ERROR_bad_owner);
  ASSERT_EQ(QB_ATTRIB_create_empty(Faces(body)[0], def, &attrib), 0);
  const int         ints[] = {3, 4};
  const double      real   = 2.5;
  const QB_VECTOR_t vec{{0, 0, 1}};
  ASSERT_EQ(QB_ATTRIB_set_ints(attrib, 0, 2, ints), 0);
  ASSERT_EQ(QB_ATTRIB_set_doubles(attrib, 1, 1, &real), 0);
  ASSERT_EQ(QB_ATTRIB_set_string(attrib, 2, "wall"), 0);
  ASSERT_EQ(QB_ATTRIB_set_vectors(attrib, 3, 1, &vec), 0);
  EXPECT_EQ(QB_ATTRIB_set_ints(attrib, 1, 1, ints), QB_ERROR_bad_field); // field 1 is real

  int         i = 0;
  double      d = 0;
  char*       s = nullptr;
  QB_VECTOR_t v{};
  ASSERT_EQ(QB_ATTRIB_ask_nth_int(attrib, 0, 1, &i), 0);
  EXPECT_EQ(i, 4);
  // Field 0 holds two values, so index 1 gives 4 and index 2 is one past the end.
  EXPECT_EQ(QB_ATTRIB_ask_nth_int(attrib, 0, 2, &i), QB_ERROR_bad_field);
  ASSERT_EQ(QB_ATTRIB_ask_nth_double(attrib, 1, 0, &d), 0);
  EXPECT_EQ(d, 2.5);
  ASSERT_EQ(QB_ATTRIB_ask_string(attrib, 2, &s), 0);
  EXPECT_STREQ(s, "wall");
  QB_MEMORY_free(s);
  Vorn::UString text;
  // The two escaped bytes are one non-ASCII character in UTF-8, so the round trip shows that text
  // beyond ASCII survives.
  ASSERT_EQ(VK_ATT_set_ustring_field(attrib, 2, Vorn::UString::FromUtf8("Wand \xc3\xa4")), 0);
  ASSERT_EQ(VK_ATT_get_ustring_field(attrib, 2, text), 0);
  EXPECT_STREQ(text.utf8(), "Wand \xc3\xa4");
  EXPECT_EQ(VK_ATT_get_ustring_field(attrib, 0, text), QB_ERROR_bad_field);
  EXPECT_STREQ(text.utf8(), "");
  ASSERT_EQ(QB_ATTRIB_ask_nth_vector(attrib, 3, 0, &v), 0);
  EXPECT_EQ(v.coord[2], 1.0);
  QB_ATTRIB_t first = 0;
  ASSERT_EQ(QB_ENTITY_ask_first_attrib(Faces(body)[0], def, &first), 0);
  EXPECT_EQ(first, attrib);
  int deleted = 0;
  // Deletes by definition and reports how many went; the attribute's own tag is dead afterwards.
  ASSERT_EQ(QB_ENTITY_delete_attribs(Faces(body)[0], def, &deleted), 0);
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(Alive(attrib));
}

TEST(Attributes, FollowFacesThroughBooleanCopyTransformAndSplit)
{
  const tag_t              block = Block(0.1, 0.08, 0.04);
  // Tags are taken before any modelling, so the later checks ask the original faces and not
  // whatever now sits at the same index.
  const std::vector<tag_t> faces = Faces(block);
  for (std::size_t i = 0; i < faces.size(); ++i)
    SetRole(faces[i], static_cast<int>(i) + 1);

  // A hole trims the top and bottom and leaves the sides alone: all keep tags and roles.
  ASSERT_EQ(Boolean(block, {Cylinder(0.005, 0.06, Basis(0, 0, -0.01))}, QB_boolean_subtract).size(),
            1u);
  for (std::size_t i = 0; i < faces.size(); ++i)
    EXPECT_EQ(Role(faces[i]), static_cast<int>(i) + 1);
  EXPECT_EQ(Role(Faces(block).back()), 0); // the hole face is new to the block

  // A copy carries the roles in the same kernel order, and so does a transform of the copy.
  tag_t copy = 0;
  // The roles are read only after the move, so one loop covers both the copy and the transform.
  ASSERT_EQ(QB_ENTITY_copy_2(block, nullptr, &copy, nullptr), 0);
  QB_TRANSF_t       move = 0;
  const QB_VECTOR_t by{{1, 0, 0}};
  ASSERT_EQ(QB_TRANSF_create_translation(&by, &move), 0);
  ASSERT_EQ(QB_BODY_transform_2(copy, move, 1e-8, nullptr), 0);
  const std::vector<tag_t> copied = Faces(copy);
  // Six block faces and the wall of the hole; the loop below stops at the six that have roles.
  ASSERT_EQ(copied.size(), 7u);
  for (std::size_t i = 0; i < faces.size(); ++i)
    EXPECT_EQ(Role(copied[i]), static_cast<int>(i) + 1);

  // Cutting the copy in two splits its top face (kernel order of a new block: x-, x+, y-, y+, z-,
  // z+): both pieces carry the role.
  const tag_t              slab   = Block(0.002, 0.1, 0.06, Basis(1.03, 0, -0.01));
  // The slab covers x from 1.029 to 1.031 and overshoots the moved block in y and z, so it cuts
  // right through. It misses the hole, which ends at x = 1.005.
  const std::vector<tag_t> halves = Boolean(copy, {slab}, QB_boolean_subtract);
  ASSERT_EQ(halves.size(), 2u);
  int withTopRole = 0;
  for (tag_t body : halves)
    for (tag_t f : Faces(body))
      withTopRole += Role(f) == 6 ? 1 : 0;
  // Index 5 is z+, given role 5 + 1 = 6. The old tag stays with one piece, and the count of 2
  // shows that the other piece got the role as well.
  EXPECT_EQ(Role(copied[5]), 6);
  EXPECT_EQ(withTopRole, 2);
}

TEST(Attributes, RollbackRemovesAnAttributeMadeAfterTheMark)
{
  const tag_t face = Faces(Block(0.01, 0.01, 0.01))[0];
  // Makes sure the definition exists before the mark, so that going back undoes the attribute and
  // not the definition it rests on.
  RoleDefinition();
  QB_MARK_t mark = 0;
  ASSERT_EQ(QB_MARK_create(&mark), 0);
  SetRole(face, 7);
  EXPECT_EQ(Role(face), 7);
  ASSERT_EQ(QB_MARK_goto(mark), 0);
  // The face is older than the mark, so its tag can still be asked after the rollback.
  EXPECT_EQ(Role(face), 0);
  ASSERT_EQ(QB_MARK_delete(mark), 0);
}
