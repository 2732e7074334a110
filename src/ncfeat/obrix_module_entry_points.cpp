/*
 * Finds the hole features of a part, names them from a spreadsheet and writes the diameter and
 * depth of their cylindrical faces as attributes. A title attribute on the faces links the steps:
 * the titles of a feature form the lookup key, and the first title of a face prefixes the
 * attributes written for it. Relabelling collects the qualifying features, then for each one
 * gathers titles, looks up the name, sets it and only then measures the faces. The reading
 * function rebuilds the attribute name from the same title, so both sides must use the same
 * suffixes.
 */
#include "ncfeat/obrix_module_entry_points.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/HoleParms.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "recognition/mfgftr_project.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/Log.h"
#include "sys/Memory.h"
#include "sys/Mtx3.h"
#include "sys/Spreadsheet.h"

#include <cmath>
#include <optional>
#include <vector>

namespace
{
using Vorn::UString;

constexpr int kCylindricalFaceType = 4002;
// More titles than this on one feature are taken as an ambiguous hole: it is not looked up.
constexpr std::size_t kMaxHoleTitles = 7;

bool debugOn()
{
  return RDEBUG__enabled && RDEBUG_ask_flag("obrix", 1) == 1;
}

// The arguments are evaluated only while debugging is on, so they must have no side effect that
// the program needs. The do-while shell makes the macro one statement that fits an unbraced if.
#define OBRIX_LOG(...)                                                                             \
  do                                                                                               \
  {                                                                                                \
    if (debugOn())                                                                                 \
      ERROR_lprintf(__VA_ARGS__);                                                                  \
  } while (false)

void* pointerOf(tag_t frec)
{
  return TAG_ask_pointer_of_tag(frec);
}

bool isHoleTitle(const UString& text)
{
  // A prefix test: "QJ_HOLE_A" passes, "MY_QJ_HOLE" and "qj_hole" do not.
  return text.starts_with(UString("QJ_HOLE")) || text.starts_with(UString("VTL_HOLE"));
}

// The first string attribute of the face whose title is a hole title.
std::optional<UString> askHoleTitle(tag_t face)
{
  Vorn::Attr::Iterator attributes(face);
  // The attributes that relabelling writes, such as "QJ_HOLE_A_DIA", begin with a hole prefix too,
  // but they hold real numbers. Without this filter a second run could take one of them for a
  // title.
  attributes.SetIncludeOnlyType(Vorn::Attr::kTypeString);
  while (const auto attribute = attributes.GetNext())
    if (isHoleTitle(attribute->GetTitle()))
      return attribute->GetTitle();
  return std::nullopt;
}

std::vector<tag_t> askFeatureFaces(tag_t frec)
{
  // The call fills an array that is released below with SM_free. References without a face tag are
  // skipped, so the result can be shorter than count.
  int    count = 0;
  tag_t* frefs = nullptr;
  SC_FACE_ask_feature_faces(1, &frec, &count, &frefs);
  std::vector<tag_t> faces;
  for (int i = 0; i < count; ++i)
    if (const tag_t face = FREF_ask_kt_eid_of_fref(frefs[i]))
      faces.push_back(face);
  SM_free(frefs);
  return faces;
}

bool hasHoleTitleFace(tag_t frec)
{
  for (const tag_t face : askFeatureFaces(frec))
    if (askHoleTitle(face))
      return true;
  return false;
}

// The record's user name; without one its class name, which names a subtraction metafeature.
UString featureName(tag_t frec)
{
  // The cast gives null for an object that is not an RM_entity, and the name is then empty. A user
  // name hides the class name, so a metafeature that carries some other user name fails the name
  // test in qualifies.
  const auto* entity = dynamic_cast<const RM_entity*>(TAG_ask_pointer_of_tag(frec));
  if (!entity)
    return UString();
  const UString name = entity->GetUserObjectName();
  return name.empty() ? UString(entity->ask_user_class_name()) : name;
}

bool isHoleParms(const FEATURE_PARMS* parms)
{
  return dynamic_cast<const SIMPLE_HOLE_PARMS*>(parms) ||
         dynamic_cast<const CSUNK_HOLE_PARMS*>(parms) ||
         dynamic_cast<const CBORE_HOLE_PARMS*>(parms);
}

bool qualifies(tag_t frec, const char* subtractText)
{
  // Two ways in: the name equals the subtraction text, whatever the case, or the record has hole
  // parameters and a titled face. The name alone admits a feature without titles;
  // OBRIX_relabel_features drops it later.
  if (featureName(frec).to_upper() == UString(nat110(subtractText)).to_upper())
    return true;
  return isHoleParms(FREC_ask_parms_of_frec(frec)) && hasHoleTitleFace(frec);
}

std::vector<tag_t> OBRIX_ask_subtract_metafeatures(tag_t part)
{
  std::vector<tag_t> found;
  for (tag_t frec = ES_cycle_frecs(part, NULL_TAG); frec != NULL_TAG;
       frec       = ES_cycle_frecs(part, frec))
    if (qualifies(frec, "##06Subtract"))
      found.push_back(frec);
  if (debugOn())
  {
    ERROR_lprintf("OBRIX_ask_subtract_metafeatures found features: ");
    for (const tag_t frec : found)
      ERROR_lprintf("0x%p ", pointerOf(frec));
    ERROR_lprintf("\n");
  }
  return found;
}

std::vector<tag_t> askRelabelFaces(tag_t frec)
{
  // The record is tested again, with its own message text; one that fails yields an empty list,
  // which the caller treats like a feature without faces.
  return qualifies(frec, "##08Subtract") ? askFeatureFaces(frec) : std::vector<tag_t>();
}

// The new name is set upper-case; false when the host does not take it.
bool setFeatureName(tag_t frec, const UString& name)
{
  ERROR_ASSERT(!name.empty());
  // Keeps an empty spreadsheet value from being set as the name where the assertion lets execution
  // go on.
  if (name.empty())
    return false;
  return Vorn::Attr::UserName::Set(frec, name.to_upper()) == 0;
}

// Length of the face along its axis, between its extreme points each way (part units).
double askCylFaceDepth(tag_t face)
{
  if (VK_face_ask_type(face) != kCylindricalFaceType)
    return 0.0;
  double origin[3]{}, axis[3]{};
  if (VK_face_ask_data(face, nullptr, origin, axis, nullptr, nullptr, nullptr, nullptr) != 0)
    return 0.0;
  // Projecting onto the axis removes the sideways part of the distance. For radius 5 and height 20
  // the extreme points may be (5, 0, 20) and (-5, 0, 0), about 22.4 apart; their projections (0,
  // 0, 20) and (0, 0, 0) give the true 20. It is called once along the axis and once against it,
  // to reach both ends.
  const auto extremeOnAxis = [&](const double z[3], double projected[3])
  {
    double frame[9]{};
    MTX3_init_z(z, frame);
    // Extreme along Z, ties settled along X, then Y.
    const double directions[9] = {frame[6], frame[7], frame[8], frame[0], frame[1],
                                  frame[2], frame[3], frame[4], frame[5]};
    double       point[3]{};
    VK_ask_extreme_point(face, directions, point);
    MFGFTR__project_point_on_line(projected, origin, axis, point);
  };
  const double reversed[3] = {-axis[0], -axis[1], -axis[2]};
  double       top[3]{}, bottom[3]{};
  extremeOnAxis(axis, top);
  extremeOnAxis(reversed, bottom);
  double kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(face, &kernelToPart, &partToKernel);
  // The kernel measures in its own units; the attribute is read in part units like the diameter.
  return std::hypot(top[0] - bottom[0], top[1] - bottom[1], top[2] - bottom[2]) * kernelToPart;
}

// 1 when the attribute was written, 0 when the face is not a titled cylinder.
int attachAttrToCylFace(tag_t face, int option)
{
  // For an occurrence, the type test, the radius, the title and the new attribute all use the
  // prototype face, so the stored value belongs to the prototype and not to the single occurrence.
  const tag_t target       = OCC_is_occurrence(face) ? OCC_ask_prototype_of_occ(face) : face;
  double      kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(target, &kernelToPart, &partToKernel);
  if (ES_solid_ask_brevik_tag(target) == NULL_TAG ||
      VK_face_ask_type(target) != kCylindricalFaceType)
    return 0;
  QB_SURF_t   surface = NULL_TAG;
  QB_CYL_sf_t cylinder{};
  if (QB_FACE_ask_surf(target, &surface) != QB_ERROR_no_errors ||
      QB_CYL_ask(surface, &cylinder) != QB_ERROR_no_errors)
    return 0;
  const std::optional<UString> title = askHoleTitle(target);
  if (!title)
    return 0;
  UString name;
  double  value = 0.0;
  switch (option)
  {
  case OBRIX_added_sys_attr_diameter:
    name  = *title + UString("_DIA");
    // With a radius of 0.004 and a factor of 1000 the stored diameter is 2 times 0.004 times 1000,
    // which is 8.
    value = 2.0 * cylinder.radius * kernelToPart;
    break;
  case OBRIX_added_sys_attr_depth:
    name  = *title + UString("_DEPTH");
    value = askCylFaceDepth(face);
    break;
  default:
    ERROR_internal(__FILE__, __LINE__, "attachAttrToCylFace called with invalid option: %d",
                   option);
  }
  Vorn::Attr::SetUserAttribute(target, name, value);
  return 1;
}

// The new name the spreadsheet gives the titles; none when it matches nothing or names nothing.
std::optional<UString> lookUpName(const SSP* spreadsheet, const std::vector<UString>& titles,
                                  const UString& lookupArgument, const UString& valueArgument)
{
  SSP_match* match = SSP_ask_match(spreadsheet, titles, lookupArgument);
  if (!match)
    return std::nullopt;
  char** values = nullptr;
  int    count  = 0;
  SSP_ask_match_values(match, valueArgument.utf8(), &values, &count);
  // A value column that the spreadsheet lacks, or a match without values, names nothing.
  std::optional<UString> name;
  if (values && count > 0)
    name = TemporaryNameUString(values[0]);
  // The first value is read above, before its array is freed here. Both releases also run when the
  // match named nothing.
  SSP_free_string_array(values, count);
  SSP_release_match(match);
  return name;
}
} // namespace

