/*
 * Runs the Tcl procedures that belong to a machining knowledge library and lets them ask back
 * about the part and the setup. RecTclFactory::Create makes the object, and InitCreate derives the
 * definition file from the library's name and starts the interpreter. A caller then sets the
 * function name and the arguments, and one of the result getters runs the event and reads its
 * result variable. The two commands registered in add_funcs_to_xlator answer from the work part
 * and the current setup. Exceptions are caught before they can cross into the interpreter.
 */
#include "engine/Cam_RecTcl.h"

#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "foundation/schema/Schema.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Assert.h"
#include "sys/Cfi.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <cstring>
#include <exception>
#include <sstream>

namespace Vorn::Cam
{
int             RecTcl::ThisClassId = 0;
OM::AttributeId RecTcl::m_functionNameAttId;

namespace
{
// The interpreter keeps its definition file name in a buffer of this size, with the final zero.
constexpr std::size_t kDefinitionFileBufferSize = 3469;

constexpr const char* kAskAttributeValueUsage =
    "TZO: TZO__AskAttributeValue called with wrong number of arguments.";
constexpr const char* kHas3dBlankUsage =
    "TZO: TZO__Has3dBlank called with wrong number of arguments.";

// Workpiece parameters that say whether a blank is three-dimensional.
constexpr int kBlankTypeIndex      = 380;
constexpr int kBlankGeometryIndex  = 3001;
constexpr int kInProcessBlankIndex = 7430;
constexpr int kBlankByGeometry     = 1;
constexpr int kBlankByInProcess    = 5;
constexpr int kSolidBodyType       = 70;
constexpr int kFacetBodyType       = 139;

// Has to be called from inside a catch block, as it takes the exception being handled.
void reportCaught(const char* file, int line)
{
  Error::Exception error = Error::Severe::Convert(std::current_exception(), file, line);
  error.Stamp(file, line);
  error.Report();
}

// A command's wrong-number error: the message is the command's result, the interpreter's last
// result and a line of the system log.
int usageError(RecTcl* self, const char* message)
{
  // The result is set first because the next call copies it from the interpreter. The 1 returned
  // at the end is Tcl's error code, 0 its success code.
  self->set_interp_result(message);
  self->set_last_result_from_interp();
  ERROR_lprintf("%s\n", message);
  return 1;
}

// The value of the attribute titled title on the object, as text; "" when there is none.
std::string attributeText(tag_t object, const char* title)
{
  ES_attribute_value_t value;
  // A return of 0 means no attribute was found. The caller sees the same "" for a missing
  // attribute, an empty string and a type not handled below.
  if (ES_read_att_by_title(object, ES_att_any, title, &value) == 0)
    return std::string();
  std::ostringstream text;
  switch (value.type)
  {
  case ES_att_integer:
    text << value.integer;
    break;
  case ES_att_real:
    // The stream's default precision of six significant digits applies: 12.3456789 becomes
    // "12.3457".
    text << value.real;
    break;
  case ES_att_string:
    text << (value.string ? value.string : "");
    // The string is released here once the stream has its copy.
    TEXT_free(value.string);
    break;
  default:
    break;
  }
  return text.str();
}

int askAttributeValue(void* client, int argc, const char* const* argv)
{
  auto* self = static_cast<RecTcl*>(client);
  try
  {
    // The count includes the command's own name: command, kind and title make 3.
    if (argc != 3)
      return usageError(self, kAskAttributeValueUsage);
    const UString kind(argv[1]);
    const char*   name = argv[2];
    std::string   answer;
    // The kind is compared without regard to case. An unknown kind is no error: the command
    // succeeds with an empty answer, as it does when the object or attribute is missing.
    if (kind.equal_i("PART_ATTRIBUTE"))
    {
      const tag_t holder = ES_get_part_attribute_from_part(CONTEXT_ask_work_part());
      if (holder != NULL_TAG)
        answer = attributeText(holder, name);
    }
    else if (kind.equal_i("EXPRESSION"))
    {
      const tag_t expression = EXP_generic_ask_exp_of_var(CONTEXT_ask_work_part(), name, 0);
      if (expression != NULL_TAG)
        answer = EXP_ask_value_text(EXP_ask_exp_of_tag(expression)).str();
    }
    else if (kind.equal_i("PROGRAM_ROOT"))
    {
      if (const NCGRP* root = SETUP_ask_task_root())
        answer = attributeText(root->Tag(), name);
    }
    self->set_interp_result(answer.c_str());
    return 0;
  }
  catch (...)
  {
    reportCaught(__FILE__, __LINE__);
    return 1;
  }
}

bool hasThreeDimensionalBlank(const PARAM* workpiece)
{
  if (!workpiece)
  {
    if (System::Assert::IsChecking())
      ERROR_note("Assertion failed: %s", "pWorkpieceParam");
    return false;
  }
  // Each parameter's presence is checked before its value is asked, here and in the cases below.
  if (!workpiece->HasIndex(kBlankTypeIndex))
    return false;
  switch (workpiece->ask_int_value(kBlankTypeIndex))
  {
  case kBlankByGeometry:
    // One body of either kind is enough; facet bodies are asked for when no solid is found.
    return workpiece->HasIndex(kBlankGeometryIndex) &&
           (!workpiece->GetGeometry(kBlankGeometryIndex, kSolidBodyType, 0).empty() ||
            !workpiece->GetGeometry(kBlankGeometryIndex, kFacetBodyType, 0).empty());
  case kBlankByInProcess:
  {
    tag_t body = NULL_TAG;
    return workpiece->HasIndex(kInProcessBlankIndex) &&
           workpiece->ask_eid_value(kInProcessBlankIndex, &body) && body != NULL_TAG;
  }
  default:
    // Blanks made by rule (a box or an offset of the part) are solids.
    return true;
  }
}

// Depth first through the geometry groups, in member order: true as soon as a workpiece with a
// three-dimensional blank is found (it is then *workpiece). A workpiece without one does not end
// the search, so a later workpiece of the tree still counts.
bool findWorkpieceWithBlank(const NCGRP* group, const PARAM** workpiece)
{
  if (!group)
    return false;
  for (const PARAM* member : group->ask_member_list())
  {
    if (!member)
    {
      if (System::Assert::IsChecking())
        ERROR_note("Assertion failed: %s", "pParam");
      continue;
    }
    if (member->IsKindOf(MILL_geom::ThisClassId))
    {
      *workpiece = member;
      // The pointer stays set when this fails, so after a fruitless search it names the last
      // workpiece tried. The return value alone tells whether a blank was found.
      if (hasThreeDimensionalBlank(member))
        return true;
    }
    // Not an alternative to the test above: a workpiece without a blank that is itself a geometry
    // group is searched as well.
    if (const auto* subgroup = dynamic_cast<const NCGEOM*>(member))
      if (findWorkpieceWithBlank(subgroup, workpiece))
        return true;
  }
  return false;
}

int has3dBlank(void* client, int argc, const char* const*)
{
  auto* self = static_cast<RecTcl*>(client);
  try
  {
    if (argc != 1)
      return usageError(self, kHas3dBlankUsage);
    const PARAM* workpiece = nullptr;
    // A setup without a geometry root gives "FALSE", since the search answers false for null.
    self->set_interp_result(findWorkpieceWithBlank(SETUP_ask_geom_root(), &workpiece) ? "TRUE"
                                                                                      : "FALSE");
    return 0;
  }
  catch (...)
  {
    reportCaught(__FILE__, __LINE__);
    return 1;
  }
}
} // namespace

void RecTcl::InitCreate()
{
  // The pool comes first because the file name buffer further down is taken from it.
  set_memory_pool(CMEM_private_create_pool(16, "RecTcl"));
  m_translatorName = UString();

  const CAM_session* session = CAM_session_ask_current();
  if (!session || !session->AskMachiningKnowledge()->IsLibrarySet())
    return;

  // The stem is the leaf without its extension, whatever its length: "shop_a.xml", "shop_a.json"
  // and "shop_a" all give "shop_a".
  const UString& library = session->AskMachiningKnowledge()->GetSourceFilePath();
  const UString  stem    = CFI_get_simple_name(library.utf8());
  UString        directory, path;
  // The tests run left to right and stop at the first failure, so the directory is filled before
  // it is merged. With the temporary directory /tmp, the library "shop_a.xml" leads to
  // "/tmp/shop_a.tcl".
  if (stem.empty() || CFI_ask_temporary_directory(directory) != 0 ||
      CFI_merge_filespec(directory.utf8(), (stem + UString(".tcl")).utf8(), CFI_FILE_TYPE_PLAIN,
                         path) != 0)
  {
    ERROR_lprintf("Knowledge library procedures: no definition file can be named after %s\n",
                  library.utf8());
    return;
  }
  // A cut path would name another file: a path that does not fit starts no interpreter.
  if (path.length() >= kDefinitionFileBufferSize)
  {
    ERROR_lprintf("Knowledge library procedures: the definition file path is longer than %zu "
                  "bytes: %s\n",
                  kDefinitionFileBufferSize - 1, path.utf8());
    return;
  }
  // The buffer belongs to the object's pool and is not freed here. The longest path let through
  // has 3468 bytes, which with the final zero copied below fills it exactly.
  auto* buffer =
      static_cast<char*>(CMEM_private_alloc_in_pool(ask_memory_pool(), kDefinitionFileBufferSize));
  std::memcpy(buffer, path.utf8(), path.length() + 1);
  // Set before init(), which is given no file name of its own.
  m_definitionFile = buffer;

  init();
  // A failed start is reported when checking is on; the object is kept either way.
  if (System::Assert::IsChecking() && !ask_interpreter())
    ERROR_assertion_failed(__FILE__, __LINE__, "%s\n%s", "pInterpreter != NULL",
                           "Cam::RecTcl::InitCreate() - failed to initialize the interpreter!");
}

bool RecTcl::setFunctionName(const char* name)
{
  // A name without a handler is refused and the earlier name stays, so a caller that ignores the
  // false would run the earlier function.
  if (!does_handler_handle_event(name))
    return false;
  Schema::SetMember(this, m_functionName, UString(name));
  return true;
}

bool RecTcl::setInteger(const char* name, int value)
{
  // The name is not checked against the procedure's variables, and the answer is true in each
  // case; the same goes for the two setters below.
  set_int(name, value);
  return true;
}

bool RecTcl::setDouble(const char* name, double value)
{
  set_double(name, value);
  return true;
}

bool RecTcl::setString(const char* name, const char* value)
{
  set_string(name, value);
  return true;
}

bool RecTcl::getIntegerResult(int* value)
{
  try
  {
    int status  = 1;
    // The procedure runs at each call of a getter, so asking twice runs it twice. The arguments
    // must be set beforehand.
    status      = do_event(m_functionName.utf8());
    const int v = ask_integer("integer_result", &status);
    // The value is written even when the status tells of a failure, so the caller must test the
    // return value before using it. After an exception it is left untouched.
    if (value)
      *value = v;
    return status == 0;
  }
  catch (...)
  {
    reportCaught(__FILE__, __LINE__);
    return false;
  }
}

bool RecTcl::getDoubleResult(double* value)
{
  try
  {
    int status     = 1;
    status         = do_event(m_functionName.utf8());
    const double v = ask_double("double_result", &status);
    if (value)
      *value = v;
    return status == 0;
  }
  catch (...)
  {
    reportCaught(__FILE__, __LINE__);
    return false;
  }
}

bool RecTcl::getStringResult(const char** value)
{
  try
  {
    int status    = 1;
    status        = do_event(m_functionName.utf8());
    // The caller receives this pointer itself, not a copy of the text.
    const char* v = ask_string("string_result", &status);
    if (value)
      *value = v;
    return status == 0;
  }
  catch (...)
  {
    reportCaught(__FILE__, __LINE__);
    return false;
  }
}

void RecTcl::delete_obj()
{
  // The translator is stopped while the object is still whole, before the base class deletes it.
  if (IsValidObject())
    stop_translator();
  MOM_TCL::delete_obj();
}

void RecTcl::add_funcs_to_xlator()
{
  MOM_TCL::add_funcs_to_xlator();
  // The object itself goes along as client data, and both commands cast it back to RecTcl, so the
  // type passed here must stay the same.
  pvtbl_tcl->create_command(this, "AskAttributeValue", &askAttributeValue, this, nullptr);
  pvtbl_tcl->create_command(this, "Has3dBlank", &has3dBlank, this, nullptr);
}

RecTcl* RecTclFactory::Create()
{
  // InitCreate returns no status: a caller gets an object even when no library is set and no
  // interpreter was started.
  auto* object = Schema::NewObject<RecTcl>();
  object->InitCreate();
  return object;
}
} // namespace Vorn::Cam
