#pragma once
// Vorn::Cam::IInProcessFeature: one machining feature as one operation machines it. What the
// process side asks of it: its machining feature and operation, the state of its cut volume
// (geometry status), the state that the operation side gives it (operation status), the way the
// tool meets it (sense), its stock in part units, its neighbours in the program order of the
// setup, its cut-volume faces and its diagnostics.
//
// Answered by Vorn::Cam::InProcessFeature and every class below it
// ("Vorn::Cam::IInProcessFeature"). Faces are host face tags. Order queries clear their output
// first; their entries are never null. Operations that a class does not implement raise 580203
// (see schema/Schema.h).

#include "om/Object.h"
#include "sys/Types.h"
#include "sys/Vector3.h"

#include <vector>

class OPR;

namespace Vorn
{
class FEATURE_RECORD;
}

namespace Vorn::Cam
{
class IMachiningFeature;

// State of an in-process feature's cut volume.
enum FtrGeometryStatus : int
{
  FTR_GEOMETRY_NOT_GENERATED    = -1, // must be (re)computed
  FTR_GEOMETRY_FAILED           = 0,  // the calculator's input checks failed; also never created
  FTR_GEOMETRY_GENERATED        = 1,
  FTR_GEOMETRY_ALREADY_MACHINED = 2, // earlier operations remove the whole feature
  FTR_GEOMETRY_GRID_DEPENDENT   = 3, // up to date only while no 3D-grid workpiece body exists
};

// State given by the operation side; 0 at creation, other values are the operation's.
using FtrOperationStatus = int;

class IInProcessFeature : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IInProcessFeature";

  // Machining direction relative to the machining feature's Z axis.
  enum SenseStatus : int
  {
    SENSE_UNDEFINED = 0,
    SENSE_ALIGNED   = 1,
    SENSE_REVERSED  = 2,
  };

  virtual IMachiningFeature* GetFeature() const;
  virtual OPR*               GetOperation() const;
  virtual FtrGeometryStatus  GetGeometryStatus() const;
  virtual void               SetGeometryStatus(FtrGeometryStatus status);
  virtual FtrOperationStatus GetOperationStatus() const;
  virtual void               SetOperationStatus(FtrOperationStatus status);
  virtual void               Reset();
  virtual void               GetPredecessors(std::vector<IInProcessFeature*>& out) const;
  virtual void               GetSuccessors(std::vector<IInProcessFeature*>& out) const;
  virtual void               GetAllPredecessors(std::vector<IInProcessFeature*>& out) const;
  virtual void               GetAllSuccessors(std::vector<IInProcessFeature*>& out) const;
  virtual void               GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const;
  virtual void               GetInterferingSuccessors(std::vector<IInProcessFeature*>& out) const;
  virtual double             GetFloorStock() const;
  virtual double             GetWallStock() const;
  virtual void               SetFloorStock(double stock);
  virtual void               SetWallStock(double stock);
  virtual void               GetFloorFaces(std::vector<tag_t>& faces) const;
  virtual void               GetWallFaces(std::vector<tag_t>& faces) const;
  virtual void               GetOpenWallFaces(std::vector<tag_t>& faces) const;
  virtual void               GetClosedWallFaces(std::vector<tag_t>& faces) const;
  virtual void               GetTopFaces(std::vector<tag_t>& faces) const;
  virtual bool               IsCutVolumeUpToDate() const;
  virtual FEATURE_RECORD*    GetCutVolume() const;
  virtual bool               CreateCutVolume();
  virtual double             GetMinZ() const;
  virtual double             GetFloorThickness() const;
  virtual void               GetToolAxis(Math::Vector3& axis) const;
  virtual bool               OnParamIndexChange(int index);
  virtual bool               IsReversed() const;
  virtual bool               IsValidForToolpath() const;
  virtual SenseStatus        GetSenseStatus() const;
  virtual void               SetSenseStatus(SenseStatus sense);
  virtual SenseStatus        InferSense();
  virtual SenseStatus        GetDefaultSense() const;
  virtual bool               HasDiagnostics() const;
  virtual bool               IsSuspect() const;

protected:
  IInProcessFeature()           = default;
  ~IInProcessFeature() override = default;
};
} // namespace Vorn::Cam
