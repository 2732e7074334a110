/*
 * Turns records of the tool, material and machine libraries into CAM objects and data. The central
 * step is recordOf, which finds the record of a libref; tool and material retrieval, the machine
 * post and the material texts all build on it. Created tools and materials keep their libref, so
 * later questions such as a material's hardness go back to the session's library instead of to
 * stored values. Retrieval raises an error when library or record is missing, whereas the asking
 * functions answer false or null.
 */
#include "cam/ToolRetrieval.h"

#include "cam/Setup.h"

#include "cam/CamNames.h"
#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <cctype>
#include <cmath>
#include <strings.h>

int CAMMAT::ThisClassId = 0;

namespace Vorn::Cam
{
int             ToolAttributeSet::ThisClassId = 0;
OM::AttributeId ToolAttributeSet::m_attributesAttId;

Attribute* ToolAttributeSet::GetAttribute(int index) const
{
  // The index is checked first, so callers can probe any number and get null outside the range.
  if (index < 0 || index >= GetAttributeCount())
    return nullptr;
  return OM::TagToTypedPointer<Attribute>(m_attributes[index]);
}

// Compares names without regard to case and answers the first match; tags that do not resolve to
// an attribute are passed over.
IAttribute* ToolAttributeSet::AskAttribute(const UString& name) const
{
  for (const tag_t tag : m_attributes)
    if (auto* a = OM::TagToTypedPointer<Attribute>(tag);
        a && strcasecmp(a->GetName().utf8(), name.utf8()) == 0)
      return a;
  return nullptr;
}

// Makes a deep copy: each attribute is created anew under the copy. The target only supplies the
// part, so the caller still has to attach the result to it.
OM::Object* ToolAttributeSet::CopyAttributeSet(PARAM* target) const
{
  if (!target)
    return nullptr;
  auto* copy = dynamic_cast<ToolAttributeSet*>(
      OM::ObjectFactory::CreateObject(ToolAttributeSet::ThisClassId, 0, nullptr));
  if (!copy)
    return nullptr;
  copy->init_object(PART_ask_part_of_object_p(target));
  for (int i = 0; i < GetAttributeCount(); ++i)
    if (const Attribute* attribute = GetAttribute(i))
      if (Attribute* made = attribute->CreateCopy(copy))
        copy->m_attributes.push_back(made->Tag());
  return copy;
}

void RegisterToolAttributeSetClass()
{
  using OM::AttributeDescription;
  using OM::Member;
  using OM::TypeWord;
  // Static, because the registrant below is given a pointer into these rows. Being static too, the
  // registrant is made once, and a second call of this function registers nothing.
  static const std::vector<AttributeDescription> rows = {
      {&ToolAttributeSet::ThisClassId, &ToolAttributeSet::m_attributesAttId, "m_attributes",
       nullptr, Attribute::kClassName, 2061, Member<&ToolAttributeSet::m_attributes>(),
       0x200 | OM::kAttOwnedSubObject, TypeWord(OM::kTypeReference, OM::kDimensionVariable),
       OM::kRefWordReference},
  };
  static const auto registrant = std::make_unique<OM::ClassRegistrant>(
      ToolAttributeSet::kClassName, 0, nullptr, &ToolAttributeSet::ThisClassId, 206, 0, nullptr,
      static_cast<int>(rows.size()), rows.data(), "Vorn::CSO", CamHost::kCamSchema, 0, nullptr,
      CamHost::kCamSchemaVersion, &OM::CreateCallbackFor<ToolAttributeSet>,
      &OM::SizeCallbackFor<ToolAttributeSet>, nullptr, 0x43414d00u + 206);
  (void)registrant;
}
} // namespace Vorn::Cam

