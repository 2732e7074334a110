#pragma once
// Direct SQL on a saved part file, for tests that must make a file look as an older writer or a
// damaged disk left it, and read back what a save wrote. Header-only: the test executables that
// use it link SQLite themselves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace Vorn::Test
{
inline void DoctorPartFile(const std::string& path, const std::string& sql)
{
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The first column of the first row as an integer; -1 when the query gives no row.
inline long long QueryPartFileInt(const std::string& path, const std::string& sql)
{
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  const long long v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}
} // namespace Vorn::Test
