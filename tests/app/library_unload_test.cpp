// The library as the host program holds it, in a process of its own: opened with dlopen, its error
// decoder registered through the entry the host looks up, and unloaded. What the library's
// initialisers registered with the host goes with it; the host keeps no address of its code.

#include "sys/Error.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
constexpr int kLibraryCode = 3935012;

// Runs after every finaliser of the library (an exit handler registered before the library was
// loaded runs after those registered since): the host must have no text for the library's range.
void checkAfterUnload()
{
  _exit(ERROR_decode(kLibraryCode) == nullptr ? 0 : 3);
}

// In the child: load, register, unload, exit; the child's exit code says what the host had left.
[[noreturn]] void loadRegisterAndUnload()
{
  (void)ERROR_decode(1); // the host's registry of decoders is there before the library
  std::atexit(&checkAfterUnload);
  void* library = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    _exit(4);
  using InitFn = void (*)();
  auto init    = reinterpret_cast<InitFn>(dlsym(library, "OBRIX_init_error_table"));
  if (!init)
    _exit(5);
  init();
  if (ERROR_decode(kLibraryCode) == nullptr)
    _exit(6);
  dlclose(library);
  std::exit(0); // a library that stays mapped after dlclose is finalised here
}
} // namespace

TEST(LibraryUnload, TheErrorDecoderGoesWithTheLibrary)
{
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    loadRegisterAndUnload();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "3: the host still had the library's decoder; 4..6: the library could not be loaded or "
         "registered no decoder";
}
