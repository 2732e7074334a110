/*
 * Defines built-in classes in the engine's object model and adds rule libraries, rules and
 * external functions to its repository. One exchanger makes the classes: an enumeration, the tool
 * bases, the machine tools and a family of stepped holes and pockets. The other fills the
 * repository and reads rule conditions and function bodies from text files below its directory.
 * Classes are joined by name, so a parent has to be in the model before its children are made.
 * Machine tool and step feature classes are looked up first, and one that already exists is left
 * as it is.
 */
#include "engine/Cam_FbmEngineExchangers.h"

#include "cam/Cutter.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmParamExchanger.h"
#include "engine/DBC.h"
#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Vorn::Cam
{
namespace
{
// The class is found by its composed name, which contains the length class's own name, so the two
// cannot drift apart.
const QivClass* lengthTolerance()
{
  return QivConClass::findClass("Qiv.Tolerance<" + QivLengthClass::getInstance()->getName() + ">",
                                true);
}
// A list of datum geometry, the form every role of the knowledge has.
const QivClass* datumGeometryList()
{
  return QivConClass::findClass(std::string("Qiv.ObjList<") +
                                    QivFbmObjectModel::DatumGeometryTypeName + ":" +
                                    QivFbmObjectModel::RefGeometryTypeName + ">",
                                true);
}
// For n = 3 and variant "1" this gives "STEP3HOLE1", and for a pocket without a variant
// "STEP3POCKET". importStepFeatures uses the same function to name a class and to find its parent,
// so a change of format has to stay in this one place.
std::string stepName(std::size_t n, bool pocket, const std::string& variant)
{
  char name[48];
  std::snprintf(name, sizeof name, pocket ? "STEP%zuPOCKET%s" : "STEP%zuHOLE%s", n,
                variant.c_str());
  return name;
}
} // namespace

FbmBaseClassExchanger::FbmBaseClassExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmClassExchanger(engine)
{
}
FbmBaseObjectExchanger::FbmBaseObjectExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmBaseObjectExchanger(engine)
{
}

// Null when the engine has no model or the model does not know the name. The callers pass the
// result on, and the contract checks report a missing class.
const QivClass* FbmBaseObjectExchanger::modelClass(const char* name) const
{
  return getModel() ? getModel()->getClass(name) : nullptr;
}

// The shared step behind both kinds of rule library, which differ only in the class handed in.
// Null is returned when there is no repository to append to.
QivFbmRecRuleLibrary* FbmBaseObjectExchanger::_importRuleLibrary(const UString&  name,
                                                                 const QivClass* libraryType) const
{
  DBC_REQUIRE(!name.empty(), "!name.empty()");
  DBC_REQUIRE(libraryType != nullptr, "libraryType != nullptr");
  return getRepository() ? getRepository()->appendLibrary(name.str(), libraryType) : nullptr;
}

QivFbmRecRuleLibrary* FbmBaseObjectExchanger::_importRecRuleLibrary(const UString& name) const
{
  return _importRuleLibrary(name, modelClass(QivFbmObjectModel::RecRuleLibraryTypeName));
}

QivFbmRecRuleLibrary*
FbmBaseObjectExchanger::_importInProcessRecRuleLibrary(const UString& name) const
{
  return _importRuleLibrary(name, modelClass(QivFbmObjectModel::IpRecRuleLibraryTypeName));
}

QivFbmRecognitionRule* FbmBaseObjectExchanger::_importRule(QivFbmRecRuleLibrary* library,
                                                           const UString&        name,
                                                           const QivClass*       ruleType) const
{
  DBC_REQUIRE(library != nullptr, "library != nullptr");
  DBC_REQUIRE(!name.empty(), "!name.empty()");
  DBC_REQUIRE(ruleType != nullptr, "ruleType != nullptr");
  // The conditions are tested again so that null is returned even where the contract checks let
  // execution continue. This comes before the append, so a refused call leaves no half-filled rule
  // in the library.
  if (library == nullptr || name.empty() || ruleType == nullptr)
    return nullptr;
  QivFbmRecognitionRule& rule = library->rules.emplace_back();
  // The rule takes the text that the library's store returns and not the caller's string, so its
  // name and type belong to the library that also holds the rule.
  rule.name                   = library->texts.keep(name.str());
  rule.type                   = library->texts.keep(ruleType->getName());
  return &rule;
}

// FDL1 and FDL2 rules are stored alike and differ in their type name. That type also goes with the
// source: FDL1 conditions are read from "MachiningFeatures" and FDL2 conditions from
// "InProcessFeatures".
QivFbmRecognitionRule* FbmBaseObjectExchanger::_importFDL1RecRule(QivFbmRecRuleLibrary* library,
                                                                  const UString&        name) const
{
  return _importRule(library, name, modelClass(QivFbmObjectModel::FDL1RecRuleTypeName));
}

QivFbmRecognitionRule* FbmBaseObjectExchanger::_importFDL2RecRule(QivFbmRecRuleLibrary* library,
                                                                  const UString&        name) const
{
  return _importRule(library, name, modelClass(QivFbmObjectModel::FDL2RecRuleTypeName));
}

QivFbmExtFunctionLibrary*
FbmBaseObjectExchanger::_importExtFunctionLibrary(const UString& name) const
{
  // The class is only checked for here. Unlike a rule library, a function library is appended by
  // name alone.
  DBC_ASSERT(modelClass(QivFbmObjectModel::ExtFunctionLibraryTypeName) != nullptr,
             "libraryType != nullptr");
  return getRepository() ? getRepository()->appendFunctionLibrary(name.str()) : nullptr;
}

QivFbmExtFunction* FbmBaseObjectExchanger::_importExtFunction(QivFbmExtFunctionLibrary* library,
                                                              const UString&            name) const
{
  DBC_REQUIRE(library != nullptr, "library != nullptr");
  if (library == nullptr)
    return nullptr;
  // The function is made inside the library's own list, so the returned pointer is a reference to
  // the library's element and must not be deleted by the caller.
  QivFbmExtFunction& function = library->functions.emplace_back();
  function.name               = name.str();
  return &function;
}

QivFbmExtFunctionParam* FbmBaseObjectExchanger::_importExtFunctionParam(QivFbmExtFunction* function,
                                                                        const UString&     name,
                                                                        const QivClass* type) const
{
  DBC_REQUIRE(function != nullptr && type != nullptr, "(function != nullptr) && (type != nullptr)");
  if (function == nullptr || type == nullptr)
    return nullptr;
  // Parameters stand in the order of the calls, so the importer has to add them in the order of
  // the function's arguments. The type is stored by name and not as a pointer to the class.
  QivFbmExtFunctionParam& param = function->params.emplace_back();
  param.name                    = name.str();
  param.type                    = type->getName();
  return &param;
}

// The path is the directory, the folder, "/" and the pattern filled with the name. Function "abc"
// with the pattern "%s_tcl.txt" gives "abc_tcl.txt" in the folder "TclFunctions". The pattern must
// hold exactly one "%s", as one string is passed for it.
QivUcString FbmBaseObjectExchanger::loadSource(const char* folder, const char* pattern,
                                               const std::string& name) const
{
  // The name comes from the knowledge and becomes part of a path: a name that could leave the
  // folder (a separator, "..") or name another kind of file is not read.
  const bool plain =
      !name.empty() && std::all_of(name.begin(), name.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '_'; });
  // An empty name, "a.b" and "../a" all end here with a logged message and an empty text. The test
  // reads each character as unsigned char because isalnum is undefined for negative values.
  if (!plain)
  {
    getEngine()->logError("Source of '%s' not read: a name of letters, digits and '_' is needed",
                          name.c_str());
    return QivUcString();
  }
  char file[512];
  std::snprintf(file, sizeof file, pattern, name.c_str());
  return QivUcString::loadFromFile(getDirectory() + folder + "/" + file);
}

