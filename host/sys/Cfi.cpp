/*
 * Wraps POSIX file calls in functions that mostly answer 0 or a CFI_ERR_ code, with errno
 * translated in one place. A unique name is made by finding the temporary directory, drawing
 * random digits and creating the file exclusively. Streams start as descriptors opened with
 * explicit flags and are then handed to stdio, so they must be ended with CFI_close_file.
 * Whole-file reading works on a bare descriptor and checks size both before and during the read.
 */
#include "sys/Cfi.h"

#include <algorithm>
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
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has.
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
    // High four bits first: byte 0xA7 becomes "a7", so 16 bytes give 32 digits.
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return true;
}

// ENOTDIR means a parent in the path is not a directory, so the file cannot exist either. A
// symbolic link refused by O_NOFOLLOW arrives as ELOOP and ends as CFI_ERR_IO.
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
  // A relative TMPDIR is passed over, since its meaning would change with the working directory.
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
  // Only a name collision leads to another attempt with fresh digits; any other error ends the
  // loop at once.
  for (int attempt = 0; attempt < 16; ++attempt)
  {
    std::string random;
    if (!randomHex(random))
      return CFI_ERR_IO;
    const std::string leaf = std::to_string(::getpid()) + "_" + random;
    const std::string path = directory.str() + "/" + leaf;
    // O_EXCL makes the existence test and the creation one step, so two processes cannot both
    // obtain the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
      ::close(fd);
      // Set only once the file exists; the caller has to join this leaf to the temporary directory
      // to reach it.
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
  // Tested before the name, so a wrong type together with a bad name answers CFI_ERR_FILE_TYPE.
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
  // The position test keeps a leaf such as ".profile" whole; "a.tar.gz" loses only ".gz".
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
  // Without O_CREAT a missing file fails with ENOENT, which becomes CFI_ERR_NOT_FOUND.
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
  // From here the stream owns the descriptor; if fdopen fails, it is still ours to close.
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
  // A null line writes just the line break.
  if ((line && std::fputs(line, file) == EOF) || std::fputc('\n', file) == EOF)
    return CFI_ERR_IO;
  return 0;
}

int CFI_close_file(std::FILE* file)
{
  if (!file)
    return CFI_ERR_INVALID_ARGUMENT;
  // fclose ends the stream even when it reports an error, so the caller must not use or close it
  // again.
  return std::fclose(file) == 0 ? 0 : CFI_ERR_IO;
}

bool CFI_is_open_file_at(std::FILE* file, const char* path)
{
  struct stat open
  {
  }, named{};
  // lstat describes a link itself, so a link at path fails the regular-file test below even if it
  // leads to the open file.
  if (!file || !path || ::fstat(::fileno(file), &open) != 0 || ::lstat(path, &named) != 0)
    return false;
  // Inode numbers repeat between file systems, so the device must match too.
  return open.st_nlink > 0 && S_ISREG(named.st_mode) && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

int CFI_flush_file(std::FILE* file)
{
  return file && std::fflush(file) == 0 ? 0 : CFI_ERR_IO;
}

int CFI_read_whole_file(const char* path, std::uintmax_t maxBytes, const char* what,
                        std::string& text, std::string& reason)
{
  // Opened without waiting, so a FIFO with no writer answers at once and is refused from fstat.
  const int fd = path && *path ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0)
  {
    reason = "cannot be opened";
    return CFI_ERR_NOT_FOUND;
  }
  const auto tooLarge = [&](std::uintmax_t size)
  {
    // The shift gives whole megabytes, rounded down: 1048576 bytes print as 1.
    reason = std::to_string(size) + " bytes, more than " + what + " may hold (" +
             std::to_string(maxBytes >> 20) + " MB)";
    return CFI_ERR_TOO_LARGE;
  };
  struct stat info;
  int         status = 0;
  if (::fstat(fd, &info) != 0)
  {
    reason = "cannot be read";
    status = CFI_ERR_IO;
  }
  else if (!S_ISREG(info.st_mode))
  {
    reason = "not a regular file";
    status = CFI_ERR_NOT_REGULAR;
  }
  else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
  {
    status = tooLarge(static_cast<std::uintmax_t>(info.st_size));
  }
  std::string content;
  if (status == 0)
  {
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // A file that grows while it is read is read up to the limit and refused beyond it.
    for (;;)
    {
      // The buffer starts at the size fstat gave. Once it is full it must grow before the next
      // read, because a read into zero bytes would return 0 and look like the end of the file.
      if (got == content.size())
      {
        if (content.size() > maxBytes)
          break;
        // One byte beyond the limit is enough to detect excess. With a limit of 100 and 100 bytes
        // read, the buffer grows to 101; if that byte arrives, the loop stops and the file is
        // refused.
        content.resize(std::min<std::uintmax_t>(maxBytes + 1, content.size() + 65536));
      }
      const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
      {
        if (n < 0)
          status = CFI_ERR_IO;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    // Cuts off the unused room that was added to look for the end.
    content.resize(got);
    if (status != 0)
      reason = "cannot be read";
    else if (got > maxBytes)
    {
      status = tooLarge(got);
    }
  }
  ::close(fd);
  // The caller's text is replaced only after a complete read.
  if (status == 0)
    text = std::move(content);
  return status;
}
