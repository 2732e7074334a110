/*
 * Keeps one maker for the whole process in a function-local static, built at first use, so
 * registering during static initialisation finds it ready.
 */
#include "engine/Cam_LightWeightFtrRecognizer.h"

namespace Vorn::Cam
{
namespace
{
LightWeightFtrRecognizerMaker& maker()
{
  static LightWeightFtrRecognizerMaker registered;
  return registered;
}
} // namespace

void SetLightWeightFtrRecognizerMaker(LightWeightFtrRecognizerMaker m)
{
  maker() = std::move(m);
}

std::unique_ptr<ILightWeightFtrRecognizer> CreateLightWeightFtrRecognizer()
{
  return maker() ? maker()() : nullptr;
}
} // namespace Vorn::Cam