QivUcString FbmBaseObjectExchanger::_loadExtFunctionBody(const QivFbmExtFunction& function) const
{
  return loadSource("src/fbmengine/no/ind/TclFunctions", "%s_tcl.txt", function.name);
}

// The rule's name picks the file, so renaming a rule in the knowledge means renaming its source
// file too: rule "abc" reads "abc_fdl1.txt".
QivUcString
FbmBaseObjectExchanger::_loadFDL1RecRuleCondition(const QivFbmRecognitionRule& rule) const
{
  return loadSource("src/fbmengine/no/ind/MachiningFeatures", "%s_fdl1.txt",
                    std::string(rule.name));
}

// The same lookup for the other rule type, with its own folder and ending: rule "abc" reads
// "abc_fdl2.txt".
QivUcString
FbmBaseObjectExchanger::_loadFDL2RecRuleCondition(const QivFbmRecognitionRule& rule) const
{
  return loadSource("src/fbmengine/no/ind/InProcessFeatures", "%s_fdl2.txt",
                    std::string(rule.name));
}

void FbmBaseClassExchanger::importClasses()
{
  importEnumTypes();
  // This class is only checked for. The new tool class is placed below the tool prototype instead.
  const QivClass* base =
      getModel() ? getModel()->getClass(QivFbmObjectModel::BaseClassName) : nullptr;
  DBC_ASSERT(base != nullptr, "super != nullptr");
  // The customisation base's prototypes of parts, operations and knowledge are looked up so that
  // a base without them is noticed; only the tool prototype takes classes here.
  auto* tools = const_cast<QivFbmClass*>(
      dynamic_cast<const QivFbmClass*>(getClass("base", "PmToolPrototype")));
  // The cast gives null when the prototype is missing or is not of the expected class. The import
  // then ends without a tool class and without an error.
  if (tools != nullptr)
    importLibTools(tools);
}

