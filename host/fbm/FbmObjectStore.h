#pragma once
// What both engine stores share: the engine that owns them.

namespace Vorn::Mfg::Core
{
class FbmEngine;

class FbmObjectStore
{
public:
  virtual ~FbmObjectStore() = default;
  FbmEngine* getEngine() const { return _engine; }

protected:
  explicit FbmObjectStore(FbmEngine* engine) : _engine(engine) {}
  FbmObjectStore(const FbmObjectStore&)            = default;
  FbmObjectStore& operator=(const FbmObjectStore&) = default;

private:
  FbmEngine* _engine;
};
} // namespace Vorn::Mfg::Core
