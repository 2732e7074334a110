/*
 * Checks that a part saved to an SQLite file comes back whole, and that a failed load or save
 * leaves the session and the disk as they were. Most tests save the same small family of linked
 * objects, empty the session, load the file and compare a text description that contains no tags.
 * Others first alter the file with SQL or raw bytes to imitate older or damaged files. The last
 * ones look at the file system: links, special files, permissions and two processes saving to one
 * path. Each test works in its own folder, but registered sections and hook records are shared by
 * the process and have to be cleared.
 */
#include "part/PartFile.h"
#include "support/PartFileDoctor.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/OmTestSession.h"
#include "part/Part.h"
#include "part/PartFileSection.h"
#include "sys/Error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vorn;
using namespace Vorn::OM;
using OmTest::HookRecord;
using OmTest::Item;
using OmTest::Leaf;
using OmTest::MakeItem;

namespace
{
// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string readBytes(const std::string& path)
{
  std::ifstream     in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content. The temporary stream is destroyed at the end of the statement, so
// the bytes are flushed and the file closed before the caller goes on.
void writeBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class PartFileTest : public OmTest::FamilySession
{
protected:
  void SetUp() override
  {
    FamilySession::SetUp();
    // The folder is named after the running test, so tests do not see each other's files.
    // Parameterised test names contain a slash, which makes this a nested path and needs
    // create_directories.
    m_dir = std::filesystem::path(::testing::TempDir()) /
            ("partfile-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of an interrupted run would show up in folderNames and break its exact
    // comparisons.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override
  {
    // The SectionRefuses case registers this section and does not remove it itself; left in place
    // it would make later loads fail. Other tests get here without having registered it.
    PartFile::UnregisterSection("test.refuse");
    FamilySession::TearDown();
    std::filesystem::remove_all(m_dir);
  }

  std::string file(const char* name) const { return (m_dir / name).string(); }

  // Directory iteration has no defined order, so the names are sorted to allow comparison with a
  // fixed list. Links, FIFOs and folders are listed too.
  std::vector<std::string> folderNames() const
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A part with the family filled in: scalars, arrays, references, links, texts, an optional value.
  std::string saveFamily(const char* name = "family.prt")
  {
    // The new part becomes the work part, which is how the tests reach it again, since this method
    // returns only the path.
    const tag_t part = PART_create_part("Bracket", PART_inches);
    Item*       a    = MakeItem();
    // Leaf derives from Item, so it is listed among the items: a, b and c have positions 0, 1 and
    // 2 in describe.
    auto*       b    = static_cast<Leaf*>(MakeItem(Leaf::ThisClassId));
    Item*       c    = MakeItem();
    a->m_count       = 42;
    a->m_length      = 12.75;
    a->m_flag        = true;
    a->m_label       = "pocket";
    // The literal is split because a hex escape takes in all hex digits that follow; joined up,
    // the digits of "10" would become part of the escape.
    a->m_title       = UString("Bohrung \xC3\xB8"
                                     "10");
    a->m_values      = {1.5, -2.25, 1e-9};
    a->m_fixed       = {7, 8, 9};
    // The item points at itself merely to have a pointer that is not null, which must be null
    // again after a load.
    a->m_cache       = a;
    a->SetName("Hole 1");
    SetReferencedObject(a, Item::m_otherAttId, b);
    // The slots deliberately run against creation order: c then b prints as "21", so a load that
    // rebuilt the list in object order would be noticed. The links below, c then a, print as "20"
    // for the same reason.
    PointerVla::SetTwoWayPointerValue(a, Item::m_partsAttId, 0, c);
    PointerVla::SetTwoWayPointerValue(a, Item::m_partsAttId, 1, b);
    OM_add_link(b, Item::m_linksAttId, c->Tag());
    OM_add_link(b, Item::m_linksAttId, a->Tag());
    b->m_extra = -3;
    // Only c carries the optional value; the other two describe it as -1.
    OM_set_opt_att(c, Item::m_oldAttId, Value{{11}});
    PartFile::Save(part, file(name));
    return file(name);
  }

  // What a test can compare across sessions: everything but tags, references by position.
  static std::string describe(tag_t part)
  {
    const std::vector<tag_t> tags = PART_cycle_objects(part, Item::ThisClassId);
    // Replaces a tag by its position in the part, since tags differ between sessions. A tag that
    // is not one of the part's items, NULL_TAG included, prints as "-".
    auto                     pos  = [&](tag_t t)
    {
      auto it = std::find(tags.begin(), tags.end(), t);
      return it == tags.end() ? std::string("-") : std::to_string(it - tags.begin());
    };
    std::ostringstream out;
    out << "units " << PART_ask_units(part) << "\n";
    for (tag_t t : tags)
    {
      auto* o = static_cast<Item*>(TAG_ask_pointer_of_tag(t));
      out << o->ClassName() << " '" << o->GetName().str() << "' " << o->m_count << " "
          << o->m_length << " " << o->m_flag << " " << o->m_label << " " << o->m_title.str()
          << " [";
      for (double v : o->m_values)
        out << v << " ";
      out << "] " << o->m_fixed[0] << o->m_fixed[1] << o->m_fixed[2] << " other " << pos(o->m_other)
          << " parts ";
      for (tag_t p : o->m_parts)
        out << pos(p);
      out << " links ";
      for (tag_t l : o->m_links.links)
        out << pos(l);
      // Back references are derived from the forward ones, so printing them with the attribute
      // name shows that a load rebuilt both sides, in the same order.
      out << " referrers ";
      for (const Referrer& r : OM_ask_referencing_objects(o))
        out << pos(r.object->Tag()) << ":" << r.attribute.Name() << " ";
      if (auto* leaf = dynamic_cast<Leaf*>(o))
        out << " extra " << leaf->m_extra;
      // The cache is printed only as set or not set because an address means nothing in another
      // session. The optional value may be read only after the presence check.
      out << " cache " << (o->m_cache != nullptr) << " old "
          << (OM_is_opt_att_present(o, Item::m_oldAttId)
                  ? std::get<int>(OM_ask_opt_att(o, Item::m_oldAttId).items[0])
                  : -1)
          << "\n";
    }
    return out.str();
  }

  // Picks the calls of one hook, in the order they happened. The list is static, so a test clears
  // it just before the load it wants to observe.
  static std::vector<HookRecord> records(const std::string& hook)
  {
    std::vector<HookRecord> out;
    for (const HookRecord& r : Item::s_records)
      if (r.hook == hook)
        out.push_back(r);
    return out;
  }

  std::filesystem::path m_dir;
};
} // namespace

TEST_F(PartFileTest, FamilyRoundTripsIntoAFreshSession)
{
  const std::string path   = saveFamily();
  // Taken before the reset, while the originals exist. Only item a has its cache set, so replacing
  // the first "cache 1" is enough.
  std::string       before = describe(CONTEXT_ask_work_part());
  // The transient pointer is never stored.
  before.replace(before.find("cache 1"), 7, "cache 0");

  ResetSessionForTesting();
  ASSERT_EQ(ObjectCount(), 0u);
  Item::s_records.clear();
  const tag_t part = PartFile::Load(path);
  EXPECT_EQ(describe(part), before);
  EXPECT_EQ(CONTEXT_ask_work_part(), part);
  EXPECT_EQ(PART_ask_filename_of_part(part), path);
  EXPECT_EQ(UserObjectName::Get(TAG_ask_pointer_of_tag(part)), UString("Bracket"));
  // One post-load call for each of the three items.
  EXPECT_EQ(records("post_load").size(), 3u);
  EXPECT_TRUE(records("convert").empty()); // stored at the current version

  // Save again and load a second copy: the same content, new tags; the file name may hold any
  // character a file system allows.
  PartFile::Save(part, file("again #2 %41?.prt"));
  // The first copy is still in the session, so the second must get other tags. The name is a trap
  // for SQLite's URI file names: unescaped, # and ? would end the path and %41 would be read as
  // the letter A.
  const tag_t copy = PartFile::Load(file("again #2 %41?.prt"));
  EXPECT_NE(copy, part);
  EXPECT_EQ(describe(copy), before);
}

// Reading a part handed over as bytes goes through a scratch file in the host's temporary
// directory, which is gone afterwards whether the bytes were a part or not.
TEST_F(PartFileTest, LoadFromBytesUsesTheTemporaryDirectoryAndLeavesNothingThere)
{
  const std::string bytes  = readBytes(saveFamily());
  std::string       before = describe(CONTEXT_ask_work_part());
  before.replace(before.find("cache 1"), 7, "cache 0"); // the transient pointer is never stored

  const std::filesystem::path scratch = m_dir / "scratch";
  std::filesystem::create_directories(scratch);
  // The value is copied because setenv may invalidate the pointer that getenv returned. The
  // pointer itself is later only tested for null, which tells an unset variable from an empty one.
  const char*       old      = std::getenv("TMPDIR");
  const std::string oldValue = old ? old : "";
  ::setenv("TMPDIR", scratch.c_str(), 1);
  ResetSessionForTesting();
  const tag_t part = PartFile::LoadFromBytes(bytes, "handed over");
  EXPECT_EQ(describe(part), before);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  // The second check for an empty folder depends on the scratch file being removed on the error
  // path as well.
  EXPECT_THROW(PartFile::LoadFromBytes("not a part", "handed over"), Error::Exception);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  // Puts the variable back for later tests. The checks above are EXPECTs, so one that fails does
  // not skip this step.
  if (old)
    ::setenv("TMPDIR", oldValue.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

TEST_F(PartFileTest, OlderSchemaVersionIsConvertedOnceAndSavedBackCurrent)
{
  // The old rows are deleted before one is inserted per object: item c already stores number 111,
  // and a second row for the same attribute would be refused as stored twice.
  const std::string path = saveFamily();
  // An older writer: version 2 of the family, where m_old (111) was still stored for every item.
  Vorn::Test::DoctorPartFile(
      path,
      "UPDATE classes SET schema_version = 2 WHERE schema = 'Vorn::Test::Family';"
      "DELETE FROM attributes WHERE number = 111;"
      "INSERT INTO attributes SELECT tag, (SELECT id FROM classes WHERE name = 'Vorn::Test::Item'),"
      " 111, 3, 100 FROM objects WHERE class IN (SELECT id FROM classes WHERE schema = "
      "'Vorn::Test::Family');");
  ResetSessionForTesting();
  Item::s_records.clear();
  const tag_t part = PartFile::Load(path);
  const auto  conv = records("convert");
  // One conversion for each item, the leaf included, as all of their classes were set back to
  // version 2.
  ASSERT_EQ(conv.size(), 3u);
  for (const HookRecord& r : conv)
    EXPECT_EQ(r.flags, 2u); // the stored version
  // Conversion runs after post-load.
  EXPECT_EQ(Item::s_records.back().hook, "convert");
  const std::vector<tag_t> items = PART_cycle_objects(part, Item::ThisClassId);
  // The conversion adds the old value to the count, 42 + 100 = 142, and then drops the optional
  // attribute, so running it twice would count the 100 twice.
  EXPECT_EQ(static_cast<Item*>(TAG_ask_pointer_of_tag(items[0]))->m_count, 142);
  for (tag_t t : items)
    EXPECT_FALSE(OM_is_opt_att_present(TAG_ask_pointer_of_tag(t), Item::m_oldAttId));
  EXPECT_TRUE(PART_is_all_conversion_done(part));

  // Without a path the save goes back to the file the part was loaded from. MIN over the classes
  // shows that none stayed at version 2.
  PartFile::Save(part);
  EXPECT_EQ(
      Vorn::Test::QueryPartFileInt(
          path, "SELECT MIN(schema_version) FROM classes WHERE schema = 'Vorn::Test::Family'"),
      3);
  EXPECT_EQ(
      Vorn::Test::QueryPartFileInt(path, "SELECT COUNT(*) FROM attributes WHERE number = 111"), 0);
  ResetSessionForTesting();
  Item::s_records.clear();
  PartFile::Load(path);
  EXPECT_TRUE(records("convert").empty());
}

TEST_F(PartFileTest, LegacyClassAndSchemaNamesLoad)
{
  const std::string path = saveFamily();
  // Item gets both an old class name and the old schema name, Leaf only the old schema name, so
  // the two kinds of old name are tried together and apart.
  Vorn::Test::DoctorPartFile(
      path,
      "UPDATE classes SET name = 'Item', schema = 'TestFamily' WHERE name = 'Vorn::Test::Item';"
      "UPDATE classes SET schema = 'TestFamily' WHERE name = 'Vorn::Test::Leaf';");
  ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  // The three include the leaf, because cycling by a class also finds objects of derived classes.
  EXPECT_EQ(PART_cycle_objects(part, Item::ThisClassId).size(), 3u);
  EXPECT_EQ(PART_cycle_objects(part, Leaf::ThisClassId).size(), 1u);
}

// One way to ruin a load, with the error it must give. The case name becomes part of the test
// name, so it has to be unique and made of letters, digits or underscores.
struct BadInput
{
  const char*                                  name;
  int                                          code;
  const char*                                  message; // part of the message after the file name
  // Runs after the family is saved and before it is loaded. It usually damages the file at the
  // path, but may change the session's set-up instead and ignore the path.
  std::function<void(const std::string& path)> spoil;
};

class PartFileBadInputTest : public PartFileTest, public ::testing::WithParamInterface<BadInput>
{
};

TEST_P(PartFileBadInputTest, FailsWithMessageAndLeavesTheSessionAsItWas)
{
  const BadInput&   c    = GetParam();
  const std::string path = saveFamily();
  c.spoil(path);
  // The session holds the original objects; a failed load must not add, change or remove any.
  const std::vector<tag_t> objects = AllObjects();
  const tag_t              work    = CONTEXT_ask_work_part();
  const std::string        content = describe(work);
  try
  {
    PartFile::Load(path);
    FAIL() << "loaded";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), c.code) << e.message();
    // rfind with start position 0 matches only at the beginning, so the message has to open with
    // the path.
    EXPECT_EQ(e.message().rfind(path + ": ", 0), 0u) << e.message();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
  }
  EXPECT_EQ(AllObjects(), objects);
  EXPECT_EQ(CONTEXT_ask_work_part(), work);
  // Equal tags alone would not show a changed attribute or reference, hence the comparison of the
  // content too.
  EXPECT_EQ(describe(work), content);
}

// The first cases concern the file itself, where the error tells something that is no part file
// from a damaged one. The later ones keep a readable database and change single rows, picking
// attributes by number, such as 101 for m_count; their messages must name the object, class or
// attribute at fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartFileBadInputTest,
    ::testing::Values(
        BadInput{"NotADatabase", Part::kErrorNotPartFile, "not a part file",
                 [](const std::string& p) { writeBytes(p, std::string(4096, 'x')); }},
        BadInput{"EmptyFile", Part::kErrorNotPartFile, "not a part file",
                 [](const std::string& p) { writeBytes(p, ""); }},
        BadInput{"OtherDatabase", Part::kErrorNotPartFile, "not a part file",
                 [](const std::string& p)
                 { Vorn::Test::DoctorPartFile(p, "DROP TABLE meta; DROP TABLE objects;"); }},
        BadInput{"Missing", Part::kErrorOpen, "cannot be opened",
                 [](const std::string& p) { std::filesystem::remove(p); }},
        BadInput{"Truncated", Part::kErrorDamaged, "damaged",
                 [](const std::string& p)
                 {
                   // Half the file still has the database header, so it counts as a damaged part
                   // and not as some other kind of file.
                   const std::string bytes = readBytes(p);
                   writeBytes(p, bytes.substr(0, bytes.size() / 2));
                 }},
        BadInput{"BadArray", Part::kErrorDamaged, "attribute m_values of object 2: truncated array",
                 [](const std::string& p)
                 {
                   Vorn::Test::DoctorPartFile(
                       p, "UPDATE attributes SET value = x'05000000' WHERE number = 106;");
                 }},
        BadInput{"WrongValueType", Part::kErrorDamaged, "m_count of object 2: not an integer",
                 [](const std::string& p) {
                   Vorn::Test::DoctorPartFile(
                       p, "UPDATE attributes SET value = 'many' WHERE number = 101;");
                 }},
        BadInput{"ValueStoredTwice", Part::kErrorDamaged,
                 "attribute m_count of object 2 is stored twice",
                 [](const std::string& p)
                 {
                   // Copies the count rows without changing them: a repeat is refused even when
                   // both values agree.
                   Vorn::Test::DoctorPartFile(
                       p, "INSERT INTO attributes SELECT * FROM attributes WHERE number = 101;");
                 }},
        BadInput{"DanglingReference", Part::kErrorDamaged, "refers to 77",
                 [](const std::string& p) {
                   // The file has only four objects, so 77 cannot be the number of one of them.
                   Vorn::Test::DoctorPartFile(
                       p, "UPDATE attributes SET value = 77 WHERE number = 108;");
                 }},
        BadInput{"UnknownClass", Part::kErrorUnknownClass,
                 "unknown class Vorn::Test::Gone (schema Vorn::Test::Family, class number 900)",
                 [](const std::string& p)
                 {
                   // Both the name and the class number are replaced by ones that belong to no
                   // registered class, and the message reports the two together.
                   Vorn::Test::DoctorPartFile(
                       p, "UPDATE classes SET name = 'Vorn::Test::Gone', class_number = 900"
                          " WHERE name = 'Vorn::Test::Leaf';");
                 }},
        BadInput{"UnknownAttribute", Part::kErrorUnknownAttribute,
                 "unknown attribute number 199 of class Vorn::Test::Item",
                 [](const std::string& p) {
                   Vorn::Test::DoctorPartFile(
                       p, "UPDATE attributes SET number = 199 WHERE number = 101;");
                 }},
        BadInput{"NewerSchema", Part::kErrorNewerSchema,
                 "class Vorn::Test::Item is stored with schema version 4, newer than version 3",
                 [](const std::string& p)
                 {
                   // Version 3 is the current one, so 4 is the smallest that must be refused.
                   Vorn::Test::DoctorPartFile(
                       p, "UPDATE classes SET schema_version = 4 WHERE name = 'Vorn::Test::Item';");
                 }},
        BadInput{"SectionRefuses", Part::kErrorSection, "section test.refuse: no body",
                 [](const std::string&)
                 {
                   // The section is registered after the save, so the file has no rows for it, yet
                   // its loader is called and can refuse. It raises the damaged error, but the
                   // caller sees the section error with the section's name put before the text.
                   PartFile::RegisterSection("test.refuse", nullptr,
                                             [](tag_t, const std::vector<PartFile::SectionRow>&)
                                             { ERROR_RAISE(Part::kErrorDamaged, "no body"); });
                 }}),
    [](const ::testing::TestParamInfo<BadInput>& row) { return std::string(row.param.name); });

TEST_F(PartFileTest, SectionsTravelInTheSameFile)
{
  std::vector<PartFile::SectionRow> loaded;
  tag_t                             loadedPart = NULL_TAG;
  // The length is given because the text contains a zero byte, at which a plain C string would end
  // after 4 characters. The count is 4 + 1 + 4 + 1 + 3 = 13.
  const std::string                 binary("BREP\0with\xFFnul", 13);
  PartFile::RegisterSection(
      "test.bodies",
      [&](tag_t) {
        return std::vector<PartFile::SectionRow>{{"1", binary}, {"2", "second"}};
      },
      [&](tag_t part, const std::vector<PartFile::SectionRow>& rows)
      {
        loadedPart = part;
        loaded     = rows;
        // Objects are there and read when the section loads; post-load has not run yet.
        EXPECT_EQ(PART_cycle_objects(part, Item::ThisClassId).size(), 3u);
        // A section's loader can therefore rely on the objects' attributes but not on anything
        // that post-load sets up.
        EXPECT_TRUE(records("post_load").empty());
      });
  // Saving comes after the registration because the save is what calls the first function for the
  // rows to store.
  const std::string path = saveFamily();
  ResetSessionForTesting();
  Item::s_records.clear();
  const tag_t part = PartFile::Load(path);
  // The registered functions refer to local variables of this test, so they must be gone before it
  // returns.
  PartFile::UnregisterSection("test.bodies");
  EXPECT_EQ(loadedPart, part);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].key, "1");
  EXPECT_EQ(loaded[0].data, binary);
  EXPECT_EQ(loaded[1].data, "second");
}

