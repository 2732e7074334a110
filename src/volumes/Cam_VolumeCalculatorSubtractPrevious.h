#pragma once
// Vorn::Cam::VolumeCalculatorSubtractPreviousInprocessFeatures: takes from the bodies of a cut
// volume what was machined before it: first the bodies that earlier setups left in the machining
// feature's in-process workpiece, then the nominal volumes of the in-process features that come
// before this one (only the interfering ones with the interfering-only switch). Centre holes are
// never subtracted. The given bodies are changed in place; those that vanish are deleted. When
// nothing is left, the feature gets 3935049, geometry status 2 and its "START_DIAMETER" set to its
// diameter.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorSubtractPreviousInprocessFeatures : public VolumeCalculatorBase
{
public:
  VolumeCalculatorSubtractPreviousInprocessFeatures() = default;
  ~VolumeCalculatorSubtractPreviousInprocessFeatures() override { m_operation = nullptr; }

  void        SetFeature(IFeature* feature) override;
  bool        CheckInput() override;
  const char* GetName() const override { return "SubtractPreviousInprocessFeatures"; }
  void        SetInterferingOnly(bool on) { m_interferingOnly = on; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> subtractPreviousSetups(IInProcessFeature*        feature,
                                            const std::vector<tag_t>& bodies);
  std::vector<tag_t> subtractPredecessors(tag_t body, IInProcessFeature* feature);

  OPR* m_operation       = nullptr;
  bool m_interferingOnly = false;
  bool m_setupChecked    = false;
};
} // namespace Vorn::Cam
