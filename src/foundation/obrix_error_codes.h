#pragma once
// The library's error codes and their messages.
//
// Every failure of the library is reported to the host error system as a code of the library's own
// range, 3935000 to 3939999. This module owns the table of those codes with their English texts,
// the localisation of the user-facing warnings among them, and the decoder through which the host
// error system turns a code of the range into text.
//
// The decoder is registered only when the host calls OBRIX_init_error_table; loading the library
// does not register it, so until that call the host has no text for the range; unloading the
// library unregisters it, so the host never calls into code that is gone. The table is
// filled on the first decode, not at load time: the localised texts are those of the language
// that is active then, and a later change of language does not refill it. The table and the texts
// it points to are never freed; localised texts belong to the host's localisation service.

#include "sys/Error.h"
#include "sys/L10N.h"

// The library's code range, as registered with the host error system.
inline constexpr int OBRIX_ERROR_FIRST_CODE = 3935000;
inline constexpr int OBRIX_ERROR_CODE_COUNT = 5000;

// Codes that callers name; each message's localisation key carries the same name.
inline constexpr int ERROR_OBRIX_workpiece_for_ncfeat_not_found       = 3935117;
inline constexpr int ERROR_OBRIX_found_workpiece_geometry_mismatch    = 3935118;
inline constexpr int ERROR_OBRIX_no_ipf_cant_find_operation           = 3935119;
inline constexpr int ERROR_OBRIX_no_ipf_cant_find_ncfeat              = 3935120;
inline constexpr int ERROR_OBRIX_no_ipf_cant_insert                   = 3935121;
inline constexpr int ERROR_OBRIX_cant_find_opr_source_geometry_parent = 3935122;
inline constexpr int ERROR_OBRIX_large_boss_bottom_chamfer            = 3935123;
inline constexpr int ERROR_OBRIX_small_boss_bottom_chamfer            = 3935124;
inline constexpr int ERROR_OBRIX_warning_uncut_material               = 3935125;
inline constexpr int ERROR_OBRIX_sipw_empty_toolsweep                 = 3935131;

// Registers the library's decoder for its whole range with the host error system. Exported for
// the host, which looks it up by name after loading the library; nothing in the library calls it.
// Calling it again registers the same decoder again.
extern "C" void OBRIX_init_error_table();

// The decoder of the range (the host's decoder type): the message of code, or null when the table
// has no row for it. The client data is ignored. Fills the table on its first call; see the module
// comment. If the localisation service throws while the table is filled, the exception passes to
// the caller and the next call fills the table again from the start.
const char* OBRIX_decode_error(int code, void* clientData);

namespace Vorn::Cam::ErrorCodes
{
// The localisation service's signature (Vorn::System::L10N::Localize).
using LocalizeFn = const char* (*)(const char* context, const char* key, const char* defaultText,
                                   const char* note, Vorn::System::L10N::Callback callback);

// Diagnostics that belong to a feature's cut volume: an in-process feature deletes its diagnostics
// with one of these codes before it computes its cut volume again. Ascending.
inline constexpr int kCutVolumeDiagnosticCodes[] = {
    3935052, 3935068, 3935069, 3935070, 3935071, 3935072, 3935073, 3935074, 3935075,
    3935076, 3935077, 3935078, 3935079, 3935080, 3935081, 3935082, 3935085, 3935086,
    3935087, 3935098, 3935099, 3935100, 3935102, 3935109, 3935112, 3935113};

// The filled table as the host's table look-up reads it: 121 rows in a fixed order, ended by the
// row {0, null}. Building it asks localize for each localised row, in row order, with the context
// "obrix_error_codes", the row's key, its English text as default and a note for translators; an
// exception from localize leaves the table unbuilt and passes to the caller.
class ErrorTable
{
public:
  static constexpr int kRowCount = 121;

  explicit ErrorTable(LocalizeFn localize);

  const ERROR_table_entry_s* Rows() const { return m_rows; }

private:
  ERROR_table_entry_s m_rows[kRowCount + 1];
};

// Decodes through a table built once with Localize. The table is a function-local static, so the
// first fill runs under the language runtime's one-time guard: concurrent first decodes wait for
// one fill, later decodes only read, and a fill that throws leaves the guard open for the next
// call. OBRIX_decode_error is this with the host's localisation service.
template <LocalizeFn Localize> const char* DecodeWith(int code)
{
  static const ErrorTable table(Localize);
  return ERROR_decode_in_table(code, table.Rows());
}
} // namespace Vorn::Cam::ErrorCodes
