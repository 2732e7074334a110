/*
 * Keeps a coordinate system's origin and orientation in step with the transform it is built on.
 * Creation makes the system, its parameters and its matrix, ties them together by tag and
 * evaluates. Evaluation copies the transform's point into system and parameters and its frame into
 * the matrix, so the queries read these stored copies and not the transform. After a transform is
 * written in place, the copies are stale until the system is evaluated again, for which handing
 * back its own parameters is enough.
 */
#include "part/Csystem.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/ObjectErrors.h"
#include "part/Xform.h"
#include "sys/Error.h"

#include <cmath>

namespace Vorn
{
int             SO_parms::ThisClassId            = 0;
int             CSYSTEM_xform_parms::ThisClassId = 0;
int             MATRIX::ThisClassId              = 0;
int             CSYSTEM::ThisClassId             = 0;
OM::AttributeId CSYSTEM_xform_parms::m_xformAttId, CSYSTEM_xform_parms::m_originAttId;
OM::AttributeId MATRIX::m_valuesAttId;
OM::AttributeId CSYSTEM::m_parmsAttId, CSYSTEM::m_matrixAttId, CSYSTEM::m_originAttId;

CSYSTEM* AskCsystem(tag_t csys)
{
  auto* c = OM::TagToTypedPointer<CSYSTEM>(csys);
  // Raising here lets callers use the result without a null test.
  if (!c)
    ERROR_RAISE(PartObjects::kErrorNotACoordinateSystem, "tag %u names no coordinate system", csys);
  return c;
}

void CSYSTEM_xform_parms::SetXform(tag_t xform)
{
  // Called just for its raise, before the reference changes, so a bad tag leaves the previous
  // transform in place.
  AskXform(xform);
  OM::SetReferencedObject(this, m_xformAttId, xform);
}

void CSYSTEM_xform_parms::SetOrigin(const Math::Point3& origin)
{
  // All three coordinates pass before the log and the first write, so a refused origin changes
  // nothing.
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(origin[i]))
      ERROR_RAISE(PartObjects::kErrorNotFinite, "origin (%g, %g, %g) is not finite", origin.X(),
                  origin.Y(), origin.Z());
  // The log has to precede the write, or undo would have no old value to return to.
  OM__log(this);
  for (int i = 0; i < 3; ++i)
    m_origin[i] = origin[i];
}

SO_parms* CSYSTEM::GetParms() const
{
  return OM::TagToTypedPointer<SO_parms>(m_parms);
}

bool CSYSTEM::SetParms(SO_parms* parms)
{
  // The system's own parameters skip this block and go straight to Evaluate, which is how a caller
  // refreshes the system after changing the transform in place.
  if (parms && parms->Tag() != m_parms)
  {
    const tag_t owner = OM_ask_subobject_owner(parms);
    // Refusing comes before any change, so parameters owned by another system leave both systems
    // as they were. Parameters without an owner are adopted by this one.
    if (owner != NULL_TAG && owner != Tag())
      return false;
    if (owner == NULL_TAG)
      parms->init_object(Tag());
    OM::SetReferencedObject(this, m_parmsAttId, parms);
    // The transform becomes the parent so that a later change of it reaches this system in an
    // update.
    if (auto* x = dynamic_cast<CSYSTEM_xform_parms*>(parms); x && x->GetXform() != NULL_TAG)
      SetParents({x->GetXform()});
  }
  else if (!parms)
    OM::SetReferencedObject(this, m_parmsAttId, NULL_TAG);
  // With null parameters this finds nothing to evaluate, and the last origin and matrix stay.
  Evaluate();
  return true;
}

void CSYSTEM::GetMatrix(double matrix[9]) const
{
  MATRIX_ask_matrix(m_matrix, matrix);
}

