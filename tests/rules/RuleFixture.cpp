/*
 * Gives the rule tests an engine with a small object model, and turns what the engine reports into
 * text that can be compared. A Rig connects the engine to its own model, library, system and
 * memory, lets a test add rules and objects in one call each, and reads results back through the
 * interface. The engine's messages go through CollectMessage into one list for the whole process,
 * from which firings() takes the trace. Because that list is shared, a new Rig empties it, and a
 * test that runs an engine twice clears it in between.
 */
#include "rules/RuleFixture.h"

#include <fstream>
#include <sstream>

namespace RuleTest
{

std::vector<std::string> Model::getClassNames(int kind) const
{
  std::vector<std::string> names;
  for (const Class& c : classes)
    if (c.type == kind)
      names.push_back(c.name);
  return names;
}

// Returns a pointer into classes, or null if no class has both this kind and this name. The
// attribute and parameter queries go through here and treat null as nothing found.
const Class* Model::find(int kind, const std::string& name) const
{
  for (const Class& c : classes)
    if (c.type == kind && c.name == name)
      return &c;
  return nullptr;
}

bool Model::getClassAttribute(int kind, const std::string& className, const std::string& attribute,
                              std::string& value) const
{
  const Class* c = find(kind, className);
  // Checked before at(), which would throw for a missing key. On false the caller's value is left
  // as it was.
  if (!c || !c->attributes.count(attribute))
    return false;
  value = c->attributes.at(attribute);
  return true;
}

bool Model::getParameterAttribute(int kind, const std::string& className,
                                  const std::string& parameter, const std::string& attribute,
                                  std::string& value) const
{
  const Class* c = find(kind, className);
  if (!c || !c->parameterAttributes.count(parameter) ||
      !c->parameterAttributes.at(parameter).count(attribute))
    return false;
  value = c->parameterAttributes.at(parameter).at(attribute);
  return true;
}

// An unknown class gives an empty list, the same answer as a class without parameters.
std::vector<IQivRecCustomization::Parameter>
Model::getParameters(int kind, const std::string& className) const
{
  const Class* c = find(kind, className);
  return c ? c->parameters : std::vector<Parameter>();
}

// Each pair is a parameter name and its value type number. The reference refers to the stored
// class, so the caller can go on to fill in attributes; HoleMaking is done with it before it adds
// the next class.
Class& Model::add(int type, const std::string& name,
                  std::vector<std::pair<std::string, int>> params)
{
  Class c;
  c.type = type;
  c.name = name;
  for (const auto& [pname, vt] : params)
  {
    IQivRecCustomization::Parameter p;
    p.name      = pname;
    p.valueType = vt;
    c.parameters.push_back(p);
  }
  classes.push_back(c);
  return classes.back();
}

Model Model::HoleMaking()
{
  Model m;
  // The numbering starts at 1, so the lists are 4 (integers), 5 (strings) and 6 (references).
  // Tests that add parameters by hand use these numbers directly.
  enum
  {
    Integer = 1,
    Double,
    String,
    IntegerList,
    StringList,
    ReferenceList
  };
  m.add(2, "feature.STEP1HOLE",
        {{"DIAMETER_1", Double}, {"DEPTH", Double}, {"NAME", String}, {"COUNT", Integer}});
  m.add(2, "feature.POCKET", {{"WIDTH", Double}, {"DEPTH", Double}});
  for (const char* name : {"hole_making.DRILLING", "hole_making.PRE_DRILLING"})
  {
    Class& c = m.add(
        4, name, {{"DIAMETER", Double}, {"DEPTH", Double}, {"ZQGeometryFeature", ReferenceList}});
    c.attributes["Package"]                = "hole_making";
    // Index 2 is ZQGeometryFeature in the list passed to add above, so the two must be changed
    // together.
    c.parameters[2].referenceType          = "ZQGeometryFeature";
    c.parameterAttributes["DEPTH"]["Unit"] = "Qiv.Length";
  }
  m.add(5, "mactool.STD_DRILL", {{"Dia", Double}, {"Name", String}});
  return m;
}

// A static inside the function is created on first use and shared by every rig in the process.
std::vector<std::string>& Messages()
{
  static std::vector<std::string> lines;
  return lines;
}

// A text of several lines becomes several entries, and a line break at the end adds no empty one.
bool CollectMessage(const char* text)
{
  std::istringstream in(text);
  std::string        line;
  while (std::getline(in, line))
    Messages().push_back(line);
  return true;
}

// recInitialize has to come first, as calls before it return RecNotInitialized. Verbosity 2 brings
// the "fire" lines that firings() reads.
Rig::Rig(int count) : api(REC_API_get_interface())
{
  Messages().clear();
  api->recInitialize(nullptr, count, &CollectMessage, &system, &memory);
  api->recSetObjectModel(&model);
  api->recSetRuleLibrary(&library);
  api->recSetIntegerOption(Vorn::Rules::OptionVerbosity, 2);
}

// Runs before the members are destroyed, so the engine can still give its blocks back to memory.
Rig::~Rig()
{
  if (api)
    api->recRelease();
}

// Each call adds a library under a new number and selects that one alone. firstLine is the line
// number that messages give to the first line of the text.
int Rig::select(const std::string& text, const std::string& file, int firstLine)
{
  const std::string name = "lib" + std::to_string(library.libraries.size() + 1);
  library.add(name, text, file, firstLine);
  return api->recSelectRules({name});
}

// COUNT starts at 0 and NAME is left without a value; several tests depend on both.
void Rig::hole(const std::string& name, double diameter, double depth)
{
  api->recAddObject(name.c_str(), 2, "STEP1HOLE", name.c_str());
  api->recSetDoubleParameter(name.c_str(), 2, "DIAMETER_1", diameter);
  api->recSetDoubleParameter(name.c_str(), 2, "DEPTH", depth);
  api->recSetIntegerParameter(name.c_str(), 2, "COUNT", 0);
}

// The usage count decides between drills that fit equally well: the higher one wins.
void Rig::drill(const std::string& name, double dia, int usage)
{
  api->recAddObject(name.c_str(), 5, "STD_DRILL", name.c_str());
  api->recSetDoubleParameter(name.c_str(), 5, "Dia", dia);
  api->recSetToolUsageCount(name.c_str(), usage);
}

std::vector<std::string> Rig::firings() const
{
  std::vector<std::string> out;
  for (const std::string& line : Messages())
  {
    if (line.rfind("fire ", 0) != 0)
      continue;
    // "fire N: rule NAME (FILE:LINE) v=OBJ ..." becomes "NAME v=OBJ ...".
    const std::size_t name  = line.find("rule ") + 5;
    // In "fire 1: rule drill (hole_making.rules:43) f=H16" the name starts at 13 and " (" is at
    // 18, which gives "drill".
    const std::size_t open  = line.find(" (", name);
    const std::size_t close = line.find(')', open);
    // The rest after the bracket begins with a space, so none is added between name and objects.
    out.push_back(line.substr(name, open - name) + line.substr(close + 1));
  }
  return out;
}

std::string Rig::result()
{
  std::ostringstream out;
  int                sets = 0;
  // A failed run has no count to read, and this text keeps it apart from a run with no sets, which
  // gives an empty string.
  if (api->recGetOperationSetCount(sets) != 0)
    return "no result";
  for (int s = 0; s < sets; ++s)
  {
    std::string name;
    int         features = 0, ops = 0;
    api->recGetOperationSetName(s, name);
    api->recGetOperationSetFeatureCount(s, features);
    out << name << ":";
    for (int f = 0; f < features; ++f)
    {
      std::string feature;
      api->recGetOperationSetFeature(s, f, feature);
      out << " " << feature;
    }
    out << "\n";
    api->recGetOperationSetOperationCount(s, ops);
    for (int o = 0; o < ops; ++o)
    {
      std::string op, cls, first, second, tool, toolClass;
      int         type = 0, refs = 0;
      bool        isNew = false;
      api->recGetOperationSetOperation(s, o, op, type);
      api->recGetObjectClass(op.c_str(), type, cls);
      out << "  " << op << " " << cls;
      api->recGetReferenceCount(op.c_str(), type, "ZQGeometryFeature", refs);
      for (int r = 0; r < refs; ++r)
      {
        api->recGetReference(op.c_str(), type, "ZQGeometryFeature", r, first, second);
        out << " ref " << first << "/" << second;
      }
      // An operation for which no tool can be read gets no tool part in its line.
      if (api->recGetOperationTool(op.c_str(), tool, toolClass, isNew) == 0)
        out << " tool " << tool << " " << toolClass << (isNew ? " new" : " library");
      out << (api->recIsOperationAllocated(op.c_str()) ? " allocated" : " unallocated");
      IRecAPI::StringList terms;
      // The name of the tool parameter takes the place of %s, as in "[DB(Dia)] == [6]".
      api->recGetToolQueryTerms(op.c_str(), "[DB(%s)]", " AND ", terms);
      for (std::size_t t = 0; t < terms.size(); ++t)
        out << (t ? " AND " : " query ") << terms[t];
      out << "\n";
    }
  }
  return out.str();
}

// The path is relative to MF_SOURCE_DIR, so the working directory does not matter. A file that
// cannot be opened gives an empty string and no error.
std::string ReadSourceFile(const std::string& relative)
{
  std::ifstream      in(std::string(MF_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace RuleTest
