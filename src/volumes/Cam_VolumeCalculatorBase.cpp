/*
 * Runs a cut-volume calculation inside an undo scope and supplies the kernel helpers that
 * calculations build on. CreateFeatureBodies checks the input, has doCreateFeatureBodies make the
 * bodies, shows and checks them, and asks HandleException whether a thrown error ends in an
 * empty-handed return or goes on to the caller. Primitive helpers take lengths in part units and
 * multiply them by vksfac() for the kernel. Booleans, transforms and bounding boxes go to further
 * calculators from the factory, which receive the same logging switch. Kernel errors arrive as
 * return codes and stay pending until cleared, so helpers that answer with a fallback value clear
 * them first.
 */
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "cam/Debugger.h"
#include "cam/ToolPath.h"
#include "cam/UndoScope.h"
#include "fbm/Diagnostics.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Display.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "sys/StatusArea.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace Vorn::Cam
{
namespace
{
// One buffer for the whole library, as the log is written from one thread.
char g_logBuffer[kVolumeLogLineMax + 1];

void openListing()
{
  if (BASE_LISTWIN_is_listdev_closed())
    BASE_LISTWIN_open_device();
}

// Writes the pending kernel error, when there is one, and clears it; whether there was one.
bool reportKernelError(bool toListing)
{
  QB_ERROR_sf_t error{};
  if (QB_ERROR_ask_last(&error) != QB_ERROR_no_errors || error.code == QB_ERROR_no_errors)
    return false;
  // The kernel's record carries no severity of its own: every refused call is an error (2).
  char line[512];
  std::snprintf(line, sizeof line, "QB ERROR: %s - %s (%d) - Severity(%d)\n", error.function,
                error.message, error.code, 2);
  ERROR_lprintf("%s", line);
  if (toListing)
  {
    openListing();
    base_ListWin_OutputPrintf("%s", line);
  }
  QB_ERROR_clear_last();
  return true;
}

// True when each fault is of the tolerance state, and so also for an empty list. checkEntity
// applies this leniency to bodies alone.
bool faultsAreTolerable(int n, const QB_BODY_check_fault_t* faults)
{
  for (int i = 0; i < n; ++i)
    if (faults[i].state != QB_check_fault_tolerance)
      return false;
  return true;
}
} // namespace

// Asks for more than the class: the entity must also pass checkEntity, so a body with real faults
// is answered with false just like a dead tag. Use isOfClass where the class alone matters.
bool isEntityOfClass(tag_t entity, int entityClass)
{
  if (entity == NULL_TAG)
    return false;
  try
  {
    OvUndoScope scope;
    try
    {
      logical is  = 0;
      int     cls = 0;
      if (QB_ENTITY_is(entity, &is) != QB_ERROR_no_errors || !is)
        return false;
      if (QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors || cls != entityClass)
        return false;
      // Passing false keeps the faults out of the listing window; checkEntity still writes them to
      // the log.
      return VolumeCalculatorBase::checkEntity(entity, false);
    }
    catch (...)
    {
      Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
      error.Stamp(__FILE__, __LINE__);
      // The check must leave no trace in the model, so what it did before the exception is undone
      // and the kernel error is cleared before answering false.
      scope.rollback();
      QB_ERROR_clear_last();
      return false;
    }
  }
  catch (...)
  {
    // Catches what the inner handler cannot: a failure to set up the undo scope, or an exception
    // thrown while the first one was being converted or rolled back.
    QB_ERROR_clear_last();
    return false;
  }
}

// Goes from an occurrence to its prototype, from there to the solid's body and then to the kernel
// body. The result is therefore the prototype's body, without the occurrence's placement;
// getOccurrenceTransform gives that separately. NULL_TAG comes back when a step finds nothing or
// the kernel body fails its check.
tag_t GetKernelBodyOfSolid(tag_t entity)
{
  if (entity == NULL_TAG)
    return NULL_TAG;
  const tag_t solid = OCC_is_occurrence(entity) ? OCC_ask_prototype_of_occ(entity) : entity;
  const tag_t body  = ES_solid_ask_body(solid);
  if (body == NULL_TAG)
    return NULL_TAG;
  const tag_t kernel = ES_solid_ask_brevik_tag(body);
  return kernel != NULL_TAG && VolumeCalculatorBase::checkEntity(kernel, false) ? kernel : NULL_TAG;
}

// Looks at the first entity and ignores the others; checkSameBody is the method that proves they
// share one body.
tag_t GetKernelBodyOfSolid(const std::vector<tag_t>& entities)
{
  return entities.empty() ? NULL_TAG : GetKernelBodyOfSolid(entities.front());
}

// The debug flag can only switch logging on here. Without it m_logProgress keeps its declared
// default, and a calculator that creates this one can still set it through SetLogProgress.
VolumeCalculatorBase::VolumeCalculatorBase()
    : m_resultLabel("Resulting bodies"),
      m_faceAnalysis(VolumeCalculatorEntries::CreateFaceAnalysis())
{
  if (RDEBUG__enabled && RDEBUG_ask_flag("CamCutVolume_LogProgress", 1) == 1)
    m_logProgress = true;
}

// The undo scope goes first, while the rest of the object still exists. The feature belongs to the
// caller, so its pointer is dropped and not deleted.
VolumeCalculatorBase::~VolumeCalculatorBase()
{
  m_undoScope.reset();
  m_feature = nullptr;
}

// The fixed frame around doCreateFeatureBodies. Input that CheckInput refuses with false gives an
// empty list and no error, whereas an exception is either absorbed here or passed on, as
// HandleException decides. Derived calculators put their work into doCreateFeatureBodies so that
// it runs under the undo scope.
std::vector<int> VolumeCalculatorBase::CreateFeatureBodies()
{
  std::vector<int> result;
  createUndoScope();
  try
  {
    if (CheckInput())
    {
      result = doCreateFeatureBodies();
      showProgress(result, m_resultLabel);
      // The answer is not used: a body with faults is reported but stays in the result.
      for (const int body : result)
        checkEntity(static_cast<tag_t>(body));
    }
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    // HandleException takes this by reference, so the handler has a say in whether the model
    // changes of the failed run are undone. It starts as true, and the implementation below leaves
    // it so.
    bool rollbackRun = true;
    if (!HandleException(error.code(), error.message().c_str(), rollbackRun))
    {
      rollback();
      throw;
    }
    if (rollbackRun)
      rollback();
  }
  // After rollback() the scope is already gone and this does nothing. Temporary entities are
  // deleted after the scope is closed, so their deletion is not part of what the scope covers.
  deleteUndoScope();
  DeleteTemporaryEntities();
  return result;
}

void VolumeCalculatorBase::SetBodies(const std::vector<tag_t>& bodies)
{
  if (&bodies != &m_bodies)
    m_bodies = bodies;
}

// Body and transform are set together because the transform is derived from the body. For a body
// that is not an occurrence m_transform becomes NULL_TAG, which transformBody takes as nothing to
// do.
void VolumeCalculatorBase::SetPartBody(tag_t body)
{
  m_partBody  = body;
  m_transform = getOccurrenceTransform(body);
}

// Builds the class name from the feature's type, for example ZQBACKBOREHOLE gives feature.ZQHOLE,
// while a type outside the two special cases is used unchanged. An object that is not also an
// IFeature, or a null pointer, gives an empty list.
std::vector<UString> VolumeCalculatorBase::GetKnowledgeClassNames(IInProcessFeature* feature)
{
  const auto* asFeature = dynamic_cast<const IFeature*>(feature);
  if (!asFeature)
    return {};
  // Back bores and back chamfers keep their knowledge under the hole and chamfer they machine.
  std::string type = asFeature->GetType().utf8();
  if (type == "ZQBACKBOREHOLE")
    type = "ZQHOLE";
  else if (type == "ZQBACKCHAMFERHOLE")
    type = "ZQHOLECHAMFER";
  return {UString(("feature." + type).c_str())};
}

void VolumeCalculatorBase::DeleteTemporaryEntities()
{
  QBPlus::DeleteBrevikEntityList(m_temporaryEntities);
}

// Counts an error as handled when its code lies in the volume range, both ends included, or when a
// kernel error is pending, whatever the code. The pending error is written and cleared on the way.
// The logged text tells only of the range test, so a run logged as not handled can still be
// absorbed because of the kernel error.
bool VolumeCalculatorBase::HandleException(int code, const char* message, bool& rollbackRun)
{
  const bool handled = code >= kVolumeErrorFirst && code <= kVolumeErrorLast;
  if (message != nullptr)
    log("Exception: %s - %s [rollback %d]", message, handled ? " : Handled" : " : Not handled",
        rollbackRun ? 1 : 0);
  if (reportKernelError(m_logProgress))
    return true;
  return handled;
}

// The list is left as it came when the feature is not an in-process feature, so the caller should
// not read an unchanged list as a computed answer.
void VolumeCalculatorBase::GetInterferingPredecessors(std::vector<IInProcessFeature*>& predecessors)
{
  if (auto* inProcess = dynamic_cast<IInProcessFeature*>(m_feature))
    inProcess->GetInterferingPredecessors(predecessors);
}

// Asks the kernel to check a body, face, edge or transform and answers whether it is usable. The
// answer is false when the class cannot be read, when the check itself fails or when an exception
// is thrown. With report set, faults and kernel errors also go to the listing window.
bool VolumeCalculatorBase::checkEntity(tag_t entity, bool report)
{
  try
  {
    int cls = 0;
    if (const QB_ERROR_code_t code = QB_ENTITY_ask_class(entity, &cls); code != QB_ERROR_no_errors)
    {
      ERROR_lprintf("VolumeCalculator::checkEntity() : error %d looking up class\n", code);
      QB_ERROR_clear_last();
      return false;
    }
    int                    n      = 0;
    QB_BODY_check_fault_t* faults = nullptr;
    QB_ERROR_code_t        code   = QB_ERROR_no_errors;
    QB_TOPOL_check_o_t     options;
    options.max_faults = 5;
    switch (cls)
    {
    case QB_CLASS_body:
      code = QB_BODY_check(entity, 10, &n, &faults);
      break;
    case QB_CLASS_face:
      code = QB_FACE_check(entity, &options, &n, &faults);
      break;
    case QB_CLASS_edge:
      code = QB_EDGE_check(entity, &options, &n, &faults);
      break;
    case QB_CLASS_transf:
      code = QB_TRANSF_check(entity, &n, &faults);
      break;
    // There is no check for the other classes, so such an entity passes once its class could be
    // read.
    default:
      return true;
    }
    if (code != QB_ERROR_no_errors)
    {
      reportKernelError(report);
      return false;
    }
    // A body may carry faults as long as they are all of the tolerance state; a face, edge or
    // transform must have none. A body with two tolerance faults passes, a face with one does not.
    // Tolerated faults are not written out, as the loop below runs for invalid entities only.
    const bool valid = n == 0 || (cls == QB_CLASS_body && faultsAreTolerable(n, faults));
    if (!valid)
    {
      for (int i = 0; i < n; ++i)
      {
        char line[400];
        std::snprintf(line, sizeof line,
                      "VolumeCalculator::checkEntity() reports: Fault State %d, Entity1 %d, "
                      "Entity2 %d ",
                      faults[i].state, static_cast<int>(faults[i].entity), 0);
        ERROR_lprintf("%s\n", line);
        if (report)
        {
          openListing();
          base_ListWin_AddLine(line);
        }
      }
    }
    QB_MEMORY_free(faults);
    return valid;
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    reportKernelError(report);
    return false;
  }
}

// Makes a new kernel transform from the placement of the part occurrence that holds the body.
// NULL_TAG stands both for a body that needs no placing and for a transform the kernel refused.
tag_t VolumeCalculatorBase::getOccurrenceTransform(tag_t partBody)
{
  if (partBody == NULL_TAG || !OCC_is_occurrence(partBody))
    return NULL_TAG;
  const tag_t           placed    = OCC_ask_part_occurrence(partBody);
  const OCC_transform_t placement = OCC_ask_transform_of_occurrence(placed);
  // Occurrence placements are in the assembly's units; kernel transforms in metres.
  const double   scale = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(placed));
  QB_TRANSF_sf_t sf{};
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      sf.matrix[r][c] = placement.rotation[r][c];
    // Only the translation carries a length, so the rotation is copied unscaled. With a scale of
    // 0.001, a shift of 250 becomes 0.25.
    sf.matrix[r][3] = placement.translation[r] * scale;
  }
  sf.matrix[3][3] = 1.0;
  tag_t transform = NULL_TAG;
  if (QB_TRANSF_create(&sf, &transform) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  return transform;
}

