#pragma once
// The host's progress meter for long jobs (recognition, process generation, cut volumes).
//
// A meter is made by the job that reports progress and deleted when the job ends; while it lives,
// GetInstance finds it, so code deep inside the job can advance it without being handed it. The
// job's work is divided into nested steps. The meter starts as one step covering 0 .. 1.
// - StartSubStep(n) divides the parent's current unit (the current one of its steps, or what
//   remains of a percent step) into n steps; AdvanceCurrentStep(k) then counts k of them done.
// - StartSubStepPercent(p) takes the next p percent of the parent's current unit, so sub-steps of
//   80 and 20 percent opened one after the other fill one unit; SetCurrentStepPercent moves inside
//   it, and AdvanceCurrentStep(k) on it moves k percent.
// - EndCurrentStep closes the innermost sub-step and moves its parent's position to the sub-step's
//   end. It does not count a step of the parent done: a job that ends the sub-steps of one body
//   and then advances the body step by one is at the end of that body, not one body further.
// Nothing ever moves past the end of the current step or backwards; the root step is never ended.
//
// There is no window: the meter records every call as a line of text ("start 3 steps",
// "start 90%", "advance 1", "percent 50", "end") for tests, and Fraction() gives the overall
// position. Each meter has a title and, optionally, a name by which GetInstance finds it.

#include "sys/UString.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vorn::Cam
{
class ProgressMeter
{
public:
  explicit ProgressMeter(const UString& title, const char* name = nullptr);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&)            = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // A null or empty name answers the meter made last that is still alive; otherwise the last one
  // of that name. Null when there is none.
  static ProgressMeter* GetInstance(const char* name = nullptr);

  void StartSubStep(std::size_t steps);
  void StartSubStepPercent(double percent);
  void AdvanceCurrentStep(std::size_t steps = 1);
  // Moves the current step to percent of its own width (0 .. 100).
  void SetCurrentStepPercent(double percent);
  void EndCurrentStep();

  const UString&                  GetTitle() const { return m_title; }
  double                          Fraction() const;
  std::size_t                     Depth() const { return m_frames.size() - 1; }
  const std::vector<std::string>& Events() const { return m_events; }

private:
  struct Frame
  {
    double      begin  = 0.0;
    double      width  = 1.0;
    std::size_t steps  = 0; // 0: a percent step
    std::size_t done   = 0; // steps counted done
    double      cursor = 0.0;
  };

  // Width of the parent's current unit, which a new sub-step divides.
  double        unitWidth() const;
  static double stepWidth(const Frame& frame);

  UString                  m_title;
  std::string              m_name;
  std::vector<Frame>       m_frames;
  std::vector<std::string> m_events;
};
} // namespace Vorn::Cam
