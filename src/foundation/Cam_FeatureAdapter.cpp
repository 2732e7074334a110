/*
 * Presents a feature through the standard-feature interface by forwarding to the wrapped pointer,
 * and works out the step numbers of stepped holes from the text of role and type names. The
 * adapter keeps one optional role, looked up at construction, which decides what GetFaces returns
 * and so which face GetEntityInterrogator measures. The free functions build on each other:
 * GetStepRole and GetNumberOfSteps parse names, GetStepNumbers adds the back-step count, and
 * IsDefaultAccessDirectionAligned compares the three numbers. Type names are followed towards the
 * parent types until an empty name comes back, so that chain must end.
 */
#include "foundation/Cam_FeatureAdapter.h"

#include "engine/DBC.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"
#include "part/Csystem.h"
#include "part/FeatureRole.h"
#include "sys/Assert.h"
#include "sys/Memory.h"
#include "sys/RegularExpression.h"

#include <algorithm>
#include <climits>
#include <new>

namespace Vorn::Cam
{
namespace
{
// Mode of the interrogator a feature adapter measures its face with.
constexpr int kInterrogatorMode = 7;

OM::Object* objectOf(const OM::IBaseOMInterface* view)
{
  return view ? const_cast<OM::Object*>(view->GetBaseOMObject()) : nullptr;
}

// Crosses from one interface to another through the object behind both; callers test the result,
// because the object need not offer I.
template <class I> I* viewAs(const OM::IBaseOMInterface* view)
{
  return Schema::GetInterface<I>(objectOf(view));
}

// The step parsers read this name, while the "STEP" type tests use featureType; an empty result
// ends their loops before the first pass.
UString objectType(const IMachiningFeature* feature)
{
  const ITypedObject* typed = viewAs<ITypedObject>(feature);
  return typed ? typed->GetObjectType() : UString();
}

UString featureType(const IMachiningFeature* feature)
{
  const IFeature* asFeature = viewAs<IFeature>(feature);
  return asFeature ? asFeature->GetType() : UString();
}

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

bool contains(const UString& text, const char* part)
{
  return text.str().find(part) != std::string::npos;
}
} // namespace

FeatureAdapter::FeatureAdapter(IFeature* pFeature) : m_pFeature(pFeature) {}

FeatureAdapter::FeatureAdapter(IFeature* pFeature, const UString& strRoleName)
    : m_pFeature(pFeature)
{
  if (m_pFeature && !strRoleName.empty())
    m_pRole = m_pFeature->GetRole(strRoleName);
}

FeatureAdapter::~FeatureAdapter() = default;

// Throws instead of returning null, so a constructor never runs on a missing block; the memory
// must go back through the matching operator delete.
void* FeatureAdapter::operator new(std::size_t size)
{
  void* block = SM_alloc(size);
  if (!block)
    throw std::bad_alloc();
  return block;
}

void FeatureAdapter::operator delete(void* block) noexcept
{
  SM_free(block);
}

const OM::Object* FeatureAdapter::GetBaseOMObject() const
{
  return m_pFeature ? m_pFeature->GetBaseOMObject() : nullptr;
}

OM::Object* FeatureAdapter::GetBaseOMObject()
{
  return m_pFeature ? m_pFeature->GetBaseOMObject() : nullptr;
}

IFeatureStandard::SenseType FeatureAdapter::GetSense() const
{
  ERROR_ASSERT_MSG(false, "Method not yet used, and therefor not yet implemented.");
  return SENSE_NONE;
}

void FeatureAdapter::SetSense(SenseType)
{
  ERROR_ASSERT_MSG(false, "Method not yet used, and therefor not yet implemented.");
}

// The && chain stops at the first refusal, so on false some outputs may already be written and
// none should be used.
bool FeatureAdapter::GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                                 Math::Vector3& axisZ) const
{
  if (!m_pFeature)
    return false;
  return m_pFeature->GetPosition(position) && m_pFeature->GetAxisX(axisX) &&
         m_pFeature->GetAxisY(axisY) && m_pFeature->GetAxisZ(axisZ);
}

