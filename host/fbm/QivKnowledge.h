#pragma once
// Machining knowledge as the engine holds it: the classes, enumerations and rules of one
// knowledge file (a QivKnowledgeLibrary), and the object model that stacks the libraries of a
// session (QivDynObjectModel: the customization base, the classes the engine makes of the CAM
// session, and the machining knowledge library).
//
// Files: "customization_base.xml" (root <CustomizationBase format="1">), a machining knowledge
// library (root <KnowledgeLibrary format="1">) and "feature_tolerances.xml" (root
// <FeatureTolerances format="1">); host/fbm/README.md documents them. A file is outside input:
// nothing in it is evaluated or fetched (conditions and expressions are kept as text for the rule
// engine), and a damaged file is refused as a whole with a QivException naming file, line and
// fault, while the model keeps what it held before.

#include "fbm/QivClass.h"
#include "fbm/QivSmallVector.h"
#include "fbm/QivValues.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The texts of a rule library's rules (names, types, rule texts, members), copied into blocks
// that never move: a rule holds views of them and no heap block of its own. Texts are only ever
// added. A copy of a library shares its texts, which live while any copy does; a rule's views stay
// valid as long as a library holding its texts lives, so a rule outliving every copy of its
// library must be copied into another library's texts.
class QivFbmRuleTexts
{
public:
  // A copy of `text` kept with the library. Inline while the last block has room: a large
  // library keeps several texts for each of its thousands of rules.
  std::string_view keep(std::string_view text)
  {
    if (!m_blocks || static_cast<std::size_t>(m_blocks->end - m_blocks->next) < text.size() ||
        text.empty())
      return keepInNewBlock(text);
    char* at = m_blocks->next;
    copy(at, text.data(), text.size());
    m_blocks->next += text.size();
    return {at, text.size()};
  }
  // Storage, not content: libraries of equal rules are equal whatever blocks hold their texts.
  bool operator==(const QivFbmRuleTexts&) const { return true; }

private:
  // Shared by the copies of a library: the room left in the last block is the blocks' own.
  struct Blocks
  {
    std::vector<std::unique_ptr<char[]>> blocks;
    char*                                next = nullptr;
    char*                                end  = nullptr;
  };
  std::string_view keepInNewBlock(std::string_view text);
  // Names and types of rules are mostly 4 to 16 bytes: copied as two words that may overlap,
  // with no call; longer texts by memcpy.
  static void copy(char* to, const char* from, std::size_t n)
  {
    const auto move = [&]<class Word>(Word)
    {
      Word head, tail;
      std::memcpy(&head, from, sizeof head);
      std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
      std::memcpy(to, &head, sizeof head);
      std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    };
    if (n - 4 <= 4)
      move(std::uint32_t{});
    else if (n - 8 <= 8)
      move(std::uint64_t{});
    else
      std::memcpy(to, from, n);
  }
  std::shared_ptr<Blocks> m_blocks;
};

// Recognises features of a type: the rule engine's text of the rule, kept as written.
// The type of a rule or library made in code is the engine library's class it was made of
// ("Fbm.FDL2RecRule"); rules and libraries of a file have none. A rule's texts are its library's
// (written through QivFbmRuleTexts::keep).
struct QivFbmRecognitionRule
{
  std::string_view name;
  std::string_view featureType;
  std::string_view text;
  std::string_view type;
  bool             operator==(const QivFbmRecognitionRule&) const = default;
};
struct QivFbmRecRuleLibrary
{
  std::string                        name;
  std::vector<QivFbmRecognitionRule> rules;
  std::string                        type;
  QivFbmRuleTexts                    texts;
  bool                               operator==(const QivFbmRecRuleLibrary&) const = default;
};

// One bound on a member of the input feature: min <= value <= max (either may be absent).
struct QivFbmMappingCondition
{
  std::string_view      member;
  std::optional<double> min, max;
  bool                  operator==(const QivFbmMappingCondition&) const = default;
};
// Maps features of one type whose members meet every condition to a feature of another type.
// Its texts are its library's.
struct QivFbmMappingRule
{
  std::string_view name;
  std::string_view fromType;
  std::string_view toType;
  // Nearly always one: kept in the rule itself.
  QivSmallVector<QivFbmMappingCondition, 1> conditions;
  bool                                      operator==(const QivFbmMappingRule&) const = default;
};
struct QivFbmRuleLibrary
{
  std::string                    name;
  std::vector<QivFbmMappingRule> rules;
  QivFbmRuleTexts                texts;
  bool                           operator==(const QivFbmRuleLibrary&) const = default;
};

