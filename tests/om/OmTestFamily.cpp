#include "om/OmTestFamily.h"

#include "om/Update.h"

#include <memory>

namespace Vorn::OmTest
{
int             Item::ThisClassId = 0;
int             Leaf::ThisClassId = 0;
int             Sub::ThisClassId  = 0;
OM::AttributeId Sub::m_targetAttId;
OM::AttributeId Item::m_countAttId, Item::m_lengthAttId, Item::m_flagAttId, Item::m_labelAttId,
    Item::m_titleAttId, Item::m_valuesAttId, Item::m_fixedAttId, Item::m_otherAttId,
    Item::m_linksAttId, Item::m_partsAttId, Item::m_cacheAttId, Item::m_oldAttId;
OM::AttributeId Leaf::m_extraAttId, Leaf::m_subsAttId;

std::vector<HookRecord> Item::s_records;
OM_deleted_ref_action_t Item::s_action       = OM_deleted_ref_remove;
bool                    Item::s_pass         = false;
tag_t                   Item::s_updateLogs   = NULL_TAG;
OM::UpdateResult        Item::s_updateResult = OM::UpdateResult::Unchanged;

namespace
{
std::string attName(const OM::AttributeId& a)
{
  return a.IsValid() ? a.Name() : "";
}
} // namespace

void Item::notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                            OM::MethodicObject* other, const OM::ChangedFlags& flags, bool* pass)
{
  CSO::notify_on_update(object, attribute, other, flags, pass);
  s_records.push_back(
      {"notify", object->Tag(), attName(attribute), other ? other->Tag() : 0, flags.Bits()});
  *pass = s_pass;
}

void Item::on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                OM::MethodicObject* deleted, OM_deleted_ref_action_t* action)
{
  CSO::on_reference_deleted(object, attribute, deleted, action);
  s_records.push_back(
      {"deleted", object->Tag(), attName(attribute), deleted ? deleted->Tag() : 0, 0});
  *action = s_action;
}

OM::UpdateResult Item::update()
{
  s_records.push_back({"update", Tag(), "", 0, 0});
  if (s_updateLogs == Tag())
    UPDATE_log_object_to_update(this);
  else if (s_updateLogs != NULL_TAG)
    UPDATE_log_entity_to_update(s_updateLogs);
  return s_updateResult;
}

void Item::cascade_destroy()
{
  s_records.push_back({"destroy", Tag(), "", 0, 0});
  CSO::cascade_destroy();
}

void Item::cascade_post_load()
{
  CSO::cascade_post_load();
  s_records.push_back({"post_load", Tag(), "", 0, 0});
}

void Item::Convert(int storedVersion)
{
  s_records.push_back({"convert", Tag(), "", 0, static_cast<std::uint32_t>(storedVersion)});
  // The obsolete counter of version 2 files moves into m_count.
  if (OM_is_opt_att_present(this, m_oldAttId))
  {
    const OM::Value old = OM_ask_opt_att(this, m_oldAttId);
    if (!old.items.empty())
      m_count += std::get<int>(old.items.front());
    OM_remove_opt_att(this, m_oldAttId);
  }
}

OM::Object* Item::CreateItemCallback(void* memory, int, void*)
{
  return memory ? new (memory) Item() : nullptr;
}

void ResetHooks()
{
  Item::s_records.clear();
  Item::s_action       = OM_deleted_ref_remove;
  Item::s_pass         = false;
  Item::s_updateLogs   = NULL_TAG;
  Item::s_updateResult = OM::UpdateResult::Unchanged;
}

Item* MakeItem(int classId)
{
  return static_cast<Item*>(OM::ObjectFactory::CreateObject(classId, 1, nullptr));
}

