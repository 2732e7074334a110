#pragma once
// CAM_module_root: the manufacturing module's root object of a part. It is stored with the part
// (one per part, owned by it) and owns, for the session, the part's feature recogniser: a library
// object behind the small base CAM_module_recognizer, made on demand by the factory that the
// library registers when it is loaded.
//
// The recogniser is not stored: after a reload, or after undo removed the root, it is made again
// on demand. GetFeatureRecognizer(true) without a registered factory raises 3935001 ("FTR module
// not found"); a factory that fails or answers none raises 3935002 ("FTR module error"); in both
// cases the root keeps no recogniser.

#include "om/Entity.h"

class CAM_module_root;

// Base of the recogniser that the library keeps on the root.
class CAM_module_recognizer
{
public:
  virtual ~CAM_module_recognizer() = default;

protected:
  CAM_module_recognizer() = default;
};

using CAM_module_recognizer_factory_t = CAM_module_recognizer* (*)(CAM_module_root* root);

class CAM_module_root : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "CAM_module_root";
  static int                   ThisClassId;

  // Null when there is none and create is false.
  CAM_module_recognizer* GetFeatureRecognizer(bool create);
  // Drops (deletes) the recogniser; the next GetFeatureRecognizer(true) makes a new one.
  void ResetFeatureRecognizer();

  // The library's factory. Registering does not touch existing recognisers; null unregisters it
  // and deletes every recogniser there is, as the library does while it is unloaded (their code
  // goes with it, so none may outlive it).
  static void SetRecognizerFactory(CAM_module_recognizer_factory_t factory);

  void cascade_destroy() override;
};

// The root of the part (NULL_TAG: the work part); null when it has none.
CAM_module_root* PART_ask_cam_module_root(tag_t part = NULL_TAG);
// The root of the part, created (owned by the part) when missing; null when there is no part.
CAM_module_root* PART_establish_cam_module_root(tag_t part = NULL_TAG);
