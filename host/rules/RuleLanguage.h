#pragma once
// The rule language as the engine holds it once read: rules with their patterns and actions,
// resolved against the classes of the object model (a class by its index, a parameter by its place
// in the class), every piece with the place of the text it was read from. README.md of this folder
// describes the language.
//
// A rule set lives in a monotonic memory resource of its own and is dropped whole, so its nodes
// are never destroyed one by one.

#include "fbm/IQivRecCustomization.h"
#include "rules/RuleMemory.h"

#include <memory_resource>
#include <string>
#include <string_view>

namespace Vorn::Rules
{

// Object types of the process generator, as rule patterns name them.
enum ObjectType
{
  FeatureType   = 2,
  OperationType = 4,
  ToolType      = 5,
  MachineType   = 6,
  MaterialType  = 7,
  GeometryType  = 9,
};

// Value types of parameters, as the object model's view gives them.
struct ValueType
{
  static constexpr int Integer       = 1;
  static constexpr int Double        = 2;
  static constexpr int String        = 3;
  static constexpr int IntegerList   = 4;
  static constexpr int StringList    = 5;
  static constexpr int ReferenceList = 6;
};

// A class as the engine keeps it: read once from the object model's view when it is handed over.
struct ParamInfo
{
  using allocator_type = Alloc;
  explicit ParamInfo(const allocator_type& a) : name(a), referenceType(a) {}
  ParamInfo(const ParamInfo& o, const allocator_type& a)
      : name(o.name, a), valueType(o.valueType), accessLevel(o.accessLevel),
        referenceType(o.referenceType, a)
  {
  }

  Str name;
  int valueType   = ValueType::Double;
  int accessLevel = 0;
  Str referenceType;
};

struct ClassInfo
{
  using allocator_type = Alloc;
  explicit ClassInfo(const allocator_type& a) : name(a), parameters(a), madeName(a) {}

  int            type = 0;
  Str            name; // qualified, "package.NAME"
  Vec<ParamInfo> parameters;
  // What the names of the objects rules make of the class begin with: the name, "." as "_", "_".
  Str madeName;
  // The reference parameter "ZQGeometryFeature" an operation of the class fills with its set's
  // features; -1 when it has none.
  int geometryReferences = -1;
};

struct Loc
{
  int line   = 0;
  int column = 0;
};

// A parameter index for the set an operation belongs to, readable as the text "set".
constexpr int SetParameter = -2;

// The functions numbers may go through, in the order the reader knows them.
enum Function
{
  Tan,
  Sin,
  Cos,
  Atan,
  Sqrt,
  Abs,
  Floor,
  Ceil,
  Round,
  Min,
  Max,
};

struct Expr
{
  using allocator_type = Alloc;
  enum Kind
  {
    Number,
    Text,
    Param,  // slot.parameter (or the pattern's own object)
    Binary, // op: '+', '-', '*', '/', '<', 'l' (<=), '>', 'g' (>=), '=', '!', '&', '|'
    Negate,
    Not,
    InRange, // args[0] in [args[1], args[2]]
    Function,
    Procedure,
  };
  explicit Expr(const allocator_type& a) : text(a), args(a), argNames(a) {}

  Kind       kind   = Number;
  bool       isText = false; // the type of the value it gives
  char       op     = 0;
  double     number = 0;
  int        unit   = 0;      // numbers: 0 none, 1 mm, 2 inch
  Str        text;            // text value, function or procedure name
  int        function  = Tan; // functions: which one
  int        slot      = -1;
  int        parameter = -1;
  Vec<Expr*> args;
  Vec<Str>   argNames; // procedures: the variable each argument is handed as
  Loc        loc;
  int        depth = 1; // of the tree below, itself included: the engine evaluates recursively
  // Set by the engine before each run for a condition that compares a number parameter with
  // constants: 'c' (parameter op low) or 'r' (low <= parameter <= high), the constants in the
  // run's length unit; 0 for any other.
  mutable char   quick = 0;
  mutable double low   = 0;
  mutable double high  = 0;
  // Set by the engine before each run for a function of constants: its value in the run's unit.
  mutable bool   folded      = false;
  mutable double foldedValue = 0;
  // Set by the engine before each run for a number expression of an action it compiled: where
  // its steps start in the run's table, and how many; -1 when it is walked.
  mutable int program     = -1;
  mutable int programSize = 0;
};

struct Pattern
{
  using allocator_type = Alloc;
  explicit Pattern(const allocator_type& a) : variable(a), conditions(a) {}
  Pattern(const Pattern& o, const allocator_type& a)
      : negated(o.negated), type(o.type), classIndex(o.classIndex), slot(o.slot),
        variable(o.variable, a), conditions(o.conditions, a), loc(o.loc)
  {
  }

