#include "fbm/QivKnowledge.h"

#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivSameText.h"
#include "fbm/QivXmlTree.h"
#include "sys/Cfi.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr const char* kFormat = "1";

// A hash of a name, eight bytes at a time: class and member names are short ASCII texts, looked
// up many times in a load. The last bytes are read as whole words (overlapping the ones before
// where the name allows), never byte by byte.
std::uint64_t hashName(std::string_view name)
{
  constexpr std::uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
  std::uint64_t           hash        = 0x9E3779B97F4A7C15ull ^ name.size();
  const char*             data        = name.data();
  std::size_t             left        = name.size();
  const auto              mix         = [&hash](std::uint64_t word)
  {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  if (left >= 8)
  {
    for (; left > 8; data += 8, left -= 8)
    {
      std::uint64_t word = 0;
      std::memcpy(&word, data, 8);
      mix(word);
    }
    std::uint64_t word = 0;
    std::memcpy(&word, data + left - 8, 8);
    mix(word);
  }
  else if (left >= 4)
  {
    std::uint32_t head = 0, tail = 0;
    std::memcpy(&head, data, 4);
    std::memcpy(&tail, data + left - 4, 4);
    mix((std::uint64_t{head} << 32) | tail);
  }
  else if (left > 0)
  {
    const auto byte = [data](std::size_t i)
    { return std::uint64_t{static_cast<unsigned char>(data[i])}; };
    mix(byte(0) | (byte(left / 2) << 8) | (byte(left - 1) << 16));
  }
  hash ^= hash >> 29;
  hash *= 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 32);
}

// Names seen in one load, looked up by their text: open addressing over a table of a power of
// two whose slots hold a part of the hash and the entry's place, so a look-up reads one small
// slot and, nearly always, compares one key; entries are kept in insertion order beside it. Keys
// view text that outlives the table (the parsed document, or copies the caller keeps).
template <class T> class NameTable
{
public:
  explicit NameTable(std::size_t expected = 0)
  {
    m_slots.resize(capacityFor(expected));
    m_entries.reserve(expected);
  }

  T* find(std::string_view key) { return find(key, hashName(key)); }
  // With the key's hashName(), for a caller that looks one name up more than once.
  T* find(std::string_view key, std::uint64_t hash)
  {
    const std::uint64_t slot = m_slots[locate(key, hash)];
    return slot ? &m_entries[place(slot)].value : nullptr;
  }
  // The entry of the key, made with `value` when there was none; true when it was made.
  std::pair<T*, bool> insert(std::string_view key, T value)
  {
    return insert(key, hashName(key), std::move(value));
  }
  std::pair<T*, bool> insert(std::string_view key, std::uint64_t hash, T value)
  {
    std::size_t at = locate(key, hash);
    if (const std::uint64_t slot = m_slots[at])
      return {&m_entries[place(slot)].value, false};
    if (2 * (m_entries.size() + 1) > m_slots.size())
    {
      grow();
      at = locate(key, hash);
    }
    m_entries.push_back({key, std::move(value)});
    m_slots[at] = (hash & kTagMask) | m_entries.size();
    return {&m_entries.back().value, true};
  }

private:
  static constexpr std::uint64_t kTagMask = 0xFFFFFFFF00000000ull;
  struct Entry
  {
    std::string_view key;
    T                value;
  };
  // A slot is the hash's high half and the entry's place plus one; 0 when free.
  static std::size_t place(std::uint64_t slot) { return (slot & ~kTagMask) - 1; }
  static std::size_t capacityFor(std::size_t expected)
  {
    std::size_t capacity = 16;
    while (capacity < 2 * expected)
      capacity *= 2;
    return capacity;
  }
  // Where a key of that hash is first looked for: the low bits of the hash's high half, which
  // its slot keeps, so growing the table places every entry again without its key.
  static std::size_t home(std::uint64_t hashOrSlot, std::size_t mask)
  {
    return static_cast<std::size_t>(hashOrSlot >> 32) & mask;
  }
  // The slot of the key, or the free slot where it would go.
  std::size_t locate(std::string_view key, std::uint64_t hash) const
  {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home(hash, mask);; i = (i + 1) & mask)
    {
      const std::uint64_t slot = m_slots[i];
      if (!slot ||
          (((slot ^ hash) & kTagMask) == 0 && QivSameText(m_entries[place(slot)].key, key)))
        return i;
    }
  }
  void grow()
  {
    std::vector<std::uint64_t> slots(m_slots.size() * 2);
    const std::size_t          mask = slots.size() - 1;
    for (const std::uint64_t slot : m_slots)
    {
      if (!slot)
        continue;
      std::size_t i = home(slot, mask);
      while (slots[i])
        i = (i + 1) & mask;
      slots[i] = slot;
    }
    m_slots.swap(slots);
  }
  std::vector<std::uint64_t> m_slots;
  std::vector<Entry>         m_entries;
};

// Copies of names that the document does not hold (qualified names, template arguments), kept
// for the tables of one load.
class NameStore
{
public:
  std::string_view keep(std::string_view name)
  {
    if (m_chunks.empty() || m_used + name.size() > m_chunkSize)
    {
      const std::size_t size = std::max(m_chunkSize, name.size());
      m_chunks.push_back(std::make_unique<char[]>(size));
      m_used = 0;
    }
    char* at = m_chunks.back().get() + m_used;
    if (!name.empty())
      std::memcpy(at, name.data(), name.size());
    m_used += name.size();
    return {at, name.size()};
  }

private:
  static constexpr std::size_t         m_chunkSize = 16384;
  std::vector<std::unique_ptr<char[]>> m_chunks;
  std::size_t                          m_used = 0;
};

// The names of one library's items, to find a name given twice. An item is filed by its place
// among the library's items, and its name is read back from the item itself, so a slot is 32
// bits: the place plus one below, as many bits of the name's hash as the places leave free above.
// A library of thousands of rules then needs a few pages, not a table of keys beside the rules.
class ItemNames
{
public:
  explicit ItemNames(std::size_t items)
  {
    std::size_t capacity = 16;
    while (capacity < 2 * items)
      capacity *= 2;
    m_slots.assign(capacity, 0);
    m_placeBits = static_cast<unsigned>(std::bit_width(items));
    if (m_placeBits > 32)
      throw QivException("a library of " + std::to_string(items) + " items is too large");
    m_placeMask = m_placeBits == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << m_placeBits) - 1;
  }

  // Files the name of the item at `place` (the places so far taken by 0, 1, ...); false when an
  // item before it has the name. `nameOf(i)` is the name of the item filed at place i.
  template <class NameOf> bool add(std::string_view name, std::size_t place, NameOf nameOf)
  {
    const std::uint64_t hash = hashName(name);
    const std::uint32_t tag  = static_cast<std::uint32_t>(hash >> 32) & ~m_placeMask;
    const std::size_t   mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask)
    {
      const std::uint32_t slot = m_slots[i];
      if (!slot)
      {
        m_slots[i] = tag | static_cast<std::uint32_t>(place + 1);
        return true;
      }
      if ((slot & ~m_placeMask) == tag && QivSameText(nameOf((slot & m_placeMask) - 1), name))
        return false;
    }
  }

private:
  std::vector<std::uint32_t> m_slots;
  unsigned                   m_placeBits = 0;
  std::uint32_t              m_placeMask = 0;
};

