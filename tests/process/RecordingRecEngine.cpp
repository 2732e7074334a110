// A rule engine that records every call it is given and passes it on to the host's rule engine in
// the same folder: what a wrapper asks of the engine, in order, read back by a test through
// PROCESS_TEST_recorded_calls. Built beside the rule engine, so the host's loader takes it.
#include "rules/IRecAPI.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Shared by all engines this library hands out, and filled without a lock, so calls have to come
// from one thread at a time. It lives outside the engine object, which lets a test read the calls
// after recRelease has deleted that object.
std::vector<std::string> g_calls;
// Owns the characters that PROCESS_TEST_recorded_calls returns a pointer to; a local string there
// would be gone before the caller could read it.
std::string              g_joined;

// Keeps a null pointer apart from text: null is written bare, an empty string as "" and the word
// null as "null" in quotes. The test for null has to come first, because building a std::string
// from a null pointer is undefined.
std::string text(const char* value)
{
  return value ? std::string("\"") + value + "\"" : std::string("null");
}

// Writes a list without quotes around its elements: a and b give [a,b], and an empty list gives
// []. Since elements are not quoted, one element holding a comma reads like two.
std::string join(const IRecAPI::StringList& values)
{
  std::string all = "[";
  // The comma is decided by the length so far: while the text is just the opening bracket its size
  // is 1 and no comma goes in, and once a has been added the size is 2, so b is preceded by one.
  for (const std::string& v : values)
    all += (all.size() > 1 ? "," : "") + v;
  return all + "]";
}

// Called by the methods below before they forward, so a call stands in the list even when the real
// engine fails or throws, and the order is the order in which the calls arrived.
void record(const std::string& call)
{
  g_calls.push_back(call);
}

// Each method appends one line that starts with its own name, then passes its arguments on
// unchanged and returns what the real engine returns. Results and output arguments are not written
// to the line, so a test compares what was asked and not what came back. A method added to IRecAPI
// needs the same pair of steps here.
class RecordingEngine final : public IRecAPI
{
public:
  // Expects a non-null engine, since no method checks m_real; REC_API_get_interface makes the
  // object only when it has one.
  explicit RecordingEngine(IRecAPI* real) : m_real(real) {}

