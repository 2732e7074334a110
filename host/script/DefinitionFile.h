#pragma once
// Reading a file of Tcl definitions under the conditions of MOM_TCL's definition file (Mom.h): a
// regular file owned by the user, writable by nobody else, not a symbolic link and not hard-linked
// elsewhere; the checks are made on the open file. 0 and the text, or kErrorDefinitionFile and
// the reason.
#include <string>

namespace Vorn::Script
{
int ReadDefinitionFile(const char* path, std::string* content, std::string* reason);
} // namespace Vorn::Script
