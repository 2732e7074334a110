#pragma once
// The program's class exchanger: one engine class for every kind of thing the CAM session offers,
// below the engine's base classes, so that rules and the object exchangers name them.
//
//   machines     one class per distinct "Description" of the machine library's "MACHINE"
//                records, package "machine", below the machine base, its nice name the text
//   materials    the same of "matname" of "PART_MATERIAL" records, package "material"
//   library      the classes below the tool library's single root class, package "tool", below
//   tools        the tool base (a library with no or several root classes gives none)
//   operations   one class per operation template type below the class of its host type; every
//                operation class gets the member "OperationParameter" (of its own class) and,
//                below a class the rule language knows, a companion "DQ_<name>" below its
//                super's companion with the member "DQ" ("Operation") that holds it
//   geometry     one class per geometry-group template type below the operation add-on base
//   groups
//   events       the user-defined events ("ude") and cycles ("cycle") of the session's post, the
//   and cycles   canned ("canned") and expanded ("expand") drilling cycles of the cycle tables
//   machine      on demand (not part of importClasses; reimportClasses repeats it once asked):
//   tools        the machine-tool classes of the base class exchanger when the model has none
//                yet, the machine-tool template types, and each library tool type linked to the
//                first machine-tool class in tree order of its host tool type and subtype
//
// What exists already is kept: a class of the same name is reported (E_AlreadyDefinedClass) and
// left as it is, a member of the same name is not added again, so a second import adds nothing.
// A missing library database or post-processor definition, or no CAM session, ends that import;
// a missing library class is logged (an error for machines, a warning for materials). Messages of
// level 1 trace each class made. Nothing is thrown here.

#include "engine/Cam_FbmEngineXchr.h"
#include "engine/Cam_FbmParamExchanger.h"
#include "engine/Cam_FbmRSetExchanger.h"
#include "engine/Cam_FbmUdeExchanger.h"
#include "fbm/FbmClassExchanger.h"

class QivFbmClass;

namespace Vorn::Cam
{
class FbmObjectModel;

class FbmClassExchanger : public FbmExchanger, public Vorn::Mfg::Core::FbmClassExchanger
{
public:
  static constexpr const char* dbMachineClassName      = "MACHINE";
  static constexpr const char* dbMachineAttributeName  = "Description";
  static constexpr const char* dbMaterialClassName     = "PART_MATERIAL";
  static constexpr const char* dbMaterialAttributeName = "matname";

  explicit FbmClassExchanger(FbmEngine* engine);
  FbmClassExchanger(const FbmClassExchanger&)            = default;
  FbmClassExchanger& operator=(const FbmClassExchanger&) = delete;

  FbmObjectModel* getModel() const;

  // Machines, materials, library tools, operations, geometry groups, events, cycles, in this
  // order.
  void importClasses() override;
  // importClasses, then the machine tools once they have been imported: the engine calls it after
  // each knowledge load, the session's classes being made over the knowledge.
  void reimportClasses() override;
  void importMachines() const;
  void importMaterials() const;
  void importLibTools() const;
  void importOperations() const;
  void importGeometryGroups() const;
  void importUdes() const;
  void importCycles() const;
  void importMacTools() const;

protected:
  void _connectLibTool2MacTools() const;

private:
  // Machines and materials: one class per distinct value of the library class's attribute.
  void importLibraryNames(const Vorn::DBC* library, const char* what, const char* baseName,
                          const char* package, const char* dbClassName, const char* dbAttrName,
                          bool missingClassIsError) const;

  // importMacTools has run: reimportClasses makes the machine tools again.
  mutable bool      _macToolsImported = false;
  FbmUdeExchanger   _udeExchanger;
  FbmRSetExchanger  _rsetExchanger;
  FbmParamExchanger _paramExchanger;
};
} // namespace Vorn::Cam
