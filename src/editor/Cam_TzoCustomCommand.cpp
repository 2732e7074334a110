/*
 * Runs one customization request of the machining-knowledge editor against an engine that belongs
 * to the command. The calls build on each other: Initialize fills the engine from a temporary
 * file, CanExecute turns the request into an import type, Execute hands that type to the engine's
 * class exchanger, and GetResponse saves the resulting session classes as text. The engine and the
 * import type are the shared state; without either one, Execute and GetResponse do nothing useful.
 * Failure and destruction both go through clear, which puts the command back to its empty state.
 */
#include "editor/Cam_TzoCustomCommand.h"

#include "engine/Cam_FbmClassExchanger.h"
#include "engine/Cam_FbmEngine.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/QivException.h"
#include "sys/Assert.h"
#include "sys/Cfi.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <cstdio>
#include <exception>
#include <string>

namespace Vorn::Cam
{
namespace
{
// One accepted request text and the type it selects. A further request kind needs a row in the
// table and a case in Execute; with the row alone, CanExecute would accept it and Execute would
// import nothing.
struct CustomizationElement
{
  const char*                  text;
  TzoCustomCommand::ImportType type;
};
// The requests, byte for byte.
constexpr CustomizationElement kElements[] = {
    {"<Customization type=\"Cutter\"/>", TzoCustomCommand::CUTTER},
    {"<Customization type=\"Cycle\"/>", TzoCustomCommand::CYCLE},
    {"<Customization type=\"Geometry\"/>", TzoCustomCommand::GEOMETRY},
    {"<Customization type=\"Machine\"/>", TzoCustomCommand::MACHINE},
    {"<Customization type=\"Material\"/>", TzoCustomCommand::MATERIAL},
    {"<Customization type=\"Operation\"/>", TzoCustomCommand::OPERATION},
    {"<Customization type=\"UDE\"/>", TzoCustomCommand::UDE},
};

// The whole text into the file the host reserved for it: opened for writing without following a
// link, readable by the user only; false when any of it cannot be written.
bool writeWhole(const UString& path, const std::string& text)
{
  std::FILE* file = nullptr;
  if (CFI_open_file(path.utf8(), CFI_OPEN_WRITE, &file) != 0 || !file)
    return false;
  // The outcome is kept instead of returned at once, so that the file is closed after a short
  // write too. Empty text counts as written, since 0 bytes asked equals 0 bytes done.
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The close comes first in the expression, so it runs whatever the write gave. Its result counts
  // because buffered bytes may reach the disk only now.
  return CFI_close_file(file) == 0 && written;
}
} // namespace

TzoCustomCommand::TzoCustomCommand() = default;

TzoCustomCommand::~TzoCustomCommand()
{
  clear();
}

bool TzoCustomCommand::Initialize(const UString& data)
{
  bool success = false;
  try
  {
    // The reserved name is the file: it exists already, exclusively ours, so the data goes into
    // it and never into a second name that someone else could have placed first.
    UString name, directory, path;
    if (CFI_create_unique_filename(name) == 0 && CFI_ask_temporary_directory(directory) == 0 &&
        CFI_merge_filespec(directory.utf8(), name.utf8(), CFI_FILE_TYPE_PLAIN, path) == 0)
    {
      // Stored before the write, so that clear can find and delete the file when the write fails
      // halfway.
      m_tempFilePath = path;
      if (writeWhole(path, data.str()))
      {
        m_fbmEngine = FbmEngine::create();
        if (!m_tempFilePath.empty() && m_fbmEngine)
        {
          // A refused text leaves here as a thrown string, so success is set only once the load
          // has returned.
          m_fbmEngine->getObjectRepository()->loadFromFile(m_tempFilePath.str(), false);
          success = true;
        }
      }
    }
  }
  catch (const std::string& reason)
  {
    // The repository refused the text: no customisation on it.
    devlog << "Vorn::Cam::TzoCustomCommand - the customization data could not be loaded - "
           << reason << std::endl;
  }
  catch (const std::exception&)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    error.Report();
    clear();
    // Nothing after this runs, which is why the command is cleared beforehand.
    error.Rethrow();
  }
  if (!success)
    clear();
  return success;
}

bool TzoCustomCommand::CanExecute(const UString& request)
{
  // Forgets the previous request first; an unknown text after a valid one would otherwise run the
  // old import.
  m_currentImportType = OTHER;
  for (const CustomizationElement& element : kElements)
    if (request.str() == element.text)
      m_currentImportType = element.type;
  return m_currentImportType != OTHER;
}

// False means that no accepted request or no engine was there. An exception text from the import
// itself goes to the log and the result stays true, so the caller still fetches whatever classes
// were made.
bool TzoCustomCommand::Execute()
{
  if (m_currentImportType == OTHER || !m_fbmEngine)
  {
    if (MACH__checking_level > 0)
      ERROR_assertion_failed(
          __FILE__, __LINE__, "%s\n%s", "false",
          "Vorn::Cam::TzoCustomCommand::Execute() - unknown customization type.");
    return false;
  }
  try
  {
    const FbmClassExchanger* classes = m_fbmEngine->getClassExchanger();
    switch (m_currentImportType)
    {
    case CUTTER:
      classes->importLibTools();
      break;
    case CYCLE:
      classes->importCycles();
      break;
    case GEOMETRY:
      classes->importGeometryGroups();
      break;
    case MACHINE:
      classes->importMachines();
      break;
    case MATERIAL:
      classes->importMaterials();
      break;
    case OPERATION:
      classes->importOperations();
      break;
    case UDE:
      classes->importUdes();
      break;
    // Ruled out by the test at the top; listed so that the switch names each enumerator.
    case OTHER:
      break;
    }
  }
  catch (const std::string& text)
  {
    devlog << text << std::endl;
  }
  catch (const QivException& e)
  {
    devlog << "Vorn::Cam::TzoCustomCommand::Execute() - the class type could not be imported "
              "correctly - "
           << e.getMessage() << std::endl;
  }
  return true;
}

UString TzoCustomCommand::GetResponse()
{
  UString response;
  if (m_currentImportType == OTHER || !m_fbmEngine)
  {
    if (MACH__checking_level > 0)
      ERROR_assertion_failed(
          __FILE__, __LINE__, "%s\n%s", "m_currentImportType != OTHER",
          "Vorn::Cam::TzoCustomCommand::GetResponse() - unknown customization type.");
    return response;
  }
  try
  {
    // The classes imported are the session's, not the (empty) knowledge's.
    response = UString::FromUtf8(m_fbmEngine->getObjectRepository()->saveSessionClassesToStr());
  }
  catch (const std::string& text)
  {
    devlog << text << std::endl;
    response = UString();
  }
  catch (const QivException& e)
  {
    devlog << "Vorn::Cam::TzoCustomCommand::GetResponse() - the new response could not be "
              "retrieved correctly -"
           << e.getMessage() << std::endl;
    response = UString();
  }
  return response;
}

// Drops the engine, then the file. The path is forgotten only when the delete succeeds, so a later
// clear, at the latest the destructor's, tries again.
void TzoCustomCommand::clear()
{
  m_currentImportType = OTHER;
  m_fbmEngine.reset();
  if (m_tempFilePath.empty())
    return;
  try
  {
    if (CFI_delete_file(m_tempFilePath.utf8(), 0) == 0)
      m_tempFilePath = UString();
  }
  catch (const std::exception&)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    // Reported but not raised again, because the destructor calls this and an exception leaving a
    // destructor ends the program.
    error.Report();
    m_tempFilePath = UString();
  }
}
} // namespace Vorn::Cam
