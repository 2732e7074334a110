// Grooves fitted to the in-process workpiece: linear grooves carried out of the wall and fitted
// between their ends, radial grooves opened from the first material met from the axis, both less
// the operation's stock and with the corner radii of the tool.
#include "volumes/Cam_VolumeCalculatorInferGroove.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "engine/DBC.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_GrooveAdapter.h"
#include "foundation/Cam_GrooveFeature.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "part/Csystem.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
// Operation parameters of the groove stock and the tool's corner radii.
constexpr int kFloorStock      = 264;
// Taken twice from the groove's depth, once for the floor and once for the top face.
constexpr int kWallStock       = 265;
// Read by the radial groove only; the linear groove takes its wall stock from kGrooveWallStock.
constexpr int kGrooveWallStock = 3018;
constexpr int kLowerRadius     = 1013;
constexpr int kUpperRadius     = 1014;

// Slightly inside the groove's extent, so that the rays start within its faces.
constexpr double kInset = 1e-4;

// The axes default to the absolute ones, which the radial groove's InferExtentFromIPW falls back
// on when the machining feature has no coordinate system.
struct Frame
{
  Math::Point3  o;
  Math::Vector3 x{1.0, 0.0, 0.0}, y{0.0, 1.0, 0.0}, z{0.0, 0.0, 1.0};
};

// The nine matrix values are read as three consecutive triples, one axis each, in the order X, Y,
// Z.
Frame featureFrame(const IFeature* feature)
{
  const CSYS_s csys = CSYSUtils::GetFeatureCsys(feature);
  Frame        f;
  f.o = csys.origin;
  f.x = Math::Vector3(csys.matrix[0], csys.matrix[1], csys.matrix[2]);
  f.y = Math::Vector3(csys.matrix[3], csys.matrix[4], csys.matrix[5]);
  f.z = Math::Vector3(csys.matrix[6], csys.matrix[7], csys.matrix[8]);
  return f;
}

// Meant for vectors of equal length, such as unit axes: (0,0,1) and (0,0,-1) add up to zero, while
// perpendicular axes leave about 1.41.
bool opposite(const Math::Vector3& a, const Math::Vector3& b)
{
  return (a + b).Length() <= 1e-6;
}

IFeature* machiningFeatureOf(IInProcessFeature* feature)
{
  return feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
}
} // namespace

// ---- VolumeCalculatorInferGroove ----

IInProcessFeature* VolumeCalculatorInferGroove::inProcessFeature() const
{
  return dynamic_cast<IInProcessFeature*>(getFeature());
}

// Reads only the level the feature holds itself, whereas effectiveValue asks GetAttributeValue.
// The value is zeroed first, so a caller that ignores the result, as the radial AdjustWalls does
// for the start diameter, works with 0.
bool VolumeCalculatorInferGroove::ownValue(IFeature* feature, const char* name, double& value)
{
  value                       = 0.0;
  const IAttribute* attribute = feature ? feature->GetAttributeByName(name) : nullptr;
  return attribute &&
         AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OwnLevel(attribute), value);
}

// A missing attribute and a real zero both come back as 0, so a ray pattern built from this value
// shrinks onto the feature's origin instead of failing.
double VolumeCalculatorInferGroove::effectiveValue(IFeature* feature, const char* name)
{
  double value = 0.0;
  if (!feature || !GetAttributeValue(feature->GetAttributeByName(name), value))
    return 0.0;
  return value;
}

// Without an operation or the parameter the result is 0, which the stock steps take as nothing to
// leave.
double VolumeCalculatorInferGroove::operationParameter(int index) const
{
  double value = 0.0;
  return m_pOperation && getDoubleParameter(m_pOperation, index, value) ? value : 0.0;
}

bool VolumeCalculatorInferGroove::AllowReverse() const
{
  auto* groove = dynamic_cast<GrooveFeature*>(getFeature());
  DBC_ASSERT(groove != nullptr, "pGroove != nullptr");
  return groove && groove->CanFlipDirection();
}

// Asks CanFlipDirection itself, so callers may request a flip without checking first; a groove
// that cannot flip stays as it is.
void VolumeCalculatorInferGroove::FlipGroove(IFeature* feature)
{
  auto* groove = dynamic_cast<GrooveFeature*>(feature);
  DBC_ASSERT(groove != nullptr, "pGroove != nullptr");
  if (groove && groove->CanFlipDirection())
    groove->Flip();
}

