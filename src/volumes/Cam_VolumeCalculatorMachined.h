#pragma once
// How far a machining feature has been machined by the operations that machine it, as solid
// bodies read from the stored cut volumes of its in-process features and from its blank volume:
// what is already removed, what is still to remove, and where the operations cut into the
// finished part (the gouges). No shape is built here.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorMachined : public VolumeCalculatorBase
{
public:
  bool        CheckInput() override { return true; }
  const char* GetName() const override { return "Machined"; }

  virtual std::vector<int> CreateMachinedBodies(IFeature* feature) = 0;

protected:
  std::vector<int> doCreateFeatureBodies() override;

  // The in-process features whose volumes count for the feature: a machining feature's own; for
  // an in-process feature its predecessors and itself; none otherwise.
  static std::vector<IInProcessFeature*> getInProcessFeatures(IFeature* feature);
  // The feature itself when it is a machining feature, else the machining feature of an
  // in-process feature; null otherwise.
  static IFeature* getMachiningFeatureOf(IFeature* feature);
  // Lets the operation bring its in-process features' geometry up to date before it is read.
  static void prepare(IInProcessFeature* feature);
};

class VolumeCalculatorAlreadyMachined : public VolumeCalculatorMachined
{
public:
  explicit VolumeCalculatorAlreadyMachined(bool withoutWorkpieceBodies)
      : m_withoutWorkpieceBodies(withoutWorkpieceBodies)
  {
  }
  const char*      GetName() const override { return "AlreadyMachined"; }
  std::vector<int> CreateMachinedBodies(IFeature* feature) override;

private:
  bool m_withoutWorkpieceBodies = false;
};

class VolumeCalculatorNotYetMachined : public VolumeCalculatorMachined
{
public:
  bool             CheckInput() override;
  const char*      GetName() const override { return "NotYetMachined"; }
  std::vector<int> CreateMachinedBodies(IFeature* feature) override;
};

class VolumeCalculatorMachinedTooMuch : public VolumeCalculatorMachined
{
public:
  bool             CheckInput() override;
  const char*      GetName() const override { return "MachinedTooMuch"; }
  std::vector<int> CreateMachinedBodies(IFeature* feature) override;
};
} // namespace Vorn::Cam
