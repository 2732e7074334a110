// Part-file save and load against raw SQLite writing and reading the same rows.
//
// Each object has ten stored attributes: four integers and logicals, three doubles, an 8-bit text,
// a reference to the previous object and a variable array of three doubles. "vs_raw" is the time
// of the part-file operation divided by the raw SQLite operation on the same rows (one objects
// row and ten attribute rows per object, one transaction, prepared statements); the goal is at
// most 2. "bytes_per_object" is the heap the session holds per object.
#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/PartFile.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace Vorn;
using namespace Vorn::OM;

// Fills a session with n small objects, has PartFile save or load them, and does comparable work
// in bare SQLite so that the two times can be divided. buildPart registers BenchObject, empties
// the session and makes the objects; rawInsert and rawSelect are the floor for SavePart and
// LoadPart. Both benchmarks time the two sides with seconds() and work out their counters from
// those sums, not from the benchmark library's timer. rawInsert repeats by hand the numbers 11 to
// 20 and the value kinds of kRows, so a change to the attributes has to be made in both places.
class BenchObject : public CSO
{
public:
  static int         ThisClassId;
  static AttributeId ids[10];
  int                m_a = 0, m_b = 0;
  bool               m_c = false, m_d = false;
  double             m_e = 0, m_f = 0, m_g = 0;
  std::string        m_name;
  tag_t              m_previous = NULL_TAG;
  Vla<double>        m_samples;
};
int         BenchObject::ThisClassId = 0;
AttributeId BenchObject::ids[10];

void registerBenchClass()
{
  // The rows carry the addresses of ThisClassId and of the ids, not their values, and follow the
  // order of ids: row 8 is m_previous, which buildPart sets through ids[8]. Moving a row means
  // moving its id and the matching k in rawInsert.
  static const AttributeDescription kRows[] = {
      {&BenchObject::ThisClassId, &BenchObject::ids[0], "m_a", nullptr, nullptr, 11,
       Member<&BenchObject::m_a>(), 0, TypeWord(kTypeInteger), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[1], "m_b", nullptr, nullptr, 12,
       Member<&BenchObject::m_b>(), 0, TypeWord(kTypeInteger), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[2], "m_c", nullptr, nullptr, 13,
       Member<&BenchObject::m_c>(), 0, TypeWord(kTypeLogical), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[3], "m_d", nullptr, nullptr, 14,
       Member<&BenchObject::m_d>(), 0, TypeWord(kTypeLogical), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[4], "m_e", nullptr, nullptr, 15,
       Member<&BenchObject::m_e>(), 0, TypeWord(kTypeDouble), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[5], "m_f", nullptr, nullptr, 16,
       Member<&BenchObject::m_f>(), 0, TypeWord(kTypeDouble), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[6], "m_g", nullptr, nullptr, 17,
       Member<&BenchObject::m_g>(), 0, TypeWord(kTypeDouble), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[7], "m_name", nullptr, nullptr, 18,
       Member<&BenchObject::m_name>(), kAttVariableStorage, TypeWord(kTypeText), 0},
      {&BenchObject::ThisClassId, &BenchObject::ids[8], "m_previous", nullptr,
       "Vorn::Bench::Object", 19, Member<&BenchObject::m_previous>(), 0, TypeWord(kTypeReference),
       kRefWordReference},
      {&BenchObject::ThisClassId, &BenchObject::ids[9], "m_samples", nullptr, nullptr, 20,
       Member<&BenchObject::m_samples>(), kAttVariableStorage,
       TypeWord(kTypeDouble, kDimensionVariable), 0},
  };
  // Being a static local, it is made once per process, however often buildPart runs. The
  // m_previous row names the same class as its target, so the two strings have to change together.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      "Vorn::Bench::Object", 0, nullptr, &BenchObject::ThisClassId, 10, 0, nullptr, 10, kRows,
      "Vorn::CSO", "Vorn::Bench", 0, nullptr, 1, &CreateCallbackFor<BenchObject>,
      &SizeCallbackFor<BenchObject>, nullptr, 0);
}

