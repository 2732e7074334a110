// Bodies as text and in part files: same faces in the same order with the same attributes.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
QB_ATTDEF_t LabelDefinition()
{
  QB_ATTDEF_t def = 0;
  QB_ATTDEF_find("Test/Label", &def);
  if (def != QB_ENTITY_null)
    return def;
  const int      owners[] = {QB_CLASS_face, QB_CLASS_body};
  const int      fields[] = {QB_FIELD_type_int_c, QB_FIELD_type_string_c, QB_FIELD_type_vector_c};
  QB_ATTDEF_sf_t sf{"Test/Label", QB_ATTDEF_class_01, 2, owners, 3, fields};
  EXPECT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  return def;
}

// Labels every face with its position and a text with spaces in it.
void Label(tag_t body)
{
  const std::vector<tag_t> faces = Faces(body);
  for (std::size_t i = 0; i < faces.size(); ++i)
  {
    QB_ATTRIB_t a = 0;
    ASSERT_EQ(QB_ATTRIB_create_empty(faces[i], LabelDefinition(), &a), 0);
    const int         n = static_cast<int>(i) + 1;
    const QB_VECTOR_t v{{0.1 * n, 1.0 / 3.0, -n * 1e-7}};
    ASSERT_EQ(QB_ATTRIB_set_ints(a, 0, 1, &n), 0);
    ASSERT_EQ(QB_ATTRIB_set_string(a, 1, ("face no. " + std::to_string(n)).c_str()), 0);
    ASSERT_EQ(QB_ATTRIB_set_vectors(a, 2, 1, &v), 0);
  }
}

struct Described
{
  int         surf;
  double      area;
  int         label;
  std::string text;
  QB_VECTOR_t vector;
};

std::vector<Described> Describe(tag_t body)
{
  std::vector<Described> out;
  for (tag_t f : Faces(body))
  {
    Described   d{SurfClass(f), Amount(f), 0, "", {}};
    QB_ATTRIB_t a = 0;
    EXPECT_EQ(QB_ENTITY_ask_first_attrib(f, LabelDefinition(), &a), 0);
    if (a != QB_ENTITY_null)
    {
      char* s = nullptr;
      QB_ATTRIB_ask_nth_int(a, 0, 0, &d.label);
      QB_ATTRIB_ask_string(a, 1, &s);
      d.text = s;
      QB_MEMORY_free(s);
      QB_ATTRIB_ask_nth_vector(a, 2, 0, &d.vector);
    }
    out.push_back(d);
  }
  return out;
}

void ExpectSame(const std::vector<Described>& a, const std::vector<Described>& b)
{
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].surf, b[i].surf);
    EXPECT_NEAR(a[i].area, b[i].area, 1e-12 * a[i].area);
    EXPECT_EQ(a[i].label, b[i].label);
    EXPECT_EQ(a[i].text, b[i].text);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(a[i].vector.coord[k], b[i].vector.coord[k]);
  }
}
} // namespace

TEST(KernelBodies, TextRoundTripKeepsFaceOrderAndAttributes)
{
  // After a boolean the kernel order is no longer the order a fresh read would give.
  const Fixture pocket = MakeRoundedPocket(kMillimetre.partToKernel);
  Label(pocket.body);
  const std::vector<Described> before = Describe(pocket.body);
  const std::string            text   = Kernel::SaveBody(pocket.body);
  ASSERT_FALSE(text.empty());

  tag_t copy = 0;
  ASSERT_EQ(Kernel::LoadBody(text, &copy), 0);
  EXPECT_NE(copy, pocket.body);
  ExpectSame(Describe(copy), before);
  EXPECT_EQ(Edges(copy).size(), Edges(pocket.body).size());
  EXPECT_NEAR(Amount(copy), Amount(pocket.body), 1e-12 * Amount(pocket.body));
}

