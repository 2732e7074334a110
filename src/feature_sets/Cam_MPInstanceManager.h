#pragma once
// Vorn::Cam::MPInstanceManager and MPInstance: the component part occurrences of an assembly that
// carry a machining setup of their own (multi-part instances). The manager finds them below an
// assembly instance, depth first, and keeps one MPInstance per occurrence, in the order found;
// each new instance names its occurrence uniquely ("<display name>_<n>"). Both are stored.
//
// Looking for a setup shows the component with its entire part for a moment and then restores
// the reference set it showed; both switches are undone together if the restore fails, so the
// occurrence never stays in another set.

#include "foundation/schema/Schema.h"

#include <vector>

namespace Vorn::Cam
{
class MPInstance : public Schema::Generated<MPInstance, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MPInstance);

public:
  static constexpr const char* kClassName = "Vorn::Cam::MPInstance";
  static int                   ThisClassId;
  static OM::AttributeId       m_partOccurrenceAttId;

  tag_t GetPartOccurrence() const { return m_partOccurrence; }
  void  SetPartOccurrence(tag_t partOccurrence);

protected:
  MPInstance() = default;
  void InitCreate(OM::TaggedObject* owner, tag_t partOccurrence);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend struct MPInstanceFactory;
  friend const Schema::SchemaRegistration& RegisterNavigatorSchemas();
  tag_t                                    m_partOccurrence = NULL_TAG;
};

class MPInstanceManager : public Schema::Generated<MPInstanceManager, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MPInstanceManager);

public:
  static constexpr const char* kClassName = "Vorn::Cam::MPInstanceManager";
  static int                   ThisClassId;
  static OM::AttributeId       m_mpInstancesAttId;

  int         GetMPInstanceCount() const { return static_cast<int>(m_mpInstances.size()); }
  MPInstance* GetMPInstanceItem(int index) const; // index error out of range
  std::vector<MPInstance*> GetMPInstances() const;
  // Shortens or lengthens the list (new places are empty).
  void SetMPInstanceCount(int count);
  // Replaces item index; index == count appends; beyond it the index error.
  void SetMPInstanceItem(int index, MPInstance* instance);

  virtual void GetAllInstances() {}
  // An occurrence not held yet whose component can be loaded and has a setup.
  virtual bool IsMPInstance(tag_t partOccurrence);
  virtual bool IsMPInstanceExist(tag_t partOccurrence) const;
  // Appends to out the multi-part instances found in the instance's part occurrences and makes an
  // MPInstance, owned by the current setup, for each one appended now. False for instance 0 or
  // when none was found.
  virtual bool GetAllMPsFromInstance(tag_t instance, std::vector<tag_t>& out);

protected:
  MPInstanceManager() = default;

private:
  friend struct MPInstanceManagerFactory;
  friend const Schema::SchemaRegistration& RegisterNavigatorSchemas();
  void           TraversePartOccurrence(tag_t partOccurrence, std::vector<tag_t>& out);
  OM::Vla<tag_t> m_mpInstances;
};

struct MPInstanceManagerFactory
{
  static MPInstanceManager* Create(OM::TaggedObject* owner);
};
struct MPInstanceFactory
{
  static MPInstance* Create(OM::TaggedObject* owner, tag_t partOccurrence);
};

// The entity type of a machining setup, whose presence makes a component machined.
inline constexpr int kSetupEntityType = 122;
} // namespace Vorn::Cam
