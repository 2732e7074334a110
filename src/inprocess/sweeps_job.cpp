/*
 * Gives the chosen operations of a part a tool-sweep record each and prints what every record
 * holds. MF_record_tool_sweeps checks its arguments, picks the operations and resolves all names
 * before it changes the part. For each operation sweepOf looks for a record; if there is none,
 * sweptBodies builds the bodies and ToolPathVolume::Create files them. listSweep then prints old
 * and new records alike.
 */
#include "inprocess/sweeps_job.h"

#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "inprocess/Cam_SIPW.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/CamRecords.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "volumes/Cam_VolumeFactory.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace Vorn
{
namespace
{
using Cam::ToolPathVolume;
using Cam::SIPW::VERSION;

// The part's sweep record of the operation, the latest in history order; null when none.
FEATURE_RECORD* sweepOf(tag_t part, const OPR* operation)
{
  // The loop does not stop at a match, so a later record replaces an earlier one.
  FEATURE_RECORD* found = nullptr;
  for (tag_t frec : FREC_ask_frecs_of_part(part))
    if (const auto* parms = dynamic_cast<const ToolPathVolume*>(FREC_ask_parms_of_frec(frec)))
      if (parms->m_operation == operation->Tag())
        found = FREC_ask_frec(frec);
  return found;
}

// A missing attribute and an empty text both give a bare dash. A real text is put in quotes, so
// even a label consisting of a dash comes back as three characters and cannot be mistaken for
// none.
std::string labelText(tag_t face, VERSION version)
{
  UString text;
  if (!Attr::GetUserAttribute(
          face,
          Cam::SIPW::MakeVersionedAttributeName(UString(Cam::SIPW::kNameOfProductFace), version),
          &text) ||
      text.empty())
    return "-";
  return "\"" + text.str() + "\"";
}

void listSweep(const OPR& operation, FEATURE_RECORD* record)
{
  // A finished face line with its label number as sort key; the lines are collected first because
  // the header printed above them needs the totals.
  struct Line
  {
    int         label;
    std::string text;
  };
  std::vector<Line>        lines;
  const std::vector<tag_t> bodies   = Cam::SIPW::GetBodiesOfFeature(record);
  int                      labelled = 0;
  // Centroids are lengths, so one division by this factor brings them to part units: with 0.001, a
  // kernel coordinate of 0.025 prints as 25.000.
  const double p2k = PART_ask_part_to_kernel_scale(PART_ask_part_of_object(record->Tag()));
  for (tag_t body : bodies)
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    for (tag_t face : faces)
    {
      FREF_face_label_s_t label;
      FREF_ask_face_label_of_face(face, &label);
      const auto*                  object = dynamic_cast<const Solid::Face*>(Solid::ObjectOf(face));
      QB_MASS_PROPS_r_t            props{};
      QB_TOPOL_eval_mass_props_o_t options{};
      QB_TOPOL_eval_mass_props(1, &face, 0.99, &options, &props);
      std::string labels;
      bool        any = false;
      // Every supported version gets an entry, with a dash where the face has no label for it, so
      // each line has the same columns.
      for (VERSION v : Cam::SIPW::GetSupportedVersions())
      {
        const std::string text = labelText(face, v);
        any                    = any || text != "-";
        labels += " label" + std::to_string(static_cast<int>(v)) + "=" + text;
      }
      // Counts faces, not labels: a face labelled by two versions adds 1.
      labelled += any ? 1 : 0;
      char head[256];
      std::snprintf(head, sizeof head, "  face %d %s at (%.3f, %.3f, %.3f)", label.label,
                    object ? Cam::SIPW::GetSurfaceTypeName(object) : "<unknown>",
                    props.c_of_g.coord[0] / p2k, props.c_of_g.coord[1] / p2k,
                    props.c_of_g.coord[2] / p2k);
      // The labels are joined to head as a string, outside the fixed buffer, so their length is
      // not limited by it.
      lines.push_back({label.label, head + labels});
    }
  }
  // Faces are met body by body, not by number. The stable sort orders them by label and leaves
  // faces with equal labels in the order they were met.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.label < b.label; });
  char head[512];
  std::snprintf(head, sizeof head, "Sweep %s: bodies=%zu faces=%zu labelled=%d active=%d best=%d",
                operation.GetUserObjectName().utf8(), bodies.size(), lines.size(), labelled,
                static_cast<int>(Cam::SIPW::GetActiveMatchingScheme(record)),
                static_cast<int>(Cam::SIPW::GetBestMatchingScheme(record)));
  base_ListWin_OutputLine(head);
  for (const Line& line : lines)
    base_ListWin_OutputLine(line.text.c_str());
  for (const FREC_diagnostic_t& d : FREC_ask_diagnostics(record->Tag()))
  {
    const std::string text = "  diagnostic " + std::to_string(d.code) + ": " + d.text.str();
    base_ListWin_OutputLine(text.c_str());
  }
}

// The operation's swept bodies, given to the part so the record keeps them with it.
std::vector<unsigned> sweptBodies(tag_t part, OPR& operation)
{
  // The path has to be there before CreateVolumes is asked for the operation's bodies.
  if (!OPR_ask_tool_path_available(&operation))
    OPR_generate_tool_path(&operation);
  Cam::VolumeFactory*    factory = Cam::VolumeFactory::GetInstance();
  // Without a factory the list is empty, and the caller still passes it on to
  // ToolPathVolume::Create.
  const std::vector<int> made = factory ? factory->CreateVolumes(&operation) : std::vector<int>();
  std::vector<unsigned>  bodies;
  for (int body : made)
    if (body != 0)
    {
      Kernel::SetBodyPart(static_cast<tag_t>(body), part);
      bodies.push_back(static_cast<unsigned>(body));
    }
  return bodies;
}
} // namespace
} // namespace Vorn