// The number beside a name is its value and is independent of its place in the list: "PartUnits"
// stands sixth and has the value 0. Entries may be moved, but a changed number changes what the
// name means.
void FbmBaseClassExchanger::importEnumTypes()
{
  // Ordered by name, as the engine library hands its maps over.
  importEnumType("Enum_Data_Source_Type", "base",
                 {{"CutDepthPercentage", 5},
                  {"Calculated", 3},
                  {"Dq", 1},
                  {"Expression", 6},
                  {"Library", 2},
                  {"PartUnits", 0},
                  {"ToolDiameterPercentage", 4},
                  {"ToolFlutLengthPercentage", 7}});
}

// Makes only the common parent class of the tools. It is abstract because it groups tool classes
// and is not itself a tool to be instantiated.
void FbmBaseClassExchanger::importLibTools(QivFbmClass* super)
{
  QivFbmClass* tool = importClass(QivFbmObjectModel::ToolTypeName, "", super);
  if (tool == nullptr)
    return;
  tool->setNiceName("Tools");
  tool->setAbstract(true);
}

// Finds the class or makes it. An existing class is returned unchanged, with its type numbers
// untouched, and created stays false, which tells the caller not to add members again. Null means
// that there was no parent or that the import failed.
QivFbmClass* FbmBaseClassExchanger::macToolClass(const std::string& name, QivFbmClass* super,
                                                 int type, int subtype, bool* created) const
{
  // Cleared before anything else, so that every early return reports that no class was made.
  if (created)
    *created = false;
  if (super == nullptr)
    return nullptr;
  if (const auto* existing =
          dynamic_cast<const QivFbmClass*>(getClass(QivFbmObjectModel::MacToolPackageName, name)))
    return const_cast<QivFbmClass*>(existing);
  QivFbmClass* cls = importClass(name, QivFbmObjectModel::MacToolPackageName, super);
  if (cls == nullptr)
    return nullptr;
  cls->setAbstract(true);
  // The general classes "DRILL", "MILL" and "TURN" pass -1 as subtype, while the kinds of drill
  // pass their own number under the drill's type 2.
  cls->setZqType(type, subtype);
  if (created)
    *created = true;
  return cls;
}

