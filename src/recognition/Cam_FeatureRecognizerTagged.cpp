// Machining features a user or a tagging file marked on the model: points, arcs, edges and faces
// whose "CAM_FEATURE_NAME" text names the feature type, and the types such entities offer.

#include "engine/DBC.h"
#include "foundation/Cam_MachAccessDirection.h"
#include "foundation/SidComparator.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/History.h"
#include "modl/SketchParms.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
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
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Turns tagged entities into feature records and lists the types that such tags name. Points, arcs
// and ellipses are cycled from the part and must be in m_bodies, while edges and faces come from a
// body handed in or are themselves the object handed in. The tags of kept records go into the
// caller's found list. For points and arcs, TakeFileMark saves an entity's file mark in
// m_fileMarks before the record is made; the entry is erased when the record is kept, or used by
// DropTaggedRecord to put the mark back. Start hole arcs follow their own path, driven by a
// numeric attribute.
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
  // Minus one stands for anything that is not of type 70 or cannot be asked, so a caller can test
  // for a result of 0 or more.
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) && type == 70 ? subtype : -1;
}

const UString& fileMarkTitle()
{
  static const UString title("CAM_FEATURE_TAGGED_BY_FILE");
  return title;
}
} // namespace

// Deletes a refused record and leaves its entity marked as before. The order matters: the
// tagged-by-file flag is cleared first, then the deletion is carried out, and only after that is
// the saved mark written back, so the deletion cannot take it away again.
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
    // The mark is written back only if the entity can still be found, either as an object or as a
    // solid entity, since the update above may have changed the part.
    if (OM_ask_object_of_tag(entity) != nullptr || solidSubtype(entity) >= 0)
      Attr::SetUserAttribute(entity, fileMarkTitle(), it->second);
    m_fileMarks.erase(it);
  }
}

// Keeps the mark's text in m_fileMarks before IsTaggedByFile is asked, so that DropTaggedRecord
// can restore the same text later. The result is what IsTaggedByFile says in both cases, and the
// callers pass it on to the record factory.
bool FeatureRecognizer::TakeFileMark(tag_t entity)
{
  UString mark;
  if (!Attr::GetUserAttribute(entity, fileMarkTitle(), &mark))
    return IsTaggedByFile(entity, true);
  m_fileMarks[entity] = mark;
  return IsTaggedByFile(entity, true);
}

// Replaces each lightweight occurrence in the array by its promoted tag, in place, so a caller
// must go on with the array's values and not with tags copied earlier. Null tags and other objects
// stay as they are.
void FeatureRecognizer::PromoteLightweightOccurrences(tag_t* entities, int count)
{
  for (int i = 0; i < count; ++i)
    if (entities[i] != NULL_TAG && OCC_is_occurrence(entities[i]) && OCC_is_lwo(entities[i]))
      entities[i] = OCC_promote_lwo(entities[i]);
}

// Decides on the first point and the first direction alone, even if the feature reports more of
// them. With no access direction set, every feature is allowed.
bool FeatureRecognizer::IsAllowedTaggedFeature(tag_t /*entity*/, NCFEAT* feature) const
{
  if (!m_machAccessDirection)
    return true;
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  feature->ask_vectors(directions, points);
  // A start hole's frame lives in its position and orientation attributes, which replace the
  // record's coordinate system: without a direction of its own there is nothing to refuse.
  if (directions.empty() || points.empty())
    return true;
  return m_machAccessDirection->IsDirectionAllowed(points.front(), directions.front());
}

