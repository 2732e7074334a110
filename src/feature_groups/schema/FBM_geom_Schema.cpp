// Schema "Vorn::FBM_GEOM" (version 7; older files name it "FBM_GEOM"): the feature geometry group
// and the feature process group with its knowledge library and process status. Registering it
// makes feature process groups the groups the knowledge engine files generated operations under.
#include "feature_groups/FBM_geom.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "process/Cam_FeatureGroupClasses.h"

namespace Vorn
{
int             FBM_geom::ThisClassId               = 0;
int             FeatureProcessGeometry::ThisClassId = 0;
OM::AttributeId FeatureProcessGeometry::m_knowledgeLibraryAttId{};
OM::AttributeId FeatureProcessGeometry::m_processStatusAttId{};

void RegisterFeatureGroupSchema()
{
  using namespace OM;
  namespace S = Cam::Schema;
  using P     = FeatureProcessGeometry;
  Cam::RegisterFeatureGeometrySchema();
  static const AttributeDescription kRows[] = {
      S::Row<&P::m_knowledgeLibrary>(P::m_knowledgeLibraryAttId, "m_knowledgeLibrary", 4001,
                                     kAttUString | kAttVariableStorage, TypeWord(kTypeUString)),
      S::Row<&P::m_processStatus>(P::m_processStatusAttId, "m_processStatus", 4002, 0x0,
                                  TypeWord(kTypeInteger)),
  };
  // Older files name the classes without their namespace.
  S::ClassDescription group =
      S::Describe<FBM_geom>(1000, 0x0, Cam::FeatureGeometry::kClassName, 0x02CC5D05u);
  group.legacyName            = "FBM_geom";
  S::ClassDescription process = S::Describe<P>(4000, 0x0, kRows, FBM_geom::kClassName, 0xBF44B560u);
  process.legacyName          = "FeatureProcessGeometry";
  static const S::SchemaRegistration registration("Vorn::FBM_GEOM", 7,
                                                  {"FBM_GEOM", "Vorn::FBM_GEOM"}, {group, process});
  static const bool                  registered = []
  {
    Cam::FeatureProcessGeometryFactory::Register(
        {[](tag_t part) -> Cam::FeatureGeometry* { return FeatureProcessGeometry::Create(part); },
         [](const OM::Object* object)
         { return dynamic_cast<const FeatureProcessGeometry*>(object) != nullptr; }});
    // The feature process mediator tells the groups by class and walks up to them.
    Cam::FeatureGroupClasses::Register({FBM_geom::ThisClassId, FeatureProcessGeometry::ThisClassId,
                                        [](PARAM* object) -> FBM_geom*
                                        { return dynamic_cast<FBM_geom*>(object); }});
    return true;
  }();
  (void)registered;
}

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterFeatureGroupSchema(), true);
}
} // namespace Vorn
