#pragma once
// The manufacturing core's engine: the framework that the program's engine driver derives from.
// It holds, and owns, everything an engine works with: the settings, the two object stores (the
// object model of classes and the repository of knowledge), the exchangers that carry host
// objects in and out, the rule engine with its object exchanger, the operating-system hooks and
// the geometry exchanger of the body being searched.
//
// Start-up: a derived class constructs the core and then runs _init, which makes the framework
// objects through the hooks, in this order: _initObjectStores, _initObjectExchangers,
// _initUserAttrExchanger, _initRecObjectExchanger, _initOsUtils. The rule engine is opened just
// before the rule-engine object exchanger is made, from the host's library directory only. Each
// hook of the core makes the core's own class; the program replaces them with its classes. The
// destructor runs the exit hooks in reverse order; each deletes its objects once and clears the
// slot, so an exit hook that ran already (or a slot set to null by hand) deletes nothing twice.
//
// Failures of loads and saves are thrown as a text (std::string) that names the file and the
// reason; the engine then keeps what it held before. Messages go to the host's system log:
// logWarning and logError always, logTrace and log(level) only when the debug flag
// "FBM_ENGINE_LOG" is at least the level asked (logTrace is level 1).

#include "sys/SharedPtr.h"
#include "sys/Types.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IRecAPI;
class IQivRecCustomization;
class IQivRecRuleLibrary;
class QivProperties;
class QivClass;
class QivObject;
class QivFbmFeature;
class QivFbmFeatureType;
class QivFbmOperation;
struct QivFbmInferRuleLibrary;
struct QivFbmInferenceRule;
template <class T> class QivObjList;
template <class T> class QivList;

namespace Vorn::Mfg::Core
{
class FbmExchanger;
class FbmObjectModel;
class FbmObjectRepository;
class FbmRecObjectExchanger;
class FbmEngineOsUtils;
class FbmGeomExchanger;
class IFilter;

// Where the engine reports the progress of a long operation (a search over many faces). While
// none is registered the progress goes to the host's progress meter through the hooks.
class IFbmEngineProgressListener
{
public:
  virtual void fbmEngineProgressStart(std::uint64_t steps, bool percentage)  = 0;
  virtual void fbmEngineProgressFinish()                                     = 0;
  virtual void fbmEngineProgressUpdate(std::uint64_t value, bool percentage) = 0;
  virtual void fbmEngineProgressStatus(const std::string& text)              = 0;
  virtual ~IFbmEngineProgressListener()                                      = default;

protected:
  IFbmEngineProgressListener() = default;
};

// Formats of the stored knowledge; 0 is the XML knowledge library.
enum class StorageFormats
{
  Xml = 0
};

// Unit systems of tolerance defaults: 1 metric, 2 English.
enum class QivUnits
{
  Metric  = 1,
  English = 2
};

// Message formats of the core, printf style, used with logWarning and logError.
extern const char* const E_UndefinedClass;         // package, name
extern const char* const E_AlreadyDefinedClass;    // package, name
extern const char* const E_UndefinedClassType;     // name, kind of class
extern const char* const E_UndefinedEnumTypeValue; // enum type, value

class FbmEngine
{
public:
  virtual ~FbmEngine();
  FbmEngine(const FbmEngine&)            = delete;
  FbmEngine& operator=(const FbmEngine&) = delete;

  virtual FbmObjectModel*        getObjectModel() const;
  virtual FbmObjectRepository*   getObjectRepository() const;
  virtual FbmExchanger*          getClassExchanger() const;
  virtual FbmExchanger*          getObjectExchanger() const;
  virtual FbmExchanger*          getBaseClassExchanger() const;
  virtual FbmExchanger*          getBaseObjectExchanger() const;
  virtual FbmExchanger*          getUserAttrExchanger() const;
  virtual FbmRecObjectExchanger* getRecObjectExchanger() const;
  virtual FbmEngineOsUtils*      getOsUtils() const;

