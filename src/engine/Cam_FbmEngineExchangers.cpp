#include "engine/Cam_FbmEngineExchangers.h"

#include "engine/Cam_FbmEngine.h"

namespace Vorn::Cam
{
FbmClassExchanger::FbmClassExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmClassExchanger(engine)
{
}
FbmBaseClassExchanger::FbmBaseClassExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}
FbmBaseObjectExchanger::FbmBaseObjectExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}
} // namespace Vorn::Cam
