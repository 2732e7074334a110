// The knowledge files' XML reader on arbitrary bytes: a parse either succeeds or names a fault
// inside the text, and a text it reads must read to the same tree with pugixml, which the engine's
// files were read with before.
#include "fbm/QivXmlTree.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
std::string dump(QivXmlNode node)
{
  if (node.isText())
    return (node.kind() == QivXmlKind::CData ? "[" : "'") + std::string(node.valueView()) + "'";
  std::string out(node.nameView());
  for (const QivXmlAttribute attribute : node.attributes())
    out += " " + std::string(attribute.nameView()) + "=" + std::string(attribute.valueView());
  out += "(";
  for (const QivXmlNode child : node.children())
    out += dump(child);
  return out + ")";
}

std::string dump(pugi::xml_node node)
{
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
    return (node.type() == pugi::node_cdata ? "[" : "'") + std::string(node.value()) + "'";
  std::string out = node.name();
  for (const pugi::xml_attribute attribute : node.attributes())
    out += " " + std::string(attribute.name()) + "=" + attribute.value();
  out += "(";
  for (const pugi::xml_node child : node.children())
    out += dump(child);
  return out + ")";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  QivXmlTree        tree;
  if (!tree.parse(text))
  {
    if (tree.errorOffset() > size || tree.error().empty())
      std::abort();
    return 0;
  }
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) ||
      dump(document.document_element()) != dump(tree.root()))
    std::abort();
  return 0;
}
