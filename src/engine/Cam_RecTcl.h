#pragma once
// Vorn::Cam::RecTcl: the interpreter through which rules of the machining-knowledge library run
// procedures written in Tcl. The rule engine's command objects forward to one RecTcl each: they
// name the procedure (setFunctionName), set its inputs (setInteger, setDouble, setString) and run
// it for one result (getIntegerResult, getDoubleResult, getStringResult).
//
// Definition file. The procedures are defined in "<stem>.tcl" in the host's temporary directory,
// where the knowledge library's writer puts them; the stem is the knowledge library file's leaf
// name without its extension ("shop_a.xml" gives "shop_a.tcl"). The session names the library;
// without a session or a library no interpreter is started. The host interpreter refuses files that
// someone else could have planted (script/Mom.h), and a path that does not fit the interpreter's
// 3468-byte name buffer starts no interpreter rather than a cut name.
//
// Names. Inputs and results are the global Tcl variables with the prefix "tzo_" (setInteger
// ("depth", ...) sets ::tzo_depth; a procedure leaves its result in ::tzo_integer_result,
// ::tzo_double_result or ::tzo_string_result); procedure names get the prefix "TZO_" (the function
// "hole_depth" is the procedure TZO_hole_depth). The interpreter is a safe one.
//
// Commands the procedures may call:
//   AskAttributeValue kind name  the value text of a part attribute (kind PART_ATTRIBUTE), of an
//                                expression of the work part (EXPRESSION) or of an attribute of
//                                the CAM setup's program root (PROGRAM_ROOT); kinds in any case;
//                                "" when there is none or for another kind
//   Has3dBlank                   "TRUE" when a workpiece of the setup has a three-dimensional
//                                blank, "FALSE" otherwise
// Wrong argument counts are Tcl errors with a message that also goes to the system log.
//
// Results. A result operation is true when the procedure ran cleanly and its result variable held
// a value of the type asked; its output is written in any case (0, 0.0 or "" when there was no
// value). A variable left from an earlier run of the same object counts as the result. The text of
// getStringResult belongs to the object and lives until its next getStringResult. Exceptions never
// leave a result operation or a command: they are reported to the host's error system and give
// false or a Tcl error.

#include "script/Mom.h"
#include "sys/UString.h"

namespace Vorn::Cam
{
// The non-undoable holder of a RecTcl (nothing of its own beyond the host's).
class RecTcl_NU : public MOM_TCL_NU
{
};

class RecTcl : public MOM_TCL
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::RecTcl";
  static int                   ThisClassId;
  static OM::AttributeId       m_functionNameAttId;

  // Creation (RecTclFactory::Create): the object's pool and, when the session names a knowledge
  // library, the interpreter started from its definition file.
  void InitCreate();

  // False when the interpreter has no procedure of that name (none is started, or the definition
  // file lacks it); the name is kept for the following runs otherwise.
  bool           setFunctionName(const char* name);
  const UString& GetFunctionName() const { return m_functionName; }

  // Inputs of the next run; always true (an interpreter that is not running ignores them).
  bool setInteger(const char* name, int value);
  bool setDouble(const char* name, double value);
  bool setString(const char* name, const char* value);

  // Run the named procedure and read its result (see the header comment).
  bool getIntegerResult(int* value);
  bool getDoubleResult(double* value);
  bool getStringResult(const char** value);

  void        delete_obj() override;
  const char* ask_variable_prefix() const override { return "tzo_"; }
  const char* ask_procedure_prefix() const override { return "TZO_"; }

  UString m_functionName;

protected:
  void prepare_translator_log() override {}
  void prepare_translator_variables() override {}
  void prepare_translator_commands() override {}
  void add_funcs_to_xlator() override;
};

struct RecTclFactory
{
  // A new transient RecTcl in the work part, initialised (InitCreate). The caller deletes it with
  // delete_obj.
  static RecTcl* Create();
};
} // namespace Vorn::Cam
