#include "sys/Cfi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isDirectory(const char* path)
{
  struct stat info;
  return path && *path && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path)
{
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

bool randomHex(std::string& out)
{
  unsigned char bytes[16];
  std::size_t   got = 0;
  while (got < sizeof bytes)
  {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  out.clear();
  for (unsigned char b : bytes)
  {
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return true;
}

int errorFromErrno(int error)
{
  switch (error)
  {
  case EEXIST:
    return CFI_ERR_EXISTS;
  case ENOENT:
  case ENOTDIR:
    return CFI_ERR_NOT_FOUND;
  default:
    return CFI_ERR_IO;
  }
}
} // namespace

int CFI_ask_temporary_directory(UString& directory)
{
  const char* fromEnvironment = std::getenv("TMPDIR");
  if (fromEnvironment && fromEnvironment[0] == '/' && isDirectory(fromEnvironment))
  {
    directory = UString(withoutTrailingSlashes(fromEnvironment));
    return 0;
  }
  if (isDirectory("/tmp"))
  {
    directory = UString("/tmp");
    return 0;
  }
  return CFI_ERR_NO_TEMP_DIR;
}

bool CFI_ask_directory_exist(const char* path)
{
  return isDirectory(path);
}

bool CFI_is_file(const char* path)
{
  struct stat info;
  return path && *path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int CFI_create_unique_filename(UString& name)
{
  UString directory;
  if (const int error = CFI_ask_temporary_directory(directory))
    return error;
  for (int attempt = 0; attempt < 16; ++attempt)
  {
    std::string random;
    if (!randomHex(random))
      return CFI_ERR_IO;
    const std::string leaf = std::to_string(::getpid()) + "_" + random;
    const std::string path = directory.str() + "/" + leaf;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
      ::close(fd);
      name = UString(leaf);
      return 0;
    }
    if (errno != EEXIST)
      return errorFromErrno(errno);
  }
  return CFI_ERR_EXISTS;
}

int CFI_merge_filespec(const char* directory, const char* name, int fileType, UString& path)
{
  if (!directory || !*directory || !name)
    return CFI_ERR_INVALID_ARGUMENT;
  if (fileType != CFI_FILE_TYPE_PLAIN)
    return CFI_ERR_FILE_TYPE;
  if (!*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0)
    return CFI_ERR_INVALID_NAME;
  std::string merged = directory;
  if (merged.back() != '/')
    merged += '/';
  merged += name;
  path = UString(merged);
  return 0;
}

UString CFI_ask_os_leaf(const char* path)
{
  if (!path)
    return UString();
  const char* slash = std::strrchr(path, '/');
  return UString(slash ? slash + 1 : path);
}

UString CFI_get_simple_name(const char* path)
{
  std::string       leaf = CFI_ask_os_leaf(path).str();
  const std::size_t dot  = leaf.rfind('.');
  if (dot != std::string::npos && dot > 0)
    leaf.erase(dot);
  return UString(leaf);
}

int CFI_delete_file(const char* path, int options)
{
  if (!path || !*path || options != 0)
    return CFI_ERR_INVALID_ARGUMENT;
  if (::unlink(path) != 0)
    return errorFromErrno(errno);
  return 0;
}

int CFI_open_file(const char* path, int mode, std::FILE** file)
{
  if (!path || !*path || !file)
    return CFI_ERR_INVALID_ARGUMENT;
  int         flags = O_CLOEXEC;
  const char* how   = nullptr;
  switch (mode)
  {
  case CFI_OPEN_READ:
    flags |= O_RDONLY;
    how = "r";
    break;
  case CFI_OPEN_CREATE:
    flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    how = "w";
    break;
  case CFI_OPEN_WRITE:
    flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    how = "w";
    break;
  case CFI_OPEN_APPEND:
    flags |= O_WRONLY | O_APPEND | O_NOFOLLOW;
    how = "a";
    break;
  default:
    return CFI_ERR_INVALID_ARGUMENT;
  }
  const int fd = ::open(path, flags, 0600);
  if (fd < 0)
    return errorFromErrno(errno);
  std::FILE* stream = ::fdopen(fd, how);
  if (!stream)
  {
    ::close(fd);
    return CFI_ERR_IO;
  }
  *file = stream;
  return 0;
}

int CFI_write_line(std::FILE* file, const char* line)
{
  if (!file)
    return CFI_ERR_INVALID_ARGUMENT;
  if ((line && std::fputs(line, file) == EOF) || std::fputc('\n', file) == EOF)
    return CFI_ERR_IO;
  return 0;
}

int CFI_close_file(std::FILE* file)
{
  if (!file)
    return CFI_ERR_INVALID_ARGUMENT;
  return std::fclose(file) == 0 ? 0 : CFI_ERR_IO;
}

bool CFI_is_open_file_at(std::FILE* file, const char* path)
{
  struct stat open
  {
  }, named{};
  if (!file || !path || ::fstat(::fileno(file), &open) != 0 || ::lstat(path, &named) != 0)
    return false;
  return open.st_nlink > 0 && S_ISREG(named.st_mode) && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

int CFI_flush_file(std::FILE* file)
{
  return file && std::fflush(file) == 0 ? 0 : CFI_ERR_IO;
}
