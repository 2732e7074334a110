#include "cam/CamModuleRoot.h"

#include "cam/Param.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <map>
#include <memory>

int CAM_module_root::ThisClassId = 0;

namespace
{
CAM_module_recognizer_factory_t g_factory = nullptr;

// Recognisers by root tag. Kept beside the roots rather than in them, so that a root that undo
// removes without running its hooks leaves nothing behind once it is noticed gone. The table
// itself is never destroyed: the library empties it while it is unloaded, which at the end of the
// process may come after the host's own tables are gone.
std::map<tag_t, std::unique_ptr<CAM_module_recognizer>>& recognizers()
{
  static auto* r = new std::map<tag_t, std::unique_ptr<CAM_module_recognizer>>();
  return *r;
}

void dropDeadRoots()
{
  auto& r = recognizers();
  for (auto it = r.begin(); it != r.end();)
    if (!TAG_ask_pointer_of_tag(it->first))
      it = r.erase(it);
    else
      ++it;
}
} // namespace

CAM_module_recognizer* CAM_module_root::GetFeatureRecognizer(bool create)
{
  dropDeadRoots();
  auto& r = recognizers();
  if (auto it = r.find(Tag()); it != r.end())
    return it->second.get();
  if (!create)
    return nullptr;
  if (!g_factory)
    ERROR_RAISE(Vorn::CamHost::kErrorFtrModule, "FTR module not found");
  CAM_module_recognizer* made = nullptr;
  try
  {
    made = g_factory(this);
  }
  catch (const Vorn::Error::Exception&)
  {
    ERROR_RAISE(Vorn::CamHost::kErrorFtrModuleFail, "FTR module error");
  }
  if (!made)
    ERROR_RAISE(Vorn::CamHost::kErrorFtrModuleFail, "FTR module error");
  r[Tag()].reset(made);
  return made;
}

void CAM_module_root::ResetFeatureRecognizer()
{
  recognizers().erase(Tag());
}

void CAM_module_root::SetRecognizerFactory(CAM_module_recognizer_factory_t factory)
{
  g_factory = factory;
  if (!factory)
    recognizers().clear();
}

void CAM_module_root::cascade_destroy()
{
  ResetFeatureRecognizer();
  Vorn::CSO::cascade_destroy();
}

CAM_module_root* PART_ask_cam_module_root(tag_t part)
{
  if (part == NULL_TAG)
    part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return nullptr;
  // The root found last for each part, while it lives in that part: the features of a part ask
  // for it many times in one job, and looking through the part's objects costs as many objects.
  static std::map<tag_t, tag_t> found;
  if (const auto it = found.find(part); it != found.end())
    if (auto* root = Vorn::OM::TagToTypedPointer<CAM_module_root>(it->second);
        root && PART_ask_part_of_object(it->second) == part)
      return root;
  for (tag_t t : PART_cycle_objects(part, CAM_module_root::ThisClassId))
    if (auto* root = Vorn::OM::TagToTypedPointer<CAM_module_root>(t))
    {
      found[part] = t;
      return root;
    }
  found.erase(part);
  return nullptr;
}

CAM_module_root* PART_establish_cam_module_root(tag_t part)
{
  if (part == NULL_TAG)
    part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return nullptr;
  if (CAM_module_root* root = PART_ask_cam_module_root(part))
    return root;
  auto* root = dynamic_cast<CAM_module_root*>(
      Vorn::OM::ObjectFactory::CreateObject(CAM_module_root::ThisClassId, 0, nullptr));
  root->init_object(part);
  return root;
}
