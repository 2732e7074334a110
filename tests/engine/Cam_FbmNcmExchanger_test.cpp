// Non-cutting moves of real operations between the CAM side and the engine: the six move sets
// with their clearance, moves by their move type, inherited moves left out, and the move type
// names of the engine's move classes.
#include "engine/Cam_FbmNcmExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamTestSession.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivUcString.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Vorn;
using Cam::FbmNcmExchanger;

namespace
{
// Index of a test-only double parameter that SetUp defines on the engage and retract data. Because
// the engine classes get a matching Engage_Length member, the tests can follow one value through
// import and export.
constexpr int kLength = 6105; // a value of engage and retract moves, for these tests

// Fixture that prepares both sides of an exchange. The three-operation session supplies the host
// operations, while SetUp extends the engine's loaded knowledge with move types, move classes and
// one operation class. A test sets values on one side, runs importNcms or exportNcms, and reads
// the result on the other through the helpers below.
class NcmExchanger : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    CamHost::ParamDescriptor length;
    length.index = kLength;
    length.name  = "Engage Length";
    length.type  = CamHost::kParamDouble;
    // Defined on the class of the move data itself, so the tests can set and ask kLength on the
    // moves they get from data().
    PARAM_define_class_params(Cam::EngRetData::ThisClassId, {length});
    CAM_session_start();
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    model     = engine->getObjectModel();
    exchanger = std::make_unique<FbmNcmExchanger>(engine.get());
    classes   = std::make_unique<Mfg::Core::FbmClassExchanger>(engine.get());
    // The knowledge's move types beyond the base's two.
    auto* moveTypes = const_cast<QivEnumType*>(model->getEnumType("Enum_NCM_Move_Types"));
    // Each name must equal the part of a move class name after its first underscore: "Linear"
    // pairs with EngageRetract_Linear, and its value is the host's own move type.
    moveTypes->appendValue("Linear", PARAM_move_type_linear);
    moveTypes->appendValue("Arc", PARAM_move_type_arc);
    // A type the engine knows by name but the host does not take. The second exchange test uses it
    // to reach the undefined class message.
    moveTypes->appendValue("Minimum_Clearance", 9001);
    const QivClass* ncmBase = model->getNcmType();
    for (const char* name : {"EngageRetract_Linear", "EngageRetract_Arc",
                             "EngageRetract_Minimum_Clearance", "ChamferEngageRetract_Use_Retract"})
      classes->importClassMember(classes->importClass(name, "test", ncmBase), "Engage_Length", "",
                                 QivDoubleClass::getInstance());
    // An operation class of every set but the check set, and some of the sets' moves.
    cls = classes->importClass("NcmOp", "test", model->getOperationType());
    // The check set gets no member of its own, although NcmCheckEngage is added below. Import must
    // therefore reach the check set's moves even when the set itself has nowhere to go.
    for (int set = 0; set < Cam::kNcmSetCount; ++set)
      if (set != Cam::kNcmCheck)
        classes->importClassMember(cls, FbmNcmExchanger::setMemberName(set), "",
                                   model->getFbmClass("Ncm"));
    for (const char* move : {"NcmDefaultEngage", "NcmInitialEngage", "NcmInitialRetract",
                             "NcmCheckEngage", "NcmLocalTraverse"})
      classes->importClassMember(cls, move, "", ncmBase);
    // Whatever the setup logged is dropped, so a message found later comes from the test body.
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    // The operations go first, then the two exchangers built on the engine's raw pointer, then the
    // engine. No user of the engine outlives it this way.
    held.clear();
    classes.reset();
    exchanger.reset();
    engine.reset();
    ThreeOperationSession::TearDown();
  }

  // Makes an empty engine operation of the fixture's class and keeps it in the held list until
  // TearDown.
  QivFbmOperation* engineOperation()
  {
    auto* op = dynamic_cast<QivFbmOperation*>(exchanger->createObject(cls));
    held.append(op);
    return op;
  }
  // Looks the class up among those imported under "test" first, then among the engine's own. A
  // negative length means Engage_Length is not set at all, which differs from setting it to zero.
  // The result is not put in the held list; callers hand it straight to an operation's member.
  QivObject* move(const char* cls_, double length = -1.0)
  {
    QivObject* o = exchanger->createObject(model->getClass(std::string("test.") + cls_));
    if (!o)
      o = exchanger->createObject(model->getFbmClass(cls_));
    if (length >= 0.0)
      exchanger->setObjectMemberValue(o, "Engage_Length", new QivDouble(length));
    return o;
  }
  // Builds a clearance set with any option number, valid or not. Left at its negative default, the
  // distance member stays unset, which lets a test export option 2 without a distance.
  QivObject* set(int option, double distance = -1.0)
  {
    QivObject* o = exchanger->createObject(model->getFbmClass("Ncm"));
    exchanger->setObjectMemberValue(o, "ClearanceOption", new QivInteger(option));
    if (distance >= 0.0)
      exchanger->setObjectMemberValue(o, "SafeClearanceDistance",
                                      new QivDouble(distance, QivLengthClass::getInstance()));
    return o;
  }
  static Cam::NcmData* data(const OPR* op, int set, int move)
  {
    return Cam::AskNcms(op)[set]->ask_move_data(move);
  }
  // The result of the query is ignored: -1.0 comes back when no value was written, so the tests
  // read it as "no length here".
  static double lengthOf(const Cam::NcmData* d)
  {
    double v = -1.0;
    d->ask_double_value(kLength, &v);
    return v;
  }
  std::string className(const QivObject* op, const char* member) const
  {
    const QivObject* v = exchanger->getObjectMemberValue(op, member);
    return v ? v->getClass()->getSimpleName() : "<none>";
  }
  // Reads a member of a member, such as NcmDefault and then ClearanceOption. A missing value or
  // one of another type fails the test without stopping it, and a zero value is returned so that
  // the null pointer is not followed.
  template <class V> auto value(const QivObject* op, const char* member, const char* inner) const
  {
    const auto* v = dynamic_cast<const V*>(
        exchanger->getObjectMemberValue(exchanger->getObjectMemberValue(op, member), inner));
    EXPECT_NE(v, nullptr) << member << "." << inner;
    return v ? v->getValue() : decltype(v->getValue()){};
  }
  OPR* op(const char* name) const { return dynamic_cast<OPR*>(cam.Find(name)); }

  std::unique_ptr<Cam::FbmEngine>               engine;
  // Borrowed from the engine, as cls is from its model; neither is released here.
  Cam::FbmObjectModel*                          model = nullptr;
  std::unique_ptr<FbmNcmExchanger>              exchanger;
  std::unique_ptr<Mfg::Core::FbmClassExchanger> classes;
  QivFbmClass*                                  cls = nullptr;
  QivObjList<QivObject*>                        held;
};
} // namespace