// Shortest text that reads back as the same double ("0.1", "-0", "12").
std::string printDouble(double value)
{
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

// A fault already placed in its file and line.
class FileFault : public QivException
{
public:
  using QivException::QivException;
};

// Where the reader is, for messages: the source's name and the text to count lines in.
class Reader
{
public:
  Reader(const std::string& text, std::string source) : m_text(text), m_source(std::move(source)) {}

  [[noreturn]] void fail(const QivXmlNode& node, const std::string& fault) const
  {
    failAt(node ? node.offset() : 0, fault);
  }
  // The line of the file on which a node begins.
  int lineOf(const QivXmlNode& node) const
  {
    const std::size_t end = std::min(node.offset(), m_text.size());
    return 1 + static_cast<int>(
                   std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n'));
  }
  const std::string& source() const { return m_source; }
  [[noreturn]] void  failAt(std::size_t offset, const std::string& fault) const
  {
    const std::size_t end = std::min(offset, m_text.size());
    const long line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n');
    throw FileFault(m_source + ":" + std::to_string(line) + ": " + fault);
  }

  QivXmlNode parse(QivXmlTree& document, const char* rootName) const
  {
    if (!document.parse(m_text, true))
    {
      const std::size_t at = document.errorOffset();
      if (document.notUtf8())
        failAt(at, "the text is not UTF-8 (byte " + std::to_string(at + 1) + ")");
      failAt(at, "damaged XML: " + document.error());
    }
    QivXmlNode root = document.root();
    if (root.nameView() != rootName)
      fail(root, "the root element is <" + std::string(root.name()) + ">, not <" + rootName + ">");
    allowAttributes(root, {"format"});
    const std::string format(root.attribute("format").valueView());
    if (format != kFormat)
      fail(root, "format \"" + format + "\" is not a format this reader knows (\"1\")");
    return root;
  }

  void allowAttributes(const QivXmlNode& node, std::initializer_list<std::string_view> names) const
  {
    for (const QivXmlAttribute& attribute : node.attributes())
      if (std::none_of(names.begin(), names.end(),
                       [&](std::string_view name)
                       { return QivSameText(attribute.nameView(), name); }))
        unknownAttribute(node, attribute);
  }

  [[noreturn]] [[gnu::cold]] void unknownAttribute(const QivXmlNode&      node,
                                                   const QivXmlAttribute& attribute) const
  {
    fail(node, "unknown attribute '" + std::string(attribute.nameView()) + "' of <" +
                   std::string(node.nameView()) + ">");
  }

  // An attribute's value as read; data() is null when the attribute is absent, and an empty
  // value of an attribute that is there is still not null.
  static bool present(std::string_view value) { return value.data() != nullptr; }

  // The values of an element's attributes (absent: null) in the order of `names`, read in one
  // pass; an attribute of another name is a fault. Names are matched by their length and first
  // letter before their bytes: attribute names nearly always differ there.
  template <std::size_t N>
  std::array<std::string_view, N> attributes(const QivXmlNode&                      node,
                                             const std::array<std::string_view, N>& names) const
  {
    std::array<std::string_view, N> values{};
    // Files nearly always give the attributes in the order asked for: the name after the last
    // one matched is tried first.
    std::size_t next = 0;
    for (const QivXmlAttribute attribute : node.attributes())
    {
      const std::string_view name = attribute.nameView();
      std::size_t            i    = next;
      if (i == N || !QivSameText(name, names[i]))
      {
        i = 0;
        while (i < N && !(name[0] == names[i][0] && QivSameText(name, names[i])))
          ++i;
        if (i == N)
          unknownAttribute(node, attribute);
      }
      if (!present(values[i])) // the first of a name, as node.attribute() finds it
        values[i] = attribute.valueView();
      next = i + 1;
    }
    return values;
  }
  // A value the element must have.
  std::string_view need(const QivXmlNode& node, std::string_view value, const char* name) const
  {
    if (value.empty())
      needs(node, name);
    return value;
  }
  [[noreturn]] [[gnu::cold]] void needs(const QivXmlNode& node, const char* name) const
  {
    fail(node, "<" + std::string(node.nameView()) + "> needs attribute '" + name + "'");
  }

  // The value of the element's first attribute of the name; null when there is none.
  static std::string_view valueOf(const QivXmlNode& node, std::string_view name)
  {
    for (const QivXmlAttribute attribute : node.attributes())
      if (QivSameText(attribute.nameView(), name))
        return attribute.valueView();
    return {};
  }

  std::string required(const QivXmlNode& node, std::string_view name) const
  {
    const std::string_view value = valueOf(node, name);
    if (value.empty())
      needs(node, std::string(name).c_str());
    return std::string(value);
  }

  void onlyElements(const QivXmlNode& node) const
  {
    if (!node.hasText())
      return;
    for (const QivXmlNode& child : node.children())
      if (child.kind() == QivXmlKind::Text || child.kind() == QivXmlKind::CData)
      {
        const std::string text = child.value();
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
          fail(node, "unexpected text in <" + std::string(node.name()) + ">");
      }
  }

  [[noreturn]] void unknown(const QivXmlNode& node, const QivXmlNode& parent) const
  {
    fail(node, "unknown element <" + std::string(node.name()) + "> in <" + parent.name() + ">");
  }

  // Most numbers of a file are short whole numbers ("1", "12", "180"), read inline; any other
  // form is read by numberOf.
  [[gnu::always_inline]] double number(const QivXmlNode& node, std::string_view text) const
  {
    const std::size_t n = text.size();
    if (n - 1 < 3)
    {
      const unsigned d0 = static_cast<unsigned char>(text[0]) - unsigned{'0'};
      const unsigned d1 = n > 1 ? static_cast<unsigned char>(text[1]) - unsigned{'0'} : 0;
      const unsigned d2 = n > 2 ? static_cast<unsigned char>(text[2]) - unsigned{'0'} : 0;
      if ((d0 | d1 | d2) < 10)
        return n == 1 ? d0 : n == 2 ? d0 * 10 + d1 : d0 * 100 + d1 * 10 + d2;
    }
    return numberOf(node, text);
  }
  double numberOf(const QivXmlNode& node, std::string_view text) const
  {
    double value = 0.0;
    if (plainDecimal(text, value))
      return value;
    const char* begin = text.data();
    const char* end   = begin + text.size();
    auto [ptr, ec]    = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
      fail(node, "\"" + std::string(text) + "\" is not a number");
    return value;
  }

  // A plain decimal of at most 15 digits, digits at both ends ("12", "-0", "0.125"), as nearly
  // every number in a knowledge file is: its digits make an integer below 2^53 and its scale a
  // power of ten below 10^16, both exact in a double, so one correctly rounded division gives the
  // very double from_chars reads. False for any other form, which from_chars then reads.
  static bool plainDecimal(std::string_view text, double& value)
  {
    static constexpr double kScales[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool              negative  = !text.empty() && text[0] == '-';
    std::size_t             i         = negative ? 1 : 0;
    if (text.size() <= i || text.size() - i > 16 || text[i] < '0' || text[i] > '9' ||
        text.back() < '0' || text.back() > '9')
      return false;
    std::uint64_t digits = 0;
    int           count = 0, scale = 0;
    bool          point = false;
    for (; i < text.size(); ++i)
    {
      const char c = text[i];
      if (c >= '0' && c <= '9')
      {
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        ++count;
        scale += point;
      }
      else if (c == '.' && !point)
        point = true;
      else
        return false;
    }
    if (count > 15)
      return false;
    value = static_cast<double>(digits) / kScales[scale];
    if (negative)
      value = -value;
    return true;
  }

  long integer(const QivXmlNode& node, std::string_view text) const
  {
    long        value = 0;
    const char* begin = text.data();
    const char* end   = begin + text.size();
    auto [ptr, ec]    = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
      fail(node, "\"" + std::string(text) + "\" is not an integer");
    return value;
  }

private:
  const std::string& m_text;
  std::string        m_source;
};

std::vector<std::string> splitWords(const std::string& text)
{
  std::istringstream       in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// The text of a value of a class, and back.
std::string printValue(const QivObject& value)
{
  if (const auto* i = dynamic_cast<const QivInteger*>(&value))
    return std::to_string(i->getValue());
  if (const auto* d = dynamic_cast<const QivDouble*>(&value))
    return printDouble(d->getValue());
  if (const auto* b = dynamic_cast<const QivBoolean*>(&value))
    return b->getValue() ? "true" : "false";
  if (const auto* s = dynamic_cast<const QivString*>(&value))
    return s->getValue().str();
  if (const auto* e = dynamic_cast<const QivEnumObject*>(&value))
    return e->getName();
  auto xyz = [](const QivXYZ& v)
  { return printDouble(v.x) + " " + printDouble(v.y) + " " + printDouble(v.z); };
  if (const auto* v = dynamic_cast<const QivVector3*>(&value))
    return xyz(v->getValue());
  if (const auto* c = dynamic_cast<const QivCSys*>(&value))
    return xyz(c->getOrigin()) + " " + xyz(c->getXDirection()) + " " + xyz(c->getZDirection());
  throw QivException("a value of class " + value.getClass()->getName() + " has no text form");
}

// Whether values of the class have a text form in a file.
bool isWritable(const QivClass* cls)
{
  return !(dynamic_cast<const QivListClass*>(cls) || dynamic_cast<const QivObjListClass*>(cls) ||
           !(cls->inherits(QivIntegerClass::getInstance()) ||
             cls->inherits(QivDoubleClass::getInstance()) ||
             cls->inherits(QivBooleanClass::getInstance()) ||
             cls->inherits(QivStringClass::getInstance()) ||
             cls->inherits(QivExpressionClass::getInstance()) ||
             cls->inherits(QivThreadClass::getInstance()) ||
             dynamic_cast<const QivEnumType*>(cls) ||
             cls->inherits(QivVectorClass::getInstance()) ||
             cls->inherits(QivPointClass::getInstance()) ||
             cls->inherits(QivUVectorClass::getInstance()) ||
             cls->inherits(QivCSysClass::getInstance())));
}

// What the reader knows of a class of values once it has read one: whether it may be written,
// whether it is an enumeration and which kind of object it makes.
struct ValueClass
{
  enum Kind
  {
    Unknown,
    Integer,
    Double,
    Boolean,
    String,
    Other,
  };
  bool               writable = false;
  const QivEnumType* enumType = nullptr;
  Kind               kind     = Unknown;
  static ValueClass  of(const QivClass* cls)
  {
    return {isWritable(cls), dynamic_cast<const QivEnumType*>(cls), Unknown};
  }
};

// `known` is what the reader knows of the class; the kind of object it makes is learnt here.
QivObject* parseValue(const Reader& reader, const QivXmlNode& node, const QivClass* cls,
                      const std::string& text, ValueClass& known)
{
  if (!known.writable)
    reader.fail(node, "a value of class " + cls->getName() + " cannot be written in a file");
  if (const auto* type = known.enumType)
  {
    const auto number = type->name2Value(text);
    if (!number)
      reader.fail(node, "\"" + text + "\" is no value of enumeration " + cls->getName());
    QivEnumObject* value = type->createEnumObject(*number);
    // Handed over linked, as below.
    value->link();
    return value;
  }
  QivObject* value = cls->createObject();
  QivLinked  hold(value);
  if (known.kind == ValueClass::Unknown)
    known.kind = dynamic_cast<QivInteger*>(value)   ? ValueClass::Integer
                 : dynamic_cast<QivDouble*>(value)  ? ValueClass::Double
                 : dynamic_cast<QivBoolean*>(value) ? ValueClass::Boolean
                 : dynamic_cast<QivString*>(value)  ? ValueClass::String
                                                    : ValueClass::Other;
  try
  {
    if (known.kind == ValueClass::Integer)
      static_cast<QivInteger*>(value)->setValue(reader.integer(node, text));
    else if (known.kind == ValueClass::Double)
      static_cast<QivDouble*>(value)->setValue(reader.number(node, text));
    else if (known.kind == ValueClass::Boolean)
    {
      if (text != "true" && text != "false")
        reader.fail(node, "\"" + text + "\" is not true or false");
      static_cast<QivBoolean*>(value)->setValue(text == "true");
    }
    else if (known.kind == ValueClass::String)
      static_cast<QivString*>(value)->setValue(text);
    else
    {
      const auto          words = splitWords(text);
      std::vector<double> numbers;
      for (const auto& word : words)
        numbers.push_back(reader.number(node, word));
      if (auto* v = dynamic_cast<QivVector3*>(value))
      {
        if (numbers.size() != 3)
          reader.fail(node, "a vector takes 3 numbers, not \"" + text + "\"");
        v->setValue({numbers[0], numbers[1], numbers[2]});
      }
      else if (auto* c = dynamic_cast<QivCSys*>(value))
      {
        if (numbers.size() != 9)
          reader.fail(node, "a frame takes 9 numbers, not \"" + text + "\"");
        c->set({numbers[0], numbers[1], numbers[2]}, {numbers[3], numbers[4], numbers[5]},
               {numbers[6], numbers[7], numbers[8]});
      }
    }
  }
  catch (const FileFault&)
  {
    throw;
  }
  catch (const QivException& e)
  {
    reader.fail(node, e.getMessage());
  }
  value->link();
  return value;
}
} // namespace

// ---- QivFbmRuleTexts --------------------------------------------------------------------------

// Blocks grow with the library, from a size that suits a hand-written file to one that holds a
// large library's texts in a few blocks.
std::string_view QivFbmRuleTexts::keepInNewBlock(std::string_view text)
{
  constexpr std::size_t kFirst = 1024, kLargest = 1 << 20;
  if (!m_blocks)
    m_blocks = std::make_shared<Blocks>();
  Blocks& b = *m_blocks;
  if (b.blocks.empty() || static_cast<std::size_t>(b.end - b.next) < text.size())
  {
    const std::size_t last =
        b.blocks.empty() ? 0 : static_cast<std::size_t>(b.end - b.blocks.back().get());
    const std::size_t size = std::max(last ? std::min(2 * last, kLargest) : kFirst, text.size());
    b.blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    b.next = b.blocks.back().get();
    b.end  = b.next + size;
  }
  char* at = b.next;
  if (!text.empty())
    std::memcpy(at, text.data(), text.size());
  b.next += text.size();
  return {at, text.size()};
}

// ---- QivKnowledgeLibrary ----------------------------------------------------------------------

QivKnowledgeLibrary::~QivKnowledgeLibrary()
{
  // Subclasses before their supers, templates before their arguments.
  m_slots.clear();
  m_templates.clear();
  while (!m_classes.empty())
    m_classes.pop_back();
}

namespace
{
constexpr std::uint64_t kClassTagMask = 0xFFFFFFFF00000000ull;
}

std::size_t QivKnowledgeLibrary::locate(std::string_view name, std::uint64_t hash) const
{
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask)
  {
    const std::uint64_t slot = m_slots[i];
    if (!slot || (((slot ^ hash) & kClassTagMask) == 0 &&
                  m_classes[(slot & ~kClassTagMask) - 1]->getName() == name))
      return i;
  }
}

void QivKnowledgeLibrary::rehash(std::size_t slots)
{
  std::vector<std::uint64_t> table(slots);
  const std::size_t          mask = slots - 1;
  for (const std::uint64_t slot : m_slots)
  {
    if (!slot)
      continue;
    std::size_t i = hashName(m_classes[(slot & ~kClassTagMask) - 1]->getName()) & mask;
    while (table[i])
      i = (i + 1) & mask;
    table[i] = slot;
  }
  m_slots.swap(table);
}

std::uint64_t QivKnowledgeLibrary::hashOf(std::string_view name)
{
  return hashName(name);
}

const QivClass* QivKnowledgeLibrary::findClass(std::string_view name) const
{
  return findClass(name, hashName(name));
}

const QivClass* QivKnowledgeLibrary::findClass(std::string_view name, std::uint64_t hash) const
{
  if (!m_slots.empty())
    if (const std::uint64_t slot = m_slots[locate(name, hash)])
      return m_classes[(slot & ~kClassTagMask) - 1].get();
  if (m_templates.empty())
    return nullptr;
  auto templ = m_templates.find(std::string(name));
  return templ == m_templates.end() ? nullptr : templ->second.get();
}

void QivKnowledgeLibrary::reserveClasses(std::size_t more)
{
  m_classes.reserve(m_classes.size() + more);
  std::size_t slots = std::max<std::size_t>(16, m_slots.size());
  while (slots < 2 * (m_classes.size() + more))
    slots *= 2;
  if (slots != m_slots.size())
    rehash(slots);
}

QivClass* QivKnowledgeLibrary::appendClass(std::unique_ptr<QivClass> cls)
{
  const std::uint64_t hash = hashName(cls->getName());
  return appendClass(ClassPtr(cls.release()), hash);
}

void* QivKnowledgeLibrary::classRoom(std::size_t size, std::size_t align)
{
  std::size_t at = (m_classBlockUsed + align - 1) / align * align;
  if (at + size > kClassBlock)
  {
    if (size > kClassBlock)
      throw std::bad_alloc();
    m_classBlocks.push_back(std::make_unique_for_overwrite<char[]>(kClassBlock));
    at = 0;
  }
  m_classBlockUsed = at + size;
  return m_classBlocks.back().get() + at;
}

QivClass* QivKnowledgeLibrary::appendClass(ClassPtr cls, std::uint64_t hash)
{
  QivClass* raw = cls.get();
  if (m_slots.empty() || 2 * (m_classes.size() + 1) > m_slots.size())
    rehash(std::max<std::size_t>(16, 2 * m_slots.size()));
  const std::size_t at = locate(raw->getName(), hash);
  if (m_slots[at])
    throw QivException("class " + raw->getName() + " is defined twice");
  // Filed only once the class is kept.
  m_classes.push_back(std::move(cls));
  m_slots[at] = (hash & kClassTagMask) | m_classes.size();
  return raw;
}

namespace
{
bool isLibraryClass(const QivClass* cls)
{
  return cls->getPackageName() == "Qiv" ||
         cls->getPackageName() == QivFbmObjectModel::BasePackageName;
}
} // namespace

const QivObjListClass* QivKnowledgeLibrary::getObjListClass(const QivClass* item,
                                                            const QivClass* element)
{
  if (!element)
    element = item;
  if (isLibraryClass(item) && isLibraryClass(element))
    return QivObjListClass::getInstance(item, element);
  const std::string name = "Qiv.ObjList<" + item->getName() + ":" + element->getName() + ">";
  auto&             slot = m_templates[name];
  if (!slot)
    slot = std::make_unique<QivObjListClass>(item, element);
  return static_cast<const QivObjListClass*>(slot.get());
}

const QivListClass* QivKnowledgeLibrary::getListClass(const QivClass* item)
{
  if (isLibraryClass(item))
    return QivListClass::getInstance(item);
  const std::string name = "Qiv.List<" + item->getName() + ">";
  auto&             slot = m_templates[name];
  if (!slot)
    slot = std::make_unique<QivListClass>(item);
  return static_cast<const QivListClass*>(slot.get());
}

std::size_t QivKnowledgeLibrary::countFeatureTypes() const
{
  return static_cast<std::size_t>(
      std::count_if(m_classes.begin(), m_classes.end(),
                    [](const auto& cls)
                    { return dynamic_cast<const QivFbmFeatureType*>(cls.get()) != nullptr; }));
}
std::size_t QivKnowledgeLibrary::countRecognitionRules() const
{
  std::size_t count = 0;
  for (const auto& library : recognitionRules)
    count += library.rules.size();
  return count;
}
std::size_t QivKnowledgeLibrary::countMappingRules() const
{
  std::size_t count = 0;
  for (const auto& library : mappingRules)
    count += library.rules.size();
  return count;
}
std::size_t QivKnowledgeLibrary::countOperationSets() const
{
  std::size_t count = 0;
  for (const auto& library : operationSets)
    count += library.rules.size();
  return count;
}

// ---- reading ----------------------------------------------------------------------------------

namespace
{
class LibraryReader
{
public:
  // `named`: classes the file may name by text (the tools and operations of an operation set)
  // but not build on: the session's, which are made again over each knowledge.
  LibraryReader(const Reader& reader, QivKnowledgeLibrary& library,
                const std::vector<const QivKnowledgeLibrary*>& below,
                const QivKnowledgeLibrary*                     named)
      : m_reader(reader), m_library(library), m_below(below), m_named(named)
  {
  }
  ~LibraryReader()
  {
    for (const SharedValue& shared : m_values)
      shared.value->purge();
  }
  LibraryReader(const LibraryReader&)            = delete;
  LibraryReader& operator=(const LibraryReader&) = delete;

  void read(const QivXmlNode& root)
  {
    m_reader.onlyElements(root);
    const bool rules = m_library.getKind() == QivKnowledgeLibrary::Kind::KnowledgeLibrary;
    for (const QivXmlNode& child : root.children())
    {
      if (child.kind() != QivXmlKind::Element)
        continue;
      const std::string_view name = child.nameView();
      if (name == "Package")
        readPackage(child);
      else if (rules && name == "RecognitionRules")
        readRecognitionRules(child);
      else if (rules && name == "MappingRules")
        readMappingRules(child);
      else if (rules && name == "OperationSets")
        readOperationSets(child);
      else if (rules && name == "Functions")
        readFunctions(child);
      else if (rules && name == "RuleLibrary")
        readRuleLibrary(child);
      else
        m_reader.unknown(child, root);
    }
  }

private:
  const QivClass* lookUp(std::string_view name) const { return lookUp(name, hashName(name)); }
  // `hash`: the name's hashName().
  const QivClass* lookUp(std::string_view name, std::uint64_t hash) const
  {
    if (const QivClass* const* known = m_found.find(name, hash))
      return *known;
    const QivClass* cls = findAnywhere(name, hash);
    if (cls)
      m_found.insert(m_names.keep(name), hash, cls);
    return cls;
  }
  // `hash`: the name's hashName(), which is the libraries' own.
  const QivClass* findAnywhere(std::string_view name, std::uint64_t hash) const
  {
    // Every class this reader makes is filed in m_found, where look-ups start: of the library
    // itself, only the list classes it made over them are asked for, by their full names.
    if (!name.empty() && name.back() == '>')
      if (const QivClass* cls = m_library.findClass(name, hash))
        return cls;
    for (const QivKnowledgeLibrary* lower : m_below)
      if (const QivClass* cls = lower->findClass(name, hash))
        return cls;
    // The engine library's register holds its own packages' classes only.
    if (name.substr(0, 4) != "Qiv." && name.substr(0, 4) != "Fbm.")
      return nullptr;
    if (const QivClass* cls = QivFbmObjectModel::getBaseClass(name))
      return cls;
    return QivConClass::findClass(name, false);
  }

  // A class by name, templates included; raises through the reader for a name of no class.
  const QivClass* resolve(const QivXmlNode& node, std::string_view name)
  {
    RecentName& recent = m_recent[RecentName::place(name)];
    if (recent.cls && QivSameText(recent.name(), name))
      return recent.cls;
    const std::uint64_t hash = hashName(name);
    const QivClass*     cls  = nullptr;
    if (const QivClass* const* known = m_found.find(name, hash))
      cls = *known;
    else
    {
      cls = resolveNew(node, name, hash);
      m_found.insert(m_names.keep(name), hash, cls);
    }
    recent.remember(name, cls);
    return cls;
  }
  const QivClass* resolveNew(const QivXmlNode& node, std::string_view name, std::uint64_t hash)
  {
    // Not yet in m_found: resolve files what it finds.
    if (const QivClass* cls = findAnywhere(name, hash))
      return cls;
    // Types are read one level down at a time; a list of lists of tolerances is as deep as the
    // machining knowledge goes.
    struct Level
    {
      explicit Level(int& depth) : m_depth(++depth) {}
      ~Level() { --m_depth; }
      Level(const Level&)            = delete;
      Level& operator=(const Level&) = delete;
      int&   m_depth;
    } level(m_typeDepth);
    if (m_typeDepth > kMaxTypeDepth)
      m_reader.fail(node, "a type nested deeper than " + std::to_string(kMaxTypeDepth) + " levels");
    auto inner = [&](std::string_view prefix) -> std::optional<std::string>
    {
      if (name.size() > prefix.size() + 1 && name.substr(0, prefix.size()) == prefix &&
          name.back() == '>')
        return std::string(name.substr(prefix.size(), name.size() - prefix.size() - 1));
      return std::nullopt;
    };
    try
    {
      if (auto arg = inner("Qiv.List<"))
        return m_library.getListClass(resolve(node, *arg));
      if (auto arg = inner("Qiv.Tolerance<"))
      {
        const QivClass* quantity = resolve(node, *arg);
        if (!isLibraryClass(quantity))
          m_reader.fail(node, "a tolerance is on a quantity of the library, not " + *arg);
        return QivToleranceClass::getInstance(quantity);
      }
      if (auto arg = inner("Qiv.ObjList<"))
      {
        const auto      colon = arg->rfind(':');
        const QivClass* item  = resolve(node, arg->substr(0, colon));
        const QivClass* element =
            colon == std::string::npos ? item : resolve(node, arg->substr(colon + 1));
        return m_library.getObjListClass(item, element);
      }
    }
    catch (const FileFault&)
    {
      throw;
    }
    catch (const QivException& e)
    {
      m_reader.fail(node, e.getMessage());
    }
    m_reader.fail(node, "\"" + std::string(name) + "\" names no class");
  }

  void readPackage(const QivXmlNode& package)
  {
    m_reader.allowAttributes(package, {"name", "revision"});
    m_reader.onlyElements(package);
    const std::string name = m_reader.required(package, "name");
    const std::string revision(package.attribute("revision").valueView());
    if (name == "Qiv" || name == QivFbmObjectModel::BasePackageName)
      m_reader.fail(package, "package " + name + " belongs to the engine library");
    std::size_t classes = 0;
    for (QivXmlNode child = package.firstChild(); child; child = child.nextSibling())
      classes += child.kind() == QivXmlKind::Element;
    m_library.reserveClasses(classes);
    for (const QivXmlNode& child : package.children())
    {
      if (child.kind() != QivXmlKind::Element)
        continue;
      if (QivSameText(child.nameView(), "Class"))
        readClass(child, name, revision);
      else if (QivSameText(child.nameView(), "Enum"))
        readEnum(child, name, revision);
      else
        m_reader.unknown(child, package);
    }
  }

  // Returns the name's hashName(), for filing the class once it is made.
  std::uint64_t checkNew(const QivXmlNode& node, const std::string& qualified)
  {
    const std::uint64_t hash = hashName(qualified);
    if (lookUp(qualified, hash))
      m_reader.fail(node, "class " + qualified + " is defined twice");
    return hash;
  }

  void readEnum(const QivXmlNode& node, const std::string& package, const std::string& revision)
  {
    m_reader.allowAttributes(node, {"name", "nice"});
    m_reader.onlyElements(node);
    const std::string   simple = m_reader.required(node, "name");
    const std::uint64_t hash   = checkNew(node, package + "." + simple);
    auto                type   = m_library.newClass<QivEnumType>(package, simple);
    type->setPackageRevision(revision);
    if (node.attribute("nice"))
      type->setNiceName(std::string(node.attribute("nice").valueView()));
    for (const QivXmlNode& value : node.children())
    {
      if (value.kind() != QivXmlKind::Element)
        continue;
      if (value.nameView() != "Value")
        m_reader.unknown(value, node);
      m_reader.allowAttributes(value, {"name", "number"});
      try
      {
        type->appendValue(
            m_reader.required(value, "name"),
            static_cast<int>(m_reader.integer(value, m_reader.required(value, "number"))));
      }
      catch (const FileFault&)
      {
        throw;
      }
      catch (const QivException& e)
      {
        m_reader.fail(value, e.getMessage());
      }
    }
    const QivClass* kept = m_library.appendClass(std::move(type), hash);
    m_found.insert(m_names.keep(kept->getName()), hash, kept);
  }

  void readClass(const QivXmlNode& node, const std::string& package, const std::string& revision)
  {
    enum
    {
      Name,
      Super,
      Nice,
      Abstract,
      ZqType,
      ZqSubtype,
      Ownership,
      Holding,
    };
    const auto own = m_reader.attributes<8>(
        node, {"name", "super", "nice", "abstract", "zqType", "zqSubtype", "ownership", "holding"});
    m_reader.onlyElements(node);
    std::string simple(m_reader.need(node, own[Name], "name"));
    // One buffer for the qualified names of every class; the class makes its own.
    m_qualified.assign(package).append(".").append(simple);
    const std::string&            qualified = m_qualified;
    const std::uint64_t           hash      = checkNew(node, qualified);
    const QivClass*               super = resolve(node, m_reader.need(node, own[Super], "super"));
    const SuperKind               made  = superKind(super);
    QivKnowledgeLibrary::ClassPtr cls;
    switch (made)
    {
    case SuperKind::Refused:
      m_reader.fail(node, "class " + qualified + " cannot derive from " + super->getName());
    case SuperKind::Feature:
      cls = m_library.newClass<QivFbmFeatureType>(package, std::move(simple), super);
      break;
    case SuperKind::Operation:
      cls = m_library.newClass<QivFbmOperationType>(package, std::move(simple), super);
      break;
    case SuperKind::Tool:
      cls = m_library.newClass<QivFbmToolType>(package, std::move(simple), super);
      break;
    case SuperKind::Object:
      cls = m_library.newClass<QivFbmClass>(package, std::move(simple), super);
      break;
    case SuperKind::Plain:
      cls = m_library.newClass<QivClass>(package, std::move(simple), super);
      break;
    }
    cls->setPackageRevision(revision);
    cls->setHolding(super->getHolding());
    if (Reader::present(own[Nice]))
      cls->setNiceName(std::string(own[Nice]));
    if (Reader::present(own[Abstract]))
    {
      const std::string flag(own[Abstract]);
      if (flag != "true" && flag != "false")
        m_reader.fail(node, "abstract is \"" + flag + "\", not true or false");
      cls->setAbstract(flag == "true");
    }
    if (Reader::present(own[ZqType]) || Reader::present(own[ZqSubtype]))
      cls->setZqType(static_cast<int>(
                         m_reader.integer(node, Reader::present(own[ZqType]) ? own[ZqType] : "0")),
                     static_cast<int>(m_reader.integer(
                         node, Reader::present(own[ZqSubtype]) ? own[ZqSubtype] : "0")));
    if (Reader::present(own[Ownership]))
      cls->setOwnership(std::string(own[Ownership]));
    if (Reader::present(own[Holding]))
    {
      const std::string holding(own[Holding]);
      if (holding != "owned" && holding != "shared")
        m_reader.fail(node, "holding is \"" + holding + "\", not owned or shared");
      cls->setHolding(holding == "owned" ? QivClass::Holding::Owned : QivClass::Holding::Shared);
    }
    for (const QivXmlNode& child : node.children())
    {
      if (child.kind() != QivXmlKind::Element)
        continue;
      const std::string_view kind = child.nameView();
      if (QivSameText(kind, "Member"))
      {
        const auto  attributes =
            m_reader.attributes<6>(child, {"name", "type", "nice", "default", "role", "unitField"});
        std::string name(m_reader.need(child, attributes[0], "name"));
        const QivClass* type   = resolve(child, m_reader.need(child, attributes[1], "type"));
        QivClassMember* member = nullptr;
        try
        {
          member = cls->appendMember(std::move(name), type);
        }
        catch (const QivException& e)
        {
          m_reader.fail(child, e.getMessage());
        }
        if (Reader::present(attributes[2]))
          member->setNiceName(std::string(attributes[2]));
        if (Reader::present(attributes[3]))
          member->setDefaultValue(sharedValue(child, type, attributes[3]));
        if (Reader::present(attributes[4]))
          member->setRole(std::string(attributes[4]));
        if (Reader::present(attributes[5]))
          member->setUnitField(std::string(attributes[5]));
      }
      else if (QivSameText(kind, "ClassValue"))
      {
        const auto        values = m_reader.attributes<3>(child, {"name", "type", "value"});
        const std::string name(m_reader.need(child, values[0], "name"));
        if (cls->getOwnClassValue(name))
          m_reader.fail(child, "class " + qualified + " sets class value '" + name + "' twice");
        const QivClass* type = resolve(child, m_reader.need(child, values[1], "type"));
        cls->setClassValue(name,
                           sharedValue(child, type, Reader::present(values[2]) ? values[2] : ""));
      }
      else
        m_reader.unknown(child, node);
    }
    const QivClass* kept = m_library.appendClass(std::move(cls), hash);
    // Filed where the look-ups of later classes and rules start, while its names are at hand:
    // found there, it is the class this library's index would give. The keys are copies side by
    // side in the reader's store, which later look-ups read far more cheaply than the classes.
    const std::string_view key = m_names.keep(kept->getName());
    m_found.insert(key, hash, kept);
    // The simple name is the end of the qualified one, after the package and its dot.
    if (made == SuperKind::Feature && package == QivFbmObjectModel::FeaturePackageName)
      m_featureTypes.insert(key.substr(package.size() + 1),
                            static_cast<const QivFbmFeatureType*>(kept));
  }

  template <class Library, class Read>
  void readLibrary(const QivXmlNode& node, std::vector<Library>& into, std::string_view itemName,
                   Read readItem)
  {
    m_reader.allowAttributes(node, {"name"});
    m_reader.onlyElements(node);
    Library library;
    library.name = m_reader.required(node, "name");
    for (const Library& known : into)
      if (known.name == library.name)
        m_reader.fail(node, "rule library '" + library.name + "' is defined twice");
    auto& list = [&library]() -> auto&
    {
      if constexpr (requires { library.rules; })
        return library.rules;
      else
        return library.functions;
    }
    ();
    std::size_t items = 0;
    for (QivXmlNode child = node.firstChild(); child; child = child.nextSibling())
      items += child.kind() == QivXmlKind::Element;
    list.reserve(items);
    // Every item read is made at the end of the library's list (a fault drops the list whole),
    // and its name is the one checked here.
    ItemNames  names(items);
    const auto nameOf = [&list](std::size_t place) -> std::string_view { return list[place].name; };
    for (const QivXmlNode& child : node.children())
    {
      if (child.kind() != QivXmlKind::Element)
        continue;
      if (!QivSameText(child.nameView(), itemName))
        m_reader.unknown(child, node);
      const std::string_view name = m_reader.need(child, Reader::valueOf(child, "name"), "name");
      if (!names.add(name, list.size(), nameOf))
        m_reader.fail(child,
                      "'" + std::string(name) + "' is defined twice in '" + library.name + "'");
      readItem(child, library);
    }
    into.push_back(std::move(library));
  }

  // What a class derived from `super` is made as; learnt once for each super of a load.
  enum class SuperKind
  {
    Refused, // enumerations and lists have no subclasses
    Feature,
    Operation,
    Tool,
    Object,
    Plain,
  };
  SuperKind superKind(const QivClass* super)
  {
    // Classes of one super mostly come one after another.
    if (super == m_lastSuper)
      return m_lastSuperKind;
    const SuperKind kind = learnSuperKind(super);
    m_lastSuper          = super;
    m_lastSuperKind      = kind;
    return kind;
  }
  SuperKind learnSuperKind(const QivClass* super)
  {
    const auto [it, added] = m_superKinds.try_emplace(super, SuperKind::Plain);
    if (!added)
      return it->second;
    static const QivClass* const featureBase =
        QivFbmObjectModel::getBaseClass(QivFbmObjectModel::FeatureTypeName);
    static const QivClass* const operationBase =
        QivFbmObjectModel::getBaseClass(QivFbmObjectModel::OperationTypeName);
    static const QivClass* const toolBase =
        QivFbmObjectModel::getBaseClass(QivFbmObjectModel::ToolTypeName);
    static const QivClass* const objectBase =
        QivFbmObjectModel::getBaseClass(QivFbmObjectModel::BaseClassName);
    if (dynamic_cast<const QivEnumType*>(super) || dynamic_cast<const QivListClass*>(super) ||
        dynamic_cast<const QivObjListClass*>(super))
      it->second = SuperKind::Refused;
    else if (super->inherits(featureBase))
      it->second = SuperKind::Feature;
    else if (super->inherits(operationBase))
      it->second = SuperKind::Operation;
    else if (super->inherits(toolBase))
      it->second = SuperKind::Tool;
    else if (super->inherits(objectBase))
      it->second = SuperKind::Object;
    return it->second;
  }

  // The value of a class that a text writes. Values read from a file are never changed (a new
  // object gets a copy of its member's default), so equal texts of one class share one object,
  // which the reader links until the load ends.
  QivObject* sharedValue(const QivXmlNode& node, const QivClass* cls, std::string_view text)
  {
    // The defaults and class values of a file repeat a few texts: the value last given for a
    // text of about that form is compared before the text is hashed.
    RecentValue& recent =
        m_recentValues[(text.size() * 7 +
                        (text.empty() ? 0 : static_cast<unsigned char>(text.back()))) %
                       m_recentValues.size()];
    if (recent.value && recent.cls == cls && QivSameText(recent.text, text))
      return recent.value;
    int*       head  = m_valueIndex.insert(text, -1).first;
    QivObject* value = nullptr;
    for (int i = *head; i >= 0 && !value; i = m_values[static_cast<std::size_t>(i)].next)
      if (m_values[static_cast<std::size_t>(i)].cls == cls)
        value = m_values[static_cast<std::size_t>(i)].value;
    if (!value)
    {
      m_values.reserve(m_values.size() + 1);
      value = parseValue(m_reader, node, cls, std::string(text), valueClass(cls));
      m_values.push_back({cls, value, *head});
      *head = static_cast<int>(m_values.size() - 1);
    }
    recent = {text, cls, value};
    return value;
  }

  ValueClass& valueClass(const QivClass* cls)
  {
    const auto [it, added] = m_valueClasses.try_emplace(cls);
    if (added)
      it->second = ValueClass::of(cls);
    return it->second;
  }

  // The feature type a rule names by simple name, remembered for the rule after it: rules are
  // mostly grouped by type, and many map onto one type.
  struct LastType
  {
    std::string_view         name;
    const QivFbmFeatureType* type = nullptr;
    // The library's copy of the name, made for the first rule of a run that names it.
    std::string_view kept;
  };
  static std::string_view keptName(QivFbmRuleTexts& texts, LastType& last)
  {
    if (last.kept.data() == nullptr)
      last.kept = texts.keep(last.name);
    return last.kept;
  }
  [[gnu::always_inline]] const QivFbmFeatureType*
  requireFeatureType(const QivXmlNode& node, std::string_view simpleName, LastType& last)
  {
    if (last.type && QivSameText(last.name, simpleName))
      return last.type;
    return requireOtherFeatureType(node, simpleName, last);
  }
  [[gnu::noinline]] const QivFbmFeatureType*
  requireOtherFeatureType(const QivXmlNode& node, std::string_view simpleName, LastType& last)
  {
    last = {simpleName, requireFeatureType(node, simpleName), {}};
    return last.type;
  }
  const QivFbmFeatureType* requireFeatureType(const QivXmlNode& node, std::string_view simpleName)
  {
    const std::uint64_t hash = hashName(simpleName);
    if (const QivFbmFeatureType* const* known = m_featureTypes.find(simpleName, hash))
      return *known;
    // One buffer for the qualified names of every rule.
    m_scratch.assign(QivFbmObjectModel::FeaturePackageName).append(".").append(simpleName);
    const auto* type = dynamic_cast<const QivFbmFeatureType*>(lookUp(m_scratch));
    if (!type)
      m_reader.fail(node, "\"" + std::string(simpleName) + "\" names no feature type");
    m_featureTypes.insert(m_names.keep(simpleName), hash, type);
    return type;
  }
  void requireClass(const QivXmlNode& node, const std::string& name)
  {
    if (m_named && !lookUp(name) && m_named->findClass(name))
      return;
    resolve(node, name);
  }

  void readRecognitionRules(const QivXmlNode& node)
  {
    LastType last;
    readLibrary(
        node, m_library.recognitionRules, "Rule",
        [&](const QivXmlNode& rule, QivFbmRecRuleLibrary& library)
        {
          const auto             attributes = m_reader.attributes<2>(rule, {"name", "feature"});
          const std::string_view feature    = m_reader.need(rule, attributes[1], "feature");
          requireFeatureType(rule, feature, last);
          // Views only: made whole, with nothing to clear first.
          QivFbmRuleTexts& texts = library.texts;
          library.rules.push_back(
              {texts.keep(attributes[0]), keptName(texts, last), texts.keep(rule.textView()), {}});
        });
  }

  void readMappingRules(const QivXmlNode& node)
  {
    LastType lastFrom, lastTo;
    readLibrary(node, m_library.mappingRules, "Rule",
                [&](const QivXmlNode& rule, QivFbmRuleLibrary& library)
                {
                  const auto attributes = m_reader.attributes<3>(rule, {"name", "from", "to"});
                  m_reader.onlyElements(rule);
                  // Made in place: the library is dropped whole on a fault.
                  QivFbmMappingRule&     item     = library.rules.emplace_back();
                  const std::string_view fromType = m_reader.need(rule, attributes[1], "from");
                  const std::string_view toType   = m_reader.need(rule, attributes[2], "to");
                  const QivClass*        from     = requireFeatureType(rule, fromType, lastFrom);
                  requireFeatureType(rule, toType, lastTo);
                  item.name     = library.texts.keep(attributes[0]);
                  item.fromType = keptName(library.texts, lastFrom);
                  item.toType   = keptName(library.texts, lastTo);
                  for (const QivXmlNode& condition : rule.children())
                  {
                    if (condition.kind() != QivXmlKind::Element)
                      continue;
                    if (!QivSameText(condition.nameView(), "Condition"))
                      m_reader.unknown(condition, rule);
                    const auto bounds = m_reader.attributes<3>(condition, {"member", "min", "max"});
                    const std::string_view member = m_reader.need(condition, bounds[0], "member");
                    if (!from->getMember(member))
                      m_reader.fail(condition, "feature type " + std::string(fromType) +
                                                   " has no member '" + std::string(member) + "'");
                    QivFbmMappingCondition& bound = item.conditions.emplace_back();
                    bound.member                  = library.texts.keep(member);
                    if (Reader::present(bounds[1]))
                      bound.min = m_reader.number(condition, bounds[1]);
                    if (Reader::present(bounds[2]))
                      bound.max = m_reader.number(condition, bounds[2]);
                  }
                });
  }

  void readOperationSets(const QivXmlNode& node)
  {
    LastType last;
    readLibrary(node, m_library.operationSets, "OperationSet",
                [&](const QivXmlNode& set, QivFbmInferRuleLibrary& library)
                {
                  m_reader.allowAttributes(set, {"name", "feature"});
                  m_reader.onlyElements(set);
                  QivFbmInferenceRule item{std::string(set.attribute("name").valueView()),
                                           m_reader.required(set, "feature"),
                                           {}};
                  requireFeatureType(set, Reader::valueOf(set, "feature"), last);
                  for (const QivXmlNode& operation : set.children())
                  {
                    if (operation.kind() != QivXmlKind::Element)
                      continue;
                    if (operation.nameView() != "Operation")
                      m_reader.unknown(operation, set);
                    m_reader.allowAttributes(operation, {"type", "tool"});
                    QivFbmOperationStep step{m_reader.required(operation, "type"),
                                             m_reader.required(operation, "tool")};
                    requireClass(operation, step.operationType);
                    requireClass(operation, step.toolType);
                    item.operations.push_back(std::move(step));
                  }
                  library.rules.push_back(std::move(item));
                });
  }

  // <RuleLibrary name="...">rules</RuleLibrary>: the rule engine's text, kept as written.
  void readRuleLibrary(const QivXmlNode& node)
  {
    m_reader.allowAttributes(node, {"name"});
    QivFbmRuleEngineLibrary library;
    library.name = m_reader.required(node, "name");
    for (const QivFbmRuleEngineLibrary& known : m_library.ruleLibraries)
      if (known.name == library.name)
        m_reader.fail(node, "rule library '" + library.name + "' is defined twice");
    QivXmlNode first;
    for (const QivXmlNode& child : node.children())
    {
      if (child.kind() == QivXmlKind::Element)
        m_reader.fail(child, "<" + std::string(child.nameView()) +
                                 "> in a rule library: only the rules' text belongs there");
      if (child.kind() != QivXmlKind::Text && child.kind() != QivXmlKind::CData)
        continue;
      if (!first)
        first = child;
      library.text += child.valueView();
    }
    library.file      = m_reader.source();
    library.firstLine = m_reader.lineOf(first ? first : node);
    m_library.ruleLibraries.push_back(std::move(library));
  }

  void readFunctions(const QivXmlNode& node)
  {
    readLibrary(node, m_library.functions, "Function",
                [&](const QivXmlNode& function, QivFbmExtFunctionLibrary& library)
                {
                  m_reader.allowAttributes(function, {"name", "returns"});
                  m_reader.onlyElements(function);
                  QivFbmExtFunction item{std::string(function.attribute("name").valueView()),
                                         m_reader.required(function, "returns"),
                                         {}};
                  requireClass(function, item.returnType);
                  for (const QivXmlNode& param : function.children())
                  {
                    if (param.kind() != QivXmlKind::Element)
                      continue;
                    if (param.nameView() != "Param")
                      m_reader.unknown(param, function);
                    m_reader.allowAttributes(param, {"name", "type"});
                    QivFbmExtFunctionParam p{m_reader.required(param, "name"),
                                             m_reader.required(param, "type")};
                    requireClass(param, p.type);
                    item.params.push_back(std::move(p));
                  }
                  library.functions.push_back(std::move(item));
                });
  }

  // The class last resolved by a name of about that form, kept beside its name: the members and
  // supers of a file name few classes, one after another, and comparing a name with the one
  // kept costs less than hashing it and probing m_found, whose class it always is.
  struct RecentName
  {
    static constexpr std::size_t kRoom = 48;
    static std::size_t           place(std::string_view name)
    {
      return name.empty() ? 0
                          : (name.size() * 7 + static_cast<unsigned char>(name.back()) +
                             static_cast<unsigned char>(name[name.size() / 2])) %
                                kRecentNames;
    }
    std::string_view name() const { return {text, size}; }
    void             remember(std::string_view name, const QivClass* found)
    {
      if (name.size() > kRoom)
        return;
      std::memcpy(text, name.data(), name.size());
      size = name.size();
      cls  = found;
    }
    const QivClass* cls  = nullptr;
    std::size_t     size = 0;
    char            text[kRoom];
  };
  static constexpr std::size_t         kRecentNames = 16;
  std::array<RecentName, kRecentNames> m_recent{};
  // Type names being resolved, one inside the other ("Qiv.List<Qiv.Tolerance<...>>").
  static constexpr int kMaxTypeDepth = 32;
  int                  m_typeDepth   = 0;

  // Names already found in this load: a class once found by a name stays the class of that name
  // (a class of a name already known cannot be defined again).
  struct SharedValue
  {
    const QivClass* cls;
    QivObject*      value;
    int             next; // the entry of the same text and another class, or -1
  };
  // Views of the document, or of the reader's own texts, which outlive the load.
  struct RecentValue
  {
    std::string_view text;
    const QivClass*  cls   = nullptr;
    QivObject*       value = nullptr;
  };
  std::array<RecentValue, 8>                      m_recentValues{};
  NameTable<int>                                  m_valueIndex;
  std::vector<SharedValue>                        m_values;
  mutable NameStore                               m_names;
  mutable NameTable<const QivClass*>              m_found;
  NameTable<const QivFbmFeatureType*>             m_featureTypes;
  std::unordered_map<const QivClass*, ValueClass> m_valueClasses;
  std::unordered_map<const QivClass*, SuperKind>  m_superKinds;
  const QivClass*                                 m_lastSuper     = nullptr;
  SuperKind                                       m_lastSuperKind = SuperKind::Plain;
  const Reader&                                   m_reader;
  std::string                                     m_scratch;
  std::string                                     m_qualified;
  QivKnowledgeLibrary&                            m_library;
  const std::vector<const QivKnowledgeLibrary*>&  m_below;
  const QivKnowledgeLibrary*                      m_named;
};

const char* rootName(QivKnowledgeLibrary::Kind kind)
{
  switch (kind)
  {
  case QivKnowledgeLibrary::Kind::CustomizationBase:
    return "CustomizationBase";
  case QivKnowledgeLibrary::Kind::KnowledgeLibrary:
    return "KnowledgeLibrary";
  case QivKnowledgeLibrary::Kind::SessionClasses:
    // Made by the engine from the CAM session, never read from or written to a file.
    return "SessionClasses";
  }
  return "";
}

std::unique_ptr<QivKnowledgeLibrary>
readLibrary(QivKnowledgeLibrary::Kind kind, const std::string& text, const std::string& source,
            const std::vector<const QivKnowledgeLibrary*>& below,
            const QivKnowledgeLibrary*                     named = nullptr)
{
  Reader     reader(text, source);
  QivXmlTree document;
  QivXmlNode root    = reader.parse(document, rootName(kind));
  auto       library = std::make_unique<QivKnowledgeLibrary>(kind);
  LibraryReader(reader, *library, below, named).read(root);
  return library;
}

// ---- writing ----------------------------------------------------------------------------------

// What the session's import gave the file's classes is made again after each load and is not the
// file's: the members it added, and any member typed by a class of the session.
struct SessionPart
{
  const std::set<const QivClassMember*>* members = nullptr;
  const QivKnowledgeLibrary*             classes = nullptr;
  bool                                   has(const QivClassMember& member) const
  {
    return (members && members->count(&member)) ||
           (classes && classes->findClass(member.getType()->getName()) == member.getType());
  }
};

void writeClass(pugi::xml_node& package, const QivClass& cls, const SessionPart& leaveOut)
{
  if (const auto* type = dynamic_cast<const QivEnumType*>(&cls))
  {
    pugi::xml_node node           = package.append_child("Enum");
    node.append_attribute("name") = cls.getSimpleName().c_str();
    if (cls.getNiceName() != cls.getSimpleName())
      node.append_attribute("nice") = cls.getNiceName().c_str();
    for (const auto& [name, number] : type->getValues())
    {
      pugi::xml_node value             = node.append_child("Value");
      value.append_attribute("name")   = name.c_str();
      value.append_attribute("number") = number;
    }
    return;
  }
  pugi::xml_node node            = package.append_child("Class");
  node.append_attribute("name")  = cls.getSimpleName().c_str();
  node.append_attribute("super") = cls.getSuper()->getName().c_str();
  if (cls.getNiceName() != cls.getSimpleName())
    node.append_attribute("nice") = cls.getNiceName().c_str();
  if (cls.isAbstract())
    node.append_attribute("abstract") = "true";
  if (cls.getZqType() != 0 || cls.getZqSubtype() != 0)
  {
    node.append_attribute("zqType")    = cls.getZqType();
    node.append_attribute("zqSubtype") = cls.getZqSubtype();
  }
  if (cls.getOwnership() != "System")
    node.append_attribute("ownership") = cls.getOwnership().c_str();
  if (cls.getHolding() != cls.getSuper()->getHolding())
    node.append_attribute("holding") =
        cls.getHolding() == QivClass::Holding::Owned ? "owned" : "shared";
  for (const auto& [name, value] : cls.getOwnClassValues())
  {
    pugi::xml_node child            = node.append_child("ClassValue");
    child.append_attribute("name")  = name.c_str();
    child.append_attribute("type")  = value->getClass()->getName().c_str();
    child.append_attribute("value") = printValue(*value).c_str();
  }
  for (const auto& member : cls.getOwnMembers())
  {
    if (leaveOut.has(*member))
      continue;
    pugi::xml_node child           = node.append_child("Member");
    child.append_attribute("name") = member->getName().c_str();
    child.append_attribute("type") = member->getType()->getName().c_str();
    if (member->getNiceName() != member->getName())
      child.append_attribute("nice") = member->getNiceName().c_str();
    if (member->getDefaultValue())
      child.append_attribute("default") = printValue(*member->getDefaultValue()).c_str();
    if (!member->getRole().empty())
      child.append_attribute("role") = member->getRole().c_str();
    if (!member->getUnitField().empty())
      child.append_attribute("unitField") = member->getUnitField().c_str();
  }
}

std::string writeLibrary(const QivKnowledgeLibrary& library, const SessionPart& leaveOut = {},
                         QivKnowledgeLibrary::Kind as = QivKnowledgeLibrary::Kind::KnowledgeLibrary)
{
  pugi::xml_document document;
  pugi::xml_node     root         = document.append_child(rootName(as));
  root.append_attribute("format") = kFormat;
  pugi::xml_node            package;
  std::string               packageName;
  std::set<const QivClass*> written;
  const auto                emit = [&](const QivClass& cls)
  {
    if (!written.insert(&cls).second)
      return;
    if (!package || cls.getPackageName() != packageName)
    {
      packageName                      = cls.getPackageName();
      package                          = root.append_child("Package");
      package.append_attribute("name") = packageName.c_str();
      if (!cls.getPackageRevision().empty())
        package.append_attribute("revision") = cls.getPackageRevision().c_str();
    }
    writeClass(package, cls, leaveOut);
  };
  for (const auto& cls : library.getClasses())
  {
    // An enumeration made for a member after its class (as the class exchanger makes the options
    // of an event's parameter) goes before the class, so the file reads back: the reader knows a
    // type only once it has read it.
    for (const auto& [name, member] : cls->getMembers(false))
      if (const auto* type = dynamic_cast<const QivEnumType*>(member->getType()))
        if (library.findClass(type->getName()) == type)
          emit(*type);
    emit(*cls);
  }
  for (const auto& rules : library.recognitionRules)
  {
    pugi::xml_node node           = root.append_child("RecognitionRules");
    node.append_attribute("name") = rules.name.c_str();
    for (const auto& rule : rules.rules)
    {
      pugi::xml_node child = node.append_child("Rule");
      child.append_attribute("name").set_value(rule.name.data(), rule.name.size());
      child.append_attribute("feature").set_value(rule.featureType.data(), rule.featureType.size());
      if (!rule.text.empty())
        child.text().set(rule.text.data(), rule.text.size());
    }
  }
  for (const auto& rules : library.mappingRules)
  {
    pugi::xml_node node           = root.append_child("MappingRules");
    node.append_attribute("name") = rules.name.c_str();
    for (const auto& rule : rules.rules)
    {
      pugi::xml_node child = node.append_child("Rule");
      child.append_attribute("name").set_value(rule.name.data(), rule.name.size());
      child.append_attribute("from").set_value(rule.fromType.data(), rule.fromType.size());
      child.append_attribute("to").set_value(rule.toType.data(), rule.toType.size());
      for (const auto& bound : rule.conditions)
      {
        pugi::xml_node condition = child.append_child("Condition");
        condition.append_attribute("member").set_value(bound.member.data(), bound.member.size());
        if (bound.min)
          condition.append_attribute("min") = printDouble(*bound.min).c_str();
        if (bound.max)
          condition.append_attribute("max") = printDouble(*bound.max).c_str();
      }
    }
  }
  for (const auto& sets : library.operationSets)
  {
    pugi::xml_node node           = root.append_child("OperationSets");
    node.append_attribute("name") = sets.name.c_str();
    for (const auto& set : sets.rules)
    {
      pugi::xml_node child              = node.append_child("OperationSet");
      child.append_attribute("name")    = set.name.c_str();
      child.append_attribute("feature") = set.featureType.c_str();
      for (const auto& step : set.operations)
      {
        pugi::xml_node operation           = child.append_child("Operation");
        operation.append_attribute("type") = step.operationType.c_str();
        operation.append_attribute("tool") = step.toolType.c_str();
      }
    }
  }
  for (const auto& functions : library.functions)
  {
    pugi::xml_node node           = root.append_child("Functions");
    node.append_attribute("name") = functions.name.c_str();
    for (const auto& function : functions.functions)
    {
      pugi::xml_node child              = node.append_child("Function");
      child.append_attribute("name")    = function.name.c_str();
      child.append_attribute("returns") = function.returnType.c_str();
      for (const auto& param : function.params)
      {
        pugi::xml_node p           = child.append_child("Param");
        p.append_attribute("name") = param.name.c_str();
        p.append_attribute("type") = param.type.c_str();
      }
    }
  }
  for (const auto& rules : library.ruleLibraries)
  {
    pugi::xml_node node           = root.append_child("RuleLibrary");
    node.append_attribute("name") = rules.name.c_str();
    // A character section: the rules' lines stay as they were written.
    node.append_child(pugi::node_cdata).set_value(rules.text.c_str());
  }
  std::ostringstream out;
  document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}
} // namespace

// ---- QivDynObjectModel ------------------------------------------------------------------------

QivDynObjectModel::QivDynObjectModel()
    : m_base(std::make_unique<QivKnowledgeLibrary>(QivKnowledgeLibrary::Kind::CustomizationBase)),
      m_session(std::make_unique<QivKnowledgeLibrary>(QivKnowledgeLibrary::Kind::SessionClasses)),
      m_knowledge(
          std::make_unique<QivKnowledgeLibrary>(QivKnowledgeLibrary::Kind::KnowledgeLibrary))
{
}

QivDynObjectModel::~QivDynObjectModel()
{
  // The session's classes may derive from the knowledge's, and both from the base.
  m_session.reset();
  m_knowledge.reset();
  m_base.reset();
}

const QivClass* QivDynObjectModel::findClass(std::string_view name) const
{
  if (const QivClass* cls = m_knowledge->findClass(name))
    return cls;
  if (const QivClass* cls = m_session->findClass(name))
    return cls;
  if (const QivClass* cls = m_base->findClass(name))
    return cls;
  if (const QivClass* cls = QivFbmObjectModel::getBaseClass(name))
    return cls;
  return QivConClass::findClass(name, false);
}

const QivFbmFeatureType* QivDynObjectModel::getFeatureType(std::string_view simpleName) const
{
  return dynamic_cast<const QivFbmFeatureType*>(findClass(
      std::string(QivFbmObjectModel::FeaturePackageName) + "." + std::string(simpleName)));
}

const QivEnumType* QivDynObjectModel::getEnumType(std::string_view name) const
{
  if (const auto* type = dynamic_cast<const QivEnumType*>(findClass(name)))
    return type;
  for (const QivKnowledgeLibrary* library : {m_knowledge.get(), m_session.get(), m_base.get()})
    for (const auto& cls : library->getClasses())
      if (cls->getSimpleName() == name)
        if (const auto* type = dynamic_cast<const QivEnumType*>(cls.get()))
          return type;
  return nullptr;
}

void QivDynObjectModel::loadCustomizationBaseFromStr(const std::string& text,
                                                     const std::string& source)
{
  auto library = readLibrary(QivKnowledgeLibrary::Kind::CustomizationBase, text, source, {});
  // The knowledge library and the session's classes were made against the old base: they go
  // with it.
  m_sessionMembers.clear();
  m_session   = std::make_unique<QivKnowledgeLibrary>(QivKnowledgeLibrary::Kind::SessionClasses);
  m_knowledge = std::make_unique<QivKnowledgeLibrary>(QivKnowledgeLibrary::Kind::KnowledgeLibrary);
  m_base      = std::move(library);
}

void QivDynObjectModel::loadKnowledgeLibraryFromStr(const std::string& text,
                                                    const std::string& source)
{
  auto library = readLibrary(QivKnowledgeLibrary::Kind::KnowledgeLibrary, text, source,
                             {m_base.get()}, m_session.get());
  // The session's classes may derive from the old knowledge's classes or point to them: they go
  // first, and the engine makes them again over the new knowledge.
  m_sessionMembers.clear();
  m_session   = std::make_unique<QivKnowledgeLibrary>(QivKnowledgeLibrary::Kind::SessionClasses);
  m_knowledge = std::move(library);
}

void QivDynObjectModel::loadCustomizationBase(const std::string& path)
{
  loadCustomizationBaseFromStr(QivKnowledgeFile::readFile(path), path);
}

void QivDynObjectModel::loadKnowledgeLibrary(const std::string& path)
{
  loadKnowledgeLibraryFromStr(QivKnowledgeFile::readFile(path), path);
}

std::string QivDynObjectModel::saveCustomizationBaseToStr() const
{
  return writeLibrary(*m_base, {}, QivKnowledgeLibrary::Kind::CustomizationBase);
}

std::string QivDynObjectModel::saveSessionClassesToStr() const
{
  return writeLibrary(*m_session);
}

std::string QivDynObjectModel::saveKnowledgeLibraryToStr() const
{
  return writeLibrary(*m_knowledge, SessionPart{&m_sessionMembers, m_session.get()});
}

void QivDynObjectModel::saveKnowledgeLibrary(const std::string& path) const
{
  QivKnowledgeFile::writeFileAtomically(path, saveKnowledgeLibraryToStr());
}

// ---- QivFeatureTolerances ---------------------------------------------------------------------

void QivFeatureTolerances::loadFromFile(const std::string& path)
{
  loadFromStr(QivKnowledgeFile::readFile(path), path);
}

void QivFeatureTolerances::loadFromStr(const std::string& text, const std::string& source)
{
  Reader                        reader(text, source);
  QivXmlTree                    document;
  QivXmlNode                    root = reader.parse(document, "FeatureTolerances");
  std::map<std::string, double> metric, english;
  reader.onlyElements(root);
  for (const QivXmlNode& system : root.children())
  {
    if (system.kind() != QivXmlKind::Element)
      continue;
    if (system.nameView() != "UnitSystem")
      reader.unknown(system, root);
    reader.allowAttributes(system, {"name"});
    reader.onlyElements(system);
    const std::string name = reader.required(system, "name");
    if (name != "Metric" && name != "English")
      reader.fail(system, "unit system \"" + name + "\" is neither Metric nor English");
    auto& into = name == "Metric" ? metric : english;
    if (!into.empty())
      reader.fail(system, "unit system " + name + " is given twice");
    for (const QivXmlNode& tolerance : system.children())
    {
      if (tolerance.kind() != QivXmlKind::Element)
        continue;
      if (tolerance.nameView() != "Tolerance")
        reader.unknown(tolerance, system);
      reader.allowAttributes(tolerance, {"name", "value"});
      const std::string quantity = reader.required(tolerance, "name");
      const double      value    = reader.number(tolerance, reader.required(tolerance, "value"));
      if (!(value > 0.0))
        reader.fail(tolerance, "tolerance " + quantity + " must be above zero");
      if (!into.emplace(quantity, value).second)
        reader.fail(tolerance, "tolerance " + quantity + " is given twice");
    }
  }
  m_metric  = std::move(metric);
  m_english = std::move(english);
}

std::string QivFeatureTolerances::saveToStr() const
{
  pugi::xml_document document;
  pugi::xml_node     root         = document.append_child("FeatureTolerances");
  root.append_attribute("format") = kFormat;
  for (const auto& [name, values] :
       {std::pair<const char*, const std::map<std::string, double>*>{"Metric", &m_metric},
        {"English", &m_english}})
  {
    pugi::xml_node system           = root.append_child("UnitSystem");
    system.append_attribute("name") = name;
    for (const auto& [quantity, value] : *values)
    {
      pugi::xml_node tolerance            = system.append_child("Tolerance");
      tolerance.append_attribute("name")  = quantity.c_str();
      tolerance.append_attribute("value") = printDouble(value).c_str();
    }
  }
  std::ostringstream out;
  document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

std::optional<double> QivFeatureTolerances::getTolerance(UnitSystem         system,
                                                         const std::string& name) const
{
  const auto& values = system == UnitSystem::Metric ? m_metric : m_english;
  auto        it     = values.find(name);
  return it == values.end() ? std::nullopt : std::optional<double>(it->second);
}

void QivFeatureTolerances::setTolerance(UnitSystem system, const std::string& name, double value)
{
  (system == UnitSystem::Metric ? m_metric : m_english)[name] = value;
}

// ---- files ------------------------------------------------------------------------------------

std::string QivKnowledgeFile::readFile(const std::string& path)
{
  // The size is known before a byte is read: a file of more than a knowledge file ever holds (a
  // damaged or foreign file, or a sparse one claiming a gigabyte) is refused from it.
  constexpr std::uintmax_t kMaxBytes = std::uintmax_t(256) << 20;
  std::string              text, reason;
  if (CFI_read_whole_file(path.c_str(), kMaxBytes, "a knowledge file", text, reason) != 0)
    throw QivException(path + ": " + reason);
  return text;
}

void QivKnowledgeFile::writeFileAtomically(const std::string& path, const std::string& text)
{
  namespace fs          = std::filesystem;
  const fs::path target = fs::absolute(path);
  std::string    pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw QivException(path + ": no temporary file can be made beside it");
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written      = ::fsync(fd) == 0 && written;
  written      = ::close(fd) == 0 && written;
  std::error_code ec;
  if (written)
    fs::rename(pattern, target, ec);
  if (!written || ec)
  {
    fs::remove(pattern, ec);
    throw QivException(path + ": cannot be written");
  }
}
