#pragma once
// The host's applications: which one the user is in (modelling, manufacturing, ...). Library code
// asks the current application to decide whether it may update features in bulk.
//
// Ids: 0 none (no application entered), 1 "APP_GATEWAY", 2 "APP_MODELING", 3 "APP_DRAFTING",
// 16 "APP_CAM", 47 "APP_VQX". An unknown name has id -1.

int  APP_ask_current_app_id();
void APP_set_current_app_id(int id);
int  APP_get_id(const char* name);

// The CAM application's session switches. Old-style dialogs: the host shows the dialogs of the
// older user interface (objects then name no dialog class of their own); off unless set. The
// interoperation path: the host is exchanging CAM data with another application, during which
// objects take over no pending update; off unless set.
bool CAM_ask_ui_comp_run_old_style_dialogs();
void CAM_set_ui_comp_run_old_style_dialogs(bool on);
bool CAM_env_interop_path();
void CAM_set_env_interop_path(bool on);
