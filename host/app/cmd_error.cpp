// camhost error CODE: the text of an error code, as the host's error look-up gives it. Like the
// host, it first lets the library register the decoder of its own range (OBRIX_init_error_table),
// so the library's codes decode as well as the host's.
#include "Commands.h"

#include "sys/Error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Vorn::App
{
namespace
{
// A whole decimal integer that fits the host's 32-bit codes, with an optional sign; nothing else
// is a code.
bool parseCode(const std::string& text, int& code)
{
  const std::size_t digits = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
    return false;
  errno                 = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || value < INT_MIN || value > INT_MAX)
    return false;
  code = static_cast<int>(value);
  return true;
}
} // namespace

int RunError(Session& session, const std::vector<std::string>& args)
{
  int code = 0;
  if (args.size() != 1 || !parseCode(args.front(), code))
  {
    std::fprintf(session.err, "camhost: error takes one error code (a decimal integer)\n");
    return 2;
  }
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();

  const char* text = ERROR_decode(code);
  if (!text)
  {
    std::fprintf(session.err, "camhost: no message for error %d\n", code);
    return 1;
  }
  std::fprintf(session.out, "%s\n", text);
  return 0;
}
} // namespace Vorn::App