  bool       negated    = false;
  int        type       = 0;
  int        classIndex = -1;
  int        slot       = -1;
  Str        variable;
  Vec<Expr*> conditions;
  Loc        loc;
  // Set by the engine before each run when every condition is a marked comparison with
  // constants: where the compiled form of the conditions starts in the run's table, and how many.
  mutable int quickAt    = -1;
  mutable int quickCount = 0;
};

// One condition of a tool query: parameter op value, or parameter in [low, high].
struct ToolTerm
{
  using allocator_type = Alloc;
  explicit ToolTerm(const allocator_type& a) : parameter(a) {}
  ToolTerm(const ToolTerm& o, const allocator_type& a)
      : parameter(o.parameter, a), op(o.op), low(o.low), high(o.high), loc(o.loc)
  {
  }

  Str   parameter;
  char  op   = '=';
  Expr* low  = nullptr;
  Expr* high = nullptr;
  Loc   loc;
};

struct Action
{
  using allocator_type = Alloc;
  enum Kind
  {
    NewSet,
    NewOperation,
    NewObject, // an object held in a reference parameter (`parameter`) of operation `place`
    Tool,
    Assign,
    AddAssign,
    Call,
  };
  explicit Action(const allocator_type& a)
      : className(a), features(a), initParams(a), initValues(a), terms(a)
  {
  }
  Action(const Action& o, const allocator_type& a)
      : kind(o.kind), slot(o.slot), classIndex(o.classIndex), className(o.className, a),
        features(o.features, a), place(o.place), before(o.before), initParams(o.initParams, a),
        initValues(o.initValues, a), terms(o.terms, a), parameter(o.parameter), value(o.value),
        loc(o.loc)
  {
  }

  Kind          kind       = Call;
  int           slot       = -1; // the object or set made or changed
  int           classIndex = -1;
  Str           className;
  Vec<int>      features;    // new set: the slots of its features
  int           place  = -1; // new operation: the set slot, or the operation slot it goes before
  bool          before = false;
  Vec<int>      initParams;
  Vec<Expr*>    initValues;
  Vec<ToolTerm> terms;
  int           parameter = -1;
  Expr*         value     = nullptr;
  Loc           loc;
};

enum SlotKind
{
  ObjectSlot,
  SetSlot,
  NegatedSlot, // the object a negated pattern looks at, bound while it looks
};

struct Rule
{
  using allocator_type = Alloc;
  explicit Rule(const allocator_type& a)
      : name(a), file(a), patterns(a), actions(a), slotKinds(a), slotClasses(a), slotNames(a),
        readSlots(a), readParameters(a)
  {
  }

  Str          name;
  Str          file;
  int          line     = 0; // of the word "rule", in the file
  int          priority = 0;
  int          order    = 0; // selection order of the library, then place in its text
  Vec<Pattern> patterns;
  Vec<Action>  actions;
  Vec<int>     slotKinds;
  Vec<int>     slotClasses;
  Vec<Str>     slotNames;
  int          positivePatterns = 0;
  // The parameters the conditions read, slot by slot: an activation fires again only after one
  // of them changed.
  Vec<int> readSlots;
  Vec<int> readParameters;
};

// The classes rules are resolved against.
class ClassCatalog
{
public:
  // The index of the class of that type and name (qualified, or the name after the package when
  // only one class of the type has it); -1 when there is none.
  virtual int              findClass(int type, std::string_view name) const = 0;
  virtual const ClassInfo& classAt(int index) const                         = 0;
  virtual bool             isOperationClassAllowed(int) const               = 0;

protected:
  ~ClassCatalog() = default;
};

// The index of a parameter of a class; -1 when it has none.
int FindParameter(const ClassInfo& cls, std::string_view name);

// A fault of a rule text or of a run, already worded as "FILE:LINE:COL: rule NAME: message".
struct RuleError
{
  std::string text;
};

// Reads one library's text into rules appended to `rules` (allocated from `memory`), numbering
// them from `order`. Throws RuleError at the first fault.
void ParseRules(std::string_view text, const std::string& file, int firstLine,
                const ClassCatalog& catalog, std::pmr::memory_resource* memory, Vec<Rule*>& rules,
                int& order);

// "FILE:LINE:COL: rule NAME: message", leaving out what is not known.
std::string FormatError(std::string_view file, Loc loc, std::string_view rule,
                        std::string_view message);

} // namespace Vorn::Rules