// zBefore has to be read before recognition runs, since recognition may turn the feature's Z over.
// Only an exact reversal leads to a flip; a Z that is merely tilted is left alone.
void VolumeCalculatorInferGroove::FlipIfReversedByRecognition(IFeature*            feature,
                                                              const Math::Vector3& zBefore)
{
  Math::Vector3 z(0.0, 0.0, 1.0);
  if (feature)
    feature->GetAxisZ(z);
  if (AllowReverse() && opposite(z, zBefore))
    FlipGroove(feature);
}

bool VolumeCalculatorInferGrooveLinear::RecognizeFeature(IInProcessFeature*      feature,
                                                         const std::vector<int>& bodies)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature || bodies.empty())
    return false;
  const std::vector<UString> names = GetKnowledgeClassNames(feature);
  DBC_ASSERT(asFeature->GetType() == UString("ZQGROOVE"), "strType == \"ZQGROOVE\"");
  Math::Vector3 x(1.0, 0.0, 0.0), z(0.0, 0.0, 1.0);
  asFeature->GetAxisX(x);
  // Both axes are fetched before the recognition call: they steer it, and Z serves afterwards as
  // the reference for detecting a reversal.
  asFeature->GetAxisZ(z);
  if (!RecognizeFeaturesInBodies(asFeature, bodies, names, z, &x))
    return false;
  FlipIfReversedByRecognition(asFeature, z);
  return true;
}

bool VolumeCalculatorInferGrooveRadial::RecognizeFeature(IInProcessFeature*      feature,
                                                         const std::vector<int>& bodies)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature || bodies.empty())
    return false;
  Math::Vector3 z(0.0, 0.0, 1.0);
  asFeature->GetAxisZ(z);
  if (!VolumeCalculatorInfer::RecognizeFeature(feature, bodies))
    return false;
  FlipIfReversedByRecognition(asFeature, z);
  return true;
}

void VolumeCalculatorInferGroove::ApplyFloorStock()
{
  IInProcessFeature* inProcess = inProcessFeature();
  auto*              feature   = dynamic_cast<IFeature*>(inProcess);
  if (!feature || !m_pOperation)
    return;
  const double stock = operationParameter(kFloorStock);
  if (stock <= EQ_ask_number_tolerance())
    return;
  double depth = 0.0;
  if (!ownValue(feature, "DEPTH", depth))
    return;
  // A depth of 10 with stock 0.5 becomes 9. A depth of 1 with stock 0.6 would be -0.2 and is held
  // at 0; that zero is reported and still written, so the depth never turns negative.
  const double left = std::max(depth - 2.0 * stock, 0.0);
  if (std::fabs(left) <= 1e-6)
  {
    log("Floor and Top stock (2 * %lf) exceeds feature depth (%lf)", stock, depth);
    addDiagnostic(feature, 2, 3935062);
  }
  setInferredDouble(feature, "DEPTH", left);
}

// Equal radii within the length tolerance pass. A larger tool radius returns false without a
// diagnostic. A smaller one passes as long as the difference, less the tolerance, is covered by
// the larger of the wall and floor stock: feature radius 3 and tool radius 2 pass with a stock of
// 1.2, but report the given code with 0.8.
bool VolumeCalculatorInferGroove::CheckToolRadius(IFeature* feature, double toolRadius,
                                                  double featureRadius, int code) const
{
  const double tol = EQ_ask_length_tolerance();
  if (std::fabs(toolRadius - featureRadius) <= tol)
    return true;
  if (toolRadius > featureRadius + tol)
    return false;
  if (featureRadius - tol > toolRadius)
  {
    const double slack =
        std::max(operationParameter(kGrooveWallStock), operationParameter(kFloorStock));
    if (featureRadius - toolRadius - tol > slack)
    {
      addDiagnostic(feature, 2, code);
      return false;
    }
  }
  return true;
}

