#pragma once
// Vorn::Cam::FeatureAdapter: one view over any machining feature, whatever made it (a standard
// feature of this library, an NC feature record from recognition, identification or tagging), as
// a standard feature: its location and whether an in-process feature machines it reversed. The
// hole, boss, groove and thread adapters derive from it and read the feature's named attributes,
// its geometry roles and its faces.
//
// Adapters are transient: never stored in the part, never copied, owned by whoever made them.
// An adapter never owns the feature it views and must not outlive it. Missing data never raises:
// a missing role, face, axis or attribute shows as false, null, -1 or an empty list.
//
// Vorn::Cam::FeatureAdapters reads the step structure of stepped holes from their machining-area
// role names ("FACES_%s_%d" of area and step, "FACES_%s" for step 0; areas "TOP_CHAMFER",
// "CYLINDER", "BOTTOM_CHAMFER", "BOTTOM"; steps counted from 1 at the hole entry) and from their
// knowledge-engine feature types (types derived from "STEP"; names "STEP<n>HOLE<b>" carry n steps
// and b back steps, the last b steps, machined from the far side). The type tests go through the
// work part's recogniser: without a running knowledge engine every type test is false.

#include "foundation/Cam_IFeatureStandard.h"
#include "kernel/EntityInterrogator.h"
#include "sys/SharedPtr.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <cstddef>
#include <vector>

namespace Vorn::Cam
{
class IFeature;
class IMachiningFeature;
class FeatureRole;

class FeatureAdapter : public IFeatureStandard
{
public:
  explicit FeatureAdapter(IFeature* pFeature);
  // m_pRole := the feature's role of that name (null for an empty name or when it has none).
  FeatureAdapter(IFeature* pFeature, const UString& strRoleName);
  ~FeatureAdapter() override;
  FeatureAdapter(const FeatureAdapter&)            = delete;
  FeatureAdapter& operator=(const FeatureAdapter&) = delete;

  // Storage from the host's memory service.
  static void* operator new(std::size_t size);
  static void  operator delete(void* block) noexcept;

  // The viewed feature's object (null without a feature); an adapter is no object of its own.
  const OM::Object* GetBaseOMObject() const override;
  OM::Object*       GetBaseOMObject() override;

  // Not provided: a contract report, then SENSE_NONE / no effect.
  SenseType GetSense() const override;
  void      SetSense(SenseType sense) override;
  // The feature's position and X, Y, Z axes; false without a feature or at the first refusal.
  bool GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                   Math::Vector3& axisZ) const override;
  // Whether pFeature, an in-process feature, machines against its machining feature's Z axis.
  // Looks only at pFeature; false for anything that is not an in-process feature.
  virtual bool IsReversed(IFeature* pFeature) const;

protected:
  UString            GetRoleName() const;
  std::vector<tag_t> GetFaces() const;
  // The interrogator of the adapter's single face, made once and kept; null while the adapter has
  // not exactly one face (tried again at the next call).
  Memory::SharedPtr<IEntityInterrogator> GetEntityInterrogator() const;
  // The viewed feature as a machining feature (null when it answers no such interface).
  const IMachiningFeature* GetMachiningFeature() const;

  IFeature*    m_pFeature = nullptr;
  FeatureRole* m_pRole    = nullptr;

private:
  mutable Memory::SharedPtr<IEntityInterrogator> m_interrogator;
};

namespace FeatureAdapters
{
// Step of a machining-area role, read from the role name's last character alone
// ("FACES_TOP_CHAMFER" is step 1, a role beginning with "FACES_BOTTOM" without a step digit the
// last step), and the cylinder role of that step. False, step -1 or 0, for a null feature, an empty
// name or a step below 1; a step written with two digits is not read.
bool GetStepRole(const IMachiningFeature* pMachiningFeature, const UString& strRoleName,
                 int& nStepNumber, UString& strFacesCylinderRole);
// Steps named by the feature's object type or its nearest parent type that names one.
bool GetNumberOfSteps(const IMachiningFeature* pMachiningFeature, int& nSteps);
// Back steps named by the first type of the chain spelled "STEP<n>HOLE<b>"; 0 when none is.
void GetNumberOfBackSteps(const IMachiningFeature* pMachiningFeature, int& nBackSteps);
// For a feature whose type derives from "STEP": the type's step and back-step counts and the
// role's step. False, all -1, otherwise.
bool GetStepNumbers(const IMachiningFeature* pMachiningFeature, const UString& strRoleName,
                    int& nTypeStepNumber, int& nTypeBackStepNumber, int& nStepNumber);
// Whether the faces of the role are reached from the feature's default access side: false only
// for the back steps of a "STEP1HOLE" type (past L = steps - back steps, and the bottom areas of
// step L itself).
bool IsDefaultAccessDirectionAligned(const IMachiningFeature* pMachiningFeature,
                                     const UString&           strRoleName);
// A "STEP1HOLE" type whose chain names "HOLE1": one back step.
bool IsOneBackStepHole(const IMachiningFeature* pMachiningFeature);
} // namespace FeatureAdapters
} // namespace Vorn::Cam