bool FeatureAdapter::IsReversed(IFeature* pFeature) const
{
  IInProcessFeature* inProcess = viewAs<IInProcessFeature>(pFeature);
  if (!inProcess)
    return false;
  IFeature*     machining = viewAs<IFeature>(inProcess->GetFeature());
  Math::Vector3 a, b;
  if (!machining || !pFeature->GetAxisZ(a) || !machining->GetAxisZ(b))
    return false;
  // Opposed axes give a dot product of -1 for unit vectors and count as reversed; perpendicular
  // ones give about 0, and the small margin keeps rounding noise from reporting a reversal.
  return Math::Dot(a, b) < -1e-6;
}

UString FeatureAdapter::GetRoleName() const
{
  return m_pRole ? m_pRole->GetName() : UString();
}

// A role takes precedence over the geometry. With no role, including when the name given at
// construction was not found, the faces of the whole feature are returned.
std::vector<tag_t> FeatureAdapter::GetFaces() const
{
  std::vector<tag_t> faces;
  if (m_pRole)
    m_pRole->GetEntities(faces);
  else if (IGeometry* geometry = viewAs<IGeometry>(m_pFeature))
    geometry->GetFaces(faces);
  return faces;
}

// Once made, the interrogator is returned without looking at the faces or the coordinate system
// again, so later changes to either do not reach it.
Memory::SharedPtr<IEntityInterrogator> FeatureAdapter::GetEntityInterrogator() const
{
  if (m_interrogator || !m_pFeature)
    return m_interrogator;
  const std::vector<tag_t> faces = GetFaces();
  if (faces.size() != 1)
    return m_interrogator;
  CSYSTEM*                             csys = m_pFeature->GetCoordinateSystem();
  std::unique_ptr<IEntityInterrogator> made = IEntityInterrogatorFactory::Create(
      faces.front(), csys ? csys->Tag() : NULL_TAG, kInterrogatorMode);
  // Ownership passes from the unique pointer to the shared member; a failed creation leaves the
  // member null, and the next call tries again.
  if (made)
    m_interrogator = Memory::SharedPtr<IEntityInterrogator>(made.release());
  return m_interrogator;
}

const IMachiningFeature* FeatureAdapter::GetMachiningFeature() const
{
  return viewAs<IMachiningFeature>(m_pFeature);
}

