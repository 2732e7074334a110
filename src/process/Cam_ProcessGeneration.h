#pragma once
// Vorn::Cam::ProcessGeneration: the feature process generator's one way to the rule engine. It
// loads the engine library from the host's library directory, starts it with its options and
// callback objects, selects rule libraries, puts the context in (features, tools, machine,
// material, the operation templates of the selected rule packages), runs the computation, reads
// the computed operation sets back (operations, features, templates, tools, tool queries,
// parameters) and tells whether two computed sets, operations or geometry objects are the same,
// so that equal holes share one feature group.
//
// Order of use: LoadInterface, Init, SetVerbosity, SelectRules, the context calls, the template
// registration, ComputeOperations, the result and equivalence calls, Terminate. Terminate is the
// only place where the engine and the callback objects are released; the destructor only lets go.
//
// Names. Object names and texts are narrow text in the host's locale encoding and reach the engine
// unchanged; parameter names always go through MakeIdentifier. A kind names what an object is to
// the generator (2 feature, 4 operation, 5 tool, 9 step-over, 10 geometry, 11 cycle, 13
// knowledge-language object, 14 non-cutting move, 15 cut level, 16 geometry feature, ...);
// ToRecObjectType gives the engine's type (9 for every kind from 9 to 16).
//
// Failures. Engine statuses never raise: an operation whose engine call fails answers false (an
// empty or zero result) and writes one line " Error N : text" through the output callback when
// the verbosity asks for it (ReportRecError). Without a loaded engine every operation answers false
// at once, except those the comments mark "engine required", which the generator calls only between
// a successful LoadInterface and Terminate. A host error inside ComputeOperations is written with
// the context "Compute Operations" and raised again.
//
// Output. One output callback serves every wrapper of the process (the last Init sets it); null
// means nothing is written. Engine messages arrive through MessageCallback, which passes them on
// line by line and advances the host progress meter once per line announcing "----- Set".
//
// The wrapper keeps no host object and starts no thread; everything runs on the caller's thread.

#include "sys/Point3.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class IRecAPI;
class IQivRecRuleLibrary;

namespace Vorn::Cam
{
class FbmEngine;
class RecOperationSystem;
class RecMemoryManager;
class DirectionFilter;

class ProcessGeneration
{
public:
  using OutputCallback = void (*)(const char* line);
  using StringList     = std::vector<std::string>;
  // Parameter name to value type (1 integer, 2 double, 3 text, 4 integer list, 5 text list,
  // 6 reference).
  using ParameterMap = std::map<std::string, int>;

  // The rule-engine library as the host's loader names it; another name serves tests and hosts
  // that ship the engine under a name of their own (it is still looked for in the host's library
  // directory only).
  static constexpr const char* kEngineLibrary = "recengine.dll";

  explicit ProcessGeneration(const char* engineLibrary = kEngineLibrary);
  virtual ~ProcessGeneration();
  ProcessGeneration(const ProcessGeneration&)            = delete;
  ProcessGeneration& operator=(const ProcessGeneration&) = delete;

  // ---- engine, options, rules, run -----------------------------------------------------------

  // True when the engine's interface was obtained: the library in the host's library directory, its
  // entry "REC_API_get_interface" and a non-null answer of it.
  bool LoadInterface();
  // The engine of the library (null when the file, the entry or the interface is missing).
  static IRecAPI* GetRecAPIInterface(const char* library);
  // The full path of file in the folder spec names ("$NAME" is expanded by the host); empty when
  // the folder or the file is not there.
  static std::string LocateLibrary(const char* spec, const char* file);

  // Starts the engine over the knowledge library for count features (1 at least) and sets its
  // options; false without interface or when the engine refuses to start. Stores callback first.
  bool Init(const char* knowledgeLibrary, int count, OutputCallback callback);
  // Engine required.
  void SetVerbosity(int level);
  // Engine required. True when the engine accepted the rule libraries; in any case the rule
  // packages are read again and the template maps and class caches emptied.
  bool SelectRules(const std::vector<UString>& libraries);
  // Engine required. Whether any class of operations or geometry names a package.
  bool ReadRulePackages();
  // True when the engine computed the operations for the registered operation templates.
  bool ComputeOperations();
  // Whether the last ComputeOperations failed only because the rules proposed no operation set
  // (the engine's status 30007): a run without solution rather than a failing engine.
  bool NothingComputed() const { return m_nothingComputed; }
  void Terminate();

  IRecAPI*   GetRuleEngine() const { return m_pRecAPI; }
  FbmEngine* GetFbmEngine() const { return m_engine; }
  int        GetVerbosity() const { return m_verbosity; }

  // ---- reporting and names -------------------------------------------------------------------

