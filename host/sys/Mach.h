#pragma once
// MACH_: machine-level questions: numbers, the user and the machine.
//
// MACH_classify_double sorts a double into the classes that the host's readers test before they
// store a value: every finite value (zero and subnormal values included) is an ordinary number,
// NaN of either kind is class 4, an infinity of either sign is class 5. Classes 0, 1 and 3 are not
// given by this host.

#include "sys/UString.h"

enum MACH_real_class_e
{
  MACH_REAL_NUMBER   = 2,
  MACH_REAL_NAN      = 4,
  MACH_REAL_INFINITE = 5
};

// The class of *value; a null pointer counts as not a number.
int MACH_classify_double(const double* value);

// The login name of the user the process runs as (the password database, else $USER), and the
// machine's network node name; "unknown" when the system gives none. Used in the headers of the
// information listings the host writes.
UString MACH_ask_username();
UString MACH_ask_nodename();
