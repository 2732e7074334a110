#pragma once
// Vorn::Cam::SubFeature: a feature that is part of another one (a segment of a stepped or
// interrupted hole, a piece the knowledge engine returns for one recognised feature).
//
// A sub-feature is held in its parent's sub-feature list and deleted with it; the parent is not
// stored but found as the one feature that refers to it. It has its own type, identity coordinate
// system at creation, geometry, attributes and display volume, which it draws with the
// parametric shape calculator of its type. Its alternative direction is its other end, "Depth"
// away against its Z axis.

#include "foundation/Cam_Feature.h"

namespace Vorn::Cam
{
class SubFeature : public Schema::Generated<SubFeature, Feature>
{
  MF_SCHEMA_CLASS(SubFeature);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::SubFeature";
  static constexpr int         kEntitySubtype = 210;
  static int                   ThisClassId;

  int ask_entity_subtype() const override { return kEntitySubtype; }

  // The one feature whose sub-feature list holds this one; null when none does.
  virtual IFeature* GetParentFeature();
  // Replaces the display bodies by the shape of the type's parametric calculator; true.
  virtual bool CreateCutVolume();

  // The value of the attribute "Depth"; 0.0 without one.
  double GetFeatureDepth() const override;
  bool   HasAlternativeDirection() const override { return true; }

  // A new sub-feature of the same type in the work part (not the owner of this one).
  CSO* create_dup(const char* name) override;
  // Shows the bodies while highlighted and blanks them otherwise; nothing without bodies.
  void highlight(const Display::IHighlightContext& context) override;

protected:
  SubFeature() = default;

  void InitCreateFeature(OM::TaggedObject* owner);
  void InitCreateFeature(OM::TaggedObject* owner, const UString& type);

  friend struct SubFeatureFactory;
};

struct SubFeatureFactory
{
  static SubFeature* CreateFeature(OM::TaggedObject* owner);
  static SubFeature* CreateFeature(OM::TaggedObject* owner, const UString& type);
};

// Registers the schema "Vorn::Cam::SubFeature" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterSubFeatureSchema();
} // namespace Vorn::Cam
