// The feature types identification can make of the work part, the site's identification list
// that narrows the offer, and whether hole features need replaying before identification.

#include "engine/DBC.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HolePackage.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_entities.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Error.h"
#include "sys/Text.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Builds the list of feature type names offered for identification and tells whether hole records
// must be replayed first. The names come from visible solid bodies, from tagged edges and faces,
// and from geometry outside the solids; they are then sorted, stripped of duplicates and cut down
// to the site's list when that list holds entries. The display-name choice is stored in the
// recogniser before the bodies are read, because the per-body code takes it from there. The replay
// check is separate and walks the work part's records without changing them.
constexpr const char kIdentificationFile[]     = "feature_identification.def";
// The comparison includes this number: an advanced hole in a part of release 46 asks for a replay,
// one of release 47 does not.
constexpr int        kLastReleaseWithoutReplay = 46;

// Empty names are dropped here, so callers can pass on a type that could not be determined without
// testing it.
void appendOnce(std::vector<UString>& types, const UString& type)
{
  if (!type.empty() && std::none_of(types.begin(), types.end(),
                                    [&type](const UString& t) { return t.str() == type.str(); }))
    types.push_back(type);
}

// Yields null for a record whose parameters are of another kind, which callers use as the test for
// a hole package.
const ModlFeature::HolePackageParms* packageParmsOf(tag_t frec)
{
  return dynamic_cast<const ModlFeature::HolePackageParms*>(FREC_ask_parms_of_frec(frec));
}

bool hasTrailingSpace(const std::string& line)
{
  return !line.empty() &&
         (line.back() == ' ' || line.back() == '\t' || line.back() == '\v' || line.back() == '\f');
}
} // namespace

// Keeps the order in which the part lists its bodies and gives each body once. A body whose type
// query fails is passed over like a non-solid one.
std::vector<tag_t> FeatureRecognizer::GetSolidBodiesFromPart(tag_t part) const
{
  std::vector<tag_t> bodies;
  if (part == NULL_TAG)
    return bodies;
  for (const tag_t body : Kernel::AskPartBodies(part))
  {
    int type = 0;
    if (QB_BODY_ask_type(body, &type) != 0 || type != QB_BODY_type_solid)
      continue;
    if (IsVisible(body) && std::find(bodies.begin(), bodies.end(), body) == bodies.end())
      bodies.push_back(body);
  }
  return bodies;
}

// With no usable site list, types is overwritten; with one, matches are appended to what it
// already holds. limitedByFile is only ever set to true here, so the caller has to pass it in as
// false.
void FeatureRecognizer::GetIdentificationFeatureTypes(bool                  useDisplayNames,
                                                      std::vector<UString>& types,
                                                      bool&                 limitedByFile)
{
  // Must come before the bodies are read: GetZqModelFeatureTypes names its records by this member,
  // not by a parameter.
  m_useDisplayNames = useDisplayNames;
  std::vector<UString> all;
  for (const tag_t body : GetSolidBodiesFromPart(CONTEXT_ask_work_part()))
    if (EnsureIsFullyLoaded(body, false))
      GetModelFeatureTypes(body, all);
  GetNonSolidsFeatureTypes(CONTEXT_ask_work_part(), all);
  std::sort(all.begin(), all.end(), UString::CollatingComparator());
  // std::unique removes only neighbouring duplicates, so it relies on the sort just above.
  all.erase(std::unique(all.begin(), all.end(),
                        [](const UString& a, const UString& b) { return a.str() == b.str(); }),
            all.end());
  std::vector<UString> fileList;
  GetTypesFromIdentificationFile(fileList);
  // A missing file, a missing list and a list without entries all end here and mean no
  // restriction, not an empty offer.
  if (fileList.empty())
  {
    types = all;
    return;
  }
  limitedByFile = true;
  // The offer is the intersection, in the sorted order of the part's types. With A, B, C in the
  // part and C, D in the file, only C is offered; D is not added, since the part has none.
  for (const UString& type : all)
    if (std::any_of(fileList.begin(), fileList.end(),
                    [&type](const UString& t) { return t.str() == type.str(); }))
      types.push_back(type);
}

