#pragma once
// Names of CAM objects. Within a part every CAM object (PARAM and its subclasses) has its own
// name; names compare without regard to case, as the user sees them in the navigator.
//
// A valid name is 1 to CAM_name_max_chars characters (at most CAM_name_max_bytes bytes of UTF-8)
// of letters, digits, '_', '-' and '.'.

inline constexpr int CAM_name_max_chars      = 142;
inline constexpr int CAM_name_max_bytes      = 409;
inline constexpr int CAM_default_name_buffer = 400; // bytes CAM_ask_default_name may write

// Results of CAM_name_validate.
inline constexpr int CAM_name_ok       = 0;
inline constexpr int CAM_name_empty    = 1;
inline constexpr int CAM_name_too_long = 2;
inline constexpr int CAM_name_bad_char = 3;

// With check 0 only emptiness and length are checked; with check 1 the characters too. classId
// is the class the name is for (every class has the same rules here).
int CAM_name_validate(int classId, const char* name, int check);
// Whether a CAM object of the work part has the name.
bool CAM_name_exists(const char* name);
// A name for a new object of the class: base when it is valid and free, else base_1, base_2, ...
// (the first that is free). An empty base stands for the class name without its namespace. The
// result (with its 0) is written into buffer, which holds CAM_default_name_buffer bytes.
void CAM_ask_default_name(int classId, const char* base, char* buffer);
