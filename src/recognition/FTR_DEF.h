#pragma once
// Vorn::FTR_DEF: one feature definition of the older recogniser: the names the feature is known by,
// the regular expression over face-type words that its pattern builds, the plain token expression
// where the pattern has no operator, and its atoms in the order the pattern uses face types.
// Transient.

#include "foundation/schema/Schema.h"

#include <string>

namespace Vorn
{
class FTR_DEF_atom;

class FTR_DEF : public Cam::Schema::Generated<FTR_DEF, OM::SubObject>
{
  MF_SCHEMA_CLASS(FTR_DEF);

public:
  static constexpr const char* kClassName = "Vorn::FTR_DEF";
  static int                   ThisClassId;
  static OM::AttributeId       feature_namesAttId, reg_expAttId, token_expAttId, atomsAttId;

  virtual void add_feature_name(const char* featureName);
  // Stores the two forms of a built pattern text: the token expression (the words without blanks
  // and parentheses, none when the text holds an operator or quantifier) and the regular
  // expression (the text without blanks, one blank put before every closing parenthesis that
  // follows a letter, to match the blank after every word of a subject).
  virtual void set_reg_exp(const char* text);
  virtual void add_atom(FTR_DEF_atom* atom);
  // Counts and new arrays (the caller frees each text and the arrays with SM_free); null when
  // empty.
  virtual int   ask_feature_name_list(char*** names_out) const;
  virtual char* ask_reg_exp() const;
  // An empty text for a definition without a token expression.
  virtual char* ask_token_exp() const;
  virtual int   ask_atom_list(FTR_DEF_atom*** atoms_out) const;
  virtual void  dump() const;

  // Read without copies, for the set's matching.
  const std::string&          RegExp() const { return reg_exp; }
  const std::string&          TokenExp() const { return token_exp; }
  const OM::Vla<std::string>& FeatureNames() const { return feature_names; }
  std::vector<FTR_DEF_atom*>  Atoms() const;

protected:
  FTR_DEF() = default;

private:
  friend struct FTR_DEFFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterFTR_DEFSchema();

  OM::Vla<std::string> feature_names;
  std::string          reg_exp;
  std::string          token_exp;
  OM::Vla<tag_t>       atoms;
};

struct FTR_DEFFactory
{
  static FTR_DEF* object();
};
} // namespace Vorn
