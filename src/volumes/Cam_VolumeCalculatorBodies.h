#pragma once
// Calculators over given bodies: a copy of the first input body, and the first input body moved
// in place by the calculator's transform.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorCopyBody : public VolumeCalculatorBase
{
public:
  VolumeCalculatorCopyBody() { SetLogProgress(false); }
  bool        CheckInput() override { return checkBodies(); }
  const char* GetName() const override { return "CopyBody"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;
};

class VolumeCalculatorTransformBody : public VolumeCalculatorBase
{
public:
  bool        CheckInput() override { return checkBodies(); }
  const char* GetName() const override { return "TransformBody"; }

  // The body moved in place by the transform; 0 for body 0, the body untouched for transform 0.
  tag_t transformOneBody(tag_t body, tag_t transform) const;

protected:
  std::vector<int> doCreateFeatureBodies() override;
};
} // namespace Vorn::Cam
