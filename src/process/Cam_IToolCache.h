#pragma once
// Vorn::Cam::Fbm::IToolCache: the record sets of library tools that process generation offers to
// its rules, kept between generations of a session (see Cam_ToolCache.h).

#include "cam/LibraryDatabase.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <string>

namespace Vorn::Cam::Fbm
{
class IToolCache
{
public:
  using ClassInfo = const DBC::Class;

  // Starts a generation's use: part units (0 millimetre, 1 inch), the machine's description and
  // the part material's name make the context of every key; outputContext, while set, lets the
  // statistics be written. Cached record sets stay.
  virtual void Init(int units, const UString& machineDescription, const UString& materialName,
                    const void* outputContext) = 0;
  // Ends the generation's use: statistics, then the context is forgotten. Cached sets stay.
  virtual void Clear() = 0;
  // The record set of the tools of the class that pass the library-reference filter (empty: all
  // of the class); NULL_TAG when the library gave none.
  virtual tag_t GetToolRecordSet(const std::string& filter, DBC* library, ClassInfo* classInfo) = 0;
  // The integer the library's query of the class gives (0 when no query could be made).
  virtual int GetToolQueryValue(const std::string& filter, DBC* library, ClassInfo* classInfo) = 0;
  // Deletes every cached record set and forgets every cached value.
  virtual void ReleaseRecordSets() = 0;
  virtual ~IToolCache()            = default;
};
} // namespace Vorn::Cam::Fbm
