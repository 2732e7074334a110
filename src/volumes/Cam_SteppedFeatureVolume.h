#pragma once
// Vorn::Cam::SteppedFeatureVolume: the cut volume of a stepped hole or pocket, a stack of coaxial
// round steps read from numbered feature attributes.
//
// Step n (from 1) is DIAMETER_n with DEPTH_n (the depth of its bottom below the feature's origin)
// and optional DEPTH_/RADIUS_/ANGLE_TOP_CHAMFER_n, DEPTH_/RADIUS_/ANGLE_BOTTOM_CHAMFER_n and
// ANGLE_BOTTOM_n (the half-angle of the transition cone below it; 90 is a flat shoulder). The
// unnumbered "DEPTH" is the feature's depth (a hole's last step reaches it; a pocket ends in a
// cone tip there), "DEPTH_TOP_CHAMFER", "ANGLE_TOP_CHAMFER", "RADIUS_TOP_CHAMFER" its entrance
// chamfer; "THREAD_DIAMETER_NR" names a threaded step, which takes "THREAD_MAJOR_DIAMETER" when
// that is wider. Depths run along the feature's -Z from its origin; angles are degrees.
//
// Each piece (a cylinder per step, a cone per conical chamfer, transition and pocket tip) is a
// kernel solid united into the body built so far; a piece that cannot be built is skipped and
// its kernel work rolled back. Chamfers given by a radius only build nothing. CreateVolume
// answers a list of exactly one tag, 0 when nothing was built.
//
// Every CreateVolume reads all steps and the feature's frame again, so a creator kept by the
// volume factory follows an edited step or a moved feature.

#include "kernel/qb.h"
#include "volumes/Cam_VolumeFactory.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Vorn::Cam
{
class SteppedFeatureVolume
    : public Schema::Generated<SteppedFeatureVolume, FeatureVolumeCreator, IFeatureVolume>
{
  MF_SCHEMA_CLASS(SteppedFeatureVolume);

public:
  enum Type
  {
    kHole   = 0,
    kPocket = 1,
  };
  using ValueMap = std::unordered_map<std::string, double>;

  static constexpr const char* kClassName = "Vorn::Cam::SteppedFeatureVolume";
  static int                   ThisClassId;
  static OM::AttributeId       m_nStepsAttId, m_eTypeAttId, m_dLastDepthAttId, m_valueMapAttId,
      m_qbBodyAttId, m_qbBasisAttId;

  void             InitCreate(const IFeature* feature, Type type);
  std::vector<int> CreateVolume() override;

  static std::string GetAttributeName(const char* name, int index);

  int       GetBody() const { return m_qbBody; }
  double    GetLastDepth() const { return m_dLastDepth; }
  int       GetStepCount() const { return m_nSteps; }
  Type      GetType() const { return static_cast<Type>(m_eType); }
  ValueMap* GetValueMap() const { return m_values.get(); }

  int    m_nSteps     = 1;
  int    m_eType      = kHole;
  double m_dLastDepth = 0.0;
  void*  m_valueMap   = nullptr; // the owned ValueMap
  int    m_qbBody     = 0;
  void*  m_qbBasis    = nullptr; // the owned placement, kernel units

protected:
  SteppedFeatureVolume() = default;
  void implement_destroy();

private:
  // Pieces of the volume that touch no other piece yet (a step below a chamfer that is not
  // built): kept beside the body and handed back with it.
  std::vector<int> m_pieces;

  void SetBody(int body);
  void SetLastDepth(double depth);
  void SetStepCount(int count);
  // With the host's debugging on and "CamCutVolume_ShowProgress" not turned off, every new body
  // and depth is shown (a preview copy, a point on the axis) with a dialog.
  static bool showsProgress();

  bool   GetParameters(const IFeature* feature);
  bool   ReadBasis(const IFeature* feature);
  double GetAttributeValue(const char* name);
  double GetValueFromMap(const char* name, int index);
  double value(const std::string& name);
  void   store(const std::string& name, double value);
  void   unite(int piece);

  int  CreateCone(double diameter, double height, double depth, double angle, bool reversed);
  bool AddCylinder(int n);
  bool AddTopChamfer(int n);
  int  CreateConicalTopChamfer(int n);
  bool AddBottomChamfer(int n);
  int  CreateConicalBottomChamfer(int n);
  bool AddBottom(int n);
  int  CreateConicalBottom(int n);
  bool AddBottomPocket(int n);

  const QB_AXIS2_sf_t& basis() const { return *m_basis; }

  // What the two opaque members point to. The storage lives and dies with the C++ object, so
  // an object that goes without its hooks (a session reset, an undo) takes it along, and one
  // that undo brings back starts with storage of its own.
  std::unique_ptr<ValueMap>      m_values;
  std::unique_ptr<QB_AXIS2_sf_t> m_basis;
};

struct SteppedFeatureVolumeFactory
{
  static SteppedFeatureVolume* Create(const IFeature* feature, SteppedFeatureVolume::Type type);
};
} // namespace Vorn::Cam
