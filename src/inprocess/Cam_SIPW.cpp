// The matching-scheme framework (versions, factory, the record's version attributes) and the face
// labels' two stores: host user attributes of faces and kernel face attributes.
#include "inprocess/Cam_SIPW.h"

#include "engine/DBC.h"
#include "inprocess/GeomAttr.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/UserAttribute.h"
#include "part/Zor.h"
#include "sys/Assert.h"
#include "sys/Error.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace Vorn::Cam::SIPW
{
namespace
{
// Type codes for the attribute calls that ask for or remove an attribute of one particular type.
constexpr int kIntegerType = 3;
constexpr int kStringType  = 5;

// Index given to labelled faces without a product tag, and the range of the random indices that
// faces with one share by label.
constexpr int kLabelledColourIndex = 20;
constexpr int kColourIndexCount    = 427;

bool isFace(tag_t entity)
{
  int type = 0, subtype = 0;
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) && subtype == VK_solid_face_subtype;
}

bool isBody(tag_t entity)
{
  int type = 0, subtype = 0;
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) && subtype == VK_solid_body_subtype;
}

// The faces an entity stands for: itself, a body's faces in the host's order, or none.
std::vector<tag_t> facesOf(tag_t zqEntity)
{
  std::vector<tag_t> faces;
  if (isFace(zqEntity))
    faces.push_back(zqEntity);
  else if (isBody(zqEntity))
    VK_body_ask_faces_sm(zqEntity, faces);
  return faces;
}

std::vector<tag_t> kernelFacesOf(tag_t body)
{
  std::vector<tag_t> faces;
  int                n     = 0;
  QB_FACE_t*         array = nullptr;
  // The tags are copied out before the kernel's array is freed. A refusal gives an empty list, so
  // RemoveKernelFaceLabels then has nothing to do.
  if (QB_BODY_ask_faces(body, &n, &array) == 0)
    faces.assign(array, array + n);
  QB_MEMORY_free(array);
  return faces;
}

VERSION readVersion(FEATURE_RECORD* pFeature, const char* name)
{
  // A record without bodies has no labelled faces to stay compatible with, so it gets the newest
  // scheme. A null record also ends here, since it yields no bodies, before its tag is asked for
  // below.
  if (GetBodiesOfFeature(pFeature).empty())
    return VERSION::V2;
  int value = 0;
  // Bodies without a version attribute mean a record labelled before versions were stored, which
  // is V0.
  if (!Attr::GetUserAttribute(pFeature->Tag(), UString(name), &value))
    return VERSION::V0;
  // A damaged record may hold any number: below 0 reads as the oldest scheme, as a legacy record.
  if (value < 0)
    return VERSION::V0;
  if (value < static_cast<int>(VERSION::EoE))
    return static_cast<VERSION>(value);
  // The condition is false whenever this line is reached, so it reports a number at or beyond the
  // end marker. If execution goes on, the newest known scheme is used.
  ERROR_ALWAYS(value < static_cast<int>(Cam::SIPW::IMatchingScheme::VERSION::EoE));
  return VERSION::V2;
}

void writeVersion(FEATURE_RECORD* pFeature, const char* name, VERSION version)
{
  // The enumerator's number is stored in the part and also ends the attribute names, so existing
  // versions must keep their numbers or stored labels would be read under the wrong scheme.
  Attr::SetUserAttribute(pFeature->Tag(), UString(name), static_cast<int>(version));
}

std::mt19937& colourDraws()
{
  // One generator with a fixed seed for the whole process: the sequence repeats from run to run,
  // but the colour a name gets depends on how many draws came before it.
  static std::mt19937 draws(5489u);
  return draws;
}

// A random colour index 0 .. 426 from the shared draws. The index is the draw reduced by the
// count, not a standard distribution, so every build of the library gives the same colours.
int nextColourIndex()
{
  // With this seed the standard generator first yields 3499211612, which reduced by 427 gives
  // index 414.
  return static_cast<int>(colourDraws()() % kColourIndexCount);
}
} // namespace

