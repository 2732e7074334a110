/*
 * Builds persistent copy contexts and applies their placement to points and vectors. The factories
 * create an object by its class id, then set its destination as a stored reference, while matrix
 * and translation are written straight into the new object. The linked kinds derive from the plain
 * context and inherit its destination and placement. Registration describes the fields of all
 * three classes and is given the addresses of their ids, so it has to run before a context is
 * created.
 */
#include "part/CopyContext.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "part/ObjectErrors.h"
#include "sys/Error.h"

#include <cmath>

namespace Vorn::Cam
{
int             CopyContext::ThisClassId = 0;
OM::AttributeId CopyContext::m_destinationAttId, CopyContext::m_matrixAttId,
    CopyContext::m_translationAttId;

OM::Object* CopyContext::GetDestination() const
{
  // The tag is looked up on every call, so no pointer is kept that could outlive the destination.
  return TAG_ask_pointer_of_tag(m_destination);
}

Math::Point3 CopyContext::TransformPoint(const Math::Point3& point) const
{
  Math::Point3 out;
  // Row r starts at index 3 * r. With rows (0, -1, 0), (1, 0, 0), (0, 0, 1) and translation (10,
  // 0, 0), the point (2, 3, 0) goes to (-3 + 10, 2, 0) = (7, 2, 0).
  for (int r = 0; r < 3; ++r)
    out[r] = m_matrix[3 * r] * point[0] + m_matrix[3 * r + 1] * point[1] +
             m_matrix[3 * r + 2] * point[2] + m_translation[r];
  return out;
}

Math::Vector3 CopyContext::TransformVector(const Math::Vector3& vector) const
{
  Math::Vector3 out;
  // A direction has no position, so the translation stays out: under the same placement the vector
  // (2, 3, 0) becomes (-3, 2, 0).
  for (int r = 0; r < 3; ++r)
    out[r] = m_matrix[3 * r] * vector[0] + m_matrix[3 * r + 1] * vector[1] +
             m_matrix[3 * r + 2] * vector[2];
  return out;
}

CopyContext* CopyContextFactory::Create(OM::Object* destination, const double matrix[9],
                                        const Math::Vector3& translation)
{
  // Both inputs are tested in full before the object is created, so a refused placement leaves
  // nothing behind in the part. The test covers NaN and infinity; that the matrix is a rigid
  // placement is left to the caller.
  for (int i = 0; i < 9; ++i)
    if (!std::isfinite(matrix[i]))
      ERROR_RAISE(PartObjects::kErrorNotFinite, "copy placement entry %d (%g) is not finite", i,
                  matrix[i]);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(translation[i]))
      ERROR_RAISE(PartObjects::kErrorNotFinite, "copy translation (%g, %g, %g) is not finite",
                  translation.X(), translation.Y(), translation.Z());
  // Repeated calls cost little, because the registrants are function-local statics built on the
  // first call.
  RegisterCopyContextClass();
  auto* context = static_cast<CopyContext*>(
      OM::ObjectFactory::CreateObject(CopyContext::ThisClassId, 1, nullptr));
  context->init_object(destination ? destination->Tag() : NULL_TAG);
  for (int i = 0; i < 9; ++i)
    context->m_matrix[i] = matrix[i];
  for (int i = 0; i < 3; ++i)
    context->m_translation[i] = translation[i];
  // Without a destination the member keeps its initial NULL_TAG.
  if (destination)
    OM::SetReferencedObject(context, CopyContext::m_destinationAttId, destination);
  return context;
}