TEST_F(NcmExchanger, MoveTypeNamesAreWhatFollowsTheFirstUnderscoreAndMatchWhole)
{
  struct Row
  {
    const char* className;
    const char* name; // nullptr: none
  };
  // The split is at the first underscore, so ChamferEngageRetract_Use_Retract gives "Use_Retract"
  // and not "Retract". With nothing after the underscore, or no underscore, there is no name and
  // the call returns false.
  for (const Row& row : {Row{"EngageRetract_Default", "Default"},
                         Row{"ChamferEngageRetract_Use_Retract", "Use_Retract"},
                         Row{"EngageRetract_", nullptr}, Row{"EngageRetract", nullptr}})
  {
    QivUcString name;
    EXPECT_EQ(FbmNcmExchanger::_getMoveTypeName(row.className, name), row.name != nullptr)
        << row.className;
    if (row.name)
    {
      EXPECT_EQ(name.str(), row.name);
    }
  }
  EXPECT_TRUE(FbmNcmExchanger::_hasMoveTypeName("ChamferEngageRetract_Use_Retract", "Use_Retract"));
  EXPECT_FALSE(FbmNcmExchanger::_hasMoveTypeName("ChamferEngageRetract_Use_Retract", "Retract"))
      << "a part of the move type is another move type";
  EXPECT_FALSE(FbmNcmExchanger::_hasMoveTypeName("ChamferEngageRetract_Use_Retract", "Use"));
}