std::string scratch(const char* name)
{
  // The process id keeps two runs at the same time from writing each other's files.
  return "/tmp/vorn-bench-" + std::to_string(::getpid()) + "-" + name;
}

// Values follow from the index: object 3 gets m_a 3, m_b -3, m_c false, m_e 1.5 and m_f 0.25,
// while m_d keeps its default.
tag_t buildPart(int n)
{
  registerBenchClass();
  ResetSessionForTesting();
  const tag_t part     = PART_create_part("bench", PART_millimetres);
  tag_t       previous = NULL_TAG;
  for (int i = 0; i < n; ++i)
  {
    auto* o = static_cast<BenchObject*>(
        ObjectFactory::CreateObject(BenchObject::ThisClassId, 1, nullptr));
    o->m_a       = i;
    o->m_b       = -i;
    o->m_c       = i % 2 == 0;
    o->m_e       = i * 0.5;
    o->m_f       = 1.0 / (i + 1);
    o->m_g       = 3.25;
    o->m_name    = "object " + std::to_string(i);
    o->m_samples = {1.0, 2.0, 3.0};
    // The link is set by attribute id through the object model, not by writing m_previous. The
    // first object gets NULL_TAG and each later one the tag of the object before it, so the part
    // is one chain.
    SetReferencedObject(o, BenchObject::ids[8], previous);
    previous = o->Tag();
  }
  return part;
}

