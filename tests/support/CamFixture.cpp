/*
 * Turns a plain description of groups, tools and operations into a real CAM setup in a part, for
 * tests to work on. BuildCamContext creates the objects in that order, hangs each under its parent
 * and records it by name in the context, which is also where later entries look up the names they
 * refer to. A spec must therefore list a parent before its children. A wrong name, class or value
 * raises kErrorFixture with the object's name instead of giving a partial setup.
 */
#include "support/CamFixture.h"

#include "om/ClassRegistrant.h"
#include "part/Part.h"
#include "sys/Error.h"

namespace Vorn::Test
{
namespace
{
using CamHost::kErrorFixture;

// Relies on ERROR_RAISE not returning, as `info` is dereferenced right after it; the other checks
// here count on the same.
int classIdOf(const std::string& className, const std::string& object)
{
  const OM::ClassInfo* info = OM::FindClassByName(className);
  if (!info)
    ERROR_RAISE(kErrorFixture, "%s: unknown class %s", object.c_str(), className.c_str());
  return info->classId;
}

// An empty name means the root of the given view. Group answers null both for an unknown name and
// for an object that is not a group, so either ends in the same error.
NCGRP* groupNamed(const CamContext& context, const std::string& name, int view,
                  const std::string& object)
{
  if (name.empty())
    return context.setup->ask_root(view);
  NCGRP* group = context.Group(name);
  if (!group)
    ERROR_RAISE(kErrorFixture, "%s: no group named %s", object.c_str(), name.c_str());
  return group;
}

void applyValues(PARAM* p, const CamParamValues& values)
{
  const std::string name = p->GetName().utf8();
  auto              fail = [&](int index)
  { ERROR_RAISE(kErrorFixture, "%s: parameter %d cannot be set", name.c_str(), index); };
  for (const auto& [index, value] : values.ints)
  {
    // The spec keeps logical values among the integers, so the descriptor decides which setter
    // applies and any nonzero number becomes true. An index without a descriptor goes to the
    // integer setter, whose refusal is then reported.
    const CamHost::ParamDescriptor* d = p->ask_descriptor(index);
    const bool ok = d && d->type == CamHost::kParamLogical ? p->set_logical_value(index, value != 0)
                                                           : p->set_int_value(index, value);
    if (!ok)
      fail(index);
  }
  for (const auto& [index, value] : values.doubles)
    if (!p->set_double_value(index, value))
      fail(index);
  for (const auto& [index, texts] : values.strings)
  {
    std::vector<UString> list(texts.begin(), texts.end());
    if (!p->set_string_vla(index, static_cast<int>(list.size()), list.data()))
      fail(index);
  }
}

void place(NCGRP* parent, PARAM* object)
{
  UString why;
  if (!parent->insert(nullptr, object, &why))
    ERROR_RAISE(kErrorFixture, "%s: %s", object->GetName().utf8(), why.utf8());
}
} // namespace

PARAM* CamContext::Find(const std::string& name) const
{
  auto it = objects.find(name);
  return it == objects.end() ? nullptr : it->second;
}

// The cast of a null pointer is null, so an unknown name and an object of another kind give the
// same answer; Group and Tool work alike.
OPR* CamContext::Operation(const std::string& name) const
{
  return dynamic_cast<OPR*>(Find(name));
}

NCGRP* CamContext::Group(const std::string& name) const
{
  return dynamic_cast<NCGRP*>(Find(name));
}

CUTTER* CamContext::Tool(const std::string& name) const
{
  return dynamic_cast<CUTTER*>(Find(name));
}

CamContext BuildCamContext(const CamSetupSpec& spec, tag_t part)
{
  CamContext context;
  if (part == NULL_TAG)
    part = PART_create_part("cam_fixture", PART_millimetres);
  context.part = part;
  Part::Context::CoreContextStateSaver keep;
  Part::Context::SetWorkPart(part);
  context.setup = SETUP_create();
  // The roots, and the null task after them, are entered under their own names, so a spec can name
  // them as parents like any group it defines.
  for (int view = 0; view < SETUP_view_count; ++view)
  {
    NCGRP* root                             = context.setup->ask_root(view);
    context.objects[root->GetName().utf8()] = root;
  }
  context.objects[context.setup->ask_task_null()->GetName().utf8()] =
      context.setup->ask_task_null();

  for (const CamGroupSpec& g : spec.groups)
  {
    PARAM* group   = PARAM_create(classIdOf(g.className, g.name), UString(g.name));
    auto*  asGroup = dynamic_cast<NCGRP*>(group);
    if (!asGroup)
      ERROR_RAISE(kErrorFixture, "%s: %s is not a group class", g.name.c_str(),
                  g.className.c_str());
    // The view is asked of the new group itself, so a group with no parent named lands under the
    // root of the view its class belongs to.
    place(groupNamed(context, g.parent, asGroup->ask_view(), g.name), group);
    applyValues(group, g.values);
    context.objects[g.name] = group;
  }
  for (const CamToolSpec& t : spec.tools)
  {
    auto* tool = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString(t.name)));
    tool->set_type(t.type, t.subtype);
    place(groupNamed(context, t.parent, SETUP_machine_view, t.name), tool);
    applyValues(tool, t.values);
    context.objects[t.name] = tool;
  }
  for (const CamOperationSpec& o : spec.operations)
  {
    auto* op = dynamic_cast<OPR*>(PARAM_create(classIdOf(o.className, o.name), UString(o.name)));
    if (!op)
      ERROR_RAISE(kErrorFixture, "%s: %s is not an operation class", o.name.c_str(),
                  o.className.c_str());
    CUTTER* tool = nullptr;
    // An operation may go without a tool and then passes null on; a tool that is named but not
    // found is an error.
    if (!o.tool.empty() && !(tool = context.Tool(o.tool)))
      ERROR_RAISE(kErrorFixture, "%s: no tool named %s", o.name.c_str(), o.tool.c_str());
    // An operation without a program goes under the null task, whereas an empty method or geometry
    // name falls back to the root of that view.
    NCGRP*  program = o.program.empty() ? context.setup->ask_task_null()
                                        : groupNamed(context, o.program, SETUP_program_view, o.name);
    UString why;
    if (!context.setup->AddOperation(
            op, program, groupNamed(context, o.method, SETUP_method_view, o.name),
            groupNamed(context, o.geometry, SETUP_geometry_view, o.name), tool, &why))
      ERROR_RAISE(kErrorFixture, "%s: %s", o.name.c_str(), why.utf8());
    applyValues(op, o.values);
    context.objects[o.name] = op;
  }
  return context;
}

