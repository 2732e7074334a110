/*
 * Fills the engine's class model from what the current CAM session offers. Each import follows one
 * pattern: find the base class in the model, trace, fetch the session's source, then make classes
 * below that base, either here or through the parameter, library and event exchangers. The imports
 * are const because what they change is the model, which is shared through the engine. Library
 * tools and machine tools are made separately and linked at the end, so the machine-tool import
 * has to run after the library-tool import for the links to be found.
 */
#include "engine/Cam_FbmClassExchanger.h"

#include "cam/CamSession.h"
#include "cam/CycleTable.h"
#include "cam/LibraryDatabase.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Post.h"
#include "cam/ToolRetrieval.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "sys/UString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vorn::Cam
{
namespace
{
using Vorn::Mfg::Core::E_AlreadyDefinedClass;
using Vorn::Mfg::Core::E_UndefinedClass;
using ModelNames = Vorn::Mfg::Core::FbmObjectModel;

// Asked anew by each import, so a session opened or closed between two calls is noticed. Null
// means no session, and the callers test for it.
const CAM_session* session()
{
  return CAM_session_ask_current();
}

// Gives null for a null class as well as for one of another kind, so a failed model lookup can be
// passed straight in and tested once afterwards.
QivFbmClass* mutableClass(const QivClass* cls)
{
  return const_cast<QivFbmClass*>(dynamic_cast<const QivFbmClass*>(cls));
}
} // namespace

// Both bases and the three helper exchangers get the same engine, so the classes they make land in
// one model and can find each other.
FbmClassExchanger::FbmClassExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmClassExchanger(engine),
      _udeExchanger(engine), _rsetExchanger(engine), _paramExchanger(engine)
{
}

FbmObjectModel* FbmClassExchanger::getModel() const
{
  auto* model = dynamic_cast<FbmObjectModel*>(Vorn::Mfg::Core::FbmClassExchanger::getModel());
  // Trips only when the engine has a model of some other type; no model at all is accepted. Either
  // way the caller gets null, which the imports turn into a missing base class or test directly.
  DBC_ASSERT(model != nullptr || Vorn::Mfg::Core::FbmClassExchanger::getModel() == nullptr);
  return model;
}

void FbmClassExchanger::importClasses()
{
  importMachines();
  importMaterials();
  importLibTools();
  importOperations();
  importGeometryGroups();
  importUdes();
  importCycles();
}

// The library tools have to exist again before the machine tools are linked to them, hence this
// order.
void FbmClassExchanger::reimportClasses()
{
  importClasses();
  if (_macToolsImported)
    importMacTools();
}

// Shared by machines and materials. It reads the values of one attribute from one library class,
// reduces them to distinct class names, and makes a class below the base for each name the package
// does not have yet. The stages end early on a missing base, library, library class or value.
void FbmClassExchanger::importLibraryNames(const Vorn::DBC* library, const char* what,
                                           const char* baseName, const char* package,
                                           const char* dbClassName, const char* dbAttrName,
                                           bool missingClassIsError) const
{
  const FbmObjectModel* model   = getModel();
  const QivClass*       fbmBase = model ? model->getClass(baseName) : nullptr;
  DBC_ASSERT(fbmBase != nullptr, "fbmBase != nullptr");
  // Tested again after the assertion, since the lines below use the base whether or not the
  // assertion stops the program. The same pairing is used throughout these imports.
  if (fbmBase == nullptr)
    return;
  const std::string plural = std::string(what) + "s";
  if (log(1))
    logMessage(UString::Format("Importing %s: '%s.%s', '%s::%s'", plural.c_str(), package,
                               fbmBase->getName().c_str(), dbClassName, dbAttrName)
                   .str());
  // A missing library is no error here: the import ends quietly, with just the trace message
  // above.
  if (library == nullptr)
    return;
  if (log(1))
  {
    logMessage(UString::Format("Def file: '%s'", library->AskSourcePath().utf8()).str());
    logMessage("Handler file: ''");
    logMessage("Managed mode: 0");
  }
  const Vorn::DBC::Class* dbClass = library->AskClassOfName(dbClassName);
  DBC_ASSERT(dbClass != nullptr, "dbClass != nullptr");
  if (dbClass == nullptr)
  {
    // Importing machines passes true and logs an error; importing materials passes false and logs
    // a warning. Both then stop without making a class.
    if (missingClassIsError)
      getEngine()->logError(E_UndefinedClass, "", dbClassName);
    else
      getEngine()->logWarning(E_UndefinedClass, "", dbClassName);
    return;
  }
  std::vector<UString> values;
  _rsetExchanger.getDbClassAttrValues(library, dbClass, UString(dbAttrName), values);
  if (log(1))
    logMessage(UString::Format("Imported %s descriptions: '%s': %d", what, dbAttrName,
                               static_cast<int>(values.size()))
                   .str());
  if (values.empty())
  {
    std::string capital = what;
    // Works only for a lower-case ASCII first letter, which both callers pass: for "machine", 'm'
    // is 109, and 109 - 97 + 65 = 77 is 'M'.
    capital[0]          = static_cast<char>(capital[0] - 'a' + 'A');
    getEngine()->logWarning("%s '%s' is empty", capital.c_str(), dbAttrName);
    return;
  }
  // Names that map to one class name give one class, named after the first of them.
  std::vector<std::string> kept, keptNames;
  for (const UString& value : values)
  {
    const std::string className = ModelNames::mapName2DbName(value.str());
    // A linear search over what is kept so far, which preserves the order of the library. The two
    // vectors grow together, so kept[i] and keptNames[i] always describe the same value.
    if (std::find(kept.begin(), kept.end(), className) != kept.end())
      continue;
    kept.push_back(className);
    keptNames.push_back(value.str());
  }
  for (std::size_t i = 0; i < kept.size(); ++i)
  {
    const std::string& className = kept[i];
    // The filter above compares only the values of this run; this asks the model, which may hold
    // the class from an earlier import or from loaded knowledge.
    if (getClass(package, className) != nullptr)
    {
      getEngine()->logWarning(E_AlreadyDefinedClass, package, className.c_str());
      continue;
    }
    QivFbmClass* newFbmClass = importClass(className, package, fbmBase);
    DBC_ASSERT(newFbmClass != nullptr, "newFbmClass != nullptr");
    if (newFbmClass == nullptr)
      continue;
    // The class name is the mapped form of the text, so the original wording survives only in the
    // nice name.
    newFbmClass->setNiceName(keptNames[i]);
    if (log(1))
      logMessage(
          UString::Format("Imported %s: '%s[%s]'", what, className.c_str(), keptNames[i].c_str())
              .str());
  }
}

void FbmClassExchanger::importMachines() const
{
  // Without a machine library (or a session) there are no machines to name.
  const CAM_session* cam = session();
  importLibraryNames(cam ? cam->AskMachineLibrary() : nullptr, "machine",
                     QivFbmObjectModel::MachineTypeName, QivFbmObjectModel::MachinePackageName,
                     dbMachineClassName, dbMachineAttributeName, true);
}

void FbmClassExchanger::importMaterials() const
{
  const CAM_session* cam = session();
  importLibraryNames(cam ? cam->AskMaterialLibrary() : nullptr, "material",
                     QivFbmObjectModel::MaterialTypeName, QivFbmObjectModel::MaterialPackageName,
                     dbMaterialClassName, dbMaterialAttributeName, false);
}

// Works in two steps: ask the library for its root classes, then hand each class found under the
// single root to the library exchanger, which makes the engine class below the tool base.
void FbmClassExchanger::importLibTools() const
{
  const FbmObjectModel* model = getModel();
  const QivFbmClass*    fbmBase =
      mutableClass(model ? model->getClass(QivFbmObjectModel::ToolTypeName) : nullptr);
  DBC_ASSERT(fbmBase != nullptr, "fbmBase != nullptr");
  const std::string package = QivFbmObjectModel::ToolPackageName;
  if (fbmBase == nullptr)
    return;
  if (log(1))
    logMessage(UString::Format("Importing library tools: '%s.%s'", package.c_str(),
                               fbmBase->getName().c_str())
                   .str());
  const CAM_session* cam       = session();
  const Vorn::DBC*   dbLibrary = cam ? cam->AskToolLibrary() : nullptr;
  // The steps below read the library: without one the import ends here.
  DBC_ASSERT(cam == nullptr || dbLibrary != nullptr, "dbLibrary != nullptr");
  if (dbLibrary == nullptr)
    return;
  if (log(1))
  {
    logMessage(UString::Format("Def file: '%s'", dbLibrary->AskSourcePath().utf8()).str());
    logMessage("Handler file: ''");
    logMessage("Managed mode: 0");
  }
  // Only a library of one root class names its tool classes unambiguously.
  const std::list<FbmRSetExchanger::DbClass> roots =
      _rsetExchanger.getDbClasses(dbLibrary, nullptr, false);
  if (roots.size() != 1)
    return;
  for (FbmRSetExchanger::DbClass dbClass :
       _rsetExchanger.getDbClasses(dbLibrary, roots.front(), false))
    _rsetExchanger.importDbClass(dbLibrary, dbClass, UString(package), fbmBase);
}

// Runs in two phases. The parameter exchanger first makes the operation classes from the session's
// templates; then a walk over the whole model adds the parameter member and the companion class.
// The walk runs without a session too, so operation classes that came with the knowledge are
// completed as well.
void FbmClassExchanger::importOperations() const
{
  FbmObjectModel*    model   = getModel();
  const QivFbmClass* fbmBase = mutableClass(model ? model->getOperationType() : nullptr);
  DBC_ASSERT(fbmBase != nullptr, "fbmBase != nullptr");
  if (fbmBase == nullptr)
    return;
  if (log(1))
    logMessage(UString::Format("Importing operations: '%s'", fbmBase->getName().c_str()).str());
  if (session() != nullptr)
    _paramExchanger.importOmClasses(OPR::ThisClassId, fbmBase);
  const std::string member = "OperationParameter";
  // The walk is over this model's classes in tree order: a companion made on the way is the super
  // companion of the classes below it.
  for (const QivClass* cls : model->getClasses())
  {
    // Leaves out the base itself, classes outside its tree and companions from this or an earlier
    // run, which would otherwise get companions of their own. Searching backwards from position 0
    // can match only at the start, so this is a prefix test on the full and the simple name.
    if (cls == fbmBase || !cls->inherits(fbmBase) || cls->getName().rfind("DQ_", 0) == 0 ||
        cls->getSimpleName().rfind("DQ_", 0) == 0)
      continue;
    auto* operationType =
        const_cast<QivFbmOperationType*>(dynamic_cast<const QivFbmOperationType*>(cls));
    DBC_ASSERT(operationType != nullptr, "operationType != nullptr");
    if (operationType == nullptr)
      continue;
    DBC_ASSERT(operationType->getSuper() != nullptr, "operationType->getSuper() != nullptr");
    if (operationType->getMember(member, true) == nullptr)
    {
      // An operation class with the simple name X gets the nice name XOperationParameter. The
      // member's type is the class that owns it.
      const std::string     niceName = operationType->getSimpleName() + member;
      const QivClassMember* newFbmClassMember =
          importClassMember(operationType, member, niceName, operationType);
      DBC_ASSERT(newFbmClassMember != nullptr, "newFbmClassMember != nullptr");
      if (newFbmClassMember && log(1))
        logMessage(UString::Format("Imported operation attribute: '%s::%s[%s]'",
                                   operationType->getName().c_str(), member.c_str(),
                                   niceName.c_str())
                       .str());
    }
    // A companion needs an enabled super class and a companion of that super to hang below. With B
    // below A, DQ_B goes below DQ_A; if DQ_A is missing, B gets none, and a class below B then
    // finds no DQ_B either unless the model already had one.
    const QivClass* super = operationType->getSuper();
    if (super == nullptr || !model->isOperationDqEnabled(super))
      continue;
    const std::string  name      = "DQ_" + operationType->getSimpleName();
    const std::string  niceName  = "DQ_" + operationType->getNiceName();
    const std::string  superName = "DQ_" + super->getSimpleName();
    const std::string  package   = operationType->getPackageName();
    const QivFbmClass* dqSuper   = model->getFbmClass(superName);
    if (dqSuper == nullptr)
      continue;
    // An existing companion is kept whole: its nice name, its abstract flag and the DQ member of
    // the operation class are not touched.
    if (getClass(package, name) != nullptr)
    {
      getEngine()->logWarning(E_AlreadyDefinedClass, package.c_str(), name.c_str());
      continue;
    }
    QivFbmClass* newFbmClass = importClass(name, package, dqSuper);
    DBC_ASSERT(newFbmClass != nullptr, "newFbmClass != nullptr");
    if (newFbmClass == nullptr)
      continue;
    newFbmClass->setAbstract(false);
    newFbmClass->setNiceName(niceName);
    if (operationType->getMember("DQ", true) != nullptr)
      continue;
    // The member sits on the operation class and has the companion as its type, so the companion
    // must have been made before this.
    const QivClassMember* newFbmClassMember =
        importClassMember(operationType, "DQ", "Operation", newFbmClass);
    DBC_ASSERT(newFbmClassMember != nullptr, "newFbmClassMember != nullptr");
    if (newFbmClassMember && log(1))
      logMessage(UString::Format("Imported operation attribute: '%s::%s[%s]'",
                                 newFbmClass->getName().c_str(), "DQ", "Operation")
                     .str());
  }
}

void FbmClassExchanger::importGeometryGroups() const
{
  const FbmObjectModel* model = getModel();
  const QivClass*       fbmBase =
      model ? model->getClass(QivFbmObjectModel::OperationAddOnTypeName) : nullptr;
  DBC_ASSERT(fbmBase != nullptr, "fbmBase != nullptr");
  if (fbmBase == nullptr)
    return;
  if (log(1))
    logMessage(
        UString::Format("Importing geometry groups: '%s'", fbmBase->getName().c_str()).str());
  // The template import needs a session. The trace above is written without one too, so the log
  // shows that the import was attempted.
  if (session() != nullptr)
    _paramExchanger.importOmClasses(NCGEOM::ThisClassId, fbmBase);
}

void FbmClassExchanger::importUdes() const
{
  const FbmObjectModel* model   = getModel();
  const QivFbmClass*    fbmBase = model ? model->getUdeType() : nullptr;
  DBC_ASSERT(fbmBase != nullptr, "fbmBase != nullptr");
  if (fbmBase == nullptr)
    return;
  if (log(1))
    logMessage(UString::Format("Importing udes: '%s.%s'", FbmUdeExchanger::UdePackageName,
                               fbmBase->getName().c_str())
                   .str());
  // The steps below read the post: without one (outside manufacturing) the import ends here.
  const MOM_POST* zqUde = session() ? MOM_POST_ask_current() : nullptr;
  DBC_ASSERT(session() == nullptr || zqUde != nullptr, "zqUde != nullptr");
  if (zqUde == nullptr)
    return;
  _udeExchanger.importUdeClasses(zqUde, UString(FbmUdeExchanger::UdePackageName), fbmBase);
}

// Covers two sources: the session's post for hole-making cycles and the cycle tables for drilling
// cycles. Both base classes must exist before either is read, so a missing drilling base also
// stops the hole-making import.
void FbmClassExchanger::importCycles() const
{
  const FbmObjectModel* model                = getModel();
  const QivFbmClass*    fbmCycleBase         = model ? model->getHoleMakingCycleType() : nullptr;
  const QivFbmClass*    fbmDrillingCycleBase = model ? model->getHoleDrillingCycleType() : nullptr;
  DBC_ASSERT(fbmCycleBase != nullptr, "fbmCycleBase != nullptr");
  DBC_ASSERT(fbmDrillingCycleBase != nullptr, "fbmDrillingCycleBase != nullptr");
  if (fbmCycleBase == nullptr || fbmDrillingCycleBase == nullptr || session() == nullptr)
    return;
  if (log(1))
    logMessage(UString::Format("Importing cycles: '%s.%s'", FbmUdeExchanger::CyclePackageName,
                               fbmCycleBase->getName().c_str())
                   .str());
  const MOM_POST* zqUde = MOM_POST_ask_current();
  DBC_ASSERT(zqUde != nullptr, "zqUde != nullptr");
  // Unlike the event import, a missing post skips only this step; the drilling tables do not
  // depend on it.
  if (zqUde != nullptr)
    _udeExchanger.importCycleClasses(zqUde, UString(FbmUdeExchanger::CyclePackageName),
                                     fbmCycleBase);
  // One row per drilling table: the number the factory is asked for, the package and trace word of
  // its classes, and the assertion text, which tells the two tables apart when one is missing.
  const struct
  {
    int         type;
    const char* package;
    const char* what;
    const char* check;
  } tables[] = {
      {0, FbmUdeExchanger::CannedCyclePackageName, "canned", "zqCannedTable != nullptr"},
      {1, FbmUdeExchanger::ExpandCyclePackageName, "expanded", "zqExpandedTable != nullptr"}};
  for (const auto& table : tables)
  {
    if (log(1))
      logMessage(UString::Format("Importing %s drilling cycles: '%s.%s'", table.what, table.package,
                                 fbmDrillingCycleBase->getName().c_str())
                     .str());
    const IDrillingTable* zqTable =
        CycleTableFactory::GetCycleTable(HoleDrilling::ThisClassId, table.type);
    DBC_ASSERT(zqTable != nullptr, table.check);
    // A missing table skips its own row only, so the canned cycles can fail and the expanded ones
    // are still imported.
    if (zqTable != nullptr)
      _udeExchanger.importDrillingCycleClasses(zqTable, UString(table.package),
                                               fbmDrillingCycleBase);
  }
}

// Makes sure that machine-tool classes exist, adds those of the session's templates and then links
// the library tools to them.
void FbmClassExchanger::importMacTools() const
{
  // Set before any early return, so that reimportClasses repeats the request even when there was
  // no model this time. The field is mutable because this method is const.
  _macToolsImported     = true;
  FbmObjectModel* model = getModel();
  auto*           fbmBase =
      mutableClass(model ? model->getClass(QivFbmObjectModel::MacToolTypeName) : nullptr);
  // Only the model is tested here. A missing machine-tool base is an expected state at this point,
  // which the base exchanger below is there to change.
  if (model == nullptr)
    return;
  // The engine library brings the machine-tool base itself: the machine-tool classes are there
  // once anything of this model derives from it.
  const auto derived = [&](const QivClass* cls)
  { return cls != fbmBase && fbmBase != nullptr && cls->inherits(fbmBase); };
  const std::vector<const QivClass*> classes = model->getClasses();
  // One derived class is enough to end the whole import, the template types and the linking
  // included. The base alone does not count, as the lambda leaves it out.
  if (fbmBase != nullptr && std::any_of(classes.begin(), classes.end(), derived))
    return;
  {
    FbmBaseClassExchanger base(getCamEngine());
    base.importMacTools(mutableClass(model->getClass(QivFbmObjectModel::ToolTypeName)));
  }
  // Looked up again because the base exchanger may just have made the class; the pointer from the
  // start can still be null.
  fbmBase = mutableClass(model->getClass(QivFbmObjectModel::MacToolTypeName));
  DBC_ASSERT(fbmBase != nullptr, "fbmBase != nullptr");
  if (fbmBase == nullptr)
    return;
  if (log(1))
    logMessage(UString::Format("Importing tools: '%s'", fbmBase->getName().c_str()).str());
  if (session() != nullptr)
    _paramExchanger.importOmClasses(NCMCT::ThisClassId, fbmBase);
  // Comes last, since it walks the machine-tool classes that the steps above have added.
  _connectLibTool2MacTools();
}

// For each machine-tool class, asks the library which tool classes have its host type and subtype,
// and points those engine tool types at it. Library names without an engine class in the tool
// package are passed over.
void FbmClassExchanger::_connectLibTool2MacTools() const
{
  const CAM_session* cam       = session();
  const Vorn::DBC*   dbLibrary = cam ? cam->AskToolLibrary() : nullptr;
  DBC_ASSERT(cam == nullptr || dbLibrary != nullptr, "dbLibrary != nullptr");
  const FbmObjectModel* model = getModel();
  if (dbLibrary == nullptr || model == nullptr)
    return;
  const QivClass* macToolBase = model->getClass(QivFbmObjectModel::MacToolTypeName);
  if (macToolBase == nullptr)
    return;
  // Paired with the same call after the loop. The early returns all lie above, and the loop only
  // uses continue; a return added inside it would skip the second call.
  CUTTER_clear_vars();
  for (const QivClass* cls : model->getClasses())
  {
    const auto* macToolType = dynamic_cast<const QivFbmToolType*>(cls);
    if (macToolType == nullptr || cls == macToolBase || !cls->inherits(macToolBase))
      continue;
    for (const UString& name :
         _rsetExchanger.getFbmClassNames(dbLibrary, cls->getZqType(), cls->getZqSubtype()))
    {
      auto* toolType = const_cast<QivFbmToolType*>(dynamic_cast<const QivFbmToolType*>(
          getClass(QivFbmObjectModel::ToolPackageName, name.str())));
      // The first match stays. If machine-tool classes A and B, in this order, both yield library
      // tool T, T is linked to A and the pass for B leaves it alone. This also keeps links made by
      // an earlier run.
      if (toolType == nullptr || toolType->getMacToolType() != nullptr)
        continue;
      toolType->setMacToolType(macToolType);
      if (log(1))
        logMessage(UString::Format("Library tool '%s' maps to Zq tool '%s'",
                                   toolType->getName().c_str(), cls->getName().c_str())
                       .str());
    }
  }
  CUTTER_clear_vars();
}
} // namespace Vorn::Cam
