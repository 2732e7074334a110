// The object exchanger's import of library tools: engine tools of the session's tool library,
// read from the library or served from the tool cache.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/LibraryDatabase.h"
#include "cam/Setup.h"
#include "cam/ToolRetrieval.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "om/ObjectStore.h"
#include "sys/Debug.h"

namespace Vorn::Cam
{
namespace
{
// Setting of the object exchanger: library tools of one reference are made as bare objects.
constexpr int kBareLibraryTools = 3;
// Host debug flag: report where the library tools came from.
constexpr const char* kToolCacheFlag = FbmObjectExchanger::dumpLibToolCacheVariableName;

// This gives read access only, and null when there is no session or no library. importLibTools
// asks the session itself, because its query has to set variables on the library.
const Vorn::DBC* toolLibrary()
{
  const CAM_session* session = CAM_session_ask_current();
  return session ? session->AskToolLibrary() : nullptr;
}

// The tool's parameter that holds a library reference given to it.
constexpr int kLibrefParameter = 1085;
} // namespace

UString FbmObjectExchanger::_getZqToolLibref(const CUTTER* tool)
{
  UString libref;
  if (!tool)
    return libref;
  // The reference known to the library takes precedence; parameter 1085 is read only when that one
  // is empty. An empty result is what makes isLibTool answer false.
  LIB_ask_libref_of_ktobject(tool, &libref);
  if (libref.empty() && tool->HasIndex(kLibrefParameter))
    tool->ask_string_value(kLibrefParameter, &libref);
  return libref;
}

bool FbmObjectExchanger::isLibTool(const CUTTER* tool) const
{
  DBC_REQUIRE(tool != nullptr);
  return !_getZqToolLibref(tool).empty();
}

UString FbmObjectExchanger::getFbmLibToolTypeName(FbmRSetExchanger::DbClass dbClass) const
{
  const Vorn::DBC* dbLibrary = toolLibrary();
  DBC_REQUIRE(dbLibrary != nullptr);
  // The database class can be null, as when a reference belongs to no class; the empty name tells
  // the caller so.
  if (!dbLibrary || !dbClass)
    return UString();
  // The package is put in front because the model is searched by the qualified name: a database
  // class translated to "Mill" becomes the package name followed by ".Mill".
  return UString(std::string(QivFbmObjectModel::MacToolPackageName) + "." +
                 _rsetExchanger.getFbmClassName(dbLibrary, dbClass).str());
}

UString FbmObjectExchanger::getFbmLibToolTypeName(const CUTTER* tool) const
{
  DBC_REQUIRE(tool != nullptr);
  const Vorn::DBC* dbLibrary = toolLibrary();
  DBC_REQUIRE(dbLibrary != nullptr);
  const UString libref = _getZqToolLibref(tool);
  if (!dbLibrary || libref.empty())
    return UString();
  UString name = getFbmLibToolTypeName(_rsetExchanger.getDbClass(dbLibrary, libref));
  // With base types for stubs, a tool whose class the knowledge lacks is a tool of the base class.
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  // The overload for a database class has no such fallback, so importLibTools still logs a class
  // the knowledge lacks, even with this setting on.
  if (getSettings().getBool(4) && model && !model->getClass(name.str()))
    name = UString(QivFbmObjectModel::ToolTypeName);
  return name;
}

void FbmObjectExchanger::_initToolLibraryQuery(Vorn::DBC* library) const
{
  DBC_REQUIRE(library != nullptr);
  if (!library)
    return;
  CUTTER_assm_lib_set_dbc(library);
  const int units = Vorn::Mfg::Core::FbmExchanger::getZqPartUnits(NULL_TAG);
  // A negative answer is no usable unit, and the library's unit variable is then left alone.
  // Otherwise the number is passed as text, 1 as "1".
  if (units >= 0)
    library->SetVariable(toolLibUnitAttributeName, UString(std::to_string(units)));
}

void FbmObjectExchanger::_exitToolLibraryQuery(Vorn::DBC* library) const
{
  DBC_REQUIRE(library != nullptr);
  if (!library)
    return;
  CUTTER_clear_vars();
  // Machine and material are emptied although _initToolLibraryQuery does not set them, so that
  // values left from elsewhere do not narrow the next search.
  library->SetVariable(toolLibMachineAttributeName, UString());
  library->SetVariable(toolLibMaterialAttributeName, UString());
}

QivObjList<QivFbmTool*>
FbmObjectExchanger::importLibTools(const std::function<bool(const QivClass*)>& filter,
                                   const UString&                              libref) const
{
  // The work runs in three stages: choose the engine classes, gather the tools of each class from
  // the cache or the database, then narrow the result to the reference. The cache is only read
  // here, and its tools are handed out as the same objects each time, not as copies. A null filter
  // accepts every class.
  QivObjList<QivFbmTool*> result;
  const CAM_session*      session   = CAM_session_ask_current();
  Vorn::DBC*              dbLibrary = session ? session->AskToolLibrary() : nullptr;
  DBC_REQUIRE(dbLibrary != nullptr);
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  if (!dbLibrary || !model)
    return result;
  const QivClass* toolBase = model->getClass(QivFbmObjectModel::ToolTypeName);

  // In whole-library mode every class of the library is asked for, else the one holding the
  // reference (every class for no reference).
  const UString                asked = session->IsWholeLibrary() ? UString() : libref;
  std::vector<const QivClass*> types;
  for (FbmRSetExchanger::DbClass dbClass : _rsetExchanger.getDbClasses(dbLibrary, asked, false))
  {
    const UString   name = getFbmLibToolTypeName(dbClass);
    const QivClass* type = model->getClass(name.str());
    // An unusable class costs only its own tools: it is logged and the remaining classes go on.
    if (!type || !type->inherits(toolBase))
    {
      getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, name.utf8(), "Tool Type");
      continue;
    }
    if (!filter || filter(type))
      types.push_back(type);
  }

