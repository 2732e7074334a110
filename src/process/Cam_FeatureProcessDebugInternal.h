#pragma once
// Vorn::Cam::FeatureProcessDebugInternal: the debug object the customisation dump writes through.
// It keeps a copy of the debug level, which tells the dump how much to write (hidden and
// read-only parameters and value-less types only at higher levels). Its Init looks at no debug
// flag and leaves the performance monitor off, so writing the dump never starts another dump.

#include "process/Cam_FeatureProcessDebug.h"

namespace Vorn::Cam
{
class FeatureProcessDebugInternal : public FeatureProcessDebug
{
public:
  void Init(Output output, int level) override
  {
    Set(output, level, 0);
    m_levelCopy = level;
  }
  int DumpLevel() const { return m_levelCopy; }

private:
  int m_levelCopy = 0;
};
} // namespace Vorn::Cam
