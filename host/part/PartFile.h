#pragma once
// Part files: saving a part with everything it owns and loading it back.
//
// A part file is one SQLite database:
//   meta(key, value)              "format" = "Vorn part file", "format_version" = 1, "part" = the
//                                 file tag of the part object, "units"
//   classes(id, name, legacy_names, schema, schema_version, class_number, parent)
//                                 every class of a stored object and all its ancestors
//   objects(tag, class, owner, name, state)
//                                 file tags 1..n in host order; the part object is one of them
//   attributes(object, class, number, type, value)
//                                 one row per stored attribute value: class is the declaring
//                                 class, number and type word as registered; single integers,
//                                 logicals, tags and references are INTEGER, doubles REAL, texts
//                                 and UStrings TEXT, arrays and reference sets a BLOB (count,
//                                 then the elements little-endian; texts with their length)
//   sections(section, key, data)  rows of the registered sections (PartFileSection.h)
// Transient classes and transient rows are never stored; opaque pointers neither. References to
// objects outside the part are stored as null.
//
// Saving writes a new file beside the target in one transaction and renames it over the target,
// so a crash or kill during a save leaves the previous file as it was.
//
// Loading reads and checks the whole file before the session changes: a file that is not a part
// file, is truncated or damaged, holds a class unknown to the session (by schema and class number,
// or by name and legacy names, legacy schema names accepted), an attribute number unknown to its
// class, a value of the wrong type or a schema version newer than the registered one raises an
// error whose message starts with the file name and says what was wrong; the session is then
// exactly as before. After the objects are created and their values read, the sections are
// loaded, the post-load hooks run (post_load) and every object of a class whose stored schema
// version is older than the registered one is converted once (Convert(storedVersion)); stored
// values of rows without member (obsolete rows) are present as optional values for that. Loaded
// objects get new tags.
//
// A part may be loaded partially: its objects then exist as stubs (OM_is_stub, TAG_ask_tag_loaded
// 0) until PART_ensure_parts_fully_loaded or PART_load_on_demand reads their values. A part opened
// through a reference set is loaded partially with some of its objects read (LoadOptions); the
// file's layout is the same, so every part file can be opened either way.

#include "sys/Types.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vorn::PartFile
{
// Saves the part to its file name or to path (which becomes its file name).
void Save(tag_t part, const std::string& path = std::string());

struct LoadOptions
{
  LoadOptions(bool partialLoad = false, std::string set = std::string())
      : partial(partialLoad), referenceSet(std::move(set))
  {
  }
  bool partial = false; // objects as stubs until the part is fully loaded
  // Opened through a reference set of the part (part/Assembly.h): only the set's members and what
  // they need (the objects they reference and their owners, with the kernel bodies of their solid
  // entities) are read; everything else stays in the file as stubs and bodies not read until the
  // part is fully loaded or another set is asked for (PART_load_reference_set). Empty or "Entire
  // Part", or a name the file holds no set of, reads the whole part (partially when partial).
  std::string referenceSet;
};
// Loads a part file; answers the new part. The part becomes work and root part when none is set.
tag_t Load(const std::string& path, const LoadOptions& options = LoadOptions());

// What a part file holds (camhost info). The file is first read and checked as a load reads it,
// so a file that a load refuses raises the same error here; nothing of it stays in the session.
struct ClassSummary
{
  std::string   name;
  std::string   schema;
  int           schemaVersion = 0;
  std::uint32_t classNumber   = 0;
  int           objectCount   = 0;
};
struct Summary
{
  int                       units       = 0;
  int                       objectCount = 0;
  std::vector<ClassSummary> classes; // classes of stored objects and their ancestors
};
Summary Inspect(const std::string& path);

// Loads from memory (the loader's fuzz target): the bytes are written to a scratch file first.
tag_t LoadFromBytes(const std::string& bytes, const std::string& displayName,
                    const LoadOptions& options = LoadOptions());
} // namespace Vorn::PartFile

// The host calls.
void  PART_save(tag_t part);
tag_t PART_load(const char* fileName);
// Makes partially loaded parts fully loaded; answers the number of parts that failed (0 all
// loaded; the failures are acknowledged host errors).
int PART_ensure_parts_fully_loaded(const std::vector<tag_t>& parts);
// Makes the part of the object fully loaded; 0 when it is, an error code otherwise.
int PART_load_on_demand(tag_t object, int options);
// Reads what the part's reference set needs of a part that is loaded partially (the whole part for
// "Entire Part"); 0 when it is read (or the part is fully loaded), an error code otherwise. A name
// the part holds no set of reads nothing and answers 0.
int PART_load_reference_set(tag_t part, const std::string& name);
