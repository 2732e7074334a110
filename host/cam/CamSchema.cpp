/*
 * Describes the CAM object classes to the object store and gives them their parameter tables.
 * RegisterCamClasses runs the whole job once, while the library is being loaded: registerAll and
 * the other Register calls describe classes, and RegisterCamClass keeps the attribute rows that
 * its registrants point into. The Define calls attach rows of index, name, type and default to
 * classes by class id. Those ids are read by value, so a class has to be registered before its
 * parameters are defined. The two descriptions are separate: attributes are C++ members of an
 * object, parameters are numbered values.
 */
#include "cam/CamSchema.h"
#include "cam/PostFilter.h"

#include "cam/Boundary.h"
#include "cam/CamModuleRoot.h"
#include "cam/CamPlanes.h"
#include "cam/CutLevels.h"
#include "cam/Cutter.h"
#include "cam/CutterHolder.h"
#include "cam/Hmop.h"
#include "cam/CycleTable.h"
#include "cam/GeometryGroups.h"
#include "cam/LatheWedmClasses.h"
#include "cam/MachineModel.h"
#include "cam/Ncgrp.h"
#include "cam/MergePath.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/PathEntity.h"
#include "cam/RecordSet.h"
#include "cam/ScCollector.h"
#include "cam/Setup.h"
#include "cam/StepOverParams.h"
#include "cam/Subop.h"
#include "cam/ToolPath.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "cam/Wedm.h"
#include "om/ClassRegistrant.h"
#include "om/Member.h"

#include <memory>
#include <vector>

