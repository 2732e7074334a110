/*
 * Writes a temporary file through SYSS_fopen, reads it back, removes it, then checks the failures
 * for a missing and a null path.
 */
#include "sys/Syss.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

TEST(Syss, FopenOpensAndClosesOnExec)
{
  // The process id keeps test processes running side by side from sharing one file.
  const std::string path = "/tmp/syss_test_" + std::to_string(::getpid());
  std::FILE*        file = SYSS_fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(::fcntl(::fileno(file), F_GETFD) & FD_CLOEXEC);
  std::fputs("tagging", file);
  std::fclose(file);

  file = SYSS_fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char text[16] = {};
  EXPECT_NE(std::fgets(text, sizeof text, file), nullptr);
  EXPECT_STREQ(text, "tagging");
  std::fclose(file);
  std::remove(path.c_str());

  EXPECT_EQ(SYSS_fopen(path.c_str(), "r"), nullptr);
  // Cleared because the failed open just above may have set it.
  errno = 0;
  EXPECT_EQ(SYSS_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}
