// camhost reorder PART.prt OPERATION...: what a user does who drags operations into another order
// in the program view. The library re-files the named operations in the order given, each in a
// group of the name of its program group (a copy of that group after the others where the order
// needs one); the part is saved and its program view printed, "program NAME" and
// "operation NAME", two blanks a level. An unknown operation ends with exit code 2 and the part
// as it was.
#include "Commands.h"

#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>

namespace Vorn::App
{
namespace
{
FILE* g_err = nullptr;
void  errorLine(const char* line)
{
  std::fprintf(g_err ? g_err : stderr, "camhost: %s\n", line ? line : "");
}

void printProgram(FILE* out, const NCGRP* group, int depth)
{
  for (const PARAM* member : group->ask_member_list())
  {
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    if (const auto* sub = dynamic_cast<const NCGRP*>(member))
    {
      std::fprintf(out, "%sprogram %s\n", indent.c_str(), sub->GetName().str().c_str());
      printProgram(out, sub, depth + 1);
    }
    else
      std::fprintf(out, "%soperation %s\n", indent.c_str(), member->GetName().str().c_str());
  }
}
} // namespace

int RunReorder(Session& session, const std::vector<std::string>& args)
{
  if (args.size() < 2)
  {
    std::fprintf(session.err, "camhost: reorder takes the part file and the operations in order\n");
    return 2;
  }
  using JobFn  = int (*)(unsigned, const char* const*, int, void (*)(const char*));
  auto reorder = reinterpret_cast<JobFn>(session.library.Symbol("MF_reorder_operations"));
  if (!reorder)
  {
    std::fprintf(session.err, "camhost: the library cannot re-order operations\n");
    return 2;
  }
  try
  {
    const tag_t              part = PartFile::Load(args[0]);
    std::vector<const char*> names;
    for (std::size_t i = 1; i < args.size(); ++i)
      names.push_back(args[i].c_str());
    g_err           = session.err;
    const int filed = reorder(part, names.data(), static_cast<int>(names.size()), &errorLine);
    g_err           = nullptr;
    if (filed == -2)
      return 2;
    if (filed < 0)
      return 1;
    PartFile::Save(part, args[0]);
    if (SETUP* setup = SETUP_ask_setup_in_part(part))
      printProgram(session.out, setup->ask_root(SETUP_program_view), 0);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
