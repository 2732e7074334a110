#pragma once
// The parameter object of a modelling-history record (FEATURE_PARMS) and its base behaviour.
//
// Every record owns one parameter object whose class says what kind of feature the record is
// (SIMPLE_HOLE_PARMS, SLOT_PARMS, SWEEP_revolved_parms, ...); callers test the class with
// IsKindOf, so a subclass counts as its parent. Parameters are numbered per class (each class
// names them); a number parameter is a plain value in the units of the record's part (lengths in
// millimetres or inches, angles in degrees) or is bound to an expression of the same part, whose
// value then wins. Values are read through Value() only, so binding a parameter to an expression
// changes nothing for the builders.
//
// Build makes the record's geometry through the kernel: lengths are scaled by the part-to-kernel
// factor of the context. A build that cannot make a valid body answers a non-zero code and a
// message saying why; the history then rolls the kernel back to before the record.

#include "om/Object.h"
#include "sys/Types.h"

#include <string>
#include <vector>

// Error codes of the modelling history (range 3620001 .. 3620099).
namespace Vorn::Modl
{
inline constexpr int kErrorNotARecord   = 3620001; // tag names no feature record
inline constexpr int kErrorBadParameter = 3620002; // parameter number or value out of range
inline constexpr int kErrorWrongPart    = 3620003; // expression or parent of another part
inline constexpr int kErrorBuildFailed  = 3620004; // the record's geometry could not be built
inline constexpr int kErrorNoTarget     = 3620005; // the record has no body to work on
} // namespace Vorn::Modl

// What a build gets and answers. targetBody is the body the record works on (NULL_TAG for a
// record that makes a body of its own); the build answers the body that carries its result.
struct MODL_build_context_t
{
  tag_t              part         = NULL_TAG;
  tag_t              record       = NULL_TAG;
  double             partToKernel = 0.001;
  tag_t              targetBody   = NULL_TAG;
  tag_t              profile      = NULL_TAG; // a sweep's sketch record
  tag_t              profileBody  = NULL_TAG; // and the sketch's wire body
  tag_t              resultBody   = NULL_TAG; // out
  std::vector<tag_t> resultBodies;            // out, when a record makes several bodies
  std::string        message;                 // out, on failure
};

namespace Vorn
{
class FEATURE_RECORD;

class FEATURE_PARMS : public Vorn::OM::VersionedObject
{
public:
  static constexpr const char* kClassName = "Vorn::FEATURE_PARMS";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_valuesAttId, m_expressionsAttId;

  std::vector<double> m_values;      // plain values, part units
  std::vector<tag_t>  m_expressions; // per parameter: bound expression or NULL_TAG

  // Number of parameters and their names ("DIAMETER"); the base has none.
  virtual int         ParameterCount() const { return 0; }
  virtual const char* ParameterName(int index) const;
  // Type word of the record's kind in its legacy name ("SIMPLE_HOLE").
  virtual const char* KindName() const { return "FEATURE"; }
  // True when the record makes bodies of its own rather than working on its parent's (the base
  // answer: parameter classes of other schemas make their bodies in CreateBody).
  virtual bool MakesBody() const { return true; }
  // True when the record makes no geometry at all (datum coordinate systems, meta records).
  virtual bool MakesNoGeometry() const { return false; }

  // The parameter's value: the bound expression's value in part units, else the plain value.
  // Raises kErrorBadParameter for a number outside 0 .. ParameterCount() - 1.
  double Value(int index) const;
  // Sets the plain value and removes any expression binding.
  void SetValue(int index, double value);
  // Binds the parameter to an expression of the record's part (NULL_TAG unbinds and keeps the
  // expression's last value as the plain value).
  void  SetExpression(int index, tag_t expression);
  tag_t AskExpression(int index) const;
  // All values as Value() answers them, in parameter order.
  std::vector<double> Values() const;

  // Makes the record's geometry. The history's own kinds override it; the base asks CreateBody
  // for the record's bodies (the out body, or the tool bodies it set with FREC_set_tool_bodies),
  // then ApplyFeature, and answers them in context.resultBodies.
  virtual int Build(MODL_build_context_t& context);

  // Host operations for parameter classes of other schemas (the base answers shown).
  // CreateBody: mode 1 the first build of the record, 0 a rebuild; answers 0 with the body, or an
  // error code. The base makes nothing and answers kErrorBuildFailed.
  virtual int CreateBody(FEATURE_RECORD* record, int mode, tag_t* body);
  // After CreateBody: applies the tool bodies; the base keeps them as the record's bodies.
  virtual int ApplyFeature(FEATURE_RECORD* record);
  // After an update that built the record; the base does nothing.
  virtual int  PostUpdate(FEATURE_RECORD* record);
  virtual bool IsWithoutBody() const { return MakesNoGeometry(); }
  virtual bool IsMultiBodied() const { return false; }
  // A record is made after this one in the same part (MODL_create_feature asks every earlier
  // record): allow says whether this record lets it be; a record refused by one is not made. The
  // base allows every later record. Answers 0 or an error code (the later record is then not
  // made either).
  virtual int AllowLaterFeature(FEATURE_RECORD* record, FEATURE_RECORD* later, bool* allow);

protected:
  FEATURE_PARMS() = default;
  void CheckIndex(int index) const;
};
} // namespace Vorn

using Vorn::FEATURE_PARMS;

namespace Vorn::Modl
{
// Registers a parameter class without rows of its own under parent (done by each parameter
// module at load).
void RegisterParmsClass(const char* className, const char* parentName, int* classId,
                        std::uint32_t classNumber, bool isAbstract,
                        Vorn::OM::Object* (*create)(void*, int, void*), std::size_t (*size)());
// A new parameter object of the class with count parameters set to values (part units).
FEATURE_PARMS* CreateParms(int classId, const std::vector<double>& values);
} // namespace Vorn::Modl