// Replaces the radii that InitFromMachiningFeature wrote, so it has to run after it. Without a
// tool it returns early and the machining feature's radii stay in place.
bool VolumeCalculatorInferGroove::SetOuterRadii()
{
  IInProcessFeature* inProcess = inProcessFeature();
  auto*              feature   = dynamic_cast<IFeature*>(inProcess);
  if (!feature || !m_pOperation)
    return false;
  CUTTER* tool = getTool(feature, m_pOperation);
  if (!tool)
    return false;
  double radius = 0.0;
  if (!getMachiningFeatureValue(inProcess, GetRadiusParameterName(), radius))
    radius = 0.0;
  double lower = 0.0, upper = 0.0;
  if (!getDoubleParameter(tool, kLowerRadius, lower))
    lower = 0.0;
  // The check serves only for its diagnostic here: its result is not used, and the tool's radius
  // is written even when it does not match the feature's.
  CheckToolRadius(feature, lower, radius, 3935044);
  const bool floor = setInferredDouble(feature, "RADIUS_OUTER_FLOOR", lower);
  if (!getDoubleParameter(tool, kUpperRadius, upper))
    upper = 0.0;
  CheckToolRadius(feature, upper, radius, 3935046);
  const bool top = setInferredDouble(feature, "RADIUS_OUTER_TOP", upper);
  return floor && top;
}

// ---- VolumeCalculatorInferGrooveLinear ----

std::vector<int> VolumeCalculatorInferGrooveLinear::InferParameters()
{
  auto* feature = dynamic_cast<IFeature*>(inProcessFeature());
  if (!feature || !m_pOperation)
    return {};
  // Every run starts from the machining feature; what the user typed stays.
  clearAllOwnValues(feature);
  // The order matters. The extents written here feed the ray points of the next step; wall stock
  // must come off the measured width before AdjustWalls places its points across it; floor stock
  // comes last, so that the rays still span the full depth.
  InitFromMachiningFeature();
  InferExtentFromIPW();
  ApplyWallStock();
  AdjustWalls();
  ApplyFloorStock();
  SetOuterRadii();
  return {};
}

void VolumeCalculatorInferGrooveLinear::InitFromMachiningFeature()
{
  IInProcessFeature* inProcess = inProcessFeature();
  auto*              feature   = dynamic_cast<IFeature*>(inProcess);
  IFeature*          machining = machiningFeatureOf(inProcess);
  if (!feature || !machining)
    return;
  std::unique_ptr<GrooveAdapter> adapter = GrooveAdapter::CreateAdapter(machining);
  if (!adapter)
    return;
  Math::Point3  p;
  Math::Vector3 x, y, z;
  if (adapter->GetLocation(p, x, y, z))
  {
    moveFeatureOrigin(feature, p);
    Math::Vector3 zm(0.0, 0.0, 1.0), zi(0.0, 0.0, 1.0);
    machining->GetAxisZ(zm);
    feature->GetAxisZ(zi);
    bool flip   = false;
    bool adjust = true;
    // Parallel axes take over the adapter's X and Y as they are, opposite ones also flip the
    // groove. For any other angle the reversed state decides, provided the direction was changed;
    // otherwise only the origin has moved and the feature keeps its own axes.
    if ((zm - zi).Length() <= 1e-6)
      flip = false;
    else if (opposite(zm, zi))
      flip = true;
    else if (isDirectionChanged(inProcess))
      flip = inProcess->IsReversed();
    else
      adjust = false;
    if (adjust)
    {
      // The origin is read back after the move, because setting the coordinate system needs one
      // and must not undo it. The flip follows, since it has to act on the axes just set.
      Math::Point3 origin = CSYSUtils::GetFeatureCsys(feature).origin;
      feature->SetCoordinateSystem(origin, x, y);
      if (flip)
        FlipGroove(feature);
    }
  }
  // A value the adapter does not answer is written as 0.
  double width = 0.0, length = 0.0, depth = 0.0, radius = 0.0;
  if (!adapter->GetWidth(width))
    width = 0.0;
  if (!adapter->GetLength(length))
    length = 0.0;
  if (!adapter->GetDepth(depth))
    depth = 0.0;
  if (!adapter->GetRadius(radius))
    radius = 0.0;
  setInferredDouble(feature, "WIDTH", width);
  setInferredDouble(feature, "LENGTH", length);
  setInferredDouble(feature, "DEPTH", depth);
  setInferredDouble(feature, "RADIUS_OUTER_FLOOR", radius);
  setInferredDouble(feature, "RADIUS_OUTER_TOP", radius);
}