  // True when status is an error of api; writes "CONTEXT Error N : TEXT" at verbosity 1 and more
  // (status 30006 only at 2 and more) through the callback.
  static bool ReportRecError(IRecAPI* api, int verbosity, OutputCallback callback, int status,
                             const char* context);
  static bool ReportRecError(IRecAPI* api, int verbosity, OutputCallback callback, int status);
  static void ReportException(int code, const char* text, const char* context);
  // The engine's message sink: lines passed on (a line of 512 bytes or more is cut to end in
  // "..."), one progress step per "----- Set" line. Always true.
  static bool MessageCallback(const char* text);
  // Whether an array read of actual elements is acceptable for expected (below 1: any non-empty).
  static bool CheckVectorSize(const char* parameter, int expected, int actual);
  // The engine's identifier of a name: the text after the last ':', every ASCII byte that is no
  // letter or digit replaced by '_'.
  static std::string    MakeIdentifier(const char* name);
  static OutputCallback GetOutputCallback();

  static int ToRecObjectType(int kind);
  static int ToParameterValueType(int valueType);

  // ---- objects and parameters ----------------------------------------------------------------

  bool CreateObject(int kind, const char* object, const UString& className,
                    const char* description);
  bool CreateObject(int kind, const char* object, const UString& className);
  bool ObjectExists(int kind, const char* object);
  bool GetObjectClass(int kind, const char* object, std::string& className);
  bool GetClassAttribute(int kind, const char* object, const char* attribute, std::string& value);
  bool GetParameterAttribute(int kind, const char* object, const char* parameter,
                             const char* attribute, std::string& value);
  bool GetParameterUnitField(int kind, const char* object, const char* parameter,
                             std::string& value);

  bool GetIntegerParameter(int kind, const char* object, const char* parameter, int& value);
  bool GetDoubleParameter(int kind, const char* object, const char* parameter, double& value);
  bool GetStringParameter(int kind, const char* object, const char* parameter, std::string& value);
  bool GetBoolParameter(int kind, const char* object, const char* parameter, bool& value);
  bool SetDoubleParameter(int kind, const char* object, const char* parameter, double value);
  bool SetIntegerParameter(int kind, const char* object, const char* parameter, int value);
  bool SetIntegerParameter(int kind, const char* object, const char* parameter, bool value);
  bool SetStringParameter(int kind, const char* object, const char* parameter, const char* value);
  bool SetIntegerListParameter(int kind, const char* object, const char* parameter,
                               const std::vector<int>& values);
  bool SetStringListParameter(int kind, const char* object, const char* parameter,
                              const StringList& values);

  bool GetArraySize(int kind, const char* object, const char* parameter, int& size);
  // Elements numbered from 0.
  bool GetIntegerArrayElement(int kind, const char* object, const char* parameter, int index,
                              int& value);
  bool GetDoubleArrayElement(int kind, const char* object, const char* parameter, int index,
                             double& value);
  bool GetStringArrayElement(int kind, const char* object, const char* parameter, int index,
                             std::string& value);
  // The elements up to the first that cannot be read; CheckVectorSize (expected, read) decides.
  bool GetIntegerArray(int kind, const char* object, const char* parameter, int expected,
                       std::vector<int>& values);
  bool GetDoubleArray(int kind, const char* object, const char* parameter, int expected,
                      std::vector<double>& values);
  bool GetStringArray(int kind, const char* object, const char* parameter, int expected,
                      StringList& values);
  bool GetStringList(int kind, const char* object, const char* parameter, StringList& values);

  bool GetReferenceCount(int kind, const char* object, const char* parameter, int& count);
  bool GetReference(int kind, const char* object, const char* parameter, int index,
                    std::string& first, std::string& second);
  // References of an operation (kind 4), appended to the lists; true when at least one was read
  // and both lists are as long.
  bool GetReferences(const char* object, const char* parameter, StringList& firsts,
                     StringList& seconds);
  bool GetFirstReference(const char* object, const char* parameter, std::string& first,
                         std::string& second);
  bool GetReferenceInfo(int kind, const char* object, const char* parameter, std::string& typeName,
                        bool& single);

  // Placement: "X_POSITION".. ; the D orientation is stored negated both ways.
  bool GetPosition(int kind, const char* object, Math::Point3& point);
  bool SetPosition(int kind, const char* object, const Math::Point3& point);
  bool GetOrientationL(int kind, const char* object, Math::Vector3& vector);
  bool GetOrientationD(int kind, const char* object, Math::Vector3& vector);
  bool SetOrientationD(int kind, const char* object, const Math::Vector3& vector);

  // The key is prefix, "." and the identifier of name ("machine", "material").
  bool SetMachine(const UString& prefix, const UString& name);
  bool SetMaterial(const UString& prefix, const UString& name);
  bool SetToolUsageCount(const char* tool, int count);
  bool LinkObjects(const char* first, const char* second);
  // Engine required while the class cache is empty.
  bool IsFeatureClassKnown(const UString& className);
  bool IsToolClassKnown(const char* className);

