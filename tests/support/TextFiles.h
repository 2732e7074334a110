#pragma once
// Small text files for tests: the whole text of a file (empty when it cannot be read), and a file
// written whole that only its owner may read and write, as the host's script readers demand.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Vorn::Test
{
inline std::string ReadTextFile(const std::string& path)
{
  std::ifstream     in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers the path.
inline std::string WriteOwnerOnlyFile(const std::string& path, const std::string& text)
{
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0600);
  return path;
}
} // namespace Vorn::Test
