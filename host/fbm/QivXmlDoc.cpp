/*
 * Keeps a pugixml tree behind a private struct and moves it between text and disk. Both loaders
 * end in one helper, which replaces the tree or leaves it empty with a located reason. Both
 * writers indent by two spaces.
 */
#include "fbm/QivXmlDoc.h"

#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

struct QivXmlDoc::Impl
{
  pugi::xml_document doc;
};

QivXmlDoc::QivXmlDoc() : m_impl(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because unique_ptr must be able to delete it.
QivXmlDoc::~QivXmlDoc() = default;

namespace
{
// Line of a byte offset, counted from 1.
int lineOf(const std::string& text, std::ptrdiff_t offset)
{
  int line = 1;
  for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i)
    if (text[static_cast<std::size_t>(i)] == '\n')
      ++line;
  return line;
}

bool parse(pugi::xml_document& doc, const std::string& text, const std::string& source,
           std::string& error)
{
  // The default flags drop comments, processing instructions and the declaration, so loading and
  // then saving loses them.
  const pugi::xml_parse_result result = doc.load_string(text.c_str(), pugi::parse_default);
  if (result)
    return true;
  // pugixml keeps what it parsed before the fault; the reset discards that partial tree.
  doc.reset();
  error = source + ":" + std::to_string(lineOf(text, result.offset)) + ": " + result.description();
  return false;
}
} // namespace

bool QivXmlDoc::loadFile(const std::string& path, std::string& error)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
  {
    m_impl->doc.reset();
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(m_impl->doc, text.str(), path, error);
}

bool QivXmlDoc::loadString(const std::string& text, std::string& error)
{
  return parse(m_impl->doc, text, "<text>", error);
}

std::string QivXmlDoc::toString() const
{
  std::ostringstream out;
  m_impl->doc.save(out, "  ");
  return out.str();
}

bool QivXmlDoc::saveFile(const std::string& path, std::string& error) const
{
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out)
      m_impl->doc.save(out, "  ");
    // Flushing before the rename brings out write errors still hidden in the buffer.
    if (!out || !out.flush())
    {
      std::remove(temp.c_str());
      error = path + ": cannot be written";
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0)
  {
    std::remove(temp.c_str());
    error = path + ": cannot be replaced";
    return false;
  }
  return true;
}

std::string QivXmlDoc::rootName() const
{
  return m_impl->doc.document_element().name();
}

void QivXmlDoc::setRoot(const std::string& name)
{
  m_impl->doc.reset();
  m_impl->doc.append_child(name.c_str());
}