void MatchingScheme::SortFacesForLabeling(FEATURE_RECORD*, std::vector<tag_t>&)
{
  // The base version leaves the faces in the order given. With checking on and outside an autotest
  // the invariant's condition is false by now, so it reports that the order is the kernel's; a
  // scheme that needs a stable order has to override this.
  if (MACH__checking_level >= 1 && !ZOR_is_running_autotest())
    DBC_INVARIANT(ZOR_is_running_autotest(),
                  "Default face sorting for labeling is not implemented; you're relying on the "
                  "order returned by Brevik (which offers no guarantees).");
}

IMatchingScheme* CreateMatchingScheme(VERSION version)
{
  DBC_REQUIRE(version != Cam::SIPW::IMatchingScheme::VERSION::EoE);
  // Stays null for the end marker or an unknown number, which the check after the switch reports.
  // The caller owns the scheme; the callers here put it into a unique_ptr.
  IMatchingScheme* pScheme = nullptr;
  switch (version)
  {
  case VERSION::V0:
    pScheme = new MatchingSchemeV0(VERSION::V0, 0.001);
    break;
  case VERSION::V1:
    pScheme = new MatchingSchemeV1(VERSION::V1);
    break;
  case VERSION::V2:
    pScheme = new MatchingSchemeV2(VERSION::V2);
    break;
  case VERSION::EoE:
    break;
  }
  DBC_ENSURE(pScheme != nullptr);
  return pScheme;
}

IMatchingScheme::Input* CreateMatchingInput(const std::vector<tag_t>& bodies, const OPR* pOperation)
{
  // The caller owns the input. It can be used again, as ApplyMatchingSchemes passes the same one
  // to each scheme.
  return new MatchingInputV0toVx(bodies, pOperation);
}

void ApplyMatchingScheme(const IMatchingScheme::Input* pInput, VERSION version)
{
  DBC_REQUIRE(pInput != nullptr);
  DBC_REQUIRE(version != Cam::SIPW::IMatchingScheme::VERSION::EoE);
  // Repeats the precondition as a plain test, for the case that the check above reports and lets
  // execution go on.
  if (!pInput)
    return;
  std::unique_ptr<IMatchingScheme> scheme(CreateMatchingScheme(version));
  if (scheme)
    scheme->LabelFaces(pInput);
}

void ApplyMatchingSchemes(const IMatchingScheme::Input* pInput, const std::set<VERSION>& versions)
{
  // The set gives ascending order without duplicates, so each scheme labels the faces once, older
  // versions first. Each run works for its own version.
  for (VERSION v : versions)
    ApplyMatchingScheme(pInput, v);
}

void SortFacesForLabeling(FEATURE_RECORD* pFeature, std::vector<tag_t>& faces)
{
  DBC_REQUIRE(pFeature != nullptr);
  if (!pFeature)
    return;
  // The order follows the record's active scheme, not the newest one, so faces are sorted by the
  // rules of the version in use.
  const VERSION version = GetActiveMatchingScheme(pFeature);
  DBC_REQUIRE(version != Cam::SIPW::IMatchingScheme::VERSION::EoE);
  std::unique_ptr<IMatchingScheme> scheme(CreateMatchingScheme(version));
  if (scheme)
    scheme->SortFacesForLabeling(pFeature, faces);
}

std::vector<VERSION> GetSupportedVersions()
{
  // The functions that copy or remove labels loop over this list. A new version missing here would
  // lose its labels on each transfer, even if CreateMatchingScheme knew it.
  static const std::vector<VERSION> versions = {VERSION::V0, VERSION::V1, VERSION::V2};
  return versions;
}

VERSION GetActiveMatchingScheme(FEATURE_RECORD* pFeature)
{
  return readVersion(pFeature, kActiveVersionName);
}

VERSION GetBestMatchingScheme(FEATURE_RECORD* pFeature)
{
  return readVersion(pFeature, kBestVersionName);
}

void SetActiveMatchingScheme(FEATURE_RECORD* pFeature, VERSION version)
{
  writeVersion(pFeature, kActiveVersionName, version);
}

void SetBestMatchingScheme(FEATURE_RECORD* pFeature, VERSION version)
{
  writeVersion(pFeature, kBestVersionName, version);
}

