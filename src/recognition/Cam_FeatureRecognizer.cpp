#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamSession.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureNumbering.h"

namespace Vorn::Cam
{
namespace
{
// The names of the machining features of the session's root part; false without a session.
bool sessionFeatureNames(std::vector<UString>& names)
{
  if (!CAM_session_ask_current())
    return false;
  tag_t part = CONTEXT_ask_root_part();
  if (part == NULL_TAG)
    part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return true;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
    if (const auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
      names.push_back(record->GetFeatureName());
  return true;
}

CAM_module_recognizer* makeRecognizer(CAM_module_root*)
{
  return new FeatureRecognizer();
}

const bool kRegistered = (RegisterFeatureRecognizerFactory(), true);
} // namespace

void RegisterFeatureRecognizerFactory()
{
  CAM_module_root::SetRecognizerFactory(&makeRecognizer);
}

int FeatureRecognizer::GetMaxUsedFeatureID()
{
  return FeatureNumbering::GetMaxUsedFeatureID(m_maxUsedFeatureID, &sessionFeatureNames);
}

std::vector<IMachiningFeature*>
FeatureRecognizer::RecognizeFeatures(const std::vector<UString>& /*featureTypes*/,
                                     const std::vector<tag_t>& /*faces*/)
{
  // Without an engine nothing is found.
  return {};
}

void FeatureRecognizer::IdentifyZqFeatures(int, const tag_t*, const std::vector<UString>&,
                                           const std::vector<tag_t>&, bool, bool, bool,
                                           std::vector<tag_t>& records)
{
  records.clear();
}

void FeatureRecognizer::Reset()
{
  m_recognizedFeatures.clear();
  m_ignoreExistingFeatures = false;
  m_ignoreWarnings         = false;
  m_ignoreAccessibility    = false;
  m_directions.clear();
  m_directionTolerance = 0.0;
  m_favoriteDirection  = Math::Vector3(0.0, 0.0, 0.0);
  m_maxUsedFeatureID   = -1;
}
} // namespace Vorn::Cam
