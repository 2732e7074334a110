#pragma once
// Vorn::NCFEAT_realized: the NC feature record of a work part that stands for one record of a
// component (its prototype) in one occurrence of that component. It keeps only the occurrence of
// the prototype record; its entities, attributes and coordinate system are copied from the
// prototype and carried into the occurrence whenever it is refreshed, and its status follows the
// prototype's. A realised record whose source goes becomes not valid and stays in the part.

#include "ncfeat/NCFEAT.h"

#include <vector>

namespace Vorn
{
class NCFEAT_realized : public Cam::Schema::Generated<NCFEAT_realized, NCFEAT>
{
  MF_SCHEMA_CLASS(NCFEAT_realized);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_realized";
  static int                   ThisClassId;
  static OM::AttributeId       m_occTagAttId;

  // Follows the prototype: a prototype changed and updated (3) refreshes the record and gives it
  // status 3; a prototype that is not valid makes it not valid (4) and clears the occurrence; a
  // prototype that cannot be had (its component does not load) makes it not valid and keeps the
  // occurrence; any other status leaves it. Answers Updated.
  OM::UpdateResult update() override;
  void             Convert(int version) override;
  bool             IsFullyLoaded() const override;
  UString          GetSourceType() const override;
  void             GetOperations(std::vector<tag_t>& operations) override;
  // Links, attributes and coordinate system rebuilt from the prototype.
  void Refresh() override;
  // The prototype's body carried into the occurrence; empty without prototype, body or
  // occurrence.
  Memory::SharedPtr<Geometry::IBody> GetPartBody() const override;

  // The occurrence of the prototype record (null once the source is gone).
  void  SetOccTag(tag_t occurrence);
  tag_t GetOccTag() const { return m_occTag; }

  // The prototype record, loaded (with its feature and body) when its component is only partly
  // loaded; null without occurrence, for a stub occurrence or when the component cannot be had.
  tag_t   GetPrototypeTag() const;
  NCFEAT* GetPrototype() const;
  tag_t   GetPartOccTag() const;
  // The part occurrence in which an entity of the prototype is seen from this record.
  tag_t FindMatchingPartOccurrence(tag_t entity) const;
  void  SetNewCsys();
  // The prototype's coordinate system copied into the part occurrence; null without one.
  tag_t CreateCsys();
  // A new coordinate system; the old one is deleted with the next update cycle.
  void RefreshCsys();
  // The occurrence of each entity link of the prototype, in order; null where it has none.
  void GetMappedEntities(std::vector<tag_t>& entities) const;
  void InsertEntities(const std::vector<tag_t>& entities);
  void ClonePrototypeAttributes();

protected:
  NCFEAT_realized() = default;
  friend struct NCFEAT_realizedFactory;
  void init_object(tag_t owner, tag_t occTag);

public:
  // A realised record of the same occurrence in the work part.
  CSO* create_dup(const char* name) override;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* referenced, const OM::ChangedFlags& flags,
                                  bool* mustUpdate);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

  tag_t m_occTag = NULL_TAG;
};

struct NCFEAT_realizedFactory
{
  // A realised record in the owner's part for the occurrence of a prototype record.
  static NCFEAT_realized* object(tag_t owner, tag_t occTag);
};
} // namespace Vorn
