#pragma once
// The program's exchangers that the engine driver makes for every engine: the class exchanger
// (the program's classes into the object model), the object exchanger (host objects as engine
// objects and back), and the base class and base object exchangers (the classes and objects of
// the customisation base). Each is bound to its engine for life; their carrying is added by the
// subsystems that carry those objects.

#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmExchanger.h"

namespace Vorn::Cam
{
class FbmClassExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmClassExchanger
{
public:
  explicit FbmClassExchanger(FbmEngine* engine);
};

class FbmObjectExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmObjectExchanger
{
public:
  explicit FbmObjectExchanger(FbmEngine* engine);
};

class FbmBaseClassExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  explicit FbmBaseClassExchanger(FbmEngine* engine);
};

class FbmBaseObjectExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  explicit FbmBaseObjectExchanger(FbmEngine* engine);
};
} // namespace Vorn::Cam
