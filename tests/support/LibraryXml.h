#pragma once
// An independent reading of a CAM library file with the XML parser alone, so tests can check what
// the library database and the exchangers answer against the file itself.

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Vorn::Test
{
class LibraryXml
{
public:
  explicit LibraryXml(const std::string& path) { m_loaded = bool(m_doc.load_file(path.c_str())); }
  bool loaded() const { return m_loaded; }

  pugi::xml_node root() const { return m_doc.child("Library"); }
  // The class element of that name anywhere in the tree; empty when none.
  pugi::xml_node classNode(const std::string& name) const
  {
    return root().find_node(
        [&](pugi::xml_node n)
        { return std::string(n.name()) == "Class" && name == n.attribute("name").value(); });
  }
  static std::vector<std::string> children(pugi::xml_node cls)
  {
    std::vector<std::string> names;
    for (pugi::xml_node c : cls.children("Class"))
      names.emplace_back(c.attribute("name").value());
    return names;
  }
  // Classes without subclasses below cls, depth first; cls itself when it has none.
  static std::vector<std::string> leaves(pugi::xml_node cls)
  {
    std::vector<std::string> names;
    if (!cls.child("Class"))
      names.emplace_back(cls.attribute("name").value());
    for (pugi::xml_node c : cls.children("Class"))
      for (const std::string& n : leaves(c))
        names.push_back(n);
    return names;
  }
  // The records of the class and its subclasses, in file order.
  static std::vector<pugi::xml_node> records(pugi::xml_node cls)
  {
    std::vector<pugi::xml_node>         out;
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node)
    {
      for (pugi::xml_node child : node.children())
      {
        if (std::string(child.name()) == "Record")
          out.push_back(child);
        else if (std::string(child.name()) == "Class")
          walk(child);
      }
    };
    walk(cls);
    return out;
  }

private:
  pugi::xml_document m_doc;
  bool               m_loaded = false;
};
} // namespace Vorn::Test
