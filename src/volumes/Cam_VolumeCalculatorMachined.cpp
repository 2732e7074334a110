/*
 * Works out, as solid bodies, what has been cut from a feature, what is left to cut and where cuts
 * enter the finished part. Two base-class routines supply the raw material: a feature's blank body
 * and the bodies of its cut volumes. The calculators combine these through the factory's subtract
 * and intersect calculators, after prepare has had the operations generate their tool paths. A run
 * enters at doCreateFeatureBodies, which hands the stored feature to the calculator's own
 * CreateMachinedBodies. A static initialiser puts the factory functions into the shared entry
 * table when the library loads.
 */
#include "volumes/Cam_VolumeCalculatorMachined.h"

#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "engine/DBC.h"
#include "foundation/Cam_ICenterHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/GeometryFactory.h"
#include "kernel/QBPlus.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/NCFEAT.h"
#include "part/Occurrence.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

namespace Vorn::Cam
{
namespace
{
std::vector<int> asInts(const std::vector<tag_t>& tags)
{
  // The braces select the iterator-range constructor, since iterators do not convert to int.
  // Elements are converted one by one, so order and count are kept.
  return {tags.begin(), tags.end()};
}

std::vector<tag_t> asTags(const std::vector<int>& tags)
{
  return {tags.begin(), tags.end()};
}

// A part body (or its occurrence) as a kernel body.
tag_t kernelBodyOf(tag_t body)
{
  if (body == NULL_TAG)
    return NULL_TAG;
  // An occurrence is replaced by its prototype first, because the class test and the solid lookup
  // below work on the prototype's tag.
  const tag_t prototype = OCC_is_occurrence(body) ? OCC_ask_prototype_of_occ(body) : body;
  if (isEntityOfClass(prototype, QB_CLASS_body))
    return prototype;
  return GetKernelBodyOfSolid(prototype);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Cut volumes of features (the calculators' shared routines)

tag_t VolumeCalculatorBase::getFeatureBlankBody(IFeature* feature)
{
  // The blank belongs to the machining feature, so an in-process feature is traced back to it. For
  // another kind of feature this stays null, nothing is made, and the size test below reports the
  // failure.
  IFeature* machining = nullptr;
  if (dynamic_cast<IMachiningFeature*>(feature))
    machining = feature;
  else if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
    machining = dynamic_cast<IFeature*>(inProcess->GetFeature());
  std::vector<int> made;
  if (machining)
  {
    made = VolumeCalculatorEntries::CreateFeatureVolume(machining);
    // The factory keeps creators tied to the features it was asked about: it goes with the
    // request, and the next one makes a new factory.
    VolumeCalculatorEntries::ReleaseFeatureVolume();
  }
  // Exactly one non-zero body counts as a blank. If the creator returned two, both are deleted,
  // the diagnostic is added and the caller gets NULL_TAG.
  if (made.size() != 1 || made.front() == 0)
  {
    std::vector<tag_t> doomed = asTags(made);
    QBPlus::DeleteBrevikEntityList(doomed);
    addDiagnostic(getFeature(), 2, 3935051);
    return NULL_TAG;
  }
  const tag_t blank = static_cast<tag_t>(made.front());
  if (!dynamic_cast<ICenterHole*>(machining) && !dynamic_cast<IFeatureThread*>(machining))
    return blank;
  // A centre hole and a thread are what is left after the earlier features of the hole.
  VolumeCalculatorFactory::Calculator subtract =
      VolumeCalculatorFactory::CreateSubtractPreviousInprocessFeaturesCalculator(feature, true);
  // The blank is the only body handed in, so the pieces that come back are what the earlier
  // in-process features left of it.
  subtract->AddBody(blank);
  std::vector<int> pieces = subtract->CreateFeatureBodies();
  // Nothing left is a valid outcome here, so it gives NULL_TAG without a diagnostic.
  if (pieces.empty())
    return NULL_TAG;
  // The caller receives one tag only. The other pieces are deleted here because their tags would
  // be lost on return.
  for (std::size_t i = 1; i < pieces.size(); ++i)
  {
    QBPlus::DeleteBrevikEntity(static_cast<tag_t>(pieces[i]));
    log("Blank volume composed out of %d bodies. Only the first body is used",
        static_cast<int>(pieces.size()));
  }
  return static_cast<tag_t>(pieces.front());
}

// Picks the source of the bodies by the kind of feature: a machining feature gives its newly made
// blank, an in-process feature its stored volumes, and anything else an empty list.
std::vector<tag_t> VolumeCalculatorBase::getCutVolumeBodies(IFeature* feature)
{
  std::vector<tag_t> bodies;
  if (dynamic_cast<IMachiningFeature*>(feature))
  {
    addUnique(bodies, getFeatureBlankBody(feature));
    return bodies;
  }
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  auto* geometry  = dynamic_cast<IGeometry*>(feature);
  if (!inProcess || !geometry)
    return bodies;
  // While cut volumes are previewed, an in-process feature's cut volume is the body of its
  // cutting-volume record.
  static const System::EnvironmentVariable preview("TELV_CAM_CUT_VOLUME_PREVIEW");
  if (preview.IsEnabled())
  {
    log("Subtract in-process feature %s", feature->GetFeatureName().utf8());
    std::vector<tag_t> faces;
    if (const FEATURE_RECORD* record = inProcess->GetCutVolume())
      if (const FEATURE_PARMS* parms = record->Parms())
        CutVolumeRecords::GetFaces(parms, faces);
    // Several faces of one body resolve to the same body tag, and addUnique keeps that tag once.
    for (const tag_t face : faces)
      addUnique(bodies, GetKernelBodyOfSolid(face));
    return bodies;
  }
  std::vector<IFeature*> parts;
  geometry->GetSubFeatures(parts);
  // A feature without sub-features stands in as its own single part, so the loop below serves
  // simple and composite features alike.
  if (parts.empty())
    parts.push_back(feature);
  for (IFeature* part : parts)
  {
    auto* holder = dynamic_cast<IGeometry*>(part);
    if (!holder)
      continue;
    std::vector<tag_t> solids;
    holder->GetCutVolumes(solids);
    for (const tag_t solid : solids)
      if (const tag_t body = GetKernelBodyOfSolid(solid); body != NULL_TAG)
        bodies.push_back(body);
  }
  return bodies;
}

// A part body set on the calculator wins. Otherwise the geometry of the machining feature is
// asked, and an occurrence found there is resolved to its prototype's kernel body.
tag_t VolumeCalculatorBase::getPartBodyOfFeature() const
{
  if (getPartBody() != NULL_TAG)
    return getPartBody();
  IFeature* feature = getFeature();
  if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
    feature = dynamic_cast<IFeature*>(inProcess->GetFeature());
  auto* geometry = dynamic_cast<IGeometry*>(feature);
  if (!geometry)
    return NULL_TAG;
  const Memory::SharedPtr<Geometry::IBody> body = geometry->GetPartBody();
  return body ? kernelBodyOf(body->GetTag()) : NULL_TAG;
}

// ---------------------------------------------------------------------------------------------
// The machined-state calculators

std::vector<int> VolumeCalculatorMachined::doCreateFeatureBodies()
{
  // The derived class decides what is computed; this step only forwards the feature and shows the
  // result for debugging, so the bodies are returned unchanged.
  std::vector<int> bodies = CreateMachinedBodies(getFeature());
  showBodiesInDebugger(asTags(bodies), "Machined");
  showTextInDebugger("BoundingBoxFeature");
  return bodies;
}

std::vector<IInProcessFeature*> VolumeCalculatorMachined::getInProcessFeatures(IFeature* feature)
{
  ERROR_ASSERT_MSG(feature != nullptr, "pFeature != NULL");
  std::vector<IInProcessFeature*> features;
  if (auto* machining = dynamic_cast<IMachiningFeature*>(feature))
    machining->GetInProcessFeatures(features);
  else if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
  {
    inProcess->GetPredecessors(features);
    // The feature goes in behind its predecessors: with predecessors A and B, feature C yields A,
    // B, C.
    features.push_back(inProcess);
  }
  return features;
}

IFeature* VolumeCalculatorMachined::getMachiningFeatureOf(IFeature* feature)
{
  if (dynamic_cast<IMachiningFeature*>(feature))
    return feature;
  if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
    return dynamic_cast<IFeature*>(inProcess->GetFeature());
  return nullptr;
}

// The tool path is generated before the status is read, because the status is expected to reflect
// that run. Geometry that is still not generated is only reported; the callers go on and read
// whatever cut volumes exist.
void VolumeCalculatorMachined::prepare(IInProcessFeature* feature)
{
  if (!feature)
    return;
  if (OPR* operation = feature->GetOperation())
    OPR_generate_tool_path(operation);
  if (feature->GetGeometryStatus() == FTR_GEOMETRY_NOT_GENERATED)
    DBC::DBC("Cam_VolumeCalculatorUtil", __LINE__,
             "ipFeature->GetGeometryStatus() != FTR_GEOMETRY_NOT_GENERATED", "")
        .Report();
}

// The result consists of copies, both of workpiece bodies and of cut volumes. The caller may
// therefore delete them without touching the stored ones, which the not-yet-machined calculator
// relies on.
std::vector<int> VolumeCalculatorAlreadyMachined::CreateMachinedBodies(IFeature* feature)
{
  // What an in-process feature and its predecessors removed counts as machined too (it is what
  // the not-yet-machined state of an in-process feature subtracts); only a record has in-process
  // workpiece bodies.
  std::vector<tag_t> result;
  auto*              record = dynamic_cast<NCFEAT*>(feature);
  if (!record && !dynamic_cast<IInProcessFeature*>(feature))
    return {};
  if (record && !m_withoutWorkpieceBodies)
  {
    std::vector<tag_t> workpiece;
    for (const tag_t body : record->GetIpwFeatureZqBodies())
      if (const tag_t kernel = kernelBodyOf(body); kernel != NULL_TAG)
        workpiece.push_back(kernel);
    result = copyBodies(workpiece);
  }
  for (IInProcessFeature* inProcess : getInProcessFeatures(feature))
  {
    prepare(inProcess);
    for (const tag_t body : copyBodies(getCutVolumeBodies(dynamic_cast<IFeature*>(inProcess))))
      result.push_back(body);
  }
  return asInts(result);
}

// The check runs the complete blank routine, so a failure also leaves that routine's diagnostic on
// the feature.
bool VolumeCalculatorNotYetMachined::CheckInput()
{
  // The blank made to see that one can be made is no part of the answer.
  const tag_t blank = getFeatureBlankBody(getFeature());
  addTemporaryEntity(blank);
  return blank != NULL_TAG;
}

std::vector<int> VolumeCalculatorNotYetMachined::CreateMachinedBodies(IFeature* feature)
{
  // The blank is taken from the calculator's stored feature, while the argument decides which
  // in-process features count as done. doCreateFeatureBodies passes the stored feature, so both
  // agree in a normal run.
  IFeature* machining = getMachiningFeatureOf(getFeature());
  if (!machining)
    return {};
  std::vector<int> result = asInts(getCutVolumeBodies(machining));
  if (result.empty())
    return result;
  // Passing false includes the in-process workpiece bodies of a record in what is subtracted.
  VolumeCalculatorFactory::Calculator already =
      VolumeCalculatorFactory::CreateAlreadyMachinedCalculator(feature, false);
  const std::vector<int> machined = already->CreateFeatureBodies();
  // With nothing machined so far, the whole blank is still to be cut.
  if (machined.empty())
    return result;
  VolumeCalculatorFactory::Calculator subtract =
      VolumeCalculatorFactory::CreateSubtractBodyCalculator(result, machined);
  subtract->SetResultLabel(UString("Subtract inprocess feature volume"));
  // The copies of what was machined are this run's own: they go once subtracted.
  addTemporaryEntities(asTags(machined));
  return subtract->CreateFeatureBodies();
}

bool VolumeCalculatorMachinedTooMuch::CheckInput()
{
  // Without a part body there is nothing to intersect the cuts with, so the run is refused here.
  return getPartBodyOfFeature() != NULL_TAG;
}

std::vector<int> VolumeCalculatorMachinedTooMuch::CreateMachinedBodies(IFeature* feature)
{
  std::vector<int>                      result;
  const std::vector<IInProcessFeature*> features = getInProcessFeatures(feature);
  if (!features.empty())
  {
    // The intersection works on a copy, which keeps the part's own body out of the boolean
    // operation.
    const std::vector<tag_t> part = makeResultList(copyBody(getPartBodyOfFeature()));
    std::vector<tag_t>       tools;
    for (IInProcessFeature* inProcess : features)
    {
      prepare(inProcess);
      auto* own = dynamic_cast<IFeature*>(inProcess);
      // Cut volumes of different in-process features can share a body; it enters the intersection
      // once.
      for (const tag_t body : getCutVolumeBodies(own))
        addUnique(tools, body);
      log("Intersect inprocess feature %s with part", own ? own->GetFeatureName().utf8() : "");
    }
    VolumeCalculatorFactory::Calculator intersect =
        VolumeCalculatorFactory::CreateIntersectBodyCalculator(asInts(part), asInts(tools));
    intersect->SetResultLabel(UString("Intersect body with part to find gouges"));
    for (const int body : intersect->CreateFeatureBodies())
      addUnique(result, static_cast<tag_t>(body));
  }
  // Any common volume of part and cuts is a gouge, so the diagnostic depends only on the result
  // not being empty.
  if (!result.empty())
    addDiagnostic(feature, 1, 3935042);
  return result;
}
} // namespace Vorn::Cam

namespace Vorn::Cam::VolumeCalculatorFactory
{
Calculator CreateAlreadyMachinedCalculator(IFeature* feature, bool withoutWorkpieceBodies)
{
  auto calculator = std::make_unique<VolumeCalculatorAlreadyMachined>(withoutWorkpieceBodies);
  calculator->SetFeature(feature);
  return calculator;
}

Calculator CreateNotYetMachinedCalculator(IFeature* feature)
{
  auto calculator = std::make_unique<VolumeCalculatorNotYetMachined>();
  calculator->SetFeature(feature);
  return calculator;
}

Calculator CreateMachinedTooMuchCalculator(IFeature* feature)
{
  auto calculator = std::make_unique<VolumeCalculatorMachinedTooMuch>();
  calculator->SetFeature(feature);
  return calculator;
}

void RegisterMachinedEntries()
{
  // The table is read, three entries are replaced and the whole table is written back. Starting
  // from an empty table would wipe the entries that other calculators registered.
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.alreadyMachined                  = &CreateAlreadyMachinedCalculator;
  entries.notYetMachined                   = &CreateNotYetMachinedCalculator;
  entries.machinedTooMuch                  = &CreateMachinedTooMuchCalculator;
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
// The comma operator turns the void call into an initialiser value, so registration happens during
// static initialisation.
[[maybe_unused]] const bool kRegistered = (RegisterMachinedEntries(), true);
} // namespace
} // namespace Vorn::Cam::VolumeCalculatorFactory
