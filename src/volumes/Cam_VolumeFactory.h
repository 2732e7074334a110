#pragma once
// The volume factory: the lighter way to a feature's cut volume. For feature types whose shape
// follows from a few named attributes (round holes and pockets, planar rectangular faces, stepped
// holes and pockets) it makes one creator per feature, keeps it linked and asks it for the kernel
// bodies; for an operation it runs the tool-path calculator.
//
// Vorn::Cam::VolumeFactory is one process-wide transient object (GetInstance), in the host's
// collection of transient objects. Its creators (subclasses of FeatureVolumeCreator, answering
// IFeatureVolume) are transient objects it owns: they are deleted with it. A creator holds the
// feature it works for and the feature attributes it read (a reference set); when one of those
// attributes changes, the update log tells the creator, which passes the change on. Creators
// hold no bodies between requests: every CreateVolume builds new kernel bodies, which belong to
// the caller.
//
// Which creator a type gets, first match (type names as the feature gives them):
//   "SIMPLE_HOLE", "THREADED_SIMPLE_HOLE", "HOLE_ROUND_STRAIGHT", "HOLE_ROUND_STRAIGHT_THREAD",
//   "POCKET_ROUND_STRAIGHT", "POCKET_ROUND_STRAIGHT_THREAD" in any case   CylinderVolume
//   "SURFACE_PLANAR_RECTANGULAR", "SURFACE_PLANAR" in any case             SurfaceRectangularVolume
//   containing "CORNER_NOTCH_STRAIGHT" (exact case)                        none
//   "STEP1HOLE" or derived from it in the engine's type tree               SteppedFeatureVolume,
//   hole "STEP1POCKET" or derived from it SteppedFeatureVolume, pocket anything else none
// ExtrudeFloorVolume is never picked: the host makes it through its factory.
//
// The instance is remembered by tag, so a factory that disappeared without its hooks (a session
// reset) is never answered again. Undo bringing a deleted factory back takes it out of the
// transient collection and forgets it: the next GetInstance makes a new, empty one.

#include "foundation/schema/Schema.h"
#include "om/Member.h"
#include "sys/Types.h"
#include "sys/Vector3.h"

#include <vector>

class OPR;

namespace Vorn::Cam
{
class IAttribute;
class IFeature;

// The kernel bodies of a feature's cut volume; each creator answers its own.
class IFeatureVolume : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureVolume";
  ~IFeatureVolume() override                  = default;

  // New kernel bodies (0 = none) owned by the caller.
  virtual std::vector<int> CreateVolume();
};

// The volume of objects seen from a direction; no class implements it.
class IVolumeInferred : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IVolumeInferred";
  ~IVolumeInferred() override                 = default;

  virtual int CreateVolume(const std::vector<OM::Object*>& objects, const Math::Vector3& direction);
};

class VolumeCreator : public Schema::Generated<VolumeCreator, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(VolumeCreator);

public:
  static constexpr const char* kClassName = "Vorn::Cam::VolumeCreator";
  static int                   ThisClassId;

  // Initialises the creator as a tagged object in the part of owner (the work part for none).
  void InitCreate(const OM::Object* owner);

  // The tool united into the target: 0 when both are 0, the other tag when one is 0, else the
  // first body of one kernel unite (further result bodies are deleted). A unite that gives no body
  // keeps the target as it was (the tool is deleted). A unite the kernel reports as failed (21601)
  // is tried once more with the tool turned inside out, and no more.
  static int UniteBodies(int target, int tool);
  // The tool united with every body built so far, the first of them the target: every body the
  // kernel gives back, the target's first, so that a piece apart from the others keeps its
  // material. A unite that gives no body keeps the bodies and the tool as they were. Zero tags
  // are left out.
  static std::vector<int> UniteBodies(const std::vector<int>& bodies, int tool);

protected:
  VolumeCreator() = default;
};

class FeatureVolumeCreator : public Schema::Generated<FeatureVolumeCreator, VolumeCreator>
{
  MF_SCHEMA_CLASS(FeatureVolumeCreator);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureVolumeCreator";
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId, m_featureAttId;

  // Initialises the creator in the feature's part and sets its feature; reports "pObj != nullptr"
  // when the feature is no object-model object.
  void InitCreate(const IFeature* feature);

  void SetFeature(const IFeature* feature);
  // The referenced feature; null when none (or it was deleted).
  const IFeature* GetFeature() const;
  // Adds an attribute object of the feature to the attributes whose changes the creator hears;
  // anything that is no attribute object is ignored.
  void                     RegisterAttribute(IAttribute* attribute);
  std::vector<OM::Object*> GetAttributesRange() const;

  OM::UpdateResult update() override { return OM::UpdateResult::Updated; }

  OM::LinkSet m_attributes;
  tag_t       m_feature = NULL_TAG;

protected:
  FeatureVolumeCreator() = default;
  // A change of a registered attribute is passed on (the creator counts as changed); others not.
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
};

class VolumeFactory : public Schema::Generated<VolumeFactory, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(VolumeFactory);

public:
  static constexpr const char* kClassName = "Vorn::Cam::VolumeFactory";
  static int                   ThisClassId;
  static OM::AttributeId       m_bodyMapAttId, m_featureVolumeCreatorsAttId;

  // The process-wide factory, made (and put in the host's transient collection) when none exists.
  static VolumeFactory* GetInstance();

  void InitCreate();

  // The cut volume of the feature by its creator (see the header comment); empty for a null
  // feature, a type that gets no creator or a creator that cannot build its shape.
  std::vector<int> CreateVolume(const IFeature* feature);
  // The bodies the operation's tool path sweeps (the tool-path calculator); empty until that
  // calculator exists. Reports "pOperation != nullptr" for none.
  std::vector<int> CreateVolumes(const OPR* operation);

  // The creators, in the order they were made.
  std::vector<VolumeCreator*> GetFeatureVolumeCreatorsRange() const;
  // The creator kept for the feature (compared by the feature's identity); null when none.
  FeatureVolumeCreator* FindCreator(const IFeature* feature) const;

  void cascade_disconnect() override;
  void on_undo_allocate() override;

  void*       m_bodyMap = nullptr; // reserved: no body cache is kept
  OM::LinkSet m_featureVolumeCreators;

protected:
  VolumeFactory() = default;

private:
  bool AddCreator(VolumeCreator* creator);
  // Deletes the creators and lets go of the instance.
  void        implement_disconnect();
  static void forgetInstance(const VolumeFactory* factory);
};

struct VolumeFactoryFactory
{
private:
  friend class VolumeFactory;
  static VolumeFactory* Create();
};

struct VolumeCreatorFactory
{
  static VolumeCreator* Create(const OM::Object* owner);
};

struct FeatureVolumeCreatorFactory
{
  static FeatureVolumeCreator* Create(const IFeature* feature);
};

// Registers the classes of the factory and its creators (run at library load; again is harmless).
void RegisterFeatureVolumeSchemas();
// Registers the factory as the feature object model's volume entry (featureVolume), keeping the
// other entries as they are. Run at library load.
void RegisterFeatureVolumeEntry();
} // namespace Vorn::Cam