TEST_F(PartFileTest, FailedSaveLeavesThePreviousFile)
{
  const std::string path   = saveFamily();
  const std::string before = readBytes(path);
  const tag_t       part   = CONTEXT_ask_work_part();
  // The part now differs from the file, so equal bytes after the failed save show that the file
  // was not rewritten.
  static_cast<Item*>(TAG_ask_pointer_of_tag(PART_cycle_objects(part)[0]))->m_count = 1;
  // Fails from within the save, when the section is asked for its rows. The null loader is never
  // needed, as nothing is loaded while it is registered.
  PartFile::RegisterSection(
      "test.failing",
      [](tag_t) -> std::vector<PartFile::SectionRow>
      { ERROR_RAISE(Part::kErrorWrite, "disk full"); },
      nullptr);
  EXPECT_THROW(PartFile::Save(part), Error::Exception);
  PartFile::UnregisterSection("test.failing");
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"family.prt"}) << "no new file is left behind";
  // A save does not create missing folders; it fails with the write error and names the file.
  try
  {
    PartFile::Save(part, file("no/such/dir/x.prt"));
    FAIL();
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Part::kErrorWrite);
    EXPECT_NE(e.message().find("x.prt: cannot save"), std::string::npos) << e.message();
  }
}

TEST_F(PartFileTest, PartialLoadGivesStubsUntilLoadedOnDemand)
{
  const std::string path = saveFamily();
  ResetSessionForTesting();
  // The option asks for a partial load: the objects exist and can be cycled, but their attributes
  // are unread.
  const tag_t part = PartFile::Load(path, PartFile::LoadOptions{true});
  auto*       p    = static_cast<PART_part*>(TAG_ask_pointer_of_tag(part));
  EXPECT_FALSE(p->IsAllRMDataLoaded());
  EXPECT_FALSE(PART_is_fully_loaded(path.c_str()));
  const tag_t first = PART_cycle_objects(part, Item::ThisClassId).front();
  EXPECT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(first)));
  EXPECT_EQ(TAG_ask_tag_loaded(first), 0);
  // 5 is what the stub holds before its data is read; the saved count is 42. Code that reads a
  // field without loading first gets this value and no error.
  EXPECT_EQ(static_cast<Item*>(TAG_ask_pointer_of_tag(first))->m_count, 5); // not read yet

  auto* stub = static_cast<Item*>(TAG_ask_pointer_of_tag(first));
  EXPECT_FALSE(stub->is_loaded());
  // Loading one object fills the whole part, as the check on the part below shows.
  EXPECT_TRUE(stub->load()); // the part loads on demand
  EXPECT_TRUE(stub->is_loaded());
  // Asking again for an object that is already loaded succeeds with 0.
  EXPECT_EQ(PART_load_on_demand(first, 0), 0);
  EXPECT_TRUE(p->IsAllRMDataLoaded());
  EXPECT_EQ(TAG_ask_tag_loaded(first), 1);
  EXPECT_EQ(static_cast<Item*>(TAG_ask_pointer_of_tag(first))->m_count, 42);
  EXPECT_EQ(PART_ensure_parts_fully_loaded({part}), 0);
}

