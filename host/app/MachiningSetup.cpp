// The setup a user prepares before asking for machining: the CAM session with its libraries and
// template sets, and in the part a setup from the bundled setup template (a mill MCS holding the
// workpiece, a program) when it has none, the 3-axis vertical machining centre of the machine
// library as the machine, ALUMINUM 6061-T6 of the material library as the workpiece material and
// the part's bodies as the workpiece's part geometry. What is already set is left as it is.
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "kernel/KernelBodies.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Error.h"

namespace Vorn::App
{
namespace
{
constexpr const char* kSetupTemplates   = "setup";
constexpr const char* kMachine          = "MILL_3AX_VMC";
constexpr const char* kMaterial         = "MAT_AL6061";
constexpr int         kMachineText      = 2027;
constexpr int         kMaterialIndex    = 4000;
constexpr int         kPartGeometry     = 3000;
constexpr int         kMcsFrame         = 59;
constexpr int         kErrorSetup       = 3935010;

NCGRP* fromTemplate(CAM_options& options, const char* name, int classId)
{
  PARAM* tmpl = options.FindTemplate(UString(kSetupTemplates), UString(name), classId);
  auto*  group = tmpl ? dynamic_cast<NCGRP*>(tmpl->create_dup(name)) : nullptr;
  if (!group)
    ERROR_RAISE(kErrorSetup, "the bundled setup template has no %s", name);
  group->init_from_template(options.AskTemplateSetName(UString(kSetupTemplates)).utf8(), name,
                            tmpl);
  return group;
}

MILL_geom* workpieceOf(NCGRP* group)
{
  if (auto* workpiece = dynamic_cast<MILL_geom*>(group))
    return workpiece;
  for (PARAM* member : group->ask_member_list())
    if (auto* sub = dynamic_cast<NCGRP*>(member))
      if (MILL_geom* workpiece = workpieceOf(sub))
        return workpiece;
  return nullptr;
}
} // namespace

void PrepareMachiningSetup(unsigned part)
{
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    session = CAM_session_start();
  Part::Context::SetWorkPart(part);
  if (!session->AskToolLibrary() && !session->AskMachineLibrary() && !session->AskMaterialLibrary())
    session->LoadLibraries();
  CAM_options& options = *session->AskOptions();
  if (options.AskTemplateTypes(OPR::ThisClassId).empty())
    options.LoadTemplateSets(CAM_ask_library_directory() + "/templates");

  SETUP* setup = SETUP_ask_setup_in_part(part);
  if (!setup)
  {
    setup           = SETUP_create();
    NCGRP*  mcs     = fromTemplate(options, "MCS_MILL", NCGEOM_orient::ThisClassId);
    NCGRP*  piece   = fromTemplate(options, "WORKPIECE", MILL_geom::ThisClassId);
    NCGRP*  program = fromTemplate(options, "PROGRAM", NCTASK::ThisClassId);
    UString why;
    if (!setup->ask_root(SETUP_geometry_view)->insert(nullptr, mcs, &why) ||
        !mcs->insert(nullptr, piece, &why) ||
        !setup->ask_root(SETUP_program_view)->insert(nullptr, program, &why))
      ERROR_RAISE(kErrorSetup, "the setup template does not build: %s", why.utf8());
  }
  // The mill MCS machines along the Z axis of a coordinate system of its own, the part's frame.
  NCGRP* geometry = setup->ask_root(SETUP_geometry_view);
  for (PARAM* member : geometry ? geometry->ask_member_list() : std::vector<PARAM*>())
    if (auto* mcs = dynamic_cast<NCGEOM_orient*>(member))
    {
      tag_t frame = NULL_TAG;
      if (!mcs->ask_eid_value(kMcsFrame, &frame) || frame == NULL_TAG)
        mcs->set_eid_value(kMcsFrame,
                           CSYSTEM_xform_create(part, 2,
                                                XFORM_create_doubles(part, 0, Math::Point3{},
                                                                     Math::Vector3(1, 0, 0),
                                                                     Math::Vector3(0, 1, 0), 1.0)));
    }
  if (NCGRP* machine = setup->ask_root(SETUP_machine_view))
  {
    UString libref, text;
    if (!LIB_ask_libref_of_object(machine, &libref) || libref.empty())
      LIB_set_libref_of_object(machine, UString(kMachine));
    if (DBC* machines = session->AskMachineLibrary();
        machines && (!machine->ask_string_value(kMachineText, &text) || text.empty()))
      for (const auto* root : machines->AskRootClasses())
        if (const auto records = machines->Execute(*QRY_transFactory::transient_query(
                                                       UString("[1] == [1]")),
                                                   root))
          for (int i = 0, column = records->AskColumnIndex("Description");
               column >= 0 && i < records->AskNumRecords(); ++i)
            if (records->AskKey(i) == UString(kMachine) && records->AskString(i, column, &text))
              machine->set_string_value(kMachineText, text);
  }
  if (MILL_geom* workpiece = workpieceOf(setup->ask_root(SETUP_geometry_view)))
  {
    tag_t material = NULL_TAG;
    if (session->AskMaterialLibrary() &&
        (!workpiece->ask_eid_value(kMaterialIndex, &material) || material == NULL_TAG))
      CAMMAT_retrieve_and_assign(UString(kMaterial), session->AskMaterialLibrary(), workpiece);
    if (workpiece->ask_vla_length(kPartGeometry) == 0)
      workpiece->set_tag_vla(kPartGeometry, Kernel::AskPartBodies(part));
  }
}
} // namespace Vorn::App
