// Attribute definitions and attributes. Attributes live in the registry beside their owners, so
// they follow the owner's tag through history, are copied with copies and split pieces, and are
// rolled back with everything else.
#include "kernel/Registry.h"
#include "kernel/qb.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// Four kinds share three stores in AttribField: ints go to ints, strings to text, and both reals
// and vectors to doubles. A kind let in here also needs its own set and ask functions below, since
// those name the kind they serve.
bool validFieldType(int type)
{
  return type == QB_FIELD_type_int_c || type == QB_FIELD_type_real_c ||
         type == QB_FIELD_type_string_c || type == QB_FIELD_type_vector_c;
}

// Write access to one field, used by the setters. The attribute, index and type are all checked on
// a const view first, so Modify is reached only for a request that will be carried out. The result
// refers into the entity's own fields vector, so callers use it at once and do not keep it.
AttribField& field(QB_ATTRIB_t attrib, int index, int type)
{
  const Entity& a = reg().Require(attrib, QB_CLASS_attrib);
  // The negative test and the cast of size() keep the comparison in int; an attribute whose
  // definition has no field types rejects every index here.
  if (index < 0 || index >= static_cast<int>(a.fields.size()))
    Fail(QB_ERROR_bad_field, "no field " + std::to_string(index), attrib);
  // The type recorded at creation decides which store is meaningful. Without this test a real
  // setter could fill the doubles of a vector field with a count that is not a multiple of three.
  if (a.fields[static_cast<std::size_t>(index)].type != type)
    Fail(QB_ERROR_bad_field, "field " + std::to_string(index) + " is of another type", attrib);
  return reg().Modify(attrib).fields[static_cast<std::size_t>(index)];
}

// Same checks as field(), but it never calls Modify, so asking for a value does not count as a
// change to the attribute.
const AttribField& fieldToRead(QB_ATTRIB_t attrib, int index, int type)
{
  const Entity& a = reg().Require(attrib, QB_CLASS_attrib);
  if (index < 0 || index >= static_cast<int>(a.fields.size()))
    Fail(QB_ERROR_bad_field, "no field " + std::to_string(index), attrib);
  const AttribField& f = a.fields[static_cast<std::size_t>(index)];
  if (f.type != type)
    Fail(QB_ERROR_bad_field, "field " + std::to_string(index) + " is of another type", attrib);
  return f;
}

// A null list is accepted when n is 0, which is how a caller empties a field: the setters then
// assign an empty range.
void checkValues(int n, const void* values)
{
  if (n < 0 || (n > 0 && values == nullptr))
    Fail(QB_ERROR_bad_argument, "bad value list");
}

// Collects the owner's attributes in the order they were attached. A null attdef means no filter;
// otherwise it must be a live definition, so a wrong tag is an error and not an empty result. The
// vector is a copy, separate from the owner's own list.
std::vector<tag_t> attribsOf(QB_ENTITY_t owner, QB_ATTDEF_t attdef)
{
  const Entity& o = reg().Require(owner);
  if (attdef != QB_ENTITY_null)
    reg().Require(attdef, QB_CLASS_attdef);
  std::vector<tag_t> result;
  // Tags that Find no longer resolves are skipped, so callers see only attributes that still
  // exist.
  for (tag_t a : o.attribs)
    if (const Entity* e = reg().Find(a); e != nullptr && (attdef == 0 || e->attdef == attdef))
      result.push_back(a);
  return result;
}
} // namespace

