#pragma once
// CFI_: the host's file services.
//
// Paths are UTF-8. Functions that can fail answer 0 or one of the CFI_ERR_ codes below and leave
// their outputs unchanged on failure.
//
// Temporary directory: $TMPDIR when it names an existing directory by an absolute path, else
// /tmp; without a trailing slash.
//
// Unique names: CFI_create_unique_filename reserves a name in the temporary directory by creating
// an empty file of that name there, exclusively (it never reuses or follows an existing entry) and
// readable by the user only. The name is "<process id>_<32 random hex digits>", so a name derived
// from it ("fbm_update_<name>") is unique as well; such derived files are made with open mode 2,
// which also fails rather than open an existing entry. The reservation file belongs to the caller,
// who writes into it (open mode 3) or deletes it.
//
// File types of CFI_merge_filespec: 47 is the plain type, whose name is used as given; this host
// adds no extension for any type and knows no other.
//
// Open modes of CFI_open_file:
//   1  read an existing file
//   2  create a new file for writing; fails with CFI_ERR_EXISTS when anything of that name exists
//   3  write: an existing file is emptied, a missing one created
//   4  append to an existing file; fails with CFI_ERR_NOT_FOUND when there is none
// The writing modes never follow a symbolic link in the last component, so a link planted in a
// shared directory cannot redirect what the host writes; files created are readable by the user
// only. Every open file is closed on exec.

#include "sys/UString.h"

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int CFI_ERR_INVALID_ARGUMENT = 710331;
inline constexpr int CFI_ERR_NO_TEMP_DIR      = 710332;
inline constexpr int CFI_ERR_INVALID_NAME     = 710333;
inline constexpr int CFI_ERR_FILE_TYPE        = 710334;
inline constexpr int CFI_ERR_EXISTS           = 710335;
inline constexpr int CFI_ERR_NOT_FOUND        = 710336;
inline constexpr int CFI_ERR_IO               = 710337;
inline constexpr int CFI_ERR_NOT_REGULAR      = 710338;
inline constexpr int CFI_ERR_TOO_LARGE        = 710339;

inline constexpr int CFI_FILE_TYPE_PLAIN = 47;

enum CFI_open_mode_e
{
  CFI_OPEN_READ   = 1,
  CFI_OPEN_CREATE = 2,
  CFI_OPEN_WRITE  = 3,
  CFI_OPEN_APPEND = 4
};

int  CFI_ask_temporary_directory(UString& directory);
bool CFI_ask_directory_exist(const char* path);
// True for an existing regular file (following links).
bool CFI_is_file(const char* path);

// See the header comment. name receives the leaf name only.
int CFI_create_unique_filename(UString& name);

// path := directory + "/" + name. The name must be one leaf: not empty, no '/', not "." or "..",
// so outside text can never steer the path out of the directory (CFI_ERR_INVALID_NAME).
int CFI_merge_filespec(const char* directory, const char* name, int fileType, UString& path);

// The part of path after its last '/'; the whole path when it has none.
UString CFI_ask_os_leaf(const char* path);
// The leaf without its extension (from its last '.', unless that is the leaf's first character):
// "/parts/bracket.prt" gives "bracket".
UString CFI_get_simple_name(const char* path);

// Removes one file (not a directory). options must be 0. CFI_ERR_NOT_FOUND when it is not there.
int CFI_delete_file(const char* path, int options);

int CFI_open_file(const char* path, int mode, std::FILE** file);

// Reads the whole of a file that comes from outside (a library, a table, a definition, a model)
// into text. What is not a regular file (a FIFO, a device, a folder) and a file of more than
// maxBytes are refused from what the open file says of itself, before a byte is read: a FIFO
// cannot stall the reader and a file that claims a gigabyte is never allocated. Answers 0,
// CFI_ERR_NOT_FOUND (it cannot be opened), CFI_ERR_NOT_REGULAR, CFI_ERR_TOO_LARGE or CFI_ERR_IO;
// on failure reason receives what to say after the file's name: "cannot be opened", "not a
// regular file", "<n> bytes, more than <what> may hold (<limit> MB)" or "cannot be read".
int CFI_read_whole_file(const char* path, std::uintmax_t maxBytes, const char* what,
                        std::string& text, std::string& reason);
// Writes line and a line break. CFI_ERR_IO when the write fails.
int CFI_write_line(std::FILE* file, const char* line);
// True when path names, without following a link, the very file that is open (same device and
// inode, still linked): a listing kept open can tell that its file was deleted or replaced.
bool CFI_is_open_file_at(std::FILE* file, const char* path);
// Writes the buffered lines of a file of CFI_open_file; CFI_ERR_IO when that fails.
int CFI_flush_file(std::FILE* file);
// Closes a file of CFI_open_file; CFI_ERR_IO when buffered data could not be written.
int CFI_close_file(std::FILE* file);
