/*
 * Cuts away from a set of bodies the material that earlier machining has already removed, in two
 * passes. SetFeature fixes the operation, CheckInput refuses to run without one, and
 * doCreateFeatureBodies then drives the work. The first pass subtracts the bodies of earlier
 * setups from the whole list at once; the second takes each surviving body alone and subtracts one
 * predecessor after another. Bodies travel as tag_t in here and as int to and from the other
 * calculators. Later steps rely on dead bodies being recognised, because a body can already be
 * gone when its owner comes to delete it.
 */
#include "volumes/Cam_VolumeCalculatorSubtractPrevious.h"

#include "cam/Opr.h"
#include "engine/DBC.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_ICenterHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/schema/Schema.h"
#include "kernel/QBPlus.h"
#include "ncfeat/NCFEAT.h"
#include "volumes/Cam_ToolKind.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

namespace Vorn::Cam
{
namespace
{
std::vector<tag_t> asTags(const std::vector<int>& ints)
{
  return {ints.begin(), ints.end()};
}

// Keeps order and count, so an empty list stays empty and still means that nothing is left.
std::vector<int> asInts(const std::vector<tag_t>& tags)
{
  return {tags.begin(), tags.end()};
}

// A cast across two interfaces of the same object: it gives null for a null pointer and for an
// in-process feature that does not implement IFeature, so callers must test the result.
IFeature* asFeature(IInProcessFeature* feature)
{
  return dynamic_cast<IFeature*>(feature);
}

std::string nameOf(IInProcessFeature* feature)
{
  IFeature* f = asFeature(feature);
  return f ? f->GetFeatureName().str() : std::string();
}

// The alive test makes a second delete harmless. subtractPredecessors may already have deleted the
// body that doCreateFeatureBodies passes here.
void deleteBody(tag_t body)
{
  if (body != NULL_TAG && QBPlus::EntityIsAlive(body))
    QBPlus::DeleteBrevikEntity(body);
}

// Whether a fully machined volume is reported on the feature: the operation must have in-process
// features to report on (an operation that machines nothing yet leaves the feature alone).
bool reportsMachinedVolume(const OPR* operation)
{
  return operation && !operation->GetInProcessFeatures().empty();
}
} // namespace

// A feature that is not an in-process feature clears the operation, so nothing from an earlier
// feature carries over and CheckInput then returns false.
void VolumeCalculatorSubtractPreviousInprocessFeatures::SetFeature(IFeature* feature)
{
  VolumeCalculatorBase::SetFeature(feature);
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  m_operation     = inProcess ? inProcess->GetOperation() : nullptr;
}

bool VolumeCalculatorSubtractPreviousInprocessFeatures::CheckInput()
{
  if (!m_operation)
    return false;
  // The result of the setup check does not stop the run; it only tells doCreateFeatureBodies
  // whether to check again.
  m_setupChecked = checkSetup(getFeature());
  return true;
}

std::vector<int> VolumeCalculatorSubtractPreviousInprocessFeatures::doCreateFeatureBodies()
{
  auto*              feature = dynamic_cast<IInProcessFeature*>(getFeature());
  std::vector<tag_t> bodies  = subtractPreviousSetups(feature, getBodies());
  // Returning here keeps the block for a fully machined volume below for one case: material was
  // left after the earlier setups and the predecessors removed the rest.
  if (!feature || bodies.empty())
    return asInts(bodies);
  // The input check of this run looked at the setup already; its diagnostic is kept once.
  if (!m_setupChecked)
    checkSetup(getFeature());
  std::vector<tag_t> result;
  for (const tag_t body : bodies)
  {
    // One body can come back as several pieces, or as none. With bodies A and B, where A is split
    // in two and B vanishes, the result holds the two pieces of A only.
    const std::vector<tag_t> pieces = subtractPredecessors(body, feature);
    if (pieces.empty())
      deleteBody(body);
    for (const tag_t piece : pieces)
      result.push_back(piece);
  }
  if (result.empty() && reportsMachinedVolume(m_operation))
  {
    addDiagnostic(getFeature(), 2, 3935049);
    feature->SetGeometryStatus(FTR_GEOMETRY_ALREADY_MACHINED);
    double diameter = 0.0;
    // START_DIAMETER is set only if the attribute exists and its value can be read; otherwise it
    // is left alone rather than set to 0.
    if (IAttribute* attribute = getFeature()->GetAttributeByName("Diameter_1"))
      if (GetAttributeValue(attribute, diameter))
        setInferredDouble(getFeature(), "START_DIAMETER", diameter);
  }
  return asInts(result);
}

// Gives the bodies back unchanged when there is nothing to subtract: no bodies, no NCFEAT behind
// the feature, or no workpiece bodies on it. An empty result for a non-empty input therefore means
// that earlier setups machined everything.
std::vector<tag_t> VolumeCalculatorSubtractPreviousInprocessFeatures::subtractPreviousSetups(
    IInProcessFeature* feature, const std::vector<tag_t>& bodies)
{
  if (bodies.empty())
    return bodies;
  DBC_REQUIRE(feature != nullptr);
  auto* record = feature ? dynamic_cast<NCFEAT*>(feature->GetFeature()) : nullptr;
  if (!record)
    return bodies;
  std::vector<int> tools;
  // The record lists solids, while the subtraction works on kernel bodies, so each one is
  // translated first.
  for (const tag_t solid : record->GetIpwFeatureZqBodies())
    tools.push_back(static_cast<int>(GetKernelBodyOfSolid(solid)));
  if (tools.empty())
    return bodies;
  auto subtract = VolumeCalculatorFactory::CreateSubtractBodyCalculator(asInts(bodies), tools);
  subtract->SetLogProgress(getLogProgress());
  subtract->SetResultLabel("Subtract already machined volumes from previous setups");
  std::vector<tag_t> result = asTags(subtract->CreateFeatureBodies());
  if (result.empty())
    log("Volume already completely machined by previous operations in previous setups");
  return result;
}

std::vector<tag_t>
VolumeCalculatorSubtractPreviousInprocessFeatures::subtractPredecessors(tag_t              body,
                                                                        IInProcessFeature* feature)
{
  if (body == NULL_TAG || !feature)
    return {};
  // Holds what is left of the body so far. Each predecessor is subtracted from all of it: if the
  // first one splits the body into two pieces, the second is cut from both.
  std::vector<tag_t>              current{body};
  std::vector<IInProcessFeature*> predecessors;
  if (m_interferingOnly)
    GetInterferingPredecessors(predecessors);
  else
    feature->GetPredecessors(predecessors);
  // The predecessors' volumes are those of this operation's tool: a step drill or boring bar, or
  // a depth from the model, leaves the tool's own profile.
  auto*         drilling = dynamic_cast<HoleDrilling*>(m_operation);
  // An operation that is not hole drilling has no tool here, and its predecessors get the
  // parametric volume of their own feature type.
  const CUTTER* tool     = drilling ? drilling->ask_cutter() : nullptr;
  const bool    asCutter =
      drilling && (drilling->UsesModelDepth() || IsStepDrill(tool) || IsBoringBar(tool));
  for (IInProcessFeature* predecessor : predecessors)
  {
    IFeature* p = asFeature(predecessor);
    if (!p || Schema::GetInterface<ICenterHole>(p->GetBaseOMObject()))
      continue;
    log("Subtract feature %s from %s", nameOf(predecessor).c_str(), nameOf(feature).c_str());
    auto calculator =
        asCutter ? VolumeCalculatorFactory::CreateCutterAtDepthCalculator(p, false, false)
                 : VolumeCalculatorFactory::CreateParametricFeatureBaseCalculator(p, p->GetType());
    if (!calculator)
      continue;
    calculator->SetLogProgress(getLogProgress());
    const std::vector<int> pBodies = calculator->CreateFeatureBodies();
    if (pBodies.empty())
    {
      // A predecessor that was itself found to be fully machined has no volume to give, so its
      // missing body is expected and not logged as a failure.
      if (predecessor->GetGeometryStatus() != FTR_GEOMETRY_ALREADY_MACHINED)
        log("FAILURE, Body for Feature missing. Can not subtract in-process feature %s",
            nameOf(predecessor).c_str());
      continue;
    }
    auto subtract = VolumeCalculatorFactory::CreateSubtractBodyCalculator(asInts(current), pBodies);
    subtract->SetLogProgress(getLogProgress());
    subtract->SetResultLabel("Subtract inprocess feature volume from the cylinder");
    const std::vector<tag_t> r = asTags(subtract->CreateFeatureBodies());
    // The predecessor's bodies were built only for this subtraction and must go before either way
    // out of the step, the break below included.
    for (const int b : pBodies)
      deleteBody(static_cast<tag_t>(b));
    if (r.empty())
    {
      log("Volume already completely machined by previous operations");
      for (const tag_t b : current)
        deleteBody(b);
      current.clear();
      // Nothing is left to cut, so further predecessors need no volumes. The empty list tells the
      // caller that the body is used up.
      break;
    }
    current.clear();
    // Adds each tag once, so no piece is subtracted from, returned or deleted twice.
    for (const tag_t b : r)
      addUnique(current, b);
  }
  return current;
}
} // namespace Vorn::Cam