double seconds(const std::function<void()>& f)
{
  // A steady clock cannot jump when the system time is set, so a difference is never negative.
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same rows as a part file of n bench objects, written and read with plain SQLite.
void rawInsert(const std::string& path, int n)
{
  ::unlink(path.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // The old file has to be gone by now, since CREATE TABLE fails on a table that exists. With the
  // journal off there is no rollback, but synchronous FULL still has SQLite sync the data to disk.
  // BEGIN opens the one transaction for all rows; without it every insert would commit by itself.
  sqlite3_exec(db,
               "PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL; BEGIN;"
               "CREATE TABLE objects(tag INTEGER PRIMARY KEY, class INTEGER, owner INTEGER, name "
               "TEXT, state INTEGER);"
               "CREATE TABLE attributes(object INTEGER, class INTEGER, number INTEGER, type "
               "INTEGER, value);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *o = nullptr, *a = nullptr;
  // An insert can be prepared only once its table exists, hence after the statements above.
  sqlite3_prepare_v2(db, "INSERT INTO objects VALUES(?, 1, 0, '', 0)", -1, &o, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO attributes VALUES(?, 1, ?, ?, ?)", -1, &a, nullptr);
  // Bound whole as the blob of the last attribute: four doubles, 32 bytes.
  const double samples[4] = {0, 1.0, 2.0, 3.0};
  for (int i = 1; i <= n; ++i)
  {
    sqlite3_bind_int(o, 1, i);
    sqlite3_step(o);
    sqlite3_reset(o);
    const std::string name = "object " + std::to_string(i);
    for (int k = 0; k < 10; ++k)
    {
      sqlite3_bind_int(a, 1, i);
      sqlite3_bind_int(a, 2, 11 + k);
      sqlite3_bind_int(a, 3, k);
      // k is the row in kRows: 0 to 3 are the integers and logicals, 8 the reference, 4 to 6 the
      // doubles, 7 the text and 9 the array. The value column is declared without a type, so
      // SQLite keeps each value in the form it was bound in.
      if (k < 4 || k == 8)
        sqlite3_bind_int(a, 4, i);
      else if (k < 7)
        sqlite3_bind_double(a, 4, i * 0.5);
      else if (k == 7)
        sqlite3_bind_text(a, 4, name.c_str(), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_blob(a, 4, samples, sizeof samples, SQLITE_TRANSIENT);
      sqlite3_step(a);
      // A statement has to be reset before it can be bound and stepped again.
      sqlite3_reset(a);
    }
  }
  // Both statements go before the close, because sqlite3_close refuses a connection that still has
  // open ones.
  sqlite3_finalize(o);
  sqlite3_finalize(a);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void rawSelect(const std::string& path)
{
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  // Both queries return five columns, which the inner loop below counts on.
  for (const char* sql : {"SELECT tag, class, owner, name, state FROM objects ORDER BY tag",
                          "SELECT object, class, number, type, value FROM attributes"})
  {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    // The sum has no meaning; it makes the loop fetch a value from every column. A blob adds its
    // length and anything else its integer reading, so 1.5 adds 1.
    long long sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
      for (int c = 0; c < 5; ++c)
        sum += sqlite3_column_type(s, c) == SQLITE_BLOB ? sqlite3_column_bytes(s, c)
                                                        : sqlite3_column_int64(s, c);
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
}

void SavePart(benchmark::State& state)
{
  const int         n              = static_cast<int>(state.range(0));
  const std::string path           = scratch("save.prt");
  const std::size_t heapBefore     = mallinfo2().uordblks;
  const tag_t       part           = buildPart(n);
  // The difference also takes in the part itself and, on the first call, the class registration,
  // spread over the n objects.
  const double      bytesPerObject = static_cast<double>(mallinfo2().uordblks - heapBefore) / n;
  double            total = 0, raw = 0;
  // The raw side runs as often as the layer's, so that both average over the same repetitions.
  for (auto _ : state)
  {
    total += seconds([&] { PartFile::Save(part, path); });
    // The raw write is kept out of the time the library reports; it reaches the counters through
    // raw alone.
    state.PauseTiming();
    raw += seconds([&] { rawInsert(scratch("raw.db"), n); });
    state.ResumeTiming();
  }
  // From here raw is the mean of one run, while total stays a sum. With 3 iterations, total 6 s
  // and raw 3 s, raw becomes 1 s and vs_raw is 6 / 3 / 1 = 2.
  raw /= static_cast<double>(state.iterations());
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations() / total);
  state.counters["raw_objects_per_s"] = benchmark::Counter(n / raw);
  state.counters["vs_raw"]            = benchmark::Counter(total / state.iterations() / raw);
  state.counters["bytes_per_object"]  = benchmark::Counter(bytesPerObject);
  ResetSessionForTesting();
  ::unlink(path.c_str());
  ::unlink(scratch("raw.db").c_str());
}
// Wall time is reported because waiting for the disk uses no processor time.
BENCHMARK(SavePart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadPart(benchmark::State& state)
{
  const int         n    = static_cast<int>(state.range(0));
  const std::string path = scratch("load.prt");
  // Both files are written once, before the loop, so the iterations only read. buildPart also
  // registers the class whose objects the load brings back.
  PartFile::Save(buildPart(n), path);
  rawInsert(scratch("raw.db"), n);
  double total = 0, raw = 0;
  for (auto _ : state)
  {
    // The session still holds the built part, or the one loaded last, and has to be emptied before
    // each load. This falls inside the library's timed region but outside total, so the reported
    // time includes it and the counters do not.
    ResetSessionForTesting();
    total += seconds([&] { benchmark::DoNotOptimize(PartFile::Load(path)); });
    state.PauseTiming();
    raw += seconds([&] { rawSelect(scratch("raw.db")); });
    state.ResumeTiming();
  }
  raw /= static_cast<double>(state.iterations());
  state.counters["objects_per_s"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations() / total);
  state.counters["raw_objects_per_s"] = benchmark::Counter(n / raw);
  state.counters["vs_raw"]            = benchmark::Counter(total / state.iterations() / raw);
  ResetSessionForTesting();
  ::unlink(path.c_str());
  ::unlink(scratch("raw.db").c_str());
}
BENCHMARK(LoadPart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
