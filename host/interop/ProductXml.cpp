/*
 * Parses XML data files with pugixml and lets callers walk them through two tables of plain
 * functions. Opening a path reads the bytes and passes them on to the opening from text, which
 * parses them and gives the caller a document. The walking functions hand out handles that are
 * made on first request and kept in maps inside that document, so closing it ends them all.
 * Resolving a reference needs no document: it asks the kernel for the faces of a body by name.
 */
#include "interop/ProductXml.h"

#include "interop/InteropPart.h"
#include "kernel/KernelImport.h"
#include "sys/Error.h"
#include "sys/Memory.h"

#include <pugixml.hpp>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace qorxml_api
{
// Pairs a node with its document, because the walking functions receive just an element and must
// reach the document's handle maps to make further handles. It owns neither.
class Object
{
public:
  Object(pugi::xml_node node, TURVO_document_s* document) : m_node(node), m_document(document) {}
  pugi::xml_node    m_node;
  TURVO_document_s* m_document;
};
} // namespace qorxml_api

namespace
{
// A view on the attributes of one node. Nothing is cached: each question reads the node again.
class Parameters : public qorxml_api::ParameterObject
{
public:
  explicit Parameters(pugi::xml_node node) : m_node(node) {}

  bool HasParameter(const char* name) const override
  {
    // empty() on a pugixml attribute means that it does not exist, not that its text is empty. So
    // a="" counts as present here, while AskText answers false for it.
    return name && !m_node.attribute(name).empty();
  }
  bool AskText(const char* name, std::string& value) const override
  {
    if (!name)
      return false;
    const pugi::xml_attribute attribute = m_node.attribute(name);
    if (attribute.empty() || *attribute.value() == '\0')
      return false;
    value = attribute.value();
    return true;
  }
  bool AskDouble(const char* name, double& value) const override
  {
    std::string text;
    if (!AskText(name, text))
      return false;
    std::istringstream in(text);
    // The classic locale keeps the decimal separator a point, whatever global locale the host has
    // set.
    in.imbue(std::locale::classic());
    double number = 0.0;
    in >> number;
    // Tested before the trailing space is skipped, since skipping on a stream already at its end
    // can itself set the fail state.
    if (in.fail() || !std::isfinite(number))
      return false;
    in >> std::ws;
    // The number must be the whole text apart from surrounding white space: "12.5 " gives 12.5,
    // while "12.5mm" stops at the m and is refused. The value is written only after this test.
    if (!in.eof())
      return false;
    value = number;
    return true;
  }

private:
  pugi::xml_node m_node;
};
} // namespace

struct TURVO_document_s
{
  pugi::xml_document doc;
  // Handles made for nodes, one per node, stable while the document is open.
  std::map<const void*, std::unique_ptr<qorxml_api::Object>> objects;
  std::map<const void*, std::unique_ptr<Parameters>>         parameters;

  qorxml_api::Object* objectOf(pugi::xml_node node)
  {
    // The key is the address of pugixml's own node, so asking twice for one node gives the same
    // handle, and handles can be compared as pointers.
    std::unique_ptr<qorxml_api::Object>& slot = objects[node.internal_object()];
    if (!slot)
      slot = std::make_unique<qorxml_api::Object>(node, this);
    return slot.get();
  }
};

namespace
{
constexpr const char* kParametersElement = "Parameters";

char* copyOf(const char* text)
{
  return SM_string_copy(text ? text : "");
}

qorxml_api::Object* askRoot(const TURVO_document_s* document)
{
  if (!document)
    return nullptr;
  // Making the root's handle adds to the document's map, although the table's signature takes the
  // document as const.
  auto*                doc  = const_cast<TURVO_document_s*>(document);
  const pugi::xml_node root = doc->doc.document_element();
  return root ? doc->objectOf(root) : nullptr;
}

void askChildren(const qorxml_api::Object* element, const char* name, int* count,
                 qorxml_api::Object*** children)
{
  *count    = 0;
  *children = nullptr;
  if (!element || !name)
    return;
  std::vector<qorxml_api::Object*> found;
  for (const pugi::xml_node child : element->m_node.children(name))
    found.push_back(element->m_document->objectOf(child));
  // With no match the count stays 0 and the array null, and nothing is allocated.
  if (found.empty())
    return;
  *children =
      static_cast<qorxml_api::Object**>(SM_alloc(found.size() * sizeof(qorxml_api::Object*)));
  std::memcpy(*children, found.data(), found.size() * sizeof(qorxml_api::Object*));
  *count = static_cast<int>(found.size());
}

bool blank(const char* text)
{
  // Null and empty texts count as blank. The cast is needed because isspace is undefined for
  // negative values, which bytes of non-ASCII text can be where char is signed.
  for (; text && *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text)))
      return false;
  return true;
}