std::int32_t OBRIX_relabel_features(tag_t part, const SSP* spreadsheet,
                                    const UString& lookupArgument, const UString& valueArgument)
{
  // The list is complete before the first rename, so new names cannot disturb the cycle or the
  // name test that builds it.
  const std::vector<tag_t> frecs = OBRIX_ask_subtract_metafeatures(part);
  if (frecs.empty())
  {
    OBRIX_LOG("OBRIX_relabel_features found no Subtract Metafeatures in part %d\n",
              static_cast<int>(part));
    return 0;
  }
  std::int32_t relabelled = 0;
  for (const tag_t frec : frecs)
  {
    void* const              id    = pointerOf(frec);
    const std::vector<tag_t> faces = askRelabelFaces(frec);
    if (faces.empty())
    {
      OBRIX_LOG("OBRIX_relabel_features found no faces on feature 0x%p\n", id);
      continue;
    }
    std::vector<UString> titles;
    // Titles of all faces are gathered, repeats included, so two faces with the same title count
    // twice towards the limit. Seven titles are still looked up; with eight the lookup is skipped
    // and the feature is reported as unmatched.
    for (const tag_t face : faces)
    {
      Vorn::Attr::Iterator attributes(face);
      attributes.SetIncludeOnlyType(Vorn::Attr::kTypeString);
      while (const auto attribute = attributes.GetNext())
        if (isHoleTitle(attribute->GetTitle()))
          titles.push_back(attribute->GetTitle());
    }
    if (titles.empty())
    {
      OBRIX_LOG("OBRIX_relabel_features found no attributes on the faces of feature 0x%p. Did not "
                "relabel it.\n",
                id);
      continue;
    }
    if (debugOn())
    {
      ERROR_lprintf("OBRIX_relabel_features found the following attributes on feature 0x%p: ", id);
      for (const UString& title : titles)
        ERROR_lprintf("%s ", title.utf8());
      ERROR_lprintf("\n");
    }
    const std::optional<UString> name =
        titles.size() > kMaxHoleTitles
            ? std::nullopt
            : lookUpName(spreadsheet, titles, lookupArgument, valueArgument);
    if (!name)
    {
      OBRIX_LOG("OBRIX_relabel_features found no matches in the spreadsheet for the attributes on "
                "the faces of feature 0x%p. Did not relabel it.\n",
                id);
      continue;
    }
    // A record that keeps its old name is not relabelled, and its faces get no attributes.
    if (!setFeatureName(frec, *name))
    {
      OBRIX_LOG("OBRIX_relabel_features could not name feature 0x%p \"%s\". Did not relabel it.\n",
                id, name->utf8());
      continue;
    }
    // Counts features, not faces: a face that attachAttrToCylFace turns down does not change the
    // result.
    ++relabelled;
    OBRIX_LOG("OBRIX_relabel_features relabelled feature 0x%p with name %s\n", id, name->utf8());
    for (const tag_t face : faces)
    {
      attachAttrToCylFace(face, OBRIX_added_sys_attr_diameter);
      attachAttrToCylFace(face, OBRIX_added_sys_attr_depth);
    }
  }
  OBRIX_LOG("OBRIX_relabel_features relabelled %d features\n", static_cast<int>(relabelled));
  return relabelled;
}