QB_ERROR_code_t QB_ATTDEF_create(const QB_ATTDEF_sf_t* attdef_sf, QB_ATTDEF_t* attdef)
{
  return Guard("QB_ATTDEF_create",
               [&]
               {
                 CheckOut(attdef_sf);
                 CheckOut(attdef);
                 if (attdef_sf->name == nullptr || attdef_sf->name[0] == '\0')
                   Fail(QB_ERROR_bad_name, "attribute definition needs a name");
                 QB_ATTDEF_t existing = QB_ENTITY_null;
                 // The return code is not used; existing starts as null and stays so when the name
                 // is free, and that alone decides the outcome.
                 QB_ATTDEF_find(attdef_sf->name, &existing);
                 if (existing != QB_ENTITY_null)
                   Fail(QB_ERROR_attdef_exists,
                        std::string("attribute definition \"") + attdef_sf->name + "\" exists",
                        existing);
                 // Accepts 01 to 03 as a range, plus 06 and 07 singly; the values between are
                 // refused.
                 if ((attdef_sf->attdef_class < QB_ATTDEF_class_01 ||
                      attdef_sf->attdef_class > QB_ATTDEF_class_03) &&
                     attdef_sf->attdef_class != QB_ATTDEF_class_06 &&
                     attdef_sf->attdef_class != QB_ATTDEF_class_07)
                   Fail(QB_ERROR_bad_argument, "unknown attribute definition class");
                 if (attdef_sf->n_owner_types < 1 || attdef_sf->owner_types == nullptr)
                   Fail(QB_ERROR_bad_owner, "attribute definition needs owner classes");
                 // Zero field types is allowed and gives a definition whose attributes carry no
                 // values, useful as plain markers.
                 checkValues(attdef_sf->n_field_types, attdef_sf->field_types);
                 // The definition is built in a local entity and handed to Create last, so a bad
                 // field type found halfway, say the second of three, leaves no partial definition
                 // in the registry.
                 Entity e;
                 e.cls         = QB_CLASS_attdef;
                 e.name        = attdef_sf->name;
                 e.attdefClass = attdef_sf->attdef_class;
                 e.ownerTypes.assign(attdef_sf->owner_types,
                                     attdef_sf->owner_types + attdef_sf->n_owner_types);
                 for (int i = 0; i < attdef_sf->n_field_types; ++i)
                 {
                   if (!validFieldType(attdef_sf->field_types[i]))
                     Fail(QB_ERROR_bad_field,
                          "unknown field type " + std::to_string(attdef_sf->field_types[i]));
                   e.fieldTypes.push_back(attdef_sf->field_types[i]);
                 }
                 *attdef = reg().Create(std::move(e));
               });
}

// An unknown name is not treated as a failure here: the output is simply null, and
// QB_ATTDEF_create relies on that to tell whether a name is free.
QB_ERROR_code_t QB_ATTDEF_find(const char* name, QB_ATTDEF_t* attdef)
{
  // Definitions are looked up for every face a feature reads: remember where each name was found,
  // and look again only when that entity has gone (rolled back or deleted).
  static std::unordered_map<std::string, tag_t> cache;
  return Guard("QB_ATTDEF_find",
               [&]
               {
                 CheckOut(name);
                 CheckOut(attdef);
                 *attdef = QB_ENTITY_null;
                 // A remembered tag is trusted only after the entity behind it is confirmed to be
                 // a definition with this very name. A stale entry falls through to the scan,
                 // which overwrites it on a match.
                 if (const auto it = cache.find(name); it != cache.end())
                   if (const Entity* e = reg().Find(it->second);
                       e != nullptr && e->cls == QB_CLASS_attdef && e->name == name)
                   {
                     *attdef = it->second;
                     return;
                   }
                 // Misses are not remembered, so each lookup of an undefined name walks all
                 // definitions again.
                 for (tag_t t : reg().Tags(QB_CLASS_attdef))
                   if (reg().Require(t).name == name)
                   {
                     cache[name] = t;
                     *attdef     = t;
                     return;
                   }
               });
}

