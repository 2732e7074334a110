// camhost history FILE.prt: the part's modelling history, one record a line in history order with
// its kind, status, parameters (part units; a parameter bound to an expression shows its name)
// and the number of faces it has in the part's bodies now, then the diagnostics the machining
// library put on it (a tool sweep without body, say), then the library's volume records and the
// operations' groups (CutVolumeListing.h).
#include "Commands.h"
#include "CutVolumeListing.h"

#include "modl/CamRecords.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <string>

namespace Vorn::App
{
namespace
{
const char* statusText(int status)
{
  switch (status)
  {
  case FEAT_status_ok:
    return "ok";
  case FEAT_status_failed:
    return "failed";
  case FEAT_status_suppressed:
    return "suppressed";
  case FEAT_status_out_of_date:
    return "out of date";
  default:
    return "?";
  }
}
} // namespace

int RunHistory(Session& session, const std::vector<std::string>& args)
{
  if (args.size() != 1)
  {
    std::fprintf(session.err, "camhost: history takes one part file name\n");
    return 2;
  }
  try
  {
    const tag_t              part    = PartFile::Load(args[0]);
    const std::vector<tag_t> records = FREC_ask_frecs_of_part(part);
    std::fprintf(session.out, "part file %s: %zu feature records\n", args[0].c_str(),
                 records.size());
    for (tag_t r : records)
    {
      const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(r);
      std::vector<tag_t>   faces;
      FEAT_ask_kt_faces_of_frec(part, r, faces);
      std::fprintf(session.out, "%-24s %-22s %-11s faces %zu\n",
                   FREC_ask_displayed_legacy_name(r).str().c_str(),
                   parms ? parms->ClassName() : "-", statusText(FEAT_ask_object_status(r)),
                   faces.size());
      std::string line;
      for (int i = 0; parms && i < parms->ParameterCount(); ++i)
      {
        char value[64];
        std::snprintf(value, sizeof value, "%g", parms->Value(i));
        line += std::string(" ") + parms->ParameterName(i) + "=" + value;
        if (const EXP_expression* e = EXP_ask_exp_of_tag(parms->AskExpression(i)))
          line += "(" + EXP_ask_name(e).str() + ")";
      }
      if (!line.empty())
        std::fprintf(session.out, "   %s\n", line.c_str());
      if (const std::string message = FREC_ask_failure_message(r).str(); !message.empty())
        std::fprintf(session.out, "   failed: %s\n", message.c_str());
      for (const FREC_diagnostic_t& d : FREC_ask_diagnostics(r))
        std::fprintf(session.out, "   diagnostic %d: %s\n", d.code, d.text.str().c_str());
    }
    ListVolumeRecords(session.out, part);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