// Copies only what passes isEntityOfClass, so a body with real faults yields NULL_TAG before the
// kernel is asked to copy it.
tag_t VolumeCalculatorBase::copyBody(tag_t body)
{
  if (!isEntityOfClass(body, QB_CLASS_body))
    return NULL_TAG;
  QB_ENTITY_copy_o_t    options;
  QB_ENTITY_t           copy = NULL_TAG;
  QB_TRACK_r_t          tracking{};
  const QB_ERROR_code_t code = QB_ENTITY_copy_2(body, &options, &copy, &tracking);
  // The tracking data is released whether or not the copy succeeded.
  QB_ENTITY_track_r_f(&tracking);
  // A refused copy leaves its kernel error pending for the run's error handling.
  return code == QB_ERROR_no_errors ? copy : NULL_TAG;
}

// The copies keep the order and the length of the input: a body that could not be copied leaves
// NULL_TAG in its place, so index i still refers to the same body in both lists.
std::vector<tag_t> VolumeCalculatorBase::copyBodies(const std::vector<tag_t>& bodies)
{
  std::vector<tag_t> copies;
  copies.reserve(bodies.size());
  for (const tag_t body : bodies)
    copies.push_back(copyBody(body));
  return copies;
}

std::vector<tag_t> VolumeCalculatorBase::makeResultList(tag_t body)
{
  return body == NULL_TAG ? std::vector<tag_t>{} : std::vector<tag_t>{body};
}