  // Ends both objects: the wrapped engine through its own recRelease, and this wrapper by deleting
  // itself. The wrapper must therefore come from new, and the caller must not use the pointer
  // afterwards.
  void recRelease() override
  {
    record(std::string("recRelease"));
    m_real->recRelease();
    // Has to stay last, because m_real is read from this object in the step before; no member may
    // be touched after it.
    delete this;
  }
  int recInitialize(void* reserved, int count, RecMessageCallback messages,
                    IRecOperationSystem* operationSystem, IRecMemory* memory) override
  {
    // Of the arguments just the count is written; the others are addresses, which can differ from
    // run to run and would make recordings hard to compare. The callback and both interfaces go
    // straight to the real engine, so what the engine calls through them does not appear in the
    // list.
    record(std::string("recInitialize") + " " + std::to_string(count));
    return m_real->recInitialize(reserved, count, messages, operationSystem, memory);
  }
  int recSelectRules(const StringList& libraries) override
  {
    // The whole list goes on one line in the given order, so libraries a and b are recorded as
    // recSelectRules [a,b].
    record(std::string("recSelectRules") + " " + join(libraries));
    return m_real->recSelectRules(libraries);
  }
  int recComputeOperations() override
  {
    // One line stands for the whole computation; calls the engine makes on its own object while
    // computing do not pass through this wrapper.
    record(std::string("recComputeOperations"));
    return m_real->recComputeOperations();
  }
  int recGetClassNames(int type, StringList& names) override
  {
    record(std::string("recGetClassNames") + " " + std::to_string(type));
    return m_real->recGetClassNames(type, names);
  }
  int recAddObject(const char* name, int type, const char* className,
                   const char* description) override
  {
    // Arguments keep the order of the signature. For name D1, type 3, a null class and an empty
    // description the line is: recAddObject "D1" 3 null "".
    record(std::string("recAddObject") + " " + text(name) + " " + std::to_string(type) + " " +
           text(className) + " " + text(description));
    return m_real->recAddObject(name, type, className, description);
  }
  int recSetDoubleParameter(const char* object, int type, const char* parameter,
                            double value) override
  {
    // std::to_string writes a double with six decimals, so 2.5 is recorded as 2.500000 and
    // 0.0000001 as 0.000000. Values that differ further down look alike in the recording, while
    // the engine still gets the full value.
    record(std::string("recSetDoubleParameter") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter) + " " + std::to_string(value));
    return m_real->recSetDoubleParameter(object, type, parameter, value);
  }
  int recSetIntegerParameter(const char* object, int type, const char* parameter,
                             int value) override
  {
    // An integer has no decimals in the line: 5 is written as 5 here and as 5.000000 by
    // recSetDoubleParameter.
    record(std::string("recSetIntegerParameter") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter) + " " + std::to_string(value));
    return m_real->recSetIntegerParameter(object, type, parameter, value);
  }
  int recSetStringParameter(const char* object, int type, const char* parameter,
                            const char* value) override
  {
    // The value goes through text() as well, so setting a null value and setting an empty string
    // leave different lines.
    record(std::string("recSetStringParameter") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter) + " " + text(value));
    return m_real->recSetStringParameter(object, type, parameter, value);
  }
  int recGetObjectClass(const char* object, int type, std::string& className) override
  {
    record(std::string("recGetObjectClass") + " " + text(object) + " " + std::to_string(type));
    return m_real->recGetObjectClass(object, type, className);
  }
  int recGetClassAttribute(int type, const char* className, const char* attribute,
                           std::string& value) override
  {
    // The type comes first here, as in the signature, whereas the methods that take an object
    // write the type after the object's name. An expected line has to follow the order of the
    // method it describes.
    record(std::string("recGetClassAttribute") + " " + std::to_string(type) + " " +
           text(className) + " " + text(attribute));
    return m_real->recGetClassAttribute(type, className, attribute, value);
  }
  int recGetParameterAttribute(int type, const char* className, const char* parameter,
                               const char* attribute, std::string& value) override
  {
    record(std::string("recGetParameterAttribute") + " " + std::to_string(type) + " " +
           text(className) + " " + text(parameter) + " " + text(attribute));
    return m_real->recGetParameterAttribute(type, className, parameter, attribute, value);
  }
  int recGetDoubleArrayElement(const char* object, int type, const char* parameter, int index,
                               double& value, bool& isSet) override
  {
    // The index is recorded as the caller passed it, with no range check; judging it is left to
    // the real engine. The value and the isSet flag are filled in after the line is written.
    record(std::string("recGetDoubleArrayElement") + " " + text(object) + " " +
           std::to_string(type) + " " + text(parameter) + " " + std::to_string(index));
    return m_real->recGetDoubleArrayElement(object, type, parameter, index, value, isSet);
  }
  int recGetDoubleParameter(const char* object, int type, const char* parameter, double& value,
                            bool& isSet) override
  {
    record(std::string("recGetDoubleParameter") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter));
    return m_real->recGetDoubleParameter(object, type, parameter, value, isSet);
  }
  int recGetIntegerArrayElement(const char* object, int type, const char* parameter, int index,
                                int& value, bool& isSet) override
  {
    record(std::string("recGetIntegerArrayElement") + " " + text(object) + " " +
           std::to_string(type) + " " + text(parameter) + " " + std::to_string(index));
    return m_real->recGetIntegerArrayElement(object, type, parameter, index, value, isSet);
  }
  int recGetIntegerParameter(const char* object, int type, const char* parameter, int& value,
                             bool& isSet) override
  {
    record(std::string("recGetIntegerParameter") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter));
    return m_real->recGetIntegerParameter(object, type, parameter, value, isSet);
  }
  int recGetStringArrayElement(const char* object, int type, const char* parameter, int index,
                               std::string& value) override
  {
    // Unlike the double and integer forms there is no isSet flag, so a caller has the returned
    // status and the string to go by.
    record(std::string("recGetStringArrayElement") + " " + text(object) + " " +
           std::to_string(type) + " " + text(parameter) + " " + std::to_string(index));
    return m_real->recGetStringArrayElement(object, type, parameter, index, value);
  }
  int recGetStringParameter(const char* object, int type, const char* parameter,
                            std::string& value) override
  {
    record(std::string("recGetStringParameter") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter));
    return m_real->recGetStringParameter(object, type, parameter, value);
  }
  int recSetIntegerListParameter(const char* object, int type, const char* parameter,
                                 const std::vector<int>& values) override
  {
    record(std::string("recSetIntegerListParameter") + " " + text(object) + " " +
           std::to_string(type) + " " + text(parameter));
    return m_real->recSetIntegerListParameter(object, type, parameter, values);
  }
  int recGetStringListParameter(const char* object, int type, const char* parameter,
                                StringList& values) override
  {
    record(std::string("recGetStringListParameter") + " " + text(object) + " " +
           std::to_string(type) + " " + text(parameter));
    return m_real->recGetStringListParameter(object, type, parameter, values);
  }
  int recSetStringListParameter(const char* object, int type, const char* parameter,
                                const StringList& values) override
  {
    // The new elements are part of the line, joined without quotes: x and y end it with [x,y], and
    // an empty list ends it with [].
    record(std::string("recSetStringListParameter") + " " + text(object) + " " +
           std::to_string(type) + " " + text(parameter) + " " + join(values));
    return m_real->recSetStringListParameter(object, type, parameter, values);
  }
  int recGetArraySize(const char* object, int type, const char* parameter, int& size) override
  {
    record(std::string("recGetArraySize") + " " + text(object) + " " + std::to_string(type) + " " +
           text(parameter));
    return m_real->recGetArraySize(object, type, parameter, size);
  }
  int recGetReferenceCount(const char* object, int type, const char* parameter, int& count) override
  {
    record(std::string("recGetReferenceCount") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter));
    return m_real->recGetReferenceCount(object, type, parameter, count);
  }
  int recGetReference(const char* object, int type, const char* parameter, int index,
                      std::string& first, std::string& second) override
  {
    // The two strings are outputs, so the line ends with the index that was asked for.
    record(std::string("recGetReference") + " " + text(object) + " " + std::to_string(type) + " " +
           text(parameter) + " " + std::to_string(index));
    return m_real->recGetReference(object, type, parameter, index, first, second);
  }
  int recLinkObjects(const char* first, const char* second) override
  {
    // The order of the two names is kept, so linking a to b and b to a are told apart.
    record(std::string("recLinkObjects") + " " + text(first) + " " + text(second));
    return m_real->recLinkObjects(first, second);
  }
  int recSetToolUsageCount(const char* tool, int count) override
  {
    record(std::string("recSetToolUsageCount") + " " + text(tool) + " " + std::to_string(count));
    return m_real->recSetToolUsageCount(tool, count);
  }
  int recSetMaterial(const char* className) override
  {
    record(std::string("recSetMaterial") + " " + text(className));
    return m_real->recSetMaterial(className);
  }
  int recSetMachine(const char* className) override
  {
    record(std::string("recSetMachine") + " " + text(className));
    return m_real->recSetMachine(className);
  }
  int recSetOperationClasses(const StringList& keys) override
  {
    record(std::string("recSetOperationClasses") + " " + join(keys));
    return m_real->recSetOperationClasses(keys);
  }
  int recSetIntegerOption(int option, int value) override
  {
    record(std::string("recSetIntegerOption") + " " + std::to_string(option) + " " +
           std::to_string(value));
    return m_real->recSetIntegerOption(option, value);
  }
  int recSetDoubleOption(int option, double value) override
  {
    // The number is written with six decimals, as for double parameters; an option set to 1 here
    // ends in 1.000000, and in 1 when set through recSetIntegerOption.
    record(std::string("recSetDoubleOption") + " " + std::to_string(option) + " " +
           std::to_string(value));
    return m_real->recSetDoubleOption(option, value);
  }
  int recSetStringOption(int option, const char* value) override
  {
    record(std::string("recSetStringOption") + " " + std::to_string(option) + " " + text(value));
    return m_real->recSetStringOption(option, value);
  }
  int recGetParameterCount(const char* object, int type, int& count) override
  {
    record(std::string("recGetParameterCount") + " " + text(object) + " " + std::to_string(type));
    return m_real->recGetParameterCount(object, type, count);
  }
  int recGetParameterInfo(const char* object, int type, int index, std::string& name,
                          int& accessLevel, int& valueType) override
  {
    record(std::string("recGetParameterInfo") + " " + text(object) + " " + std::to_string(type) +
           " " + std::to_string(index));
    return m_real->recGetParameterInfo(object, type, index, name, accessLevel, valueType);
  }
  int recGetReferenceInfo(const char* object, int type, const char* parameter,
                          std::string& typeName, bool& single) override
  {
    record(std::string("recGetReferenceInfo") + " " + text(object) + " " + std::to_string(type) +
           " " + text(parameter));
    return m_real->recGetReferenceInfo(object, type, parameter, typeName, single);
  }
  int recGetOwnerOperation(const char* object, int type, std::string& operation) override
  {
    record(std::string("recGetOwnerOperation") + " " + text(object) + " " + std::to_string(type));
    return m_real->recGetOwnerOperation(object, type, operation);
  }
  int recGetOperationSetCount(int& count) override
  {
    record(std::string("recGetOperationSetCount"));
    return m_real->recGetOperationSetCount(count);
  }
  int recGetOperationSetName(int set, std::string& name) override
  {
    record(std::string("recGetOperationSetName") + " " + std::to_string(set));
    return m_real->recGetOperationSetName(set, name);
  }
  int recGetOperationSetOperationCount(int set, int& count) override
  {
    record(std::string("recGetOperationSetOperationCount") + " " + std::to_string(set));
    return m_real->recGetOperationSetOperationCount(set, count);
  }
  int recGetOperationSetOperation(int set, int index, std::string& name, int& type) override
  {
    // The set comes before the index: the line recGetOperationSetOperation 0 2 asks for index 2 of
    // set 0.
    record(std::string("recGetOperationSetOperation") + " " + std::to_string(set) + " " +
           std::to_string(index));
    return m_real->recGetOperationSetOperation(set, index, name, type);
  }
  int recGetOperationSetFeatureCount(int set, int& count) override
  {
    record(std::string("recGetOperationSetFeatureCount") + " " + std::to_string(set));
    return m_real->recGetOperationSetFeatureCount(set, count);
  }
  int recGetOperationSetFeature(int set, int index, std::string& name) override
  {
    record(std::string("recGetOperationSetFeature") + " " + std::to_string(set) + " " +
           std::to_string(index));
    return m_real->recGetOperationSetFeature(set, index, name);
  }
  bool recIsOperationAllocated(const char* operation) override
  {
    // This one returns a bool, not an int status, so its result must not be compared with status
    // codes.
    record(std::string("recIsOperationAllocated") + " " + text(operation));
    return m_real->recIsOperationAllocated(operation);
  }
  int recGetOperationTool(const char* operation, std::string& tool, std::string& toolClass,
                          bool& fromLibrary) override
  {
    record(std::string("recGetOperationTool") + " " + text(operation));
    return m_real->recGetOperationTool(operation, tool, toolClass, fromLibrary);
  }
  int recGetToolQueryTerms(const char* operation, const char* pattern, const char* separator,
                           StringList& terms) override
  {
    // Pattern and separator are quoted, which keeps a separator made of a blank visible in the
    // line.
    record(std::string("recGetToolQueryTerms") + " " + text(operation) + " " + text(pattern) + " " +
           text(separator));
    return m_real->recGetToolQueryTerms(operation, pattern, separator, terms);
  }
  int recPrepare(std::string& text) override
  {
    // The parameter named text hides the helper text() inside this method, so the helper cannot be
    // called here without qualification.
    record(std::string("recPrepare"));
    return m_real->recPrepare(text);
  }
  std::string recGetErrorText(int status) override
  {
    // Asking for an error text is a call like the others and adds a line, so a failing step in the
    // wrapper under test can lengthen the recording.
    record(std::string("recGetErrorText") + " " + std::to_string(status));
    return m_real->recGetErrorText(status);
  }
  int recSetObjectModel(const IQivRecCustomization* customization) override
  {
    // The name alone is written; the object behind the pointer is handed on as it is, and calls
    // the engine makes on it are not seen here.
    record(std::string("recSetObjectModel"));
    return m_real->recSetObjectModel(customization);
  }
  int recGetRuleLibrary(const IQivRecRuleLibrary*& library) override
  {
    // The caller receives the real engine's library object, not a wrapped one, so its later calls
    // on that object leave no lines.
    record(std::string("recGetRuleLibrary"));
    return m_real->recGetRuleLibrary(library);
  }
  int recSetRuleLibrary(const IQivRecRuleLibrary* library) override
  {
    record(std::string("recSetRuleLibrary"));
    return m_real->recSetRuleLibrary(library);
  }

