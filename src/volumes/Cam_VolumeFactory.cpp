/*
 * Turns a feature into the kernel bodies of its cut volume through a creator object kept for that
 * feature. A request comes in by the registered entry and reaches the one factory remembered in
 * g_instance. There it either meets a creator linked by an earlier request or has makeCreator
 * choose one from the feature's type, and that creator builds the bodies through IFeatureVolume.
 * The unite helpers join bodies passed as integer tags, with 0 standing for no body. The factory's
 * links hold the creators, so disconnecting the factory deletes them first and clears the
 * remembered tag last.
 */
#include "volumes/Cam_VolumeFactory.h"

#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "om/TransientObjects.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "volumes/Cam_FeatureVolumes.h"
#include "volumes/Cam_SteppedFeatureVolume.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cctype>

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_VolumeFactory";

// The factory is remembered by tag: a tag never names another object, so a factory that went
// without its hooks is simply not found again.
tag_t g_instance = NULL_TAG;

// A failed check reported as the host shows it when checking is on; the caller goes on.
void check(bool holds, const char* text, int line, const char* message = nullptr)
{
  if (holds || !System::Assert::IsChecking())
    return;
  if (message)
    System::Assert::FailedWithMessage(__FILE__, line, text, message);
  else
    System::Assert::Failed(__FILE__, line, text);
}

// Compares lengths first, so "Simple_Hole" matches "SIMPLE_HOLE" but a longer name that merely
// starts with it does not. The casts to unsigned char are needed because toupper is undefined for
// negative char values.
bool equalsIgnoringCase(const std::string& a, const char* b)
{
  const std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool isAnyOf(const std::string& type, std::initializer_list<const char*> names)
{
  return std::any_of(names.begin(), names.end(),
                     [&](const char* name) { return equalsIgnoringCase(type, name); });
}

bool isOrDerives(const UString& type, const char* base)
{
  return IsFbmFeatureTypeDerived(type, UString(base));
}

// The creator the type gets; null for a type that gets none.
FeatureVolumeCreator* makeCreator(const IFeature* feature, const UString& type)
{
  // The tests run from exact names to the type tree, and the first match wins, so their order is
  // part of the result.
  const std::string& name = type.str();
  if (isAnyOf(name, {"SIMPLE_HOLE", "THREADED_SIMPLE_HOLE", "HOLE_ROUND_STRAIGHT",
                     "HOLE_ROUND_STRAIGHT_THREAD", "POCKET_ROUND_STRAIGHT",
                     "POCKET_ROUND_STRAIGHT_THREAD"}))
    return CylinderVolumeFactory::Create(feature);
  if (isAnyOf(name, {"SURFACE_PLANAR_RECTANGULAR", "SURFACE_PLANAR"}))
    return SurfaceRectangularVolumeFactory::Create(feature);
  // Corner notches are cut differently from the steps they may derive from.
  if (name.find("CORNER_NOTCH_STRAIGHT") != std::string::npos)
    return nullptr;
  if (isOrDerives(type, "STEP1HOLE"))
    return SteppedFeatureVolumeFactory::Create(feature, SteppedFeatureVolume::kHole);
  if (isOrDerives(type, "STEP1POCKET"))
    return SteppedFeatureVolumeFactory::Create(feature, SteppedFeatureVolume::kPocket);
  return nullptr;
}

// Gives back what one boolean call returned and empties both structures. Result bodies must be
// copied out before this, because the array that lists them goes with the result.
void release(QB_TRACK_r_t& tracking, QB_boolean_r_t& result)
{
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&result);
  tracking = QB_TRACK_r_t{};
  result   = QB_boolean_r_t{};
}
} // namespace

int             VolumeCreator::ThisClassId        = 0;
int             FeatureVolumeCreator::ThisClassId = 0;
int             VolumeFactory::ThisClassId        = 0;
// The link and reference calls below address members by these ids; the schema rows pair each id
// with its member.
OM::AttributeId FeatureVolumeCreator::m_attributesAttId, FeatureVolumeCreator::m_featureAttId;
OM::AttributeId VolumeFactory::m_bodyMapAttId, VolumeFactory::m_featureVolumeCreatorsAttId;

// ---------------------------------------------------------------------------------------------
// Interfaces

