#pragma once
// CAM boundaries: chains of lines and arcs on a plane, built from kernel edges, that planar
// milling and wire EDM machine along.
//
// A boundary (BND_s) and its items live in a memory pool (sys/Memory.h) and go with it; nothing
// here is freed one by one. Coordinates are part units: a kernel edge is read in the units of the
// part of its body. An item is a line (start, end) or an arc (centre, radius, start, end, running
// counter-clockwise about the boundary's normal when its sweep is positive); every item carries the
// edge it came from, a tool position (0 on, 1 tanto, 2 contact) and machine data.
//
// Errors of the builders are kept in the host's current boundary error (CERR_ask_error): 0 when the
// last build went well. Geometry lists (GM_list_s) hold boundaries and face-boundary analysis
// objects in order. Face-boundary analysis (FBND_s) takes the side faces of a feature, finds the
// edges that bound their union (edges lying on one of them only) and chains them into loops:
//   status  0  every loop is closed in a plane normal to the axis; the lowest one is the result;
//           1  some loop is not closed, or does not lie in such a plane (an open feature);
//           2  more than two loops, or a loop that crosses itself (intersecting features);
//          -1  a side face does not run along the axis (a drill tip's cone about the axis does).
// The upper and lower boundaries are the highest and lowest loops.
//
// What a milling-boundary group keeps (part boundaries, geometry type 3003) are CAM_boundary
// objects: the same data, persistent, so part files and undo marks keep them.

#include "cam/Param.h"
#include "sys/Memory.h"
#include "sys/Types.h"

#include <vector>

inline constexpr int BND_item_line = 1;
inline constexpr int BND_item_arc  = 2;

struct BND_item_s
{
  BND_item_s* next = nullptr;
  int         kind = BND_item_line;
  double      start[3]{}, end[3]{}, center[3]{};
  double      radius         = 0.0;
  double      sweep          = 0.0; // radians, arcs only
  tag_t       edge           = NULL_TAG;
  int         toolPosition   = 0;
  double      machineData    = 0.0;
  int         hasMachineData = 0;
};

struct BND_s
{
  CMEM_pool_s* pool   = nullptr;
  BND_item_s*  first  = nullptr;
  BND_item_s*  last   = nullptr;
  int          count  = 0;
  int          type   = 0;
  int          flag   = 0;
  int          closed = 0;
  double       origin[3]{};
  double       normal[3]{0.0, 0.0, 1.0};
  void*        appData   = nullptr;
  int          appDataId = 0;
};

// ---- errors of the builders ----
int                  CERR_ask_error();
void                 CERR_set_error(int code);
void                 CERR_clear_error();
inline constexpr int CERR_bad_edge  = 1; // not a line or arc edge of a live body
inline constexpr int CERR_not_chain = 2; // the edges do not join into one chain
inline constexpr int CERR_no_items  = 3;
inline constexpr int CERR_off_plane = 4; // an arc not about the boundary's normal

// ---- customer defaults of boundaries ----
int  CCD_ask_bnd_fce_hol();    // face boundaries take the face's hole loops (1, the default)
int  CCD_ask_bnd_fce_iln();    // face boundaries take islands (1)
int  CCD_ask_bnd_app_tl_pos(); // tool position of part boundaries (1 on, the default; 0 tanto)
void CCD_set_bnd_defaults(int faceHoles, int faceIslands, int toolPosition);

// ---- boundaries ----
// A new empty boundary in the pool; null without a pool.
BND_s* BND_create(CMEM_pool_s* pool, int flag, const double origin[3], const double normal[3]);
// Adds the kernel edge (a line or arc) as an item projected on the boundary's plane; 0, else the
// error (also kept in CERR).
int BND_add_item(BND_s* bnd, tag_t edge);
// Orders and orients the items into one chain, closed when its ends meet; sets the error when they
// do not chain. option is reserved (1).
int  BND_complete_adding_items(BND_s* bnd, int flag, const double origin[3], const double normal[3],
                               int option);
void BND_set_type(BND_s* bnd, int type);
// Sum of the items' lengths.
double BND_ask_length(const BND_s* bnd);
// The plane's height along its normal (origin . normal).
double BND_ask_height(const BND_s* bnd);

// ---- geometry lists ----
inline constexpr int GM_node_bnd  = 1;
inline constexpr int GM_node_fbnd = 2;
struct FBND_s;
struct GM_node_s
{
  GM_node_s* next = nullptr;
  int        kind = GM_node_bnd;
  BND_s*     bnd  = nullptr;
  FBND_s*    fbnd = nullptr;
};
struct GM_list_s
{
  CMEM_pool_s* pool  = nullptr;
  int          type  = 0;
  GM_node_s*   first = nullptr;
  GM_node_s*   last  = nullptr;
  int          count = 0;
};
GM_list_s* GM_create_list(CMEM_pool_s* pool, int type);
// The new node; null for a null list or boundary.
GM_node_s* GM_add_bnd_to_list(GM_list_s* list, BND_s* bnd);
GM_node_s* GM_add_fbnd_to_list(GM_list_s* list, FBND_s* fbnd);
// Boundaries of a planar face's loops (its outer loop; its hole loops when holes is 1), with the
// boundary type, on the face's plane; 0 when at least one was added, else an error.
int GM_add_face_bnd_to_list(GM_list_s* list, tag_t face, int holes, int islands, int option,
                            int boundaryType);
