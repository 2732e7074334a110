#pragma once
// Copied bodies: a copy of another record's body (COPY_BODY_feature_parms), its mirror image
// (MODL_mirror_body_parms) and the extracted body of a collector of bodies and faces
// (EXTRBDY_feature_parms), each a body of its own with the copy record as its maker.
//
// The copy is made on every build from the source body as it is then, so it follows the source
// when the source's records change and the part updates. Its faces and edges carry the copy
// record's own labels; each also remembers the label it was copied from (a kernel attribute saved
// with the body), which gives the copy's face and edge maps to its source, whatever tags the
// source's faces have now. Sources are named by the records that made their bodies, so they are
// found again after a rebuild or a reload; they must be bodies of the copy's part.
//
// An extract also takes faces: they are named by their face references (so a rebuilt face is
// found again by its label), and each set of them that shares edges becomes a sheet body, or a
// solid when the set closes. A collected face that no longer exists fails the build.
//
// A mirror is the copy reflected in its plane by the kernel: same volume, faces turned to point out
// of the material, and the same face and edge maps as a plain copy (each image to its original).

#include "modl/FeatureParms.h"
#include "modl/FeatureRecord.h"
#include "modl/PromMethodParms.h"

#include <map>
#include <utility>
#include <vector>

namespace Vorn
{
class COPY_BODY_feature_parms : public PROM_method_parms
{
public:
  static constexpr const char* kClassName = "Vorn::COPY_BODY_feature_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_sourcesAttId;

  std::vector<tag_t> m_sources; // records whose bodies are copied (their makers)

  const char* KindName() const override { return "COPY_BODY"; }
  bool        MakesBody() const override { return true; }
  // The base build around CreateBody, with its failure message.
  int Build(MODL_build_context_t& context) override;
  // Copies the source bodies (one body: the out body; several: the record's tool bodies).
  int CreateBody(FEATURE_RECORD* record, int mode, tag_t* body) override;

  // Takes the bodies' makers as the sources (the body of another part raises
  // Modl::kErrorWrongPart, a body of no record kErrorBadParameter).
  void SetSourceBodies(const std::vector<tag_t>& bodies);
  // The records whose bodies the copy is made from (for an extract also the makers of the bodies
  // of its faces), in order, each once.
  virtual std::vector<tag_t> AskSourceRecords() const { return m_sources; }

protected:
  std::string m_buildMessage; // session only: why the last CreateBody failed
  // Makes the unplaced copies, still carrying their sources' labels; on failure sets
  // m_buildMessage, deletes what it made and answers the code.
  virtual int MakeCopies(std::vector<tag_t>& copies);
  // Copies every source body whole (no check for an empty list).
  int copySourceBodies(std::vector<tag_t>& copies);
  // Moves a fresh copy into place; the base leaves it where it is. 0 or a kernel code.
  virtual int PlaceCopy(tag_t copy, std::string& message) const;
  // Labels the fresh copies before the history numbers what is left; the base leaves it to the
  // history.
  virtual void LabelCopies(FEATURE_RECORD* record, const std::vector<tag_t>& copies) const;
};

// Parameters: X, Y, Z (a point of the mirror plane), NORMAL_X, NORMAL_Y, NORMAL_Z.
class MODL_mirror_body_parms : public COPY_BODY_feature_parms
{
public:
  static constexpr const char* kClassName = "Vorn::MODL_mirror_body_parms";
  static int                   ThisClassId;
  int                          ParameterCount() const override { return 6; }
  const char*                  ParameterName(int index) const override;
  const char*                  KindName() const override { return "MIRROR_BODY"; }
  // The reflection, row-major 4 x 4, part units.
  void AskMirrorMatrix(double matrix[16]) const;

protected:
  int PlaceCopy(tag_t copy, std::string& message) const override;
};

class EXTRBDY_feature_parms : public COPY_BODY_feature_parms
{
public:
  static constexpr const char* kClassName = "Vorn::EXTRBDY_feature_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_facesAttId;

  std::vector<tag_t> m_faces; // face references of the collected faces

