/*
 * Supplies the run frame and the shared steps with which derived engines turn feature faces and
 * curves into boundaries. GenerateWith stores group and receiver, calls Initialize for the pool
 * and list, lets the engine's work run and then calls Cleanup. During the work, DistributeFeatures
 * sorts features into accepted and rejected ones and Report prints both, using the reasons kept in
 * m_rejections. Pool, list and reasons last for one run, so results must be used before the work
 * returns.
 */
#include "feature_sets/Cam_FeatureBoundaryEngine.h"

#include "cam/Param.h"
#include "engine/DBC.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/schema/Schema.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "sys/Debug.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace Vorn::Cam
{
namespace
{
// The level the environment asks for; 0 when unset or unreadable.
int environmentLevel()
{
  const System::EnvironmentVariable variable("TELV_CAM_FEATURE_PROCESS");
  if (!variable.IsSet())
    return 0;
  std::istringstream in(variable.GetValue().utf8());
  int                level = 0;
  // A number too large for int would leave the largest int in level, so a failed read is set back
  // to 0. Text after a number is ignored: "2x" gives 2.
  if (!(in >> level))
    level = 0;
  return level;
}
} // namespace

FeatureBoundaryEngine::FeatureBoundaryEngine() : m_debug(std::make_unique<FeatureProcessDebug>())
{
  // Gives the printer its output function at once, so that Debug can be called before the first
  // Initialize.
  m_debug->Init(&base_ListWin_AddLine, 0);
}

FeatureBoundaryEngine::~FeatureBoundaryEngine()
{
  // A pool is left here only when Initialize ran without a following Cleanup, since Cleanup sets
  // the pointer to null.
  if (m_pool)
    CMEM_private_delete_pool(m_pool);
}

void FeatureBoundaryEngine::Initialize()
{
  try
  {
    // An existing pool is kept together with its list, so a second Initialize without Cleanup goes
    // on with the boundaries already collected.
    if (!m_pool)
    {
      m_pool = CMEM_private_create_pool(64, kPoolName);
      m_list = GM_create_list(m_pool, m_listType);
    }
    m_verbosity = environmentLevel();
    // The host flag only raises the level: 0 becomes 1, while 2 from the environment stays 2.
    if (RDEBUG__enabled && RDEBUG_ask_flag("Cam_FeatureProcess", 0) == 1 && m_verbosity < 1)
      m_verbosity = 1;
    m_debug->Init(&base_ListWin_AddLine, m_verbosity);
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    DBC_ASSERT(false, "0");
  }
}

void FeatureBoundaryEngine::Cleanup()
{
  try
  {
    if (m_pool)
      CMEM_private_delete_pool(m_pool);
    // The list was created in the pool and goes with it, so both pointers are cleared together.
    // Otherwise the destructor would delete the pool again and HasBoundaries would read released
    // memory. List type, boundary type, flag and face options are not reset and carry over to the
    // next run.
    m_pool     = nullptr;
    m_list     = nullptr;
    m_receiver = nullptr;
    m_group    = nullptr;
    m_axis[0] = m_axis[1] = m_axis[2] = 0.0;
    m_axisType                        = 0;
    m_rejections.clear();
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    DBC_ASSERT(false, "0");
  }
}

void FeatureBoundaryEngine::Debug(int level, const char* format, ...) const
{
  // The level is tested before formatting, so a suppressed message costs no formatting.
  if (!format || level > m_debug->Level())
    return;
  char    line[FeatureProcessDebug::kBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished line goes in as an argument, so a percent sign in it is not read as a format
  // again. Longer text was already cut to the buffer size.
  FeatureProcessDebug::Print(m_debug.get(), level, "%s", line);
}

void FeatureBoundaryEngine::SplitFaces(const std::vector<tag_t>& faces, const double axis[3],
                                       std::vector<tag_t>& floors, std::vector<tag_t>& sides)
{
  for (const tag_t face : faces)
  {
    double normal[3];
    // The normal is looked at only when the kernel call succeeded, so curved faces go straight to
    // the sides, as do planar faces tilted against the axis. Results are appended; the output
    // lists are not emptied first.
    if (VK_get_planar_face_normal(face, normal) &&
        VEC3_is_parallel(normal, axis, EQ_ask_number_tolerance()))
      floors.push_back(face);
    else
      sides.push_back(face);
  }
}

BND_s* FeatureBoundaryEngine::CreateCurveBoundary(const std::vector<tag_t>& curves,
                                                  const double origin[3], const double normal[3])
{
  if (curves.empty())
    return nullptr;
  BND_s* bnd = BND_create(m_pool, m_boundaryFlag, origin, normal);
  if (!bnd)
    return nullptr;
  for (const tag_t curve : curves)
  {
    DBC_REQUIRE(curve != NULL_TAG, "*cit != NULL_TAG");
    BND_add_item(bnd, curve);
  }
  // Completion comes after the last curve, and the error state is asked only then. The type is set
  // on a boundary that passed that check.
  BND_complete_adding_items(bnd, m_boundaryFlag, origin, normal, 1);
  if (CERR_ask_error() != 0)
  {
    Debug(2, "Failed to create curve boundary.");
    return nullptr;
  }
  BND_set_type(bnd, m_boundaryType);
  return bnd;
}

bool FeatureBoundaryEngine::AddFaceBoundaries(const std::vector<tag_t>& faces)
{
  bool added = false;
  for (const tag_t face : faces)
  {
    if (!VK_is_face_planar(face))
      continue;
    // Zero means success. One failed face does not stop the others, so the result is true as soon
    // as a single planar face went in.
    if (GM_add_face_bnd_to_list(m_list, face, m_faceOptions[0], m_faceOptions[1], m_faceOptions[2],
                                m_boundaryType) == 0)
      added = true;
    else
      Debug(2, "Failed to create boundary for face: %d.", static_cast<int>(face));
  }
  return added;
}

// Collects the faces in an analysis object made in the run's pool, passing the receiver along with
// the callback for each face. Null comes back only when the object cannot be created.
FBND_s* FeatureBoundaryEngine::CreateFaceBoundaryAnalysis(const std::vector<tag_t>& faces,
                                                          FBND_item_cb_t            callback)
{
  FBND_s* fbnd = FBND_create(m_pool);
  if (!fbnd)
    return nullptr;
  for (const tag_t face : faces)
    FBND_insert_item(fbnd, face, callback, m_receiver);
  // A failed sort is only logged and the analysis is still returned, so a caller cannot take a
  // non-null result as proof of sorted faces.
  if (FBND_sort_faces(fbnd) != 0)
    Debug(2, "Extracted feature faces can't be sorted in FBND.");
  return fbnd;
}

bool FeatureBoundaryEngine::TestAccessVector(NCFEAT* feature, const double axis[3])
{
  std::vector<Math::Vector3> vectors;
  std::vector<Math::Point3>  points;
  if (!feature || feature->ask_vectors(vectors, points) != 0)
    return false;
  if (vectors.empty())
  {
    Debug(2, "Feature has no access vector.");
    return true;
  }
  // Compares the end points of the vectors, so sense and length count as well as direction.
  // Against axis (0,0,1), the vector (0,0,-1) lies 2 away and (0,0,2) lies 1 away.
  for (const Math::Vector3& v : vectors)
    if (std::hypot(v.X() - axis[0], v.Y() - axis[1], v.Z() - axis[2]) <= EQ_ask_length_tolerance())
      return true;
  return false;
}

UString FeatureBoundaryEngine::FeatureName(const NCFEAT* feature)
{
  if (!feature)
    return UString();
  char name[256] = {};
  // A user-defined name goes first; a missing or empty one falls back to the object's own name.
  if (feature->ask_user_defined_name(name, sizeof name) && name[0] != '\0')
    return UString(name);
  return feature->GetName();
}

void FeatureBoundaryEngine::Report(const std::vector<NCFEAT*>& distributed,
                                   const std::vector<NCFEAT*>& rejected)
{
  using FeatureBoundaryUtils::GetInfoString;
  using FeatureBoundaryUtils::PrintInfo;
  if (!distributed.empty())
  {
    PrintInfo("%s", GetInfoString(26));
    for (const NCFEAT* feature : distributed)
      PrintInfo("%s", FeatureName(feature).utf8());
  }
  if (!rejected.empty())
  {
    PrintInfo("%s", GetInfoString(21));
    for (NCFEAT* feature : rejected)
    {
      // Looked up with find, so that a missing reason does not add an entry. Reasons are keyed by
      // the feature's address and cleared by Cleanup, so the report has to come before it.
      const auto found = m_rejections.find(feature);
      DBC_ASSERT(found != m_rejections.end(), "The error msg of rejected feature is not collected");
      const int         index  = found != m_rejections.end() ? found->second : 25;
      const char*       text   = GetInfoString(index);
      const std::string format = text ? text : "";
      // The entry's texts are the library's own: the name goes in as an argument.
      const std::size_t at = format.find("%s");
      // Only the first placeholder is replaced. For a text "Feature %s skipped" and the name A1,
      // at is 8 and the rest starts at 10, giving "Feature A1 skipped"; a text without a
      // placeholder is printed unchanged.
      const std::string line =
          at == std::string::npos
              ? format
              : format.substr(0, at) + FeatureName(feature).utf8() + format.substr(at + 2);
      PrintInfo("%s", line.c_str());
    }
  }
}

bool FeatureBoundaryEngine::GenerateWith(FeatureGeometry* group, PARAM* receiver,
                                         const std::function<bool()>& work)
{
  FeatureBoundaryUtils::PrintInfo(FeatureBoundaryUtils::GetInfoString(1), ReceiverName(receiver));
  bool result = false;
  try
  {
    // Set before Initialize, so that an engine's own override can already use group and receiver.
    m_group    = group;
    m_receiver = receiver;
    Initialize();
    result = work();
    Cleanup();
  }
  catch (...)
  {
    // Reporting has to happen inside the handler, because ReportFailure asks for the exception
    // currently being handled.
    ReportFailure(__FILE__, __LINE__);
    Cleanup();
    result = false;
  }
  return result;
}

void FeatureBoundaryEngine::DistributeFeatures(const std::vector<tag_t>&           tags,
                                               const std::function<bool(NCFEAT*)>& process)
{
  std::vector<NCFEAT*> distributed, rejected;
  for (const tag_t tag : tags)
  {
    auto* feature = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    if (!feature)
    {
      // A tag of another kind of object trips the assertion, and the loop continues with the next
      // tag if the assertion returns. A tag given twice is processed and listed twice.
      DBC_ASSERT(false, "0");
      continue;
    }
    (process(feature) ? distributed : rejected).push_back(feature);
  }
  Report(distributed, rejected);
}

bool FeatureBoundaryEngine::HasBoundaries(const char* kind) const
{
  // A null list, as before Initialize or after Cleanup, counts as having no boundaries.
  if (m_list && m_list->count != 0)
    return true;
  FeatureBoundaryUtils::PrintInfo(FeatureBoundaryUtils::GetInfoString(52), kind);
  return false;
}

bool FeatureBoundaryEngine::IsExactly(const PARAM* object, int classId)
{
  return object && object->ClassId() == classId;
}

bool FeatureBoundaryEngine::IsPresent(const PARAM* object, int index)
{
  // The -1 for a missing object lies outside the two accepted values, so it needs no test of its
  // own.
  const int status = object ? object->ask_param_status(index) : -1;
  return status == 0 || status == 1;
}

std::vector<tag_t> FeatureBoundaryEngine::FacesOf(OM::Object* record)
{
  std::vector<tag_t> faces;
  if (IGeometry* geometry = record ? Schema::GetInterface<IGeometry>(record) : nullptr)
    geometry->GetFaces(faces);
  return faces;
}

// Must be called from within a catch block. An empty decoded text is treated like a missing one,
// so the listing always gets a line.
void FeatureBoundaryEngine::ReportFailure(const char* file, int line)
{
  const Error::Exception error = Error::Severe::Convert(std::current_exception(), file, line);
  error.Report();
  const char* text = ERROR_decode(error.code());
  FeatureBoundaryUtils::PrintInfo("%s", text && *text ? text : "+++Failure in unknown reason.");
}

const char* FeatureBoundaryEngine::ReceiverName(const PARAM* receiver)
{
  // Keeps the text alive after the return, separately for each thread. The next call on the same
  // thread overwrites it, so the pointer should be used at once and not stored.
  static thread_local std::string name;
  name = receiver ? receiver->GetName().utf8() : "";
  return name.c_str();
}
} // namespace Vorn::Cam