void VolumeCalculatorBase::addUnique(std::vector<tag_t>& list, tag_t body)
{
  if (body != NULL_TAG && std::find(list.begin(), list.end(), body) == list.end())
    list.push_back(body);
}

// Result lists hold tags as int, so the tag is converted before the search as well as before it is
// stored.
void VolumeCalculatorBase::addUnique(std::vector<int>& list, tag_t body)
{
  const int value = static_cast<int>(body);
  if (body != NULL_TAG && std::find(list.begin(), list.end(), value) == list.end())
    list.push_back(value);
}

// Text longer than kVolumeLogLineMax characters is cut off by vsnprintf, which keeps the last byte
// of the buffer for the terminator. Since the buffer is shared, its content is good only until the
// next call. An exception while writing is swallowed, because a failed log line must not end a
// calculation.
void VolumeCalculatorBase::log(const char* format, ...) const
{
  if (!m_logProgress || format == nullptr)
    return;
  try
  {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_logBuffer, sizeof g_logBuffer, format, args);
    va_end(args);
    ERROR_lprintf("%s\n", g_logBuffer);
    openListing();
    base_ListWin_AddLine(g_logBuffer);
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
  }
}

// Reports on two separate ways: as text in the log, which appears only while logging is on, and as
// an entry on the feature's object through the diagnostics logger, which does not depend on
// logging. A feature without such an object gets the log text alone.
void VolumeCalculatorBase::addDiagnostic(IFeature* feature, int severity, int code) const
{
  if (feature == nullptr)
    return;
  if (const char* message = ERROR_decode(code))
    log("DIAGNOSTIC for feature %s : %s", feature->GetFeatureName().utf8(), message);
  OM::Object* object = feature->GetBaseOMObject();
  if (object == nullptr)
    return;
  if (Mfg::Core::IDiagnosticsLogger* logger = Mfg::Core::Diagnostics::GetLogger())
    logger->LogDiagnostic(object, severity, code, true);
}

// The comparison receives 1e-6 as its tolerance, so how a value close to the limit is judged is up
// to the comparison passed in. A failed test adds the diagnostic and returns false; it does not
// raise, so the caller has to act on the answer.
bool VolumeCalculatorBase::checkValue(IFeature* feature, Comparison comparison, double value,
                                      double limit, int code) const
{
  const bool ok = comparison(value, limit, 1e-6);
  if (!ok)
    addDiagnostic(feature, 2, code);
  return ok;
}

// Accepts angles strictly between 0 and 180, with a margin of 1e-10 at both ends. Thus 0 and 180
// themselves are refused.
bool VolumeCalculatorBase::checkAngle(IFeature* feature, double angle, bool report) const
{
  if (angle >= 1e-10 && angle <= 179.9999999999)
    return true;
  if (report && feature != nullptr)
    addDiagnostic(feature, 2, 3935057);
  return false;
}

namespace
{
// A coordinate basis on the z axis at height z, in kernel units, looking up for axisZ = 1 and down
// for -1, with x as its reference direction.
QB_AXIS2_sf_t zBasis(double z, double axisZ)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[2]      = z;
  basis.axis.coord[2]          = axisZ;
  basis.ref_direction.coord[0] = 1.0;
  return basis;
}

std::vector<tag_t> asTags(const std::vector<int>& bodies)
{
  return {bodies.begin(), bodies.end()};
}

// The basis moved by a rigid transform (a rotation and a translation, kernel units), so that a
// primitive is made in place instead of being made and moved; false for any other transform,
// which the caller then applies to the body.
bool placeBasis(tag_t transform, QB_AXIS2_sf_t& basis)
{
  QB_TRANSF_sf_t sf{};
  if (QB_TRANSF_ask(transform, &sf) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  // The bottom row must be exactly 0, 0, 0, 1. Another last element would mean an overall scale,
  // which moving a basis cannot express because the primitive's radius and height are passed
  // separately.
  if (sf.matrix[3][0] != 0.0 || sf.matrix[3][1] != 0.0 || sf.matrix[3][2] != 0.0 ||
      sf.matrix[3][3] != 1.0)
    return false;
  // Compares the dot product of each pair of columns with the identity: 1 for a column with
  // itself, 0 for two different ones. A column stretched to length 2 gives 4 and is refused. The
  // basis is changed only after all tests, so a caller that gets false still holds the original
  // one.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
    {
      double dot = 0.0;
      for (int k = 0; k < 3; ++k)
        dot += sf.matrix[k][i] * sf.matrix[k][j];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-12)
        return false;
    }
  // The location is a point and takes the translation; the axis and reference direction are
  // directions and only turn. Adding the translation to them would spoil their unit length.
  const auto turn = [&](const QB_VECTOR_t& v, bool move)
  {
    QB_VECTOR_t out{};
    for (int r = 0; r < 3; ++r)
    {
      out.coord[r] = move ? sf.matrix[r][3] : 0.0;
      for (int c = 0; c < 3; ++c)
        out.coord[r] += sf.matrix[r][c] * v.coord[c];
    }
    return out;
  };
  basis.location      = turn(basis.location, true);
  basis.axis          = turn(basis.axis, false);
  basis.ref_direction = turn(basis.ref_direction, false);
  return true;
}
} // namespace

// An empty list raises an error instead of returning false. Faults found in the bodies are written
// to the log but do not change the answer.
bool VolumeCalculatorBase::checkBodies() const
{
  if (m_bodies.empty())
    ERROR_RAISE(3935035, "No feature body defined");
  for (const tag_t body : m_bodies)
    checkEntity(body, false);
  return true;
}

tag_t VolumeCalculatorBase::getSingleBody(const std::vector<int>& bodies) const
{
  if (bodies.empty())
  {
    log("No body returned, when expecting exactly one");
    return NULL_TAG;
  }
  if (bodies.size() > 1)
    log("More than one body returned, when only expecting exactly one, using first body");
  return static_cast<tag_t>(bodies.front());
}

// The basis lies at z = 0 and points down, so the cylinder fills z = 0 to -depth before the
// transform is applied.
tag_t VolumeCalculatorBase::createCylinder(double diameter, double depth, tag_t transform)
{
  const double  s      = vksfac();
  QB_AXIS2_sf_t basis  = zBasis(0.0, -1.0);
  const bool    placed = transform != NULL_TAG && placeBasis(transform, basis);
  QB_BODY_t     body   = NULL_TAG;
  if (QB_BODY_create_solid_cyl(s * diameter / 2.0, s * depth, &basis, &body) != QB_ERROR_no_errors)
    return NULL_TAG;
  // A basis that was already placed must not be moved a second time. With a NULL_TAG transform
  // this call does nothing, so the unplaced case needs no test of its own.
  if (!placed)
    transformBody(body, transform);
  return body;
}

