/*
 * Supplies the message texts for this module's error codes and connects them to the host's error
 * system. A constant table holds code, English text and, for some rows, a localisation key with a
 * note. ErrorTable turns it into rows of code and final text, asking the localiser for the rows
 * that have a key, and closes them with an end row. OBRIX_init_error_table registers
 * OBRIX_decode_error for the code range, after which the host can ask for the text of a code. A
 * static object takes the registration back when the library goes away.
 */
#include "foundation/obrix_error_codes.h"

namespace
{
// Context under which the localised rows are looked up: this module's name, so translators find
// the texts where they are raised.
constexpr const char* kL10NContext = "obrix_error_codes";

// One source row, before localisation. The members are plain pointers to string literals, so the
// table can be constexpr, needs no construction at load and has nothing to release. The order of
// the members matters, because the rows below are written as positional initialisers: code,
// English text, key, note.
struct MessageRow
{
  // The number callers raise and the decoder is given. It is stored in the row because a row's
  // position does not tell its code: the numbering has gaps.
  int         code;
  // For a row without a key this is the final text in every language. For a row with a key it goes
  // to the localiser as the English text that belongs to that key, so it has to be filled in
  // either way.
  const char* english;
  // Localisation key and note for translators; both null for a row with a fixed English text.
  const char* key;
  // Goes to the localiser together with the key and is not copied into the finished row, so it
  // does not become part of the message this table gives for the code. It tells when the message
  // appears, which the short text alone often leaves open.
  const char* note;
};

// Rows stand in ascending order of code, but the codes are not consecutive: after 3935007 comes
// 3935010, which is therefore row 8 and not row 10. A code cannot be turned into an index by
// subtracting the first one. A new row needs a code of its own and a matching change of kRowCount.
// Key and note are given together or both left null. Keys are passed on exactly as spelled here,
// so changing the spelling makes it a different key for the localiser. Line breaks inside the
// texts are part of the message.
constexpr MessageRow kMessageRows[] = {
    {3935000, "No feature knowledge library found.", nullptr, nullptr},
    {3935001, "FTR module not found", nullptr, nullptr},
    {3935002, "FTR module error", nullptr, nullptr},
    {3935003, "No feature types found for recognition", nullptr, nullptr},
    {3935004, "FTR knowledge module error", nullptr, nullptr},
    {3935005, "FTR module warning", nullptr, nullptr},
    {3935006, "Error while retrieving feature tolerance defaults", nullptr, nullptr},
    {3935007, "Feature is not machined by this operation", nullptr, nullptr},
    {3935010, "Process generation error", nullptr, nullptr},
    {3935011, "Rule engine component error", nullptr, nullptr},
    {3935012, "No machining knowledge library found", nullptr, nullptr},
    {3935013,
     "Invalid machining knowledge library version.\nUse TZO to migrate to the current version.",
     nullptr, nullptr},
    {3935014, "Can't save machining knowledge library", nullptr, nullptr},
    {3935015,
     "Problems were found with the geometry that may prevent the system from recognizing "
     "features.\nIf features are not recognized, use Examine Geometry to correct the problem.",
     nullptr, nullptr},
    {3935016,
     "Geometry to Search contains a Linked Body of which the Parent Part is not fully "
     "loaded.\nFind Features will not be able to retrieve thread and PMI information from the "
     "Parent Part.\nOpen the Parent Part component fully if you want Find Features to use this "
     "information.\n\nDo you want to continue anyway?",
     nullptr, nullptr},
    {3935017, "Attribute does not exist", nullptr, nullptr},
    {3935018, "Attribute type mismatch", nullptr, nullptr},
    {3935019, "Invalid attribute type encountered", nullptr, nullptr},
    {3935020, "Attribute with the specified name already exists", nullptr, nullptr},
    {3935021, "Invalid attribute name", nullptr, nullptr},
    {3935022, "Attribute value is undefined.", nullptr, nullptr},
    {3935023, "Attribute cannot be overridden.", nullptr, nullptr},
    {3935030, "All selected geometry must come from the same body.", nullptr, nullptr},
    {3935031, "All floor geometry must have the same face normal.", nullptr, nullptr},
    {3935032, "Wall geometry must be perpendicular to floor geometry.", nullptr, nullptr},
    {3935034, "Floor must be a planar face.", nullptr, nullptr},
    {3935035, "No target body defined.", nullptr, nullptr},
    {3935036, "Extrude Depth must be greater than zero", nullptr, nullptr},
    {3935037, "IPW must be defined for operation.", nullptr, nullptr},
    {3935038, "More than one blank defined", nullptr, nullptr},
    {3935039, "Offset failed", nullptr, nullptr},
    {3935040, "Wrong input", nullptr, nullptr},
    {3935041, "Feature Diameter minus 2 times the Wall Stock must be greater than zero.", nullptr,
     nullptr},
    {3935042, "Tool Diameter is greater than Feature Diameter. Tool will gouge the part.", nullptr,
     nullptr},
    {3935043,
     "Tool Lower Radius is greater than Feature Radius. Material will be left in the corner.",
     nullptr, nullptr},
    {3935044,
     "Tool Lower Radius is less than Feature Radius. Tool may gouge the part in the corner.",
     nullptr, nullptr},
    {3935045,
     "Tool Upper Radius is greater than Feature Radius. Material will be left in the corner.",
     nullptr, nullptr},
    {3935046,
     "Tool Upper Radius is less than Feature Radius. Tool may gouge the part in the corner.",
     nullptr, nullptr},
    {3935047, "Sweep vector must be greater than zero.", nullptr, nullptr},
    {3935048, "Offset value must be unequal to zero", nullptr, nullptr},
    {3935049, "Feature already completely machined by previous operations.", nullptr, nullptr},
    {3935050, "Feature Machining Area contains multiple faces where one is expected.", nullptr,
     nullptr},
    {3935051,
     "In Process Workpiece type Local does not support the type of the selected machining feature. "
     "Switch to a different In Process Workpiece setting.",
     "CAMVolumeNoLocalFeatureVolumeWarning",
     "Warning in the operation navigator when an operation's in-process workpiece is set to Local "
     "and its machining feature type has no local volume."},
    {3935052, "Cannot calculate cutter shape.", nullptr, nullptr},
    {3935053, "Tool Diameter must be greater than or equal to Feature Diameter.", nullptr, nullptr},
    {3935054, "Failed to create a line, see system log file.", nullptr, nullptr},
    {3935055, "No Tool defined for the operation.", nullptr, nullptr},
    {3935056, "Tool must have Tip Angle.", nullptr, nullptr},
    {3935057, "Tool Tip Angle must be between 0 and 180.", nullptr, nullptr},
    {3935058, "Feature volume cannot be calculated. One or more settings are not valid.", nullptr,
     nullptr},
    {3935059, "Width must be greater than Wall Stock.", nullptr, nullptr},
    {3935060, "No thread defined on the model.", nullptr, nullptr},
    {3935061, "Inferred parameter value is different than user defined value.", nullptr, nullptr},
    {3935062, "Floor and Ceiling Stock must be less than Depth.", nullptr, nullptr},
    {3935063, "The machining feature is deleted, no inprocess feature will be created.", nullptr,
     nullptr},
    {3935064, "The machining feature is out of date", nullptr, nullptr},
    {3935065,
     "One or more operations are present in the Unused Items folder in the Program Order "
     "View.\nThe calculated in process feature volume might not be correct.",
     "CAMVolumeOperationTaskNoneWarning",
     "Warning when in-process feature volumes are computed while operations sit in the Unused "
     "Items folder of the Program Order View."},
    {3935066, "Stock must be less than Thread Major Diameter minus Tapped Drill Size.", nullptr,
     nullptr},
    {3935067, "Stock plus Thread Minor Diameter must be less than Tapped Drill Size.", nullptr,
     nullptr},
    {3935068, "Thread Major Diameter must be greater than Thread Minor Diameter.", nullptr,
     nullptr},
    {3935069, "Diameter must be greater than zero.", nullptr, nullptr},
    {3935070, "Height must be greater than zero.", nullptr, nullptr},
    {3935071, "Length must be greater than zero.", nullptr, nullptr},
    {3935072, "Depth must be greater than zero.", nullptr, nullptr},
    {3935073, "Thickness must be greater than zero.", nullptr, nullptr},
    {3935074, "Tip Angle must be greater than zero degrees.", nullptr, nullptr},
    {3935075, "Tip Angle must be less than 180 degrees.", nullptr, nullptr},
    {3935076, "Outer Radius is too large when compared to the Depth.", nullptr, nullptr},
    {3935077, "Floor Thickness plus Top Thickness must be less than Depth.", nullptr, nullptr},
    {3935078, "Wall Thickness must be less than Width.", nullptr, nullptr},
    {3935079, "Inner Top Radius is too large when compared to Depth, Width and Thickness.", nullptr,
     nullptr},
    {3935080, "Inner Floor Radius is too large when compared to Depth, Width and Thickness.",
     nullptr, nullptr},
    {3935081, "Diameter must be greater than Start Diameter.", nullptr, nullptr},
    {3935082,
     "Sink Diameter must be greater than Diameter. Tool is too large to fit in the chamfer.",
     "CAMSinkdiameterLargerDiameterWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the tool's sink diameter does not exceed the hole diameter of a chamfered hole."},
    {3935083, "Tool Tip Angle does not match Hole Tip Angle. Not all material will be removed.",
     "CAMCountersinkingToolTipLeavingMaterialWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a countersinking tool's tip angle is smaller than the hole's tip angle."},
    {3935084, "Tool Tip Angle does not match Hole Tip Angle. Tool will gouge the Part.",
     "CAMCountersinkingToolTipOvercuttingWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a countersinking tool's tip angle is larger than the hole's tip angle."},
    {3935085, "Tool Pitch does not match the Feature's Pitch.",
     "CAMThreadMachiningPitchMismatchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a thread milling tool's pitch differs from the thread pitch of the feature."},
    {3935086, "Tool Diameter must be less than Thread Major Diameter. ",
     "CAMTappingToolDiameterTooBigWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a tap's diameter is not below the thread major diameter."},
    {3935087, "Tool Diameter must be greater than Thread Minor Diameter.",
     "CAMTappingToolDiameterTooSmallWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a tap's diameter is not above the thread minor diameter."},
    {3935088,
     "Operation Machining Area is not available in Feature's Machining Areas. No in-process "
     "features have been created.",
     "CAMFeatureOperationRolesMismatchWarning",
     "Warning when an operation is added to a feature whose machining areas do not include the "
     "operation's machining area."},
    {3935090,
     "One or more features are machined by an operation. Reverse the direction of the in process "
     "features to machine these features from the opposite side.",
     nullptr, nullptr},
    {3935091, "This feature type is not supported by this operation.", nullptr, nullptr},
    {3935092, "Tool Corner Radius is too small. Tool may gouge the part in the corner.",
     "CAMHoleMillingCornerRadiusOvercuttingWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a hole milling tool's corner radius is smaller than the feature's corner radius."},
    {3935093, "Tool Corner Radius is too large. Material will be left in the corner.",
     "CAMHoleMillingCornerRadiusLeavingMaterialWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a hole milling tool's corner radius is larger than the feature's corner radius."},
    {3935094, "Model Depth requires a Tool to be selected for calculating a Volume.",
     "CAMDrillingModelDepthRequiresCutterWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a drilling operation set to Model Depth has no tool."},
    {3935096, "Tool Tip Length must be less than Depth.", "CAMDrillingCutterTipTooLargeWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the drill's tip length exceeds the hole depth."},
    {3935097, "Table Pitch does not match the modeled Pitch.",
     "CAMDrillingThreadTablePitchUnequalModelWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the thread table pitch of a drilling operation differs from the pitch of the "
     "modelled thread."},
    {3935098, " Tool Tip Length or Chamfer Length must be greater than the Depth of the chamfer.",
     "CAMCutterTipTooSmallWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a chamfering tool reaches less deep than the chamfer of the feature."},
    {3935099, "Table Pitch does not match the Feature's Pitch.",
     "CAMDrillingThreadTablePitchFeatureMismatchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the thread table pitch of a drilling operation differs from the feature's pitch."},
    {3935100, "Table Pitch does not match the Tool Pitch.",
     "CAMDrillingThreadTablePitchToolMismatchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the thread table pitch of a drilling operation differs from the tool's pitch."},
    {3935101, "The Thread Dimension Standard is not available in the current thread tables",
     "CAMDrillingThreadTableStandardMissingWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the feature's thread standard is missing from the current thread tables."},
    {3935102, "Tool form does not match the Feature's thread form.",
     "CAMDrillingThreadFormMismatchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the thread form of the tool differs from the thread form of the feature."},
    {3935103, "Thread Minor Diameter is larger than Feature Diameter.",
     "CAMDrillingThreadMinorSmallerBossDiameter",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a threaded boss has a thread minor diameter above the boss diameter."},
    {3935104, "Thread Major Diameter is smaller than Feature Diameter.",
     "CAMDrillingThreadMajorGreaterHoleDiameter",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a threaded hole has a thread major diameter below the hole diameter."},
    {3935105,
     "Backboring can only be used on pockets with an direction opposite to the Machining Feature "
     "direction",
     "CAMDrillingBackNotFromOppositeDirectionError",
     "Error when a back boring operation is applied to a pocket whose direction is not opposite to "
     "the machining feature's direction."},
    {3935106, "Cutter diameter is larger than the Predrilled Hole Diameter",
     "CAMDrillingPreDrillDiameterTooSmallWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the cutter is wider than the pre-drilled hole it must enter."},
    {3935107, "The in process feature cannot be flipped", "CAMInPorcessFeatureNoFlip",
     "Message when the user reverses an in-process feature that has no opposite machining "
     "direction."},
    {3935108,
     "One or more feature(s) cannot be reversed.\nReverse the direction of the in process "
     "feature(s) if you want to machine the feature(s) from the opposite side.",
     "CAMFeatureNoAlternativelWarning",
     "Message after Reverse Direction on several in-process features when some of them have no "
     "alternative direction."},
    {3935109, "Cutter Min Hole Diameter is greater than the pre-drilled diameter.",
     "CAMInProcessVolumeMinHoleDiamater",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the cutter's minimum hole diameter exceeds the pre-drilled diameter."},
    {3935110,
     "No new feature groups created. Check the tool axis setting of your MCS object(s) or use a "
     "different combination of Machining Access Direction, Group By and Location.",
     "CAMGroupFeaturesNoResult",
     "Message of the Group Features dialog when grouping by access direction, group type and "
     "location produced no new group."},
    {3935111,
     "Features cannot be grouped. Cancel Group Features and define part geometry for the selected "
     "Location Geometry.",
     "CAMGroupFeaturesNoPartProvider",
     "Message of the Group Features dialog when the chosen location geometry has no part geometry "
     "to group against."},
    {3935112, "Tool Sink Diameter must be greater than or equal to Feature Chamfer Diameter.",
     "CAMBackCounterSinkingDiameterTooSmallWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a back countersinking tool's sink diameter is below the feature's chamfer "
     "diameter."},
    {3935113, "The Spotdrill depth is too large to machine with the selected Cutter.",
     "CAMSpotDrillDepthTooLargeWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a spot drilling depth cannot be reached with the selected cutter."},
    {3935114, "Solid IPW file of previous setup can not be found. Generate this file first.",
     "CAMSolidIPWVolumeMissingPreviousSolidIPW",
     "Error when computing a solid in-process workpiece volume whose previous setup has not "
     "exported its solid IPW file yet."},
    {3935115,
     "Solid IPW file of setup can not be found, blank type is not supported or no blank has been "
     "selected.",
     "CAMSolidIPWVolumeInvalidBlank",
     "Error when computing a solid in-process workpiece volume for a setup whose blank is missing "
     "or of an unsupported type."},
    {3935116, "Solid IPW file of setup can not be found, invalid IPW flow status.",
     "CAMSolidIPWVolumeInvalidBlankStatus",
     "Error when computing a solid in-process workpiece volume while the setup's IPW flow status "
     "is not valid."},
    {3935117, "Failed to copy machining feature, workpiece for machining feature not found.",
     "ERROR_OBRIX_workpiece_for_ncfeat_not_found",
     "Error when an operation is copied onto another setup, possibly of another part file, and the "
     "machining feature's workpiece is not found there."},
    {3935118,
     "The source and target workpiece do not reference the same geometry as part geometry.",
     "ERROR_OBRIX_found_workpiece_geometry_mismatch",
     "Error when an operation is copied onto another setup and the two workpieces use different "
     "part geometry."},
    {3935119, "Failed to add feature to operation, operation not found.",
     "ERROR_OBRIX_no_ipf_cant_find_operation",
     "Error when a feature is added to an operation created from a template and the operation "
     "cannot be found."},
    {3935120, "Failed to add feature to operation, feature not found.",
     "ERROR_OBRIX_no_ipf_cant_find_ncfeat",
     "Error when a feature is added to an operation created from a template and the machining "
     "feature cannot be found."},
    {3935121, "Failed to add feature to operation.", "ERROR_OBRIX_no_ipf_cant_insert",
     "Error when a feature cannot be inserted into an operation created from a template."},
    {3935122, "Failed to find geometry parent for operation.",
     "ERROR_OBRIX_cant_find_opr_source_geometry_parent",
     "Error when an operation created from a template has no geometry group above it to take its "
     "geometry from."},
    {3935123,
     "The Cutter CornerRadius is smaller than the Chamfer Bottom Radius.\nBottom chamfer will not "
     "be completely machined.",
     "ERROR_OBRIX_large_boss_bottom_chamfer",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a boss milling cutter's corner radius is smaller than the bottom chamfer radius of "
     "the boss."},
    {3935124,
     "The Cutter CornerRadius is larger than the Chamfer Bottom Radius.\nBottom chamfer will not "
     "be completely machined.",
     "ERROR_OBRIX_small_boss_bottom_chamfer",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a boss milling cutter's corner radius is larger than the bottom chamfer radius of "
     "the boss."},
    {3935125, "Using In Process Workpiece with option None may result in an IPW Collision.",
     "ERROR_OBRIX_warning_uncut_material",
     "Warning when feature operations are generated with the in-process workpiece set to None."},
    {3935126, "The feature thread form cannot be machined by the partial form defined in the tool.",
     "CAMDrillingPartialFormTypeWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: a partial form threading tool cannot cut the thread form of the feature."},
    {3935127, "The feature defines a pitch greater than the maximal pitch of the tool.",
     "CAMDrillingPartialFormMaxPitchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the feature's pitch exceeds the largest pitch a partial form threading tool can "
     "cut."},
    {3935128, "Tool Form does not match the Feature's Form.",
     "CAMThreadMachiningFormMismatchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the form of a thread milling tool differs from the form of the feature."},
    {3935129, "User Pitch does not match the Tool Pitch.",
     "CAMDrillingThreadUserPitchToolMismatchWarning",
     "Diagnostic on an in-process feature, shown in the operation navigator when its cut volume is "
     "computed: the pitch the user entered on a drilling operation differs from the tool's pitch."},
    {3935130, "Solid IPW feature not found. Was it deleted or renamed?",
     "MFG_VQX_LOGIC_ERROR_sipw_cadftr_of_ipw_not_found",
     "Error when the solid in-process workpiece is updated or exported and its modelling feature "
     "was deleted or renamed."},
    {3935131, "Failed to generate sweep volume for operation", "ERROR_OBRIX_sipw_empty_toolsweep",
     "Diagnostic on a solid in-process workpiece record when no tool path sweep volume could be "
     "made for an operation."},
};

// Ties the table to the row count declared with ErrorTable. The constructor fills one row per
// message without a bounds check of its own, so it relies on this equality. Adding or removing a
// message without changing kRowCount stops the build here, instead of shifting the end row or
// writing past the place meant for it.
static_assert(sizeof(kMessageRows) / sizeof(kMessageRows[0]) ==
              Vorn::Cam::ErrorCodes::ErrorTable::kRowCount);
} // namespace

namespace Vorn::Cam::ErrorCodes
{
// Builds the finished rows in table order, calling the localiser once for each message that has a
// key. The localiser is a parameter, so the same table can be built with another function of that
// type. Texts are fetched during construction and then stay as they are: a table that already
// exists does not follow a later change of language. The function must be callable, since it is
// used without a null test.
ErrorTable::ErrorTable(LocalizeFn localize)
{
  // Counts the rows written so far. It is declared outside the loop because its final value is the
  // position of the end row.
  int row = 0;
  // Walks the messages in the order they are written, so the ascending order of the codes carries
  // over to the finished rows.
  for (const MessageRow& message : kMessageRows)
  {
    // Starts with the fixed English text, which stays in place when the row has no key. For
    // 3935050, which has none, this literal is what the finished row holds.
    const char* text = message.english;
    // The key alone decides. 3935051 has one, so its English text and note go to the localiser
    // under this module's context and the answer replaces the literal. The pointer that comes back
    // is stored as it is, so the localiser's text has to stay valid for as long as the table is
    // used.
    if (message.key)
      text = localize(kL10NContext, message.key, message.english, message.note, nullptr);
    // The code is carried over unchanged and the index moves on after the write. The first message
    // lands in row 0 and the last in row kRowCount - 1, which leaves row at kRowCount when the
    // loop ends.
    m_rows[row++] = {message.code, text};
  }
  // The end row, with code 0 and no text, so that a walk through the rows can stop without knowing
  // their number. It is written at index kRowCount, so m_rows needs one element more than there
  // are messages. Code 0 is free for this because the messages start at 3935000; a message must
  // not use it.
  m_rows[row] = {0, nullptr};
}
} // namespace Vorn::Cam::ErrorCodes

namespace
{
// The host's error system keeps the decoder's address: the decoder goes when the library is
// unloaded, before its code does.
struct DecoderUnregistration
{
  // Has to be spelled out: declaring a copy constructor, even a deleted one, suppresses the
  // implicit default constructor, and the static object below needs one. It does nothing itself,
  // as the registration is made by the function that holds the object.
  DecoderUnregistration()                                        = default;
  // A copy would bring a second destructor run and with it a second unregistration of the same
  // codes. One object stands for one registration.
  DecoderUnregistration(const DecoderUnregistration&)            = delete;
  // Assignment is ruled out as well, so the object cannot be treated as a value that carries a
  // registration from one place to another.
  DecoderUnregistration& operator=(const DecoderUnregistration&) = delete;
  // Names the range by its first code, the same constant that is used for registering. The two
  // calls have to agree on it; if one is changed alone, the host keeps the address of a function
  // whose code is about to be unloaded.
  ~DecoderUnregistration() { ERROR_unregister_decoder_fn(OBRIX_ERROR_FIRST_CODE); }
};
} // namespace

// Connects this module's codes to the host and has to run before the host can decode one of them.
// The registration call is made each time the function runs, whereas the static object below is
// created on the first run only, so there is one unregistration however often this is called.
extern "C" void OBRIX_init_error_table()
{
  // Hands over the first code, the size of the range, the decoder and a null client pointer, which
  // the decoder ignores. The range is given as a start and a count, so the gaps between the codes
  // lie inside it and the decoder can be asked for a number that has no message. When codes are
  // added at the end of the table, the count has to reach far enough to cover them.
  ERROR_register_decoder_fn(OBRIX_ERROR_FIRST_CODE, OBRIX_ERROR_CODE_COUNT, OBRIX_decode_error,
                            nullptr);
  // Made after the host's registry of decoders, so it is gone before that registry is.
  static const DecoderUnregistration unregistration;
}

// The function the host calls back for a code in the registered range. Its parameters follow the
// host's decoder signature, which is why the client pointer is there although nothing is read from
// it. The result is a plain pointer to text held on this side, so the caller must not free it.
const char* OBRIX_decode_error(int code, void* /*clientData*/)
{
  // The localiser is bound as a template argument, since the callback's signature leaves no room
  // to pass one in. This is the place where the host's real localisation function is chosen; the
  // table code above knows it just as a parameter.
  return Vorn::Cam::ErrorCodes::DecodeWith<&Vorn::System::L10N::Localize>(code);
}
