#pragma once
// The recognition job the host program runs on a part: every solid body of the part is searched
// by the work part's recogniser for the given feature types (every type of the knowledge's
// recognition rules and the stepped holes and pockets when none is given), with colouring on; the
// new machining features get their default names and are listed as MF_list_machining_features
// lists records. The CAM session names the knowledge library file given (when it names none yet).
//
// Entry with a C name, looked up by the host program after it loaded the library. A failure is
// reported to the host's error system; the answer is then -1 and nothing new is recorded.

extern "C"
{
  // Starts the work part's recogniser on the knowledge library given (when the CAM session names
  // none yet), as the host does before its first use: 0 when its engine runs, -1 otherwise.
  int MF_start_feature_recognizer(unsigned part, const char* knowledgeFile);
  // The number of new machining features, -1 on a failure.
  int MF_recognise_features(unsigned part, const char* knowledgeFile, const char* const* types,
                            int typeCount);
  // The older recognition on every solid body of the part, from the feature definitions of the
  // feature data directory: holes of the definition names given, or faces or pockets ("FACE",
  // "POCKET" as the last type); every definition name when none is given. The new records are
  // coloured, named and listed. The number of new records, -1 on a failure.
  int MF_recognise_legacy_features(unsigned part, const char* const* types, int typeCount);
}

// The identification job the host program runs on a part: the types the work part's recogniser
// offers for identification from the CAD model are listed (and whether the site's identification
// list narrowed them); the given types (every offered one when none is given) of every solid body
// are identified, coloured, named and listed as MF_list_machining_features lists records. The
// number of new features, -1 on a failure (records made before it stay in the part).
extern "C" int MF_identify_features(unsigned part, const char* knowledgeFile,
                                    const char* const* types, int typeCount);