// A cylinder with a coaxial bore of the start diameter over the full depth, both made with the
// same transform so that they stay aligned. A start diameter of 1e-10 or less gives the full
// cylinder.
tag_t VolumeCalculatorBase::createHollowCylinder(double diameter, double depth,
                                                 double startDiameter, tag_t transform)
{
  const tag_t body = createCylinder(diameter, depth, transform);
  if (startDiameter <= 1e-10 || body == NULL_TAG)
    return body;
  const tag_t bore = createCylinder(startDiameter, depth, transform);
  if (bore == NULL_TAG)
  {
    // Without its bore the body would stand for more material than the ring removes.
    QBPlus::DeleteBrevikEntity(body);
    return NULL_TAG;
  }
  auto subtract = VolumeCalculatorFactory::CreateSubtractBodyCalculator(static_cast<int>(body),
                                                                        static_cast<int>(bore));
  subtract->SetLogProgress(m_logProgress);
  subtract->SetResultLabel("Subtract the start diameter");
  const std::vector<int> ring = subtract->CreateFeatureBodies();
  QBPlus::DeleteBrevikEntity(bore);
  if (ring.empty())
  {
    QBPlus::DeleteBrevikEntity(body);
    return NULL_TAG;
  }
  // The subtraction result is used only to see that something is left. Returning the tag of the
  // original cylinder relies on the subtraction working on that body and keeping its tag.
  return body;
}

// The lower bound on the diameter is just below zero so that a pointed cone, with diameter 0, is
// allowed despite rounding. The depth must be really positive.
tag_t VolumeCalculatorBase::createCone(double diameter, double depth, double halfAngle,
                                       tag_t transform)
{
  if (diameter < -1e-10 || depth < 1e-10 || !checkAngle(nullptr, halfAngle, false))
    return NULL_TAG;
  const double          s      = vksfac();
  // The basis sits at the bottom and points up, unlike the cylinder's, so that the cone too fills
  // z = -depth to 0. With a depth of 20 and a factor of 0.001 it lies at z = -0.02.
  QB_AXIS2_sf_t         basis  = zBasis(-s * depth, 1.0);
  const bool            placed = transform != NULL_TAG && placeBasis(transform, basis);
  QB_BODY_t             body   = NULL_TAG;
  const QB_ERROR_code_t code =
      QB_BODY_create_solid_cone(s * diameter / 2.0, s * depth, halfAngle, &basis, &body);
  log("Created cone: diameter = %lf, depth = %lf, angle = %lf", diameter, depth, halfAngle);
  if (code != QB_ERROR_no_errors)
    return NULL_TAG;
  if (!placed)
    transformBody(body, transform);
  return body;
}

namespace
{
QB_VECTOR_t scaled(const double p[3], double s)
{
  return QB_VECTOR_t{{p[0] * s, p[1] * s, p[2] * s}};
}
} // namespace

// Finds the parameter interval between two points given in part units and refuses a stretch no
// longer than the length tolerance. On such a refusal the curve is deleted here, so the caller
// must not use or delete it again.
bool VolumeCalculatorBase::checkCurveInterval(const double start[3], const double end[3],
                                              tag_t curve, QB_INTERVAL_t& interval)
{
  if (!QBPlus::EntityIsAlive(curve))
    return false;
  const double      s      = vksfac();
  const QB_VECTOR_t a      = scaled(start, s);
  const QB_VECTOR_t b      = scaled(end, s);
  double            length = 0.0;
  if (QB_CURVE_find_vector_interval(curve, &a, &b, &interval) != QB_ERROR_no_errors ||
      QB_CURVE_find_length(curve, interval, &length) != QB_ERROR_no_errors ||
      length <= EQ_ask_length_tolerance() * s)
  {
    QB_ERROR_clear_last();
    QBPlus::DeleteBrevikEntity(curve);
    return false;
  }
  return true;
}

// Curve and interval are appended together or not at all, which keeps the two lists paired for
// createWireBody. From (0, 0, 0) to (3, 4, 0) the length is 5 and the direction (0.6, 0.8, 0);
// only the location is scaled, as a direction has no unit.
bool VolumeCalculatorBase::createLine(const double start[3], const double end[3],
                                      std::vector<tag_t>&         curves,
                                      std::vector<QB_INTERVAL_t>& intervals) const
{
  log("Line: Start(%lf, %lf, %lf) to End(%lf, %lf, %lf)", start[0], start[1], start[2], end[0],
      end[1], end[2]);
  const double d[3]   = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Points that coincide raise an error, since they have no direction to divide by. A line longer
  // than this but within the length tolerance is refused later by checkCurveInterval, and then the
  // method returns false.
  if (length <= 1e-10)
    ERROR_RAISE(3935054, "Can not create line");
  QB_LINE_sf_t line{};
  line.basis_set.location = scaled(start, vksfac());
  for (int i = 0; i < 3; ++i)
    line.basis_set.axis.coord[i] = d[i] / length;
  tag_t         curve = NULL_TAG;
  QB_INTERVAL_t interval{};
  if (QB_LINE_create(&line, &curve) != QB_ERROR_no_errors ||
      !checkCurveInterval(start, end, curve, interval))
  {
    QB_ERROR_clear_last();
    log("Error creating line");
    return false;
  }
  curves.push_back(curve);
  intervals.push_back(interval);
  return true;
}

// Makes the arc from start to end about the given axis. The sign of the radius is ignored, and the
// axis need not have unit length.
bool VolumeCalculatorBase::createCircle(double radius, const double centre[3], const double axis[3],
                                        const double start[3], const double end[3], bool reverse,
                                        std::vector<tag_t>&         curves,
                                        std::vector<QB_INTERVAL_t>& intervals) const
{
  log("Circle: Center(%lf, %lf, %lf) Start(%lf, %lf, %lf) to End(%lf, %lf, %lf)", centre[0],
      centre[1], centre[2], start[0], start[1], start[2], end[0], end[1], end[2]);
  const double   s = vksfac();
  QB_CIRCLE_sf_t circle{};
  circle.radius             = std::fabs(radius * s);
  circle.basis_set.location = scaled(centre, s);
  const QB_VECTOR_t given{{axis[0], axis[1], axis[2]}};
  tag_t             curve = NULL_TAG;
  QB_INTERVAL_t     interval{};
  bool              made = QB_VECTOR_normalise(&given, &circle.basis_set.axis) == 0;
  // Reversing the axis reverses the sense in which the circle runs, and so selects the other arc.
  // About +z, from (1, 0, 0) to (0, 1, 0) is a quarter turn; about -z it is the remaining three
  // quarters.
  if (made && reverse)
    for (double& c : circle.basis_set.axis.coord)
      c = -c;
  // The steps build on one another and stop at the first failure: the reference direction needs
  // the final axis, the circle needs both, and the interval needs the circle.
  made = made &&
         QB_VECTOR_perpendicular(&circle.basis_set.axis, &circle.basis_set.ref_direction) == 0 &&
         QB_CIRCLE_create(&circle, &curve) == QB_ERROR_no_errors &&
         checkCurveInterval(start, end, curve, interval);
  if (!made)
  {
    QB_ERROR_clear_last();
    log("Error creating circle");
    return false;
  }
  curves.push_back(curve);
  intervals.push_back(interval);
  return true;
}

