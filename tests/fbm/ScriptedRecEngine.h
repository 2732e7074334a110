/*
 * Objects live in one map keyed by name: recAddObject fills it, the three typed setters go through
 * setParameter, and the typed getters go through get, so both sides share the same lookup rules.
 * An object must be added before its parameters can be set or read, otherwise the lookup answers
 * 2. Status 0 means served, and 7 is the scripted refusal. Selecting rules and computing
 * operations answer 1, so no rule is ever evaluated here. The map, the refused classes and the
 * release counter are public, so a test can prepare them and inspect them directly.
 */
#pragma once
// A rule engine for tests: it keeps the objects it is given (class, parameters) and answers
// questions about them; an object can be scripted to be refused. Calls it does not serve answer
// status 1 ("not served") so a test sees an unexpected call as a failure.

#include "rules/IRecAPI.h"

#include <map>
#include <set>
#include <string>
#include <variant>

class ScriptedRecEngine : public IRecAPI
{
public:
  using Value = std::variant<int, double, std::string>;
  struct Object
  {
    int                          type = 0;
    std::string                  className;
    std::string                  description;
    std::map<std::string, Value> parameters;
  };
  // The key is the object name alone. The type is stored in the entry but takes no part in a
  // lookup, which is why the methods below leave their type argument unnamed.
  std::map<std::string, Object> objects;
  std::set<std::string>         refusedClasses; // recAddObject answers 7 for these
  int                           released = 0;