TEST_F(NcmExchanger, SixSetsWithTheirClearanceAndOwnMovesGoBothWays)
{
  OPR*  mill = op("FACE_MILLING");
  auto  sets = Cam::CreateNcms(mill);
  auto* arc  = data(mill, Cam::kNcmDefault, Cam::kNcmEngage);
  // Setting the move type gives the move its own data. Moves without this step stay inherited and
  // must not appear in the engine operation.
  ASSERT_TRUE(arc->set_int_value(6100, PARAM_move_type_arc));
  ASSERT_TRUE(arc->set_double_value(kLength, 3.5));
  auto* retract = data(mill, Cam::kNcmInitial, Cam::kNcmRetract);
  ASSERT_TRUE(retract->set_int_value(6100, PARAM_move_type_linear));
  ASSERT_TRUE(retract->set_double_value(kLength, 1.25));
  ASSERT_TRUE(data(mill, Cam::kNcmCheck, Cam::kNcmEngage)->set_int_value(6100, 200));
  ASSERT_TRUE(sets[Cam::kNcmDefault]->set_clearance(
      1, Cam::ClrgeomAutoPlaneFactory::Create(NULL_TAG, 7.5)->Tag()));
  ASSERT_TRUE(sets[Cam::kNcmInitial]->set_clearance(1, NULL_TAG));

  QivFbmOperation* fbmOp = engineOperation();
  exchanger->importNcms(mill, fbmOp);
  EXPECT_EQ(className(fbmOp, "NcmDefault"), "Ncm");
  EXPECT_EQ(dynamic_cast<const QivFbmObject*>(exchanger->getObjectMemberValue(fbmOp, "NcmDefault"))
                ->getName(),
            "NcmDefault");
  // The option follows from the host's clearance: an own plane at 7.5 gives 2 with that distance,
  // an own null clearance gives 1, and an inherited clearance gives 0.
  EXPECT_EQ(value<QivInteger>(fbmOp, "NcmDefault", "ClearanceOption"), 2);
  EXPECT_DOUBLE_EQ(value<QivDouble>(fbmOp, "NcmDefault", "SafeClearanceDistance"), 7.5);
  EXPECT_EQ(value<QivInteger>(fbmOp, "NcmInitial", "ClearanceOption"), 1);
  EXPECT_EQ(value<QivInteger>(fbmOp, "NcmFinal", "ClearanceOption"), 0);
  EXPECT_EQ(value<QivInteger>(fbmOp, "NcmReposition", "ClearanceOption"), 0);
  EXPECT_EQ(className(fbmOp, "NcmDefaultEngage"), "EngageRetract_Arc");
  EXPECT_DOUBLE_EQ(value<QivDouble>(fbmOp, "NcmDefaultEngage", "Engage_Length"), 3.5);
  EXPECT_EQ(className(fbmOp, "NcmInitialRetract"), "EngageRetract_Linear");
  EXPECT_EQ(className(fbmOp, "NcmCheckEngage"), "EngageRetract_Linear")
      << "the check set's moves without the check set member";
  // The class does have this member, so its absence comes from the inherited move and not from a
  // missing place to put it.
  EXPECT_EQ(className(fbmOp, "NcmInitialEngage"), "<none>") << "inherited: left out";
  EXPECT_EQ(className(fbmOp, "NcmLocalTraverse"), "<none>");

  // Into another operation: own move types and values, the clearance of each set.
  OPR* drilling = op("DRILLING");
  auto other    = Cam::CreateNcms(drilling);
  exchanger->exportNcms(fbmOp, drilling);
  const Cam::NcmData* engage = data(drilling, Cam::kNcmDefault, Cam::kNcmEngage);
  EXPECT_FALSE(engage->is_inherited(6100));
  EXPECT_EQ(engage->ask_int_value(6100), PARAM_move_type_arc);
  EXPECT_DOUBLE_EQ(lengthOf(engage), 3.5);
  EXPECT_EQ(data(drilling, Cam::kNcmInitial, Cam::kNcmRetract)->ask_int_value(6100), 200);
  EXPECT_DOUBLE_EQ(lengthOf(data(drilling, Cam::kNcmInitial, Cam::kNcmRetract)), 1.25);
  EXPECT_EQ(data(drilling, Cam::kNcmCheck, Cam::kNcmEngage)->ask_int_value(6100), 200);
  EXPECT_TRUE(data(drilling, Cam::kNcmInitial, Cam::kNcmEngage)->is_inherited(6100));
  const auto* plane =
      OM::TagToTypedPointer<Cam::ClrgeomAutoPlane>(other[Cam::kNcmDefault]->ask_clearance(1));
  ASSERT_NE(plane, nullptr);
  EXPECT_DOUBLE_EQ(plane->ask_distance(), 7.5);
  // An own clearance of NULL_TAG and an inherited one are different states. Option 1 must write
  // the null as the set's own value, while option 0 leaves NcmFinal inheriting.
  EXPECT_FALSE(other[Cam::kNcmInitial]->is_inherited(Cam::kParamClearance));
  EXPECT_EQ(other[Cam::kNcmInitial]->ask_clearance(1), NULL_TAG);
  EXPECT_TRUE(other[Cam::kNcmFinal]->is_inherited(Cam::kParamClearance));
}

