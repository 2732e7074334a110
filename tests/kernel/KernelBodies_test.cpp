// Bodies as text and in part files: same faces in the same order with the same attributes.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sqlite3.h>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
// Saves labelled bodies as text and in part files, reads them back and compares them with a
// description taken before. Label puts an attribute on each face, Describe reads class, area and
// attribute in face order, and ExpectSame pairs the faces by position, so a changed order fails as
// surely as a lost value. The remaining tests spoil the text, the file or the attribute definition
// and require the load to fail with nothing left in the session.
QB_ATTDEF_t LabelDefinition()
{
  QB_ATTDEF_t def = 0;
  // Label and Describe ask for the definition once per face, so it is created at the first call
  // and found by name afterwards.
  QB_ATTDEF_find("Test/Label", &def);
  if (def != QB_ENTITY_null)
    return def;
  const int      owners[] = {QB_CLASS_face, QB_CLASS_body};
  // Label and Describe address the fields by position: 0 is the integer, 1 the text, 2 the vector.
  // A change of order here has to be made there too.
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
    // Labels start at 1, so the 0 that Describe leaves on a face without an attribute can never
    // pass for a real label.
    const int         n = static_cast<int>(i) + 1;
    // ExpectSame compares these coordinates for exact equality. Values such as 1/3 have no finite
    // decimal form, so the saved text must carry enough digits to restore the same double.
    const QB_VECTOR_t v{{0.1 * n, 1.0 / 3.0, -n * 1e-7}};
    ASSERT_EQ(QB_ATTRIB_set_ints(a, 0, 1, &n), 0);
    ASSERT_EQ(QB_ATTRIB_set_string(a, 1, ("face no. " + std::to_string(n)).c_str()), 0);
    ASSERT_EQ(QB_ATTRIB_set_vectors(a, 2, 1, &v), 0);
  }
}

// What two faces are compared by. A face without the attribute keeps label 0, an empty text and a
// zero vector.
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
      // The string is copied before the kernel's buffer is freed, which is the caller's job here.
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
  // A different face count ends this helper before the loop could index past the shorter list. It
  // ends only the helper; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].surf, b[i].surf);
    // The area is recomputed from the geometry and gets a relative tolerance, while the attribute
    // values are stored data and must come back unchanged.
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
  // Loading makes a second body beside the original, so both can be measured in the same session.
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
  // Counted once the body and its labels exist, so an entity left over from a refused load shows
  // up as a difference.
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
                                   // A block has 6 faces, so the searched text ends with that
                                   // count and is ten characters long. The character after it is
                                   // the first face index, and 99 is beyond the six faces.
                                   t.replace(t.find("ORDER F 6 ") + 10, 1, "99");
                                   return t;
                                 }()};
  for (const std::string& t : damaged)
  {
    SCOPED_TRACE(t.substr(0, 40));
    tag_t loaded = 0;
    EXPECT_EQ(Kernel::LoadBody(t, &loaded), QB_ERROR_bad_text);
    // The failure must also be on record as the session's last error, not only in the return
    // value.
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
  // Clears a file left by an earlier run, so that what is loaded below comes from this save.
  std::filesystem::remove(path);

  const tag_t   part = PART_create_part("holes", PART_millimetres);
  const Fixture hole = MakeCounterbore(PART_ask_part_to_kernel_scale(part));
  Label(hole.body);
  ASSERT_EQ(Kernel::SetBodyPart(hole.body, part), 0);
  const tag_t                  loose  = Block(0.01, 0.01, 0.01); // in no part: not saved with it
  const std::vector<Described> before = Describe(hole.body);
  PartFile::Save(part, path);

  const tag_t reloaded = PartFile::Load(path);
  // The first part is still open, so the load has to give a second part with its own body instead
  // of handing back the one in memory.
  ASSERT_NE(reloaded, part);
  const std::vector<tag_t> bodies = Kernel::AskPartBodies(reloaded);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0], hole.body);
  EXPECT_NE(bodies[0], loose);
  ExpectSame(Describe(bodies[0]), before);
  const double f = PART_ask_part_to_kernel_scale(reloaded);
  // The fixture states its volume in part units, while the kernel measures in its own. Lengths
  // scale by f and volumes by its cube; a factor of 0.001, for instance, means 1e-9.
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
  // The definition is deleted after the body whose face carried an attribute of it, which frees
  // the name for the new definition.
  ASSERT_EQ(QB_ENTITY_delete(1, &def), 0);
  const int reals[] = {QB_FIELD_type_real_c};
  // Name, owner and field count stay the same; only the type of the one field changes, so the
  // stored integer no longer fits the definition found under its name.
  sf.field_types    = reals;
  ASSERT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  int          before = 0;
  QB_ENTITY_t* all    = nullptr;
  // The original body is already deleted, so this baseline does not include it, and a body half
  // restored by the failing load would raise the count.
  QB_SESSION_ask_entities(QB_CLASS_body, &before, &all);
  QB_MEMORY_free(all);

  EXPECT_THROW(PartFile::Load(path), Error::Exception);
  int after = 0;
  QB_SESSION_ask_entities(QB_CLASS_body, &after, &all);
  QB_MEMORY_free(all);
  EXPECT_EQ(after, before);
}

