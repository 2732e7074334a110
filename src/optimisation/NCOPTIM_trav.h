#pragma once
// Vorn::NCOPTIM_trav: the optimize-traverse group. A program-order group of hole-making style
// operations that the system machines as one combined, re-sequenced path.
//
// Which operations may share it: operations (legacy hole making, HMOP and PMOP_fb, or feature
// operations) with the same tool, the same operation class and, for legacy operations, the same
// machine coordinate system (origins within 1e-10 and equal orientations; any MCS when the
// multiple-MCS switch of the feature manager is on); a feature operation may not machine a
// machining feature that the group machines already. Refusals with a reason write it into the
// caller's buffer; the others leave it empty.
//
// For feature operations the group keeps the order of their machining features in a feature list
// of its own (parameter 5563): the shortest travel found when it is made (first feature kept
// first), new features appended, gone ones dropped, or the order the user gives. Generation of
// feature operations goes through the host's optimize output; legacy hole making through the item
// manager (ODM), which the legacy generation services provide.
//
// Merge-path groups of older parts (variant types 100 and 110) become the host's merge-path
// classes when loaded, with one delegate object each.
#include "cam/OptimizeOutput.h"
#include "optimisation/NCOPTIM.h"

#include <utility>

#include <vector>

struct RING_node_s;

namespace Vorn::Cam
{
class IFeature;
class IInProcessFeature;
} // namespace Vorn::Cam

namespace Vorn
{
class ODM;

class NCOPTIM_trav : public Cam::Schema::Generated<NCOPTIM_trav, NCOPTIM>,
                     public CamHost::IOptimizeOutputSource
{
  MF_SCHEMA_CLASS(NCOPTIM_trav);

public:
  static constexpr const char* kClassName = "Vorn::NCOPTIM_trav";
  static int                   ThisClassId;
  static OM::AttributeId       odmAttId, m_featureChangedAttId;

  static constexpr int kResequenceMethod = 5500;
  static constexpr int kDistanceMethod   = 5503;
  static constexpr int kCollisionCheck   = 5550;
  static constexpr int kFeatureList      = 5563;
  static constexpr int kDelegate         = 9130;
  static constexpr int kMcs              = 59;
  static constexpr int kMessageLength    = 256; // bytes of a refusal buffer, with the 0

  enum OptimizeGroupType
  {
    kNone             = 0,
    kLegacyHoleMaking = 1,
    kHoleDrilling     = 2,
    kCylinderMilling  = 3,
    kThreadMilling    = 4,
    kChamferMilling   = 5,
    kRadialGroove     = 6,
  };

  // A new group in the part (the work part for NULL_TAG), resequencing method 1; a condemned one
  // is condemned at once (it goes with the next update unless taken into use).
  static NCOPTIM_trav* Create(tag_t part, bool condemned = false);

  // ---- feature operations ----
  // Appends the in-process features' machining features of every feature-operation member
  // (suppressed ones too), in member order; nothing when the first member is no feature operation.
  virtual void GetFeaturesFromOperations(std::vector<Cam::IFeature*>& out) const;
  // Stores a new order of exactly the stored features; the group must then be regenerated.
  virtual bool SetFeatureSequence(const std::vector<Cam::IFeature*>& sequence);
  // The stored order brought up to date with the members (made by the shortest travel the first
  // time).
  virtual void GetFeatures(std::vector<Cam::IFeature*>& out);
  // Whether adding the operations would machine a machining feature twice in the group.
  virtual bool              HasSameMachiningFeature(int count, OPR* const* operations) const;
  virtual void              InitNcmWithFirstOpr();
  virtual OptimizeGroupType GetType() const;

  // ---- item manager of legacy hole making ----
  virtual void create_odm(RING_header_s* mergedPath);
  virtual void set_odm(ODM* odm);
  virtual void delete_odm();
  virtual ODM* ask_odm() const;

  static bool IsNewOprType(const OPR* operation);
  // Whether two operations may share a group; the reason of a refusal goes into message (at least
  // kMessageLength bytes) when one is given.
  static bool IsSimilarOpr(const OPR* a, const OPR* b, char* message);

  bool IsToolAxisConstant() const;
  bool IsToolAxisEqualToMCS(Cam::IInProcessFeature* feature) const;
  void PostToolAxisType(MOM* mom, int type) const;
  void addToolAxisTypeVariable(MOM* mom) const;
  bool IsFeatureChanged() const { return m_featureChanged; }
  void SetFeatureChanged(bool changed);

  // ---- overrides ----
  const char*   ask_ui_class_name() const override;
  void          ask_help_context(char* buffer, int size) const override;
  NCOPTIM_trav* create_dup(const char* name) const;
  NCOPTIM_trav* create_dup_and_name() const;
  bool          can_accept_object(const PARAM* object, char* message) const override;
  bool          CanAcceptObjects(int count, const tag_t* tags,
                                 std::vector<UString>* messages) const override;
  bool          remove_from_member_list(PARAM* object) override;
  bool          remove_from_list(PARAM* object) override;
  // Previews the optimised order of a legacy group; 0 when refused.
  int    optimize(void (*callback)(int, const std::vector<UString>&));
  PARAM* ask_tool_used() const override;
  void   pre_generate() override;
  void   post_generate() override;
  int    generate_path() override;
  void   add_vars(MOM* mom) override;

  // The combined path of feature operations is written by the host's optimize output from these.
  void*        GetInterfaceByTypeInfo(const std::type_info& type) override;
  PATH_entity* GetOptimizeOutputPath() const override;
  void         GetOptimizeOutputFeatures(std::vector<OM::Object*>& inProcess) const override;

  // Conversion of merge-path groups of older parts (also run after a save).
  static void PostLoadProcessing(OM::Object* object);
  static void PostSaveProcessing(OM::Object* object);

  void* odm              = nullptr; // the item manager (ODM) of this generation or preview
  bool  m_featureChanged = false;

protected:
  NCOPTIM_trav() = default;

private:
  void init_object(tag_t part, bool condemned);
  void implement_post_load();
  // Drops the removed member from the generation snapshot and the path with the last operation.
  void afterRemoval(PARAM* member);
  OPR* firstMember() const;
  // Takes the merged ring's filters back from the member's output ring.
  void unshareMergedPath(const OPR* member);

  // The members' output rings that share the merged ring's filters in this generation.
  std::vector<std::pair<tag_t, std::vector<RING_node_s*>>> m_sharedFilters;
};
} // namespace Vorn
