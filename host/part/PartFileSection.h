#pragma once
// Extra tables that travel inside a part file.
//
// A service below the part layer that keeps its own data per part (the solid kernel's bodies as
// BREP text with the registry's entity order and face attributes) registers a named section. On
// save, the part file calls every section's save function and writes the rows it answers into the
// file's section table (section name, key, data) inside the same transaction as the objects, so a
// part is always saved whole. On load, each section's load function gets the rows stored under its
// name after the part's objects have been created and read and before the post-load hooks run; a
// section that was not saved gets an empty list.
//
// A load function throws a Vorn::Error::Exception on bad data; the whole load then fails and the
// session stays as it was before the load (objects created by the load are discarded; the section
// itself must not keep anything it made before throwing). Registering a name a second time
// replaces the earlier functions.

#include "sys/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace Vorn::PartFile
{
struct SectionRow
{
  std::string key;
  std::string data;
};

using SaveSectionFn = std::function<std::vector<SectionRow>(tag_t part)>;
// Throws Vorn::Error::Exception on bad data: the whole load fails and the session stays as it was.
using LoadSectionFn = std::function<void(tag_t part, const std::vector<SectionRow>& rows)>;

void RegisterSection(const std::string& name, SaveSectionFn save, LoadSectionFn load);
void UnregisterSection(const std::string& name);
} // namespace Vorn::PartFile
