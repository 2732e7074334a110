#pragma once
// The operation generation job the host program runs on a part: the part's machining features (of
// the types given, every one when none is) are handed to the engine driver's generation with one
// rule library; the feature groups it makes are filed under the current setup's workpiece (a
// setup made from the bundled setup template when the part has none: a machine coordinate system
// with the tool axis +Z holding a workpiece) and listed. The CAM session names the knowledge
// library file given (when it names none yet).
//
// Listing, per feature process group of the part in setup order:
//   Group NAME: F features, O operations
//     Operation NAME: tool LIBREF, query "TEXT"     (program order; tool "-" when none)
//     Feature NAME
// and after generation the warning and trace lines of the operations no geometry group reaches.
//
// Entries with a C name, looked up by the host program after it loaded the library. A failure is
// reported to the host's error system and the answer is -1; the part then holds nothing new.

extern "C"
{
  // 1 when every operation was created with its tool, 2 when some were not (no geometry group
  // reaches them, no feature group was made, an operation got no tool; the listing window says
  // which, each on a line "Not made: ..."), -1 on a failure (no machining feature of the types, an unknown type, a refusal of the
  // rule engine, ...).
  int MF_generate_operations(unsigned part, const char* knowledgeFile, const char* ruleLibrary,
                             const char* const* types, int typeCount);
  // Lists the part's feature process groups as above; their number, -1 on a failure.
  int MF_list_operation_groups(unsigned part);
  // The same, each operation followed by what it holds itself: "    param INDEX NAME = VALUE" per
  // parameter it set (part units, texts quoted), "    parents program P, method M, tool T,
  // geometry G", "    in-process FEATURE: through T, locked L, sense S" per in-process feature,
  // "    cycle NAME canned|expanded: ATTRIBUTE = VALUE, ..." for a drilling cycle, then its move
  // sets and cut levels (engine/Cam_OperationAddOnDetails.h).
  int MF_list_operation_details(unsigned part);
}
