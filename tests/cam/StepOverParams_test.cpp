// Step-over parameters: each index on the operation classes that carry it, with the type code its
// writer uses; a value of another kind and an index the class lacks are refused; the bounded
// index list; a surface contour's drive method.
#include "CamTestSession.h"
#include "part/PartFile.h"

#include "cam/StepOverParams.h"
#include <filesystem>

using namespace Vorn;
using namespace Vorn::CamHost;

namespace
{
class StepOverParamsTest : public Test::CamSession
{
};

// Writes a value of the kind the type code holds; answers whether it was taken.
bool writeFitting(PARAM* op, int index, int type)
{
  // There is no default case: a type code not handled here ends in the false below, so a row with
  // a new code fails until a fitting value is added.
  switch (type)
  {
  case kParamInteger:
    return op->set_int_value(index, 2);
  case kParamDouble:
    return op->set_double_value(index, 0.5);
  case kParamDoubleUnit:
    return op->set_double_value(index, 1.5);
  case kParamTwoDoubles:
  {
    const double pair[2] = {1.0, 2.0};
    return op->set_2d_value(index, pair);
  }
  case kParamIntegerList:
  // A composite takes values of any kind, so the integer list serves for it as well and needs no
  // case of its own.
  case kParamComposite:
    return op->set_int_vla(index, {1, 0, 0});
  }
  return false;
}
// A value of another kind (a composite takes any).
bool writeWrong(PARAM* op, int index, int type)
{
  // An integer would fit an integer parameter, so that kind and the integer list get a string. The
  // kinds left, doubles and pairs of doubles, get an integer, which they have to refuse and not
  // convert.
  if (type == kParamInteger || type == kParamIntegerList)
    return op->set_string_value(index, "fast");
  return op->set_int_value(index, 1);
}
} // namespace

TEST_F(StepOverParamsTest, EachIndexOnItsClassesWithItsWritersTypeCode)
{
  // Each row gives an index, the type code expected for it, classes that must carry it and classes
  // that must not. Index 270, for example, is tried on seven classes and expected to be missing on
  // two. An empty last list means only that absence is not tested for that index.
  const struct
  {
    int              index, type;
    std::vector<int> on, off;
  } rows[] = {
      {270,
       kParamInteger,
       {Cam::FeatureOperation::ThisClassId, Cam::CylinderMilling::ThisClassId,
        Cam::ThreadMilling::ThisClassId, PMOP_fc::ThisClassId, PMOP_cv::ThisClassId,
        WEOP::ThisClassId, SCOPR::ThisClassId},
       {PMOP_zl::ThisClassId, TROPR::ThisClassId}},
      {272,
       kParamDoubleUnit,
       {Cam::GenericFeatureOperation::ThisClassId, PMOP_fc::ThisClassId, WEOP::ThisClassId},
       {PMOP::ThisClassId, HMOP::ThisClassId}},
      {273, kParamDouble, {Cam::ThreadMilling::ThisClassId, SCOPR::ThisClassId}, {}},
      {271, kParamDouble, {PMOP_cv::ThisClassId}, {WEOP::ThisClassId}},
      {323, kParamTwoDoubles, {Cam::FeatureOperation::ThisClassId, PMOP_fc::ThisClassId}, {}},
      {1760, kParamIntegerList, {Cam::CylinderMilling::ThisClassId}, {WEOP::ThisClassId}},
      {275, kParamIntegerList, {WEOP::ThisClassId, SCOPR::ThisClassId}, {}},
      {1690, kParamComposite, {WEOP::ThisClassId, Cam::FeatureOperation::ThisClassId}, {}},
      {7235, kParamInteger, {Cam::ThreadMilling::ThisClassId}, {PMOP_fc::ThisClassId}},
      {7236, kParamInteger, {Cam::FeatureOperation::ThisClassId, PMOP_cv::ThisClassId}, {}},
      {7237, kParamDouble, {Cam::ThreadMilling::ThisClassId}, {PMOP_fc::ThisClassId}},
      {7238, kParamDouble, {Cam::CylinderMilling::ThisClassId, PMOP_fc::ThisClassId}, {}},
      {7245, kParamDoubleUnit, {Cam::FeatureOperation::ThisClassId}, {WEOP::ThisClassId}},
      {7246, kParamIntegerList, {Cam::FeatureOperation::ThisClassId}, {}},
      {7462, kParamInteger, {Cam::HoleDrilling::ThisClassId}, {Cam::CylinderMilling::ThisClassId}},
      {7463, kParamDoubleUnit, {Cam::HoleDrilling::ThisClassId}, {}},
      {7464, kParamIntegerList, {Cam::HoleDrilling::ThisClassId}, {}},
      {7466, kParamDouble, {Cam::HoleDrilling::ThisClassId}, {}},
      {7467, kParamDoubleUnit, {Cam::HoleDrilling::ThisClassId}, {}},
      {2810, kParamInteger, {TROPR::ThisClassId, TROPR_rough::ThisClassId}, {SCOPR::ThisClassId}},
      {2811, kParamDoubleUnit, {TROPR_rough::ThisClassId}, {}},
      {2814, kParamInteger, {TROPR_rough::ThisClassId}, {}},
      {2816, kParamIntegerList, {TROPR::ThisClassId}, {}},
      {2931, kParamInteger, {TROPR_finish::ThisClassId}, {}},
      {2932, kParamDoubleUnit, {TROPR_finish::ThisClassId}, {}},
      {3334, kParamInteger, {TROPR_thread::ThisClassId}, {}},
      {3340, kParamDoubleUnit, {TROPR_thread::ThisClassId}, {}},
      {3350, kParamDouble, {TROPR_thread::ThisClassId}, {}},
      {1706, kParamDoubleUnit, {SCOPR::ThisClassId}, {PMOP_fc::ThisClassId}},
      {1712, kParamInteger, {SCOPR::ThisClassId}, {}},
  };
  for (const auto& r : rows)
  {
    // Every class gets a fresh object for each index, so a value written for one row cannot affect
    // the next.
    for (const int cls : r.on)
    {
      SCOPED_TRACE(std::to_string(r.index) + " on class " + std::to_string(cls));
      PARAM*  op = PARAM_create(cls, "OP");
      UString name;
      // Starts at a value that no row expects, so a lookup that answers true without filling in
      // the type still fails.
      int     type = -1;
      ASSERT_TRUE(PARAM_ask_att_by_index(op, r.index, &name, &type));
      EXPECT_EQ(type, r.type);
      // Composites are left out because no kind of value is wrong for them.
      if (r.type != kParamComposite)
      {
        // The wrong value comes first, so the fitting write below also shows that a refused value
        // leaves the parameter writable.
        EXPECT_FALSE(writeWrong(op, r.index, r.type)) << "a value of another kind";
      }
      EXPECT_TRUE(writeFitting(op, r.index, r.type));
    }
    for (const int cls : r.off)
    {
      SCOPED_TRACE(std::to_string(r.index) + " not on class " + std::to_string(cls));
      PARAM* op = PARAM_create(cls, "OP");
      // Checked before the write, so the index is missing from the class itself. The write after
      // it must then be refused and must not add the index to the object.
      EXPECT_FALSE(op->HasIndex(r.index));
      EXPECT_FALSE(writeFitting(op, r.index, r.type));
    }
  }
}

