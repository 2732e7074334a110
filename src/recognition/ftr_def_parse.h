#pragma once
// The reader of feature-definition files ("feature_definitions.def"): the older recogniser's
// patterns over face types, parsed into the definitions of a Vorn::FTR_DEF_set.
//
// FTR_DEF_parse_file is the parse run: it reads the file (carriage-return and line-feed pairs read
// as line feeds, as a text-mode read gives them), parses it into the set and releases everything of
// the parse, whatever its outcome. A file that cannot be opened raises the host's internal error
// "Feature Definition grammar file %scan not be opened"; a file that fails to parse (a syntax
// error, a declaration or reference the language forbids, an over-long first token, a parser
// stack that would need more than 10000 entries, an expression whose pattern outgrows
// kFtrDefMaxPatternBytes) writes one line "FTR_DEF parse error: <message> in definition <file> at
// position <last token>. See syslog." to the system log and raises the internal error "Feature
// definition file <file> failed to parse. See syslog file for details.". Definitions added before
// the failure stay in the set: the set's creation rolls them back.
//
// The scanner and the parse context are process-wide: one file is parsed at a time.

#include <cstddef>
#include <initializer_list>

namespace Vorn
{
class FTR_DEF_set;
}

// The longest regular expression a definition may build, in bytes. The and-operator writes both
// orders of its operands and a feature reference copies the referenced pattern, so a short file can
// ask for patterns that double at every step; such a file fails to parse instead.
inline constexpr std::size_t kFtrDefMaxPatternBytes = 1u << 20;

void FTR_DEF_parse_file(Vorn::FTR_DEF_set* set, const char* path);

// Releases what a parse run holds (the scanner's input, the parse context and its memory area);
// does nothing when no parse is under way, so a caller's clean-up after a failed run is harmless.
void FTR_DEF_release_parse();

// ---- shared by the scanner, the grammar and the parse run ----
namespace Vorn::FtrDef
{
struct NameList;
struct Parm
{
  const char* word  = nullptr;
  const char* value = nullptr;
  Parm*       next  = nullptr;
};
struct NameList
{
  const char* name = nullptr;
  NameList*   next = nullptr;
};

// Texts and list entries of the parse, from the memory area "FTR_DEF_PARSING".
char* CopyText(const char* text, std::size_t length);
char* Concat(std::initializer_list<const char*> parts);
void* Allocate(std::size_t size);

// Reports a failure of the parse (the line above), quoting the last token the scanner read.
void ReportError(const char* message);

// The grammar's actions. Each answers false after reporting why the parse must fail.
bool DeclareAtom(const char* name, const Parm* parms);
bool UseAtom(const char* name);
// The pattern of an earlier feature named name, its atoms used; null after reporting.
const char* UseFeature(const char* name);
bool        FinishDefinition(const NameList* names, const char* pattern);
// Checks a built pattern against kFtrDefMaxPatternBytes; false after reporting.
bool CheckPattern(const char* pattern);

// The scanner (ftr_def_lex.l).
void        ScannerStart(const char* text, std::size_t length);
void        ScannerStop();
const char* ScannerLastToken();
} // namespace Vorn::FtrDef
