#pragma once
// Vorn::Cam::VolumeCalculatorMachiningFeatureInfer: the parameters of a machining feature made
// from geometry, measured from the face it was made of (diameter, depth and height, through flag,
// point angle) and completed from the tool of the parameter object it was made with. It makes no
// bodies: running it writes the parameters.

#include "volumes/Cam_VolumeCalculatorBase.h"

class PARAM;

namespace Vorn::Cam
{
class VolumeCalculatorMachiningFeatureInfer : public VolumeCalculatorBase
{
public:
  explicit VolumeCalculatorMachiningFeatureInfer(const PARAM* parameters = nullptr)
      : m_parameters(parameters)
  {
  }
  const char* GetName() const override { return "MachiningFeatureInfer"; }
  // A suppressed feature is not measured.
  bool CheckInput() override;

  // The tool's attributes (of the parameter object's tool, tag parameter 7455) as the feature's
  // values where the feature has none yet, its "Diameter" first as "Diameter_1".
  void copyToolAttributes(IFeature* feature, const PARAM* parameters) const;

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  // A feature made from an entity that is no solid face and no point made on a face or in a
  // sketch (a curve) takes the entity's X and Z axes about its own origin, where they differ.
  void orientToEntity(IFeature* feature, tag_t entity, tag_t frameObject);
  // A hole wall open at both ends: rays from the middle of its axis meet no face of its body.
  static bool isThroughFace(tag_t face);
  // A threaded feature whose face gives no cylinder takes its thread from the measured values.
  void inferThreadFromFace(IFeature* feature, tag_t face, double diameter, double depth) const;

  const PARAM* m_parameters = nullptr;
};

// Registers the factory's entry for the inference of machining features (machiningFeatureInfer),
// keeping the other entries as they are; done when the library loads.
void RegisterMachiningFeatureInferEntry();
} // namespace Vorn::Cam
