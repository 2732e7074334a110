#pragma once
// Vorn::Cam::SIPW: the face labels of tool sweeps.
//
// Every face of an operation's tool sweep is labelled with the face of the finished part it lies
// on (the operation's part geometry): that face's journal identifier, from version 1 on followed
// by the sweep face's surface and, for a plane, how it stands to the tool axis of the motion that
// swept it ("Vertical" walls, "Horizontal" floors, "Slanted"). When the workpiece is recalculated
// the labels are what pair the faces of the old and the new sweep, so references to workpiece
// faces survive. A face is found by rays: from points of the sweep face a ray is cast against the
// part's bodies and the face hit at (nearly) zero distance is the part face.
//
// How a face is labelled is a matching scheme of a version (0, 1, 2). Each version writes its
// labels under names of its own ("Name of product face_0"), so a sweep carries the labels of
// several versions side by side; its feature record says which one is in force (active) and which
// is the newest it carries (best). The labels live as user attributes of the host faces and are
// carried through kernel face attributes when the sweep's body is copied and rebuilt.
//
// Points and vectors are in part units unless said otherwise. Contract checks report at the host's
// checking level and processing goes on with the documented result. Nothing here keeps state
// between calls; scheme objects and inputs are made and deleted by their callers.

#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class PARAM;
class OPR;

namespace Vorn
{
class FEATURE_RECORD;
namespace OM
{
class Object;
}
namespace Solid
{
class Face;
}
} // namespace Vorn

namespace Vorn::Cam::SIPW
{
class IMatchingScheme
{
public:
  enum class VERSION : std::uint32_t
  {
    V0  = 0,
    V1  = 1,
    V2  = 2,
    EoE = 3,
  };

  class Input
  {
  public:
    virtual ~Input() = default;
  };

  virtual ~IMatchingScheme() = default;
  // Labels the faces of the input's bodies.
  virtual void LabelFaces(const Input* pInput) = 0;
  // Puts a feature's faces into the order in which the history numbers its face labels.
  virtual void SortFacesForLabeling(FEATURE_RECORD* pFeature, std::vector<tag_t>& faces) = 0;
};

using VERSION = IMatchingScheme::VERSION;

// What schemes 0 to 2 label: the sweep's solid bodies and the operation whose part geometry gives
// the product bodies.
class MatchingInputV0toVx : public IMatchingScheme::Input
{
public:
  MatchingInputV0toVx(const std::vector<tag_t>& bodies, const OPR* pOperation)
      : m_vecBodies(bodies), m_pOperation(pOperation)
  {
  }
  std::vector<tag_t> GetBodies() const { return m_vecBodies; }
  const OPR*         GetOperation() const { return m_pOperation; }

private:
  std::vector<tag_t> m_vecBodies;
  const OPR*         m_pOperation;
};

class MatchingScheme : public IMatchingScheme
{
public:
  explicit MatchingScheme(VERSION version) : m_version(static_cast<std::uint32_t>(version)) {}
  VERSION GetVersion() const { return static_cast<VERSION>(m_version); }
  // Leaves the kernel's order (and says so at checking level 1 outside automatic tests).
  void SortFacesForLabeling(FEATURE_RECORD* pFeature, std::vector<tag_t>& faces) override;

private:
  std::uint32_t m_version;
};

// A ray's hit: face 0 and distance 1e19 for nothing.
struct FaceHit
{
  tag_t  face     = NULL_TAG;
  double distance = 1e19;
};

struct RangeResult
{
  double       distance = 1e19;
  Math::Point3 point;
  bool         found = false;
};

// Version 0: the label is the product face's journal identifier, rays go along the face normal and
// an origin on an edge moves 0.1 % toward the face's midpoint.
class MatchingSchemeV0 : public MatchingScheme
{
public:
  MatchingSchemeV0(VERSION version, double edgeOffsetRatio)
      : MatchingScheme(version), m_edgeOffsetRatio(edgeOffsetRatio)
  {
  }
  double GetEdgeOffsetRatio() const { return m_edgeOffsetRatio; }

  void LabelFaces(const Input* pInput) override;

