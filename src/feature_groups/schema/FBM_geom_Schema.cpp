// Schema "Vorn::FBM_GEOM" (version 7; older files name it "FBM_GEOM"): the feature geometry group
// and the feature process group with its knowledge library and process status. Registering it
// makes feature process groups the groups the knowledge engine files generated operations under.
#include "cam/Param.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "process/Cam_FeatureGroupClasses.h"
#include "part/Attribute.h"

namespace Vorn
{
// These definitions have to stay above kRegistered at the end. Dynamic initialisation within a
// source file follows the order of definition, so an id set up further down could be reset after
// the registration had already run.
int             FBM_geom::ThisClassId               = 0;
int             FeatureProcessGeometry::ThisClassId = 0;
OM::AttributeId FeatureProcessGeometry::m_knowledgeLibraryAttId{};
OM::AttributeId FeatureProcessGeometry::m_processStatusAttId{};

int             FBM_geom_data::ThisClassId          = 0;
int             FBM_geom_classf_data::ThisClassId   = 0;
int             FBM_geom_int_value::ThisClassId     = 0;
int             FBM_geom_double_value::ThisClassId  = 0;
int             FBM_geom_string_value::ThisClassId  = 0;
int             FBM_geom_logical_value::ThisClassId = 0;
int             FBM_geom_ago_map::ThisClassId       = 0;
// One id for each attribute, handed to the matching S::Row below; a new stored member needs its id
// here as well as its row there.
OM::AttributeId FBM_geom_data::ncfeat_listsAttId, FBM_geom_data::ago_namesAttId,
    FBM_geom_data::ago_queriesAttId, FBM_geom_data::m_attributesAttId,
    FBM_geom_data::current_classificationAttId, FBM_geom_data::next_ago_name_indexAttId,
    FBM_geom_data::update_flagAttId, FBM_geom_data::working_ncfeatAttId,
    FBM_geom_data::classification_critAttId, FBM_geom_data::classification_dataAttId;
OM::AttributeId FBM_geom_classf_data::criteria_nameAttId, FBM_geom_classf_data::criteria_typeAttId,
    FBM_geom_classf_data::m_bHasValueAttId;
OM::AttributeId FBM_geom_int_value::valueAttId, FBM_geom_double_value::valueAttId,
    FBM_geom_string_value::valueAttId, FBM_geom_logical_value::valueAttId;
OM::AttributeId FBM_geom_ago_map::nameAttId, FBM_geom_ago_map::queryAttId,
    FBM_geom_ago_map::opr_listAttId;

// Can be called more than once: the registration object and the parameter setup are function-local
// statics, so their work is done on the first call alone.
void RegisterFeatureGroupSchema()
{
  using namespace OM;
  namespace S = Cam::Schema;
  using P     = FeatureProcessGeometry;
  // The base comes first because FBM_geom names Cam::FeatureGeometry as its parent. The explicit
  // call is needed since C++ does not fix the order in which static objects of different source
  // files are initialised.
  Cam::RegisterFeatureGeometrySchema();
  // Each row ties a member to its id, name, number, flags and type. The numbers follow the class
  // number given to S::Describe: class 4000 has attributes 4001 and 4002.
  static const AttributeDescription kRows[] = {
      S::Row<&P::m_knowledgeLibrary>(P::m_knowledgeLibraryAttId, "m_knowledgeLibrary", 4001,
                                     kAttUString | kAttVariableStorage, TypeWord(kTypeUString)),
      S::Row<&P::m_processStatus>(P::m_processStatusAttId, "m_processStatus", 4002, 0x0,
                                  TypeWord(kTypeInteger)),
  };
  using D                                       = FBM_geom_data;
  using V                                       = FBM_geom_classf_data;
  using A                                       = FBM_geom_ago_map;
  // Marks the rows that hold a list, such as ncfeat_lists; rows without it, such as update_flag,
  // hold one value.
  constexpr auto                    kVariable   = kDimensionVariable;
  // This default and the next are passed by address to rows of a static table, so they are static
  // too; plain locals would be gone once the function returned.
  static const int                  kNextName   = 1;
  static const int                  kUpdateFlag = 2;
  // The rows are not in number order, so look through all of them before giving out a new number:
  // 2001 to 2008 are taken. In this table and in kValue and kAgo, the numbers with the top bit set
  // go together with flag bit 0x1, as in working_ncfeat with 0x80000000 and 0x40604001.
  static const AttributeDescription kData[]     = {
          S::Row<&D::ncfeat_lists>(D::ncfeat_listsAttId, "ncfeat_lists", 2001, 0x40604200,
                               TypeWord(kTypeTag, kVariable), kRefWordReference),
          S::Row<&D::ago_names>(D::ago_namesAttId, "ago_names", 2004, 0x200,
                            TypeWord(kTypeText, kVariable)),
          S::Row<&D::ago_queries>(D::ago_queriesAttId, "ago_queries", 2005, 0x10000200,
                              TypeWord(kTypeUString, kVariable)),
          S::Row<&D::m_attributes>(D::m_attributesAttId, "m_attributes", 2008, 0x01A04200,
                               TypeWord(kTypeReference, kVariable), kRefWordReference,
                               Cam::Attribute::kClassName),
          S::Row<&D::next_ago_name_index>(D::next_ago_name_indexAttId, "next_ago_name_index", 2006, 0,
                                      TypeWord(kTypeInteger), 0, nullptr, &kNextName),
          S::Row<&D::update_flag>(D::update_flagAttId, "update_flag", 2007, 0, TypeWord(kTypeInteger),
                              0, nullptr, &kUpdateFlag),
          S::Row<&D::working_ncfeat>(D::working_ncfeatAttId, "working_ncfeat", 0x80000000u, 0x40604001,
                                 TypeWord(kTypeTag), kRefWordReference),
          // The criteria of older parts; Convert2ZQ8 empties them.
          S::Row<&D::classification_crit>(D::classification_critAttId, "classification_crit", 2002,
                                      0x04000200, TypeWord(kTypeText, kVariable)),
          S::Row<&D::classification_data>(D::classification_dataAttId, "classification_data", 2003,
                                      0x04000200, TypeWord(kTypeReference, kVariable),
                                      kRefWordReference, V::kClassName),
  };
  // The part shared by the four value classes below, which name this class as their parent and add
  // a single row of their own.
  static const AttributeDescription kValue[] = {
      S::Row<&V::criteria_name>(V::criteria_nameAttId, "criteria_name", 3001, 0x200,
                                TypeWord(kTypeText)),
      S::Row<&V::criteria_type>(V::criteria_typeAttId, "criteria_type", 3002, 0,
                                TypeWord(kTypeInteger)),
      S::Row<&V::m_bHasValue>(V::m_bHasValueAttId, "m_bHasValue", 0x80000002u, 0x1,
                              TypeWord(kTypeLogical)),
  };
  // The four value classes use the same attribute name, "value", and differ in its type. They are
  // told apart by class number, with the attribute one above it: class 3100 has 3101 and class
  // 3200 has 3201.
  static const AttributeDescription kInt[]     = {S::Row<&FBM_geom_int_value::value>(
      FBM_geom_int_value::valueAttId, "value", 3101, 0, TypeWord(kTypeInteger))};
  static const AttributeDescription kDouble[]  = {S::Row<&FBM_geom_double_value::value>(
      FBM_geom_double_value::valueAttId, "value", 3201, 0, TypeWord(kTypeDouble))};
  static const AttributeDescription kString[]  = {S::Row<&FBM_geom_string_value::value>(
      FBM_geom_string_value::valueAttId, "value", 3301, 0x200, TypeWord(kTypeText))};
  static const AttributeDescription kLogical[] = {S::Row<&FBM_geom_logical_value::value>(
      FBM_geom_logical_value::valueAttId, "value", 3401, 0, TypeWord(kTypeLogical))};
  // Describes a class registered as transient, and each of its rows has a number with the top bit
  // set, as does the class itself.
  static const AttributeDescription kAgo[]     = {
          S::Row<&A::name>(A::nameAttId, "name", 0x80000003u, 0x201, TypeWord(kTypeText)),
          S::Row<&A::query>(A::queryAttId, "query", 0x80000004u, 0x10000201, TypeWord(kTypeUString)),
          S::Row<&A::opr_list>(A::opr_listAttId, "opr_list", 0x80000005u, 0x01604201,
                           TypeWord(kTypeTag, kVariable), kRefWordReference),
  };
  // Takes the description by value and returns it with the older name filled in, so that the
  // classes can be written straight into the registration list.
  const auto legacy = [](S::ClassDescription description, const char* name)
  {
    description.legacyName = name;
    return description;
  };
  // Older files name the classes without their namespace.
  S::ClassDescription group =
      S::Describe<FBM_geom>(1000, 0x0, Cam::FeatureGeometry::kClassName, 0x02CC5D05u);
  // No rows are passed for this class, so it adds no attributes of its own;
  // FeatureProcessGeometry, described next as its child, adds two.
  group.legacyName            = "FBM_geom";
  S::ClassDescription process = S::Describe<P>(4000, 0x0, kRows, FBM_geom::kClassName, 0xBF44B560u);
  process.legacyName          = "FeatureProcessGeometry";
  // Parents stand before their children in this list: FBM_geom before FeatureProcessGeometry, and
  // FBM_geom_classf_data before its four value classes. A new class needs an entry here besides
  // its table of rows.
  static const S::SchemaRegistration registration(
      "Vorn::FBM_GEOM", 7, {"FBM_GEOM", "Vorn::FBM_GEOM"},
      {group,
       legacy(S::Describe<D>(2000, 0x0, kData, CSO::kClassName, 0x2F0F22BCu), "FBM_geom_data"),
       legacy(S::Describe<V>(3000, 0x0, kValue, StorableObject::kClassName, 0xBF44B560u),
              "FBM_geom_classf_data"),
       legacy(S::Describe<FBM_geom_int_value>(3100, 0x0, kInt, V::kClassName, 0xD802AE01u),
              "FBM_geom_int_value"),
       legacy(S::Describe<FBM_geom_double_value>(3200, 0x0, kDouble, V::kClassName, 0xCEB3AC8Bu),
              "FBM_geom_double_value"),
       legacy(S::Describe<FBM_geom_string_value>(3300, 0x0, kString, V::kClassName, 0x1FCFDEC9u),
              "FBM_geom_string_value"),
       legacy(S::Describe<FBM_geom_logical_value>(3400, 0x0, kLogical, V::kClassName, 0x8843D650u),
              "FBM_geom_logical_value"),
       process,
       legacy(S::Describe<A>(0x80000007u, kClassTransient, kAgo, MethodicObject::kClassName, 0u),
              "FBM_geom_ago_map")});
  // Placed after the schema registration because the calls inside read the class ids of FBM_geom
  // and FeatureProcessGeometry. Statics in a function are initialised as control reaches them, so
  // moving this block up would change that order.
  static const bool registered = []
  {
    // A feature geometry group has its own tool axis: of its coordinate system (0) or fixed (1).
    // Until the user gives one the group judges no feature by its axis.
    using CamHost::ParamDescriptor;
    // Fills in the index, name and type alone; a parameter that needs a default has to be
    // completed by hand, as the next one is.
    const auto row = [](int index, const char* name, int type)
    {
      ParamDescriptor d;
      d.index = index;
      d.name  = name;
      d.type  = type;
      return d;
    };
    // The one parameter here that is given a default: a group counts as no manual hole group,
    // value 0, until something sets it. It is a named variable because the default has to be added
    // before it joins the list.
    ParamDescriptor manualHole  = row(5229, "Manual Hole Group", CamHost::kParamLogical);
    manualHole.hasDefault       = true;
    manualHole.defaultValue.ints = {0};
    // The parameters are defined for FBM_geom; the indices must be distinct within the list, since
    // they identify the parameters.
    PARAM_define_class_params(
        FBM_geom::ThisClassId,
        {row(59, "MCS", CamHost::kParamTag), row(280, "Tool Axis Type", CamHost::kParamInteger),
         row(1202, "Fixed Tool Axis", CamHost::kParamTag),
         row(5225, "Parent Geometry Group", CamHost::kParamText),
         row(5226, "Template Feature Types", CamHost::kParamText), manualHole,
         row(5703, "Feature Group Required", CamHost::kParamInteger)});
    // Hands over two functions: one makes a new feature process group in a part, the other
    // recognises an existing one. The test is a dynamic_cast, so it accepts derived classes and
    // answers false for a null object.
    Cam::FeatureProcessGeometryFactory::Register(
        {[](tag_t part) -> Cam::FeatureGeometry* { return FeatureProcessGeometry::Create(part); },
         [](const OM::Object* object)
         { return dynamic_cast<const FeatureProcessGeometry*>(object) != nullptr; }});
    // The feature process mediator tells the groups by class and walks up to them.
    Cam::FeatureGroupClasses::Register({FBM_geom::ThisClassId, FeatureProcessGeometry::ThisClassId,
                                        [](PARAM* object) -> FBM_geom*
                                        { return dynamic_cast<FBM_geom*>(object); }});
    // The value itself carries no information; it gives the static something to be initialised
    // with, which is what makes the block run once.
    return true;
  }();
  (void)registered;
}

namespace
{
// Runs the registration while the library's static objects are being initialised, without a call
// from elsewhere. The comma expression drops the void result and yields true, and maybe_unused
// silences the warning about a constant that is not read.
[[maybe_unused]] const bool kRegistered = (RegisterFeatureGroupSchema(), true);
}
} // namespace Vorn
