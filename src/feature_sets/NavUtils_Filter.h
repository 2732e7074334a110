#pragma once
// Vorn::NavUtils::Filter and its criteria: the user's filter of a navigator, a named list of
// criteria tested in order, each on one column. Stored with the object that owns the filter (a
// sub-object), each criterion a sub-object owned by the filter: removing a criterion destroys it.
// StringFilterCriterion tests a column's text with the host's standard pattern filter
// (sys/KtString.h: "*" and "?", the whole text, case-sensitive).

#include "feature_sets/NavUtils_Interfaces.h"
#include "foundation/schema/Schema.h"

namespace Vorn::NavUtils
{
class Filter : public Cam::Schema::Generated<Filter, OM::SubObject, IFilter>
{
  MF_SCHEMA_CLASS(Filter);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::Filter";
  static int                   ThisClassId;
  static OM::AttributeId       m_nameAttId, m_filterCriteriaAttId;

  UString           GetName() const override { return m_name; }
  void              AddFilterCriterion(IFilterCriterion* criterion) override;
  int               GetFilterCriterionCount() const override;
  IFilterCriterion* GetFilterCriterion(int index) const override; // index error out of range

  // Inserts at position when 0 <= position <= count, else appends.
  void AddFilterCriterionBasedOnIndex(IFilterCriterion* criterion, int position);
  // Removes criterion index and destroys it; the index error beyond the list.
  void DeleteFilterCriterion(int index);
  // As DeleteFilterCriterion, answering a copy of a text criterion first (null for any other).
  IFilterCriterion* RemoveFilterCriterion(int index);

protected:
  Filter() = default;

private:
  friend struct FilterFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterFilterSchema();
  void                                          insertAt(IFilterCriterion* criterion, int position);
  UString                                       m_name;
  OM::Vla<tag_t>                                m_filterCriteria;
};

class FilterCriterion
    : public Cam::Schema::Generated<FilterCriterion, OM::SubObject, IFilterCriterion>
{
  MF_SCHEMA_CLASS(FilterCriterion);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::FilterCriterion";
  static int                   ThisClassId;
  static OM::AttributeId       m_indexAttId, m_valueTypeAttId, m_relationalOperatorAttId,
      m_criterionOperatorAttId;

  IFilterCriterion*  Copy() const override { return nullptr; }
  int                GetIndex() const override { return m_index; }
  ValueType          GetValueType() const override { return ValueType(m_valueType); }
  RelationalOperator GetRelationalOperator() const override
  {
    return RelationalOperator(m_relationalOperator);
  }
  CriterionOperator GetCriterionOperator() const override
  {
    return CriterionOperator(m_criterionOperator);
  }
  bool MeetsFilterCriterionString(const UString&) const override { return false; }

  void SetIndex(int index);
  void SetValueType(int valueType);
  void SetRelationalOperator(int relationalOperator);
  void SetCriterionOperator(int criterionOperator);

protected:
  FilterCriterion() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterFilterCriterionSchema();
  int                                           m_index              = 0;
  int                                           m_valueType          = kTextValue;
  int                                           m_relationalOperator = kMatchesPattern;
  int                                           m_criterionOperator  = kHideMatching;
};

class StringFilterCriterion : public Cam::Schema::Generated<StringFilterCriterion, FilterCriterion>
{
  MF_SCHEMA_CLASS(StringFilterCriterion);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::StringFilterCriterion";
  static int                   ThisClassId;
  static OM::AttributeId       m_filterStringAttId;

  const UString&    GetFilterString() const { return m_filterString; }
  IFilterCriterion* Copy() const override;
  bool              MeetsFilterCriterionString(const UString& value) const override;

protected:
  StringFilterCriterion() = default;

private:
  friend struct StringFilterCriterionFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterStringFilterCriterionSchema();
  UString                                       m_filterString;
};

struct FilterFactory
{
  static Filter* Create(const UString& name);
};

struct StringFilterCriterionFactory
{
  static StringFilterCriterion* Create(int index, IFilterCriterion::CriterionOperator op,
                                       const UString& filterString);
};

const Cam::Schema::SchemaRegistration& RegisterFilterSchema();
const Cam::Schema::SchemaRegistration& RegisterFilterCriterionSchema();
const Cam::Schema::SchemaRegistration& RegisterStringFilterCriterionSchema();
} // namespace Vorn::NavUtils
