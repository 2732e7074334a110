/*
 * Keeps two kinds of display state. Colour, translucency, layer, blanking and hidden views live in
 * an EntityDisplay object per entity, found or made through findState and writableState. Temporary
 * labels, highlights, refreshes and other session calls are only noted in the single Recorder;
 * nothing is drawn here. Reads fall back to defaults when an entity has no state, while writes
 * create it, log it for undo and then change it. Temporary items go to the open label, or to the
 * first label when none is open.
 */
#include "part/Display.h"

#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/EntityRecord.h"
#include "part/Part.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

namespace Vorn::Display
{
// Stored display state of one entity (see Display.h for the owner rules).
class EntityDisplay : public Part::EntityRecord<EntityDisplay>
{
public:
  static constexpr const char* kClassName = "Vorn::Display::EntityDisplay";
  static int                   ThisClassId;
  static AttributeId m_ownerAttId, m_colourAttId, m_translucencyAttId, m_layerAttId, m_blankedAttId,
      m_hiddenViewsAttId;

  int      m_colour       = 0;
  int      m_translucency = 0;
  // Only a starting value: writableState replaces it with the work layer when it makes the object.
  int      m_layer        = 1;
  bool     m_blanked      = false;
  // Sequence numbers of the views the entity is hidden in, each held at most once.
  Vla<int> m_hiddenViews;
};

int         EntityDisplay::ThisClassId = 0;
AttributeId EntityDisplay::m_ownerAttId, EntityDisplay::m_colourAttId,
    EntityDisplay::m_translucencyAttId, EntityDisplay::m_layerAttId, EntityDisplay::m_blankedAttId,
    EntityDisplay::m_hiddenViewsAttId;
} // namespace Vorn::Display

using Vorn::Display::EntityDisplay;
using Vorn::Display::Recorder;
using Vorn::Display::TempItem;
using Vorn::Display::TempLabel;