namespace
{
// Compares the class alone, without the validity check that isEntityOfClass makes. A tag whose
// class cannot be read counts as not of the class, and its kernel error is cleared.
bool isOfClass(tag_t entity, int wanted)
{
  int cls = 0;
  if (entity == NULL_TAG || QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  return cls == wanted;
}

// A new kernel transform of a 4 x 4 matrix; 0 when the kernel refuses it.
tag_t newTransform(const QB_TRANSF_sf_t& sf)
{
  tag_t transform = NULL_TAG;
  if (QB_TRANSF_create(&sf, &transform) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  return transform;
}
} // namespace

bool VolumeCalculatorBase::isFace(tag_t entity)
{
  return isOfClass(entity, QB_CLASS_face);
}

bool VolumeCalculatorBase::isEdge(tag_t entity)
{
  return isOfClass(entity, QB_CLASS_edge);
}

bool VolumeCalculatorBase::contains(tag_t tag, const std::vector<tag_t>& list)
{
  return std::find(list.begin(), list.end(), tag) != list.end();
}

// Order and length are kept, and tags that are not occurrences pass through unchanged, so a mixed
// list is allowed.
std::vector<tag_t> VolumeCalculatorBase::getPrototypes(const std::vector<tag_t>& tags)
{
  std::vector<tag_t> out;
  out.reserve(tags.size());
  for (const tag_t tag : tags)
    out.push_back(OCC_is_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag);
  return out;
}

// Returns the kernel's amount for a body, face or edge, in kernel units. Failure is -1.0 and not
// 0, so callers can tell it from a measured zero and must test for it before adding values up.
double VolumeCalculatorBase::getVolume(tag_t entity)
{
  int cls = 0;
  if (entity == NULL_TAG || QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors ||
      (cls != QB_CLASS_body && cls != QB_CLASS_face && cls != QB_CLASS_edge))
  {
    QB_ERROR_clear_last();
    return -1.0;
  }
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  if (QB_TOPOL_eval_mass_props(1, &entity, 0.1, &options, &props) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return -1.0;
  }
  return props.amount;
}

double VolumeCalculatorBase::getBodyVolume(tag_t body)
{
  return isOfClass(body, QB_CLASS_body) ? getVolume(body) : -1.0;
}

// The forward transform is needed only to read its matrix and is deleted straight away. For a
// quarter turn about z with translation (3, 0, 0) the inverse has the translation (0, 3, 0), which
// is where the forward transform's origin came from.
tag_t VolumeCalculatorBase::getInverseOccurrenceTransform(tag_t partBody)
{
  const tag_t    forward = getOccurrenceTransform(partBody);
  QB_TRANSF_sf_t sf{};
  if (forward == NULL_TAG || QB_TRANSF_ask(forward, &sf) != QB_ERROR_no_errors)
    return NULL_TAG;
  QBPlus::DeleteBrevikEntity(forward);
  // A rigid placement: the inverse turns by the transposed rotation and moves back.
  QB_TRANSF_sf_t inverse{};
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      inverse.matrix[r][c] = sf.matrix[c][r];
    inverse.matrix[r][3] = 0.0;
    for (int c = 0; c < 3; ++c)
      inverse.matrix[r][3] -= sf.matrix[c][r] * sf.matrix[c][3];
  }
  inverse.matrix[3][3] = 1.0;
  return newTransform(inverse);
}

// The three axes become the columns, so the transform takes local coordinates to the given frame:
// the local origin goes to origin and a unit step along local x moves by x. The axes are used as
// they are and should already be perpendicular unit vectors if the result is to be rigid.
tag_t VolumeCalculatorBase::createTransform(const double origin[3], const double x[3],
                                            const double y[3], const double z[3])
{
  const double   s = vksfac();
  QB_TRANSF_sf_t sf{};
  for (int r = 0; r < 3; ++r)
  {
    sf.matrix[r][0] = x[r];
    sf.matrix[r][1] = y[r];
    sf.matrix[r][2] = z[r];
    sf.matrix[r][3] = origin[r] * s;
  }
  sf.matrix[3][3] = 1.0;
  return newTransform(sf);
}

// Applies the translation too, so it suits points and not directions. The sum is divided by the
// last matrix element, the transform's overall scale, and an element of zero is refused
// beforehand. When the transform is missing or unreadable the input comes back unchanged.
QB_VECTOR_t VolumeCalculatorBase::transformPoint(const QB_VECTOR_t& vector, tag_t transform)
{
  QB_TRANSF_sf_t sf{};
  if (transform == NULL_TAG || QB_TRANSF_ask(transform, &sf) != QB_ERROR_no_errors ||
      sf.matrix[3][3] == 0.0)
  {
    QB_ERROR_clear_last();
    return vector;
  }
  QB_VECTOR_t out{};
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      out.coord[r] += sf.matrix[r][c] * vector.coord[c];
    out.coord[r] /= sf.matrix[3][3];
  }
  return out;
}

// Distance is in part units and the direction is not normalised, so a direction of length 2 moves
// the body twice as far. Moves of 1e-6 or less are skipped.
void VolumeCalculatorBase::translateBody(const double direction[3], double distance, tag_t body)
{
  if (body == NULL_TAG || std::fabs(distance) <= 1e-6)
    return;
  const double s = vksfac();
  QB_VECTOR_t  move{
      {direction[0] * distance * s, direction[1] * distance * s, direction[2] * distance * s}};
  tag_t transform = NULL_TAG;
  if (QB_TRANSF_create_translation(&move, &transform) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return;
  }
  transformBody(body, transform);
  QBPlus::DeleteBrevikEntity(transform);
}

