/*
 * Keeps a table column by column: a table class is derived from a row class, giving each row
 * member that is not itself a list a list member of the same name. The table object creates those
 * lists on construction, and the other methods work on them directly. Exploding builds row objects
 * from the lists and imploding refills the lists from rows. Columns may differ in length, and rows
 * are counted from 1.
 */
#include "fbm/QivFbmSliceable.h"

#include "fbm/QivException.h"

namespace
{
// Subclasses of the three value classes count too; the answer decides whether a column becomes a
// value list or an object list.
bool isValueClass(const QivClass* cls)
{
  return cls->inherits(QivIntegerClass::getInstance()) ||
         cls->inherits(QivDoubleClass::getInstance()) ||
         cls->inherits(QivStringClass::getInstance());
}

// A value column fills just one of its three lists, so the sum is its length: 4 doubles give 0 + 4
// + 0 = 4. Null or a non-list gives 0.
std::size_t listSize(const QivObject* list)
{
  if (const auto* values = dynamic_cast<const QivListValue*>(list))
    return values->integers().size() + values->doubles().size() + values->strings().size();
  if (const auto* objects = dynamic_cast<const QivObjListValue*>(list))
    return objects->items().size();
  return 0;
}
} // namespace

// The base class is initialised before the body can reject a null row class, so the name
// expression has to cope with null itself.
QivFbmSliceableClass::QivFbmSliceableClass(const QivClass* rowClass)
    : QivClass("Qiv", "Sliceable<" + (rowClass ? rowClass->getName() : std::string()) + ">",
               QivObjectClass::getInstance()),
      m_row(rowClass)
{
  if (!m_row)
    throw QivException("a table needs the class of its rows");
  for (const auto& [name, member] : m_row->getMembers())
  {
    const QivClass* type = member->getType();
    if (dynamic_cast<const QivListClass*>(type) || dynamic_cast<const QivObjListClass*>(type))
      continue;
    // m_lists owns the new list class, while appendMember gets only a raw pointer to it.
    m_lists.push_back(isValueClass(type)
                          ? std::unique_ptr<QivClass>(new QivListClass(type))
                          : std::unique_ptr<QivClass>(new QivObjListClass(type, type)));
    appendMember(name, m_lists.back().get());
  }
  // The cast in createSliceableObject relies on this factory.
  setFactory([](const QivClass* cls) -> QivObject* { return new QivFbmSliceableObject(cls); });
}

QivFbmSliceableClass::~QivFbmSliceableClass() = default;

QivFbmSliceableObject* QivFbmSliceableClass::createSliceableObject() const
{
  return static_cast<QivFbmSliceableObject*>(createObject());
}

// Rejecting other classes here is what makes the unchecked cast in sliceable() valid.
QivFbmSliceableObject::QivFbmSliceableObject(const QivClass* cls) : QivObject(cls)
{
  if (!dynamic_cast<const QivFbmSliceableClass*>(cls))
    throw QivException("class " + cls->getName() + " is no table class");
  for (const auto& [name, member] : cls->getMembers())
    setMemberValue(name, member->getType()->createObject());
}

const QivFbmSliceableClass& QivFbmSliceableObject::sliceable() const
{
  return static_cast<const QivFbmSliceableClass&>(*getClass());
}

// The longest column decides: lengths 3 and 2 give 3 rows.
std::size_t QivFbmSliceableObject::getRowCount() const
{
  std::size_t rows = 0;
  for (const auto& [name, list] : getMemberValues())
    rows = std::max(rows, listSize(list));
  return rows;
}

void QivFbmSliceableObject::explode(QivObjList<QivObject*>& rows) const
{
  const QivClass*   rowClass = sliceable().getRowClass();
  const std::size_t count    = getRowCount();
  for (std::size_t k = 1; k <= count; ++k)
  {
    QivLinked row(rowClass->createObject());
    for (const auto& [name, list] : getMemberValues())
    {
      // A column that ends early leaves its member unset in the later rows.
      if (k > listSize(list))
        continue;
      const QivClass* type = rowClass->getMember(name)->getType();
      if (const auto* values = dynamic_cast<const QivListValue*>(list))
      {
        QivObject* value = type->createObject();
        if (auto* i = dynamic_cast<QivInteger*>(value))
          i->setValue(values->integers().get(k));
        else if (auto* d = dynamic_cast<QivDouble*>(value))
          d->setValue(values->doubles().get(k));
        else
          static_cast<QivString*>(value)->setValue(values->strings().get(k));
        row->setMemberValue(name, value);
      }
      else
      {
        // Shared objects go into the row as they are; others are copied, so the row does not take
        // the table's own object.
        const QivObject* item = static_cast<const QivObjListValue*>(list)->items().get(k);
        row->setMemberValue(name, item->getClass()->getHolding() == QivClass::Holding::Shared
                                      ? const_cast<QivObject*>(item)
                                      : item->copy());
      }
    }
    rows.append(row.get());
  }
}

