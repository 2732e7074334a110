/*
 * Checks the progress meter, which is reachable through GetInstance while it lives and adds nested
 * steps up to one fraction. Steps form a stack: a sub-step fills a share of the step around it,
 * and ending it moves that step on by the whole share.
 */
#include "sys/ProgressMeter.h"

#include <gtest/gtest.h>

using Vorn::Cam::ProgressMeter;

TEST(ProgressMeter, InstanceExistsWhileTheJobRuns)
{
  EXPECT_EQ(ProgressMeter::GetInstance(), nullptr);
  {
    ProgressMeter meter(UString("Recognizing Features"));
    EXPECT_EQ(ProgressMeter::GetInstance(), &meter);
    EXPECT_EQ(ProgressMeter::GetInstance("other"), nullptr);
  }
  EXPECT_EQ(ProgressMeter::GetInstance(), nullptr);
}

TEST(ProgressMeter, NestedStepsAddUp)
{
  ProgressMeter meter(UString("Recognizing Features"));
  meter.StartSubStepPercent(90); // recognition; mapping gets the rest
  meter.StartSubStep(2);         // two bodies, 0.45 each
  for (int body = 1; body <= 2; ++body)
  {
    SCOPED_TRACE(body);
    // Body 1 covers 0 to 0.45 and body 2 covers 0.45 to 0.9.
    const double start = 0.45 * (body - 1);
    meter.StartSubStepPercent(80);
    meter.SetCurrentStepPercent(50);
    // For body 1 this is 0.45 * 0.8 * 0.5 = 0.18; ending the step brings it to 0.36.
    EXPECT_NEAR(meter.Fraction(), start + 0.45 * 0.8 * 0.5, 1e-12);
    meter.EndCurrentStep();
    EXPECT_NEAR(meter.Fraction(), start + 0.45 * 0.8, 1e-12);
    meter.StartSubStepPercent(20);
    meter.EndCurrentStep();
    EXPECT_NEAR(meter.Fraction(), start + 0.45, 1e-12) << "80 and 20 percent fill one body";
    // Counting the body done after its sub-steps ended must not skip the next body.
    meter.AdvanceCurrentStep(1);
    EXPECT_NEAR(meter.Fraction(), start + 0.45, 1e-12);
  }
  meter.AdvanceCurrentStep(5);
  EXPECT_NEAR(meter.Fraction(), 0.9, 1e-12) << "never past the end of the current step";
  // Two ends are needed, one for the step of two bodies and one for the 90 percent.
  meter.EndCurrentStep();
  meter.EndCurrentStep();
  EXPECT_EQ(meter.Depth(), 0u);
  meter.StartSubStepPercent(30); // more than what is left: cut at the end
  meter.EndCurrentStep();
  EXPECT_NEAR(meter.Fraction(), 1.0, 1e-12);
  meter.EndCurrentStep(); // the root step stays
  EXPECT_EQ(meter.Depth(), 0u);
  // These eight events belong to the setup and the first body.
  const std::vector<std::string> firstEvents(meter.Events().begin(), meter.Events().begin() + 8);
  EXPECT_EQ(firstEvents,
            (std::vector<std::string>{"start 90%", "start 2 steps", "start 80%", "percent 50",
                                      "end", "start 20%", "end", "advance 1"}));
}