namespace
{
void registerClass()
{
  using D                                   = EntityDisplay;
  // m_owner comes from the EntityRecord base. m_hiddenViews is the one row of variable length, and
  // says so in both its storage flag and its type word.
  static const AttributeDescription kRows[] = {
      {&D::ThisClassId, &D::m_ownerAttId, "m_owner", nullptr, nullptr, 1, Member<&D::m_owner>(), 0,
       TypeWord(kTypeTag), kRefWordReference},
      {&D::ThisClassId, &D::m_colourAttId, "m_colour", nullptr, nullptr, 3, Member<&D::m_colour>(),
       0, TypeWord(kTypeInteger), 0},
      {&D::ThisClassId, &D::m_translucencyAttId, "m_translucency", nullptr, nullptr, 4,
       Member<&D::m_translucency>(), 0, TypeWord(kTypeInteger), 0},
      {&D::ThisClassId, &D::m_layerAttId, "m_layer", nullptr, nullptr, 5, Member<&D::m_layer>(), 0,
       TypeWord(kTypeInteger), 0},
      {&D::ThisClassId, &D::m_blankedAttId, "m_blanked", nullptr, nullptr, 6,
       Member<&D::m_blanked>(), 0, TypeWord(kTypeLogical), 0},
      {&D::ThisClassId, &D::m_hiddenViewsAttId, "m_hiddenViews", nullptr, nullptr, 7,
       Member<&D::m_hiddenViews>(), kAttVariableStorage, TypeWord(kTypeInteger, kDimensionVariable),
       0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      D::kClassName, 0, nullptr, &D::ThisClassId, 1, 0, nullptr, static_cast<int>(std::size(kRows)),
      kRows, "RM_entity", "Vorn::Display::EntityDisplay", 0, nullptr, 1, &CreateCallbackFor<D>,
      &SizeCallbackFor<D>, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerClass(), true);

EntityDisplay* findState(tag_t entity)
{
  // Never creates a state, so asking about an entity leaves its part unchanged.
  const std::vector<EntityDisplay*> states = EntityDisplay::OfEntity(entity);
  return states.empty() ? nullptr : states.front();
}

// The entity's state, made on first change and logged for undo; null for a tag naming nothing.
EntityDisplay* writableState(tag_t entity)
{
  EntityDisplay* d = findState(entity);
  if (!d)
  {
    // A kernel body, face or edge gets its object here (part/EntityRecord.h).
    d = EntityDisplay::Create(entity);
    if (!d)
      return nullptr;
    // Matches what ES_ask_entity_layer answered before the state existed. It also pins the layer:
    // colour an entity while the work layer is 5, and it stays on 5 when the work layer becomes 9.
    d->m_layer = Recorder::Get().workLayer;
  }
  // Logged before the caller writes its new value, so undo can bring back the old one. Setters
  // must therefore get the state here and not from findState.
  OM__log(d);
  return d;
}

// The returned reference points into the label's item vector, so the caller has to fill it before
// another item is added.
TempItem& addItem(Vorn::Display::TempKind kind)
{
  Recorder&  r     = Recorder::Get();
  TempLabel* label = r.OpenLabel();
  if (!label)
    label = &r.labels.front();
  // Falling back to the first label works because Clear leaves one in the list and deletion only
  // flags labels.
  TempItem item;
  item.kind = kind;
  label->items.push_back(item);
  return label->items.back();
}

class RecordingHighlighter : public Vorn::Display::IHighlighter
{
public:
  // The on or off state is fixed for the highlighter's lifetime and is recorded with each entity
  // it is given.
  explicit RecordingHighlighter(bool on) : m_on(on) {}
  void Add(tag_t entity) override
  {
    Recorder::Get().highlights.push_back({entity, m_on, "context"});
  }

private:
  bool m_on;
};
} // namespace

namespace Vorn::Display
{
Recorder::Recorder()
{
  // Shares its starting values with Clear, so a new recorder and a cleared one are alike.
  Clear();
}

Recorder& Recorder::Get()
{
  static Recorder recorder;
  return recorder;
}

const TempLabel* Recorder::FindLabel(int id) const
{
  for (const TempLabel& l : labels)
    if (l.id == id)
      return &l;
  return nullptr;
}

TempLabel* Recorder::OpenLabel()
{
  // Id and open flag must both agree, so a closed or deleted label is not found. The pointer goes
  // stale once a label is pushed.
  for (TempLabel& l : labels)
    if (l.id == openLabel && l.open)
      return &l;
  return nullptr;
}

bool Recorder::IsHighlighted(tag_t entity) const
{
  // Searched from the newest record back, so the last call wins: on followed by off answers false.
  // An entity without a record is not highlighted.
  for (auto it = highlights.rbegin(); it != highlights.rend(); ++it)
    if (it->entity == entity)
      return it->on;
  return false;
}

void Recorder::Clear()
{
  // One default label stays in the list as the target for items drawn while no label is open. New
  // ids start from 1, leaving 0 to mean no open label.
  labels.assign(1, TempLabel{});
  deletedLabels.clear();
  highlights.clear();
  regenerated.clear();
  previewBlankCalls.clear();
  previewBodies.clear();
  contextStarts         = 0;
  refreshes             = 0;
  attributeSeries.clear();
  closestColourAsks.clear();
  openLabel             = 0;
  nextLabel             = 1;
  workLayer             = 1;
  workViewSequence      = 1;
  ftrGeometryColor      = 36;
  holeBossGeometryColor = 108;
}

void HighlightContext::Start() const
{
  ++Recorder::Get().contextStarts;
}

IHighlighter* HighlightContext::GetHighlighter() const
{
  // The caller owns the object and gives it back through ReleaseHighlighter, which deletes it.
  return new RecordingHighlighter(m_highlight);
}

void HighlightContext::ReleaseHighlighter(IHighlighter* highlighter) const
{
  delete highlighter;
}
} // namespace Vorn::Display

int COLOR_ask_closest_color_in_displayed_part(int paletteIndex)
{
  // The index is recorded as asked, before clamping: 300 is noted as 300 and answered as 216, and
  // 0 is answered as 1.
  Recorder::Get().closestColourAsks.push_back(paletteIndex);
  return std::clamp(paletteIndex, 1, 216);
}

int BASE_OBJECT_set_color(tag_t object, int colour)
{
  const int code = ES_write_color(object, colour);
  auto&     series = Recorder::Get().attributeSeries;
  // Only a successful write counts, and only while the latest series is open.
  if (code == 0 && !series.empty() && series.back().open)
    series.back().coloured.push_back(object);
  return code;
}

int BASE_OBJECT_set_translucency(tag_t object, int translucency, bool /*update*/)
{
  return ES_write_translucency(object, translucency);
}

void DSS_ATTR_begin_series_of_changes(int count)
{
  // The count is kept as announced and is not compared with the changes that follow.
  Recorder::Get().attributeSeries.push_back(Vorn::Display::AttributeSeries{count, true, {}});
}

void DSS_ATTR_end_series_of_changes()
{
  auto& series = Recorder::Get().attributeSeries;
  // Closes the latest series but keeps it in the list; an end without a begin does nothing.
  if (!series.empty())
    series.back().open = false;
}

int ES_write_color(tag_t entity, int colour)
{
  // Checked before writableState, so a refused colour does not leave a new state behind. The other
  // setters with a range keep the same order.
  if (colour < 0 || colour > 216)
    return 1;
  EntityDisplay* d = writableState(entity);
  if (!d)
    return 1;
  d->m_colour = colour;
  return 0;
}

int ES_ask_color(tag_t entity)
{
  const EntityDisplay* d = findState(entity);
  return d ? d->m_colour : 0;
}

int ES_write_translucency(tag_t entity, int translucency)
{
  if (translucency < 0 || translucency > 100)
    return 1;
  EntityDisplay* d = writableState(entity);
  if (!d)
    return 1;
  d->m_translucency = translucency;
  return 0;
}

int ES_ask_translucency(tag_t entity)
{
  const EntityDisplay* d = findState(entity);
  return d ? d->m_translucency : 0;
}

int ES_ask_entity_layer(tag_t entity)
{
  const EntityDisplay* d = findState(entity);
  // An entity without a state follows the current work layer, so its answer changes when that
  // layer does.
  return d ? d->m_layer : Recorder::Get().workLayer;
}

int ES_set_layer(tag_t entity, int layer)
{
  // Accepts 257, one more than LAYER_set_global_work allows for the work layer.
  if (layer < 1 || layer > 257)
    return 1;
  EntityDisplay* d = writableState(entity);
  if (!d)
    return 1;
  d->m_layer = layer;
  return 0;
}

int LAYER_ask_global_work()
{
  return Recorder::Get().workLayer;
}

void LAYER_set_global_work(int layer)
{
  // A layer out of range is ignored without notice, and the old work layer stays.
  if (layer >= 1 && layer <= 256)
    Recorder::Get().workLayer = layer;
}

bool ES_is_blanked(tag_t entity)
{
  const EntityDisplay* d = findState(entity);
  return d && d->m_blanked;
}

int ES_set_blank_status(tag_t entity, bool blanked)
{
  // Makes a state even when blanked is false and the entity had none.
  EntityDisplay* d = writableState(entity);
  if (!d)
    return 1;
  d->m_blanked = blanked;
  return 0;
}

bool ES_is_hidden_in_view(tag_t entity, int viewSequence)
{
  const EntityDisplay* d = findState(entity);
  return d && std::find(d->m_hiddenViews.begin(), d->m_hiddenViews.end(), viewSequence) !=
                  d->m_hiddenViews.end();
}

int ES_set_hidden_in_view(tag_t entity, int viewSequence, bool hidden)
{
  EntityDisplay* d = writableState(entity);
  if (!d)
    return 1;
  auto& views = d->m_hiddenViews;
  // Removing first keeps the list free of duplicates and also serves to show the entity again.
  // From 3, 5, hiding in 5 again leaves 3, 5; showing in 3 leaves 5.
  views.erase(std::remove(views.begin(), views.end(), viewSequence), views.end());
  if (hidden)
    views.push_back(viewSequence);
  return 0;
}

int VIEW_ask_work_view_sequence()
{
  return Recorder::Get().workViewSequence;
}

tag_t ASSO_reassign_preview_body(tag_t kernelBody)
{
  // A null tag is passed straight back without being recorded.
  if (kernelBody == NULL_TAG)
    return NULL_TAG;
  Recorder::Get().previewBodies.push_back(kernelBody);
  return kernelBody;
}

void ASSO_blank_or_unblank_preview_bodies(bool blank, const std::vector<tag_t>& bodies)
{
  // Noted as one call even for an empty list. Bodies that cannot take a state are passed over,
  // since the result of each blanking is not looked at.
  Recorder::Get().previewBlankCalls.push_back({blank, bodies});
  for (tag_t b : bodies)
    ES_set_blank_status(b, blank);
}

void DSS_REGEN_regen_object(tag_t entity)
{
  Recorder::Get().regenerated.push_back(entity);
}

bool DSS_ask_attention_point(tag_t object, DSS_attention_point_context_s* context)
{
  auto* entity = dynamic_cast<Vorn::CSO*>(TAG_ask_pointer_of_tag(object));
  // The order of the tests matters: the entity is only asked once both it and the context are
  // known to be non-null.
  return entity && context && entity->ask_attention_point(context);
}

int CCD_ask_ftr_geometry_color()
{
  return Recorder::Get().ftrGeometryColor;
}

void CCD_set_ftr_geometry_color(int colour)
{
  Recorder::Get().ftrGeometryColor = colour;
}

int CCD_ask_hole_boss_geo_col()
{
  return Recorder::Get().holeBossGeometryColor;
}

void CCD_set_hole_boss_geo_col(int colour)
{
  Recorder::Get().holeBossGeometryColor = colour;
}

int DSS_TEMP_new_label()
{
  Recorder& r = Recorder::Get();
  // Labels do not nest, so a new one closes the one before. This must precede the push_back below,
  // which may move the labels and leave the pointer dangling.
  if (TempLabel* open = r.OpenLabel())
    open->open = false;
  TempLabel label;
  label.id   = r.nextLabel++;
  label.open = true;
  r.labels.push_back(label);
  r.openLabel = label.id;
  return label.id;
}

void DSS_TEMP_end_label()
{
  Recorder& r = Recorder::Get();
  if (TempLabel* open = r.OpenLabel())
    open->open = false;
  // From here on new items go to the first label until another is opened.
  r.openLabel = 0;
}

int DSS_TEMP_delete_by_label(int label, const DSS_view_spec_t*, int)
{
  Recorder& r = Recorder::Get();
  // The label stays in the list with its items and is only flagged, so FindLabel still answers it.
  // Label 0, an unknown id and a second deletion return 1.
  for (TempLabel& l : r.labels)
    if (l.id == label && label != 0 && !l.deleted)
    {
      l.deleted = true;
      l.open    = false;
      // Deleting the open label leaves none open, so later items go to the first one.
      if (r.openLabel == label)
        r.openLabel = 0;
      r.deletedLabels.push_back(label);
      return 0;
    }
  return 1;
}

void DSS_TEMP_display_coordinate_system(const DSS_view_spec_t*, int, const double origin[3],
                                        const double matrix[9], double, const char* const labels[3])
{
  TempItem& item = addItem(Vorn::Display::TempKind::CoordinateSystem);
  for (int i = 0; i < 3; ++i)
  {
    item.origin[i]    = origin ? origin[i] : 0.0;
    // Elements 6 to 8 are the third row, so the item keeps the Z axis alone and not the other two.
    item.direction[i] = matrix ? matrix[6 + i] : 0.0;
  }
  // Joined with single spaces: "X", "Y", "Z" become "X Y Z". A null label adds no text but keeps
  // its space, so "X", null, "Z" has two spaces in the middle.
  if (labels)
    for (int i = 0; i < 3; ++i)
      item.text += std::string(i ? " " : "") + (labels[i] ? labels[i] : "");
}

void DSS_TEMP_display_entity(tag_t entity, int colour, int mode)
{
  TempItem& item = addItem(Vorn::Display::TempKind::Entity);
  item.entity    = entity;
  item.colour    = colour;
  item.mode      = mode;
}

void DSS_TEMP_display_text(const DSS_view_spec_t*, const double position[3], const char* text,
                           double characterSize, int colour)
{
  TempItem& item = addItem(Vorn::Display::TempKind::Text);
  // A missing position is recorded as the origin, and a missing text as an empty one, so the item
  // is added either way.
  for (int i = 0; i < 3; ++i)
    item.origin[i] = position ? position[i] : 0.0;
  item.text   = text ? text : "";
  item.size   = characterSize;
  item.colour = colour;
}

void base_Display_DrawLabConeHead(const conehead_param_t* param)
{
  // Returns before addItem, so a null parameter leaves no blank item.
  if (!param)
    return;
  TempItem& item = addItem(Vorn::Display::TempKind::ConeHead);
  item.colour    = param->colour;
  for (int i = 0; i < 3; ++i)
  {
    item.origin[i]    = param->origin[i];
    item.direction[i] = param->direction[i];
  }
  item.text = param->label ? param->label : "";
}

void DSS_TEMP_display_coneheads(int, int colour, int count, int, double, double, double, int, int,
                                const double positions[], const double directions[], bool)
{
  if (count < 1 || !positions || !directions)
    return;
  for (int n = 0; n < count; ++n)
  {
    // One item per cone head, with a new reference each time because the previous append may have
    // moved the items. Coordinates are packed in threes: head 2 reads elements 6 to 8 of both
    // arrays.
    TempItem& item = addItem(Vorn::Display::TempKind::ConeHead);
    item.colour    = colour;
    for (int i = 0; i < 3; ++i)
    {
      item.origin[i]    = positions[3 * n + i];
      item.direction[i] = directions[3 * n + i];
    }
  }
}

void DSS_refresh_display()
{
  ++Recorder::Get().refreshes;
}

void DSS_HILT_highlight_list(const std::vector<tag_t>& entities, int mode)
{
  // Mode 3 records the entities as switched off; other modes record them as on. IsHighlighted then
  // reads the latest record.
  for (tag_t e : entities)
    Recorder::Get().highlights.push_back({e, mode != 3, "list"});
}

void DSS_HILT_highlight_in_context(Vorn::Display::IHighlighter* highlighter, tag_t entity)
{
  if (highlighter)
    highlighter->Add(entity);
}