void CSYSTEM::Evaluate()
{
  // The cast gives null both for absent parameters and for another kind, so either case ends here
  // without a change.
  auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(GetParms());
  if (!parms)
    return;
  const auto* xform = OM::TagToTypedPointer<XFORM>(parms->GetXform());
  // A transform that no longer resolves leaves the last evaluated placement standing.
  if (!xform)
    return;
  // System, parameters and matrix are separate objects, so each is logged on its own before it is
  // written.
  OM__log(this);
  m_origin = xform->m_origin;
  OM__log(parms);
  parms->m_origin = xform->m_origin;
  if (auto* matrix = OM::TagToTypedPointer<MATRIX>(m_matrix))
  {
    OM__log(matrix);
    matrix->m_values = xform->m_matrix;
  }
}

tag_t CSYSTEM::CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const
{
  // Just the first parent counts, and it must be a transform. The copy is a newly created system
  // with its own parameters and matrix, the same update option, and a placement taken from the new
  // parent, not from this system.
  if (parents.empty() || !OM::TagToTypedPointer<XFORM>(parents.front()))
    return NULL_TAG;
  return CSYSTEM_xform_create(owner, m_updateOption, parents.front());
}

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterCsystemClasses(), true);
}

void RegisterCsystemClasses()
{
  using namespace OM;
  using P                                        = CSYSTEM_xform_parms;
  using M                                        = MATRIX;
  using C                                        = CSYSTEM;
  // The transform is a plain reference without the owned flag, so deleting a system leaves it in
  // place for others that use it.
  static const AttributeDescription kParmsRows[] = {
      {&P::ThisClassId, &P::m_xformAttId, "m_xform", nullptr, XFORM::kClassName, 1,
       Member<&P::m_xform>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&P::ThisClassId, &P::m_originAttId, "m_origin", nullptr, nullptr, 2, Member<&P::m_origin>(),
       0x0, TypeWord(kTypeDouble, 3), 0},
  };
  static const AttributeDescription kMatrixRows[] = {
      {&M::ThisClassId, &M::m_valuesAttId, "m_values", nullptr, nullptr, 301,
       Member<&M::m_values>(), 0x0, TypeWord(kTypeDouble, 9), 0},
  };
  // The owned flag on parameters and matrix ties their life to the system: they are deleted with
  // it.
  static const AttributeDescription kCsysRows[] = {
      {&C::ThisClassId, &C::m_parmsAttId, "m_parms", nullptr, SO_parms::kClassName, 201,
       Member<&C::m_parms>(), kAttOwnedSubObject, TypeWord(kTypeReference), kRefWordReference},
      {&C::ThisClassId, &C::m_matrixAttId, "m_matrix", nullptr, M::kClassName, 202,
       Member<&C::m_matrix>(), kAttOwnedSubObject, TypeWord(kTypeReference), kRefWordReference},
      {&C::ThisClassId, &C::m_originAttId, "m_origin", nullptr, nullptr, 203,
       Member<&C::m_origin>(), 0x0, TypeWord(kTypeDouble, 3), 0},
  };
  // Abstract, hence no rows and no create callback; it is registered first because the transform
  // parameters name it as their parent.
  static const auto soParms = std::make_unique<ClassRegistrant>(
      SO_parms::kClassName, 0, nullptr, &SO_parms::ThisClassId, 1, kClassAbstract, nullptr, 0,
      nullptr, "Vorn::OM::VersionedObject", "Vorn::SO_parms", 0, nullptr, 1, nullptr,
      &SizeCallbackFor<SO_parms>, nullptr, kEmptyLayoutChecksum);
  static const auto xformParms = std::make_unique<ClassRegistrant>(
      P::kClassName, 0, nullptr, &P::ThisClassId, 2, kClassSubObject, nullptr,
      static_cast<int>(std::size(kParmsRows)), kParmsRows, SO_parms::kClassName, "Vorn::SO_parms",
      0, nullptr, 1, &CreateCallbackFor<P>, &SizeCallbackFor<P>, nullptr, 0x51A3E003u);
  static const auto matrix = std::make_unique<ClassRegistrant>(
      M::kClassName, 0, nullptr, &M::ThisClassId, 3, kClassSubObject, nullptr,
      static_cast<int>(std::size(kMatrixRows)), kMatrixRows, "Vorn::CSO", "Vorn::SmartObject", 0,
      nullptr, 1, &CreateCallbackFor<M>, &SizeCallbackFor<M>, nullptr, 0x51A3E004u);
  static const auto csystem = std::make_unique<ClassRegistrant>(
      C::kClassName, 0, nullptr, &C::ThisClassId, 4, 0x0, nullptr,
      static_cast<int>(std::size(kCsysRows)), kCsysRows, SmartObject::kClassName,
      "Vorn::SmartObject", 0, nullptr, 1, &CreateCallbackFor<C>, &SizeCallbackFor<C>, nullptr,
      0x51A3E005u);
}
} // namespace Vorn

