#include "engine/Cam_FbmEngineExchangers.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"
#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Vorn::Cam
{
namespace
{
const QivClass* lengthTolerance()
{
  return QivConClass::findClass("Qiv.Tolerance<" + QivLengthClass::getInstance()->getName() + ">",
                                true);
}
// A list of datum geometry, the form every role of the knowledge has.
const QivClass* datumGeometryList()
{
  return QivConClass::findClass(std::string("Qiv.ObjList<") +
                                    QivFbmObjectModel::DatumGeometryTypeName + ":" +
                                    QivFbmObjectModel::RefGeometryTypeName + ">",
                                true);
}
std::string stepName(std::size_t n, bool pocket, const std::string& variant)
{
  char name[48];
  std::snprintf(name, sizeof name, pocket ? "STEP%zuPOCKET%s" : "STEP%zuHOLE%s", n,
                variant.c_str());
  return name;
}
} // namespace

FbmClassExchanger::FbmClassExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmClassExchanger(engine)
{
}
FbmBaseClassExchanger::FbmBaseClassExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmClassExchanger(engine)
{
}
FbmBaseObjectExchanger::FbmBaseObjectExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}

QivFbmClass* FbmBaseClassExchanger::importBaseFeatureClass(const std::string& name,
                                                           const QivClass*    super) const
{
  auto* model = dynamic_cast<Vorn::Mfg::Core::FbmObjectModel*>(getModel());
  if (model == nullptr || !dynamic_cast<const QivFbmFeatureType*>(super) ||
      getClass(QivFbmObjectModel::FeaturePackageName, name) != nullptr)
    return nullptr;
  try
  {
    return const_cast<QivFbmClass*>(static_cast<const QivFbmClass*>(model->appendBaseClass(
        std::make_unique<QivFbmFeatureType>(QivFbmObjectModel::FeaturePackageName, name, super))));
  }
  catch (const std::string& reason)
  {
    getEngine()->logError("%s", reason.c_str());
    return nullptr;
  }
}

QivFbmClass* FbmBaseClassExchanger::featureClass(const std::string& name) const
{
  return const_cast<QivFbmClass*>(
      dynamic_cast<const QivFbmClass*>(getClass(QivFbmObjectModel::FeaturePackageName, name)));
}

void FbmBaseClassExchanger::importStepFeatures(QivFbmClass* super)
{
  DBC_REQUIRE(super != nullptr, "super != nullptr");
  if (super == nullptr)
    return;
  QivFbmClass* step = featureClass("STEP");
  if (step == nullptr)
  {
    step = importBaseFeatureClass("STEP", super);
    if (step == nullptr)
      return;
    step->setAbstract(true);
    importClassMember(step, "CHAMFER", "", QivStringClass::getInstance());
    importClassMember(step, "TILTED_TOP_DEPTH", "", QivLengthClass::getInstance());
  }
  for (std::size_t n = 1; n <= 6; ++n)
    for (const bool pocket : {false, true})
    {
      QivFbmClass* parent = n == 1 ? step : featureClass(stepName(n - 1, pocket, ""));
      if (parent == nullptr)
        continue;
      _importStepFeature(UString(stepName(n, pocket, "")), n, pocket, parent);
      if (pocket || n < 3)
        continue;
      const int limit = static_cast<int>(std::ceil(static_cast<float>(n) * 0.5f)) - 1;
      for (int i = 1; i <= limit; ++i)
        _importStepFeature(UString(stepName(n, false, std::to_string(i))), n, false, parent);
    }
}

void FbmBaseClassExchanger::_importStepFeature(const UString& stepTypeName, std::size_t stepNr,
                                               bool pocket, QivFbmClass* super)
{
  DBC_REQUIRE(!stepTypeName.empty() && stepNr > 0 && super != nullptr,
              "!stepTypeName.empty() && (stepNr > 0) && (super != nullptr)");
  if (stepTypeName.empty() || stepNr == 0 || super == nullptr ||
      featureClass(stepTypeName.utf8()) != nullptr)
    return;
  QivFbmClass* type = importBaseFeatureClass(stepTypeName.str(), super);
  if (type == nullptr)
    return;
  _importStepMembers(type, pocket, stepNr);
  QivFbmClass* thread = importBaseFeatureClass(type->getSimpleName() + "_THREAD", type);
  if (thread != nullptr)
    _importStepThreadMembers(thread, stepNr);
}

void FbmBaseClassExchanger::_importStepMembers(QivFbmClass* stepType, bool pocket,
                                               std::size_t stepNr)
{
  DBC_REQUIRE(stepType != nullptr, "stepType != nullptr");
  if (stepType == nullptr)
    return;
  using Step                = QivFbmStepHoleFeature;
  const QivClass* tolerance = lengthTolerance();
  const QivClass* faces     = datumGeometryList();
  const QivClass* angle     = QivAngleClass::getInstance();
  const QivClass* number    = QivDoubleClass::getInstance();
  auto            add       = [&](const std::string& name, const QivClass* type)
  { importClassMember(stepType, name, "", type); };
  add(Step::M_Diameter(stepNr), tolerance);
  add(Step::M_FacesCylinder(stepNr), faces);
  if (!pocket)
    add(Step::M_Depth(stepNr - 1), tolerance);
  for (const Step::TopBottom v : {Step::Top, Step::Bottom})
  {
    add(Step::M_AngleChamfer(v, stepNr), angle);
    add(Step::M_RadiusChamfer(v, stepNr), number);
    add(Step::M_DepthChamfer(v, stepNr), tolerance);
    add(Step::M_FacesChamfer(v, stepNr), faces);
  }
  if (stepNr == 1)
    for (const Step::TopBottom v : {Step::Top, Step::Bottom})
    {
      add(Step::M_DepthChamfer(v, 0), tolerance);
      add(Step::M_AngleChamfer(v, 0), angle);
      add(Step::M_RadiusChamfer(v, 0), number);
      add(Step::M_FacesChamfer(v, 0), faces);
    }
  else
  {
    add(Step::M_AngleBottom(stepNr - 1), angle);
    add(Step::M_FacesBottom(stepNr - 1), faces);
  }
  if (pocket)
    _importStepPocketMembers(stepType, stepNr);
}

void FbmBaseClassExchanger::_importStepPocketMembers(QivFbmClass* stepType, std::size_t stepNr)
{
  importClassMember(stepType, QivFbmStepHoleFeature::M_Depth(stepNr), "", lengthTolerance());
}

void FbmBaseClassExchanger::_importStepThreadMembers(QivFbmClass* stepType, std::size_t)
{
  DBC_REQUIRE(stepType != nullptr, "stepType != nullptr");
  if (stepType != nullptr)
    importClassMember(stepType, QivFbmStepHoleFeature::M_Thread(0), "",
                      QivThreadClass::getInstance());
}
} // namespace Vorn::Cam
