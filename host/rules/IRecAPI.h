#pragma once
// The rule engine as the engine core and process generation see it: a shared library of its own,
// found at start-up in the host's library directory and entered through REC_API_get_interface,
// which answers the engine's IRecAPI object (null when it cannot start).
//
// Every call answers a status, 0 for success, except recRelease, recGetErrorText and
// recIsOperationAllocated. Objects and classes are named by text; a type is the kind number of the
// process generator (2 features, 4 operations, 5 tools, 9 geometry, ...); parameters by
// identifier. Out texts are copied into the caller's strings, so nothing the engine owns escapes.
//
// The engine does not touch the operating system or the heap itself: it calls back through the
// IRecOperationSystem and IRecMemory given to recInitialize, and runs knowledge-library procedures
// through IRecCommand objects that the operation system makes. The virtual operations of each
// interface keep the order below; a caller built against an older engine relies on it.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class IQivRecCustomization;
class IQivRecRuleLibrary;

// A knowledge-library procedure: inputs by variable name, then one run that yields the result.
// Owned by the operation system that made it; the destructor is protected, so the engine never
// deletes one.
class IRecCommand
{
public:
  virtual bool setInteger(const char* name, int value)        = 0;
  virtual bool setDouble(const char* name, double value)      = 0;
  virtual bool setString(const char* name, const char* value) = 0;
  virtual bool getIntegerResult(int& result)                  = 0;
  virtual bool getDoubleResult(double& result)                = 0;
  virtual bool getStringResult(std::string& result)           = 0;

protected:
  virtual ~IRecCommand() = default;
};

// Memory for the engine's working data, released as a whole by destroyHeap.
class IRecMemory
{
public:
  // A zero-filled block of count times size bytes; null when it cannot be had.
  virtual void* allocateOnHeap(std::size_t count, std::size_t size) = 0;
  virtual void  free(void* block)                                   = 0;
  virtual bool  destroyHeap()                                       = 0;

protected:
  virtual ~IRecMemory() = default;
};

// The operating system as the engine may use it.
class IRecOperationSystem
{
public:
  // The value of the variable; empty when it is not set.
  virtual std::string getEnvironmentVariable(const char* name) = 0;
  // Libraries of the engine's own (extensions): opened only from the host's library directory.
  virtual bool  libOpen(const char* name)                             = 0;
  virtual bool  libClose(const char* name)                            = 0;
  virtual void* libGetSymbol(const char* library, const char* symbol) = 0;
  // The command running that procedure of the knowledge library; null when there is none.
  virtual IRecCommand* createCommand(const char* commandText)               = 0;
  virtual bool         isInterrupted()                                      = 0;
  virtual void         progressMeterStart(std::size_t steps, bool percent)  = 0;
  virtual void         progressMeterFinish()                                = 0;
  virtual void         progressMeterUpdate(std::size_t steps, bool percent) = 0;
  virtual void         progressMeterStatus(const char* text)                = 0;
  virtual void         logMessage(int level, const char* text)              = 0;

protected:
  virtual ~IRecOperationSystem() = default;
};

// Receives each message of the engine (lines ended by "\n"); answers false to stop the engine.
using RecMessageCallback = bool (*)(const char* text);

class IRecAPI
{
public:
  using StringList = std::vector<std::string>;
  // One reference of an object: the referenced object's name and its role.
  using Reference = std::pair<std::string, std::string>;

  virtual void recRelease()                                                            = 0;
  virtual int  recInitialize(void* reserved, int count, RecMessageCallback messages,
                             IRecOperationSystem* operationSystem, IRecMemory* memory) = 0;
  virtual int  recSelectRules(const StringList& libraries)                             = 0;
  virtual int  recComputeOperations()                                                  = 0;
  virtual int  recGetClassNames(int type, StringList& names)                           = 0;

  virtual int recAddObject(const char* name, int type, const char* className,
                           const char* description)    = 0;
  virtual int recSetDoubleParameter(const char* object, int type, const char* parameter,
                                    double value)      = 0;
  virtual int recSetIntegerParameter(const char* object, int type, const char* parameter,
                                     int value)        = 0;
  virtual int recSetStringParameter(const char* object, int type, const char* parameter,
                                    const char* value) = 0;

  virtual int recGetObjectClass(const char* object, int type, std::string& className) = 0;
  virtual int recGetClassAttribute(int type, const char* className, const char* attribute,
                                   std::string& value)                                = 0;
  virtual int recGetParameterAttribute(int type, const char* className, const char* parameter,
                                       const char* attribute, std::string& value)     = 0;

