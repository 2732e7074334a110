#pragma once
// Display of entities: colours, translucency, layers, blanking, hidden-in-view, preview bodies,
// temporary display under labels and highlighting.
//
// Stored display state. Colour, translucency, layer, blank status and the views an entity is
// hidden in belong to the entity and are kept in an object of the part (class
// "Vorn::Display::EntityDisplay"), made on the first change: part files store it for object-model
// entities and undo marks cover it. Kernel entities (preview bodies are kernel bodies, whose host
// tag is the kernel tag) are objects of the part of their body (kernel/SolidEntity.h), so their
// state is kept like that of any object and follows the entity through save and load; the state of
// an entity of a body in no part lasts for the session. Defaults: colour 0 (the part's default),
// translucency 0, the work layer at the first change (LAYER_ask_global_work, 1 at start), shown.
// Layers are 1 .. 257; 257 is the layer the CAM application parks blanked preview bodies on.
//
// Session display. There is no graphics window here: temporary display, highlighting and
// regeneration are recorded by the Recorder (readable, and cleared with Clear). A temporary
// display label is opened with DSS_TEMP_new_label, collects what is shown until DSS_TEMP_end_label
// and is removed with DSS_TEMP_delete_by_label; the recorder keeps the order of deletion. Shown
// while no label is open, an item goes to label 0 (not deletable by label).
//
// Calls that answer int answer 0 for success and 1 for a refused argument (unknown label, layer
// out of range, null tag); nothing changes then.

#include "sys/Types.h"
#include "sys/UString.h"

#include <string>
#include <vector>

namespace Vorn::Display
{
// What the highlight service is handed by a highlight context.
class IHighlighter
{
public:
  virtual ~IHighlighter()        = default;
  virtual void Add(tag_t entity) = 0;
};

// The host's highlight request passed to an object's highlight operation.
class IHighlightContext
{
public:
  virtual ~IHighlightContext()                 = default;
  virtual void          Start() const          = 0; // called once before the object's entities
  virtual bool          IsHighlight() const    = 0;
  virtual bool          IsUnhighlight() const  = 0;
  virtual IHighlighter* GetHighlighter() const = 0;
  virtual void          ReleaseHighlighter(IHighlighter* highlighter) const = 0;
};

// The host's context: highlights (or removes highlighting) and records through the Recorder.
class HighlightContext : public IHighlightContext
{
public:
  explicit HighlightContext(bool highlight) : m_highlight(highlight) {}
  void          Start() const override;
  bool          IsHighlight() const override { return m_highlight; }
  bool          IsUnhighlight() const override { return !m_highlight; }
  IHighlighter* GetHighlighter() const override;
  void          ReleaseHighlighter(IHighlighter* highlighter) const override;

private:
  bool m_highlight;
};

enum class TempKind
{
  Entity,           // CAMGEOM_display_entity
  CoordinateSystem, // DSS_TEMP_display_coordinate_system
  ConeHead,         // base_Display_DrawLabConeHead
  Text,             // DSS_TEMP_display_text
};

struct TempItem
{
  TempKind    kind   = TempKind::Entity;
  tag_t       entity = NULL_TAG;
  int         colour = 0;
  int         mode   = 0;
  double      origin[3]{};
  double      direction[3]{}; // cone head axis, or the coordinate system's Z
  double      size = 0.0;     // character size of a text
  std::string text;           // labels ("X Y Z", the cone head's) or the text shown
};

struct TempLabel
{
  int                   id      = 0;
  bool                  open    = false;
  bool                  deleted = false;
  std::vector<TempItem> items;
};

struct HighlightEvent
{
  tag_t       entity;
  bool        on;
  const char* via; // "list", "context"
};

// One series of display attribute changes: the number of objects announced at its start and the
// objects whose colour was set in it, in order.
struct AttributeSeries
{
  int                count = 0;
  bool               open  = true;
  std::vector<tag_t> coloured;
};

struct BlankCall
{
  bool               blank;
  std::vector<tag_t> bodies;
};

class Recorder
{
public:
  static Recorder& Get();

  std::vector<TempLabel>      labels;        // by id order; label 0 first
  std::vector<int>            deletedLabels; // in the order deleted
  std::vector<HighlightEvent> highlights;
  std::vector<tag_t>          regenerated;
  std::vector<BlankCall>      previewBlankCalls;
  std::vector<tag_t>          previewBodies; // taken over by ASSO_reassign_preview_body
  int                         contextStarts = 0;
  int                         refreshes     = 0; // DSS_refresh_display calls
  std::vector<AttributeSeries> attributeSeries;
  std::vector<int>             closestColourAsks; // colour names asked of the palette, in order