namespace FeatureAdapters
{
// The cylinder role is written only on success. "FACES_BOTTOM_CHAMFER_2" gives step 2 and
// "FACES_CYLINDER_2"; plain "FACES_BOTTOM" on a STEP3HOLE1 type gives step 3; plain
// "FACES_CYLINDER" gives step 0 and false.
bool GetStepRole(const IMachiningFeature* pMachiningFeature, const UString& strRoleName,
                 int& nStepNumber, UString& strFacesCylinderRole)
{
  nStepNumber = -1;
  if (!pMachiningFeature || strRoleName.empty())
    return false;
  // Only the last character is read: role names of this family never reach step 10.
  const char last = strRoleName.str().back();
  nStepNumber     = isDigit(last) ? last - '0' : 0;
  if (nStepNumber == 0)
  {
    // The result of GetNumberOfSteps is not needed here: on failure it leaves -1 or 0, which the
    // test below rejects.
    if (strRoleName.str() == "FACES_TOP_CHAMFER")
      nStepNumber = 1;
    else if (strRoleName.starts_with("FACES_BOTTOM"))
      GetNumberOfSteps(pMachiningFeature, nStepNumber);
  }
  if (nStepNumber < 1)
    return false;
  strFacesCylinderRole = UString::Format("FACES_CYLINDER_%d", nStepNumber);
  return true;
}

bool GetNumberOfSteps(const IMachiningFeature* pMachiningFeature, int& nSteps)
{
  nSteps = -1;
  if (!pMachiningFeature)
    return false;
  UString name = objectType(pMachiningFeature);
  while (!name.empty())
  {
    if (name.length() > 4 && contains(name, "STEP"))
    {
      const std::string& text = name.str();
      // Digits are read from offset 4, directly behind a leading "STEP": for "STEP12HOLE1" the
      // scan stops at offset 6 and the count is 12. Without a digit there the count stays 0 and
      // the function returns false.
      std::size_t        end  = 4;
      while (end < text.size() && isDigit(text[end]))
        ++end;
      // Saturates rather than overflows on an absurdly long count.
      long long count = 0;
      for (std::size_t i = 4; i < end; ++i)
        count = std::min<long long>(count * 10 + (text[i] - '0'), INT_MAX);
      nSteps = static_cast<int>(count);
      break;
    }
    name = GetFbmClassSimpleName(name);
  }
  return nSteps > 0;
}

void GetNumberOfBackSteps(const IMachiningFeature* pMachiningFeature, int& nBackSteps)
{
  nBackSteps = 0;
  // Built once, on the first call, and shared by later ones. The anchors demand the whole name,
  // with exactly one digit after "HOLE".
  static const System::RegularExpression kStepHoleType("^STEP[0-9]+HOLE[0-9]$");
  if (!pMachiningFeature)
    return;
  for (UString name = objectType(pMachiningFeature); !name.empty();
       name         = GetFbmClassSimpleName(name))
  {
    if (kStepHoleType.Matches(name))
    {
      // The pattern guarantees a final digit, so this yields 0 to 9; "STEP3HOLE1" gives 1.
      nBackSteps = name.str().back() - '0';
      return;
    }
  }
}

// A STEP3HOLE1 type with role "FACES_CYLINDER_2" gives 3 steps, 1 back step and role step 2.
bool GetStepNumbers(const IMachiningFeature* pMachiningFeature, const UString& strRoleName,
                    int& nTypeStepNumber, int& nTypeBackStepNumber, int& nStepNumber)
{
  DBC_REQUIRE(pMachiningFeature != nullptr);
  DBC_REQUIRE(!strRoleName.empty());
  nTypeStepNumber = nTypeBackStepNumber = nStepNumber = -1;
  bool bResult                                        = false;
  if (pMachiningFeature && IsFbmFeatureTypeDerived(featureType(pMachiningFeature), "STEP"))
  {
    UString cylinderRole;
    // Results are collected in locals first, so the outputs stay at -1 unless both the role and
    // the type can be read.
    int     step = -1, steps = -1;
    if (GetStepRole(pMachiningFeature, strRoleName, step, cylinderRole) &&
        GetNumberOfSteps(pMachiningFeature, steps))
    {
      nStepNumber     = step;
      nTypeStepNumber = steps;
      GetNumberOfBackSteps(pMachiningFeature, nTypeBackStepNumber);
      bResult = true;
    }
  }
  DBC_ENSURE(!bResult || (nTypeStepNumber >= 0 && nTypeBackStepNumber >= 0 && nStepNumber >= 0));
  return bResult;
}

bool IsDefaultAccessDirectionAligned(const IMachiningFeature* pMachiningFeature,
                                     const UString&           strRoleName)
{
  DBC_REQUIRE(pMachiningFeature != nullptr);
  DBC_REQUIRE(!strRoleName.empty());
  if (!pMachiningFeature || !IsFbmFeatureTypeDerived(featureType(pMachiningFeature), "STEP1HOLE"))
    return true;
  int steps = -1, backSteps = -1, step = -1;
  if (!GetStepNumbers(pMachiningFeature, strRoleName, steps, backSteps, step))
    return true;
  // With 3 steps and 1 back step this is 2: step 1 is aligned, step 3 is not, and step 2 is
  // aligned except for its bottom areas, which face the far side.
  const int lastFrontStep = steps - backSteps;
  if (step == lastFrontStep)
    return !strRoleName.starts_with("FACES_BOTTOM");
  return step <= lastFrontStep;
}

bool IsOneBackStepHole(const IMachiningFeature* pMachiningFeature)
{
  if (!pMachiningFeature || !IsFbmFeatureTypeDerived(featureType(pMachiningFeature), "STEP1HOLE"))
    return false;
  // Any type in the chain may supply the match, so a derived type with a name of its own still
  // counts through its parent.
  for (UString name = objectType(pMachiningFeature); !name.empty();
       name         = GetFbmClassSimpleName(name))
    if (contains(name, "HOLE1"))
      return true;
  return false;
}
} // namespace FeatureAdapters
} // namespace Vorn::Cam
