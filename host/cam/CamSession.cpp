/*
 * Keeps the one current CAM session and the process-wide state around it. The session owns up to
 * three libraries, the options, a tool query, a feature selection and a list of outdated features,
 * and callers get raw pointers into it that end with it. Features are collected first and updated
 * together later. Usage records and the custom dialog flag live outside the session, so starting
 * or ending one leaves them as they are.
 */
#include "cam/CamSession.h"

#include "cam/Hmop.h"
#include "cam/LibraryDatabase.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "om/ObjectStore.h"
#include "om/Update.h"

#include <dlfcn.h>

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

CAM_session::CAM_session() : m_options(std::make_unique<CAM_options>()) {}
CAM_session::~CAM_session()
{
  // Tool retrieval must not go on working with a library that ends with the session.
  for (const auto& library : m_libraries)
    if (library && CUTTER_assm_lib_ask_dbc() == library.get())
      CUTTER_assm_lib_set_dbc(nullptr);
}

// Null means either a kind outside 0 to 2 or an empty slot. The session keeps ownership, so the
// pointer is good only until SetLibrary replaces that slot or the session ends.
Vorn::DBC* CAM_session::AskLibrary(CAM_library_kind_t kind) const
{
  return kind >= 0 && kind < 3 ? m_libraries[static_cast<std::size_t>(kind)].get() : nullptr;
}

void CAM_session::SetLibrary(CAM_library_kind_t kind, std::unique_ptr<Vorn::DBC> library)
{
  if (kind < 0 || kind >= 3)
    return;
  std::unique_ptr<Vorn::DBC>& slot = m_libraries[static_cast<std::size_t>(kind)];
  // Must come before the move below, which destroys the old library while tool retrieval could
  // still point to it.
  if (slot && CUTTER_assm_lib_ask_dbc() == slot.get())
    CUTTER_assm_lib_set_dbc(nullptr);
  slot = std::move(library);
}

void CAM_session::LoadLibraries(const std::string& folder)
{
  const std::string dir = folder.empty() ? CAM_ask_library_directory() : folder;
  // All three are read before any is installed, so a damaged file changes nothing.
  std::array<std::unique_ptr<Vorn::DBC>, 3> loaded;
  // The order must match the values of CAM_library_kind_t, because the index is cast to the kind
  // when installing.
  const char* files[] = {"tool_library.xml", "machine_library.xml", "material_library.xml"};
  for (std::size_t i = 0; i < loaded.size(); ++i)
    loaded[i] = Vorn::DBC::Load(dir + "/" + files[i]);
  for (std::size_t i = 0; i < loaded.size(); ++i)
    SetLibrary(static_cast<CAM_library_kind_t>(i), std::move(loaded[i]));
}

void CAM_session::SetToolQuery(const Vorn::UString& text)
{
  if (text.empty())
    m_toolQuery.reset();
  else
    m_toolQuery = Vorn::QRY_transFactory::transient_query(text);
}

// Null tags and duplicates are dropped, so a feature is logged once per update however often it is
// marked.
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
  // Tags that no longer lead to an object are skipped. With three tags of which one is gone, two
  // objects are logged and a single update runs for both.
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

CAM_feature_selection* CAM_session::OpenFeatureSelection()
{
  if (!m_selection)
    m_selection = std::make_unique<CAM_feature_selection>();
  return m_selection.get();
}

void CAM_session::SetRuleFeatures(std::vector<tag_t> features)
{
  m_ruleFeatures = std::move(features);
}

CAM_session* CAM_session_start()
{
  // A session already running is destroyed here, after the new one is built, and pointers taken
  // from it become invalid.
  current() = std::make_unique<CAM_session>();
  return current().get();
}

void CAM_session_end()
{
  // What operations cached for their path generation goes with the session.
  OPR_release_geom_caches();
  current().reset();
}

bool CAM_env_fbm_disable_toolcache()
{
  const CAM_session* session = CAM_session_ask_current();
  return session && session->IsToolCacheDisabled();
}

std::string CAM_ask_library_directory()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CAM_ask_library_directory), &info) == 0 || !info.dli_fname)
    return "data/cam";
  // The folder is found relative to the loaded binary: /opt/app/lib/libx.so gives
  // /opt/app/lib/../data/cam, and a bare file name gives ./../data/cam.
  std::string path = info.dli_fname;
  const auto  cut  = path.find_last_of('/');
  path             = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
  return path + "/../data/cam";
}

CAM_options* CAM_ask_options()
{
  CAM_session* session = CAM_session_ask_current();
  return session ? session->AskOptions() : nullptr;
}

namespace
{
std::vector<std::string>& usageRecords()
{
  static std::vector<std::string> records;
  return records;
}
bool& customDialogPartLoaded()
{
  static bool loaded = false;
  return loaded;
}
} // namespace

void CAM_usage_set_context(const char* name, const char* value)
{
  usageRecords().push_back(std::string(name ? name : "") + "=" + (value ? value : ""));
}
void CAM_usage_notify_start()
{
  usageRecords().emplace_back("start");
}
void CAM_usage_notify_stop()
{
  usageRecords().emplace_back("stop");
}
// Returns the live list, so later notifications and a reset show through the reference.
const std::vector<std::string>& CAM_usage_records()
{
  return usageRecords();
}
void CAM_usage_reset()
{
  usageRecords().clear();
}

// True only for the call that changes the state; repeated calls return false until the part is
// unloaded.
bool CAM_load_custom_dialog_part()
{
  if (customDialogPartLoaded())
    return false;
  customDialogPartLoaded() = true;
  return true;
}
void CAM_unload_custom_dialog_part()
{
  customDialogPartLoaded() = false;
}
bool CAM_is_custom_dialog_part_loaded()
{
  return customDialogPartLoaded();
}
