#pragma once
// Another CAD product's data file as a product-XML document, and the reference resolver that takes
// its location references to the faces of the imported body.
//
// The data file is an XML document of our own (host/README.md shows one): elements with
// attributes; an element's parameters are the attributes of its child element "Parameters" (its
// parameter object; an empty text is a parameter without value); an element's lists are child
// elements whose children are the list's entries (the "sequence" of a hole element's components).
// A "locationRef" names the faces of the imported body that carry that name (the STEP import keeps
// each face's name, kernel/KernelImport.h).
//
// Access goes through two function tables, as the host hands them to applications:
//   TURVO_ask_pvtbl()     opens and closes data files and resolves location references;
//   KTQORXML_ask_pvtbl()  walks a document: children by name, lists, element attributes, names.
// Elements and parameter objects belong to their document and live until it is closed. Arrays and
// texts handed out are the caller's, freed with the table's free (the host's SM_free).

#include "sys/Types.h"

#include <cstddef>
#include <string>

namespace qorxml_api
{
// One element of an open document.
class Object;

// The parameter object of an element: named values, each a text; a parameter can exist without a
// value. Numbers are read as the C locale writes them; a text that is not a whole finite number
// gives no number.
class ParameterObject
{
public:
  virtual ~ParameterObject()                        = default;
  virtual bool HasParameter(const char* name) const = 0;
  // False when the parameter is missing or has no value.
  virtual bool AskText(const char* name, std::string& value) const = 0;
  virtual bool AskDouble(const char* name, double& value) const    = 0;
};
} // namespace qorxml_api

// An entry of a list: kind 1 is an element (object set), kind 2 a text between elements (object
// null).
struct KTQORXML_list_entry_t
{
  int                 kind   = 0;
  qorxml_api::Object* object = nullptr;
};

inline constexpr int KTQORXML_entry_element = 1;
inline constexpr int KTQORXML_entry_text    = 2;

struct KTQORXML_vtbl_t
{
  // The document's root element (null for a null document).
  qorxml_api::Object* (*ask_root)(const struct TURVO_document_s* document);
  // Child elements of that name in document order; *children is null when there are none.
  void (*ask_children)(const qorxml_api::Object* element, const char* name, int* count,
                       qorxml_api::Object*** children);
  // The entries of the element's list of that name; false (nothing handed out) when it has none.
  bool (*ask_list)(const qorxml_api::Object* element, const char* name, int* count,
                   KTQORXML_list_entry_t** entries);
  // The element's name (a copy).
  char* (*ask_name)(const qorxml_api::Object* element);
  // A copy of the attribute's text, null when the element has no such attribute.
  char* (*ask_attribute)(const qorxml_api::Object* element, const char* name);
  // The element's parameter object, null when it has none.
  const qorxml_api::ParameterObject* (*ask_parameters)(const qorxml_api::Object* element);
  void (*free)(void* memory);
};

struct TURVO_document_s;

struct TURVO_vtbl_t
{
  // Prepares the reader (once per session; later calls do nothing).
  void (*initialise)();
  // Opens the data file: the whole file is read and checked first, so a file that cannot be read
  // raises Interop::kErrorNoDataFile or kErrorBadDataFile naming it and opens nothing.
  TURVO_document_s* (*open)(const char* path);
  // Opens a document from text in memory (a file read elsewhere); raises as open does, with the
  // label in place of the path.
  TURVO_document_s* (*open_text)(const char* text, std::size_t length, const char* label);
  void (*close)(TURVO_document_s* document);
  // The faces of body that a location reference names, in kernel order; none for an empty or
  // unknown name.
  void (*resolve_reference)(tag_t body, const char* reference, int* count, tag_t** entities);
};

const KTQORXML_vtbl_t* KTQORXML_ask_pvtbl();
const TURVO_vtbl_t*    TURVO_ask_pvtbl();