  const TempLabel* FindLabel(int id) const;
  TempLabel*       OpenLabel();
  // Highlighted now: the last event of the entity was "on".
  bool IsHighlighted(tag_t entity) const;
  // Clears the session display and the customer defaults (not the stored display state).
  void Clear();

  int openLabel             = 0;
  int nextLabel             = 1;
  int workLayer             = 1;
  int workViewSequence      = 1;
  int ftrGeometryColor      = 36;
  int holeBossGeometryColor = 108;

private:
  Recorder();
};
} // namespace Vorn::Display

struct DSS_view_spec_t
{
  int view;     // 0: all views
  int sequence; // -1: every view sequence
};

struct conehead_param_t
{
  int         type;
  double      length;
  double      scale;
  double      radius;
  int         colour;
  int         filled;
  int         font;
  double      origin[3];
  double      direction[3];
  int         flags;
  const char* label;
};

// Colours of the displayed part's palette are 1 .. 216; an index outside is brought to the
// nearest end.
int COLOR_ask_closest_color_in_displayed_part(int paletteIndex);
int ES_write_color(tag_t entity, int colour);
// A displayed object's colour (a palette index) and translucency, as ES_write_color and
// ES_write_translucency; inside a series of attribute changes the object is recorded with it.
// The translucency's last argument asks for the change to show at once (no difference here).
int  BASE_OBJECT_set_color(tag_t object, int colour);
int  BASE_OBJECT_set_translucency(tag_t object, int translucency, bool update);
void DSS_ATTR_begin_series_of_changes(int count);
void DSS_ATTR_end_series_of_changes();
int ES_ask_color(tag_t entity);
int ES_write_translucency(tag_t entity, int translucency); // 0 .. 100
int ES_ask_translucency(tag_t entity);

int  ES_ask_entity_layer(tag_t entity);
int  ES_set_layer(tag_t entity, int layer);
int  LAYER_ask_global_work();
void LAYER_set_global_work(int layer);

bool ES_is_blanked(tag_t entity);
int  ES_set_blank_status(tag_t entity, bool blanked);
bool ES_is_hidden_in_view(tag_t entity, int viewSequence);
int  ES_set_hidden_in_view(tag_t entity, int viewSequence, bool hidden);
int  VIEW_ask_work_view_sequence();

// The preview-body service: takes over a kernel body as a preview body and answers its host tag
// (0 for 0); blanking of preview bodies by list (recorded as one call each).
tag_t ASSO_reassign_preview_body(tag_t kernelBody);
void  ASSO_blank_or_unblank_preview_bodies(bool blank, const std::vector<tag_t>& bodies);

void DSS_REGEN_regen_object(tag_t entity);

// The point the view centres on when the user asks to look at an object (part coordinates).
struct DSS_attention_point_context_s
{
  double attention_point[3] = {0.0, 0.0, 0.0};
};
// Asks the object for its attention point (the object's ask_attention_point); false for no object,
// a null context or an object that has none, with the context left as it was.
bool DSS_ask_attention_point(tag_t object, DSS_attention_point_context_s* context);

// Customer default colours of feature geometry and of hole and boss geometry.
int  CCD_ask_ftr_geometry_color();
void CCD_set_ftr_geometry_color(int colour);
int  CCD_ask_hole_boss_geo_col();
void CCD_set_hole_boss_geo_col(int colour);

int  DSS_TEMP_new_label();
void DSS_TEMP_end_label();
int  DSS_TEMP_delete_by_label(int label, const DSS_view_spec_t* view, int redisplay);
void DSS_TEMP_display_coordinate_system(const DSS_view_spec_t* view, int context,
                                        const double origin[3], const double matrix[9],
                                        double scale, const char* const labels[3]);
void DSS_TEMP_display_entity(tag_t entity, int colour, int mode);
void DSS_TEMP_display_text(const DSS_view_spec_t* view, const double position[3], const char* text,
                           double characterSize, int colour);
void base_Display_DrawLabConeHead(const conehead_param_t* param);
// Temporary cone-head arrows, one per position with the direction of the same place, in the views
// that view selects (-3 every view); colour 0 is the part's default. The shape arguments (style,
// length, scale, radius ratio, segments, line width, filled) only shape the drawing: the recorder
// keeps, per arrow, a ConeHead item with the colour, origin and direction. count below 1 or null
// arrays show nothing.
void DSS_TEMP_display_coneheads(int view, int colour, int count, int style, double length,
                                double scale, double radiusRatio, int segments, int lineWidth,
                                const double positions[], const double directions[], bool filled);
// Redraws the graphics window; recorded as a count.
void DSS_refresh_display();

// mode 2 highlights, 3 removes highlighting.
void DSS_HILT_highlight_list(const std::vector<tag_t>& entities, int mode);
void DSS_HILT_highlight_in_context(Vorn::Display::IHighlighter* highlighter, tag_t entity);