void FbmBaseClassExchanger::importMacTools(QivFbmClass* super)
{
  if (super == nullptr || getModel() == nullptr)
    return;
  // The engine library may bring the machine-tool base itself; its members are then its own.
  QivFbmClass* macTool = const_cast<QivFbmClass*>(
      dynamic_cast<const QivFbmClass*>(getModel()->getClass(QivFbmObjectModel::MacToolTypeName)));
  // Members are added only to a base class made here. They sit on the base so that the tool
  // classes below inherit them, and the drill classes are imported in either case.
  if (macTool == nullptr)
  {
    macTool = importClass(QivFbmObjectModel::MacToolTypeName, "", super);
    if (macTool == nullptr)
      return;
    macTool->setAbstract(true);
    importClassMember(macTool, QivFbmMacTool::M_ExtType, "", QivStringClass::getInstance());
    importClassMember(macTool, QivFbmMacTool::M_ExtSubtype, "", QivStringClass::getInstance());
    importClassMember(macTool, QivFbmTool::M_Libref, "", QivStringClass::getInstance());
    importClassMember(macTool, QivFbmMacTool::M_Depth, "", QivDoubleClass::getInstance());
    importClassMember(macTool, QivFbmMacTool::M_Diameter, "", QivDoubleClass::getInstance());
  }
  importMacDrillTools(macTool);
}

void FbmBaseClassExchanger::importMacDrillTools(QivFbmClass* super)
{
  bool         created = false;
  QivFbmClass* drill   = macToolClass("DRILL", super, 2, -1, &created);
  if (drill == nullptr)
    return;
  // A drill class that was already in the model keeps its own members. The kinds below it are
  // still gone through, since some of them may be missing.
  if (created)
  {
    using Drill = QivFbmMacDrillTool;
    // The index is used only by the assertion in the loop. It checks that the tool parameter with
    // that number maps to the member's name, so a member name or an index changed on one side
    // alone is noticed.
    const struct
    {
      const char*     name;
      const QivClass* type;
      int             zqIndex;
    } members[] = {{Drill::M_PointDepth, QivLengthClass::getInstance(), 1053},
                   {Drill::M_PointAngle, QivAngleClass::getInstance(), 1016},
                   {Drill::M_FluteDepth, QivLengthClass::getInstance(), 1002},
                   {Drill::M_FluteCount, QivIntegerClass::getInstance(), 1017},
                   {Drill::M_TipDepth, QivLengthClass::getInstance(), 1177},
                   {Drill::M_TipDiameter, QivLengthClass::getInstance(), 1176}};
    for (const auto& member : members)
    {
      importClassMember(drill, member.name, "", member.type);
      // The members are read from the tool parameters of the same database name.
      DBC_ASSERT(member.name ==
                     Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(
                         FbmParamExchanger::getParamNameByIndex(CUTTER::ThisClassId, member.zqIndex)
                             .str()),
                 "member name == database name of tool parameter");
    }
  }
  // Each name goes with its tool subtype. The numbers are not a running count, as 9 and 11 do not
  // occur and 12 stands last, so a new entry needs its number given explicitly.
  const std::pair<const char*, int> kinds[] = {
      {"STD_DRILL", 0},       {"CENTERDRILL", 1},         {"COUNTER_SINK", 2},
      {"SPOT_FACING", 3},     {"SPOT_DRILL", 4},          {"BORE", 5},
      {"REAMER", 6},          {"COUNTER_BORE", 7},        {"TAP", 8},
      {"THREAD_MILL", 10},    {"CORE_DRILL", 13},         {"BACK_COUNTERSINK", 14},
      {"BORING_BAR_STD", 15}, {"BORING_BAR_CHAMFER", 16}, {"STEP_DRILL", 12}};
  for (const auto& [name, subtype] : kinds)
  {
    // The flag is used again here and now tells whether this kind was made, no longer whether the
    // drill class was.
    QivFbmClass* kind = macToolClass(name, drill, 2, subtype, &created);
    // Only subtype 12, "STEP_DRILL", has members of its own. The other kinds manage with what they
    // inherit from "DRILL".
    if (kind == nullptr || !created || subtype != 12)
      continue;
    using Step = QivFbmMacStepDrillTool;
    // The step count is one integer, while depth, diameter, angle and radius are lists of numbers,
    // so one class serves drills with any number of steps.
    importClassMember(kind, Step::M_StepCount, "", QivIntegerClass::getInstance());
    for (const char* list :
         {Step::M_StepDepth, Step::M_StepDiameter, Step::M_StepAngle, Step::M_StepRadius})
      importClassMember(kind, list, "", QivDoubleClass::getListInstance());
  }
}