// Attaches a new attribute with every field present but empty. Nothing here looks for an earlier
// attribute of the same definition, so a second call adds a second one beside the first.
QB_ERROR_code_t QB_ATTRIB_create_empty(QB_ENTITY_t owner, QB_ATTDEF_t attdef, QB_ATTRIB_t* attrib)
{
  return Guard(
      "QB_ATTRIB_create_empty",
      [&]
      {
        CheckOut(attrib);
        const Entity& o = reg().Require(owner);
        const Entity& d = reg().Require(attdef, QB_CLASS_attdef);
        // Owner classes are compared exactly against the definition's list, before anything is
        // created.
        if (std::find(d.ownerTypes.begin(), d.ownerTypes.end(), o.cls) == d.ownerTypes.end())
          Fail(QB_ERROR_bad_owner,
               "\"" + d.name + "\" cannot be attached to class " + std::to_string(o.cls), owner);
        Entity a;
        a.cls    = QB_CLASS_attrib;
        a.owner  = owner;
        a.attdef = attdef;
        // One field per declared type, in the same order, so the index used by the set and ask
        // functions is the position in the definition's field_types. With types int then string,
        // index 0 holds ints and index 1 holds text.
        for (int type : d.fieldTypes)
          a.fields.push_back(AttribField{type, {}, {}, {}});
        const tag_t tag = reg().Create(std::move(a));
        // The link is kept on both sides: the attribute stores its owner, and the owner lists the
        // attribute. attribsOf reads only the owner's list, so without this step the attribute
        // could not be found from its owner.
        reg().Modify(owner).attribs.push_back(tag);
        *attrib = tag;
      });
}

QB_ERROR_code_t QB_ENTITY_ask_attribs(QB_ENTITY_t owner, QB_ATTDEF_t attdef, int* n_attribs,
                                      QB_ATTRIB_t** attribs)
{
  return Guard("QB_ENTITY_ask_attribs",
               [&] { HandOut(attribsOf(owner, attdef), n_attribs, attribs); });
}

QB_ERROR_code_t QB_ENTITY_ask_first_attrib(QB_ENTITY_t owner, QB_ATTDEF_t attdef,
                                           QB_ATTRIB_t* attrib)
{
  return Guard("QB_ENTITY_ask_first_attrib",
               [&]
               {
                 CheckOut(attrib);
                 // With several matches the earliest attached wins; with none the output is null
                 // and no error is raised.
                 const std::vector<tag_t> all = attribsOf(owner, attdef);
                 *attrib                      = all.empty() ? QB_ENTITY_null : all.front();
               });
}

QB_ERROR_code_t QB_ENTITY_delete_attribs(QB_ENTITY_t owner, QB_ATTDEF_t attdef, int* n_deleted)
{
  return Guard("QB_ENTITY_delete_attribs",
               [&]
               {
                 // The matches are gathered before the first Kill, so the loop walks its own list
                 // while entities disappear. A null attdef removes the owner's attributes of every
                 // definition.
                 const std::vector<tag_t> all = attribsOf(owner, attdef);
                 for (tag_t a : all)
                   reg().Kill(a);
                 // The count is optional; callers that do not need it pass null.
                 if (n_deleted != nullptr)
                   *n_deleted = static_cast<int>(all.size());
               });
}

QB_ERROR_code_t QB_ATTRIB_ask_owner(QB_ATTRIB_t attrib, QB_ENTITY_t* owner)
{
  return Guard("QB_ATTRIB_ask_owner",
               [&]
               {
                 CheckOut(owner);
                 *owner = reg().Require(attrib, QB_CLASS_attrib).owner;
               });
}

QB_ERROR_code_t QB_ATTRIB_set_ints(QB_ATTRIB_t attrib, int index, int n_values, const int* values)
{
  return Guard("QB_ATTRIB_set_ints",
               [&]
               {
                 checkValues(n_values, values);
                 // Replaces the whole list and does not append: setting 3 values and then 1 leaves
                 // 1.
                 field(attrib, index, QB_FIELD_type_int_c).ints.assign(values, values + n_values);
               });
}

QB_ERROR_code_t QB_ATTRIB_set_doubles(QB_ATTRIB_t attrib, int index, int n_values,
                                      const double* values)
{
  return Guard(
      "QB_ATTRIB_set_doubles",
      [&]
      {
        checkValues(n_values, values);
        field(attrib, index, QB_FIELD_type_real_c).doubles.assign(values, values + n_values);
      });
}

