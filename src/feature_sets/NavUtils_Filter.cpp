/*
 * Keeps a filter's ordered criteria as two-way references and lets them be added, inserted, copied
 * and destroyed. Both ways of adding end in insertAt, which makes the filter the owner and keeps
 * the order. Removal goes through DeleteFilterCriterion, so a pointer to a removed criterion must
 * not be used afterwards.
 */
#include "feature_sets/NavUtils_Filter.h"

#include "om/ObjectStore.h"
#include "sys/KtString.h"

namespace Vorn::NavUtils
{
namespace S = Cam::Schema;

void Filter::AddFilterCriterion(IFilterCriterion* criterion)
{
  insertAt(criterion, GetFilterCriterionCount());
}

int Filter::GetFilterCriterionCount() const
{
  return static_cast<int>(m_filterCriteria.size());
}

IFilterCriterion* Filter::GetFilterCriterion(int index) const
{
  const int count = GetFilterCriterionCount();
  // An index equal to the count is refused as well, so on an empty list even 0 raises the error.
  if (index < 0 || index >= count)
    OM::ThrowIndexOutOfRange(index, 0, count);
  return dynamic_cast<IFilterCriterion*>(
      TAG_ask_pointer_of_tag(m_filterCriteria[std::size_t(index)]));
}

void Filter::AddFilterCriterionBasedOnIndex(IFilterCriterion* criterion, int position)
{
  const int count = GetFilterCriterionCount();
  // With three criteria, position 3 appends; -1 and 5 are not refused but append too.
  insertAt(criterion, position >= 0 && position <= count ? position : count);
}

void Filter::insertAt(IFilterCriterion* criterion, int position)
{
  if (!criterion)
    return;
  OM::Object* object = criterion->GetBaseOMObject();
  // The criterion becomes a sub-object of this filter before the list refers to it.
  if (auto* sub = dynamic_cast<OM::SubObject*>(object))
    sub->init_object(Tag());
  const int count = GetFilterCriterionCount();
  // Appending first and shifting the tail keeps every element a two-way reference.
  OM::PointerVla::SetTwoWayPointerValue(this, m_filterCriteriaAttId, count, object);
  if (position == count)
    return;
  // Works on a local copy of the order, since the loop below overwrites the member's slots.
  // Inserting D at 1 into A, B, C first gives A, B, C, D; dropping the last and inserting gives A,
  // D, B, C, and slots 1 to 3 are then rewritten. Slots before the position stay untouched.
  std::vector<tag_t> order = m_filterCriteria;
  order.pop_back();
  order.insert(order.begin() + position, object->Tag());
  for (int i = position; i <= count; ++i)
    OM::PointerVla::SetTwoWayPointerValue(this, m_filterCriteriaAttId, i,
                                          TAG_ask_pointer_of_tag(order[std::size_t(i)]));
}

void Filter::DeleteFilterCriterion(int index)
{
  const int count = GetFilterCriterionCount();
  if (index < 0 || index >= count)
    OM::ThrowIndexOutOfRange(index, 0, count);
  OM::Object* criterion = TAG_ask_pointer_of_tag(m_filterCriteria[std::size_t(index)]);
  if (!criterion)
    return;
  // The slot is taken out before the object is deleted, so the list does not refer to a criterion
  // being destroyed.
  OM_remove_elems(this, m_filterCriteriaAttId, index, 1);
  OM_delete_object(criterion);
}

IFilterCriterion* Filter::RemoveFilterCriterion(int index)
{
  const int count = GetFilterCriterionCount();
  if (index < 0 || index >= count)
    OM::ThrowIndexOutOfRange(index, 0, count);
  auto* text = dynamic_cast<StringFilterCriterion*>(
      TAG_ask_pointer_of_tag(m_filterCriteria[std::size_t(index)]));
  // The copy has to be made before the deletion destroys its source. It is a new object that
  // belongs to no filter yet; a criterion that is not text is destroyed all the same and null
  // comes back.
  IFilterCriterion* copy = text ? text->Copy() : nullptr;
  DeleteFilterCriterion(index);
  return copy;
}

void FilterCriterion::SetIndex(int index)
{
  S::SetMember(this, m_index, index);
}
void FilterCriterion::SetValueType(int valueType)
{
  S::SetMember(this, m_valueType, valueType);
}
void FilterCriterion::SetRelationalOperator(int relationalOperator)
{
  S::SetMember(this, m_relationalOperator, relationalOperator);
}
void FilterCriterion::SetCriterionOperator(int criterionOperator)
{
  S::SetMember(this, m_criterionOperator, criterionOperator);
}

IFilterCriterion* StringFilterCriterion::Copy() const
{
  // Carries over column index, criterion operator and pattern; the relational operator is not read
  // from this object, as the factory sets pattern matching.
  return StringFilterCriterionFactory::Create(GetIndex(), GetCriterionOperator(), m_filterString);
}

bool StringFilterCriterion::MeetsFilterCriterionString(const UString& value) const
{
  // Tells only whether the text matches the pattern; whether a match hides or keeps the entry is
  // up to the reader of the criterion operator.
  return KT_STRING_standard_filter(m_filterString, value);
}

Filter* FilterFactory::Create(const UString& name)
{
  auto* filter = S::NewObject<Filter>();
  S::SetMember(filter, filter->m_name, name);
  return filter;
}

StringFilterCriterion* StringFilterCriterionFactory::Create(int index,
                                                            IFilterCriterion::CriterionOperator op,
                                                            const UString& filterString)
{
  // The new criterion has no owner until it is added to a filter.
  auto* criterion = S::NewObject<StringFilterCriterion>();
  criterion->SetIndex(index);
  criterion->SetRelationalOperator(IFilterCriterion::kMatchesPattern);
  S::SetMember(criterion, criterion->m_filterString, filterString);
  criterion->SetCriterionOperator(op);
  return criterion;
}
} // namespace Vorn::NavUtils