// An operation set: the operations (with their tool classes) that machine a feature type, in
// machining order.
struct QivFbmOperationStep
{
  std::string operationType;
  std::string toolType;
  bool        operator==(const QivFbmOperationStep&) const = default;
};
struct QivFbmInferenceRule
{
  std::string                      name;
  std::string                      featureType;
  std::vector<QivFbmOperationStep> operations;
  bool                             operator==(const QivFbmInferenceRule&) const = default;
};
struct QivFbmInferRuleLibrary
{
  std::string                      name;
  std::vector<QivFbmInferenceRule> rules;
  bool                             operator==(const QivFbmInferRuleLibrary&) const = default;
};

// A function the rules may call (implemented by the host); its signature only.
struct QivFbmExtFunctionParam
{
  std::string name;
  std::string type;
  bool        operator==(const QivFbmExtFunctionParam&) const = default;
};
struct QivFbmExtFunction
{
  std::string                         name;
  std::string                         returnType;
  std::vector<QivFbmExtFunctionParam> params;
  bool                                operator==(const QivFbmExtFunction&) const = default;
};
struct QivFbmExtFunctionLibrary
{
  std::string                    name;
  std::vector<QivFbmExtFunction> functions;
  bool                           operator==(const QivFbmExtFunctionLibrary&) const = default;
};

// A rule library of the rule engine: its text as written, with the file it was read from and the
// line on which the text begins, so that the engine can tell where a fault stands.
struct QivFbmRuleEngineLibrary
{
  std::string name;
  std::string text;
  std::string file;
  int         firstLine                                        = 1;
  bool        operator==(const QivFbmRuleEngineLibrary&) const = default;
};

class QivDynObjectModel;
class QivFbmFeatureType;

// Ends a class of a library: deletes one made on the heap, ends the life of one made in the
// library's own blocks (QivKnowledgeLibrary::newClass), whose room goes with the library.
struct QivClassDeleter
{
  bool inPlace = false;
  void operator()(QivClass* cls) const noexcept
  {
    if (inPlace)
      cls->~QivClass();
    else
      delete cls;
  }
};

// The content of one knowledge file. Owns its classes; template classes ("Qiv.ObjList<...>") over
// them are made here too, so they die with the library.
class QivKnowledgeLibrary
{
public:
  enum class Kind
  {
    CustomizationBase,
    KnowledgeLibrary,
    // The engine's classes of the CAM session: no file holds them.
    SessionClasses
  };
  explicit QivKnowledgeLibrary(Kind kind) : m_kind(kind) {}
  ~QivKnowledgeLibrary();
  QivKnowledgeLibrary(const QivKnowledgeLibrary&)            = delete;
  QivKnowledgeLibrary& operator=(const QivKnowledgeLibrary&) = delete;
  Kind                 getKind() const { return m_kind; }

  using ClassPtr = std::unique_ptr<QivClass, QivClassDeleter>;
  // Classes (enumerations included) in definition order.
  const std::vector<ClassPtr>& getClasses() const { return m_classes; }
  const QivClass*              findClass(std::string_view name) const;
  // Takes the class; a second class of the same name raises QivException.
  QivClass* appendClass(std::unique_ptr<QivClass> cls);
  // Makes room for that many more classes, as a reader that has counted them does.
  void reserveClasses(std::size_t more);

  // For a reader that makes many classes: the hash of a class name as the library files it, so
  // that one name looked up in several libraries and then filed is hashed once.
  static std::uint64_t hashOf(std::string_view name);
  // The same as findClass(name) and appendClass(cls); `hash` is hashOf() of the name.
  const QivClass* findClass(std::string_view name, std::uint64_t hash) const;
  QivClass*       appendClass(ClassPtr cls, std::uint64_t hash);
  // A class made in the library's own blocks, side by side with the ones made before it: a file's
  // thousands of classes cost no heap block each. It is the library's to keep (appendClass) or
  // end; its room is given back with the library.
  template <class T, class... Args> std::unique_ptr<T, QivClassDeleter> newClass(Args&&... args)
  {
    static_assert(std::is_base_of_v<QivClass, T>);
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* room = classRoom(sizeof(T), alignof(T));
    return std::unique_ptr<T, QivClassDeleter>(new (room) T(std::forward<Args>(args)...),
                                               QivClassDeleter{true});
  }
  // The library's list classes of its own item classes, made once.
  const QivObjListClass* getObjListClass(const QivClass* item, const QivClass* element);
  const QivListClass*    getListClass(const QivClass* item);

  std::vector<QivFbmRecRuleLibrary>     recognitionRules;
  std::vector<QivFbmRuleLibrary>        mappingRules;
  std::vector<QivFbmInferRuleLibrary>   operationSets;
  std::vector<QivFbmExtFunctionLibrary> functions;
  std::vector<QivFbmRuleEngineLibrary>  ruleLibraries;