  virtual void               LabelBodies(std::vector<tag_t> bodies, const PARAM* geometrySource);
  virtual std::vector<tag_t> GetCounterBodies(const PARAM* geometrySource);
  virtual void               SetProductFaceTag(tag_t tTargetFace, tag_t tProductFace);
  virtual UString            GetProductFaceName(tag_t tTargetFace, tag_t tReferenceFace);
  virtual tag_t         FindProductFace(tag_t face, const std::vector<tag_t>& vecCounterBodies);
  virtual FaceHit       FindProductFaceFromPoint(tag_t face, const Math::Point3& point,
                                                 const Math::Point3&       midpoint,
                                                 const std::vector<tag_t>& vecCounterBodies);
  virtual FaceHit       PickFace(const Math::Point3& origin, const Math::Vector3& vecDirection,
                                 const std::vector<tag_t>& vecZqCounterBodies);
  virtual Math::Point3  GetRayOrigin(tag_t face, const Math::Point3& point,
                                     const Math::Point3& midpoint);
  virtual Math::Vector3 GetRayDirection(tag_t face, const Math::Point3& origin);

protected:
  void SetVersionedUserAttribute(tag_t object, const UString& strAttribute, const UString& value);
  void SetVersionedUserAttribute(tag_t object, const UString& strAttribute, int value);

private:
  double m_edgeOffsetRatio;
};

// Version 1: the label adds the surface and a plane's stand to the tool axis; rays of slanted and
// curved faces go across the axis; edge origins move 1 %.
class MatchingSchemeV1 : public MatchingSchemeV0
{
public:
  explicit MatchingSchemeV1(VERSION version) : MatchingSchemeV0(version, 0.01) {}
  UString       GetProductFaceName(tag_t tTargetFace, tag_t tReferenceFace) override;
  Math::Vector3 GetRayDirection(tag_t face, const Math::Point3& origin) override;
};

// Version 2: labels as version 1, and a feature's faces are numbered in the history's
// associativity order, whatever order the kernel gives them in.
class MatchingSchemeV2 : public MatchingSchemeV1
{
public:
  explicit MatchingSchemeV2(VERSION version) : MatchingSchemeV1(version) {}
  void SortFacesForLabeling(FEATURE_RECORD* pFeature, std::vector<tag_t>& faces) override;
};

// ---- the framework ----
// A new scheme of the version, none for anything but 0, 1, 2 (the caller deletes it).
IMatchingScheme*        CreateMatchingScheme(VERSION version);
IMatchingScheme::Input* CreateMatchingInput(const std::vector<tag_t>& bodies,
                                            const OPR*                pOperation);
void                    ApplyMatchingScheme(const IMatchingScheme::Input* pInput, VERSION version);
// Each version of the set in ascending order.
void ApplyMatchingSchemes(const IMatchingScheme::Input* pInput, const std::set<VERSION>& versions);
void SortFacesForLabeling(FEATURE_RECORD* pFeature, std::vector<tag_t>& faces);
std::vector<VERSION> GetSupportedVersions();
// The record's versions: 2 for a record without bodies, 0 without the attribute (a record made
// before schemes), a stored value of 3 or more is reported and read as 2, a negative one as 0.
VERSION            GetActiveMatchingScheme(FEATURE_RECORD* pFeature);
VERSION            GetBestMatchingScheme(FEATURE_RECORD* pFeature);
void               SetActiveMatchingScheme(FEATURE_RECORD* pFeature, VERSION version);
void               SetBestMatchingScheme(FEATURE_RECORD* pFeature, VERSION version);
bool               HasMatchingSchemes(FEATURE_RECORD* pFeature);
std::vector<tag_t> GetBodiesOfFeature(FEATURE_RECORD* pFeature);
// Shows the version's labels as the faces' names on every body of the record (a legacy record is
// given versions 0 and its old labels are converted first). Nothing for a null record.
void ActivateMatchingScheme(FEATURE_RECORD* pFeature, VERSION version);

// ---- face-label attributes and their transfer ----
inline constexpr const char* kNameOfProductFace = "Name of product face";
inline constexpr const char* kTagOfProductFace  = "Tag of product face";
inline constexpr const char* kToolAxisOfMotion  = "Tool axis of motion";
inline constexpr const char* kActiveVersionName = "Active Matching Scheme version";
inline constexpr const char* kBestVersionName   = "Best Matching Scheme version";

UString     MakeVersionedAttributeName(const UString& base, VERSION version);
std::string MakeVersionedAttributeName(const std::string& base, VERSION version);
// On a host face, or each face of a host body; anything else is left alone.
void CopyFaceLabelsToKernel(tag_t zqEntity);
void CopyFaceLabelsFromKernel(tag_t zqEntity);
void ConvertLegacyFaceLabels(tag_t zqEntity);
void ActivateFaceLabels(tag_t zqEntity, VERSION version);
// A copy of the kernel body whose faces carry the labels of the source's faces; a kernel error is
// raised again after the copy's tracking data is released (no partial copy is answered).
tag_t CopyKernelBodyWithFaceLabels(tag_t body);
void  RemoveKernelFaceLabels(tag_t body);
// The feature records that reference the object, in the host's order.
void GetReferencingFeatureRecords(const OM::Object* object, std::vector<OM::Object*>& out);

// ---- helpers of the schemes ----
// The 25 points of the face's 5 x 5 parameter grid, each pulled onto the face where it lies off it.
std::vector<Math::Point3> SampleFacePoints(tag_t zqFace);
RangeResult FindClosestPoint(const std::vector<tag_t>& solids, const Math::Point3& point);
bool        UpdateClosestPoint(tag_t solid, const Math::Point3& point, Math::Point3& closest,
                               double& distance);
RangeResult RangeToSolid(tag_t solid, const Math::Point3& point);
// A product body counts when it is the work part's own or seen through a component placed
// directly under the root part.
bool        IsDirectChildOfRoot(tag_t object);
const char* GetSurfaceTypeName(const Solid::Face* face);
} // namespace Vorn::Cam::SIPW
