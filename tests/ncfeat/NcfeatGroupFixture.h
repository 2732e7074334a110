#pragma once
// A record in the part's setup and in a legacy feature geometry group, as the feature-group
// subsystem keeps it: the group refers to its group data (parameter 5200), the data to an
// NCFEAT_LIST, the list to the records. The feature-group subsystem and the group operations of
// the feature sets are not part of this build; their doubles answer from that real chain of
// references (membership is the list's, operations are the group's members).

#include "NcfeatTestSupport.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT_LIST.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "ncfeat/ncfeat_optimisation_services.h"
#include "support/CamFixture.h"

#include <vector>

namespace Vorn::NcfeatTest
{
class GroupSession : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_cam    = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
    m_spot   = m_cam.Operation("SPOT_DRILLING");
    m_drill  = m_cam.Operation("DRILLING");
    m_face   = m_cam.Operation("FACE_MILLING");
    m_record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
    m_record->SetUserObjectName(UString("POCKET_1"));
    ASSERT_TRUE(m_spot && m_drill && m_face);

    FeatureGroupServices::Entries groups;
    groups.isGroupData = [](const OM::Object* object)
    { return dynamic_cast<const OmTest::Item*>(object) != nullptr; };
    groups.isLegacyGeometryGroup = [](const OM::Object* object)
    { return dynamic_cast<const NCGEOM_featr*>(object) != nullptr; };
    groups.isMember = [](const OM::Object* group, const Cam::IFeature* feature)
    {
      const NCFEAT_LIST* list = listOf(group);
      return list && list->is_member_of_list(const_cast<Cam::IFeature*>(feature)->GetTag());
    };
    groups.askMachinedStatus = [](NCFEAT* record, tag_t group, int& status)
    {
      status = -1;
      if (!record)
        return 1;
      auto* object = TAG_ask_pointer_of_tag(group);
      if (!dynamic_cast<NCGEOM_featr*>(object))
        return 2;
      status = record->GetOperationSetStatus(object);
      return 0;
    };
    FeatureGroupServices::Register(groups);

    Cam::FeatureSetServices::Entries sets;
    sets.groupOperations = [](const OM::Object* group, std::vector<tag_t>& operations)
    {
      if (const auto* g = dynamic_cast<const NCGRP*>(group))
        for (PARAM* member : g->ask_member_list())
          if (dynamic_cast<OPR*>(member))
            operations.push_back(member->Tag());
    };
    Cam::FeatureSetServices::Register(sets);
  }
  void TearDown() override
  {
    FeatureGroupServices::Reset();
    OptimisationServices::Reset();
    Cam::FeatureSetServices::Reset();
    Session::TearDown();
  }

  // A legacy feature geometry group holding the records, with the operations as its members;
  // each operation machines the records.
  NCGEOM_featr* legacyGroup(const char* name, const std::vector<NCFEAT*>& records,
                            const std::vector<OPR*>& operations)
  {
    NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
    for (NCFEAT* record : records)
      list->append_to_feature_list(record->Tag());
    auto* data = static_cast<OmTest::Item*>(
        OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr));
    OM::SetReferencedObject(data, OmTest::Item::m_otherAttId, list);
    auto* group =
        static_cast<NCGEOM_featr*>(PARAM_create(NCGEOM_featr::ThisClassId, UString(name)));
    EXPECT_TRUE(group->set_eid_value(5200, data->Tag()));
    for (OPR* operation : operations)
    {
      EXPECT_TRUE(operation->set_nth_parent(SETUP_geometry_view, group));
      for (NCFEAT* record : records)
        operation->AddMachiningFeature(record->Tag());
    }
    return group;
  }

  static const NCFEAT_LIST* listOf(const OM::Object* group)
  {
    const auto* g    = dynamic_cast<const NCGEOM_featr*>(group);
    tag_t       data = NULL_TAG;
    if (!g || !g->ask_eid_value(5200, &data))
      return nullptr;
    const auto* item = OM::TagToTypedPointer<OmTest::Item>(data);
    return item ? OM::TagToTypedPointer<NCFEAT_LIST>(item->m_other) : nullptr;
  }

  Vorn::Test::CamContext m_cam;
  OPR*                   m_spot   = nullptr;
  OPR*                   m_drill  = nullptr;
  OPR*                   m_face   = nullptr;
  TestRecord*            m_record = nullptr;
};
} // namespace Vorn::NcfeatTest
