#pragma once
// The non-cutting moves of an operation between the CAM operation and the engine operation.
//
// The operation's six move sets (default, initial, final, check, local, reposition) are objects
// of the engine class "Ncm" in the members "NcmDefault" .. "NcmReposition", with their clearance
// as "ClearanceOption" (0 inherited, 1 none, 2 an automatic clearance plane at
// "SafeClearanceDistance"); each set's six moves are objects in the members "<set><move>"
// ("NcmLocalRetract"), whose class names the move type after its first "_" as the enumeration
// "Enum_NCM_Move_Types" names it ("EngageRetract_Use_Retract"). Only members the operation's
// class has are exchanged; a move whose type the set inherits stays out of the engine operation,
// and an engine move class that names its set's source ("_Default" below the default set, the
// "_Use_Retract" kinds) makes the host move inherit again. Move classes of no type, and
// "Linear_With_Height" and "Minimum_Clearance", which the host cannot take, leave the host move
// as it was (warned); engage and retract moves of no own motion (none, same as engage) keep
// their parameters.

#include "engine/Cam_FbmParamExchanger.h"

#include <string>

class OPR;
class QivClass;
class QivFbmClass;
class QivFbmObject;
class QivFbmOperation;
class QivObject;
class QivUcString;

namespace Vorn::Cam
{
class Ncm;
class NcmData;

class FbmNcmExchanger : public FbmParamExchanger
{
public:
  static constexpr const char* fbmNcmClassName                   = "Ncm";
  static constexpr const char* fbmNcmMoveTypesEnumName           = "Enum_NCM_Move_Types";
  static constexpr const char* fbmNcmClearanceOptionMemberName   = "ClearanceOption";
  static constexpr const char* fbmNcmClearanceDistanceMemberName = "SafeClearanceDistance";

  explicit FbmNcmExchanger(FbmEngine* engine);
  ~FbmNcmExchanger() override;

  // "NcmDefault" .. "NcmReposition"; "Engage" .. "Traverse".
  static const char* setMemberName(int setIndex);
  static const char* moveSuffix(int moveIndex);

  void exportNcms(const QivFbmOperation* fbmOperation, OPR* zqOperation) const;
  void exportNcms(const QivFbmOperation* fbmOperation, Ncm* const* zqNCMs, int zqNcmCnt) const;
  void exportNcm(const QivFbmOperation* fbmOperation, Ncm* zqNcm, int setIndex) const;
  void importNcms(const OPR* zqOperation, QivFbmOperation* fbmOperation) const;
  void importNcms(const Ncm* const* zqNCMs, int zqNcmCnt, QivFbmOperation* fbmOperation) const;
  void importNcm(const Ncm* zqNcm, int setIndex, QivFbmOperation* fbmOperation) const;

  // The move type name of a move class name: what follows its first "_"; false when nothing does.
  static bool _getMoveTypeName(const QivUcString& className, QivUcString& moveTypeName);
  // Whether the class name's move type name is exactly that one.
  static bool _hasMoveTypeName(const QivUcString& className, const QivUcString& moveTypeName);

protected:
  void            _exportClearanceOption(const QivObject* fbmNcm, Ncm* zqNcm) const;
  void            _importClearanceOption(const Ncm* zqNcm, QivObject* fbmNcm) const;
  int             _setMoveType(const QivObject* fbmNcmData, NcmData* zqNcmData, bool inherit) const;
  int             _mapNcmClass2MoveType(const QivClass* ncmClass) const;
  const QivClass* _mapMoveType2NcmClass(int moveType, const QivClass* ncmBase) const;
  // Whether the engine move class stands for "take the source's move".
  static bool _inheritsMove(const std::string& className, int setIndex);
};
} // namespace Vorn::Cam
