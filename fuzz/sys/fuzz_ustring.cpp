// Host strings built from outside text (part files, tagging data files, user names): formatting
// them as arguments and cutting them to fixed buffers must stay within bounds and never split a
// UTF-8 sequence of valid input.
#include "sys/UString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 2)
    return 0;
  const std::size_t bufferSize = data[0];
  const std::size_t maxChars   = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const UString     u(text);

  char              buffer[256];
  const std::size_t written = u.to_locale_truncated(buffer, bufferSize, maxChars);
  if (bufferSize > 0 && (written >= bufferSize || buffer[written] != '\0' ||
                         std::memcmp(buffer, text.data(), written) != 0))
    std::abort();
  if (bufferSize == 0 && written != 0)
    std::abort();

  const std::string cut = u.to_locale_truncated(bufferSize);
  if (cut.size() > bufferSize || text.compare(0, cut.size(), cut) != 0)
    std::abort();

  // Outside text is only ever an argument, never the format.
  const UString formatted = UString::Format("[%U|%s]", &u, u.utf8());
  if (formatted.length() < 3)
    std::abort();
  (void)u.equal_i(formatted);
  (void)u.collate_i(formatted);
  return 0;
}
