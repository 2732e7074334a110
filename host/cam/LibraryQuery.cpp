/*
 * Parses a text of bracketed comparisons joined by AND, OR and parentheses into a tree and
 * evaluates it against values supplied by the caller. Parser reads the text by recursive descent
 * and appends nodes to one vector, children before parents, so nodes refer to each other by index
 * and the root is the last one made. Parse comes first, then Bind gives each attribute reference
 * its id, and Holds can then be asked for one record after another. QueryValue carries the
 * number-or-text distinction that comparisons follow.
 */
#include "cam/LibraryQuery.h"

#include "cam/CamErrors.h"
#include "sys/Error.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Vorn
{
namespace
{
// The position is the operator's code: parseRelop stores it in Node::op and compare switches on
// it, so the order must match there.
constexpr const char* kRelops[]  = {"<", ">", ">=", "<=", "==", "!="};
constexpr const char* kBoolops[] = {nullptr, "AND", "OR"};
} // namespace

const char* QRY__translate_relop(int code)
{
  return code >= 0 && code < 6 ? kRelops[code] : nullptr;
}

const char* QRY_translate_boolop(int code)
{
  return code == 1 || code == 2 ? kBoolops[code] : nullptr;
}

// Doubles each closing bracket, the inverse of parseOperand: a]b becomes [a]]b] and is read back
// as a]b.
UString QRY_quote_operand(const UString& text)
{
  std::string out = "[";
  for (char c : text.str())
  {
    out += c;
    if (c == ']')
      out += ']';
  }
  out += ']';
  return UString(out);
}

namespace CamHost
{
// Keeps the text as given and adds a number only if all of it parses as a finite one. So 1e3
// counts as 1000, while 12mm stays text.
QueryValue QueryValue::Of(std::string value)
{
  QueryValue v;
  v.present = true;
  v.text    = std::move(value);
  // strtod skips leading blanks, so a text that starts with one is kept away from it and stays
  // text, as one with trailing blanks does.
  if (!v.text.empty() && !std::isspace(static_cast<unsigned char>(v.text.front())))
  {
    errno            = 0;
    char*        end = nullptr;
    const double d   = std::strtod(v.text.c_str(), &end);
    if (end && *end == '\0' && errno == 0 && std::isfinite(d))
    {
      v.number   = d;
      v.isNumber = true;
    }
  }
  return v;
}

class QueryCondition::Parser
{
public:
  Parser(std::string_view text, std::string_view prefix, std::string_view suffix,
         QueryCondition& out)
      : m_text(text), m_prefix(prefix), m_suffix(suffix), m_out(out)
  {
  }

  void Run()
  {
    skipBlanks();
    // A blank query makes no node; Holds takes a negative root as selecting everything.
    if (m_pos == m_text.size())
      return;
    m_out.m_root = parseOr();
    skipBlanks();
    if (m_pos != m_text.size())
    {
      if (m_text[m_pos] == ')')
        fail("a closing parenthesis without an opening one");
      fail("AND or OR expected");
    }
  }

private:
  [[noreturn]] void fail(const char* reason) const
  {
    ERROR_RAISE(kErrorQuerySyntax, "Query \"%.*s\", column %zu: %s",
                static_cast<int>(m_text.size()), m_text.data(), m_pos + 1, reason);
  }

  void skipBlanks()
  {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
      ++m_pos;
  }

  // The boolean operator at the position (1 AND, 2 OR, 0 none); words are whole words.
  int peekBoolop() const
  {
    // ORDER is not taken for OR, since a letter follows, while OR[ and OR( are accepted without a
    // blank.
    for (int code : {1, 2})
    {
      const std::string_view word = kBoolops[code];
      if (m_text.substr(m_pos, word.size()) == word)
      {
        const std::size_t end = m_pos + word.size();
        if (end == m_text.size() || !std::isalnum(static_cast<unsigned char>(m_text[end])))
          return code;
      }
    }
    return 0;
  }

  // The evaluation walks the conditions recursively, as the parse reads parentheses: both are
  // bounded, far beyond what a tool selection needs.
  static constexpr int kMaxDepth = 1000;

  // m_depth runs parallel to m_nodes. A flat chain leans left and deepens by one with each join,
  // so 1000 conditions pass and one more is refused.
  int add(Node node)
  {
    int depth = 1;
    if (node.kind != Kind::Compare)
      depth += std::max(m_depth[static_cast<std::size_t>(node.a)],
                        m_depth[static_cast<std::size_t>(node.b)]);
    if (depth > kMaxDepth)
      fail("conditions joined deeper than 1000 levels");
    m_depth.push_back(depth);
    m_out.m_nodes.push_back(std::move(node));
    return static_cast<int>(m_out.m_nodes.size()) - 1;
  }

  // Each side is read by parseAnd, so AND binds tighter: A OR B AND C becomes A OR (B AND C).
  // Equal operators group from the left.
  int parseOr()
  {
    int left = parseAnd();
    for (;;)
    {
      skipBlanks();
      if (peekBoolop() != 2)
        return left;
      m_pos += 2;
      Node n;
      n.kind = Kind::Or;
      n.a    = left;
      n.b    = parseAnd();
      left   = add(std::move(n));
    }
  }

  int parseAnd()
  {
    int left = parseFactor();
    for (;;)
    {
      skipBlanks();
      if (peekBoolop() != 1)
        return left;
      m_pos += 3;
      Node n;
      n.kind = Kind::And;
      n.a    = left;
      n.b    = parseFactor();
      left   = add(std::move(n));
    }
  }

  int parseFactor()
  {
    skipBlanks();
    if (m_pos == m_text.size())
      fail("a condition expected at the end of the query");
    if (peekBoolop() != 0)
      fail("AND or OR without a condition before it");
    if (m_text[m_pos] == '(')
    {
      // Parentheses add no nodes, so the depth kept by add does not show them; this counter bounds
      // the recursion of the parse itself.
      if (++m_nesting > kMaxDepth)
        fail("parentheses nested deeper than 1000 levels");
      ++m_pos;
      const int inner = parseOr();
      --m_nesting;
      skipBlanks();
      if (m_pos == m_text.size() || m_text[m_pos] != ')')
        fail("an opening parenthesis without a closing one");
      ++m_pos;
      return inner;
    }
    Node n;
    n.kind = Kind::Compare;
    n.left = parseOperand();
    skipBlanks();
    n.op = parseRelop();
    skipBlanks();
    n.right = parseOperand();
    return add(std::move(n));
  }

  int parseRelop()
  {
    static constexpr std::string_view kOperatorChars = "<>=!~";
    const std::size_t                 start          = m_pos;
    // Takes the longest run of operator characters before comparing, so >= is not read as > and =<
    // is refused as a whole.
    while (m_pos < m_text.size() && kOperatorChars.find(m_text[m_pos]) != std::string_view::npos)
      ++m_pos;
    const std::string_view op = m_text.substr(start, m_pos - start);
    for (int code = 0; code < 6; ++code)
      if (op == kRelops[code])
        return code;
    m_pos = start;
    fail(op.empty() ? "a relational operator expected" : "unknown relational operator");
  }

  Operand parseOperand()
  {
    if (m_pos == m_text.size() || m_text[m_pos] != '[')
      fail("an operand in square brackets expected");
    const std::size_t start = m_pos++;
    std::string       text;
    for (;;)
    {
      if (m_pos == m_text.size())
      {
        m_pos = start;
        fail("an operand without its closing bracket");
      }
      const char c = m_text[m_pos++];
      if (c == ']')
      {
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
        {
          text += ']';
          ++m_pos;
          continue;
        }
        break;
      }
      text += c;
    }
    if (text.empty())
    {
      m_pos = start;
      fail("an empty operand");
    }
    Operand    o;
    // With affixes DB( and ), 4 characters together, DB(dia) has 7 and names dia, while DB() has 4
    // and stays a literal. With both affixes empty nothing is a reference, which leaves the syntax
    // check of a QRY unaffected.
    const bool reference = !(m_prefix.empty() && m_suffix.empty()) &&
                           text.size() > m_prefix.size() + m_suffix.size() &&
                           std::string_view(text).substr(0, m_prefix.size()) == m_prefix &&
                           std::string_view(text).substr(text.size() - m_suffix.size()) == m_suffix;
    if (reference)
    {
      o.isReference = true;
      o.name        = text.substr(m_prefix.size(), text.size() - m_prefix.size() - m_suffix.size());
    }
    else
      o.literal = QueryValue::Of(std::move(text));
    return o;
  }

  std::string_view m_text;
  std::string_view m_prefix, m_suffix;
  QueryCondition&  m_out;
  std::size_t      m_pos = 0;
  int              m_nesting = 0;
  std::vector<int> m_depth; // of each node made, in conditions
};

QueryCondition QueryCondition::Parse(std::string_view text, std::string_view refPrefix,
                                     std::string_view refSuffix)
{
  QueryCondition condition;
  Parser(text, refPrefix, refSuffix, condition).Run();
  return condition;
}

// The ids are written into the nodes, so a condition must be bound before Holds is asked, and
// bound again for a library with other ids.
void QueryCondition::Bind(const std::function<int(std::string_view)>& attributeId)
{
  for (Node& n : m_nodes)
    if (n.kind == Kind::Compare)
      for (Operand* o : {&n.left, &n.right})
        if (o->isReference)
          o->id = attributeId(o->name);
}

namespace
{
// Values are compared as numbers only if both sides are numbers: 10 is above 9, but against 9mm
// the text 10 comes first.
bool compare(const QueryValue& a, int op, const QueryValue& b)
{
  int order = 0;
  if (a.isNumber && b.isNumber)
    order = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  else
    order = a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
  switch (op)
  {
  case 0:
    return order < 0;
  case 1:
    return order > 0;
  case 2:
    return order >= 0;
  case 3:
    return order <= 0;
  case 4:
    return order == 0;
  default:
    return order != 0;
  }
}
} // namespace

bool QueryCondition::holds(int node, const std::function<const QueryValue*(int)>& value) const
{
  const Node& n = m_nodes[static_cast<std::size_t>(node)];
  switch (n.kind)
  {
  case Kind::And:
    return holds(n.a, value) && holds(n.b, value);
  case Kind::Or:
    return holds(n.a, value) || holds(n.b, value);
  case Kind::Compare:
  {
    auto operand = [&](const Operand& o) -> const QueryValue*
    {
      if (!o.isReference)
        return &o.literal;
      if (o.id < 0)
        return nullptr;
      const QueryValue* v = value(o.id);
      return v && v->present ? v : nullptr;
    };
    const QueryValue* a = operand(n.left);
    const QueryValue* b = operand(n.right);
    // An unknown name or an absent value makes the comparison false under each operator, so
    // [DB(dia)] != [5] does not select a record without dia.
    return a && b && compare(*a, n.op, *b);
  }
  }
  return false;
}

bool QueryCondition::Holds(const std::function<const QueryValue*(int)>& value) const
{
  return m_root < 0 || holds(m_root, value);
}
} // namespace CamHost
} // namespace Vorn
