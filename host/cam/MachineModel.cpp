/*
 * Builds and reads the tree of machine components under a setup. New components and geometry are
 * linked through SetTwoWayTagValue at the index equal to the list's present size, which adds them
 * at the end. Readers resolve the stored tags on each call and leave out those that give no
 * MT_component, so a result may be shorter than the tag list.
 */
#include "cam/MachineModel.h"

#include "cam/CamErrors.h"
#include "cam/Setup.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>

int                   MT_component::ThisClassId = 0;
Vorn::OM::AttributeId MT_component::m_flagsAttId, MT_component::m_geometryAttId,
    MT_component::m_childrenAttId;

std::vector<MT_component*> MT_component::AskChildren() const
{
  std::vector<MT_component*> out;
  for (const tag_t child : m_children)
    if (auto* c = dynamic_cast<MT_component*>(OM_ask_object_of_tag(child)))
      out.push_back(c);
  return out;
}

MT_component* MT_create_component(SETUP* setup, MT_component* parent, const Vorn::UString& name,
                                  int flags)
{
  if (!setup)
    ERROR_RAISE(Vorn::CamHost::kErrorNoSetup, "a machine component needs a setup");
  auto* c = dynamic_cast<MT_component*>(
      Vorn::OM::ObjectFactory::CreateObject(MT_component::ThisClassId, 0, nullptr));
  // The part comes from the setup, even when a parent component is given.
  c->init_object(PART_ask_part_of_object(setup->Tag()));
  c->SetName(name);
  c->m_flags                = flags;
  Vorn::OM::Object* owner   = parent ? static_cast<Vorn::OM::Object*>(parent) : setup;
  const auto&       att     = parent ? MT_component::m_childrenAttId : SETUP::m_machineModelAttId;
  const auto&       current = parent ? parent->m_children : setup->m_machineModel;
  // With two children already listed the index is 2, so the new component becomes the third.
  Vorn::OM::TagVla::SetTwoWayTagValue(owner, att, static_cast<int>(current.size()), c->Tag());
  return c;
}

void MT_component_add_geometry(MT_component* component, tag_t entity)
{
  if (!component || entity == NULL_TAG)
    ERROR_RAISE(Vorn::CamHost::kErrorRefused, "a machine component's geometry needs an entity");
  // A repeated entity returns silently, leaving the list as it was.
  if (std::find(component->m_geometry.begin(), component->m_geometry.end(), entity) !=
      component->m_geometry.end())
    return;
  Vorn::OM::TagVla::SetTwoWayTagValue(component, MT_component::m_geometryAttId,
                                      static_cast<int>(component->m_geometry.size()), entity);
}

std::vector<MT_component*> SETUP_ask_initial_machine_model(const SETUP* setup)
{
  std::vector<MT_component*> out;
  if (setup)
    for (const tag_t top : setup->m_machineModel)
      if (auto* c = dynamic_cast<MT_component*>(OM_ask_object_of_tag(top)))
        out.push_back(c);
  return out;
}

bool SETUP_has_machine_tool_model(const SETUP* setup)
{
  // False for a null setup too, and when none of the top tags resolves to a component.
  return !SETUP_ask_initial_machine_model(setup).empty();
}