std::vector<int> IFeatureVolume::CreateVolume()
{
  // Not pure virtual, so a class that leaves it out can still be instantiated; a call then ends
  // here.
  MF_ABSTRACT_METHOD(IFeatureVolume, CreateVolume, kSource);
}

int IVolumeInferred::CreateVolume(const std::vector<OM::Object*>&, const Math::Vector3&)
{
  MF_ABSTRACT_METHOD(IVolumeInferred, CreateVolume, kSource);
}

// ---------------------------------------------------------------------------------------------
// VolumeCreator

void VolumeCreator::InitCreate(const OM::Object* owner)
{
  init_object(owner ? owner->Tag() : NULL_TAG);
}

int VolumeCreator::UniteBodies(int target, int tool)
{
  // With one side missing there is nothing to unite: (0, 7) gives 7, (5, 0) gives 5 and (0, 0)
  // gives 0.
  if (target == 0 || tool == 0)
    return target == 0 ? tool : target;
  std::vector<int> bodies = UniteBodies(std::vector<int>{target}, tool);
  // Empty only when the unite gave nothing and neither the target nor the tool is still alive.
  if (bodies.empty())
    return 0;
  const int first = bodies.front();
  std::vector<tag_t> others;
  for (auto it = bodies.begin() + 1; it != bodies.end(); ++it)
    others.push_back(static_cast<tag_t>(*it));
  // The caller gets a single tag, so the remaining bodies would have no owner if they were kept.
  // After a refused unite the list is target then tool, which is why the tool is deleted here and
  // the target survives.
  QBPlus::DeleteBrevikEntityList(others);
  return first;
}

// Zero tags are dropped first, then the first remaining body becomes the target and the rest join
// the tool in one kernel call. For bodies {0, 11, 12} and tool 13 the target is 11 and the tools
// are {12, 13}.
std::vector<int> VolumeCreator::UniteBodies(const std::vector<int>& bodies, int tool)
{
  std::vector<int> given;
  for (const int body : bodies)
    if (body != 0)
      given.push_back(body);
  // Nothing to unite: the result is the non-zero bodies alone, the tool alone, or an empty list
  // when there is neither.
  if (tool == 0 || given.empty())
  {
    if (tool != 0)
      given.push_back(tool);
    return given;
  }

  QB_BODY_boolean_o_t options;
  options.function      = QB_boolean_unite;
  options.face_matching = 18212;
  options.non_manifold  = QB_boolean_non_manifold_refuse_c;
  options.heal_result   = 23470;

  const QB_BODY_t        target = static_cast<QB_BODY_t>(given.front());
  std::vector<QB_BODY_t> tools;
  for (auto it = given.begin() + 1; it != given.end(); ++it)
    tools.push_back(static_cast<QB_BODY_t>(*it));
  const QB_BODY_t toolBody = static_cast<QB_BODY_t>(tool);
  // The new tool goes last, but its tag is also kept apart, since it is the one body that gets
  // turned for a second attempt.
  tools.push_back(toolBody);
  std::vector<int> united;
  // The kernel may report a unite as failed because the tool faces the wrong way; turning the
  // tool once settles that. A kernel that keeps reporting it would otherwise keep us here.
  for (int attempt = 0; attempt < 2; ++attempt)
  {
    QB_TRACK_r_t          tracking{};
    QB_boolean_r_t        result{};
    const QB_ERROR_code_t code =
        QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options,
                          &tracking, &result);
    // The failure arrives as a report on a call that itself returned no error, so the error code
    // alone would not show it. Only the first report is looked at.
    const bool turn = code == QB_ERROR_no_errors && result.n_reports > 0 &&
                      result.reports[0].type == QB_boolean_report_unite_failed;
    if (turn && attempt == 0)
    {
      // The first attempt's results must be released before the retry, as the next pass starts
      // with new, empty structures.
      release(tracking, result);
      QB_BODY_reverse_orientation(toolBody);
      continue;
    }
    // On the second attempt a repeated failure report no longer matters: whatever bodies came back
    // are taken, and an empty list leads to the fallback below.
    for (int i = 0; i < result.n_bodies; ++i)
      united.push_back(static_cast<int>(result.bodies[i]));
    release(tracking, result);
    // The error is dealt with by the fallback, so it is cleared and does not linger as the
    // kernel's last error.
    if (code != QB_ERROR_no_errors)
      QB_ERROR_clear_last();
    break;
  }
  if (!united.empty())
    return united;
  // Refused: the bodies and the tool stand as they were, and go back to the caller.
  given.push_back(tool);
  // Tags of bodies that did not survive the call are taken out, so the caller is not handed a dead
  // body.
  given.erase(std::remove_if(given.begin(), given.end(), [](int body)
                             { return !QBPlus::EntityIsAlive(static_cast<tag_t>(body)); }),
              given.end());
  return given;
}

