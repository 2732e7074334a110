/*
 * Checks a table object that implode fills from row objects and explode turns back into rows, with
 * its length changed in between. Rows come from the small class that CutLevel builds, and a row
 * whose COUNT is 0 marks the end of the table. One test cuts tables at that row; the other pads a
 * short table and then offers it a row of the wrong class.
 */
#include "fbm/QivException.h"
#include "fbm/QivFbmSliceable.h"

#include <gtest/gtest.h>

namespace
{
// A cut-level row: a level count, a depth and a comment.
struct CutLevel
{
  // The tests declare CutLevel before the sliceable class that takes this member's address, so the
  // row class is destroyed after it.
  QivClass row{"base", "CutLevel", QivObjectClass::getInstance()};
  CutLevel()
  {
    row.appendMember("COUNT", QivIntegerClass::getInstance());
    row.appendMember("DEPTH", QivLengthClass::getInstance());
    row.appendMember("NOTE", QivStringClass::getInstance());
  }
  QivObject* make(long count, double depth) const
  {
    QivObject* level = row.createObject();
    level->setMemberValue("COUNT", new QivInteger(count));
    level->setMemberValue("DEPTH", new QivDouble(depth, QivLengthClass::getInstance()));
    return level;
  }
};

// A missing value or one of another class counts as not zero, so such a row does not end the
// table.
bool firstIntegerIsZero(const QivObject& row)
{
  const auto* count = dynamic_cast<const QivInteger*>(row.getMemberValue("COUNT"));
  return count && count->getValue() == 0;
}
} // namespace

TEST(QivFbmSliceableTest, ATableEndsAtItsFirstRowWhoseFirstIntegerIsZero)
{
  struct Case
  {
    const char*       name;
    std::vector<long> counts;
    std::size_t       leading;
  };
  const Case cases[] = {
      {"zero in the middle", {3, 5, 0, 7}, 2},
      {"zero first", {0, 4}, 0},
      {"no zero", {1, 2, 3}, 3},
      {"empty table", {}, 0},
  };
  CutLevel             levels;
  QivFbmSliceableClass table(&levels.row);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QivObjList<QivObject*> rows;
    for (std::size_t k = 0; k < c.counts.size(); ++k)
    {
      // This link ends with each pass, yet the rows are compared further down, so the test relies
      // on the list to keep them. Depths 1.5, 3.0, 4.5 and so on differ from row to row, which
      // would expose rows kept in the wrong order.
      QivLinked row(levels.make(c.counts[k], 1.5 * double(k + 1)));
      rows.append(row.get());
    }
    QivLinked object(table.createSliceableObject());
    auto*     sliced = static_cast<QivFbmSliceableObject*>(object.get());
    sliced->implode(rows);
    EXPECT_EQ(sliced->getRowCount(), c.counts.size());
    // Counting changes nothing; shorten does the cutting. For counts 3, 5, 0, 7 it gives 2, and
    // the zero row goes together with the 7 after it.
    const std::size_t leading = sliced->countUntil(firstIntegerIsZero);
    EXPECT_EQ(leading, c.leading);
    sliced->shorten(leading);
    QivObjList<QivObject*> kept;
    sliced->explode(kept);
    ASSERT_EQ(kept.size(), c.leading);
    for (std::size_t k = 1; k <= kept.size(); ++k)
      EXPECT_TRUE(kept.get(k)->equals(*rows.get(k))) << "row " << k;
  }
}

TEST(QivFbmSliceableTest, LengthenPadsValueListsSoAShorterTableOverwritesALongerOne)
{
  CutLevel               levels;
  QivFbmSliceableClass   table(&levels.row);
  QivObjList<QivObject*> one;
  QivLinked              row(levels.make(4, 2.0));
  one.append(row.get());
  QivLinked object(table.createSliceableObject());
  auto*     sliced = static_cast<QivFbmSliceableObject*>(object.get());
  sliced->implode(one);
  // The host's arrays held three non-empty rows: the written table must end after the first.
  sliced->lengthen(3);
  EXPECT_EQ(sliced->getRowCount(), 3u);
  // Padding fills COUNT with 0, so the first padded row already ends the table and one leading row
  // remains.
  EXPECT_EQ(sliced->countUntil(firstIntegerIsZero), 1u);
  QivObjList<QivObject*> rows;
  sliced->explode(rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(static_cast<const QivDouble*>(rows.get(3)->getMemberValue("DEPTH"))->getValue(), 0.0);
  EXPECT_EQ(static_cast<const QivString*>(rows.get(3)->getMemberValue("NOTE"))->getValue().str(),
            "");

  // Rows of another class are refused before anything changes.
  QivClass               other{"base", "Other", QivObjectClass::getInstance()};
  QivObjList<QivObject*> wrong;
  QivLinked              stranger(other.createObject());
  wrong.append(stranger.get());
  EXPECT_THROW(sliced->implode(wrong), QivException);
  EXPECT_EQ(sliced->getRowCount(), 3u);
}
