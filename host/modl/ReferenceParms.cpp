/*
 * Registers the parameter classes with the object system during static initialization, names their
 * parameters by index, and makes or queries records that refer to other records. An extract refers
 * to its source through the copy-body source list. A helix refers to the sweep it guides through
 * its own attribute, and this code keeps no list on the sweep, so finding a sweep's guides means
 * scanning the records of its part.
 */
#include "modl/ReferenceParms.h"

#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         DATUM_PARMS::ThisClassId             = 0;
int         MODL_face_modify_parms::ThisClassId  = 0;
int         OFFSET_PARMS::ThisClassId            = 0;
int         TAPER_PARMS::ThisClassId             = 0;
int         SEW_PARMS::ThisClassId               = 0;
int         ModlDirectDB::BaseParms::ThisClassId = 0;
int         GEXP_parms::ThisClassId              = 0;
int         FEATURE_CURVE_PARMS::ThisClassId     = 0;
int         HELIX_feature_parms::ThisClassId     = 0;
AttributeId HELIX_feature_parms::m_sweepAttId;

namespace
{
// Serves classes that add no attribute rows of their own; the helix has one and is registered by
// hand below.
template <class C>
void registerParms(const char* parent, std::uint32_t number, bool isAbstract = false)
{
  Modl::RegisterParmsClass(C::kClassName, parent, &C::ThisClassId, number, isAbstract,
                           &CreateCallbackFor<C>, &SizeCallbackFor<C>);
}

void registerReferenceParms()
{
  registerParms<DATUM_PARMS>(FEATURE_PARMS::kClassName, 410);
  // Abstract, and registered ahead of the four classes that name it as their parent.
  registerParms<MODL_face_modify_parms>(FEATURE_PARMS::kClassName, 411, true);
  registerParms<OFFSET_PARMS>(MODL_face_modify_parms::kClassName, 412);
  registerParms<TAPER_PARMS>(MODL_face_modify_parms::kClassName, 413);
  registerParms<SEW_PARMS>(MODL_face_modify_parms::kClassName, 414);
  registerParms<ModlDirectDB::BaseParms>(MODL_face_modify_parms::kClassName, 415);
  registerParms<GEXP_parms>(COPY_BODY_feature_parms::kClassName, 416);
  registerParms<FEATURE_CURVE_PARMS>(FEATURE_PARMS::kClassName, 417);
  using H                                    = HELIX_feature_parms;
  // The row ties m_sweep to m_sweepAttId, the id SWEEP_set_guide writes through. It is static so
  // that the table outlives this call.
  static const AttributeDescription kHRows[] = {
      {&H::ThisClassId, &H::m_sweepAttId, "m_sweep", nullptr, FEATURE_RECORD::kClassName, 4181,
       Member<&H::m_sweep>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  static const auto helix = std::make_unique<ClassRegistrant>(
      H::kClassName, 0, nullptr, &H::ThisClassId, 418, 0, nullptr, 1, kHRows,
      FEATURE_CURVE_PARMS::kClassName, "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<H>,
      &SizeCallbackFor<H>, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerReferenceParms(), true);

// An index outside the list gives an empty string, never null: for the six datum names, both -1
// and 6 do. The names are literals, so the returned pointer stays valid after the list is gone.
const char* nameAt(int index, std::initializer_list<const char*> names)
{
  return index >= 0 && index < static_cast<int>(names.size()) ? names.begin()[index] : "";
}
} // namespace

const char* DATUM_PARMS::ParameterName(int index) const
{
  return nameAt(index, {"X", "Y", "Z", "NORMAL_X", "NORMAL_Y", "NORMAL_Z"});
}

// Passes the target body on as the result, which leaves its shape as it was. Without a target the
// message starts with the derived class's kind, such as "TAPER has no body to work on".
int MODL_face_modify_parms::Build(MODL_build_context_t& context)
{
  if (context.targetBody == NULL_TAG)
  {
    context.message = std::string(KindName()) + " has no body to work on";
    return Modl::kErrorNoTarget;
  }
  context.resultBody = context.targetBody;
  return 0;
}

const char* OFFSET_PARMS::ParameterName(int index) const
{
  return nameAt(index, {"DISTANCE"});
}

const char* TAPER_PARMS::ParameterName(int index) const
{
  return nameAt(index, {"ANGLE"});
}

const char* SEW_PARMS::ParameterName(int index) const
{
  return nameAt(index, {"TOLERANCE"});
}

const char* ModlDirectDB::BaseParms::ParameterName(int index) const
{
  return nameAt(index, {"DISTANCE"});
}

const char* HELIX_feature_parms::ParameterName(int index) const
{
  // The order must follow the enum in the class, kTurns to kRotation.
  return nameAt(index, {"TURNS", "PITCH", "RADIUS", "ROTATION"});
}

tag_t GEXP_create_frec(tag_t part, tag_t source)
{
  // The source may be any record of the body, so the reference goes to its root record. The part
  // is checked before the feature is created, so a refused source leaves no new record behind.
  tag_t root = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(source, &root, nullptr);
  if (PART_ask_part_of_object(root) != part)
    ERROR_RAISE(Modl::kErrorWrongPart, "%s belongs to another part",
                FREC_ask_displayed_legacy_name(source).str().c_str());
  const tag_t frec = MODL_create_feature(part, GEXP_parms::ThisClassId, {});
  TagVla::SetTwoWayTagValue(FREC_ask_parms_of_frec(frec), COPY_BODY_feature_parms::m_sourcesAttId,
                            0, root);
  return frec;
}

bool DATUM_PLANE_is_datum_frec(tag_t frec)
{
  return dynamic_cast<const DATUM_PARMS*>(FREC_ask_parms_of_frec(frec)) != nullptr;
}

void SWEEP_set_guide(tag_t sweep, tag_t helix)
{
  // All three checks come before the write, so a refused call leaves the helix's earlier reference
  // alone. A helix holds one sweep: setting another replaces it, while one sweep may have several
  // helixes.
  if (!SWEEP_is_a_sweep_frec(sweep))
    ERROR_RAISE(Modl::kErrorBadParameter, "the guided record is no sweep");
  auto* parms = dynamic_cast<HELIX_feature_parms*>(FREC_ask_parms_of_frec(helix));
  if (!parms)
    ERROR_RAISE(Modl::kErrorBadParameter, "the guide is no helix");
  if (PART_ask_part_of_object(sweep) != PART_ask_part_of_object(helix))
    ERROR_RAISE(Modl::kErrorWrongPart, "the helix and the sweep belong to different parts");
  SetReferencedObject(parms, HELIX_feature_parms::m_sweepAttId, sweep);
}

std::vector<tag_t> SWEEP_ask_guides(tag_t sweep)
{
  std::vector<tag_t> guides;
  if (sweep == NULL_TAG || !SWEEP_is_a_sweep_frec(sweep))
    return guides;
  // The result keeps the order in which the part lists its records.
  for (const tag_t frec : FREC_ask_frecs_of_part(PART_ask_part_of_object(sweep)))
    if (const auto* parms = dynamic_cast<const HELIX_feature_parms*>(FREC_ask_parms_of_frec(frec)))
      if (parms->m_sweep == sweep)
        guides.push_back(frec);
  return guides;
}