TEST_F(PartFileTest, InspectSummarisesWithoutLoading)
{
  const std::string path = saveFamily();
  ResetSessionForTesting();
  const PartFile::Summary s = PartFile::Inspect(path);
  EXPECT_EQ(s.units, PART_inches);
  // Two plain items, one leaf and the part object make 4.
  EXPECT_EQ(s.objectCount, 4);
  auto item = std::find_if(s.classes.begin(), s.classes.end(),
                           [](const auto& c) { return c.name == "Vorn::Test::Item"; });
  ASSERT_NE(item, s.classes.end());
  // Here objects are counted by their exact class, so the leaf is not included, unlike in
  // PART_cycle_objects, which would give 3.
  EXPECT_EQ(item->objectCount, 2);
  EXPECT_EQ(item->schemaVersion, 3);
  EXPECT_EQ(ObjectCount(), 0u);
}

// A save replaces the file it names and nothing else: a file of the user's that happens to carry
// the name an earlier version saved through ("<part>.prt.tmp") stays as it is, and a save through
// a symbolic link writes the linked file and keeps the link.
TEST_F(PartFileTest, SaveReplacesOnlyItsFileAndWritesThroughLinks)
{
  // The neighbouring file has to exist before the save that might overwrite it.
  const std::string path = file("family.prt");
  writeBytes(path + ".tmp", "the user's own notes");
  saveFamily();
  EXPECT_EQ(readBytes(path + ".tmp"), "the user's own notes");
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"family.prt", "family.prt.tmp"}));

  const tag_t part = CONTEXT_ask_work_part();
  // The target is relative and is resolved from the link's own folder, so it means the family.prt
  // beside it.
  std::filesystem::create_symlink("family.prt", file("link.prt"));
  static_cast<Item*>(TAG_ask_pointer_of_tag(PART_cycle_objects(part, Item::ThisClassId)[0]))
      ->m_count = 77;
  PartFile::Save(part, file("link.prt"));
  EXPECT_TRUE(std::filesystem::is_symlink(file("link.prt")));
  ResetSessionForTesting();
  // Loading by the real name, not the link, proves that the count of 77 reached the linked file.
  const tag_t reloaded = PartFile::Load(path);
  EXPECT_EQ(
      static_cast<Item*>(TAG_ask_pointer_of_tag(PART_cycle_objects(reloaded, Item::ThisClassId)[0]))
          ->m_count,
      77);
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"family.prt", "family.prt.tmp", "link.prt"}));
}

