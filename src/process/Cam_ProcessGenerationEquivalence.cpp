// Whether two computed operation sets, operations, objects or geometry objects are the same, so
// that equal features share one feature group and an operation is not made twice. Objects are
// compared parameter by parameter; numbers within the tolerance of their unit.
#include "process/Cam_ProcessGeneration.h"

#include "process/Cam_DirectionFilter.h"

#include "rules/IRecAPI.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
// Value type codes as ListParameters stores them in a ParameterMap, after conversion by
// ToParameterValueType. GetValueText and GetListAsText test the same numbers as plain literals, so
// a change has to be made there too.
constexpr int         kInteger         = 1;
constexpr int         kDouble          = 2;
constexpr int         kString          = 3;
constexpr int         kStringList      = 5;
constexpr int         kReference       = 6;
// Largest length of the difference between two directions that still counts as one direction. For
// unit vectors this is nearly the angle in radians, so about 0.006 degrees.
constexpr double      kDirectionMatch  = 0.0001;
constexpr const char* kGeometryFeature = "ZQGeometryFeature";
constexpr const char* kInProcess       = "ZQInProcessFeature";

// CompareOperationSets passes this list on, so the parameter is ignored on the operations and on
// the kind 9 objects they refer to, but not on their features.
const ProcessGeneration::StringList& floorSkipList()
{
  static const ProcessGeneration::StringList list = {"Floor"};
  return list;
}

// Leaves position and both orientations out when compareReferencePair compares features, so the
// same shape at another place still matches.
const ProcessGeneration::StringList& placementSkipList()
{
  static const ProcessGeneration::StringList list = {
      "X_POSITION",      "Y_POSITION",      "Z_POSITION",      "X_ORIENTATION_D", "Y_ORIENTATION_D",
      "Z_ORIENTATION_D", "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L"};
  return list;
}

bool skipped(const ProcessGeneration::StringList& skip, const std::string& name)
{
  return std::find(skip.begin(), skip.end(), name) != skip.end();
}

// The same number of texts, each text of a as often in b as in a: a list of features' names is
// the same in any order, but ["a", "a"] is not ["a", "b"].
bool sameTexts(ProcessGeneration::StringList a, ProcessGeneration::StringList b)
{
  if (a.size() != b.size())
    return false;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}
} // namespace

// True means the operation is to be dropped, because CompareOperationSets hands this to remove_if.
// GetOrientationD already reverses the stored direction, so m_direction must follow the tool axis.
// Against (0, 0, 1) an operation at (0, 0, -1) is 2 away and is dropped.
bool DirectionFilter::operator()(const char* operation) const
{
  Math::Vector3 direction;
  // An operation without a readable direction is kept and still takes part in the comparison.
  if (!m_generation->GetOrientationD(4, operation, direction))
    return false;
  return (direction - m_direction).Length() > kDirectionMatch;
}

// Having no value counts as a state of its own: two parameters without a value are equal, one with
// and one without are not. toleranceOf names the object whose class supplies the unit for doubles.
bool ProcessGeneration::compareParameter(int kind, const char* objectA, const char* objectB,
                                         const char* parameter, int valueType,
                                         const char* toleranceOf)
{
  int        sizeA = 0, sizeB = 0;
  // Success of GetArraySize is what marks a parameter as an array. An array against a single
  // value, or arrays of different size, are settled before any value is read.
  const bool arrayA = GetArraySize(kind, objectA, parameter, sizeA);
  const bool arrayB = GetArraySize(kind, objectB, parameter, sizeB);
  if (arrayA != arrayB)
    return false;
  if (arrayA && sizeA != sizeB)
    return false;
  switch (valueType)
  {
  case kInteger:
  {
    if (arrayA)
    {
      std::vector<int> a, b;
      const bool       okA = GetIntegerArray(kind, objectA, parameter, sizeA, a);
      const bool       okB = GetIntegerArray(kind, objectB, parameter, sizeB, b);
      return okA == okB && (!okA || a == b);
    }
    int        a = 0, b = 0;
    const bool okA = GetIntegerParameter(kind, objectA, parameter, a);
    const bool okB = GetIntegerParameter(kind, objectB, parameter, b);
    return okA == okB && (!okA || a == b);
  }
  case kDouble:
  {
    if (arrayA)
    {
      std::vector<double> a, b;
      const bool          okA = GetDoubleArray(kind, objectA, parameter, sizeA, a);
      const bool          okB = GetDoubleArray(kind, objectB, parameter, sizeB, b);
      if (okA != okB)
        return false;
      if (!okA)
        return true;
      // readArray stops at the first element it cannot read, so the lengths are checked again
      // before the loop indexes both vectors.
      if (a.size() != b.size())
        return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > GetParameterTolerance(kind, toleranceOf, parameter))
          return false;
      return true;
    }
    double     a = 0.0, b = 0.0;
    const bool okA = GetDoubleParameter(kind, objectA, parameter, a);
    const bool okB = GetDoubleParameter(kind, objectB, parameter, b);
    // A difference of exactly the tolerance still counts as equal, as in the array loop above.
    return okA == okB &&
           (!okA || std::fabs(a - b) <= GetParameterTolerance(kind, toleranceOf, parameter));
  }
  case kString:
  {
    if (arrayA)
    {
      StringList a, b;
      const bool okA = GetStringArray(kind, objectA, parameter, sizeA, a);
      const bool okB = GetStringArray(kind, objectB, parameter, sizeB, b);
      return okA == okB && (!okA || a == b);
    }
    std::string a, b;
    const bool  okA = GetStringParameter(kind, objectA, parameter, a);
    const bool  okB = GetStringParameter(kind, objectB, parameter, b);
    return okA == okB && (!okA || a == b);
  }
  // References and string lists pass here; walkParameters compares them itself when its flags ask
  // for it.
  default:
    return true;
  }
}

