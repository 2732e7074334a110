#pragma once
// The cut levels of a planar-milling operation (PMOP) between the CAM operation and the engine
// operation's member "CutLevel".
//
// The member holds either one cut-level object, whose class stands for the operation's cut depth
// type (its class value, or the default, of "PARAM_cutlevel_method": "0" .. "4"), or a list of
// range objects ("ZLevelRange": "RangeDepth" below the top along the tool axis, "DepthPerCut")
// with one base object ("ZLevelBase": "TopZc", "Cut_Level_Range_Type", the operation's other
// cut-level parameters), listed last on import.
//
// Export writes the base object's parameters and then the levels by its range type: 1 a new top
// "TopZc" above the highest feature of the operation's feature geometry group (or the old top)
// and one level per range below it, the old bottom taken away; 2 the top "TopZc" above the
// highest feature and the bottom "RangeDepth" below the top; 0 (automatic) writes no level and
// says so when range objects were given. The levels are stored only when they could be written;
// an operation that had no cut-level feature is left without one. Import reads the levels back
// into range objects (none for automatic levels, with a message) and runs only while the debug
// flag "Cam_RefactorCreateFeatureProcessStepCL" is on (its default). Operations of other kinds
// are left alone both ways.

#include "engine/Cam_FbmParamExchanger.h"

#include <vector>

class OPR;
class PMOP;
class QivClass;
class QivFbmOperation;
class QivObject;
struct CLV_s;

namespace Vorn::Cam
{
class FbmCutLevelExchanger : public FbmParamExchanger
{
public:
  static constexpr const char* fbmCutLevelZLevelBaseClassName     = "ZLevelBase";
  static constexpr const char* fbmCutLevelZLevelRangeClassName    = "ZLevelRange";
  static constexpr const char* fbmDepthPerCutMemberName           = "DepthPerCut";
  static constexpr const char* fbmRangeDepthMemberName            = "RangeDepth";
  static constexpr const char* fbmTopZcMemberName                 = "TopZc";
  static constexpr const char* fbmCutLevelRangeTypeMemberName     = "Cut_Level_Range_Type";
  static constexpr const char* fbmCutRangeSubdivideTypeMemberName = "Cut_Range_Subdivide_Type";
  static constexpr const char* fbmCutLevelClassMember             = "PARAM_cutlevel_method";
  static constexpr const char* fbmCutLevelMemberName              = "CutLevel";

  explicit FbmCutLevelExchanger(FbmEngine* engine);
  ~FbmCutLevelExchanger() override;

  void exportCutLevels(const QivFbmOperation* fbmOperation, OPR* zqOperation) const;
  void importCutLevels(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;

  // The cut depth type a single cut-level class stands for; -1 for none or one outside 0 .. 4.
  static int cutLevelMethod(const QivClass* cls);

private:
  void exportRanges(const QivObject* base, const std::vector<const QivObject*>& ranges,
                    PMOP* zqOperation) const;
  bool writeRangesOneByOne(const QivObject* base, const std::vector<const QivObject*>& ranges,
                           PMOP* zqOperation) const;
  bool writeOneRange(const QivObject* base, const std::vector<const QivObject*>& ranges,
                     PMOP* zqOperation) const;
  // The operation's levels brought up to date, with their normal; null (logged) for none.
  CLV_s* prepareLevels(PMOP* zqOperation, double normal[3]) const;
  void   importRanges(const PMOP* zqOperation, QivObjList<QivObject*>& list, QivObject* base) const;
};
} // namespace Vorn::Cam
