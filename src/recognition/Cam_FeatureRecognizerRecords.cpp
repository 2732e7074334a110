// Classification of the modelling history's records: the type an identified feature takes from
// its record, advanced holes and their hole packages, user-defined feature groups and the threads
// on a record's faces.

#include "engine/DBC.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/HolePackage.h"
#include "modl/InstanceSet.h"
#include "modl/MetaParms.h"
#include "modl/ReferenceParms.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "modl/SymbolicThread.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/SleepState.h"
#include "part/UserAttribute.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Options.h"

#include <algorithm>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Classifies modelling records and derives the feature type name of each. The naming method draws
// on the rest: a hole package is named from its form, another record from its custom, displayed or
// proper name, and threads on its faces can add a prefix. Group queries climb from a member to its
// user-defined feature, going through the master when the record is a copy. Most methods work on
// tags and return records, so a null record is first turned into a null tag. Walks along owners,
// groups and masters are capped at 1000 steps so that a circular chain cannot hang them.
tag_t tagOf(const FEATURE_RECORD* record)
{
  return record ? record->Tag() : NULL_TAG;
}

const ModlFeature::HolePackageParms* packageParms(tag_t frec)
{
  return dynamic_cast<const ModlFeature::HolePackageParms*>(FREC_ask_parms_of_frec(frec));
}

// The feature-type name of a record: the displayed legacy name with display names, the proper one
// without.
UString recordName(tag_t frec, bool useDisplayNames)
{
  return useDisplayNames ? FREC_ask_displayed_legacy_name(frec) : FREC_ask_proper_name(frec);
}

// The first two are matched only at the start of the name, the last anywhere in it.
// RELIEF_THREADED_HOLE therefore counts as threaded and does not get a second prefix.
bool typeIsThreadedAlready(const std::string& type)
{
  return type.compare(0, 7, "QJ_HOLE") == 0 || type.compare(0, 8, "VTL_HOLE") == 0 ||
         type.find("THREADED_") != std::string::npos;
}
} // namespace

// Cuts the type out of a feature name and returns it in upper case. Three layouts are told apart
// by the slash and the bracket; "Simple_Hole(3)" gives SIMPLE_HOLE and "PATTERN[2]/SLOT(5)" gives
// SLOT. An empty result means that no type could be read.
UString FeatureRecognizer::TypeFromFeatureName(const UString& name)
{
  const std::string& text  = name.str();
  constexpr auto     npos  = std::string::npos;
  const std::size_t  slash = text.rfind('/');
  std::size_t        start = 0;
  std::size_t        end   = npos;
  if (text.find('/') == npos)
  {
    // Without a slash the last "#" and the last "(" delimit the type, so earlier ones may belong
    // to a prefix: "A#Slot(2)" gives SLOT.
    const std::size_t hash = text.rfind('#');
    start                  = hash == npos ? 0 : hash + 1;
    end                    = text.rfind('(');
  }
  else if (text.find('[') == npos)
  {
    // With a slash but no instance bracket the first "#" and the first "(" count instead. If there
    // is no "#", the text before the slash stays in the result.
    const std::size_t hash = text.find('#');
    start                  = hash == npos ? 0 : hash + 1;
    end                    = text.find('(');
  }
  else
  {
    // An instance name: "<pattern>[<n>]/<member>(<stamp>)".
    DBC_ASSERT(slash > text.find('['), "slashPos > posInstance");
    end = text.rfind('(');
    if (slash + 1 < text.size() && text[slash + 1] == '#')
      start = slash + 2;
    else
    {
      start = slash + 1;
      // The last parenthesis lies in the pattern part, so the member carries no stamp:
      // "P(1)[2]/SLOT" gives an empty result.
      if (end != npos && end < slash)
        return UString();
    }
  }
  // An opening quotation mark is not part of the type.
  if (start < text.size() && text[start] == '\'')
    ++start;
  if (start >= text.size())
    return UString();
  // Without a usable parenthesis the type runs to the end of the text. This also keeps the length
  // in substr from wrapping around.
  if (end == npos || end < start)
    end = text.size();
  return UString(text.substr(start, end - start)).to_upper();
}

// Climbs the chain of owners, starting with the record itself, until it meets one with hole
// package parameters. A pattern instance starts from its original. Null means that the record
// belongs to no hole package.
FEATURE_RECORD* FeatureRecognizer::AskHolePackageMaster(FEATURE_RECORD* record)
{
  if (!record)
    return nullptr;
  tag_t t = record->Tag();
  if (ISET_is_an_instance_frec(t))
    t = ISET_ask_initial_master_of_ins(t);
  for (int guard = 0; t != NULL_TAG && guard < 1000; ++guard)
  {
    if (packageParms(t))
      return FREC_ask_frec(t);
    t = FREC_ask_owner(t);
  }
  return nullptr;
}

