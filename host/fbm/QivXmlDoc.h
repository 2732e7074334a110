#pragma once
// An XML document for the engine library's files, read and written with pugixml behind this
// interface so no parser type reaches the library. Loading reports the fault with its line;
// saving writes a temporary file beside the target and renames it over, so a failed save leaves
// the old file as it was.

#include <memory>
#include <string>

class QivXmlDoc
{
public:
  QivXmlDoc();
  ~QivXmlDoc();
  QivXmlDoc(const QivXmlDoc&)            = delete;
  QivXmlDoc& operator=(const QivXmlDoc&) = delete;

  // False with the reason ("<file>:<line>: <fault>") in error; the document is then empty.
  bool        loadFile(const std::string& path, std::string& error);
  bool        loadString(const std::string& text, std::string& error);
  bool        saveFile(const std::string& path, std::string& error) const;
  std::string toString() const;

  // The name of the root element; empty for an empty document.
  std::string rootName() const;
  // Makes the document a single empty root element of that name.
  void setRoot(const std::string& name);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
