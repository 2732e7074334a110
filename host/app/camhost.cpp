// camhost: the command-line host program of the machining-features library.
//
//   camhost [--library PATH] [COMMAND [ARGUMENTS...]]
//
// It loads the library (see LoadedLibrary.h for where it is looked for), runs one command (the
// bundled example when none is given) and unloads the library before it exits. Commands print their
// results only; the example also reports the library's loading and unloading. A library that
// cannot be loaded ends the run with one line on stderr and exit code 2, as does a command line it
// does not understand.
#include "Commands.h"
#include "LoadedLibrary.h"

#include "sys/ListingWindow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void printUsage(std::FILE* stream)
{
  std::fprintf(stream, "usage: camhost [--library PATH] [COMMAND [ARGUMENTS...]]\n");
  std::fprintf(stream, "commands:\n");
  for (const Vorn::App::Command& command : Vorn::App::Commands())
  {
    std::string head =
        std::string(command.name) + (*command.arguments ? " " : "") + command.arguments;
    std::fprintf(stream, "  %-24s %s\n", head.c_str(), command.summary);
  }
}
} // namespace

int main(int argc, char** argv)
{
  std::string              libraryPath;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (!rest.empty())
      rest.push_back(arg);
    else if (arg == "--help" || arg == "-h")
    {
      printUsage(stdout);
      return 0;
    }
    else if (arg == "--library")
    {
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
      {
        std::fprintf(stderr, "camhost: --library needs a path\n");
        printUsage(stderr);
        return 2;
      }
      libraryPath = argv[++i];
    }
    else if (arg.rfind("--library=", 0) == 0)
      libraryPath = arg.substr(std::strlen("--library="));
    else if (arg.rfind("-", 0) == 0)
    {
      std::fprintf(stderr, "camhost: unknown option '%s'\n", arg.c_str());
      printUsage(stderr);
      return 2;
    }
    else
      rest.push_back(arg);
  }

  const Vorn::App::Command* command = &Vorn::App::Commands().front();
  if (!rest.empty())
  {
    command = Vorn::App::FindCommand(rest.front());
    if (!command)
    {
      std::fprintf(stderr, "camhost: unknown command '%s'\n", rest.front().c_str());
      printUsage(stderr);
      return 2;
    }
    rest.erase(rest.begin());
  }

  Vorn::App::LoadedLibrary library;
  if (libraryPath.empty())
    libraryPath = Vorn::App::LoadedLibrary::DefaultPath();
  if (!library.Open(libraryPath))
  {
    std::fprintf(stderr, "camhost: %s\n", library.Error().c_str());
    return 2;
  }

  // What the library writes to the host's listing window is what the user sees.
  Vorn::System::ListingWindow::SetEcho(stdout);
  Vorn::App::Session session{library, stdout, stderr};
  const int          status = command->run(session, rest);
  Vorn::System::ListingWindow::SetEcho(nullptr);
  std::fflush(stdout);
  library.Close();
  // Only the example, which shows what a host does with the library from load to unload, says so;
  // every other command prints its results and nothing of the library's loading.
  if (std::strcmp(command->name, "example") == 0)
    std::fprintf(stdout, "unloaded %s\n", libraryPath.c_str());
  return status;
}
