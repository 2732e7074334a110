#pragma once
// The legacy feature geometry groups as the feature process subsystem sees them: the class ids of
// FBM_geom and FeatureProcessGeometry and the way from an object to its FBM_geom. The legacy
// feature groups register them when they are loaded; until then both class ids are 0, no object
// is of either class and nothing is taken as an FBM_geom. Registering again replaces the entry;
// Reset forgets it.

class PARAM;

namespace Vorn
{
class FBM_geom;
}

namespace Vorn::Cam
{
class FeatureGroupClasses
{
public:
  struct Entry
  {
    int fbmGeomClassId                = 0;
    int featureProcessGeometryClassId = 0;
    // The object as FBM_geom; null when it is none.
    FBM_geom* (*asFbmGeom)(PARAM* object) = nullptr;
  };

  static int FbmGeomClassId() { return registered().fbmGeomClassId; }
  static int FeatureProcessGeometryClassId() { return registered().featureProcessGeometryClassId; }
  static FBM_geom* AsFbmGeom(PARAM* object)
  {
    return object && registered().asFbmGeom ? registered().asFbmGeom(object) : nullptr;
  }

  static void Register(const Entry& entry) { registered() = entry; }
  static void Reset() { registered() = Entry{}; }

private:
  // One entry for the process, whichever library asks.
  static Entry& registered()
  {
    static Entry entry;
    return entry;
  }
};
} // namespace Vorn::Cam
