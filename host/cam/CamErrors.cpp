/*
 * Turns the host's CAM error codes into messages and reads data files whole for the CAM services.
 * The decoder is registered for the entire code range while static objects are initialised, so it
 * needs no start-up call, and ReadDataFile raises the code its caller chose with a text that names
 * the file.
 */
#include "cam/CamErrors.h"

#include "sys/Cfi.h"
#include "sys/Error.h"

namespace Vorn::CamHost
{
namespace
{
// decode searches this table by code, and the row with code 0 and a null text closes it, so new
// rows go before that one. A new code has to lie between kErrorFirst and kErrorLast to reach this
// decoder.
const ERROR_table_entry_s kMessages[] = {
    {kErrorNoIndex, "The CAM object's class has no parameter of that index."},
    {kErrorParamType, "The value does not fit the type of the CAM parameter."},
    {kErrorRefused, "The group does not accept the object."},
    {kErrorNoSetup, "The part has no CAM setup."},
    {kErrorBadView, "The setup view is not one of program, method, geometry or machine."},
    {kErrorFixture, "The CAM context description is wrong."},
    {kErrorToolSolid, "The tool solid could not be built."},
    {kErrorLibraryFile, "The CAM library file is missing or damaged."},
    {kErrorQuerySyntax, "The library query is not valid."},
    {kErrorLibFunction, "The library function is unknown or lacks an input."},
    {kErrorNoLibrary, "The CAM session has no such library."},
    {kErrorNoRecord, "The library has no record of that reference."},
    {kErrorThreadTable, "The thread table is missing or damaged."},
    {kErrorTemplateFile, "The CAM template set is missing or damaged."},
    {kErrorClipboard, "Nothing can be cut or pasted."},
    {kErrorPostFile, "The postprocessor definition is missing or damaged."},
    {kErrorEventParm, "The event has no such parameter, or the value does not fit its type."},
    {kErrorCycleTable, "The cycle table is missing or damaged."},
    {kErrorNoSession, "The job needs a manufacturing session."},
    {kErrorNoEvent, "The postprocessor defines no event or cycle of that name."},
    {kErrorPostRun, "The postprocessor could not run its event handler or write its output."},
    {3650041, "The output was aborted by the user."},
    {0, nullptr},
};

const char* decode(int code, void*)
{
  return ERROR_decode_in_table(code, kMessages);
}

// The count includes both ends: 3650099 - 3650001 + 1 = 99 codes. The comma operator only turns
// the call into a value that can initialise a constant.
const bool kDecoderRegistered =
    (ERROR_register_decoder_fn(kErrorFirst, kErrorLast - kErrorFirst + 1, &decode, nullptr), true);
} // namespace

std::string ReadDataFile(const std::string& path, std::uintmax_t maxBytes, const char* what,
                         int code, const char* cannotOpen)
{
  std::string text, reason;
  const int   status = CFI_read_whole_file(path.c_str(), maxBytes, what, text, reason);
  if (status != 0)
    ERROR_RAISE(code, "%s: %s", path.c_str(),
                status == CFI_ERR_NOT_FOUND ? cannotOpen : reason.c_str());
  return text;
}
} // namespace Vorn::CamHost
