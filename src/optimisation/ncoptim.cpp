/*
 * Builds the display filter chain for a program-order group's combined path and answers questions
 * about the group's merge-path variant, its diagnostics and its path. The display chain takes its
 * paint settings, coordinate system and tool from the first member only, so the other members'
 * options have no effect on it. The diagnostic functions share one reader of the group's stored
 * codes; collecting turns these codes into text, and dumping prints the collected text. Nothing is
 * kept here between calls: state lives in the group, the ring or the caller's message list.
 */
#include "optimisation/ncoptim.h"

#include "cam/Cutter.h"
#include "cam/MergePath.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "om/ObjectStore.h"
#include "optimisation/NCOPTIM.h"
#include "part/UserAttribute.h"
#include "sys/Clock.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using Vorn::NCOPTIM;

constexpr int kDiagnosticCodes   = 123;
constexpr int kMaxMessages       = 10;
constexpr int kPathDisplay       = 5;
constexpr int kToolDisplay       = 6;
constexpr int kPatternDisplay    = 7;
constexpr int kOutputSettings    = 8;
constexpr int kFeedValue         = 10;
// The position in this list is the slot in the paint data: 599 fills params[0], and 50, 51 and 52
// fill params[1] to params[3]. Reordering it would shift the options.
constexpr int kIntegerOptions[4] = {599, 50, 51, 52};

// The display options of an operation as its parameters hold them: 5 the path display (arrows,
// feed, type, speed, silhouette percentage, normal x, y, z, normal flag), 6 the tool display
// (type, frequency), 7 the pattern display (name; dx, dy, dz, status, frequency), 8 the output
// settings, 10 the display feed.
void readDisplayOptions(const OPR* member, MF_DISP_paint_data_s& paint)
{
  // Each block checks that the parameter exists and holds enough values before indexing. A missing
  // or short one leaves the paint fields as they were, so a list of eight doubles changes nothing
  // here, because index 8 is read.
  std::vector<double> values;
  if (member->HasIndex(kPathDisplay) && member->ask_double_vla(kPathDisplay, &values) &&
      values.size() >= 9)
  {
    paint.arrows     = static_cast<int>(values[0]);
    paint.feed       = static_cast<int>(values[1]);
    paint.type       = static_cast<int>(values[2]);
    paint.speed      = static_cast<int>(values[3]);
    paint.silhouette = values[4];
    for (int i = 0; i < 3; ++i)
      paint.normal[i] = values[static_cast<size_t>(5 + i)];
    paint.normalFlag = static_cast<int>(values[8]);
  }
  std::vector<int> ints;
  if (member->HasIndex(kToolDisplay) && member->ask_int_vla(kToolDisplay, &ints) &&
      ints.size() >= 2)
  {
    paint.toolType      = ints[0];
    paint.toolFrequency = ints[1];
  }
  Vorn::CamHost::ParamValue pattern;
  if (member->HasIndex(kPatternDisplay) && member->ask_value(kPatternDisplay, &pattern))
  {
    if (!pattern.strings.empty())
      std::snprintf(paint.patternName, sizeof paint.patternName, "%s",
                    pattern.strings.front().utf8());
    if (pattern.doubles.size() >= 3)
      for (int i = 0; i < 3; ++i)
        paint.patternOffset[i] = pattern.doubles[static_cast<size_t>(i)];
    if (pattern.ints.size() >= 2)
    {
      paint.patternStatus    = pattern.ints[0];
      paint.patternFrequency = pattern.ints[1];
    }
  }
  // The vector still holds the tool display values, so it is emptied before it is used for the
  // output settings.
  ints.clear();
  // Stops at the shorter of the stored list and the paint array, so surplus stored values are
  // dropped.
  if (member->HasIndex(kOutputSettings) && member->ask_int_vla(kOutputSettings, &ints))
    for (std::size_t i = 0; i < ints.size() && i < std::size(paint.outputSettings); ++i)
      paint.outputSettings[i] = ints[i];
  if (member->HasIndex(kFeedValue))
    member->ask_double_value(kFeedValue, &paint.feedValue);
  for (int i = 0; i < 4; ++i)
    if (member->HasIndex(kIntegerOptions[i]))
      member->ask_int_value(kIntegerOptions[i], &paint.params[i]);
}

