#pragma once
// Distribution of feature geometry: the features of a feature geometry group become the native
// geometry of the objects placed under it. Each kind of receiving object is served by one
// handler; the handlers register, in one fixed order, with the process-wide
// GeometryDistributionManager, which hands each request to the first handler that accepts the
// receiving object (CanHandle). Receivers are judged by exact class: a subclass of a served class
// is not served by that handler.
//
//   CylindricalGeometryDistributor  hole and boss groups and feature operations: nothing to do
//   MillAreaDistributor             MILL_area: floors as cut area (3008), the rest as walls (3017)
//   MillBoundaryDistributor         MILL_bnd: part boundaries (3003) by FeatureMillBoundary
//   SurfaceContouringDistributor    SCOPR: all faces as drive geometry (3008)
//   TurnContainmentDistributor      TURN_featr: nothing to do
//   WedmDistributor                 WEDM_int, WEDM_ext: boundaries by FeatureWedmBoundary
//
// No handler raises: results are booleans, and the handlers that build geometry say in the
// listing window what they distributed. Geometry a receiver already has is never overwritten.

class PARAM;

namespace Vorn::Cam
{
class FeatureGeometry;

class IDistributionHandler
{
public:
  virtual bool CanHandle(PARAM* receiver)                             = 0;
  virtual bool Distribute(FeatureGeometry* group, PARAM* receiver)    = 0;
  virtual bool CanDistribute(FeatureGeometry* group, PARAM* receiver) = 0;
  virtual ~IDistributionHandler()                                     = default;
};

class IDistributionCompositeHandler
{
public:
  virtual void AddHandler(IDistributionHandler* handler) = 0;
  virtual ~IDistributionCompositeHandler()               = default;
};

class GeometryDistributionManager : public IDistributionHandler,
                                    public IDistributionCompositeHandler
{
public:
  // The process-wide manager, made on the first call and never destroyed.
  static GeometryDistributionManager* GetInstance();

  bool CanHandle(PARAM* receiver) override;
  bool Distribute(FeatureGeometry* group, PARAM* receiver) override;
  bool CanDistribute(FeatureGeometry* group, PARAM* receiver) override;
  // Appends a handler (not owned; a null one is ignored, one already there is not added again).
  void AddHandler(IDistributionHandler* handler) override;

  // The handlers in the order they are asked.
  int                   HandlerCount() const;
  IDistributionHandler* Handler(int index) const;

private:
  GeometryDistributionManager() = default;
  struct Handlers;
  Handlers* m_handlers = nullptr;
};

// Makes the six handlers and adds them to the manager in the order above, and fills the table of
// distribution messages; done once when the library loads (later calls do nothing).
void RegisterGeometryDistribution();
} // namespace Vorn::Cam
