#include "fbm/FbmObjectModel.h"

namespace Vorn::Mfg::Core
{
namespace
{
FbmObjectModel*& registered()
{
  static FbmObjectModel* model = nullptr;
  return model;
}
} // namespace

void FbmObjectModel::Register(FbmObjectModel* model)
{
  registered() = model;
}

FbmObjectModel* FbmObjectModel::GetRegistered()
{
  return registered();
}
} // namespace Vorn::Mfg::Core
