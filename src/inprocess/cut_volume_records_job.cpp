/*
 * Has Cam::IPW update the operation records of a part's setup and reports the number of operations
 * gathered just before the update.
 */
#include "inprocess/cut_volume_records_job.h"

#include "cam/Setup.h"
#include "inprocess/Cam_IPWOperations.h"
#include "sys/Error.h"

#include <exception>

extern "C" int MF_update_operation_records(unsigned part)
{
  using namespace Vorn;
  try
  {
    SETUP* setup = SETUP_ask_setup_in_part(part);
    if (!setup)
      return 0;
    std::vector<OM::Object*> operations;
    Cam::IPW::GetOperations(setup, operations);
    Cam::IPW::UpdateOperations(setup, std::nullopt);
    return static_cast<int>(operations.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
  catch (...)
  {
    // Exceptions of other types are converted and reported too, so none leaves the C entry.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return -1;
  }
}