// True only for form kind 2, the kind that GetAhfType names THREADED_HOLE outright. A package of
// kind 4 with a threaded part does not count here. The master is looked up for pattern instances
// and slave members only.
bool FeatureRecognizer::IsThreadedHolePackage(FEATURE_RECORD* record)
{
  if (!record)
    return false;
  const tag_t t      = record->Tag();
  tag_t       master = NULL_TAG;
  if (ISET_is_an_instance_frec(t))
    master = tagOf(AskHolePackageMaster(record));
  else if (ModlFeature::HolePackageUtils::HolePackageIsASlaveMember(t))
    master = ModlFeature::HolePackageUtils::AskPackageOfFeature(t);
  const ModlFeature::HolePackageParms* parms = packageParms(master);
  return parms && parms->GetFormKind() == 2;
}

// Expects a record that belongs to a hole package. Otherwise, and for kinds or forms without a
// name of their own, the result is the record's type text.
UString FeatureRecognizer::GetAhfType(FEATURE_RECORD* record) const
{
  const UString   fallback = FREC_ask_type_text(tagOf(record));
  FEATURE_RECORD* master   = AskHolePackageMaster(record);
  const auto*     parms    = packageParms(tagOf(master));
  DBC_ASSERT(parms != nullptr, "IsHolePackage(master)");
  if (!parms)
    return fallback;
  // Both tables are indexed by the hole form, so their order must not change. Form 1 is
  // COUNTER_BORE_HOLE for kind 0 and SCREW_CLR_COUNTER_BORE_HOLE for kind 1.
  static const char* const kGeneral[] = {"SIMPLE_HOLE", "COUNTER_BORE_HOLE", "COUNTER_SUNK_HOLE",
                                         "TAPERED_HOLE"};
  static const char* const kScrewClearance[] = {
      "SCREW_CLR_SIMPLE_HOLE", "SCREW_CLR_COUNTER_BORE_HOLE", "SCREW_CLR_COUNTER_SUNK_HOLE"};
  const int   form           = parms->GetHoleForm();
  const char* type           = nullptr;
  bool        unlisted       = false;
  auto        screwClearance = [&]
  {
    // There is no screw clearance name for form 3, the tapered one; it ends as unlisted and takes
    // the fallback.
    if (form >= 0 && form < 3)
      type = kScrewClearance[form];
    else
      unlisted = true;
  };
  switch (parms->GetFormKind())
  {
  case 0:
    if (form >= 0 && form < 4)
      type = kGeneral[form];
    else
      unlisted = true;
    break;
  case 1:
    screwClearance();
    break;
  case 2:
    type = "THREADED_HOLE";
    break;
  case 4:
  {
    // For this kind the parts decide, not the kind itself. Screw clearance is asked first and wins
    // over a thread.
    const ModlFeature::HolePackageParts parts = parms->GetParts();
    if (parts.screwClearance)
      screwClearance();
    else if (parts.threaded)
      type = parts.nested && parts.nestedFlag ? "THREADED_HOLE" : "RELIEF_THREADED_HOLE";
    else
      unlisted = true;
    break;
  }
  case 5:
    type = "DRILL_SIZE_SIMPLE_HOLE";
    break;
  default:
    break;
  }
  // Fires for a form or part without a name, but not for an unknown kind, which takes the fallback
  // without an assertion.
  DBC_ASSERT(!unlisted, "false");
  const UString result = type ? UString(type) : fallback;
  DBC_ASSERT(!result.empty(), "!strAHFType.empty()");
  return result;
}

// Uses the displayed name only where it differs from the proper one beyond letter case, that is,
// where the feature was given a name of its own. Otherwise the type computed from the hole form is
// used.
UString FeatureRecognizer::GetAhfName(FEATURE_RECORD* record) const
{
  const tag_t master = DM_ask_initial_master(tagOf(record));
  if (master == NULL_TAG)
    return GetAhfType(record);
  const UString displayed = FREC_ask_displayed_legacy_name(master);
  if (displayed.equal_i(FREC_ask_proper_name(master)))
    return GetAhfType(record);
  return TypeFromFeatureName(displayed);
}

