// The load, run and save of a library job that changes one saved part.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>

namespace Vorn::App
{
// Returns the job's own status, or 1 when loading, the job or saving raises an Error::Exception.
int RunSavingPartJob(Session& session, const std::string& file,
                     const std::function<int(unsigned part)>& job)
{
  try
  {
    const tag_t part = PartFile::Load(file);
    ReportJobErrorsTo(session.err);
    const int status = job(part);
    ReportJobErrorsTo(nullptr);
    // Only status 0 writes the part back over its own file; after any other status the changes
    // stay in memory.
    if (status == 0)
      PartFile::Save(part, file);
    return status;
  }
  catch (const Error::Exception& e)
  {
    // An exception from the job skips the reset above, so it is repeated here.
    ReportJobErrorsTo(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
}

int RunOperationsJob(Session& session, const std::string& file,
                     const std::vector<std::string>& operations, const char* made,
                     const OperationsJob& job)
{
  int       count  = 0;
  const int status = RunSavingPartJob(
      session, file,
      [&](unsigned part)
      {
        // These pointers borrow the text of operations, which outlives the job call.
        std::vector<const char*> names;
        for (const std::string& operation : operations)
          names.push_back(operation.c_str());
        char message[512] = {};
        count             = job(part, names.data(), static_cast<int>(names.size()), message,
                                static_cast<int>(sizeof message));
        // A count of 0 is still success, so the part is saved; negative counts become exit codes,
        // -2 giving 2 and -1 giving 1.
        if (count >= 0)
          return 0;
        std::fprintf(session.err, "camhost: %s, %s not written\n", message, file.c_str());
        return count == -2 ? 2 : 1;
      });
  // Checked after the save, so a failed save prints no count.
  if (status == 0)
    std::fprintf(session.out, "%d %s, saved in %s\n", count, made, file.c_str());
  return status;
}
} // namespace Vorn::App