  // The search sees the records of the work part's units while it runs; whatever way it ends,
  // the library's search variables are cleared again for the next caller.
  struct QueryScope
  {
    const FbmObjectExchanger& exchanger;
    Vorn::DBC*                library;
    ~QueryScope() { exchanger._exitToolLibraryQuery(library); }
  };
  _initToolLibraryQuery(dbLibrary);
  const QueryScope query{*this, dbLibrary};

  int cacheClasses = 0, cacheTools = 0, dbClasses = 0, dbTools = 0;
  for (const QivClass* type : types)
  {
    // A cached class is returned whole, whatever reference was asked for; the pass over the result
    // further down sorts that out. An entry with an empty list is a hit too, and the database is
    // not asked again.
    if (const auto cached = _toolCache.find(type); cached != _toolCache.end())
    {
      ++cacheClasses;
      cacheTools += static_cast<int>(cached->second.size());
      for (QivFbmTool* tool : cached->second)
        result.append(tool);
      continue;
    }
    ++dbClasses;
    // A bare tool carries the reference but no library values, so no records are read for it.
    // Without a reference there would be nothing to put into it, and the setting is ignored.
    if (!libref.empty() && getSettings().getBool(kBareLibraryTools))
    {
      if (auto* tool = dynamic_cast<QivFbmTool*>(createObject(type)))
      {
        tool->setLibref(libref.str());
        result.append(tool);
        ++dbTools;
      }
      continue;
    }
    // Objects that are no tools are dropped and not counted.
    for (QivFbmObject* object : _rsetExchanger.importObjects(dbLibrary, nullptr, type, libref))
      if (auto* tool = dynamic_cast<QivFbmTool*>(object))
      {
        result.append(tool);
        ++dbTools;
      }
  }
  if (!libref.empty())
  {
    // With the reference "T1" and a cached class holding T1, T2 and T3, only T1 stays. The counts
    // were taken earlier, so the report below tells how many tools were loaded, not how many are
    // returned.
    QivObjList<QivFbmTool*> kept;
    const auto              byLibref = QivFbmTool::byLibref(libref.str());
    for (QivFbmTool* tool : result)
      if (byLibref(tool))
        kept.append(tool);
    result = kept;
  }
  if (RDEBUG_ask_flag(kToolCacheFlag, 0) == 1)
  {
    logMessage(UString::Format("FbmEngine::ToolCache> Number of tool classes (# tools) loaded "
                               "from the cache - %d ( %d )",
                               cacheClasses, cacheTools)
                   .str());
    logMessage(UString::Format("FbmEngine::ToolCache> Number of tool classes (# tools) loaded "
                               "from the database - %d ( %d )",
                               dbClasses, dbTools)
                   .str());
  }
  return result;
}