  // Counts the call and deletes nothing, so the engine can be a plain member of a fixture and
  // still be read after a release.
  void recRelease() override { ++released; }
  int  recInitialize(void*, int, RecMessageCallback, IRecOperationSystem*, IRecMemory*) override
  {
    return 0;
  }
  int recSelectRules(const StringList&) override { return 1; }
  int recComputeOperations() override { return 1; }
  int recGetClassNames(int, StringList&) override { return 1; }
  int recAddObject(const char* name, int type, const char* className,
                   const char* description) override
  {
    // The refusal is tested before the map is touched, so a refused call leaves an earlier object
    // of the same name as it was.
    if (refusedClasses.count(className))
      return 7;
    // Adding a name again replaces the whole entry, including its parameters: an object that held
    // two parameters has none afterwards. The three texts are copied into strings, so none of the
    // pointers may be null.
    objects[name] = Object{type, className, description, {}};
    return 0;
  }
  // Answers 2 for an unknown object instead of creating it, so a parameter can't bring an object
  // into being.
  int setParameter(const char* object, const char* parameter, Value value)
  {
    auto it = objects.find(object);
    if (it == objects.end())
      return 2;
    // Overwrites an earlier value along with its type: setting integer 3 over double 2.5 leaves an
    // integer, which the double getter then no longer reports.
    it->second.parameters[parameter] = std::move(value);
    return 0;
  }
  int recSetDoubleParameter(const char* o, int, const char* p, double v) override
  {
    return setParameter(o, p, v);
  }
  int recSetIntegerParameter(const char* o, int, const char* p, int v) override
  {
    return setParameter(o, p, v);
  }
  int recSetStringParameter(const char* o, int, const char* p, const char* v) override
  {
    // The text is copied, so the caller's buffer may go away after the call; v must not be null.
    return setParameter(o, p, std::string(v));
  }
  int recGetObjectClass(const char* object, int, std::string& className) override
  {
    auto it = objects.find(object);
    if (it == objects.end())
      return 2;
    className = it->second.className;
    return 0;
  }
  int recGetClassAttribute(int, const char*, const char*, std::string&) override { return 1; }
  int recGetParameterAttribute(int, const char*, const char*, const char*, std::string&) override
  {
    return 1;
  }
  // Status and isSet answer different questions: 2 means the object is unknown, while a missing
  // parameter gives 0 with isSet false. The stored type must be exactly T, with no conversion: an
  // integer 5 read as double also gives 0 with isSet false. In these cases out keeps the caller's
  // value.
  template <class T> int get(const char* object, const char* parameter, T& out, bool& isSet)
  {
    isSet   = false;
    auto it = objects.find(object);
    if (it == objects.end())
      return 2;
    auto p = it->second.parameters.find(parameter);
    if (p != it->second.parameters.end() && std::holds_alternative<T>(p->second))
    {
      out   = std::get<T>(p->second);
      isSet = true;
    }
    return 0;
  }
  int recGetDoubleArrayElement(const char*, int, const char*, int, double&, bool&) override
  {
    return 1;
  }
  int recGetDoubleParameter(const char* o, int, const char* p, double& v, bool& s) override
  {
    return get(o, p, v, s);
  }
  int recGetIntegerArrayElement(const char*, int, const char*, int, int&, bool&) override
  {
    return 1;
  }
  int recGetIntegerParameter(const char* o, int, const char* p, int& v, bool& s) override
  {
    return get(o, p, v, s);
  }
  int recGetStringArrayElement(const char*, int, const char*, int, std::string&) override
  {
    return 1;
  }
  int recGetStringParameter(const char* o, int, const char* p, std::string& v) override
  {
    // The string getter has no flag to hand back, so the result of get is dropped. A missing
    // parameter therefore looks like success with v unchanged.
    bool s = false;
    return get(o, p, v, s);
  }
  int recSetIntegerListParameter(const char*, int, const char*, const std::vector<int>&) override
  {
    return 1;
  }
  int recGetStringListParameter(const char*, int, const char*, StringList&) override { return 1; }
  int recSetStringListParameter(const char*, int, const char*, const StringList&) override
  {
    return 1;
  }
  int recGetArraySize(const char*, int, const char*, int&) override { return 1; }
  int recGetReferenceCount(const char*, int, const char*, int&) override { return 1; }
  int recGetReference(const char*, int, const char*, int, std::string&, std::string&) override
  {
    return 1;
  }
  int recLinkObjects(const char*, const char*) override { return 1; }
  int recSetToolUsageCount(const char*, int) override { return 1; }
  int recSetMaterial(const char*) override { return 1; }
  int recSetMachine(const char*) override { return 1; }
  int recSetOperationClasses(const StringList&) override { return 1; }
  int recSetIntegerOption(int, int) override { return 1; }
  int recSetDoubleOption(int, double) override { return 1; }
  int recSetStringOption(int, const char*) override { return 1; }
  int recGetParameterCount(const char* object, int, int& count) override
  {
    auto it = objects.find(object);
    if (it == objects.end())
      return 2;
    count = static_cast<int>(it->second.parameters.size());
    return 0;
  }
  // Valid indexes run from 0 to the count from recGetParameterCount minus 1. The value type comes
  // from the position of the alternative in Value, so reordering that variant changes the reported
  // codes.
  int recGetParameterInfo(const char* object, int, int index, std::string& name, int& access,
                          int& valueType) override
  {
    auto it = objects.find(object);
    // The range must be checked before std::next, which may not step past the end of the map.
    if (it == objects.end() || index < 0 || index >= static_cast<int>(it->second.parameters.size()))
      return 2;
    // The map is sorted by name, so the index follows the names and not the order of setting:
    // after setting B and then A, index 0 is A. Adding a parameter can shift the indexes behind
    // it.
    auto p = std::next(it->second.parameters.begin(), index);
    name   = p->first;
    access = 0;
    // 1 integer, 2 double, 3 string
    valueType = static_cast<int>(p->second.index()) + 1;
    return 0;
  }
  int recGetReferenceInfo(const char*, int, const char*, std::string&, bool&) override { return 1; }
  int recGetOwnerOperation(const char*, int, std::string&) override { return 1; }
  int recGetOperationSetCount(int&) override { return 1; }
  int recGetOperationSetName(int, std::string&) override { return 1; }
  int recGetOperationSetOperationCount(int, int&) override { return 1; }
  int recGetOperationSetOperation(int, int, std::string&, int&) override { return 1; }
  int recGetOperationSetFeatureCount(int, int&) override { return 1; }
  int recGetOperationSetFeature(int, int, std::string&) override { return 1; }
  // This call returns a plain bool and so can't report status 1; each operation counts as not
  // allocated.
  bool recIsOperationAllocated(const char*) override { return false; }
  int  recGetOperationTool(const char*, std::string&, std::string&, bool&) override { return 1; }
  int  recGetToolQueryTerms(const char*, const char*, const char*, StringList&) override
  {
    return 1;
  }
  int         recPrepare(std::string&) override { return 1; }
  std::string recGetErrorText(int status) override { return "status " + std::to_string(status); }
  int         recSetObjectModel(const IQivRecCustomization*) override { return 1; }
  int         recGetRuleLibrary(const IQivRecRuleLibrary*&) override { return 1; }
  int         recSetRuleLibrary(const IQivRecRuleLibrary*) override { return 1; }
};
