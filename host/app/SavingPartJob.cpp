// The load, run and save of a library job that changes one saved part.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>

namespace Vorn::App
{
int RunSavingPartJob(Session& session, const std::string& file,
                     const std::function<int(unsigned part)>& job)
{
  try
  {
    const tag_t part = PartFile::Load(file);
    ReportJobErrorsTo(session.err);
    const int status = job(part);
    ReportJobErrorsTo(nullptr);
    if (status == 0)
      PartFile::Save(part, file);
    return status;
  }
  catch (const Error::Exception& e)
  {
    ReportJobErrorsTo(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
}
} // namespace Vorn::App
