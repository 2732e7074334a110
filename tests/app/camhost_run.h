#pragma once
// camhost run as the user runs it: a process of its own (no shell involved), its streams and
// exit code collected. CAMHOST_PATH names the program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct ProcessRun
{
  int         exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readAll(int fd)
{
  std::string text;
  char        buffer[4096];
  ssize_t     n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Runs camhost with args and collects its streams and exit code.
inline ProcessRun runCamhost(const std::vector<std::string>& args)
{
  std::vector<std::string> words{CAMHOST_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  char                       outName[] = "/tmp/camhost_out_XXXXXX";
  char                       errName[] = "/tmp/camhost_err_XXXXXX";
  const int                  outFd     = mkstemp(outName);
  const int                  errFd     = mkstemp(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  ProcessRun run;
  pid_t      pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  lseek(outFd, 0, SEEK_SET);
  lseek(errFd, 0, SEEK_SET);
  run.out = readAll(outFd);
  run.err = readAll(errFd);
  close(outFd);
  close(errFd);
  unlink(outName);
  unlink(errName);
  return run;
}

} // namespace
