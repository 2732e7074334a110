#pragma once
// The manual moves of a CAM operation (its sub-operations, parameter 7000) as engine add-ons of
// the operation member "GenericMotionControl", and back.
//
// A move becomes an object of the engine sub-operation class that stands for its move type
// (6100 of its move data), with the move data's values and the move's name. A container's moves
// follow as children of the container's object, then its custom parameters, then an end marker
// "<name>_End" of the class "<class>End"; a machine control's events (the holder its move data
// names in 1600) follow as children named "<class>_<n>" from 1, then its end marker. Children
// name "GenericMotionControl" as their parent member. A move whose type has no engine class is
// logged (E_UndefinedClassType, "SubOp Type") and left out; the other moves go on.
//
// Export replaces every move of the operation by moves made from the member's list (an empty
// list removes them all); a member that holds no list leaves the operation alone. A container's
// custom-parameter children go into its move data, not into moves of their own, and end markers
// make no move.

#include "engine/Cam_FbmCustomParamExchanger.h"
#include "engine/Cam_FbmParamExchanger.h"
#include "engine/Cam_FbmUdeExchanger.h"

#include <string>
#include <vector>

class OPR;
class PARAM;
class QivFbmOperationAddOn;
class QivObject;

namespace Vorn::Cam
{
class ManualMove;
class Subop;

class FbmSubOpExchanger : public FbmParamExchanger
{
public:
  static constexpr const char* fbmOperationSubOpMemberName = "GenericMotionControl";
  static constexpr const char* fbmReferenceSubOpMemberName = "ReferenceSubop";
  static constexpr const char* fbmMachineControlTypeName   = "MachineControl";

  explicit FbmSubOpExchanger(FbmEngine* engine);
  ~FbmSubOpExchanger() override;

  void       importSubOps(const OPR* zqOperation, QivObject* fbmOperation) const;
  void       exportSubOps(const QivObject* fbmOperation, OPR* zqOperation) const;
  QivObject* importSubOp(const Subop* zqSubOp) const;
  void       importSubOp(const Subop* zqSubOp, QivObject* fbmSubOp) const;
  Subop*     exportSubOp(const QivObject* fbmSubOp) const;
  void       exportSubOp(const QivObject* fbmSubOp, Subop* zqSubOp) const;

  void importContainerSubOp(const ManualMove* zqMove, QivObject* fbmMove) const;
  void exportContainerSubOp(const QivObject* fbmMove, ManualMove* zqMove) const;
  void importMachineControl(const ManualMove* zqMove, QivObject* fbmMove) const;
  void exportMachineControl(const QivObject* fbmMove, ManualMove* zqMove) const;
  void importCustomParams(const ManualMove* zqMove, QivObject* fbmParent) const;
  void exportCustomParams(const QivObject* fbmParent, ManualMove* zqMove) const;

  // The engine class name of a move; empty when no class stands for its move type.
  std::string getFbmSubOpTypeName(const Subop* zqSubOp) const;
  bool        isContainerSubOp(const QivObject* fbmSubOp) const;
  bool        isMachineControl(const QivObject* fbmSubOp) const;

  // The moves of a tag list attribute, in order (tags of no move left out).
  static std::vector<ManualMove*> _getManualMoves(const PARAM* zqObject, int zqAttrIndex);
  // The own moves of an operation (7000) or of a container.
  static std::vector<Subop*> _getSubOps(const PARAM* zqObject);
  static std::vector<Subop*> _getSubOps(const Subop* zqObject);
  static void                _appendSubop(PARAM* zqObject, Subop* zqSubOp);
  static void                _appendSubop(Subop* zqObject, Subop* zqSubOp);
  // Takes the move (every move when none is given) off the operation's list; a removed move is
  // deleted by the host's next update.
  static void _removeSubop(PARAM* zqObject, Subop* zqSubOp = nullptr);
  // The end marker of a composite; the caller makes it a child.
  QivFbmOperationAddOn* _createCompositeEnd(const QivObject* fbmComposite) const;

private:
  FbmUdeExchanger         _udeXchr;
  FbmCustomParamExchanger _customParamXchr;
};
} // namespace Vorn::Cam