// Shared loop behind CompareObjects, CompareOperations and CompareGeometryParameters. Both maps
// are walked in step and the first difference ends the walk. References are followed only for
// operations, string lists compared only for geometry objects.
bool ProcessGeneration::walkParameters(int kind, const char* objectA, const char* objectB,
                                       const ParameterMap& a, const ParameterMap& b,
                                       const StringList& skip, const char* toleranceOf,
                                       bool compareReferences, bool compareStringLists)
{
  // Objects of one class list the same parameters; objects whose lists differ in length or names
  // are not the same, and nothing at the end of the longer list goes uncompared.
  if (a.size() != b.size())
    return false;
  for (auto itA = a.begin(), itB = b.begin(); itA != a.end(); ++itA, ++itB)
  {
    if (skipped(skip, itA->first))
      continue;
    if (itA->first != itB->first || itA->second != itB->second)
      return false;
    const char* name = itA->first.c_str();
    if (!compareParameter(kind, objectA, objectB, name, itA->second, toleranceOf))
      return false;
    if (compareReferences && itA->second == kReference &&
        !compareReferencePair(objectA, objectB, name, skip))
      return false;
    if (compareStringLists && itA->second == kStringList)
    {
      StringList listA, listB;
      GetStringList(kind, objectA, name, listA);
      GetStringList(kind, objectB, name, listB);
      if (!sameTexts(listA, listB))
        return false;
    }
  }
  return true;
}

// Compares without following references, so the comparison cannot run on from object to object. An
// object whose parameters cannot be listed matches nothing, not even itself.
bool ProcessGeneration::CompareObjects(int kind, const char* objectA, const char* objectB,
                                       const StringList& skip)
{
  ParameterMap a, b;
  if (!ListParameters(kind, objectA, a) || !ListParameters(kind, objectB, b))
    return false;
  return walkParameters(kind, objectA, objectB, a, b, skip, objectB, false, false);
}

// Compares what a reference parameter of two operations points to, by content and not by object
// name. Objects other than features must also agree in the second text of the reference, which
// GetParameterTypeName uses as a class name.
bool ProcessGeneration::compareReferencePair(const char* operationA, const char* operationB,
                                             const char* parameter, const StringList& skip)
{
  StringList firstsA, secondsA, firstsB, secondsB;
  const bool okA = GetReferences(operationA, parameter, firstsA, secondsA);
  const bool okB = GetReferences(operationB, parameter, firstsB, secondsB);
  if (!okA && !okB)
    return true;
  if (okA != okB)
    return false;
  const std::string name(parameter);
  if (name == kGeometryFeature || name == kInProcess)
  {
    // The features an operation machines are the same when they differ only in where they are.
    if (firstsA.size() != firstsB.size())
      return false;
    for (std::size_t i = 0; i < firstsA.size(); ++i)
      if (!CompareObjects(16, firstsA[i].c_str(), firstsB[i].c_str(), placementSkipList()))
        return false;
    return true;
  }
  std::string type;
  bool        single = true;
  // single keeps its initial true when the engine gives no information; then only the first
  // entries are compared.
  GetReferenceInfo(4, operationA, parameter, type, single);
  // A single reference is its first entry; a list must match entry by entry.
  if (!single && (firstsA.size() != firstsB.size() || secondsA.size() != secondsB.size() ||
                  firstsA.size() != secondsA.size()))
    return false;
  // GetReferences succeeded for both operations, so index 0 exists even where the lengths were not
  // compared.
  const std::size_t count = single ? 1 : firstsA.size();
  for (std::size_t i = 0; i < count; ++i)
    if (secondsA[i] != secondsB[i] ||
        !CompareObjects(9, firstsA[i].c_str(), firstsB[i].c_str(), skip))
      return false;
  return true;
}