  // The engine's settings: values by small integer key; a boolean that is absent reads false.
  QivProperties&       getSettings() { return *_settings; }
  const QivProperties& getSettings() const { return *_settings; }

  // The rule engine opened at start-up; null when its library is absent or refused to start.
  IRecAPI* getRecEngine() const { return _recEngine; }
  void     setRecObjectExchanger(FbmRecObjectExchanger* exchanger);
  // The installed rule-engine object exchanger handed to the caller (none is installed after),
  // so that one installed for a while can give the engine its own back with its id maps.
  FbmRecObjectExchanger* releaseRecObjectExchanger() { return _recObjectExchanger.release(); }

  // The customisation base: the classes every knowledge library builds on. Setting the path
  // reads the file into the object model; a file that cannot be read or is damaged throws the
  // reason, and the engine keeps its model as it was and the path unset.
  void               setRepositoryBaseFilePath(const std::string& path);
  const std::string& getRepositoryBaseFilePath() const { return _repositoryBaseFilePath; }

  // Replaces the repository's knowledge by the file's (merge: adds to it). Throws the reason
  // when the file cannot be read or is damaged; the repository then keeps its content.
  void loadRepository(const std::string& path, StorageFormats format, bool merge);
  // Writes the repository (a temporary file renamed over the target); throws the reason on
  // failure, leaving the old file as it was.
  void        saveRepository(const std::string& path, StorageFormats format, bool compact) const;
  std::string saveRepositoryToStr(StorageFormats format) const;
  // Reads the tolerance defaults of one unit system; throws the reason on failure.
  void loadToleranceDefaults(const std::string& path, QivUnits units);

  // The geometry exchanger of the body that holds the entity: made on first need, replaced when
  // the entity lies on another body. Null while none is bound or no exchanger can be made.
  FbmGeomExchanger* getGeomExchanger() const { return _geomExchanger.get(); }
  void              setGeomExchanger(const tag_t& entity);

  void registerProgressListener(IFbmEngineProgressListener* listener) { _listener = listener; }
  IFbmEngineProgressListener* getProgressListener() const { return _listener; }
  void                        progressStart(std::uint64_t steps, bool percentage);
  void                        progressFinish();
  void                        progressUpdate(std::uint64_t value, bool percentage);
  void                        progressStatus(const std::string& text);

