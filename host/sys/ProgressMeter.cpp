/*
 * Keeps progress as a stack of frames, each covering an interval of the overall 0 .. 1 range with
 * a cursor inside it. Opening a sub-step pushes a frame that begins at the parent's cursor,
 * advancing moves only the innermost cursor, and ending pops the frame and hands its end back to
 * the parent. Frames hold absolute positions, so the innermost cursor is already the overall
 * fraction. The meters share one list of live instances, which has no lock.
 */
#include "sys/ProgressMeter.h"

#include <algorithm>
#include <cstdio>

namespace Vorn::Cam
{
namespace
{
std::vector<ProgressMeter*>& liveMeters()
{
  static std::vector<ProgressMeter*> meters;
  return meters;
}

std::string formatNumber(double value)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}
} // namespace

ProgressMeter::ProgressMeter(const UString& title, const char* name)
    : m_title(title), m_name(name ? name : ""), m_frames{Frame{0.0, 1.0, 1, 0, 0.0}}
{
  liveMeters().push_back(this);
}

ProgressMeter::~ProgressMeter()
{
  auto& meters = liveMeters();
  meters.erase(std::remove(meters.begin(), meters.end(), this), meters.end());
}

ProgressMeter* ProgressMeter::GetInstance(const char* name)
{
  const auto& meters = liveMeters();
  // Walks from the newest meter back, so a nested job's meter hides an older one of the same name.
  for (auto it = meters.rbegin(); it != meters.rend(); ++it)
    if (!name || !*name || (*it)->m_name == name)
      return *it;
  return nullptr;
}

double ProgressMeter::stepWidth(const Frame& frame)
{
  return frame.steps > 0 ? frame.width / static_cast<double>(frame.steps) : frame.width;
}

double ProgressMeter::unitWidth() const
{
  // The unit runs from the cursor to the end of the step in progress. With 4 steps over 0 .. 1 and
  // 1 done, the end is 0.25 * 2 = 0.5, so a cursor at 0.25 leaves 0.25. Once all steps are done
  // that end would lie one step beyond the frame, hence the cap.
  const Frame& top = m_frames.back();
  const double end = top.steps > 0 ? top.begin + stepWidth(top) * static_cast<double>(top.done + 1)
                                   : top.begin + top.width;
  return std::max(0.0, std::min(end, top.begin + top.width) - top.cursor);
}

void ProgressMeter::StartSubStep(std::size_t steps)
{
  const double begin = m_frames.back().cursor;
  // A sub-step of 0 steps still has to be ended; it behaves as one step.
  m_frames.push_back(Frame{begin, unitWidth(), std::max<std::size_t>(steps, 1), 0, begin});
  m_events.push_back("start " + std::to_string(steps) + " steps");
}

void ProgressMeter::StartSubStepPercent(double percent)
{
  const Frame& top   = m_frames.back();
  const double share = std::clamp(percent, 0.0, 100.0) / 100.0;
  // In a unit 0.5 wide, 80 percent takes 0.4; after it ends, 20 percent takes the remaining 0.1.
  const double begin = top.cursor;
  // A percent of the parent's unit, never beyond the end of that unit.
  const double width = std::min(stepWidth(top) * share, unitWidth());
  m_frames.push_back(Frame{begin, width, 0, 0, begin});
  m_events.push_back("start " + formatNumber(percent) + "%");
}

void ProgressMeter::AdvanceCurrentStep(std::size_t steps)
{
  Frame& top = m_frames.back();
  if (top.steps > 0)
  {
    top.done   = std::min(top.steps, top.done + steps);
    // The maximum keeps a position that an ended sub-step has already reached, so counting that
    // step done afterwards does not move the cursor twice.
    top.cursor = std::max(top.cursor, top.begin + stepWidth(top) * static_cast<double>(top.done));
  }
  else
    top.cursor = std::min(top.begin + top.width,
                          top.cursor + top.width / 100.0 * static_cast<double>(steps));
  m_events.push_back("advance " + std::to_string(steps));
}

void ProgressMeter::SetCurrentStepPercent(double percent)
{
  Frame& top = m_frames.back();
  top.cursor =
      std::max(top.cursor, top.begin + top.width * std::clamp(percent, 0.0, 100.0) / 100.0);
  m_events.push_back("percent " + formatNumber(percent));
}

void ProgressMeter::EndCurrentStep()
{
  m_events.push_back("end");
  if (m_frames.size() < 2)
    return;
  // Copied because pop_back destroys the frame whose end the parent still needs.
  const Frame done = m_frames.back();
  m_frames.pop_back();
  Frame& parent = m_frames.back();
  parent.cursor =
      std::min(parent.begin + parent.width, std::max(parent.cursor, done.begin + done.width));
}

double ProgressMeter::Fraction() const
{
  return m_frames.back().cursor;
}
} // namespace Vorn::Cam