// Turns by an angle in radians, following the right-hand rule, about an axis through the point.
// The axis may have another length than 1, but one of length zero is ignored.
void VolumeCalculatorBase::rotateBody(const double point[3], const double axis[3], double angle,
                                      tag_t body)
{
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (body == NULL_TAG || length <= 1e-10)
    return;
  const double u[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
  const double c = std::cos(angle), sn = std::sin(angle), t = 1.0 - c;
  const double r[3][3] = {
      {t * u[0] * u[0] + c, t * u[0] * u[1] - sn * u[2], t * u[0] * u[2] + sn * u[1]},
      {t * u[0] * u[1] + sn * u[2], t * u[1] * u[1] + c, t * u[1] * u[2] - sn * u[0]},
      {t * u[0] * u[2] - sn * u[1], t * u[1] * u[2] + sn * u[0], t * u[2] * u[2] + c}};
  const double   s = vksfac();
  QB_TRANSF_sf_t sf{};
  for (int i = 0; i < 3; ++i)
  {
    // Turning about the point: p' = R (p - q) + q.
    double moved = point[i] * s;
    // Leaves q - R q as the translation. A quarter turn about z through (10, 0, 0) gives R q = (0,
    // 10, 0) and so the translation (10, -10, 0), which brings the point back to itself.
    for (int j = 0; j < 3; ++j)
    {
      sf.matrix[i][j] = r[i][j];
      moved -= r[i][j] * point[j] * s;
    }
    sf.matrix[i][3] = moved;
  }
  sf.matrix[3][3]       = 1.0;
  const tag_t transform = newTransform(sf);
  if (transform == NULL_TAG)
    return;
  transformBody(body, transform);
  QBPlus::DeleteBrevikEntity(transform);
}

// Splits the given faces by the body: those the face analysis finds adjacent go into the output
// argument, the others are returned. Without a face analysis both the result and the output
// argument say nothing, so callers must test for that first, as removeDisconnectedBodies does.
std::vector<tag_t> VolumeCalculatorBase::getFacesOffPart(const std::vector<tag_t>& faces,
                                                         tag_t body, std::vector<tag_t>& adjacent)
{
  if (!m_faceAnalysis)
    return {};
  m_faceAnalysis->SetLogProgress(false);
  int        n         = 0;
  QB_FACE_t* bodyFaces = nullptr;
  if (QB_BODY_ask_faces(body, &n, &bodyFaces) != QB_ERROR_no_errors)
    QB_ERROR_clear_last();
  const std::vector<tag_t> ofBody(bodyFaces, bodyFaces + n);
  QB_MEMORY_free(bodyFaces);
  m_faceAnalysis->AskClosedAdjacent(faces, nullptr, ofBody, nullptr, adjacent);
  std::vector<tag_t> off;
  for (const tag_t face : faces)
    if (!contains(face, adjacent))
      off.push_back(face);
  return off;
}

// Deletes each body that none of the part faces is adjacent to, so the caller must go on with the
// returned list and drop its own. A single body is kept without a test.
std::vector<tag_t>
VolumeCalculatorBase::removeDisconnectedBodies(const std::vector<tag_t>& partFaces,
                                               const std::vector<tag_t>& bodies)
{
  // Without a face analysis no body can be shown apart from the part: deleting them all would
  // lose the whole result.
  if (bodies.size() < 2 || !m_faceAnalysis)
    return bodies;
  std::vector<tag_t> kept;
  for (const tag_t body : bodies)
  {
    // A new list for each body, so that faces found for an earlier body cannot keep a later one
    // alive.
    std::vector<tag_t> adjacent;
    getFacesOffPart(partFaces, body, adjacent);
    if (adjacent.empty())
      QBPlus::DeleteBrevikEntity(body);
    else
      kept.push_back(body);
  }
  return kept;
}

tag_t VolumeCalculatorBase::createWireBody(const std::vector<tag_t>&   curves,
                                           std::vector<QB_INTERVAL_t>& intervals)
{
  double precision = 0.0;
  QB_SESSION_ask_precision(&precision);
  tag_t body = NULL_TAG;
  if (curves.empty() || curves.size() != intervals.size() ||
      QB_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                precision, &body) != QB_ERROR_no_errors)
    body = NULL_TAG;
  // The intervals are used up by the call, whether or not it succeeded, so that the caller can
  // fill the list for the next wire. The curve list is const and has to be emptied by the caller
  // to keep the two paired.
  intervals.clear();
  return body;
}

std::vector<tag_t> VolumeCalculatorBase::createWireBodies(const std::vector<tag_t>& edges)
{
  int        n      = 0;
  QB_BODY_t* bodies = nullptr;
  if (edges.empty() || QB_EDGE_make_wire_bodies(static_cast<int>(edges.size()), edges.data(), 1e-5,
                                                &n, &bodies) != QB_ERROR_no_errors)
    return {};
  std::vector<tag_t> out(bodies, bodies + n);
  QB_MEMORY_free(bodies);
  return out;
}

// Starts from the first edge of the wire, makes a face from it and fits a surface to that face.
// The body is asked from the face at the end, so the caller should use the returned tag and not
// the wire's.
tag_t VolumeCalculatorBase::createSheetFromWire(tag_t wire)
{
  if (wire == NULL_TAG)
    return NULL_TAG;
  int        nEdges = 0;
  QB_EDGE_t* edges  = nullptr;
  if (QB_BODY_ask_edges(wire, &nEdges, &edges) != QB_ERROR_no_errors || nEdges == 0)
  {
    QB_MEMORY_free(edges);
    return NULL_TAG;
  }
  const QB_EDGE_t first = edges[0];
  QB_MEMORY_free(edges);
  const logical sense  = 1;
  const int     shared = -1;
  int           nFaces = 0;
  QB_FACE_t*    faces  = nullptr;
  if (QB_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &nFaces, &faces) !=
          QB_ERROR_no_errors ||
      nFaces == 0)
  {
    QB_MEMORY_free(faces);
    return NULL_TAG;
  }
  const QB_FACE_t face = faces[0];
  QB_MEMORY_free(faces);
  int status = 0;
  QB_FACE_attach_surf_fitting(1, &face, 0, &status);
  QB_BODY_t body = NULL_TAG;
  return QB_FACE_ask_body(face, &body) == QB_ERROR_no_errors ? body : NULL_TAG;
}

// Only the first wire becomes a sheet; the others are deleted so that they do not stay behind in
// the session. Edges that form two separate loops therefore give one sheet, not two.
tag_t VolumeCalculatorBase::createSheetFromEdges(const std::vector<tag_t>& edges)
{
  const std::vector<tag_t> wires = createWireBodies(edges);
  if (wires.empty())
    return NULL_TAG;
  for (size_t i = 1; i < wires.size(); ++i)
    QBPlus::DeleteBrevikEntity(wires[i]);
  return createSheetFromWire(wires.front());
}

// Changes the body in place and does not delete the transform, which stays with the caller. A
// missing body or transform is accepted as nothing to do, and several helpers rely on that.
void VolumeCalculatorBase::transformBody(tag_t body, tag_t transform)
{
  if (body == NULL_TAG || transform == NULL_TAG)
    return;
  auto calculator = VolumeCalculatorFactory::CreateTransformBodyCalculator(
      static_cast<int>(body), static_cast<int>(transform));
  calculator->SetLogProgress(m_logProgress);
  calculator->CreateFeatureBodies();
}

