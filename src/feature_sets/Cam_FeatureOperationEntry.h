#pragma once
// Vorn::Cam::FeatureOperationEntry: one row of the feature-to-operation navigator, one operation
// of a component's setup with one feature it machines (or none), seen in one component part
// occurrence. Its five columns are the occurrence, the operation's coordinate system, the feature
// (or a description of the operation's geometry), the operation and its program. The entry knows
// whether the work part has the linked counterparts of the operation and feature, and which they
// are. Transient: entries are made again whenever the navigator is filled.
//
// An entry goes when its occurrence goes (through its instance attribute) and becomes unlinked
// when its linked operation or feature is deleted.

#include "feature_sets/NavUtils_Interfaces.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
class FeatureOperationEntry
    : public Schema::Generated<FeatureOperationEntry, OM::TaggedObject, NavUtils::ILeafEntry>
{
  MF_SCHEMA_CLASS(FeatureOperationEntry);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureOperationEntry";
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId, m_operationProtoAttId, m_featureProtoAttId,
      m_partOccurrenceAttId, m_linkedOperationAttId, m_linkedFeatureAttId, m_displayOperationAttId,
      m_filteredOutAttId, m_linkedAttId;

  // The columns, at their fixed indexes.
  enum Column : int
  {
    kInstanceColumn  = 0,
    kMcsColumn       = 1,
    kFeatureColumn   = 2,
    kOperationColumn = 3,
    kProgramColumn   = 4,
    kColumnCount     = 5,
  };
  // "Instance Name", "MCS", "Feature Name", "Operation Name", "Program"; empty outside the table.
  static const char* ColumnName(int column);

  int                   GetAttributeCount() const override;
  NavUtils::IAttribute* GetAttribute(int index) override; // by column; null when none
  bool                  IsFilteredOut() const override { return m_filteredOut; }
  bool                  IsLeafEntry() const override { return true; }
  // The linked operation's name once linked, else the operation column's text.
  UString GetDisplayName() const override;
  void    SetFilteredOut(bool filteredOut) override;

  tag_t GetOperationProto() const { return m_operationProto; }
  tag_t GetFeatureProto() const { return m_featureProto; }
  tag_t GetPartOccurrence() const { return m_partOccurrence; }
  tag_t GetLinkedOperation() const { return m_linkedOperation; }
  tag_t GetLinkedFeature() const { return m_linkedFeature; }
  tag_t GetDisplayOperation() const { return m_displayOperation; }
  bool  IsLinked() const { return m_linked; }
  void  SetLinkedOperation(tag_t operation);
  void  SetLinkedFeature(tag_t feature);
  void  SetDisplayOperation(tag_t operation);
  void  SetLinked(bool linked);

  // The work part's counterpart of a component object (operation or feature) in the component
  // occurrence; NULL_TAG when there is none. Operations named "FORDISPLAYONLY" are never taken.
  static tag_t FindCounterpart(tag_t proto, tag_t partOccurrence, bool isFeature);

protected:
  FeatureOperationEntry() = default;
  void InitCreate(OM::TaggedObject* owner, tag_t operation, tag_t feature, tag_t partOccurrence);
  void implement_destroy();
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend struct FeatureOperationEntryFactory;
  friend const Schema::SchemaRegistration& RegisterNavigatorSchemas();

  OM::Vla<tag_t> m_attributes;
  tag_t          m_operationProto   = NULL_TAG;
  tag_t          m_featureProto     = NULL_TAG;
  tag_t          m_partOccurrence   = NULL_TAG;
  tag_t          m_linkedOperation  = NULL_TAG;
  tag_t          m_linkedFeature    = NULL_TAG;
  tag_t          m_displayOperation = NULL_TAG;
  bool           m_filteredOut      = false;
  bool           m_linked           = false;
};

struct FeatureOperationEntryFactory
{
  // Null when the operation or the occurrence is none.
  static FeatureOperationEntry* Create(OM::TaggedObject* owner, tag_t operation, tag_t feature,
                                       tag_t partOccurrence);
};
} // namespace Vorn::Cam
