#pragma once
// CAM contexts for tests: a setup with its groups, tools, operations and parameter values, built
// from a small description through the same host calls that the library uses (PARAM_create, the
// groups' insert, SETUP::AddOperation, the typed parameter setters).
//
// A description names every object; parents are given by name ("" means the view's root, and for
// an operation's program the null program group). Classes are given by their registered names, so
// a description is plain data. Building raises kErrorFixture, naming the object, for an unknown
// class or parent, a refused placement or a parameter the class does not have.

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vorn::Test
{
struct CamParamValues
{
  std::map<int, int>                      ints;
  std::map<int, double>                   doubles;
  std::map<int, std::vector<std::string>> strings; // text and text-list parameters
};

struct CamGroupSpec
{
  std::string    name;
  std::string    className; // "NCTASK", "NCMTHD", "MILL_geom", "NCGEOM_orient", "NCMCT", ...
  std::string    parent;    // "" for the root of the group's view
  CamParamValues values;
};

struct CamToolSpec
{
  std::string    name;
  int            type    = 2;
  int            subtype = 0;
  std::string    parent; // a machine group; "" for the machine root
  CamParamValues values; // dimensions by index (1000 diameter, 1001 length, 1016 point angle)
};

struct CamOperationSpec
{
  std::string    name;
  std::string    className = "OPR";
  std::string    program; // "" for the null program group
  std::string    method;
  std::string    geometry;
  std::string    tool; // "" for none
  CamParamValues values;
};

struct CamSetupSpec
{
  std::vector<CamGroupSpec>     groups; // in order: a parent before its members
  std::vector<CamToolSpec>      tools;
  std::vector<CamOperationSpec> operations; // program order within each group
};

struct CamContext
{
  tag_t                         part  = NULL_TAG;
  SETUP*                        setup = nullptr;
  std::map<std::string, PARAM*> objects; // by name, roots included

  PARAM*  Find(const std::string& name) const; // null when none
  OPR*    Operation(const std::string& name) const;
  NCGRP*  Group(const std::string& name) const;
  CUTTER* Tool(const std::string& name) const;
};

// Builds the setup in the part (a new millimetre part "cam_fixture" for NULL_TAG).
CamContext BuildCamContext(const CamSetupSpec& spec, tag_t part = NULL_TAG);

// The common context: programs PROGRAM_1 (SPOT_DRILLING, DRILLING) and PROGRAM_2 (FACE_MILLING);
// methods DRILL_METHOD and MILL_METHOD; geometry MCS_MAIN with the workpiece WORKPIECE; tools
// DRILL_10 (drill, diameter 10, length 50, point angle 118 degrees, in TOOL_GROUP) and MILL_12
// (mill, diameter 12, length 75); parameter values on the operations (7478 interference mode,
// 1001 cut depth, 8100 machining area).
CamSetupSpec ThreeOperationSetup();
} // namespace Vorn::Test
