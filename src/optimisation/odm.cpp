/*
 * Keeps the registered maker in a function-local static, built on first use, so registering works
 * even during static initialisation.
 */
#include "optimisation/odm.h"

#include <utility>

namespace Vorn
{
namespace
{
ODMFactory::Maker& maker()
{
  static ODMFactory::Maker registered;
  return registered;
}
} // namespace

ODM* ODMFactory::object(NCOPTIM_trav* group, RING_header_s* mergedPath)
{
  return maker() ? maker()(group, mergedPath) : nullptr;
}

void ODMFactory::Register(Maker made)
{
  maker() = std::move(made);
}
} // namespace Vorn
