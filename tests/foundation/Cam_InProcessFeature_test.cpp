// In-process features driven the way the host drives them: made for operations of a real setup
// from machining features on the faces of a kernel block with a through hole, their statuses set
// and invalidated through the update log and the operations' parameter changes, their order among
// three operations in program order, their sense from real coordinate systems, copied, saved and
// loaded again.
#include "foundation/Cam_InProcessFeature.h"

#include "FeatureTestSupport.h"
#include "fbm/Diagnostics.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_IPWServices.h"
#include "foundation/obrix_error_codes.h"
#include "kernel/vk.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <cmath>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::InProcessTest
{
// A machining feature as the NC feature records are one (entity subtype 14, IMachiningFeature).
class Machining : public Schema::Generated<Machining, Feature, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName = "Vorn::InProcessTest::Machining";
  static int                   ThisClassId;
  int                          ask_entity_subtype() const override { return 14; }

  template <class T = Machining> static T* Create(OM::TaggedObject* owner, const char* name)
  {
    T* m = Schema::NewObject<T>();
    m->InitCreateFeature(owner);
    m->SetObjectTypeImpl("ZQHOLE");
    m->SetName(name);
    return m;
  }
  void SetObjectTypeImplForTest(const char* type) { SetObjectTypeImpl(type); }

protected:
  Machining() = default;
};
int Machining::ThisClassId = 0;

// The tagged NC feature records are built later; this kind stands in for them here by name.
class Tagged : public Schema::Generated<Tagged, Machining>
{
  MF_SCHEMA_CLASS(Tagged);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_tagged";
  static int                   ThisClassId;

protected:
  Tagged() = default;
};
int Tagged::ThisClassId = 0;

// The NC feature records are built later; this kind stands in for them here by name, with the
// record status they store.
class RecordStub : public Schema::Generated<RecordStub, Machining>
{
  MF_SCHEMA_CLASS(RecordStub);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT";
  static int                   ThisClassId;
  static OM::AttributeId       feature_statusAttId;
  int                          feature_status = 0;

protected:
  RecordStub() = default;
};
int             RecordStub::ThisClassId = 0;
OM::AttributeId RecordStub::feature_statusAttId;

// Turns its Z axis over on request, as holes and bosses do.
template <class Base> class FlipsOver : public Base
{
public:
  bool HasAlternativeDirection() const override { return true; }
  bool GetAlternativePositionDirection(Math::Point3& p, Math::Vector3& d) override
  {
    Math::Vector3 z;
    if (!this->GetPosition(p) || !this->GetAxisZ(z))
      return false;
    d = Math::Vector3(-z.X(), -z.Y(), -z.Z());
    return true;
  }
};

class Flipping : public Schema::Generated<Flipping, FlipsOver<InProcessFeature>>
{
  MF_SCHEMA_CLASS(Flipping);

public:
  static constexpr const char* kClassName = "Vorn::InProcessTest::Flipping";
  static int                   ThisClassId;

  static Flipping* Create(const IMachiningFeature* feature, const OPR* operation)
  {
    Flipping* f = Schema::NewObject<Flipping>();
    f->InitCreate(feature, operation);
    return f;
  }
  using InProcessFeature::AlignDirectionToSense;
  using InProcessFeature::GetSenseFromAlignment;

protected:
  Flipping() = default;
};
int Flipping::ThisClassId = 0;

// An in-process feature that cannot turn over.
class Fixed : public Schema::Generated<Fixed, InProcessFeature>
{
  MF_SCHEMA_CLASS(Fixed);

public:
  static constexpr const char* kClassName = "Vorn::InProcessTest::Fixed";
  static int                   ThisClassId;

  static Fixed* Create(const IMachiningFeature* feature, const OPR* operation)
  {
    Fixed* f = Schema::NewObject<Fixed>();
    f->InitCreate(feature, operation);
    return f;
  }
  using InProcessFeature::AlignDirectionToSense;

protected:
  Fixed() = default;
};
int Fixed::ThisClassId = 0;

class FlippingSub : public Schema::Generated<FlippingSub, FlipsOver<Feature>>
{
  MF_SCHEMA_CLASS(FlippingSub);

public:
  static constexpr const char* kClassName = "Vorn::InProcessTest::FlippingSub";
  static int                   ThisClassId;

  static FlippingSub* Create(OM::TaggedObject* owner)
  {
    FlippingSub* f = Schema::NewObject<FlippingSub>();
    f->InitCreateFeature(owner);
    return f;
  }

protected:
  FlippingSub() = default;
};
int FlippingSub::ThisClassId = 0;

