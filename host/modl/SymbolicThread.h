#pragma once
// Symbolic threads: a thread recorded on a cylindrical face (a tapped hole's wall, a bolt's
// shank) by its form, sizes and callout, without modelled thread geometry.
//
// The thread record holds a face reference of its cylindrical face (so it finds the face again
// after the face's record is rebuilt) and works on that face's record. It builds its thread arcs:
// the two circles of the major diameter where the thread starts and ends on the face's axis, from
// the entry of the hole that carries it (the end of the face its hole enters at; for other faces
// the end with the lower axis coordinate) over the thread's length, clipped to the face. Each arc
// is the edge of a wire body of the part made by the thread, labelled 1 (start) and 2 (end), so it
// is saved with the part and follows the face on every update. A thread whose face no longer
// exists fails its build. Sizes are in the part's units.

#include "modl/FeatureParms.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn
{
class SYMB_THD_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "Vorn::SYMB_THD_parms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_faceAttId, m_formAttId, m_methodAttId, m_calloutAttId;
  enum : int
  {
    kMajorDiameter,
    kMinorDiameter,
    kPitch,
    kAngle, // thread angle, degrees
    kLength,
    kStarts,
    kRotation, // 1 right hand, 2 left hand
    kCount
  };

  tag_t         m_face = NULL_TAG; // face reference of the cylindrical face
  Vorn::UString m_form;            // "Metric"
  Vorn::UString m_method;          // "Cut", "Rolled"
  Vorn::UString m_callout;         // "M10x1.5"

  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "SYMBOLIC_THREAD"; }
  bool        MakesBody() const override { return false; }
  int         Build(MODL_build_context_t& context) override;
};
} // namespace Vorn
using Vorn::SYMB_THD_parms;

// What THD_get_symb_thd_parms answers.
struct THD_symb_thd_parms_t
{
  tag_t                      cyl_face = NULL_TAG; // face reference of the cylindrical face
  std::vector<Vorn::UString> texts;               // 0 form, 1 method, 2 callout
  std::vector<int>           ints;                // 0 starts, 1 .. 2 unused (0), 3 rotation
  double                     major_dia = 0, minor_dia = 0, pitch = 0, angle = 0, length = 0;
  // Per entry of the thread's parameter list, the entities it lists: its cylindrical face now.
  std::vector<std::vector<tag_t>> entries;
};

// One thread arc: a full circle (part units).
struct THD_arc_t
{
  double centre[3];
  double axis[3]; // along the thread, from its start
  double radius;
  tag_t  edge = NULL_TAG; // the arc's kernel edge now (NULL_TAG until the thread is built)
};

// The symbolic thread geometry of a thread record: its arcs, whose edges are the thread's curves.
struct SYMB_THD_geom
{
  tag_t                  thread = NULL_TAG;
  std::vector<THD_arc_t> arcs;
};

// A thread on the cylindrical face (a face of the part's history bodies; the thread works on that
// face's record). values in parameter order. Raises Modl::kErrorBadParameter for a face that is
// not cylindrical, a length or diameter that is not positive or a rotation other than 1 or 2.
tag_t THD_create_symb_thd(tag_t face, const std::vector<double>& values, const char* form,
                          const char* method, const char* callout);

bool THD_is_symb_thd_frec(tag_t frec);
// 0, or Modl::kErrorNotARecord for a record that is no thread.
int THD_get_symb_thd_parms(tag_t frec, THD_symb_thd_parms_t* parms);
// The thread's cylindrical face now (NULL_TAG when it does not exist); 0 or kErrorNotARecord.
int FEAT_ask_cyl_face_of_thread(tag_t frec, tag_t* face);
// Start and end arcs; empty while the face does not exist. 0 or kErrorNotARecord.
int THD_ask_thread_arcs(tag_t frec, std::vector<THD_arc_t>* arcs);
// The thread records on a face that are not suppressed, in history order.
std::vector<tag_t> THD_ask_threads_on_face(tag_t face);
// The first of them, NULL_TAG when the face has no thread.
tag_t THD_ask_thread_data_for_face(tag_t face);
// The thread's geometry; 0 or kErrorNotARecord.
int SYMB_THD_ask_geom(tag_t frec, SYMB_THD_geom* geom);
