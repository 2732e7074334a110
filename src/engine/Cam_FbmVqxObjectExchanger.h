#pragma once
// The object exchanger of a host application that builds its processes from templates: its
// engine objects stand for template objects that exist complete (an operation with all its
// settings, a machining feature, an in-process feature) in a template part or elsewhere in the
// same part, and each result becomes a copy of its template rather than an object rebuilt from
// the engine's members. Only the three operations that produce host objects differ from the
// ordinary exchanger; every import and the export of features, groups, tools and setups are
// inherited as they are.
//
// Every engine object given to it carries, as its external tag, the tag of its template. A
// machining feature is cloned onto another workpiece that sees the same component (a clone with
// the engine feature's name and no prototype); an in-process feature is made by giving the named
// machining feature to the named operation, with the template's attributes, lock, sense and
// geometry status; an operation is pasted with reference, with the groups above it the target
// lacks, and keeps none of the template's features. Failures are raised with the library's codes
// (3935117 to 3935122) or the host's code of a failed paste or reference removal; the clipboard
// and the part context are left as they were before the copy, whichever way it ends.
//
// The library never makes one: the host application constructs it on its engine and uses it in
// place of the engine's own object exchanger.

#include "engine/Cam_FbmEngineExchangers.h"

#include <vector>

class OPR;
class PARAM;
class QivFbmFeature;
class QivFbmOperation;

namespace Vorn::Cam
{
class IFeature;

class FbmVqxObjectExchanger : public FbmObjectExchanger
{
public:
  explicit FbmVqxObjectExchanger(FbmEngine* engine);
  FbmVqxObjectExchanger(const FbmVqxObjectExchanger&)            = default;
  FbmVqxObjectExchanger& operator=(const FbmVqxObjectExchanger&) = default;
  ~FbmVqxObjectExchanger() override;

  using FbmObjectExchanger::exportOperation;

  // A new host feature cloned from the template; null for a template that is neither a machining
  // nor an in-process feature.
  IFeature* copyFeature(const QivFbmFeature* engineFeature) const override;
  // A new host operation cloned from the template.
  OPR* copyOperation(const QivFbmOperation* engineOperation) const override;
  // The operation is a copy of its template already: nothing is written into it.
  void exportOperation(const QivFbmOperation* engineOperation, OPR* operation) const override;

protected:
  IFeature* _exportMachiningFeatureByCloning(const QivFbmFeature* engineFeature) const;
  IFeature* _exportInProcessFeatureByCloning(const QivFbmFeature* engineFeature) const;
  OPR*      _exportOperationByCloning(const QivFbmOperation* engineOperation) const;
  // The objects to paste (groups before the operation) and the group they are pasted into.
  void _getOperationCloneInput(const QivFbmOperation* engineOperation, std::vector<PARAM*>& input,
                               PARAM*& target) const;
  void _getOperationCloneInputIntraPart(const QivFbmOperation* engineOperation,
                                        std::vector<PARAM*>& input, PARAM*& target) const;
  void _getOperationCloneInputInterPart(const QivFbmOperation* engineOperation,
                                        std::vector<PARAM*>& input, PARAM*& target) const;
  OPR* _doOperationClone(std::vector<PARAM*>& input, PARAM* target) const;
};
} // namespace Vorn::Cam
