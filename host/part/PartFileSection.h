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
// Sections load in name order, except that sections registered as SectionOrder::First load before
// anything else of the part is read (the kernel's bodies, which bound objects need, below).
//
// A load function throws a Vorn::Error::Exception on bad data; the whole load then fails and the
// session stays as it was before the load (objects created by the load are discarded; the section
// itself must not keep anything it made before throwing). A section that keeps what it loaded
// outside the object model (the kernel's bodies) gives a discard function: when the load fails
// after the section loaded, discard is called with the part so that nothing of the failed load
// stays. Registering a name a second time replaces the earlier functions.

#include "sys/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace Vorn::OM
{
class Object;
class AttributeId;
struct Value;
} // namespace Vorn::OM

namespace Vorn::PartFile
{
struct SectionRow
{
  std::string key;
  std::string data;
};

using SaveSectionFn = std::function<std::vector<SectionRow>(tag_t part)>;
// Throws Vorn::Error::Exception on bad data: the whole load fails and the session stays as it was.
using LoadSectionFn    = std::function<void(tag_t part, const std::vector<SectionRow>& rows)>;
using DiscardSectionFn = std::function<void(tag_t part)>;

enum class SectionOrder
{
  Normal,
  First,
};

void RegisterSection(const std::string& name, SaveSectionFn save, LoadSectionFn load,
                     SectionOrder order = SectionOrder::Normal, DiscardSectionFn discard = {});
void UnregisterSection(const std::string& name);
// Bound classes: objects that stand for entities of a service below the part layer and live under
// that service's tags (the kernel's solid entities, kernel/SolidEntity.h), which are new after
// every load. Such an object keeps its binding in stored rows of its own. Before a part is saved,
// refresh is given all of the part's objects of the class (and its subclasses) and writes each
// one's binding into those rows. On load, once the First sections are loaded and before any value
// is read, bind is given the part and every such object of the file (class and stored values) and
// answers, per object, the tag it binds to now; the object is made under that tag (a tag already
// taken fails the load as damaged). NULL_TAG drops the object: references to it load as null and
// reference sets leave it out. Both take all objects at once, so that a service looks its
// entities up once per save or load.
using RefreshBindingFn = std::function<void(tag_t part, const std::vector<OM::Object*>& objects)>;
using StoredValueFn    = std::function<OM::Value(const OM::AttributeId& attribute)>;
struct StoredBoundObject
{
  int           classId = 0;
  StoredValueFn stored;
};
using BindFn =
    std::function<std::vector<tag_t>(tag_t part, const std::vector<StoredBoundObject>& objects)>;
// Bound objects whose entities are read from rows of a section (the kernel's bodies, one row per
// body) may name the row each object needs (rowOf: the row's key, "" none). A part loaded through a
// reference set (PartFile.h) then reads only the rows its loaded objects need: the section's load
// function is called in steps, each time with rows it was not given before, and every bound object
// of a row read joins the objects read in that step.
using RowOfFn = std::function<std::string(const StoredBoundObject& object)>;
void RegisterBoundClass(const int* classIdGlobal, RefreshBindingFn refresh, BindFn bind,
                        const std::string& section = std::string(), RowOfFn rowOf = {});

// The class of a part's reference sets (part/Assembly.h): their name and member attributes, read
// by a load through a reference set before any object is made.
void RegisterReferenceSetClass(const int* classIdGlobal, const OM::AttributeId* nameAttribute,
                               const OM::AttributeId* membersAttribute);
} // namespace Vorn::PartFile