// Tries the bodies pair by pair and starts afresh after each successful union, because the grown
// body may now meet one that it missed before. With A, B and C, where only C joins A to B, A with
// B fails, A with C gives a larger A, and the next round unites that with B.
void VolumeCalculatorBase::uniteBodies(std::vector<tag_t>& bodies)
{
  bool again = true;
  while (again && bodies.size() >= 2)
  {
    again = false;
    for (size_t i = 0; i < bodies.size() && !again; ++i)
    {
      for (size_t j = i + 1; j < bodies.size() && !again; ++j)
      {
        // Bodies that are dead or faulty take no part but remain in the list.
        if (!isEntityOfClass(bodies[i], QB_CLASS_body) ||
            !isEntityOfClass(bodies[j], QB_CLASS_body))
          continue;
        // Kept as a copy because bodies[j] names another element, or none, once the entry is
        // erased.
        const tag_t other = bodies[j];
        auto unite = VolumeCalculatorFactory::CreateUniteBodyCalculator(static_cast<int>(bodies[i]),
                                                                        static_cast<int>(other));
        unite->SetLogProgress(m_logProgress);
        const std::vector<tag_t> result = asTags(unite->CreateFeatureBodies());
        if (result.size() == 1)
        {
          bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(j));
          if (QBPlus::EntityIsAlive(other) && other != result[0])
            QBPlus::DeleteBrevikEntity(other);
          addUnique(bodies, result[0]);
          again = true;
        }
        else if (result.size() == 2)
        {
          if (std::find(result.begin(), result.end(), other) == result.end())
            std::replace(bodies.begin(), bodies.end(), other, result[1]);
        }
        else
        {
          log("Unite returned someting else than 1 or 2 bodies ??????");
        }
      }
    }
  }
}

// Collects the pieces of all bodies in one list, which can be longer than the input when the tool
// splits a body, or shorter when a subtraction returns nothing. Without a tool the bodies come
// back as they are.
std::vector<tag_t> VolumeCalculatorBase::subtractFromBodies(tag_t                     tool,
                                                            const std::vector<tag_t>& bodies)
{
  if (tool == NULL_TAG)
    return bodies;
  std::vector<tag_t> out;
  for (const tag_t body : bodies)
  {
    auto subtract = VolumeCalculatorFactory::CreateSubtractBodyCalculator(static_cast<int>(body),
                                                                          static_cast<int>(tool));
    subtract->SetLogProgress(m_logProgress);
    for (const int piece : subtract->CreateFeatureBodies())
      addUnique(out, static_cast<tag_t>(piece));
  }
  return out;
}

tag_t VolumeCalculatorBase::getKernelFace(tag_t entity)
{
  int type = 0, subtype = 0;
  if (!ES_solid_ask_type_and_subtype(entity, &type, &subtype) || type != 70 || subtype != 2)
    return NULL_TAG;
  return IEntityInterrogator::GetQbTagFromZqTag(entity);
}

// Entities that are not faces are left out, so the result can be shorter than the input and must
// not be matched with it by index.
std::vector<tag_t> VolumeCalculatorBase::getKernelFaces(const std::vector<tag_t>& entities)
{
  std::vector<tag_t> faces;
  for (const tag_t entity : entities)
    if (const tag_t face = getKernelFace(entity); face != NULL_TAG)
      faces.push_back(face);
  return faces;
}

std::unique_ptr<IMotionPath> VolumeCalculatorBase::createLinearPath(const Math::Point3& a,
                                                                    const Math::Point3& b)
{
  std::unique_ptr<IMotionPath> path = MotionPathFactory::MakeBufferedPath();
  for (const Math::Point3& to : {b, a})
  {
    PATH_motion_record_s motion;
    motion.end = {to.X(), to.Y(), to.Z()};
    path->AddMotion(motion);
  }
  return path;
}

std::unique_ptr<IEntityInterrogator> VolumeCalculatorBase::createEntityInterrogator(tag_t entity,
                                                                                    tag_t csys)
{
  try
  {
    std::unique_ptr<IEntityInterrogator> interrogator =
        IEntityInterrogatorFactory::Create(entity, csys, 11);
    if (interrogator && IEntityInterrogator::GetGeometryTypeOfEntity(entity) == 0)
      interrogator.reset();
    return interrogator;
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    return nullptr;
  }
}

IEntityInterrogator* VolumeCalculatorBase::getEntityInterrogator(tag_t entity, tag_t csys)
{
  if (!m_entityInterrogator)
    m_entityInterrogator = createEntityInterrogator(entity, csys);
  return m_entityInterrogator.get();
}

// Only the first block is used. It is moved after it has been made, so it is the box of the body
// in its own coordinates that gets placed, not a box around the placed body.
tag_t VolumeCalculatorBase::createBoundingBoxBody(tag_t body, tag_t transform)
{
  if (body == NULL_TAG)
    return NULL_TAG;
  auto box = VolumeCalculatorFactory::CreateBoundingBoxCalculator({body});
  box->SetLogProgress(m_logProgress);
  const std::vector<int> blocks = box->CreateFeatureBodies();
  if (blocks.empty())
    return NULL_TAG;
  const tag_t block = static_cast<tag_t>(blocks.front());
  transformBody(block, transform);
  return block;
}

// Returns false for an empty list but raises an error for entities without a body or from
// different bodies.
bool VolumeCalculatorBase::checkSameBody(const std::vector<tag_t>& entities)
{
  if (entities.empty())
    return false;
  const tag_t first = GetKernelBodyOfSolid(entities.front());
  // Starts again with the first entity on purpose: its body has not yet been tested for NULL_TAG.
  for (const tag_t entity : entities)
  {
    const tag_t body = GetKernelBodyOfSolid(entity);
    if (body == NULL_TAG)
      ERROR_RAISE(3935030, "Selected geometry not connected to a body");
    if (body != first)
      ERROR_RAISE(3935030, "All selected geometry must come from the same body");
  }
  return true;
}