// A group counts as user-defined if its original is one, or if it carries legacy attributes.
// Groups without parameters and mirror patterns are ruled out first, so attributes on a mirror
// pattern do not make it valid.
bool FeatureRecognizer::IsValidUdf(FEATURE_RECORD* group) const
{
  const tag_t g = tagOf(group);
  if (g == NULL_TAG || !FSET_frec_is_a_group(g) || FREC_ask_parms_of_frec(g) == nullptr)
    return false;
  if (dynamic_cast<const DM_mirror_pattern*>(FREC_ask_parms_of_frec(g)))
    return false;
  if (UDFS_is_a_udfs(DM_ask_initial_master(g)))
    return true;
  // Legacy attribute kinds: integer, real, text.
  for (const int kind : {0, 1, 4})
    if (ES_find_attribute_count(g, kind) > 0)
      return true;
  return false;
}

// Defined by exclusion: a record counts unless it is suppressed or of a kind listed below, such as
// patterns, mirrors, sketches, groups, hole packages and datum planes. A new kind of record
// therefore counts until it is added here.
bool FeatureRecognizer::IsModelFeature(FEATURE_RECORD* record) const
{
  const tag_t t = tagOf(record);
  if (t == NULL_TAG || SUP_is_feature_suppressed(t))
    return false;
  const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(t);
  auto                 isA   = [parms](int classId) { return parms && parms->IsKindOf(classId); };
  return !(ISET_is_an_iset_frec(t) || dynamic_cast<const DM_mirror_pattern*>(parms) ||
           MIRROR_is_mirror_frec(t) || dynamic_cast<const SKETCH_PARMS*>(parms) ||
           FSET_frec_is_a_group(t) || packageParms(t) || isA(OFFSET_PARMS::ThisClassId) ||
           isA(TAPER_PARMS::ThisClassId) || isA(SEW_PARMS::ThisClassId) ||
           isA(GEXP_parms::ThisClassId) || isA(FEATURE_CURVE_PARMS::ThisClassId) ||
           isA(ModlDirectDB::BaseParms::ThisClassId) || DATUM_PLANE_is_datum_frec(t));
}

bool FeatureRecognizer::IsHelixRecord(FEATURE_RECORD* record)
{
  const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(tagOf(record));
  return parms && parms->IsKindOf(HELIX_feature_parms::ThisClassId);
}

