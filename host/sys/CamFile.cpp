/*
 * Joins folder and file names and looks up regular files, answering each text as a malloc'ed copy
 * for the caller to release.
 */
#include "sys/CamFile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
char* copyOut(const std::string& text)
{
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out)
    std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}
} // namespace

char* CAM_FILE_make_filename(const char* dir, const char* name)
{
  if (!dir || !*dir || !name || !*name)
    return nullptr;
  std::string folder(dir);
  // Stopping at one character keeps the root: "/tmp//" becomes "/tmp", while "//" becomes "/".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  const char* rest = name;
  while (*rest == '/')
    ++rest;
  // A name of slashes alone has nothing left to join.
  if (!*rest)
    return nullptr;
  return copyOut(folder == "/" ? folder + rest : folder + "/" + rest);
}

int CAM_FILE_ask_location(const char* filename, char** location)
{
  if (!location)
    return 1;
  *location = nullptr;
  if (!filename || !*filename)
    return 0;
  std::error_code             error;
  const std::filesystem::path path(filename);
  // With the error_code overload a failing lookup does not throw; it counts as not there.
  if (!std::filesystem::is_regular_file(path, error))
    return 0;
  *location = copyOut(path.string());
  return 0;
}

void CAM_FILE_free(char* text)
{
  std::free(text);
}
