#include "fbm/QivXmlTree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
enum : std::uint8_t
{
  kSpace     = 1, // tab, LF, CR, space
  kNameStart = 2, // letters, '_', ':' and every byte of a multi-byte character
  kName      = 4, // kNameStart, digits, '-', '.'
  kTextStop  = 8, // '<', '&', CR, NUL: where a text's plain run ends
};

constexpr std::array<std::uint8_t, 256> makeClasses()
{
  std::array<std::uint8_t, 256> classes{};
  for (const int c : {'\t', '\n', '\r', ' '})
    classes[static_cast<std::size_t>(c)] |= kSpace;
  for (int c = 0; c < 256; ++c)
  {
    const bool start =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    if (start)
      classes[static_cast<std::size_t>(c)] |= kNameStart | kName;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.')
      classes[static_cast<std::size_t>(c)] |= kName;
  }
  for (const int c : {'<', '&', '\r', '\0'})
    classes[static_cast<std::size_t>(c)] |= kTextStop;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

inline bool is(char c, std::uint8_t what)
{
  return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

bool isXmlChar(std::uint32_t code)
{
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

char* putUtf8(char* out, std::uint32_t code)
{
  if (code < 0x80)
    *out++ = static_cast<char>(code);
  else if (code < 0x800)
  {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  else if (code < 0x10000)
  {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  else
  {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// The first byte from p that is the quote, '&' or a control character (tab, LF, CR and the final
// NUL among them): the end of the part of an attribute value that needs no decoding. Sixteen bytes
// at a time where the processor has the instructions; the buffer's padding past the end makes the
// last loads safe.
[[gnu::always_inline]] inline char* plainValueRun(char* p, char quote)
{
#if defined(__SSE2__)
  const __m128i quotes    = _mm_set1_epi8(quote);
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i control   = _mm_set1_epi8(0x1F);
  for (;; p += 16)
  {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, ampersand)),
                     _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes));
    if (const int mask = _mm_movemask_epi8(stop))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#else
  while (*p != quote && *p != '&' && static_cast<unsigned char>(*p) > 0x1F)
    ++p;
  return p;
#endif
}

// The first byte from p that ends a text's plain run (kTextStop), sixteen at a time.
inline char* textRun(char* p)
{
#if defined(__SSE2__)
  for (;; p += 16)
  {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop  = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    if (const int mask = _mm_movemask_epi8(stop))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#else
  while (!is(*p, kTextStop))
    ++p;
  return p;
#endif
}

// Checks the UTF-8 sequences of text from `from` up to at least `until` (whole sequences, so it
// may end a little past it); returns where it ended, or sets `bad` to the first byte of a
// sequence that is not well-formed (no overlong forms, no surrogates, nothing above U+10FFFF)
// and returns npos.
std::size_t checkUtf8(std::string_view text, std::size_t from, std::size_t until, std::size_t& bad)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i     = from;
  while (i < until)
  {
    const unsigned char lead = bytes[i];
    if (lead < 0x80)
    {
      ++i;
      continue;
    }
    std::size_t   length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
      length = 3;
      low    = lead == 0xE0 ? 0xA0 : 0x80;
      high   = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
      length = 4;
      low    = lead == 0xF0 ? 0x90 : 0x80;
      high   = lead == 0xF4 ? 0x8F : 0xBF;
    }
    bool good = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; good && k < length; ++k)
    {
      const unsigned char c = bytes[i + k];
      good                  = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    }
    if (!good)
    {
      bad = i;
      return std::string_view::npos;
    }
    i += length;
  }
  return i;
}

// Copies text to out and finds, in the same pass, its first NUL byte and (with `utf8`) the first
// byte that is not well-formed UTF-8; npos where there is none. Plain ASCII, nearly all of a
// knowledge file, is only copied and looked at sixteen bytes at a time.
void copyAndCheck(std::string_view text, char* out, bool utf8, std::size_t& nul, std::size_t& bad)
{
  const std::size_t n       = text.size();
  const char*       in      = text.data();
  std::size_t       i       = 0;
  std::size_t       checked = 0; // the UTF-8 check has passed every sequence before this
  nul = bad = std::string_view::npos;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Sixteen bytes at `at`: where a NUL is, and the UTF-8 check once a byte is past ASCII; false
  // when that check fails.
  const auto check = [&](__m128i bytes, std::size_t at)
  {
    if (const int nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero));
        nuls && nul == std::string_view::npos)
      nul = at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(nuls)));
    if (utf8 && _mm_movemask_epi8(bytes) && checked < at + 16)
    {
      checked = checkUtf8(text, std::max(checked, at), at + 16, bad);
      if (checked == std::string_view::npos)
        return false;
    }
    return true;
  };
  // Sixty-four bytes a round, with one test for a NUL (the smallest byte) or a byte past ASCII
  // among them; only then are they looked at sixteen at a time.
  for (; i + 64 <= n; i += 64)
  {
    const auto*   from = reinterpret_cast<const __m128i*>(in + i);
    auto*         to   = reinterpret_cast<__m128i*>(out + i);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1),
                  c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
    _mm_storeu_si128(to, a);
    _mm_storeu_si128(to + 1, b);
    _mm_storeu_si128(to + 2, c);
    _mm_storeu_si128(to + 3, d);
    const __m128i smallest = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(smallest, zero)) ||
         (utf8 && _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))))) &&
        !(check(a, i) && check(b, i + 16) && check(c, i + 32) && check(d, i + 48)))
      return;
  }
  for (; i + 16 <= n; i += 16)
  {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    if (!check(bytes, i))
      return;
  }
