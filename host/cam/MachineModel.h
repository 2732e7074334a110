#pragma once
// The machine tool's model a setup may carry: a tree of components (the machine's base, its axes,
// the table, a vice or a fixture), each with the geometry that shows it and with flags. The top
// components are the setup's initial machine model: the machine as it stands before the first
// operation moves it. Components are objects of the setup's part, owned by their parent (the setup
// for the top ones), saved with the part and undone with it.
//
// Geometry entries are solid bodies (of the work part), parts that model a piece of the machine,
// or part occurrences of such parts (then every solid body of the part shows the piece).
//
// Flags:
//   MT_component_flag_workpiece_mount: where the part is clamped; the part and what holds it
//     (everything below) belong to the work, not to the machine;
//   MT_component_flag_junction: a kinematic junction (an axis, a turret position) with no solid of
//     its own;
//   MT_component_flag_not_collided: shown only, never checked against tools (a guard, a cabin).
// A component with any of these flags counts, with everything below it, as none of the machine's
// solid geometry.

#include "om/Entity.h"
#include "sys/UString.h"

#include <vector>

class SETUP;

inline constexpr int MT_component_flag_workpiece_mount = 0x20;
inline constexpr int MT_component_flag_junction        = 0x40;
inline constexpr int MT_component_flag_not_collided    = 0x80000;

class MT_component : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "MT_component";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_flagsAttId, m_geometryAttId, m_childrenAttId;

  int                        AskFlags() const { return m_flags; }
  const std::vector<tag_t>&  AskGeometry() const { return m_geometry; }
  std::vector<MT_component*> AskChildren() const;

  int ask_entity_type() const override { return 210; }

  int                m_flags = 0;
  std::vector<tag_t> m_geometry; // bodies, parts and part occurrences
  std::vector<tag_t> m_children; // owned
};

// A new component named name under parent (null: a top component of the setup's initial machine
// model). Raises kErrorNoSetup for no setup.
MT_component* MT_create_component(SETUP* setup, MT_component* parent, const Vorn::UString& name,
                                  int flags);
// Appends a body, a part or a part occurrence to the component's geometry (each entry once). Raises
// kErrorRefused for NULL_TAG or no component.
void MT_component_add_geometry(MT_component* component, tag_t entity);
// The top components of the setup's initial machine model; empty when it carries no machine tool
// model.
std::vector<MT_component*> SETUP_ask_initial_machine_model(const SETUP* setup);
bool                       SETUP_has_machine_tool_model(const SETUP* setup);