VolumeCreator* VolumeCreatorFactory::Create(const OM::Object* owner)
{
  auto* creator = Schema::NewObject<VolumeCreator>();
  creator->InitCreate(owner);
  return creator;
}

// ---------------------------------------------------------------------------------------------
// FeatureVolumeCreator

void FeatureVolumeCreator::InitCreate(const IFeature* feature)
{
  // The check only reports. With no object the creator is still initialised, with a null owner tag
  // and an empty feature reference.
  const OM::Object* object = feature ? feature->GetBaseOMObject() : nullptr;
  check(object != nullptr, "pObj != nullptr", __LINE__);
  VolumeCreator::InitCreate(object);
  SetFeature(feature);
}

void FeatureVolumeCreator::SetFeature(const IFeature* feature)
{
  const OM::Object* object = feature ? feature->GetBaseOMObject() : nullptr;
  OM::SetReferencedObject(this, m_featureAttId, object);
}

const IFeature* FeatureVolumeCreator::GetFeature() const
{
  return Schema::GetInterface<IFeature>(OM::GetReferencedObject(this, m_featureAttId));
}

void FeatureVolumeCreator::RegisterAttribute(IAttribute* attribute)
{
  // The link set stores tags of objects, so the interface is first traced back to its object and
  // tested to be an Attribute.
  auto* object = attribute ? dynamic_cast<Attribute*>(attribute->GetBaseOMObject()) : nullptr;
  if (object)
    OM_add_link(this, m_attributesAttId, object->Tag());
}

std::vector<OM::Object*> FeatureVolumeCreator::GetAttributesRange() const
{
  // Links whose tag no longer resolves to an object are passed over, so the result can be shorter
  // than the link set and holds no null pointers.
  std::vector<OM::Object*> out;
  for (const tag_t tag : OM_ask_links(this, m_attributesAttId))
    if (OM::Object* object = TAG_ask_pointer_of_tag(tag))
      out.push_back(object);
  return out;
}

void FeatureVolumeCreator::implement_notify_on_update(OM::MethodicObject*,
                                                      const OM::AttributeId& attribute,
                                                      OM::MethodicObject*, const OM::ChangedFlags&,
                                                      bool* pass)
{
  if (pass)
    *pass = attribute == m_attributesAttId;
}

FeatureVolumeCreator* FeatureVolumeCreatorFactory::Create(const IFeature* feature)
{
  auto* creator = Schema::NewObject<FeatureVolumeCreator>();
  creator->InitCreate(feature);
  return creator;
}

// ---------------------------------------------------------------------------------------------
// VolumeFactory

VolumeFactory* VolumeFactory::GetInstance()
{
  if (auto* factory = OM::TagToTypedPointer<VolumeFactory>(g_instance))
    return factory;
  // Cleared before the new factory is made, so that a failed creation leaves no stale tag behind.
  g_instance             = NULL_TAG;
  VolumeFactory* factory = VolumeFactoryFactory::Create();
  if (!factory)
    return nullptr;
  OM_add_transient_object(factory);
  g_instance = factory->Tag();
  return factory;
}

VolumeFactory* VolumeFactoryFactory::Create()
{
  auto* factory = Schema::NewObject<VolumeFactory>();
  factory->InitCreate();
  return factory;
}

void VolumeFactory::InitCreate()
{
  init_object(CONTEXT_ask_root_part());
}