void VolumeCalculatorInferGrooveLinear::InferExtentFromIPW()
{
  auto* feature = dynamic_cast<IFeature*>(inProcessFeature());
  if (!feature)
    return;
  // A length of 100 becomes 99.99, which puts the outer points 0.005 inside each end.
  const double              l      = (1.0 - kInset) * effectiveValue(feature, "LENGTH");
  const double              d      = (1.0 - kInset) * effectiveValue(feature, "DEPTH");
  const Frame               f      = featureFrame(feature);
  // The middle and the four corners of the length by depth rectangle, all at the wall through the
  // origin (y = 0). The groove's width extends from there along +Y, so the rays along -Y leave it
  // through that wall.
  std::vector<Math::Point3> points = {
      f.o,
      f.o + f.x * (l / 2.0) + f.z * (d / 2.0),
      f.o + f.x * (l / 2.0) - f.z * (d / 2.0),
      f.o - f.x * (l / 2.0) + f.z * (d / 2.0),
      f.o - f.x * (l / 2.0) - f.z * (d / 2.0),
  };
  IAttribute* width = feature->GetAttributeByName("WIDTH");
  DBC_ASSERT(width != nullptr, "pWidth != nullptr");
  if (width)
    MeasureParameterToIPW(feature, width, points, -f.y, true, false);
}

void VolumeCalculatorInferGrooveLinear::ApplyWallStock()
{
  auto*        feature = dynamic_cast<IFeature*>(inProcessFeature());
  const double stock   = operationParameter(kGrooveWallStock);
  if (!feature || stock <= EQ_ask_number_tolerance())
    return;
  DBC_ASSERT(feature->GetAttributeByName("WIDTH") != nullptr, "pWidth != nullptr");
  double width = 0.0;
  if (!ownValue(feature, "WIDTH", width))
    return;
  // The stock comes off once, not twice as for the depth: width 8 with stock 0.5 gives 7.5. The
  // origin stays where it is, so the groove gives way at its far wall, on the +Y side.
  const double left = std::max(width - stock, 0.0);
  if (std::fabs(left) <= 1e-6)
  {
    log("Wall and Wall Stock (%lf) exceeds feature width (%lf)", stock, width);
    addDiagnostic(feature, 2, 3935059);
  }
  setInferredDouble(feature, "WIDTH", left);
}

void VolumeCalculatorInferGrooveLinear::AdjustWalls()
{
  auto* feature = dynamic_cast<IFeature*>(inProcessFeature());
  if (!feature)
    return;
  double length = 0.0;
  DBC_ASSERT(feature->GetAttributeByName("LENGTH") != nullptr, "pLength != nullptr");
  if (!GetAttributeValue(feature->GetAttributeByName("LENGTH"), length))
    return;
  const double w = effectiveValue(feature, "WIDTH");
  const double d = (1.0 - kInset) * effectiveValue(feature, "DEPTH");
  const Frame  f = featureFrame(feature);
  // Across the end face: its middle, just inside the far wall, and at its top and bottom.
  const Math::Point3              end = f.o + f.x * (length / 2.0);
  // The inset is used in two ways: as a factor on the width for the far wall, and as a plain
  // distance along Y that lifts the top and bottom points off the wall at y = 0.
  const std::vector<Math::Point3> first{end + f.y * (w / 2.0), end + f.y * (w * (1.0 - kInset)),
                                        end + f.z * (d / 2.0) + f.y * kInset,
                                        end - f.z * (d / 2.0) + f.y * kInset};
  std::vector<Math::Point3>       second;
  // The origin lies in the middle of the length, so moving the points back by the full length puts
  // the same pattern on the opposite end face.
  for (const Math::Point3& p : first)
    second.push_back(p - f.x * length);
  double     d1 = 0.0, d2 = 0.0;
  bool       limited = false;
  // Each end is measured outwards along its own direction. An end whose rays give no distance
  // counts as 0 and stays put, while the other can still move.
  const bool at1     = DistanceToIPW(feature, first, f.x, true, d1, limited);
  const bool at2     = DistanceToIPW(feature, second, -f.x, true, d2, limited);
  if (!at1)
    d1 = 0.0;
  if (!at2)
    d2 = 0.0;
  const double total = d1 + d2;
  if (std::fabs(total) <= 1e-6)
    return;
  const double fitted = length + total;
  // A negative total shortens the groove. When nothing is left, the length is set to 0 and
  // reported, and the origin is not moved.
  if (fitted < 1e-6)
  {
    setInferredDouble(feature, "LENGTH", 0.0);
    addDiagnostic(feature, 2, 3935049);
    return;
  }
  if (setInferredDouble(feature, "LENGTH", fitted))
  {
    log("Set %s = %lf, Increased value to IPW with distance %lf in direction (%.1lf,%.1lf,%.1lf)",
        feature->GetAttributeByName("LENGTH")->GetName().utf8(), fitted, total, f.x[0], f.x[1],
        f.x[2]);
    // Each end moved by its own distance.
    moveFeatureOrigin(feature, f.o + f.x * ((d1 - d2) / 2.0));
  }
}

