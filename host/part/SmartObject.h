#pragma once
// Smart objects: model objects defined by other objects (their parents) and by parameters, which
// re-evaluate themselves when a parent changes. Transforms (Xform.h), coordinate systems
// (Csystem.h) and directions (Dirr.h) are smart objects.
//
// A smart object keeps its parents as references in list order. When a parent reports a change
// through the update log, the object re-evaluates (Evaluate) and passes the change on, so the
// features that hold it hear of it in the same update. SO_update_called_from_replace evaluates at
// once: it is what a caller uses after writing the parameters in place.
//
// Update options (given at creation and to SO_update_called_from_replace): 0 the object keeps its
// values until it is asked to update, 1 it also follows its parents, 2 it follows its parents and
// its parameters (the associative form the features ask for). Every option re-evaluates when
// SO_update_called_from_replace is called; other values raise kErrorBadUpdateOption.
//
// An internal smart object (SO_IsSoInternal) is one made to serve another smart object, not
// shown or selected on its own; the features count it as usable geometry although it is not alive
// as an entity of the part.

#include "om/Entity.h"
#include "om/OmTypes.h"

#include <cstdint>
#include <vector>

namespace Vorn
{
// Change flags with which a smart object reports a new evaluation ("geometry changed").
inline constexpr std::uint32_t kSmartObjectChangedFlags = 0x1;

class SmartObject : public CSO
{
public:
  static constexpr const char* kClassName = "Vorn::SmartObject";
  static int                   ThisClassId;
  static OM::AttributeId       m_parentsAttId, m_updateOptionAttId, m_internalAttId;

  const std::vector<tag_t>& GetParents() const { return m_parents; }
  void                      SetParents(const std::vector<tag_t>& parents);
  int                       GetUpdateOption() const { return m_updateOption; }
  void                      SetUpdateOption(int option);
  bool                      IsInternal() const { return m_internal; }
  void                      SetInternal(bool internal);

  // Recomputes the object's values from its parents and parameters; the base has none.
  virtual void Evaluate() {}
  // A new smart object of the same kind and values with the given parents in place of its own
  // (same order), in the part of owner (the work part for NULL_TAG). Answers its tag.
  virtual tag_t CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const = 0;

  void notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                        OM::MethodicObject* other, const OM::ChangedFlags& flags,
                        bool* pass) override;

  std::vector<tag_t> m_parents;
  int                m_updateOption = 0;
  bool               m_internal     = false;

protected:
  // For the create functions: option checked, owner's part joined.
  void InitSmartObject(tag_t owner, int updateOption);
};

// Raises kErrorBadUpdateOption for an option outside 0 .. 2.
void         CheckUpdateOption(int option);
SmartObject* AskSmartObject(tag_t tag); // raises kErrorNotASmartObject
} // namespace Vorn

bool SO_is_so(tag_t tag);
// The tag names a smart object made to serve another one.
bool SO_IsSoInternal(tag_t tag);
// Appends the parents of a smart object, each once: option 20 also the parents of smart parents
// (nearest first, depth first), any other option the direct parents. A tag that is not a smart
// object has none. Deleted parents are not listed.
void SO_ask_parents(tag_t so, int option, std::vector<tag_t>& parents);
// Re-evaluates the smart object now and reports it changed, after its parameters were written
// in place. Raises kErrorNotASmartObject or kErrorBadUpdateOption.
void SO_update_called_from_replace(tag_t so, int option);

// Maps one parent of a smart object that is being copied: answers true and the parent's
// counterpart in *match, or false when there is none.
using SO_copy_cb_t = bool (*)(tag_t parent, void* clientData, tag_t* match);

// Copies a smart object with its parents mapped: a parent that is itself a smart object is copied
// the same way (recursively), any other parent is mapped by the callback. The copy joins the part
// of the first mapped parent that is an object of the model, else the work part. When a parent
// cannot be mapped (the callback answers false or a null match), nothing is left made and the
// answer is NULL_TAG. A tag that is not a smart object gives NULL_TAG.
tag_t PARAM_copy_smart_object_with_cb(tag_t so, SO_copy_cb_t callback, void* clientData);

namespace Vorn
{
// Registers the smart-object, transform, coordinate-system, matrix and direction classes (done
// when the part service loads; tests may call it again).
void RegisterSmartObjectClasses();
void RegisterSmartObjectBase();
} // namespace Vorn