void QivFbmSliceableObject::implode(const QivObjList<QivObject*>& rows)
{
  // All rows are checked before anything is cleared, so a wrong row leaves the table as it was.
  for (const QivObject* row : rows)
    if (!row->getClass()->inherits(sliceable().getRowClass()))
      throw QivException("a " + row->getClass()->getName() + " is no row of " +
                         sliceable().getRowClass()->getName());
  shorten(0);
  for (const auto& [name, list] : getMemberValues())
    for (const QivObject* row : rows)
    {
      // A row without a value adds nothing to that column, so columns can end up with different
      // lengths.
      const QivObject* value = row->getMemberValue(name);
      if (!value)
        continue;
      if (auto* values = dynamic_cast<QivListValue*>(list))
      {
        if (const auto* i = dynamic_cast<const QivInteger*>(value))
          values->integers().append(i->getValue());
        else if (const auto* d = dynamic_cast<const QivDouble*>(value))
          values->doubles().append(d->getValue());
        else
          values->strings().append(static_cast<const QivString*>(value)->getValue());
      }
      else
      {
        auto* objects = static_cast<QivObjListValue*>(list);
        if (value->getClass()->getHolding() == QivClass::Holding::Shared)
          objects->items().append(const_cast<QivObject*>(value));
        else
        {
          QivLinked copy(value->copy());
          objects->items().append(copy.get());
        }
      }
    }
}

// Counts the rows before the first match: 0 if row 1 matches, the full row count if none does. The
// whole table is exploded first, even for an early match.
std::size_t
QivFbmSliceableObject::countUntil(const std::function<bool(const QivObject& row)>& predicate) const
{
  QivObjList<QivObject*> rows;
  explode(rows);
  std::size_t count = 0;
  for (const QivObject* row : rows)
  {
    if (predicate(*row))
      break;
    ++count;
  }
  return count;
}

namespace
{
// Keeps the leading entries: 5 entries cut to 2 keep entries 1 and 2, and a larger limit keeps
// them all.
template <class T> void cut(QivList<T>& list, std::size_t rows)
{
  QivList<T> kept;
  for (std::size_t k = 1; k <= std::min(rows, list.size()); ++k)
    kept.append(list.get(k));
  list = kept;
}
} // namespace

// Columns already short enough keep their contents, and 0 empties the table. Object lists lose
// their last item until they fit.
void QivFbmSliceableObject::shorten(std::size_t rows)
{
  for (const auto& [name, list] : getMemberValues())
  {
    if (auto* values = dynamic_cast<QivListValue*>(list))
    {
      cut(values->integers(), rows);
      cut(values->doubles(), rows);
      cut(values->strings(), rows);
    }
    else
      while (static_cast<QivObjListValue*>(list)->items().size() > rows)
        static_cast<QivObjListValue*>(list)->items().remove(
            static_cast<QivObjListValue*>(list)->items().size());
  }
}

// Pads only value columns, with 0, 0.0 or an empty string; object columns keep their length. The
// item class picks the list to grow, since an empty column holds no value to tell its type.
void QivFbmSliceableObject::lengthen(std::size_t rows)
{
  for (const auto& [name, list] : getMemberValues())
    if (auto* values = dynamic_cast<QivListValue*>(list))
    {
      const QivClass* item = static_cast<const QivListClass*>(list->getClass())->getItemClass();
      while (listSize(values) < rows)
      {
        if (item->inherits(QivIntegerClass::getInstance()))
          values->integers().append(0);
        else if (item->inherits(QivDoubleClass::getInstance()))
          values->doubles().append(0.0);
        else
          values->strings().append(QivUcString());
      }
    }
}