TEST_F(NcmExchanger, ClearanceOptionsAndMoveClassesTheHostCannotTake)
{
  OPR*  drilling = op("DRILLING");
  auto  sets     = Cam::CreateNcms(drilling);
  auto* engage   = data(drilling, Cam::kNcmInitial, Cam::kNcmEngage);
  ASSERT_TRUE(engage->set_int_value(6100, PARAM_move_type_arc));
  ASSERT_TRUE(engage->set_double_value(kLength, 2.0));
  // The move gets an own type first, so finding it inherited after the export proves that the
  // export changed it.
  ASSERT_TRUE(data(drilling, Cam::kNcmDefault, Cam::kNcmEngage)->set_int_value(6100, 400));

  QivFbmOperation* fbmOp = engineOperation();
  exchanger->setObjectMemberValue(fbmOp, "NcmDefault", set(2));
  // Option 7 is not among the clearance options, so the export is expected to log it as an
  // undefined value.
  exchanger->setObjectMemberValue(fbmOp, "NcmInitial", set(7));
  exchanger->setObjectMemberValue(fbmOp, "NcmInitialEngage",
                                  move("EngageRetract_Minimum_Clearance", 9.0));
  exchanger->setObjectMemberValue(fbmOp, "NcmDefaultEngage",
                                  move("ChamferEngageRetract_Use_Retract", 9.0));
  exchanger->exportNcms(fbmOp, drilling);

  const auto* plane =
      OM::TagToTypedPointer<Cam::ClrgeomAutoPlane>(sets[Cam::kNcmDefault]->ask_clearance(1));
  ASSERT_NE(plane, nullptr);
  EXPECT_DOUBLE_EQ(plane->ask_distance(), 0.0) << "no distance given";
  const std::string log = System::Log::SystemLogText();
  char              expected[200];
  // Built from the engine's own message format, so the check follows its wording.
  std::snprintf(expected, sizeof expected, Mfg::Core::E_UndefinedEnumTypeValue, "Ncm",
                "Clearance Option Type");
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  std::snprintf(expected, sizeof expected, Mfg::Core::E_UndefinedClass,
                "EngageRetract_Minimum_Clearance", "Minimum_Clearance");
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_EQ(engage->ask_int_value(6100), PARAM_move_type_arc) << "left as it was";
  // Still 2.0 and not the 9.0 of the engine move: a move class that cannot be written leaves type
  // and values alike untouched.
  EXPECT_DOUBLE_EQ(lengthOf(engage), 2.0);
  EXPECT_TRUE(data(drilling, Cam::kNcmDefault, Cam::kNcmEngage)->is_inherited(6100))
      << "a move that uses its source's takes it again";
  // The 9.0 given to the Use_Retract move is not written either, since the move now inherits.
  EXPECT_DOUBLE_EQ(lengthOf(data(drilling, Cam::kNcmDefault, Cam::kNcmEngage)), -1.0);

  // The clearance options come back as they were written.
  QivFbmOperation* back = engineOperation();
  exchanger->importNcms(drilling, back);
  // Option 2 without a distance was written as a plane at 0.0, so it returns as option 2 with an
  // explicit distance of 0.0.
  EXPECT_EQ(value<QivInteger>(back, "NcmDefault", "ClearanceOption"), 2);
  EXPECT_DOUBLE_EQ(value<QivDouble>(back, "NcmDefault", "SafeClearanceDistance"), 0.0);
}