bool HasMatchingSchemes(FEATURE_RECORD* pFeature)
{
  const bool hasActiveScheme =
      Attr::HasUserAttribute(pFeature->Tag(), UString(kActiveVersionName), kIntegerType);
  const bool hasBestScheme =
      Attr::HasUserAttribute(pFeature->Tag(), UString(kBestVersionName), kIntegerType);
  // The two attributes belong together and are written as a pair for a legacy record. With just
  // one of them present the answer is false, and the record is treated as legacy.
  DBC_INVARIANT(hasActiveScheme == hasBestScheme);
  return hasActiveScheme && hasBestScheme;
}

std::vector<tag_t> GetBodiesOfFeature(FEATURE_RECORD* pFeature)
{
  DBC_REQUIRE(pFeature != nullptr);
  std::vector<tag_t> bodies;
  if (!pFeature)
    return bodies;
  // A reference names the bodies its record makes; a sweep's record makes one per swept body.
  for (tag_t bref : FREC_ask_brefs(pFeature->Tag()))
    for (tag_t body : FREC_ask_body_eids(bref))
      bodies.push_back(body);
  return bodies;
}

void ActivateMatchingScheme(FEATURE_RECORD* pFeature, VERSION version)
{
  if (!pFeature)
    return;
  // Asked once and kept, because writing the two attributes below makes HasMatchingSchemes answer
  // true, and the loop would then skip the conversion.
  const bool legacy = !HasMatchingSchemes(pFeature);
  if (legacy)
  {
    SetActiveMatchingScheme(pFeature, VERSION::V0);
    SetBestMatchingScheme(pFeature, VERSION::V0);
  }
  for (tag_t body : GetBodiesOfFeature(pFeature))
  {
    // Conversion has to come before activation. A legacy label sits in the face's name and the
    // unversioned tag, which activation overwrites; in the other order it would be lost. Records
    // with versions must not be converted, since their names are just the shown copy of a
    // versioned label.
    if (legacy)
      ConvertLegacyFaceLabels(body);
    ActivateFaceLabels(body, version);
  }
}

// ---- attribute names ----

UString MakeVersionedAttributeName(const UString& base, VERSION version)
{
  // The base FACE with a version numbered 2 gives FACE_2.
  return UString::Format("%U_%d", &base, static_cast<int>(version));
}

std::string MakeVersionedAttributeName(const std::string& base, VERSION version)
{
  // Goes through the UString form so that the host and kernel stores use the same names.
  return MakeVersionedAttributeName(UString::FromUtf8(base), version).str();
}

// ---- transfer between the stores ----

void CopyFaceLabelsToKernel(tag_t zqEntity)
{
  DBC_REQUIRE(zqEntity != NULL_TAG);
  for (tag_t face : facesOf(zqEntity))
  {
    const tag_t kernelFace = VK_ask_ptag_of_kt_eid(face);
    for (VERSION v : GetSupportedVersions())
    {
      const UString name = MakeVersionedAttributeName(UString(kNameOfProductFace), v);
      const UString tag  = MakeVersionedAttributeName(UString(kTagOfProductFace), v);
      UString       text;
      // Adds and overwrites only: without a label on the host face, or with an empty one, a label
      // already on the kernel face stays. CopyFaceLabelsFromKernel, in contrast, also removes.
      if (Attr::GetUserAttribute(face, name, &text) && !text.empty())
        GeomAttr::SetUStringAttributeValue(kernelFace, name.str(), text);
      int value = 0;
      if (Attr::GetUserAttribute(face, tag, &value))
        GeomAttr::SetIntAttributeValue(kernelFace, tag.str(), value);
    }
  }
}

void CopyFaceLabelsFromKernel(tag_t zqEntity)
{
  DBC_REQUIRE(zqEntity != NULL_TAG);
  for (tag_t face : facesOf(zqEntity))
  {
    const tag_t kernelFace = VK_ask_ptag_of_kt_eid(face);
    for (VERSION v : GetSupportedVersions())
    {
      const UString name = MakeVersionedAttributeName(UString(kNameOfProductFace), v);
      const UString tag  = MakeVersionedAttributeName(UString(kTagOfProductFace), v);
      const UString text = GeomAttr::GetUStringAttributeValue(kernelFace, name.str());
      // The host face is made to match the kernel face: an empty text or a tag of 0 counts as no
      // label there, and a host attribute left from before is removed so that it cannot pass for a
      // current one.
      if (!text.empty())
        Attr::SetUserAttribute(face, name, text);
      else if (Attr::HasUserAttribute(face, name, kStringType))
        Attr::RemoveUserAttribute(face, name, kStringType);
      const int value = GeomAttr::GetIntAttributeValue(kernelFace, tag.str());
      if (value != 0)
        Attr::SetUserAttribute(face, tag, value);
      else if (Attr::HasUserAttribute(face, tag, kIntegerType))
        Attr::RemoveUserAttribute(face, tag, kIntegerType);
    }
  }
}

