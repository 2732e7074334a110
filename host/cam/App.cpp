/*
 * Holds the current application and two CAM switches in plain globals, each behind a getter and a
 * setter; a separate table turns names into ids.
 */
#include "cam/App.h"

#include <cstring>

namespace
{
int g_currentApp = 0;

struct AppRow
{
  const char* name;
  int         id;
};
constexpr AppRow kApps[] = {
    {"APP_GATEWAY", 1}, {"APP_MODELING", 2}, {"APP_DRAFTING", 3}, {"APP_CAM", 16}, {"APP_VQX", 47},
};
} // namespace

int APP_ask_current_app_id()
{
  return g_currentApp;
}

void APP_set_current_app_id(int id)
{
  g_currentApp = id;
}

int APP_get_id(const char* name)
{
  if (!name)
    return -1;
  // The match is exact and case-sensitive, so app_cam yields -1 like a null name, while APP_CAM
  // yields 16.
  for (const AppRow& row : kApps)
    if (std::strcmp(row.name, name) == 0)
      return row.id;
  return -1;
}

namespace
{
bool g_oldStyleDialogs = false;
bool g_interopPath     = false;
} // namespace

bool CAM_ask_ui_comp_run_old_style_dialogs()
{
  return g_oldStyleDialogs;
}

void CAM_set_ui_comp_run_old_style_dialogs(bool on)
{
  g_oldStyleDialogs = on;
}

bool CAM_env_interop_path()
{
  return g_interopPath;
}

void CAM_set_env_interop_path(bool on)
{
  g_interopPath = on;
}
