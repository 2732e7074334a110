#pragma once
// Host callback lists by reason.
//
// A reason is a name ("cam object update") with a number > 0. The host registers the reasons it
// calls; CALLBACK_ask_reason_number answers 0 for a name nobody registered. Functions are called
// in the order they were added with the caller's data and the function's own client data.

using CALLBACK_function_t = void (*)(int reason, void* callData, void* clientData);

// The reasons the host defines at start.
inline constexpr const char* CALLBACK_reason_cam_object_update     = "cam object update";
inline constexpr const char* CALLBACK_reason_feature_observes_less = "Feature observes less";
inline constexpr const char* CALLBACK_reason_feature_recognition_update =
    "Feature Recognition Update";
inline constexpr const char* CALLBACK_reason_update_end = "update end";

int   CALLBACK_register_reason(const char* name); // number of the reason, new or existing
int   CALLBACK_ask_reason_number(const char* name);
void* CALLBACK_add_function(int reason, CALLBACK_function_t function, void* clientData);
void  CALLBACK_remove_function(void* handle);
void  CALLBACK_call_list(int reason, void* callData);
int   CALLBACK_ask_function_count(int reason);