  // Parameters below access level 2, without "comment"; the map is added to, not emptied.
  bool ListParameters(int kind, const char* object, ParameterMap& parameters);
  // As ListParameters; for an operation without placement and with its non-cutting move
  // references as one "Non_Cutting_Subop_List".
  bool   ListOperationParameters(int kind, const char* object, ParameterMap& parameters);
  bool   GetUnitFieldValues(int kind, const char* object, std::map<std::string, int>& values);
  double GetParameterTolerance(int kind, const char* object, const char* parameter);

  // The reference type of an object parameter; with base set, the simple name of the class that
  // the class of the object it refers to derives from ("Cycle", "UDEBase", ...).
  bool GetParameterTypeName(int kind, const char* object, const char* parameter,
                            std::string& typeName, bool base);
  // A scalar parameter's value as text (integers and texts as they are, doubles as "%.17g").
  bool GetValueText(int kind, const char* object, const char* parameter, std::string& text);
  // The elements of a list parameter as texts.
  bool GetListAsText(int kind, const char* object, const char* parameter, StringList& texts);

  // ---- templates and computed results --------------------------------------------------------

  static void SplitTemplatePartName(const std::string& name, std::string& package,
                                    std::string& rest);
  // classId: the object-model class of the part's templates (NCGEOM for geometry templates).
  bool IsTemplatePartInRulePackages(const std::string& partName, int classId) const;
  bool IsTemplateInRules(const std::string& partName, const std::string& templateName) const;
  bool RegisterOperationTemplate(const std::string& partName, const std::string& templateName);
  bool RegisterGeometryTemplate(const std::string& partName, const std::string& templateName);

  bool GetOperationSets(StringList& sets);
  bool GetOperationSetOperations(const std::string& set, StringList& operations);
  bool GetOperationSetFeatures(const std::string& set, StringList& features);
  bool GetOperationInfo(const char* operation, std::string& templatePart, std::string& className,
                        bool& allocated);
  bool IsOperationAllocated(const char* operation);
  bool GetGeometryTemplate(const char* object, std::string& templatePart, std::string& tail);
  static void SplitClassName(std::string& className, std::string& tail);
  bool        GetOperationTool(const char* operation, std::string& tool);
  bool        GetOperationToolClass(const char* operation, std::string& toolClass);
  // Engine required. The operation's tool query: its terms joined by " AND ".
  bool                      GetToolQuery(const char* operation, std::string& query);
  const IQivRecRuleLibrary* GetMachiningRuleLibrary(const std::vector<unsigned>& features);

  const std::map<std::string, std::string>& OperationTemplates() const
  {
    return m_operationTemplates;
  }
  const std::map<std::string, std::string>& GeometryTemplates() const
  {
    return m_geometryTemplates;
  }

  // ---- equivalence ---------------------------------------------------------------------------

  bool CompareOperationSets(const std::string& setA, const std::string& setB,
                            const DirectionFilter* filter = nullptr);
  bool CompareOperations(const char* operationA, const char* operationB, const StringList& skip);
  bool CompareObjects(int kind, const char* objectA, const char* objectB, const StringList& skip);
  bool IsSameGeometry(const char* geometryA, const char* geometryB);
  bool CompareGeometryParameters(const char* geometryA, const char* geometryB);
  // Engine required.
  bool CompareGeometryFeatures(const char* geometryA, const char* geometryB);

private:
  // The status as an error of this wrapper's engine, written with the context.
  bool        reportError(int status, const std::string& context = std::string()) const;
  std::string contextOf(int kind, const char* object, const char* parameter);
  template <class T, class Read>
  bool readArray(int kind, const char* object, const char* parameter, int expected,
                 std::vector<T>& values, Read&& read);
  bool compareParameter(int kind, const char* objectA, const char* objectB, const char* parameter,
                        int valueType, const char* toleranceOf);
  bool walkParameters(int kind, const char* objectA, const char* objectB, const ParameterMap& a,
                      const ParameterMap& b, const StringList& skip, const char* toleranceOf,
                      bool compareReferences, bool compareStringLists);
  bool compareReferencePair(const char* operationA, const char* operationB, const char* parameter,
                            const StringList& skip);
  bool fillClassCache(int type);

  std::string m_engineLibrary;

  IRecAPI*   m_pRecAPI   = nullptr;
  FbmEngine* m_engine    = nullptr;
  int        m_verbosity = 0;
  bool       m_nothingComputed = false;

  std::set<std::string>           m_toolClasses;
  std::unordered_set<std::string> m_featureClasses;

  std::map<std::string, std::string> m_operationPackages;
  std::map<std::string, std::string> m_operationPackageRevisions;
  std::map<std::string, std::string> m_geometryPackages;
  std::map<std::string, std::string> m_geometryPackageRevisions;
  std::map<std::string, std::string> m_operationTemplates;
  std::map<std::string, std::string> m_geometryTemplates;

  RecOperationSystem* m_operationSystem = nullptr;
  RecMemoryManager*   m_memoryManager   = nullptr;
};
} // namespace Vorn::Cam
