/*
 * Hands tools to the rule engine under ids and turns the operation sets it answers with into
 * feature groups of engine operations. On the way back each operation receives its own values
 * first, then its input features, its tool and last its tool query, because the query is built
 * from the class of the tool already set. Ids link the two sides: features and tools that were
 * handed over are found again by id, and only tools not found are created. The tools of exported
 * operations are also kept in a list of the exchanger, which const methods extend. A rule-engine
 * call that answers non-zero makes the code skip that item or treat its count as zero, so a
 * partial result is possible.
 */
#include "engine/Cam_FbmRecObjectExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CamSession.h"
#include "fbm/QivFbm.h"
#include "fbm/QivUcString.h"
#include "rules/IRecAPI.h"
#include "sys/Error.h"

#include <exception>

namespace Vorn::Cam
{
namespace
{
// The rule engine's reference parameter that names an operation's input features.
constexpr const char* kInputFeatures = "ZQGeometryFeature";

// True when the condition, outside its bracketed operands, holds one of the boolean operator
// texts: joined to others without parentheses it would change what the whole query means.
bool holdsBooleanOperator(const std::string& condition, const std::string& andText,
                          const std::string& orText)
{
  // Collects the condition with each operand replaced by one space. With "&" as the AND text,
  // "[A]=[x&y]" leaves " = ", so the "&" inside the value is not taken for an operator.
  std::string outside;
  for (std::size_t i = 0; i < condition.size(); ++i)
  {
    if (condition[i] != '[')
    {
      outside += condition[i];
      continue;
    }
    // Skip the operand: it ends at a "]" that is not doubled.
    for (++i; i < condition.size(); ++i)
    {
      if (condition[i] != ']')
        continue;
      // A doubled "]" belongs to the operand's text. In "[a]]b]" the pair at positions 2 and 3 is
      // stepped over and the operand ends at position 5. An operand that is never closed swallows
      // the rest of the condition.
      if (i + 1 < condition.size() && condition[i + 1] == ']')
      {
        ++i;
        continue;
      }
      break;
    }
    // The space keeps the texts on both sides of an operand apart; joined directly, they could
    // form an operator text that the condition does not contain.
    outside += ' ';
  }
  // An empty operator text is left out because find would report it at position 0 of every
  // condition.
  return (!andText.empty() && outside.find(andText) != std::string::npos) ||
         (!orText.empty() && outside.find(orText) != std::string::npos);
}

// The engine class of that name when it derives from the base class; a bare simple name is
// looked up among all packages.
const QivClass* classOf(const FbmObjectModel* model, const std::string& name, const char* baseName)
{
  if (!model || name.empty())
    return nullptr;
  const QivClass* cls = model->getClass(name);
  // A name with a dot already states its package, so it gets no second lookup.
  if (!cls && name.find('.') == std::string::npos)
    cls = model->getFbmClass(name);
  const QivClass* base = model->getClass(baseName);
  return cls && cls->inherits(base) ? cls : nullptr;
}
} // namespace

FbmRecObjectExchanger::FbmRecObjectExchanger(FbmEngine* engine, IRecAPI* ruleEngine)
    : Vorn::Mfg::Core::FbmRecObjectExchanger(engine, ruleEngine), Vorn::Cam::FbmExchanger(engine),
      _rsetExchanger(engine)
{
}

FbmRecObjectExchanger::~FbmRecObjectExchanger() = default;

std::string FbmRecObjectExchanger::_mapFbmObject2RecObjectId(int              kind,
                                                             const QivObject* fbmObject) const
{
  DBC_REQUIRE(fbmObject != nullptr);
  if (kind == ToolKind && dynamic_cast<const QivFbmTool*>(fbmObject))
  {
    DBC_REQUIRE(!static_cast<const QivFbmTool*>(fbmObject)->getLibref().empty());
    // A tool of the machine has no library reference; it goes in under the core's id, so the rule
    // engine still knows it and operations may keep it.
    const std::string libref = static_cast<const QivFbmTool*>(fbmObject)->getLibref();
    // The id is the library reference itself, so two tool objects with the same reference get the
    // same id.
    if (!libref.empty())
      return QivUcString(libref).utf8();
  }
  return Vorn::Mfg::Core::FbmRecObjectExchanger::_mapFbmObject2RecObjectId(kind, fbmObject);
}

std::string FbmRecObjectExchanger::_mapFbmObject2RecObjectName(int kind, const QivObject* fbmObject,
                                                               int seqNo) const
{
  DBC_REQUIRE((fbmObject != nullptr) && (seqNo > 0));
  // The name of a tool is its id, and the sequence number plays no part in it; other kinds are
  // named by the core.
  if (kind == ToolKind && dynamic_cast<const QivFbmTool*>(fbmObject))
    return _mapFbmObject2RecObjectId(kind, fbmObject);
  return Vorn::Mfg::Core::FbmRecObjectExchanger::_mapFbmObject2RecObjectName(kind, fbmObject,
                                                                             seqNo);
}

void FbmRecObjectExchanger::importTools(const QivObjList<QivFbmTool*>& tools,
                                        std::vector<std::string>&      ids)
{
  std::vector<QivObject*> objects;
  for (QivFbmTool* tool : tools)
    objects.push_back(tool);
  // The caller's list is replaced, not extended. The ids are then used to select each tool again,
  // as the rule-engine calls below take ids and not objects.
  ids                 = importObjects(objects, ToolKind);
  IRecAPI* ruleEngine = getRecEngine();
  for (const std::string& id : ids)
  {
    auto* fbmTool = dynamic_cast<QivFbmTool*>(selectObject(id));
    DBC_ASSERT(fbmTool != nullptr);
    if (!fbmTool || !ruleEngine)
      continue;
    // The rule engine keeps a tool without library reference as it was handed over; linking it
    // with itself tells it the id and nothing more.
    if (fbmTool->getLibref().empty())
      ruleEngine->recLinkObjects(id.c_str(), id.c_str());
    else
      ruleEngine->recSetToolUsageCount(id.c_str(),
                                       static_cast<int>(fbmTool->getOperations().size()));
  }
}

void FbmRecObjectExchanger::exportFeatureGroups(QivObjList<QivFbmFeatureGroup*>& groups) const
{
  IRecAPI*        ruleEngine = getRecEngine();
  FbmObjectModel* model      = getCamEngine() ? getCamEngine()->getObjectModel() : nullptr;
  if (!ruleEngine || !model)
    return;
  int groupCnt = 0;
  // After a failed call the count is set back to zero, so the loop does not run on a value the
  // call may have left behind.
  if (ruleEngine->recGetOperationSetCount(groupCnt) != 0)
    groupCnt = 0;
  for (int g = 0; g < groupCnt; ++g)
  {
    std::string recGroup;
    ruleEngine->recGetOperationSetName(g, recGroup);
    int operationCnt = 0;
    // A set whose operation count cannot be read still gives a group, just one without operations.
    if (ruleEngine->recGetOperationSetOperationCount(g, operationCnt) != 0)
      operationCnt = 0;
    auto* fbmFeatureGroup =
        dynamic_cast<QivFbmFeatureGroup*>(createObject(model->getFeatureGroupType()));
    DBC_ASSERT(fbmFeatureGroup != nullptr);
    if (!fbmFeatureGroup)
      continue;
    for (int j = 0; j < operationCnt; ++j)
    {
      std::string recOperation, recOperationTypeName;
      int         recType = OperationKind;
      if (ruleEngine->recGetOperationSetOperation(g, j, recOperation, recType) != 0)
        continue;
      // The result is not tested here: if the name stays empty, classOf gives null and the
      // operation is skipped.
      ruleEngine->recGetObjectClass(recOperation.c_str(), OperationKind, recOperationTypeName);
      const QivClass* fbmOperationType =
          classOf(model, recOperationTypeName, QivFbmObjectModel::OperationTypeName);
      DBC_ASSERT(fbmOperationType != nullptr);
      if (!fbmOperationType)
        continue;
      auto* fbmOperation = dynamic_cast<QivFbmOperation*>(createObject(fbmOperationType));
      DBC_ASSERT(fbmOperation != nullptr);
      if (!fbmOperation)
        continue;
      // Defaults go in before the export, so that members the rule engine has no value for keep
      // them; set afterwards, they would overwrite exported values.
      fbmOperation->setMemberDefaultValues();
      exportOperation(recOperation, fbmOperation);
      // Has to follow exportOperation, which is what fills the operation's input features.
      fbmFeatureGroup->appendFeatures(fbmOperation->getInputFeatures());
      QivObjList<QivFbmOperation*> operations;
      operations.append(fbmOperation);
      fbmFeatureGroup->appendOperations(operations);
    }
    fbmFeatureGroup->setDefaultName();
    groups.append(fbmFeatureGroup);
  }
}

void FbmRecObjectExchanger::exportOperation(const std::string& recOperation,
                                            QivFbmOperation*   fbmOperation) const
{
  DBC_REQUIRE(!recOperation.empty());
  DBC_REQUIRE(fbmOperation != nullptr);
  if (recOperation.empty() || !fbmOperation)
    return;
  // Comes first because the steps below rework what it writes: the name is read back and put in
  // upper case, and the comment is cleared.
  exportObject(recOperation, OperationKind, fbmOperation);
  fbmOperation->setName(QivUcString(fbmOperation->getName()).toUpperCase().utf8());
  fbmOperation->setComment(std::string());
  exportOperationInputFeatures(recOperation, fbmOperation);
  exportOperationTool(recOperation, fbmOperation);
  // Without a tool there is no tool class to query, so the operation's query is left untouched.
  if (fbmOperation->getTool())
    exportOperationToolQuery(recOperation, fbmOperation);
}

void FbmRecObjectExchanger::exportOperationInputFeatures(const std::string& recOperation,
                                                         QivFbmOperation*   fbmOperation) const
{
  IRecAPI* ruleEngine = getRecEngine();
  if (!ruleEngine || !fbmOperation)
    return;
  int featureInCnt = 0;
  if (ruleEngine->recGetReferenceCount(recOperation.c_str(), OperationKind, kInputFeatures,
                                       featureInCnt) != 0)
    featureInCnt = 0;
  DBC_ASSERT(featureInCnt == 1);
  // One reference is expected, yet any number is handled. A feature that cannot be found by its id
  // is left out and the others are still added.
  for (int k = 0; k < featureInCnt; ++k)
  {
    std::string recFeature, recFeatureClass;
    if (ruleEngine->recGetReference(recOperation.c_str(), OperationKind, kInputFeatures, k,
                                    recFeature, recFeatureClass) != 0)
      continue;
    DBC_ASSERT(!recFeature.empty());
    auto* fbmFeature = dynamic_cast<QivFbmFeature*>(_getFbmObjectByRecObjectId(recFeature));
    if (!fbmFeature)
      continue;
    fbmOperation->getInputFeatures().append(fbmFeature);
    // The rule engine names one feature for the operation, and those identical to it are machined
    // along with it. If two identical ones are returned for one reference, the operation gets
    // three input features.
    for (QivFbmFeature* identical : _getIdenticalFeatures(fbmFeature))
      fbmOperation->getInputFeatures().append(identical);
  }
}

void FbmRecObjectExchanger::exportOperationTool(const std::string& recOperation,
                                                QivFbmOperation*   fbmOperation) const
{
  IRecAPI* ruleEngine = getRecEngine();
  if (!ruleEngine || !fbmOperation)
    return;
  std::string recTool, recToolTypeName;
  bool        isNew = false;
  const int   result =
      ruleEngine->recGetOperationTool(recOperation.c_str(), recTool, recToolTypeName, isNew);
  // An operation without a tool ends here quietly, ahead of the assertions, and keeps no tool.
  if (result != 0 || recToolTypeName.empty())
    return;
  DBC_ASSERT(!recTool.empty());
  DBC_ASSERT(!recToolTypeName.empty());
  const QivClass* fbmToolType =
      classOf(getCamEngine()->getObjectModel(), recToolTypeName, QivFbmObjectModel::ToolTypeName);
  DBC_ASSERT(fbmToolType != nullptr);
  if (!fbmToolType)
    return;
  QivFbmTool* fbmTool = nullptr;
  // A tool that is not new should be among those handed over and is reused, so operations can
  // share one object. If it is not found, a tool is created as for a new one.
  if (!isNew)
    fbmTool = dynamic_cast<QivFbmTool*>(_getFbmObjectByRecObjectId(recTool));
  if (!fbmTool)
  {
    fbmTool = dynamic_cast<QivFbmTool*>(createObject(fbmToolType));
    if (!fbmTool)
      return;
  }
  // The operation does not hold its tool, and the tools handed to the rule engine go when it is
  // cleared: the exchanger keeps the tool alive until whoever files the operations holds it too.
  if (!_newTools.contains(fbmTool))
    _newTools.append(fbmTool);
  // Runs for reused tools as well as created ones, so a tool shared by several operations has its
  // values written once per operation.
  exportTool(recTool, fbmTool);
  fbmOperation->setTool(fbmTool);
}

void FbmRecObjectExchanger::exportTool(const std::string& recTool, QivFbmTool* fbmTool) const
{
  DBC_REQUIRE(!recTool.empty());
  DBC_REQUIRE(fbmTool != nullptr);
  if (recTool.empty() || !fbmTool)
    return;
  exportObject(recTool, ToolKind, fbmTool);
  // Follows exportObject because the library reference it reads may only have been written there.
  fbmTool->setName(QivUcString(fbmTool->getLibref()).toUpperCase().utf8());
  fbmTool->setComment(std::string());
}

void FbmRecObjectExchanger::exportOperationToolQuery(const std::string& recOperation,
                                                     QivFbmOperation*   fbmOperation) const
{
  if (!fbmOperation)
    return;
  // Cleared first, so that every early return below and a refused condition leave an empty query
  // and not an earlier one.
  fbmOperation->setToolQuery(QivUcString());
  const QivFbmTool* fbmTool = fbmOperation->getTool();
  DBC_ASSERT(fbmTool != nullptr);
  const CAM_session* session   = CAM_session_ask_current();
  const Vorn::DBC*   dbLibrary = session ? session->AskToolLibrary() : nullptr;
  DBC_ASSERT(dbLibrary != nullptr);
  IRecAPI* ruleEngine = getRecEngine();
  if (!fbmTool || !dbLibrary || !ruleEngine)
    return;
  // With a null parent the search covers the whole library and takes the first leaf class whose
  // library name equals the simple name of the tool's class.
  FbmRSetExchanger::DbClass dbClass =
      _rsetExchanger.getDbClass(dbLibrary, nullptr, UString(fbmTool->getClass()->getSimpleName()));
  DBC_ASSERT(dbClass != nullptr);
  if (!dbClass)
    return;
  const std::map<int, UString> symbols        = FbmRSetExchanger::getQuerySymbols(dbLibrary);
  // The rule engine receives the library's own reference format and AND text, so the terms it
  // returns can be put into the query as they are. All three keys must be present, since at throws
  // on a missing one.
  const std::string            recParamFormat = symbols.at(FbmRSetExchanger::QS_AttrRef).str();
  const std::string            recAndOperator = symbols.at(FbmRSetExchanger::QS_AND).str();
  const std::string            recOrOperator  = symbols.at(FbmRSetExchanger::QS_OR).str();
  DBC_ASSERT(!recParamFormat.empty() && !recAndOperator.empty());
  IRecAPI::StringList conditions;
  const int result = ruleEngine->recGetToolQueryTerms(recOperation.c_str(), recParamFormat.c_str(),
                                                      recAndOperator.c_str(), conditions);
  // No terms means no query; going on with an empty condition would select every tool of the
  // class.
  if (result != 0 || conditions.empty())
    return;
  std::string condition;
  for (const std::string& term : conditions)
  {
    if (!condition.empty())
      condition += recAndOperator;
    // With " & " and " | " as operators, the terms "[D]>[5]" and "[T]=[1] | [T]=[2]" give "[D]>[5]
    // & ([T]=[1] | [T]=[2])". Without the parentheses, an AND that binds tighter would let T=2
    // through for any D.
    condition +=
        holdsBooleanOperator(term, recAndOperator, recOrOperator) ? "(" + term + ")" : term;
  }
  try
  {
    fbmOperation->setToolQuery(
        QivUcString(_rsetExchanger.createQueryText(dbLibrary, dbClass, UString(condition))));
  }
  catch (...)
  {
    // A condition the library's language refuses gives no query rather than a wider one.
    Vorn::Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
}
} // namespace Vorn::Cam
