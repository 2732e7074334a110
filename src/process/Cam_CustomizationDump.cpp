/*
 * Walks the templates and post definitions of the current CAM session and writes them as text
 * lines through FeatureProcessDebug::Print. DumpCustomization drives the sequence: events, cycles,
 * non-cutting moves, then operation and geometry templates. The Describe functions fill a type map
 * and a value map or append to a text, and PrintClass and PrintObject turn the maps into lines.
 * DescribeParameters is the centre of it: it filters each parameter by debug level, builds the key
 * with its modifiers and has describeValue produce the type and value. An object's maps are
 * complete before its lines are printed, so class lines come ahead of the values that refer to
 * them.
 */
#include "process/Cam_CustomizationDump.h"

#include "process/Cam_FeatureProcessDebugInternal.h"

#include "cam/CamSession.h"
#include "cam/CutLevels.h"
#include "cam/Kbe.h"
#include "cam/Ncgrp.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "cam/Subop.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Curves.h"
#include "part/Dirr.h"
#include "sys/Error.h"

#include <array>
#include <cctype>
#include <sstream>
#include <vector>

namespace Vorn::Cam
{
namespace
{
using CamHost::ParamValue;
using Debug = CustomizationDump::Debug;

// Upper bound on the parameters described per object; DescribeParameters cuts a longer index list
// down to its first 1200 entries.
constexpr std::size_t kMaxParameters = 1200;

// Path-event containers: the start and end of path events and the machine-control events; the
// cycle event.
constexpr int     kCycleEventIndex     = 5208;
// Parameters at these indices hold path events, so describeValue sends their tags to
// DescribePathEvents instead of DescribeTagValue. The cycle event is kept apart because its type
// text is "Cycle" rather than "Ude".
constexpr int     kEventIndices[]      = {114, 115, 1600};
constexpr int     kCutLevelStatusIndex = 5400;
// Indexed by the place in the array AskNcms returns, so order and length must match the
// kNcmSetCount places of that array.
const char* const kNcmPlaces[] = {"Default", "Initial", "Final", "Check", "Local", "Reposition"};
// Indexed by the category code of an event; dumpEvents checks the range before it reads the table.
const char* const kCategoryNames[] = {"ALL", "MILL", "LATHE", "DRILL", "WEDM", "TURN"};

// A null debug object counts as level 0, so the level filters need no null check of their own.
int level(const Debug* debug)
{
  return debug ? debug->DumpLevel() : 0;
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 0.5 gives "0.5"
// and 1234567.0 gives "1.23457e+06". Values in the listing are therefore rounded, not exact
// copies.
std::string number(double value)
{
  std::ostringstream out;
  out << value;
  return out.str();
}

// Puts commas between items only, without braces or quotes: 1, 2, 3 gives "1,2,3" and an empty
// list gives an empty text. Callers add the surrounding braces and any quoting.
template <class T> std::string joined(const std::vector<T>& values)
{
  std::ostringstream out;
  for (std::size_t i = 0; i < values.size(); ++i)
    out << (i ? "," : "") << values[i];
  return out.str();
}

// Looks the name up in the class registry by the object's class id. A null object or an
// unregistered class gives an empty text, which callers take as "no name" and handle by skipping
// the object or using a generic type.
std::string runTimeClassName(const OM::Object* object)
{
  const OM::ClassInfo* info = object ? OM::FindClass(object->ClassId()) : nullptr;
  return info ? info->name : std::string();
}

bool isEventIndex(int index)
{
  if (index == kCycleEventIndex)
    return true;
  for (const int e : kEventIndices)
    if (e == index)
      return true;
  return false;
}

// Cuts at the last slash of either kind: "lib/cam\mill" gives "mill". A name that ends in a slash
// gives an empty text, which dumpTemplates takes as "no filter".
std::string leafName(const std::string& name)
{
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The field types of a post parameter list; parameters of a type rules cannot use only from
// debug level 1.
void describePostParameters(const Debug* debug, const std::vector<MOM_POST_ude_parm_s>& parms,
                            CustomizationDump::TypeMap& types)
{
  for (const MOM_POST_ude_parm_s& parm : parms)
  {
    // The map key is the identifier form, so two parameters whose names differ only in punctuation
    // share one entry and the later one wins.
    const std::string field = CustomizationDump::IdentifierForm(parm.name.str());
    std::string       type;
    switch (parm.type)
    {
    case 0:
      type = "Integer";
      break;
    case 1:
      type = "Double";
      break;
    case 2:
      type = "String";
      break;
    case 3:
      type = "EnumTrueFalse";
      break;
    case 4:
      type = "Enum";
      // The options follow the word in the same text, so options A and B give "Enum,A,B".
      for (const UString& option : parm.options)
        type += "," + option.str();
      break;
    default:
      // This continue belongs to the parameter loop, not to the switch: below level 1 the
      // parameter is left out. From level 1 it is entered under its "(type)" key here, and the
      // second continue keeps it from also being stored under the plain key after the switch.
      if (level(debug) < 1)
        continue;
      types["(type)" + field] = "Undefined";
      continue;
    }
    types[field] = type;
  }
}

// Events and cycles are looked up through separate calls, and the flag picks which one. Null comes
// back without a post, which lets the two public Describe functions leave the type map untouched.
const MOM_POST::Definition* findDefinition(const MOM_POST* post, const std::string& name,
                                           bool cycle)
{
  if (!post)
    return nullptr;
  return cycle ? post->find_cycle(UString(name)) : post->find_event(UString(name));
}

// The state of one dump: which classes were declared and with how many fields.
struct Declarations
{
  // Keyed by run-time class name and used by dumpTemplates, while the flags below serve
  // dumpNonCuttingMoves. Each of the two works on its own instance, so a class printed as a move
  // sample does not count as declared for the templates.
  std::map<std::string, std::size_t> fields;
  bool ncm = false, engRet = false, appDep = false, trav = false, manual = false;

  bool allNcmClasses() const { return ncm && engRet && appDep && trav && manual; }
};

// Prints the class lines only while the caller's flag is still false and then sets it, but prints
// the object lines on every call. The flag must therefore belong to the kind of data described,
// not to the single object. Subtype -1 and label "?" fill the places that only a template can
// supply.
void describeNcmObject(const Debug* debug, const PARAM* object, const char* className,
                       bool& declared, const std::string& type, const std::string& subtype)
{
  CustomizationDump::TypeMap  types;
  CustomizationDump::ValueMap values;
  CustomizationDump::DescribeParameters(debug, object, "", types, values);
  if (!declared)
  {
    CustomizationDump::PrintClass(debug, className, types);
    declared = true;
  }
  CustomizationDump::PrintObject(debug, type, subtype, className, -1, "?", values);
}

void dumpEvents(const Debug* debug, const MOM_POST* post)
{
  const std::vector<UString> events = MOM_POST__ask_all_ude_names(post);
  if (!events.empty())
    FeatureProcessDebug::Print(debug, 0, "******************* Ude types (#%d) *******************",
                               static_cast<int>(events.size()));
  for (const UString& event : events)
  {
    CustomizationDump::TypeMap types;
    // The definition is looked up by the raw event name; the identifier form is used only for the
    // printed class name, since a lookup by the altered name could miss.
    CustomizationDump::DescribeUdeParameters(debug, post, event.str(), types);
    std::string categories;
    bool        first = true;
    // Codes become names through the table: 1 and 3 give "MILL,DRILL". The flag, not the length of
    // the text, decides about the comma. A code outside the table adds no name.
    for (const int code : MOM_POST__ask_ude_categories(post, event))
    {
      if (!first)
        categories += ",";
      first = false;
      if (code >= 0 && code < static_cast<int>(std::size(kCategoryNames)))
        categories += kCategoryNames[code];
    }
    FeatureProcessDebug::Print(debug, 0, "<Class name=\"%s\" CATEGORY=\"%s\">",
                               CustomizationDump::IdentifierForm(event.str()).c_str(),
                               categories.c_str());
    for (const auto& [key, type] : types)
      FeatureProcessDebug::Print(debug, 0, " <Field name=\"%s\" type=\"%s\"/>", key.c_str(),
                                 type.c_str());
    FeatureProcessDebug::Print(debug, 0, "</Class>");
  }
}

void dumpCycles(const Debug* debug, const MOM_POST* post)
{
  const std::vector<UString> cycles = MOM_POST__ask_cycle_names(post);
  if (!cycles.empty())
    FeatureProcessDebug::Print(debug, 0,
                               "******************* Cycle types (#%d) *******************",
                               static_cast<int>(cycles.size()));
  for (const UString& cycle : cycles)
  {
    CustomizationDump::TypeMap types;
    CustomizationDump::DescribeCycleParameters(debug, post, cycle.str(), types);
    CustomizationDump::PrintClass(debug, CustomizationDump::IdentifierForm(cycle.str()), types);
  }
}

// Searches the operation templates of every type, with no filter by template manager, for samples
// of the move classes. The goal is one declaration per kind of data, so the search ends once all
// five flags are set; until then every sample found on the way is printed as an object too.
void dumpNonCuttingMoves(const Debug* debug, const CAM_options& options)
{
  const std::vector<UString> types = options.AskTemplateTypes(OPR::ThisClassId);
  if (types.empty())
    return;
  FeatureProcessDebug::Print(debug, 0, "******************* Ncm types *******************");
  Declarations declared;
  for (const UString& type : types)
    for (const UString& subtype : options.AskTemplateSubtypes(type, OPR::ThisClassId))
    {
      // Tested before each template, not after each sample, so the template that supplies the last
      // missing class is still finished.
      if (declared.allNcmClasses())
        return;
      const PARAM* tmpl = options.FindTemplate(type, subtype, OPR::ThisClassId);
      if (!tmpl)
        continue;
      for (const Ncm* set : AskNcms(tmpl))
      {
        if (!set)
          continue;
        describeNcmObject(debug, set, "Ncm", declared.ncm, type.str(), subtype.str());
        // The first of these moves that holds data stands for all of them, because they share the
        // class name EngRetData. The break ends only this inner loop, and the search goes on with
        // the approach and departure moves of the same set.
        for (const int move : {kNcmEngageClosed, kNcmEngage, kNcmRetract})
          if (const NcmData* data = set->ask_move_data(move))
          {
            describeNcmObject(debug, data, "EngRetData", declared.engRet, type.str(),
                              subtype.str());
            break;
          }
        for (const int move : {kNcmApproach, kNcmDeparture})
          if (const NcmData* data = set->ask_move_data(move))
          {
            describeNcmObject(debug, data, "AppDepData", declared.appDep, type.str(),
                              subtype.str());
            break;
          }
        if (const NcmData* data = set->ask_move_data(kNcmTraverse))
          describeNcmObject(debug, data, "TravData", declared.trav, type.str(), subtype.str());
      }
      // Only the first suboperation is looked at, and only if it is a manual move. The empty check
      // must come first because the list is indexed at 0.
      const std::vector<Subop*> subops = ask_subop_list(tmpl);
      if (const auto* manual =
              subops.empty() ? nullptr : dynamic_cast<const ManualMove*>(subops[0]))
        if (const ManualMoveData* data = manual->GetManualMoveData())
          describeNcmObject(debug, data, "Ncm", declared.manual, type.str(), subtype.str());
    }
}

// Prints each template of one class id, with its class lines ahead of its object lines when they
// are due. The caller passes the same Declarations for operations and geometry groups, so the
// record of printed classes carries over from the first call to the second.
void dumpTemplates(const Debug* debug, const CAM_options& options, int classId,
                   const std::string& managerType, Declarations& declared)
{
  for (const UString& type : options.AskTemplateTypes(classId))
  {
    // An empty manager type switches the filter off and lets every template type through.
    if (!managerType.empty() && type.str() != managerType)
      continue;
    for (const UString& subtype : options.AskTemplateSubtypes(type, classId))
    {
      const PARAM* tmpl = options.FindTemplate(type, subtype, classId);
      if (!tmpl)
        continue;
      const std::string className = runTimeClassName(tmpl);
      // Both the class lines and the "CLASS.KEY" value lines need the class name, so a template of
      // an unregistered class is passed over.
      if (className.empty())
        continue;
      CustomizationDump::TypeMap  types;
      CustomizationDump::ValueMap values;
      CustomizationDump::DescribeParameters(debug, tmpl, "", types, values);
      const auto last = declared.fields.find(className);
      if (last == declared.fields.end() || last->second > types.size())
      {
        CustomizationDump::PrintClass(debug, className, types);
        declared.fields[className] = types.size();
      }
      CustomizationDump::PrintObject(debug, type.str(), subtype.str(), className,
                                     tmpl->ask_entity_subtype(), PARAM_ask_name_of_type(tmpl).str(),
                                     values);
    }
  }
}

// Type text and value text of one parameter by its type code; the modifier gets "(type)" for the
// types rules cannot use.
void describeValue(const Debug* debug, const PARAM* object, int index, int typeCode,
                   std::string& type, std::string& modifier, std::string& value,
                   std::string& eventText, std::string& tagText)
{
  ParamValue stored;
  // A failed read does not end the function: the type text is still set and only the value stays
  // empty. The emptiness tests below are needed as well, since front() on an empty vector is
  // undefined.
  const bool has = object->ask_value(index, &stored);
  switch (typeCode)
  {
  case CamHost::kParamLogical:
    type = "EnumTrueFalse";
    if (has && !stored.ints.empty())
      value = stored.ints.front() ? "\"True\"" : "\"False\"";
    break;
  case CamHost::kParamInteger:
    type = "Integer";
    if (has && !stored.ints.empty())
      value = std::to_string(stored.ints.front());
    break;
  case CamHost::kParamFeed:
  {
    double feed = 0.0;
    int    unit = 0;
    // Here the type itself depends on the read. A feed that can be read is a Double with a value;
    // otherwise the field becomes a "(type)" Pointer, which DescribeParameters drops below level
    // 1.
    if (object->ask_feed_value(index, &feed, &unit))
    {
      type  = "Double";
      value = number(feed);
    }
    else
    {
      type     = "Pointer";
      modifier = "(type)" + modifier;
    }
    break;
  }
  case CamHost::kParamDouble:
  case CamHost::kParamDoubleUnit:
    type = "Double";
    if (has && !stored.doubles.empty())
      value = number(stored.doubles.front());
    break;
  case 8:
    type     = "date";
    modifier = "(type)" + modifier;
    break;
  case CamHost::kParamTag:
  {
    // Takes the first object tag if there is one, else the first entity tag, else NULL_TAG. The
    // type text is still set for NULL_TAG, but no event or tag text is made.
    const tag_t first = has && !stored.objects.empty()    ? stored.objects.front()
                        : has && !stored.entities.empty() ? stored.entities.front()
                                                          : NULL_TAG;
    if (index == kCycleEventIndex)
      type = "Cycle";
    else if (isEventIndex(index))
      type = "Ude";
    else
    {
      // A tag outside the event indices is typed by the class of the object behind it, in
      // parentheses, or plain "tag" when that class has no name. Either way the field is marked as
      // unusable for rules.
      const std::string name = runTimeClassName(TAG_ask_pointer_of_tag(first));
      type                   = name.empty() ? "tag" : "(" + name + ")";
      modifier               = "(type)" + modifier;
    }
    if (first != NULL_TAG)
    {
      if (isEventIndex(index))
        CustomizationDump::DescribePathEvents(debug, first, eventText);
      else
        CustomizationDump::DescribeTagValue(debug, first, tagText);
    }
    break;
  }
  case CamHost::kParamText:
    type = "String";
    if (has && !stored.strings.empty())
      value = CustomizationDump::Quoted(stored.strings.front().str());
    break;
  case CamHost::kParamTwoDoubles:
  case CamHost::kParamTwoDoublesU:
    type     = "Double[2]";
    modifier = "(type)" + modifier;
    break;
  case CamHost::kParamThreeDoubles:
  case CamHost::kParamThreeDoublesU:
    type = "Double[3]";
    // All three components are read by position, so a shorter list leaves the value empty instead
    // of reading past the end.
    if (has && stored.doubles.size() >= 3)
      value = "(" + number(stored.doubles[0]) + "," + number(stored.doubles[1]) + "," +
              number(stored.doubles[2]) + ")";
    break;
  case CamHost::kParamDoubleList:
  case CamHost::kParamDoubleListU:
    type = "vla_double";
    if (has && !stored.doubles.empty())
    {
      std::vector<std::string> items;
      for (const double d : stored.doubles)
        items.push_back(number(d));
      value = "{" + joined(items) + "}";
    }
    break;
  case CamHost::kParamIntegerList:
    type     = "vla_int";
    modifier = "(type)" + modifier;
    if (has && !stored.ints.empty())
      value = "{" + joined(stored.ints) + "}";
    break;
  case CamHost::kParamNonCutting:
  {
    type     = "vla_tag";
    modifier = "(type)" + modifier;
    std::vector<tag_t> tags;
    object->ask_tag_vla(index, &tags);
    const std::string name =
        tags.empty() ? std::string() : runTimeClassName(TAG_ask_pointer_of_tag(tags.front()));
    if (!name.empty())
      type = "(vla_" + name + ")";
    std::string first;
    // The first tag decides whether a value is written at all. With texts X and Y for two tags the
    // result is "{{X},{Y}}". A later tag without a text still adds "{}", so the positions in the
    // list match the positions of the tags.
    if (!tags.empty() && CustomizationDump::DescribeTagValue(debug, tags.front(), first))
    {
      value = "{{" + first + "}";
      for (std::size_t i = 1; i < tags.size(); ++i)
      {
        std::string more;
        CustomizationDump::DescribeTagValue(debug, tags[i], more);
        value += ",{" + more + "}";
      }
      value += "}";
    }
    break;
  }
  case CamHost::kParamTextList:
    type     = "vla_string";
    modifier = "(type)" + modifier;
    if (has && !stored.strings.empty())
    {
      std::vector<std::string> items;
      for (const UString& s : stored.strings)
        items.push_back(s.str());
      value = "{" + joined(items) + "}";
    }
    break;
  case 21:
    type     = "object";
    modifier = "(type)" + modifier;
    break;
  case CamHost::kParamComposite:
    type     = "composite";
    modifier = "(type)" + modifier;
    break;
  default:
    type     = "Undefined";
    // Unknown type codes end up here, so a parameter of a new type shows up from level 1 as
    // "Undefined" until a case is added for it.
    modifier = "(type)" + modifier;
    break;
  }
}

// The move sets under 7024: a field per set and per move data it holds.
void describeNcmSets(const PARAM* object, CustomizationDump::TypeMap& types)
{
  static const std::pair<int, const char*> kParts[] = {
      {kNcmEngageClosed, "EngageClosed"}, {kNcmEngage, "Engage"},       {kNcmRetract, "Retract"},
      {kNcmApproach, "Approach"},         {kNcmDeparture, "Departure"}, {kNcmTraverse, "Traverse"}};
  const std::array<Ncm*, kNcmSetCount> sets = AskNcms(object);
  for (int place = 0; place < kNcmSetCount; ++place)
  {
    const Ncm* set = sets[place];
    if (!set)
      continue;
    // A set adds a field such as "NcmDefault", and each move data it holds adds the part name,
    // such as "NcmDefaultEngage" with type "EngRetData". Only types are entered, no values.
    const std::string key = std::string("Ncm") + kNcmPlaces[place];
    types[key]            = "Ncm";
    for (const auto& [move, part] : kParts)
      if (set->ask_move_data(move))
        types[key + part] = move <= kNcmRetract    ? "EngRetData"
                            : move == kNcmTraverse ? "TravData"
                                                   : "AppDepData";
  }
}
} // namespace

std::string CustomizationDump::IdentifierForm(const std::string& name)
{
  std::string out = name;
  // Works byte by byte, so a multi-byte character may turn into several underscores. The cast is
  // needed because isalnum is undefined for negative char values. "Feed-Rate 1" gives
  // "Feed_Rate_1".
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return out;
}

std::string CustomizationDump::Quoted(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text)
  {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

void CustomizationDump::DumpCustomization(const Debug* debug)
{
  try
  {
    CAM_session* session = CAM_session_ask_current();
    CAM_options* options = session ? session->AskOptions() : nullptr;
    UString      managerName;
    // The manager name is required, not optional, because its last path part selects the template
    // type to dump below.
    if (!options || !options->AskTemplateManagerName(&managerName))
      return;
    const std::string managerType = leafName(managerName.str());
    const MOM_POST*   post        = MOM_POST_ask_current();
    dumpEvents(debug, post);
    dumpCycles(debug, post);
    dumpNonCuttingMoves(debug, *options);
    // One record serves both calls below, so a class met among the operations is already known
    // when the geometry groups are dumped.
    Declarations declared;
    dumpTemplates(debug, *options, OPR::ThisClassId, managerType, declared);
    dumpTemplates(debug, *options, NCGEOM::ThisClassId, managerType, declared);
  }
  catch (...)
  {
    // Nothing escapes to the caller. Lines printed before the error stay in the output, since each
    // one is written as soon as it is made.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
}

void CustomizationDump::DescribeUdeParameters(const Debug* debug, const MOM_POST* post,
                                              const std::string& event, TypeMap& types)
{
  if (const MOM_POST::Definition* d = findDefinition(post, event, false))
    describePostParameters(debug, d->parms, types);
}

void CustomizationDump::DescribeCycleParameters(const Debug* debug, const MOM_POST* post,
                                                const std::string& cycle, TypeMap& types)
{
  if (const MOM_POST::Definition* d = findDefinition(post, cycle, true))
    describePostParameters(debug, d->parms, types);
}

// Adds entries to both maps without clearing them, so the caller supplies fresh maps for each
// object. The prefix goes ahead of the modifiers in the key. Values share the key of their type;
// formula, event and tag texts go under the same key with ".kbe", ".ude" or ".dbg" added.
void CustomizationDump::DescribeParameters(const Debug* debug, const PARAM* object,
                                           const std::string& prefix, TypeMap& types,
                                           ValueMap& values)
{
  if (!object)
    return;
  std::vector<int> indices = object->ask_indices();
  if (indices.size() > kMaxParameters)
    indices.resize(kMaxParameters);
  for (const int index : indices)
  {
    const CamHost::ParamDescriptor* row = object->ask_descriptor(index);
    if (!row)
      continue;
    const std::string field = IdentifierForm(row->name);
    std::string       modifier;
    std::string       kbe;
    DescribeKbeFormula(debug, object, index, kbe);
    // Each modifier is put in front of those before it, so a field that has them all reads
    // "(type)(rdonly)(tpnone)(dqnone)(hidden)NAME". The texts are part of the key and so also
    // affect the sort order of the listing.
    if (!row->visible)
      modifier = "(hidden)" + modifier;
    if (!PARAM_is_index_kbe_exposed(object, index))
      modifier = "(dqnone)" + modifier;
    if (!row->templateStatus)
    {
      // This filter and the read-only one are applied at once because they need level 2. The level
      // 1 filter has to wait until describeValue has run.
      if (level(debug) < 2)
        continue;
      modifier = "(tpnone)" + modifier;
    }
    if (PARAM_is_read_only_index(object, index))
    {
      if (level(debug) < 2)
        continue;
      modifier = "(rdonly)" + modifier;
    }
    // The move sets are spread over several fields of their own, so this index gets no entry under
    // its own name and never reaches describeValue.
    if (index == kParamNcmSets)
    {
      describeNcmSets(object, types);
      continue;
    }
    std::string type, value, eventText, tagText;
    describeValue(debug, object, index, row->type, type, modifier, value, eventText, tagText);
    // The test comes after describeValue because only that call finds out whether the type earns a
    // "(type)" modifier. At level 0 just the fields without any modifier remain.
    if (!modifier.empty() && level(debug) < 1)
      continue;
    const std::string key = prefix + modifier + field;
    types[key]            = type;
    if (!value.empty())
      values[key] = value;
    if (!kbe.empty())
      values[key + ".kbe"] = kbe;
    if (!eventText.empty())
      values[key + ".ude"] = eventText;
    if (!tagText.empty())
      values[key + ".dbg"] = tagText;
  }
  std::string cutLevels;
  // The level is tested first, so the cut levels of an operation are neither read nor updated at
  // level 0.
  if (level(debug) >= 1 && DescribeCutLevels(debug, object, cutLevels))
    values[prefix + "clv"] = cutLevels;
}

bool CustomizationDump::DescribeKbeFormula(const Debug* debug, const PARAM* object, int index,
                                           std::string& text)
{
  UString name;
  // The order matters: the name is asked only for an exposed index, and the formula map is then
  // searched by that name. Without an exposed index, a name or a formula, the text is left as it
  // was.
  if (!object || !PARAM_is_index_kbe_exposed(object, index) ||
      !PARAM_ask_kbe_name_of_index(object, index, &name))
    return false;
  const std::map<std::string, UString> formulas = CAM_KBE_ask_formula(object->Tag());
  const auto                           formula  = formulas.find(name.str());
  if (formula == formulas.end())
    return false;
  text = Quoted(formula->second.str());
  UString value;
  // From level 2 the evaluated value follows the formula if the two differ, for example "2*3" =
  // "6", each in quotes. At lower levels the short circuit avoids asking for the value at all.
  if (level(debug) > 1 && PARAM_ask_value_from_kbe_name(object, name, &value) &&
      value != formula->second)
    text += " = " + Quoted(value.str());
  return true;
}

bool CustomizationDump::DescribeTagValue(const Debug*, tag_t tag, std::string& text)
{
  OM::Object* object = TAG_ask_pointer_of_tag(tag);
  if (!object)
    return false;
  // The function appends, and the caller may pass a text that is not empty, so success is measured
  // by growth from this length.
  const std::size_t start = text.size();
  if (const auto* material = dynamic_cast<const CAMMAT*>(object))
  {
    // Each property adds a pair only if its call succeeds. With none of them the material still
    // yields "{}", which counts as a text.
    std::vector<std::string> items;
    UString                  value;
    if (CAMMAT_ask_description(material, &value))
      items.push_back("{\"Description\"," + Quoted(value.str()) + "}");
    if (CAMMAT_ask_material_code(material, &value))
      items.push_back("{\"MaterialCode\"," + Quoted(value.str()) + "}");
    if (CAMMAT_ask_hardness(material, &value))
      items.push_back("{\"Hardness\"," + Quoted(value.str()) + "}");
    text += "{" + joined(items) + "}";
  }
  if (dynamic_cast<const DIRR*>(object))
  {
    const Math::Vector3 d = DIRR_ask_direction(tag);
    text += "{" + number(d.X()) + "," + number(d[1]) + "," + number(d[2]) + "}";
  }
  if (ES_ask_entity_type(tag) == 2)
  {
    const Math::Point3 p = PT_ask_position(tag);
    text += "{" + number(p.X()) + "," + number(p[1]) + "," + number(p[2]) + "}";
  }
  return text.size() > start;
}

bool CustomizationDump::DescribePathEvents(const Debug* debug, tag_t tag, std::string& text)
{
  const auto* entity = OM::TagToTypedPointer<PATH_entity>(tag);
  if (!entity)
    return false;
  // The entries are collected first and joined once, so commas stand only between events. The
  // function answers true as soon as the entity has one event.
  std::vector<std::string> events;
  for (const PATH_event* event : entity->ask_events())
  {
    std::string out;
    if (const auto* ude = dynamic_cast<const PATH_ude*>(event))
    {
      out = "{{type," + Quoted(ude->ask_event_name().str()) + "},{value,{";
      for (int i = 0; i < ude->ask_num_parms(); ++i)
      {
        out += i == 0 ? "{" : ",{";
        out += "\"" + IdentifierForm(ude->ask_parm_name(i).str());
        // The type letter selects the accessor. Logical values are read through ask_int and
        // written as "True" or "False", in the same form describeValue uses for logical
        // parameters.
        switch (ude->ask_parm_type(i))
        {
        case 'b':
          out += "\",";
          out += ude->ask_int(i) ? "\"True\"" : "\"False\"";
          break;
        case 'd':
          out += "\"," + number(ude->ask_double(i));
          break;
        case 'i':
          out += "\"," + std::to_string(ude->ask_int(i));
          break;
        case 'o':
        case 's':
          if (!ude->ask_text(i).empty())
            out += "\"," + Quoted(ude->ask_text(i).str());
          break;
        default:
          if (level(debug) >= 1)
            out += "\",\"???\"";
          break;
        }
        out += "}}";
      }
      out += "}";
    }
    else if (dynamic_cast<const PATH_marker*>(event))
      out = "{<Vorn::PATH_marker," + Quoted(event->ask_event_name().str()) + ">}";
    else
      out = "{<\"" + runTimeClassName(event) + "\">}";
    events.push_back(out);
  }
  text += joined(events);
  return !events.empty();
}

// Applies only to cavity-type operations that cast to PMOP; other objects leave the text
// untouched. The result is one nested list with the range count, the cut count, the range type if
// known, and the depths of all cuts.
bool CustomizationDump::DescribeCutLevels(const Debug*, const PARAM* object, std::string& text)
{
  auto* operation = dynamic_cast<PMOP*>(const_cast<PARAM*>(object));
  if (!operation || operation->ask_param_status(kCutLevelStatusIndex) == 2)
    return false;
  PMOP_read_cut_level_records(operation);
  PMOP_update_cut_levels(operation);
  const CLV_s* levels = PMOP_ask_cut_levels(operation);
  const int    count  = CLV__ask_num_levels(levels);
  // A range lies between two neighbouring levels, so at least two levels are needed and the range
  // count is one less than the level count.
  if (count < 2)
    return false;
  // Each range goes down from the level above it in steps of its depth per cut, the last cut at
  // the range's bottom; depths are measured down from the top level.
  const double             top = CLV__ask_level_z(levels, 0);
  std::vector<std::string> depths;
  double                   above = top;
  for (int range = 1; range < count; ++range)
  {
    const double bottom = CLV__ask_level_z(levels, range);
    const double step   = CLV__ask_level_depth_per_cut(levels, range);
    const double depth  = top - bottom;
    // Each range has at least one cut, the one at its bottom, and the loop adds those above it.
    // From 100 down to 70 with step 10, h takes 90 and 80, so there are 3 cuts at depths 10, 20
    // and 30. The 1e-6 margin keeps rounding from counting the bottom twice. A step of zero or
    // less leaves the single bottom cut, as the loop would not end.
    int          cuts   = 1;
    if (step > 0.0)
      for (double h = above - step; h > bottom + 1e-6; h -= step)
        ++cuts;
    const double s = step > 0.0 ? step : above - bottom;
    for (int i = 1; i <= cuts; ++i)
      depths.push_back(number(depth - (cuts - i) * s));
    // The bottom of this range is the start of the next, while depths go on being measured from
    // the first level.
    above = bottom;
  }
  static const char* const kRangeTypes[] = {"automatic", "userDefined", "single"};
  const int                rangeType     = PMOP_ask_clv_range_type(operation);
  text += "{{\"range_count\"," + std::to_string(count - 1) + "},";
  text += "{\"level_count\"," + std::to_string(depths.size()) + "},";
  // A range type outside the three names is left out of the list rather than used as an index.
  if (rangeType >= 0 && rangeType <= 2)
    text += std::string("{\"range_type\",\"") + kRangeTypes[rangeType] + "\"},";
  text += "{\"depth_levels\",{" + joined(depths) + "}}}";
  return true;
}

// The map is sorted, so the fields come out in key order, and fields with modifiers stand together
// because their keys begin with a parenthesis.
void CustomizationDump::PrintClass(const Debug* debug, const std::string& className,
                                   const TypeMap& types)
{
  FeatureProcessDebug::Print(debug, 0, "<Class name=\"%s\">", className.c_str());
  for (const auto& [key, type] : types)
    FeatureProcessDebug::Print(debug, 0, " <Field name=\"%s\" type=\"%s\"/>", key.c_str(),
                               type.c_str());
  FeatureProcessDebug::Print(debug, 0, "</Class>");
}

void CustomizationDump::PrintObject(const Debug* debug, const std::string& typeName,
                                    const std::string& subtypeName, const std::string& className,
                                    int subtype, const std::string& typeLabel,
                                    const ValueMap& values)
{
  FeatureProcessDebug::Print(
      debug, 0, "******************* Object %s.%s %s (subtype %d %s) *******************",
      typeName.c_str(), subtypeName.c_str(), className.c_str(), subtype, typeLabel.c_str());
  for (const auto& [key, value] : values)
    FeatureProcessDebug::Print(debug, 0, "%s.%s = %s", className.c_str(), key.c_str(),
                               value.c_str());
}
} // namespace Vorn::Cam
