#pragma once
// MOM_POST: the postprocessor definition of the session's machine, as far as the CAM side needs
// it: the user-defined events and the cycles it can output, each with its parameters.
//
// A definition is an XML file (data/cam/post/mill_3axis.xml is bundled): <Post version name>
// holding <Event name label> and <Cycle name label> elements, each with <Param name label type
// toggle default> rows and, for option parameters, <Option> texts. An event may name the machining
// categories it is offered for (categories="1 3": codes 0 all, 1 mill, 2 lathe, 3 drill, 4 wire
// EDM, 5 turn, separated by blanks). Type codes: 0 integer,
// 1 double, 2 text, 3 logical, 4 option, 5 point, 6 direction, 7 label, 8 group heading (7 and 8
// hold no value). Toggle mode: 0 switchable and off, 1 switchable and on, 2 always output. A file
// that is not of this form (an unknown type code, an event, cycle or parameter named twice, an
// option default that is not an option) raises kErrorPostFile with file, line and reason.
//
// The session's current post is the bundled one until another is installed; installing reads the
// whole file first, so a damaged file leaves the current post as it was. Names come back in file
// order.

#include "sys/UString.h"

#include <memory>
#include <string>
#include <vector>

struct MOM_POST_ude_parm_s
{
  Vorn::UString              name;
  Vorn::UString              label;
  int                        type   = 0; // 0 .. 8, as above
  int                        toggle = 2; // below 2: the parameter can be switched on and off
  std::vector<Vorn::UString> options;
  Vorn::UString              defaultValue;
};

class MOM_POST
{
public:
  struct Definition
  {
    Vorn::UString                    name;
    Vorn::UString                    label;
    std::vector<MOM_POST_ude_parm_s> parms;
    std::vector<int>                 categories; // events only
  };

  // Reads a definition file; raises kErrorPostFile.
  static std::unique_ptr<MOM_POST> Load(const std::string& path);

  const Vorn::UString&           ask_name() const { return m_name; }
  const std::string&             ask_file() const { return m_file; }
  const std::vector<Definition>& ask_events() const { return m_events; }
  const std::vector<Definition>& ask_cycles() const { return m_cycles; }
  const Definition*              find_event(const Vorn::UString& name) const;
  const Definition*              find_cycle(const Vorn::UString& name) const;

private:
  Vorn::UString           m_name;
  std::string             m_file;
  std::vector<Definition> m_events;
  std::vector<Definition> m_cycles;
};

// The type letter of a parameter type code as events keep it: 'i' 'd' 's' 'b' 'o' 'p' 'v' 'l'
// 'g'; '\0' outside 0 .. 8.
char MOM_POST_type_letter(int typeCode);

// The current session's post (the bundled definition, read on first use; raises kErrorPostFile
// when it cannot be read); null outside manufacturing.
const MOM_POST* MOM_POST_ask_current();
// Reads a definition file and makes it the current session's post; raises kErrorPostFile (the
// current post stays) or, outside manufacturing, kErrorNoSession.
void        MOM_POST_install(const std::string& path);
std::string MOM_POST_bundled_file();

// Queries in file order. Unknown names give empty lists, false and null.
std::vector<Vorn::UString> MOM_POST__ask_all_ude_names(const MOM_POST* post);
// The machining categories an event is offered for, as the file lists them.
std::vector<int> MOM_POST__ask_ude_categories(const MOM_POST* post, const Vorn::UString& ude);
std::vector<Vorn::UString> MOM_POST__ask_ude_parm_names(const MOM_POST*      post,
                                                        const Vorn::UString& ude);
const MOM_POST_ude_parm_s* MOM_POST__ask_ude_parm_data(const MOM_POST*      post,
                                                       const Vorn::UString& ude,
                                                       const Vorn::UString& parm);
std::vector<Vorn::UString> MOM_POST__ask_cycle_names(const MOM_POST* post);
bool MOM_POST__ask_cycle_data(const MOM_POST* post, const Vorn::UString& cycle,
                              Vorn::UString* uiName, std::vector<Vorn::UString>* parmNames);
const MOM_POST_ude_parm_s* MOM_POST__ask_cycle_parm_data(const MOM_POST*      post,
                                                         const Vorn::UString& cycle,
                                                         const Vorn::UString& parm);