tag_t CSYSTEM_xform_create(tag_t owner, int updateOption, tag_t xform)
{
  // Option and transform are checked before the first object is made, so a bad argument raises
  // with nothing left half built.
  Vorn::CheckUpdateOption(updateOption);
  Vorn::AskXform(xform);
  Vorn::RegisterSmartObjectClasses();
  using Vorn::OM::ObjectFactory;
  auto* csys = static_cast<Vorn::CSYSTEM*>(
      ObjectFactory::CreateObject(Vorn::CSYSTEM::ThisClassId, 1, nullptr));
  csys->init_object(owner);
  csys->m_updateOption = updateOption;
  auto* parms          = static_cast<Vorn::CSYSTEM_xform_parms*>(
      ObjectFactory::CreateObject(Vorn::CSYSTEM_xform_parms::ThisClassId, 1, nullptr));
  // Already owned by the new system here, so the owner test in SetParms lets them through.
  parms->init_object(csys->Tag());
  parms->SetXform(xform);
  auto* matrix = static_cast<Vorn::MATRIX*>(
      ObjectFactory::CreateObject(Vorn::MATRIX::ThisClassId, 1, nullptr));
  matrix->init_object(csys->Tag());
  // The matrix must be attached before SetParms, which evaluates at once: Evaluate fills just an
  // attached matrix, and in the reverse order this one would keep its initial identity values.
  Vorn::OM::SetReferencedObject(csys, Vorn::CSYSTEM::m_matrixAttId, matrix);
  csys->SetParms(parms);
  return csys->Tag();
}

tag_t ES_ask_matrix_tag_of_entity(tag_t entity)
{
  const auto* csys = Vorn::OM::TagToTypedPointer<Vorn::CSYSTEM>(entity);
  return csys ? csys->GetMatrixTag() : NULL_TAG;
}

void MATRIX_ask_matrix(tag_t matrix, double values[9])
{
  const auto* m = Vorn::OM::TagToTypedPointer<Vorn::MATRIX>(matrix);
  // Raises before the output is touched.
  if (!m)
    ERROR_RAISE(Vorn::PartObjects::kErrorNotAMatrix, "tag %u names no matrix", matrix);
  for (int i = 0; i < 9; ++i)
    values[i] = m->m_values[i];
}

int CSYS_ask_matrix_and_origin(tag_t csys, double matrix[9], double origin[3])
{
  const auto* c = Vorn::OM::TagToTypedPointer<Vorn::CSYSTEM>(csys);
  // One test covers a bad tag and a system without a matrix. A non-null matrix also implies a
  // non-null system, which the origin copy below relies on.
  const auto* m = c ? Vorn::OM::TagToTypedPointer<Vorn::MATRIX>(c->GetMatrixTag()) : nullptr;
  if (!m)
    return Vorn::PartObjects::kErrorNotACoordinateSystem;
  if (matrix)
    for (int i = 0; i < 9; ++i)
      matrix[i] = m->m_values[i];
  if (origin)
    for (int i = 0; i < 3; ++i)
      origin[i] = c->m_origin[i];
  return 0;
}

int ES_ask_csys_origin(tag_t csys, double origin[3])
{
  return CSYS_ask_matrix_and_origin(csys, nullptr, origin);
}