int RegisterTestFamily()
{
  using namespace OM;
  static const int                  kDefaultCount  = 5;
  static const double               kDefaultLength = 2.5;
  static const AttributeDescription kLeafRows[]    = {
         {&Leaf::ThisClassId, &Leaf::m_extraAttId, "m_extra", nullptr, nullptr, 201,
          Member<&Leaf::m_extra>(), 0x0, TypeWord(kTypeInteger), 0},
         {&Leaf::ThisClassId, &Leaf::m_subsAttId, "m_subs", nullptr, "Vorn::Test::Sub", 202,
          Member<&Leaf::m_subs>(), kAttOwnedSubObject | kAttVariableStorage,
          TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
  };
  static const AttributeDescription kSubRows[] = {
      {&Sub::ThisClassId, &Sub::m_targetAttId, "m_target", nullptr, nullptr, 301,
       Member<&Sub::m_target>(), 0x0, TypeWord(kTypeTag), kRefWordReference},
  };
  static const AttributeDescription kItemRows[] = {
      {&Item::ThisClassId, &Item::m_countAttId, "m_count", &kDefaultCount, nullptr, 101,
       Member<&Item::m_count>(), 0x0, TypeWord(kTypeInteger), kRefWordDefault},
      {&Item::ThisClassId, &Item::m_lengthAttId, "m_length", &kDefaultLength, nullptr, 102,
       Member<&Item::m_length>(), 0x0, TypeWord(kTypeDouble), kRefWordDefault},
      {&Item::ThisClassId, &Item::m_flagAttId, "m_flag", nullptr, nullptr, 103,
       Member<&Item::m_flag>(), 0x0, TypeWord(kTypeLogical), 0},
      {&Item::ThisClassId, &Item::m_labelAttId, "m_label", nullptr, nullptr, 104,
       Member<&Item::m_label>(), 0x200, TypeWord(kTypeText), 0},
      {&Item::ThisClassId, &Item::m_titleAttId, "m_title", nullptr, nullptr, 105,
       Member<&Item::m_title>(), kAttUString | 0x200, TypeWord(kTypeUString), 0},
      {&Item::ThisClassId, &Item::m_valuesAttId, "m_values", nullptr, nullptr, 106,
       Member<&Item::m_values>(), 0x200, TypeWord(kTypeDouble, kDimensionVariable), 0},
      {&Item::ThisClassId, &Item::m_fixedAttId, "m_fixed", nullptr, nullptr, 107,
       Member<&Item::m_fixed>(), 0x0, TypeWord(kTypeInteger, 3), 0},
      {&Item::ThisClassId, &Item::m_otherAttId, "m_other", nullptr, "Vorn::Test::Item", 108,
       Member<&Item::m_other>(), 0x404000, TypeWord(kTypeReference), kRefWordReference},
      {&Item::ThisClassId, &Item::m_linksAttId, "m_links", nullptr, "Vorn::Test::Item", 109,
       Member<&Item::m_links>(), 0x4000, TypeWord(kTypeLinkSet), kRefWordReference},
      {&Item::ThisClassId, &Item::m_partsAttId, "m_parts", nullptr, "Vorn::Test::Item", 110,
       Member<&Item::m_parts>(), 0x4200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
      {&Item::ThisClassId, &Item::m_cacheAttId, "m_cache", nullptr, nullptr, 0x80000000u,
       Member<&Item::m_cache>(), kAttTransient, TypeWord(kTypePointer), 0},
      {&Item::ThisClassId, &Item::m_oldAttId, "m_old", nullptr, nullptr, 111, MemberRef{},
       kAttNoMember, TypeWord(kTypeInteger), 0},
  };
  // Child first: the parent is found by name when it is first needed.
  static const auto leaf = std::make_unique<ClassRegistrant>(
      "Vorn::Test::Leaf", 0, nullptr, &Leaf::ThisClassId, 200, 0x0, nullptr, 2, kLeafRows,
      "Vorn::Test::Item", kFamilySchema, 0, nullptr, kFamilyVersion, &CreateCallbackFor<Leaf>,
      &SizeCallbackFor<Leaf>, nullptr, 0x1234u);
  static const char* const kLegacy[]       = {"Item"};
  static const char* const kLegacySchema[] = {"TestFamily"};
  static const auto        item            = std::make_unique<ClassRegistrant>(
      "Vorn::Test::Item", 1, kLegacy, &Item::ThisClassId, 100, 0x0, nullptr,
      static_cast<int>(std::size(kItemRows)), kItemRows, "Vorn::CSO", kFamilySchema, 1,
      kLegacySchema, kFamilyVersion, &Item::CreateItemCallback, &SizeCallbackFor<Item>, nullptr,
      0x5678u);
  static const auto sub = std::make_unique<ClassRegistrant>(
      "Vorn::Test::Sub", 0, nullptr, &Sub::ThisClassId, 300, kClassSubObject, nullptr, 1, kSubRows,
      "Vorn::OM::SubObject", kFamilySchema, 0, nullptr, kFamilyVersion, &CreateCallbackFor<Sub>,
      &SizeCallbackFor<Sub>, nullptr, 0x9ABCu);
  return kFamilyVersion;
}
} // namespace Vorn::OmTest
