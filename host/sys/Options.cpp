/*
 * Answers named text options from a file kept parsed in memory. PMAN_get_string locks the one
 * Database, lets refresh read the file again if its path or time differs, then looks the name up,
 * so a changed file is seen at the next call.
 */
#include "sys/Options.h"

#include "sys/Environment.h"
#include "sys/Error.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace
{
std::string trimmed(const std::string& text)
{
  // Dropping '\r' lets a file with CRLF line ends read the same.
  const std::size_t from = text.find_first_not_of(" \t\r");
  if (from == std::string::npos)
    return std::string();
  const std::size_t to = text.find_last_not_of(" \t\r");
  return text.substr(from, to - from + 1);
}

struct Database
{
  std::mutex                         lock;
  std::string                        path;
  std::filesystem::file_time_type    stamp{};
  std::map<std::string, std::string> options;
  bool                               read = false;
};

Database& database()
{
  static Database d;
  return d;
}

// Reads the file again when its name or time has changed.
void refresh(Database& d)
{
  const char*       variable = ENV_translate_variable("TELV_OPTIONS_FILE");
  const std::string path     = variable ? variable : "";
  std::error_code   ec;
  // On failure last_write_time gives the smallest time; kept as the stamp, it differs from that of
  // a file that appears later.
  const auto        stamp =
      path.empty() ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
  if (d.read && path == d.path && stamp == d.stamp)
    return;
  d.options.clear();
  d.path  = path;
  d.stamp = stamp;
  d.read  = true;
  if (path.empty() || ec)
    return;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
  {
    const std::string text   = trimmed(line);
    // The first '=' splits the line: "A = b = c" sets A to "b = c", and "A =" sets A to an empty
    // text.
    const std::size_t equals = text.find('=');
    if (text.empty() || text[0] == '#' || equals == std::string::npos)
      continue;
    const std::string name = trimmed(text.substr(0, equals));
    if (!name.empty())
      d.options[name] = trimmed(text.substr(equals + 1));
  }
}
} // namespace

Vorn::UString PMAN_get_string(const char* name)
{
  Database&                   d = database();
  std::lock_guard<std::mutex> guard(d.lock);
  refresh(d);
  const auto it = d.options.find(name ? name : "");
  if (it == d.options.end())
    ERROR_RAISE(PMAN_err_option_not_found, "option %s not found", name ? name : "");
  return Vorn::UString(it->second);
}
