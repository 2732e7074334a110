#pragma once
// The suitable library tools of an operation: the records of the session's tool library that the
// operation's tool query (parameter 5600) selects, in library order (the root classes in file
// order, each with its subclasses' records in file order), under the library's search variables.
//
// The list is read once into a context that the caller frees. Its count is the number of
// selected records and every index gives an entry: a record of a class that mounts as no tool (a
// holder the query also selects) is listed too, and retrieving it is what refuses it. An
// operation without a query, or a session without a tool library, has an empty list.

#include "sys/UString.h"

class OPR;
struct OPR_suitable_tools_s;

// One entry of the list; it begins with the tool's library reference.
struct OPR_suitable_tool_t
{
  Vorn::UString libref;
  Vorn::UString className; // the record's library class
};

// The count of the operation's list; *context receives the list (null for an empty one), which
// OPR_free_suitable_tools frees. Raises kErrorQuerySyntax for a stored query the library cannot
// read.
int OPR_ask_suitable_tools(const OPR* operation, OPR_suitable_tools_s** context);
// Whether the list gives an entry at the index (false outside 0 .. count - 1); the entry is
// written when one is given.
bool OPR_ask_suitable_tool(const OPR_suitable_tools_s* context, int index,
                           OPR_suitable_tool_t* entry);
void OPR_free_suitable_tools(OPR_suitable_tools_s* context);
