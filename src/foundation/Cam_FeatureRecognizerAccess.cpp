#include "foundation/Cam_FeatureRecognizerAccess.h"

#include "sys/Error.h"

#include <exception>

namespace Vorn::Cam
{
namespace
{
// Codes under which the recogniser is simply not available in this session.
bool meansNoRecognizer(int code)
{
  return code == 3935001 || code == 3935002 || code == 3935013;
}
} // namespace

IFeatureRecognizer* GetFeatureRecognizer()
{
  try
  {
    CAM_module_root* root = PART_establish_cam_module_root();
    return root ? dynamic_cast<IFeatureRecognizer*>(root->GetFeatureRecognizer(true)) : nullptr;
  }
  catch (Error::Exception& error)
  {
    if (!meansNoRecognizer(error.code()))
      throw;
    error.Stamp(__FILE__, __LINE__);
    error.Report();
    return nullptr;
  }
  catch (...)
  {
    throw Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
  }
}

UString GetFbmClassSimpleName(const UString& featureType)
{
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer || !recognizer->HasEngine())
    return UString();
  const UString     next  = recognizer->GetFbmClassSimpleName(featureType);
  const std::string asked = featureType.str();
  const std::string own =
      asked.substr(asked.rfind('.') == std::string::npos ? 0 : asked.rfind('.') + 1);
  // Callers walk up the type tree until the answer is empty: an answer naming the type asked for
  // again would never end that walk.
  return next.str() == own ? UString() : next;
}

bool IsFbmFeatureTypeDerived(const UString& type, const UString& baseType)
{
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  return recognizer && recognizer->HasEngine() &&
         recognizer->IsFbmFeatureTypeDerived(type, baseType);
}

void ExportFeatureSubGeometry(IFeature* feature, const std::vector<UString>& engineTypes)
{
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (recognizer && recognizer->HasEngine() && feature)
    recognizer->ExportFeatureSubGeometry(feature, engineTypes);
}
} // namespace Vorn::Cam
