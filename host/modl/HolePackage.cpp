/*
 * Creates a package record with its hole records and answers questions about a package and its
 * members. Creation checks the arguments, makes the package on the target's record, stores its
 * form data and expressions, then makes one hole record per location with the package as parent
 * and owner. No body is touched here, since the records only take shape at the next history
 * update. The getters read the package back through its parameters and its two reference lists,
 * while the free functions start from any record, climb its parents to the package and then look
 * it up in the hole list.
 */
#include "modl/HolePackage.h"

#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/InstanceParms.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;
using ModlFeature::HolePackageParms;

int         HolePackageParms::ThisClassId = 0;
AttributeId HolePackageParms::m_holesAttId, HolePackageParms::m_formDataAttId;

namespace
{
// Describes the two reference lists to the object system and registers the class. The table and
// the registrant are static, so the pointers handed over stay valid for the whole run.
void registerPackage()
{
  using P                                   = HolePackageParms;
  static const AttributeDescription kRows[] = {
      {&P::ThisClassId, &P::m_holesAttId, "m_holes", nullptr, FEATURE_RECORD::kClassName, 3061,
       Member<&P::m_holes>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
      {&P::ThisClassId, &P::m_formDataAttId, "m_formData", nullptr, EXP_expression::kClassName,
       3062, Member<&P::m_formData>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      P::kClassName, 0, nullptr, &P::ThisClassId, 350, 0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, FEATURE_PARMS::kClassName, "Vorn::Modl", 0,
      nullptr, 1, &CreateCallbackFor<P>, &SizeCallbackFor<P>, nullptr, 0);
}

// Registration happens as a side effect of initialising this constant; the comma expression only
// gives it a value.
[[maybe_unused]] const bool kRegistered = (registerPackage(), true);

// The cast gives null both for a null pointer and for parameters of another class, so callers test
// just the result.
const HolePackageParms* packageParms(tag_t frec)
{
  return dynamic_cast<const HolePackageParms*>(FREC_ask_parms_of_frec(frec));
}

// A new expression of the part with a name free in it ("<base>", "<base>_1", ...).
std::string freeName(tag_t part, const std::string& base)
{
  std::string name = base;
  // The suffix is added to the base, not to the last try: when "p_7_size" is taken the next
  // candidates are "p_7_size_1" and "p_7_size_2". A name is free only until an expression takes
  // it, so create the expression before asking for another name.
  for (int i = 1; EXP_generic_ask_exp_of_var(part, name.c_str(), 0) != NULL_TAG; ++i)
    name = base + "_" + std::to_string(i);
  return name;
}
} // namespace

namespace ModlFeature
{
const char* HolePackageParms::ParameterName(int index) const
{
  // Must stay in the order of the parameter enum, one name for each of its 17 values, because the
  // index is used directly.
  static const char* const kNames[] = {"FORM_KIND",
                                       "DEPTH_LIMIT",
                                       "START_CHAMFER_OFFSET",
                                       "START_CHAMFER_ANGLE",
                                       "START_CHAMFER_OFF",
                                       "END_CHAMFER_OFFSET",
                                       "END_CHAMFER_ANGLE",
                                       "END_CHAMFER_OFF",
                                       "NECK_CHAMFER_OFFSET",
                                       "NECK_CHAMFER_ANGLE",
                                       "NECK_CHAMFER_OFF",
                                       "RELIEF_DEPTH",
                                       "RELIEF_ANGLE",
                                       "RELIEF_DIAMETER",
                                       "RELIEF_OFF",
                                       "DIAMETER",
                                       "DEPTH"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

double HolePackageParms::GetSewTolerance() const
{
  // The tolerance sits on the record, so it is reached through the owner; parameters that no
  // record owns answer 0.
  const tag_t record = OM_ask_subobject_owner(this);
  return record != NULL_TAG ? FREC_ask_sew_tol(record) : 0.0;
}

HolePackageFormData HolePackageParms::GetFormData() const
{
  HolePackageFormData d;
  tag_t*              fields[] = {&d.standard, &d.screwType, &d.size, &d.fit};
  // Slots are matched by position, and a list shorter than four leaves the remaining fields
  // NULL_TAG.
  for (std::size_t i = 0; i < 4 && i < m_formData.size(); ++i)
    *fields[i] = m_formData[i];
  return d;
}

// Relies on offset, angle and off flag being neighbours in the enum: the end chamfer starts at 5
// and reads 5, 6 and 7.
HolePackageChamfer HolePackageParms::chamfer(int first) const
{
  return {AskExpression(first), AskExpression(first + 1), Value(first + 2) != 0.0};
}

HolePackageRelief HolePackageParms::GetRelief() const
{
  return {AskExpression(kReliefDepth), AskExpression(kReliefAngle), AskExpression(kReliefDiameter),
          Value(kReliefOff) != 0.0};
}

std::vector<HolePackageHole> HolePackageParms::GetHoles() const
{
  std::vector<HolePackageHole> holes;
  // Locations come from the hole records' current values, so later edits show. A member without
  // hole parameters is skipped, so positions in the result need not match those in m_holes.
  for (tag_t h : m_holes)
    if (const auto* p = dynamic_cast<const HOLE_PARMS*>(FREC_ask_parms_of_frec(h)))
      holes.push_back(
          {h, {p->Value(HOLE_PARMS::kX), p->Value(HOLE_PARMS::kY), p->Value(HOLE_PARMS::kZ)}});
  return holes;
}

int HolePackageParms::GetHoleForm() const
{
  // The first hole speaks for all, since creation gives every hole of a package the same class.
  const FEATURE_PARMS* hole = m_holes.empty() ? nullptr : FREC_ask_parms_of_frec(m_holes.front());
  if (!hole)
    return -1;
  if (hole->IsKindOf(CSUNK_HOLE_PARMS::ThisClassId))
    return 2;
  if (hole->IsKindOf(CBORE_HOLE_PARMS::ThisClassId))
    return 1;
  if (hole->IsKindOf(SIMPLE_HOLE_PARMS::ThisClassId))
    return 0;
  return -1;
}

HolePackageParts HolePackageParms::GetParts() const
{
  const HolePackageFormData form = GetFormData();
  HolePackageParts          parts;
  parts.screwClearance = form.screwType != NULL_TAG;
  // A screw type takes precedence: with both a screw type and a size the package counts as
  // clearance, not threaded. The relief is looked at for threaded packages only.
  parts.threaded       = !parts.screwClearance && form.size != NULL_TAG;
  if (parts.threaded)
  {
    const HolePackageRelief relief = GetRelief();
    parts.nested                   = relief.depth != NULL_TAG;
    parts.nestedFlag               = parts.nested && relief.switchedOff;
  }
  return parts;
}

namespace HolePackageUtils
{
tag_t CreateHolePackage(tag_t part, tag_t target, const HolePackageDefinition& definition,
                        int holeClassId, const std::vector<double>& holeTemplate,
                        const std::vector<std::vector<double>>& locations,
                        std::vector<tag_t>*                     holes)
{
  // The checks down to the sewing tolerance come before the first record is made, so an argument
  // they reject leaves the part unchanged.
  if (locations.empty())
    ERROR_RAISE(Modl::kErrorBadParameter, "a hole package needs a hole location");
  if (!IsSubClass(holeClassId, HOLE_PARMS::ThisClassId))
    ERROR_RAISE(Modl::kErrorBadParameter, "class %d is no kind of hole", holeClassId);
  for (const auto& l : locations)
    if (l.size() != 3)
      ERROR_RAISE(Modl::kErrorBadParameter, "a hole location takes three coordinates");
  // The finite test is needed for NaN, which compares false with 0 and would pass the second test
  // alone.
  if (!std::isfinite(definition.sewTolerance) || definition.sewTolerance < 0.0)
    ERROR_RAISE(Modl::kErrorBadParameter, "sewing tolerance %g must be a finite value of 0 or more",
                definition.sewTolerance);
  // Everything not set here starts at 0, including the off flags, so a chamfer or relief that is
  // given starts out switched on.
  std::vector<double> packageValues(HolePackageParms::kCount, 0.0);
  packageValues[HolePackageParms::kFormKind]   = definition.formKind;
  packageValues[HolePackageParms::kDepthLimit] = definition.depthLimit;
  const tag_t package =
      MODL_create_feature(part, HolePackageParms::ThisClassId, packageValues, target);
  FREC_set_sew_tol(package, definition.sewTolerance);
  auto* p = static_cast<HolePackageParms*>(FREC_ask_parms_of_frec(package));
  // Expression names start with the package's time stamp: "p_7_size".
  const std::string prefix = "p_" + std::to_string(FREC_ask_frec(package)->m_timestamp) + "_";
  const char*       length = PART_ask_units(part) == PART_millimetres ? "mm" : "in";
  // Form data as string expressions, chamfers and relief as number expressions of the part.
  const char* const texts[]     = {definition.standard, definition.screwType, definition.size,
                                   definition.fit};
  const char* const textNames[] = {"standard", "screw_type", "size", "fit"};
  // A slot is written even when its text is null or empty, which keeps the list at four entries in
  // the order GetFormData expects.
  for (int i = 0; i < 4; ++i)
  {
    tag_t e = NULL_TAG;
    if (texts[i] && *texts[i])
      e = EXP_create_string_exp(part, freeName(part, prefix + textNames[i]).c_str(),
                                UString::FromUtf8(texts[i]));
    TagVla::SetTwoWayTagValue(p, HolePackageParms::m_formDataAttId, i, e);
  }
  // Makes a number expression under a free name and ties the package parameter to it.
  auto bind = [&](int index, double value, const char* name, const char* unit)
  {
    const std::string n = freeName(part, prefix + name);
    p->SetExpression(index, EXP_create_exp(part, n.c_str(), value, unit));
  };
  const struct
  {
    const double* values;
    int           first;
    const char*   name;
  } chamfers[] = {{definition.startChamfer, HolePackageParms::kStartChamferOffset, "start"},
                  {definition.endChamfer, HolePackageParms::kEndChamferOffset, "end"},
                  {definition.neckChamfer, HolePackageParms::kNeckChamferOffset, "neck"}};
  // Only the offset decides whether a chamfer is present. An absent one keeps NULL_TAG as its
  // offset expression, which is what IsActive tests.
  for (const auto& c : chamfers)
    if (!std::isnan(c.values[0]))
    {
      bind(c.first, c.values[0], (std::string(c.name) + "_chamfer_offset").c_str(), length);
      bind(c.first + 1, c.values[1], (std::string(c.name) + "_chamfer_angle").c_str(), "deg");
    }
  if (!std::isnan(definition.relief[0]))
  {
    bind(HolePackageParms::kReliefDepth, definition.relief[0], "relief_depth", length);
    bind(HolePackageParms::kReliefAngle, definition.relief[1], "relief_angle", "deg");
    bind(HolePackageParms::kReliefDiameter, definition.relief[2], "relief_diameter", length);
  }
  std::vector<double> values = holeTemplate;
  // Guarantees that the common parameters written below exist, filling missing ones with 0. A
  // longer template keeps its extra values, such as a counterbore's sizes.
  values.resize(std::max<std::size_t>(values.size(), HOLE_PARMS::kCommonCount));
  // Other depth limits leave the template's own through flag as it is.
  if (definition.depthLimit == 3)
    values[HOLE_PARMS::kThrough] = 1.0;
  // These two must be bound before the loop, which hands the resulting expressions to each hole.
  bind(HolePackageParms::kDiameter, values[HOLE_PARMS::kDiameter], "diameter", length);
  bind(HolePackageParms::kDepth, values[HOLE_PARMS::kDepth], "depth", length);
  int index = 0;
  for (const auto& l : locations)
  {
    // The first three hole parameters are X, Y and Z, so a location of {10, 0, 5} replaces just
    // those, and direction and sizes are shared by all holes.
    for (int i = 0; i < 3; ++i)
      values[i] = l[i];
    const tag_t    hole = MODL_create_feature(part, holeClassId, values, package);
    FEATURE_PARMS* hp   = FREC_ask_parms_of_frec(hole);
    // Replaces the hole's separate sizes by the package's expressions; they start with the same
    // values, so nothing changes until one is edited.
    hp->SetExpression(HOLE_PARMS::kDiameter, p->GetDiameterExpression());
    hp->SetExpression(HOLE_PARMS::kDepth, p->GetDepthExpression());
    FREC_set_owner(hole, package);
    TagVla::SetTwoWayTagValue(p, HolePackageParms::m_holesAttId, index++, hole);
    // Records are appended, so whatever the caller's list already held stays in front.
    if (holes)
      holes->push_back(hole);
  }
  return package;
}

tag_t AskPackageOfFeature(tag_t frec)
{
  // The search starts at the parent, so a package is not reported as being in itself. Any record
  // further down the chain finds the package too, so callers that need a real member must also
  // check m_holes. The guard ends the walk if the parents ever form a loop.
  tag_t t = FREC_ask_frec(frec) ? FREC_ask_parent(frec) : NULL_TAG;
  for (int guard = 0; t != NULL_TAG && guard < 100000; ++guard, t = FREC_ask_parent(t))
    if (packageParms(t))
      return t;
  return NULL_TAG;
}

bool HOLE_is_a_hole_frec(tag_t frec)
{
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(frec);
  return p && (p->IsKindOf(HOLE_PARMS::ThisClassId) || p->IsKindOf(HolePackageParms::ThisClassId));
}

bool HolePackageIsASlaveMember(tag_t frec)
{
  // The first hole counts as the master and answers false, as does a record that merely descends
  // from the package.
  const HolePackageParms* p = packageParms(AskPackageOfFeature(frec));
  return p && !p->m_holes.empty() && p->m_holes.front() != frec &&
         std::find(p->m_holes.begin(), p->m_holes.end(), frec) != p->m_holes.end();
}

std::vector<tag_t> HolePackageAskMemberRecords(tag_t package)
{
  const auto* p = dynamic_cast<const HolePackageParms*>(FREC_ask_parms_of_frec(package));
  return p ? p->m_holes : std::vector<tag_t>{};
}

int HolePackageGetInstanceObjects(tag_t frec, tag_t instance, std::vector<tag_t>* faces,
                                  std::vector<tag_t>* edges)
{
  // Both lists are cleared before any check, so they are empty when an error is returned; neither
  // pointer may be null.
  faces->clear();
  edges->clear();
  const HolePackageParms* p = packageParms(AskPackageOfFeature(frec));
  if (!p || std::find(p->m_holes.begin(), p->m_holes.end(), frec) == p->m_holes.end())
    return Modl::kErrorBadParameter;
  tag_t source = frec;
  if (instance != NULL_TAG)
  {
    // Climbs from the instance through its masters until the hole turns up, so an instance of an
    // instance is accepted as well.
    bool of = false;
    for (tag_t t = FEAT_ask_master_of_instance(instance); t != NULL_TAG && !of;
         t       = FEAT_ask_master_of_instance(t))
      of = t == frec;
    if (!of)
      return Modl::kErrorBadParameter;
    source = instance;
  }
  // A label whose face is not found at present is left out, so fewer faces than labels may come
  // back.
  for (const FREF_face_label_s_t& l : FREC_ask_top_faces(source))
    if (const tag_t f = vklook(l); f != NULL_TAG)
      faces->push_back(f);
  if (const FEATURE_RECORD* r = FREC_ask_frec(source))
    for (tag_t eref : r->m_edgeRefs)
      if (const tag_t e = EREF_ask_kt_eid_of_eref(eref); e != NULL_TAG)
        edges->push_back(e);
  return 0;
}
} // namespace HolePackageUtils
} // namespace ModlFeature