CopyContext* CopyContextFactory::Create(OM::Object* destination)
{
  static const double kIdentity[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  // Delegating keeps the handling of a null destination the same for both forms.
  return Create(destination, kIdentity, Math::Vector3());
}

int             BetweenPartLinked::ThisClassId = 0;
OM::AttributeId BetweenPartLinked::m_sourceOccurrenceAttId;

void BetweenPartLinked::SetSourceOccurrence(tag_t occurrence)
{
  // Set as a reference and not as a plain number, since the copy is found again through the
  // occurrence's referrers.
  OM::SetReferencedObject(this, m_sourceOccurrenceAttId, occurrence);
}

BetweenPartLinked* BetweenPartLinkedFactory::Create(OM::Object* destination, tag_t sourceOccurrence)
{
  // No init_object call here: the link gets its owner later, from the copy that keeps it. Its
  // placement is the identity from the member initializers.
  auto* link = static_cast<BetweenPartLinked*>(
      OM::ObjectFactory::CreateObject(BetweenPartLinked::ThisClassId, 1, nullptr));
  // The destination field is declared and registered by the base class, so the base's attribute id
  // is the one to use.
  if (destination)
    OM::SetReferencedObject(link, CopyContext::m_destinationAttId, destination);
  link->SetSourceOccurrence(sourceOccurrence);
  return link;
}

int             WithinPartLinked::ThisClassId = 0;
OM::AttributeId WithinPartLinked::m_sourceGroupAttId, WithinPartLinked::m_sourceWorkpieceAttId,
    WithinPartLinked::m_targetWorkpieceAttId;

namespace
{
// Runs the registration during static initialization; the constant itself is not read. It stands
// below the id definitions because statics of one file are initialized in the order they are
// defined.
[[maybe_unused]] const bool kRegistered = (RegisterCopyContextClass(), true);
}

void RegisterCopyContextClass()
{
  using namespace OM;
  using C                                   = CopyContext;
  // The counts 9 and 3 repeat the sizes of the member arrays; change an array and its row
  // together.
  static const AttributeDescription kRows[] = {
      {&C::ThisClassId, &C::m_destinationAttId, "m_destination", nullptr, nullptr, 1,
       Member<&C::m_destination>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&C::ThisClassId, &C::m_matrixAttId, "m_matrix", nullptr, nullptr, 2, Member<&C::m_matrix>(),
       0x0, TypeWord(kTypeDouble, 9), 0},
      {&C::ThisClassId, &C::m_translationAttId, "m_translation", nullptr, nullptr, 3,
       Member<&C::m_translation>(), 0x0, TypeWord(kTypeDouble, 3), 0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      C::kClassName, 0, nullptr, &C::ThisClassId, 1, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "Vorn::OM::VersionedObject",
      "Vorn::Cam::CopyContext", 0, nullptr, 1, &CreateCallbackFor<C>, &SizeCallbackFor<C>, nullptr,
      0x6C0C7E01u);
  using L                                       = BetweenPartLinked;
  // Lists just the field the link adds; the inherited ones come with the parent class named in its
  // registrant.
  static const AttributeDescription kLinkRows[] = {
      {&L::ThisClassId, &L::m_sourceOccurrenceAttId, "m_sourceOccurrence", nullptr, nullptr, 101,
       Member<&L::m_sourceOccurrence>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  // Built after the base registrant, whose class it names as parent. The sub-object flag fits a
  // link that lives under its copy; the other two classes are registered without it.
  static const auto linkRegistrant = std::make_unique<ClassRegistrant>(
      L::kClassName, 0, nullptr, &L::ThisClassId, 2, kClassSubObject, nullptr,
      static_cast<int>(std::size(kLinkRows)), kLinkRows, C::kClassName, "Vorn::Cam::CopyContext", 0,
      nullptr, 1, &CreateCallbackFor<L>, &SizeCallbackFor<L>, nullptr, 0);
  using W                                         = WithinPartLinked;
  static const AttributeDescription kWithinRows[] = {
      {&W::ThisClassId, &W::m_sourceGroupAttId, "m_sourceGroup", nullptr, nullptr, 201,
       Member<&W::m_sourceGroup>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&W::ThisClassId, &W::m_sourceWorkpieceAttId, "m_sourceWorkpiece", nullptr, nullptr, 202,
       Member<&W::m_sourceWorkpiece>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&W::ThisClassId, &W::m_targetWorkpieceAttId, "m_targetWorkpiece", nullptr, nullptr, 203,
       Member<&W::m_targetWorkpiece>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  static const auto withinRegistrant =
      std::make_unique<ClassRegistrant>(W::kClassName, 0, nullptr, &W::ThisClassId, 3, 0x0, nullptr,
                                        static_cast<int>(std::size(kWithinRows)), kWithinRows,
                                        C::kClassName, "Vorn::Cam::CopyContext", 0, nullptr, 1,
                                        &CreateCallbackFor<W>, &SizeCallbackFor<W>, nullptr, 0);
}
} // namespace Vorn::Cam
