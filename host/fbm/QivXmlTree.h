#pragma once
// The read-only tree a knowledge file is loaded from: elements, texts and character sections in
// document order, in one array of nodes and one of attributes, with every name and value decoded
// in place in one copy of the file's text (each ends with a NUL, so it is both a view and a C
// string). A load walks the nodes in the order the parse wrote them, so the tree stays small and
// is read front to back; saving goes through QivXmlDoc, which this tree does not replace.
//
// What is read is what the engine's files have always been read as: an XML declaration,
// comments and processing instructions are skipped; a DOCTYPE is skipped and never expanded
// (nothing in a file is evaluated or fetched); the five predefined entities and character
// references are decoded, an '&' that begins neither stays as written; line ends become LF, and
// tab, CR and LF in attribute values become spaces; text of whitespace only between elements is
// not kept. A damaged text (mismatched or unclosed tags, a second root, text outside the root, a
// malformed attribute or one given twice in an element, an unterminated comment, section or
// instruction, a reference to no XML character, a NUL byte) is refused with a reason and the byte
// offset where the fault is. The parser keeps its open elements on a stack of its own, so no
// depth of nesting overflows the call stack.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QivXmlTree;

enum class QivXmlKind : std::uint8_t
{
  Element,
  Text,
  CData,
};

class QivXmlAttribute
{
public:
  QivXmlAttribute() = default;
  QivXmlAttribute(const QivXmlTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}
  explicit operator bool() const { return m_tree != nullptr; }

  // Empty for a null attribute.
  const char*      name() const;
  std::string_view nameView() const;
  const char*      value() const;
  std::string_view valueView() const;

private:
  const QivXmlTree* m_tree  = nullptr;
  std::uint32_t     m_index = 0;
};

class QivXmlNode
{
public:
  QivXmlNode() = default;
  QivXmlNode(const QivXmlTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}
  explicit operator bool() const { return m_tree != nullptr; }

  QivXmlKind kind() const;
  bool       isElement() const { return kind() == QivXmlKind::Element; }
  // A text or a character section.
  bool isText() const { return kind() != QivXmlKind::Element; }
  // True when one of the element's children is a text or a character section.
  bool hasText() const;
  // The byte offset in the file's text where the element's name or the text begins.
  std::size_t offset() const;

  // An element's name; empty for a text.
  const char*      name() const;
  std::string_view nameView() const;
  // A text's decoded value; empty for an element.
  const char*      value() const;
  std::string_view valueView() const;
  // The value of the element's first text or character section; empty when it has none.
  const char*      text() const;
  std::string_view textView() const;

  QivXmlNode firstChild() const;
  QivXmlNode nextSibling() const;

  std::size_t attributeCount() const;
  // The first attribute of the name; null when there is none.
  QivXmlAttribute attribute(std::string_view name) const;

  class ChildIterator
  {
  public:
    ChildIterator(const QivXmlTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}
    QivXmlNode     operator*() const;
    ChildIterator& operator++();
    bool           operator!=(const ChildIterator& other) const { return m_index != other.m_index; }

  private:
    const QivXmlTree* m_tree;
    std::uint32_t     m_index;
  };
  struct Children
  {
    const QivXmlTree* tree;
    std::uint32_t     first;
    ChildIterator     begin() const { return {tree, first}; }
    ChildIterator     end() const { return {tree, kNone}; }
  };
  Children children() const;

  class AttributeIterator
  {
  public:
    AttributeIterator(const QivXmlTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}
    QivXmlAttribute    operator*() const { return {m_tree, m_index}; }
    AttributeIterator& operator++()
    {
      ++m_index;
      return *this;
    }
    bool operator!=(const AttributeIterator& other) const { return m_index != other.m_index; }