// A save writes regular files only, and only files of the user's own: a FIFO, a device, a folder,
// a link to a file that another user owns or can write are refused with the write error and left
// as they were (the folder holds nothing new). A part saved over a file with the setuid or setgid
// bit does not take the bit over.
TEST_F(PartFileTest, SaveRefusesFilesOtherThanTheUsersRegularFiles)
{
  const std::string good = saveFamily();
  const tag_t       part = CONTEXT_ask_work_part();
  ASSERT_EQ(::mkfifo(file("fifo.prt").c_str(), 0600), 0);
  std::filesystem::create_directory(file("folder.prt"));
  // Creating a device needs special rights, so failure is accepted here and the case is left out
  // of the list below.
  const bool device = ::mknod(file("device.prt").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  // chmod follows because the umask would cut the mode at creation. With 0666 other users can
  // write the file, and that alone is the reason to refuse it.
  writeBytes(file("shared.prt"), "another user's part");
  ::chmod(file("shared.prt").c_str(), 0666);
  std::filesystem::create_symlink("shared.prt", file("to-shared.prt"));
  // Only root may give files away, so the cases with another owner are set up just for that user.
  const bool owner = ::geteuid() == 0;
  if (owner)
  {
    writeBytes(file("theirs.prt"), "another user's part");
    ASSERT_EQ(::chown(file("theirs.prt").c_str(), 12345, 12345), 0);
    std::filesystem::create_symlink("theirs.prt", file("to-theirs.prt"));
    // Here the target is the user's own file and only the link belongs to someone else; the link's
    // owner is enough for a refusal. lchown changes the link itself, where chown would follow it
    // to family.prt.
    std::filesystem::create_symlink("family.prt", file("their-link.prt"));
    ASSERT_EQ(::lchown(file("their-link.prt").c_str(), 12345, 12345), 0);
  }
  // Taken once all the special files exist, so that any addition or removal by a refused save
  // shows.
  const std::vector<std::string> before = folderNames();
  std::vector<const char*>       refused{"fifo.prt", "folder.prt", "to-shared.prt"};
  if (device)
    refused.push_back("device.prt");
  if (owner)
    refused.insert(refused.end(), {"to-theirs.prt", "their-link.prt"});
  // ADD_FAILURE lets the loop go on, so one wrongly accepted file does not hide the results for
  // the rest.
  for (const char* name : refused)
  {
    SCOPED_TRACE(name);
    try
    {
      PartFile::Save(part, file(name));
      ADD_FAILURE() << "saved";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), Part::kErrorWrite);
      EXPECT_NE(e.message().find(name), std::string::npos) << e.message();
    }
    EXPECT_EQ(folderNames(), before);
  }
  EXPECT_EQ(readBytes(file("shared.prt")), "another user's part");
  struct stat st
  {
  };
  // lstat looks at the entry itself: a save that replaced the FIFO with a regular file would be
  // seen here.
  ASSERT_EQ(::lstat(file("fifo.prt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  ::chmod(good.c_str(), 06755);
  // The mode before this save is 06755. The ordinary permission bits 0755 are carried over and the
  // two special bits are dropped; the mask 07777 keeps both groups in the comparison.
  PartFile::Save(part, good);
  ASSERT_EQ(::stat(good.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // Reported as skipped only after the checks that could run have run; a failure among them still
  // fails the test.
  if (!device || !owner)
    GTEST_SKIP() << "devices and other users' files need the rights of the administrator";
}

// Two processes save large parts to one path at once and one is killed while it writes: the file
// is then the survivor's whole part, never a mix or a half-written file. Before each save had a
// file of its own, both wrote "<part>.prt.tmp" and the survivor could rename the other's half.
TEST_F(PartFileTest, TwoSavesOfOnePathWithOneKilledLeaveOneWholePart)
{
  // Enough objects for the write to last long enough to be caught in the middle.
  constexpr int     kObjects = 8000;
  const std::string path     = file("shared.prt");
  // The children report on ready and wait on go. Both pipes are made before the forks so that the
  // children inherit them.
  int               ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  // Each child builds its part, says it is ready, waits for the word and saves.
  auto saver = [&](PART_units_t units, int extra) -> pid_t
  {
    // The parent returns at once with the child's id; everything after that runs only in the
    // child, on its own copy of the session, so the two parts do not meet in memory.
    const pid_t pid = fork();
    if (pid != 0)
      return pid;
    const tag_t part = PART_create_part("shared", units);
    for (int i = 0; i < kObjects + extra; ++i)
      MakeItem();
    char c = 'r';
    // The child blocks in read until its byte arrives. It leaves through _exit on each path so
    // that it does not go on running the test program: 3 means pipe trouble, 2 a failed save and 0
    // success.
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
      _exit(3);
    try
    {
      PartFile::Save(part, path);
    }
    catch (...)
    {
      _exit(2);
    }
    _exit(0);
  };
  // The parts differ in units and in number of items, 8000 against 8001, so the final file shows
  // whose part it is.
  const pid_t killed   = saver(PART_inches, 0);
  const pid_t survivor = saver(PART_millimetres, 1);
  char        c        = 0;
  // One byte comes from each child, so after two reads both parts are built and only the saves
  // remain.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // Both start bytes go out in one write and each child takes one, which lets the saves begin at
  // nearly the same time.
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  // Kill the first once a save has written into its new file.
  bool writing = false;
  // Looks for a hidden file named after the part with more than 65536 bytes in it, up to 20000
  // times with a pause of a millisecond, so about 20 seconds at the least. It may belong to either
  // child.
  for (int i = 0; i < 20000 && !writing; ++i)
  {
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
      if (entry.path().filename().string().rfind(".shared.prt.", 0) == 0 &&
          entry.file_size() > 64 * 1024)
        writing = true;
    if (!writing)
      usleep(1000);
  }
  EXPECT_TRUE(writing);
  // SIGKILL cannot be caught, so the child gets no chance to tidy up or finish its file.
  kill(killed, SIGKILL);
  int status = 0;
  // Both children are waited for, but the second call overwrites the status, so only the
  // survivor's exit code is checked.
  waitpid(killed, &status, 0);
  waitpid(survivor, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]})
    close(fd);

  // Inspect reads the whole file as a load does.
  const PartFile::Summary summary = PartFile::Inspect(path);
  // Millimetres identify the survivor's part, and the exact count shows that it is complete: 8001
  // items and the part object make 8002.
  EXPECT_EQ(summary.units, PART_millimetres);
  EXPECT_EQ(summary.objectCount, kObjects + 2); // the items and the part object
}