QivFbmTool* FbmObjectExchanger::importLibTool(const UString& libref) const
{
  DBC_REQUIRE(!libref.empty());
  if (libref.empty())
    return nullptr;
  // The list has to live until link() below has run, since it may hold the only link to a newly
  // made tool. When several tools match, the first is taken, in the order the library's classes
  // were searched.
  const QivObjList<QivFbmTool*> tools = importLibTools(nullptr, libref);
  QivFbmTool*                   tool  = tools.getFirst();
  if (!tool)
    return nullptr;
  // The caller holds one link of the tool; the current setup files it too.
  tool->link();
  if (_currentSetup)
    tool->setSetup(_currentSetup);
  return tool;
}

QivFbmTool* FbmObjectExchanger::importLibTool(const CUTTER* tool) const
{
  DBC_REQUIRE(tool != nullptr);
  QivFbmTool* fbmTool = importLibTool(_getZqToolLibref(tool));
  // The cutter's own parameters are read after the library's values, so where both supply a value
  // the cutter's is written last. A cutter without a reference never gets this far, as the call
  // above returns null for it.
  if (fbmTool)
    _paramExchanger.importParam(tool, fbmTool);
  return fbmTool;
}

// ---- machine tools and the current setup ----

UString FbmObjectExchanger::getFbmMacToolTypeName(const CUTTER* tool) const
{
  DBC_REQUIRE(tool != nullptr);
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  if (!tool || !model)
    return UString();
  const QivClass* base   = model->getClass(QivFbmObjectModel::ToolTypeName);
  UString         name   = _paramExchanger.getFbmParamClassName(tool);
  const QivClass* byName = model->getClass(name.str());
  // The host type and subtype are consulted only when the parameter class name leads to no tool
  // class, and their class is accepted only if it is a tool type below the base. Failing both, the
  // first name stays and can be shown in an error.
  if (!byName || !byName->inherits(base))
  {
    const tag_t     tag = tool->Tag();
    const QivClass* byType =
        model->getClassByZqType(Vorn::Cam::FbmExchanger::getZqEntityType(tag),
                                Vorn::Cam::FbmExchanger::getZqEntitySubtype(tag));
    if (dynamic_cast<const QivFbmToolType*>(byType) && byType->inherits(base))
      name = UString(byType->getName());
  }
  // The fallback is for names the model does not know at all. A known class that is no tool keeps
  // its name, and importMacTool rejects it.
  if (getSettings().getBool(4) && !model->getClass(name.str()))
    name = UString(QivFbmObjectModel::ToolTypeName);
  return name;
}

UString FbmObjectExchanger::getFbmToolTypeName(const CUTTER* tool) const
{
  return isLibTool(tool) ? getFbmLibToolTypeName(tool) : getFbmMacToolTypeName(tool);
}

QivFbmTool* FbmObjectExchanger::selectMacTool(const UString& name) const
{
  // With no current setup there is nowhere to look, so importMacTool makes a new object each time.
  if (!_currentSetup)
    return nullptr;
  const auto byName = QivFbmObject::byName(name.str());
  // The first tool of that name is returned without an added link; a caller that keeps it has to
  // link it, as importMacTool does.
  for (QivFbmTool* tool : _currentSetup->getTools())
    if (byName(tool))
      return tool;
  return nullptr;
}

QivFbmTool* FbmObjectExchanger::selectMacTool(const CUTTER* tool) const
{
  DBC_REQUIRE(tool != nullptr);
  return tool ? selectMacTool(tool->GetUserObjectName()) : nullptr;
}

