#pragma once
// The boundary engines turn the features of a feature geometry group into CAM boundaries of a
// receiving geometry group (FeatureMillBoundary: part boundaries of a milling-boundary group;
// FeatureWedmBoundary: the wire-EDM boundaries of a wire-EDM group). FeatureBoundaryEngine is what
// both share: a memory pool with the run's boundary list, the debug printer, the record of why
// each rejected feature was not distributed, and the steps both engines take.
//
// Every Generate runs Initialize, the engine's work and Cleanup, so a run starts with a new pool
// and an empty list and nothing but the (cleared) record survives it. Diagnostics go to the debug
// printer at level 2: they show when the environment variable TELV_CAM_FEATURE_PROCESS gives a
// level of 2 or more (read once per process); the host debug flag "Cam_FeatureProcess" at 1 with
// host debugging on raises the level to at least 1.

#include "cam/Boundary.h"
#include "process/Cam_FeatureProcessDebug.h"
#include "sys/UString.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PARAM;

namespace Vorn
{
class NCFEAT;
namespace OM
{
class Object;
}
} // namespace Vorn

namespace Vorn::Cam
{
class FeatureGeometry;

class IFeatureBoundaryEngine
{
public:
  virtual bool Generate(FeatureGeometry* group, PARAM* receiver) = 0;
  virtual ~IFeatureBoundaryEngine()                              = default;
};

class FeatureBoundaryEngine : public IFeatureBoundaryEngine
{
public:
  static constexpr const char* kPoolName = "FEATURE_BOUNDARY_ENGINE_POOL";

  FeatureBoundaryEngine();
  ~FeatureBoundaryEngine() override;
  FeatureBoundaryEngine(const FeatureBoundaryEngine&)            = delete;
  FeatureBoundaryEngine& operator=(const FeatureBoundaryEngine&) = delete;

  virtual void Initialize();
  virtual void Cleanup();

  int Verbosity() const { return m_verbosity; }

protected:
  // The frame of every Generate: group and receiver kept, Initialize, the engine's work, Cleanup;
  // an exception of the work is reported (ReportFailure), the pool cleaned up and the run fails.
  bool GenerateWith(FeatureGeometry* group, PARAM* receiver, const std::function<bool()>& work);
  // Each record of the tags through process, distributed when it answers true, then the report
  // of both; a tag of no feature record is passed over.
  void DistributeFeatures(const std::vector<tag_t>&           tags,
                          const std::function<bool(NCFEAT*)>& process);
  // Whether the run's list holds a boundary; without one the listing says none of the kind was
  // made.
  bool HasBoundaries(const char* kind) const;
  // The object is of exactly this class, not of one derived from it.
  static bool IsExactly(const PARAM* object, int classId);
  // A parameter is there to read when its class has it and it is not unset (status 0 or 1);
  // false for no object.
  static bool IsPresent(const PARAM* object, int index);
  // The faces a feature record stands on; none for no record or one without geometry.
  static std::vector<tag_t> FacesOf(OM::Object* record);
  // Floors: planar faces whose normal is parallel to the axis; sides: every other face.
  static void SplitFaces(const std::vector<tag_t>& faces, const double axis[3],
                         std::vector<tag_t>& floors, std::vector<tag_t>& sides);
  // A boundary of the curves on the plane with the engine's flag and type; null for no curves
  // or when the host reports an error.
  BND_s* CreateCurveBoundary(const std::vector<tag_t>& curves, const double origin[3],
                             const double normal[3]);
  // Face boundaries of the planar faces into the list; true when one was added.
  bool    AddFaceBoundaries(const std::vector<tag_t>& faces);
  FBND_s* CreateFaceBoundaryAnalysis(const std::vector<tag_t>& faces, FBND_item_cb_t callback);
  // One of the feature's access vectors within the length tolerance of the axis (a feature
  // without any passes); false when they cannot be asked.
  bool           TestAccessVector(NCFEAT* feature, const double axis[3]);
  static UString FeatureName(const NCFEAT* feature);
  // Distributed features, then rejected ones with the recorded reason (entry 25 without one).
  void Report(const std::vector<NCFEAT*>& distributed, const std::vector<NCFEAT*>& rejected);
  void Reject(NCFEAT* feature, int message) { m_rejections[feature] = message; }
  void Debug(int level, const char* format, ...) const
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  // What Generate does with an exception of a run: reported, its text (or "+++Failure in unknown
  // reason.") in the listing window.
  static void        ReportFailure(const char* file, int line);
  static const char* ReceiverName(const PARAM* receiver);

  CMEM_pool_s*                         m_pool           = nullptr;
  PARAM*                               m_receiver       = nullptr;
  FeatureGeometry*                     m_group          = nullptr;
  GM_list_s*                           m_list           = nullptr;
  double                               m_axis[3]        = {0.0, 0.0, 0.0};
  int                                  m_axisType       = 0;
  int                                  m_faceOptions[3] = {1, 1, 1};
  int                                  m_boundaryType   = 0;
  int                                  m_listType       = 0;
  int                                  m_boundaryFlag   = 0;
  std::unique_ptr<FeatureProcessDebug> m_debug;
  int                                  m_verbosity = 0;
  std::map<NCFEAT*, int>               m_rejections;
};

// Part boundaries (3003) of a milling-boundary group: one closed curve boundary per feature with
// walls, face boundaries of the floor of a feature without.
class FeatureMillBoundary : public FeatureBoundaryEngine
{
public:
  FeatureMillBoundary();
  bool Generate(FeatureGeometry* group, PARAM* receiver) override;
  void Initialize() override;
  void Cleanup() override;

private:
  bool Run();
  bool BuildBoundaries();
  bool ProcessFeature(NCFEAT* feature);
  bool CurveBoundaryOfSides(NCFEAT* feature, const std::vector<tag_t>& sides);
  bool m_operationAxis = false;
};

// Wire-EDM boundaries of a wire-EDM group: upper and lower contours of the side walls (four-axis),
// or face boundaries of planar floors (two-axis).
class FeatureWedmBoundary : public FeatureBoundaryEngine
{
public:
  FeatureWedmBoundary();
  bool Generate(FeatureGeometry* group, PARAM* receiver) override;
  void Initialize() override;
  void Cleanup() override;

private:
  void Prepare();
  bool Run();
  bool ProcessFeature(NCFEAT* feature);
  bool UpperLowerBoundaries(const std::vector<tag_t>& sides);
  void SetBoundaries(GM_list_s* list);
};
} // namespace Vorn::Cam
