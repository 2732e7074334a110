#pragma once
// Vorn::Cam::ProgramSequencer: files operations into the program-order view of the setup. Each
// operation goes into the program group (NCTASK) of the name it is given and, inside the groups,
// follows the operation before it in its sequence, so that the program runs the operations in
// the order the sequence lists them. A group of that name is searched for from the operation
// before (its ancestors, then the groups that follow it) or, for the first of a sequence, below
// the sequence root; a missing one is made by the concrete sequencer.
//
// Names match without regard to case and, when no group bears the name itself, by prefix: "DRILL"
// finds "DRILL_1". An operation is filed once: a later sequence that lists it again skips it.
//
// Two sequencers exist: the one of the feature process generation (sequences from the operation
// sets the rule engine computed, missing groups made from the "hole_making" template "PROGRAM")
// and the re-ordering of given operations (each keeps the name of the group it is in; missing
// groups are copies of an existing group of that name). Both are made only by Create; the caller
// owns the result. Nothing here raises; contract checks report through the host's assertion
// facility while it checks, and host errors pass to the caller.

#include <string>
#include <utility>
#include <vector>

class OPR;
class PARAM;
class NCTASK;

namespace Vorn::Cam
{
class FeatureProcessGeneration;
class ProcessGeneration;

class ProgramSequencer
{
public:
  using Item     = std::pair<OPR*, std::string>;
  using Sequence = std::vector<Item>;

  // The sequencer of a feature process generation; both are borrowed.
  static ProgramSequencer* Create(FeatureProcessGeneration* generation,
                                  ProcessGeneration*        processGeneration);
  // Re-files the operations in the given order.
  static ProgramSequencer* Create(const std::vector<OPR*>& operations);

  virtual ~ProgramSequencer()                          = default;
  ProgramSequencer(const ProgramSequencer&)            = delete;
  ProgramSequencer& operator=(const ProgramSequencer&) = delete;

  // Files every operation of every sequence; true in every case.
  virtual bool                  Generate();
  virtual std::vector<Sequence> CollectSequences() = 0;
  // A new program group that is a member of parent; null when none can be made there.
  virtual NCTASK* CreateProgramGroup(NCTASK* parent, const std::string& name) = 0;
  // A new program group that the search for a successor of predecessor finds; null for none.
  virtual NCTASK* CreateSuccessorProgramGroup(NCTASK* root, OPR* predecessor,
                                              const std::string& name) = 0;

  NCTASK* SequenceRoot() const { return m_pSequenceRoot; }

  // The program group an object sits in (its parent 1 when it has more than one, else parent 0);
  // null when that is no program group.
  static NCTASK* ProgramParent(const PARAM* object);
  // The program group of the operation's program view; null when none.
  static NCTASK* CurrentProgramGroup(const OPR* operation);

protected:
  ProgramSequencer();

  NCTASK* RetrieveProgramGroup(NCTASK* pSequenceRoot, OPR* pPredecessor,
                               const std::string& strProgramGroupName);
  NCTASK* FindMatchingAncestor(NCTASK* root, PARAM* pChild, const std::string& name) const;
  NCTASK* FindMatchingOffspring(NCTASK* root, const std::string& name) const;
  NCTASK* FindMatchingSuccessor(NCTASK* root, OPR* pPredecessor, const std::string& name) const;
  bool    IsSuccessor(NCTASK* pRoot, OPR* pPredecessor, OPR* pSuccessor) const;
  bool MatchesName(const NCTASK* pTask, const std::string& strProgramGroupName, bool exact) const;
  std::vector<PARAM*> GetTasks(NCTASK* pProgram) const;
  std::vector<PARAM*> GetOperations(NCTASK* pProgram) const;
  NCTASK*             GetDefaultTaskRoot() const;

private:
  void MakeSuccessor(NCTASK* pProgramGroup, OPR* pPredecessor, OPR* pSuccessor);
  void SetTaskRoot(NCTASK* task);

  NCTASK*           m_pSequenceRoot = nullptr;
  std::vector<OPR*> m_filed;
};

// The sequencer of the feature process generation.
class ProcessGenerationSequencer : public ProgramSequencer
{
public:
  ProcessGenerationSequencer(FeatureProcessGeneration* generation,
                             ProcessGeneration*        processGeneration);

  std::vector<Sequence> CollectSequences() override;
  NCTASK*               CreateProgramGroup(NCTASK* parent, const std::string& name) override;
  NCTASK*               CreateSuccessorProgramGroup(NCTASK* root, OPR* predecessor,
                                                    const std::string& name) override;

  // The rule's "PROGRAM_ORDER_GROUP", else the group the operation sits in, else the operation
  // class of its rule object without its package.
  std::string GetProgramGroupName(const OPR* operation, const std::string& ruleOperation);

private:
  FeatureProcessGeneration* m_generation;
  ProcessGeneration*        m_processGeneration;
};
} // namespace Vorn::Cam
