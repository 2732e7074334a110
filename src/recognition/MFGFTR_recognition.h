#pragma once
// The older recogniser, which works without the knowledge engine: holes are matched against the
// feature definitions of a definition set (the kernel's hole details, their faces ordered along the
// hole and typed by their classes), faces and pockets are found by face analysis. What it finds
// becomes legacy recognised records (Vorn::NCFEAT_mfgftr, search method 2) in the work part.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn
{
class FTR_DEF_set;
class NCFEAT_mfgftr;
namespace Cam
{
class ProgressMeter;
}
} // namespace Vorn

// The settings and results of one hole recognition over a list of bodies.
struct MFGFTR_recognition_context
{
  // The type name that decides the mode: "ALL" (any case) matches every definition and creates a
  // record per matching name; anything else creates a record of each type name a match names.
  int                        currentTypeIndex = 0;
  std::vector<Vorn::UString> typeNames;
  std::vector<tag_t>         results; // records created, in creation order
  std::vector<tag_t>         existingFeatures;
  Vorn::FTR_DEF_set*         definitions = nullptr;
  std::vector<tag_t>         bodies;
  // When not empty, only holes next to one of these faces are taken.
  std::vector<tag_t> selectedFaces;
  // When 0, holes touching faces or edges of existing features are skipped.
  unsigned char keepExisting = 0;
};

// Recognises the holes of the bodies of the work part with the definitions of the feature data
// directory (TELV_CAM_FEATURE_DATA_DIR, ending in its separator) and gives the records made in
// features. Never raises: an error is reported to the host as a severe error, the records made
// before it are deleted again and features stays as it was. An unset directory, or a definition
// path longer than 200 characters, is the error 3935002.
void MFGFTR_recognize_holes(const std::vector<tag_t>&         bodies,
                            const std::vector<Vorn::UString>& types, bool keepExisting,
                            std::vector<tag_t>& features);

// The work for a list of bodies with a ready context; records go to context.results. Unless
// skipBodyCheck, a body the kernel finds faults in raises 3935015 (what was made before stays in
// context.results for the caller). progress may be null.
void MFGFTR__recognize_holes_in_bodies(const std::vector<tag_t>&   bodies,
                                       MFGFTR_recognition_context& context, bool skipBodyCheck,
                                       Vorn::Cam::ProgressMeter* progress);

// The faces of a detail ordered along direction (see the implementation); exposed for the face
// and pocket recogniser and tests.
void MFGFTR__sort_faces_along(std::vector<tag_t>& faces, const double direction[3]);

// What the face and pocket recogniser is asked for.
struct MFGFTR_face_pocket_request
{
  // "FACE", "POCKET", or any other text for both (faces first).
  Vorn::UString typeName;
  // When faceCount is 1 or more only these faces are candidates (no accessibility test).
  int    faceCount = 0;
  tag_t* faces     = nullptr;
  // When 0, candidates touching faces or edges of existing features are skipped.
  unsigned char keepExisting = 0;
};

// Faces and pockets of the bodies: a "FACE" is a planar face (or coplanar faces) open along its
// normal without walls, a "POCKET" the planar floors of one plane with the walls standing on them
// (floors first). Only planar faces are candidates, selected ones too. The records' tags are
// appended to features, each framed at the extreme point of its faces along its first face's
// normal. Answers 0.
int MFGFTR__recognize_faces_and_pockets(const std::vector<tag_t>&         bodies,
                                        const MFGFTR_face_pocket_request& request,
                                        Vorn::Cam::ProgressMeter*         progress,
                                        std::vector<tag_t>&               features);

// A legacy record of the type on the faces (light-weight occurrences promoted) in the work part,
// found by the older recogniser (search method 2).
Vorn::NCFEAT_mfgftr* MFGFTR_create_a_milling_feature(const Vorn::UString&      type,
                                                     const std::vector<tag_t>& faces);
