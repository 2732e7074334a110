/*
 * Ties one machining feature to the operation that cuts it and keeps the cut volume in step with
 * both. Two references and three status members carry the state. Changes to parameters, attributes
 * or references arrive through the notification methods, which mark geometry as not generated here
 * or in later features that interfere. A later request computes the interfering predecessors first
 * and then this feature through a volume calculator, after which the direction is aligned to the
 * stored sense. Program order comes from the workpiece services; without them only neighbours
 * within the same operation are found.
 */
#include "foundation/Cam_InProcessFeature.h"

#include "cam/Cutter.h"
#include "cam/Setup.h"
#include "engine/DBC.h"
#include "fbm/Diagnostics.h"
#include "fbm/DiagnosticsObject.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureAdapter.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/obrix_error_codes.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/qb.h"
#include "modl/FeatureRecord.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "part/Zor.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Mach.h"
#include "volumes/Cam_ToolKind.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace Vorn::Cam
{
int             InProcessFeature::ThisClassId       = 0;
int             InProcessFeaturePocket::ThisClassId = 0;
OM::AttributeId InProcessFeature::m_featureAttId, InProcessFeature::m_contextAttId,
    InProcessFeature::m_geometryStatusAttId, InProcessFeature::m_operationStatusAttId,
    InProcessFeature::m_senseStatusAttId;

namespace
{
// Operation parameters read here.
constexpr int kParamIpwType          = 351;
constexpr int kParamFeatureGeometry  = 5200;
constexpr int kParamUseModelGeometry = 5212;
constexpr int kParamInterference     = 7478;
constexpr int kParamMachiningArea    = 8100;

// Change flag of a flipped direction.
constexpr std::uint32_t kChangedDirection = 0x2;
// Change bits of a referenced object that concern the cut volume.
constexpr std::uint32_t kRelevantChange = 0x40003;

// An IPW type of 1 is the 3D-grid in-process workpiece.
int ipwType(const OPR* operation)
{
  // Asks whether the parameter is defined before reading it, so an operation without it answers 0
  // and is not taken for a 3D-grid one.
  return operation && operation->IsIndexDefined(kParamIpwType)
             ? operation->ask_int_value(kParamIpwType)
             : 0;
}

// The tagged NC feature records interfere with everything: their geometry is whatever the user
// tagged, not what the recogniser found.
bool isTaggedRecord(const OM::Object* object)
{
  // The class is looked up by name, so this code needs no link to the record classes. While no
  // such class is registered, nothing counts as tagged.
  const OM::ClassInfo* tagged = OM::FindClassByName("Vorn::NCFEAT_tagged");
  return object && tagged && OM::IsSubClass(object->ClassId(), tagged->classId);
}

bool isTaggedRecord(const IMachiningFeature* feature)
{
  return feature && isTaggedRecord(feature->GetBaseOMObject());
}

// The status of an NC feature record (4: not valid); 0 for anything else.
int recordStatus(const OM::Object* object)
{
  const OM::ClassInfo* records = OM::FindClassByName("Vorn::NCFEAT");
  if (!object || !records || !OM::IsSubClass(object->ClassId(), records->classId))
    return 0;
  // Walks from the object's own class up through its parents until a class describes an attribute
  // called "feature_status". The first such row decides: if its value is empty or not an integer,
  // the answer is 0 and the search goes no higher.
  for (const OM::ClassInfo* c = OM::FindClass(object->ClassId()); c;
       c                      = c->parentId ? OM::FindClass(c->parentId) : nullptr)
    for (const OM::AttributeDescription& row : c->attributes)
      if (row.name && std::string(row.name) == "feature_status" && row.attributeId)
      {
                             const OM::Value v = OM::GetAttributeValue(object, *row.attributeId);
                             if (!v.items.empty())
          if (const int* status = std::get_if<int>(&v.items.front()))
            return *status;
        return 0;
      }
  return 0;
}

// Keeps the operation's own order, on which the predecessor and successor lists rely. Objects that
// do not answer the interface are left out.
std::vector<IInProcessFeature*> inProcessFeaturesOf(const OPR* operation)
{
  std::vector<IInProcessFeature*> out;
  if (!operation)
    return out;
  for (OM::Object* object : operation->GetInProcessFeatures())
    if (auto* feature = Schema::GetInterface<IInProcessFeature>(object))
      out.push_back(feature);
  return out;
}

// The cast gives null for another implementation of the interface, so callers have to test the
// result before using the private members of this class.
InProcessFeature* asInProcessFeature(IInProcessFeature* feature)
{
  return feature ? dynamic_cast<InProcessFeature*>(feature->GetBaseOMObject()) : nullptr;
}

// Empty both for a null setup and while no workpiece service is registered; invalidate3DGrid
// treats an empty list as nothing to do.
std::vector<OPR*> programOrder(SETUP* setup)
{
  std::vector<OM::Object*> objects;
  std::vector<OPR*>        out;
  if (!setup)
    return out;
  IPW::GetOperations(setup, objects);
  for (OM::Object* object : objects)
    if (auto* operation = dynamic_cast<OPR*>(object))
      out.push_back(operation);
  return out;
}

// An operation takes part in the order when it has in-process features and belongs to a program.
bool takesPartInOrder(const OPR* operation, const SETUP* setup)
{
  // The setup must not be null, since the second test reads it; the callers return early without
  // one.
  return operation && !operation->GetInProcessFeatures().empty() &&
         operation->ask_nth_parent(SETUP_program_view) !=
             static_cast<const ::PARAM*>(setup->ask_task_null());
}

// Sorted by tag because interferes walks two such lists side by side and would miss common edges
// in unsorted ones.
std::vector<tag_t> sortedEdges(const IMachiningFeature* feature)
{
  std::vector<tag_t> edges;
  if (!feature)
    return edges;
  if (auto* geometry =
          Schema::GetInterface<IGeometry>(const_cast<OM::Object*>(feature->GetBaseOMObject())))
    geometry->GetEdges(edges);
  std::sort(edges.begin(), edges.end());
  return edges;
}

// Decides whether two machining features affect each other: they do when either is a tagged
// record, when both are the same feature, or when they share at least one edge. The edges of the
// first feature are passed in sorted, so that a caller with many candidates collects them once.
bool interferes(const IMachiningFeature* m, const std::vector<tag_t>& edges,
                const IInProcessFeature* candidate)
{
  if (!m || !candidate)
    return false;
  const IMachiningFeature* n = candidate->GetFeature();
  if (isTaggedRecord(m) || isTaggedRecord(n) || n == m)
    return true;
  const std::vector<tag_t> theirs = sortedEdges(n);
  auto                     a = edges.begin(), b = theirs.begin();
  // Advances whichever list has the smaller tag. With 3, 7, 9 against 5, 7 it drops 3, then 5, and
  // meets at 7, so the two interfere. When one list runs out first there is no common edge.
  while (a != edges.end() && b != theirs.end())
  {
    if (*a == *b)
      return true;
    if (*a < *b)
      ++a;
    else
      ++b;
  }
  return false;
}

IFeature* featureOf(const IMachiningFeature* machining)
{
  return machining
             ? Schema::GetInterface<IFeature>(const_cast<OM::Object*>(machining->GetBaseOMObject()))
             : nullptr;
}

double dot(const Math::Vector3& a, const Math::Vector3& b)
{
  return a.X() * b.X() + a.Y() * b.Y() + a.Z() * b.Z();
}

// Whether the in-process feature's references may be checked against its part: not while the
// part is still being converted, nor for an object on its way out.
bool referencesCheckable(const OM::Object* self)
{
  // GetFeature and GetOperation ask this before their contract checks, because during conversion
  // or deletion a reference may be missing without anything being wrong.
  const tag_t part = PART_ask_part_of_object(self->Tag());
  return part != NULL_TAG && PART_is_all_conversion_done(part) &&
         !UPDATE_is_object_logged_to_delete(self);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

void InProcessFeature::InitCreate(const IMachiningFeature* pMachiningFeature, const OPR* pOperation)
{
  DBC_REQUIRE(pMachiningFeature != NULL);
  DBC_REQUIRE(pOperation != NULL);
  // Every query of the order, the setup and the tool needs the operation: refuse before anything
  // is made or changed.
  if (!pOperation)
    ERROR_RAISE(ERROR_OBRIX_no_ipf_cant_find_operation,
                "An in-process feature needs the operation that machines it");
  auto* operation = const_cast<OPR*>(pOperation);
  // The base part is initialised before the references are set. The same-part checks below compare
  // against the part this object is in.
  InitCreateFeature(operation);
  if (pMachiningFeature)
  {
    OM::Object* machining = const_cast<OM::Object*>(pMachiningFeature->GetBaseOMObject());
    DBC_REQUIRE(Part::GetPartTagOfObject(pOperation) == Part::GetPartTagOfObject(this));
    DBC_REQUIRE(Part::GetPartTagOfObject(machining) == Part::GetPartTagOfObject(this));
    OM::SetReferencedObject(this, m_featureAttId, dynamic_cast<Feature*>(machining));
    OM::SetReferencedObject(this, m_contextAttId, operation);
    SetUserObjectName(operation->GetUserObjectName());

    IFeature* feature = featureOf(pMachiningFeature);
    if (feature)
      CopyCsys(feature->GetCoordinateSystem());

    std::vector<tag_t> entities;
    IGeometry*         geometry = Schema::GetInterface<IGeometry>(machining);
    // Chooses the geometry in three steps: the operation's machining area, then the first
    // favourite role of the feature, then all of its geometry. An operation set to use model
    // geometry skips the first two.
    if (geometry && !operation->ask_logical_value(kParamUseModelGeometry))
    {
      geometry->GetGeometryByRole(operation->ask_machining_area(), entities);
      std::vector<FeatureRole*> roles;
      if (feature)
        feature->GetRoles(roles);
      if (entities.empty() && !roles.empty())
      {
        const std::vector<UString> favourites = FeatureUtils::GetFavoriteRoles({feature});
        if (!favourites.empty())
        {
          geometry->GetGeometryByRole(favourites[0], entities);
          // The chosen role is written into the operation as well, so creating an in-process
          // feature can change the operation's machining area. GetDefaultSense and Reset later ask
          // the operation for that area.
          operation->set_string_vla(kParamMachiningArea, 1, &favourites[0]);
        }
      }
    }
    // Reached with an empty list when model geometry is used or no role gave anything; the feature
    // then stands for its whole geometry.
    if (entities.empty() && geometry)
      geometry->GetGeometry(entities);
    for (tag_t entity : entities)
      InsertEntity(entity);
  }
  setGeometryStatusGuarded(FTR_GEOMETRY_NOT_GENERATED);
  Schema::SetMember(this, m_operationStatus, 0);
  // The default sense is asked last because it reads the operation through the reference set
  // above, and the machining area that the geometry choice may just have filled in.
  Schema::SetMember(this, m_senseStatus, static_cast<int>(GetDefaultSense()));
}

void InProcessFeature::InitCreate(const IMachiningFeature* feature, const OPR* operation,
                                  const UString& strType)
{
  DBC_REQUIRE(!strType.empty(), "Cannot create feature without feature type");
  InitCreate(feature, operation);
  SetType(strType);
}

namespace
{
// Runs an initialiser on a new object; an object whose initialiser raised is deleted again, so a
// refused creation leaves nothing in the part.
template <class Init> InProcessFeature* created(InProcessFeature* object, Init&& init)
{
  try
  {
    init(object);
  }
  catch (...)
  {
    OM_delete_object(object);
    throw;
  }
  return object;
}
} // namespace

// The operation is tested before the object is made, so a null one raises without anything having
// to be deleted. InitCreate repeats the test for callers that use it directly.
InProcessFeature* InProcessFeatureFactory::Create(const IMachiningFeature* feature,
                                                  const OPR*               operation)
{
  if (!operation)
    ERROR_RAISE(ERROR_OBRIX_no_ipf_cant_find_operation,
                "An in-process feature needs the operation that machines it");
  return created(Schema::NewObject<InProcessFeature>(),
                 [&](InProcessFeature* f) { f->InitCreate(feature, operation); });
}

InProcessFeature* InProcessFeatureFactory::Create(const IMachiningFeature* feature,
                                                  const OPR* operation, const UString& type)
{
  if (!operation)
    ERROR_RAISE(ERROR_OBRIX_no_ipf_cant_find_operation,
                "An in-process feature needs the operation that machines it");
  return created(Schema::NewObject<InProcessFeature>(),
                 [&](InProcessFeature* f) { f->InitCreate(feature, operation, type); });
}

// A null owner stands for the current work part. The result is the mutator view of the list's
// object, which is obtained through a registered service and not from the list itself.
IFeatureSetMutator* InProcessFeatureSetFactory::Create(OM::TaggedObject* owner)
{
  if (!owner)
    owner = OM::TagToTypedPointer<OM::TaggedObject>(Part::Context::GetCoreWorkPartTag());
  FeatureList* list    = FeatureListFactory::Create(owner);
  const auto&  entries = FeatureSetServices::Get();
  OM::Object*  object =
      list && entries.featureListObject ? entries.featureListObject(list) : nullptr;
  return static_cast<IFeatureSetMutator*>(
      Schema::GetInterfaceByName(object, "Vorn::Cam::IFeatureSetMutator"));
}

// Gives null for a missing operation, whereas the factory it calls raises an error for the same
// input. Errors raised later in the initialisation still reach the caller.
IInProcessFeature* InProcessFeatureSetFactory::CreateFeature(IMachiningFeature* feature,
                                                             OPR*               operation)
{
  if (!operation)
    return nullptr;
  return InProcessFeatureFactory::Create(feature, operation);
}

// ---------------------------------------------------------------------------------------------
// Copies

void InProcessFeature::ImplementCopyFrom(RM_entity* pEntity)
{
  // The target has to be fresh: no operation, no feature and both statuses 0. The source is left
  // without its two references afterwards, so this is a transfer and not a plain copy.
  auto* pSource = dynamic_cast<InProcessFeature*>(pEntity);
  DBC_REQUIRE(pSource != NULL);
  DBC_REQUIRE(this->GetOperationImpl() == NULL);
  DBC_REQUIRE(this->GetFeatureImpl() == NULL);
  DBC_REQUIRE(this->GetGeometryStatusImpl() == 0);
  DBC_REQUIRE(this->GetOperationStatusImpl() == 0);
  if (!pSource)
    return;
  // The references move: an operation machines a feature through one in-process feature only.
  const tag_t operation = pSource->m_context;
  // Both tags are read before the source is cleared, because clearing empties the very members
  // they come from.
  const tag_t feature   = pSource->m_feature;
  OM::SetReferencedObject(pSource, m_contextAttId, NULL_TAG);
  OM::SetReferencedObject(pSource, m_featureAttId, NULL_TAG);
  OM::SetReferencedObject(this, m_contextAttId, operation);
  OM::SetReferencedObject(this, m_featureAttId, feature);
  Schema::SetMember(this, m_geometryStatus, pSource->m_geometryStatus);
  Schema::SetMember(this, m_operationStatus, pSource->m_operationStatus);
}

// Makes a second in-process feature on the same machining feature and operation, then copies this
// one's contents into it. Host errors during creation turn into a null result; other exceptions,
// and errors raised by the copy step, pass through.
IFeature* InProcessFeature::Clone(OM::TaggedObject*) const
{
  InProcessFeature* copy = nullptr;
  try
  {
    copy = InProcessFeatureFactory::Create(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(this));
  return copy;
}

// Unlike Clone, this does not call Copy: the duplicate has what the initialiser gives it. A null
// or empty name keeps the name that the initialiser took from the operation.
CSO* InProcessFeature::create_dup(const char* name)
{
  InProcessFeature* copy = nullptr;
  try
  {
    copy = InProcessFeatureFactory::Create(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  if (name && *name)
    copy->SetName(UString(name));
  return copy;
}

// ---------------------------------------------------------------------------------------------
// References and statuses

Feature* InProcessFeature::GetFeatureImpl() const
{
  // The plain lookup without contract checks, for code that has to run while the reference may be
  // gone, such as the deletion notification. GetFeature adds the checks on top.
  return OM::TagToTypedPointer<Feature>(m_feature);
}

OPR* InProcessFeature::GetOperationImpl() const
{
  return OM::TagToTypedPointer<OPR>(m_context);
}

// The checks run at checking level 1 or higher and test that the feature exists and lies in the
// same part. They do not change the result, so callers still have to expect null.
IMachiningFeature* InProcessFeature::GetFeature() const
{
  Feature* feature = GetFeatureImpl();
  if (MACH__checking_level >= 1 && referencesCheckable(this))
  {
    DBC_ENSURE(feature != nullptr);
    DBC_ENSURE(!feature || Part::GetPartTagOfObject(feature) == Part::GetPartTagOfObject(this));
  }
  return Schema::GetInterface<IMachiningFeature>(feature);
}

OPR* InProcessFeature::GetOperation() const
{
  OPR* operation = GetOperationImpl();
  if (MACH__checking_level >= 1 && referencesCheckable(this))
  {
    DBC_ENSURE(operation != nullptr);
    DBC_ENSURE(!operation || Part::GetPartTagOfObject(operation) == Part::GetPartTagOfObject(this));
  }
  return operation;
}

// The common path for status changes, used on this feature and on others being marked stale. An
// unchanged status returns early, which avoids logging a change that did not happen. It deals with
// this object alone and does not spread to successors; SetGeometryStatus does that.
void InProcessFeature::setGeometryStatusGuarded(int status)
{
  OPR* operation = GetOperationImpl();
  DBC_REQUIRE(!operation || !operation->IsGeomLinked());
  if (status == m_geometryStatus)
    return;
  // A locked feature keeps its cut volume whatever changes around it.
  if (IsLocked())
    return;
  Schema::SetMember(this, m_geometryStatus, status);
  // The status is stored in either case; the operation and the update log hear of it only while
  // parameter updates are wanted.
  if (PARAM_ask_need_update())
  {
    if (operation)
      OPR_SetPropagateUpdate(operation, 2);
    UPDATE_log_object_changed(this, kStatusChangedFlag);
  }
}

// Setting "not generated" also clears diagnostics, marks dependent features stale and turns off
// the direction vectors. These steps run even when the guarded setter changed nothing, for example
// because the feature is locked. Other statuses end after the setter.
void InProcessFeature::SetGeometryStatus(FtrGeometryStatus status)
{
  setGeometryStatusGuarded(status);
  if (status != FTR_GEOMETRY_NOT_GENERATED)
    return;
  Mfg::Core::Diagnostics::ClearObject(this, Mfg::Core::Diagnostics::GetServer(), false);
  invalidateLocal();
  invalidate3DGrid();
  DoDrawDirVectors(false);
}

void InProcessFeature::SetOperationStatus(FtrOperationStatus status)
{
  Schema::SetMember(this, m_operationStatus, status);
  UPDATE_log_object_changed(this, kStatusChangedFlag);
}

void InProcessFeature::SetSenseStatus(SenseStatus sense)
{
  Schema::SetMember(this, m_senseStatus, static_cast<int>(sense));
}

// Marks the interfering successors through the guarded setter and not through SetGeometryStatus,
// so the marking stops there and does not run on from each successor to its own successors.
void InProcessFeature::invalidateLocal()
{
  std::vector<IInProcessFeature*> successors;
  GetInterferingSuccessors(successors);
  for (IInProcessFeature* successor : successors)
    if (InProcessFeature* other = asInProcessFeature(successor); other && other != this)
      other->setGeometryStatusGuarded(FTR_GEOMETRY_NOT_GENERATED);
}

// A 3D-grid workpiece depends on what was cut before it, so features of this operation and of
// later ones using that workpiece become stale, whether or not they interfere by feature or edge.
void InProcessFeature::invalidate3DGrid()
{
  OPR* pThisOperation = GetOperationImpl();
  if (!pThisOperation)
    return;
  const std::vector<OPR*> operations = programOrder(GetSetup());
  // No in-process workpiece service answers: there is no workpiece to keep in step.
  if (operations.empty())
    return;
  auto own = std::find(operations.begin(), operations.end(), pThisOperation);
  DBC_REQUIRE(own != operations.end(), "pThisOperation != NULL");
  // Starts at the feature's own operation, so its other in-process features are marked too. The
  // common-part test is skipped for that operation; later ones have to machine a part in common
  // with it.
  for (auto it = own; it != operations.end(); ++it)
  {
    OPR* operation = *it;
    if (ipwType(operation) != 1)
      continue;
    if (operation != pThisOperation && !Opr_MachineCommonPart(pThisOperation, operation))
      continue;
    if (!FeatureUtils::IsPrimaryFeatureOwner(operation))
      continue;
    for (IInProcessFeature* user : inProcessFeaturesOf(operation))
      if (InProcessFeature* other = asInProcessFeature(user); other && other != this)
        other->setGeometryStatusGuarded(FTR_GEOMETRY_NOT_GENERATED);
  }
}

void InProcessFeature::Lock(bool locked)
{
  Feature::Lock(locked);
  if (locked && m_geometryStatus != FTR_GEOMETRY_GENERATED)
  {
    // Written directly, because the base class has already locked the feature and
    // setGeometryStatusGuarded leaves a locked one alone. A locked feature therefore counts as
    // generated, and later requests do not recompute it.
    Schema::SetMember(this, m_geometryStatus, static_cast<int>(FTR_GEOMETRY_GENERATED));
    UPDATE_log_object_to_update(this);
  }
}

// A failed or already machined volume counts as up to date as well, so it is not tried again until
// something sets the status back to "not generated". A grid-dependent one is current until the
// operation's grid workpiece holds a facet body; while no service answers, it stays current.
bool InProcessFeature::IsCutVolumeUpToDate() const
{
  if (m_geometryStatus != FTR_GEOMETRY_GRID_DEPENDENT)
    return m_geometryStatus != FTR_GEOMETRY_NOT_GENERATED;
  return !IPW::OperationGridHoldsFacetBody(GetOperationImpl());
}

// A failed cut volume alone does not rule out a tool path; it does so when the machining feature's
// record also has status 4.
bool InProcessFeature::IsValidForToolpath() const
{
  if (m_geometryStatus != FTR_GEOMETRY_FAILED)
    return true;
  return recordStatus(GetFeatureImpl()) != 4;
}

// ---------------------------------------------------------------------------------------------
// Stock, setup, tool axis, diagnostics

double InProcessFeature::GetFloorStock() const
{
  // A missing or unreadable attribute gives 0, so callers cannot tell it from a stock that is
  // really 0. GetWallStock works the same way.
  double value = 0.0;
  return GetAttributeValue(GetAttributeByName("Floor Stock"), value) ? value : 0.0;
}

double InProcessFeature::GetWallStock() const
{
  double value = 0.0;
  return GetAttributeValue(GetAttributeByName("Wall Stock"), value) ? value : 0.0;
}

// A feature without the attribute is left as it is and the value is dropped without an error; the
// attribute is not created here.
void InProcessFeature::setStockAttribute(const char* name, double value)
{
  IAttribute* attribute = GetAttributeByName(name);
  if (!attribute)
    return;
  const bool bSuccess = SetDoubleAttributeValue(attribute, value);
  DBC_ASSERT(bSuccess);
}

void InProcessFeature::SetFloorStock(double stock)
{
  setStockAttribute("Floor Stock", stock);
}

void InProcessFeature::SetWallStock(double stock)
{
  setStockAttribute("Wall Stock", stock);
}

// Uses the part this object is in, not the current work part. The order methods test the result
// for null even though it is checked here.
SETUP* InProcessFeature::GetSetup() const
{
  SETUP* pSetup = SETUP_ask_setup_in_part(PART_ask_part_of_object(Tag()));
  DBC_ENSURE(pSetup != NULL);
  return pSetup;
}

// Without an operation the axis is the zero vector, which has no direction; a caller that needs a
// unit axis has to test for that.
void InProcessFeature::GetToolAxis(Math::Vector3& axis) const
{
  double value[3] = {0.0, 0.0, 0.0};
  if (OPR* operation = GetOperation())
    operation->ask_tool_axis(value);
  axis = Math::Vector3(value[0], value[1], value[2]);
}

bool InProcessFeature::HasDiagnostics() const
{
  const auto diagnostics = Mfg::Core::DiagnosticsObject::GetDiagnostics(this, false);
  return diagnostics && !diagnostics->empty();
}

// The operation decides which diagnostic codes make a feature suspect. Without an operation or
// without diagnostics the answer is false.
bool InProcessFeature::IsSuspect() const
{
  OPR* operation = GetOperationImpl();
  if (!operation)
    return false;
  const auto diagnostics = Mfg::Core::DiagnosticsObject::GetDiagnostics(this, false);
  if (!diagnostics)
    return false;
  return std::any_of(diagnostics->begin(), diagnostics->end(),
                     [&](const Mfg::Core::DiagnosticsObject* d)
                     { return d && operation->IsSuspectDiagnosticCode(d->GetCode()); });
}

// The floor, wall and top face getters all start from this list, so a feature without a cut volume
// answers empty lists there too.
void InProcessFeature::GetCutVolumeFaces(std::vector<tag_t>& faces) const
{
  faces.clear();
  FEATURE_RECORD* record = GetCutVolume();
  if (!record)
    return;
  // The workpiece subsystem's accessor lists the faces of its own parameters objects only.
  if (FEATURE_PARMS* parms = record->Parms())
    CutVolumeRecords::GetFaces(parms, faces);
}

// ---------------------------------------------------------------------------------------------
// Cut volume

namespace
{
// Start values for the height scans, beyond any real height: a search for the lowest face starts
// at 1e19, one for the highest at -1e19. If the value is still there afterwards, no face gave a
// position.
constexpr double kNoMinimum = 1e19;
constexpr double kNoMaximum = -1e19;
// Near 1e19 neighbouring doubles lie 2048 apart, so comparing with this tolerance amounts to
// asking whether the start value is untouched.
constexpr double kHeightTol = 1e-10;

constexpr int kRoleFloor = 1;
constexpr int kRoleWall  = 2;
constexpr int kRoleTop   = 3;

// A kernel failure while reading the calculators' face marks, as the host's severe error.
Error::Exception kernelFailure(const char* what, int line)
{
  // The line is passed in by the caller, so the error points at the failing kernel call and not at
  // this helper.
  return Error::Exception(Error::kSevereErrorCode, __FILE__, line, what, true);
}

// The calculators' face attribute definition of that name, created on first use (faces, one
// integer field). A kernel failure is raised as the host's severe error.
QB_ATTDEF_t faceAttributeDefinition(const char* name)
{
  QB_ATTDEF_t definition = QB_ENTITY_null;
  if (QB_ATTDEF_find(name, &definition) != QB_ERROR_no_errors)
    throw kernelFailure("cannot find the face attribute definition", __LINE__);
  if (definition != QB_ENTITY_null)
    return definition;
  static const int kOwners[] = {QB_CLASS_face};
  static const int kFields[] = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t   sf{name, QB_ATTDEF_class_01, 1, kOwners, 1, kFields};
  const int        code = QB_ATTDEF_create(&sf, &definition);
  // If the name turns out to exist although the search did not find it, it is looked up again
  // instead of being treated as a failure.
  if (code == QB_ERROR_attdef_exists)
    QB_ATTDEF_find(name, &definition);
  else if (code != QB_ERROR_no_errors)
    throw kernelFailure("cannot create the face attribute definition", __LINE__);
  DBC_ENSURE(definition != QB_ENTITY_null, "qbResult != QB_ENTITY_null");
  return definition;
}

// The integer value of the face's attribute of that definition; false when it has none.
bool faceValue(tag_t face, const char* definitionName, int& value)
{
  // The value is written only when true is returned. A face that has no kernel entity counts as
  // unmarked and not as an error.
  const QB_ATTDEF_t definition = faceAttributeDefinition(definitionName);
  const tag_t       kernelFace = IEntityInterrogator::GetQbTagFromZqTag(face);
  if (definition == QB_ENTITY_null || kernelFace == NULL_TAG)
    return false;
  int          count   = 0;
  QB_ATTRIB_t* attribs = nullptr;
  if (QB_ENTITY_ask_attribs(kernelFace, definition, &count, &attribs) != QB_ERROR_no_errors)
    throw kernelFailure("cannot read the face attributes", __LINE__);
  bool found  = false;
  bool failed = false;
  // The first attribute with a readable integer wins. A bad argument or bad field means that this
  // attribute holds no such integer, and the next one is tried. Other codes are remembered and
  // raised only if no attribute gave a value.
  for (int i = 0; i < count && !found; ++i)
  {
    int       v    = 0;
    const int code = QB_ATTRIB_ask_nth_int(attribs[i], 0, 0, &v);
    if (code == QB_ERROR_no_errors)
    {
      value = v;
      found = true;
    }
    else if (code != QB_ERROR_bad_argument && code != QB_ERROR_bad_field)
      failed = true;
  }
  // Released before the error is raised, since the array would otherwise be lost on that path.
  QB_MEMORY_free(attribs);
  if (failed && !found)
    throw kernelFailure("cannot read the face attributes", __LINE__);
  return found;
}

bool isCutVolumeCode(int code)
{
  return std::find(std::begin(ErrorCodes::kCutVolumeDiagnosticCodes),
                   std::end(ErrorCodes::kCutVolumeDiagnosticCodes),
                   code) != std::end(ErrorCodes::kCutVolumeDiagnosticCodes);
}

bool previewEnabled()
{
  // The variable object is built once, on the first call, while its state is asked each time.
  static const System::EnvironmentVariable variable("TELV_CAM_CUT_VOLUME_PREVIEW");
  return variable.IsEnabled();
}
} // namespace

// Appends to the output without clearing it; the public getters clear it first. A face without the
// mark matches no value, not even 0.
void InProcessFeature::facesWithValue(const std::vector<tag_t>& faces, bool openDefinition,
                                      int value, std::vector<tag_t>& out) const
{
  const char* name = openDefinition ? "Vorn/CutVolume_FaceOpen" : "Vorn/CutVolume_FaceRole";
  for (tag_t face : faces)
  {
    int v = 0;
    if (faceValue(face, name, v) && v == value)
      out.push_back(face);
  }
}

void InProcessFeature::GetFloorFaces(std::vector<tag_t>& faces) const
{
  faces.clear();
  std::vector<tag_t> all;
  GetCutVolumeFaces(all);
  facesWithValue(all, false, kRoleFloor, faces);
}

void InProcessFeature::GetWallFaces(std::vector<tag_t>& faces) const
{
  faces.clear();
  std::vector<tag_t> all;
  GetCutVolumeFaces(all);
  facesWithValue(all, false, kRoleWall, faces);
}

void InProcessFeature::GetTopFaces(std::vector<tag_t>& faces) const
{
  faces.clear();
  std::vector<tag_t> all;
  GetCutVolumeFaces(all);
  facesWithValue(all, false, kRoleTop, faces);
}

// Filters twice: first the faces marked as walls, then those of them whose separate open mark is
// 1.
void InProcessFeature::GetOpenWallFaces(std::vector<tag_t>& faces) const
{
  faces.clear();
  std::vector<tag_t> walls;
  GetWallFaces(walls);
  facesWithValue(walls, true, 1, faces);
}

// Needs an open mark that is present and 0. A wall without the mark is in neither the open nor the
// closed list, so the two together may be fewer than all walls.
void InProcessFeature::GetClosedWallFaces(std::vector<tag_t>& faces) const
{
  faces.clear();
  std::vector<tag_t> walls;
  GetWallFaces(walls);
  facesWithValue(walls, true, 0, faces);
}

FEATURE_RECORD* InProcessFeature::GetCutVolume() const
{
  const tag_t volume = GetVolume();
  return volume != NULL_TAG ? FREC_ask_frec(volume) : nullptr;
}

// Projects each face position on the tool axis and keeps the highest or lowest result. With axis
// (0, 0, 1) and position (5, 2, -12) the height is -12, or 12 when absolute values are asked for.
// Faces without a position are skipped; if all are, the start value comes back and the caller has
// to recognise it.
double InProcessFeature::extremeHeight(const std::vector<tag_t>& faces, int mode, bool absolute,
                                       bool highest) const
{
  Math::Vector3 axis;
  GetToolAxis(axis);
  CSYSTEM*    csys  = GetCoordinateSystem();
  const tag_t frame = csys ? csys->Tag() : NULL_TAG;
  double      z     = highest ? kNoMaximum : kNoMinimum;
  for (tag_t face : faces)
  {
    auto   interrogator = IEntityInterrogatorFactory::Create(face, frame, mode);
    double position[3]  = {0.0, 0.0, 0.0};
    if (!interrogator || !interrogator->GetPosition(position))
      continue;
    double h = axis[0] * position[0] + axis[1] * position[1] + axis[2] * position[2];
    if (absolute)
      h = std::fabs(h);
    z = highest ? std::max(z, h) : std::min(z, h);
  }
  return z;
}

// The floor faces give the lowest height; a cut volume without a floor, such as one open at the
// bottom, uses its walls. When no face gives a position the result is 1e19, which
// GetFloorThickness tests for.
double InProcessFeature::GetMinZ() const
{
  std::vector<tag_t> vecFaces;
  GetFloorFaces(vecFaces);
  if (vecFaces.empty())
    GetWallFaces(vecFaces);
  DBC_ASSERT(!vecFaces.empty(), "!vecFaces.empty()");
  const double dMinZ = extremeHeight(vecFaces, 7, false, false);
  DBC_ASSERT(!(std::fabs(dMinZ - kNoMinimum) <= kHeightTol),
             "! EQ_is_eq( dMinZ, +EQ_MAX_DBL, EQ_ask_systol )");
  return dMinZ;
}

double InProcessFeature::GetFloorThickness() const
{
  std::vector<tag_t> vecTopFaces;
  GetTopFaces(vecTopFaces);
  DBC_ASSERT(!vecTopFaces.empty(), "!vecTopFaces.empty()");
  if (vecTopFaces.empty())
    return 0.0;
  const double dMinZ = GetMinZ();
  // Both heights are signed projections on the tool axis, so a pocket below the origin plane
  // gets its true depth.
  const double dMaxZ = extremeHeight(vecTopFaces, 4, false, true);
  DBC_ASSERT(!(std::fabs(dMaxZ - kNoMaximum) <= kHeightTol),
             "! EQ_is_eq( dMaxZ, -EQ_MAX_DBL, EQ_ask_systol )");
  // Without this test one missing height would give a thickness of about 1e19, and two missing
  // ones 2e19.
  if (std::fabs(dMaxZ - kNoMaximum) <= kHeightTol || std::fabs(dMinZ - kNoMinimum) <= kHeightTol)
    return 0.0;
  // With the top at 10 and the floor at -15 the thickness is 25.
  return std::fabs(dMaxZ - dMinZ);
}

// True means that a calculation was run, not that it made a volume; the geometry status tells
// that. Recomputing is refused unless this object's part is both the root and the work part and
// can be fully loaded.
bool InProcessFeature::CreateCutVolume()
{
  if (IsCutVolumeUpToDate())
    return false;
  if (!CanUpdate())
    return false;
  if (!FeatureUtils::EnsureIsFullyLoaded(Tag()))
    return false;
  // Predecessors come first, because this feature's calculator adjusts the volume to the
  // in-process workpiece, which depends on what was cut before.
  CalculatePredecessorsCutVolume();
  CalculateCutVolume();
  return true;
}

// The list is in program order, so earlier features are computed before later ones. Each is
// computed by itself, without a further search for its own predecessors; those already up to date
// return at once.
void InProcessFeature::CalculatePredecessorsCutVolume()
{
  std::vector<IInProcessFeature*> predecessors;
  GetInterferingPredecessors(predecessors);
  for (IInProcessFeature* predecessor : predecessors)
    if (InProcessFeature* other = asInProcessFeature(predecessor); other && other != this)
      other->CalculateCutVolume();
}

void InProcessFeature::CalculateCutVolume()
{
  if (IsCutVolumeUpToDate())
    return;
  // Sub-features of the previous run are removed before the new calculation adds its own, so that
  // old and new ones do not mix.
  DeleteSubFeatures();
  VolumeCalculatorEntries::Calculator calculator =
      VolumeCalculatorEntries::CreateAdjustToIPWCalculator(this);
  CalculateVolume(calculator.get());
  // A record with status 4 may keep "not generated"; for anything else the run must have settled
  // on some other status.
  if (recordStatus(GetFeatureImpl()) != 4)
    DBC_ASSERT(GetGeometryStatus() != FTR_GEOMETRY_NOT_GENERATED,
               "Inprocess feature is not allowed to have the status FTR_GEOMETRY_NOT_GENERATED "
               "anymore");
}

void InProcessFeature::CalculateVolume(IVolumeCalculator* calculator)
{
  OPR* op = GetOperation();
  // Cleared before either branch, so that the messages found afterwards belong to this run.
  ClearCutVolumeDiagnostics();
  if (previewEnabled())
  {
    FEATURE_RECORD* record = CutVolumeRecords::Create(this, op);
    // No record, for instance because no workpiece subsystem is registered, leaves volume and
    // status as they were, so a later request tries again.
    if (!record)
      return;
    SetVolume(record->Tag());
    if (ZOR::Interface* journal =
            ZOR::ClassInitializer::GetJournalledInterface("ZQOpen.Features.Feature"))
      journal->Call("CutVolumePreview", {record->Tag()});
    IPW::CreateOrUpdateToolPathVolume(op, this);
    // The preview record is this run's cut volume: mark it made, so that the next request does
    // not make another record.
    if (m_geometryStatus == FTR_GEOMETRY_NOT_GENERATED)
      setGeometryStatusGuarded(FTR_GEOMETRY_GENERATED);
    return;
  }
  Feature::CalculateVolume(calculator);
  // Comes after the calculation, because aligning requires a geometry status other than "not
  // generated" and works on the direction the calculation has left.
  AlignDirectionToSense();
}

// Removes the codes on the cut-volume list and keeps all other diagnostics. They may be held in
// two places, as objects attached to the feature and as codes in the diagnostics server, so both
// are gone through.
void InProcessFeature::ClearCutVolumeDiagnostics()
{
  if (auto set = Mfg::Core::DiagnosticsObject::GetDiagnostics(this, false))
  {
    std::vector<Mfg::Core::DiagnosticsObject*> doomed;
    for (Mfg::Core::DiagnosticsObject* d : *set)
      if (d && isCutVolumeCode(d->GetCode()))
        doomed.push_back(d);
    // Deleted in a second loop, so that the set is not changed while it is being walked.
    for (Mfg::Core::DiagnosticsObject* d : doomed)
      OM_delete_object(d);
  }
  if (Mfg::Core::IDiagnosticsServer* service = Mfg::Core::Diagnostics::GetServer();
      service && service->HasDiagnostics(this))
    for (int code : service->ListCodes(this))
      if (isCutVolumeCode(code))
        service->RemoveCode(this, code);
}

// Sorts the cut-volume faces by their normal against the Z axis: same direction, neither,
// opposite. The lists are appended to. Flipping negates the axis, so a face that went to the first
// list goes to the third and the other way round.
bool InProcessFeature::ClassifyFaces(bool flip, std::vector<tag_t>& first,
                                     std::vector<tag_t>& second, std::vector<tag_t>& third) const
{
  std::vector<tag_t> faces;
  GetCutVolumeFaces(faces);
  Math::Vector3 axis(0.0, 0.0, 1.0);
  if (!GetAxisZ(axis))
  {
    // Without an axis nothing can be compared, so all faces land in the middle list although the
    // result is false.
    second.insert(second.end(), faces.begin(), faces.end());
    return false;
  }
  if (flip)
    axis = Math::Vector3(-axis[0], -axis[1], -axis[2]);
  // The analysis works on kernel tags while callers expect the object tags, so this map leads each
  // classified face back.
  std::map<tag_t, tag_t> faceOfKernelTag;
  std::vector<tag_t>     kernelFaces;
  for (tag_t face : faces)
  {
    const tag_t kernelFace      = IEntityInterrogator::GetQbTagFromZqTag(face);
    faceOfKernelTag[kernelFace] = face;
    kernelFaces.push_back(kernelFace);
  }
  std::unique_ptr<IFaceAnalysis> analysis = VolumeCalculatorEntries::CreateFaceAnalysis();
  if (!analysis)
    return false;
  std::vector<tag_t> same, other, opposite;
  const bool result = analysis->ClassifyFacesByNormal(kernelFaces, axis, same, other, opposite);
  if (result)
  {
    const auto back = [&](const std::vector<tag_t>& in, std::vector<tag_t>& out)
    {
      for (tag_t kernelFace : in)
        if (auto it = faceOfKernelTag.find(kernelFace); it != faceOfKernelTag.end())
          out.push_back(it->second);
    };
    back(same, first);
    back(other, second);
    back(opposite, third);
  }
  return result;
}

// A readable "Depth" attribute wins over the base class's depth, even when it is 0.
double InProcessFeature::GetFeatureDepth() const
{
  double depth = 0.0;
  if (GetAttributeValue(GetAttributeByName("Depth"), depth))
    return depth;
  return Feature::GetFeatureDepth();
}

// Sub-features are highlighted first. If the feature has bodies of its own, they are blanked or
// shown according to the context, together with the coordinate system. The base class's way is
// used when there are neither bodies nor sub-features.
void InProcessFeature::highlight(const Display::IHighlightContext& context)
{
  std::vector<IFeature*> subFeatures;
  GetSubFeatures(subFeatures);
  for (IFeature* sub : subFeatures)
    if (auto* subFeature = dynamic_cast<Feature*>(sub))
      subFeature->highlight(context);
  const std::vector<tag_t> bodies = GetSolidBodiesRange();
  if (!bodies.empty())
  {
    FeatureUtils::BlankZqBodies(bodies, !context.IsHighlight());
    HighlightCSys(context);
  }
  else if (subFeatures.empty())
    Feature::highlight(context);
}

// ---------------------------------------------------------------------------------------------
// Feature overrides

bool InProcessFeature::IsSuppressed() const
{
  // Suppression follows the machining feature; the feature's own state counts only when there is
  // none to ask.
  if (IFeature* feature = featureOf(GetFeature()))
    return feature->IsSuppressed();
  return Feature::IsSuppressed();
}

bool InProcessFeature::CanUpdate() const
{
  // The object's part has to be the root part and the work part at once, so a feature seen as a
  // component of a larger assembly is not recomputed there.
  const tag_t root = CONTEXT_ask_root_part();
  return root != NULL_TAG && root == CONTEXT_ask_work_part() &&
         root == PART_ask_part_of_object(Tag());
}

bool InProcessFeature::SetCoordinateSystem(Math::Point3& origin, Math::Vector3& x, Math::Vector3& y)
{
  const bool result = Feature::SetCoordinateSystem(origin, x, y);
  // The operation is marked for regeneration even if the base class reported failure. The
  // recomputation below is tied to the feature having points, and update itself does nothing more
  // while the volume is not generated.
  if (OPR* operation = GetOperationImpl())
    operation->insert_to_update_list(PARAM_gen_regenerate, kParamFeatureGeometry);
  std::vector<tag_t> points;
  GetPoints(points);
  if (!points.empty())
    update();
  return result;
}

void InProcessFeature::SyncCoordinateAttributes()
{
  EraseCoordinateAttributes();
  Feature::SyncCoordinateAttributes();
}

// ---------------------------------------------------------------------------------------------
// Reactions to changes

bool InProcessFeature::IsRelevantParamIndex(int index) const
{
  // A change of one of these parameters makes OnParamIndexChange run Reset. Among them are the
  // workpiece type (351), the interference mode (7478) and the machining area (8100) named at the
  // top.
  static constexpr int kRelevant[] = {351,  1001, 1002, 1003, 1004, 1005, 1013, 1014,
                                      1130, 1177, 1185, 1187, 1190, 1192, 7357, 7477,
                                      7478, 7485, 7486, 7487, 7495, 8100};
  return std::find(std::begin(kRelevant), std::end(kRelevant), index) != std::end(kRelevant);
}

// Links the feature again to the geometry of the operation's current machining area and marks the
// cut volume as not generated. Without a feature, an operation, an area or a matching role, the
// links stay and only the status changes.
void InProcessFeature::Reset()
{
  OPR*      operation = GetOperationImpl();
  IFeature* feature   = featureOf(GetFeature());
  if (feature && operation)
  {
    const UString area = operation->ask_machining_area();
    if (FeatureRole* role = area.empty() ? nullptr : feature->GetRole(area))
    {
      std::vector<tag_t> entities;
      role->GetEntities(entities);
      bool first = true;
      for (tag_t entity : entities)
      {
        // The old links go when the first new entity is at hand, so a role without entities leaves
        // the present geometry in place.
        if (first)
          RemoveAllLinks();
        first = false;
        // Faces and edges are kernel entities, not objects of the object model: they are linked
        // by their tags, so that a reset never leaves the feature without its geometry.
        if (auto* object = OM::TagToTypedPointer<OM::TaggedObject>(entity))
          InsertLink(object);
        else if (entity != NULL_TAG)
          InsertEntity(entity);
      }
    }
  }
  SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
}

namespace
{
// The axial length of the operation's drill point (its diameter and point angle), 0 for a tool
// without one.
double drillPointLength(const OPR* operation)
{
  // Applies to tool type 2 alone. The diameter is read from parameter 1000 and, failing that, from
  // 1176; a missing or non-positive value gives 0.
  const CUTTER* tool = operation ? operation->ask_cutter() : nullptr;
  if (!tool || CUTTER_ask_type(tool) != 2)
    return 0.0;
  double diameter = 0.0, angle = 0.0;
  if (!tool->ask_double_value(1000, &diameter) && !tool->ask_double_value(1176, &diameter))
    return 0.0;
  // The angle is in radians and must lie strictly between 0 and pi, which keeps the tangent of its
  // half positive and the division below valid.
  if (!tool->ask_double_value(1016, &angle) || !(angle > 0.0 && angle < M_PI) || !(diameter > 0.0))
    return 0.0;
  // A diameter of 10 with a point angle of 118 degrees gives 5 / tan(59 degrees), about 3.0.
  return 0.5 * diameter / std::tan(0.5 * angle);
}
} // namespace

void* InProcessFeature::GetInterfaceByTypeInfo(const std::type_info& type)
{
  // The cast to the exact base is needed because the result is an untyped pointer: the caller
  // turns it back into that type, and the base may lie at another address than the object.
  if (type == typeid(CamHost::IHoleGeometrySource))
    return static_cast<CamHost::IHoleGeometrySource*>(this);
  return Generated::GetInterfaceByTypeInfo(type);
}

// Gives a drilling cycle its start point, unit axis and depth. The outputs are written only after
// all tests have passed, so on false the caller's values are unchanged. Position and axis are
// those of this in-process feature, while the depth comes from the machining feature.
bool InProcessFeature::GenerateHoleGeometry(double top[3], double axis[3], double* depth)
{
  IMachiningFeature* feature = GetFeature();
  Math::Point3       origin;
  Math::Vector3      z;
  if (!feature || !top || !axis || !depth || !GetPosition(origin) || !GetAxisZ(z))
    return false;
  IFeature* holeFeature = Schema::GetInterface<IFeature>(feature->GetBaseOMObject());
  if (!holeFeature)
    return false;
  // The hole's depth as its adapter reads it; a stepped hole read without a step role answers
  // none, and then its overall "DEPTH" is the depth drilled.
  HoleAdapter hole(holeFeature);
  double      value = 0.0;
  if (!hole.IsHole() || !hole.GetDepthValue(value) || !(value > 0.0))
    if (!GetAttributeValue(holeFeature->GetAttributeByName(UString("DEPTH")), value))
      return false;
  if (!(value > 0.0))
    return false;
  // Scales the axis to length 1, so (0, 0, 2) becomes (0, 0, 1); an axis of length 0 has no
  // direction and is refused.
  const double length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  if (!(length > 0.0))
    return false;
  for (int i = 0; i < 3; ++i)
  {
    top[i]  = origin[i];
    axis[i] = z[i] / length;
  }
  // A through hole is drilled at its full diameter down to its far side: the drill's point goes
  // out of the material below it. A stepped hole tells whether it is through for the step the
  // operation machines (its feature role).
  OPR*          operation = GetOperationImpl();
  // Operations of another class have no feature role; the role then stays empty and the hole as a
  // whole decides whether it is through. With a through depth of 20 and the point length of 3.0
  // from above, the answer is 23.
  const auto*   machining = dynamic_cast<const FeatureOperation*>(operation);
  const UString role      = machining ? machining->AskFeatureRole() : UString();
  if (hole.IsThrough() || (!role.empty() && HoleAdapter(holeFeature, role).IsThrough()))
    value += drillPointLength(operation);
  *depth = value;
  return true;
}

// True means that the change concerned this feature. Relevant parameters lead to a full Reset with
// new links; a change of the blank only marks the volume stale, and only for a 3D-grid workpiece.
// While feature updates are suppressed nothing happens.
bool InProcessFeature::OnParamIndexChange(int index)
{
  if (FeatureUtils::GetSuppressUpdateFeature())
    return false;
  OPR* operation = GetOperationImpl();
  if (IsRelevantParamIndex(index))
    Reset();
  else if (OPR_IsBlankIndex(index) && ipwType(operation) == 1)
    SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  else
    return false;
  if (operation)
    OPR_SetPropagateUpdate(operation, 2);
  // The change has to be logged before the hidden update on the next line, which then works it off
  // at once.
  UPDATE_log_object_changed(this, kStatusChangedFlag);
  UPDATE_do_update_hidden();
  return true;
}

// The feature's own geometry status stays as it is; what becomes stale are the features that
// depend on it.
bool InProcessFeature::OnChanged(const IAttribute*)
{
  if (OPR* operation = GetOperationImpl())
    OPR_SetPropagateUpdate(operation, 2);
  invalidateLocal();
  invalidate3DGrid();
  return true;
}

void InProcessFeature::implement_notify_on_update(OM::MethodicObject*,
                                                  const OM::AttributeId&  attribute,
                                                  OM::MethodicObject*     other,
                                                  const OM::ChangedFlags& flags, bool* pass)
{
  // The attribute layer reports a changed value with its own flag; for the feature's attributes
  // that is as relevant as a change of geometry.
  const std::uint32_t relevant =
      kRelevantChange | (attribute == m_attributesAttId ? kAttributeChangedFlags : 0u);
  // Changes without a relevant bit end here, before the pass flag is touched. For attributes the
  // set of bits is wider, as built above.
  if ((flags.Bits() & relevant) == 0)
    return;
  // The operation reports its own status changes with this flag; they say nothing of the feature.
  if (attribute == m_contextAttId && (flags.Bits() & kStatusChangedFlag) != 0)
    return;
  // The caller's pass flag is set for the operation, the feature and the attributes, and left
  // alone for other references.
  if (attribute == m_contextAttId || attribute == m_featureAttId || attribute == m_attributesAttId)
    if (pass)
      *pass = true;
  if (attribute == m_featureAttId)
  {
    // An ordinary change of the machining feature is passed on but does not discard the volume. A
    // status change does, and so does any relevant change of a tagged record.
    if ((flags.Bits() & kStatusChangedFlag) != 0 || isTaggedRecord(other))
      SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  }
  else if (attribute == m_attributesAttId)
  {
    // The lock state protects the cut volume; changing it does not make successors stale.
    const auto* changed = dynamic_cast<const IAttribute*>(other);
    // The name is compared without regard to case. An object that is not an attribute counts as a
    // real change, so in doubt the dependent features are marked stale.
    if (!changed || changed->GetName().collate_i(UString("Locked")) != 0)
    {
      invalidateLocal();
      invalidate3DGrid();
    }
  }
}

// Losing the feature or the operation asks for the reference to be set to null, and losing a solid
// body triggers a recomputation. The operation may itself be gone already, hence the unchecked
// getter and the null test.
void InProcessFeature::implement_on_reference_deleted(OM::MethodicObject*,
                                                      const OM::AttributeId&   attribute,
                                                      OM::MethodicObject*      deleted,
                                                      OM_deleted_ref_action_t* action)
{
  if (attribute == m_featureAttId)
  {
    if (action)
      *action = OM_deleted_ref_null;
    if (OPR* operation = GetOperationImpl())
    {
      // The operation no longer machines the deleted feature.
      if (auto* object = dynamic_cast<OM::Object*>(deleted))
        operation->RemoveMachiningFeature(object->Tag());
    }
  }
  else if (attribute == m_contextAttId)
  {
    if (action)
      *action = OM_deleted_ref_null;
  }
  else if (attribute == m_solidBodiesAttId)
  {
    // The volume is rebuilt only if this object is not being deleted itself and was expected to
    // have one; not generated or already machined means that there is nothing to replace.
    if (!UPDATE_is_object_logged_to_delete(this) &&
        m_geometryStatus != FTR_GEOMETRY_NOT_GENERATED &&
        m_geometryStatus != FTR_GEOMETRY_ALREADY_MACHINED)
      updateCutVolume();
  }
}

OM::UpdateResult InProcessFeature::update()
{
  // Without an operation there is no cut volume to recompute.
  if (!GetOperationImpl())
    return OM::UpdateResult::Unchanged;
  // A volume that is not generated waits for CreateCutVolume and is not computed here, yet the
  // result is still "Updated".
  if (m_geometryStatus != FTR_GEOMETRY_NOT_GENERATED)
    updateCutVolume();
  return OM::UpdateResult::Updated;
}

// Recomputes at once: unlike CalculateCutVolume it neither asks whether the volume is current nor
// deletes sub-features, and it takes the calculator from the tool or the feature's parameters. The
// calculator is owned by the local variable and lives until the run is over.
void InProcessFeature::updateCutVolume()
{
  // Stepped and boring tools in a drilling operation leave the tool's own profile at depth.
  OPR*                                op = GetOperation();
  VolumeCalculatorEntries::Calculator calculator;
  // The tool matters for hole drilling operations and their subclasses; for others it stays null
  // and the parametric calculator is meant to be used.
  const CUTTER*                       tool =
      op && OM::IsSubClass(op->ClassId(), HoleDrilling::ThisClassId) ? op->ask_cutter() : nullptr;
  if (IsStepDrill(tool) || IsBoringBar(tool))
    calculator = VolumeCalculatorEntries::CreateCutterAtDepthCalculator(this, true, true);
  else
  {
    // Thread features ask the parametric calculator without its second option.
    const bool isThread = Schema::GetInterface<IFeatureThread>(this) != nullptr;
    calculator = VolumeCalculatorEntries::CreateParametricFeatureCalculator(this, true, !isThread);
  }
  CalculateVolume(calculator.get());
}

// ---------------------------------------------------------------------------------------------
// Order and interference

void InProcessFeature::GetAllPredecessors(std::vector<IInProcessFeature*>& out) const
{
  // Lists what is cut earlier: the features of preceding operations in program order, then those
  // before this one in its own operation. If operations hold a1, then b1 b2 b3, then c1, the
  // predecessors of b2 are a1 and b1. An operation outside any program has none.
  out.clear();
  OPR* pContextOperation = GetOperationImpl();
  DBC_REQUIRE(pContextOperation != NULL);
  SETUP* setup = pContextOperation ? GetSetup() : nullptr;
  if (!setup || pContextOperation->ask_nth_parent(SETUP_program_view) ==
                    static_cast<const ::PARAM*>(setup->ask_task_null()))
    return;
  const std::vector<OPR*> operations = programOrder(setup);
  auto                    own = std::find(operations.begin(), operations.end(), pContextOperation);
  if (own != operations.end())
    for (auto it = operations.begin(); it != own; ++it)
      if (takesPartInOrder(*it, setup))
        for (IInProcessFeature* feature : inProcessFeaturesOf(*it))
          out.push_back(feature);
  const std::vector<IInProcessFeature*> mine = inProcessFeaturesOf(pContextOperation);
  // The comparison is by interface pointer. If the operation does not list this feature, its
  // neighbours there are left out, while those of earlier operations remain.
  auto self = std::find(mine.begin(), mine.end(), static_cast<const IInProcessFeature*>(this));
  if (self != mine.end())
    out.insert(out.end(), mine.begin(), self);
}

// The mirror of GetAllPredecessors, nearest first: the rest of the own operation, then the later
// operations. In the example given there, b2 is followed by b3 and c1.
void InProcessFeature::GetAllSuccessors(std::vector<IInProcessFeature*>& out) const
{
  out.clear();
  OPR* pContextOperation = GetOperationImpl();
  DBC_REQUIRE(pContextOperation != NULL);
  SETUP* setup = pContextOperation ? GetSetup() : nullptr;
  if (!setup || pContextOperation->ask_nth_parent(SETUP_program_view) ==
                    static_cast<const ::PARAM*>(setup->ask_task_null()))
    return;
  const std::vector<IInProcessFeature*> mine = inProcessFeaturesOf(pContextOperation);
  auto self = std::find(mine.begin(), mine.end(), static_cast<const IInProcessFeature*>(this));
  if (self != mine.end())
    out.insert(out.end(), std::next(self), mine.end());
  const std::vector<OPR*> operations = programOrder(setup);
  auto                    own = std::find(operations.begin(), operations.end(), pContextOperation);
  if (own != operations.end())
    for (auto it = std::next(own); it != operations.end(); ++it)
      if (takesPartInOrder(*it, setup))
        for (IInProcessFeature* feature : inProcessFeaturesOf(*it))
          out.push_back(feature);
}

namespace
{
// Keeps the order of the list, as keepInterfering does, so results stay in program order.
void keepSameFeature(std::vector<IInProcessFeature*>& out, const IMachiningFeature* m)
{
  std::erase_if(out, [m](IInProcessFeature* f) { return f->GetFeature() != m; });
}
} // namespace

// Narrows the full list to features that machine the same machining feature as this one.
void InProcessFeature::GetPredecessors(std::vector<IInProcessFeature*>& out) const
{
  GetAllPredecessors(out);
  const IMachiningFeature* pMachiningFeature = GetFeature();
  DBC_REQUIRE(pMachiningFeature != NULL);
  keepSameFeature(out, pMachiningFeature);
}

void InProcessFeature::GetSuccessors(std::vector<IInProcessFeature*>& out) const
{
  GetAllSuccessors(out);
  const IMachiningFeature* pMachiningFeature = GetFeature();
  DBC_REQUIRE(pMachiningFeature != NULL);
  keepSameFeature(out, pMachiningFeature);
}

namespace
{
// Modes 2 and 3 compare geometry; any other value, or no operation, limits interference to the
// same machining feature.
bool interferenceByGeometry(const OPR* operation)
{
  const int mode = operation ? operation->ask_int_value(kParamInterference) : 0;
  return mode == 2 || mode == 3;
}

void keepInterfering(std::vector<IInProcessFeature*>& out, const IMachiningFeature* m)
{
  // Collected once outside the loop, since the edges of this feature are the same for every
  // candidate.
  const std::vector<tag_t> edges = sortedEdges(m);
  std::erase_if(out, [&](IInProcessFeature* k) { return !interferes(m, edges, k); });
}
} // namespace

// The geometric mode can add to what GetPredecessors finds but not take away, because sharing the
// machining feature already counts as interference.
void InProcessFeature::GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const
{
  if (!interferenceByGeometry(GetOperationImpl()))
    return GetPredecessors(out);
  GetAllPredecessors(out);
  keepInterfering(out, GetFeature());
}

// The mode of this feature's own operation decides, not that of the successors. Two features with
// different modes may therefore disagree on whether they interfere.
void InProcessFeature::GetInterferingSuccessors(std::vector<IInProcessFeature*>& out) const
{
  if (!interferenceByGeometry(GetOperationImpl()))
    return GetSuccessors(out);
  GetAllSuccessors(out);
  keepInterfering(out, GetFeature());
}

// ---------------------------------------------------------------------------------------------
// Sense

bool InProcessFeature::axes(Math::Vector3& own, Math::Vector3& machining) const
{
  own                 = Math::Vector3(0.0, 0.0, 0.0);
  machining           = Math::Vector3(0.0, 0.0, 0.0);
  // The plain reference is tested first, so that the contract checks in GetFeature are not run
  // when there is no feature at all.
  IFeature*  feature  = featureOf(GetFeatureImpl() ? GetFeature() : nullptr);
  const bool ownAxis  = GetAxisZ(own);
  const bool featAxis = feature && feature->GetAxisZ(machining);
  // Both axes are asked for regardless of each other. On false, one may be filled in and the other
  // still be the zero vector.
  return ownAxis && featAxis;
}

// Reads the sense off the geometry: a dot product of 1 means aligned, -1 reversed. Axes (0, 0, 1)
// and (0, 0, -1) give -1, while perpendicular ones give 0 and an undefined sense. A missing axis
// stays zero and so ends up undefined as well.
IInProcessFeature::SenseStatus InProcessFeature::GetSenseFromAlignment() const
{
  Math::Vector3 axisZIPF, axisZMF;
  axes(axisZIPF, axisZMF);
  DBC_ASSERT(std::abs(axisZIPF.Length() - 1.0) <= MFGFTR_TOLERANCE_ANGLE,
             "EQ_is_eq(axisZIPF.Length(), 1.0, MFGFTR_TOLERANCE_ANGLE)");
  DBC_ASSERT(std::abs(axisZMF.Length() - 1.0) <= MFGFTR_TOLERANCE_ANGLE,
             "EQ_is_eq(axisZMF.Length(), 1.0, MFGFTR_TOLERANCE_ANGLE)");
  const double d = dot(axisZIPF, axisZMF);
  if (std::abs(d - 1.0) <= MFGFTR_TOLERANCE_ANGLE)
    return SENSE_ALIGNED;
  if (std::abs(d + 1.0) <= MFGFTR_TOLERANCE_ANGLE)
    return SENSE_REVERSED;
  return SENSE_UNDEFINED;
}

bool InProcessFeature::IsDefaultAccessDirectionAligned(const UString& role) const
{
  return FeatureAdapters::IsDefaultAccessDirectionAligned(GetFeature(), role);
}

// The sense a new feature starts with. It is aligned unless the operation names a machining area
// whose default access direction runs against the feature; with model geometry the area is not
// considered.
IInProcessFeature::SenseStatus InProcessFeature::GetDefaultSense() const
{
  OPR* operation = GetOperationImpl();
  DBC_ASSERT(operation != nullptr, "Always condition false: this->GetOperation() != nullptr");
  if (!operation || operation->ask_logical_value(kParamUseModelGeometry))
    return SENSE_ALIGNED;
  const UString area = operation->ask_machining_area();
  if (area.empty())
    return SENSE_ALIGNED;
  return IsDefaultAccessDirectionAligned(area) ? SENSE_ALIGNED : SENSE_REVERSED;
}

// Works out a sense without storing it. The present alignment counts only if the direction can be
// flipped; otherwise, or if the axes are neither parallel nor opposite, the default is used.
IInProcessFeature::SenseStatus InProcessFeature::InferSense()
{
  SenseStatus sense = SENSE_UNDEFINED;
  if (CanFlipDirection())
    sense = GetSenseFromAlignment();
  if (sense == SENSE_UNDEFINED)
    sense = GetDefaultSense();
  DBC_ENSURE(sense != IInProcessFeature::SENSE_UNDEFINED);
  return sense;
}

// Wider than GetSenseFromAlignment: any clearly obtuse angle counts. Axes at 120 degrees have a
// dot product of -0.5 and are reversed here, but undefined there. A missing axis gives false.
bool InProcessFeature::IsReversed() const
{
  Math::Vector3 own, machining;
  if (!axes(own, machining))
    return false;
  return dot(own, machining) < -MFGFTR_TOLERANCE_ANGLE;
}

// Changes the stored sense and the geometry together. The two have to agree beforehand, since
// flipping both keeps them in agreement but cannot bring them there.
void InProcessFeature::FlipDirection(bool keepReference)
{
  if (!CanFlipDirection())
    return;
  DBC_REQUIRE(this->GetSenseStatus() != Cam::IInProcessFeature::SENSE_UNDEFINED);
  DBC_REQUIRE(this->GetSenseStatus() == this->GetSenseFromAlignment());
  SetSenseStatus(GetSenseStatus() == SENSE_REVERSED ? SENSE_ALIGNED : SENSE_REVERSED);
  FlipDirectionImpl(keepReference);
  DBC_ENSURE(this->GetSenseStatus() == this->GetSenseFromAlignment());
}

// Turns the geometry and leaves the stored sense alone, which lets AlignDirectionToSense use it to
// make the geometry follow the sense.
void InProcessFeature::FlipDirectionImpl(bool keepReference)
{
  if (!CanFlipDirection())
    return;
  Feature::FlipDirection(keepReference);
  std::vector<IFeature*> subs;
  GetSubFeatures(subs);
  for (std::size_t i = 0; i < subs.size(); ++i)
  {
    subs[i]->FlipDirection(keepReference);
    // Each flipped sub-feature is put back at its own index, so the order of the sub-features
    // stays the same.
    SetSubFeature(static_cast<int>(i), dynamic_cast<Feature*>(subs[i]->GetBaseOMObject()));
  }
  UPDATE_log_object_changed(this, kChangedDirection);
  if (OPR* operation = GetOperationImpl())
    operation->set_update_record(PARAM_gen_regenerate);
}

// After a calculation the direction may differ from the stored sense. The geometry is turned to
// fit the sense where that is possible; otherwise the sense gives way, so that the two agree for
// the next FlipDirection.
void InProcessFeature::AlignDirectionToSense()
{
  DBC_REQUIRE(this->GetGeometryStatus() != FTR_GEOMETRY_NOT_GENERATED);
  DBC_REQUIRE(this->GetSenseStatus() != Cam::InProcessFeature::SENSE_UNDEFINED);
  DBC_REQUIRE(this->GetSenseFromAlignment() != Cam::InProcessFeature::SENSE_UNDEFINED);
  if (GetSenseStatus() == GetSenseFromAlignment())
    return;
  if (CanFlipDirection())
  {
    FlipDirectionImpl(true);
    RedrawDirVectors(true);
    if (GetSenseStatus() == GetSenseFromAlignment())
      return;
    // The flip did not help, so the stored sense takes over what the axes show. It is set before
    // the assertion, which means the state is consistent by the time the problem is reported.
    SetSenseStatus(GetSenseFromAlignment());
    DBC_ASSERT(false, "Tried to flip direction according to CanFlipDirection, but could not flip "
                      "after all");
    return;
  }
  SetSenseStatus(GetSenseFromAlignment());
  DBC_ASSERT(false, "Tried to flip direction, SenseStatus did not match the alignment");
}
} // namespace Vorn::Cam
