// The engine's operations that need no search of the geometry: mapping features by the
// repository's rules, filtering, comparing and teaching operation sets.

#include "fbm/FbmEngine.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/IFilter.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "om/ObjectStore.h"

#include <cmath>

namespace Vorn::Mfg::Core
{
namespace
{
// A number a mapping condition can test: doubles and integers.
std::optional<double> numberOf(const QivObject* value)
{
  if (const auto* d = dynamic_cast<const QivDouble*>(value))
    return d->getValue();
  if (const auto* i = dynamic_cast<const QivInteger*>(value))
    return static_cast<double>(i->getValue());
  return std::nullopt;
}

bool meets(const QivFbmFeature& feature, const QivFbmMappingRule& rule)
{
  // The conditions are joined by "and", so the first failure settles it. A rule without conditions
  // fits every feature it is tried on.
  for (const QivFbmMappingCondition& condition : rule.conditions)
  {
    if (!feature.getClass()->getMember(condition.member))
      return false;
    const std::optional<double> value = numberOf(feature.getMemberValue(condition.member));
    // Both bounds are inclusive and an unset bound is open. With min 5 and max 10, the values 5
    // and 10 pass and 10.5 fails. A missing or non-numeric value fails even when neither bound is
    // set.
    if (!value || (condition.min && *value < *condition.min) ||
        (condition.max && *value > *condition.max))
      return false;
  }
  return true;
}

// The tolerance name of a number class: its nearest ancestor among length, angle and area.
const char* toleranceName(const QivClass* cls)
{
  if (cls->inherits(QivLengthClass::getInstance()))
    return "Length";
  if (cls->inherits(QivAngleClass::getInstance()))
    return "Angle";
  if (cls->inherits(QivAreaClass::getInstance()))
    return "Area";
  // Null tells differ that no tolerance applies, so such numbers must match exactly.
  return nullptr;
}
} // namespace

// Appends one operation for each rule that fits a feature and names a known target type. A fit
// does not end the search: a feature that meets two such rules yields two operations, each with an
// output feature of its own. What the caller's list already holds stays there.
void FbmEngine::mapFeatures(const QivObjList<QivFbmFeature*>& features,
                            QivObjList<QivFbmOperation*>&     operations)
{
  FbmObjectModel*      model      = getObjectModel();
  FbmObjectRepository* repository = getObjectRepository();
  if (!model || !repository)
    return;
  const QivClass* operationType = model->getOperationType();
  for (QivFbmFeature* feature : features)
  {
    const QivClass* type = feature ? feature->getClass() : nullptr;
    if (!type)
      continue;
    for (const QivFbmMappingRule* rule : repository->getMappingRules(type->getSimpleName()))
    {
      if (!meets(*feature, *rule))
        continue;
      const QivFbmFeatureType* target = model->getDynModel().getFeatureType(rule->toType);
      if (!target)
      {
        logError(E_UndefinedClassType, std::string(rule->toType).c_str(), "Feature Type");
        continue;
      }
      QivLinked output(target->createObject());
      auto*     mapped = static_cast<QivFbmFeature*>(output.get());
      // Defaults come first so that the values copied below win over them, while a member with no
      // usable source value keeps its default.
      mapped->setMemberDefaultValues();
      // The mapped feature carries the values of the members both types declare.
      for (const auto& [name, value] : feature->getMemberValues())
      {
        const QivClassMember* member = target->getMember(name);
        // A value of an incompatible type is passed over, not converted. The copy gives the mapped
        // feature a value object of its own.
        if (value && member && value->getClass()->isCompatible(member->getType()))
          mapped->setMemberValue(name, value->copy());
      }
      // FbmExchanger::TAG reads this external tag, so the mapped feature leads to the same host
      // object as its source.
      mapped->setExtTag(feature->getExtTag());
      mapped->setVariant(feature->getVariant());
      if (const QivCSys* position = feature->getWorldPosition())
        mapped->setWorldPosition(*position);

      QivLinked operationObject(operationType->createObject());
      auto*     operation = static_cast<QivFbmOperation*>(operationObject.get());
      operation->setName(std::string(rule->name));
      // The input is the caller's feature itself, while the output is the new object made above.
      operation->getInputFeatures().append(feature);
      operation->getOutputFeatures().append(mapped);
      operations.append(operation);
      logTrace("Mapped %s to %s by rule '%s'", type->getName().c_str(), target->getName().c_str(),
               std::string(rule->name).c_str());
    }
  }
}

// Runs the mapping above and passes on just the output features. A feature that no rule fits adds
// nothing.
void FbmEngine::mapFeatures(const QivObjList<QivFbmFeature*>& features,
                            QivObjList<QivFbmFeature*>&       mapped)
{
  QivObjList<QivFbmOperation*> operations;
  mapFeatures(features, operations);
  for (QivFbmOperation* operation : operations)
    for (QivFbmFeature* output : operation->getOutputFeatures())
      mapped.append(output);
}

void FbmEngine::addFilter(const Memory::SharedPtr<IFilter>& filter)
{
  if (!filter)
    return;
  // A filter's name is its key. Replacing in place keeps one filter per name, so getFilter has a
  // single answer, and keeps the filter's position.
  for (auto& existing : _filters)
    if (existing->GetName() == filter->GetName())
    {
      existing = filter;
      return;
    }
  _filters.push_back(filter);
}

Memory::SharedPtr<IFilter> FbmEngine::getFilter(const std::string& name) const
{
  for (const auto& filter : _filters)
    if (filter->GetName() == name)
      return filter;
  return Memory::SharedPtr<IFilter>();
}

// Keeps the input order and returns the same pointers. A null type skips the class test and an
// empty filter name skips the filter.
std::vector<QivObject*> FbmEngine::filterObjects(const std::vector<QivObject*>& objects,
                                                 const QivClass*                type,
                                                 const std::string&             filterName) const
{
  Memory::SharedPtr<IFilter> filter;
  if (!filterName.empty())
  {
    filter = getFilter(filterName);
    if (!filter)
    {
      // An unknown filter gives an empty result rather than an unfiltered one, which a caller
      // could take for a real match.
      logError("No filter named '%s'", filterName.c_str());
      return {};
    }
  }
  std::vector<QivObject*> result;
  for (QivObject* object : objects)
  {
    if (!object || (type && !object->getClass()->inherits(type)))
      continue;
    if (filter)
    {
      // The filter judges the host object behind the tag, not the engine object, so an entry with
      // no host object is dropped whenever a filter is in use.
      OM::Object* host =
          TAG_ask_pointer_of_tag(FbmExchanger::TAG(dynamic_cast<const QivFbmObject*>(object)));
      if (!host || !filter->Evaluate(host))
        continue;
    }
    result.push_back(object);
  }
  return result;
}

bool FbmEngine::differ(const QivObject& a, const QivObject& b, QivUnits units) const
{
  // Classes are compared by identity, so a derived class differs from its base. Past this point
  // both objects declare the same members, and walking those of a is enough.
  if (a.getClass() != b.getClass())
    return true;
  const FbmObjectModel* model = getObjectModel();
  const auto  system = units == QivUnits::English ? QivFeatureTolerances::UnitSystem::English
                                                  : QivFeatureTolerances::UnitSystem::Metric;
  const auto& av     = a.getMemberValues();
  const auto& bv     = b.getMemberValues();
  for (const auto& [name, member] : a.getClass()->getMembers())
  {
    // What an object is called says nothing about the feature it is.
    if (name == QivFbmObject::M_Name || name == QivFbmObject::M_Comment)
      continue;
    const auto       ia = av.find(name);
    const auto       ib = bv.find(name);
    const QivObject* x  = ia == av.end() ? nullptr : ia->second;
    const QivObject* y  = ib == bv.end() ? nullptr : ib->second;
    // A value on one side only is a difference; a member empty on both sides is not.
    if (!x || !y)
    {
      if (x != y)
        return true;
      continue;
    }
    const auto* dx = dynamic_cast<const QivDouble*>(x);
    const auto* dy = dynamic_cast<const QivDouble*>(y);
    if (dx && dy)
    {
      double      tolerance = 0.0;
      const char* kind      = toleranceName(member->getType());
      // The tolerance stays 0 for a number of no known kind, without a model, or where the
      // defaults hold no entry. With a length tolerance of 0.01, 10.0 and 10.005 count as the same
      // and 10.02 does not. Sameness does not carry over: 0 matches 0.008 and 0.008 matches 0.016,
      // yet 0 and 0.016 differ.
      if (kind && model)
        tolerance = model->getToleranceDefaults(units).getTolerance(system, kind).value_or(0.0);
      if (std::fabs(dx->getValue() - dy->getValue()) > tolerance)
        return true;
      continue;
    }
    if (!x->equals(*y))
      return true;
  }
  return false;
}

namespace
{
void mix(std::size_t& key, std::size_t value)
{
  // The shifts feed the earlier key into the result, so the order of mixing counts: the same
  // values must be mixed in the same order to reach the same key.
  key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
}
// Equal coordinates (0 and -0 among them) mix alike.
void mixNumber(std::size_t& key, double value)
{
  mix(key, std::hash<double>{}(value == 0.0 ? 0.0 : value));
}
void mixPoint(std::size_t& key, const QivXYZ& p)
{
  mixNumber(key, p.x);
  mixNumber(key, p.y);
  mixNumber(key, p.z);
}

// What equals compares of a value, for the value kinds it compares exactly; a value of another
// kind adds only its class, and objects within it are left to the comparison.
void mixValue(std::size_t& key, const QivObject& value)
{
  mix(key, std::hash<const void*>{}(value.getClass()));
  if (const auto* i = dynamic_cast<const QivInteger*>(&value))
    mix(key, std::hash<long>{}(i->getValue()));
  else if (const auto* b = dynamic_cast<const QivBoolean*>(&value))
    mix(key, b->getValue() ? 1u : 2u);
  else if (const auto* t = dynamic_cast<const QivString*>(&value))
    mix(key, std::hash<std::string>{}(t->getValue().utf8()));
  else if (const auto* e = dynamic_cast<const QivEnumObject*>(&value))
    mix(key, std::hash<int>{}(e->getValue()));
  else if (const auto* v = dynamic_cast<const QivVector3*>(&value))
    mixPoint(key, v->getValue());
  else if (const auto* c = dynamic_cast<const QivCSys*>(&value))
  {
    // The Y direction is not mixed in. Leaving a part out can at worst give two different values
    // one key; it cannot separate equal ones.
    mixPoint(key, c->getOrigin());
    mixPoint(key, c->getXDirection());
    mixPoint(key, c->getZDirection());
  }
  else if (const auto* l = dynamic_cast<const QivListValue*>(&value))
  {
    for (const long n : l->integers())
      mix(key, std::hash<long>{}(n));
    for (const double d : l->doubles())
      mixNumber(key, d);
    for (const QivUcString& text : l->strings())
      mix(key, std::hash<std::string>{}(text.utf8()));
  }
}
} // namespace

// Different keys are meant to rule a match out, while equal keys still need differ to decide. Two
// features that differ only in a diameter of 10 against 20 share a key, because a double adds just
// its presence. The members skipped here must stay the ones differ skips, or objects it calls the
// same could get different keys. Class addresses go into the key, so it holds for one run of the
// process and must not be stored.
std::size_t FbmEngine::identityKey(const QivObject& object)
{
  std::size_t key    = std::hash<const void*>{}(object.getClass());
  const auto& values = object.getMemberValues();
  for (const auto& [name, member] : object.getClass()->getMembers())
  {
    if (name == QivFbmObject::M_Name || name == QivFbmObject::M_Comment)
      continue;
    const auto       it    = values.find(name);
    const QivObject* value = it == values.end() ? nullptr : it->second;
    mix(key, value ? 1u : 0u);
    // Numbers compare within a tolerance: only that one is there counts.
    if (value && !dynamic_cast<const QivDouble*>(value))
      mixValue(key, *value);
  }
  return key;
}

// Builds one inference rule from the feature's type and the operations in their given order. The
// rule is complete before the library is touched, so a refusal leaves both library and rules as
// they were.
bool FbmEngine::teachOperations(const QivFbmFeature*                feature,
                                const QivObjList<QivFbmOperation*>& operations,
                                QivFbmInferRuleLibrary*             library,
                                std::vector<QivFbmInferenceRule>&   rules)
{
  if (!feature || operations.empty() || !library || !feature->getClass())
    return false;
  QivFbmInferenceRule rule;
  rule.featureType = feature->getClass()->getSimpleName();
  for (const QivFbmOperation* operation : operations)
  {
    // An operation set names the tool class of every step; a step without one could be neither
    // used nor stored, so nothing is taught.
    const QivFbmTool* tool = operation ? operation->getTool() : nullptr;
    if (!tool)
    {
      logError("Operation '%s' has no tool: nothing taught",
               operation ? operation->getName().c_str() : "");
      return false;
    }
    rule.operations.push_back({FbmObjectModel::printClassName(operation->getClass()),
                               FbmObjectModel::printClassName(tool->getClass())});
  }
  // A name of its own in the library, so a later teaching of the same type adds a rule too.
  int n = 1;
  // Counts the rules the library already holds for this type, taught or not. With two of them n
  // ends at 3, and for a type named HOLE the name becomes "taught HOLE 3".
  for (const QivFbmInferenceRule& existing : library->rules)
    if (existing.featureType == rule.featureType)
      ++n;
  rule.name = "taught " + rule.featureType + " " + std::to_string(n);
  library->rules.push_back(rule);
  rules.push_back(rule);
  return true;
}
} // namespace Vorn::Mfg::Core
