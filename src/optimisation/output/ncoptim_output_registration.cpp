// The output of program-order groups as the group and the host's program output reach it: the
// answers to the group's output services and the host's group output, registered while the
// library is loaded and taken back when it is unloaded.
#include "optimisation/NCOPTIM.h"
#include "optimisation/ncoptim_output_services.h"
#include "optimisation/output/ncoptim_output.h"

#include "cam/Opr.h"
#include "cam/Post.h"
#include "cam/ProgramOutput.h"

#include <cstdlib>

namespace
{
using Vorn::NCOPTIM;

// A null pointer or an object of another class comes back as null, and the host entries below hand
// that result on unchanged.
NCOPTIM* groupOf(PARAM* object)
{
  return dynamic_cast<NCOPTIM*>(object);
}

void addOperationVars(OPR* operation, MOM* mom)
{
  // Only a MOM that really is a MOM_POST takes variables; for any other kind, or without an
  // operation, the call ends with nothing set.
  auto* post = dynamic_cast<MOM_POST*>(mom);
  if (!operation || !post)
    return;
  post->set_string("operation_name", operation->ask_name().utf8());
}

void addGroupVars(NCOPTIM* group, MOM* mom)
{
  auto* post = dynamic_cast<MOM_POST*>(mom);
  if (!group || !post)
    return;
  post->set_var(122, post->ask_mce()->machineMode);
  // The 0.0 is never written on its own: when the group gives no value for kMomDouble, the
  // variable keeps what the postprocessor already had.
  double value = 0.0;
  if (group->ask_double_value(NCOPTIM::kMomDouble, &value))
    post->set_double(MOM_POST_ask_var_name(NCOPTIM::kMomDouble).c_str(), value);
}

struct Registration
{
  Registration()
  {
    Vorn::NcoptimOutputServices::Entries entries;
    entries.outputPath = [](NCOPTIM* group, RING_header_s* ring)
    { NCOPTIM_output_path(group, ring); };
    entries.listPath = [](NCOPTIM* group, const char* instruction, const char* file)
    {
      // The instruction arrives as text here: null, "0" or text without a leading number becomes
      // 0, so an older file is removed first, while "2" or "-1" becomes 1.
      NCOPTIM_list_path(group, instruction && std::atoi(instruction) != 0 ? 1 : 0, file);
      return 0;
    };
    entries.addOperationVars = &addOperationVars;
    entries.addGroupVars     = &addGroupVars;
    entries.postToolAxisType = [](OPR*, MOM* mom, int type)
    {
      if (auto* post = dynamic_cast<MOM_POST*>(mom))
        post->set_int("tool_axis_type", type);
    };
    Vorn::NcoptimOutputServices::Register(entries);

    CAM_group_output_services_s host;
    host.isGroup = [](const PARAM* object)
    { return dynamic_cast<const NCOPTIM*>(object) != nullptr; };
    host.initGenerateProgram = [](PARAM* group, MOM_POST* mom, TASK_tl_chng_stat_t toolChange,
                                  MCE_tool_use_s* toolUse, bool first, bool second,
                                  SETUP_opr_env_data_t* env, RING_header_s** ring,
                                  PROGRESS_s** progress)
    {
      NCOPTIM_init_generate_program(groupOf(group), mom, toolChange, toolUse, first, second, env,
                                    ring, progress);
    };
    host.outputPath = [](PARAM* group, RING_header_s* ring)
    { NCOPTIM_output_path(groupOf(group), ring); };
    // Unlike the group's own listing entry above, the instruction is already a number and passes
    // through without being reduced to 0 or 1.
    host.listPath = [](PARAM* group, int instruction, const char* file)
    { NCOPTIM_list_path(groupOf(group), instruction, file); };
    CAM_set_group_output_services(host);
  }
  // Replaces both tables, so that neither service keeps pointers to functions of a library being
  // unloaded.
  ~Registration()
  {
    Vorn::NcoptimOutputServices::Reset();
    CAM_set_group_output_services(CAM_group_output_services_s{});
  }
};

// Nothing refers to this object by name, yet its constructor and destructor do the whole
// registration.
const Registration kRegistration;
} // namespace
