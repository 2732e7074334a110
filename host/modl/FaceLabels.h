#pragma once
// Face and edge labels of the modelling history, and the face and edge references built on them.
//
// Every face and edge a record makes carries a label {record, number}: numbers run from 1 over the
// entities the record made, in the kernel order of its result body. The label lives on the kernel
// entity as an attribute (the record's time stamp and the number), so it follows the face through
// later booleans (a face split in two labels both pieces), is saved with the body in the part file
// and comes back when the record is built again with the same topology: a rebuilt hole labels its
// wall with the same label, whatever the wall's new tag. A body carries the time stamp of the
// record that made it.
//
// A label has one reference object per record and number (FACE_REFERENCE, EDGE_REFERENCE), owned
// by the record and kept in the part file; a reference answers the face that carries its label now,
// or NULL_TAG while none does (its record suppressed or failed). References are never removed, so a
// caller holding one finds the face again after unsuppressing.

#include "om/Entity.h"
#include "sys/Types.h"

#include <vector>

struct FREF_face_label_s_t
{
  tag_t frec  = NULL_TAG;
  int   label = 0;
};

struct EREF_edge_label_s_t
{
  tag_t frec  = NULL_TAG;
  int   label = 0;
};

namespace Vorn
{
class FACE_REFERENCE : public RM_entity
{
public:
  static constexpr const char* kClassName = "Vorn::FACE_REFERENCE";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_recordAttId, m_labelAttId;

  tag_t m_record = NULL_TAG;
  int   m_label  = 0;
};

class EDGE_REFERENCE : public RM_entity
{
public:
  static constexpr const char* kClassName = "Vorn::EDGE_REFERENCE";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_recordAttId, m_labelAttId;

  tag_t m_record = NULL_TAG;
  int   m_label  = 0;
};
} // namespace Vorn

using Vorn::EDGE_REFERENCE;
using Vorn::FACE_REFERENCE;

// Labels of kernel entities: false (label left empty) for an entity without one.
bool FREF_ask_face_label_of_face(tag_t face, FREF_face_label_s_t* label);
bool EREF_ask_edge_label_of_edge(tag_t edge, EREF_edge_label_s_t* label);
// Gives the face (edge) the label, replacing any it had, and makes the label's reference. A body
// of no part joins the record's part; a face of another part's body raises Modl::kErrorWrongPart.
void FREF_set_face_label_of_face(tag_t face, const FREF_face_label_s_t& label);
void EREF_set_edge_label_of_edge(tag_t edge, const EREF_edge_label_s_t& label);

// References. The reference of a label, or NULL_TAG when the record never made that label.
tag_t FREF_find_fref_of_face_label(const FREF_face_label_s_t& label);
tag_t EREF_find_eref_of_edge_label(const EREF_edge_label_s_t& label);
tag_t FREF_ask_fref_of_face(tag_t face); // NULL_TAG for a face without label
tag_t EREF_ask_eref_of_edge(tag_t edge);
bool  FREF_ask_label_of_fref(tag_t fref, FREF_face_label_s_t* label);
// The face (edge) that carries the reference's label now, NULL_TAG when none does; the first in
// kernel order when the face was split.
tag_t FREF_ask_kt_eid_of_fref(tag_t fref);
tag_t FREF_ask_kt_eid(tag_t fref);
tag_t ASSO_ask_kt_eid_of_fref(tag_t fref);
tag_t EREF_ask_kt_eid_of_eref(tag_t eref);
tag_t ASSO_ask_kt_eid_of_eref(tag_t eref);
// The face of a label in the bodies of the record's part, NULL_TAG when none carries it.
tag_t vklook(const FREF_face_label_s_t& label);
// Edge references of the edges of the reference's face.
std::vector<tag_t> FREF_ask_all_eref_of_fref(tag_t fref);

// Faces of a record. The labels of the record's faces that exist now, by label number.
std::vector<FREF_face_label_s_t> FREC_ask_top_faces(tag_t frec);
// The faces themselves in the bodies of part (NULL_TAG: the record's part); 0 or an error code.
int FEAT_ask_kt_faces_of_frec(tag_t part, tag_t frec, std::vector<tag_t>& faces);
// Face references of the records' existing faces, by record then label. The array is the
// caller's (SM_free).
int SC_FACE_ask_feature_faces(int nFrecs, const tag_t* frecs, int* nFrefs, tag_t** frefs);
// The records of a face (the one that made it), empty for a face without label.
std::vector<tag_t> FEAT_ask_frecs_of_face(tag_t face);

namespace Vorn::Modl
{
// The record time stamp a body was made by (0 for none), and setting it.
int  AskBodyTimestamp(tag_t body);
void SetBodyTimestamp(tag_t body, int timestamp);
// Removes every history label from the body, its faces and edges (tool bodies made from a
// labelled sketch start clean).
void StripLabels(tag_t body);
// Labels the faces and edges of the body that have no label with the record's labels, numbers from
// 1 in kernel order. Answers the number of faces labelled.
int LabelNewEntities(tag_t body, tag_t frec);
// Faces of the body without a label (the faces an operation has just made).
std::vector<tag_t> UnlabelledFaces(tag_t body);
} // namespace Vorn::Modl