tag_t CopyKernelBodyWithFaceLabels(tag_t body)
{
  DBC_REQUIRE(body != QB_ENTITY_null);
  // The tracking record pairs each original entity with its copy, which is how labels find their
  // face on the new body. It holds kernel memory and is freed on both ways out.
  QB_TRACK_r_t tracking{};
  tag_t        copy = QB_ENTITY_null;
  try
  {
    QB_ENTITY_copy_o_t options{};
    if (const int code = QB_ENTITY_copy_2(body, &options, &copy, &tracking); code != 0)
      ERROR_RAISE(code, "the tool sweep's body could not be copied");
    for (int i = 0; i < tracking.n_track_records; ++i)
    {
      const QB_TRACK_record_t& track = tracking.track_records[i];
      DBC_ASSERT(track.n_original_entities == track.n_product_entities);
      // Pairs are matched by position, so only the common length is walked: three originals
      // against two products would give two pairs.
      const int n = std::min(track.n_original_entities, track.n_product_entities);
      for (int k = 0; k < n; ++k)
      {
        const tag_t qbSource = track.original_entities[k];
        const tag_t qbTarget = track.product_entities[k];
        DBC_ASSERT(qbSource != QB_ENTITY_null);
        DBC_ASSERT(qbTarget != QB_ENTITY_null);
        int cls = 0;
        // Tracking also lists entities other than faces. These, null tags and entities whose class
        // cannot be read are passed over, since labels belong to faces.
        if (qbSource == QB_ENTITY_null || qbTarget == QB_ENTITY_null ||
            QB_ENTITY_ask_class(qbSource, &cls) != 0 || cls != QB_CLASS_face)
          continue;
        for (VERSION v : GetSupportedVersions())
        {
          const std::string name = MakeVersionedAttributeName(std::string(kNameOfProductFace), v);
          const std::string tag  = MakeVersionedAttributeName(std::string(kTagOfProductFace), v);
          const UString     text = GeomAttr::GetUStringAttributeValue(qbSource, name);
          // Empty texts and zero tags are not written, as readers take both for no label.
          if (!text.empty())
            GeomAttr::SetUStringAttributeValue(qbTarget, name, text);
          if (const int value = GeomAttr::GetIntAttributeValue(qbSource, tag); value != 0)
            GeomAttr::SetIntAttributeValue(qbTarget, tag, value);
        }
      }
    }
  }
  catch (...)
  {
    QB_ENTITY_track_r_f(&tracking);
    throw;
  }
  QB_ENTITY_track_r_f(&tracking);
  // A new kernel body that the caller has to look after; the source body is left unchanged.
  return copy;
}

void RemoveKernelFaceLabels(tag_t body)
{
  DBC_REQUIRE(body != QB_ENTITY_null);
  for (tag_t face : kernelFacesOf(body))
    for (VERSION v : GetSupportedVersions())
    {
      // Each attribute is deleted under its own field type: the name as string, the tag as
      // integer. Other attributes of the face are not touched.
      int ifail = GeomAttr::DeleteAttributes(
          face, MakeVersionedAttributeName(std::string(kNameOfProductFace), v),
          QB_FIELD_type_string_c);
      DBC_ASSERT(ifail == 0);
      ifail = GeomAttr::DeleteAttributes(
          face, MakeVersionedAttributeName(std::string(kTagOfProductFace), v), QB_FIELD_type_int_c);
      DBC_ASSERT(ifail == 0);
    }
}

