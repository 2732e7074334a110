/*
 * Holds one engine together: it makes the object model, repository, exchangers, rule engine and
 * host utilities in _init and takes them down in the destructor, users before what they use.
 * Geometry passes through an exchanger bound to one body, which setGeomExchanger replaces when an
 * entity of another body comes up; it turns host tags into engine numbers and back, dropping dead
 * tags and duplicates. The load and save methods check their preconditions and throw std::string
 * before the model or repository is touched. Progress goes to the listener or else to the host
 * utilities, and messages go to the host's log.
 */
#include "fbm/FbmEngine.h"

#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmEngineOsUtils.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/FbmRecObjectExchanger.h"
#include "fbm/IQivRecCustomization.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivList.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "kernel/FaceGraph.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "rules/IRecAPI.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Log.h"
#include "sys/SearchServices.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace Vorn::Mfg::Core
{
// These are printf formats, so the arguments must be C strings in the order of the text: for
// E_AlreadyDefinedClass the package, then the class name.
const char* const E_UndefinedClass         = "Undefined class '%s.%s'";
const char* const E_AlreadyDefinedClass    = "Class '%s.%s' is already defined";
const char* const E_UndefinedClassType     = "Undefined class '%s' of kind %s";
const char* const E_UndefinedEnumTypeValue = "Enumeration '%s' has no value '%s'";

namespace
{
// The debug flag whose value is the highest message level that is written.
constexpr const char* kLogFlag = "FBM_ENGINE_LOG";

// One factory serves all engines of the process. As a function-local static it is built on first
// use, so it can be set even while other files' statics are being initialised.
FbmGeomExchanger::Factory& geomFactory()
{
  static FbmGeomExchanger::Factory factory;
  return factory;
}

// The host's own exchanger while no other is installed: the solid body of the entity, its faces
// and edges; engine entity numbers are host tags.
class BodyGeomExchanger : public FbmGeomExchanger
{
public:
  explicit BodyGeomExchanger(tag_t body) : m_body(body) {}
  tag_t getBody() const override { return m_body; }
  // The comparison relies on m_body not being NULL_TAG, since the body queries answer that for a
  // tag that is no face or edge. hostGeomExchanger makes no exchanger without a body.
  bool  holds(tag_t entity) const override
  {
    return entity == m_body || VK_face_ask_body_sm(entity) == m_body ||
           VK_edge_ask_body_sm(entity) == m_body;
  }

private:
  tag_t m_body;
};

// Tries the entity as a face, then as an edge, and last as a body itself. Anything else gives
// null, which leaves the engine without a geometry exchanger.
std::unique_ptr<FbmGeomExchanger> hostGeomExchanger(tag_t entity)
{
  tag_t body = VK_face_ask_body_sm(entity);
  if (body == NULL_TAG)
    body = VK_edge_ask_body_sm(entity);
  if (int cls = 0;
      body == NULL_TAG && QB_ENTITY_ask_class(entity, &cls) == 0 && cls == QB_CLASS_body)
    body = entity;
  return body != NULL_TAG ? std::make_unique<BodyGeomExchanger>(body) : nullptr;
}
} // namespace

// Appends the CAD features that pass both filters. The filters treat an empty list differently: no
// types means every type passes, but no entities means no feature does. Without an engine, or with
// an object exchanger of another kind, nothing is appended.
void FbmGeomExchanger::importModelFeatures(int /*kind*/, const std::vector<std::string>& types,
                                           const std::vector<long>&    entities,
                                           QivObjList<QivFbmFeature*>& features)
{
  auto* exchanger =
      m_engine ? dynamic_cast<FbmObjectExchanger*>(m_engine->getObjectExchanger()) : nullptr;
  if (exchanger == nullptr)
    return;
  QivObjList<QivFbmFeature*> cad;
  exchanger->importCadFeatures(cad);
  const std::set<long> wanted(entities.begin(), entities.end());
  for (QivFbmFeature* feature : cad)
  {
    bool ofType = types.empty();
    // Climbs the super classes, so naming a base class in types also selects the features of the
    // classes below it.
    for (const QivClass* c = feature->getClass(); c != nullptr && !ofType; c = c->getSuper())
      ofType = std::find(types.begin(), types.end(), c->getSimpleName()) != types.end();
    bool on = false;
    // One entity in common is enough; the feature need not lie wholly on the wanted ones.
    for (long e : feature->getGeometry())
      on = on || wanted.count(e) != 0;
    if (ofType && on)
      features.append(feature);
  }
}

namespace
{
// The class that comes back is not used; the zero return code alone tells that the tag still names
// an entity.
bool alive(tag_t entity)
{
  int cls = 0;
  return entity != NULL_TAG && QB_ENTITY_ask_class(entity, &cls) == 0;
}

// Keeps the order of first appearance, which a set would lose. The search is linear, so long lists
// cost quadratic time.
void appendOnce(std::vector<tag_t>& out, tag_t entity)
{
  if (std::find(out.begin(), out.end(), entity) == out.end())
    out.push_back(entity);
}
} // namespace

// Adds to entities without clearing it, and a tag that is there already is not added again.
// Numbers that no longer name a live entity are left out without an error.
void FbmGeomExchanger::exportSmGeometry(const QivList<long>& geometry,
                                        std::vector<tag_t>&  entities) const
{
  for (long number : geometry)
    if (alive(static_cast<tag_t>(number)))
      appendOnce(entities, static_cast<tag_t>(number));
}

// Lists are flattened by recursion: a list of references to 5, 7 and 5 adds 5 and 7. A null value
// or one of another kind adds nothing.
void FbmGeomExchanger::exportGeometry(const QivObject* value, std::vector<tag_t>& entities) const
{
  if (const auto* ref = dynamic_cast<const QivRefGeometry*>(value))
  {
    if (alive(static_cast<tag_t>(ref->getEntity())))
      appendOnce(entities, static_cast<tag_t>(ref->getEntity()));
  }
  else if (const auto* list = dynamic_cast<const QivObjListValue*>(value))
  {
    for (const QivObject* item : list->items())
      exportGeometry(item, entities);
  }
  else if (const auto* numbers = dynamic_cast<const QivListValue*>(value))
    exportSmGeometry(numbers->integers(), entities);
}

// Without otherBodies only entities of this exchanger's body are taken. Duplicates are dropped
// among the given entities, not against numbers that geometry held before the call.
void FbmGeomExchanger::importSmGeometry(const std::vector<tag_t>& entities, QivList<long>& geometry,
                                        bool otherBodies) const
{
  std::vector<tag_t> kept;
  for (tag_t entity : entities)
    if (alive(entity) && (otherBodies || holds(entity)))
      appendOnce(kept, entity);
  for (tag_t entity : kept)
    geometry.append(static_cast<long>(entity));
}

// Fills a list of references or a list of integers, whichever the value is. The type checks come
// before the first append, so a false answer leaves the value as it was. A value of another kind,
// a single reference included, is refused. Entities of other bodies are accepted, as holds is not
// asked.
bool FbmGeomExchanger::importGeometry(const std::vector<tag_t>& entities, QivObject* value) const
{
  std::vector<tag_t> kept;
  for (tag_t entity : entities)
    if (alive(entity))
      appendOnce(kept, entity);
  if (auto* list = dynamic_cast<QivObjListValue*>(value))
  {
    const auto*     listClass = dynamic_cast<const QivObjListClass*>(list->getClass());
    const QivClass* ref =
        m_engine && m_engine->getObjectModel()
            ? m_engine->getObjectModel()->getClass(QivFbmObjectModel::RefGeometryTypeName)
            : nullptr;
    // A reference must fit the list: its items are references or the datum they derive from.
    if (ref == nullptr || listClass == nullptr || listClass->getItemClass() == nullptr ||
        !ref->inherits(listClass->getItemClass()))
      return false;
    for (tag_t entity : kept)
    {
      // The cast relies on the class registered under RefGeometryTypeName creating QivRefGeometry
      // objects.
      auto* item = static_cast<QivRefGeometry*>(ref->createObject());
      item->setEntity(static_cast<long>(entity));
      list->items().append(item);
    }
    return true;
  }
  if (auto* numbers = dynamic_cast<QivListValue*>(value))
  {
    const auto* listClass = dynamic_cast<const QivListClass*>(numbers->getClass());
    if (listClass == nullptr || listClass->getItemClass() != QivIntegerClass::getInstance())
      return false;
    for (tag_t entity : kept)
      numbers->integers().append(static_cast<long>(entity));
    return true;
  }
  return false;
}

// Widens a selection to whole face groups. A face in a group of three adds all three, an edge adds
// the faces it joins, and the body adds all its faces. If the face graph cannot be had, faces
// stays unchanged.
void FbmGeomExchanger::expandZqGeometry(const std::vector<tag_t>& entities,
                                        std::vector<tag_t>&       faces) const
{
  std::shared_ptr<const Kernel::FaceGraph> graph;
  if (Kernel::AskFaceGraph(getBody(), graph) != 0 || graph == nullptr)
    return;
  for (tag_t entity : entities)
  {
    if (!alive(entity))
      continue;
    // A face of another body stays as it is, so that the search refuses the mixed faces with
    // its own error instead of searching a part of them.
    if (!holds(entity))
    {
      // An edge or body outside this body has no such role and is dropped.
      if (VK_face_ask_body_sm(entity) != NULL_TAG)
        appendOnce(faces, entity);
      continue;
    }
    if (entity == getBody())
    {
      for (const Kernel::GraphFace& f : graph->faces)
        appendOnce(faces, f.tag);
      continue;
    }
    const int index = graph->FaceIndex(entity);
    // The body and foreign entities were dealt with above, so an entity that is not in the graph's
    // face list is treated as an edge.
    if (index < 0)
    {
      std::vector<tag_t> ofEdge;
      VK_edge_ask_faces_sm(entity, ofEdge);
      for (tag_t f : ofEdge)
        appendOnce(faces, f);
      continue;
    }
    const int group = graph->faces[static_cast<std::size_t>(index)].group;
    // A negative group means the face belongs to none and stands for itself; it must not be used
    // as an index.
    if (group < 0)
      appendOnce(faces, entity);
    else
      for (int member : graph->groups[static_cast<std::size_t>(group)])
        appendOnce(faces, graph->faces[static_cast<std::size_t>(member)].tag);
  }
}

// The next expandZqGeometry asks for a graph again. One that is still in use stays valid through
// its shared_ptr.
void FbmGeomExchanger::clearCache()
{
  Kernel::ClearFaceGraphs();
}

// Answers the previous factory so that the caller can put it back. An empty factory brings back
// the host's own exchanger. Exchangers already made are not replaced by this call.
FbmGeomExchanger::Factory FbmGeomExchanger::SetFactory(Factory factory)
{
  Factory previous = std::move(geomFactory());
  geomFactory()    = std::move(factory);
  return previous;
}

const FbmGeomExchanger::Factory& FbmGeomExchanger::GetFactory()
{
  return geomFactory();
}

// Only the settings exist after construction; the getters answer null until _init or a setter
// supplies the objects.
FbmEngine::FbmEngine() : _settings(std::make_unique<QivProperties>()) {}

FbmEngine::~FbmEngine()
{
  // Reverse order of _init: what is made last may use what was made first. Only the rule engine
  // goes before the hooks: once started for a generation its memory is the hooks' host memory.
  _geomExchanger.reset();
  // This exchanger was built with the pointer to the rule engine, so it goes before that engine is
  // closed.
  _exitRecObjectExchanger();
  closeRecEngine();
  _exitOsUtils();
  _exitUserAttrExchanger();
  _exitObjectExchangers();
  _exitObjectStores();
}

FbmObjectModel* FbmEngine::getObjectModel() const
{
  return _objectModel.get();
}
FbmObjectRepository* FbmEngine::getObjectRepository() const
{
  return _objectRepository.get();
}
FbmExchanger* FbmEngine::getClassExchanger() const
{
  return _classExchanger.get();
}
FbmExchanger* FbmEngine::getObjectExchanger() const
{
  return _objectExchanger.get();
}
FbmExchanger* FbmEngine::getBaseClassExchanger() const
{
  return _baseClassExchanger.get();
}
FbmExchanger* FbmEngine::getBaseObjectExchanger() const
{
  return _baseObjectExchanger.get();
}
FbmExchanger* FbmEngine::getUserAttrExchanger() const
{
  return _userAttrExchanger.get();
}
FbmRecObjectExchanger* FbmEngine::getRecObjectExchanger() const
{
  return _recObjectExchanger.get();
}
FbmEngineOsUtils* FbmEngine::getOsUtils() const
{
  return _osUtils.get();
}

// Takes ownership and deletes the previous model at once, as the other setters do with theirs. A
// repository is built on its model, so replacing the model alone would leave the repository with
// the deleted one.
void FbmEngine::setObjectModel(FbmObjectModel* model)
{
  _objectModel.reset(model);
}
void FbmEngine::setObjectRepository(FbmObjectRepository* repository)
{
  _objectRepository.reset(repository);
}
void FbmEngine::setClassExchanger(FbmExchanger* exchanger)
{
  _classExchanger.reset(exchanger);
}
void FbmEngine::setObjectExchanger(FbmExchanger* exchanger)
{
  _objectExchanger.reset(exchanger);
}
void FbmEngine::setBaseClassExchanger(FbmExchanger* exchanger)
{
  _baseClassExchanger.reset(exchanger);
}
void FbmEngine::setBaseObjectExchanger(FbmExchanger* exchanger)
{
  _baseObjectExchanger.reset(exchanger);
}
void FbmEngine::setUserAttrExchanger(FbmExchanger* exchanger)
{
  _userAttrExchanger.reset(exchanger);
}
void FbmEngine::setRecObjectExchanger(FbmRecObjectExchanger* exchanger)
{
  _recObjectExchanger.reset(exchanger);
}
void FbmEngine::setOsUtils(FbmEngineOsUtils* osUtils)
{
  _osUtils.reset(osUtils);
}

// The order follows the dependencies: the repository needs the model, and the exchanger for rule
// objects needs the rule engine. A rule engine that is set already is kept and no second one is
// opened.
void FbmEngine::_init()
{
  _initObjectStores();
  _initObjectExchangers();
  _initUserAttrExchanger();
  if (!_recEngine)
    _recEngine = _openRecEngine();
  _initRecObjectExchanger();
  _initOsUtils();
}

void FbmEngine::_initObjectStores()
{
  auto* model = new FbmObjectModel(this);
  setObjectModel(model);
  setObjectRepository(new FbmObjectRepository(this, model));
}

void FbmEngine::_exitObjectStores()
{
  // The repository is built on the model: it goes first.
  _objectRepository.reset();
  _objectModel.reset();
}

// The two base exchangers are not made here and stay null until their setters are called, but
// _exitObjectExchangers frees them too.
void FbmEngine::_initObjectExchangers()
{
  setClassExchanger(new FbmClassExchanger(this));
  setObjectExchanger(new FbmObjectExchanger(this));
}

void FbmEngine::_exitObjectExchangers()
{
  _baseObjectExchanger.reset();
  _baseClassExchanger.reset();
  _objectExchanger.reset();
  _classExchanger.reset();
}

void FbmEngine::_initUserAttrExchanger() {}
void FbmEngine::_exitUserAttrExchanger()
{
  _userAttrExchanger.reset();
}

void FbmEngine::_initRecObjectExchanger()
{
  // With no rule engine there is nothing to exchange with, so getRecObjectExchanger goes on
  // answering null.
  if (_recEngine)
    setRecObjectExchanger(new FbmRecObjectExchanger(this, _recEngine));
}

void FbmEngine::_exitRecObjectExchanger()
{
  _recObjectExchanger.reset();
}

void FbmEngine::_initOsUtils()
{
  setOsUtils(new FbmEngineOsUtils(this));
}
void FbmEngine::_exitOsUtils()
{
  _osUtils.reset();
}

IRecAPI* FbmEngine::_openRecEngine()
{
  // The rule engine ships with the host: an engine without it cannot generate anything, so a
  // missing or foreign library is a broken installation, told with the file and the reason.
  std::string reason;
  IRecAPI*    api = FbmEngineOsUtils::OpenRuleEngine(reason);
  if (!api)
  {
    logError("No rule engine: %s", reason.c_str());
    System::InstallUtils::RaiseLibraryInstallError(reason);
  }
  // This mark is what makes closeRecEngine release the engine; one that was not opened here is
  // merely forgotten.
  _recOwned = true;
  return api;
}

// May be called more than once: the pointer is cleared, so a second call releases nothing.
void FbmEngine::closeRecEngine()
{
  // The host's loader keeps the library loaded for the life of the process; only the engine this
  // engine made is given back.
  if (_recEngine && _recOwned)
    _recEngine->recRelease();
  _recEngine = nullptr;
  _recOwned  = false;
}

// Needs the object model, so it comes after _init. A QivException from the load is rethrown as its
// message, which gives callers the same exception type as the missing model does. The path is
// recorded only after a successful load, so a failed one keeps the earlier path. With a class
// exchanger of another kind the import step is skipped.
void FbmEngine::setRepositoryBaseFilePath(const std::string& path)
{
  if (!_objectModel)
    throw std::string("The engine has no object model to read " + path + " into");
  try
  {
    _objectModel->getDynModel().loadCustomizationBase(path);
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
  _repositoryBaseFilePath = path;
  // The application's classes go below the base classes, before any knowledge names them.
  if (auto* classes = dynamic_cast<FbmClassExchanger*>(getClassExchanger()))
    classes->importClasses();
}

void FbmEngine::loadRepository(const std::string& path, StorageFormats format, bool merge)
{
  if (!_objectRepository)
    throw std::string("The engine has no repository to read " + path + " into");
  // The format is checked before the repository is touched, so an unknown one changes nothing that
  // is loaded.
  if (format != StorageFormats::Xml)
    throw std::string(path + ": unknown storage format");
  _objectRepository->loadFromFile(path, merge);
}

void FbmEngine::saveRepository(const std::string& path, StorageFormats format, bool) const
{
  if (!_objectRepository)
    throw std::string("The engine has no repository to write to " + path);
  if (format != StorageFormats::Xml)
    throw std::string(path + ": unknown storage format");
  _objectRepository->saveToFile(path);
}

std::string FbmEngine::saveRepositoryToStr(StorageFormats format) const
{
  if (!_objectRepository || format != StorageFormats::Xml)
    throw std::string("The repository cannot be written in that format");
  return _objectRepository->saveToStr();
}

void FbmEngine::loadToleranceDefaults(const std::string& path, QivUnits units)
{
  if (!_objectModel)
    throw std::string("The engine has no object model for the tolerances of " + path);
  if (path.empty())
    throw std::string("No feature tolerance file found");
  _objectModel->loadToleranceDefaults(path, units);
}

// The current exchanger is kept as long as it holds the entity, so repeated calls for faces of one
// body cost no new one. Otherwise it is replaced, and it becomes null when none can be made for
// the entity.
void FbmEngine::setGeomExchanger(const tag_t& entity)
{
  if (_geomExchanger && _geomExchanger->holds(entity))
    return;
  const FbmGeomExchanger::Factory& factory = FbmGeomExchanger::GetFactory();
  _geomExchanger = factory ? factory(this, entity) : hostGeomExchanger(entity);
  // The host's exchanger is constructed without an engine, so the link is set here.
  // importModelFeatures and the reference lists of importGeometry depend on it.
  if (_geomExchanger)
    _geomExchanger->m_engine = this;
}

// A listener takes the place of the host's progress meter; the two are never both told. With
// neither, the call does nothing. The other progress methods choose in the same way.
void FbmEngine::progressStart(std::uint64_t steps, bool percentage)
{
  if (_listener)
    _listener->fbmEngineProgressStart(steps, percentage);
  else if (_osUtils)
    _osUtils->progressMeterStart(static_cast<std::size_t>(steps), percentage);
}

void FbmEngine::progressFinish()
{
  if (_listener)
    _listener->fbmEngineProgressFinish();
  else if (_osUtils)
    _osUtils->progressMeterFinish();
}

void FbmEngine::progressUpdate(std::uint64_t value, bool percentage)
{
  if (_listener)
    _listener->fbmEngineProgressUpdate(value, percentage);
  else if (_osUtils)
    _osUtils->progressMeterUpdate(static_cast<std::size_t>(value), percentage);
}

void FbmEngine::progressStatus(const std::string& text)
{
  if (_listener)
    _listener->fbmEngineProgressStatus(text);
  else if (_osUtils)
    _osUtils->progressMeterStatus(text);
}

// With the flag at 2, levels 1 and 2 are written and level 3 is not.
bool FbmEngine::log(int level) const
{
  return RDEBUG_ask_flag(kLogFlag, 0) >= level;
}

void FbmEngine::logMessage(const std::string& text) const
{
  ERROR_lprintf("FBM: %s\n", text.c_str());
}

// The buffer bounds the message: text beyond 4095 characters is cut off. The argument list is used
// up here, so the caller may only end it afterwards. A null format writes nothing.
void FbmEngine::vlog(const char* kind, const char* format, va_list args) const
{
  if (!format)
    return;
  char buffer[4096];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  ERROR_lprintf("FBM %s: %s\n", kind, buffer);
}

void FbmEngine::logTrace(const char* format, ...) const
{
  // Tested before the text is formatted, so a trace that is switched off costs little. Warnings
  // and errors have no such test and are written whatever the flag says.
  if (!log(1))
    return;
  va_list args;
  va_start(args, format);
  vlog("trace", format, args);
  va_end(args);
}

void FbmEngine::logWarning(const char* format, ...) const
{
  va_list args;
  va_start(args, format);
  vlog("warning", format, args);
  va_end(args);
}

void FbmEngine::logError(const char* format, ...) const
{
  va_list args;
  va_start(args, format);
  vlog("error", format, args);
  va_end(args);
}
} // namespace Vorn::Mfg::Core
