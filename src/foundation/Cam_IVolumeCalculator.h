#pragma once
// Vorn::Cam::IVolumeCalculator: one cut-volume calculation (a feature's shape, an in-process
// feature's cut volume, a boolean of bodies), as the feature object model runs it.
//
// A calculator is made by the calculator factory (Cam_VolumeCalculatorEntries.h), owned by its
// caller and deleted through its destructor. The caller configures it through the setters, runs
// CreateFeatureBodies once and deletes it. CreateFeatureBodies answers the kernel bodies it made
// (empty when nothing was made); the bodies then belong to the caller. Lengths are in kernel
// units. The calculators themselves are built by the cut-volume subsystem.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::Cam
{
class IFeature;
class IInProcessFeature;

class IVolumeCalculator
{
public:
  virtual ~IVolumeCalculator() = default;

  // Runs the calculation; the kernel bodies made, in order.
  virtual std::vector<int> CreateFeatureBodies() = 0;

  virtual void                 SetLogProgress(bool on)                            = 0;
  virtual void                 AddBody(tag_t body)                                = 0;
  virtual void                 SetBodies(const std::vector<tag_t>& bodies)        = 0;
  virtual void                 SetPartBody(tag_t body)                            = 0;
  virtual void                 SetTransform(tag_t transform)                      = 0;
  virtual void                 SetFeature(IFeature* feature)                      = 0; // not owned
  virtual void                 SetResultLabel(const UString& label)               = 0;
  virtual void                 SetBlankBody(tag_t body)                           = 0;
  virtual std::vector<UString> GetKnowledgeClassNames(IInProcessFeature* feature) = 0;
  virtual void                 SplitIntoHoleSegments(std::vector<IFeature*>&   features,
                                                     const std::vector<tag_t>& bodies) = 0;
  virtual bool                 CheckInput()                                            = 0;

protected:
  // The construction itself, run by CreateFeatureBodies once the input passed CheckInput.
  virtual std::vector<int> doCreateFeatureBodies() = 0;

public:
  // Whether a made entity is sound; CreateFeatureBodies asks it of every result.
  virtual bool        checkEntity(tag_t entity) = 0;
  virtual const char* GetName() const           = 0;
  virtual void        DeleteTemporaryEntities() = 0;
  // Decides whether an error raised during a run is the calculator's own (an empty result)
  // or the caller's (rethrown); may clear rollback to keep the run's kernel work.
  virtual bool HandleException(int code, const char* message, bool& rollback)            = 0;
  virtual void GetInterferingPredecessors(std::vector<IInProcessFeature*>& predecessors) = 0;
  virtual bool AllowReverse() const                                                      = 0;

protected:
  IVolumeCalculator() = default;
};
} // namespace Vorn::Cam