void FeatureRecognizer::GetModelFeatureTypes(tag_t body, std::vector<UString>& types)
{
  if (IsFerrowinBody(body))
    GetFwModelFeatureTypes(body, types);
  else
    GetZqModelFeatureTypes(body, types);
  // Tagged edges and faces: records made only to read their types.
  std::vector<tag_t> made;
  IdentifyTaggedEdges(body, made);
  IdentifyTaggedFaces(body, made);
  for (const tag_t t : made)
    if (auto* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(t)))
    {
      // The type has to be read before the record is dropped, as the record exists for this
      // reading alone.
      appendOnce(types, record->GetType());
      DropTaggedRecord(record);
    }
}

// Works in two stages: records that stand for features are gathered by tag, then turned into
// names. The set keeps a record reached along several paths, such as a group reached through each
// of its members, from being named repeatedly.
void FeatureRecognizer::GetZqModelFeatureTypes(tag_t body, std::vector<UString>& types)
{
  std::set<tag_t>                 collected;
  std::optional<Error::Exception> error;
  try
  {
    // The modelling records hang on the prototype body, so an occurrence is traced back to it
    // first. Without a prototype no history is read, but the thread records below are still asked
    // for.
    const tag_t prototype = NCFEAT_ask_prototype_of_entity(body);
    const tag_t bref      = prototype == NULL_TAG ? NULL_TAG : BREF_ask_bref_of_eidbody(prototype);
    if (bref != NULL_TAG)
      for (const tag_t r : BREF_ask_frecs_of_bref(bref))
      {
        FEATURE_RECORD* record = FREC_ask_frec(r);
        if (!IsModelFeature(record))
          continue;
        if (FSET_frec_is_a_member(r))
        {
          // An instance in a valid user-defined group contributes that group, in addition to
          // whatever its master contributes below.
          if (DM_is_a_instance_frec(r) &&
              IsValidUdf(FREC_ask_frec(FSET_frec_ask_group_of_member(r))))
            collected.insert(FSET_frec_ask_group_of_member(r));
          const tag_t master = DM_is_a_instance_frec(r) ? DM_ask_initial_master(r) : r;
          if (FSET_frec_is_a_member(master))
          {
            // GetTopGroupUDF gives back the record it was handed when no valid group encloses it,
            // so a member of an ordinary group is collected as itself.
            if (FEATURE_RECORD* top = GetTopGroupUDF(FREC_ask_frec(master)))
              collected.insert(top->Tag());
          }
          else if (!ISET_is_an_instance_frec(master))
          {
            // Reached only by instances, since a record that is its own master is a member and
            // took the branch above.
            collected.insert(r);
            collected.insert(master);
          }
          continue;
        }
        // Tested ahead of the thread case so that a record of an advanced hole is collected
        // without the face check.
        if (IsMemberOfAdvancedHoleFeature(record))
          collected.insert(r);
        else if (THD_is_symb_thd_frec(r))
        {
          tag_t face = NULL_TAG;
          FEAT_ask_cyl_face_of_thread(r, &face);
          const tag_t faceRecord = MODL_ask_feature_of_rm_entity(face);
          // A symbolic thread counts for this body only if the feature owning its cylindrical face
          // currently belongs to the same body record.
          if (faceRecord != NULL_TAG && BREF_ask_curr_top_bref_of_frec(faceRecord) == bref)
            collected.insert(r);
        }
        else
          collected.insert(r);
      }
    std::vector<FEATURE_RECORD*> threads;
    GetThreadFeatureRecords(body, threads);
    for (FEATURE_RECORD* thread : threads)
      collected.insert(thread->Tag());
    for (const tag_t r : collected)
      appendOnce(types, GetFeatureType(FREC_ask_frec(r), m_useDisplayNames));
  }
  catch (...)
  {
    // The failure is kept and rethrown after the handler, so the caller still sees it, with this
    // place stamped on it.
    error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error->Stamp(__FILE__, __LINE__);
  }
  collected.clear();
  if (error)
    error->Rethrow();
}

