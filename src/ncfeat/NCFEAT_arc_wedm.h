#pragma once
// Vorn::NCFEAT_arc_wedm: the arc of a wire-EDM contour that identification marked as a feature.
// Its name is its type. It refreshes itself by identifying its arc again: a feature found on the
// same arc updates the record (status 3 when that changed it); none makes it not valid (4). The
// features identification makes on the way are deleted with the update.

#include "ncfeat/NCFEAT_arc.h"

namespace Vorn
{
class NCFEAT_arc_wedm : public Cam::Schema::Generated<NCFEAT_arc_wedm, NCFEAT_arc>
{
  MF_SCHEMA_CLASS(NCFEAT_arc_wedm);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_arc_wedm";
  static int                   ThisClassId;

  UString GetSourceType() const override; // "QJ/VTL", translated
  UString GetName() const override;       // the feature type
  // The direction and origin; with a "DEPTH" attribute also the reversed direction at the origin
  // moved by depth along the direction. 1 (lists empty) without an arc, origin or direction; else
  // 0. An arc of an occurrence answers in the assembly's coordinates.
  int ask_vectors(std::vector<Math::Vector3>& directions, std::vector<Math::Point3>& points);
  OM::UpdateResult update() override;
  // As a recognised feature: without a recogniser to identify it again there is nothing that
  // would stop the update (it then only marks the record out of date).
  bool can_update() const override;

protected:
  NCFEAT_arc_wedm() = default;
  friend struct NCFEAT_arc_wedmFactory;
  void init_object(tag_t owner, const UString& type, tag_t arc);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};

struct NCFEAT_arc_wedmFactory
{
  static NCFEAT_arc_wedm* object(tag_t owner, const UString& type, tag_t arc);
};
} // namespace Vorn