  // Counts for listings.
  std::size_t countFeatureTypes() const;
  std::size_t countRecognitionRules() const;
  std::size_t countMappingRules() const;
  std::size_t countOperationSets() const;

private:
  Kind m_kind;
  // Room for classes made in place: blocks well below the size the heap maps on its own, so a
  // load and its teardown do not map and unmap pages.
  static constexpr std::size_t         kClassBlock = 32768;
  std::vector<std::unique_ptr<char[]>> m_classBlocks;
  std::size_t                          m_classBlockUsed = kClassBlock;
  void*                                classRoom(std::size_t size, std::size_t align);
  std::vector<ClassPtr>                m_classes;
  // The classes by name: open addressing over a power of two of slots, each the high half of
  // the name's hash and the class's place in m_classes plus one (0 when free), so a look-up reads
  // one small slot and nearly always compares one name.
  std::vector<std::uint64_t> m_slots;
  std::size_t                locate(std::string_view name, std::uint64_t hash) const;
  void                       rehash(std::size_t slots);
  std::map<std::string, std::unique_ptr<QivClass>> m_templates;
};

// The classes a session sees: the library's own (Qiv, Fbm), then the customization base, the
// session's classes, then the machining knowledge library. Loading a file replaces that layer
// only when the whole file was read; on failure the previous layers stay.
//
// The session's classes (machines, materials, library tools, templates, events, cycles, machine
// tools) are made by the engine's class exchanger over the knowledge: they may derive from the
// knowledge's classes, and the import gives knowledge classes members typed by them. A knowledge
// file builds its classes on the base alone, while its operation sets may name the session's
// classes (the shop's tools); a load that succeeds empties the session's layer with the old
// knowledge (the engine makes its classes again over the new one), and saving the knowledge
// leaves them and the members the import gave the knowledge's classes out.
class QivDynObjectModel
{
public:
  QivDynObjectModel();
  ~QivDynObjectModel();

  // A class by qualified name ("feature.HOLE_ROUND_STRAIGHT", "Qiv.Length",
  // "Qiv.ObjList<Fbm.DatumGeometry:Fbm.RefGeometry>"); null when none.
  const QivClass* findClass(std::string_view name) const;
  // A class of the feature package by simple name; null when none.
  const QivFbmFeatureType* getFeatureType(std::string_view simpleName) const;
  const QivEnumType*       getEnumType(std::string_view name) const;

  void loadCustomizationBase(const std::string& path);
  void loadKnowledgeLibrary(const std::string& path);
  // The same from text; `source` names it in messages.
  void loadCustomizationBaseFromStr(const std::string& text, const std::string& source);
  void loadKnowledgeLibraryFromStr(const std::string& text, const std::string& source);
  // The layer as file text; empty layers give a file with no content.
  std::string saveCustomizationBaseToStr() const;
  std::string saveKnowledgeLibraryToStr() const;
  // The session's classes as the text of a knowledge library (the classes alone).
  std::string saveSessionClassesToStr() const;
  // Writes through a temporary file beside the target and a rename, so a failed save leaves the
  // old file whole. Failure raises QivException.
  void saveKnowledgeLibrary(const std::string& path) const;

  const QivKnowledgeLibrary& getCustomizationBase() const { return *m_base; }
  const QivKnowledgeLibrary& getKnowledgeLibrary() const { return *m_knowledge; }
  const QivKnowledgeLibrary& getSessionClasses() const { return *m_session; }
  // A member the session's import gave a class (of the knowledge, say): the session's, left out
  // when the knowledge is saved. Forgotten with the layer it was made over.
  void noteSessionMember(const QivClassMember* member) { m_sessionMembers.insert(member); }

private:
  std::unique_ptr<QivKnowledgeLibrary> m_base;
  std::unique_ptr<QivKnowledgeLibrary> m_session;
  std::unique_ptr<QivKnowledgeLibrary> m_knowledge;
  std::set<const QivClassMember*>      m_sessionMembers;
};

// Feature tolerances of both unit systems: value by quantity name ("Length", "Angle", ...);
// metric lengths in millimetres, English ones in inches, angles in degrees.
class QivFeatureTolerances
{
public:
  enum class UnitSystem
  {
    Metric,
    English
  };
  // Replaces the content only when the whole file was read; raises QivException as the loaders do.
  void                  loadFromFile(const std::string& path);
  void                  loadFromStr(const std::string& text, const std::string& source);
  std::string           saveToStr() const;
  std::optional<double> getTolerance(UnitSystem system, const std::string& name) const;
  void                  setTolerance(UnitSystem system, const std::string& name, double value);

private:
  std::map<std::string, double> m_metric, m_english;
};

namespace QivKnowledgeFile
{
// Reads a whole file as text; a missing or unreadable file raises QivException.
std::string readFile(const std::string& path);
// Writes text through a temporary file in the target's folder and a rename.
void writeFileAtomically(const std::string& path, const std::string& text);
} // namespace QivKnowledgeFile