  static Vorn::OM::AttributeId m_keptLabelsAttId;
  // Labels kept across a change of source (the edit builder's map): per face of the copy, the
  // label it was copied from (its record's time stamp and number) and the extract's own label
  // number it takes, three numbers each. Empty: faces are numbered in kernel order.
  std::vector<int> m_keptLabels;

  const char* KindName() const override { return "EXTRACT_BODY"; }
  // The body collector: the extract collects whole bodies (of its source records); an extract of
  // faces alone has none.
  bool HasBodyCollector() const { return !m_sources.empty(); }
  // Replaces the collector's rules with one rule: 41, the bodies of the given records (each a
  // record of the part that makes a body). Raises Modl::kErrorBadParameter for another rule, no
  // record or a record that is none of the part's; the extract is out of date afterwards.
  void ReplaceBodyCollectorRules(int ruleType, const std::vector<tag_t>& features);
  // Takes the label map (see m_keptLabels); the extract is out of date afterwards.
  void KeepLabels(const std::vector<int>& triples);
  // Takes the body as the extract's source.
  int initialize_extract_body(tag_t body);
  // Takes the faces (labelled faces of bodies of the part's history, each once) as the extract's
  // faces; raises Modl::kErrorWrongPart for a face of another part and kErrorBadParameter for
  // anything else that is not such a face.
  void               SetSourceFaces(const std::vector<tag_t>& faces);
  std::vector<tag_t> AskSourceRecords() const override;

protected:
  int MakeCopies(std::vector<tag_t>& copies) override;
  void LabelCopies(FEATURE_RECORD* record, const std::vector<tag_t>& copies) const override;
};
} // namespace Vorn
using Vorn::COPY_BODY_feature_parms;
using Vorn::EXTRBDY_feature_parms;
using Vorn::MODL_mirror_body_parms;

// A copy of the body made by source (any record of that body), out of date until the next update.
tag_t COPY_BODY_create_frec(tag_t part, tag_t source);
// A mirror image of the source's body in the plane through point with normal.
tag_t MODL_create_mirror_body(tag_t part, tag_t source, const double point[3],
                              const double normal[3]);
// An extracted body of the collected entities: bodies of the part's history, copied whole, and
// labelled faces of them, made into sheet bodies (a solid where they close). Several resulting
// bodies are the record's tool bodies. Answers 0 and the record, or an error code
// (Modl::kErrorBadParameter for an empty collector, an entity given twice, or an entity that is
// neither a body a record of the part made nor a labelled face of one); nothing is made then.
int EXTRBDY_create_frec(tag_t part, const std::vector<tag_t>& entities, tag_t* frec);

bool COPY_BODY_is_copy_frec(tag_t frec);
bool EXTRBDY_is_extracted_frec(tag_t frec);
bool MIRROR_is_mirror_frec(tag_t frec);
// A mirror record's matrix (a mirrored body, or a design instance of a mirror pattern); 0 or
// Modl::kErrorNotARecord.
int MIRROR_ask_mirror_matrix(tag_t frec, double matrix[16]);
// Rule type of a body collector: the bodies of the given records.
inline constexpr int SC_rule_type_feature_bodies = 41;

// The copy record that made a body, or the body of a face or edge; NULL_TAG when no copy did.
tag_t COPY_BODY_ask_frec_of_object(tag_t object);
// The body the copy copies (its first source record's body now), NULL_TAG when it has none.
tag_t COPY_BODY_ask_defining_body(tag_t frec);
// Pairs (source entity, copied entity) of the copy's faces (edges) as they are now; a source face
// that no longer exists pairs with NULL_TAG. 0 or Modl::kErrorNotARecord.
int COPY_BODY_ask_face_map(tag_t frec, std::vector<std::pair<tag_t, tag_t>>* map);
int COPY_BODY_ask_edge_map(tag_t frec, std::vector<std::pair<tag_t, tag_t>>* map);

// The map from record a to record b: a to b, and each face and edge reference of a and the entity
// behind it to b's counterpart. A design or pattern instance and its master (either way round)
// correspond by label; a copy and its source through the copy's maps. 0, or
// Modl::kErrorBadParameter when the records are not related that way.
int FREC_ask_map_between_frecs(tag_t a, tag_t b, std::map<tag_t, tag_t>* map);