// Values the display cannot show become the ones it shows by default.
void normalise(MF_DISP_paint_data_s& paint)
{
  // Flags other than 1 become 0. Negative frequencies and percentages lose their sign and zero
  // takes the default: a tool frequency of -3 becomes 3 and 0 becomes 1, while a silhouette of 0
  // becomes 100.
  paint.arrows = paint.arrows == 1 ? 1 : 0;
  paint.feed   = paint.feed == 1 ? 1 : 0;
  if (paint.type < 0 || paint.type > 2)
    paint.type = 0;
  if (paint.speed < 1 || paint.speed > 10)
    paint.speed = 10;
  paint.patternStatus = paint.patternStatus == 1 ? 1 : 0;
  if (paint.toolFrequency < 0)
    paint.toolFrequency = -paint.toolFrequency;
  else if (paint.toolFrequency == 0)
    paint.toolFrequency = 1;
  if (paint.silhouette < 0.0)
    paint.silhouette = -paint.silhouette;
  else if (paint.silhouette == 0.0)
    paint.silhouette = 100.0;
}

// An empty result stands for a null group, a group without the parameter, or an empty list;
// callers can't tell these apart.
std::vector<int> diagnosticCodes(const NCOPTIM* group)
{
  std::vector<int> codes;
  if (group && group->HasIndex(kDiagnosticCodes))
    group->ask_int_vla(kDiagnosticCodes, &codes);
  return codes;
}
} // namespace

