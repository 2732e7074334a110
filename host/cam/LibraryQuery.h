#pragma once
// The query language of the CAM libraries: conditions that select library records.
//
// A condition compares two operands, each in square brackets: "[DB(Dia)] == [10]". An operand in
// the library's reference form (its prefix, a name, its suffix: "DB(" and ")" in the bundled
// libraries) is the value of the record's attribute of that name; any other operand is a literal,
// so "[1] == [1]" holds for every record. A "]" inside an operand is written "]]", which keeps a
// library reference or a rule's value from closing the operand early, whatever text it holds.
// Relational operators by code (QRY__translate_relop): 0 "<", 1 ">", 2 ">=", 3 "<=", 4 "==",
// 5 "!="; boolean operators (QRY_translate_boolop): 1 "AND", 2 "OR". AND binds before OR,
// parentheses group, blanks between the parts are optional.
//
// Comparison: when both values read wholly as numbers they compare as numbers, otherwise as texts
// (byte order). A record without a value for a referenced attribute fails that comparison, as does
// an attribute the library does not declare.
//
// A text that is not of the language (an unbalanced bracket or parenthesis, an unknown operator,
// an empty operand, AND or OR without a condition on both sides) raises kErrorQuerySyntax with the
// column and the reason; nothing is kept of it.

#include "sys/UString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vorn
{
// The texts of the operators by code; null for a code without one.
const char* QRY__translate_relop(int code);
const char* QRY_translate_boolop(int code);

// An operand written in the language: "[" text "]" with every "]" doubled.
UString QRY_quote_operand(const UString& text);

namespace CamHost
{
// One value of a record attribute or a literal, with its number when it reads wholly as one.
struct QueryValue
{
  std::string text;
  double      number   = 0.0;
  bool        isNumber = false;
  bool        present  = false;

  static QueryValue Of(std::string value);
};

// A parsed condition. Attribute names are resolved once, when the condition is bound to a
// library's attribute table, so evaluation over many records does no look-up by name.
class QueryCondition
{
public:
  // Raises kErrorQuerySyntax (see above). An empty or blank text is the condition that holds.
  static QueryCondition Parse(std::string_view text, std::string_view refPrefix,
                              std::string_view refSuffix);

  // Binds attribute references to ids (-1: the library has no such attribute).
  void Bind(const std::function<int(std::string_view name)>& attributeId);
  // Whether the record holds; value(id) answers the record's value of a bound attribute id.
  bool Holds(const std::function<const QueryValue*(int id)>& value) const;
  bool IsAlwaysTrue() const { return m_nodes.empty(); }

private:
  enum class Kind : std::uint8_t
  {
    Compare,
    And,
    Or
  };
  struct Operand
  {
    bool        isReference = false;
    std::string name; // attribute name of a reference
    int         id = -1;
    QueryValue  literal;
  };
  struct Node
  {
    Kind    kind = Kind::Compare;
    int     op   = 4;
    Operand left, right;
    int     a = -1, b = -1; // children of And and Or
  };
  class Parser;

  bool holds(int node, const std::function<const QueryValue*(int)>& value) const;

  std::vector<Node> m_nodes;
  int               m_root = -1;
};
} // namespace CamHost
} // namespace Vorn