  // Elements are numbered from 1; numeric reads also say whether the value is set.
  virtual int recGetDoubleArrayElement(const char* object, int type, const char* parameter,
                                       int index, double& value, bool& isSet) = 0;
  virtual int recGetDoubleParameter(const char* object, int type, const char* parameter,
                                    double& value, bool& isSet)               = 0;
  virtual int recGetIntegerArrayElement(const char* object, int type, const char* parameter,
                                        int index, int& value, bool& isSet)   = 0;
  virtual int recGetIntegerParameter(const char* object, int type, const char* parameter,
                                     int& value, bool& isSet)                 = 0;
  virtual int recGetStringArrayElement(const char* object, int type, const char* parameter,
                                       int index, std::string& value)         = 0;
  virtual int recGetStringParameter(const char* object, int type, const char* parameter,
                                    std::string& value)                       = 0;

  virtual int recSetIntegerListParameter(const char* object, int type, const char* parameter,
                                         const std::vector<int>& values) = 0;
  virtual int recGetStringListParameter(const char* object, int type, const char* parameter,
                                        StringList& values)              = 0;
  virtual int recSetStringListParameter(const char* object, int type, const char* parameter,
                                        const StringList& values)        = 0;
  // Fails for a parameter that is no array.
  virtual int recGetArraySize(const char* object, int type, const char* parameter, int& size) = 0;
  virtual int recGetReferenceCount(const char* object, int type, const char* parameter,
                                   int& count)                                                = 0;
  // References are numbered from 0.
  virtual int recGetReference(const char* object, int type, const char* parameter, int index,
                              std::string& first, std::string& second) = 0;

  virtual int recLinkObjects(const char* first, const char* second) = 0;
  virtual int recSetToolUsageCount(const char* tool, int count)     = 0;
  virtual int recSetMaterial(const char* className)                 = 0;
  virtual int recSetMachine(const char* className)                  = 0;
  virtual int recSetOperationClasses(const StringList& keys)        = 0;
  virtual int recSetIntegerOption(int option, int value)            = 0;
  virtual int recSetDoubleOption(int option, double value)          = 0;
  virtual int recSetStringOption(int option, const char* value)     = 0;

  virtual int recGetParameterCount(const char* object, int type, int& count) = 0;
  // Parameters are numbered from 0.
  virtual int recGetParameterInfo(const char* object, int type, int index, std::string& name,
                                  int& accessLevel, int& valueType)                      = 0;
  virtual int recGetReferenceInfo(const char* object, int type, const char* parameter,
                                  std::string& typeName, bool& single)                   = 0;
  virtual int recGetOwnerOperation(const char* object, int type, std::string& operation) = 0;

  virtual int  recGetOperationSetCount(int& count)                                           = 0;
  virtual int  recGetOperationSetName(int set, std::string& name)                            = 0;
  virtual int  recGetOperationSetOperationCount(int set, int& count)                         = 0;
  virtual int  recGetOperationSetOperation(int set, int index, std::string& name, int& type) = 0;
  virtual int  recGetOperationSetFeatureCount(int set, int& count)                           = 0;
  virtual int  recGetOperationSetFeature(int set, int index, std::string& name)              = 0;
  virtual bool recIsOperationAllocated(const char* operation)                                = 0;

  virtual int recGetOperationTool(const char* operation, std::string& tool, std::string& toolClass,
                                  bool& fromLibrary) = 0;
  // The terms of the operation's tool query, each formed with the pattern (such as "DB(%s)").
  virtual int         recGetToolQueryTerms(const char* operation, const char* pattern,
                                           const char* separator, StringList& terms) = 0;
  virtual int         recPrepare(std::string& text)                                  = 0;
  virtual std::string recGetErrorText(int status)                                    = 0;
  // The engine's views of the knowledge: the customisation (classes) and the rule library,
  // owned by the engine core that hands them over.
  virtual int recSetObjectModel(const IQivRecCustomization* customization) = 0;
  virtual int recGetRuleLibrary(const IQivRecRuleLibrary*& library)        = 0;
  virtual int recSetRuleLibrary(const IQivRecRuleLibrary* library)         = 0;

protected:
  virtual ~IRecAPI() = default;
};

// The entry of the rule-engine library.
extern "C" IRecAPI* REC_API_get_interface();
using RecApiGetInterfaceFn = IRecAPI* (*)();
