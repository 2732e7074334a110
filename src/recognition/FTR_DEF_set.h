#pragma once
// Vorn::FTR_DEF_set: the feature definitions of one feature-definition file, and the matching of a
// candidate's ordered faces against them. The older recogniser makes one set from
// "feature_definitions.def" and lists its feature names as the feature types it knows; its hole
// recognition hands a set the faces of a candidate and gets the names of every matching
// definition, in file order, with the atom that describes each face.
//
// Matching: the faces' type words, one blank after each, are the subject; a definition with a
// token expression matches when it equals the words joined without blanks; otherwise its regular
// expression must match the whole subject, tested by the host's Tcl regular expressions (the
// pattern and the subject are handed over as values, never as a script). A definition that uses no
// "_IN" or "_OUT" word matches the generalised words (CONE_IN and CONE_OUT as CONE, PLANE_IN and
// PLANE_OUT as PLANE, the four torus words as TORUS). Transient; the set owns a Tcl interpreter
// of its own while it lives.

#include "foundation/schema/Schema.h"

#include <string>
#include <vector>

struct SCRIPT_interp_s;

// One face of a candidate: its tag and face-type code (0 BSURF .. 18 PLANE_OUT).
struct FTR_DEF_face_list_s
{
  tag_t face;
  int   type;
};

namespace Vorn
{
class FTR_DEF;
class FTR_DEF_atom;

// The face-type word of a code, null outside 0 to 18.
const char* FTR_DEF_face_type_word(int code);

class FTR_DEF_set : public Cam::Schema::Generated<FTR_DEF_set, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(FTR_DEF_set);

public:
  static constexpr const char* kClassName = "Vorn::FTR_DEF_set";
  static int                   ThisClassId;
  static OM::AttributeId       definition_filenameAttId, set_nameAttId, featuresAttId, interpAttId;

  virtual void  add_feature_def(FTR_DEF* definition);
  virtual char* ask_file_name() const;
  virtual char* ask_set_name() const;
  // Count and a new array of the definitions in file order (allocated even when empty).
  virtual int ask_feature_list(FTR_DEF*** definitions_out) const;
  // True and a copy of the regular expression of the definition known by name.
  virtual bool ask_feature_reg_exp(const char* featureName, char** reg_exp_out) const;
  // Matches the faces (see above). Without a match, or for fewer than one face, the outputs are
  // null, null and 0; otherwise atoms_out has one atom per face (null where the first matching
  // definition has none for its word) and names_out the names of every matching definition. A
  // face-type code outside 0 to 18 raises the host's internal error.
  virtual void recognize_feature(const FTR_DEF_face_list_s* faces, int face_count,
                                 FTR_DEF_atom*** atoms_out, char*** names_out, int* name_count_out);
  // The first definition in file order known by exactly this name (case counts); null for none.
  virtual FTR_DEF*         ask_ftr_from_name(const char* featureName) const;
  virtual SCRIPT_interp_s* ask_interp() const;
  virtual void             set_interp(SCRIPT_interp_s* interpreter);
  virtual void             dump() const;

  std::vector<FTR_DEF*> Definitions() const;

protected:
  FTR_DEF_set() = default;
  // Parses the file into the set under an undo mark; a failed parse rolls back everything it made
  // and raises its error again.
  void init_object(const char* definitionFilename, const char* setName, tag_t owner);
  // The interpreter goes with the set.
  void implement_destroy();

private:
  friend struct FTR_DEF_setFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterFTR_DEFSchema();

  std::string    definition_filename;
  std::string    set_name;
  OM::Vla<tag_t> features;
  void*          interp = nullptr;
};

struct FTR_DEF_setFactory
{
  // A set parsed from the file, owned by owner (the recogniser passes the work part). The error of
  // a failed parse passes through; nothing of the set is left then.
  static FTR_DEF_set* object(const char* definitionFilename, const char* setName, tag_t owner);
};

// Registers the schema "Vorn::FTR_DEF" (done at load; tests may call it again).
const Cam::Schema::SchemaRegistration& RegisterFTR_DEFSchema();
} // namespace Vorn