Vorn::Cam::ToolAttributeSet* CUTTER_ask_attribute_set(const CUTTER* tool)
{
  tag_t set = NULL_TAG;
  // HasIndex comes first, so a tool without parameter 7455 is never asked for its value.
  if (!tool || !tool->HasIndex(7455) || !tool->ask_eid_value(7455, &set))
    return nullptr;
  return Vorn::OM::TagToTypedPointer<Vorn::Cam::ToolAttributeSet>(set);
}

using Vorn::UString;

namespace
{
// The one place that holds the active library: null until CUTTER_assm_lib_set_dbc is called, and
// not owned.
Vorn::DBC*& activeLibrary()
{
  static Vorn::DBC* library = nullptr;
  return library;
}

// A tap's thread as its record states it (thread standard and call-out, pitch, tap drill), in
// the tool's part and units; null for a record without a thread.
Vorn::Cam::ToolAttributeSet* threadOfRecord(Vorn::RSET& record, CUTTER* tool, double lengthScale)
{
  using namespace Vorn::Cam;
  UString standard, callOut;
  record.AskString(0, record.AskColumnIndex("Standard"), &standard);
  record.AskString(0, record.AskColumnIndex("CallOut"), &callOut);
  // Standard and call-out are both needed to name a thread; with either one empty no set is
  // created.
  if (standard.empty() || callOut.empty())
    return nullptr;
  auto* set = dynamic_cast<ToolAttributeSet*>(
      Vorn::OM::ObjectFactory::CreateObject(ToolAttributeSet::ThisClassId, 0, nullptr));
  if (!set)
    return nullptr;
  set->init_object(PART_ask_part_of_object_p(tool));
  // Creates a named attribute in the set and hands back its value. A null result passes through
  // the dynamic_cast at each use, so an attribute that cannot be made is simply left out.
  auto add = [set](const char* name, IValue::ValueType kind) -> IValue*
  {
    Attribute* attribute = AttributeFactory::CreateAttribute(set, UString(name), kind);
    if (!attribute)
      return nullptr;
    set->m_attributes.push_back(attribute->Tag());
    return attribute->GetValue();
  };
  if (auto* mode = dynamic_cast<IValueInteger*>(add("FeatureDefinitionMode", IValue::VT_INTEGER)))
    mode->SetValue(1);
  if (auto* text = dynamic_cast<IValueUString*>(add("ThreadTableStandard", IValue::VT_USTRING)))
    text->SetValue(standard);
  if (auto* text = dynamic_cast<IValueUString*>(add("ThreadTableCallOut", IValue::VT_USTRING)))
    text->SetValue(callOut);
  double value = 0.0;
  // Pitch and tap drill are optional lengths and are converted: a pitch of 0.05 from an inch
  // record becomes 1.27 in a millimetre part.
  if (record.AskDouble(0, record.AskColumnIndex("Pitch"), &value))
    if (auto* pitch = dynamic_cast<IValueDouble*>(add("ThreadPitch", IValue::VT_DOUBLE)))
      pitch->SetValue(value * lengthScale);
  if (record.AskDouble(0, record.AskColumnIndex("TapDrill"), &value))
    if (auto* drill = dynamic_cast<IValueDouble*>(add("Diameter_1", IValue::VT_DOUBLE)))
      drill->SetValue(value * lengthScale);
  return set;
}

// The record of a reference with every attribute its class has, found through the root classes;
// null when none.
std::unique_ptr<Vorn::RSET> recordOf(Vorn::DBC& library, const UString& libref)
{
  // Both operands are quoted, so that neither the composed attribute name nor the libref is read
  // as part of the query syntax.
  const UString text =
      UString(Vorn::QRY_quote_operand(UString(library.AskRefPrefix().str() +
                                              library.AskLibrefAttributeName().str() +
                                              library.AskRefSuffix().str()))
                  .str() +
              " == " + Vorn::QRY_quote_operand(libref).str());
  std::unique_ptr<Vorn::QRY> query = Vorn::QRY_transFactory::transient_query(text);
  for (const Vorn::DBC::Class* root : library.AskRootClasses())
  {
    std::unique_ptr<Vorn::RSET> found = library.Execute(*query, root);
    // The first run only shows which class the record belongs to; the second, made on that class,
    // brings its full set of columns. The first root with a match wins, and later roots are not
    // searched.
    if (found->AskNumRecords() > 0)
      return library.Execute(*query, library.AskClassOfName(found->AskClassName(0).str()));
  }
  return nullptr;
}

// A CAM object name made of a library text: characters a name may not hold become '_'.
std::string validName(const std::string& text)
{
  std::string out = text;
  // "T 1/4#2" becomes "T_1_4_2". The cast is needed because isalnum is undefined for negative char
  // values.
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
      c = '_';
  return out;
}

// The tool parameters that are converted from degrees to radians. An angle parameter missing here
// would be scaled as a length in toolOfRecord.
bool isAngleIndex(int index)
{
  return index == 1003 || index == 1004 || index == 1016 || index == 1024 || index == 1027;
}
} // namespace

