#pragma once
// A small class family for object-model and part-file tests: a concrete root "Vorn::Test::Item"
// and its child "Vorn::Test::Leaf", registered child first. Their hooks record what the host
// told them, so tests can drive the host and read back what happened.

#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/Member.h"
#include "om/ObjectStore.h"

#include <string>
#include <vector>

namespace Vorn::OmTest
{
struct HookRecord
{
  std::string   hook; // "notify", "deleted", "update", "destroy", "post_load", "convert"
  tag_t         holder = NULL_TAG;
  std::string   attribute;
  tag_t         other = NULL_TAG;
  std::uint32_t flags = 0;
};

class Item : public CSO
{
public:
  static int             ThisClassId;
  static OM::AttributeId m_countAttId, m_lengthAttId, m_flagAttId, m_labelAttId, m_titleAttId,
      m_valuesAttId, m_fixedAttId, m_otherAttId, m_linksAttId, m_partsAttId, m_cacheAttId,
      m_oldAttId;

  int                m_count  = 0;
  double             m_length = 0.0;
  bool               m_flag   = false;
  std::string        m_label;
  UString            m_title;
  OM::Vla<double>    m_values;
  std::array<int, 3> m_fixed{};
  tag_t              m_other = NULL_TAG;
  OM::LinkSet        m_links;
  OM::Vla<tag_t>     m_parts;
  void*              m_cache = nullptr;

  // What the hooks do; tests set them.
  static std::vector<HookRecord> s_records;
  static OM_deleted_ref_action_t s_action;       // left in *action when the hook runs
  static bool                    s_pass;         // left in *pass
  static tag_t                   s_updateLogs;   // update() of this object logs it to be updated
  static OM::UpdateResult        s_updateResult; // what update() answers

  void notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                        OM::MethodicObject* other, const OM::ChangedFlags& flags,
                        bool* pass) override;
  void on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                            OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override;
  OM::UpdateResult update() override;
  void             cascade_destroy() override;
  void             cascade_post_load() override;
  void             Convert(int storedVersion) override;

  static OM::Object* CreateItemCallback(void* memory, int, void*);
};

class Leaf : public Item
{
public:
  static int             ThisClassId;
  static OM::AttributeId m_extraAttId, m_subsAttId;
  int                    m_extra = 7;
  OM::Vla<tag_t>         m_subs; // owned sub-objects: deleted with the leaf
};

// A sub-object (stored inside its owner) that refers to something on the owner's behalf.
class Sub : public OM::SubObject
{
public:
  static int             ThisClassId;
  static OM::AttributeId m_targetAttId;
  tag_t                  m_target = NULL_TAG;
};

// Registers the family (idempotent); answers the schema version registered.
int RegisterTestFamily();
// Forgets what the hooks recorded and puts their answers back to the defaults.
void ResetHooks();
// A new object of the family, an Item unless a subclass is named.
Item*                        MakeItem(int classId = Item::ThisClassId);
inline constexpr const char* kFamilySchema  = "Vorn::Test::Family";
inline constexpr int         kFamilyVersion = 3;
} // namespace Vorn::OmTest
