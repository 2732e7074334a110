#pragma once
// A rule engine as the engine core drives it: the object model and the rule library through their
// views, memory counted block by block, an operation system whose procedures and interruption a
// test decides, and the engine's messages kept line by line.

#include "fbm/IQivRecCustomization.h"
#include "rules/IRecAPI.h"
#include "rules/RuleEngine.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace RuleTest
{

// A class of the object model: kind, qualified name, attributes, parameters with their own
// attributes ("Unit").
struct Class
{
  int                                                       type = 0;
  std::string                                               name;
  std::map<std::string, std::string>                        attributes;
  std::vector<IQivRecCustomization::Parameter>              parameters;
  std::map<std::string, std::map<std::string, std::string>> parameterAttributes;
};

struct Model final : IQivRecCustomization
{
  std::vector<Class> classes;

  std::vector<std::string> getClassNames(int kind) const override;
  bool getClassAttribute(int kind, const std::string& className, const std::string& attribute,
                         std::string& value) const override;
  bool getParameterAttribute(int kind, const std::string& className, const std::string& parameter,
                             const std::string& attribute, std::string& value) const override;
  std::vector<Parameter> getParameters(int kind, const std::string& className) const override;

  Class& add(int type, const std::string& name, std::vector<std::pair<std::string, int>> params);
  const Class* find(int kind, const std::string& name) const;

  // Stepped holes, two hole-making operations, a drill and a pocket: what the bundled hole-making
  // rules read.
  static Model HoleMaking();
};

struct Library final : IQivRecRuleLibrary
{
  std::vector<RuleText>                   libraries;
  std::vector<const QivFbmInferenceRule*> getRules() const override { return {}; }
  std::vector<RuleText>                   getRuleTexts() const override { return libraries; }
  void add(const std::string& name, const std::string& text, const std::string& file,
           int firstLine = 1)
  {
    libraries.push_back({name, text, file, firstLine});
  }
};

// Counts the blocks the engine holds; can refuse every block after a given number.
struct CountingMemory final : IRecMemory
{
  long  live = 0, total = 0, refuseAfter = -1;
  void* allocateOnHeap(std::size_t count, std::size_t size) override
  {
    if (refuseAfter >= 0 && total >= refuseAfter)
      return nullptr;
    ++live;
    ++total;
    return std::calloc(count, size);
  }
  void free(void* block) override
  {
    --live;
    std::free(block);
  }
  bool destroyHeap() override { return true; }
};

// A procedure: its arguments by name, the result or false when it fails.
using Procedure = std::function<bool(const std::map<std::string, double>&, double&)>;

struct System final : IRecOperationSystem
{
  struct Command final : IRecCommand
  {
    Procedure                     run;
    std::map<std::string, double> args;
    bool setInteger(const char* n, int v) override { return args[n] = v, true; }
    bool setDouble(const char* n, double v) override { return args[n] = v, true; }
    bool setString(const char*, const char*) override { return false; }
    bool getIntegerResult(int&) override { return false; }
    bool getDoubleResult(double& r) override { return run(args, r); }
    bool getStringResult(std::string&) override { return false; }
  };
  std::map<std::string, Procedure> procedures;
  Command                          command;
  // isInterrupted answers true from this call on (counted from 1); never when 0.
  int interruptAt = 0, interruptCalls = 0;

  std::string  getEnvironmentVariable(const char*) override { return {}; }
  bool         libOpen(const char*) override { return false; }
  bool         libClose(const char*) override { return false; }
  void*        libGetSymbol(const char*, const char*) override { return nullptr; }
  IRecCommand* createCommand(const char* text) override
  {
    const auto it = procedures.find(text);
    if (it == procedures.end())
      return nullptr;
    command.run = it->second;
    command.args.clear();
    return &command;
  }
  bool isInterrupted() override { return interruptAt > 0 && ++interruptCalls >= interruptAt; }
  void progressMeterStart(std::size_t, bool) override {}
  void progressMeterFinish() override {}
  void progressMeterUpdate(std::size_t, bool) override {}
  void progressMeterStatus(const char*) override {}
  void logMessage(int, const char*) override {}
};

// The engine's messages of the running test, one entry per line without its newline.
std::vector<std::string>& Messages();
bool                      CollectMessage(const char* text);

// One engine on the hole-making model, initialised with `count` and given both views.
struct Rig
{
  Model          model = Model::HoleMaking();
  Library        library;
  CountingMemory memory;
  System         system;
  IRecAPI*       api = nullptr;

  explicit Rig(int count = 1);
  ~Rig();
  Rig(const Rig&)            = delete;
  Rig& operator=(const Rig&) = delete;

  // Selects one library of that text, read from "FILE" at line `firstLine`.
  int  select(const std::string& text, const std::string& file = "test.rules", int firstLine = 1);
  void hole(const std::string& name, double diameter, double depth);
  void drill(const std::string& name, double dia, int usage);
  // The firings of the last run at verbosity 2, each "RULE OBJECT..." with variables.
  std::vector<std::string> firings() const;
  // The computed result as process generation reads it, one line per fact.
  std::string result();
};

// The text of a file of the source tree.
std::string ReadSourceFile(const std::string& relative);

} // namespace RuleTest