// The cheap tests come first: template, class, allocation state and tool must agree before
// parameters are listed and references followed. ListOperationParameters has already removed the
// placement parameters, so operations at different places can be equal.
bool ProcessGeneration::CompareOperations(const char* operationA, const char* operationB,
                                          const StringList& skip)
{
  if (!m_pRecAPI)
    return false;
  std::string templateA, templateB, classA, classB;
  bool        allocatedA = true, allocatedB = true;
  GetOperationInfo(operationA, templateA, classA, allocatedA);
  GetOperationInfo(operationB, templateB, classB, allocatedB);
  if (templateA != templateB || classA != classB || allocatedA != allocatedB)
    return false;
  std::string toolA, toolB;
  GetOperationTool(operationA, toolA);
  GetOperationTool(operationB, toolB);
  if (toolA != toolB)
    return false;
  ParameterMap a, b;
  if (!ListOperationParameters(4, operationA, a) || !ListOperationParameters(4, operationB, b))
    return false;
  return walkParameters(4, operationA, operationB, a, b, skip, operationA, true, false);
}

// Sets match when each has exactly one feature, both features are of one class and the operations
// agree pair by pair in their order. Parameters of the features count only through the references
// of the operations. A null filter keeps all operations.
bool ProcessGeneration::CompareOperationSets(const std::string& setA, const std::string& setB,
                                             const DirectionFilter* filter)
{
  StringList featuresA, featuresB;
  if (!GetOperationSetFeatures(setA, featuresA) || !GetOperationSetFeatures(setB, featuresB) ||
      featuresA.size() != 1 || featuresB.size() != 1)
    return false;
  std::string classA, classB;
  if (!GetObjectClass(2, featuresA.front().c_str(), classA) ||
      !GetObjectClass(2, featuresB.front().c_str(), classB) || classA != classB)
    return false;
  StringList operationsA, operationsB;
  GetOperationSetOperations(setA, operationsA);
  GetOperationSetOperations(setB, operationsB);
  if (filter)
  {
    const auto away = [filter](const std::string& op) { return (*filter)(op.c_str()); };
    // Filtering has to come before the sizes are compared: a set of three operations can match a
    // set of two if the extra one lies in another direction.
    operationsA.erase(std::remove_if(operationsA.begin(), operationsA.end(), away),
                      operationsA.end());
    operationsB.erase(std::remove_if(operationsB.begin(), operationsB.end(), away),
                      operationsB.end());
  }
  if (operationsA.size() != operationsB.size())
    return false;
  for (std::size_t i = 0; i < operationsA.size(); ++i)
    if (!CompareOperations(operationsA[i].c_str(), operationsB[i].c_str(), floorSkipList()))
      return false;
  return true;
}

// The order of the tests matters: CompareGeometryFeatures needs the engine pointer to be set, and
// CompareGeometryParameters has already returned false if it is not.
bool ProcessGeneration::IsSameGeometry(const char* geometryA, const char* geometryB)
{
  std::string templateA, templateB, tailA, tailB;
  GetGeometryTemplate(geometryA, templateA, tailA);
  GetGeometryTemplate(geometryB, templateB, tailB);
  if (templateA != templateB || tailA != tailB)
    return false;
  if (!CompareGeometryParameters(geometryA, geometryB))
    return false;
  return CompareGeometryFeatures(geometryA, geometryB);
}

bool ProcessGeneration::CompareGeometryParameters(const char* geometryA, const char* geometryB)
{
  ParameterMap a, b;
  if (!ListParameters(9, geometryA, a) || !ListParameters(9, geometryB, b))
    return false;
  return walkParameters(9, geometryA, geometryB, a, b, StringList(), geometryA, false, true);
}

// Compares the features of the operations that own the two geometry objects, pair by pair. No
// parameter is skipped here, so unlike in compareReferencePair a different position makes a
// difference.
bool ProcessGeneration::CompareGeometryFeatures(const char* geometryA, const char* geometryB)
{
  const auto featuresOf = [this](const char* geometry, StringList& firsts)
  {
    std::string owner;
    if (reportError(m_pRecAPI->recGetOwnerOperation(geometry, 9, owner)))
      owner.clear();
    StringList seconds;
    GetReferences(owner.c_str(), kGeometryFeature, firsts, seconds);
    // In-process features are used only when there are no geometry features. GetReferences fills
    // its lists in pairs, so seconds is still empty here as well.
    if (firsts.empty())
      GetReferences(owner.c_str(), kInProcess, firsts, seconds);
  };
  StringList featuresA, featuresB;
  featuresOf(geometryA, featuresA);
  featuresOf(geometryB, featuresB);
  // Geometry that serves another number of features is other geometry.
  if (featuresA.size() != featuresB.size())
    return false;
  for (std::size_t i = 0; i < featuresA.size(); ++i)
    if (!CompareObjects(16, featuresA[i].c_str(), featuresB[i].c_str(), StringList()))
      return false;
  return true;
}
} // namespace Vorn::Cam
