// CAM templates: operations and groups copied from the bundled hole-making sets in the way
// operations are made from templates (find, name, duplicate, initialise from the template), for
// millimetre and inch parts, with the template's values and statuses; missing templates make
// nothing; damaged sets are refused.
#include "cam/CamErrors.h"
#include "cam/CamNames.h"
#include "cam/CamTestSession.h"
#include "cam/Templates.h"
#include "part/Csystem.h"
#include "part/Xform.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vorn;

namespace
{
// Takes templates through the steps that make an operation: createFromTemplate finds one for the
// part's units, picks a free name, duplicates it in a new copy context and initialises the copy
// from it. The tests read values, statuses, members and tag matches from the copies, or check that
// a missing template or a refused set leaves things as they were. They share the options pointer
// and the fixture's part, which go with the current session, so a test that resets the session
// must fetch or make both again.
class TemplatesTest : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    CAM_session_start()->AskOptions()->LoadTemplateSets();
    options = CAM_ask_options();
  }

  // Switches the work part and the root part together and lets m_part follow, so that template
  // lookup goes by inches and later checks of an object's part compare with this one.
  void useInchPart()
  {
    m_part = PART_create_part("cam_test_inch", PART_inches);
    Vorn::Part::Context::SetWorkPart(m_part);
    Vorn::Part::Context::SetRootPart(m_part);
  }

  // As an operation is made from a template: the template for the part's units, a free name, a
  // duplicate with the template's members that go with it, and the template recorded on it.
  PARAM* createFromTemplate(int classId, const char* type, const char* name)
  {
    // The class must fit as well as the type and the name. Leaving here on null, before a name or
    // a copy is made, keeps the object count unchanged for a missing template.
    PARAM* tmpl = options->FindTemplate(UString(type), UString(name), classId);
    if (!tmpl)
      return nullptr;
    char chosen[CAM_default_name_buffer];
    CAM_ask_default_name(classId, name, chosen);
    // Opens a fresh record of template and copy pairs. It has to come before create_dup, which
    // fills it; PARAM_find_matching_tag answers from it afterwards.
    PARAM_begin_copy_context();
    PARAM*              copy = tmpl->create_dup(chosen);
    // create_dup has already brought the flagged members along, so their flags are cleared while
    // init_from_template runs; otherwise it would copy them a second time. The list remembers
    // which flags to set again.
    std::vector<PARAM*> propagating;
    for (PARAM* m : tmpl->ask_member_list())
      if (m->propagate_with_template())
        propagating.push_back(m);
    for (PARAM* m : propagating)
      m->set_propagate_with_template(false);
    copy->init_from_template(options->AskTemplateSetName(UString(type)).utf8(), name, tmpl);
    // The template serves later copies too. With its flags left cleared, the next group made from
    // it would come without its members.
    for (PARAM* m : propagating)
      m->set_propagate_with_template(true);
    return copy;
  }

  CAM_options* options = nullptr;
};

std::vector<std::string> strings(const std::vector<UString>& in)
{
  std::vector<std::string> out;
  for (const UString& u : in)
    out.push_back(u.str());
  return out;
}
} // namespace

