#pragma once
// Parts: the host objects that own every other persistent object of a model, with their units,
// the work and root part of the session, entity states and cycling.
//
// Units. A part is in millimetres (PART_ask_units 0) or inches (1). The solid kernel works in
// metres, so every length crossing between a part and the kernel is scaled: part-to-kernel is
// 0.001 for millimetre parts and 0.0254 for inch parts; kernel-to-part is its inverse.
// PART_ask_ov_scale_factors answers (kernel-to-part, part-to-kernel) for the part of an object.
//
// Context. The work part is where new objects go (ObjectFactory::CreateObject puts them there);
// the root part is the top of the displayed assembly. The first part created or loaded becomes
// both when none is set. Part::Context::CoreContextStateSaver keeps both for a scope.
//
// Entity states (RM_entity): alive (0), asleep (1, kept but not shown nor updated), condemned
// (2, RM_entity::condemn: logged for deletion, deleted by the next update), out of date (3,
// needs update; alive again once update() succeeds), got dumb (4, lost its parametric
// definition; kept as plain data and not updated).

#include "om/Entity.h"
#include "om/OmTypes.h"
#include "sys/UString.h"

#include <string>
#include <vector>

// Error codes of parts and part files (range 3610001 .. 3610099).
namespace Vorn::Part
{
inline constexpr int kErrorNotPartFile      = 3610001; // not a database or not a part file
inline constexpr int kErrorDamaged          = 3610002; // truncated, inconsistent or bad values
inline constexpr int kErrorUnknownClass     = 3610003; // class not registered in this session
inline constexpr int kErrorUnknownAttribute = 3610004; // attribute number unknown to its class
inline constexpr int kErrorNewerSchema      = 3610005; // stored schema version above registered
inline constexpr int kErrorWrite            = 3610006; // saving failed; the old file is intact
inline constexpr int kErrorNotAPart         = 3610007; // tag names no part
inline constexpr int kErrorOpen             = 3610008; // file cannot be opened
inline constexpr int kErrorSection          = 3610009; // a registered section refused its rows
} // namespace Vorn::Part

enum PART_units_t
{
  PART_millimetres = 0,
  PART_inches      = 1,
};

enum PART_entity_state_t : std::uint8_t
{
  PART_state_alive       = 0,
  PART_state_asleep      = 1,
  PART_state_condemned   = 2,
  PART_state_out_of_date = 3,
  PART_state_got_dumb    = 4,
};

// The host release that writes part files. A part file records the release that saved it (header
// key "release"); a file without one is taken as written by this release.
inline constexpr int PART_current_release = 60;

// The part object. Its own part is itself.
class PART_part : public Vorn::CSO
{
public:
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_unitsAttId, m_fileNameAttId, m_loadStateAttId,
      m_conversionDoneAttId;

  int         m_units = PART_millimetres;
  std::string m_fileName;              // transient: where it was loaded from or saved to
  int         m_loadState      = 2;    // transient: 0 not loaded, 1 partially (stubs), 2 fully
  bool        m_conversionDone = true; // transient: older objects converted
  int         m_releaseNumber  = PART_current_release; // transient: release that wrote the file

  bool IsAllRMDataLoaded() const { return m_loadState == 2; }
  bool IsFullyLoaded() const { return m_loadState == 2; }

  static Vorn::OM::Object* CreatePartCallback(void* memory, int, void*);
};

// A new empty part, named (user name) and in the given units; it becomes the work and root part
// when none is set. Answers its tag.
tag_t PART_create_part(const char* name, PART_units_t units);

int  PART_ask_units(tag_t part); // 0 mm, 1 inch; raises kErrorNotAPart for a non-part
void PART_set_units(tag_t part, PART_units_t units);
// Of the part of the object (an object that is a part answers for itself).
void   PART_ask_ov_scale_factors(tag_t object, double* kernelToPart, double* partToKernel);
double PART_ask_part_to_kernel_scale(tag_t part);

// NULL_TAG when the object has none. A live kernel body, face or edge answers its body's part; its
// object is made now when it has none (kernel/SolidEntity.h).
tag_t              PART_ask_part_of_object(tag_t object);
tag_t              PART_ask_part_of_object_p(const Vorn::OM::Object* object);
std::vector<tag_t> PART_cycle_parts_in_world(); // every part, in creation order
std::string        PART_ask_filename_of_part(tag_t part);
bool               PART_is_fully_loaded(const char* fileName);
bool               PART_is_all_conversion_done(tag_t part);
// The release that last saved the part (PART_current_release for a part not yet saved); raises
// kErrorNotAPart for a non-part.
int PART_ask_release_number_p(tag_t part);

// Entities of the part in host order (creation order, loading keeps file order); with a class id
// only those of the class or a subclass, with an entity type only those answering it (-1 any).
std::vector<tag_t> PART_cycle_objects(tag_t part, int classId = 0, int entityType = -1);

PART_entity_state_t PART_ask_entity_state(tag_t entity);
void                PART_set_entity_state(tag_t entity, PART_entity_state_t state);

// The entity-state tests as the library asks them. An entity keeps one state, but condemning is
// logging for deletion: an entity logged for deletion and not yet deleted is condemned whatever
// its state, so an out-of-date entity or one that got dumb can be condemned as well. A tag that
// names no object answers as PART_ask_entity_state: condemned, and in no other state.
bool RM_ask_condemned_state(tag_t entity);
bool RM_ask_got_dumb_state(tag_t entity);
bool RM_ask_out_of_date_state(tag_t entity);

tag_t CONTEXT_ask_work_part();
tag_t CONTEXT_ask_root_part();

namespace Vorn::Part
{
tag_t      GetPartTagOfObject(const OM::Object* object);
PART_part* GetPartOfObject(tag_t object);

class Context
{
public:
  static PART_part* GetCoreWorkPart();
  static tag_t      GetCoreWorkPartTag();
  static tag_t      GetCoreRootPartTag();
  static tag_t      GetCoreWorkOccTag(); // the work part's occurrence; NULL_TAG at the top
  static void       SetWorkPart(tag_t part);
  static void       SetRootPart(tag_t part);

  // Keeps the work and root part for a scope and puts them back at its end, also when the scope
  // is left by an exception.
  class CoreContextStateSaver
  {
  public:
    CoreContextStateSaver();
    ~CoreContextStateSaver();
    CoreContextStateSaver(const CoreContextStateSaver&)            = delete;
    CoreContextStateSaver& operator=(const CoreContextStateSaver&) = delete;

    // Works in the part as the top of its own structure: it becomes both the root and the work
    // part, so objects made meanwhile go into it. NULL_TAG leaves the context as it is; a tag that
    // names no part raises Part::kErrorNotAPart with the context unchanged.
    void SetRootPart(tag_t part);
    // Puts the saved work and root part back now (the destructor does it again, harmlessly).
    void RestoreContext();
    // Runs the job with the part as root and work part (SetRootPart) and puts the caller's
    // context back afterwards, whether the job returns or raises.
    template <typename Job> static void ExecuteWithRootPart(tag_t part, Job&& job)
    {
      CoreContextStateSaver saver;
      saver.SetRootPart(part);
      job();
    }

  private:
    tag_t m_work;
    tag_t m_root;
  };
};

// Registers PART_part (done at load of the part service; tests may call it again).
void RegisterPartClasses();
} // namespace Vorn::Part
