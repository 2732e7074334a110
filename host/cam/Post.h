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

#include "sys/Types.h"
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

struct MCE_data_s;
struct MOM_POST_def_data_s;
class PARAM;

// A running postprocessor (MOM_POST_create) is a definition with an event handler and an output
// file. The event handler is a Tcl file of procedures, read as the customer's rule functions are
// (script/RuleFunctions.h: owned by the user, writable by nobody else, at most 1 MiB, each event
// bounded in time and commands) into a safe interpreter: an event NAME runs the procedure
// MOM_NAME (nothing runs when the file defines none), a variable NAME is the global mom_NAME
// (an array NAME of n doubles the elements mom_NAME(0) .. mom_NAME(n-1)), and a numbered variable
// has the name MOM_POST_ask_var_name gives. NC text leaves only through the command
// MOM_output_literal TEXT, which writes one line to the output; the output is written beside the
// file (FILE.part) and renamed over it when the run closes successfully, so a failed run leaves
// no file and never half of one.
// What a CAM object writes its output variables to (the postprocessor is one); the objects test
// for the kind they can write to.
class MOM
{
public:
  virtual ~MOM() = default;
};

class MOM_POST : public MOM
{
public:
  MOM_POST();
  ~MOM_POST() override;
  MOM_POST(const MOM_POST&)            = delete;
  MOM_POST& operator=(const MOM_POST&) = delete;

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

  // The <Post> element's output settings (empty units: the part's).
  const std::string& ask_units() const { return m_units; }
  int                ask_clsf_output() const { return m_clsf; }
  int                ask_look_ahead() const { return m_lookAhead; }
  double             ask_tool_change_time() const { return m_toolChangeTime; }

  // ---- the running postprocessor; on a definition alone these raise kErrorPostRun ----
  void set_var(int number, const char* value);
  void set_var(int number, int value);
  void set_var(int number, double value);
  void set_string(const char* name, const char* value);
  void set_int(const char* name, int value);
  void set_double(const char* name, double value);
  void set_doubles(const char* name, const double* values, int count);
  // False, value untouched, when the variable is not set.
  bool ask_string(const char* name, std::string* value);
  void unset_var(const char* name);
  // Runs the handler's procedure of the event; false when it defines none. A procedure that fails
  // (a Tcl error, a bound exceeded) raises kErrorPostRun with its message.
  bool raise_event(const char* name);
  // Evaluates a further event handler in the interpreter: only a file in the folder of the
  // running event handler, named by its file name or by a path into that folder, read under the
  // handler's conditions; anything else raises kErrorPostRun and nothing is read.
  void source_event_handler(const std::string& file);
  // The run's data blocks: the caller's (MOM_POST_receive_data_blocks), else the run's own.
  MOM_POST_def_data_s* ask_def_data();
  MCE_data_s*          ask_mce();
  void                 receive_data_blocks(MOM_POST_def_data_s* def, MCE_data_s* mce);
  // One line of NC text to the output.
  void output_line(const std::string& text);
  bool is_running() const { return m_run != nullptr; }
  // Told of every event raised, with whether the handler ran a procedure for it (camhost lists
  // them); none by default.
  using EventListener = void (*)(void* data, const char* event, bool handled);
  void set_event_listener(EventListener listener, void* data);

  struct Run;

private:
  friend MOM_POST* MOM_POST_create(const std::string&, const std::string&, const std::string&);
  friend void      MOM_POST_close(MOM_POST*, bool);
  Run&             run();

  std::unique_ptr<Run>    m_run;
  std::string             m_units;
  int                     m_clsf           = 0;
  int                     m_lookAhead      = 0;
  double                  m_toolChangeTime = 0.0;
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

// A running postprocessor of the definition file with the event handler, writing to the output
// file. Raises kErrorPostFile for a definition that cannot be read and kErrorPostRun for an event
// handler that is refused or does not evaluate, or an output that cannot be written beside file;
// nothing is left behind then.
MOM_POST* MOM_POST_create(const std::string& eventHandler, const std::string& definition,
                          const std::string& file);
// Ends the run and deletes the postprocessor: the output is renamed over the file when success,
// else removed. Null is ignored.
void MOM_POST_close(MOM_POST* mom, bool success);
// The bundled event handler (mill_3axis.tcl beside the bundled definition), and the session's:
// the one set for the session, else the bundled one.
std::string MOM_POST_bundled_event_handler();
// The listener every postprocessor created from now on starts with (null: none).
void MOM_POST_set_session_event_listener(MOM_POST::EventListener listener, void* data);
std::string MOM_POST_ask_event_handler();
void        MOM_POST_set_event_handler(const std::string& file);
// The name of a numbered postprocessor variable: those of the table below, "var_N" for others.
//   31 clsf_decimal_places  77 tool_change_time  122 machine_mode  124 tool_change_time_total
//   163 operation_type  181 part_name  182 part_unit  185 group_name  192 machine_mode_previous
//   240, 289, 327, 322, 324 tool_defines_1040, _1038, _1034, _1035, _1036  286 tool_name
//   310 tool_change  317 tool_type  333 force_load_turret_tool
std::string MOM_POST_ask_var_name(int number);
// 1 when the variable reads "1", "ON", "on", "YES" or "yes", else 0 (also when not set).
int MOM_POST_determine_ON_OFF(MOM_POST* mom, const char* name);
// The machine's kinematics and default expressions are those of the definition; reloading them
// after a new event handler changes nothing on this 3-axis machine.
void MOM_POST_reload_kinematics(MOM_POST* mom);
void MOM_POST_init_kinematic_data(MOM_POST* mom);

// The coordinate systems an operation or MCS group is output in: the MCS group is the group
// itself or the operation's nearest machine coordinate system (NCGEOM_orient) up its geometry
// view; own is its coordinate system (parameter 59; with inherited, the nearest MCS group's up
// the view that has one), main the outermost MCS group's, special its special output (integer
// parameter 2410: 1 outputs in the main MCS). False, outputs untouched, when there is no MCS
// group.
bool MOM_POST_ask_csys_data(const PARAM* object, MOM_POST* mom, tag_t* own, int* special,
                            tag_t* main, bool inherited);
// The coordinate system of the MCS group's nearest enclosing MCS group; NULL_TAG when none.
tag_t MOM_POST_ask_parent_csys_tag(const PARAM* group);
