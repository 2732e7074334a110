#pragma once
// SSP: the host's spreadsheet look-up, over a table kept in a CSV file.
//
// The first row of the file holds the column titles; every further row is one record. Fields are
// separated by commas; a field in double quotes may hold commas, line breaks and doubled quotes;
// lines end in LF or CR LF; blank lines are skipped, and so is a UTF-8 byte-order mark. Titles and
// fields lose surrounding blanks unless quoted. A row with more fields than there are titles, an
// unterminated quote, an empty file or two columns of the same title are format errors.
//
// A match (SSP_ask_match) takes a list of titles and a lookup argument. The lookup argument names
// the column to look in (column titles compare without regard to case); a record matches a title
// when its field in that column equals the title exactly (titles are case-sensitive). The match
// holds the matching records ordered by the title list first and by file order second, each record
// once. Its values (SSP_ask_match_values) are the fields of those records in the column that the
// value argument names, in the match's order.
//
// Ownership: SSP_read_csv answers a spreadsheet that the caller deletes with SSP_delete; a match
// is released with SSP_release_match; value arrays are the host's persistent blocks, freed with
// SSP_free_string_array. A spreadsheet is never changed after it was read.

#include "sys/UString.h"

#include <vector>

inline constexpr int SSP_ERR_OPEN           = 710341;
inline constexpr int SSP_ERR_FORMAT         = 710342;
inline constexpr int SSP_ERR_UNKNOWN_COLUMN = 710343;

struct SSP;
struct SSP_match;

// Reads the file; raises SSP_ERR_OPEN when it cannot be read and SSP_ERR_FORMAT (with the line
// number) when it is not a table as above.
SSP* SSP_read_csv(const char* path);
void SSP_delete(SSP* spreadsheet);

// Null when no record matches, the lookup column does not exist or the list is empty.
SSP_match* SSP_ask_match(const SSP* spreadsheet, const std::vector<UString>& titles,
                         const UString& lookupArgument);
void       SSP_release_match(SSP_match* match);

// *values := a new array of *count zero-terminated UTF-8 strings. When no column has the value
// argument's title, *values is null, *count 0 and the answer SSP_ERR_UNKNOWN_COLUMN; else 0.
int  SSP_ask_match_values(const SSP_match* match, const char* valueArgument, char*** values,
                          int* count);
void SSP_free_string_array(char** values, int count);