std::vector<int> VolumeFactory::CreateVolume(const IFeature* feature)
{
  if (!feature)
    return {};
  // A creator found here is used again as it is. The type is only consulted when there is none, so
  // the kind of creator is settled by the feature's first successful request.
  FeatureVolumeCreator* creator = FindCreator(feature);
  const UString         type    = feature->GetType();
  if (!creator)
  {
    check(!type.empty(), "!strType.empty()", __LINE__);
    creator = makeCreator(feature, type);
    if (!creator)
      return {};
    AddCreator(creator);
  }
  // A creator that does not answer IFeatureVolume yields an empty list.
  auto* volume = Schema::GetInterface<IFeatureVolume>(creator);
  return volume ? volume->CreateVolume() : std::vector<int>();
}

std::vector<int> VolumeFactory::CreateVolumes(const OPR* operation)
{
  check(operation != nullptr, "pOperation != nullptr", __LINE__,
        "VolumeFactory::CreateVolumes - invalid argument");
  auto calculator = VolumeCalculatorFactory::CreateToolPathCalculator(operation, nullptr);
  return calculator ? calculator->CreateFeatureBodies() : std::vector<int>();
}

std::vector<VolumeCreator*> VolumeFactory::GetFeatureVolumeCreatorsRange() const
{
  std::vector<VolumeCreator*> out;
  for (const tag_t tag : OM_ask_links(this, m_featureVolumeCreatorsAttId))
    if (auto* creator = OM::TagToTypedPointer<VolumeCreator>(tag))
      out.push_back(creator);
  return out;
}

FeatureVolumeCreator* VolumeFactory::FindCreator(const IFeature* feature) const
{
  if (!feature)
    return nullptr;
  // A plain VolumeCreator may also be linked, hence the cast. The search is linear over all links,
  // and features are compared by interface pointer.
  for (VolumeCreator* creator : GetFeatureVolumeCreatorsRange())
    if (auto* featureCreator = dynamic_cast<FeatureVolumeCreator*>(creator);
        featureCreator && featureCreator->GetFeature() == feature)
      return featureCreator;
  return nullptr;
}

bool VolumeFactory::AddCreator(VolumeCreator* creator)
{
  return creator && OM_add_link(this, m_featureVolumeCreatorsAttId, creator->Tag());
}

void VolumeFactory::cascade_disconnect()
{
  // The creators go while the factory's own links can still be read; the base class disconnects
  // afterwards.
  implement_disconnect();
  OM::TaggedObject::cascade_disconnect();
}

void VolumeFactory::implement_disconnect()
{
  // Works on a copy of the links, because the loop removes links from the set. Going backwards
  // deletes the newest creator first, and each link is removed before its creator is deleted.
  std::vector<tag_t> links = OM_ask_links(this, m_featureVolumeCreatorsAttId);
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if (auto* creator = OM::TagToTypedPointer<VolumeCreator>(*it))
    {
      OM_remove_link(this, m_featureVolumeCreatorsAttId, *it);
      OM_delete_object(creator);
    }
  // Clears links the loop skipped because their tag resolved to no creator.
  OM_remove_all_links(this, m_featureVolumeCreatorsAttId);
  forgetInstance(this);
}

void VolumeFactory::on_undo_allocate()
{
  OM::TaggedObject::on_undo_allocate();
  forgetInstance(this);
}

void VolumeFactory::forgetInstance(const VolumeFactory* factory)
{
  OM_remove_transient_object(factory);
  // The tag is cleared only if it names this factory. An older factory brought back by undo must
  // not make the session lose a newer one that is in use.
  if (g_instance == factory->Tag())
    g_instance = NULL_TAG;
}

// ---------------------------------------------------------------------------------------------
// The feature object model's entry

void RegisterFeatureVolumeEntry()
{
  // Reads the whole set of entries, changes two of them and registers the set again, so entries
  // set elsewhere are preserved.
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.featureVolume                    = [](const IFeature* feature)
  {
    VolumeFactory* factory = VolumeFactory::GetInstance();
    return factory ? factory->CreateVolume(feature) : std::vector<int>();
  };
  entries.releaseFeatureVolume = []
  {
    // Looks the factory up by tag instead of calling GetInstance, which would create a factory
    // just to delete it.
    if (auto* factory = OM::TagToTypedPointer<VolumeFactory>(g_instance))
      OM_delete_object(factory);
  };
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
// The comma expression runs the registration during static initialisation; the constant itself is
// not needed.
[[maybe_unused]] const bool kEntryRegistered = (RegisterFeatureVolumeEntry(), true);
}
} // namespace Vorn::Cam