QivFbmTool* FbmObjectExchanger::importMacTool(const CUTTER* tool) const
{
  DBC_REQUIRE(tool != nullptr);
  if (!tool)
    return nullptr;
  if (QivFbmTool* known = selectMacTool(tool))
  {
    // A tool of the same name is reused as it stands, and the cutter's parameters are not read
    // again. The link gives the caller the same claim as on a newly made tool, so both ways are
    // released alike.
    known->link();
    return known;
  }
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  const UString         name  = getFbmMacToolTypeName(tool);
  const QivClass*       type  = model ? model->getClass(name.str()) : nullptr;
  if (!type || !type->inherits(model->getClass(QivFbmObjectModel::ToolTypeName)))
  {
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, name.utf8(), "Tool Type");
    return nullptr;
  }
  auto* fbmTool = dynamic_cast<QivFbmTool*>(createObject(type));
  if (!fbmTool)
    return nullptr;
  fbmTool->link();
  // Filing the tool in the setup is what lets selectMacTool find it on a later import.
  if (_currentSetup)
    fbmTool->setSetup(_currentSetup);
  importMacTool(tool, fbmTool);
  return fbmTool;
}

void FbmObjectExchanger::importMacTool(const CUTTER* tool, QivFbmTool* fbmTool) const
{
  DBC_REQUIRE((tool != nullptr) && (fbmTool != nullptr));
  if (tool && fbmTool)
    _paramExchanger.importParam(tool, fbmTool);
}

QivObjList<QivFbmTool*>
FbmObjectExchanger::importMacTools(const std::function<bool(const QivClass*)>& filter) const
{
  QivObjList<QivFbmTool*> result;
  const SETUP*            setup = getCurrentZqSetup();
  DBC_REQUIRE(getCurrentZqSetup() != nullptr);
  if (!setup)
    return result;
  for (const tag_t tag :
       getZqGroupMembers(setup->ask_root(SETUP_machine_view), CUTTER::ThisClassId, true))
  {
    // A tag that does not resolve to a cutter is skipped, as is a cutter whose import fails, so
    // one bad member does not stop the rest.
    const auto* tool = dynamic_cast<const CUTTER*>(TAG_ask_pointer_of_tag(tag));
    if (!tool)
      continue;
    QivFbmTool* fbmTool = importMacTool(tool);
    if (!fbmTool)
      continue;
    // The filter sees the class only after the import, so a rejected tool has still been created
    // and, with a current setup, filed there. Appending has to come before the purge, which gives
    // back the link taken by importMacTool.
    if (!filter || filter(fbmTool->getClass()))
      result.append(fbmTool);
    fbmTool->purge(); // the list holds it now, or nobody asked for it
  }
  return result;
}

QivFbmTool* FbmObjectExchanger::importTool(const CUTTER* tool) const
{
  // Either way the caller receives one link of the tool and has to give it back.
  return isLibTool(tool) ? importLibTool(tool) : importMacTool(tool);
}

QivFbmSetup* FbmObjectExchanger::setCurrentZqSetup(const SETUP* setup)
{
  DBC_REQUIRE(setup != nullptr);
  const FbmObjectModel* model        = getCamEngine()->getObjectModel();
  const QivClass*       fbmSetupType = model ? model->getSetupType() : nullptr;
  DBC_ASSERT(fbmSetupType != nullptr);
  // A failure up to the creation of the new object leaves the previous setup in place and current.
  if (!setup || !fbmSetupType)
    return nullptr;
  auto* fbmSetup = dynamic_cast<QivFbmSetup*>(createObject(fbmSetupType));
  if (!fbmSetup)
    return nullptr;
  // Only the tag ties the engine setup to the host setup; getCurrentZqSetup finds its way back
  // through it.
  fbmSetup->setExtTag(static_cast<long>(setup->Tag()));
  // The setup made for a CAM setup is the exchanger's: it replaces the one made before.
  _madeSetups.clear();
  _madeSetups.append(fbmSetup);
  // This has to follow directly: clearing the list may have released the setup that the pointer
  // still named.
  _currentSetup = fbmSetup;
  return fbmSetup;
}

SETUP* FbmObjectExchanger::getCurrentZqSetup() const
{
  if (!_currentSetup)
    return SETUP_ask_current_setup();
  // The tag is resolved anew on each call, and one that leads to no setup gives null, which
  // importMacTools checks for.
  return dynamic_cast<SETUP*>(
      TAG_ask_pointer_of_tag(static_cast<tag_t>(_currentSetup->getExtTag())));
}
} // namespace Vorn::Cam
