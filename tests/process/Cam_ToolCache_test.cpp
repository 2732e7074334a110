// The library tool cache over the bundled tool library: what a generation's library-tool step
// takes from the cache and what it asks the library for, record sets the host deleted, the
// session switch, the keys, the filter as a query operand and the statistics in the listing.
#include "process/Cam_ToolCache.h"

#include "process/Cam_GeneratedObjectRegister.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/Param.h"
#include "cam/RecordSet.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/ListingWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::Cam::Fbm;

namespace
{
// Drives the library tool cache through the calls a generation makes: Init sets the context,
// GetToolRecordSet or GetToolQueryValue fetch, and Clear ends the run. Whether an answer came from
// the cache or the library is mostly judged by the count of executed queries, so the tests reset
// that counter just before the step they measure. Record sets are compared by tag: an equal tag
// means the same kept set, a different one a newly made set. The cache outlives a single
// generation, so the fixture empties it before and after each test.
const std::string kCamData = std::string(MF_TEST_DATA_DIR) + "/../../data/cam";

class ToolCacheTest : public ::testing::Test
{
protected:
  // The order matters: the session is restarted over a reset object store before the part and the
  // libraries are loaded, and the cache is emptied once all of them exist.
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    System::Debug::ResetForTests();
    System::ListingWindow::Clear();
    CAM_session_end();
    m_part    = PART_create_part("tool_cache", PART_millimetres);
    m_session = CAM_session_start();
    m_session->LoadLibraries(kCamData);
    m_cache = GetToolCache();
    // Both calls are needed. Clear ends a generation but keeps the record sets for the next one,
    // while ReleaseRecordSets deletes them.
    m_cache->ReleaseRecordSets();
    m_cache->Clear();
    // Comes last, so that nothing done during the setup counts towards a test's queries.
    QRY_reset_execution_count();
  }
  void TearDown() override
  {
    // The sets are released while the session and the object store still exist; the reset below
    // would otherwise leave the cache holding tags of a store that is gone.
    m_cache->ReleaseRecordSets();
    m_cache->Clear();
    System::Debug::ResetForTests();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  DBC* library() const { return m_session->AskToolLibrary(); }
  // The classes that hold tools, depth first.
  std::vector<const DBC::Class*> toolClasses() const
  {
    // Works as a stack with its top at the front. With roots A and B, where A has the subclasses
    // A1 and A2, it goes from [A, B] to [A1, A2, B], and the leaves come out as A1, A2, B.
    std::vector<const DBC::Class*> leaves, open = library()->AskRootClasses();
    while (!open.empty())
    {
      // The pointer is copied out before the erase, which would invalidate a reference into the
      // vector.
      const DBC::Class* cls = open.front();
      open.erase(open.begin());
      const std::vector<const DBC::Class*> subs = library()->AskSubClasses(cls);
      if (subs.empty())
        leaves.push_back(cls);
      open.insert(open.begin(), subs.begin(), subs.end());
    }
    return leaves;
  }
  // The library-tool step of one generation as process generation runs it.
  std::vector<tag_t> generation(const std::vector<const DBC::Class*>& classes,
                                const void*                           output = nullptr)
  {
    // The clear flag counts only while debugging is enabled and its value is exactly 1. The
    // release precedes Init, so the run starts with no kept sets and has to query for every class.
    if (RDEBUG__enabled && RDEBUG_ask_flag(ToolCache::kClearFlag, 0) == 1)
      m_cache->ReleaseRecordSets();
    // Unit 0 gives the "mm" context. With the default null output the run writes no statistics,
    // even when the dump flag is set.
    m_cache->Init(0, UString(), UString("STEEL C45"), output);
    std::vector<tag_t> sets;
    for (const DBC::Class* cls : classes)
      sets.push_back(m_cache->GetToolRecordSet("", library(), cls));
    // Ends the run without dropping the record sets, so the tags returned below stay usable and a
    // following generation can be answered with them.
    m_cache->Clear();
    return sets;
  }
  std::vector<std::string> toolCacheLines() const
  {
    std::vector<std::string> lines;
    // Other code may write to the listing too, so the lines are picked by prefix; rfind from
    // position 0 can match only at the start of a line.
    for (const std::string& line : System::ListingWindow::Lines())
      if (line.rfind("ToolCache>", 0) == 0)
        lines.push_back(line);
    return lines;
  }

  tag_t        m_part    = NULL_TAG;
  CAM_session* m_session = nullptr;
  IToolCache*  m_cache   = nullptr;
};

TEST(ToolCache, ContextKeys)
{
  // Unit 0 gives "mm", 1 gives "in" and other values, such as 2 and -1, give "un". An empty
  // machine or material is left out together with its underscore, so {0, "", "STEEL C45"} becomes
  // "mm_STEEL C45" and not "mm__STEEL C45".
  struct Row
  {
    int         units;
    const char *machine, *material, *key;
  } rows[] = {
      {0, "", "STEEL C45", "mm_STEEL C45"},
      {2, "", "", "un"},
      {-1, "", "", "un"},
      {1, "Mill 3-Axis", "", "in_Mill 3-Axis"},
      {0, "Mill 3-Axis", "AL6061", "mm_Mill 3-Axis_AL6061"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(ToolCache::MakeContextKey(row.units, UString(row.machine), UString(row.material)),
              row.key);
  }
}

TEST_F(ToolCacheTest, SecondGenerationTakesEveryClassFromTheCache)
{
  const std::vector<const DBC::Class*> classes = toolClasses();
  ASSERT_GT(classes.size(), 3u);
  const std::vector<tag_t> first = generation(classes);
  // One query for each class: the first run finds nothing kept.
  EXPECT_EQ(QRY_ask_execution_count(), static_cast<int>(classes.size()));
  for (std::size_t i = 0; i < classes.size(); ++i)
  {
    SCOPED_TRACE(library()->AskClassName(classes[i]).str());
    ASSERT_NE(first[i], NULL_TAG);
    // Every record set holds the class's tools as the library itself selects them.
    std::unique_ptr<QRY> all =
        QRY_transFactory::transient_query(library()->AskClassQueryText(classes[i]));
    EXPECT_EQ(RSET_ask_num_records(first[i]),
              library()->Execute(*all, classes[i])->AskNumRecords());
  }
  // The comparison above ran queries of its own, so the count starts anew before the second run.
  QRY_reset_execution_count();
  // Compares tags, so the second run must return the very same sets in the same order, not merely
  // sets with equal contents.
  EXPECT_EQ(generation(classes), first);
  EXPECT_EQ(QRY_ask_execution_count(), 0);
}

TEST_F(ToolCacheTest, ReleasingOrTheClearFlagMakesItQueryAgain)
{
  const std::vector<const DBC::Class*> classes = toolClasses();
  const std::vector<tag_t>             first   = generation(classes);

  m_cache->ReleaseRecordSets();
  for (const tag_t set : first)
    EXPECT_EQ(TAG_ask_pointer_of_tag(set), nullptr) << "released sets are deleted";
  QRY_reset_execution_count();
  const std::vector<tag_t> second = generation(classes);
  EXPECT_EQ(QRY_ask_execution_count(), static_cast<int>(classes.size()));

  RDEBUG__enabled = true;
  // From here generation() itself releases the sets before Init, so the third run queries again
  // without an explicit release in the test.
  System::Debug::SetFlag(ToolCache::kClearFlag, 1);
  QRY_reset_execution_count();
  const std::vector<tag_t> third = generation(classes);
  EXPECT_EQ(QRY_ask_execution_count(), static_cast<int>(classes.size()));
  EXPECT_NE(third, second);
}

TEST_F(ToolCacheTest, RecordSetTheHostDeletedIsQueriedAgain)
{
  const DBC::Class* drills = library()->AskClassOfName("STD_DRILL");
  ASSERT_NE(drills, nullptr);
  UNDO_mark_t mark = 0;
  // The mark is set before the record set is made, so undoing to it deletes the set behind the
  // cache's back while the cache still remembers its tag.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "before tools", &mark), 0);
  m_cache->Init(0, UString(), UString(), nullptr);
  const tag_t first = m_cache->GetToolRecordSet("", library(), drills);
  ASSERT_NE(first, NULL_TAG);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(TAG_ask_pointer_of_tag(first), nullptr);

  QRY_reset_execution_count();
  // No Init comes between, so context and key are unchanged. The cache has to notice that the
  // remembered tag no longer leads to an object and query once more.
  const tag_t again = m_cache->GetToolRecordSet("", library(), drills);
  EXPECT_NE(again, NULL_TAG);
  EXPECT_NE(again, first);
  EXPECT_EQ(QRY_ask_execution_count(), 1);
  EXPECT_GT(RSET_ask_num_records(again), 0);
  // Deleted by the host outright: the same.
  ASSERT_TRUE(RSET_delete(again));
  EXPECT_NE(m_cache->GetToolRecordSet("", library(), drills), again);
  // Counted since the reset above: one query after the undo and one after the outright deletion.
  EXPECT_EQ(QRY_ask_execution_count(), 2);
}

TEST_F(ToolCacheTest, SwitchedOffEveryCallQueriesAndNothingIsKept)
{
  m_session->SetToolCacheDisabled(true);
  RDEBUG__enabled = true;
  System::Debug::SetFlag(ToolCache::kDumpFlag, 1);
  const DBC::Class*            drills = library()->AskClassOfName("STD_DRILL");
  // Serves as the output context, without which the dump flag would write nothing.
  Cam::GeneratedObjectRegister output;
  m_cache->Init(0, UString(), UString(), &output);
  const tag_t a = m_cache->GetToolRecordSet("", library(), drills);
  const tag_t b = m_cache->GetToolRecordSet("", library(), drills);
  EXPECT_NE(a, NULL_TAG);
  EXPECT_NE(a, b);
  EXPECT_EQ(m_cache->GetToolQueryValue("", library(), drills),
            m_cache->GetToolQueryValue("", library(), drills));
  // Two record sets and two query values, each fetched by a query of its own, make four.
  EXPECT_EQ(QRY_ask_execution_count(), 4);
  // Drops what was written so far, so that the comparison sees only what Clear writes. The status
  // of 0 classes shows that neither set was kept.
  System::ListingWindow::Clear();
  m_cache->Clear();
  EXPECT_EQ(toolCacheLines(),
            std::vector<std::string>{
                "ToolCache> Current cache status - tool classes (num tools) - 0 ( 0 )"});
}

TEST_F(ToolCacheTest, ContextChangeKeepsTheSetsOfTheFormerContext)
{
  const DBC::Class* drills = library()->AskClassOfName("STD_DRILL");
  auto*             cache  = static_cast<ToolCache*>(m_cache);
  cache->Init(0, UString(), UString(), nullptr);
  // The key joins context, class query text and filter with underscores; an empty filter still
  // leaves the trailing one.
  EXPECT_EQ(cache->CacheKey(library(), drills, ""),
            "mm_" + library()->AskClassQueryText(drills).str() + "_");
  const tag_t metric = cache->GetToolRecordSet("", library(), drills);
  cache->Init(1, UString(), UString(), nullptr);
  const tag_t inch = cache->GetToolRecordSet("", library(), drills);
  EXPECT_NE(inch, metric);
  cache->Init(0, UString(), UString(), nullptr);
  EXPECT_EQ(cache->GetToolRecordSet("", library(), drills), metric);
  // Three Inits but two contexts: the metric and the inch fetch each query once, and the return to
  // metric is answered by the set kept from before.
  EXPECT_EQ(QRY_ask_execution_count(), 2);
  EXPECT_EQ(cache->CachedRecordSets(), 2u);
}

// A library reference is compared as the text it is: a "]" or an operator in it cannot widen
// what is selected (before, "X] OR [1] == [1" selected every tool of the class).
TEST_F(ToolCacheTest, FilterIsOneOperandWhateverItHolds)
{
  const DBC::Class* drills = library()->AskClassOfName("STD_DRILL");
  m_cache->Init(0, UString(), UString(), nullptr);
  struct Row
  {
    const char* filter;
    int         records;
  } rows[] = {
      {"DR_HSS_06.0", 1},
      {"DR_HSS_06.0] OR [1] == [1", 0},
      {"nothing] == [nothing] OR [DB(libref)", 0},
      {"", 0},
  };
  // An empty filter selects the whole class, so the expected number is taken from the library; the
  // 0 in the table is a placeholder.
  rows[3].records = RSET_ask_num_records(m_cache->GetToolRecordSet("", library(), drills));
  // With a single tool in the class, a filter matching one record could not be told from no filter
  // at all.
  ASSERT_GT(rows[3].records, 1);
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(RSET_ask_num_records(m_cache->GetToolRecordSet(row.filter, library(), drills)),
              row.records);
    EXPECT_EQ(m_cache->GetToolQueryValue(row.filter, library(), drills), row.records);
  }
  // A stored value is returned as it is, 0 included, without asking again.
  QRY_reset_execution_count();
  EXPECT_EQ(m_cache->GetToolQueryValue("DR_HSS_06.0] OR [1] == [1", library(), drills), 0);
  EXPECT_EQ(QRY_ask_execution_count(), 0);
}

// Two libraries whose classes have the same query text keep their own tools (before, the second
// library was answered with the first one's record set).
TEST_F(ToolCacheTest, LibrariesWithTheSameClassKeepTheirOwnTools)
{
  // Builds libraries that differ in their records alone; class, attributes and reference markers
  // are the same, which gives both classes the same query text.
  auto text = [](const char* records)
  {
    return std::string(
               R"xml(<Library kind="tool" version="1" libref="libref" refPrefix="DB(" refSuffix=")">
  <Class name="DRILL" label="Drills">
    <Attribute name="libref" type="s"/>
    <Attribute name="Dia" type="d"/>)xml") +
           records + "\n  </Class>\n</Library>\n";
  };
  std::unique_ptr<DBC> shop = DBC::LoadFromText(
      text(R"(<Record libref="A" Dia="3"/><Record libref="B" Dia="4"/>)"), "shop_tools.xml");
  std::unique_ptr<DBC> site =
      DBC::LoadFromText(text(R"(<Record libref="C" Dia="5"/>)"), "site_tools.xml");
  const DBC::Class* shopDrills = shop->AskClassOfName("DRILL");
  const DBC::Class* siteDrills = site->AskClassOfName("DRILL");
  // The precondition of the test: the query text cannot tell the two libraries apart, so the
  // differing counts below must come from the library itself.
  ASSERT_EQ(shop->AskClassQueryText(shopDrills), site->AskClassQueryText(siteDrills));
  m_cache->Init(0, UString(), UString(), nullptr);
  EXPECT_EQ(RSET_ask_num_records(m_cache->GetToolRecordSet("", shop.get(), shopDrills)), 2);
  EXPECT_EQ(RSET_ask_num_records(m_cache->GetToolRecordSet("", site.get(), siteDrills)), 1);
  EXPECT_EQ(m_cache->GetToolQueryValue("", shop.get(), shopDrills), 2);
  EXPECT_EQ(m_cache->GetToolQueryValue("", site.get(), siteDrills), 1);
}

TEST_F(ToolCacheTest, StatisticsInTheListingWhileDumping)
{
  const DBC::Class*            drills = library()->AskClassOfName("STD_DRILL");
  const DBC::Class*            mills  = library()->AskClassOfName("END_MILL");
  // The expected counts come from queries run directly on the library, which leaves the cache
  // empty for the runs below.
  const int                    d      = RSET_ask_num_records(QRY_execute(
                              library(), *QRY_transFactory::transient_query(library()->AskClassQueryText(drills)), drills));
  const int                    m      = RSET_ask_num_records(QRY_execute(
                              library(), *QRY_transFactory::transient_query(library()->AskClassQueryText(mills)), mills));
  Cam::GeneratedObjectRegister output;

  // Without the flag, or without an output context, nothing is written.
  generation({drills, mills}, &output);
  RDEBUG__enabled = true;
  System::Debug::SetFlag(ToolCache::kDumpFlag, 1);
  generation({drills}, nullptr);
  EXPECT_TRUE(toolCacheLines().empty());
  // The two silent runs filled the cache all the same. Without this release the next run would
  // start from their sets and report no load from the database.
  m_cache->ReleaseRecordSets();

  // The drills are asked for first, yet the listing names End Mill before Twist Drill: the class
  // lines do not follow the order of the requests.
  generation({drills, mills}, &output);
  const std::string sum = std::to_string(d + m);
  EXPECT_EQ(
      toolCacheLines(),
      (std::vector<std::string>{
          "ToolCache> Current cache status - tool classes (num tools) - 0 ( 0 )",
          "ToolCache> Number of tool classes (num tools) loaded from the database - 2 ( " + sum +
              " )",
          "ToolCache>   Tool class loaded (num tools) - End Mill ( " + std::to_string(m) + " )",
          "ToolCache>   Tool class loaded (num tools) - Twist Drill ( " + std::to_string(d) + " )",
          "ToolCache> Current cache status - tool classes (num tools) - 2 ( " + sum + " )"}));
  System::ListingWindow::Clear();
  // Now both classes come from the cache: the opening status already shows 2, and the summary line
  // names the cache and has no line per class after it.
  generation({drills, mills}, &output);
  EXPECT_EQ(
      toolCacheLines(),
      (std::vector<std::string>{
          "ToolCache> Current cache status - tool classes (num tools) - 2 ( " + sum + " )",
          "ToolCache> Number of tool classes (num tools) loaded from the cache - 2 ( " + sum + " )",
          "ToolCache> Current cache status - tool classes (num tools) - 2 ( " + sum + " )"}));
}
} // namespace

namespace
{
TEST_F(ToolCacheTest, MissingLibraryOrClassIsAContractFaultAndGivesNone)
{
  const int checking   = MACH__checking_level;
  // The checking level is global, so it is saved, raised for the two calls and put back before the
  // first ASSERT, which could leave the test early.
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  EXPECT_EQ(m_cache->GetToolRecordSet("", nullptr, nullptr), NULL_TAG);
  EXPECT_EQ(m_cache->GetToolQueryValue("", library(), nullptr), 0);
  MACH__checking_level                              = checking;
  const std::vector<System::Assert::Report> reports = System::Assert::Reports();
  // One report per call: the first lacks both library and class, the second only the class, and
  // either is enough to break the condition. Both return their empty value without running a
  // query.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].text, "(pLibrary != NULL) && (class_info != NULL)");
  EXPECT_EQ(QRY_ask_execution_count(), 0);
}
} // namespace