#endif
  std::memcpy(out + i, in + i, n - i);
  if (nul == std::string_view::npos)
    if (const void* at = std::memchr(in + i, '\0', n - i))
      nul = static_cast<std::size_t>(static_cast<const char*>(at) - in);
  if (utf8)
    checkUtf8(text, std::max(checked, i), n, bad);
}

struct Fault
{
  const char* at;
  std::string reason;
};
} // namespace

// One parse: a cursor over the buffer, which is NUL-terminated and holds no other NUL.
class QivXmlParser
{
public:
  QivXmlParser(QivXmlTree& tree, char* begin, char* end) : m_tree(tree), m_begin(begin), m_end(end)
  {
  }

  void run()
  {
    char* p = m_begin;
    if (m_end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
      p += 3;
    bool rootSeen = false;
    for (;;)
    {
      if (m_open.empty())
      {
        // Between the top-level constructs: only whitespace, comments, instructions and, before
        // the root, a DOCTYPE.
        while (is(*p, kSpace))
          ++p;
        if (p == m_end)
        {
          if (!rootSeen)
            throw Fault{p, "no root element"};
          return;
        }
        if (*p != '<')
          throw Fault{p, rootSeen ? "text after the root element" : "text before the root element"};
        if (p[1] == '!' && std::memcmp(p + 2, "DOCTYPE", 7) == 0)
        {
          if (rootSeen)
            throw Fault{p, "a DOCTYPE after the root element"};
          p = skipDoctype(p);
          continue;
        }
        if (p[1] == '?' || p[1] == '!')
        {
          p = skipMarkup(p);
          continue;
        }
        if (p[1] == '/')
          throw Fault{p, "an end tag outside the root element"};
        if (rootSeen)
          throw Fault{p, "a second root element"};
        rootSeen = true;
        p        = startTag(p);
        continue;
      }
      // Inside an element: a text runs up to the next '<'; whitespace alone, as between the
      // elements of an indented file, is passed over here.
      if (*p != '<')
      {
        char* q = p;
        while (is(*q, kSpace))
          ++q;
        p = *q == '<' || q == m_end ? q : text(p);
      }
      if (p == m_end)
      {
        const QivXmlTree::Node& open = m_tree.m_nodes[m_open.back().element];
        throw Fault{m_begin + open.text,
                    "<" + std::string(m_begin + open.text, open.length) + "> is not closed"};
      }
      // *p was '<' (a text may have written its terminator over it).
      const char next = p[1];
      if (next == '/')
        p = endTag(p);
      else if (next == '!' && std::memcmp(p + 2, "[CDATA[", 7) == 0)
        p = cdata(p);
      else if (next == '!' && std::memcmp(p + 2, "DOCTYPE", 7) == 0)
        throw Fault{p, "a DOCTYPE inside an element"};
      else if (next == '?' || next == '!')
        p = skipMarkup(p);
      else
        p = startTag(p);
    }
  }

private:
  struct Open
  {
    std::uint32_t element;
    std::uint32_t lastChild;
    bool          hasText;
  };

  std::uint32_t offsetOf(const char* p) const { return static_cast<std::uint32_t>(p - m_begin); }

  // A node at `text`, which is where it begins in the file too. Whether an element has children
  // and texts among them is written when it closes, from what its entry on the stack gathered.
  std::uint32_t addNode(QivXmlKind kind, const char* text, std::size_t length)
  {
    if (m_tree.m_nodeCount == m_tree.m_nodeCapacity) [[unlikely]]
      grow(m_tree.m_nodes, m_tree.m_nodeCapacity, m_tree.m_nodeCount);
    const std::uint32_t index = m_tree.m_nodeCount++;
    m_tree.m_nodes[index]     = {offsetOf(text),
                                 static_cast<std::uint32_t>(length),
                                 m_tree.m_attributeCount,
                                 QivXmlNode::kNone,
                                 kind,
                                 false,
                                 false};
    if (!m_open.empty())
    {
      Open& parent = m_open.back();
      if (parent.lastChild != QivXmlNode::kNone)
        m_tree.m_nodes[parent.lastChild].nextSibling = index;
      parent.lastChild = index;
      parent.hasText |= kind != QivXmlKind::Element;
    }
    return index;
  }

  // Room for twice as many; the text's size bounds what is ever needed well below 2^32 entries.
  template <class T>
  [[gnu::cold]] [[gnu::noinline]] static void grow(std::unique_ptr<T[]>& array,
                                                   std::uint32_t& capacity, std::uint32_t count)
  {
    const std::uint32_t wanted = static_cast<std::uint32_t>(
        std::min<std::size_t>(2 * std::size_t(capacity) + 16, 0xFFFFFFFEu));
    auto bigger = std::make_unique_for_overwrite<T[]>(wanted);
    if (count != 0)
      std::memcpy(bigger.get(), array.get(), count * sizeof(T));
    array    = std::move(bigger);
    capacity = wanted;
  }

  // Comments and processing instructions, the XML declaration among them, are skipped.
  char* skipMarkup(char* p)
  {
    if (p[1] == '?')
    {
      if (!is(p[2], kNameStart))
        throw Fault{p, "a processing instruction has no target name"};
      const char* close = find(p + 2, "?>");
      if (!close)
        throw Fault{p, "a processing instruction is not closed"};
      return const_cast<char*>(close) + 2;
    }
    if (p[2] != '-' || p[3] != '-')
      throw Fault{p, "'<!' begins no comment, character section or DOCTYPE"};
    const char* close = find(p + 4, "-->");
    if (!close)
      throw Fault{p, "a comment is not closed"};
    return const_cast<char*>(close) + 3;
  }

  // Skipped whole, internal subset included: no entity it declares is ever expanded. Inside it,
  // "<!" opens a declaration that a '>' closes, "<![" a conditional section that "]]>" closes;
  // quoted strings, comments and instructions are passed over, and any other '<' is a fault.
  char* skipDoctype(char* p)
  {
    char*       at    = p;
    const char* fault = "a DOCTYPE is not closed";
    std::size_t depth = 0;
    for (p += 2; p < m_end;)
    {
      const char c = *p;
      if (c == '<' && p[1] == '!' && p[2] == '[')
      {
        std::size_t sections = 1;
        for (p += 3; p < m_end && sections > 0;)
        {
          if (p[0] == '<' && p[1] == '!' && p[2] == '[')
          {
            p += 3;
            ++sections;
          }
          else if (p[0] == ']' && p[1] == ']' && p[2] == '>')
          {
            p += 3;
            --sections;
          }
          else
            ++p;
        }
        if (sections > 0)
          break;
      }
      else if (c == '<' && p[1] == '!' && p[2] != '-')
      {
        p += 2;
        ++depth;
      }
      else if (c == '"' || c == '\'')
      {
        const void* close = std::memchr(p + 1, c, static_cast<std::size_t>(m_end - p - 1));
        if (!close)
          break;
        p = static_cast<char*>(const_cast<void*>(close)) + 1;
      }
      else if (c == '<')
      {
        const bool  comment = p[1] == '!' && p[2] == '-' && p[3] == '-';
        const char* close   = comment       ? find(p + 4, "-->")
                              : p[1] == '?' ? find(p + 2, "?>")
                                            : nullptr;
        if (!comment && p[1] != '?')
        {
          fault = "a '<' in a DOCTYPE begins no declaration, comment or instruction";
          at    = p;
          break;
        }
        if (!close)
          break;
        p = const_cast<char*>(close) + (comment ? 3 : 2);
      }
      else if (c == '>')
      {
        if (depth == 0)
          return p + 1;
        --depth;
        ++p;
      }
      else
        ++p;
    }
    throw Fault{at, fault};
  }

  const char* find(const char* from, std::string_view what) const
  {
    if (from > m_end)
      return nullptr;
    return static_cast<const char*>(
        memmem(from, static_cast<std::size_t>(m_end - from), what.data(), what.size()));
  }

  // A name at p, ended by NUL written over the byte after it; that byte is returned in `after`.
  char* name(char* p, char& after)
  {
    // Two bytes a round: the loop's exits stay predictable, at fewer instructions a byte.
    while (is(p[0], kName) && is(p[1], kName))
      p += 2;
    if (is(*p, kName))
      ++p;
    after = *p;
    *p    = '\0';
    return p;
  }

  [[noreturn]] [[gnu::cold]] static void failTag(const char* at, const char* before,
                                                 const char* element, const char* after)
  {
    throw Fault{at, std::string(before) + element + after};
  }

  char* startTag(char* lt)
  {
    char* const nameBegin = lt + 1;
    if (!is(*nameBegin, kNameStart))
      failTag(lt, "'<' begins no element name", "", "");
    char       c       = 0;
    char*      p       = name(nameBegin, c);
    const auto element = addNode(QivXmlKind::Element, nameBegin, p - nameBegin);
    // Where the attributes go, in locals: to the compiler, every byte written into the text
    // below could be one of the tree's members, which it would then read again.
    Attributes out{m_tree.m_attributes.get(), m_tree.m_attributeCount, m_tree.m_attributeCapacity};
    const std::uint32_t first = out.count;
    for (;;)
    {
      bool spaced = false;
      if (is(c, kSpace))
      {
        ++p;
        while (is(*p, kSpace))
          ++p;
        c      = *p;
        spaced = true;
        // The common case first: a space, then an attribute.
        if (is(c, kNameStart)) [[likely]]
        {
          p = attribute(p, c, nameBegin, out);
          continue;
        }
      }
      if (c == '>')
      {
        if (out.count - first > 1)
          refuseRepeatedAttributes(out, first, nameBegin);
        m_tree.m_attributeCount = out.count;
        m_open.push_back({element, QivXmlNode::kNone, false});
        return p + 1;
      }
      if (c == '/')
      {
        if (p[1] != '>')
          failTag(p, "'/' in the start tag of <", nameBegin, "> is not '/>'");
        if (out.count - first > 1)
          refuseRepeatedAttributes(out, first, nameBegin);
        m_tree.m_attributeCount = out.count;
        return p + 2;
      }
      if (p == m_end)
        failTag(lt, "the text ends inside the start tag of <", nameBegin, ">");
      if (!is(c, kNameStart) || spaced)
        failTag(p, "a bad character in the start tag of <", nameBegin, ">");
      failTag(p, "no space before an attribute of <", nameBegin, ">");
    }
  }

  struct Attributes
  {
    QivXmlTree::Attribute* array;
    std::uint32_t          count, capacity;
  };

  // An element that names an attribute twice is malformed XML: which of the two values a reader
  // takes would be a guess. Elements have few attributes, so each is compared with the others.
  [[gnu::noinline]] void refuseRepeatedAttributes(const Attributes& attributes, std::uint32_t first,
                                                  const char* element) const
  {
    for (std::uint32_t i = first + 1; i < attributes.count; ++i)
      for (std::uint32_t j = first; j < i; ++j)
      {
        const QivXmlTree::Attribute& a = attributes.array[i];
        const QivXmlTree::Attribute& b = attributes.array[j];
        if (a.nameLength == b.nameLength &&
            std::memcmp(m_begin + a.name, m_begin + b.name, a.nameLength) == 0)
        {
          const std::string name(m_begin + a.name, a.nameLength);
          failAttribute(m_begin + a.name, "", name.c_str(), element, "is given twice");
        }
      }
  }

  [[noreturn]] [[gnu::cold]] static void failAttribute(const char* at, const char* prefix,
                                                       const char* attributeName,
                                                       const char* element, const char* fault)
  {
    throw Fault{at, std::string(prefix) + "attribute '" + attributeName + "' of <" + element +
                        "> " + fault};
  }

  // An attribute at p; returns the byte after its closing quote, which goes to `after`. Kept
  // small so that it is inlined into the start tag's loop; decoding and faults are out of line.
  [[gnu::always_inline]] inline char* attribute(char* p, char& after, const char* element,
                                                Attributes& attributes)
  {
    char* const attributeName = p;
    char* const begin         = m_begin;
    char        c             = 0;
    p                         = name(p, c);
    const auto nameLength     = static_cast<std::size_t>(p - attributeName);
    // Nearly always the quote follows the '=' right after the name.
    if (c != '=' || (p[1] != '"' && p[1] != '\''))
    {
      if (is(c, kSpace))
      {
        ++p;
        while (is(*p, kSpace))
          ++p;
        c = *p;
      }
      if (c != '=')
        failAttribute(attributeName, "", attributeName, element, "has no '='");
      ++p;
      while (is(*p, kSpace))
        ++p;
      if (*p != '"' && *p != '\'')
        failAttribute(attributeName, "the value of ", attributeName, element, "is not quoted");
      --p;
    }
    ++p;
    const char  quote = *p;
    char* const value = ++p;
    // The plain run first: most values need no decoding and stay where they are. The two
    // quotes are told apart here, so that the scan compares with a constant.
    p         = quote == '"' ? plainValueRun(p, '"') : plainValueRun(p, '\'');
    char* out = p;
    if (*p != quote)
      p = decodeValue(p, out, quote, attributeName, element);
    *out = '\0';
    if (attributes.count == attributes.capacity) [[unlikely]]
    {
      grow(m_tree.m_attributes, m_tree.m_attributeCapacity, attributes.count);
      attributes.array    = m_tree.m_attributes.get();
      attributes.capacity = m_tree.m_attributeCapacity;
    }
    attributes.array[attributes.count++] = {
        static_cast<std::uint32_t>(attributeName - begin), static_cast<std::uint32_t>(nameLength),
        static_cast<std::uint32_t>(value - begin), static_cast<std::uint32_t>(out - value)};
    after = p[1];
    return p + 1;
  }

  // The rest of a value from its first byte that needs decoding, written to out; returns the
  // closing quote.
  [[gnu::noinline]] char* decodeValue(char* p, char*& out, char quote, const char* attributeName,
                                      const char* element)
  {
    for (;;)
    {
      const char d = *p;
      if (d == quote)
        return p;
      if (p == m_end)
        failAttribute(attributeName, "the value of ", attributeName, element, "is not closed");
      if (d == '&')
        p = reference(p, out);
      else if (d == '\r')
      {
        *out++ = ' ';
        p += p[1] == '\n' ? 2 : 1;
      }
      else if (d == '\t' || d == '\n')
      {
        *out++ = ' ';
        ++p;
      }
      else
        *out++ = *p++;
      // The plain run up to the next byte that needs decoding, moved down whole.
      char* const run = plainValueRun(p, quote);
      std::memmove(out, p, static_cast<std::size_t>(run - p));
      out += run - p;
      p = run;
    }
  }

  // A reference at p ('&'), decoded to out; an '&' that begins none is kept as it is.
  char* reference(char* p, char*& out)
  {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    if (p[1] == '#')
    {
      const bool    hex    = p[2] == 'x';
      char*         q      = p + (hex ? 3 : 2);
      char* const   digits = q;
      std::uint32_t code   = 0;
      for (;; ++q)
      {
        const char    c = *q;
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
          digit = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
          digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
          digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
          break;
        // Anything past U+10FFFF is no character; keep the value from wrapping round.
        code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + digit;
      }
      if (q == digits || *q != ';')
      {
        *out++ = *p++;
        return p;
      }
      if (!isXmlChar(code))
        throw Fault{p, "'" + std::string(p, q + 1) + "' refers to no XML character"};
      out = putUtf8(out, code);
      return q + 1;
    }
    // Told apart by their first letter ("amp;" and "apos;" by their second), then compared whole;
    // the buffer's padding keeps the bytes looked at inside it.
    std::size_t e = sizeof kEntities / sizeof kEntities[0];
    switch (p[1])
    {
    case 'a':
      e = p[2] == 'm' ? 0 : 4;
      break;
    case 'l':
      e = 1;
      break;
    case 'g':
      e = 2;
      break;
    case 'q':
      e = 3;
      break;
    default:
      break;
    }
    if (e < sizeof kEntities / sizeof kEntities[0])
    {
      const auto& [entity, c] = kEntities[e];
      std::size_t i           = 0;
      while (i < entity.size() && p[1 + i] == entity[i])
        ++i;
      if (i == entity.size())
      {
        *out++ = c;
        return p + 1 + entity.size();
      }
    }
    *out++ = *p++;
    return p;
  }

  // A text inside an element that is not whitespace only, up to the next '<' or the end.
  [[gnu::noinline]] char* text(char* begin)
  {
    // Plain run, then decoding once a reference or a CR turns up (the leading whitespace may
    // hold a CR too).
    char* p   = textRun(begin);
    char* out = p;
    while (*p != '<' && p != m_end)
    {
      const char d = *p;
      if (d == '&')
        p = reference(p, out);
      else if (d == '\r')
      {
        *out++ = '\n';
        p += p[1] == '\n' ? 2 : 1;
      }
      else
        *out++ = *p++;
    }
    addNode(QivXmlKind::Text, begin, out - begin);
    *out = '\0';
    return p;
  }

  // A character section at lt: kept as written but for line ends; "]]>" ends it.
  char* cdata(char* lt)
  {
    char* const value = lt + 9;
    const char* close = find(value, "]]>");
    if (!close)
      throw Fault{lt, "a character section is not closed"};
    char* const end = const_cast<char*>(close);
    char*       out = static_cast<char*>(std::memchr(value, '\r', end - value));
    if (!out)
      out = end;
    for (char* p = out; p != end;)
    {
      if (*p == '\r')
      {
        *out++ = '\n';
        p += p + 1 != end && p[1] == '\n' ? 2 : 1;
      }
      else
        *out++ = *p++;
    }
    addNode(QivXmlKind::CData, value, out - value);
    *out = '\0';
    return end + 3;
  }

  // Whether the `length` bytes at p are the name's. Eight bytes at a time where the loads stay
  // inside the buffer's padding; else byte by byte, where the name's NUL, which no byte of the
  // text matches, ends the compare at the end of the text.
  bool sameName(const char* p, const char* name, std::uint32_t length) const
  {
    if constexpr (std::endian::native == std::endian::little)
      if (static_cast<std::size_t>(m_end + 16 - p) >= std::size_t(length) + 8)
      {
        const auto word = [](const char* at)
        {
          std::uint64_t w;
          std::memcpy(&w, at, sizeof w);
          return w;
        };
        std::uint32_t i = 0;
        for (; i + 8 <= length; i += 8)
          if (word(p + i) != word(name + i))
            return false;
        // The bytes past the name are shifted out; the first byte is the lowest.
        return i == length || ((word(p + i) ^ word(name + i)) << (64 - 8 * (length - i))) == 0;
      }
    std::uint32_t same = 0;
    while (same < length && p[same] == name[same])
      ++same;
    return same == length;
  }

  [[noreturn]] [[gnu::cold]] [[gnu::noinline]] static void failEndTag(const char* lt,
                                                                      const char* name)
  {
    const char* p = lt + 2;
    const char* q = p;
    while (is(*q, kName))
      ++q;
    throw Fault{lt, "</" + std::string(p, q) + "> closes <" + std::string(name) + ">"};
  }

  [[noreturn]] [[gnu::cold]] [[gnu::noinline]] static void failEndTagClose(const char* lt,
                                                                           const char* name)
  {
    throw Fault{lt, "the end tag of <" + std::string(name) + "> is not closed by '>'"};
  }

  // Small, with its faults out of line, so that it is inlined into the parse's loop.
  [[gnu::always_inline]] inline char* endTag(char* lt)
  {
    const Open              open    = m_open.back();
    const QivXmlTree::Node& element = m_tree.m_nodes[open.element];
    const char*             name    = m_begin + element.text;
    char*                   p       = lt + 2;
    if (!sameName(p, name, element.length) || is(p[element.length], kName))
      failEndTag(lt, name);
    p += element.length;
    while (is(*p, kSpace))
      ++p;
    if (*p != '>')
      failEndTagClose(lt, name);
    QivXmlTree::Node& closed = m_tree.m_nodes[open.element];
    closed.hasChildren       = open.lastChild != QivXmlNode::kNone; // the node after it
    closed.hasText           = open.hasText;
    m_open.pop_back();
    return p + 1;
  }

  QivXmlTree&       m_tree;
  char* const       m_begin;
  char* const       m_end;
  std::vector<Open> m_open;
};

namespace
{
// Room a thread's trees pass on to the next one: a file is loaded again and again (every
// knowledge switch, every reload of the class exchanger), and arrays freed after each parse
// would go back to the system and be faulted in afresh by the next, which costs more than
// the parse itself. One set a thread, and none past what a large knowledge file needs.
constexpr std::size_t kSpareBytes = 16u << 20;
} // namespace

std::size_t QivXmlTree::Storage::bytes() const
{
  return bufferCapacity + std::size_t{nodeCapacity} * sizeof(Node) +
         std::size_t{attributeCapacity} * sizeof(Attribute);
}

QivXmlTree::Storage& QivXmlTree::spare()
{
  static thread_local Storage storage;
  return storage;
}

QivXmlTree::QivXmlTree()
{
  // A tree made while another of the thread is alive starts empty and grows its own.
  Storage& kept = spare();
  m_buffer.swap(kept.buffer);
  m_nodes.swap(kept.nodes);
  m_attributes.swap(kept.attributes);
  m_bufferCapacity    = std::exchange(kept.bufferCapacity, 0);
  m_nodeCapacity      = std::exchange(kept.nodeCapacity, 0);
  m_attributeCapacity = std::exchange(kept.attributeCapacity, 0);
}

QivXmlTree::~QivXmlTree()
{
  Storage& kept = spare();
  Storage  mine{std::move(m_buffer), std::move(m_nodes), std::move(m_attributes),
               m_bufferCapacity,    m_nodeCapacity,     m_attributeCapacity};
  if (mine.bytes() <= kSpareBytes && mine.bytes() > kept.bytes())
    kept = std::move(mine);
}

bool QivXmlTree::parse(std::string_view text, bool utf8)
{
  m_nodeCount = m_attributeCount = 0;
  m_error.clear();
  m_errorOffset     = 0;
  m_notUtf8         = false;
  const auto refuse = [this](std::size_t offset, const char* reason, bool notUtf8 = false)
  {
    m_errorOffset = offset;
    m_error       = reason;
    m_notUtf8     = notUtf8;
    return false;
  };
  std::size_t nul = std::string_view::npos, bad = std::string_view::npos;
  if (text.size() >= std::numeric_limits<std::uint32_t>::max())
  {
    if (utf8 && checkUtf8(text, 0, text.size(), bad) == std::string_view::npos)
      return refuse(bad, "the text is not UTF-8", true);
    return refuse(0, "the text is larger than 4 GB");
  }
  if (m_bufferCapacity < text.size() + 16)
  {
    m_buffer         = std::make_unique_for_overwrite<char[]>(text.size() + 16);
    m_bufferCapacity = text.size() + 16;
  }
  copyAndCheck(text, m_buffer.get(), utf8, nul, bad);
  if (bad != std::string_view::npos)
    return refuse(bad, "the text is not UTF-8", true);
  // The sentinel NUL stops every scan at the end, so no other NUL may be in the text.
  if (nul != std::string_view::npos)
    return refuse(nul, "a NUL byte");
  // Room past the end, so that looking a few bytes ahead for a keyword never reads beyond it.
  std::memset(m_buffer.get() + text.size(), 0, 16);
  // The engine's files hold about one node and one attribute in every 24 bytes; a denser text
  // makes room as it goes.
  const auto expected = static_cast<std::uint32_t>(text.size() / 16 + 16);
  if (m_nodeCapacity < expected)
  {
    m_nodes        = std::make_unique_for_overwrite<Node[]>(expected);
    m_nodeCapacity = expected;
  }
  if (m_attributeCapacity < expected)
  {
    m_attributes        = std::make_unique_for_overwrite<Attribute[]>(expected);
    m_attributeCapacity = expected;
  }
  try
  {
    QivXmlParser(*this, m_buffer.get(), m_buffer.get() + text.size()).run();
  }
  catch (const Fault& fault)
  {
    m_nodeCount = m_attributeCount = 0;
    m_errorOffset                  = static_cast<std::size_t>(fault.at - m_buffer.get());
    m_error                        = fault.reason;
    return false;
  }
  return true;
}