bool LIB_ask_libref_of_object(const PARAM* object, UString* libref)
{
  // Emptied first, so a false answer never leaves an old reference in the caller's text. A null
  // libref just asks whether there is one.
  if (libref)
    *libref = UString();
  if (!object || object->m_libref.empty())
    return false;
  if (libref)
    *libref = object->m_libref;
  return true;
}

bool LIB_ask_libref_of_ktobject(const PARAM* object, UString* libref)
{
  return LIB_ask_libref_of_object(object, libref);
}

void LIB_set_libref_of_object(PARAM* object, const UString& libref)
{
  if (!object || object->m_libref == libref)
    return;
  // Logged before the change, so that undo can restore the old reference; setting the same one
  // again returns above and logs nothing.
  Vorn::OM::OM__log(object);
  object->m_libref = libref;
}

NCMCT_post_t* NCMCT_create_post_from_machine(const NCMCT* machine)
{
  if (!machine)
    return nullptr;
  auto* post = new NCMCT_post_t;
  // The machine's own name stands unless the library record has a non-empty Post. With the
  // description it is the other way round: the machine's text wins and the record only fills a
  // gap.
  post->name = machine->GetName();
  machine->ask_string_value(2027, &post->description);
  UString      libref;
  CAM_session* session = CAM_session_ask_current();
  Vorn::DBC*   library = session ? session->AskMachineLibrary() : nullptr;
  if (library && LIB_ask_libref_of_object(machine, &libref))
    if (std::unique_ptr<Vorn::RSET> record = recordOf(*library, libref))
    {
      UString value;
      if (record->AskString(0, record->AskColumnIndex("Post"), &value) && !value.empty())
        post->name = value;
      if (post->description.empty())
        record->AskString(0, record->AskColumnIndex("Description"), &post->description);
    }
  return post;
}

void NCMCT_free_post(NCMCT_post_t* post)
{
  delete post;
}

