#include "recognition/Cam_FeatureManagerHooks.h"

#include <utility>

namespace Vorn::Cam::FeatureManagerHooks
{
namespace
{
Services& installed()
{
  static Services services;
  return services;
}
} // namespace

Services Register(Services services)
{
  Services previous = std::move(installed());
  installed()       = std::move(services);
  return previous;
}

const Services& Get()
{
  return installed();
}
} // namespace Vorn::Cam::FeatureManagerHooks