int GM_item_of_list_is_bnd(const GM_node_s* node);
// Machine data writers of NCGEOM_write_bnd_list_of_type: the list's and one item's.
int  GM_APP_write_list_machine_data(const GM_list_s* list, PARAM* object);
int  GM_APP_write_item_machine_data(const BND_item_s* item, PARAM* object);
void GM_APP_set_tool_position_to_item(BND_item_s* item, int toolPosition);

// ---- face-boundary analysis ----
using FBND_item_cb_t = int (*)(FBND_s* fbnd, tag_t face, void* data);
struct FBND_s
{
  CMEM_pool_s*   pool     = nullptr;
  tag_t*         faces    = nullptr;
  int            count    = 0;
  int            capacity = 0;
  int            sorted   = 0;
  BND_s*         upper    = nullptr;
  BND_s*         lower    = nullptr;
  FBND_item_cb_t callback = nullptr;
  void*          data     = nullptr;
};
struct FBND_result_s
{
  int    status = 0;
  tag_t* curves = nullptr; // in the pool
  int    count  = 0;
  int    marker = 0; // 1 when a loop was chosen
  double origin[3]{};
  double normal[3]{0.0, 0.0, 1.0};
};
FBND_s* FBND_create(CMEM_pool_s* pool);
// Inserts a face (once); the callback, when given, sees it first and refuses it with non-zero.
int FBND_insert_item(FBND_s* fbnd, tag_t face, FBND_item_cb_t callback, void* data);
// Orders the faces by journal identifier; non-zero when a face is not a live kernel face.
int FBND_sort_faces(FBND_s* fbnd);
// The analysis described above along the axis; the result's curves are the edges of the chosen
// loop. Answers the status.
int FBND_analyze_feature_faces(FBND_s* fbnd, const double axis[3], FBND_result_s* result);
using FBND_head_cb_t = int (*)(FBND_s* fbnd, BND_s* bnd, void* data);
// Upper and lower boundaries (highest and lowest closed loops normal to the axis); 0 when both
// were made. The head callback sees each boundary made, the item callback each face.
int FBND_create_upper_lower_bnds(FBND_s* fbnd, const double axis[3], FBND_head_cb_t head,
                                 FBND_item_cb_t item, void* data);

// ---- boundaries kept on CAM objects (geometry type 3003) ----
class CAM_boundary : public PARAM
{
public:
  static constexpr const char* kClassName = "CAM_boundary";
  static int                   ThisClassId;
};
namespace Vorn::CamHost
{
void RegisterBoundaryClasses();
void DefineBoundaryParameters();
} // namespace Vorn::CamHost

using GM_is_bnd_fn_t    = int (*)(const GM_node_s*);
using GM_list_data_fn_t = int (*)(const GM_list_s*, PARAM*);
using GM_item_data_fn_t = int (*)(const BND_item_s*, PARAM*);
// Replaces the object's own boundaries of the type by the list's boundaries (nodes that isBnd
// accepts); 0, else non-zero (nothing changed).
int NCGEOM_write_bnd_list_of_type(PARAM* object, int type, const GM_list_s* list,
                                  GM_is_bnd_fn_t isBnd, GM_list_data_fn_t listData,
                                  GM_item_data_fn_t itemData);
// Every boundary of the type the object has (own, else inherited), made again in the pool and
// handed to the callback in order; answers how many.
using NCGEOM_bnd_cb_t = void (*)(BND_s* bnd, void* data);
int NCGEOM_read_all_bnds_of_type(const PARAM* object, int type, CMEM_pool_s* pool,
                                 NCGEOM_bnd_cb_t callback, void* data);
// One boundary as a kept object (a new CAM_boundary in the work part), and back into a pool (null
// for anything else); DeleteKept deletes kept boundaries.
tag_t  BND_keep(const BND_s* bnd);
BND_s* BND_restore(tag_t kept, CMEM_pool_s* pool);
void   BND_delete_kept(const std::vector<tag_t>& kept);
// What a planar-milling operation keeps of the boundaries it inherits: the tool position of each
// item, in order (parameter 8639). init gives the list the read callback fills.
class OPR;
int              OPR_CGAP_init_callback_data(OPR* operation, GM_list_s* list);
int              OPR_CGAP_save_machine_data_if_inherit_bnds(OPR* operation, const GM_list_s* list);
std::vector<int> OPR_CGAP_ask_inherited_tool_positions(const OPR* operation);
// GM_add_bnd_to_list as a read callback (data is the GM_list_s).
void GM_add_bnd_to_list_cb(BND_s* bnd, void* data);