void Register()
{
  static const OM::AttributeDescription   kRecordRows[] = {Schema::Row<&RecordStub::feature_status>(
      RecordStub::feature_statusAttId, "feature_status", 1, 0x0, OM::TypeWord(OM::kTypeInteger))};
  static const Schema::SchemaRegistration records(
      "Vorn::InProcessTest::Records", 1,
      {Schema::Describe<RecordStub>(100, 0x0, kRecordRows, Machining::kClassName, 0x1)});
  static const Schema::SchemaRegistration registration(
      "Vorn::InProcessTest", 1,
      {Schema::Describe<Machining>(100, 0x0, Feature::kClassName),
       Schema::Describe<Tagged>(101, 0x0, Machining::kClassName),
       Schema::Describe<Flipping>(102, 0x0, InProcessFeature::kClassName),
       Schema::Describe<FlippingSub>(103, 0x0, Feature::kClassName),
       Schema::Describe<Fixed>(104, 0x0, InProcessFeature::kClassName)});
}
} // namespace Vorn::InProcessTest

namespace
{
using InProcessTest::Flipping;
using InProcessTest::Machining;
using InProcessTest::RecordStub;
using InProcessTest::Tagged;
using List = std::vector<IInProcessFeature*>;

// Faces of the block with a through hole: the hole's cylinder and the top share the upper circle;
// a side face shares no edge with the hole.
struct BlockFaces
{
  tag_t hole = NULL_TAG, top = NULL_TAG, side = NULL_TAG;
};

class InProcessFeatureTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    InProcessTest::Register();
    RegisterInProcessFeatureSchema();
    FeatureTestBase::SetUp();
    // The workpiece subsystem's program order, as the setup keeps it.
    IPWServices::Entries entries;
    entries.operations = [](SETUP* setup, std::vector<OM::Object*>& out)
    {
      std::vector<OPR*> ops;
      setup->GetProgramOrder(ops);
      out.assign(ops.begin(), ops.end());
    };
    entries.gridHoldsFacetBody = [this](const OPR*) { return m_gridBody; };
    IPWServices::Register(entries);
    UPDATE_do_update();
  }
  void TearDown() override
  {
    IPWServices::Reset();
    FeatureTestBase::TearDown();
  }

  // Operations P, Q, R in PROGRAM in this order, N in the null program group.
  Vorn::Test::CamContext cam(int interference = 1, const char* area = "FACES_CYLINDER_1")
  {
    Vorn::Test::CamSetupSpec spec;
    spec.groups = {{"PROGRAM", "NCTASK", "", {}}};
    Vorn::Test::CamParamValues values;
    values.ints[7478]    = interference;
    values.strings[8100] = {area};
    for (const char* name : {"P", "Q", "R"})
      spec.operations.push_back({name, "OPR", "PROGRAM", "", "", "", values});
    spec.operations.push_back({"N", "OPR", "", "", "", "", values});
    return Vorn::Test::BuildCamContext(spec, m_part);
  }

  BlockFaces faces()
  {
    const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
    std::vector<tag_t>        all;
    VK_body_ask_faces_sm(block.body, all);
    BlockFaces out;
    for (tag_t face : all)
    {
      double normal[3] = {0, 0, 0};
      if (VK_face_ask_type(face) == 4002)
        out.hole = face;
      else if (VK_get_planar_face_normal(face, normal) && normal[2] > 0.5)
        out.top = face;
      else if (std::fabs(normal[2]) < 0.5)
        out.side = face;
    }
    EXPECT_NE(out.hole, NULL_TAG);
    EXPECT_NE(out.top, NULL_TAG);
    EXPECT_NE(out.side, NULL_TAG);
    return out;
  }

  // A machining feature on one face, with that face as its cylinder role and a top role.
  template <class T = Machining> T* machining(const char* name, tag_t face, tag_t top = NULL_TAG)
  {
    T* m = Machining::Create<T>(part(), name);
    m->InsertEntity(face);
    m->AddRole("FACES_CYLINDER_1", {face});
    if (top != NULL_TAG)
    {
      m->InsertEntity(top);
      m->AddRole("FACES_TOP", {top});
    }
    return m;
  }

  static InProcessFeature* bind(IMachiningFeature* m, OPR* op)
  {
    InProcessFeature* f = InProcessFeatureFactory::Create(m, op);
    op->AddInProcessFeature(f);
    return f;
  }

  bool m_gridBody = false; // what the workpiece double says of every operation's 3D grid

  static std::vector<tag_t> geometry(const InProcessFeature* f)
  {
    std::vector<tag_t> out;
    f->GetGeometry(out);
    return out;
  }

  static int objectsOf(tag_t part, int classId)
  {
    int n = 0;
    for (tag_t t : PART_cycle_objects(part, classId))
      if (auto* o = TAG_ask_pointer_of_tag(t); o && OM::IsSubClass(o->ClassId(), classId))
        ++n;
    return n;
  }
};

