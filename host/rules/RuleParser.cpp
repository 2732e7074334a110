// Reading rule texts: a hand-written scanner and recursive-descent reader that resolve every class,
// parameter and variable while they read, so that a rule set that was accepted can only fail at
// run time on values (division by zero, a procedure, an operation class the run does not allow).

#include "rules/RuleLanguage.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace Vorn::Rules
{

// Turns rule text into Rule objects in the caller's memory, in one pass with a single token of
// lookahead. ParseRules builds a Reader, which scans its first token at once and then reads rule
// after rule; the pattern, action and expression readers share that token and the rule under
// construction. A variable becomes a slot number and a parameter an index into its class, so a
// name must be bound before it is used. The first fault throws a RuleError whose message gives the
// position and, once known, the rule's name.
int FindParameter(const ClassInfo& cls, std::string_view name)
{
  for (std::size_t i = 0; i < cls.parameters.size(); ++i)
    if (cls.parameters[i].name == name)
      return static_cast<int>(i);
  return -1;
}

std::string FormatError(std::string_view file, Loc loc, std::string_view rule,
                        std::string_view message)
{
  std::string text(file.empty() ? std::string_view("<rules>") : file);
  text += ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column) + ": ";
  if (!rule.empty())
  {
    text += "rule ";
    text += rule;
    text += ": ";
  }
  text += message;
  return text;
}

namespace
{

enum class Tok
{
  Word,
  Number,
  String,
  Symbol,
  End,
};

// One scanned token. The default kind End matters: next() resets the token and simply returns when
// the text is used up. For a String, text holds the characters between the quotes.
struct Token
{
  Tok         kind = Tok::End;
  std::string text;
  double      number = 0;
  Loc         loc;
};

std::string Describe(const Token& t)
{
  switch (t.kind)
  {
  case Tok::End:
    return "end of text";
  case Tok::String:
    return "text \"" + t.text + "\"";
  default:
    return "'" + t.text + "'";
  }
}

// Rule kept by the read methods: on entry _tok is the first token of what they read, on return the
// first token after it. Since next() overwrites _tok, its text and position must be copied before
// moving on.
class Reader
{
public:
  Reader(std::string_view text, const std::string& file, int firstLine, const ClassCatalog& catalog,
         std::pmr::memory_resource* memory)
      : _text(text), _file(file), _catalog(catalog), _alloc(memory), _line(firstLine)
  {
    next();
  }

  // Numbers continue from the caller's counter, so texts read with the same counter get increasing
  // orders. A rule is appended after its 'end' was read; if a later one fails, the earlier ones
  // stay in the vector.
  void readAll(Vec<Rule*>& rules, int& order)
  {
    while (_tok.kind != Tok::End)
    {
      Rule* rule  = readRule();
      rule->order = order++;
      rules.push_back(rule);
    }
  }

private:
  // ---- scanning -------------------------------------------------------------------------------
  char peekChar(std::size_t ahead = 0) const
  {
    // Past the end this yields a zero character, which is neither digit, letter nor symbol, so the
    // loops over digits and letters stop without a bounds check. Loops that wait for a particular
    // character must check the position themselves.
    return _pos + ahead < _text.size() ? _text[_pos + ahead] : '\0';
  }
  // Moves _pos and keeps line and column in step with it. Columns count bytes from 1. Must not be
  // called at the end of the text, as _text[_pos] is read unchecked.
  void advanceChar()
  {
    if (_text[_pos] == '\n')
    {
      ++_line;
      _column = 1;
    }
    else
      ++_column;
    ++_pos;
  }