// ---- VolumeCalculatorInferGrooveRadial ----

std::vector<int> VolumeCalculatorInferGrooveRadial::InferParameters()
{
  auto* feature = dynamic_cast<IFeature*>(inProcessFeature());
  if (!feature || !m_pOperation)
    return {};
  clearAllOwnValues(feature);
  InitFromMachiningFeature();
  bool alreadyMachined = false;
  InferExtentFromIPW(alreadyMachined);
  // When the workpiece is already open up to the outer diameter there is no ring left to fit, so
  // the remaining steps are skipped and the radii of the machining feature stay.
  if (!alreadyMachined)
  {
    AdjustWalls();
    ApplyFloorStock();
    SetOuterRadii();
  }
  return {};
}

void VolumeCalculatorInferGrooveRadial::InitFromMachiningFeature()
{
  IInProcessFeature* inProcess = inProcessFeature();
  auto*              feature   = dynamic_cast<IFeature*>(inProcess);
  if (!feature)
    return;
  const auto machiningValue = [inProcess](const UString& name)
  {
    double value = 0.0;
    return getMachiningFeatureValue(inProcess, name, value) ? value : 0.0;
  };
  const double depth    = machiningValue("DEPTH");
  const double diameter = machiningValue("DIAMETER");
  setInferredDouble(feature, "DEPTH", depth);
  // The machining feature's diameter is the inner one and its length the radial width of the ring:
  // diameter 40 and length 5 give an outer diameter of 50 and a start diameter of 40.
  setInferredDouble(feature, "DIAMETER", diameter + 2.0 * machiningValue("LENGTH"));
  setInferredDouble(feature, "START_DIAMETER", diameter);
  const double radius = machiningValue(GetRadiusParameterName());
  setInferredDouble(feature, "RADIUS_OUTER_FLOOR", radius);
  setInferredDouble(feature, "RADIUS_OUTER_TOP", radius);

  IFeature* machining = machiningFeatureOf(inProcess);
  // A changed direction takes over the machining feature's whole coordinate system and flips it if
  // reversed. Otherwise only the origin is moved below and the feature's axes are kept.
  if (isDirectionChanged(inProcess))
  {
    CSYSTEM* csys = machining ? machining->GetCoordinateSystem() : nullptr;
    copyCsysToFeature(csys ? csys->Tag() : NULL_TAG, feature);
    if (inProcess->IsReversed())
      FlipGroove(feature);
    return;
  }
  Math::Point3  p;
  Math::Vector3 zm(0.0, 0.0, 1.0);
  if (machining)
  {
    machining->GetPosition(p);
    machining->GetAxisZ(zm);
  }
  // The groove extends from its origin along -Z, so a reversed one starts at the other end: with
  // depth 6 the origin moves 6 against the machining feature's Z.
  if (inProcess->IsReversed())
    p = p - zm * depth;
  moveFeatureOrigin(feature, p);
}