void FbmBaseClassExchanger::importMacMillTools(QivFbmClass* super)
{
  // No flag is asked for, because no members are added to this class and it does not matter
  // whether it is new.
  macToolClass("MILL", super, 1, -1, nullptr);
}

void FbmBaseClassExchanger::importMacTurnTools(QivFbmClass* super)
{
  macToolClass("TURN", super, 3, -1, nullptr);
}

// Null has several causes: a model of another kind, a parent that is not a feature type, a name
// already in use, or a refusal by the model, which alone is logged. Callers that care about an
// existing class must therefore look it up first with featureClass.
QivFbmClass* FbmBaseClassExchanger::importBaseFeatureClass(const std::string& name,
                                                           const QivClass*    super) const
{
  auto* model = dynamic_cast<Vorn::Mfg::Core::FbmObjectModel*>(getModel());
  if (model == nullptr || !dynamic_cast<const QivFbmFeatureType*>(super) ||
      getClass(QivFbmObjectModel::FeaturePackageName, name) != nullptr)
    return nullptr;
  try
  {
    // The new class is handed over in a unique_ptr, so the model owns it and the returned pointer
    // is only for adding members.
    return const_cast<QivFbmClass*>(static_cast<const QivFbmClass*>(model->appendBaseClass(
        std::make_unique<QivFbmFeatureType>(QivFbmObjectModel::FeaturePackageName, name, super))));
  }
  catch (const std::string& reason)
  {
    getEngine()->logError("%s", reason.c_str());
    return nullptr;
  }
}

QivFbmClass* FbmBaseClassExchanger::featureClass(const std::string& name) const
{
  return const_cast<QivFbmClass*>(
      dynamic_cast<const QivFbmClass*>(getClass(QivFbmObjectModel::FeaturePackageName, name)));
}

// Builds "STEP", then holes and pockets with one to six steps as two separate chains: "STEP3HOLE"
// lies below "STEP2HOLE", which lies below "STEP1HOLE", and the pockets likewise. Each class
// therefore inherits the members of all earlier steps and adds only those of its own.
void FbmBaseClassExchanger::importStepFeatures(QivFbmClass* super)
{
  DBC_REQUIRE(super != nullptr, "super != nullptr");
  if (super == nullptr)
    return;
  QivFbmClass* step = featureClass("STEP");
  if (step == nullptr)
  {
    step = importBaseFeatureClass("STEP", super);
    if (step == nullptr)
      return;
    step->setAbstract(true);
    importClassMember(step, "CHAMFER", "", QivStringClass::getInstance());
    importClassMember(step, "TILTED_TOP_DEPTH", "", QivLengthClass::getInstance());
  }
  // The step number has to rise, because each parent is looked up by the name it was given in the
  // round before.
  for (std::size_t n = 1; n <= 6; ++n)
    for (const bool pocket : {false, true})
    {
      QivFbmClass* parent = n == 1 ? step : featureClass(stepName(n - 1, pocket, ""));
      // Without its parent a class is left out, and the other chain goes on.
      if (parent == nullptr)
        continue;
      _importStepFeature(UString(stepName(n, pocket, "")), n, pocket, parent);
      if (pocket || n < 3)
        continue;
      // Numbered hole variants, half the step count rounded up, less one. For n = 3 this is 2 - 1
      // = 1, giving "STEP3HOLE1"; for n = 5 it is 3 - 1 = 2, giving "STEP5HOLE1" and "STEP5HOLE2";
      // n = 4 and n = 6 give one and two. The variants share the parent of the plain class, so
      // they are its siblings and not its children.
      const int limit = static_cast<int>(std::ceil(static_cast<float>(n) * 0.5f)) - 1;
      for (int i = 1; i <= limit; ++i)
        _importStepFeature(UString(stepName(n, false, std::to_string(i))), n, false, parent);
    }
}