  private:
    const QivXmlTree* m_tree;
    std::uint32_t     m_index;
  };
  struct Attributes
  {
    const QivXmlTree* tree;
    std::uint32_t     first, last;
    AttributeIterator begin() const { return {tree, first}; }
    AttributeIterator end() const { return {tree, last}; }
  };
  Attributes attributes() const;

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

private:
  friend class QivXmlTree;
  const QivXmlTree* m_tree  = nullptr;
  std::uint32_t     m_index = kNone;
};

class QivXmlTree
{
public:
  QivXmlTree();
  ~QivXmlTree();
  QivXmlTree(const QivXmlTree&)            = delete;
  QivXmlTree& operator=(const QivXmlTree&) = delete;

  // Parses a copy of `text`, dropping what an earlier parse held; false for a damaged text, with
  // the reason in error() and the byte offset of the fault in errorOffset(). With `utf8`, a text
  // that is not well-formed UTF-8 (overlong forms, surrogates and anything past U+10FFFF
  // included) is refused before any other fault, with notUtf8() true and the offset of the first
  // byte that is not; the check is made as the text is copied, so it costs no pass of its own.
  bool               parse(std::string_view text, bool utf8 = false);
  const std::string& error() const { return m_error; }
  std::size_t        errorOffset() const { return m_errorOffset; }
  bool               notUtf8() const { return m_notUtf8; }

  // The root element; null before a parse and after a refused one.
  QivXmlNode root() const { return m_nodeCount == 0 ? QivXmlNode() : QivXmlNode(this, 0); }

private:
  friend class QivXmlNode;
  friend class QivXmlAttribute;
  friend class QivXmlParser;
  // Offsets into the buffer; an element's text is its name, a text's its value, and where either
  // begins is where the node is in the file. Nodes are in document order, so an element's first
  // child, when it has one, is the node after it.
  // An element's attributes run from its own first attribute to the next node's, which is where
  // the next node's begin (none for a text), or to the end for the last node.
  struct Node
  {
    std::uint32_t text, length;
    std::uint32_t firstAttribute;
    std::uint32_t nextSibling;
    QivXmlKind    kind;
    bool          hasText;
    bool          hasChildren;
  };
  struct Attribute
  {
    std::uint32_t name, nameLength;
    std::uint32_t value, valueLength;
  };
  const char*   at(std::uint32_t offset) const { return m_buffer.get() + offset; }
  std::uint32_t attributeEnd(std::uint32_t node) const
  {
    return node + 1 < m_nodeCount ? m_nodes[node + 1].firstAttribute : m_attributeCount;
  }

  // The arrays a parse writes, kept at their capacity from one parse to the next and, when the
  // tree goes, handed to the thread's next tree (see the destructor).
  struct Storage
  {
    std::unique_ptr<char[]>      buffer;
    std::unique_ptr<Node[]>      nodes;
    std::unique_ptr<Attribute[]> attributes;
    std::size_t                  bufferCapacity = 0;
    std::uint32_t                nodeCapacity = 0, attributeCapacity = 0;
    std::size_t                  bytes() const;
  };
  static Storage& spare();

  std::unique_ptr<char[]>      m_buffer;
  std::unique_ptr<Node[]>      m_nodes;
  std::unique_ptr<Attribute[]> m_attributes;
  std::size_t                  m_bufferCapacity = 0;
  std::uint32_t                m_nodeCount = 0, m_nodeCapacity = 0;
  std::uint32_t                m_attributeCount = 0, m_attributeCapacity = 0;
  std::string                  m_error;
  std::size_t                  m_errorOffset = 0;
  bool                         m_notUtf8     = false;
};

inline const char* QivXmlAttribute::name() const
{
  return m_tree ? m_tree->at(m_tree->m_attributes[m_index].name) : "";
}
inline std::string_view QivXmlAttribute::nameView() const
{
  if (!m_tree)
    return {};
  const QivXmlTree::Attribute& a = m_tree->m_attributes[m_index];
  return {m_tree->at(a.name), a.nameLength};
}
inline const char* QivXmlAttribute::value() const
{
  return m_tree ? m_tree->at(m_tree->m_attributes[m_index].value) : "";
}
inline std::string_view QivXmlAttribute::valueView() const
{
  if (!m_tree)
    return {};
  const QivXmlTree::Attribute& a = m_tree->m_attributes[m_index];
  return {m_tree->at(a.value), a.valueLength};
}

