// The step-over of a created operation from the rule engine: the method the referenced step-over
// rule object names (its class), written as the type code of the operation's type attribute, and
// the values that method needs. Which attributes and codes apply depends on the operation's class:
// feature operations, hole drilling (bounded by its cycle's depth increments), face and cavity
// milling, wire EDM, turning, and every other operation through the general families.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_AddOnReferences.h"
#include "process/Cam_ProcessValueFunctions.h"
#include "process/Cam_RunRecObjectExchanger.h"

#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "cam/StepOverParams.h"
#include "engine/Cam_FbmEngine.h"
#include "sys/Assert.h"
#include "sys/Debug.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace Vorn::Cam
{
namespace
{
// Passed with an object's id in the rule engine lookups of this code, so the id is looked up as a
// step-over object.
constexpr int    kStepOverKind      = 9;
constexpr int    kSelectStepOvers   = 8;
constexpr int    kCompositeType     = 22;
constexpr int    kMaxParameters     = 1200;
// Length assumed by VariableValues when the target's integer list is still empty.
constexpr int    kDefaultListLength = 100;
// Smallest amount that counts as positive. The positiveOnly checks refuse whatever is not above
// it, so 0 and 1e-12 are dropped; DoubleWithUnit uses its negative as a lower bound, so there 0
// and a rounding error such as -1e-12 still pass.
constexpr double kPositive          = 1e-10;

bool contains(const std::string& className, const char* text)
{
  // Class names are matched by substring, so one name can satisfy several tests. The if-chains
  // below take the first match, which makes the order of their branches part of the logic.
  return className.find(text) != std::string::npos;
}
bool containsAny(const std::string& className, std::initializer_list<const char*> texts)
{
  return std::any_of(texts.begin(), texts.end(),
                     [&](const char* text) { return contains(className, text); });
}

// Whether every index is a parameter the object can take a value of.
bool has(const PARAM* object, std::initializer_list<int> indices)
{
  // A null object gives false, so callers need no check of their own. A status of 2 or more on a
  // single index fails the whole set, which keeps a value from being written without its type
  // code.
  return object && std::all_of(indices.begin(), indices.end(),
                               [&](int index) { return object->ask_param_status(index) < 2; });
}

// The values of one referenced step-over object written into one object (the operation or its
// drive method), each attribute fed by the rule parameter of its identifier.
class StepOverWriter
{
public:
  using Names = std::map<int, std::string>;

  // The two lists run in parallel: classNames[i] is the class of ids[i]. The rules and the names
  // map are held by reference, so both must outlive the writer; SetStepOvers keeps them alive
  // until its end.
  StepOverWriter(ProcessGeneration& rules, PARAM* target, const Names& names,
                 std::vector<std::string> ids, std::vector<std::string> classNames)
      : m_rules(rules), m_target(target), m_names(names), m_ids(std::move(ids)),
        m_classNames(std::move(classNames))
  {
  }

  // Must be checked before ClassName, Id or a value method is used, because those take the front
  // of the lists, which is undefined on an empty vector. The first reference decides the method;
  // VariableValues and the user-defined and stock-per-pass branches also read the later ones.
  bool               Present() const { return !m_ids.empty(); }
  const std::string& ClassName() const { return m_classNames.front(); }
  const std::string& Id() const { return m_ids.front(); }
  PARAM*             Target() const { return m_target; }

  // Null when no rule parameter feeds the index; the value methods then leave the attribute as it
  // is. The pointer refers into the names map and is not to be kept beyond it.
  const std::string* Identifier(int index) const
  {
    const auto it = m_names.find(index);
    return it == m_names.end() ? nullptr : &it->second;
  }

  // The unit is a rule parameter of its own, named after the value: for
  // "Axial_Stepover_Variable_Values" it is "Axial_Stepover_Variable_Values__Unit". A failed lookup
  // gives unit 0, whatever the call may have left in the variable.
  int Unit(const std::string& name, const std::string& object) const
  {
    int unit = 0;
    if (!m_rules.GetIntegerParameter(kStepOverKind, object.c_str(), (name + "__Unit").c_str(),
                                     unit))
      unit = 0;
    return unit;
  }

  // Written unconditionally. Most branches call it after a value method that reports nothing back,
  // so the type code is set even when the rule gave no usable value and the attribute kept its old
  // one.
  void Type(int index, int code) const { m_target->set_int_value(index, code); }

  void Value(int index, bool positiveOnly = false) const
  {
    const std::string* name  = Identifier(index);
    double             value = 0.0;
    if (!name || !m_rules.GetDoubleParameter(kStepOverKind, Id().c_str(), name->c_str(), value))
      return;
    // Written as a negated comparison so that a NaN is refused too; "value <= kPositive" would let
    // it through.
    if (positiveOnly && !(value > kPositive))
      return;
    m_target->set_double_value(index, value);
  }

  // Value and unit are written together or not at all, since a number kept with the unit of an
  // earlier one would mean a different distance. The nonNegative limit is looser than positiveOnly
  // in Value: 0 is accepted here.
  void DoubleWithUnit(int index, bool nonNegative = false) const
  {
    const std::string* name  = Identifier(index);
    double             value = 0.0;
    if (!name || !m_rules.GetDoubleParameter(kStepOverKind, Id().c_str(), name->c_str(), value))
      return;
    if (nonNegative && value <= -kPositive)
      return;
    m_target->set_double_value(index, value);
    m_target->set_unit(index, Unit(*name, Id()));
  }

  void Integer(int index) const
  {
    const std::string* name  = Identifier(index);
    int                value = 0;
    if (name && m_rules.GetIntegerParameter(kStepOverKind, Id().c_str(), name->c_str(), value))
      m_target->set_int_value(index, value);
  }

  // Both values or none.
  bool Pair(int index, const char* first, const char* second) const
  {
    // Both lookups must succeed before anything is written, so the minimum and maximum cannot come
    // from different sources. The caller sets the type code only on true.
    double values[2] = {0.0, 0.0};
    if (!m_rules.GetDoubleParameter(kStepOverKind, Id().c_str(), first, values[0]) ||
        !m_rules.GetDoubleParameter(kStepOverKind, Id().c_str(), second, values[1]))
      return false;
    m_target->set_2d_value(index, values);
    return true;
  }

  // An integer list of exactly five values (the passes of the method).
  void Passes(const char* name, int index) const
  {
    std::vector<int> values;
    if (m_rules.GetIntegerArray(kStepOverKind, Id().c_str(), name, 5, values))
      m_target->set_int_vla(index, values);
  }

  // Per-pass values of every referenced "Multiple" or "Individual" object: the integers of index
  // to its integer list, the doubles of valueName with their units to the composite list. True
  // when the rule referred to something at all.
  bool VariableValues(int index, int composite, const std::string& valueName,
                      bool positiveOnly = false) const
  {
    // The three lists grow in step: entry i of counts, values and units describes the same pass.
    // An object that lacks either parameter, or whose class is of another kind, adds to none of
    // them.
    std::vector<int>    counts, units;
    std::vector<double> values;
    if (const std::string* name = Identifier(index))
      for (std::size_t i = 0; i < m_ids.size(); ++i)
      {
        int    count = 0;
        double value = 0.0;
        if (!m_rules.GetIntegerParameter(kStepOverKind, m_ids[i].c_str(), name->c_str(), count) ||
            !m_rules.GetDoubleParameter(kStepOverKind, m_ids[i].c_str(), valueName.c_str(),
                                        value) ||
            (positiveOnly && !(value > kPositive)) ||
            !containsAny(m_classNames[i], {"Multiple", "Individual"}))
          continue;
        counts.push_back(count);
        values.push_back(value);
        units.push_back(Unit(valueName, m_ids[i]));
      }
    if (index != 0 && composite != 0 && !counts.empty())
    {
      // The lists are filled up with zero entries to the length the target already has. With a
      // list of length 0 and 3 references that all gave values, 100 is assumed, 97 zeros follow,
      // and 100 entries are written. More references than the length means no padding, and the
      // lists grow.
      int length = m_target->ask_vla_length(index);
      if (length == 0)
        length = kDefaultListLength;
      const auto referenced = static_cast<int>(m_ids.size());
      for (int pad = length > referenced ? length - referenced : 0; pad > 0; --pad)
      {
        counts.push_back(0);
        values.push_back(0.0);
        units.push_back(0);
      }
      m_target->set_int_vla(index, counts);
      m_target->set_length_composite(composite, static_cast<int>(values.size()), nullptr,
                                     values.data(), units.data());
    }
    // Tells whether there were references, not whether anything was written. A caller that has
    // already checked Present gets true and goes on to set the type code, even if all entries were
    // refused.
    return !m_ids.empty();
  }

  const std::vector<std::string>& Ids() const { return m_ids; }
  const std::vector<std::string>& ClassNames() const { return m_classNames; }

private:
  ProcessGeneration&       m_rules;
  PARAM*                   m_target;
  const Names&             m_names;
  std::vector<std::string> m_ids;
  std::vector<std::string> m_classNames;
};

// The rule objects the operation's rule object refers to through the parameter.
StepOverWriter referenced(ProcessGeneration& rules, PARAM* target,
                          const StepOverWriter::Names& names, const std::string& id,
                          const char* parameter)
{
  // A failed lookup may leave partial lists, so they are cleared; the writer then reports that it
  // is not present and the caller skips the parameter.
  std::vector<std::string> ids, classNames;
  if (!GetAddOnReferences(rules, id, parameter, ids, classNames))
    ids.clear(), classNames.clear();
  return StepOverWriter(rules, target, names, std::move(ids), std::move(classNames));
}

// Drilling: the depth-increment entries walked up to the first 0; the first above the cycle's
// count becomes the count and the ones after it, up to the next 0, become 0.
void clampIncrements(PARAM* operation, int count)
{
  // The list is read back from the operation, so this has to run after VariableValues has stored
  // it. An empty or unreadable list is left alone.
  const int length = operation->ask_vla_length(7464);
  if (length <= 0)
    return;
  std::vector<int> entries;
  if (!operation->ask_int_vla(7464, &entries))
    return;
  // Forces the vector to the attribute's stated length, so that the list written back keeps that
  // length.
  entries.resize(static_cast<std::size_t>(length), 0);
  std::size_t i = 0;
  // The comparison is unsigned, so a negative entry turns into a huge number and counts as above
  // the limit. With count 4, the entries 2, 3, 5, 4, 0 stop the walk at the 5 and become 2, 3, 4,
  // 0, 0.
  while (i < entries.size() && entries[i] != 0 &&
         static_cast<unsigned>(entries[i]) <= static_cast<unsigned>(count))
    ++i;
  if (i < entries.size() && entries[i] != 0)
  {
    entries[i] = count;
    for (++i; i < entries.size() && entries[i] != 0; ++i)
      entries[i] = 0;
  }
  operation->set_int_vla(7464, entries);
}

// A cycle degresses when its factor takes each increment below the one before.
bool degresses(const IDrillingTable* table, const UString& cycle)
{
  // True for a factor that is positive and not exactly 1.0: 0.8 passes, while 1.0, 0.0 and a cycle
  // the table gives no factor for do not.
  double degression = 1.0;
  return table->AskDegression(cycle, &degression) && degression > 0.0 && degression != 1.0;
}
} // namespace

// Only reports; the operation is not changed. The text reads like "Radial stepover type X is not
// supported by CFP for operation class Y", with the last part left out when there is no type name.
// Nothing is raised unless assertion checking is on.
void FeatureProcessGeneration::ReportUnsupportedStepover(const OPR*         operation,
                                                         const std::string& className,
                                                         const char*        kind)
{
  std::string text = std::string(kind ? kind : "") + className + " is not supported by CFP";
  if (operation && operation->ask_name_of_type())
    text += std::string(" for operation class ") + operation->ask_name_of_type();
  if (System::Assert::IsChecking())
    System::Assert::FailedWithMessage(__FILE__, __LINE__, "false", text.c_str());
}

// Here id names the operation's rule object, whose parameters refer to the step-over objects. The
// lambdas below each handle one family and share operation, names and rules by reference; the
// dispatch at the end picks which of them run. A null operation is ignored.
void FeatureProcessGeneration::SetStepOvers(OPR* operation, const std::string& id)
{
  if (!operation)
    return;
  // With the flag at 1 the add-on export does the work and the rest of the method is skipped, so a
  // change to the branches below has no effect on that route. Without an engine or its exchanger
  // the operation stays as it is.
  if (RDEBUG_ask_flag("Cam_RefactorCreateFeatureProcessStepCL", 1) == 1)
  {
    if (FbmEngine* engine = m_processGeneration.GetFbmEngine();
        engine && engine->getRecObjectExchanger())
    {
      // Not passed on, yet it has to be a named local: it lives until the block ends and so spans
      // the export call, whereas an unnamed temporary would be destroyed before it.
      const RunRecObjectExchanger exchanger(engine, m_processGeneration.GetRuleEngine());
      ExportOperationAddOns(operation, id, kSelectStepOvers);
    }
    return;
  }

  // Index to the identifier of the rule parameter that feeds it.
  StepOverWriter::Names names;
  // Turns the identifier-to-index map round, because the writers start from an attribute index. If
  // two identifiers share an index, the one visited last wins.
  for (const auto& [identifier, index] : BuildParamIndexMap(operation))
    names[index] = identifier;
  ProcessGeneration& rules = m_processGeneration;
  // Looks the references up afresh on each call and writes to the operation unless another target
  // is given. Parameters are found by the names of the operation's attributes either way.
  auto               refer = [&](const char* parameter, PARAM* target = nullptr)
  { return referenced(rules, target ? target : operation, names, id, parameter); };
  auto unsupported = [&](const StepOverWriter& step, const char* kind)
  { ReportUnsupportedStepover(operation, step.ClassName(), kind); };

  // ---- feature operations ----
  auto featureOperation = [&]
  {
    if (const StepOverWriter step = refer("Stepover"); step.Present())
    {
      const std::string& c = step.ClassName();
      if (contains(c, "Multiple"))
      {
        if (step.VariableValues(275, 1690, "Stepover_Variable_Tool_Dependent_Values", true))
          step.Type(270, 3);
      }
      else if (contains(c, "Constant"))
      {
        // A zero distance is accepted here, a negative one is not; the type becomes constant in
        // both cases.
        step.DoubleWithUnit(272, true);
        step.Type(270, 1);
      }
      else if (contains(c, "Passes"))
      {
        step.Passes("Step_Points", 1760);
        step.Type(270, 5);
      }
      else if (contains(c, "PercentageRemaining"))
      {
        step.Value(273, true);
        std::vector<double> range;
        // The range is optional: it needs exactly two values, and without them attribute 323 keeps
        // its content while the type still becomes 8.
        if (rules.GetDoubleArray(kStepOverKind, step.Id().c_str(), "Stepover_Variable_Max_Min", 2,
                                 range))
          operation->set_2d_value(323, range.data());
        step.Type(270, 8);
      }
      else
        unsupported(step, "Radial stepover type ");
    }
    // Axial_Stepover takes precedence; Depth_per_Cut is consulted only when the first refers to
    // nothing. The two are not merged.
    const StepOverWriter axial =
        refer("Axial_Stepover").Present() ? refer("Axial_Stepover") : refer("Depth_per_Cut");
    if (axial.Present())
    {
      const std::string& c = axial.ClassName();
      if (contains(c, "Passes"))
        axial.Integer(7235), axial.Type(7236, 2);
      else if (contains(c, "Multiple"))
      {
        if (axial.VariableValues(7246, 7247, "Axial_Stepover_Variable_Values", true))
          axial.Type(7236, 7);
      }
      else if (contains(c, "Constant"))
        axial.DoubleWithUnit(7245, true), axial.Type(7236, 6);
      else if (contains(c, "Exact"))
        axial.DoubleWithUnit(7245, true), axial.Type(7236, 8);
      else if (contains(c, "PercentageAxial"))
        axial.Value(7238, true), axial.Type(7236, 3);
      else if (contains(c, "NumberOfTeeth"))
        axial.Value(7237, true), axial.Type(7236, 1);
      else if (contains(c, "PercentageFluteLength"))
        axial.Value(7238, true), axial.Type(7236, 3);
      else if (contains(c, "PercentageThreadLength"))
        axial.Value(7238, true), axial.Type(7236, 4);
      else
        unsupported(axial, "Axial stepover type ");
    }
  };

  // ---- hole drilling ----
  auto drilling = [&]
  {
    // The expanded setting selects the cycle table and also rules out the user-defined method
    // further down, which then ends in the unsupported report.
    const bool            expanded = operation->ask_int_value(7458) == 1;
    const IDrillingTable* table =
        CycleTableFactory::GetCycleTable(HoleDrilling::ThisClassId, expanded ? 1 : 0);
    const CycleAttributeSet* cycleSet = HoleDrillingGetCycleAttributes(operation);
    if (!table || !cycleSet)
      return;
    const UString cycle = cycleSet->AskCycleName();
    int           count = 0;
    // A cycle that is unknown, or that has no depth increments, keeps its attributes: the
    // step-over rule is not even looked up.
    if (!table->IsCycleKnown(cycle) || !table->AskDepthIncrementCount(cycle, &count) || count == 0)
      return;
    const StepOverWriter step = refer("Depth_Increments");
    if (!step.Present())
      return;
    const std::string& c = step.ClassName();
    if (contains(c, "Multiple"))
    {
      if (step.VariableValues(7464, 7465, "Depth_Increment_Variable_Values", true))
      {
        // VariableValues stores the counts as the rule gives them, so the cycle's limit is applied
        // afterwards on the stored list.
        clampIncrements(operation, count);
        step.Type(7462, 7);
      }
    }
    else if (contains(c, "Constant"))
      step.DoubleWithUnit(7463, true), step.Type(7462, 6);
    else if (contains(c, "Exact"))
      step.DoubleWithUnit(7463, true), step.Type(7462, 8);
    else if (contains(c, "PercentDegression") && degresses(table, cycle))
    {
      // "PercentDegression" also contains "Degression", so it has to be tested before the plain
      // form; otherwise its percentage in 7466 would be lost and type 10 set instead of 11. If the
      // cycle does not degress, neither branch matches and the class is reported as unsupported.
      step.DoubleWithUnit(7463, true);
      step.Value(7466, true);
      step.DoubleWithUnit(7467, true);
      step.Type(7462, 11);
    }
    else if (contains(c, "Degression") && degresses(table, cycle))
    {
      step.DoubleWithUnit(7463, true);
      step.DoubleWithUnit(7467, true);
      step.Type(7462, 10);
    }
    else if (contains(c, "UserDefined") && !expanded)
    {
      std::vector<int>    counts, units;
      std::vector<double> values;
      // Stops once the cycle's count of values is reached. The branch was chosen by the first
      // object's class alone, so the class of each further object is checked again here.
      for (std::size_t i = 0; i < step.Ids().size() && static_cast<int>(values.size()) < count; ++i)
      {
        double value = 0.0;
        if (!contains(step.ClassNames()[i], "UserDefined") ||
            !rules.GetDoubleParameter(kStepOverKind, step.Ids()[i].c_str(),
                                      "Depth_Increment_Variable_Values", value))
          continue;
        counts.push_back(1);
        values.push_back(value);
        units.push_back(0);
      }
      if (!values.empty())
      {
        // Unused increments are zeroed up to the cycle's count. With count 5 and the values 0.5
        // and 0.3, the counts become 1, 1, 0, 0, 0 and the values 0.5, 0.3, 0, 0, 0, with unit 0
        // throughout.
        counts.resize(static_cast<std::size_t>(count), 0);
        values.resize(static_cast<std::size_t>(count), 0.0);
        units.resize(static_cast<std::size_t>(count), 0);
        operation->set_int_vla(7464, counts);
        operation->set_length_composite(7465, count, nullptr, values.data(), units.data());
      }
      step.Type(7462, 9);
    }
    else
      unsupported(step, "Depth increment type ");
  };

  // ---- face and cavity milling ----
  auto faceAndCavity = [&]
  {
    // Unlike the feature operations, the step-over values here are written without a sign check,
    // and "Exact" has its own code 9 instead of being unsupported.
    if (const StepOverWriter step = refer("Stepover"); step.Present())
    {
      const std::string& c = step.ClassName();
      if (contains(c, "Constant"))
        step.DoubleWithUnit(272), step.Type(270, 1);
      else if (contains(c, "Multiple"))
      {
        if (step.VariableValues(275, 1690, "Stepover_Variable_Tool_Dependent_Values"))
          step.Type(270, 3);
      }
      else if (contains(c, "PercentageToolFlat"))
        step.Value(273), step.Type(270, 4);
      else if (contains(c, "Scallop"))
        step.Value(271), step.Type(270, 2);
      else if (contains(c, "Exact"))
        step.DoubleWithUnit(272), step.Type(270, 9);
      else if (contains(c, "VariableAverage"))
      {
        // Type 7 depends on both limits, so a rule with only one of them leaves the previous
        // method in force.
        if (step.Pair(323, "Stepover_Variable_Min", "Stepover_Variable_Max"))
          step.Type(270, 7);
      }
      else if (contains(c, "Passes"))
        step.Passes("Step_Points", 1760), step.Type(270, 5);
      else
        unsupported(step, "Radial stepover type ");
    }
    // Independent of the step-over above: it is applied even when no Stepover is referenced. Only
    // the axial percentage is supported.
    if (const StepOverWriter depth = refer("Depth_per_Cut"); depth.Present())
    {
      if (contains(depth.ClassName(), "PercentageAxial"))
        depth.Value(7238, true), depth.Type(7236, 3);
      else
        unsupported(depth, "Depth per Cut type ");
    }
  };

  // ---- wire EDM ----
  auto wireEdm = [&]
  {
    const StepOverWriter step = refer("Stepover");
    if (!step.Present())
      return;
    const std::string& c = step.ClassName();
    if (contains(c, "Constant"))
      step.DoubleWithUnit(272), step.Type(270, 1);
    else if (contains(c, "Multiple"))
    {
      if (step.VariableValues(275, 1690, "Stepover_Variable_Tool_Dependent_Values"))
        step.Type(270, 3);
    }
    else if (contains(c, "PercentageStepoverWireEDM"))
      step.Value(273), step.Type(270, 4);
    else if (contains(c, "StockPerPassStepoverWireEDM"))
    {
      // The pass flags come from the operation, not from the rule object; the values come from the
      // referenced objects.
      std::vector<int> flags;
      GetWireEdmPassFlags(operation, flags);
      operation->set_int_vla(275, flags);
      std::vector<double> values = GetStepoverToolDependentValues(rules, step.Ids());
      int                 length = 0;
      // Asks for the current length alone. The values are cut or zero-filled to it: 2 values and a
      // length of 5 give three trailing zeros. The max keeps a negative length from turning into a
      // huge size.
      operation->ask_length_composite(1690, &length, nullptr, nullptr, nullptr);
      values.resize(static_cast<std::size_t>(std::max(length, 0)), 0.0);
      const std::vector<int> units(values.size(), 0);
      operation->set_length_composite(1690, static_cast<int>(values.size()), nullptr, values.data(),
                                      units.data());
      step.Type(270, 5);
    }
    else
      unsupported(step, "Stepover type ");
  };

  // ---- turning ----
  auto turning = [&]
  {
    const StepOverWriter step = refer("Rough_Stepover");
    if (!step.Present())
      return;
    const std::string& c = step.ClassName();
    if (contains(c, "Constant"))
      step.DoubleWithUnit(2811), step.Type(2810, 0);
    else if (contains(c, "Multiple"))
    {
      if (step.VariableValues(2816, 1691, "Tool_Dependent_Cut_Depth_Array"))
        step.Type(2810, 4);
    }
    else if (contains(c, "NumberofLevelsTurningRough"))
      step.Integer(2814), step.Type(2810, 3);
    else if (containsAny(c, {"VariableAverageTurningRough", "VariableMaximumTurningRough"}))
    {
      // The two limits and the type are written only if the operation can take all three, so type
      // 1 or 2 is not set on an operation without the limits.
      if (has(operation, {2812, 2813, 2810}))
      {
        step.DoubleWithUnit(2813);
        step.DoubleWithUnit(2812);
        step.Type(2810, contains(c, "VariableMaximumTurningRough") ? 1 : 2);
      }
    }
    else
      unsupported(step, "Stepover type ");
  };

  // ---- every other operation ----
  auto general = [&](const char* parameter)
  {
    // The common path for operations without a branch of their own. It has no final else: a class
    // outside these families, or one whose attributes the operation cannot take, changes nothing
    // and is not reported.
    const StepOverWriter step = refer(parameter);
    if (!step.Present())
      return;
    const std::string& c      = step.ClassName();
    auto*              scopr  = dynamic_cast<SCOPR*>(operation);
    // Null for an operation that is not a SCOPR, or when it has no drive method; the branches that
    // write to the method then do nothing.
    PARAM*             method = scopr ? scopr->ask_drive_method(false) : nullptr;
    // On the surface-contouring drive method: the type, then the value with its unit.
    auto onDriveMethod = [&](int typeCode, int index)
    {
      // The parameter name comes from the operation's index map although the value goes to the
      // drive method. The type is set only after the value has been read, so a missing value
      // leaves the method untouched.
      const std::string* name  = step.Identifier(index);
      double             value = 0.0;
      if (!method || !name ||
          !rules.GetDoubleParameter(kStepOverKind, step.Id().c_str(), name->c_str(), value))
        return;
      method->set_int_value(270, typeCode);
      method->set_double_value(index, value);
      method->set_unit(index, step.Unit(*name, step.Id()));
    };
    if (containsAny(c, {"Multiple", "Individual"}))
    {
      // Goes by the attributes the operation really has instead of its class. Composite attributes
      // are matched against the table below, so one rule object can fill several families, each
      // through its own value parameter.
      std::vector<int> indices = operation->ask_indices();
      if (indices.size() > static_cast<std::size_t>(kMaxParameters))
        indices.resize(kMaxParameters);
      for (int index : indices)
      {
        const CamHost::ParamDescriptor* row = operation->ask_descriptor(index);
        if (!row || row->type != kCompositeType)
          continue;
        struct Family
        {
          int         composite, list, type;
          const char* values;
          int         code;
        };
        static const Family families[] = {
            {1690, 275, 270, "Stepover_Variable_Tool_Dependent_Values", 3},
            {1691, 2816, 2810, "Tool_Dependent_Cut_Depth_Array", 4},
            {1692, 2935, 2931, "Tool_Dependent_Turn_Finish_Cut_Depth_Array", 2},
            {1693, 3345, 3334, "Tool_Dependent_Total_Depth_Variable_Increment", 1},
            {7247, 7246, 7236, "Axial_Stepover_Variable_Values", 7}};
        // An entry applies when its integer list, composite and type attribute can all take a
        // value. The composite indices in the table differ, so at most one entry matches per
        // index.
        for (const Family& f : families)
          if (f.composite == index && has(operation, {f.list, f.composite, f.type}) &&
              step.VariableValues(f.list, f.composite, f.values))
            step.Type(f.type, f.code);
      }
    }
    else if (containsAny(c, {"PercentageToolFlat", "ScallopStepoverPlanarMill",
                             "PercentageToolSurfaceContour"}))
    {
      if (contains(c, "ScallopStepoverPlanarMill") && has(operation, {271}))
        step.Value(271), step.Type(270, 2);
      else if (has(operation, {273}) &&
               containsAny(c, {"PercentageToolFlat", "PercentageToolSurfaceContour",
                               "PercentageStepoverWireEDM"}))
        step.Value(273), step.Type(270, 4);
    }
    else if (containsAny(c, {"NumberofPassesTurningFinish", "NumberofLevelsTurningRough",
                             "NumberSurfaceContour"}))
    {
      if (contains(c, "NumberofLevelsTurningRough") && has(operation, {2814}))
        step.Integer(2814), step.Type(2810, 3);
      else if (contains(c, "NumberofPassesTurningFinish") && has(operation, {2933}))
        step.Integer(2933), step.Type(2931, 1);
      else if (contains(c, "NumberSurfaceContour") && has(operation, {1712}) && method)
        if (const std::string* name = step.Identifier(1712))
        {
          // The name is found through the operation's index 1712, but the passes go to list 1760
          // of the drive method, and type 5 is set only when the five integers were read.
          std::vector<int> values;
          if (rules.GetIntegerArray(kStepOverKind, step.Id().c_str(), name->c_str(), 5, values))
          {
            method->set_int_vla(1760, values);
            method->set_int_value(270, 5);
          }
        }
    }
    else if (containsAny(c, {"ConstantStepoverPlanarMill", "ConstantTurningThread",
                             "ConstantDepthTurningFinish", "ConstantSurfaceContour",
                             "MaximumSurfaceContour", "ConstantStepoverWireEDM"}))
    {
      if (has(operation, {3340, 3334}) && contains(c, "ConstantTurningThread"))
        step.DoubleWithUnit(3340), step.Type(3334, 0);
      else if (has(operation, {2811, 2931}) && contains(c, "ConstantDepthTurningFinish"))
        step.DoubleWithUnit(2932), step.Type(2931, 0);
      else if (has(operation, {272, 270}) &&
               containsAny(c, {"ConstantSurfaceContour", "MaximumSurfaceContour"}))
        onDriveMethod(1, 272);
      else if (has(operation, {272, 270}) &&
               containsAny(c, {"ConstantStepoverWireEDM", "ConstantStepoverPlanarMill"}))
        step.DoubleWithUnit(272), step.Type(270, 1);
    }
    else if (contains(c, "PercentageRemainingTurningThread"))
    {
      // The three values belong to one method, so they are written only where the operation takes
      // them and the type together.
      if (has(operation, {3351, 3352, 3350, 3334}))
      {
        step.Value(3350);
        step.Value(3351);
        step.Value(3352);
        step.Type(3334, 2);
      }
    }
    else if (containsAny(c, {"VariableMaximumTurningRough", "VariableAverageTurningRough",
                             "VariableAverageSurfaceContour"}))
    {
      if (has(operation, {2812, 2813, 2810}) &&
          containsAny(c, {"VariableAverageTurningRough", "VariableMaximumTurningRough"}))
      {
        step.DoubleWithUnit(2813);
        step.DoubleWithUnit(2812);
        step.Type(2810, contains(c, "VariableMaximumTurningRough") ? 1 : 2);
      }
      else if (has(operation, {1706, 1707, 2810}) && contains(c, "VariableAverageSurfaceContour"))
      {
        step.DoubleWithUnit(1706);
        step.DoubleWithUnit(1707);
        step.Type(270, 3);
      }
    }
    else if (contains(c, "ScallopSurfaceContour"))
    {
      if (has(operation, {271, 270}))
        onDriveMethod(2, 271);
    }
  };

  // Feature operations are dealt with completely here and do not reach the general path. Hole
  // drilling is tested inside this branch, since the other feature operations use different
  // attributes.
  if (dynamic_cast<FeatureOperation*>(operation))
  {
    if (dynamic_cast<HoleDrilling*>(operation))
      drilling();
    else
      featureOperation();
    return;
  }
  if (dynamic_cast<PMOP_fc*>(operation) || dynamic_cast<PMOP_cv*>(operation))
  {
    faceAndCavity();
    return;
  }
  if (dynamic_cast<WEOP*>(operation))
  {
    wireEdm();
    return;
  }
  // No return here: a turning operation also runs the general path, which looks up Rough_Stepover
  // again. Codes set in both places must agree, as the later one wins; "Multiple" for instance
  // gives 2810 the code 4 in both.
  if (dynamic_cast<TROPR*>(operation))
    turning();
  general("Stepover");
  general("Rough_Stepover");
}
} // namespace Vorn::Cam