namespace
{
// Rewrites the stored text of the part file's first kernel body.
void DamageStoredBody(const std::string& path, const std::function<void(std::string&)>& damage)
{
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM sections WHERE section = 'kernel_bodies'", -1,
                               &read, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  // The text is copied before the statement is finalized, because SQLite's blob pointer does not
  // outlive it.
  std::string text(static_cast<const char*>(sqlite3_column_blob(read, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(read, 0)));
  sqlite3_finalize(read);
  damage(text);
  sqlite3_stmt* write = nullptr;
  // The condition names only the section, so the damaged text goes into every body row. That suits
  // the files here, which hold a single body.
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE sections SET data = ? WHERE section = 'kernel_bodies'",
                               -1, &write, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(write, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(write), SQLITE_DONE);
  sqlite3_finalize(write);
  sqlite3_close(db);
}

// Replaces the first occurrence of what after the word at (which must be in the text).
void ReplaceAfter(std::string& text, const std::string& at, const std::string& what,
                  const std::string& with)
{
  const std::size_t from = text.find(at);
  ASSERT_NE(from, std::string::npos) << at;
  // The search starts at the beginning of the anchor word, not behind it, so both arguments may be
  // the same text, as in the rows that insert a number after "ORDER F ".
  const std::size_t found = text.find(what, from);
  ASSERT_NE(found, std::string::npos) << what;
  text.replace(found, what.size(), with);
}

// The number after a section word of the shape text ("Curves 27").
void SetCount(std::string& text, const std::string& word, const std::string& count)
{
  // The newline and the space make the word match only at the start of a line and as a whole.
  const std::size_t at = text.find("\n" + word + " ");
  ASSERT_NE(at, std::string::npos) << word;
  // The 2 accounts for the newline and the space around the word: for "Curves" the count begins 8
  // characters after the match and runs to the end of the line.
  const std::size_t start = at + word.size() + 2;
  text.replace(start, text.find('\n', start) - start, count);
}

// Counts the bodies of the whole session, so one that a failed load left outside any part is
// noticed as well.
int BodyCount()
{
  int          n   = 0;
  QB_ENTITY_t* all = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &n, &all);
  QB_MEMORY_free(all);
  return n;
}
} // namespace

