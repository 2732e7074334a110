#pragma once
// The step-over settings of an operation between the CAM operation and the engine operation. The
// engine operation holds them in up to five list members ("Stepover", "Axial_Stepover",
// "Depth_per_Cut", "Depth_Increments", "Rough_Stepover"), each declared as a list of its
// step-over family; the class of the objects names the method, the host stores it as the integer
// value of the family's parameter (see Cam_FbmStepOverTable.h). Methods of several passes carry
// their rows as list-valued parameters, one object per row; the others are one object.
//
// A member that does not fit (missing, not a list of a family, a value of no method, a method of
// no value, a drilling cycle that refuses it) is skipped without a message and the others go on.
// Import runs only while the debug flag "Cam_RefactorCreateFeatureProcessStepCL" is on (its
// default); export leaves turning operations alone once the user changed their rough or finish
// step-over settings (status above 1 on 2812, 2813 or 2810).
//
// The extra attributes exchanged for "MultipleSurfaceContour" (275, 1690) are the state of the
// exchange in progress: each import or export of a member sets them, also through const calls,
// and getParamAttrNames reads them while that member's values move.

#include "engine/Cam_FbmParamExchanger.h"

#include <string>
#include <unordered_map>

class OPR;
class QivObject;

namespace Vorn::Cam
{
class FbmStepOverExchanger : public FbmParamExchanger
{
public:
  static constexpr const char* fbmCycleMemberName          = "Cycle";
  static constexpr const char* fbmFeatureTypeMemberName    = "Feature_Type_Name";
  static constexpr const char* fbmMultipleObjectMemberName = "MultipleObject";

  explicit FbmStepOverExchanger(FbmEngine* engine);
  ~FbmStepOverExchanger() override;

  void importStepOvers(OPR* zqOperation, QivObject* fbmOperation) const;
  void exportStepOvers(const QivObject* fbmOperation, OPR* zqOperation) const;

  void getParamAttrNames(const PARAM* zqObject, AttrNames& names) const override;

private:
  static bool   IsMultipleStepover(const std::string& className);
  void          SetAdditionalParamIndices(const std::string& className) const;
  static bool   ShouldProcess(const OPR* zqOperation);
  bool          CheckCycleTable(const QivObject* fbmOperation, const std::string& className) const;
  static PARAM* GetImportParam(OPR* zqOperation, const QivClass* itemClass);
  PARAM*        GetExportParam(OPR* zqOperation, const QivObject* stepOver) const;

  mutable std::unordered_map<int, std::string> m_additionalParamIndices;
};
} // namespace Vorn::Cam