TEST_F(InProcessFeatureTest, ClassesInterfaceAndUnimplementedOperations)
{
  const OM::ClassInfo* ipf    = OM::FindClassByName("Vorn::Cam::InProcessFeature");
  const OM::ClassInfo* pocket = OM::FindClassByName("Vorn::Cam::InProcessFeaturePocket");
  ASSERT_NE(ipf, nullptr);
  ASSERT_NE(pocket, nullptr);
  EXPECT_TRUE(OM::IsSubClass(pocket->classId, ipf->classId));
  EXPECT_TRUE(OM::IsSubClass(ipf->classId, Feature::ThisClassId));
  const auto& registration = RegisterInProcessFeatureSchema();
  EXPECT_EQ(registration.SchemaVersion(), 5);
  EXPECT_EQ(registration.RegisteredCount(), 2);

  Vorn::Test::CamContext c = cam();
  BlockFaces             b = faces();
  InProcessFeature*      f = bind(machining("HOLE", b.hole), c.Operation("P"));
  auto*                  viaName =
      static_cast<IInProcessFeature*>(f->GetInterfaceByName(IInProcessFeature::kInterfaceName));
  EXPECT_EQ(viaName, static_cast<IInProcessFeature*>(f));
  EXPECT_EQ(Schema::GetInterface<IInProcessFeature>(f), viaName);
  // The interface's own bodies are stubs that name the operation.
  try
  {
    viaName->IInProcessFeature::GetMinZ();
    FAIL() << "GetMinZ answered";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Schema::kErrorAbstractMethod);
    EXPECT_NE(std::string(e.what()).find("IInProcessFeature::GetMinZ"), std::string::npos);
  }
}

TEST_F(InProcessFeatureTest, BindsToTheOperationsMachiningArea)
{
  Vorn::Test::CamContext c    = cam();
  BlockFaces             b    = faces();
  Machining*             hole = machining("HOLE", b.hole, b.top);
  Math::Point3           o(5, 6, 7);
  Math::Vector3          x(0, 1, 0), y(0, 0, 1);
  ASSERT_TRUE(hole->SetCoordinateSystem(o, x, y));
  OPR* p = c.Operation("P");

  InProcessFeature* f = bind(hole, p);
  EXPECT_EQ(f->GetFeature(), static_cast<IMachiningFeature*>(hole));
  EXPECT_EQ(f->GetOperation(), p);
  EXPECT_EQ(f->GetFeatureName(), p->GetUserObjectName());
  EXPECT_EQ(geometry(f), std::vector<tag_t>{b.hole});
  EXPECT_EQ(f->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_EQ(f->GetOperationStatus(), 0);
  EXPECT_EQ(f->GetSenseStatus(), IInProcessFeature::SENSE_ALIGNED);
  EXPECT_EQ(f->GetSenseStatus(), f->GetDefaultSense());
  Math::Point3  fp;
  Math::Vector3 fz;
  ASSERT_TRUE(f->GetPosition(fp) && f->GetAxisZ(fz));
  EXPECT_NEAR(fp.X(), 5.0, 1e-9);
  EXPECT_NEAR(fz.X(), 1.0, 1e-9); // Z = X x Y

  // Model geometry: all the feature's geometry whatever the area.
  OPR* q = c.Operation("Q");
  ASSERT_TRUE(q->set_logical_value(5212, true));
  EXPECT_EQ(geometry(bind(hole, q)).size(), 2u);

  // An area the feature has no role for: the favourite role, written back to the operation.
  OPR* r = c.Operation("R");
  ASSERT_TRUE(r->set_machining_area("FACES_NONE"));
  EXPECT_EQ(geometry(bind(hole, r)), std::vector<tag_t>{b.hole});
  EXPECT_EQ(r->ask_machining_area(), UString("FACES_CYLINDER_1"));

  // A new frame asks the operation for its feature geometry again.
  p->reset_update_list();
  Math::Point3  o2(1, 1, 1);
  Math::Vector3 x2(1, 0, 0), y2(0, 1, 0);
  ASSERT_TRUE(f->SetCoordinateSystem(o2, x2, y2));
  bool regenerate = false;
  for (const auto& entry : p->ask_update_list())
    regenerate = regenerate || entry == std::make_pair(int(PARAM_gen_regenerate), 5200);
  EXPECT_TRUE(regenerate);
  // The feature updates only in the part the user works in at the top.
  EXPECT_TRUE(f->CanUpdate());

  // A new machining area resets the feature onto that role's faces.
  ASSERT_TRUE(p->set_machining_area("FACES_TOP"));
  EXPECT_EQ(geometry(f), std::vector<tag_t>{b.top});
  EXPECT_EQ(f->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);

  // Stock reads 0 and ignores writes until the attributes exist.
  EXPECT_EQ(f->GetFloorStock(), 0.0);
  f->SetFloorStock(1.5);
  EXPECT_EQ(f->GetAttributeByName("Floor Stock"), nullptr);
  f->AddAttributeDoubleValue("Floor Stock", false, 0.5);
  f->SetFloorStock(1.5);
  EXPECT_DOUBLE_EQ(f->GetFloorStock(), 1.5);
}

TEST_F(InProcessFeatureTest, CreationWithoutAnOperationIsRefusedAndLeavesNothing)
{
  BlockFaces b      = faces();
  Machining* hole   = machining("HOLE", b.hole);
  const int  before = objectsOf(m_part, InProcessFeature::ThisClassId);
  for (bool typed : {false, true})
  {
    SCOPED_TRACE(typed ? "typed" : "plain");
    try
    {
      if (typed)
        InProcessFeatureFactory::Create(hole, nullptr, "POCKET");
      else
        InProcessFeatureFactory::Create(hole, nullptr);
      FAIL() << "created without an operation";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), ERROR_OBRIX_no_ipf_cant_find_operation);
    }
    UPDATE_do_update();
    EXPECT_EQ(objectsOf(m_part, InProcessFeature::ThisClassId), before);
  }
  EXPECT_EQ(InProcessFeatureSetFactory::CreateFeature(hole, nullptr), nullptr);
  // No feature-set subsystem registered: no list.
  EXPECT_EQ(InProcessFeatureSetFactory::Create(nullptr), nullptr);
  // A list is made in the work part when no owner is given; an object without the mutator view
  // answers none.
  OM::TaggedObject*           owner = nullptr;
  FeatureSetServices::Entries entries;
  entries.createFeatureList = [&](OM::TaggedObject* given)
  {
    owner = given;
    return reinterpret_cast<FeatureList*>(given);
  };
  entries.featureListObject = [](FeatureList* list) { return reinterpret_cast<OM::Object*>(list); };
  FeatureSetServices::Register(entries);
  EXPECT_EQ(InProcessFeatureSetFactory::Create(nullptr), nullptr);
  EXPECT_EQ(owner, part());
  FeatureSetServices::Reset();
}