TEST_F(TemplatesTest, OperationsTakeTheTemplatesValuesAndStatusesForThePartsUnits)
{
  // The inch figures are the inch set's own, not conversions: 0.12 inch is 3.048 mm, so taking the
  // metric set and converting its 3.0 would fail here.
  const struct
  {
    const char*  name;
    PART_units_t units;
    const char*  set;
    double       approach, depth;
  } cases[] = {{"mm", PART_millimetres, "hole_making_metric/1", 3.0, 3.0},
               {"inch", PART_inches, "hole_making_inch/1", 0.12, 0.12}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (c.units == PART_inches)
      useInchPart();
    SETUP* setup = SETUP_create();
    EXPECT_EQ(options->AskTemplateSetName(UString("hole_making")).str(), c.set);
    auto* first = dynamic_cast<OPR*>(
        createFromTemplate(Vorn::Cam::HoleDrilling::ThisClassId, "hole_making", "DRILLING"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(setup->AddOperation(first, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(first->GetName().str(), "DRILLING");
    EXPECT_EQ(PART_ask_part_of_object(first->Tag()), m_part);
    EXPECT_EQ(first->ClassId(), Vorn::Cam::HoleDrilling::ThisClassId);
    UString text;
    ASSERT_TRUE(first->ask_string_value(105, &text));
    EXPECT_EQ(text.str(), "hole_making");
    ASSERT_TRUE(first->ask_string_value(106, &text));
    EXPECT_EQ(text.str(), "DRILLING");
    EXPECT_EQ(first->ask_template_set(), c.set);
    EXPECT_EQ(first->ask_int_value(264), 1);
    EXPECT_DOUBLE_EQ(first->ask_double_value(7495), c.approach);
    ASSERT_TRUE(first->ask_string_value(7479, &text));
    EXPECT_EQ(text.str(), "SYS_CL_SHOULDER");
    // The cut depth is switched off in the template: off on the copy, its value kept.
    EXPECT_EQ(first->ask_param_status(1001), 2);
    // Status 2 hides the value, so the form that answers a bool says false. Status 1 brings it
    // back, 3.0 in the metric pass, which shows that the copy held it all along.
    double depth = 0.0;
    EXPECT_FALSE(first->ask_double_value(1001, &depth));
    ASSERT_TRUE(first->set_param_status(1001, 1));
    EXPECT_DOUBLE_EQ(first->ask_double_value(1001), c.depth);
    // Parameters the template leaves alone keep the class's state.
    EXPECT_EQ(first->ask_param_status(1002), 2);

    auto* second =
        createFromTemplate(Vorn::Cam::HoleDrilling::ThisClassId, "hole_making", "DRILLING");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName().str(), "DRILLING_1");

    // Template data put back: a changed value returns to the template's.
    ASSERT_TRUE(second->set_double_value(7495, 42.0));
    // The lookup asks for the general OPR class here and for HoleDrilling above, and both find
    // DRILLING. In the metric pass 42.0 goes back to 3.0.
    second->init_template_data(
        options->FindTemplate(UString("hole_making"), UString("DRILLING"), OPR::ThisClassId));
    EXPECT_DOUBLE_EQ(second->ask_double_value(7495), c.approach);
    EXPECT_EQ(second->ask_param_status(1001), 2);

    // After the reset the old setup, options and part can no longer be used. Each is cleared or
    // made anew, which gives the next pass the state that SetUp gives the first.
    OM::ResetSessionForTesting();
    SETUP_set_current_setup(nullptr);
    CAM_session_start()->AskOptions()->LoadTemplateSets();
    options = CAM_ask_options();
    m_part  = PART_create_part("cam_test", PART_millimetres);
  }
}

TEST_F(TemplatesTest, GroupTemplatesBringTheirPropagatingMembersAndFillTheCopyContext)
{
  SETUP_create();
  PARAM* tmpl =
      options->FindTemplate(UString("hole_making"), UString("HOLE_GEOMETRY"), NCGEOM::ThisClassId);
  ASSERT_NE(tmpl, nullptr);
  auto* group = dynamic_cast<NCGEOM*>(
      createFromTemplate(NCGEOM::ThisClassId, "hole_making", "HOLE_GEOMETRY"));
  ASSERT_NE(group, nullptr);
  // One copy of the member, not two: its flag was cleared while the group was initialised.
  ASSERT_EQ(group->GetNumMembers(), 1);
  PARAM* member = group->ask_member_list().front();
  EXPECT_EQ(member->GetName().str(), "SPOT_DRILLING");
  EXPECT_EQ(PART_ask_part_of_object(member->Tag()), m_part);
  EXPECT_DOUBLE_EQ(member->ask_double_value(1001), 1.5);
  EXPECT_TRUE(tmpl->ask_member_list().front()->propagate_with_template());
  tag_t matched = NULL_TAG;
  // The context is asked with a template's tag and a target part. It must know the group itself
  // and also the member that was copied along with it.
  EXPECT_TRUE(PARAM_find_matching_tag(tmpl->Tag(), m_part, &matched));
  EXPECT_EQ(matched, group->Tag());
  EXPECT_TRUE(PARAM_find_matching_tag(tmpl->ask_member_list().front()->Tag(), m_part, &matched));
  EXPECT_EQ(matched, member->Tag());
}

// Types and subtypes are listed per class: hole_making holds operations and a geometry group, yet
// each question returns just those of the class asked for, and a class without templates gives an
// empty list.
TEST_F(TemplatesTest, TypesSubtypesAndMissingTemplates)
{
  EXPECT_EQ(strings(options->AskTemplateTypes(OPR::ThisClassId)),
            (std::vector<std::string>{"hole_making", "mill_planar"}));
  EXPECT_EQ(strings(options->AskTemplateSubtypes(UString("mill_planar"), OPR::ThisClassId)),
            (std::vector<std::string>{"FACE_MILLING", "CAVITY_MILL", "ZLEVEL_PROFILE"}));
  EXPECT_EQ(strings(options->AskTemplateSubtypes(UString("hole_making"), OPR::ThisClassId)),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "TAPPING", "COUNTERBORING",
                                      "COUNTERSINKING"}));
  EXPECT_EQ(strings(options->AskTemplateSubtypes(UString("hole_making"), NCGEOM::ThisClassId)),
            std::vector<std::string>{"HOLE_GEOMETRY"});
  EXPECT_TRUE(options->AskTemplateTypes(NCMTHD::ThisClassId).empty());

  SETUP_create();
  // Counted after the setup is made, since the setup's own objects would otherwise show up as a
  // difference.
  const std::size_t before = OM::ObjectCount();
  // Each row fails on one part of the key: an unknown name, an unknown type although DRILLING
  // exists under hole_making, and a class that does not fit.
  const struct
  {
    const char* type;
    const char* name;
    int         classId;
  } missing[] = {{"hole_making", "BORING", OPR::ThisClassId},
                 {"milling", "DRILLING", OPR::ThisClassId},
                 {"hole_making", "HOLE_PROGRAM", OPR::ThisClassId}}; // a template of another class
  for (const auto& m : missing)
  {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(createFromTemplate(m.classId, m.type, m.name), nullptr);
  }
  EXPECT_EQ(OM::ObjectCount(), before);
}

TEST_F(TemplatesTest, DamagedSetsAreRefusedAndTheOptionsKept)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "bad_templates";
  std::filesystem::create_directories(dir);
  // The rows go from XML that stops midway to well-formed sets with wrong content. A member may
  // name only a template defined earlier in the set, so A is unknown in group G.
  const struct
  {
    const char* name;
    const char* text;
    const char* reason;
  } cases[] = {
      {"truncated", "<TemplateSet type=\"t\" units=\"mm\"><Template name=\"A\"", ""},
      {"unknown class",
       "<TemplateSet type=\"t\" units=\"mm\">\n<Template name=\"A\" "
       "class=\"NO_CLASS\"/></TemplateSet>",
       "no CAM object class"},
      {"unknown index",
       "<TemplateSet type=\"t\" units=\"mm\"><Template name=\"A\" class=\"OPR\">\n<Param "
       "index=\"99999\" value=\"1\"/></Template></TemplateSet>",
       "no parameter 99999"},
      {"bad number",
       "<TemplateSet type=\"t\" units=\"mm\"><Template name=\"A\" class=\"OPR\">\n<Param "
       "index=\"7495\" value=\"far\"/></Template></TemplateSet>",
       "not a number"},
      {"member not defined before",
       "<TemplateSet type=\"t\" units=\"mm\"><Template name=\"G\" class=\"NCGEOM\">\n<Member "
       "name=\"A\"/></Template></TemplateSet>",
       "no earlier template"},
      {"units", "<TemplateSet type=\"t\" units=\"cm\"/>", "units"},
      {"move sets on a group",
       "<TemplateSet type=\"t\" units=\"mm\"><Template name=\"G\" class=\"NCGEOM\">\n"
       "<NonCuttingMoves/></Template></TemplateSet>",
       "operation templates only"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load. Each case overwrites the same file, which leaves one set in the directory.
    std::ofstream(dir / "bad.xml") << c.text;
    try
    {
      options->LoadTemplateSets(dir.string());
      ADD_FAILURE() << "loaded";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), CamHost::kErrorTemplateFile);
      EXPECT_NE(e.message().find(c.reason), std::string::npos) << e.message();
    }
    // A refused load must leave the sets loaded earlier in use, not clear them first.
    EXPECT_EQ(options->AskTemplateSetName(UString("hole_making")).str(), "hole_making_metric/1");
  }
  std::filesystem::remove_all(dir);
}

