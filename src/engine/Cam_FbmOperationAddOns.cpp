// The object exchanger's dispatch of an operation's add-ons to the exchangers that carry them.
#include "engine/Cam_FbmEngineExchangers.h"

#include "cam/Opr.h"
#include "engine/DBC.h"
#include "fbm/QivFbm.h"

namespace Vorn::Cam
{
namespace
{
// Flags of 0 select every add-on, not none. With AddOnNcms | AddOnUdes only those two exchangers
// run, so a caller that wants no add-ons must not make the call at all.
bool selected(int flags, int bit)
{
  return flags == 0 || (flags & bit) != 0;
}
} // namespace

// Each selected exchanger adds its part to the same engine operation, which must exist already.
// The bits are tested one by one, so any combination works.
void FbmObjectExchanger::importOperationAddOns(const OPR*       zqOperation,
                                               QivFbmOperation* fbmOperation, int flags) const
{
  DBC_REQUIRE((zqOperation != nullptr) && (fbmOperation != nullptr));
  if (!zqOperation || !fbmOperation)
    return;
  if (selected(flags, AddOnNcms))
    _ncmExchanger.importNcms(zqOperation, fbmOperation);
  if (selected(flags, AddOnUdes))
    _udeExchanger.importUdes(zqOperation, fbmOperation);
  if (selected(flags, AddOnCutLevels))
    _cutLevelExchanger.importCutLevels(zqOperation, fbmOperation);
  // The step-over exchanger reads the operation's drive method, which it does not change.
  if (selected(flags, AddOnStepOvers))
    _stepOverExchanger.importStepOvers(const_cast<OPR*>(zqOperation), fbmOperation);
  if (selected(flags, AddOnSubOps))
    _subOpExchanger.importSubOps(zqOperation, fbmOperation);
}

// Uses the same bits and order as the import, so equal flags cover the same add-ons both ways. The
// operation export calls this last, with 0, once parents, features and tool are in place.
void FbmObjectExchanger::exportOperationAddOns(const QivFbmOperation* fbmOperation,
                                               OPR* zqOperation, int flags) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (zqOperation != nullptr));
  if (!fbmOperation || !zqOperation)
    return;
  if (selected(flags, AddOnNcms))
    _ncmExchanger.exportNcms(fbmOperation, zqOperation);
  if (selected(flags, AddOnUdes))
    _udeExchanger.exportUdes(fbmOperation, zqOperation);
  if (selected(flags, AddOnCutLevels))
    _cutLevelExchanger.exportCutLevels(fbmOperation, zqOperation);
  if (selected(flags, AddOnStepOvers))
    _stepOverExchanger.exportStepOvers(fbmOperation, zqOperation);
  if (selected(flags, AddOnSubOps))
    _subOpExchanger.exportSubOps(fbmOperation, zqOperation);
}
} // namespace Vorn::Cam
