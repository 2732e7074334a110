/*
 * Creates records for recognised modelling features. The factory allocates the record, and
 * initialisation passes feature, body and mirror path to the base class before it asks for faces
 * and placement and marks the record up to date.
 */
#include "ncfeat/NCFEAT_standard.h"

#include "engine/DBC.h"
#include "part/Part.h"
#include "sys/Memory.h"

namespace Vorn
{
int NCFEAT_standard::ThisClassId = 0;

NCFEAT_standard* NCFEAT_standardFactory::object(tag_t owner, const UString& type,
                                                tag_t featureRecord, tag_t body,
                                                const std::vector<tag_t>& mirrorPath)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_standard>();
  record->init_object(owner, type, featureRecord, body, mirrorPath);
  return record;
}

void NCFEAT_standard::init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                                  const std::vector<tag_t>& mirrorPath)
{
  const tag_t tagCadFeature = featureRecord;
  const tag_t tagBody       = body;
  DBC_ASSERT(tagCadFeature != NULL_TAG);
  DBC_ASSERT(tagBody != NULL_TAG);
  NCFEAT_ftr::init_object(owner, type, featureRecord, body, mirrorPath);
  // Faces and placement are worked out now, while the modelling feature is as it was recognised.
  std::vector<tag_t> faces;
  GetFaces(faces);
  GetCoordinateSystem();
  // Set last, so that the status is given only after faces and placement have been asked for.
  SetStatus(kUpToDate);
}

UString NCFEAT_standard::GetSourceType() const
{
  return UString("CAD");
}

CSO* NCFEAT_standard::create_dup(const char* /*name*/)
{
  // The copy refers to the same feature, body and mirror path but is owned by the current work
  // part. Going through the factory means its faces and placement are worked out anew, not copied.
  std::vector<tag_t> path;
  GetMirrorPath(path);
  return NCFEAT_standardFactory::object(Part::Context::GetCoreWorkPartTag(), GetName(),
                                        ask_feature_tag(), ask_feature_body_tag(), path);
}
} // namespace Vorn
