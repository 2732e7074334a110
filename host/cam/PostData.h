#pragma once
// The data blocks of a postprocessing run and the records that travel with it.
//
// MOM_POST_def_data_s is what the postprocessor's definition says about its output (the <Post>
// element's units, clsf, lookAhead and toolChangeTime attributes, cam/Post.h). MCE_data_s is the
// machine-control state of the run: the motion filters read it for every event (the current MCS,
// the unit factor) and the program output keeps it from one operation or group to the next, so
// the previous machine mode, the tool-change total and the MCS carry over. Both are plain records
// (no constructor, no destructor): the program output may place them in a memory pool, zeroed.
//
// Texts are zero-terminated and cut to their field; MOM_copy_text copies into one.

#include "sys/Types.h"

#include <cstddef>

struct MOM_POST_def_data_s
{
  char   units[4];       // "MM", "IN", or empty: the part's units
  int    clsfOutput;     // 1: the run writes a CLSF (tool positions) instead of NC blocks
  int    lookAhead;      // 1: look ahead to the next motion
  double toolChangeTime; // minutes a tool change takes
};

struct MCE_data_s
{
  char machineMode[20];
  char previousMachineMode[20];
  int  millMode; // machine type 1
  int  turnMode; // machine types 2 and 5
  int  wedmMode; // machine type 4
  // Set while a program-order group's output is being prepared, and the head of a tool change
  // still to be output (cleared once the tool's data are in the postprocessor).
  int    groupOutput;
  int    headPending;
  int    operationType;
  char   toolName[133];
  char   toolTypeName[133];
  int    turret; // -1 when the machine has no turret
  double toolChangeTime;
  double toolChangeTotal;
  // Tool diameter, corner radius, out and in tolerance shares, total tolerance (output units).
  double toolTolerance[5];
  tag_t  ownMcs;
  tag_t  mainMcs;
  tag_t  parentMcs;
  // Origin (3) then orientation rows X, Y, Z (9), part units.
  double mcs[12];
  double previousMcs[12];
  char   outputUnits[4];
  char   partUnits[4];
  char   feedUnits[8];
  char   feedRateUnits[8];
  double unitFactor; // part units to output units
  int    solutionSwitch;
  int    patternCounters[2];
};

// What the run knows of the tools it changed to.
struct MCE_tool_use_s
{
  char lastTool[133];
  int  toolChanges;
};

// The setup's output environment: patterned output and a transform of every position (rotation
// rows and translation, 3 x 4, rows in order) with its tolerance.
struct SETUP_opr_env_data_t
{
  int    patterning;
  int    transformFlag;
  double transform[12];
  double tolerance;
};

// Tool-change state of a program's output: 0 no tool change is output, 1 the tool is changed when
// it differs from the one before.
using TASK_tl_chng_stat_t = int;

// Progress of a postprocessing run: events output so far.
struct PROGRESS_s
{
  long events;
};

void                          MOM_copy_text(char* field, std::size_t size, const char* text);
template <std::size_t N> void MOM_copy_text(char (&field)[N], const char* text)
{
  MOM_copy_text(field, N, text);
}
