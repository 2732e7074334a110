#pragma once
// Vorn::MFGFTR: the manufacturing-feature record of the oldest part files. A record is a list of
// faces, each carried by one Vorn::MFGFTR_item with the face's type code and named, typed
// attribute values (diameters, depths, a countersink angle) held in the host's value objects.
// Records are made by the host when it loads such a part; the library never makes one. What the
// library gives them is the queries over all items, comparison, the state queries and an update
// that measures the hole attributes again from the faces as the model now has them.
// Vorn::MFGFTR_ferrowin is the same record for features of parts of the other CAD product; it is
// never measured again.
//
// Attribute names compare ignoring case, each cut at its last colon (FBM_geom_is_same_attr_name).
// Stored type codes: 1 Boolean, 2 integer, 3 double, 4 text, 0 none. Measurement codes: 0 cone
// diameter, 1 cylinder diameter, 2 face length along the axis (a depth), 3 cone angle.

#include "foundation/schema/Schema.h"
#include "ncfeat/NCFEAT_legacy_feature.h"
#include "part/AttributeValue.h"

#include <string>
#include <vector>

class COBJ_value;

namespace Vorn
{
class MFGFTR_item : public Cam::Schema::Generated<MFGFTR_item, OM::SubObject>
{
  MF_SCHEMA_CLASS(MFGFTR_item);

public:
  using ValueType                         = Cam::IValue::ValueType;
  static constexpr const char* kClassName = "Vorn::MFGFTR_item";
  static int                   ThisClassId;
  static OM::AttributeId       base_attributesAttId, attribute_typesAttId, attribute_aliasesAttId,
      attribute_valuesAttId, face_tagAttId, face_typeAttId;

  virtual tag_t ask_face_tag() const;
  virtual int   ask_num_attributes() const;
  // Appends every name that is set, in order.
  virtual void ask_attribute_names(std::vector<UString>& names) const;
  // The type of the last attribute of that name whose stored code gives one.
  virtual bool ask_attribute_type(const UString& name, ValueType* type) const;
  // The first attribute of that name, read with its value's getter of that type.
  virtual bool ask_attribute_integer_value(const UString& name, int* value) const;
  virtual bool ask_attribute_double_value(const UString& name, double* value) const;
  virtual bool ask_attribute_string_value(const UString& name, UString* value) const;
  virtual bool ask_attribute_bool_value(const UString& name, bool* value) const;
  virtual bool has_attribute(const UString& name) const;
  virtual int  ask_face_type() const;
  virtual void set_face_type(int code);
  // Takes ownership of value. An attribute of that name gets the value and type (its measurement
  // code and name stay, the old value is deleted); otherwise a new attribute is appended. Nothing
  // for an empty name.
  virtual void set_attribute(const UString& name, int baseAttribute, ValueType type,
                             COBJ_value* value);
  virtual void remove_attribute(const UString& name);
  // Stores a non-null tag that differs from the current one.
  virtual void set_face_tag(tag_t face);

  // Attribute k's measurement code and value object (null when k is out of range), and the
  // replacement of its value object (the old one is deleted); for the record's update.
  int         ask_base_attribute(int k) const;
  COBJ_value* ask_value(int k) const;
  void        replace_value(int k, COBJ_value* value);

protected:
  MFGFTR_item() = default;
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
  void implement_post_load();

private:
  friend const Cam::Schema::SchemaRegistration& RegisterMFGFTRSchema();
  friend class MFGFTR;
  int firstMatch(const UString& name) const;
  // The face the history made again in place of the item's face (its modelling label's face now),
  // taken as the item's face; false when there is none.
  bool followRebuiltFace();

  OM::Vla<int>         base_attributes;
  OM::Vla<int>         attribute_types;
  OM::Vla<std::string> attribute_aliases;
  OM::Vla<tag_t>       attribute_values;
  tag_t                face_tag  = NULL_TAG;
  int                  face_type = 0;
  // Not stored: the modelling label's reference of face_tag, by which a face that the history
  // rebuilt under a new tag is found again.
  tag_t m_faceReference = NULL_TAG;
};

class MFGFTR : public Cam::Schema::Generated<MFGFTR, CSO>, public ILegacyManufacturingFeature
{
  MF_SCHEMA_CLASS(MFGFTR);

public:
  using ValueType                         = Cam::IValue::ValueType;
  static constexpr const char* kClassName = "Vorn::MFGFTR";
  static int                   ThisClassId;
  static OM::AttributeId       itemsAttId;

  // The names of all items' attributes, sorted, each once.
  std::vector<UString> ask_attribute_names() const override;
  virtual bool         has_attribute(const UString& name) const;
  // The faces of the items that are set and loaded, in item order.
  std::vector<tag_t> ask_list_of_faces() const override;
  // A new array of those faces (SM_free it; null with none).
  void ask_list_of_faces(int* count, tag_t** faces) const;
  // The answer of the first item that has the attribute (type as Cam::IValue::ValueType).
  bool ask_attribute_type(const UString& name, int& type) const override;
  // The first item that has the attribute and answers for that type.
  bool ask_attribute_bool_value(const UString& name, bool& value) const override;
  bool ask_attribute_integer_value(const UString& name, int& value) const override;
  bool ask_attribute_double_value(const UString& name, double& value) const override;
  bool ask_attribute_string_value(const UString& name, UString& value) const override;
  // The face type of the first item of that face; 0 for none.
  virtual int                ask_item_type(tag_t face) const;
  virtual std::vector<tag_t> ask_mfgftr_items() const;
  virtual MFGFTR_item*       ask_item(tag_t face) const;
  virtual bool               IsEntityMember(tag_t entity) const;
  // Same faces, same attribute names and values that agree (doubles within 1e-10, texts ignoring
  // case; a double that is not a number is not compared).
  virtual bool IsEqual(const MFGFTR* other) const;
  // Every item's face is asleep (and there is an item).
  virtual bool IsSuppressed() const;
  virtual bool IsFullyLoaded() const;

  // Measures the hole attributes again from the faces; always answers UpdateResult::Updated.
  OM::UpdateResult update() override;

protected:
  MFGFTR() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterMFGFTRSchema();
  // The assertion of the queries: a record without items is reported when checking is on.
  bool         checkItems() const;
  void         updateNamedHole(const std::string& name);
  void         updateByCodes();
  MFGFTR_item* item(int i) const;

  OM::Vla<tag_t> items;
};

class MFGFTR_ferrowin : public Cam::Schema::Generated<MFGFTR_ferrowin, MFGFTR>
{
  MF_SCHEMA_CLASS(MFGFTR_ferrowin);

public:
  static constexpr const char* kClassName = "Vorn::MFGFTR_ferrowin";
  static int                   ThisClassId;

  // Never measured again.
  OM::UpdateResult update() override;

protected:
  MFGFTR_ferrowin() = default;
};

// Stored type codes of value types, and back (false for code 0 or an unknown code).
int  MFGFTR_type_code(Cam::IValue::ValueType type);
bool MFGFTR_value_type(int code, Cam::IValue::ValueType* type);
} // namespace Vorn