// Two faces are smoothly connected when they share at least one edge and no shared edge is known
// to be sharp. Faces without a common edge, or tags that are not faces, give false.
bool VolumeCalculatorBase::isSmoothConnected(tag_t first, tag_t second)
{
  int cls1 = 0, cls2 = 0;
  if (QB_ENTITY_ask_class(first, &cls1) != QB_ERROR_no_errors ||
      QB_ENTITY_ask_class(second, &cls2) != QB_ERROR_no_errors || cls1 != QB_CLASS_face ||
      cls2 != QB_CLASS_face)
  {
    QB_ERROR_clear_last();
    return false;
  }
  int        n1 = 0, n2 = 0;
  QB_EDGE_t* edges1 = nullptr;
  QB_EDGE_t* edges2 = nullptr;
  QB_FACE_ask_edges(first, &n1, &edges1);
  QB_FACE_ask_edges(second, &n2, &edges2);
  // The part's angular tolerance is in degrees and the kernel expects radians: 0.5 becomes about
  // 0.00873.
  const double tolerance = TOLER_ask_angular_tol() * 0.01745329251994328;
  bool         common    = false;
  bool         smooth    = true;
  for (int i = 0; i < n1 && smooth; ++i)
  {
    if (std::find(edges2, edges2 + n2, edges1[i]) == edges2 + n2)
      continue;
    common           = true;
    logical isSmooth = 1;
    // An edge the kernel cannot judge does not count against the pair.
    if (QB_EDGE_is_smooth(edges1[i], tolerance, &isSmooth) != QB_ERROR_no_errors)
      QB_ERROR_clear_last();
    else if (!isSmooth)
      smooth = false;
  }
  QB_MEMORY_free(edges1);
  QB_MEMORY_free(edges2);
  return common && smooth;
}

bool VolumeCalculatorBase::groupSmoothFaces(const std::vector<tag_t>&            faces,
                                            std::map<tag_t, std::vector<tag_t>>& groups)
{
  // Smooth connection is followed across the whole list, so a face reached from two groups joins
  // them into one: no face stands in two groups.
  std::vector<size_t> root(faces.size());
  for (size_t i = 0; i < faces.size(); ++i)
    root[i] = i;
  // Follows the links to the face that leads the group and shortens the chain on the way. A link
  // points to itself or to an earlier index, so the walk always ends.
  const auto find = [&](size_t i)
  {
    while (root[i] != i)
      i = root[i] = root[root[i]];
    return i;
  };
  // With faces A, B and C, where A meets C and B meets C, the first match puts C under A. The
  // second finds A as the leader of C and puts B under A as well, so all three end in the group of
  // A.
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j)
      if (isSmoothConnected(faces[i], faces[j]))
      {
        const size_t a = find(i), b = find(j);
        root[std::max(a, b)] = std::min(a, b); // the earliest face leads its group
      }
  // Grouping waits until all pairs have been compared, since a leader can still change before
  // that. Each group is keyed by its earliest face, and a face listed twice is entered once.
  for (size_t i = 0; i < faces.size(); ++i)
  {
    std::vector<tag_t>& group = groups[faces[find(i)]];
    if (std::find(group.begin(), group.end(), faces[i]) == group.end())
      group.push_back(faces[i]);
  }
  return true;
}

void VolumeCalculatorBase::createUndoScope()
{
  m_undoScope = std::make_unique<OvUndoScope>();
}

// The scope is dropped after use, so a second call, or the deleteUndoScope that follows in
// CreateFeatureBodies, finds nothing left to do.
void VolumeCalculatorBase::rollback()
{
  if (m_undoScope)
  {
    m_undoScope->rollback();
    m_undoScope.reset();
  }
}

void VolumeCalculatorBase::deleteUndoScope()
{
  m_undoScope.reset();
}

void VolumeCalculatorBase::addTemporaryEntities(const std::vector<tag_t>& entities)
{
  m_temporaryEntities.insert(m_temporaryEntities.end(), entities.begin(), entities.end());
}

// Shows a copy, so that later changes to the body do not alter what the debugger displays. The
// copy is recorded as temporary and lives until DeleteTemporaryEntities.
void VolumeCalculatorBase::showBodyInDebugger(const char* label, tag_t body)
{
  auto* debugger = dynamic_cast<IDebugBody*>(GetDebugger("VolumeCalculatorDebugger"));
  if (debugger == nullptr)
    return;
  const tag_t copy = copyBody(body);
  addTemporaryEntity(copy);
  debugger->ShowBody(label, copy);
}

// An entry that is not a usable body is passed on as NULL_TAG and not skipped, so the debugger is
// still called with its label.
void VolumeCalculatorBase::showBodiesInDebugger(const std::vector<tag_t>& bodies, const char* label)
{
  for (const tag_t body : bodies)
    showBodyInDebugger(label, isEntityOfClass(body, QB_CLASS_body) ? body : NULL_TAG);
}

void VolumeCalculatorBase::showTextInDebugger(const char* text) const
{
  if (IDebugObject* debugger = GetDebugger("VolumeCalculatorDebugger"))
    debugger->ShowText(text);
}

// Works only in debug mode with its flag set. What it draws or creates is taken away again before
// it returns, and entries that are not usable bodies are passed over.
void VolumeCalculatorBase::showProgress(const std::vector<int>& bodies, const UString& label)
{
  if (!RDEBUG__enabled || RDEBUG_ask_flag("CamCutVolume_ShowProgress", 1) != 1)
    return;
  // Sheets are drawn in the current view; solids are shown as preview bodies of copies, so the
  // bodies themselves stay as the calculation left them.
  std::vector<tag_t> previews;
  int                sheetLabel = 0;
  for (const int body : bodies)
  {
    const tag_t tag  = static_cast<tag_t>(body);
    int         type = 0;
    if (!isEntityOfClass(tag, QB_CLASS_body) || QB_BODY_ask_type(tag, &type) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    if (type == QB_BODY_type_sheet)
    {
      // One display label is opened at the first sheet and shared by the rest, so a single call at
      // the end removes them all. Zero means that there was no sheet and nothing has to be closed
      // or deleted.
      if (sheetLabel == 0)
        sheetLabel = DSS_TEMP_new_label();
      DSS_TEMP_display_entity(tag, COLOR_ask_closest_color_in_displayed_part(146), 0);
      continue;
    }
    const tag_t preview = ASSO_reassign_preview_body(copyBody(tag));
    if (preview == NULL_TAG)
      continue;
    ES_write_color(preview, COLOR_ask_closest_color_in_displayed_part(146));
    DSS_REGEN_regen_object(preview);
    ASSO_blank_or_unblank_preview_bodies(false, {preview});
    previews.push_back(preview);
  }
  if (sheetLabel != 0)
    DSS_TEMP_end_label();
  // The dialog lists the tags of all bodies, including those that could not be drawn; bodies 12
  // and 15 give "12 - 15 - ". With an empty label there is no dialog, and the display is cleared
  // straight away.
  std::string tags;
  for (const int body : bodies)
    tags += std::to_string(body) + " - ";
  if (!label.empty())
  {
    const std::string text = std::string(label.utf8()) + "\n" + tags;
    mtInformationDialog(GetName(), text.c_str());
  }
  DSS_ATTR_begin_series_of_changes(static_cast<int>(previews.size()));
  ASSO_blank_or_unblank_preview_bodies(true, previews);
  DSS_ATTR_end_series_of_changes();
  // A preview body is its kernel copy here: deleting the one deletes the other.
  for (const tag_t preview : previews)
    QBPlus::DeleteBrevikEntity(preview);
  if (sheetLabel != 0)
    DSS_TEMP_delete_by_label(sheetLabel, nullptr, 0);
}
} // namespace Vorn::Cam