TEST(KernelBodies, DamagedTextIsRefusedAndLeavesNothingBehind)
{
  const tag_t body = Block(0.01, 0.02, 0.03);
  Label(body);
  const std::string text = Kernel::SaveBody(body);
  int               n0   = 0;
  QB_ENTITY_t*      all  = nullptr;
  QB_SESSION_ask_entities(0, &n0, &all);
  QB_MEMORY_free(all);
  const std::string damaged[] = {"", "NOT A BODY", text.substr(0, text.size() / 2),
                                 text.substr(0, text.find("BREP")) +
                                     "BREP\ngarbage", // shape unreadable
                                 [&]
                                 {
                                   std::string t = text; // an order index beyond the shape
                                   t.replace(t.find("ORDER F 6 ") + 10, 1, "99");
                                   return t;
                                 }()};
  for (const std::string& t : damaged)
  {
    SCOPED_TRACE(t.substr(0, 40));
    tag_t loaded = 0;
    EXPECT_EQ(Kernel::LoadBody(t, &loaded), QB_ERROR_bad_text);
    QB_ERROR_sf_t error{};
    QB_ERROR_ask_last(&error);
    EXPECT_EQ(error.code, QB_ERROR_bad_text);
    int n = 0;
    QB_SESSION_ask_entities(0, &n, &all);
    QB_MEMORY_free(all);
    EXPECT_EQ(n, n0);
  }
}

TEST(KernelBodies, PartFileSaveAndReloadGivesTheSameBodies)
{
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / "kernel-bodies-part";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "holes.prt").string();
  std::filesystem::remove(path);

  const tag_t   part = PART_create_part("holes", PART_millimetres);
  const Fixture hole = MakeCounterbore(PART_ask_part_to_kernel_scale(part));
  Label(hole.body);
  ASSERT_EQ(Kernel::SetBodyPart(hole.body, part), 0);
  const tag_t                  loose  = Block(0.01, 0.01, 0.01); // in no part: not saved with it
  const std::vector<Described> before = Describe(hole.body);
  PartFile::Save(part, path);

  const tag_t reloaded = PartFile::Load(path);
  ASSERT_NE(reloaded, part);
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(reloaded);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0], hole.body);
  EXPECT_NE(bodies[0], loose);
  ExpectSame(Describe(bodies[0]), before);
  const double f = PART_ask_part_to_kernel_scale(reloaded);
  EXPECT_NEAR(Amount(bodies[0]) / (f * f * f), hole.volume, 1e-9 * hole.volume);
}

TEST(KernelBodies, AReloadThatCannotRestoreTheAttributesFailsAndLeavesNoBody)
{
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / "kernel-bodies-conflict";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "conflict.prt").string();
  std::filesystem::remove(path);

  // A face attribute of a definition with one integer field.
  const int      owners[] = {QB_CLASS_face};
  const int      ints[]   = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t sf{"Test/Conflict", QB_ATTDEF_class_01, 1, owners, 1, ints};
  QB_ATTDEF_t    def = 0;
  ASSERT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  const tag_t part = PART_create_part("conflict", PART_millimetres);
  const tag_t body = Block(0.01, 0.01, 0.01);
  QB_ATTRIB_t a    = 0;
  ASSERT_EQ(QB_ATTRIB_create_empty(Faces(body)[0], def, &a), 0);
  ASSERT_EQ(Kernel::SetBodyPart(body, part), 0);
  PartFile::Save(part, path);

  // The session now defines the name with a real field: the stored attribute cannot come back.
  ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
  ASSERT_EQ(QB_ENTITY_delete(1, &def), 0);
  const int reals[] = {QB_FIELD_type_real_c};
  sf.field_types    = reals;
  ASSERT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  int          before = 0;
  QB_ENTITY_t* all    = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &before, &all);
  QB_MEMORY_free(all);

  EXPECT_THROW(PartFile::Load(path), Error::Exception);
  int after = 0;
  QB_SESSION_ask_entities(QB_CLASS_body, &after, &all);
  QB_MEMORY_free(all);
  EXPECT_EQ(after, before);
}