namespace
{
// The tool of a library record in the part (its lengths in the part's units), in no group yet.
CUTTER* toolOfRecord(const UString& libref, tag_t part, Vorn::DBC* library)
{
  // Every check that can refuse the record comes before PARAM_create, so a failed lookup leaves no
  // half-made tool in the part.
  if (!library)
    ERROR_RAISE(Vorn::CamHost::kErrorNoLibrary, "no tool library to retrieve %s from",
                libref.utf8());
  if (library->AskKind().str() != "tool")
    ERROR_RAISE(Vorn::CamHost::kErrorNoLibrary, "%s is a %s library, not a tool library",
                library->AskSourcePath().utf8(), library->AskKind().utf8());
  std::unique_ptr<Vorn::RSET> record = libref.empty() ? nullptr : recordOf(*library, libref);
  if (!record)
    ERROR_RAISE(Vorn::CamHost::kErrorNoRecord, "the tool library has no tool %s", libref.utf8());
  const Vorn::DBC::Class* cls  = library->AskClassOfName(record->AskClassName(0).str());
  // A negative type marks a class that is unknown or no cutter, and is refused below; a negative
  // subtype merely becomes 0.
  const int               type = cls ? library->AskCutterType(cls) : -1;
  if (type < 0)
    ERROR_RAISE(Vorn::CamHost::kErrorNoRecord, "library record %s is of class %s, not a tool",
                libref.utf8(), record->AskClassName(0).utf8());
  const int subtype = std::max(0, library->AskCutterSubtype(cls));

  // Record lengths are in the record's units; the tool's are the part's.
  UString recordUnits;
  record->AskString(0, record->AskColumnIndex("Units"), &recordUnits);
  const bool   recordInch  = recordUnits.str() == "Inch";
  const bool   partInch    = part != NULL_TAG && PART_ask_units(part) == PART_inches;
  // An inch record in a millimetre part multiplies by 25.4, so 0.5 becomes 12.7; the reverse
  // divides, and equal units give 1. Units other than "Inch", and a missing part, count as metric.
  const double lengthScale = recordInch == partInch ? 1.0 : (recordInch ? 25.4 : 1.0 / 25.4);

  char name[CAM_default_name_buffer];
  CAM_ask_default_name(CUTTER::ThisClassId, validName(libref.str()).c_str(), name);
  auto* tool = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString(name)));
  // The type is set before the loop asks HasIndex, so parameters are judged for the kind of tool
  // this will be.
  tool->set_type(type, subtype);
  for (int column = 0; column < record->AskNumColumns(); ++column)
  {
    const int index = library->AskAttributeIndex(record->AskColumnName(column).str());
    // Skips columns that match no parameter or one this tool does not have.
    if (index < 0 || !tool->HasIndex(index))
      continue;
    double d = 0.0;
    int    i = 0;
    // Doubles are tried first and are either angles or lengths: 118 degrees is stored as about
    // 2.059. Integers go in unscaled.
    if (record->AskDouble(0, column, &d))
      tool->set_double_value(index, isAngleIndex(index) ? d * M_PI / 180.0 : d * lengthScale);
    else if (record->AskInt(0, column, &i))
      tool->set_int_value(index, i);
  }
  if (Vorn::Cam::ToolAttributeSet* thread = threadOfRecord(*record, tool, lengthScale))
    tool->set_eid_value(7455, thread->Tag());
  LIB_set_libref_of_object(tool, libref);
  return tool;
}
} // namespace

CUTTER* NCMCT_retrieve_tool_and_mount(const UString& libref, NCMCT* machine, Vorn::DBC* library,
                                      const NCMCT_post_t* /*post*/, int /*flag1*/, int /*flag2*/,
                                      int /*flag3*/, double /*distance*/)
{
  if (!machine)
    ERROR_RAISE(Vorn::CamHost::kErrorRefused, "no machine group to mount %s in", libref.utf8());
  // The tool is made in the machine's part, so that the record's lengths are converted to the
  // units of that part.
  CUTTER* tool = toolOfRecord(libref, PART_ask_part_of_object(machine->Tag()), library);
  UString reason;
  if (!machine->insert(nullptr, tool, &reason))
  {
    // A refused tool is in no group, so it is deleted before the error is raised and does not stay
    // behind in the part.
    tool->delete_object();
    ERROR_RAISE(Vorn::CamHost::kErrorRefused, "machine group %s refuses tool %s: %s",
                machine->GetName().utf8(), libref.utf8(), reason.utf8());
  }
  return tool;
}

namespace
{
bool materialText(const CAMMAT* material, const char* attribute, UString* text)
{
  const CAM_session* session = CAM_session_ask_current();
  Vorn::DBC*         library = session ? session->AskMaterialLibrary() : nullptr;
  if (!material || !library || material->m_libref.empty())
    return false;
  std::unique_ptr<Vorn::RSET> record = recordOf(*library, material->m_libref);
  UString                     value;
  // A missing record, an unreadable column and an empty value all answer false and leave text as
  // it was.
  if (!record || !record->AskString(0, record->AskColumnIndex(attribute), &value) || value.empty())
    return false;
  if (text)
    *text = value;
  return true;
}
} // namespace

