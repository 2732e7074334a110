#pragma once
// The host's applications: which one the user is in (modelling, manufacturing, ...). Library code
// asks the current application to decide whether it may update features in bulk.
//
// Ids: 0 none (no application entered), 1 "APP_GATEWAY", 2 "APP_MODELING", 3 "APP_DRAFTING",
// 16 "APP_CAM", 47 "APP_VQX". An unknown name has id -1.

int  APP_ask_current_app_id();
void APP_set_current_app_id(int id);
int  APP_get_id(const char* name);
