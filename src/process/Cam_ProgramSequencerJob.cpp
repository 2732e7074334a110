// The host's re-ordering of operations: the named operations of a part re-filed in the order
// given, each into a group of the name of the program group it is in (a copy of that group where
// the order needs one after another).
#include "process/Cam_ProgramSequencer.h"

#include "cam/Opr.h"
#include "cam/Setup.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <memory>
#include <string>
#include <vector>

// Re-files the operations of the part named in names (count of them) in that order. Answers the
// number re-filed; -2 when a name is no operation of the part's setup (nothing is changed, line
// gets "Unknown operation NAME"), -1 on a host error (reported).
extern "C" int MF_reorder_operations(unsigned part, const char* const* names, int count,
                                     void (*line)(const char*))
{
  using namespace Vorn;
  try
  {
    SETUP*            setup = SETUP_ask_setup_in_part(part);
    std::vector<OPR*> all;
    if (setup)
      setup->GetAllOperations(all);
    std::vector<OPR*> operations;
    for (int i = 0; i < count; ++i)
    {
      const std::string name  = names && names[i] ? names[i] : "";
      OPR*              found = nullptr;
      for (OPR* operation : all)
        if (operation->GetName().str() == name)
          found = operation;
      if (!found)
      {
        if (line)
          line(("Unknown operation " + name).c_str());
        return -2;
      }
      operations.push_back(found);
    }
    SETUP_set_current_setup(setup);
    std::unique_ptr<Cam::ProgramSequencer> sequencer(Cam::ProgramSequencer::Create(operations));
    sequencer->Generate();
    SETUP_set_current_setup(nullptr);
    return static_cast<int>(operations.size());
  }
  catch (const Error::Exception& error)
  {
    SETUP_set_current_setup(nullptr);
    error.Report();
    return -1;
  }
}