extern "C" int MF_record_tool_sweeps(unsigned part, const char* const* operations, int count,
                                     int version)
{
  using namespace Vorn;
  try
  {
    // A null array is accepted only with count 0. version must be at least 0 and below EoE, which
    // makes the later cast to VERSION valid.
    if (count < 0 || (count > 0 && !operations) || version < 0 ||
        version >= static_cast<int>(VERSION::EoE))
      return -1;
    SETUP*            setup = SETUP_ask_setup_in_part(part);
    std::vector<OPR*> order;
    // The program order, then the operations of no program (generated operations start there).
    if (setup)
      setup->GetAllOperations(order);
    std::vector<OPR*> chosen;
    for (OPR* operation : order)
    {
      // With count 0 each operation is wanted. Otherwise the outer loop runs over the program, so
      // the names B, A on a program A, B, C choose A and then B, and a name given twice still
      // lists its operation once.
      bool wanted = count == 0;
      for (int i = 0; i < count && !wanted; ++i)
        wanted = operation->GetUserObjectName() == UString(operations[i]);
      if (wanted)
        chosen.push_back(operation);
    }
    // Every name has to have found an operation before anything is built, so one unknown name
    // stops the whole job. Without a setup, any name ends here, while count 0 goes on and returns
    // 0.
    for (int i = 0; i < count; ++i)
      if (std::none_of(chosen.begin(), chosen.end(),
                       [&](const OPR* o)
                       { return o->GetUserObjectName() == UString(operations[i]); }))
        return -2;
    // Constructed before SetWorkPart changes the context, and alive until the try block is left,
    // by return or by exception.
    Part::Context::CoreContextStateSaver saver;
    Part::Context::SetWorkPart(part);
    for (OPR* operation : chosen)
    {
      // An existing record is reused, which keeps a repeated run from adding a second sweep.
      // version has no effect on it, as it is only passed to Create.
      FEATURE_RECORD* record = sweepOf(part, operation);
      if (!record)
        record = ToolPathVolume::Create(operation, sweptBodies(part, *operation),
                                        static_cast<VERSION>(version));
      if (record)
        listSweep(*operation, record);
      else
      {
        const std::string line =
            "Sweep " + operation->GetUserObjectName().str() + ": not recorded (the build failed)";
        base_ListWin_OutputLine(line.c_str());
      }
    }
    // Includes operations whose record could not be made; those show only as a line in the
    // listing.
    return static_cast<int>(chosen.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
}