// Reads one type per line between braces that follow the keyword line. Keyword, then "{", then
// "SLOT", then "}" gives the single entry SLOT. Without the keyword or the opening brace nothing
// is added.
void FeatureRecognizer::GetTypesFromIdentificationFile(std::vector<UString>& types) const
{
  const std::string        path = GetFeatureDataDirectory() + kIdentificationFile;
  std::vector<std::string> lines;
  if (!TEXT_read_lines(path, lines))
    return;
  // A comment mark anywhere makes the whole line a comment, whatever else it holds.
  auto isComment = [](const std::string& line) { return line.find('#') != std::string::npos; };
  std::size_t i  = 0;
  for (; i < lines.size(); ++i)
    if (!isComment(lines[i]) && lines[i].find("FEATURE_IDENTIFICATION_LIST") != std::string::npos)
      break;
  if (i == lines.size())
    return;
  // The search starts on the line after the keyword, so a brace on the keyword line itself does
  // not open the list.
  for (++i; i < lines.size(); ++i)
    if (!isComment(lines[i]) && lines[i].find('{') != std::string::npos)
      break;
  for (++i; i < lines.size(); ++i)
  {
    std::string line = lines[i];
    if (isComment(line))
      continue;
    // The list ends at the first closing brace, and other text on that line is ignored. Without
    // one, it runs to the end of the file.
    if (line.find('}') != std::string::npos)
      break;
    // Only trailing blanks are cut; leading ones stay part of the name and count in the exact
    // comparison with the part's types.
    while (hasTrailingSpace(line))
      line.pop_back();
    if (!line.empty())
      types.emplace_back(line);
  }
}

// Answers true at the first record that needs it. Pattern records are judged by their number of
// built instances, other records by the part's release.
bool FeatureRecognizer::GetFeaturesNeedReplay() const
{
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return false;
  for (const tag_t r : FREC_ask_frecs_of_part(part))
  {
    if (ISET_is_an_iset_frec(r))
    {
      if (!ISET_is_a_transform_iset_frec(r))
        continue;
      tag_t master = ISET_ask_master_of_iset(r);
      // The master of a pattern can itself be an instance of another pattern; the hole package
      // parameters are looked up on the original.
      if (ISET_is_an_instance_frec(master))
        master = ISET_ask_iset_initial_master(master);
      DBC_ASSERT(master != NULL_TAG, "master != NULL");
      const ModlFeature::HolePackageParms* package = packageParmsOf(master);
      if (!package || !package->GetParts().screwClearance)
        continue;
      const auto* set   = dynamic_cast<const ISET_parms*>(FREC_ask_parms_of_frec(r));
      std::size_t built = 0;
      for (const tag_t instance : ISET_ask_instance_frecs_of_iset(r))
        if (!SUP_is_feature_suppressed(instance))
          ++built;
      std::size_t holes = 0;
      for (const tag_t hole : ModlFeature::HolePackageUtils::HolePackageAskMemberRecords(master))
        if (ModlFeature::HolePackageUtils::HOLE_is_a_hole_frec(hole) &&
            !SUP_is_feature_suppressed(hole))
          ++holes;
      // The count includes the original, which is not among the instances. With a count of 4 and 2
      // unsuppressed holes, 3 * 2 = 6 instances are expected, so 5 built ones call for a replay.
      // Missing pattern parameters give 0 copies and never do.
      const std::size_t copies = set && set->Count() > 1 ? std::size_t(set->Count() - 1) : 0;
      if (built < copies * holes)
        return true;
      continue;
    }
    if (IsAdvancedHoleFeature(FREC_ask_frec(r)) &&
        PART_ask_release_number_p(PART_ask_part_of_object(r)) <= kLastReleaseWithoutReplay)
      return true;
  }
  return false;
}
} // namespace Vorn::Cam
