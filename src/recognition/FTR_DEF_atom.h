#pragma once
// Vorn::FTR_DEF_atom: one face of a feature definition of the older recogniser: its face-type word
// ("CYL", "PLANE_IN", ...) and the parameters the definition file declared for that face type
// (DIA, DEPTH, MAJDIA, ANGLE with their texts, in file order), which whoever makes a feature from
// a match reads. Transient: definitions are read from their file at every start.

#include "foundation/schema/Schema.h"

#include <string>

namespace Vorn
{
class FTR_DEF_atom : public Cam::Schema::Generated<FTR_DEF_atom, OM::SubObject>
{
  MF_SCHEMA_CLASS(FTR_DEF_atom);

public:
  static constexpr const char* kClassName = "Vorn::FTR_DEF_atom";
  static int                   ThisClassId;
  static OM::AttributeId       nameAttId, id_namesAttId, valuesAttId;

  // The stored name itself (not a copy).
  virtual const char* ask_name() const;
  virtual void        add_parm_to_atom(const char* id_name, const char* value);
  // The number of parameters and new arrays of copies (SM_free each text, then the arrays); both
  // null and 0 without parameters.
  virtual int ask_parms_of_atom(char*** id_names_out, char*** values_out) const;
  // The atom and its parameters in the system log.
  virtual void dump() const;

protected:
  FTR_DEF_atom() = default;
  void init_object(const char* atomName);

private:
  friend struct FTR_DEF_atomFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterFTR_DEFSchema();

  std::string          name;
  OM::Vla<std::string> id_names;
  OM::Vla<std::string> values;
};

struct FTR_DEF_atomFactory
{
  static FTR_DEF_atom* object(const char* name);
};
} // namespace Vorn
