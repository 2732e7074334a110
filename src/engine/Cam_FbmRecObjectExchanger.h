#pragma once
// The rule-engine object exchanger of the program: it carries engine objects to the rule engine
// and turns what the rule engine computed back into engine objects.
//
// Import (engine to rule engine): library tools go in under their library reference, with the
// number of operations that use each already, so the rule engine prefers tools that are in use;
// a tool without library reference (a tool of the machine) goes in under the core's id and is
// told by its id alone. Export (rule engine to engine): each result group of the rule engine
// becomes a new engine feature group holding new engine operations, each with its input
// features (and the features identical to them), its tool and its tool query in the tool
// library's language.
//
// Features and existing tools are found by the ids they were handed over under, so the features
// and tools must be imported before the groups are exported. Every check is a contract of the
// host's assertion facility; an operation or tool class the engine's model does not know skips
// that operation or tool, and a tool query that cannot be written is left empty. Nothing is
// raised to the caller.

#include "engine/Cam_FbmEngineXchr.h"
#include "engine/Cam_FbmRSetExchanger.h"
#include "fbm/FbmRecObjectExchanger.h"
#include "fbm/QivList.h"

#include <string>
#include <vector>

class IRecAPI;
class QivFbmFeatureGroup;
class QivFbmOperation;
class QivFbmTool;

namespace Vorn::Cam
{
class FbmEngine;

class FbmRecObjectExchanger : public Vorn::Mfg::Core::FbmRecObjectExchanger, public FbmExchanger
{
public:
  FbmRecObjectExchanger(FbmEngine* engine, IRecAPI* ruleEngine);
  ~FbmRecObjectExchanger() override;

  // Hands the tools to the rule engine; ids receives one id per tool handed over, in order.
  void importTools(const QivObjList<QivFbmTool*>& tools, std::vector<std::string>& ids);
  // Appends one new feature group per result group of the rule engine, in the rule engine's
  // order; a result group without operations gives an empty feature group with its default name.
  void exportFeatureGroups(QivObjList<QivFbmFeatureGroup*>& groups) const;

  void exportOperation(const std::string& recOperation, QivFbmOperation* fbmOperation) const;
  void exportOperationInputFeatures(const std::string& recOperation,
                                    QivFbmOperation*   fbmOperation) const;
  void exportOperationTool(const std::string& recOperation, QivFbmOperation* fbmOperation) const;
  void exportOperationToolQuery(const std::string& recOperation,
                                QivFbmOperation*   fbmOperation) const;
  void exportTool(const std::string& recTool, QivFbmTool* fbmTool) const;

  const FbmRSetExchanger& getRSetExchanger() const { return _rsetExchanger; }

protected:
  std::string _mapFbmObject2RecObjectId(int kind, const QivObject* fbmObject) const override;
  std::string _mapFbmObject2RecObjectName(int kind, const QivObject* fbmObject,
                                          int seqNo) const override;

private:
  FbmRSetExchanger _rsetExchanger;
  // The tools the export gave operations: an operation does not hold its tool, so the exchanger
  // does.
  mutable QivObjList<QivFbmTool*> _newTools;
};
} // namespace Vorn::Cam