  // Whether messages of that level are wanted (the debug flag above).
  bool log(int level) const;
  void logMessage(const std::string& text) const;
  void logTrace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void logWarning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void logError(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // --- Operations -----------------------------------------------------------------------------
  // Search of features of the types on the faces, with the search settings; found features are
  // appended to the list. Implemented by the recognition of the engine's find operation.
  void findFeatures(const std::vector<std::string>& featureTypes, const std::vector<tag_t>& faces,
                    const QivProperties& properties, QivObjList<QivFbmFeature*>& features);
  void identifyFeatures(int kind, const std::vector<std::string>& featureTypes,
                        const std::vector<tag_t>& entities, QivObjList<QivFbmFeature*>& features);
  void matchGeometry(const std::string& name, const std::vector<tag_t>& faces,
                     QivObjList<QivFbmFeature*>& features);

  // Operations that the repository's mapping rules make for the features: one per feature and
  // matching rule, its input the feature and its output a feature of the rule's target type with
  // the rule's values.
  void mapFeatures(const QivObjList<QivFbmFeature*>& features,
                   QivObjList<QivFbmOperation*>&     operations);
  // The feature-to-feature form: the output features of those operations.
  void mapFeatures(const QivObjList<QivFbmFeature*>& features, QivObjList<QivFbmFeature*>& mapped);
  // The objects of the type (null: any; a derived type counts) that the engine's filter of that
  // name (empty: no filter) accepts, in input order. A filter judges the host object that an
  // engine object stands for; an object that stands for none does not pass a named filter, and a
  // name of no filter is logged as an error and lets nothing pass.
  std::vector<QivObject*> filterObjects(const std::vector<QivObject*>& objects,
                                        const QivClass* type, const std::string& filterName) const;
  // Named filters of the engine; a filter of the same name replaces the earlier one.
  void                       addFilter(const Memory::SharedPtr<IFilter>& filter);
  Memory::SharedPtr<IFilter> getFilter(const std::string& name) const;

  // Whether two engine objects differ: another class, or a member whose values differ, numbers
  // of a length, angle or area class by more than the tolerance defaults of the unit system give
  // for it (other numbers exactly). Names and comments do not count.
  bool differ(const QivObject& a, const QivObject& b, QivUnits units = QivUnits::Metric) const;
  // A key of what differ compares exactly: the class, which members hold a value, and the values
  // other than numbers (which compare within a tolerance). Objects that do not differ have the
  // same key, so only objects of one key need comparing; the key is cheap and made once.
  static std::size_t identityKey(const QivObject& object);
  // Appends to the library the inference rule that the operations teach for the feature: the
  // feature's type machined by the operations' types with their tools' types, in list order. The
  // new rule is also appended to rules. False, with nothing added, when there is no feature, no
  // operation, no library, or an operation without a tool.
  bool teachOperations(const QivFbmFeature* feature, const QivObjList<QivFbmOperation*>& operations,
                       QivFbmInferRuleLibrary* library, std::vector<QivFbmInferenceRule>& rules);

  // The rule engine's views (IQivRecCustomization.h): the customisation of the object model, and
  // the machining rule library for features (all operation sets when there are none). Owned by
  // the engine; a later call for a rule library replaces the one given before.
  const IQivRecCustomization* getRecGenObjectModel();
  const IQivRecRuleLibrary*
  getRecGenMachiningRuleLibrary(const QivObjList<QivFbmFeature*>& features);
  const IQivRecRuleLibrary* getRecGenMachiningRuleLibrary();

protected:
  FbmEngine();

  virtual void _init();
  virtual void _initObjectStores();
  virtual void _exitObjectStores();
  virtual void _initObjectExchangers();
  virtual void _exitObjectExchangers();
  virtual void _initUserAttrExchanger();
  virtual void _exitUserAttrExchanger();
  virtual void _initRecObjectExchanger();
  virtual void _exitRecObjectExchanger();
  virtual void _initOsUtils();
  virtual void _exitOsUtils();
  // Opens the rule engine; the core's form loads the rule-engine library of the host's library
  // directory and asks its entry for the interface. A missing library, or one without the
  // entry or whose entry gives no engine, raises the install error naming the file and why.
  virtual IRecAPI* _openRecEngine();

  // The setters hand the object to the engine, which deletes it when the slot is cleared.
  void setObjectModel(FbmObjectModel* model);
  void setObjectRepository(FbmObjectRepository* repository);
  void setClassExchanger(FbmExchanger* exchanger);
  void setObjectExchanger(FbmExchanger* exchanger);
  void setBaseClassExchanger(FbmExchanger* exchanger);
  void setBaseObjectExchanger(FbmExchanger* exchanger);
  void setUserAttrExchanger(FbmExchanger* exchanger);
  void setOsUtils(FbmEngineOsUtils* osUtils);

  IRecAPI* _recEngine = nullptr;

private:
  void vlog(const char* kind, const char* format, va_list args) const;
  void closeRecEngine();

  std::unique_ptr<QivProperties> _settings;
  std::string                    _repositoryBaseFilePath;

  std::unique_ptr<FbmObjectModel>         _objectModel;
  std::unique_ptr<FbmObjectRepository>    _objectRepository;
  std::unique_ptr<FbmExchanger>           _classExchanger;
  std::unique_ptr<FbmExchanger>           _objectExchanger;
  std::unique_ptr<FbmExchanger>           _baseClassExchanger;
  std::unique_ptr<FbmExchanger>           _baseObjectExchanger;
  std::unique_ptr<FbmExchanger>           _userAttrExchanger;
  std::unique_ptr<FbmRecObjectExchanger>  _recObjectExchanger;
  std::unique_ptr<FbmEngineOsUtils>       _osUtils;
  std::unique_ptr<FbmGeomExchanger>       _geomExchanger;
  bool                                    _recOwned = false;
  IFbmEngineProgressListener*             _listener = nullptr;
  std::vector<Memory::SharedPtr<IFilter>> _filters;
  std::unique_ptr<IQivRecCustomization>   _recCustomization;
  std::unique_ptr<IQivRecRuleLibrary>     _recRuleLibrary;
};

// The geometry exchanger: the face graph of one body as the engine's search sees it. Made by the
// find operation's module, which registers its factory at load time; until one is registered the
// engine binds none.
class FbmGeomExchanger
{
public:
  virtual ~FbmGeomExchanger() = default;
  // The body the exchanger works on.
  virtual tag_t getBody() const = 0;
  // Whether the entity (a face, edge or the body) lies on that body.
  virtual bool holds(tag_t entity) const = 0;
  // The features the CAD model carries on the body (the object exchanger's CAD import) that lie
  // on at least one of the entities and are of one of the types (empty: any) or derive from one,
  // appended to features. The kind is the caller's and selects nothing here.
  virtual void importModelFeatures(int kind, const std::vector<std::string>& types,
                                   const std::vector<long>&    entities,
                                   QivObjList<QivFbmFeature*>& features);