QB_ERROR_code_t QB_ATTRIB_set_string(QB_ATTRIB_t attrib, int index, const char* value)
{
  return Guard("QB_ATTRIB_set_string",
               [&]
               {
                 CheckOut(value);
                 // The characters are copied into the field, so the caller keeps its own buffer.
                 field(attrib, index, QB_FIELD_type_string_c).text = value;
               });
}

QB_ERROR_code_t QB_ATTRIB_set_vectors(QB_ATTRIB_t attrib, int index, int n_values,
                                      const QB_VECTOR_t* values)
{
  return Guard("QB_ATTRIB_set_vectors",
               [&]
               {
                 checkValues(n_values, values);
                 // Vectors are stored flat, three doubles each: (1,2,3) and (4,5,6) become
                 // 1,2,3,4,5,6. QB_ATTRIB_ask_nth_vector depends on this layout.
                 std::vector<double> flat;
                 for (int i = 0; i < n_values; ++i)
                   flat.insert(flat.end(), values[i].coord, values[i].coord + 3);
                 field(attrib, index, QB_FIELD_type_vector_c).doubles = std::move(flat);
               });
}

QB_ERROR_code_t QB_ATTRIB_ask_nth_int(QB_ATTRIB_t attrib, int index, int n, int* value)
{
  return Guard("QB_ATTRIB_ask_nth_int",
               [&]
               {
                 CheckOut(value);
                 const AttribField& f = fieldToRead(attrib, index, QB_FIELD_type_int_c);
                 // Values count from 0. A field that was never set has none, so even n = 0 fails
                 // here.
                 if (n < 0 || n >= static_cast<int>(f.ints.size()))
                   Fail(QB_ERROR_bad_field, "no value " + std::to_string(n), attrib);
                 *value = f.ints[static_cast<std::size_t>(n)];
               });
}

QB_ERROR_code_t QB_ATTRIB_ask_nth_double(QB_ATTRIB_t attrib, int index, int n, double* value)
{
  return Guard("QB_ATTRIB_ask_nth_double",
               [&]
               {
                 CheckOut(value);
                 // Asking with the real type keeps this from returning single coordinates of a
                 // vector field, which uses the same store.
                 const AttribField& f = fieldToRead(attrib, index, QB_FIELD_type_real_c);
                 if (n < 0 || n >= static_cast<int>(f.doubles.size()))
                   Fail(QB_ERROR_bad_field, "no value " + std::to_string(n), attrib);
                 *value = f.doubles[static_cast<std::size_t>(n)];
               });
}

QB_ERROR_code_t QB_ATTRIB_ask_string(QB_ATTRIB_t attrib, int index, char** value)
{
  return Guard("QB_ATTRIB_ask_string",
               [&]
               {
                 CheckOut(value);
                 // The caller receives its own copy, with one extra char for the terminator that
                 // c_str() supplies. A field never set gives an empty string, not an error.
                 const std::string& text = fieldToRead(attrib, index, QB_FIELD_type_string_c).text;
                 *value                  = AllocArray<char>(text.size() + 1);
                 std::memcpy(*value, text.c_str(), text.size() + 1);
               });
}

QB_ERROR_code_t QB_ATTRIB_ask_nth_vector(QB_ATTRIB_t attrib, int index, int n, QB_VECTOR_t* value)
{
  return Guard("QB_ATTRIB_ask_nth_vector",
               [&]
               {
                 CheckOut(value);
                 const AttribField& f = fieldToRead(attrib, index, QB_FIELD_type_vector_c);
                 // Vector n needs the doubles 3n to 3n+2. With 6 stored, n = 1 gives 6 > 6 and
                 // passes, while n = 2 gives 9 > 6 and fails. The sign is tested first because a
                 // negative n would turn into a huge unsigned number in the cast.
                 if (n < 0 || 3 * static_cast<std::size_t>(n) + 3 > f.doubles.size())
                   Fail(QB_ERROR_bad_field, "no value " + std::to_string(n), attrib);
                 for (int i = 0; i < 3; ++i)
                   value->coord[i] =
                       f.doubles[3 * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)];
               });
}