// A damaged body record of a part file (cut short, counts and indices beyond what the record
// holds, numbers that are not numbers) must end the load with a damaged-file error naming the
// file, quickly and without a crash, and the session keeps what it had. Before the shape text was
// checked, Open CASCADE's reader crashed on the cut record, looped over the huge counts and grew
// without bound on the not-a-number.
TEST(KernelBodies, DamagedBodyRecordsOfAPartFileAreRefusedWithoutHarm)
{
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / "kernel-bodies-damaged";
  std::filesystem::create_directories(dir);
  // This file is saved once and stays intact. Every case works on a copy, so no damage carries
  // over into the next one.
  const std::string good = (dir / "good.prt").string();
  const tag_t       part = PART_create_part("good", PART_millimetres);
  // A counterbore has seam edges (two curves on one closed surface) and circles.
  const Fixture hole = MakeCounterbore(PART_ask_part_to_kernel_scale(part));
  Label(hole.body);
  ASSERT_EQ(Kernel::SetBodyPart(hole.body, part), 0);
  PartFile::Save(part, good);

  struct Row
  {
    const char*                       what;
    std::function<void(std::string&)> damage;
  };
  // One kind of damage per row. Most of the huge counts are valid integers that the record cannot
  // possibly satisfy, up to 2147483647, the largest signed 32-bit value; the shape count of twenty
  // nines does not even fit in 64 bits.
  const Row rows[] = {
      {"cut in half", [](std::string& t) { t.resize(t.size() / 2); }},
      {"cut inside the shapes", [](std::string& t) { t.resize(t.size() - 40); }},
      {"huge 3D curve count", [](std::string& t) { SetCount(t, "Curves", "1500000000"); }},
      {"huge 2D curve count", [](std::string& t) { SetCount(t, "Curve2ds", "1500000000"); }},
      {"huge surface count", [](std::string& t) { SetCount(t, "Surfaces", "2147483647"); }},
      {"huge shape count", [](std::string& t) { SetCount(t, "TShapes", "99999999999999999999"); }},
      {"huge triangulation count",
       [](std::string& t) { SetCount(t, "Triangulations", "1000000"); }},
      {"negative location count", [](std::string& t) { SetCount(t, "Locations", "-1"); }},
      {"a coordinate not a number",
       [](std::string& t) { ReplaceAfter(t, "\nCurves ", "\n1 ", "\n1 nan "); }},
      {"a tolerance infinite", [](std::string& t) { ReplaceAfter(t, "\nVe\n", "1e-07", "inf"); }},
      {"a huge B-spline pole count",
       [](std::string& t) { ReplaceAfter(t, "\nCurves ", "\n1 ", "\n7 0 0 3 1000000000 2 "); }},
      {"trimmed curves nested without end",
       [](std::string& t)
       {
         // Each "8 0 1 " opens a trimmed curve with the range 0 to 1, whose basis curve must
         // follow. A thousand of them before the first curve's own "1 " make a reader that
         // descends into the basis curve go a thousand levels deep.
         std::string nest;
         for (int i = 0; i < 1000; ++i)
           nest += "8 0 1 ";
         ReplaceAfter(t, "\nCurves ", "\n1 ", "\n" + nest + "1 ");
       }},
      {"an edge on a curve beyond the table",
       [](std::string& t) { ReplaceAfter(t, "\nEd\n", "\n1  ", "\n1  100000 "); }},
      {"a sub-shape reference beyond the shapes",
       [](std::string& t) { ReplaceAfter(t, "\nTShapes ", "\n+", "\n+999999"); }},
      {"a location index beyond the table",
       [](std::string& t) { ReplaceAfter(t, "\nTShapes ", " 0 *", " 7 *"); }},
      {"an overlong word", [](std::string& t)
       { ReplaceAfter(t, "\nTShapes ", "\nFa\n", "\nFa" + std::string(4000, 'x') + "\n"); }},
      {"text after the shape", [](std::string& t) { t += "\nVe 1 2 3\n"; }},
      {"huge entity order count",
       [](std::string& t) { ReplaceAfter(t, "ORDER F ", "ORDER F ", "ORDER F 1000000000 "); }},
      {"huge attribute text size", [](std::string& t)
       { ReplaceAfter(t, "ATTRIB F 0 ", "ATTRIB F 0 ", "ATTRIB F 0 16000000 "); }},
  };
  // Taken once before the loop: every row is held to the same baseline, for kernel bodies as well
  // as for the objects of the part model.
  const int         bodies  = BodyCount();
  const std::size_t objects = OM::ObjectCount();
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    const std::string damaged = (dir / "damaged.prt").string();
    std::filesystem::copy_file(good, damaged, std::filesystem::copy_options::overwrite_existing);
    DamageStoredBody(damaged, row.damage);
    try
    {
      PartFile::Load(damaged);
      // Reached only if the load returns normally, which counts as a failure even if the body it
      // gave looks right.
      ADD_FAILURE() << "a damaged body loaded";
    }
    catch (const Error::Exception& e)
    {
      e.Acknowledge();
      EXPECT_EQ(e.code(), Part::kErrorSection);
      // Searching backwards from position 0 can match only at the very start, so the message has
      // to begin with the path of the damaged file.
      EXPECT_EQ(e.message().rfind(damaged + ": ", 0), 0u) << e.message();
      EXPECT_NE(e.message().find("damaged"), std::string::npos) << e.message();
    }
    EXPECT_EQ(BodyCount(), bodies);
    EXPECT_EQ(OM::ObjectCount(), objects);
  }
  // The body the session had is untouched, and the undamaged file still loads.
  EXPECT_EQ(Kernel::AskBodyPart(hole.body), part);
  EXPECT_EQ(Kernel::AskPartBodies(PartFile::Load(good)).size(), 1u);

  // A body stored twice at its place (its row copied, or a row keyed by its number alone): the
  // load used to keep both, one of them a body no object of the part refers to.
  for (const char* key : {"key", "'0'"})
  {
    SCOPED_TRACE(key);
    const std::string twice = (dir / "twice.prt").string();
    std::filesystem::copy_file(good, twice, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(twice.c_str(), &db), SQLITE_OK);
    // The word key is spliced in unquoted and so selects the column, giving an exact copy of the
    // row; '0' is a text literal and gives the copy that key instead. The table has to accept the
    // repeated row, or the insert itself fails the test.
    const std::string sql = std::string("INSERT INTO sections SELECT section, ") + key +
                            ", data FROM sections WHERE section = 'kernel_bodies'";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The baseline is taken anew, because loading the good file above added a body to the session.
    const int before = BodyCount();
    try
    {
      PartFile::Load(twice);
      ADD_FAILURE() << "a body stored twice loaded";
    }
    catch (const Error::Exception& e)
    {
      e.Acknowledge();
      EXPECT_EQ(e.code(), Part::kErrorSection);
      // The error code is the same as for damaged text, so the wording is what shows that the
      // duplicate was the reason for the refusal.
      EXPECT_NE(e.message().find("stored twice"), std::string::npos) << e.message();
    }
    EXPECT_EQ(BodyCount(), before);
  }
}
