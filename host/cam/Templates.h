#pragma once
// CAM templates: complete operations and groups kept in template parts, from which new objects are
// copied (PARAM::create_dup, init_from_template), and the options object that finds them.
//
// Template sets are XML files in data/cam/templates, one per type and part units:
// <TemplateSet type="hole_making" units="mm" version="1"> holding <Template name class> elements
// (class: a registered CAM class name) with <Param index value status> rows (value as the index's
// type code reads it, lists separated by blanks; status 1 set, 2 switched off keeping the value,
// 0 the class default) and <Member name propagate> rows that place earlier templates of the set in
// a group template (propagate 1 sets the member's template flag). An operation template may hold
// <NonCuttingMoves/> (it gets its six move sets, parameter 7024) and <ManualMove/> rows (one motion
// manual move each, parameter 7000); a copy never shares them (it makes its own when asked). The
// set's name is the file's name and its version: "hole_making_metric/1". Each set is read into a
// template part of its own, which is never saved; a damaged set raises kErrorTemplateFile with
// file, line and reason and no set of it is kept. A template may hold one <Data> element: what
// its class keeps besides parameters (a feature group's features, criteria and alternate groups),
// an element tree handed whole to the reader its library registered for the class (below). A set
// whose requires="CLASS ..." names a class the session has not registered (its library is not
// loaded) is left out, not refused.
//
// The options object (CAM_options) answers, for the work part's units, which template types offer
// templates of a class (the class or a subclass), the subtypes (template names) of a type, and the
// template of a type, subtype and class; a type without a set for the part's units offers nothing.

#include "cam/Param.h"

#include <memory>
#include <string>
#include <vector>

// The <Data> element of a template and its elements, as the set holds them.
struct CAM_template_data
{
  std::string                                      element;
  std::vector<std::pair<std::string, std::string>> attributes; // in file order
  std::vector<CAM_template_data>                   children;
  // The attribute's text; null when the element has none.
  const char* Attribute(const char* name) const;
};
// Builds what the data describes on the new template object (in the set's template part, the
// work part while it runs); raises to refuse the data, and the set is refused with the file, the
// line of <Data> and the reason.
using CAM_template_data_reader_t = void (*)(PARAM* object, const CAM_template_data& data);
// One reader per class name; a later registration replaces it, null removes it. A template's
// <Data> goes to the reader of its class or of its nearest base class that has one; a class
// without reader keeps no <Data>.
void CAM_register_template_data_reader(const char* className, CAM_template_data_reader_t reader);

class CAM_options
{
public:
  CAM_options();
  ~CAM_options();
  // Reads every set of the folder (CAM_ask_library_directory() + "/templates" for none); a set
  // that fails leaves the options as they were.
  void LoadTemplateSets(const std::string& folder = std::string());

  std::vector<Vorn::UString> AskTemplateTypes(int classId) const;
  std::vector<Vorn::UString> AskTemplateSubtypes(const Vorn::UString& type, int classId) const;
  // Null when the set for the work part's units has no such template of the class.
  PARAM* FindTemplate(const Vorn::UString& type, const Vorn::UString& subtype, int classId) const;
  // The set name for a type in the work part's units ("hole_making_metric/1"); empty when none.
  Vorn::UString AskTemplateSetName(const Vorn::UString& type) const;
  // The template manager of the session is there once template sets are read; its name is the
  // folder the sets came from and the type of the first set holding operation templates (the
  // first set's type when none does): ".../templates/hole_making". False without sets.
  bool AskTemplateManagerName(Vorn::UString* name) const;

  // ---- template parts and their template objects ----
  // Each set's template part, in load order (sets of every unit). The current template part is
  // the first set's for the work part's units (the first set's when none is); NULL_TAG without
  // sets.
  std::vector<tag_t> AskTemplateParts() const;
  tag_t              AskCurrentTemplatePart() const;
  // The set name of a template part ("hole_making_metric/1"); empty for another part.
  Vorn::UString AskTemplatePartName(tag_t part) const;
  // The names of the part's template objects of the class or a subclass, in file order.
  std::vector<Vorn::UString> AskTemplateObjectNames(tag_t part, int classId) const;
  // The part's template object of that name; null when none.
  PARAM* AskTemplateObject(tag_t part, const Vorn::UString& name) const;

private:
  struct Set;
  const Set*                        setFor(const Vorn::UString& type) const;
  std::vector<std::unique_ptr<Set>> m_sets;
  std::string                       m_folder;
};

// The options object of the current CAM session; null outside a session.
CAM_options* CAM_ask_options();
