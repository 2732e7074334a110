#pragma once
// The host's option database: named text options of the site, read from the options file that the
// environment variable TELV_OPTIONS_FILE names. Each line "NAME = value" sets one option (blanks
// around name and value are dropped, a line starting with '#' is a comment, a later line for a
// name replaces an earlier one). The file is read again whenever the variable or the file's
// modification time has changed since the last read; no variable or no file is an empty database.

#include "sys/UString.h"

// Raised by PMAN_get_string for an option the database does not hold.
inline constexpr int PMAN_err_option_not_found = 3550001;

// The option's text; raises PMAN_err_option_not_found naming the option when there is none.
Vorn::UString PMAN_get_string(const char* name);
