#pragma once
// Rows of a table as engine objects. A host parameter object keeps tables (cut levels, step-over
// rows) as one array per attribute; the sliceable class over an engine class presents every
// member of that class as a list of the member's values, so one sliceable object holds a whole
// table with row k made of the k-th entry of every list. `explode` turns the rows into objects of
// the underlying class, `implode` the other way.
//
// Members of integer, real or text classes become value lists; members of other classes become
// object lists. Lists may differ in length; the table has as many rows as its longest list, and a
// row lacks the entries of the shorter ones.

#include "fbm/QivFbm.h"

#include <functional>
#include <memory>
#include <vector>

class QivFbmSliceableObject;

class QivFbmSliceableClass : public QivClass
{
public:
  // The sliceable class over `rowClass` ("Qiv.Sliceable<rowClass>"); it owns its list classes and
  // must outlive its objects.
  explicit QivFbmSliceableClass(const QivClass* rowClass);
  ~QivFbmSliceableClass() override;
  const QivClass*        getRowClass() const { return m_row; }
  QivFbmSliceableObject* createSliceableObject() const;

private:
  const QivClass*                        m_row;
  std::vector<std::unique_ptr<QivClass>> m_lists;
};

class QivFbmSliceableObject : public QivObject
{
public:
  explicit QivFbmSliceableObject(const QivClass* cls);

  std::size_t getRowCount() const;
  // One new object of the row class per row, in row order, appended to `rows`.
  void explode(QivObjList<QivObject*>& rows) const;
  // Replaces the table with one row per object (objects of the row class or below); a member an
  // object has no value for leaves the row without that entry, which shortens its list when it is
  // the last row.
  void implode(const QivObjList<QivObject*>& rows);
  // The number of leading rows before the first row the predicate selects (all rows when none).
  std::size_t countUntil(const std::function<bool(const QivObject& row)>& predicate) const;
  // Cuts every list to at most `rows` entries.
  void shorten(std::size_t rows);
  // Pads every value list to at least `rows` entries with zero values (0, 0.0, empty text), so a
  // table written over a longer one ends where the new rows end.
  void lengthen(std::size_t rows);

private:
  const QivFbmSliceableClass& sliceable() const;
};
