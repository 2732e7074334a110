#pragma once
// The engine's rule-engine object exchanger over this generation's rule engine, for as long as one
// step reads the generation's rule objects through it. The engine opens a rule engine of its own;
// an exchanger over that one knows none of the objects this generation's rules made, so the
// engine's exchanger is set aside for the step and given back, with its id maps, afterwards.
// An exchanger that already reads this generation's rule engine is used as it is.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmRecObjectExchanger.h"

namespace Vorn::Cam
{
class RunRecObjectExchanger
{
public:
  RunRecObjectExchanger(FbmEngine* engine, IRecAPI* ruleEngine) : m_engine(engine)
  {
    if (!m_engine || !ruleEngine)
      return;
    if (const auto* current = m_engine->getRecObjectExchanger();
        current && current->getRecEngine() == ruleEngine)
      return;
    m_own     = m_engine->releaseRecObjectExchanger();
    m_swapped = true;
    m_engine->setRecObjectExchanger(new FbmRecObjectExchanger(m_engine, ruleEngine));
  }
  ~RunRecObjectExchanger()
  {
    if (m_swapped)
      m_engine->setRecObjectExchanger(m_own);
  }
  RunRecObjectExchanger(const RunRecObjectExchanger&)            = delete;
  RunRecObjectExchanger& operator=(const RunRecObjectExchanger&) = delete;

private:
  FbmEngine*                        m_engine  = nullptr;
  Mfg::Core::FbmRecObjectExchanger* m_own     = nullptr;
  bool                              m_swapped = false;
};
} // namespace Vorn::Cam
