#pragma once
// Hole packages: one record that makes several holes of one form in a body, each a hole record of
// its own under the package.
//
// The package record builds nothing itself; it works on its target body's record and is the
// parent and owner of its holes (suppressing the package suppresses them), which follow it in
// history order and are ordinary hole records: each hole's location is its hole point, and the
// holes' diameter and depth are bound to two expressions of the part that the package's own
// DIAMETER and DEPTH share, so editing one of them changes every hole on the next update. The
// package keeps the form: its kind (0 general, 1 screw clearance, 2 threaded, others as given),
// the depth limit (0 value, 1 until selected, 2 until next, 3 through body), the form data
// (standard, screw type, size and fit as string expressions of the part), the start, end and neck
// chamfers and the relief (their sizes bound to number expressions of the part, present when
// given, with a switched-off flag). The sewing tolerance of its holes (part units) is the package
// record's own attribute, so it is read the same way as any record's. The form data and chamfers
// describe the holes for their readers; the holes' geometry is their own records' (a chamfer is
// not cut).

#include "modl/FeatureParms.h"
#include "sys/UString.h"

#include <cmath>
#include <vector>

namespace ModlFeature
{
struct HolePackageChamfer
{
  tag_t offset      = NULL_TAG; // number expression: offset, or the end chamfer's diameter
  tag_t angle       = NULL_TAG; // number expression, degrees
  bool  switchedOff = false;
  bool  IsActive() const { return offset != NULL_TAG && !switchedOff; }
};

struct HolePackageRelief
{
  tag_t depth = NULL_TAG, angle = NULL_TAG, diameter = NULL_TAG;
  bool  switchedOff = false;
  bool  IsActive() const { return depth != NULL_TAG && !switchedOff; }
};

struct HolePackageFormData
{
  tag_t standard = NULL_TAG, screwType = NULL_TAG, size = NULL_TAG, fit = NULL_TAG; // strings
};

// The parts of a package's form data, as its readers classify it: a screw-clearance part when a
// screw type is given, else a threaded part when a size is given; the threaded part's nested part
// is the relief, its flag the relief's switched-off flag.
struct HolePackageParts
{
  bool screwClearance = false;
  bool threaded       = false;
  bool nested         = false;
  bool nestedFlag     = false;
};

struct HolePackageHole
{
  tag_t  hole = NULL_TAG;
  double location[3]{}; // part units
};

class HolePackageParms : public Vorn::FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "ModlFeature::HolePackageParms";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_holesAttId, m_formDataAttId;
  enum : int
  {
    kFormKind,
    kDepthLimit,
    kStartChamferOffset,
    kStartChamferAngle,
    kStartChamferOff,
    kEndChamferOffset,
    kEndChamferAngle,
    kEndChamferOff,
    kNeckChamferOffset,
    kNeckChamferAngle,
    kNeckChamferOff,
    kReliefDepth,
    kReliefAngle,
    kReliefDiameter,
    kReliefOff,
    kDiameter, // of every hole, bound to the expression the holes share
    kDepth,
    kCount
  };

  std::vector<tag_t> m_holes;    // hole records in package order
  std::vector<tag_t> m_formData; // standard, screw type, size, fit (string expressions or null)

  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "HOLE_PACKAGE"; }
  bool        MakesNoGeometry() const override { return true; }

  int GetFormKind() const { return static_cast<int>(Value(kFormKind)); }
  int GetDepthLimit() const { return static_cast<int>(Value(kDepthLimit)); }
  // The package record's sewing tolerance (FEATURE_RECORD::sew_tolAttId), part units.
  double              GetSewTolerance() const;
  HolePackageFormData GetFormData() const;
  HolePackageChamfer  GetStartChamfer() const { return chamfer(kStartChamferOffset); }
  HolePackageChamfer  GetEndChamfer() const { return chamfer(kEndChamferOffset); }
  HolePackageChamfer  GetNeckChamfer() const { return chamfer(kNeckChamferOffset); }
  HolePackageRelief   GetRelief() const;
  // The expressions every hole's diameter and depth are bound to.
  tag_t                        GetDiameterExpression() const { return AskExpression(kDiameter); }
  tag_t                        GetDepthExpression() const { return AskExpression(kDepth); }
  std::vector<HolePackageHole> GetHoles() const;
  // The form of its holes by their class: 0 simple, 1 counterbored, 2 countersunk; -1 for a
  // package without holes or of another hole class.
  int              GetHoleForm() const;
  HolePackageParts GetParts() const;

private:
  HolePackageChamfer chamfer(int first) const;
};

// What a package is made with. Sizes in part units; a chamfer or relief whose size is NaN is
// absent. Form texts that are empty have no expression.
struct HolePackageDefinition
{
  int         formKind     = 0;
  int         depthLimit   = 0;
  double      sewTolerance = 0.001;
  const char *standard = "", *screwType = "", *size = "", *fit = "";
  double      startChamfer[2]{std::nan(""), 0}; // offset, angle
  double      endChamfer[2]{std::nan(""), 0};
  double      neckChamfer[2]{std::nan(""), 0};
  double      relief[3]{std::nan(""), 0, 0}; // depth, angle, diameter
};

namespace HolePackageUtils
{
// Makes a package on target's body with one hole per location: holes of the hole class with the
// template's values (part units, the class's parameter order), placed at each location; a depth
// limit of 3 (through body) makes them through holes. Answers
// the package record; holes gets the hole records. Raises Modl::kErrorBadParameter for no
// locations or a class that is no hole.
tag_t CreateHolePackage(tag_t part, tag_t target, const HolePackageDefinition& definition,
                        int holeClassId, const std::vector<double>& holeTemplate,
                        const std::vector<std::vector<double>>& locations,
                        std::vector<tag_t>*                     holes = nullptr);

// The package a record is in: the first record up its parent chain with package parameters.
tag_t AskPackageOfFeature(tag_t frec);
// A hole record, or a hole package.
bool HOLE_is_a_hole_frec(tag_t frec);
// A hole of a package other than its first.
bool HolePackageIsASlaveMember(tag_t frec);
// The member records of a package (its holes, in package order); empty for any other record.
std::vector<tag_t> HolePackageAskMemberRecords(tag_t package);
// The faces and edges of one hole of a package: the hole's own when instance is NULL_TAG, else
// those of the instance (a record that rebuilds the hole: pattern or mirror). 0, or
// Modl::kErrorBadParameter when the record is no package hole or the instance not one of it.
int HolePackageGetInstanceObjects(tag_t frec, tag_t instance, std::vector<tag_t>* faces,
                                  std::vector<tag_t>* edges);
} // namespace HolePackageUtils
} // namespace ModlFeature
