#pragma once
// The modelling service's registry of dependent-object reporters, and the occurrence look-up
// that reporters use.
//
// Before the replacement assistant of the modelling application swaps a piece of geometry, it asks
// every registered reporter which objects depend on that entity; each reporter appends tags and
// the names to show and answers whether it added any. Reporters are called in registration order;
// registering the same function twice makes it answer twice (the registry does not merge them).
// The registry lives for the session.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

using PEM_dependent_objects_cb_t = bool (*)(tag_t entity, std::vector<tag_t>& objects,
                                            std::vector<Vorn::UString>& names);

void PEM_RegisterCallbackToReportDependentObjects(PEM_dependent_objects_cb_t callback);
// Takes back one registration of the reporter (the latest); false when it was not registered.
bool PEM_UnregisterCallbackToReportDependentObjects(PEM_dependent_objects_cb_t callback);
int  PEM_ask_dependent_object_callback_count();
// What the replacement assistant gathers: every reporter is asked; true when any added.
bool PEM_ReportDependentObjects(tag_t entity, std::vector<tag_t>& objects,
                                std::vector<Vorn::UString>& names);
// Test support: forget every reporter.
void PEM_ClearDependentObjectCallbacks();

// Entity occurrences (in any loaded assembly) whose prototype is the entity, in creation order.
std::vector<tag_t> OCC_ask_occurrences_of_entity(tag_t entity);
