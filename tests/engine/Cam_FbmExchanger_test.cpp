// The exchanger base on a real CAM setup: how host objects are classified for the engine and
// which members of a group it collects.
#include "engine/Cam_FbmEngine.h"

#include "cam/CamTestSession.h"
#include "cam/Opr.h"
#include "cam/Subop.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;
using Cam::FbmExchanger;

namespace
{
// Operation classes of subtype 261, one of them with the reversal parameter 7384.
class Reversible : public OPR
{
public:
  // Zero until registration, which is given the address of this variable. Code that creates
  // objects or defines parameters through it must run after registerOperationClass.
  static int ThisClassId;
  int        ask_entity_subtype() const override { return 261; }
};
int Reversible::ThisClassId = 0;
class ReversibleWithParameter : public Reversible
{
public:
  // Declared again on purpose: without its own variable the class would share the one of
  // Reversible, and the two could not be told apart by id.
  static int ThisClassId;
};
int ReversibleWithParameter::ThisClassId = 0;

// The registrant is a static local, one for each T. A class is thus registered on the first call
// only and stays registered until the program ends; later calls do nothing, even with other
// arguments.
template <class T> void registerOperationClass(const char* name, const char* parent, int number)
{
  static const auto reg = std::make_unique<OM::ClassRegistrant>(
      name, 0, nullptr, &T::ThisClassId, number, 0x0, nullptr, 0, nullptr, parent,
      "Vorn::FbmExchangerTest", 0, nullptr, 1, &OM::CreateCallbackFor<T>, &OM::SizeCallbackFor<T>,
      nullptr, OM::kEmptyLayoutChecksum);
}

class FbmExchangerTest : public Test::ThreeOperationSession
{
protected:
  // Translates tags into the setup's object names and keeps their order, so a comparison also
  // checks the order of the members. A tag that is not among cam.objects adds no name.
  std::vector<std::string> names(const std::vector<tag_t>& tags) const
  {
    std::vector<std::string> out;
    for (tag_t t : tags)
      for (const auto& [name, object] : cam.objects)
        if (object->Tag() == t)
          out.push_back(name);
    return out;
  }
};
} // namespace

TEST_F(FbmExchangerTest, ToolsByTheirTypeOperationsAndGeometryGroupsOfTypeZero)
{
  struct Case
  {
    const char* object;
    int         type, subtype; // -1: the engine core's classification
  };
  const Case cases[] = {
      {"DRILL_10", 2, 0},  {"MILL_12", 1, 1},    {"SPOT_DRILLING", 0, 10}, {"FACE_MILLING", 0, 32},
      {"MCS_MAIN", 0, -1}, {"WORKPIECE", 0, -1}, {"PROGRAM_1", -1, -1},    {"TOOL_GROUP", -1, -1},
  };
  for (const Case& c : cases)
  {
    const tag_t t = cam.Find(c.object)->Tag();
    // Where the table has -1, the expected value comes from the engine core's function of the same
    // name. MCS_MAIN shows the mix: its type is fixed at 0, its subtype is whatever the core says.
    EXPECT_EQ(FbmExchanger::getZqEntityType(t),
              c.type >= 0 ? c.type : Mfg::Core::FbmExchanger::getZqEntityType(t))
        << c.object;
    EXPECT_EQ(FbmExchanger::getZqEntitySubtype(t),
              c.subtype >= 0 ? c.subtype : Mfg::Core::FbmExchanger::getZqEntitySubtype(t))
        << c.object;
  }
  // Groups keep the host's own numbers.
  EXPECT_NE(FbmExchanger::getZqEntityType(cam.Find("PROGRAM_1")->Tag()), 0);
}

TEST_F(FbmExchangerTest, GroupMembersOfAClassDirectOrWithTheirDescendants)
{
  const NCGRP* root     = cam.setup->ask_root(SETUP_program_view);
  const NCGRP* program1 = cam.Group("PROGRAM_1");
  const int    opr      = OPR::ThisClassId;
  using Names           = std::vector<std::string>;
  EXPECT_EQ(names(FbmExchanger::getZqGroupMembers(program1, opr, false)),
            Names({"SPOT_DRILLING", "DRILLING"}));
  // The root holds groups, not operations, so without descendants the answer is empty. With them,
  // the operations follow in the order of their groups.
  EXPECT_EQ(names(FbmExchanger::getZqGroupMembers(root, opr, false)), Names());
  EXPECT_EQ(names(FbmExchanger::getZqGroupMembers(root, opr, true)),
            Names({"SPOT_DRILLING", "DRILLING", "FACE_MILLING"}));
  // The predicate decides which members are kept. It is false for DRILLING alone, so two of the
  // three operations remain.
  EXPECT_EQ(names(FbmExchanger::getZqGroupMembers(
                root, opr, [this](PARAM* p) { return p != cam.Find("DRILLING"); }, true)),
            Names({"SPOT_DRILLING", "FACE_MILLING"}));
  EXPECT_EQ(names(FbmExchanger::getZqGroupMembers(root, NCGRP::ThisClassId, false)),
            Names({"NONE", "PROGRAM_1", "PROGRAM_2"})); // the null program group first
}

TEST_F(FbmExchangerTest, ReversibleOperationsByTheirParameterAndManualMovesByTheirMoveType)
{
  // The parent is registered first, because the second class refers to it by name.
  registerOperationClass<Reversible>("Vorn::FbmExchangerTest::Reversible", "OPR", 1);
  registerOperationClass<ReversibleWithParameter>("Vorn::FbmExchangerTest::ReversibleWithParameter",
                                                  "Vorn::FbmExchangerTest::Reversible", 2);
  CamHost::ParamDescriptor reversal;
  reversal.index = 7384;
  reversal.name  = "Reversed";
  // The parameter is defined for the derived class only, so objects of the two classes differ in
  // nothing but the presence of 7384.
  PARAM_define_class_params(ReversibleWithParameter::ThisClassId, {reversal});
  const tag_t plain = PARAM_create(Reversible::ThisClassId, UString("TURN"))->Tag();
  const tag_t marked =
      PARAM_create(ReversibleWithParameter::ThisClassId, UString("TURN_BACK"))->Tag();

  Cam::ManualMove* move = Cam::ManualMoveFactory::Create(m_part, Cam::kManualMoveMotion);
  // The value 4 in parameter 6100 is what comes back as the subtype below. The second move leaves
  // the parameter unset and gets 0.
  ASSERT_TRUE(move->GetManualMoveData()->set_int_value(6100, 4));
  Cam::ManualMove* unset = Cam::ManualMoveFactory::Create(m_part, Cam::kManualMoveControl);

  const struct
  {
    const char* what;
    tag_t       object;
    int         type, subtype;
  } cases[] = {
      {"subtype 261 without 7384", plain, 0, 261},
      {"subtype 261 with 7384", marked, 0, -261},
      {"manual move", move->Tag(), 0, 4},
      {"manual move without a move type", unset->Tag(), 0, 0},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(FbmExchanger::getZqEntityType(c.object), c.type) << c.what;
    EXPECT_EQ(FbmExchanger::getZqEntitySubtype(c.object), c.subtype) << c.what;
  }
}