TEST_F(InProcessFeatureTest, GuardedStatusLockAndInvalidation)
{
  Vorn::Test::CamContext c    = cam();
  BlockFaces             b    = faces();
  Machining*             hole = machining("HOLE", b.hole);
  InProcessFeature*      pf   = bind(hole, c.Operation("P"));
  InProcessFeature*      qf   = bind(hole, c.Operation("Q"));
  UPDATE_do_update();

  pf->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  qf->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  UPDATE_do_update();
  // The same value again changes and reports nothing.
  pf->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  EXPECT_FALSE(UPDATE_is_object_logged(pf));
  EXPECT_TRUE(pf->IsCutVolumeUpToDate());

  // A locked feature keeps its status; Lock(true) forces "generated".
  qf->Lock(true);
  qf->SetGeometryStatus(FTR_GEOMETRY_ALREADY_MACHINED);
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  qf->Lock(false);
  qf->SetGeometryStatus(FTR_GEOMETRY_FAILED);
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_FAILED);
  EXPECT_TRUE(qf->IsValidForToolpath()); // not an NC feature record
  // For an NC feature record, a failed computation is still worth a path unless the record is
  // not valid (status 4).
  auto*             record = machining<RecordStub>("RECORD", b.side);
  InProcessFeature* rec    = bind(record, c.Operation("R"));
  rec->SetGeometryStatus(FTR_GEOMETRY_FAILED);
  EXPECT_TRUE(rec->IsValidForToolpath());
  record->feature_status = 4;
  EXPECT_FALSE(rec->IsValidForToolpath());
  rec->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  EXPECT_TRUE(rec->IsValidForToolpath());
  qf->Lock(true);
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  qf->Lock(false);

  // -1 on a feature that already has it still clears its diagnostics and invalidates Q.
  pf->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  Mfg::Core::Diagnostics::GetLogger()->LogDiagnostic(pf, 1, 3935049, true);
  EXPECT_TRUE(pf->HasDiagnostics());
  c.Operation("P")->SetSuspectDiagnosticCodes({3935049});
  EXPECT_TRUE(pf->IsSuspect());
  pf->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_FALSE(pf->HasDiagnostics());
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_FALSE(qf->IsCutVolumeUpToDate());

  // Status 3 is up to date only while the operation's 3D grid holds no facet body.
  qf->SetGeometryStatus(FTR_GEOMETRY_GRID_DEPENDENT);
  EXPECT_TRUE(qf->IsCutVolumeUpToDate());
  m_gridBody = true;
  EXPECT_FALSE(qf->IsCutVolumeUpToDate());
  m_gridBody = false;
  qf->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);

  // Status writes are journalled: undo to a mark puts back all three.
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "statuses", &mark), 0);
  qf->SetGeometryStatus(FTR_GEOMETRY_ALREADY_MACHINED);
  qf->SetOperationStatus(4);
  qf->SetSenseStatus(IInProcessFeature::SENSE_REVERSED);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_EQ(qf->GetOperationStatus(), 0);
  EXPECT_EQ(qf->GetSenseStatus(), IInProcessFeature::SENSE_ALIGNED);
  UNDO_delete_mark(mark);

  // 3D-grid users: R machines another feature but keeps a 3D-grid workpiece of the same part.
  Machining*        side = machining("SIDE", b.side);
  InProcessFeature* rf   = bind(side, c.Operation("R"));
  ASSERT_TRUE(c.Operation("R")->set_int_value(351, 1));
  rf->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  pf->SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_EQ(rf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
}