void VolumeCalculatorInferGrooveRadial::InferExtentFromIPW(bool& alreadyMachined)
{
  alreadyMachined              = false;
  IInProcessFeature* inProcess = inProcessFeature();
  auto*              feature   = dynamic_cast<IFeature*>(inProcess);
  if (!feature)
    return;
  Frame     f;
  IFeature* machining = machiningFeatureOf(inProcess);
  CSYSTEM*  csys      = machining ? machining->GetCoordinateSystem() : nullptr;
  // The rays are laid out in the machining feature's frame, not in the one of the feature being
  // inferred.
  if (csys)
    getMcs(csys->Tag(), f.o, f.x, f.y, f.z);
  const double       depth    = effectiveValue(feature, "DEPTH");
  const Math::Point3 middle   = f.o - f.z * (depth / 2.0);
  double             distance = 0.0;
  bool               limited  = false;
  // An axis that still lies in material: the ring is a disc.
  if (DistanceToIPW(feature, {middle}, f.z, false, distance, limited) && distance > 1e-6)
  {
    // With a start diameter of 0, AdjustWalls counts the whole outer radius as the width of the
    // ring.
    setInferredDouble(feature, "START_DIAMETER", 0.0);
    return;
  }
  const double              d = (1.0 - kInset) * depth;
  // All three points lie on the axis, at the middle of the depth and just inside its two ends, so
  // the distance cast along X is a radius. If the rays find nothing, the start diameter from the
  // machining feature remains.
  std::vector<Math::Point3> points{middle, middle + f.z * (d / 2.0), middle - f.z * (d / 2.0)};
  double                    radius = 0.0;
  if (!CastRaysToIPW(feature, points, f.x, true, false, radius, limited))
    return;
  const double outer = effectiveValue(feature, "DIAMETER");
  // With outer diameter 50, a radius of 22 gives a start diameter of 44. A radius of 30 would give
  // 60 and is limited to 50, which counts as already machined.
  const double start = std::min(2.0 * radius, outer);
  if (std::fabs(start - outer) <= 1e-6)
  {
    addDiagnostic(feature, 2, 3935049);
    alreadyMachined = true;
  }
  setInferredDouble(feature, "START_DIAMETER", start);
}

void VolumeCalculatorInferGrooveRadial::AdjustWalls()
{
  auto* feature = dynamic_cast<IFeature*>(inProcessFeature());
  if (!feature)
    return;
  const double stock = operationParameter(kWallStock);
  double       start = 0.0, outer = 0.0;
  ownValue(feature, "START_DIAMETER", start);
  if (!ownValue(feature, "DIAMETER", outer))
    return;
  // The width is measured on the radius: outer 50 and start 44 give 3.
  const double width = std::max(outer - start, 0.0) / 2.0;
  if (std::fabs(width) <= 1e-6)
  {
    log("Feature start diameter (%lf) exceeds feature diameter (%lf)", start, outer);
    addDiagnostic(feature, 2, 3935081);
  }
  if (stock <= EQ_ask_number_tolerance())
    return;
  const double left = std::max(width - stock, 0.0);
  if (std::fabs(left) <= 1e-6)
  {
    log("Wall Stock (%lf) exceeds feature width (%lf)", stock, width);
    addDiagnostic(feature, 2, 3935059);
  }
  // Only the outer wall gives way to the stock. A width of 3 with stock 0.5 leaves 2.5, so start
  // diameter 44 leads to an outer diameter of 49 instead of 50.
  setInferredDouble(feature, "DIAMETER", start + 2.0 * left);
}

void VolumeCalculatorInferGrooveRadial::ApplyFloorStock()
{
  auto* feature = dynamic_cast<IFeature*>(inProcessFeature());
  if (!feature)
    return;
  double depth = 0.0;
  ownValue(feature, "DEPTH", depth);
  // The radial groove has its origin at one end of the depth, so the shorter depth alone would
  // leave stock at the other end only. Depth 10 with stock 1 moves the origin by 1 and leaves 8,
  // which is 1 free at each end. The limit of half the depth keeps the origin within the groove
  // when the stock is too large.
  const double shift = std::min(operationParameter(kFloorStock), depth / 2.0);
  if (std::fabs(shift) > 1e-6)
  {
    Math::Point3  p;
    Math::Vector3 z(0.0, 0.0, 1.0);
    feature->GetPosition(p);
    feature->GetAxisZ(z);
    moveFeatureOrigin(feature, p - z * shift);
  }
  // Has to follow the move, because the shift is limited by the depth before the stock is taken
  // off.
  VolumeCalculatorInferGroove::ApplyFloorStock();
}
} // namespace Vorn::Cam
