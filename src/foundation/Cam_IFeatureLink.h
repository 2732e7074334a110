#pragma once
// Vorn::Cam::IFeatureLink: the model entities a feature is linked to (the entities of its
// geometry set), as object-model objects.
//
// Answered by Vorn::Cam::Feature and below ("Vorn::Cam::IFeatureLink"). Linked objects belong to
// the part. Operations that a class does not implement raise 580203 (see schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IFeatureLink : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureLink";

  virtual bool              InsertLink(OM::TaggedObject* link);
  virtual bool              RemoveLink(OM::TaggedObject* link);
  virtual OM::TaggedObject* GetLink(int index) const;
  virtual int               GetLinkCount() const;
  virtual void              RemoveAllLinks();
  virtual bool              HasLink(OM::TaggedObject* link);

protected:
  IFeatureLink()           = default;
  ~IFeatureLink() override = default;
};
} // namespace Vorn::Cam