bool askList(const qorxml_api::Object* element, const char* name, int* count,
             KTQORXML_list_entry_t** entries)
{
  *count   = 0;
  *entries = nullptr;
  if (!element || !name)
    return false;
  const pugi::xml_node list = element->m_node.child(name);
  // A missing list gives false; a list element without entries gives true with count 0 and a null
  // array.
  if (!list)
    return false;
  std::vector<KTQORXML_list_entry_t> found;
  for (const pugi::xml_node entry : list.children())
  {
    // Entries keep document order. An element, then the text "x", then another element give three
    // entries, the middle one with a null object. Blank text is dropped, so indentation adds no
    // entries.
    if (entry.type() == pugi::node_element)
      found.push_back({KTQORXML_entry_element, element->m_document->objectOf(entry)});
    else if ((entry.type() == pugi::node_pcdata || entry.type() == pugi::node_cdata) &&
             !blank(entry.value()))
      found.push_back({KTQORXML_entry_text, nullptr});
  }
  if (!found.empty())
  {
    *entries =
        static_cast<KTQORXML_list_entry_t*>(SM_alloc(found.size() * sizeof(KTQORXML_list_entry_t)));
    std::copy(found.begin(), found.end(), *entries);
  }
  *count = static_cast<int>(found.size());
  return true;
}

char* askName(const qorxml_api::Object* element)
{
  // A null element gives an allocated empty string, not null.
  return copyOf(element ? element->m_node.name() : "");
}

char* askAttribute(const qorxml_api::Object* element, const char* name)
{
  if (!element || !name)
    return nullptr;
  const pugi::xml_attribute attribute = element->m_node.attribute(name);
  // An attribute with an empty text gives an empty copy; null is kept for a missing one.
  return attribute.empty() ? nullptr : copyOf(attribute.value());
}

const qorxml_api::ParameterObject* askParameters(const qorxml_api::Object* element)
{
  if (!element)
    return nullptr;
  const pugi::xml_node node = element->m_node.child(kParametersElement);
  if (!node)
    return nullptr;
  // Keyed by the Parameters node, not by the element, so repeated calls return the same object.
  std::unique_ptr<Parameters>& slot = element->m_document->parameters[node.internal_object()];
  if (!slot)
    slot = std::make_unique<Parameters>(node);
  return slot.get();
}

void initialise() {}

TURVO_document_s* openText(const char* text, std::size_t length, const char* label)
{
  // The unique_ptr holds the document until parsing has succeeded; release then passes it to the
  // caller, who gives it back through close.
  auto                         document = std::make_unique<TURVO_document_s>();
  // load_buffer parses a copy of its own, so the caller's text need not outlive this call.
  const pugi::xml_parse_result result =
      document->doc.load_buffer(text, length, pugi::parse_default, pugi::encoding_auto);
  if (!result)
    ERROR_RAISE(Vorn::Interop::kErrorBadDataFile,
                "not a readable product data file: %s (%s at byte %lld)", label,
                result.description(), static_cast<long long>(result.offset));
  if (!document->doc.document_element())
    ERROR_RAISE(Vorn::Interop::kErrorBadDataFile,
                "not a readable product data file: %s (it holds no element)", label);
  return document.release();
}

TURVO_document_s* open(const char* path)
{
  // A null path and a directory are reported in the same way as a missing file.
  if (!path || !std::filesystem::is_regular_file(path))
    ERROR_RAISE(Vorn::Interop::kErrorNoDataFile, "no such product data file: %s", path ? path : "");
  std::ifstream      in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that exists but cannot be opened leaves the stream failed and is reported as a bad data
  // file, not as a missing one.
  if (!in && !in.eof())
    ERROR_RAISE(Vorn::Interop::kErrorBadDataFile, "not a readable product data file: %s", path);
  const std::string bytes = text.str();
  return openText(bytes.data(), bytes.size(), path);
}

void close(TURVO_document_s* document)
{
  // Frees the tree and both handle maps, so every element and parameter object of this document
  // becomes invalid. Null is accepted.
  delete document;
}

void resolveReference(tag_t body, const char* reference, int* count, tag_t** entities)
{
  *count    = 0;
  *entities = nullptr;
  if (body == NULL_TAG || !reference || !*reference)
    return;
  const std::vector<tag_t> faces = Vorn::Kernel::FacesNamed(body, reference);
  // A name that matches no face is not an error: the caller gets count 0 and a null array.
  if (faces.empty())
    return;
  *entities = static_cast<tag_t*>(SM_alloc(faces.size() * sizeof(tag_t)));
  std::copy(faces.begin(), faces.end(), *entities);
  *count = static_cast<int>(faces.size());
}

// The entries are matched to the struct's members by position, so both must keep one order.
// SM_free has to stay the partner of the SM allocations above.
const KTQORXML_vtbl_t kXmlTable{&askRoot,      &askChildren,   &askList, &askName,
                                &askAttribute, &askParameters, &SM_free};
const TURVO_vtbl_t    kReaderTable{&initialise, &open, &openText, &close, &resolveReference};
} // namespace

const KTQORXML_vtbl_t* KTQORXML_ask_pvtbl()
{
  return &kXmlTable;
}

const TURVO_vtbl_t* TURVO_ask_pvtbl()
{
  return &kReaderTable;
}
