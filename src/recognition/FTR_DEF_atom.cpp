/*
 * Keeps one face-type word with its parameters as two parallel lists, where entry i of id_names
 * belongs to entry i of values. The factory sets the word, add_parm_to_atom then extends both
 * lists together, and the readers return copies or write to the log.
 */
#include "recognition/FTR_DEF_atom.h"

#include "sys/Assert.h"
#include "sys/Log.h"
#include "sys/Memory.h"

namespace Vorn
{
int             FTR_DEF_atom::ThisClassId = 0;
OM::AttributeId FTR_DEF_atom::nameAttId, FTR_DEF_atom::id_namesAttId, FTR_DEF_atom::valuesAttId;

namespace
{
char** copies(const OM::Vla<std::string>& texts)
{
  // The caller owns the array and each text in it. ask_parms_of_atom returns early for an empty
  // list, so the size here is above zero.
  auto** out = static_cast<char**>(SM_alloc_persistent(texts.size() * sizeof(char*)));
  for (std::size_t i = 0; i < texts.size(); ++i)
    out[i] = SM_string_copy(texts[i].c_str());
  return out;
}
} // namespace

const char* FTR_DEF_atom::ask_name() const
{
  return name.c_str();
}

void FTR_DEF_atom::add_parm_to_atom(const char* id_name, const char* value)
{
  // Equal lengths are the rule that ties a name to its value. They are tested before the append,
  // so a mismatch is caught before another pair is added.
  if (MACH__checking_level > 0 && id_names.size() != values.size())
    ERROR_assertion_failed(__FILE__, __LINE__, "len1 == len2");
  // Logged before both lists change. A null name or value becomes an empty text, so the pair still
  // takes one place in each list.
  OM::OM__log(this);
  id_names.emplace_back(id_name ? id_name : "");
  values.emplace_back(value ? value : "");
}

int FTR_DEF_atom::ask_parms_of_atom(char*** id_names_out, char*** values_out) const
{
  if (id_names.empty())
  {
    if (id_names_out)
      *id_names_out = nullptr;
    if (values_out)
      *values_out = nullptr;
    return 0;
  }
  // Each output is optional. A caller that passes null for both gets just the count and has
  // nothing to free.
  if (id_names_out)
    *id_names_out = copies(id_names);
  if (values_out)
    *values_out = copies(values);
  return static_cast<int>(id_names.size());
}

void FTR_DEF_atom::dump() const
{
  ERROR_lprintf("\nFTR_DEF: Atom: %s\n", name.c_str());
  ERROR_lprintf("Contains the following parameters:\n");
  // Bounded by both lengths, so the log can be written even if the lists differ.
  for (std::size_t i = 0; i < id_names.size() && i < values.size(); ++i)
    ERROR_lprintf("   (%s, %s)\n", id_names[i].c_str(), values[i].c_str());
  ERROR_lprintf("\n");
}

void FTR_DEF_atom::init_object(const char* atomName)
{
  // A null word is stored as an empty text, so ask_name has a valid text to return.
  Cam::Schema::SetMember(this, name, std::string(atomName ? atomName : ""));
}

FTR_DEF_atom* FTR_DEF_atomFactory::object(const char* name)
{
  auto* atom = Cam::Schema::NewObject<FTR_DEF_atom>();
  atom->init_object(name);
  return atom;
}
} // namespace Vorn
