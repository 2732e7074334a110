#pragma once
// Vorn::Cam::ReOrderProgramSequencer: files existing operations in the order the caller lists
// them, each into a group of the name of the program group it sits in now. Where the order asks
// for a group after one that holds a later operation, a copy of that group (same name, template
// and parameters) is made after the last member of its parent.

#include "process/Cam_ProgramSequencer.h"

namespace Vorn::Cam
{
class ReOrderProgramSequencer : public ProgramSequencer
{
public:
  explicit ReOrderProgramSequencer(std::vector<OPR*> operations);

  std::vector<Sequence> CollectSequences() override;
  NCTASK*               CreateProgramGroup(NCTASK* pRoot, const std::string& strName) override;
  NCTASK*               CreateSuccessorProgramGroup(NCTASK* pParent, OPR* pPredecessor,
                                                    const std::string& strName) override;

  // A copy of the group after the last member of its parent; null when none can be made.
  static NCTASK* DuplicateProgramGroup(NCTASK* pTemplate);

private:
  std::vector<OPR*> m_operations;
};
} // namespace Vorn::Cam
