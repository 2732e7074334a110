#pragma once
// The rule engine's views of the engine's knowledge, handed to it by process generation: the
// customisation (which classes exist for each kind of rule-engine object, and what the rules may
// ask of a class or a parameter) and the machining rule library (the operation sets that apply to
// the features at hand). The engine owns both views; they read the engine's stores as they are
// when asked, so a view stays valid until the engine that made it is deleted.
//
// Kinds are the rule engine's: 2 features, 4 operations, 5 tools, 9 geometry (geometry groups and
// the operation add-ons an operation refers to). Class attributes: "Package", "PackageRevision"
// and "Base" (the simple name of the class it derives from). Parameter attributes: "Unit", the
// quantity class of a number ("Qiv.Length", "Qiv.Angle", "Qiv.Area"; none for a plain number).

#include <string>
#include <vector>

struct QivFbmInferenceRule;

class IQivRecCustomization
{
public:
  // A parameter of a class as rules read and write it. Value types: 1 integer, 2 double, 3 text,
  // 4 integer list, 5 text list, 6 references (entries of two texts, `referenceType` naming what
  // they refer to). An access level of 2 or more is not for the process generator.
  struct Parameter
  {
    std::string name;
    int         valueType   = 2;
    int         accessLevel = 0;
    std::string referenceType;
  };
  // The parameters of the class (of that kind), inherited ones first; empty for an unknown class.
  virtual std::vector<Parameter> getParameters(int /*kind*/, const std::string& /*className*/) const
  {
    return {};
  }
  // Qualified names ("feature.HOLE_ROUND_STRAIGHT") of the concrete classes of the kind, in tree
  // order; empty for a kind without classes.
  virtual std::vector<std::string> getClassNames(int kind) const = 0;
  // False when the class (of that kind) or the attribute is unknown.
  virtual bool getClassAttribute(int kind, const std::string& className,
                                 const std::string& attribute, std::string& value) const = 0;
  virtual bool getParameterAttribute(int kind, const std::string& className,
                                     const std::string& parameter, const std::string& attribute,
                                     std::string& value) const                           = 0;
  virtual ~IQivRecCustomization()                                                        = default;

protected:
  IQivRecCustomization() = default;
};

class IQivRecRuleLibrary
{
public:
  // A rule library's text as the rule engine reads it, with the file and the line of that file on
  // which the text begins, so that a fault is told where it stands.
  struct RuleText
  {
    std::string name;
    std::string text;
    std::string file;
    int         firstLine = 1;
  };
  // The rule libraries' texts, in library order.
  virtual std::vector<RuleText> getRuleTexts() const { return {}; }
  // The operation sets, in library and rule order.
  virtual std::vector<const QivFbmInferenceRule*> getRules() const = 0;
  virtual ~IQivRecRuleLibrary()                                    = default;

protected:
  IQivRecRuleLibrary() = default;
};