std::int32_t OBRIX_relbl_all_ftrs_in_world(const SSP* spreadsheet, const UString& lookupArgument,
                                           const UString& valueArgument)
{
  std::uint32_t total = 0; // wraps like the host's 32-bit count
  for (const tag_t part : PART_cycle_parts_in_world())
    total += static_cast<std::uint32_t>(
        OBRIX_relabel_features(part, spreadsheet, lookupArgument, valueArgument));
  const auto sum = static_cast<std::int32_t>(total);
  OBRIX_LOG("OBRIX_relbl_all_ftrs_in_world relabelled %d features\n", static_cast<int>(sum));
  return sum;
}

bool OBRIX_ask_added_sys_attr(tag_t face, OBRIX_added_sys_attr_e kind, double* value)
{
  *value                             = 0.0;
  const std::optional<UString> title = askHoleTitle(face);
  // Leaves the 0.0 set above in value, which must not be null because it is written before any
  // test.
  if (!title)
    return false;
  UString name;
  switch (kind)
  {
  case OBRIX_added_sys_attr_diameter:
    name = *title + UString("_DIA");
    break;
  case OBRIX_added_sys_attr_depth:
    name = *title + UString("_DEPTH");
    break;
  default:
    ERROR_internal(__FILE__, __LINE__, "Invalid attribute type: %d", static_cast<int>(kind));
  }
  // The name has to equal the one attachAttrToCylFace built: for the title "QJ_HOLE_A" and the
  // depth it is "QJ_HOLE_A_DEPTH".
  return Vorn::Attr::GetUserAttribute(face, name, value);
}
