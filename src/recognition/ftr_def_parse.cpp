/*
 * Parses one definition file into a set. FTR_DEF_parse_file reads the text, fills the process-wide
 * context, starts the scanner and runs the parser, whose actions declare atoms, note the atoms
 * used and finish definitions. Atoms gather in the context until FinishDefinition turns them into
 * objects and empties the list for the next feature. Texts made on the way live in one memory
 * area, which FTR_DEF_release_parse frees in a single step.
 */
#include "recognition/ftr_def_parse.h"

#include "recognition/FTR_DEF.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/FTR_DEF_set.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int ftr_def_yyparse();

namespace Vorn::FtrDef
{
namespace
{
constexpr const char* kAreaName = "FTR_DEF_PARSING";
constexpr int         kAreaSize = 1048576;

struct DeclaredAtom
{
  // Both pointers are kept as given, not copied, so what they point to must last until the parse
  // is released.
  const char* name;
  const Parm* parms;
};

// The parse under way: the set being filled, the declared atoms and the atoms the feature being
// read uses, in order (duplicates kept).
struct Context
{
  FTR_DEF_set*              set  = nullptr;
  // Zero means no area has been created, which is what the release tests.
  int                       area = 0;
  std::string               path;
  std::vector<DeclaredAtom> declared;
  std::vector<const char*>  used;
};
Context g_context;

// Exact, case-sensitive search. The answer points into the vector, so a later DeclareAtom may
// invalidate it.
const DeclaredAtom* declared(const char* name)
{
  for (const DeclaredAtom& atom : g_context.declared)
    if (std::strcmp(atom.name, name) == 0)
      return &atom;
  return nullptr;
}

// The file's bytes as a text-mode read gives them: every carriage return that a line feed follows
// is dropped; any other carriage return stays and is no white space.
std::string readDefinitionFile(const char* path)
{
  std::FILE* file = std::fopen(path, "rb");
  if (!file)
    ERROR_internal(__FILE__, __LINE__, "Feature Definition grammar file %scan not be opened", path);
  std::string raw;
  char        chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    raw.append(chunk, n);
  // The error flag has to be read before fclose ends the stream; closing before raising keeps the
  // handle from leaking.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed)
    ERROR_internal(__FILE__, __LINE__, "Feature Definition grammar file %scan not be read", path);
  std::string text;
  text.reserve(raw.size());
  // With the bytes a, CR, CR, LF, b the first CR stays because a CR follows it, and the second is
  // dropped, leaving a, CR, LF, b.
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
      text += raw[i];
  return text;
}
} // namespace

void* Allocate(std::size_t size)
{
  return SM_calloc_in_area(g_context.area, 1, size);
}

char* CopyText(const char* text, std::size_t length)
{
  // The source needs no terminator, only length readable bytes; the extra byte holds the one added
  // here.
  auto* copy = static_cast<char*>(Allocate(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* Concat(std::initializer_list<const char*> parts)
{
  // Measures first, then copies: for "(", "ab" and ")" length is 4, five bytes are allocated and
  // the terminator lands at index 4.
  std::size_t length = 0;
  for (const char* p : parts)
    length += std::strlen(p);
  auto* out = static_cast<char*>(Allocate(length + 1));
  char* at  = out;
  for (const char* p : parts)
  {
    const std::size_t n = std::strlen(p);
    std::memcpy(at, p, n);
    at += n;
  }
  *at = '\0';
  return out;
}

void ReportError(const char* message)
{
  ERROR_lprintf("FTR_DEF parse error: %s in definition %s at position %s. See syslog.\n", message,
                g_context.path.c_str(), ScannerLastToken());
}

bool CheckPattern(const char* pattern)
{
  // A pattern of exactly 1048576 bytes still passes; one byte more fails.
  if (std::strlen(pattern) <= kFtrDefMaxPatternBytes)
    return true;
  ReportError(
      ("Pattern longer than " + std::to_string(kFtrDefMaxPatternBytes) + " characters").c_str());
  return false;
}

bool DeclareAtom(const char* name, const Parm* parms)
{
  // One declaration per name keeps the parameter lookup in FinishDefinition unambiguous.
  if (declared(name))
  {
    ReportError(("Duplicate atom definition: " + std::string(name)).c_str());
    return false;
  }
  g_context.declared.push_back({name, parms});
  return true;
}

bool UseAtom(const char* name)
{
  if (!declared(name))
  {
    ReportError(("Atom " + std::string(name) + " not previously defined").c_str());
    return false;
  }
  g_context.used.push_back(name);
  return true;
}

const char* UseFeature(const char* name)
{
  char* regExp = nullptr;
  // The set itself is searched, so a feature of this file can be referenced only after
  // FinishDefinition has added it, never from within its own definition.
  if (!g_context.set->ask_feature_reg_exp(name, &regExp))
  {
    ReportError(("Unknown Feature " + std::string(name) + " used in definition").c_str());
    return nullptr;
  }
  // The returned string is copied into the area and then freed, so the pattern lives as long as
  // the other parse texts.
  const char* pattern = CopyText(regExp, std::strlen(regExp));
  SM_free(regExp);
  // The referenced pattern brings its atoms along, so the new definition must list them too; their
  // names are copied because the context stores bare pointers.
  if (const FTR_DEF* definition = g_context.set->ask_ftr_from_name(name))
    for (const FTR_DEF_atom* atom : definition->Atoms())
      if (atom)
        g_context.used.push_back(CopyText(atom->ask_name(), std::strlen(atom->ask_name())));
  return pattern;
}

bool FinishDefinition(const NameList* names, const char* pattern)
{
  FTR_DEF* definition = FTR_DEFFactory::object();
  for (const NameList* n = names; n; n = n->next)
    definition->add_feature_name(n->name);
  definition->set_reg_exp(pattern);
  for (const char* name : g_context.used)
  {
    FTR_DEF_atom*       atom  = FTR_DEF_atomFactory::object(name);
    const DeclaredAtom* known = declared(name);
    // UseFeature adds names without checking that they are declared. With checking off, such an
    // atom is added without parameters.
    if (MACH__checking_level > 0 && !known)
      ERROR_assertion_failed(__FILE__, __LINE__, "found");
    for (const Parm* p = known ? known->parms : nullptr; p; p = p->next)
      atom->add_parm_to_atom(p->word, p->value);
    definition->add_atom(atom);
  }
  g_context.used.clear();
  g_context.set->add_feature_def(definition);
  return true;
}
} // namespace Vorn::FtrDef

void FTR_DEF_release_parse()
{
  using namespace Vorn::FtrDef;
  ScannerStop();
  if (g_context.area != 0)
    SM_free_area(g_context.area);
  // Drops the pointers into the freed area and sets its number back to 0, so a second call frees
  // nothing twice.
  g_context = Context{};
}

void FTR_DEF_parse_file(Vorn::FTR_DEF_set* set, const char* path)
{
  using namespace Vorn::FtrDef;
  const std::string text = readDefinitionFile(path ? path : "");
  // Declared after text and so destroyed before it: the scanner stops while its input still
  // exists, on a normal return as well as on an exception.
  struct Release
  {
    ~Release() { FTR_DEF_release_parse(); }
  } release;
  g_context.set  = set;
  g_context.path = path;
  g_context.area = SM_create_area(kAreaName, kAreaSize);
  ScannerStart(text.data(), text.size());
  // 0: the file is read; 1: a syntax or language error; 2: the parser's stacks would outgrow
  // their limit, which leaves the set as incomplete as a syntax error does.
  if (ftr_def_yyparse() != 0)
    ERROR_internal(__FILE__, __LINE__,
                   "Feature definition file %s failed to parse. See syslog file for details.",
                   path);
}
