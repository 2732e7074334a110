#pragma once
// The machining-features library as the host program holds it: opened with dlopen, closed when the
// holder goes away (so an early return or an exception still unloads it).
//
// Where it is looked for: the path given with --library, else "libmachining_features.so" in the
// "lib" folder beside the program's own "bin" folder. That one rule covers the build tree
// (build/<preset>/bin/camhost, build/<preset>/lib/) and an installed tree (<prefix>/bin,
// <prefix>/lib).

#include <string>

namespace Vorn::App
{
class LoadedLibrary
{
public:
  LoadedLibrary() = default;
  ~LoadedLibrary() { Close(); }
  LoadedLibrary(const LoadedLibrary&)            = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The default location described above; empty when the program's own path cannot be read.
  static std::string DefaultPath();

  // Opens the library and checks that it is the machining-features library (it exports
  // MF_library_registrations). On failure answers false and leaves one line of text in Error();
  // nothing stays loaded.
  bool Open(const std::string& path);
  void Close();

  bool               IsOpen() const { return m_handle != nullptr; }
  const std::string& Path() const { return m_path; }
  const std::string& Error() const { return m_error; }
  // Address of an exported symbol, or null.
  void* Symbol(const char* name) const;

private:
  void*       m_handle = nullptr;
  std::string m_path;
  std::string m_error;
};
} // namespace Vorn::App