private:
  // Given back through recRelease and not deleted here, because the object was made by the
  // engine's own library.
  IRecAPI* m_real;
};
} // namespace

// Has the same name as the entry point of the real engine, so a loader that looks it up by name
// gets this one. C linkage keeps the name unmangled, and default visibility keeps it exported if
// the build hides symbols.
extern "C" __attribute__((visibility("default"))) IRecAPI* REC_API_get_interface()
{
  // dladdr turns the address of this very function into the path of the library holding it, so the
  // real engine is found without depending on the working directory.
  Dl_info info{};
  // dladdr returns zero on failure. This exit comes before the clearing below, so calls recorded
  // earlier stay.
  if (!::dladdr(reinterpret_cast<void*>(&REC_API_get_interface), &info) || !info.dli_fname)
    return nullptr;
  // Swaps the file name and keeps the folder: /x/librecorder.so gives /x/librecengine.so.
  const std::filesystem::path engine =
      std::filesystem::path(info.dli_fname).parent_path() / "librecengine.so";
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call.
  // RTLD_LOCAL keeps the engine's function of the same name out of the global symbol lookup. The
  // handle is left open because the engine's code must stay loaded while m_real is in use.
  void* handle = ::dlopen(engine.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The lookup goes through the handle on purpose: a search of the global scope could find this
  // function again and recurse without end.
  auto* entry =
      handle ? reinterpret_cast<RecApiGetInterfaceFn>(::dlsym(handle, "REC_API_get_interface"))
             : nullptr;
  IRecAPI* real = entry ? entry() : nullptr;
  // Runs also when no engine could be made, so a failed attempt leaves an empty list. Making a
  // second engine drops the lines of the first, and both then write to the same list.
  g_calls.clear();
  return real ? new RecordingEngine(real) : nullptr;
}

// The calls recorded since the last engine was made, one a line.
extern "C" __attribute__((visibility("default"))) const char* PROCESS_TEST_recorded_calls()
{
  // Rebuilt on each call, otherwise a second read would repeat the lines. The recorded calls
  // themselves are kept, so reading twice gives the same text.
  g_joined.clear();
  for (const std::string& call : g_calls)
    g_joined += call + "\n";
  // The pointer holds until the next call of this function, which rewrites the string; a caller
  // that compares two readings must copy the first. With nothing recorded the result is an empty
  // string, not null.
  return g_joined.c_str();
}