namespace Vorn::CamHost
{
namespace
{
using OM::AttributeDescription;
using OM::kDimensionVariable;
using OM::Member;
using OM::TypeWord;

// Goes together with kDimensionVariable in the type word: every row below that has one has the
// other, and a new row must keep the two in step. Arrays of fixed length have no such flag and put
// the length in the type word, as m_toolAxis does with 3 and m_roots with 4.
constexpr std::uint32_t kVla = 0x200; // variable-length storage

// The two abstract classes, PARAM and NCGRP, give null for create and size because no object of
// exactly these classes is made. The concrete ones give the callbacks instantiated for their own
// type; a copied line that still names another type would create the wrong object.
void reg(const char* name, int* classId, std::uint32_t number, std::uint32_t flags,
         const std::vector<AttributeDescription>& rows, const char* parent,
         OM::CreateCallback create, OM::SizeCallback size)
{
  RegisterCamClass(name, classId, number, flags, rows, parent, create, size);
}

// ---- parameter table helpers ----
ParamDescriptor withText(int index, const char* name, const char* value)
{
  ParamDescriptor d      = ParamRow(index, name, kParamText);
  d.hasDefault           = true;
  d.defaultValue.strings = {UString(value)};
  return d;
}
// Part geometry belongs to the part, never to a template.
ParamDescriptor kernelList(int index, const char* name)
{
  ParamDescriptor d = ParamRow(index, name, kParamTag);
  // The type code kParamTag is shared with rows that hold objects, such as 59 or 3003, so this
  // flag is what tells a list of faces, edges or bodies from them. Kernel tags do not survive a
  // reload, which is why the two kinds have to be told apart.
  d.kernelEntities  = true;
  d.templateStatus  = false;
  return d;
}
// Written by the system only (the template a copy came from).
ParamDescriptor systemText(int index, const char* name)
{
  ParamDescriptor d = ParamRow(index, name, kParamText);
  d.readOnly        = true;
  return d;
}

// An index has a meaning only together with its class: 1003 is Floor Stock with a unit in OPR but
// Taper Angle in CUTTER, and 380 is a tag in OPR but an integer in MILL_geom. A subclass may also
// reuse a number of its parent: 264 is an integer in OPR and a double in GrooveMilling. MILL_geom
// and CUTTER get their rows in several calls, which counts on a later call adding to the earlier
// rows, so look at all of them before choosing a new index.
void defineParameterTables()
{
  PARAM_define_class_params(PARAM::ThisClassId,
                            {systemText(105, "Template Type"), systemText(106, "Template Subtype"),
                             ParamRowWithInt(116, "Suppressed", kParamLogical, 0),
                             ParamRowWithInt(120, "Geometry Linked", kParamLogical, 0)});
  // Defined once and used twice: NCGEOM takes the list as it is, and the operation table starts as
  // a copy of it, so a row added here turns up in both.
  const std::vector<ParamDescriptor> geometry = {
      kernelList(3000, "Part Geometry"),
      kernelList(3001, "Blank Geometry"),
      kernelList(3002, "Check Geometry"),
      ParamRow(3003, "Part Boundaries", kParamTag),
      kernelList(3004, "Floor Geometry"),
      kernelList(3005, "Wall Geometry"),
      kernelList(3006, "Cut Area Geometry"),
      ParamRow(5200, "Feature Geometry Data", kParamTag),
      ParamRow(7239, "Feature Set", kParamTag),
      ParamRow(7455, "Attribute Set", kParamTag)};
  PARAM_define_class_params(NCGEOM::ThisClassId, geometry);
  PARAM_define_class_params(MILL_geom::ThisClassId, {ParamRow(4000, "Material", kParamTag)});
  // Program groups of older parts carry their variant (merge-path kinds) and, once converted,
  // their delegate; neither is the user's or the rules' to set.
  {
    ParamDescriptor variant =
        ParamRowWithInt(Vorn::Cam::kParamVariantType, "Variant Type", kParamInteger, 0);
    ParamDescriptor delegate = ParamRow(Vorn::Cam::kParamDelegate, "Delegate", kParamTag);
    // The loop goes over pointers so that the settings reach variant and delegate themselves. A
    // loop over values would change copies, and the call below would define both rows with the
    // flags they had before.
    for (ParamDescriptor* row : {&variant, &delegate})
    {
      row->visible        = false;
      row->kbeExposed     = false;
      row->templateStatus = false;
    }
    PARAM_define_class_params(NCTASK::ThisClassId, {variant, delegate});
  }
  PARAM_define_class_params(NCMCT::ThisClassId,
                            {ParamRow(2027, "Machine Description", kParamText),
                             ParamRowWithInt(2028, "Postprocessor Given", kParamInteger, 0)});
  PARAM_define_class_params(
      NCGEOM_orient::ThisClassId,
      {ParamRow(59, "MCS", kParamTag), ParamRowWithInt(280, "Tool Axis Type", kParamInteger, 0),
       ParamRow(1202, "Fixed Tool Axis", kParamTag),
       ParamRowWithInt(7490, "Rotary Axes", kParamInteger, 0),
       ParamRow(7491, "Tilt Minimum", kParamDouble), ParamRow(7492, "Tilt Maximum", kParamDouble),
       ParamRow(7493, "Rotation Minimum", kParamDouble),
       ParamRow(7494, "Rotation Maximum", kParamDouble)});
  // How the workpiece's blank is given: 1 by the blank geometry 3001 (the default), 5 by the
  // in-process body 7430 of a previous setup, other kinds by rule (a box or offset of the part).
  PARAM_define_class_params(MILL_geom::ThisClassId,
                            {ParamRowWithInt(380, "Blank Type", kParamInteger, 1),
                             kernelList(7430, "In-Process Blank")});

  // OPR derives from PARAM and not from NCGEOM, so it does not get the geometry rows through its
  // parent and takes a copy. The further rows go into that copy, which is handed over in one call
  // at the end, and NCGEOM's list stays as it is.
  std::vector<ParamDescriptor>       operation = geometry;
  const std::vector<ParamDescriptor> more      = {
           ParamRow(59, "MCS", kParamTag),
           ParamRow(121, "Start Event", kParamTag),
           ParamRow(122, "End Event", kParamTag),
           ParamRow(264, "Hole Depth Mode", kParamInteger),
           ParamRow(265, "Feature Wall Stock", kParamDouble),
           ParamRowWithInt(351, "IPW Type", kParamInteger, 0),
           ParamRow(380, "Blank", kParamTag),
           ParamRow(1001, "Cut Depth", kParamDoubleUnit),
           ParamRow(1002, "Step Over", kParamDoubleUnit),
           ParamRow(1003, "Floor Stock", kParamDoubleUnit),
           ParamRow(1004, "Wall Stock", kParamDoubleUnit),
           ParamRow(1005, "Intol", kParamDouble),
           ParamRow(1013, "Outtol", kParamDouble),
           ParamRow(1014, "Final Floor Stock", kParamDouble),
           ParamRow(1130, "Cut Pattern", kParamInteger),
           ParamRow(1177, "Depth Offset", kParamDouble),
           ParamRow(1185, "Top Offset", kParamDouble),
           ParamRow(1187, "Bottom Offset", kParamDouble),
           ParamRow(1190, "Extend Distance", kParamDouble),
           ParamRow(1192, "Cut Region Offset", kParamDouble),
           ParamRowWithInt(5212, "Use Model Geometry", kParamLogical, 0),
           ParamRow(5600, "Tool Query", kParamTag),
           ParamRow(7357, "Tip Length", kParamDouble),
           ParamRow(7477, "Control Point", kParamInteger),
           ParamRowWithInt(7478, "Interference Mode", kParamInteger, 0),
           withText(7479, "Tracking Point", "SYS_CL_TIP"),
           ParamRow(7485, "Feed Rate Per Feature", kParamFeed),
           ParamRow(7486, "Cut Levels", kParamDoubleList),
           ParamRow(7487, "Cut Level Mode", kParamInteger),
           ParamRow(7495, "Approach Distance", kParamDouble),
           ParamRow(7496, "Geometry Role", kParamText),
           ParamRow(8100, "Machining Area", kParamTextList),
  };
  operation.insert(operation.end(), more.begin(), more.end());
  // The tool-library class an operation's tool query searches (the feature groups' listings).
  operation.push_back(ParamRow(5209, "Tool Class", kParamText));
  // How the operation's path is displayed: 5 the path (arrows, feed, type, speed, silhouette
  // percentage, normal x, y, z, normal flag), 6 the tool (type, frequency), 8 the output
  // settings, 10 the display feed, 599 and 50 to 52 further display switches. The dialogs' own.
  for (ParamDescriptor display : {ParamRow(5, "Path Display", kParamDoubleList),
                                  ParamRow(6, "Tool Display", kParamIntegerList),
                                  ParamRow(8, "Output Settings", kParamIntegerList),
                                  ParamRow(10, "Display Feed", kParamDouble),
                                  ParamRow(599, "Display Option 599", kParamInteger),
                                  ParamRow(50, "Display Option 50", kParamInteger),
                                  ParamRow(51, "Display Option 51", kParamInteger),
                                  ParamRow(52, "Display Option 52", kParamInteger)})
  {
    // The loop variable is a copy of the list element, and the flags have to be cleared before
    // push_back, because the vector keeps a copy of its own that later changes to display would
    // not reach.
    display.visible        = false;
    display.kbeExposed     = false;
    display.templateStatus = false;
    operation.push_back(display);
  }
  PARAM_define_class_params(OPR::ThisClassId, operation);

  std::vector<ParamDescriptor>      tool;
  // These all become plain doubles, so a pair of index and name is enough and the loop adds the
  // type. A dimension of another type cannot go here; the number of flutes, 1017, is an integer
  // and is pushed separately.
  const std::pair<int, const char*> dimensions[] = {
      {1000, "Diameter"},         {1001, "Length"},         {1003, "Taper Angle"},
      {1004, "Tip Angle"},        {1005, "Corner Radius"},  {1012, "Tip Diameter"},
      {1016, "Point Angle"},      {1024, "Included Angle"}, {1027, "Boring Bar Angle"},
      {1053, "Tip Length"},       {1176, "Drill Diameter"}, {1177, "Point Length"},
      {7357, "Flute Tip Length"}, {1002, "Flute Length"},   {1185, "Pitch"}};
  for (const auto& [index, name] : dimensions)
    tool.push_back(ParamRow(index, name, kParamDouble));
  // Boring bars: the smallest hole the tool enters, its pilot length, the distance from the tip to
  // the shoulder and the upper cutting distance to the shoulder. Step drills: the steps' count,
  // diameters, lengths and angles.
  for (const auto& [index, name] : {std::pair<int, const char*>{8700, "Min Hole Diameter"},
                                    {8701, "Pilot Length"},
                                    {8702, "Shoulder Distance"},
                                    {8703, "Upper Cutting Distance"}})
    tool.push_back(ParamRow(index, name, kParamDouble));
  // The step data is one count and three parallel lists: a drill with three steps has 3 in 1190
  // and three numbers in each of 1191, 1192 and 1193. The rows themselves state no link between
  // the four, so code that changes one has to keep the others in step.
  tool.push_back(ParamRow(1190, "Number of Steps", kParamInteger));
  tool.push_back(ParamRow(1191, "Step Diameters", kParamDoubleList));
  tool.push_back(ParamRow(1192, "Step Lengths", kParamDoubleList));
  tool.push_back(ParamRow(1193, "Step Angles", kParamDoubleList));
  tool.push_back(ParamRow(1017, "Number of Flutes", kParamInteger));
  // The thread a tap cuts, as its library record states it (ToolRetrieval.h).
  tool.push_back(ParamRow(7455, "Attribute Set", kParamTag));
  PARAM_define_class_params(CUTTER::ThisClassId, tool);

  // Groove milling: the floor stock taken off the groove's floor and top, and the stock left on
  // its walls; groove cutters' lower and upper corner radii.
  PARAM_define_class_params(::GrooveMilling::ThisClassId,
                            {ParamRow(264, "Floor Stock", kParamDouble),
                             ParamRow(3018, "Wall and Wall Stock", kParamDouble)});
  PARAM_define_class_params(CUTTER::ThisClassId, {ParamRow(1013, "Lower Radius", kParamDouble),
                                                  ParamRow(1014, "Upper Radius", kParamDouble)});
  // The library reference a tool was given as a parameter (typed in, or kept by an older file)
  // where the tool holds none of its own.
  PARAM_define_class_params(CUTTER::ThisClassId,
                            {ParamRow(1085, "Library Reference", kParamText)});
  // Threading by drilling (tapping) and by thread milling: the pitch and thread form of the tool
  // (a user-defined form, 20, by its name) and the type of the in-process features it makes.
  for (const int threading :
       {Vorn::Cam::HoleDrilling::ThisClassId, Vorn::Cam::ThreadMilling::ThisClassId})
    PARAM_define_class_params(threading, {ParamRow(1185, "Tool Pitch", kParamDouble),
                                          ParamRow(1187, "Tool Thread Form", kParamInteger),
                                          ParamRow(1126, "Tool User Thread Form", kParamText),
                                          ParamRow(8101, "In-Process Feature Type", kParamText)});
  // Drilling to the model depth: the two allowances a searched depth is reduced by.
  PARAM_define_class_params(Vorn::Cam::HoleDrilling::ThisClassId,
                            {ParamRow(109, "Model Depth Allowances", kParamTwoDoubles)});
}

// Each row gives, in this order, the class id, the place for the attribute id, the member's name,
// a pointer to its default, the class it refers to, its attribute number, the member access, the
// storage flags, the type word and the reference word. A parent is registered before its children,
// which is why the class numbers are not in sequence: 22 comes before 21, and 38 before 37. No
// class number and no attribute number occurs twice in this function, so a new class or row needs
// one that is free.
void registerAll()
{
  // The rows hold the addresses of these defaults and are kept after registerAll has returned. As
  // automatic variables they would be gone by then, and a later read of a default would go through
  // a dangling pointer. Only m_updateStatus and m_visible have a default here.
  static const int  kRegenerate = PARAM_gen_regenerate;
  static const bool kVisible    = true;
  // Parameter values are held in one list for each kind: integers, doubles, object references,
  // kernel entities and strings. m_parEntities is typed as tags and not as references, because
  // kernel entities are no stored objects; it is the list that ResolveLoadedKernelEntities
  // overwrites after a reload. m_parObjects and m_parents are references and name the class they
  // point to.
  reg("PARAM", &PARAM::ThisClassId, 1, OM::kClassAbstract,
      {
          {&PARAM::ThisClassId, &PARAM::m_parIndexAttId, "m_parIndex", nullptr, nullptr, 101,
           Member<&PARAM::m_parIndex>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parTypeAttId, "m_parType", nullptr, nullptr, 102,
           Member<&PARAM::m_parType>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parStatusAttId, "m_parStatus", nullptr, nullptr, 103,
           Member<&PARAM::m_parStatus>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parCountsAttId, "m_parCounts", nullptr, nullptr, 104,
           Member<&PARAM::m_parCounts>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parIntsAttId, "m_parInts", nullptr, nullptr, 105,
           Member<&PARAM::m_parInts>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parDoublesAttId, "m_parDoubles", nullptr, nullptr, 106,
           Member<&PARAM::m_parDoubles>(), kVla, TypeWord(OM::kTypeDouble, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parObjectsAttId, "m_parObjects", nullptr,
           "Vorn::OM::Object", 107, Member<&PARAM::m_parObjects>(), kVla | 0x4000,
           TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference},
          {&PARAM::ThisClassId, &PARAM::m_parEntitiesAttId, "m_parEntities", nullptr, nullptr, 108,
           Member<&PARAM::m_parEntities>(), kVla, TypeWord(OM::kTypeTag, kDimensionVariable),
           OM::kRefWordReference},
          {&PARAM::ThisClassId, &PARAM::m_parStringsAttId, "m_parStrings", nullptr, nullptr, 109,
           Member<&PARAM::m_parStrings>(), kVla | OM::kAttUString,
           TypeWord(OM::kTypeUString, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parUnitAttId, "m_parUnit", nullptr, nullptr, 110,
           Member<&PARAM::m_parUnit>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_parentsAttId, "m_parents", nullptr, "PARAM", 111,
           Member<&PARAM::m_parents>(), kVla | 0x4000,
           TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference},
          {&PARAM::ThisClassId, &PARAM::m_updateStatusAttId, "m_updateStatus", &kRegenerate,
           nullptr, 112, Member<&PARAM::m_updateStatus>(), 0, TypeWord(OM::kTypeInteger),
           OM::kRefWordDefault},
          {&PARAM::ThisClassId, &PARAM::m_updateListAttId, "m_updateList", nullptr, nullptr, 113,
           Member<&PARAM::m_updateList>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_visibleAttId, "m_visible", &kVisible, nullptr, 114,
           Member<&PARAM::m_visible>(), 0, TypeWord(OM::kTypeLogical), OM::kRefWordDefault},
          {&PARAM::ThisClassId, &PARAM::m_librefAttId, "m_libref", nullptr, nullptr, 115,
           Member<&PARAM::m_libref>(), OM::kAttUString, TypeWord(OM::kTypeUString), 0},
          {&PARAM::ThisClassId, &PARAM::m_propagateAttId, "m_propagate", nullptr, nullptr, 116,
           Member<&PARAM::m_propagate>(), 0, TypeWord(OM::kTypeLogical), OM::kRefWordDefault},
          {&PARAM::ThisClassId, &PARAM::m_templateSetAttId, "m_templateSetText", nullptr, nullptr,
           117, Member<&PARAM::m_templateSetText>(), OM::kAttUString, TypeWord(OM::kTypeUString),
           0},
          {&PARAM::ThisClassId, &PARAM::m_copyContextAttId, "m_copyContext", nullptr,
           "Vorn::Cam::CopyContext", 118, Member<&PARAM::m_copyContext>(), 0x0,
           TypeWord(OM::kTypeReference), OM::kRefWordReference},
          {&PARAM::ThisClassId, &PARAM::m_dialogCustomDataAttId, "m_dialogCustomData", nullptr,
           nullptr, 119, Member<&PARAM::m_dialogCustomData>(), OM::kAttUString,
           TypeWord(OM::kTypeUString), 0},
          {&PARAM::ThisClassId, &PARAM::m_originLinkedAttId, "m_originLinked", nullptr, nullptr,
           120, Member<&PARAM::m_originLinked>(), kVla,
           TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&PARAM::ThisClassId, &PARAM::m_sourceIndexAttId, "m_sourceIndex", nullptr, nullptr, 121,
           Member<&PARAM::m_sourceIndex>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable),
           0},
          {&PARAM::ThisClassId, &PARAM::m_sourceValueAttId, "m_sourceValue", nullptr, nullptr, 122,
           Member<&PARAM::m_sourceValue>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable),
           0},
          {&PARAM::ThisClassId, &PARAM::m_exprTextAttId, "m_exprText", nullptr, nullptr, 123,
           Member<&PARAM::m_exprText>(), kVla | OM::kAttUString,
           TypeWord(OM::kTypeUString, kDimensionVariable), 0},
      },
      "Vorn::CSO", nullptr, nullptr);
  // The member list is described once for the classes below that derive from NCGRP. Together with
  // PARAM::m_parents it holds the group tree from both sides: a group refers to its members and a
  // member to its parents, so moving a member has to change both lists. Neither row has
  // kAttOwnedSubObject, unlike the root groups of SETUP.
  reg("NCGRP", &NCGRP::ThisClassId, 2, OM::kClassAbstract,
      {{&NCGRP::ThisClassId, &NCGRP::m_membersAttId, "m_members", nullptr, "PARAM", 201,
        Member<&NCGRP::m_members>(), kVla | 0x4000,
        TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference}},
      "PARAM", nullptr, nullptr);
  // An empty row list means that the class adds no described members of its own. The variant and
  // the delegate of a program group are parameters and live in PARAM's lists, so they need no row.
  // A first row here would change the checksum from kEmptyLayoutChecksum to 0x43414d03.
  reg("NCTASK", &NCTASK::ThisClassId, 3, 0, {}, "NCGRP", &OM::CreateCallbackFor<NCTASK>,
      &OM::SizeCallbackFor<NCTASK>);
  reg("NCGRP_null", &NCGRP_null::ThisClassId, 4, 0, {}, "NCGRP", &OM::CreateCallbackFor<NCGRP_null>,
      &OM::SizeCallbackFor<NCGRP_null>);
  reg("NCMTHD", &NCMTHD::ThisClassId, 5, 0, {}, "NCGRP", &OM::CreateCallbackFor<NCMTHD>,
      &OM::SizeCallbackFor<NCMTHD>);
  reg("NCGEOM", &NCGEOM::ThisClassId, 6, 0, {}, "NCGRP", &OM::CreateCallbackFor<NCGEOM>,
      &OM::SizeCallbackFor<NCGEOM>);
  reg("MILL_geom", &MILL_geom::ThisClassId, 7, 0, {}, "NCGEOM", &OM::CreateCallbackFor<MILL_geom>,
      &OM::SizeCallbackFor<MILL_geom>);
  reg("NCGEOM_orient", &NCGEOM_orient::ThisClassId, 8, 0, {}, "NCGEOM",
      &OM::CreateCallbackFor<NCGEOM_orient>, &OM::SizeCallbackFor<NCGEOM_orient>);
  reg("NCGEOM_featr", &NCGEOM_featr::ThisClassId, 9, 0,
      {{&NCGEOM_featr::ThisClassId, &NCGEOM_featr::m_geometryTypeAttId, "m_geometryType", nullptr,
        nullptr, 901, Member<&NCGEOM_featr::m_geometryType>(), 0, TypeWord(OM::kTypeInteger), 0}},
      "NCGEOM", &OM::CreateCallbackFor<NCGEOM_featr>, &OM::SizeCallbackFor<NCGEOM_featr>);
  reg("NCMCT", &NCMCT::ThisClassId, 10, 0, {}, "NCGRP", &OM::CreateCallbackFor<NCMCT>,
      &OM::SizeCallbackFor<NCMCT>);
  // Just the type, the subtype and the tracking data are members. Diameter, length and the other
  // dimensions are parameters, so a new dimension takes a row in defineParameterTables and leaves
  // the layout described here untouched.
  reg("CUTTER", &CUTTER::ThisClassId, 11, 0,
      {
          {&CUTTER::ThisClassId, &CUTTER::m_typeAttId, "m_type", nullptr, nullptr, 401,
           Member<&CUTTER::m_type>(), 0, TypeWord(OM::kTypeInteger), 0},
          {&CUTTER::ThisClassId, &CUTTER::m_subtypeAttId, "m_subtype", nullptr, nullptr, 402,
           Member<&CUTTER::m_subtype>(), 0, TypeWord(OM::kTypeInteger), 0},
          {&CUTTER::ThisClassId, &CUTTER::m_trackNamesAttId, "m_trackNames", nullptr, nullptr, 403,
           Member<&CUTTER::m_trackNames>(), kVla | OM::kAttUString,
           TypeWord(OM::kTypeUString, kDimensionVariable), 0},
          {&CUTTER::ThisClassId, &CUTTER::m_trackOffsetsAttId, "m_trackOffsets", nullptr, nullptr,
           404, Member<&CUTTER::m_trackOffsets>(), kVla,
           TypeWord(OM::kTypeDouble, kDimensionVariable), 0},
      },
      "NCGRP", &OM::CreateCallbackFor<CUTTER>, &OM::SizeCallbackFor<CUTTER>);
  // Both feature lists refer to the general class Vorn::OM::Object and not to a CAM class, so code
  // that reads them has to check what kind of object it gets. They have no owned flag: the
  // operation refers to the features without owning them.
  reg("OPR", &OPR::ThisClassId, 20, 0,
      {
          {&OPR::ThisClassId, &OPR::m_inProcessFeaturesAttId, "m_inProcessFeatures", nullptr,
           "Vorn::OM::Object", 301, Member<&OPR::m_inProcessFeatures>(), kVla | 0x4000,
           TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference},
          {&OPR::ThisClassId, &OPR::m_machiningFeaturesAttId, "m_machiningFeatures", nullptr,
           "Vorn::OM::Object", 302, Member<&OPR::m_machiningFeatures>(), kVla | 0x4000,
           TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference},
          {&OPR::ThisClassId, &OPR::m_toolAxisAttId, "m_toolAxis", nullptr, nullptr, 303,
           Member<&OPR::m_toolAxis>(), 0, TypeWord(OM::kTypeDouble, 3), 0},
          {&OPR::ThisClassId, &OPR::m_propagateUpdateAttId, "m_propagateUpdate", nullptr, nullptr,
           304, Member<&OPR::m_propagateUpdate>(), 0, TypeWord(OM::kTypeInteger), 0},
          {&OPR::ThisClassId, &OPR::m_suspectCodesAttId, "m_suspectCodes", nullptr, nullptr, 305,
           Member<&OPR::m_suspectCodes>(), kVla, TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&OPR::ThisClassId, &OPR::m_secondaryFeatureUserAttId, "m_secondaryFeatureUser", nullptr,
           nullptr, 306, Member<&OPR::m_secondaryFeatureUser>(), 0, TypeWord(OM::kTypeLogical), 0},
          {&OPR::ThisClassId, &OPR::m_alternateMembersAttId, "m_alternateMembers", nullptr,
           nullptr, 307, Member<&OPR::m_alternateMembers>(), kVla,
           TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&OPR::ThisClassId, &OPR::m_alternatePositionsAttId, "m_alternatePositions", nullptr,
           nullptr, 308, Member<&OPR::m_alternatePositions>(), kVla,
           TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
      },
      "PARAM", &OM::CreateCallbackFor<OPR>, &OM::SizeCallbackFor<OPR>);
  using Vorn::Cam::FeatureOperation;
  // Registered before 21, 23, 24 and 7901, which name it as their parent. The role and its fixed
  // flag are described here once and inherited, so those four have empty row lists.
  reg("Vorn::Cam::FeatureOperation", &FeatureOperation::ThisClassId, 22, 0,
      {
          {&FeatureOperation::ThisClassId, &FeatureOperation::m_featureRoleAttId, "m_featureRole",
           nullptr, nullptr, 1101, Member<&FeatureOperation::m_featureRole>(), OM::kAttUString,
           TypeWord(OM::kTypeUString), 0},
          {&FeatureOperation::ThisClassId, &FeatureOperation::m_featureRoleFixedAttId,
           "m_featureRoleFixed", nullptr, nullptr, 1102,
           Member<&FeatureOperation::m_featureRoleFixed>(), 0, TypeWord(OM::kTypeLogical), 0},
      },
      "OPR", &OM::CreateCallbackFor<Vorn::Cam::FeatureOperation>,
      &OM::SizeCallbackFor<Vorn::Cam::FeatureOperation>);
  reg("Vorn::Cam::HoleDrilling", &Vorn::Cam::HoleDrilling::ThisClassId, 21, 0, {}, "Vorn::Cam::FeatureOperation",
      &OM::CreateCallbackFor<Vorn::Cam::HoleDrilling>,
      &OM::SizeCallbackFor<Vorn::Cam::HoleDrilling>);
  reg("Vorn::Cam::GenericFeatureOperation", &Vorn::Cam::GenericFeatureOperation::ThisClassId, 23, 0,
      {}, "Vorn::Cam::FeatureOperation", &OM::CreateCallbackFor<Vorn::Cam::GenericFeatureOperation>,
      &OM::SizeCallbackFor<Vorn::Cam::GenericFeatureOperation>);
  reg("Vorn::Cam::RadialGrooveMilling", &Vorn::Cam::RadialGrooveMilling::ThisClassId, 24, 0, {},
      "Vorn::Cam::FeatureOperation", &OM::CreateCallbackFor<Vorn::Cam::RadialGrooveMilling>,
      &OM::SizeCallbackFor<Vorn::Cam::RadialGrooveMilling>);
  reg("Vorn::Cam::ChamferMilling", &Vorn::Cam::ChamferMilling::ThisClassId, 7901, 0, {},
      "Vorn::Cam::FeatureOperation", &OM::CreateCallbackFor<Vorn::Cam::ChamferMilling>,
      &OM::SizeCallbackFor<Vorn::Cam::ChamferMilling>);
  reg("Vorn::Cam::MergePathAdditive", &Vorn::Cam::MergePathAdditive::ThisClassId, 7902, 0, {},
      "NCTASK", &OM::CreateCallbackFor<Vorn::Cam::MergePathAdditive>,
      &OM::SizeCallbackFor<Vorn::Cam::MergePathAdditive>);
  reg("Vorn::Cam::MergePathSubtractive", &Vorn::Cam::MergePathSubtractive::ThisClassId, 7903, 0, {},
      "NCTASK", &OM::CreateCallbackFor<Vorn::Cam::MergePathSubtractive>,
      &OM::SizeCallbackFor<Vorn::Cam::MergePathSubtractive>);
  // m_owner is described as a tag value with reference word 0, unlike QRY_query::m_owner, which is
  // a reference with kRefWordReference. The two must not be taken for the same kind of link
  // although the members share a name.
  reg("Vorn::Cam::DelegateObject", &Vorn::Cam::DelegateObject::ThisClassId, 7904, 0,
      {{&Vorn::Cam::DelegateObject::ThisClassId, &Vorn::Cam::DelegateObject::m_ownerAttId,
        "m_owner", nullptr, nullptr, 6501, Member<&Vorn::Cam::DelegateObject::m_owner>(), 0,
        TypeWord(OM::kTypeTag), 0}},
      "Vorn::CSO", &OM::CreateCallbackFor<Vorn::Cam::DelegateObject>,
      &OM::SizeCallbackFor<Vorn::Cam::DelegateObject>);
  // From here to TROPR the classes have no rows: what they store is described by OPR and PARAM,
  // and they differ by class and by parameter tables such as GrooveMilling's. Each still needs its
  // own callbacks, since these create an object of the class and give its size.
  reg("MMCOP", &::MMCOP::ThisClassId, 46, 0, {}, "OPR", &OM::CreateCallbackFor<MMCOP>,
      &OM::SizeCallbackFor<MMCOP>);
  reg("PMOP", &::PMOP::ThisClassId, 25, 0, {}, "OPR", &OM::CreateCallbackFor<PMOP>,
      &OM::SizeCallbackFor<PMOP>);
  reg("PMOP_fb", &::PMOP_fb::ThisClassId, 26, 0, {}, "PMOP", &OM::CreateCallbackFor<PMOP_fb>,
      &OM::SizeCallbackFor<PMOP_fb>);
  reg("PMOP_fc", &::PMOP_fc::ThisClassId, 27, 0, {}, "PMOP", &OM::CreateCallbackFor<PMOP_fc>,
      &OM::SizeCallbackFor<PMOP_fc>);
  reg("PMOP_cv", &::PMOP_cv::ThisClassId, 28, 0, {}, "PMOP", &OM::CreateCallbackFor<PMOP_cv>,
      &OM::SizeCallbackFor<PMOP_cv>);
  reg("PMOP_zl", &::PMOP_zl::ThisClassId, 29, 0, {}, "PMOP", &OM::CreateCallbackFor<PMOP_zl>,
      &OM::SizeCallbackFor<PMOP_zl>);
  reg("PMOP_pm", &::PMOP_pm::ThisClassId, 30, 0, {}, "PMOP", &OM::CreateCallbackFor<PMOP_pm>,
      &OM::SizeCallbackFor<PMOP_pm>);
  reg("HMOP", &::HMOP::ThisClassId, 31, 0, {}, "OPR", &OM::CreateCallbackFor<HMOP>,
      &OM::SizeCallbackFor<HMOP>);
  reg("GrooveMilling", &::GrooveMilling::ThisClassId, 32, 0, {}, "OPR",
      &OM::CreateCallbackFor<GrooveMilling>, &OM::SizeCallbackFor<GrooveMilling>);
  reg("UDMOP", &::UDMOP::ThisClassId, 33, 0, {}, "OPR", &OM::CreateCallbackFor<UDMOP>,
      &OM::SizeCallbackFor<UDMOP>);
  reg("UDLOP", &::UDLOP::ThisClassId, 34, 0, {}, "OPR", &OM::CreateCallbackFor<UDLOP>,
      &OM::SizeCallbackFor<UDLOP>);
  reg("UDWOP", &::UDWOP::ThisClassId, 35, 0, {}, "OPR", &OM::CreateCallbackFor<UDWOP>,
      &OM::SizeCallbackFor<UDWOP>);
  reg("WEOP", &::WEOP::ThisClassId, 36, 0, {}, "OPR", &OM::CreateCallbackFor<WEOP>,
      &OM::SizeCallbackFor<WEOP>);
  reg("TOPR", &::TOPR::ThisClassId, 38, 0, {}, "OPR", &OM::CreateCallbackFor<TOPR>,
      &OM::SizeCallbackFor<TOPR>);
  reg("TROPR", &::TROPR::ThisClassId, 37, 0, {}, "TOPR", &OM::CreateCallbackFor<TROPR>,
      &OM::SizeCallbackFor<TROPR>);
  // m_roots has four fixed places, as many as there are view numbers from 0 to 3, and it is owned,
  // as is the list of machine components. m_taskNull also refers to an NCGRP but has no owned
  // flag. The 4 in the type word has to match the length of the member array, so neither can be
  // changed alone.
  reg("SETUP", &SETUP::ThisClassId, 40, 0,
      {
          {&SETUP::ThisClassId, &SETUP::m_rootsAttId, "m_roots", nullptr, "NCGRP", 501,
           Member<&SETUP::m_roots>(), OM::kAttOwnedSubObject | 0x4000,
           TypeWord(OM::kTypeReference, 4), OM::kRefWordReference},
          {&SETUP::ThisClassId, &SETUP::m_taskNullAttId, "m_taskNull", nullptr, "NCGRP", 502,
           Member<&SETUP::m_taskNull>(), 0x4000, TypeWord(OM::kTypeReference),
           OM::kRefWordReference},
          {&SETUP::ThisClassId, &SETUP::m_machineModelAttId, "m_machineModel", nullptr,
           "MT_component", 503, Member<&SETUP::m_machineModel>(),
           kVla | OM::kAttOwnedSubObject | 0x4000, TypeWord(OM::kTypeReference, kDimensionVariable),
           OM::kRefWordReference},
          {&SETUP::ThisClassId, &SETUP::m_featureManagerConfigAttId, "m_featureManagerConfig",
           nullptr, nullptr, 504, Member<&SETUP::m_featureManagerConfig>(), 0x4000,
           TypeWord(OM::kTypeReference), OM::kRefWordReference},
      },
      "PARAM", &OM::CreateCallbackFor<SETUP>, &OM::SizeCallbackFor<SETUP>);
  // The machine is a tree: SETUP owns the components in m_machineModel, and each component owns
  // those in m_children, which are of this same class. m_geometry has no owned flag and names no
  // class, so a component refers to its geometry without owning it.
  reg("MT_component", &MT_component::ThisClassId, 47, 0,
      {
          {&MT_component::ThisClassId, &MT_component::m_flagsAttId, "m_flags", nullptr, nullptr,
           4701, Member<&MT_component::m_flags>(), 0, TypeWord(OM::kTypeInteger), 0},
          {&MT_component::ThisClassId, &MT_component::m_geometryAttId, "m_geometry", nullptr,
           nullptr, 4702, Member<&MT_component::m_geometry>(), kVla | 0x4000,
           TypeWord(OM::kTypeReference, kDimensionVariable), OM::kRefWordReference},
          {&MT_component::ThisClassId, &MT_component::m_childrenAttId, "m_children", nullptr,
           "MT_component", 4703, Member<&MT_component::m_children>(),
           kVla | OM::kAttOwnedSubObject | 0x4000, TypeWord(OM::kTypeReference, kDimensionVariable),
           OM::kRefWordReference},
      },
      "Vorn::CSO", &OM::CreateCallbackFor<MT_component>, &OM::SizeCallbackFor<MT_component>);
  reg("QRY_query", &QRY_query::ThisClassId, 45, 0,
      {
          {&QRY_query::ThisClassId, &QRY_query::m_textAttId, "m_text", nullptr, nullptr, 801,
           Member<&QRY_query::m_text>(), OM::kAttUString, TypeWord(OM::kTypeUString), 0},
          {&QRY_query::ThisClassId, &QRY_query::m_ownerAttId, "m_owner", nullptr,
           "Vorn::OM::Object", 802, Member<&QRY_query::m_owner>(), 0x4000,
           TypeWord(OM::kTypeReference), OM::kRefWordReference},
      },
      "Vorn::CSO", &OM::CreateCallbackFor<QRY_query>, &OM::SizeCallbackFor<QRY_query>);
  reg("CAMMAT", &CAMMAT::ThisClassId, 44, 0, {}, "PARAM", &OM::CreateCallbackFor<CAMMAT>,
      &OM::SizeCallbackFor<CAMMAT>);
  // There are no rows because the recogniser lives in a table keyed by the root's tag and is made
  // again on demand, which leaves the root nothing of its own to describe.
  reg("CAM_module_root", &CAM_module_root::ThisClassId, 41, 0, {}, "Vorn::CSO",
      &OM::CreateCallbackFor<CAM_module_root>, &OM::SizeCallbackFor<CAM_module_root>);
  // m_ruleInputs and m_result hold kernel entities as tags. They are the two pools that poolsOf
  // returns for a collector, in that order, and so the two that are located on save and resolved
  // after a reload. A further list of kernel entities would need a row here and a place at the end
  // of poolsOf.
  reg("Vorn::SC_collector", &SC_collector::ThisClassId, 42, 0,
      {
          {&SC_collector::ThisClassId, &SC_collector::m_ruleTypesAttId, "m_ruleTypes", nullptr,
           nullptr, 601, Member<&SC_collector::m_ruleTypes>(), kVla,
           TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&SC_collector::ThisClassId, &SC_collector::m_ruleCountsAttId, "m_ruleCounts", nullptr,
           nullptr, 602, Member<&SC_collector::m_ruleCounts>(), kVla,
           TypeWord(OM::kTypeInteger, kDimensionVariable), 0},
          {&SC_collector::ThisClassId, &SC_collector::m_ruleInputsAttId, "m_ruleInputs", nullptr,
           nullptr, 603, Member<&SC_collector::m_ruleInputs>(), kVla,
           TypeWord(OM::kTypeTag, kDimensionVariable), OM::kRefWordReference},
          {&SC_collector::ThisClassId, &SC_collector::m_resultAttId, "m_result", nullptr, nullptr,
           604, Member<&SC_collector::m_result>(), kVla, TypeWord(OM::kTypeTag, kDimensionVariable),
           OM::kRefWordReference},
          {&SC_collector::ThisClassId, &SC_collector::m_inputLabelsAttId, "m_inputLabels", nullptr,
           nullptr, 605, Member<&SC_collector::m_inputLabels>(), kVla,
           TypeWord(OM::kTypeTag, kDimensionVariable), OM::kRefWordReference},
          {&SC_collector::ThisClassId, &SC_collector::m_regionSeedAttId, "m_regionSeed", nullptr,
           nullptr, 606, Member<&SC_collector::m_regionSeed>(), 0, TypeWord(OM::kTypeTag),
           OM::kRefWordReference},
      },
      "Vorn::CSO", &OM::CreateCallbackFor<SC_collector>, &OM::SizeCallbackFor<SC_collector>);
}
} // namespace

// Makes a registrant that stays for the rest of the process. The names, the class id and the
// defaults inside the rows are passed on as pointers, so they should live as long: string literals
// and statics do, the c_str() of a local string does not. The row list itself is copied, so a
// temporary one will do.
void RegisterCamClass(const char* name, int* classId, std::uint32_t number, std::uint32_t flags,
                      const std::vector<OM::AttributeDescription>& rows, const char* parent,
                      OM::CreateCallback create, OM::SizeCallback size)
{
  // The rows' defaults are statics of the callers.
  static std::vector<std::unique_ptr<OM::ClassRegistrant>>  registrants;
  static std::vector<std::vector<OM::AttributeDescription>> keep;
  // The registrant gets the address of this copy, not of the argument. When keep grows, its inner
  // vectors are moved and their row buffers stay where they are, so addresses given out earlier
  // remain valid. Adding a row to a vector already kept could move its buffer and break that.
  keep.push_back(rows);
  // The last argument is a checksum made from the class number and not from the contents of the
  // rows: CUTTER, number 11, gets 0x43414d0b and OPR, number 20, gets 0x43414d14. A further row in
  // a class that already has some leaves the value as it is, whereas the first row of an empty
  // class changes it.
  registrants.push_back(std::make_unique<OM::ClassRegistrant>(
      name, 0, nullptr, classId, number, flags, nullptr, static_cast<int>(keep.back().size()),
      keep.back().empty() ? nullptr : keep.back().data(), parent, kCamSchema, 0, nullptr,
      kCamSchemaVersion, create, size, nullptr,
      rows.empty() ? OM::kEmptyLayoutChecksum : 0x43414d00u + number));
}

void RegisterCamClasses()
{
  // A local static is initialised once, so later calls return at once, and a call from another
  // thread waits for the first to finish. The functions called in the lambda must not call
  // RegisterCamClasses themselves: entering the initialisation of done again while it runs is
  // undefined behaviour.
  static const bool done = []
  {
    registerAll();
    RegisterPathEventClasses();
    Vorn::Cam::RegisterCycleClasses();
    Vorn::Cam::RegisterToolAttributeSetClass();
    Vorn::Cam::RegisterNcmClasses();
    Vorn::Cam::RegisterSubopClasses();
    RegisterStepOverClasses();
    RegisterToolPathClasses();
    RegisterRecordSetClass();
    // Comes after the registrations above because it reads the classes' ThisClassId by value. It
    // also defines rows for ThreadMilling, which registerAll does not register, so moving it
    // directly behind registerAll could attach those rows to an id that is still unset.
    defineParameterTables();
    DefineAddOnParameters();
    DefineCutLevelParameters();
    Vorn::Cam::DefineNcmParameters();
    Vorn::Cam::DefineSubopParameters();
    DefineStepOverParameters();
    DefineToolPathParameters();
    DefinePostOutputParameters();
    // Geometry groups fed by feature geometry groups, and the boundaries they keep.
    RegisterGeometryGroupClasses();
    RegisterBoundaryClasses();
    // The same order holds for this second batch: classes first, then their rows.
    // DefinePlaneParameters below reads CAM_plane::ThisClassId and so has to stay behind the
    // registration of the geometry groups, where CAM_plane belongs.
    DefineGeometryGroupParameters();
    DefineBoundaryParameters();
    DefineWedmParameters();
    RegisterLatheWedmClasses();
    DefineLatheWedmParameters();
    DefinePlaneParameters();
    // Older hole making and the tool holders its checks read.
    Vorn::CamHost::DefineHmopParameters();
    Vorn::CamHost::DefineCutterHolderParameters();
    return true;
  }();
  (void)done;
}

namespace
{
// The classes are there as soon as the CAM library is loaded, like every other host service's.
const struct AtLoad
{
  // This works during static initialisation because the containers in RegisterCamClass are local
  // statics, made at their first use. If another file's initialiser has already called
  // RegisterCamClasses, this call finds done set and does nothing. A class id such as
  // CAM_module_root::ThisClassId starts from the constant 0, which is in place before any such
  // code runs, so a registered id is not reset afterwards.
  AtLoad() { RegisterCamClasses(); }
} kAtLoad;
} // namespace
} // namespace Vorn::CamHost