TEST_F(StepOverParamsTest, TheIndexListAnswersItsCountAndFillsNoMoreThanTheBuffer)
{
  PARAM*                 op  = PARAM_create(TROPR_thread::ThisClassId, "THREAD");
  const std::vector<int> all = op->ask_indices();
  // More indices than the capacity of 4 used below; otherwise nothing would be cut off and the
  // limit would go untested.
  ASSERT_GT(all.size(), 4u);
  // One cell more than the capacity passed on. The -1 in the fifth cell is the guard that shows a
  // write past the limit.
  int buffer[5] = {-1, -1, -1, -1, -1};
  // The answer is the full count, not the number of cells filled. With ten indices and a capacity
  // of 4 it would be 10, so a caller must not read that many cells from the buffer.
  EXPECT_EQ(PARAM_ask_param_indices(op, 4, buffer), static_cast<int>(all.size()));
  EXPECT_EQ(std::vector<int>(buffer, buffer + 4), std::vector<int>(all.begin(), all.begin() + 4));
  EXPECT_EQ(buffer[4], -1) << "nothing past the capacity";
  // With capacity 0 the buffer may be null. A caller can ask for the count this way first, then
  // size its buffer and call again.
  EXPECT_EQ(PARAM_ask_param_indices(op, 0, nullptr), static_cast<int>(all.size()));
  // A null object answers a count of 0, so a loop over the result does nothing.
  EXPECT_EQ(PARAM_ask_param_indices(nullptr, 5, buffer), 0);
}

TEST_F(StepOverParamsTest, ASurfaceContourKeepsItsStepOverInItsDriveMethod)
{
  auto* contour = dynamic_cast<SCOPR*>(PARAM_create(SCOPR::ThisClassId, "CONTOUR"));
  ASSERT_NE(contour, nullptr);
  // With false the drive method is only looked up. A new contour has none, and asking must not
  // make one.
  EXPECT_EQ(contour->ask_drive_method(false), nullptr);
  // With true it is made on the first request and then kept by the contour, so later calls answer
  // the same object.
  SCOPR_drive_method* drive = contour->ask_drive_method(true);
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(contour->ask_drive_method(true), drive) << "made once";
  ASSERT_TRUE(drive->set_int_value(270, 1));
  ASSERT_TRUE(drive->set_double_value(272, 0.8));
  // The value 1.0 is refused although it is a whole number: the kind decides, not whether the
  // value could be converted. The integer written above has to stay, as the check after the reload
  // confirms.
  EXPECT_FALSE(drive->set_double_value(270, 1.0)) << "the type is an integer";

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "scopr.prt";
  PartFile::Save(m_part, path.string());
  // From here the old contour and drive pointers are dead. The contour is found again by its class
  // in the loaded part.
  OM::ResetSessionForTesting();
  const tag_t part  = PartFile::Load(path.string());
  const auto  found = PART_cycle_objects(part, SCOPR::ThisClassId);
  ASSERT_EQ(found.size(), 1u);
  // Asked with false on purpose: with true, a drive method lost in the file would be made anew and
  // the null check would pass.
  SCOPR_drive_method* loaded = OM::TagToTypedPointer<SCOPR>(found[0])->ask_drive_method(false);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ask_int_value(270), 1);
  EXPECT_DOUBLE_EQ(loaded->ask_double_value(272), 0.8);
}