TEST_F(InProcessFeatureTest, ChangesThroughTheUpdateLogAndTheOperation)
{
  Vorn::Test::CamContext c    = cam();
  BlockFaces             b    = faces();
  Machining*             hole = machining("HOLE", b.hole);
  OPR*                   p    = c.Operation("P");
  InProcessFeature*      pf   = bind(hole, p);
  InProcessFeature*      qf   = bind(hole, c.Operation("Q"));
  pf->AddAttributeDoubleValue("Floor Stock", false, 0.5);
  UPDATE_do_update();
  auto generated = [&]
  {
    for (InProcessFeature* f : {pf, qf})
      f->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
    UPDATE_do_update();
  };

  // An own attribute other than "Locked": the interfering successor goes out of date.
  generated();
  pf->SetFloorStock(0.75);
  UPDATE_do_update();
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_EQ(pf->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  generated();
  pf->Lock(true);
  UPDATE_do_update();
  pf->Lock(false);
  UPDATE_do_update();
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);

  // An attribute reported changed to the feature itself does the same and marks the path.
  generated();
  OPR_SetPropagateUpdate(p, 0);
  EXPECT_TRUE(pf->OnChanged(pf->GetAttributeByName("Floor Stock")));
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_EQ(OPR_ask_propagate_update(p), 2);

  // The machining feature reports a status change: its in-process features go out of date.
  generated();
  UPDATE_log_object_changed(hole, InProcessFeature::kStatusChangedFlag);
  UPDATE_do_update();
  EXPECT_EQ(pf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  EXPECT_EQ(qf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  // Any relevant change of a tagged record does too; another change of a plain one does not.
  generated();
  UPDATE_log_object_changed(hole, 0x1);
  UPDATE_do_update();
  EXPECT_EQ(pf->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  Tagged*           tagged = machining<Tagged>("TAGGED", b.top);
  InProcessFeature* tf     = bind(tagged, c.Operation("R"));
  tf->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  UPDATE_do_update();
  UPDATE_log_object_changed(tagged, 0x1);
  UPDATE_do_update();
  EXPECT_EQ(tf->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);

  // Operation parameters reach the features through the operation.
  struct Case
  {
    const char* what;
    int         index;
    int         ipwType;
    bool        resets;
  };
  for (const Case& k : {Case{"cut depth", 1001, 0, true}, Case{"machining area", 8100, 0, true},
                        Case{"blank, no grid", 380, 0, false}, Case{"blank, 3D grid", 380, 1, true},
                        Case{"not relevant", 5212, 0, false}})
  {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(p->set_int_value(351, k.ipwType));
    generated();
    p->reset_update_list();
    if (k.index == 8100)
      ASSERT_TRUE(p->set_machining_area("FACES_TOP")); // a new value
    else if (k.index == 1001)
      ASSERT_TRUE(p->set_double_value(1001, p->ask_double_value(1001) + 1.0));
    else if (k.index == 380)
      ASSERT_TRUE(p->set_tag_vla(380, {hole->Tag()}));
    else
      ASSERT_TRUE(p->set_logical_value(k.index, !p->ask_logical_value(k.index)));
    UPDATE_do_update();
    EXPECT_EQ(pf->GetGeometryStatus(),
              k.resets ? FTR_GEOMETRY_NOT_GENERATED : FTR_GEOMETRY_GENERATED);
    bool listed = false;
    for (const auto& entry : p->ask_update_list())
      listed = listed || entry.second == k.index;
    EXPECT_EQ(listed, k.resets);
    if (k.index == 380)
    {
      ASSERT_TRUE(p->set_tag_vla(380, {}));
    }
  }
  EXPECT_TRUE(pf->OnParamIndexChange(1001));
  EXPECT_FALSE(pf->OnParamIndexChange(1000));
  // Reset took the area's faces from the machining feature again.
  EXPECT_EQ(geometry(pf), std::vector<tag_t>{b.hole});
}

TEST_F(InProcessFeatureTest, DeletedMachiningFeatureLeavesTheOperation)
{
  Vorn::Test::CamContext c    = cam();
  BlockFaces             b    = faces();
  Machining*             hole = machining("HOLE", b.hole);
  OPR*                   p    = c.Operation("P");
  ASSERT_TRUE(p->AddMachiningFeature(hole->Tag()));
  InProcessFeature* f = bind(hole, p);
  UPDATE_do_update();
  UPDATE_log_object_to_delete(hole);
  UPDATE_do_update();
  EXPECT_EQ(f->GetFeatureImpl(), nullptr);
  EXPECT_TRUE(p->GetMachiningFeatures().empty());
  EXPECT_EQ(f->GetOperationImpl(), p);
}

TEST_F(InProcessFeatureTest, OrderAndInterferenceAmongThreeOperations)
{
  for (int mode : {0, 1, 2, 3})
  {
    SCOPED_TRACE(mode);
    OM::ResetSessionForTesting();
    m_part                      = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    const BlockFaces       b    = faces();
    Machining*             hole = machining("HOLE", b.hole);
    Machining*             top  = machining("TOP", b.top); // shares the upper circle with the hole
    Machining*             side = machining("SIDE", b.side); // shares no edge with the hole
    Vorn::Test::CamContext c    = cam(mode);
    InProcessFeature*      pH   = bind(hole, c.Operation("P"));
    InProcessFeature*      pT   = bind(top, c.Operation("P"));
    InProcessFeature*      qH   = bind(hole, c.Operation("Q"));
    InProcessFeature*      rH   = bind(hole, c.Operation("R"));
    InProcessFeature*      rS   = bind(side, c.Operation("R"));
    InProcessFeature*      nH   = bind(hole, c.Operation("N"));
    List                   out;
    qH->GetAllPredecessors(out);
    EXPECT_EQ(out, (List{pH, pT}));
    qH->GetAllSuccessors(out);
    EXPECT_EQ(out, (List{rH, rS}));
    qH->GetPredecessors(out);
    EXPECT_EQ(out, List{pH});
    qH->GetSuccessors(out);
    EXPECT_EQ(out, List{rH});
    pH->GetAllSuccessors(out);
    EXPECT_EQ(out, (List{pT, qH, rH, rS})); // the own operation's later features first
    pT->GetAllPredecessors(out);
    EXPECT_EQ(out, List{pH});
    qH->GetInterferingPredecessors(out);
    EXPECT_EQ(out, mode >= 2 ? (List{pH, pT}) : List{pH});
    qH->GetInterferingSuccessors(out);
    EXPECT_EQ(out, List{rH});
    // The null program group has no order.
    nH->GetAllPredecessors(out);
    EXPECT_TRUE(out.empty());
    nH->GetAllSuccessors(out);
    EXPECT_TRUE(out.empty());
    // A tagged record interferes with everything.
    Tagged*           tagged = machining<Tagged>("TAGGED", b.side);
    InProcessFeature* rX     = bind(tagged, c.Operation("R"));
    qH->GetInterferingSuccessors(out);
    EXPECT_EQ(out, mode >= 2 ? (List{rH, rX}) : List{rH});
    rX->GetInterferingPredecessors(out);
    EXPECT_EQ(out, mode >= 2 ? (List{pH, pT, qH, rH, rS}) : List{});
  }
}

TEST_F(InProcessFeatureTest, DefaultSenseFromTheMachiningArea)
{
  // A through hole with three steps, the last one machined from the back.
  BlockFaces b    = faces();
  Machining* hole = machining("HOLE", b.hole);
  hole->SetObjectTypeImplForTest("STEP3HOLE1");
  hole->AddRole("FACES_CYLINDER_3", {b.hole});
  struct Case
  {
    const char*                    operation;
    const char*                    area;
    bool                           modelGeometry;
    IInProcessFeature::SenseStatus sense;
  };
  Vorn::Test::CamContext c = cam(1, "");
  for (const Case& k : {Case{"P", "FACES_CYLINDER_1", false, IInProcessFeature::SENSE_ALIGNED},
                        Case{"Q", "FACES_CYLINDER_3", false, IInProcessFeature::SENSE_REVERSED},
                        Case{"R", "FACES_CYLINDER_3", true, IInProcessFeature::SENSE_ALIGNED},
                        Case{"N", "", false, IInProcessFeature::SENSE_ALIGNED}})
  {
    SCOPED_TRACE(k.operation);
    OPR* op = c.Operation(k.operation);
    if (*k.area)
    {
      ASSERT_TRUE(op->set_machining_area(k.area));
    }
    ASSERT_TRUE(op->set_logical_value(5212, k.modelGeometry));
    // No area and no roles: the machining area stays empty.
    Machining* m = hole;
    if (!*k.area)
    {
      m = Machining::Create(part(), "PLAIN");
      m->InsertEntity(b.hole);
    }
    InProcessFeature* f = bind(m, op);
    EXPECT_EQ(op->ask_machining_area(), UString(k.area));
    EXPECT_EQ(f->GetSenseStatus(), k.sense);
    EXPECT_EQ(f->GetDefaultSense(), k.sense);
    // Without a way to flip, the default sense is the one to infer.
    EXPECT_EQ(f->InferSense(), k.sense);
  }
}

TEST_F(InProcessFeatureTest, SenseFromTheAxes)
{
  Vorn::Test::CamContext c    = cam();
  BlockFaces             b    = faces();
  Machining*             hole = machining("HOLE", b.hole);
  OPR*                   p    = c.Operation("P");
  Flipping*              f    = Flipping::Create(hole, p);
  p->AddInProcessFeature(f);
  // The machining feature points along +z; the in-process feature is tilted from -z by a degrees
  // about x.
  struct Case
  {
    double                         degrees;
    IInProcessFeature::SenseStatus sense;
    bool                           reversed;
  };
  const double kPi = std::acos(-1.0);
  for (const Case& k : {Case{180.0, IInProcessFeature::SENSE_REVERSED, true},
                        Case{179.95, IInProcessFeature::SENSE_REVERSED, true},
                        Case{179.9, IInProcessFeature::SENSE_UNDEFINED, true},
                        Case{0.0, IInProcessFeature::SENSE_ALIGNED, false},
                        Case{0.05, IInProcessFeature::SENSE_ALIGNED, false},
                        Case{90.0, IInProcessFeature::SENSE_UNDEFINED, false}})
  {
    SCOPED_TRACE(k.degrees);
    const double  a = k.degrees * kPi / 180.0;
    Math::Point3  o(0, 0, 0);
    Math::Vector3 x(1, 0, 0), y(0, std::cos(a), std::sin(a)); // Z = (0, -sin a, cos a)
    ASSERT_TRUE(f->SetCoordinateSystem(o, x, y));
    EXPECT_EQ(f->GetSenseFromAlignment(), k.sense);
    EXPECT_EQ(f->IsReversed(), k.reversed);
  }
  // Flippable: the alignment leads; a feature that cannot flip takes the default sense.
  Math::Point3  o(0, 0, 0);
  Math::Vector3 x(1, 0, 0), y(0, -1, 0);
  ASSERT_TRUE(f->SetCoordinateSystem(o, x, y));
  EXPECT_EQ(f->InferSense(), IInProcessFeature::SENSE_REVERSED);
  InProcessFeature* plain = bind(hole, c.Operation("Q"));
  ASSERT_TRUE(plain->SetCoordinateSystem(o, x, y));
  EXPECT_EQ(plain->InferSense(), IInProcessFeature::SENSE_ALIGNED);
  EXPECT_TRUE(plain->IsReversed());
  // FlipDirection on a feature that cannot flip changes nothing, not even the sense.
  plain->FlipDirection(true);
  EXPECT_EQ(plain->GetSenseStatus(), IInProcessFeature::SENSE_ALIGNED);
  EXPECT_TRUE(plain->IsReversed());

  // Flipping keeps sense and axes in step and turns the sub-features too.
  f->SetSenseStatus(IInProcessFeature::SENSE_REVERSED);
  auto*                  sub = InProcessTest::FlippingSub::Create(part());
  std::vector<IFeature*> subs{sub};
  f->SetSubFeatures(subs);
  System::Assert::ClearReports();
  f->FlipDirection(true);
  EXPECT_EQ(f->GetSenseStatus(), IInProcessFeature::SENSE_ALIGNED);
  EXPECT_EQ(f->GetSenseFromAlignment(), IInProcessFeature::SENSE_ALIGNED);
  Math::Vector3 subZ;
  ASSERT_TRUE(sub->GetAxisZ(subZ));
  EXPECT_NEAR(subZ.Z(), -1.0, 1e-9);
  EXPECT_TRUE(System::Assert::Reports().empty());
  EXPECT_EQ(f->GetSubFeature(0), sub);

  // After a computation turned the feature, the geometry is turned back to the stored sense.
  f->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  ASSERT_TRUE(f->SetCoordinateSystem(o, x, y)); // reversed again
  f->AlignDirectionToSense();
  EXPECT_EQ(f->GetSenseFromAlignment(), IInProcessFeature::SENSE_ALIGNED);
  EXPECT_TRUE(System::Assert::Reports().empty());

  // A feature that cannot turn over takes the sense of its axes instead, and says so.
  InProcessTest::Fixed* fixed = InProcessTest::Fixed::Create(hole, c.Operation("R"));
  ASSERT_TRUE(fixed->SetCoordinateSystem(o, x, y));
  fixed->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  ASSERT_EQ(fixed->GetSenseStatus(), IInProcessFeature::SENSE_ALIGNED);
  fixed->AlignDirectionToSense();
  EXPECT_EQ(fixed->GetSenseStatus(), IInProcessFeature::SENSE_REVERSED);
  EXPECT_TRUE(reported("Tried to flip direction, SenseStatus did not match the alignment"));
}

TEST_F(InProcessFeatureTest, CopyMovesTheReferencesAndTheFileKeepsThem)
{
  Vorn::Test::CamContext c    = cam();
  BlockFaces             b    = faces();
  Machining*             hole = machining("HOLE", b.hole);
  OPR*                   p    = c.Operation("P");
  InProcessFeature*      src  = bind(hole, p);
  src->SetGeometryStatus(FTR_GEOMETRY_ALREADY_MACHINED);
  src->SetOperationStatus(7);
  src->SetSenseStatus(IInProcessFeature::SENSE_REVERSED);

  // A clone is a new in-process feature of the same feature and operation.
  auto* clone = dynamic_cast<InProcessFeature*>(
      static_cast<const IFeature*>(src)->Clone(nullptr)->GetBaseOMObject());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetOperation(), p);
  EXPECT_EQ(clone->GetFeature(), static_cast<IMachiningFeature*>(hole));

  // The host's duplicate is a new in-process feature of them too, under the name asked for.
  auto* dup = dynamic_cast<InProcessFeature*>(src->create_dup("DUP"));
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->GetFeatureName(), UString("DUP"));
  EXPECT_EQ(dup->GetOperation(), p);
  EXPECT_EQ(dup->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);

  // The object-model copy takes over both references; the sense stays behind.
  InProcessFeature* target = Schema::NewObject<InProcessFeature>();
  System::Assert::ClearReports();
  target->CopyFrom(src);
  EXPECT_TRUE(System::Assert::Reports().empty());
  EXPECT_EQ(target->GetOperationImpl(), p);
  EXPECT_EQ(target->GetFeatureImpl(), hole);
  EXPECT_EQ(src->GetOperationImpl(), nullptr);
  EXPECT_EQ(src->GetFeatureImpl(), nullptr);
  EXPECT_EQ(target->GetGeometryStatus(), FTR_GEOMETRY_ALREADY_MACHINED);
  EXPECT_EQ(target->GetOperationStatus(), 7);
  EXPECT_EQ(target->GetSenseStatus(), IInProcessFeature::SENSE_UNDEFINED);

  // Saved and loaded: statuses and references come back.
  clone->SetOperationStatus(3);
  clone->SetSenseStatus(IInProcessFeature::SENSE_REVERSED);
  UPDATE_do_update();
  const std::string path = file("ipf.prt");
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t reloaded = PartFile::Load(path);
  int         found    = 0;
  for (tag_t t : PART_cycle_objects(reloaded, InProcessFeature::ThisClassId))
    if (auto* f = OM::TagToTypedPointer<InProcessFeature>(t); f && f->GetOperationStatus() == 3)
    {
      ++found;
      EXPECT_EQ(f->GetSenseStatus(), IInProcessFeature::SENSE_REVERSED);
      EXPECT_EQ(f->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
      ASSERT_NE(f->GetOperationImpl(), nullptr);
      EXPECT_EQ(f->GetOperationImpl()->GetUserObjectName(), UString("P"));
      ASSERT_NE(f->GetFeatureImpl(), nullptr);
      EXPECT_EQ(f->GetFeatureImpl()->GetFeatureName(), UString("HOLE"));
    }
  EXPECT_EQ(found, 1);
}
} // namespace
