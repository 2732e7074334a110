/*
 * Helpers for the volume records: preview switches, error codes, body copies and face lists.
 * Failures come back as plain values, a nonzero code, NULL_TAG or an empty list, so callers need
 * no handling of their own.
 */
#include "inprocess/Cam_RecordSupport.h"

#include "kernel/qb.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

namespace Vorn::Cam::RecordSupport
{
bool CutVolumePreview()
{
  static const System::EnvironmentVariable variable("TELV_CAM_CUT_VOLUME_PREVIEW");
  return variable.IsEnabled();
}

bool FeaturePreview()
{
  static const System::EnvironmentVariable variable("TELV_CAM_FAM_FAZ_PREVIEW");
  return variable.IsEnabled();
}

int CodeOf(const std::exception_ptr& error, const char* file, int line, const char* what)
{
  const Error::Exception converted = Error::Severe::Convert(error, file, line);
  ERROR_lprintf("%s:%d: %s: error %d: %s\n", file, line, what, converted.code(),
                converted.message().c_str());
  // Never 0, since callers read 0 as success and would otherwise miss the error.
  return converted.code() != 0 ? converted.code() : Error::kSevereErrorCode;
}

tag_t FirstCopyOf(tag_t kernelBody)
{
  VolumeCalculatorFactory::Calculator copy =
      VolumeCalculatorFactory::CreateCopyBodyCalculator(static_cast<int>(kernelBody));
  // A missing calculator counts as no body made.
  const std::vector<int> made = copy ? copy->CreateFeatureBodies() : std::vector<int>();
  return made.empty() ? NULL_TAG : static_cast<tag_t>(made.front());
}

std::vector<tag_t> KernelFaces(tag_t body)
{
  std::vector<tag_t> faces;
  int                n     = 0;
  QB_FACE_t*         array = nullptr;
  // The tags are copied out before the kernel's array is freed; on refusal the pending kernel
  // error is cleared.
  if (QB_BODY_ask_faces(body, &n, &array) == 0)
    faces.assign(array, array + n);
  else
    QB_ERROR_clear_last();
  QB_MEMORY_free(array);
  return faces;
}
} // namespace Vorn::Cam::RecordSupport
