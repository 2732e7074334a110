#include "cam/CamSession.h"

#include "om/ObjectStore.h"
#include "om/Update.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<CAM_session>& current()
{
  static std::unique_ptr<CAM_session> s;
  return s;
}
} // namespace

void CAM_session::AddOutdatedFeature(tag_t feature)
{
  if (feature != NULL_TAG &&
      std::find(m_outdated.begin(), m_outdated.end(), feature) == m_outdated.end())
    m_outdated.push_back(feature);
}

void CAM_session::UpdateAllOutdatedFeatures()
{
  // Taken first: an update may mark more features outdated, which then wait for the next call.
  std::vector<tag_t> features;
  features.swap(m_outdated);
  bool any = false;
  for (tag_t t : features)
    if (Vorn::OM::Object* o = TAG_ask_pointer_of_tag(t))
    {
      UPDATE_log_object_to_update(o);
      any = true;
    }
  if (any)
    UPDATE_do_update();
}

CAM_session* CAM_session_ask_current()
{
  return current().get();
}

CAM_session* CAM_session_start()
{
  current() = std::make_unique<CAM_session>();
  return current().get();
}

void CAM_session_end()
{
  current().reset();
}
