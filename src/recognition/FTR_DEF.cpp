/*
 * Stores one definition and hands its parts back: names, two forms of the pattern text, and atoms
 * held as tags in the order they were added. The ask_ methods return newly allocated results that
 * the caller must free, while the inline accessors lend the stored texts to the matching in
 * FTR_DEF_set. set_reg_exp decides how the definition will later be matched, because a token
 * expression that is not empty is compared directly and the regular expression is then left
 * untried.
 */
#include "recognition/FTR_DEF.h"

#include "recognition/FTR_DEF_atom.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <cctype>
#include <cstring>

namespace Vorn
{
int             FTR_DEF::ThisClassId = 0;
OM::AttributeId FTR_DEF::feature_namesAttId, FTR_DEF::reg_expAttId, FTR_DEF::token_expAttId,
    FTR_DEF::atomsAttId;

void FTR_DEF::add_feature_name(const char* featureName)
{
  // The log call must come before the change, since this list is extended directly and not through
  // SetMember. A null name is kept as an empty text, and a repeated name is stored again.
  OM::OM__log(this);
  feature_names.emplace_back(featureName ? featureName : "");
}

void FTR_DEF::set_reg_exp(const char* text)
{
  // For "(CYL)(PLANE)" the tokens become "CYLPLANE" and the expression "(CYL )(PLANE )", which
  // fits the subject "CYL PLANE ". For "(CYL)+" the plus leaves the tokens empty, so matching
  // relies on "(CYL )+".
  const std::string pattern = text ? text : "";
  std::string       tokens;
  if (pattern.find_first_of("&*+/?|") == std::string::npos)
    for (char c : pattern)
      if (!std::isspace(static_cast<unsigned char>(c)) && c != '(' && c != ')')
        tokens += c;
  std::string regExp;
  for (char c : pattern)
  {
    if (std::isspace(static_cast<unsigned char>(c)))
      continue;
    // This looks at the last character written, not at the source text, so "(CYL)" and "(CYL )"
    // both give "(CYL )". A parenthesis that follows another parenthesis or a quantifier gets no
    // extra blank.
    if (c == ')' && !regExp.empty() && std::isalpha(static_cast<unsigned char>(regExp.back())))
      regExp += ' ';
    regExp += c;
  }
  Cam::Schema::SetMember(this, token_exp, tokens);
  Cam::Schema::SetMember(this, reg_exp, regExp);
}

void FTR_DEF::add_atom(FTR_DEF_atom* atom)
{
  // An index equal to the current count appends, which keeps the atoms in the order of the calls.
  Cam::Schema::SetReferenceElement(this, atomsAttId, Cam::Schema::GetArrayCount(this, atomsAttId),
                                   atom);
}

int FTR_DEF::ask_feature_name_list(char*** names_out) const
{
  if (names_out)
    *names_out = nullptr;
  if (feature_names.empty())
    return 0;
  if (names_out)
  {
    *names_out = static_cast<char**>(SM_alloc_persistent(feature_names.size() * sizeof(char*)));
    for (std::size_t i = 0; i < feature_names.size(); ++i)
      (*names_out)[i] = SM_string_copy(feature_names[i].c_str());
  }
  return static_cast<int>(feature_names.size());
}

char* FTR_DEF::ask_reg_exp() const
{
  return SM_string_copy(reg_exp.c_str());
}

char* FTR_DEF::ask_token_exp() const
{
  return SM_string_copy(token_exp.c_str());
}

std::vector<FTR_DEF_atom*> FTR_DEF::Atoms() const
{
  // The tags are resolved anew on each call, and positions stay those of the stored list. An entry
  // can be null, so test it before use as dump does.
  std::vector<FTR_DEF_atom*> out;
  for (tag_t t : atoms)
    out.push_back(OM::TagToTypedPointer<FTR_DEF_atom>(t));
  return out;
}

int FTR_DEF::ask_atom_list(FTR_DEF_atom*** atoms_out) const
{
  if (atoms_out)
    *atoms_out = nullptr;
  if (atoms.empty())
    return 0;
  const std::vector<FTR_DEF_atom*> list = Atoms();
  // Only the array is new. The atoms in it still belong to the model and must not be freed with
  // it.
  if (atoms_out)
  {
    *atoms_out = static_cast<FTR_DEF_atom**>(SM_alloc_persistent(list.size() * sizeof(void*)));
    std::memcpy(*atoms_out, list.data(), list.size() * sizeof(void*));
  }
  return static_cast<int>(list.size());
}

void FTR_DEF::dump() const
{
  ERROR_lprintf("\nFTR_DEF: Feature Definition\n");
  ERROR_lprintf("====================================\n");
  std::string names;
  for (const std::string& n : feature_names)
    names += (names.empty() ? "" : ", ") + n;
  ERROR_lprintf("Feature is known by these names: %s\n", names.c_str());
  ERROR_lprintf("Regular expression: %s\n", reg_exp.c_str());
  ERROR_lprintf("Has atoms:\n");
  for (const FTR_DEF_atom* atom : Atoms())
    if (atom)
      atom->dump();
}

FTR_DEF* FTR_DEFFactory::object()
{
  return Cam::Schema::NewObject<FTR_DEF>();
}
} // namespace Vorn