  // Geometry both ways. Engine entity numbers are the host tags of the entities; what crosses is
  // only what still exists: a dead tag is dropped on the way in and on the way out, in order and
  // once each.
  // The host entities of engine entity numbers, appended to entities.
  virtual void exportSmGeometry(const QivList<long>& geometry, std::vector<tag_t>& entities) const;
  // The host entities of a geometry value: a list of engine geometry references (a datum list),
  // a list of entity numbers (integers) or a single reference; appended to entities. Any other
  // value gives none.
  virtual void exportGeometry(const QivObject* value, std::vector<tag_t>& entities) const;
  // The engine entity numbers of host entities, appended to geometry. A feature's geometry
  // (otherBodies false) keeps only the entities of this body; an attribute's (true) also those
  // of other bodies.
  virtual void importSmGeometry(const std::vector<tag_t>& entities, QivList<long>& geometry,
                                bool otherBodies) const;
  // Fills a geometry value with references to the host entities (a datum list gets one
  // reference each, an integer list the entity numbers); false when the value is of neither kind.
  virtual bool importGeometry(const std::vector<tag_t>& entities, QivObject* value) const;
  // The faces a feature record's entities stand for on this body, for a search: a face itself
  // and the other faces of its surface (the halves of a split cylinder), an edge its faces, the
  // body all its faces; a face of another body stays itself (the search then refuses the mix),
  // other entities of other bodies and dead tags give none. Appended to faces, each once.
  virtual void expandZqGeometry(const std::vector<tag_t>& entities,
                                std::vector<tag_t>&       faces) const;
  // Forgets what the solid model keeps of bodies (their face graphs); the next search makes
  // them afresh.
  virtual void clearCache();

  // Makes the exchanger of the body that holds the entity; null when the entity is on no body.
  using Factory = std::function<std::unique_ptr<FbmGeomExchanger>(FbmEngine* engine, tag_t entity)>;
  // Installs the factory (an empty one removes it); answers the one it replaces. Without one the
  // host's own exchanger of the entity's solid body is made.
  static Factory        SetFactory(Factory factory);
  static const Factory& GetFactory();

protected:
  FbmGeomExchanger() = default;

private:
  friend class FbmEngine;
  FbmEngine* m_engine = nullptr; // the engine that bound the exchanger
};
} // namespace Vorn::Mfg::Core
