// Machining features a user or a tagging file marked on the model: points, arcs, edges and faces
// whose "CAM_FEATURE_NAME" text names the feature type, and the types such entities offer.

#include "engine/DBC.h"
#include "foundation/Cam_MachAccessDirection.h"
#include "foundation/SidComparator.h"
#include "kernel/vk.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_point.h"
#include "ncfeat/NCFEAT_tagged.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Curves.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Error.h"
#include "sys/ProgressMeter.h"

#include <algorithm>
#include <optional>

namespace Vorn::Cam
{
namespace
{
const UString& featureNameTitle()
{
  static const UString title("CAM_FEATURE_NAME");
  return title;
}

// The entity's feature type text, upper-cased; false when it has none that reads as text.
bool taggedType(tag_t entity, UString& type)
{
  UString text;
  if (!Attr::GetUserAttribute(entity, featureNameTitle(), &text))
    return false;
  type = text.to_upper();
  return true;
}

int solidSubtype(tag_t entity)
{
  int type = 0, subtype = 0;
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) && type == 70 ? subtype : -1;
}

const UString& fileMarkTitle()
{
  static const UString title("CAM_FEATURE_TAGGED_BY_FILE");
  return title;
}
} // namespace

void FeatureRecognizer::DropTaggedRecord(NCFEAT* record)
{
  if (!record)
    return;
  tag_t entity = NULL_TAG;
  if (auto* tagged = dynamic_cast<NCFEAT_tagged*>(record); tagged && tagged->GetTaggedByFile())
  {
    entity = tagged->GetTaggedObjectTag();
    // Deleting a record tagged by file takes the tagging off its entity; this one was never kept,
    // so the entity stays tagged as it was.
    tagged->SetTaggedByFile(false);
  }
  UPDATE_log_object_to_delete(record);
  UPDATE_do_update_hidden();
  if (const auto it = m_fileMarks.find(entity); it != m_fileMarks.end())
  {
    if (OM_ask_object_of_tag(entity) != nullptr || solidSubtype(entity) >= 0)
      Attr::SetUserAttribute(entity, fileMarkTitle(), it->second);
    m_fileMarks.erase(it);
  }
}

bool FeatureRecognizer::TakeFileMark(tag_t entity)
{
  UString mark;
  if (!Attr::GetUserAttribute(entity, fileMarkTitle(), &mark))
    return IsTaggedByFile(entity, true);
  m_fileMarks[entity] = mark;
  return IsTaggedByFile(entity, true);
}

void FeatureRecognizer::PromoteLightweightOccurrences(tag_t* entities, int count)
{
  for (int i = 0; i < count; ++i)
    if (entities[i] != NULL_TAG && OCC_is_occurrence(entities[i]) && OCC_is_lwo(entities[i]))
      entities[i] = OCC_promote_lwo(entities[i]);
}

bool FeatureRecognizer::IsAllowedTaggedFeature(tag_t /*entity*/, NCFEAT* feature) const
{
  if (!m_machAccessDirection)
    return true;
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  feature->ask_vectors(directions, points);
  DBC_ASSERT(!directions.empty(), "!vecDirections.empty()");
  if (directions.empty() || points.empty())
    return false;
  return m_machAccessDirection->IsDirectionAllowed(points.front(), directions.front());
}

void FeatureRecognizer::IdentifyTaggedPoints(tag_t part, std::vector<tag_t>& found)
{
  for (const tag_t point : PART_cycle_objects(part, 0, ES_point_type))
  {
    UString type;
    if (!taggedType(point, type) ||
        std::find(m_bodies.begin(), m_bodies.end(), point) == m_bodies.end())
      continue;
    NCFEAT* record = NCFEAT_pointFactory::object(part, type, point, TakeFileMark(point));
    DBC_ASSERT(record != nullptr, "pFtr != NULL");
    if (!record)
      continue;
    if (IsValidFeature(record, found) && IsAllowedTaggedFeature(point, record))
    {
      m_fileMarks.erase(point);
      found.push_back(record->Tag());
    }
    else
      DropTaggedRecord(record);
  }
}

void FeatureRecognizer::IdentifyTaggedCurves(tag_t part, std::vector<tag_t>& found)
{
  IdentifyTaggedArcs(part, ES_ellipse_type, found);
  IdentifyTaggedArcs(part, ES_arc_type, found);
}

void FeatureRecognizer::IdentifyTaggedArcs(tag_t part, int entityType, std::vector<tag_t>& found)
{
  for (const tag_t arc : PART_cycle_objects(part, 0, entityType))
  {
    UString type;
    if (!taggedType(arc, type) ||
        std::find(m_bodies.begin(), m_bodies.end(), arc) == m_bodies.end())
      continue;
    NCFEAT* record = NCFEAT_arcFactory::object(part, type, arc, TakeFileMark(arc));
    DBC_ASSERT(record != nullptr, "pFtr != NULL");
    if (!record)
      continue;
    if (IsValidFeature(record, found))
    {
      m_fileMarks.erase(arc);
      found.push_back(record->Tag());
    }
    else
      DropTaggedRecord(record);
  }
}