// Returns the user-defined feature that the record belongs to, or null. isFirstMember tells
// whether the record stands first in its group, so that a caller can pick one member to represent
// it. For a copy, its master is compared instead.
FEATURE_RECORD* FeatureRecognizer::GetUdfOfFeature(FEATURE_RECORD* record,
                                                   bool&           isFirstMember) const
{
  isFirstMember = false;
  const tag_t r = tagOf(record);
  if (r == NULL_TAG)
    return nullptr;
  // A record outside groups can only be the user-defined feature itself; isFirstMember stays false
  // in that case.
  if (!FSET_frec_is_a_member(r))
    return IsValidUdf(record) ? record : nullptr;
  auto  valid = [this](tag_t g) { return IsValidUdf(FREC_ask_frec(g)); };
  tag_t group = FSET_frec_ask_group_of_member(r);
  tag_t self  = r;
  // A copy usually sits in the group of its pattern, which is not a valid one, so the group of its
  // master is tried.
  if (!valid(group) && DM_is_a_instance_frec(r))
  {
    if (dynamic_cast<const DM_mirror_pattern*>(FREC_ask_parms_of_frec(group)))
    {
      // For a mirrored copy the immediate master is tried first, since it may already lie in a
      // valid group; only then does the search go back to the original.
      DM_ask_master_of_instance(r, &self);
      group = FSET_frec_ask_group_of_member(self);
      if (!valid(group))
        self = DM_ask_initial_master(self);
    }
    else
      self = DM_ask_initial_master(r);
    if (self != NULL_TAG && FSET_frec_is_a_member(self))
      group = FSET_frec_ask_group_of_member(self);
  }
  if (!valid(group))
    return nullptr;
  // The member that stands first for the group: its first modelling feature in history order.
  std::vector<tag_t> members = FSET_ask_group_members(group);
  // The order in which the group lists its members need not be that of the history.
  std::sort(members.begin(), members.end(),
            [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  tag_t first = members.empty() ? NULL_TAG : members.front();
  // Passes over leading members that are no features, stopping at a nested user-defined one too.
  // With a sketch, a datum plane and a pocket the pocket is chosen; if nothing qualifies, the last
  // member is.
  for (std::size_t i = 0;
       i + 1 < members.size() && !IsModelFeature(FREC_ask_frec(first)) && !UDFS_is_a_udfs(first);
       ++i)
    first = members[i + 1];
  // A nested user-defined feature is represented by its own first member, as listed, down to a
  // record that is not one itself.
  for (int guard = 0; guard < 1000 && UDFS_is_a_udfs(first); ++guard)
  {
    const std::vector<tag_t> inner = FSET_ask_group_members(first);
    if (inner.empty())
      break;
    first = inner.front();
  }
  // Goes up a single level. The first member was determined in the inner group and is not looked
  // up again.
  if (FSET_frec_is_a_member(group))
    if (const tag_t outer = FSET_frec_ask_group_of_member(group); valid(outer))
      group = outer;
  isFirstMember = first == self;
  return FREC_ask_frec(group);
}

// Climbs as long as the enclosing group is a valid user-defined one and returns the last record
// reached. That is the given record itself when its group is not valid, so the result alone does
// not prove that a group was found.
FEATURE_RECORD* FeatureRecognizer::GetTopGroupUDF(FEATURE_RECORD* record) const
{
  tag_t current = tagOf(record);
  for (int guard = 0; guard < 1000 && current != NULL_TAG && FSET_frec_is_a_member(current);
       ++guard)
  {
    const tag_t group = FSET_frec_ask_group_of_member(current);
    if (group == current || !IsValidUdf(FREC_ask_frec(group)))
      break;
    current = group;
  }
  return FREC_ask_frec(current);
}

// Only the first tool body is returned, even if the operation has several. Null means that the
// record is no boolean operation or has no tools.
tag_t FeatureRecognizer::GetUnitedBody(FEATURE_RECORD* record) const
{
  // Meta records of this history keep no list of bodies: they unite none.
  const auto* boolean =
      dynamic_cast<const ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(tagOf(record)));
  if (!boolean)
    return NULL_TAG;
  const std::vector<tag_t> tools = boolean->GetIndividualToolsEID();
  return tools.empty() ? NULL_TAG : tools.front();
}

// Judged by history order: a mirror can only have copied features that come before it. A mirror
// record within a group other than a mirror pattern gives false.
bool FeatureRecognizer::IsMirroredInBody(FEATURE_RECORD* feature, FEATURE_RECORD* mirror) const
{
  const tag_t f = tagOf(feature), m = tagOf(mirror);
  if (f == NULL_TAG || m == NULL_TAG || FREC_sort_frecs(f, m) >= 0)
    return false;
  if (!FSET_frec_is_a_member(m))
    return true;
  if (!dynamic_cast<const DM_mirror_pattern*>(
          FREC_ask_parms_of_frec(FSET_frec_ask_group_of_member(m))))
    return false;
  // Within a mirror pattern the record may be a copy of a copy. It is followed back to its
  // original, and the feature must come before that one as well.
  tag_t first = m;
  for (int guard = 0; guard < 1000 && DM_is_a_instance_frec(first); ++guard)
    DM_ask_master_of_instance(first, &first);
  return FREC_sort_frecs(f, first) < 0;
}

// With remove set, the mark is taken off while being asked for, so a second call for the same
// entity answers false.
bool FeatureRecognizer::IsTaggedByFile(tag_t entity, bool remove)
{
  DBC_REQUIRE(entity != NULL_TAG, "tagEntity != NULL_TAG");
  static const UString kTitle("CAM_FEATURE_TAGGED_BY_FILE");
  if (entity == NULL_TAG || !Attr::HasUserAttribute(entity, kTitle, Attr::kTypeString))
    return false;
  if (remove)
    Attr::RemoveUserAttribute(entity, kTitle, Attr::kTypeString);
  return true;
}

UString FeatureRecognizer::GetWedmStartHoleTypeName() const
{
  static constexpr const char kOption[] = "DR_HOLEREPORT_WIREEDM";
  try
  {
    return PMAN_get_string(kOption).to_upper();
  }
  catch (const Error::Exception& e)
  {
    // Only a missing option is replaced by the default name; other failures are passed on.
    if (e.code() != PMAN_err_option_not_found)
      throw;
    ERROR_note("OPTIONS: option %s is not found in database", kOption);
  }
  return UString("VTL_WIRE");
}

// An empty search list means no restriction. Only the requested name is converted to upper case,
// and the record's own type is compared as GetFeatureType returns it.
bool FeatureRecognizer::IsFeatureTypeRequested(tag_t record) const
{
  if (m_searchTypes.empty())
    return true;
  const UString type = GetFeatureType(FREC_ask_frec(record), m_useDisplayNames);
  return std::any_of(m_searchTypes.begin(), m_searchTypes.end(),
                     [&type](const UString& requested) { return requested.to_upper() == type; });
}

std::set<OM::Object*> FeatureRecognizer::GetThreads(const std::vector<tag_t>& faces)
{
  return ThreadsOnFaces(faces);
}

// Suppressed threads are left out, and a thread lying on several of the faces is counted once.
std::set<OM::Object*> FeatureRecognizer::ThreadsOnFaces(const std::vector<tag_t>& faces)
{
  std::set<OM::Object*> threads;
  for (const tag_t face : faces)
    for (const tag_t thread : THD_ask_threads_on_face(face))
      if (SUP_ask_suppress_frec(thread) == 0)
        if (OM::Object* object = FREC_ask_frec(thread))
          threads.insert(object);
  return threads;
}

std::set<OM::Object*> FeatureRecognizer::GetThreads(FEATURE_RECORD* record) const
{
  DBC_ASSERT(record != nullptr, "feature_rec != NULL");
  if (!record)
    return {};
  std::vector<tag_t> faces;
  FEAT_ask_kt_faces_of_frec(NULL_TAG, record->Tag(), faces);
  std::vector<tag_t> awake;
  // Faces that are asleep are left out, so only threads on faces present in the current state of
  // the model are found.
  for (const tag_t face : faces)
    if (face != NULL_TAG && RM_ask_sleep_state(face) == 0)
      awake.push_back(face);
  return ThreadsOnFaces(awake);
}

// The first source that gives a name wins: the custom name of the owning instance, the hole
// package, the record's custom name, its feature name, its type text. The thread prefix and the
// pocket renaming follow. An empty result means there is no type to offer.
UString FeatureRecognizer::GetFeatureType(FEATURE_RECORD* record, bool useDisplayNames) const
{
  if (!record)
    return UString();
  const tag_t t = record->Tag();
  if (useDisplayNames)
    if (const tag_t instance = ModlFeature::GetOwningInstance(t); instance != NULL_TAG)
      if (UString named = FREC_ask_custom_name(instance).to_upper(); !named.empty())
        return named;
  UString type;
  bool    threadTestAllowed = true;
  if (AskHolePackageMaster(record))
  {
    type              = useDisplayNames ? GetAhfName(record) : GetAhfType(record);
    // A package that is already named as threaded needs no search for threads on its faces.
    threadTestAllowed = !IsThreadedHolePackage(record);
  }
  else
  {
    if (useDisplayNames)
      type = FREC_ask_custom_name(t).to_upper();
    if (type.empty())
    {
      // A plain group is no feature. A custom name has been accepted before this test, so a named
      // group still gets its type.
      if (FSET_frec_is_a_group(t) && !IsValidUdf(record))
        return UString();
      // A pattern instance takes its type from the original.
      const tag_t source = ISET_is_an_instance_frec(t) ? ISET_ask_initial_master_of_ins(t) : t;
      type               = TypeFromFeatureName(recordName(source, useDisplayNames));
      if (type.empty())
        type = FREC_ask_type_text(t);
      // Sweeps along a helix (threads modelled as swept profiles) tell it in their type, while
      // that is being tried out.
      if (RDEBUG__enabled && RDEBUG_ask_flag("Cam_FeatureIndentificationSweep", 0) == 1 &&
          dynamic_cast<const SWEEP_based_parms*>(FREC_ask_parms_of_frec(t)))
        for (const tag_t parent : SWEEP_ask_parent_features(t))
          if (FEATURE_RECORD* parentRecord = FREC_ask_frec(parent); IsHelixRecord(parentRecord))
            type = type + UString("_") + TypeFromFeatureName(recordName(parent, useDisplayNames));
    }
  }
  if (threadTestAllowed)
  {
    // A user-defined feature that contains a symbolic thread as a member keeps its own name:
    // neither the group nor its members get the prefix.
    const tag_t group = FSET_frec_is_a_member(t) ? FSET_frec_ask_group_of_member(t) : t;
    if (FSET_frec_is_a_group(group) && IsValidUdf(FREC_ask_frec(group)))
      for (const tag_t member : FSET_ask_group_members(group))
        if (THD_is_symb_thd_frec(member))
          threadTestAllowed = false;
  }
  const bool threaded = threadTestAllowed && !GetThreads(record).empty();
  if (threaded)
  {
    // SIMPLE_HOLE with a thread on one of its faces becomes THREADED_SIMPLE_HOLE. The pocket
    // renaming below is for records without such threads only.
    if (!typeIsThreadedAlready(type.str()))
      type = UString("THREADED_") + type;
  }
  else if (type.equal_i(UString("RECTANGULAR_POCKET")))
    type = UString("POCKET");
  return type;
}
} // namespace Vorn::Cam
