/*
 * Reduces references and candidates alike to lists of direction vectors and then compares the
 * vectors. SetReferences turns what collectDirections finds into one VectorDirection test, and
 * DoEvaluation puts the candidate's vectors to that test. collectDirections also sets the part
 * context that the two helpers below it assert, so they have to be entered through it. Reading a
 * direction can generate a tool path, so an evaluation may change the operation it looks at.
 */
#include "engine/Cam_FilterObjectDirection.h"

#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "engine/Cam_FilterComponents.h"
#include "engine/Cam_FilterInterfaces.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_VectorDirection.h"
#include "om/Object.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Error.h"

#include <exception>
#include <optional>

namespace Vorn::Cam
{
namespace
{
const UString kRadialGrooveType("ZQGROOVE");

tag_t partOf(const OM::Object* object)
{
  return Part::GetPartTagOfObject(dynamic_cast<const OM::MethodicObject*>(object));
}

// The direction taken out of the part occurrence of the operation's part geometry, in place.
bool mapIntoComponent(const OPR* pParam, Math::Vector3& direction)
{
  if (!pParam)
    return false;
  FILTER_CHECK_AS(Assertion, Part::Context::GetCoreWorkPartTag() == partOf(pParam),
                  "Part::Context::GetCoreWorkPartTag() == Part::GetPartTagOfObject( pParam )");
  FILTER_CHECK_AS(Assertion, Part::Context::GetCoreRootPartTag() == partOf(pParam),
                  "Part::Context::GetCoreRootPartTag() == Part::GetPartTagOfObject( pParam )");
  tag_t occurrence = NULL_TAG;
  // False drops the direction altogether. Success with a null occurrence is a valid answer too:
  // the direction then stays as it is.
  if (!FilterComponents::PartOccurrenceOfGeometry(pParam, occurrence))
    return false;
  if (occurrence != NULL_TAG)
    OCC_untrans_part_occ_direct(occurrence, direction.Data());
  return true;
}
} // namespace

FilterObjectDirection::FilterObjectDirection() : Filter("ObjectDirectionFilter") {}

FilterObjectDirection::~FilterObjectDirection() = default;

void FilterObjectDirection::SetReferences(const std::vector<OM::Object*>& references)
{
  // The results of collectDirections are not looked at: a reference that gives nothing adds
  // nothing, and the others still count.
  std::vector<Math::Vector3> directions;
  for (OM::Object* reference : references)
    collectDirections(reference, directions);
  // A null test is the mark for "let every object pass", which DoEvaluation checks before it
  // collects anything from the candidate.
  if (directions.empty())
    m_referenceDirections.reset();
  else
    m_referenceDirections =
        Memory::SharedPtr<MachAccessDirection>(new VectorDirection(directions, m_tolerance));
}

bool FilterObjectDirection::DoEvaluation(OM::Object* object)
{
  if (!m_referenceDirections)
    return true;
  std::vector<Math::Vector3> directions;
  if (!collectDirections(object, directions))
    return false;
  // The test takes a position as well as a direction, so the same point goes with each vector. One
  // miss fails the object: against a reference +Z, a candidate with +Z and -Z passes, one with +Z
  // and +X fails at +X.
  const Math::Point3 origin;
  for (const Math::Vector3& direction : directions)
    if (!m_referenceDirections->IsDirectionAllowed(origin, direction))
      return false;
  return true;
}

bool FilterObjectDirection::collectDirections(OM::Object*                 object,
                                              std::vector<Math::Vector3>& directions) const
{
  // Declared outside the block so that it outlives the context saver: the exception is raised
  // again after the saver is gone.
  std::optional<Error::Exception> raised;
  {
    Part::Context::CoreContextStateSaver saver;
    try
    {
      // Comes before the look-ups because the helpers assert that both root and work part are the
      // object's part.
      saver.SetRootPart(partOf(object));
      if (auto* feature = FilterInterfaces::Of<IInProcessFeature>(object))
      {
        // A feature whose direction cannot be read does not end the search; the object still gets
        // its chance as an operation below.
        Math::Vector3 direction;
        if (inProcessFeatureDirection(feature, direction))
        {
          directions.push_back(direction);
          return true;
        }
      }
      if (auto* operation = dynamic_cast<OPR*>(object))
        return operationDirections(operation, directions);
      return false;
    }
    catch (const std::exception& error)
    {
      // A host error on the way is the host's to hear of; the caller gets it again, but only
      // once the caller's part context is back.
      raised.emplace(Error::Severe::Convert(error, __FILE__, __LINE__));
      raised->Stamp(__FILE__, __LINE__);
      raised->Report();
      saver.RestoreContext();
    }
  }
  // Reached through the catch block alone, since each path of the try block returns, so the
  // optional holds a value here.
  raised->Rethrow();
}

bool FilterObjectDirection::operationDirections(OPR*                        pOpr,
                                                std::vector<Math::Vector3>& directions) const
{
  if (!pOpr)
    return false;
  FILTER_CHECK_AS(Assertion, Part::Context::GetCoreWorkPartTag() == partOf(pOpr),
                  "Part::Context::GetCoreWorkPartTag() == Part::GetPartTagOfObject( pOpr )");
  FILTER_CHECK_AS(Assertion, Part::Context::GetCoreRootPartTag() == partOf(pOpr),
                  "Part::Context::GetCoreRootPartTag() == Part::GetPartTagOfObject( pOpr )");

  // Entries that do not answer the interface are dropped first; an operation with nothing but such
  // entries counts as having no features and is judged by its tool axis.
  std::vector<IInProcessFeature*> features;
  for (OM::Object* object : pOpr->GetInProcessFeatures())
    if (auto* feature = FilterInterfaces::Of<IInProcessFeature>(object))
      features.push_back(feature);

  if (!features.empty())
  {
    // The list can already hold directions of earlier references, so its growth does not tell
    // whether anything was read. A second reference with the same axis adds nothing and still
    // returns true. When features exist but none can be read, the result is false, without falling
    // back to the tool axis.
    bool found = false;
    for (IInProcessFeature* feature : features)
    {
      Math::Vector3 direction;
      if (!inProcessFeatureDirection(feature, direction))
        continue;
      found      = true;
      bool known = false;
      for (const Math::Vector3& kept : directions)
        known = known || kept.Equals(direction, m_tolerance);
      if (!known)
        directions.push_back(direction);
    }
    return found;
  }

  double axis[3];
  if (!pOpr->ask_valid_tool_axis(axis))
    return false;
  Math::Vector3 direction(axis);
  if (!mapIntoComponent(pOpr, direction))
    return false;
  directions.push_back(direction);
  return true;
}

bool FilterObjectDirection::inProcessFeatureDirection(IInProcessFeature* pInProcessFeature,
                                                      Math::Vector3&     direction) const
{
  if (!pInProcessFeature)
    return false;
  const tag_t part = partOf(pInProcessFeature->GetBaseOMObject());
  FILTER_CHECK_AS(
      Assertion, Part::Context::GetCoreWorkPartTag() == part,
      "Part::Context::GetCoreWorkPartTag() == Part::GetPartTagOfObject( OM::DynamicCast<const "
      "OM::MethodicObject *>( pInProcessFeature ) )");
  FILTER_CHECK_AS(
      Assertion, Part::Context::GetCoreRootPartTag() == part,
      "Part::Context::GetCoreRootPartTag() == Part::GetPartTagOfObject( OM::DynamicCast<const "
      "OM::MethodicObject *>( pInProcessFeature ) )");

  OPR*            operation = pInProcessFeature->GetOperation();
  const IFeature* own       = FilterInterfaces::Of<IFeature>(pInProcessFeature->GetBaseOMObject());

  // Generating the operation's tool path can bring the cut volume into being. A groove of the type
  // above gets it whatever its sense; other features get it when their sense is undefined.
  if (pInProcessFeature->GetGeometryStatus() == FTR_GEOMETRY_NOT_GENERATED)
  {
    if (own && own->GetType() == kRadialGrooveType)
      OPR_generate_tool_path(operation);
    else if (pInProcessFeature->GetSenseStatus() == IInProcessFeature::SENSE_UNDEFINED)
    {
      ERROR_NEVER(pInProcessFeature->GetSenseStatus() == Cam::IInProcessFeature::SENSE_UNDEFINED);
      OPR_generate_tool_path(operation);
    }
  }

  // The status is asked again because the generation above can have changed it. While there is
  // still no volume, the axis comes from the machining feature and the sense is applied by hand:
  // (0, 0, 1) with a reversed sense becomes (0, 0, -1). Otherwise the in-process feature's own
  // axis is taken unturned.
  bool read = false;
  if (pInProcessFeature->GetGeometryStatus() == FTR_GEOMETRY_NOT_GENERATED)
  {
    IMachiningFeature* machining = pInProcessFeature->GetFeature();
    const IFeature*    feature =
        machining ? FilterInterfaces::Of<IFeature>(machining->GetBaseOMObject()) : nullptr;
    read = feature && feature->GetAxisZ(direction);
    if (read && pInProcessFeature->GetSenseStatus() == IInProcessFeature::SENSE_REVERSED)
      direction = -direction;
  }
  else
    read = own && own->GetAxisZ(direction);
  if (!read)
    return false;
  return mapIntoComponent(operation, direction);
}
} // namespace Vorn::Cam