void ConvertLegacyFaceLabels(tag_t zqEntity)
{
  DBC_REQUIRE(zqEntity != NULL_TAG);
  for (tag_t face : facesOf(zqEntity))
  {
    // Before versions existed, the label was the face's own name. It moves to the V0 attribute and
    // the name is cleared, ready for activation to set it.
    const UString name = Attr::UserName::Get(face);
    if (!name.empty())
    {
      Attr::SetUserAttribute(
          face, MakeVersionedAttributeName(UString(kNameOfProductFace), VERSION::V0), name);
      Attr::UserName::Set(face, UString());
    }
    int value = 0;
    // The second test makes sure that the attribute is an integer one, the type it is removed
    // under below.
    if (Attr::GetUserAttribute(face, UString(kTagOfProductFace), &value) &&
        Attr::HasUserAttribute(face, UString(kTagOfProductFace), kIntegerType))
    {
      // A tag of 42 moves to the V0 attribute; a tag of 0 means none and is dropped. The
      // unversioned attribute goes in both cases.
      if (value != 0)
        Attr::SetUserAttribute(
            face, MakeVersionedAttributeName(UString(kTagOfProductFace), VERSION::V0), value);
      Attr::RemoveUserAttribute(face, UString(kTagOfProductFace), kIntegerType);
    }
  }
}

namespace
{
// Shows the version's label as the face's name and its tag as the unversioned one.
void activateFace(tag_t face, VERSION version)
{
  UString text;
  if (!Attr::GetUserAttribute(
          face, MakeVersionedAttributeName(UString(kNameOfProductFace), version), &text))
    text = UString();
  // A face without a label in this version gets an empty name, so that no label of the version
  // shown before remains. The shown name is upper case, while the versioned attribute keeps its
  // spelling.
  Attr::UserName::Set(face, text.to_upper());
  int value = 0;
  // A missing or zero tag removes the unversioned one, for the same reason.
  if (Attr::GetUserAttribute(face, MakeVersionedAttributeName(UString(kTagOfProductFace), version),
                             &value) &&
      value != 0)
    Attr::SetUserAttribute(face, UString(kTagOfProductFace), value);
  else if (Attr::HasUserAttribute(face, UString(kTagOfProductFace), kIntegerType))
    Attr::RemoveUserAttribute(face, UString(kTagOfProductFace), kIntegerType);
}
} // namespace

void ActivateFaceLabels(tag_t zqEntity, VERSION version)
{
  DBC_REQUIRE(zqEntity != NULL_TAG);
  if (isFace(zqEntity))
  {
    // A single face gets its name and tag but no colour, because colours are shared out among the
    // faces of a body.
    activateFace(zqEntity, version);
    return;
  }
  if (!isBody(zqEntity))
    return;
  const std::vector<tag_t> faces = facesOf(zqEntity);
  // Groups the display changes of all faces; the matching end call after the loop must be reached,
  // so do not return from within the loop.
  DSS_ATTR_begin_series_of_changes(static_cast<int>(faces.size()));
  // Lives for one call: faces of this body with the same name share a colour, while the same name
  // on another body gets a new draw.
  std::map<UString, int> colourOfName;
  for (tag_t face : faces)
  {
    // Must run first, because the name and tag read below are the ones it sets.
    activateFace(face, version);
    const UString name   = Attr::UserName::Get(face);
    int           colour = 0;
    int           tag    = 0;
    // Three cases: an unnamed face takes the body's colour, a face with name and tag the colour
    // drawn for its name, and a face with a name alone the fixed index. Tagged faces named A, A
    // and B thus use two draws.
    if (name.empty())
      colour = ES_ask_color(zqEntity);
    else if (Attr::GetUserAttribute(face, UString(kTagOfProductFace), &tag))
    {
      auto it = colourOfName.find(name);
      if (it == colourOfName.end())
        it = colourOfName.emplace(name, nextColourIndex()).first;
      // The index is mapped to the closest colour the displayed part has, so two different indices
      // can end up looking alike.
      colour = COLOR_ask_closest_color_in_displayed_part(it->second);
    }
    else
      colour = COLOR_ask_closest_color_in_displayed_part(kLabelledColourIndex);
    BASE_OBJECT_set_color(face, colour);
    DSS_REGEN_regen_object(face);
  }
  DSS_ATTR_end_series_of_changes();
}

void GetReferencingFeatureRecords(const OM::Object* object, std::vector<OM::Object*>& out)
{
  // Cleared before the null test, so that a null object gives an empty list and not the caller's
  // old contents.
  out.clear();
  if (!object)
    return;
  out = OM_ask_referencing_top_objects(object, FEATURE_RECORD::ThisClassId);
}
} // namespace Vorn::Cam::SIPW