RING_node_s* NCOPTIM_add_display_filter(NCOPTIM* group, RING_header_s* ring, bool display,
                                        bool highlight, const double offset[3],
                                        MF_DISP_callback_t callback, bool events)
{
  // All refusals come before the ring is touched, so a null result from this check leaves the ring
  // without added filters.
  OPR* first = group ? group->ask_next_opr(nullptr) : nullptr;
  if (!display || !ring || !callback || !first)
    return nullptr;
  MF_DISP_paint_data_s paint;
  paint.highlight = highlight ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    paint.offset[i] = offset ? offset[i] : 0.0;
  OPR_ask_msys(first, paint.mcsOrigin, paint.mcsMatrix);
  readDisplayOptions(first, paint);
  paint.tool    = first->ask_cutter();
  const int out = group->is_output_contact();
  paint.contact = out == 1 ? 1 : (out == -1 ? -1 : 0);
  // Type 2 is within the range that normalise accepts, so its combination with contact -1 has to
  // be caught separately.
  if (paint.contact == -1 && paint.type == 2)
    paint.type = 0;
  normalise(paint);

  int result = 0;
  MF_add_pre_and_post_path(first, ring, 1, nullptr, nullptr, nullptr, nullptr, nullptr, true,
                           &result);
  (void)events;
  // Rows and columns are swapped for the goto conversion: element 1 takes element 3 of the matrix.
  // For a pure rotation this is the inverse.
  double transposed[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      transposed[r * 3 + c] = paint.mcsMatrix[c * 3 + r];
  // Start values for the conversion when the first member has no tool path: the origin, with the
  // axis along +Z.
  double position[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 0.0, 1.0};
  if (const PATH_entity* path = OPR_ask_tool_path(first))
    PATH_ask_last_position(path, position, axis);
  PATH_add_convert_mce_gotos(ring, 1, nullptr, nullptr, paint.feedValue, transposed, 0, position,
                             axis, 0.0);
  return MF_DISP_add_display_filter(ring, callback, &paint, first);
}

bool NCOPTIM_IsMergePathAdditive(const PARAM* object)
{
  return object && Vorn::Cam::IVariantObject::GetVariantType(object) == 100;
}

bool NCOPTIM_IsMergePathSubtractive(const PARAM* object)
{
  return object && Vorn::Cam::IVariantObject::GetVariantType(object) == 110;
}

bool NCOPTIM_IsMergePath(const PARAM* object)
{
  return NCOPTIM_IsMergePathAdditive(object) || NCOPTIM_IsMergePathSubtractive(object);
}

bool NCOPTIM_has_diagnostics(const NCOPTIM* group)
{
  return !diagnosticCodes(group).empty();
}

bool NCOPTIM_has_suspect_diagnostics(const NCOPTIM* group)
{
  // Codes are judged by the first operation alone, so a group without one reports false even when
  // codes are stored.
  const std::vector<int> codes = diagnosticCodes(group);
  const OPR*             first = group ? group->GetFirstOperation() : nullptr;
  if (codes.empty() || !first)
    return false;
  for (const int code : codes)
    if (first->IsSuspectDiagnosticCode(code))
      return true;
  return false;
}

void NCOPTIM_collect_diagnostic_messages(const NCOPTIM* group, std::vector<Vorn::UString>& messages)
{
  if (!group || !group->HasIndex(kDiagnosticCodes))
    return;
  std::vector<int> codes = diagnosticCodes(group);
  // Messages already in the caller's list use up the limit. With 4 present and 8 codes, 12 exceeds
  // 10, so 6 codes are kept and the closing notice makes 11 entries. With more than 10 present,
  // room is negative and is raised to 0 before the unsigned conversion.
  const int        room  = kMaxMessages - static_cast<int>(messages.size());
  const bool       limit = static_cast<int>(messages.size() + codes.size()) > kMaxMessages;
  if (limit)
    codes.resize(static_cast<size_t>(room > 0 ? room : 0));
  // Codes without text are remembered and reported once after the known ones; codes cut off above
  // don't count.
  bool unknown = false;
  for (const int code : codes)
  {
    const char* text = ERROR_decode(code);
    if (text && *text)
      messages.emplace_back(text);
    else
      unknown = true;
  }
  if (unknown)
    messages.emplace_back("Unknown condition has occurred");
  if (limit)
    messages.emplace_back("Exceeded maximum number of conditions");
}

void NCOPTIM_dump_diagnostics(const NCOPTIM* group)
{
  std::vector<Vorn::UString> messages;
  NCOPTIM_collect_diagnostic_messages(group, messages);
  // A null group yields no messages, so this return also protects the name lookup below.
  if (BASE_LISTWIN_is_listdev_closed() || messages.empty())
    return;
  base_ListWin_OutputPrintf("%s\n", "---------- Diagnostic Information ----------");
  const Vorn::UString name = group->GetUserObjectName();
  if (!name.empty())
    base_ListWin_OutputPrintf("---------- Object name: %s  ---------------\n", name.utf8());
  for (std::size_t i = 0; i < messages.size(); ++i)
  {
    if (i > 0)
      base_ListWin_OutputSep(0);
    for (const std::string& line : TEXT_lines_wrap_text(133, messages[i].str()))
      base_ListWin_AddLine(line.c_str());
  }
}

bool NCOPTIM_is_path_empty(const NCOPTIM* group)
{
  const PATH_entity* path = group ? group->ask_path() : nullptr;
  // False can also mean that there is no path, so it doesn't prove that events exist.
  return path && path->ask_num_events() == 0;
}

void NCOPTIM_set_release_attribute(NCOPTIM* group)
{
  if (!group)
    return;
  // The offset is scaled by 60 to match the clock's seconds: an offset of 120 adds 7200.
  const long long   local = CLOCK_gmt() + 60LL * CLOCK_local_offset();
  const std::string text  = Vorn::System::VersionInformation::GetProductBuildDisplayName() + " " +
                           CLOCK_get_date_string(CLOCK_time_to_date(local), true);
  Vorn::Attr::SetUserAttribute(group->Tag(), Vorn::UString("GENERATED ON"), text.c_str());
}
