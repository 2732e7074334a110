#pragma once
// Boolean records of tool bodies, and body references.
//
// A body reference names a body of the modelling history by the record that made it (the root of
// the records that work on it), so it stays the same while the body's tag changes on every
// rebuild and after a reload. BREF_ask_kteid_of_bref answers the body it names now.
//
// A Boolean record works on its target (its parent's body) with the bodies of its tools: unite,
// subtract or intersect, in one kernel operation. Without the keep-tool option the tools are
// consumed (their faces go on in the target with their labels, and the tool bodies are gone);
// with it the operation works on copies and the tools stay. Updating a tool's record rebuilds the
// tool and the Boolean after it.
//
// Result-to-tool face map: each build records which faces of its result came from its tools. A
// tool face keeps its label through the operation, so the key (the face reference of a result
// face) and its value (the face references of the tool faces it came from) name the same label;
// the value resolves to the tool's own face while the kept tool stands, to the result face
// otherwise. A Boolean built before the map was kept, or not built yet, has none.

#include "modl/FeatureParms.h"

#include <utility>
#include <vector>

namespace ModlFeature
{
class BooleanParameters : public Vorn::FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "ModlFeature::BooleanParameters";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_toolsAttId;
  static Vorn::OM::AttributeId m_faceMapBuiltAttId, m_faceMapKeysAttId, m_faceMapCountsAttId,
      m_faceMapValuesAttId;
  enum : int
  {
    kOperation, // 1 unite, 2 subtract, 3 intersect
    kKeepTool,  // 1 keeps the tool bodies
    kKeepTarget,
    kTolerance, // distance tolerance, part units
    kCount
  };
  static constexpr int kUnite     = 1;
  static constexpr int kSubtract  = 2;
  static constexpr int kIntersect = 3;

  std::vector<tag_t> m_tools; // body references of the tools
  // The result-to-tool face map of the last build: keys, the number of values of each, values.
  bool               m_faceMapBuilt = false;
  std::vector<tag_t> m_faceMapKeys;
  std::vector<int>   m_faceMapCounts;
  std::vector<tag_t> m_faceMapValues;

  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "BOOLEAN"; }
  bool        MakesBody() const override { return false; }
  int         Build(MODL_build_context_t& context) override;

  int  GetOperationType() const { return static_cast<int>(Value(kOperation)); }
  void SetOperationType(int operation); // raises Modl::kErrorBadParameter outside 1 .. 3
  bool GetKeepToolOption() const { return Value(kKeepTool) != 0.0; }
  void SetKeepToolOption(bool keep) { SetValue(kKeepTool, keep ? 1.0 : 0.0); }
  void SetKeepTargetOption(bool keep) { SetValue(kKeepTarget, keep ? 1.0 : 0.0); }
  void SetDistanceTolerance(double tolerance) { SetValue(kTolerance, tolerance); }
  // The tools by body reference (records of the same part whose bodies are not the target's).
  void                      SetIndividualTools(const std::vector<tag_t>& brefs);
  const std::vector<tag_t>& GetIndividualTools() const { return m_tools; }
  // The tool bodies as they are now (a consumed tool has none).
  std::vector<tag_t> GetIndividualToolsEID() const;
  // Tools here are individual bodies, never a collector.
  bool HasToolBodyCollector() const { return false; }
  // Every tool (the individual ones; there is no collector) and the targets: the body reference
  // of the body the Boolean works on.
  std::vector<tag_t> GetAllTools() const { return m_tools; }
  std::vector<tag_t> GetTargets() const;
  // The Boolean works on one target, its parent's body: raises Modl::kErrorBadParameter for
  // anything but one body reference of the part that is none of the tools.
  void SetTargets(const std::vector<tag_t>& brefs);

  // The result-to-tool face map (FACE_REFERENCE keys, each with its set of values), in the order
  // the result's faces were found; HasResultToToolFaceMap is false for a Boolean that has none.
  bool HasResultToToolFaceMap() const { return m_faceMapBuilt; }
  std::vector<std::pair<tag_t, std::vector<tag_t>>> GetResultToToolFaceMap() const;
  std::vector<tag_t> GetResultToToolFaceMapKeys() const { return m_faceMapKeys; }
  std::vector<tag_t> GetResultToToolFaceMapValues() const { return m_faceMapValues; }

private:
  void RecordResultToToolFaceMap(tag_t result);
};

// A Boolean of the target body reference with the tools, out of date until the next update.
// Raises Modl::kErrorBadParameter for no tools, a bad operation or a tool that is the target.
tag_t CreateBooleanFeature(tag_t part, int operation, tag_t targetBref,
                           const std::vector<tag_t>& toolBrefs, bool keepTool = false);
} // namespace ModlFeature

bool IsBoolean(tag_t frec);

// Body references. The reference of the body a record works on (NULL_TAG for records without a
// body), of a history body, and the body a reference names now.
tag_t              BREF_ask_bref_of_frec(tag_t frec);
tag_t              BREF_ask_bref_of_eidbody(tag_t body);
tag_t              BREF_ask_kteid_of_bref(tag_t bref);
std::vector<tag_t> FREC_ask_brefs(tag_t frec);
// The records that work on the referenced body, in history order (its maker first).
std::vector<tag_t> BREF_ask_frecs_of_bref(tag_t bref);
// Those and the records of every tool body a built Boolean consumed into it.
std::vector<tag_t> BREF_ask_all_frecs_of_bref(tag_t bref);
// The reference of the body that holds the record's faces now: its own body, or the target of the
// built Boolean that consumed it (followed while that body is consumed in turn).
tag_t BREF_ask_curr_top_bref_of_frec(tag_t frec);
// The first tool of a Boolean record, or of the first Boolean a meta record or set owns.
tag_t BREF_ask_tool_bref_of_meta(tag_t frec);