inline QivXmlKind QivXmlNode::kind() const
{
  return m_tree->m_nodes[m_index].kind;
}
inline bool QivXmlNode::hasText() const
{
  return m_tree->m_nodes[m_index].hasText;
}
inline std::size_t QivXmlNode::offset() const
{
  return m_tree->m_nodes[m_index].text;
}
inline const char* QivXmlNode::name() const
{
  const QivXmlTree::Node& n = m_tree->m_nodes[m_index];
  return n.kind == QivXmlKind::Element ? m_tree->at(n.text) : "";
}
inline std::string_view QivXmlNode::nameView() const
{
  const QivXmlTree::Node& n = m_tree->m_nodes[m_index];
  return n.kind == QivXmlKind::Element ? std::string_view(m_tree->at(n.text), n.length)
                                       : std::string_view();
}
inline const char* QivXmlNode::value() const
{
  const QivXmlTree::Node& n = m_tree->m_nodes[m_index];
  return n.kind != QivXmlKind::Element ? m_tree->at(n.text) : "";
}
inline std::string_view QivXmlNode::valueView() const
{
  const QivXmlTree::Node& n = m_tree->m_nodes[m_index];
  return n.kind != QivXmlKind::Element ? std::string_view(m_tree->at(n.text), n.length)
                                       : std::string_view();
}
inline QivXmlNode QivXmlNode::firstChild() const
{
  return m_tree->m_nodes[m_index].hasChildren ? QivXmlNode(m_tree, m_index + 1)
                                              : QivXmlNode(nullptr, kNone);
}
inline QivXmlNode QivXmlNode::nextSibling() const
{
  const std::uint32_t i = m_tree->m_nodes[m_index].nextSibling;
  return i == kNone ? QivXmlNode(nullptr, kNone) : QivXmlNode(m_tree, i);
}
inline const char* QivXmlNode::text() const
{
  return textView().data();
}
inline std::string_view QivXmlNode::textView() const
{
  if (m_tree->m_nodes[m_index].hasText)
    for (QivXmlNode child = firstChild(); child; child = child.nextSibling())
      if (child.isText())
        return child.valueView();
  return "";
}
inline std::size_t QivXmlNode::attributeCount() const
{
  return m_tree->attributeEnd(m_index) - m_tree->m_nodes[m_index].firstAttribute;
}
inline QivXmlAttribute QivXmlNode::attribute(std::string_view name) const
{
  const std::uint32_t end = m_tree->attributeEnd(m_index);
  for (std::uint32_t i = m_tree->m_nodes[m_index].firstAttribute; i < end; ++i)
  {
    const QivXmlTree::Attribute& a = m_tree->m_attributes[i];
    if (std::string_view(m_tree->at(a.name), a.nameLength) == name)
      return {m_tree, i};
  }
  return {};
}
inline QivXmlNode::Attributes QivXmlNode::attributes() const
{
  return {m_tree, m_tree->m_nodes[m_index].firstAttribute, m_tree->attributeEnd(m_index)};
}
inline QivXmlNode::Children QivXmlNode::children() const
{
  return {m_tree, m_tree->m_nodes[m_index].hasChildren ? m_index + 1 : kNone};
}
inline QivXmlNode QivXmlNode::ChildIterator::operator*() const
{
  return {m_tree, m_index};
}
inline QivXmlNode::ChildIterator& QivXmlNode::ChildIterator::operator++()
{
  m_index = m_tree->m_nodes[m_index].nextSibling;
  return *this;
}