// A point counts only if it carries a type text and is itself listed in m_bodies, so that list has
// to hold the selected points and curves as well as bodies.
void FeatureRecognizer::IdentifyTaggedPoints(tag_t part, std::vector<tag_t>& found)
{
  for (const tag_t point : PART_cycle_objects(part, 0, ES_point_type))
  {
    UString type;
    if (!taggedType(point, type) ||
        std::find(m_bodies.begin(), m_bodies.end(), point) == m_bodies.end())
      continue;
    // TakeFileMark is evaluated as an argument, so the mark is saved before the factory gets to
    // work on the entity.
    NCFEAT* record = NCFEAT_pointFactory::object(part, type, point, TakeFileMark(point));
    DBC_ASSERT(record != nullptr, "pFtr != NULL");
    if (!record)
      continue;
    if (IsValidFeature(record, found) && IsAllowedTaggedFeature(point, record))
    {
      // The record is kept, so its saved mark is no longer needed. The refused branch leaves the
      // entry in place for DropTaggedRecord to use.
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

// Makes start holes from arcs on which the attribute's title, not its text, names the type and its
// real value is the diameter. The arc must belong to a sketch and be in m_bodies. Position and
// drilling direction are worked out here and stored on the record before it is validated.
void FeatureRecognizer::IdentifyWedmCurves(tag_t part, std::vector<tag_t>& found)
{
  const std::vector<tag_t>     bodies   = GetSolidBodiesFromPart(part);
  const UString                typeName = GetWedmStartHoleTypeName();
  // Keying by Sid makes the arcs come out in Sid order, whatever order the part cycles them in, so
  // the records are made in a repeatable order.
  std::map<std::string, tag_t> arcs;
  for (tag_t arc : PART_cycle_objects(part, 0, ES_arc_type))
  {
    // Promotion has to come before the lookup, since the promoted tag is the one that is stored in
    // the map and read from below.
    PromoteLightweightOccurrences(&arc, 1);
    const auto* entity = dynamic_cast<const RM_entity*>(OM_ask_object_of_tag(arc));
    arcs[entity ? entity->GetSid().str() : std::string()] = arc;
  }
  for (const auto& [sid, arc] : arcs)
  {
    ES_attribute_value_t value;
    if (ES_read_att_by_title(arc, ES_att_any, typeName.utf8(), &value) != 1)
      continue;
    if (value.type != ES_att_real)
    {
      // A start hole's size is a number; any other value marks no start hole.
      if (value.string)
        TEXT_free(value.string);
      continue;
    }
    if (SKETCH_ask_sketches_of_member(arc).empty() ||
        std::find(m_bodies.begin(), m_bodies.end(), arc) == m_bodies.end())
      continue;
    NCFEAT_arc_wedm* record = NCFEAT_arc_wedmFactory::object(part, typeName, arc);
    DBC_ASSERT(record != nullptr, "pFtr != NULL");
    if (!record)
      continue;
    record->AddAttributeDoubleValue(UString("DIAMETER"), false, value.real);
    double centre[3] = {0, 0, 0}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, toAbsolute[9];
    ES_ask_centre_of_arc(arc, centre);
    ES_ask_matrix_values_of_entity(arc, matrix);
    h110(matrix, toAbsolute);
    double q[3];
    h100(centre, toAbsolute, q);
    // The direction starts as the reversed third row of the arc's matrix. With the identity
    // matrix, n is (0, 0, -1).
    double n[3]            = {-matrix[6], -matrix[7], -matrix[8]};
    // q and n stay as they are for measuring against the bodies, while these copies may be taken
    // back through the occurrence's transform and are what the record stores.
    double storedCentre[3] = {q[0], q[1], q[2]}, direction[3] = {n[0], n[1], n[2]};
    if (OCC_is_occurrence(arc))
    {
      const tag_t occurrence = OCC_ask_part_occurrence(arc);
      OCC_untrans_part_occ_point(occurrence, storedCentre);
      OCC_untrans_part_occ_direct(occurrence, direction);
    }
    record->AddAttributeDoubleValue(UString("X_POSITION"), false, storedCentre[0]);
    record->AddAttributeDoubleValue(UString("Y_POSITION"), false, storedCentre[1]);
    record->AddAttributeDoubleValue(UString("Z_POSITION"), false, storedCentre[2]);
    // The start hole is drilled toward the material: toward the nearest body's centre.
    tag_t  best         = NULL_TAG;
    double bestDistance = 0.0;
    for (const tag_t body : bodies)
    {
      tag_t  measured = body;
      double point[3] = {q[0], q[1], q[2]};
      // The distance to an occurrence is measured on its prototype, so the point is taken back
      // through the same occurrence transform. A body whose prototype is missing or cannot be
      // loaded is passed over.
      if (OCC_is_occurrence(body))
      {
        measured = OCC_ask_prototype_of_occ(body);
        if (measured == NULL_TAG || !EnsureIsFullyLoaded(measured, false))
          continue;
        OCC_untrans_part_occ_point(OCC_ask_part_occurrence(body), point);
      }
      // The kernel has its own length unit, so coordinates are scaled on the way in. With a scale
      // of 0.001, a coordinate of 25 is passed as 0.025.
      const double      scale = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(measured));
      const QB_VECTOR_t at{{point[0] * scale, point[1] * scale, point[2] * scale}};
      QB_TOPOL_range_vector_r_t range{};
      if (QB_TOPOL_range_vector(measured, &at, &range) != QB_ERROR_no_errors ||
          range.result != QB_range_found)
        continue;
      // The null test lets the first measured body in, as no distance is below the starting value
      // of zero. On equal distances the earlier body stays.
      if (best == NULL_TAG || range.distance < bestDistance)
      {
        best         = body;
        bestDistance = range.distance;
      }
    }
    // If no body was found or its mass properties cannot be had, the direction stays the reversed
    // matrix row.
    QB_MASS_PROPS_r_t props{};
    const QB_TOPOL_t  topol = best;
    if (best != NULL_TAG &&
        QB_TOPOL_eval_mass_props(1, &topol, 0.99, nullptr, &props) == QB_ERROR_no_errors)
    {
      const double scale = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(best));
      // A positive sum means that n points from the arc toward the centre of gravity. With n (0,
      // 0, -1), the arc at z 10 and the centre at z 4, dot is 6 and the direction stays; with the
      // centre at z 16, dot is -6 and the direction is turned round.
      double       dot   = 0.0;
      for (int i = 0; i < 3; ++i)
        dot += n[i] * (props.c_of_g.coord[i] / scale - q[i]);
      if (dot < 1e-10)
        for (double& component : direction)
          component = -component;
    }
    record->AddAttributeDoubleValue(UString("X_ORIENTATION_D"), false, direction[0]);
    record->AddAttributeDoubleValue(UString("Y_ORIENTATION_D"), false, direction[1]);
    record->AddAttributeDoubleValue(UString("Z_ORIENTATION_D"), false, direction[2]);
    if (IsValidFeature(record, found) && IsAllowedTaggedFeature(arc, record))
      found.push_back(record->Tag());
    else
      DropTaggedRecord(record);
  }
}

void FeatureRecognizer::IdentifyTaggedEdges(tag_t object, std::vector<tag_t>& found)
{
  const tag_t part = CONTEXT_ask_work_part();
  IdentifyTaggedEntities(
      object, 3, &VK_body_ask_edges_sm,
      [&](tag_t edge, const UString& type)
      { return NCFEAT_edgeFactory::object(part, type, edge, TakeFileMark(edge)); },
      found);
}

void FeatureRecognizer::IdentifyTaggedFaces(tag_t object, std::vector<tag_t>& found)
{
  const tag_t part = CONTEXT_ask_work_part();
  IdentifyTaggedEntities(
      object, 2, &VK_body_ask_faces_sm,
      [&](tag_t face, const UString& type)
      { return NCFEAT_faceFactory::object(part, type, face, TakeFileMark(face)); },
      found);
}

// Shared by edges and faces: entitySubtype tells which object is taken as the tagged entity
// itself, entitiesOfBody lists the candidates of an object of subtype 0, and makeRecord creates
// the record. An object of any other subtype yields nothing.
void FeatureRecognizer::IdentifyTaggedEntities(
    tag_t object, int entitySubtype, int (*entitiesOfBody)(tag_t, std::vector<tag_t>&),
    const std::function<NCFEAT*(tag_t, const UString&)>& makeRecord, std::vector<tag_t>& found)
{
  const int  subtype = solidSubtype(object);
  const auto make    = [&](tag_t entity, const UString& type)
  {
    if (NCFEAT* record = makeRecord(entity, type))
      found.push_back(record->Tag());
  };
  if (subtype == entitySubtype)
  {
    if (UString type; taggedType(object, type))
      make(object, type);
    return;
  }
  if (subtype != 0)
    return;
  std::vector<tag_t> entities;
  entitiesOfBody(object, entities);
  bool                            stepOpen = false;
  // An exception is held here and not let through at once, so that the progress step opened below
  // is closed before it is thrown again.
  std::optional<Error::Exception> error;
  try
  {
    PromoteLightweightOccurrences(entities.data(), static_cast<int>(entities.size()));
    // The added one keeps the divisor of the modulo below above zero for short lists: 4 entities
    // give 0 + 1 = 1.
    const std::size_t every = entities.size() / 10 + 1;
    if (m_progressMeter && !entities.empty())
    {
      m_progressMeter->StartSubStep(entities.size() / 10);
      stepOpen = true;
    }
    std::vector<tag_t> tagged;
    for (const tag_t entity : entities)
      if (Attr::HasUserAttribute(entity, featureNameTitle(), Attr::kTypeString))
        tagged.push_back(entity);
    // Sorting makes the order of the records independent of the order in which the body lists its
    // entities.
    std::sort(tagged.begin(), tagged.end(), SidComparator());
    std::size_t made = 0;
    for (const tag_t entity : tagged)
      if (UString type; taggedType(entity, type))
      {
        make(entity, type);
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

// Adds upper-cased types to the list and leaves out those already there, so several calls can fill
// one list. With useTitleAsType the title itself is the type, and the attribute only has to exist
// with the given kind. Invisible entities offer nothing.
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
        (!requireSketchMember || !SKETCH_ask_sketches_of_member(entity).empty()))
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
    // A further hit could only give the same title again, so the first one settles the answer.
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
  // Here the title is the type, and the real value and sketch membership asked for are the same
  // conditions that IdentifyWedmCurves sets, so the type is offered only if such an arc exists.
  GetTaggedEntityTypes(part, ES_arc_type, GetWedmStartHoleTypeName(), ES_att_real, true, true,
                       types);
}
} // namespace Vorn::Cam