void FeatureRecognizer::IdentifyTaggedEdges(tag_t object, std::vector<tag_t>& found)
{
  const int   subtype = solidSubtype(object);
  const tag_t part    = CONTEXT_ask_work_part();
  auto        make    = [&](tag_t edge, const UString& type)
  {
    if (NCFEAT* record = NCFEAT_edgeFactory::object(part, type, edge, TakeFileMark(edge)))
      found.push_back(record->Tag());
  };
  if (subtype == 3)
  {
    if (UString type; taggedType(object, type))
      make(object, type);
    return;
  }
  if (subtype != 0)
    return;
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(object, edges);
  bool                            stepOpen = false;
  std::optional<Error::Exception> error;
  try
  {
    PromoteLightweightOccurrences(edges.data(), static_cast<int>(edges.size()));
    const std::size_t every = edges.size() / 10 + 1;
    if (m_progressMeter && !edges.empty())
    {
      m_progressMeter->StartSubStep(edges.size() / 10);
      stepOpen = true;
    }
    std::vector<tag_t> tagged;
    for (const tag_t edge : edges)
      if (Attr::HasUserAttribute(edge, featureNameTitle(), Attr::kTypeString))
        tagged.push_back(edge);
    std::sort(tagged.begin(), tagged.end(), SidComparator());
    std::size_t made = 0;
    for (const tag_t edge : tagged)
      if (UString type; taggedType(edge, type))
      {
        make(edge, type);
        if (stepOpen && ++made % every == 0)
          m_progressMeter->AdvanceCurrentStep(1);
      }
  }
  catch (...)
  {
    error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error->Stamp(__FILE__, __LINE__);
  }
  if (stepOpen)
    m_progressMeter->EndCurrentStep();
  if (error)
    error->Rethrow();
}

void FeatureRecognizer::IdentifyTaggedFaces(tag_t object, std::vector<tag_t>& found)
{
  const int   subtype = solidSubtype(object);
  const tag_t part    = CONTEXT_ask_work_part();
  auto        make    = [&](tag_t face, const UString& type)
  {
    if (NCFEAT* record = NCFEAT_faceFactory::object(part, type, face, TakeFileMark(face)))
      found.push_back(record->Tag());
  };
  if (subtype == 2)
  {
    if (UString type; taggedType(object, type))
      make(object, type);
    return;
  }
  if (subtype != 0)
    return;
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(object, faces);
  bool                            stepOpen = false;
  std::optional<Error::Exception> error;
  try
  {
    PromoteLightweightOccurrences(faces.data(), static_cast<int>(faces.size()));
    std::vector<tag_t> tagged;
    for (const tag_t face : faces)
      if (Attr::HasUserAttribute(face, featureNameTitle(), Attr::kTypeString))
        tagged.push_back(face);
    std::sort(tagged.begin(), tagged.end(), SidComparator());
    const std::size_t every = faces.size() / 10 + 1;
    if (m_progressMeter && !faces.empty())
    {
      m_progressMeter->StartSubStep(tagged.size() / 10);
      stepOpen = true;
    }
    std::size_t made = 0;
    for (const tag_t face : tagged)
      if (UString type; taggedType(face, type))
      {
        make(face, type);
        if (stepOpen && ++made % every == 0)
          m_progressMeter->AdvanceCurrentStep(1);
      }
  }
  catch (...)
  {
    error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error->Stamp(__FILE__, __LINE__);
  }
  if (stepOpen)
    m_progressMeter->EndCurrentStep();
  if (error)
    error->Rethrow();
}

void FeatureRecognizer::GetTaggedEntityTypes(tag_t part, int entityType, const UString& title,
                                             int attributeKind, bool useTitleAsType,
                                             bool                  requireSketchMember,
                                             std::vector<UString>& types) const
{
  for (const tag_t entity : PART_cycle_objects(part, 0, entityType))
  {
    if (!IsVisible(entity))
      continue;
    ES_attribute_value_t value;
    if (ES_read_att_by_title(entity, attributeKind, title.utf8(), &value) != 1)
      continue;
    UString type;
    if (value.type == attributeKind &&
        (!requireSketchMember || ES_find_sketch_of_member(entity) != NULL_TAG))
    {
      if (useTitleAsType)
        type = title;
      else
      {
        DBC_ASSERT(value.type == ES_att_string, "attr_value.value_type == ES_str_attr");
        if (value.string)
          type = UString(value.string);
      }
    }
    if (value.string)
      TEXT_free(value.string);
    type = type.to_upper();
    if (!type.empty() && std::none_of(types.begin(), types.end(),
                                      [&type](const UString& t) { return t.str() == type.str(); }))
      types.push_back(type);
    if (useTitleAsType && !type.empty())
      return;
  }
}

void FeatureRecognizer::GetNonSolidsFeatureTypes(tag_t part, std::vector<UString>& types) const
{
  GetTaggedEntityTypes(part, ES_point_type, featureNameTitle(), ES_att_string, false, false, types);
  GetTaggedEntityTypes(part, ES_arc_type, featureNameTitle(), ES_att_string, false, false, types);
  GetTaggedEntityTypes(part, ES_ellipse_type, featureNameTitle(), ES_att_string, false, false,
                       types);
  GetTaggedEntityTypes(part, ES_arc_type, GetWedmStartHoleTypeName(), ES_att_real, true, true,
                       types);
}
} // namespace Vorn::Cam