// A small setup with both kinds of sharing: two hole operations use the same program, method, tool
// and hole, while the milling operation has a program, method and tool of its own. All three share
// WORKPIECE, which is listed after its parent MCS_MAIN.
CamSetupSpec ThreeOperationSetup()
{
  // Angles are given in radians, so the 118 degrees of DRILL_10 are stored as about 2.0595.
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  CamSetupSpec     spec;
  spec.groups = {
      {"PROGRAM_1", "NCTASK", "", {}},
      {"PROGRAM_2", "NCTASK", "", {}},
      {"DRILL_METHOD", "NCMTHD", "", {}},
      {"MILL_METHOD", "NCMTHD", "", {}},
      {"MCS_MAIN", "NCGEOM_orient", "", {{{280, 0}}, {}, {}}},
      {"WORKPIECE", "MILL_geom", "MCS_MAIN", {}},
      {"TOOL_GROUP", "NCMCT", "", {}},
  };
  // MILL_12 names no parent and so sits directly under the root of the machine view, beside
  // TOOL_GROUP, which holds the drill.
  spec.tools = {
      {"DRILL_10",
       2,
       0,
       "TOOL_GROUP",
       {{}, {{1000, 10.0}, {1001, 50.0}, {1016, 118.0 * kDegree}}, {}}},
      {"MILL_12", 1, 1, "", {{}, {{1000, 12.0}, {1001, 75.0}, {1005, 0.5}}, {}}},
  };
  spec.operations = {
      {"SPOT_DRILLING",
       "Vorn::Cam::HoleDrilling",
       "PROGRAM_1",
       "DRILL_METHOD",
       "WORKPIECE",
       "DRILL_10",
       {{{7478, 2}}, {{1001, 1.5}}, {{8100, {"FACES_CYLINDER_1"}}}}},
      {"DRILLING",
       "Vorn::Cam::HoleDrilling",
       "PROGRAM_1",
       "DRILL_METHOD",
       "WORKPIECE",
       "DRILL_10",
       {{{7478, 1}}, {{1001, 20.0}}, {{8100, {"FACES_CYLINDER_1"}}}}},
      {"FACE_MILLING",
       "PMOP_fc",
       "PROGRAM_2",
       "MILL_METHOD",
       "WORKPIECE",
       "MILL_12",
       {{{7478, 0}}, {{1001, 2.0}}, {}}},
  };
  return spec;
}
} // namespace Vorn::Test