bool CAMMAT_ask_description(const CAMMAT* material, UString* text)
{
  return materialText(material, "Description", text);
}

// The code is the library reference itself, so this works without a session or material library.
bool CAMMAT_ask_material_code(const CAMMAT* material, UString* text)
{
  if (!material || material->m_libref.empty())
    return false;
  if (text)
    *text = material->m_libref;
  return true;
}

bool CAMMAT_ask_hardness(const CAMMAT* material, UString* text)
{
  return materialText(material, "Hardness", text);
}

CAMMAT* CAMMAT_retrieve_and_assign(const UString& libref, Vorn::DBC* library, MILL_geom* workpiece)
{
  if (!library)
    ERROR_RAISE(Vorn::CamHost::kErrorNoLibrary, "no material library to retrieve %s from",
                libref.utf8());
  std::unique_ptr<Vorn::RSET> record = libref.empty() ? nullptr : recordOf(*library, libref);
  if (!record)
    ERROR_RAISE(Vorn::CamHost::kErrorNoRecord, "the material library has no material %s",
                libref.utf8());
  UString matname = libref;
  record->AskString(0, record->AskColumnIndex("matname"), &matname);
  char name[CAM_default_name_buffer];
  CAM_ask_default_name(CAMMAT::ThisClassId, validName(matname.str()).c_str(), name);
  auto* material = static_cast<CAMMAT*>(PARAM_create(CAMMAT::ThisClassId, UString(name)));
  LIB_set_libref_of_object(material, libref);
  // Without a workpiece the material is created but assigned to nothing. Otherwise parameter 4000
  // is set to a list holding this one material.
  if (workpiece)
  {
    Vorn::CamHost::ParamValue value;
    value.objects = {material->Tag()};
    workpiece->set_value(4000, value);
  }
  return material;
}

void CUTTER_assm_lib_set_dbc(Vorn::DBC* library)
{
  activeLibrary() = library;
}

Vorn::DBC* CUTTER_assm_lib_ask_dbc()
{
  return activeLibrary();
}

void CUTTER_clear_vars()
{
  // Does nothing while no library is active.
  if (Vorn::DBC* library = activeLibrary())
    library->ClearVariables();
}

// ---- retrieval and mounting apart, the library objects of an object ----

CUTTER* NCMCT_retrieve_tool(Vorn::DBC* library, const UString& libref)
{
  // With no machine to take a part from, the tool is made in the work part and in its units;
  // mounting is a separate call.
  return toolOfRecord(libref, CONTEXT_ask_work_part(), library);
}

bool NCMCT_mount_tool_to_generic(CUTTER* tool, double /*distance*/, UString* reason)
{
  auto* machine = dynamic_cast<NCMCT*>(SETUP_ask_mct_root());
  if (!tool || !machine)
  {
    if (reason)
      *reason = UString(machine ? "no tool given" : "there is no setup with a machine to mount on");
    return false;
  }
  // Unlike NCMCT_retrieve_tool_and_mount, a refusal here does not delete the tool; it stays with
  // the caller, who gets the reason.
  return machine->insert(nullptr, tool, reason);
}

// The result holds one element for an object with a library reference and is empty otherwise, also
// for a null object.
std::vector<LIB_libobj_t> LIB_ask_libobjs_of_ktobject(const PARAM* object)
{
  std::vector<LIB_libobj_t> objects;
  UString                   libref;
  if (LIB_ask_libref_of_object(object, &libref))
    objects.push_back(LIB_libobj_t{libref});
  return objects;
}

bool LIB_libobj_ask_libref(const LIB_libobj_t& object, UString* libref)
{
  if (libref)
    *libref = object.libref;
  return !object.libref.empty();
}
