#pragma once
// User-defined events and drilling cycles between the CAM side and the engine.
//
// Classes. Each event and each cycle the session's post defines becomes an engine class (its
// name in database form, its nice name the post's name or label) with one member per parameter;
// each cycle of a drilling cycle table becomes one as well, with a member per attribute. A
// parameter's engine type follows its type code: integer, double, text, the yes/no enumeration,
// an option enumeration "<member>_Options" (a drilling cycle's "<class>_<member>_Options"; one
// that exists already is used as it stands), a vector for points and directions. Labels and group
// headings (codes 7 and 8) and cycle attributes not offered to the user (flags 16 and 32) define
// nothing. A parameter the user can switch gets a second, yes/no member "<member>__Toggle"
// (a drilling cycle attribute with flag 8 likewise). A class defined already is kept and the
// engine warning E_AlreadyDefinedClass logged.
//
// Objects. The start-of-path (114) and end-of-path (115) events of an operation become lists of
// add-ons in "UDE_Start_of_Path" and "UDE_End_of_Path"; its cycle event (5208) one add-on in the
// member named after that parameter ("Cycle_Event"), which also takes the drilling cycle (7460:
// a "canned" class when 7458 is 0, else "expand"). An event or cycle of no engine class is logged
// (E_UndefinedClassType) and left out. Export makes new events from the post's definitions (a
// plain marker for a class directly below "Marker"), appended to the operation's containers (a
// new one where the operation has none), and writes only values that differ (doubles by more
// than 1e-10); the cycle event is not exported, and the drilling cycle only while the host toggle
// "MfgCore_OptimizedCreateFeatureProcess" is on (its default). The post and the tables name
// events and cycles as their users read them ("Drill Deep"); an engine class finds its definition
// by the database form of that name.

#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmExchanger.h"
#include "fbm/QivList.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <string>
#include <unordered_map>
#include <vector>

class MOM_POST;
struct MOM_POST_ude_parm_s;
class OPR;
class PATH_entity;
class PATH_event;
class PATH_ude;
class QivClass;
class QivFbmClass;
class QivObject;

namespace Vorn::Cam
{
class CycleAttributeSet;
class ICycleTable;

class FbmUdeExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmExchanger
{
public:
  static constexpr const char* fbmUdeStartPathMemberName = "UDE_Start_of_Path";
  static constexpr const char* fbmUdeEndPathMemberName   = "UDE_End_of_Path";
  static constexpr const char* fbmUdeMarkerBaseClassName = "Marker";
  static constexpr const char* UdePackageName            = "ude";
  static constexpr const char* CyclePackageName          = "cycle";
  static constexpr const char* CannedCyclePackageName    = "canned";
  static constexpr const char* ExpandCyclePackageName    = "expand";
  static constexpr const char* OptimizedCreateToggle     = "MfgCore_OptimizedCreateFeatureProcess";

  explicit FbmUdeExchanger(FbmEngine* engine);
  ~FbmUdeExchanger() override;
  FbmUdeExchanger(const FbmUdeExchanger&)            = default;
  FbmUdeExchanger& operator=(const FbmUdeExchanger&) = default;

  // Class side.
  void importUdeClasses(const MOM_POST* post, const UString& package,
                        const QivFbmClass* base) const;
  void importUdeClass(const MOM_POST* post, const UString& udeName, const UString& package,
                      const QivFbmClass* base) const;
  void importUdeClassAttribute(const MOM_POST_ude_parm_s* parm, const QivClass* fbmClass) const;
  void importCycleClasses(const MOM_POST* post, const UString& package,
                          const QivFbmClass* base) const;
  void importCycleClass(const MOM_POST* post, const UString& cycleName, const UString& package,
                        const QivFbmClass* base) const;
  void importDrillingCycleClasses(const ICycleTable* table, const UString& package,
                                  const QivFbmClass* base) const;
  void importDrillingCycleClass(const ICycleTable* table, const UString& cycleName,
                                const UString& package, const QivFbmClass* base) const;
  void importDrillingCycleClassAttribute(const ICycleTable* table, const UString& cycleName,
                                         const UString& attrName, const QivClass* fbmClass) const;
  // The member type of a parameter; null for a code of no type.
  const QivClass* _mapUdeAttributeType(int type, int nbOptions, const std::vector<UString>& options,
                                       const std::string& enumName) const;
  const QivClass* _mapCycleAttributeType(int type, int flags, const std::vector<UString>& options,
                                         const std::string& enumName) const;

  // Object side, CAM to engine.
  void importUdes(const OPR* zqOperation, QivObject* fbmOperation) const;
  void importUde(const OPR* zqOperation, int zqAttrIndex, QivObject* fbmOperation,
                 const std::string& fbmMemberName) const;
  void importUdes(const PATH_entity* zqUdes, bool isCycle, QivObjList<QivObject*>& fbmUdes) const;
  QivObject* importUde(const PATH_event* zqUde, bool isCycle) const;
  void       importUde(const PATH_event* zqUde, QivObject* fbmUde) const;
  void       importUdeAttribute(const PATH_event* zqUde, int zqAttrIndex, QivObject* fbmUde,
                                const std::string& fbmMemberName) const;
  // A new value of the type, or null where the parameter's kind does not fit it.
  QivObject* importUdeAttributeValue(const PATH_event* zqUde, int zqAttrIndex,
                                     const QivClass* fbmType) const;
  // Database name of each parameter of an event with parameters to its index.
  static void getUdeAttrNames(const PATH_event* zqUde, std::unordered_map<std::string, int>& names);

  // Object side, engine to CAM.
  void exportUdes(const QivObject* fbmOperation, OPR* zqOperation) const;
  void exportUde(const QivObject* fbmOperation, const std::string& fbmMemberName, OPR* zqOperation,
                 int zqAttrIndex) const;
  void exportUdes(const QivObjList<QivObject*>& fbmUdes, bool isStart, PATH_entity* zqUdes) const;
  PATH_event* exportUde(const QivObject* fbmUde, PATH_entity* zqUdes) const;
  void        exportUde(const QivObject* fbmUde, PATH_event* zqUde) const;
  void        exportUdeAttribute(const QivObject* fbmUde, const std::string& fbmMemberName,
                                 PATH_event* zqUde, int zqAttrIndex) const;
  // False where the value's type or the parameter's kind is not handled.
  bool exportUdeAttributeValue(const QivObject* fbmValue, const QivClass* fbmType,
                               PATH_event* zqUde, int zqAttrIndex) const;

  // Drilling cycles.
  void               importCycle(const OPR* zqOperation, int zqAttrIndex, QivObject* fbmOperation,
                                 const std::string& fbmMemberName) const;
  QivObject*         importCycle(const CycleAttributeSet* zqCycle, bool canned) const;
  void               importCycle(const CycleAttributeSet* zqCycle, QivObject* fbmCycle) const;
  void               exportCycle(const QivObject* fbmOperation, const std::string& fbmMemberName,
                                 OPR* zqOperation, int zqAttrIndex) const;
  CycleAttributeSet* exportCycle(const QivObject* fbmCycle, OPR* zqOperation, bool canned) const;
  void               exportCycle(const QivObject* fbmCycle, CycleAttributeSet* zqCycle) const;

  // The engine member of the operation's cycle: the database form of parameter 5208's name.
  static std::string cycleMemberName(const OPR* zqOperation);

private:
  FbmAttrExchanger _attrExchanger;
};
} // namespace Vorn::Cam
