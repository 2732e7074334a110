/*
 * Measures cut volumes in a part and lists them in the listing window, and hands holes picked by
 * their faces to a drilling operation. The listing entry walks NC feature records, then in-process
 * features, then operations. The helper for each kind obtains the bodies and the name of what made
 * them, and listItem prints the result. Bodies made for features go through keepAsPreviewBodies
 * and are set on their feature, while those swept for an operation live only until they are
 * measured. Both entries have C linkage, so they turn exceptions into an error report and -1.
 */
#include "volumes/volumes_job.h"

#include "volumes/Cam_VolumeCalculatorFactory.h"

#include "cam/Opr.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/schema/Schema.h"
#include "kernel/KernelBodies.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/Part.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "volumes/Cam_BodyVolume.h"
#include "volumes/Cam_FeatureVolumes.h"
#include "volumes/Cam_VolumeCalculatorBase.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeFactory.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace Vorn
{
namespace
{
// The colour and translucency the host shows a feature's volume in.
constexpr int kVolumeColour       = 146;
constexpr int kVolumeTranslucency = 70;
// The recognised type of a round straight hole with a thread in its wall.
constexpr const char* kThreadedHole = "HOLE_ROUND_STRAIGHT_THREAD";

// Cuts a qualified class name down to what follows its last colon, so "Vorn::Cam::HoleDrilling"
// gives "HoleDrilling". A name without a colon comes back whole; className must not be null, as
// strrchr reads it.
std::string shortName(const char* className)
{
  const char* last = std::strrchr(className, ':');
  return last ? last + 1 : className;
}

// Prints one item: the summed volume of its bodies, an optional status and, if any face carries a
// mark, a second line of face counts. The bodies are only read, so the caller still owns them.
void listItem(const UString& name, const UString& type, const std::string& by,
              const std::vector<tag_t>& bodies, const std::optional<int>& status = std::nullopt)
{
  double volume = 0.0;
  for (const tag_t body : bodies)
  {
    // Only positive measurements count, so a body that measures zero or less adds nothing instead
    // of lowering the sum.
    const double v = Cam::GetBodyVolume(body);
    if (v > 0.0)
      volume += v;
  }
  char line[512];
  int  written = std::snprintf(line, sizeof line, "%s type=%s by=%s bodies=%zu volume=%.6f",
                               name.utf8(), type.utf8(), by.c_str(), bodies.size(), volume);
  // snprintf returns the length the text needed, which can exceed the buffer. The status is
  // appended only when the first part fitted: after 60 characters it starts at line + 60, over the
  // terminating null, with 452 bytes left.
  if (status && written > 0 && static_cast<size_t>(written) < sizeof line)
    std::snprintf(line + written, sizeof line - written, " status=%d", *status);
  base_ListWin_OutputLine(line);

  // What the faces of the volume are for, when the calculator that made it marked them.
  int  floor = 0, wall = 0, top = 0, open = 0, closed = 0;
  // Kept apart from the counters because a face may carry a role other than the three counted
  // here, which still makes the volume a marked one.
  bool marked = false;
  for (const tag_t body : bodies)
  {
    int        n     = 0;
    QB_FACE_t* faces = nullptr;
    if (QB_BODY_ask_faces(body, &n, &faces) != QB_ERROR_no_errors)
    {
      // A body whose faces cannot be read is left out of the counts, and the kernel's error is
      // cleared so that it does not linger after being handled here.
      QB_ERROR_clear_last();
      continue;
    }
    for (int i = 0; i < n; ++i)
    {
      int  role   = 0;
      bool isOpen = false;
      // Role and openness are read independently, so one face can count in both groups. Ten faces
      // may give floor=1 wall=8 top=1 and also open=1 closed=9, each group adding up to 10.
      if (Cam::VolumeCalculatorBase::getFaceRole(faces[i], role))
      {
        marked = true;
        floor += role == Cam::VolumeCalculatorBase::kRoleFloor;
        wall += role == Cam::VolumeCalculatorBase::kRoleWall;
        top += role == Cam::VolumeCalculatorBase::kRoleTop;
      }
      if (Cam::VolumeCalculatorBase::getFaceOpen(faces[i], isOpen))
      {
        marked = true;
        (isOpen ? open : closed) += 1;
      }
    }
    // The kernel allocated the face array for this call, so it is released here once per body.
    QB_MEMORY_free(faces);
  }
  if (!marked)
    return;
  std::snprintf(line, sizeof line, "  faces: floor=%d wall=%d top=%d open=%d closed=%d", floor,
                wall, top, open, closed);
  base_ListWin_OutputLine(line);
}

// The kernel bodies made for a feature as the feature's preview bodies, measured in the part's
// units, appended to kept.
void keepAsPreviewBodies(const std::vector<int>& made, tag_t part, std::vector<tag_t>& kept)
{
  for (const int kernelBody : made)
  {
    const tag_t body = Cam::FeatureUtils::CreateZqBody(
        static_cast<tag_t>(kernelBody), COLOR_ask_closest_color_in_displayed_part(kVolumeColour),
        kVolumeTranslucency, true);
    // A kernel body that yields no preview body is skipped, so kept can grow by fewer entries than
    // made holds.
    if (body == NULL_TAG)
      continue;
    Kernel::SetBodyPart(body, part);
    kept.push_back(body);
  }
}

// The extruded floor volume the host makes for a record the factory gives nothing; the record
// keeps its bodies as those of its shape.
bool floorVolume(NCFEAT& record, tag_t part, std::vector<tag_t>& bodies)
{
  // Returns false only when the record has no floor faces. True means the creator ran, even if it
  // produced no body, and the caller then names it on the line.
  std::vector<tag_t> floors;
  Math::Vector3      direction;
  record.AskFloorFaces(floors, direction);
  if (floors.empty())
    return false;
  Cam::ExtrudeFloorVolume* creator = Cam::ExtrudeFloorVolumeFactory::Create(&record);
  const std::vector<int>   made    = creator->CreateVolume();
  // The creator is an object of the host's store and is deleted through it. The list of bodies was
  // returned by value, so it outlives the creator.
  OM_delete_object(creator);
  // Starts from the bodies the record already holds, so that setting the list below keeps them
  // along with the new ones.
  std::vector<tag_t> kept = record.GetSolidBodiesRange();
  keepAsPreviewBodies(made, part, kept);
  record.SetSolidBodies(kept);
  record.GetCutVolumes(bodies);
  return true;
}

// Lists one NC feature record, working out after the calculation which creator the volume came
// from.
void listRecord(NCFEAT& record, tag_t part)
{
  std::vector<tag_t> bodies;
  // Read before CalculateVolumes, since bodies that the calculation leaves on the record would
  // otherwise pass for ones the part already held.
  const bool         stored = record.GetNumberSolidBodies() > 0;
  record.CalculateVolumes(bodies);
  std::string by = "stored";
  if (!stored)
  {
    Cam::VolumeFactory*              factory = Cam::VolumeFactory::GetInstance();
    const Cam::FeatureVolumeCreator* creator = factory ? factory->FindCreator(&record) : nullptr;
    // A creator names the line even when it gave no bodies. The floor volume is tried only when
    // there is neither a creator nor a body; "-" is left for the rest.
    if (creator)
      by = shortName(creator->ClassName());
    else if (bodies.empty() && floorVolume(record, part, bodies))
      by = shortName(Cam::ExtrudeFloorVolume::kClassName);
    else
      by = "-";
  }
  listItem(record.GetUserObjectName(), record.GetType(), by, bodies);
}

// The thread a threaded feature's volume was made of: its diameters and length.
void listThread(Cam::InProcessFeature& feature)
{
  // Features without the thread interface print nothing, and neither do those where one of the
  // three values cannot be read, so a thread line is always complete.
  auto* thread = Cam::Schema::GetInterface<Cam::IFeatureThread>(&feature);
  if (!thread)
    return;
  double major = 0.0, minor = 0.0, length = 0.0;
  if (!Cam::GetAttributeValue(thread->GetThreadMajorDiameter(), major) ||
      !Cam::GetAttributeValue(thread->GetThreadMinorDiameter(), minor) ||
      !Cam::GetAttributeValue(thread->GetThreadLength(), length))
    return;
  char line[256];
  std::snprintf(line, sizeof line,
                "  thread: ThreadMajorDiameter=%.6f ThreadMinorDiameter=%.6f ThreadLength=%.6f",
                major, minor, length);
  base_ListWin_OutputLine(line);
}

bool cutVolumePreview()
{
  // The variable object is built on the first call and kept for the life of the process; whether
  // it is enabled is asked on every call.
  static const System::EnvironmentVariable variable("TELV_CAM_CUT_VOLUME_PREVIEW");
  return variable.IsEnabled();
}

// With cut-volume preview on, the feature's cut volume is the volume factory's volume of the
// machining feature it stands for, kept on the feature and shown as the feature's "Machining
// Feature" record in its operation's groups. The name of the line.
std::string previewCutVolume(Cam::InProcessFeature& feature, tag_t part)
{
  Cam::VolumeFactory*     factory   = Cam::VolumeFactory::GetInstance();
  Cam::IMachiningFeature* machining = feature.GetFeature();
  const auto*             nominal =
      machining ? Cam::Schema::GetInterface<Cam::IFeature>(machining->GetBaseOMObject()) : nullptr;
  // Without a factory or a machining feature to work from, this returns before anything is changed
  // on the in-process feature.
  if (!factory || !nominal)
    return "-";
  const std::vector<int>           made    = factory->CreateVolume(nominal);
  const Cam::FeatureVolumeCreator* creator = factory->FindCreator(nominal);
  // The record made below drops the factory with its creators.
  const std::string name = creator ? shortName(creator->ClassName()) : "-";
  std::vector<tag_t> kept;
  keepAsPreviewBodies(made, part, kept);
  // The bodies are set before the record is requested, so the feature already holds its volume
  // when CreateOrUpdateToolPathVolume receives it. That request is made only if the feature has no
  // cut volume yet.
  feature.SetSolidBodies(kept);
  if (!feature.GetCutVolume())
    Cam::IPW::CreateOrUpdateToolPathVolume(feature.GetOperation(), &feature);
  return name;
}

// Lists one in-process feature. Stored bodies are listed as they are; otherwise the volume comes
// from the preview path or from CreateCutVolume, never from both.
void listInProcessFeature(Cam::InProcessFeature& feature, tag_t part)
{
  // Taken before either path below runs, because both are there to give the feature bodies.
  const bool  stored  = feature.GetNumberSolidBodies() > 0;
  const bool  preview = !stored && cutVolumePreview();
  std::string by      = stored ? "stored" : "-";
  if (preview)
    by = previewCutVolume(feature, part);
  else if (!stored)
    feature.CreateCutVolume();
  std::vector<tag_t> bodies;
  feature.GetCutVolumes(bodies);
  // The calculator the host's request went to names the line.
  if (!stored && !preview && !bodies.empty())
  {
    // This calculator is created only to learn its name, after the volume was made. With no bodies
    // the step is skipped and the line keeps "-"; with bodies but no calculator, the host call
    // itself is named.
    const Cam::VolumeCalculatorFactory::Calculator calculator =
        Cam::VolumeCalculatorFactory::CreateAdjustToIPWCalculator(&feature);
    by = calculator ? calculator->GetName() : "CreateCutVolume";
  }
  listItem(feature.GetUserObjectName(), feature.GetType(), by, bodies,
           static_cast<int>(feature.GetGeometryStatus()));
  listThread(feature);
}

// Lists the volume an operation's tool sweeps. No feature or record is given these bodies, so this
// function must delete them, and only after listItem has measured them.
void listOperation(const OPR& operation)
{
  Cam::VolumeFactory*    factory = Cam::VolumeFactory::GetInstance();
  const std::vector<int> made = factory ? factory->CreateVolumes(&operation) : std::vector<int>();
  // The factory returns plain ints, while measuring and deleting take tags; the range constructor
  // converts them one by one.
  std::vector<tag_t>     bodies(made.begin(), made.end());
  // An operation's volume is the one its tool sweeps along its path.
  const Cam::VolumeCalculatorFactory::Calculator sweep =
      Cam::VolumeCalculatorFactory::CreateToolPathCalculator(&operation, nullptr);
  listItem(operation.GetUserObjectName(), UString(operation.ClassName()),
           bodies.empty() ? "-" : sweep->GetName(), bodies);
  QBPlus::DeleteBrevikEntityList(bodies);
}
} // namespace
} // namespace Vorn