void FbmBaseClassExchanger::_importStepFeature(const UString& stepTypeName, std::size_t stepNr,
                                               bool pocket, QivFbmClass* super)
{
  DBC_REQUIRE(!stepTypeName.empty() && stepNr > 0 && super != nullptr,
              "!stepTypeName.empty() && (stepNr > 0) && (super != nullptr)");
  // A step number of 0 must not get further, since the member names use stepNr - 1, which would
  // wrap to a huge unsigned value. A class that exists is left alone together with its thread
  // class, even if the latter is missing.
  if (stepTypeName.empty() || stepNr == 0 || super == nullptr ||
      featureClass(stepTypeName.utf8()) != nullptr)
    return;
  QivFbmClass* type = importBaseFeatureClass(stepTypeName.str(), super);
  if (type == nullptr)
    return;
  _importStepMembers(type, pocket, stepNr);
  // The threaded form is a child of the step class, such as "STEP2HOLE_THREAD" below "STEP2HOLE".
  // It inherits the dimensions and adds only the thread, and the next step continues from the
  // plain class.
  QivFbmClass* thread = importBaseFeatureClass(type->getSimpleName() + "_THREAD", type);
  if (thread != nullptr)
    _importStepThreadMembers(thread, stepNr);
}

// Adds the members of one step only. For a hole with stepNr = 3 these are diameter, cylinder faces
// and chamfers numbered 3, and depth, bottom angle and bottom faces numbered 2. The lower numbers
// come from the parent classes.
void FbmBaseClassExchanger::_importStepMembers(QivFbmClass* stepType, bool pocket,
                                               std::size_t stepNr)
{
  DBC_REQUIRE(stepType != nullptr, "stepType != nullptr");
  if (stepType == nullptr)
    return;
  using Step                = QivFbmStepHoleFeature;
  const QivClass* tolerance = lengthTolerance();
  const QivClass* faces     = datumGeometryList();
  const QivClass* angle     = QivAngleClass::getInstance();
  const QivClass* number    = QivDoubleClass::getInstance();
  auto            add       = [&](const std::string& name, const QivClass* type)
  { importClassMember(stepType, name, "", type); };
  add(Step::M_Diameter(stepNr), tolerance);
  add(Step::M_FacesCylinder(stepNr), faces);
  // Hole depths run one number behind the step, so "STEP3HOLE" ends up with depths 0, 1 and 2.
  // Pockets take the step's own number in _importStepPocketMembers, so "STEP3POCKET" has 1, 2 and
  // 3.
  if (!pocket)
    add(Step::M_Depth(stepNr - 1), tolerance);
  for (const Step::TopBottom v : {Step::Top, Step::Bottom})
  {
    add(Step::M_AngleChamfer(v, stepNr), angle);
    add(Step::M_RadiusChamfer(v, stepNr), number);
    add(Step::M_DepthChamfer(v, stepNr), tolerance);
    add(Step::M_FacesChamfer(v, stepNr), faces);
  }
  // The chamfers numbered 0 are added once, in the first step, and reach the later classes by
  // inheritance. The bottom members belong to the step before, so they begin with the second step,
  // where that number is 1.
  if (stepNr == 1)
    for (const Step::TopBottom v : {Step::Top, Step::Bottom})
    {
      add(Step::M_DepthChamfer(v, 0), tolerance);
      add(Step::M_AngleChamfer(v, 0), angle);
      add(Step::M_RadiusChamfer(v, 0), number);
      add(Step::M_FacesChamfer(v, 0), faces);
    }
  else
  {
    add(Step::M_AngleBottom(stepNr - 1), angle);
    add(Step::M_FacesBottom(stepNr - 1), faces);
  }
  if (pocket)
    _importStepPocketMembers(stepType, stepNr);
}

void FbmBaseClassExchanger::_importStepPocketMembers(QivFbmClass* stepType, std::size_t stepNr)
{
  importClassMember(stepType, QivFbmStepHoleFeature::M_Depth(stepNr), "", lengthTolerance());
}

// The step number is left unused: a threaded class gets a single thread member, numbered 0,
// however many steps it has.
void FbmBaseClassExchanger::_importStepThreadMembers(QivFbmClass* stepType, std::size_t)
{
  DBC_REQUIRE(stepType != nullptr, "stepType != nullptr");
  if (stepType != nullptr)
    importClassMember(stepType, QivFbmStepHoleFeature::M_Thread(0), "",
                      QivThreadClass::getInstance());
}
} // namespace Vorn::Cam