// A parameter that refers to an object in the template's part can't be copied as a bare tag, or
// the copy would point into the other part. The duplicate needs an object of its own there, and
// the copy context must record the pair.
TEST_F(TemplatesTest, ATemplatesCoordinateSystemGetsACounterpartInTheCopysPart)
{
  // A machine-coordinate-system template in a part of its own, holding a coordinate system there.
  const tag_t templatePart = PART_create_part("mcs_templates", PART_millimetres);
  PARAM*      tmpl         = nullptr;
  tag_t       csys         = NULL_TAG;
  {
    // Puts the former work part back when the scope ends. Otherwise the duplicate below would be
    // made in the template's part and would need no counterpart.
    Vorn::Part::Context::CoreContextStateSaver keep;
    Vorn::Part::Context::SetWorkPart(templatePart);
    const tag_t xform = XFORM_create_doubles(NULL_TAG, 0, Math::Point3(10.0, 20.0, 30.0),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    csys              = CSYSTEM_xform_create(NULL_TAG, 0, xform);
    tmpl              = PARAM_create(NCGEOM_orient::ThisClassId, UString("MCS_TEMPLATE"));
    CamHost::ParamValue value;
    value.objects = {csys};
    ASSERT_TRUE(tmpl->set_value(59, value));
  }
  ASSERT_EQ(PART_ask_part_of_object(csys), templatePart);
  PARAM_begin_copy_context();
  PARAM* copy = tmpl->create_dup("MCS");
  ASSERT_EQ(PART_ask_part_of_object(copy->Tag()), m_part);
  CamHost::ParamValue value;
  ASSERT_TRUE(copy->ask_value(59, &value));
  ASSERT_EQ(value.objects.size(), 1u);
  const tag_t counterpart = value.objects[0];
  EXPECT_NE(counterpart, csys);
  EXPECT_EQ(PART_ask_part_of_object(counterpart), m_part);
  tag_t matched = NULL_TAG;
  EXPECT_TRUE(PARAM_find_matching_tag(csys, m_part, &matched));
  EXPECT_EQ(matched, counterpart);
  // The counterpart is the same frame.
  double a[9] = {}, b[9] = {};
  MATRIX_ask_matrix(ES_ask_matrix_tag_of_entity(csys), a);
  MATRIX_ask_matrix(ES_ask_matrix_tag_of_entity(counterpart), b);
  for (int i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(a[i], b[i]);
}
