// Listing files of the feature manager in the host's temporary directory: unique file names, and
// the feature update information that the records and groups append to during updates.
#include "feature_groups/mfm.h"

#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Cfi.h"
#include "sys/Log.h"
#include "sys/Mach.h"

#include <cstdio>

namespace
{
// The update listing of the session. The file is made new and exclusive (never an entry that is
// already there, never through a link, readable by the user only) and kept open: entries go to
// the file this session made, not to whatever a name in a shared directory names later. When the
// file is gone (deleted, or replaced by another), the next entry starts a new one.
struct UpdateListing
{
  std::string path;
  std::FILE*  file       = nullptr;
  bool        firstWrite = true;
  std::string workPart;

  ~UpdateListing()
  {
    if (file)
      CFI_close_file(file);
  }
};

UpdateListing& listing()
{
  static UpdateListing state;
  return state;
}

// A name in the temporary directory; empty when none can be made. The reservation the host makes
// for the unique part is given back when the name is derived from it.
std::string temporaryPath(const char* prefix, const char* base)
{
  Vorn::UString directory, unique, path;
  if (CFI_ask_temporary_directory(directory) != 0 || !CFI_ask_directory_exist(directory.utf8()) ||
      CFI_create_unique_filename(unique) != 0)
    return std::string();
  std::string name = unique.utf8();
  if (prefix || base)
  {
    name = std::string(prefix ? prefix : "") + (base ? std::string(base) + "_" : "") + name;
    Vorn::UString reservation;
    if (CFI_merge_filespec(directory.utf8(), unique.utf8(), CFI_FILE_TYPE_PLAIN, reservation) == 0)
      CFI_delete_file(reservation.utf8(), 0);
  }
  if (CFI_merge_filespec(directory.utf8(), name.c_str(), CFI_FILE_TYPE_PLAIN, path) != 0)
    return std::string();
  return path.utf8();
}

void writeEntry(UpdateListing& state, const char* text)
{
  const std::string part = PART_ask_filename_of_part(CONTEXT_ask_work_part());
  if (part != state.workPart)
  {
    state.workPart = part;
    CFI_write_line(state.file, ("Current work part              :  " + part).c_str());
    CFI_write_line(state.file, " ");
  }
  if (text)
  {
    CFI_write_line(state.file, text);
    CFI_write_line(state.file, " ");
  }
  CFI_flush_file(state.file);
}

void writeHeader(std::FILE* file)
{
  const std::string rule(70, '=');
  CFI_write_line(file, rule.c_str());
  CFI_write_line(file, ("Information listing created by :  " + MACH_ask_username().str()).c_str());
  CFI_write_line(file, ("Node name                      :  " + MACH_ask_nodename().str()).c_str());
  CFI_write_line(file,
                 (std::string("Date                           :  ") + ERROR_timestamp()).c_str());
  CFI_write_line(file, rule.c_str());
  CFI_write_line(file, "   ");
  CFI_write_line(file, "   ");
}
} // namespace

std::string MFM_create_unique_file(const char* base, int)
{
  const std::string path = temporaryPath(nullptr, base);
  ERROR_ASSERT(!path.empty());
  return path;
}

const std::string& Vorn::Mfm::UpdateInformationFile()
{
  return listing().path;
}

void Vorn::Mfm::WriteUpdateInformation(const char* text)
{
  UpdateListing& state = listing();
  if (!state.firstWrite && state.file && CFI_is_open_file_at(state.file, state.path.c_str()))
  {
    writeEntry(state, text);
    return;
  }
  if (state.file)
    CFI_close_file(state.file);
  state.file             = nullptr;
  state.firstWrite       = true;
  const std::string path = temporaryPath("fbm_update_", nullptr);
  std::FILE*        file = nullptr;
  if (path.empty())
  {
    ERROR_note("Cannot output CAM feature update information");
    return;
  }
  if (CFI_open_file(path.c_str(), CFI_OPEN_CREATE, &file) != 0)
    return;
  state.path = path;
  state.file = file;
  writeHeader(file);
  writeEntry(state, text);
  state.firstWrite = false;
}