extern "C" int MF_compute_cut_volumes(unsigned part)
{
  using namespace Vorn;
  // An exception must not leave a function with C linkage, so both handlers report and return -1.
  // Lines printed before a failure stay in the listing window, though the count is lost.
  try
  {
    int listed = 0;
    // Objects whose tag does not resolve to the wanted type are passed over and not counted, here
    // and in the two loops below.
    for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
      if (auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
      {
        listRecord(*record, part);
        ++listed;
      }
    for (const tag_t tag : PART_cycle_objects(part, Cam::InProcessFeature::ThisClassId))
      if (auto* feature = OM::TagToTypedPointer<Cam::InProcessFeature>(tag))
      {
        listInProcessFeature(*feature, part);
        ++listed;
      }
    for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
      if (const auto* operation = OM::TagToTypedPointer<OPR>(tag))
      {
        listOperation(*operation);
        ++listed;
      }
    return listed;
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}

// Walks the records of the operation's part rather than the faces, so a record holding several of
// the given faces still becomes a single hole. With count 0 no record matches and the result is 0.
extern "C" int MF_drill_features_on_faces(unsigned operation, const unsigned* faces, int count)
{
  using namespace Vorn;
  try
  {
    auto* drilling = OM::TagToTypedPointer<OPR>(operation);
    // The cast of a null pointer gives null, so a tag that resolves to no operation is refused
    // together with operations of another kind. A null face array is accepted only with count 0.
    if (!dynamic_cast<Cam::HoleDrilling*>(drilling) || count < 0 || (count > 0 && !faces))
      return -1;
    const tag_t part = PART_ask_part_of_object(operation);
    int         made = 0;
    for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
    {
      auto* record = OM::TagToTypedPointer<NCFEAT>(tag);
      if (!record)
        continue;
      bool holds = false;
      // Stops at the first face the record contains, since one is enough to select it.
      for (int i = 0; i < count && !holds; ++i)
        holds = record->Contains(faces[i]);
      if (!holds)
        continue;
      // A threaded hole is tapped: its in-process feature is a threaded through hole.
      const UString type = record->GetType();
      // Types derived from the threaded hole count as threaded too. The cast gives both branches
      // one pointer type, which the conditional expression needs.
      OM::Object*   hole = type == UString(kThreadedHole) ||
                                 Cam::IsFbmFeatureTypeDerived(type, UString(kThreadedHole))
                               ? static_cast<OM::Object*>(
                                   Cam::HoleThroughThreadFactory::CreateFeature(record, drilling))
                               : Cam::HoleThroughFactory::CreateFeature(record, drilling);
      // Checked before the operation is touched, so a record for which no hole could be made is
      // neither linked nor counted.
      if (!hole)
        continue;
      // The operation receives both sides of the pair: the recognised record by its tag and the
      // in-process hole made from it.
      drilling->AddMachiningFeature(tag);
      drilling->AddInProcessFeature(hole);
      ++made;
    }
    return made;
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