  void next()
  {
    for (;;)
    {
      while (_pos < _text.size() && std::isspace(static_cast<unsigned char>(peekChar())))
        advanceChar();
      // After a comment the loop starts over, since blanks or another comment may follow. A single
      // '/' falls through and becomes the division symbol.
      if (peekChar() == '#' || (peekChar() == '/' && peekChar(1) == '/'))
      {
        while (_pos < _text.size() && peekChar() != '\n')
          advanceChar();
        continue;
      }
      break;
    }
    _tok     = Token();
    _tok.loc = {_line, _column};
    if (_pos >= _text.size())
      return;
    const char c = peekChar();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
    {
      _tok.kind = Tok::Word;
      while (std::isalnum(static_cast<unsigned char>(peekChar())) || peekChar() == '_')
      {
        _tok.text += peekChar();
        advanceChar();
      }
      return;
    }
    // A sign is not part of the number: "-5" gives a symbol and a number. A dot starts a number
    // when a digit follows it, as in ".5".
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(peekChar(1)))))
    {
      _tok.kind = Tok::Number;
      // Takes digits and dots greedily and leaves the judgement to strtod: for "1.2.3" it stops
      // after "1.2", end falls short of the token's end and the number is malformed.
      while (std::isdigit(static_cast<unsigned char>(peekChar())) || peekChar() == '.')
      {
        _tok.text += peekChar();
        advanceChar();
      }
      // The exponent is taken when digits really follow: "2e-3" is one number, while "2e" gives
      // the number 2 and the word e.
      if ((peekChar() == 'e' || peekChar() == 'E') &&
          (std::isdigit(static_cast<unsigned char>(peekChar(1))) ||
           ((peekChar(1) == '-' || peekChar(1) == '+') &&
            std::isdigit(static_cast<unsigned char>(peekChar(2))))))
      {
        _tok.text += peekChar();
        advanceChar();
        if (peekChar() == '-' || peekChar() == '+')
        {
          _tok.text += peekChar();
          advanceChar();
        }
        while (std::isdigit(static_cast<unsigned char>(peekChar())))
        {
          _tok.text += peekChar();
          advanceChar();
        }
      }
      char* end   = nullptr;
      _tok.number = std::strtod(_tok.text.c_str(), &end);
      if (end != _tok.text.c_str() + _tok.text.size())
        fail(_tok.loc, "malformed number '" + _tok.text + "'");
      return;
    }
    if (c == '"')
    {
      _tok.kind = Tok::String;
      advanceChar();
      // There are no escapes: a backslash stands for itself, and a text can hold neither a double
      // quote nor a line end. A forgotten quote is thus reported on its own line instead of
      // swallowing those after it.
      while (_pos < _text.size() && peekChar() != '"' && peekChar() != '\n')
      {
        _tok.text += peekChar();
        advanceChar();
      }
      if (peekChar() != '"')
        fail(_tok.loc, "text without closing '\"'");
      advanceChar();
      return;
    }
    // Pairs are tried before single characters; otherwise "<=" would come out as '<' and '='. A
    // lone '!' is in neither list and ends as an unexpected character.
    static const char* const pairs[] = {"+=", "==", "!=", "<=", ">="};
    for (const char* p : pairs)
      if (c == p[0] && peekChar(1) == p[1])
      {
        _tok.kind = Tok::Symbol;
        _tok.text = p;
        advanceChar();
        advanceChar();
        return;
      }
    if (std::string_view("()[]{},;:.=+-*/<>").find(c) != std::string_view::npos)
    {
      _tok.kind = Tok::Symbol;
      _tok.text = std::string(1, c);
      advanceChar();
      return;
    }
    std::string shown = (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
                            ? "byte " + std::to_string(static_cast<unsigned char>(c))
                            : "'" + std::string(1, c) + "'";
    fail(_tok.loc, "unexpected character " + shown);
  }

  // ---- helpers --------------------------------------------------------------------------------
  [[noreturn]] void fail(Loc loc, const std::string& message) const
  {
    // _rule is null until the rule's name is known, and the message then goes without one.
    throw RuleError{FormatError(_file, loc, _rule ? std::string_view(_rule->name) : "", message)};
  }
  bool isWord(const char* w) const { return _tok.kind == Tok::Word && _tok.text == w; }
  bool isSymbol(const char* s) const { return _tok.kind == Tok::Symbol && _tok.text == s; }
  void expectWord(const char* w)
  {
    if (!isWord(w))
      fail(_tok.loc, std::string("expected '") + w + "', found " + Describe(_tok));
    next();
  }
  void expectSymbol(const char* s)
  {
    if (!isSymbol(s))
      fail(_tok.loc, std::string("expected '") + s + "', found " + Describe(_tok));
    next();
  }
  std::string expectName(const char* what)
  {
    if (_tok.kind != Tok::Word)
      fail(_tok.loc, std::string("expected ") + what + ", found " + Describe(_tok));
    std::string name = _tok.text;
    next();
    return name;
  }
  // A class name: words joined by dots.
  std::string readClassName()
  {
    std::string name = expectName("a class name");
    while (isSymbol("."))
    {
      next();
      name += "." + expectName("a class name");
    }
    return name;
  }

  // Objects come from the caller's memory resource and are not deleted here, so that resource must
  // outlive the rules.
  template <class T> T* make() { return _alloc.new_object<T>(); }

  int findSlot(std::string_view name) const
  {
    for (std::size_t i = 0; i < _rule->slotNames.size(); ++i)
      if (_rule->slotNames[i] == name)
        return static_cast<int>(i);
    return -1;
  }
  // slotNames, slotKinds and slotClasses are parallel arrays indexed by slot and must grow
  // together; the third slot added gets index 2. An empty name skips the duplicate test, so
  // several unnamed patterns can stand in one rule. A set has no class and passes -1.
  int addSlot(const std::string& name, int kind, int cls, Loc loc)
  {
    if (!name.empty() && findSlot(name) >= 0)
      fail(loc, "variable " + name + " is bound twice");
    _rule->slotNames.emplace_back(name);
    _rule->slotKinds.push_back(kind);
    _rule->slotClasses.push_back(cls);
    return static_cast<int>(_rule->slotNames.size()) - 1;
  }
  // Also guards later lookups in slotClasses: a set's slot holds -1 there, which is no class
  // index.
  int objectSlot(const std::string& name, Loc loc) const
  {
    const int slot = findSlot(name);
    if (slot < 0)
      fail(loc, "unknown variable " + name);
    if (_rule->slotKinds[slot] != ObjectSlot)
      fail(loc, name + " is an operation set, not an object");
    return slot;
  }

  static int TypeOfWord(const std::string& w)
  {
    if (w == "feature")
      return FeatureType;
    if (w == "operation")
      return OperationType;
    if (w == "tool")
      return ToolType;
    if (w == "machine")
      return MachineType;
    if (w == "material")
      return MaterialType;
    if (w == "geometry")
      return GeometryType;
    return 0;
  }
  // Inverse of TypeOfWord, for messages. Geometry is the default, so a type added there needs its
  // own case here.
  static const char* WordOfType(int type)
  {
    switch (type)
    {
    case FeatureType:
      return "feature";
    case OperationType:
      return "operation";
    case ToolType:
      return "tool";
    case MachineType:
      return "machine";
    case MaterialType:
      return "material";
    default:
      return "geometry";
    }
  }

  int resolveClass(int type, std::string_view name, Loc loc) const
  {
    const int cls = _catalog.findClass(type, name);
    if (cls < 0)
      fail(loc,
           std::string("unknown ") + WordOfType(type) + " class \"" + std::string(name) + "\"");
    return cls;
  }
  // Returns the parameter's index in the class of the slot; isText lets the caller check the type
  // of the value. Integer, Double and String pass, since an expression holds a single number or
  // text.
  int resolveParameter(int slot, const std::string& name, Loc loc, bool& isText) const
  {
    const auto& cls = _catalog.classAt(_rule->slotClasses[slot]);
    const int   p   = FindParameter(cls, name);
    if (p < 0)
    {
      // An operation's set reads like a text parameter although its class does not list it. A
      // listed parameter named "set" wins, as this is tried after the lookup failed. Code that
      // writes parameters must refuse SetParameter.
      if (name == "set" && _catalog.classAt(_rule->slotClasses[slot]).type == OperationType)
      {
        isText = true;
        return SetParameter;
      }
      fail(loc, "class \"" + std::string(cls.name) + "\" has no parameter \"" + name + "\"");
    }
    const int vt = cls.parameters[p].valueType;
    if (vt != ValueType::Integer && vt != ValueType::Double && vt != ValueType::String)
      fail(loc,
           "parameter \"" + name + "\" of class \"" + std::string(cls.name) + "\" holds a list");
    isText = vt == ValueType::String;
    return p;
  }

  // ---- rules ----------------------------------------------------------------------------------
  Rule* readRule()
  {
    // Cleared so that a fault before the new name is known is not blamed on the previous rule.
    _rule           = nullptr;
    const Loc start = _tok.loc;
    expectWord("rule");
    Rule* rule = make<Rule>();
    rule->file = _file;
    rule->line = start.line;
    // The rule is named before the next token is scanned, so a fault there is the rule's.
    if (_tok.kind != Tok::Word)
      fail(_tok.loc, "expected a rule name, found " + Describe(_tok));
    rule->name = _tok.text;
    _rule      = rule;
    next();
    if (isWord("priority"))
    {
      next();
      bool negative = false;
      if (isSymbol("-"))
      {
        negative = true;
        next();
      }
      // Comparing with the cast rejects fractions: 10 and 10.0 pass, 10.5 does not. With the minus
      // read above, accepted values run from -1000000 to 1000000.
      if (_tok.kind != Tok::Number || _tok.number != static_cast<int>(_tok.number) ||
          _tok.number > 1000000)
        fail(_tok.loc,
             "expected a whole number of at most 1000000 as priority, found " + Describe(_tok));
      rule->priority = static_cast<int>(negative ? -_tok.number : _tok.number);
      next();
    }
    expectWord("when");
    // At least one pattern is required, as the body runs before the test. The loop also stops at
    // 'end' or the end of the text, so that expectWord reports the missing 'then'.
    do
      readPattern();
    while (!isWord("then") && _tok.kind != Tok::End && !isWord("end"));
    expectWord("then");
    // The list may be empty, and the semicolon after an action is optional. Meeting 'rule' here
    // means an 'end' was left out, which is reported as such and not as a strange action.
    while (!isWord("end"))
    {
      if (_tok.kind == Tok::End || isWord("rule"))
        fail(_tok.loc, "expected 'end', found " + Describe(_tok));
      readAction();
      if (isSymbol(";"))
        next();
    }
    next();
    return rule;
  }

  // Reads an optional 'not', an optional variable with a colon, then type, class and conditions.
  // Patterns come before the actions and add one slot each, so slot numbers follow pattern order.
  void readPattern()
  {
    Pattern& pattern = _rule->patterns.emplace_back();
    pattern.loc      = _tok.loc;
    if (isWord("not"))
    {
      pattern.negated = true;
      next();
    }
    std::string variable;
    Loc         variableLoc = _tok.loc;
    std::string first       = expectName("a pattern");
    // The first word may be a variable or a type, and the token after it decides. In "f:
    // feature.X()" first holds f and then feature; in "feature.X()" it is the type at once.
    if (isSymbol(":"))
    {
      next();
      variable    = first;
      variableLoc = _tok.loc;
      first       = expectName("an object type");
    }
    pattern.type = TypeOfWord(first);
    if (!pattern.type)
      fail(variableLoc,
           "expected feature, operation, tool, machine, material or geometry, found '" + first +
               "'");
    expectSymbol(".");
    const Loc         classLoc = _tok.loc;
    const std::string name     = readClassName();
    pattern.classIndex         = resolveClass(pattern.type, name, classLoc);
    pattern.variable           = variable;
    // A negated pattern binds its variable for its own conditions only.
    pattern.slot =
        addSlot(pattern.negated ? std::string() : variable,
                pattern.negated ? NegatedSlot : ObjectSlot, pattern.classIndex, variableLoc);
    if (!pattern.negated)
      ++_rule->positivePatterns;
    // Lets a bare parameter name in the conditions mean this pattern's own object. The slot must
    // exist before the parentheses are read, because its class resolves those names.
    const int self = pattern.slot;
    expectSymbol("(");
    // While this is set, readPrimary notes the parameters it reads in the rule. Reads in actions
    // are not noted, hence the reset after the closing parenthesis.
    _inCondition = true;
    if (!isSymbol(")"))
    {
      for (;;)
      {
        Expr* condition = readExpr(self);
        if (condition->isText)
          fail(condition->loc, "a condition must be a comparison, not a text");
        _rule->patterns.back().conditions.push_back(condition);
        if (!isSymbol(","))
          break;
        next();
      }
    }
    expectSymbol(")");
    _inCondition = false;
  }

  // The first word chooses the form: new, tool or tcl, otherwise an assignment. The Action is
  // appended first and filled through a reference into the vector, so nothing on the way may
  // append another one.
  void readAction()
  {
    Action& action = _rule->actions.emplace_back();
    action.loc     = _tok.loc;
    if (isWord("new"))
    {
      next();
      if (isWord("set"))
      {
        next();
        action.kind          = Action::NewSet;
        const Loc   loc      = _tok.loc;
        std::string variable = expectName("a set variable");
        expectWord("for");
        // The listed variables are resolved before the set gets its own slot, so a set cannot name
        // itself.
        do
        {
          if (isSymbol(","))
            next();
          const Loc f = _tok.loc;
          action.features.push_back(objectSlot(expectName("a feature variable"), f));
        } while (isSymbol(","));
        action.slot = addSlot(variable, SetSlot, -1, loc);
        return;
      }
      action.kind          = Action::NewOperation;
      const Loc classLoc   = _tok.loc;
      action.className     = readClassName();
      const Loc   varLoc   = _tok.loc;
      std::string variable = expectName("an operation variable");
      if (isWord("for"))
      {
        // An object an operation refers to (its step-over, cycle, cut levels, ...): of a
        // geometry class, held in a reference parameter of an operation this rule made.
        next();
        action.kind       = Action::NewObject;
        action.classIndex = resolveClass(GeometryType, std::string(action.className), classLoc);
        const Loc loc     = _tok.loc;
        action.place      = objectSlot(expectName("an operation variable"), loc);
        const auto& owner = _catalog.classAt(_rule->slotClasses[action.place]);
        if (owner.type != OperationType)
          fail(loc, std::string(_rule->slotNames[action.place]) + " is no operation");
        expectSymbol(".");
        const Loc         parameterLoc = _tok.loc;
        const std::string reference    = expectName("a reference parameter");
        action.parameter               = FindParameter(owner, reference);
        // The check is made here because resolveParameter refuses reference lists.
        if (action.parameter < 0 ||
            owner.parameters[action.parameter].valueType != ValueType::ReferenceList)
          fail(parameterLoc, "class \"" + std::string(owner.name) +
                                 "\" has no reference parameter \"" + reference + "\"");
      }
      else
        action.classIndex = resolveClass(OperationType, std::string(action.className), classLoc);
      if (action.kind == Action::NewObject)
      {
        // Placed by its owner's reference.
      }
      else if (isWord("in"))
      {
        next();
        const Loc   loc = _tok.loc;
        std::string set = expectName("a set variable");
        const int   s   = findSlot(set);
        if (s < 0 || _rule->slotKinds[s] != SetSlot)
          fail(loc, set + " is no operation set of this rule");
        action.place = s;
      }
      else if (isWord("before"))
      {
        next();
        const Loc loc = _tok.loc;
        action.place  = objectSlot(expectName("an operation variable"), loc);
        // Tells the two meanings of place apart: the slot of an operation here, the slot of a set
        // after 'in'.
        action.before = true;
        if (_catalog.classAt(_rule->slotClasses[action.place]).type != OperationType)
          fail(loc, std::string(_rule->slotNames[action.place]) + " is no operation");
      }
      else
        fail(_tok.loc, "expected 'in' or 'before', found " + Describe(_tok));
      // Bound after the place was read, so an operation cannot be put before itself, and before
      // the braces, whose parameter names are resolved through this slot's class.
      action.slot = addSlot(variable, ObjectSlot, action.classIndex, varLoc);
      if (isSymbol("{"))
      {
        next();
        // Without a closing brace the loop still ends: expectName fails at the end of the text.
        while (!isSymbol("}"))
        {
          const Loc   loc    = _tok.loc;
          std::string name   = expectName("a parameter name");
          bool        isText = false;
          const int   p      = resolveParameter(action.slot, name, loc, isText);
          if (p == SetParameter)
            fail(loc, "the set of an operation is given by 'in' or 'before'");
          expectSymbol("=");
          Expr* value = readExpr(-1);
          if (value->isText != isText)
            fail(value->loc, "text against number");
          // Actions after this one may read what was set here.
          _rule->actions.back().initParams.push_back(p);
          // Stays parallel to initParams: value i belongs to parameter i.
          _rule->actions.back().initValues.push_back(value);
          if (isSymbol(";") || isSymbol(","))
            next();
        }
        next();
      }
      return;
    }
    if (isWord("tool"))
    {
      next();
      action.kind   = Action::Tool;
      const Loc loc = _tok.loc;
      action.slot   = objectSlot(expectName("an operation variable"), loc);
      if (_catalog.classAt(_rule->slotClasses[action.slot]).type != OperationType)
        fail(loc, std::string(_rule->slotNames[action.slot]) + " is no operation");
      const Loc classLoc = _tok.loc;
      action.className   = readClassName();
      action.classIndex  = resolveClass(ToolType, std::string(action.className), classLoc);
      if (isWord("where"))
      {
        next();
        const auto& toolClass = _catalog.classAt(action.classIndex);
        // Reads terms joined by 'and'. For "where d in [5, 10] and l >= 20" the first has op 'i',
        // low 5 and high 10, the second op 'g' and low 20.
        for (;;)
        {
          ToolTerm term(_alloc);
          term.loc         = _tok.loc;
          std::string name = expectName("a tool parameter");
          const int   p    = FindParameter(toolClass, name);
          if (p < 0)
            fail(term.loc,
                 "class \"" + std::string(toolClass.name) + "\" has no parameter \"" + name + "\"");
          const bool isText = toolClass.parameters[p].valueType == ValueType::String;
          term.parameter    = Str(name, _alloc);
          if (isWord("in"))
          {
            next();
            expectSymbol("[");
            term.op  = 'i';
            term.low = readSum(-1);
            expectSymbol(",");
            term.high = readSum(-1);
            expectSymbol("]");
            if (isText || term.low->isText || term.high->isText)
              fail(term.loc, "text against number");
          }
          else
          {
            // A value, not a condition: "and" goes on to the next term.
            term.op  = readComparison();
            term.low = readSum(-1);
            if (term.low->isText != isText)
              fail(term.low->loc, "text against number");
          }
          _rule->actions.back().terms.push_back(term);
          if (!isWord("and"))
            break;
          next();
        }
      }
      return;
    }
    if (isWord("tcl"))
    {
      action.kind  = Action::Call;
      // The current word is still tcl, so readPrimary takes its procedure branch and returns the
      // whole call.
      action.value = readPrimary(-1);
      return;
    }
    const Loc   loc      = _tok.loc;
    std::string variable = expectName("an action");
    // Looked up here and not through objectSlot, so that a mistyped keyword is reported as a
    // missing action instead of an unknown variable.
    const int   slot     = findSlot(variable);
    if (slot < 0)
      fail(loc, "expected an action, found '" + variable + "'");
    if (_rule->slotKinds[slot] != ObjectSlot)
      fail(loc, variable + " is an operation set, not an object");
    expectSymbol(".");
    const Loc   ploc   = _tok.loc;
    std::string name   = expectName("a parameter name");
    bool        isText = false;
    const int   p      = resolveParameter(slot, name, ploc, isText);
    if (p == SetParameter)
      fail(ploc, "the set of an operation cannot be assigned");
    action.slot      = slot;
    action.parameter = p;
    if (isSymbol("+="))
    {
      action.kind = Action::AddAssign;
      if (isText)
        fail(_tok.loc, "'+=' adds to numbers only");
    }
    else if (isSymbol("="))
      action.kind = Action::Assign;
    else
      fail(_tok.loc, "expected '=' or '+=', found " + Describe(_tok));
    next();
    Expr* value = readExpr(-1);
    if (value->isText != isText)
      fail(value->loc, "text against number");
    _rule->actions.back().value = value;
  }

  // Consumes the symbol and returns a one-character code for binary and the tool terms: 'l' stands
  // for <= and 'g' for >=, since '<' and '>' are taken.
  char readComparison()
  {
    static const struct
    {
      const char* text;
      char        op;
    } ops[] = {{"==", '='}, {"!=", '!'}, {"<=", 'l'}, {">=", 'g'}, {"<", '<'}, {">", '>'}};
    for (const auto& o : ops)
      if (isSymbol(o.text))
      {
        next();
        return o.op;
      }
    fail(_tok.loc, "expected a comparison, found " + Describe(_tok));
  }

  // ---- expressions ----------------------------------------------------------------------------
  // The engine evaluates an expression recursively, as the reader reads parentheses, signs and
  // arguments: both are bounded, far beyond any rule a person writes.
  static constexpr int kMaxDepth = 1000;

  // An expression made of its arguments, its depth checked.
  Expr* deepened(Expr* e)
  {
    // Arguments already carry their own depth, so looking one level down is enough. Chains nest to
    // the left: a long sum deepens by one per operator and can meet the limit without a
    // parenthesis.
    for (const Expr* arg : e->args)
      e->depth = std::max(e->depth, arg->depth + 1);
    if (e->depth > kMaxDepth)
      fail(e->loc, "expression nested deeper than 1000 levels");
    return e;
  }

  // Counts the reader's own nesting while it reads one level down.
  struct Nesting
  {
    Nesting(Reader& of, Loc loc) : reader(of)
    {
      // Counted before anything deeper is read. The check in deepened sees finished expressions
      // and would come too late for a long row of '(', which uses up the stack on the way down.
      if (++reader._nesting > kMaxDepth)
        reader.fail(loc, "expression nested deeper than 1000 levels");
    }
    ~Nesting() { --reader._nesting; }
    Nesting(const Nesting&)            = delete;
    Nesting& operator=(const Nesting&) = delete;
    Reader&  reader;
  };

  // Builds an operator node and checks its sides, which must be both numbers or both texts. Two
  // texts go with == and != alone; joining them by 'and' is refused as arithmetic. The result
  // counts as a number, so "a" == "b" can itself be a side of 'and'.
  Expr* binary(char op, Expr* left, Expr* right, Loc loc)
  {
    Expr* e = make<Expr>();
    e->kind = Expr::Binary;
    e->op   = op;
    e->loc  = loc;
    e->args.push_back(left);
    e->args.push_back(right);
    deepened(e);
    const bool comparison = std::string_view("<l>g=!").find(op) != std::string_view::npos;
    if (left->isText != right->isText)
      fail(loc, "text against number");
    if (left->isText && op != '=' && op != '!')
      fail(loc, comparison ? "texts compare for equality only" : "arithmetic on text");
    e->isText = false;
    return e;
  }

  // Precedence follows the calls, loosest first: readExpr, readAnd, readComparisonExpr, readSum,
  // readProduct, readUnary, readPrimary. In "a or b and c" readAnd returns "b and c" as one node,
  // the right side of the 'or'. self is the slot bare parameter names belong to, or -1 where there
  // is none.
  Expr* readExpr(int self)
  {
    const Nesting nesting(*this, _tok.loc);
    Expr*         left = readAnd(self);
    while (isWord("or"))
    {
      const Loc loc = _tok.loc;
      next();
      left = binary('|', left, readAnd(self), loc);
    }
    return left;
  }
  Expr* readAnd(int self)
  {
    Expr* left = readComparisonExpr(self);
    while (isWord("and"))
    {
      const Loc loc = _tok.loc;
      next();
      left = binary('&', left, readComparisonExpr(self), loc);
    }
    return left;
  }
  // Takes one comparison or range at most: after "a < b" a second '<' is left to the caller, which
  // fails on it. A range keeps value, low and high as arguments, in that order.
  Expr* readComparisonExpr(int self)
  {
    Expr* left = readSum(self);
    if (isWord("in"))
    {
      const Loc loc = _tok.loc;
      next();
      expectSymbol("[");
      Expr* low = readSum(self);
      expectSymbol(",");
      Expr* high = readSum(self);
      expectSymbol("]");
      if (left->isText || low->isText || high->isText)
        fail(loc, "text against number");
      Expr* e = make<Expr>();
      e->kind = Expr::InRange;
      e->loc  = loc;
      e->args.push_back(left);
      e->args.push_back(low);
      e->args.push_back(high);
      return deepened(e);
    }
    // The symbols are tested first because readComparison fails when there is none, while a value
    // without a comparison is allowed here.
    static const char* const comparisons[] = {"==", "!=", "<=", ">=", "<", ">"};
    for (const char* c : comparisons)
      if (isSymbol(c))
      {
        const Loc  loc = _tok.loc;
        const char op  = readComparison();
        return binary(op, left, readSum(self), loc);
      }
    return left;
  }
  // The loop groups to the left: 10 - 4 - 3 becomes (10 - 4) - 3 = 3, not 10 - (4 - 3) = 9.
  // readProduct does the same for '*' and '/'.
  Expr* readSum(int self)
  {
    Expr* left = readProduct(self);
    while (isSymbol("+") || isSymbol("-"))
    {
      const Loc  loc = _tok.loc;
      const char op  = _tok.text[0];
      next();
      left = binary(op, left, readProduct(self), loc);
    }
    return left;
  }
  Expr* readProduct(int self)
  {
    Expr* left = readUnary(self);
    while (isSymbol("*") || isSymbol("/"))
    {
      const Loc  loc = _tok.loc;
      const char op  = _tok.text[0];
      next();
      left = binary(op, left, readUnary(self), loc);
    }
    return left;
  }
  // Binds tighter than the binary operators: "-2 * 3" is (-2) * 3, and "not a == b" reads as (not
  // a) == b, so negating a comparison takes parentheses. The recursion allows repeated signs; a
  // leading plus is not accepted.
  Expr* readUnary(int self)
  {
    if (isSymbol("-") || isWord("not"))
    {
      const Loc     loc    = _tok.loc;
      const bool    negate = isSymbol("-");
      const Nesting nesting(*this, loc);
      next();
      Expr* operand = readUnary(self);
      if (operand->isText)
        fail(loc, negate ? "arithmetic on text" : "text against number");
      Expr* e = make<Expr>();
      e->kind = negate ? Expr::Negate : Expr::Not;
      e->loc  = loc;
      e->args.push_back(operand);
      return deepened(e);
    }
    return readPrimary(self);
  }

  // A word is consumed before it is judged, because the token after it decides: '(' makes it a
  // function, '.' a variable, anything else a bare parameter name. The word tcl is tested before
  // these.
  Expr* readPrimary(int self)
  {
    const Loc loc = _tok.loc;
    Expr*     e   = make<Expr>();
    e->loc        = loc;
    if (_tok.kind == Tok::Number)
    {
      e->kind   = Expr::Number;
      e->number = _tok.number;
      next();
      // Units are plain words after the number. mm is stored as 1 and inch as 2; deg is accepted
      // and leaves unit as it was.
      if (isWord("mm"))
      {
        e->unit = 1;
        next();
      }
      else if (isWord("inch"))
      {
        e->unit = 2;
        next();
      }
      else if (isWord("deg"))
        next();
      return e;
    }
    if (_tok.kind == Tok::String)
    {
      e->kind   = Expr::Text;
      e->isText = true;
      e->text   = _tok.text;
      next();
      return e;
    }
    if (isSymbol("("))
    {
      next();
      // Parentheses get no node of their own; they show in the shape of the tree.
      Expr* inner = readExpr(self);
      expectSymbol(")");
      return inner;
    }
    if (_tok.kind != Tok::Word)
      fail(loc, "expected a value, found " + Describe(_tok));
    const std::string word = _tok.text;
    next();
    if (word == "tcl")
    {
      expectSymbol("(");
      if (_tok.kind != Tok::String)
        fail(_tok.loc, "expected the procedure's name as a text, found " + Describe(_tok));
      e->kind = Expr::Procedure;
      e->text = _tok.text;
      next();
      // Arguments are written name = value, and argNames and args stay parallel. A text may be
      // passed as well as a number.
      while (isSymbol(","))
      {
        next();
        e->argNames.emplace_back(expectName("an argument name"));
        expectSymbol("=");
        e->args.push_back(readExpr(self));
      }
      expectSymbol(")");
      return deepened(e);
    }
    if (isSymbol("("))
    {
      static const struct
      {
        const char* name;
        std::size_t arity;
        Function    function;
      } functions[] = {{"tan", 1, Tan},     {"sin", 1, Sin}, {"cos", 1, Cos},     {"atan", 1, Atan},
                       {"sqrt", 1, Sqrt},   {"abs", 1, Abs}, {"floor", 1, Floor}, {"ceil", 1, Ceil},
                       {"round", 1, Round}, {"min", 2, Min}, {"max", 2, Max}};
      // Zero doubles as "not found", so a function without arguments could not be added to the
      // table as it stands.
      std::size_t arity = 0;
      for (const auto& f : functions)
        if (word == f.name)
        {
          arity       = f.arity;
          e->function = f.function;
        }
      if (!arity)
        fail(loc, "unknown function " + word);
      next();
      e->kind = Expr::Function;
      e->text = word;
      if (!isSymbol(")"))
        for (;;)
        {
          Expr* arg = readExpr(self);
          if (arg->isText)
            fail(arg->loc, "text against number");
          e->args.push_back(arg);
          if (!isSymbol(","))
            break;
          next();
        }
      expectSymbol(")");
      if (e->args.size() != arity)
        fail(loc, word + " takes " + std::to_string(arity) + " argument" + (arity == 1 ? "" : "s"));
      return deepened(e);
    }
    e->kind = Expr::Param;
    // Notes the parameter on the way out, for both forms below, once slot and parameter are filled
    // in. The destructor also runs when a lookup throws, hence the test before recording. The two
    // lists stay parallel.
    struct Record
    {
      Reader* reader;
      Expr*   e;
      ~Record()
      {
        if (reader->_inCondition && e->parameter != -1)
        {
          reader->_rule->readSlots.push_back(e->slot);
          reader->_rule->readParameters.push_back(e->parameter);
        }
      }
    } record{this, e};
    if (isSymbol("."))
    {
      next();
      e->slot                 = objectSlot(word, loc);
      const Loc         ploc  = _tok.loc;
      const std::string param = expectName("a parameter name");
      bool              text  = false;
      e->parameter            = resolveParameter(e->slot, param, ploc, text);
      e->isText               = text;
      return e;
    }
    // Actions pass -1, having no object a bare name could belong to.
    if (self < 0)
      fail(loc, "unknown name " + word + " (a parameter is read as VARIABLE.PARAMETER here)");
    e->slot      = self;
    bool text    = false;
    e->parameter = resolveParameter(self, word, loc, text);
    e->isText    = text;
    return e;
  }

  // The text, the file name and the catalog belong to the caller and must stay alive as long as
  // the Reader.
  std::string_view    _text;
  const std::string&  _file;
  const ClassCatalog& _catalog;
  Alloc               _alloc;
  std::size_t         _pos    = 0;
  int                 _line   = 1;
  int                 _nesting = 0; // expressions being read, one inside the other
  int                 _column = 1;
  Token               _tok;
  // Null until the rule's name is read; the slot helpers use it without a test.
  Rule*               _rule        = nullptr;
  bool                _inCondition = false;
};

} // namespace

// The Reader lives for this call, while the rules stay in memory. When a RuleError is thrown,
// rules and order keep what was read before it, so a caller that wants all or nothing must undo
// that itself.
void ParseRules(std::string_view text, const std::string& file, int firstLine,
                const ClassCatalog& catalog, std::pmr::memory_resource* memory, Vec<Rule*>& rules,
                int& order)
{
  Reader reader(text, file, firstLine, catalog, memory);
  reader.readAll(rules, order);
}

} // namespace Vorn::Rules
