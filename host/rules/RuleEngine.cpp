// The rule engine's objects, its forward-chaining run and the rule-engine interface over them.
//
// A run keeps an agenda of activations (a rule with one object per positive pattern). An activation
// fires once; it may fire again only after one of its objects changed after it last fired. The
// agenda is ordered by priority (highest first), then by the rule's place (library selection order,
// then text order), then by the objects' creation (oldest first), so a run is the same every time.
// After each firing only the activations that involve an object made or changed by it are looked
// for again (all of a rule's when it has a negated pattern over such an object's class); every
// activation is checked again when it comes to fire.

#include "rules/RuleEngine.h"

#include "fbm/IQivRecCustomization.h"
#include "rules/RuleLanguage.h"
#include "rules/RuleMemory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>
#include <optional>

namespace Vorn::Rules
{
namespace
{

using Customization = ValueType;

// The text and list values of a parameter, made only for a parameter that has one: most
// parameters hold a number.
struct ParamLists
{
  using allocator_type = Alloc;
  explicit ParamLists(const allocator_type& a) : text(a), integers(a), texts(a), refs(a) {}

  Str                      text;
  Vec<int>                 integers;
  Vec<Str>                 texts;
  Vec<std::pair<Str, Str>> refs;
};

// A parameter of an object. Its text and lists live with the memory it was made with: the pool
// for the caller's objects, freed with them; the run's arena for an object a run made.
struct Param
{
  using allocator_type = Alloc;
  explicit Param(const allocator_type& a) : memory(a.resource()) {}
  Param(const Param&) = delete;
  // The vectors holding parameters move them within one memory only.
  Param(Param&& o, const allocator_type&)
      : isSet(o.isSet), integer(o.integer), number(o.number), stamp(o.stamp), memory(o.memory),
        lists(std::exchange(o.lists, nullptr))
  {
  }
  Param& operator=(const Param&) = delete;
  ~Param()
  {
    if (lists)
      Alloc(memory).delete_object(lists);
  }

  ParamLists& ownLists()
  {
    if (!lists)
      lists = Alloc(memory).new_object<ParamLists>();
    return *lists;
  }
  // The lists, empty ones for a parameter that has none.
  const ParamLists& readLists() const
  {
    static const ParamLists none{Alloc{}};
    return lists ? *lists : none;
  }
  std::string_view text() const
  {
    return lists ? std::string_view(lists->text) : std::string_view();
  }
  void setText(std::string_view value)
  {
    if (lists || !value.empty())
      ownLists().text = value;
  }

  bool                       isSet   = false;
  int                        integer = 0;
  double                     number  = 0;
  std::uint64_t              stamp   = 0; // clock of the last change
  std::pmr::memory_resource* memory  = nullptr;
  ParamLists*                lists   = nullptr;
};

// What a run may change of a parameter (rules never change lists), kept to put it back.
struct Scalar
{
  using allocator_type = Alloc;
  Scalar(const Param& p, const allocator_type& a)
      : isSet(p.isSet), number(p.number), integer(p.integer), stamp(p.stamp), text(p.text(), a)
  {
  }
  Scalar(const Scalar& o, const allocator_type& a)
      : isSet(o.isSet), number(o.number), integer(o.integer), stamp(o.stamp), text(o.text, a)
  {
  }

  void keep(const Param& p)
  {
    isSet   = p.isSet;
    number  = p.number;
    integer = p.integer;
    stamp   = p.stamp;
    text    = p.text();
  }
  void restore(Param& p) const
  {
    p.isSet   = isSet;
    p.number  = number;
    p.integer = integer;
    p.stamp   = stamp;
    p.setText(text);
  }

  bool          isSet   = false;
  double        number  = 0;
  int           integer = 0;
  std::uint64_t stamp   = 0;
  Str           text;
};

struct OpSet;

// The tool a rule chose for an operation: the tool, its class, whether it is a new tool, and the
// query terms. Kept apart from the operation, which most rules never give a tool.
struct ToolChoice
{
  using allocator_type = Alloc;
  explicit ToolChoice(const allocator_type& a)
      : tool(a), toolClass(a), termParams(a), termOps(a), termValues(a)
  {
  }

  Str       tool;
  Str       toolClass;
  bool      toolNew = false;
  Vec<Str>  termParams;
  Vec<char> termOps;
  Vec<Str>  termValues;
};

// What a firing reads first (parameters, clock, class) leads, so that it shares the first cache
// lines of the object.
struct Object
{
  using allocator_type = Alloc;
  explicit Object(const allocator_type& a) : params(a), name(a), description(a) {}

  Vec<Param>       params;
  std::uint64_t    stamp   = 0; // clock of the last change
  const ClassInfo* klass   = nullptr;
  std::uint32_t    serial  = 0;
  int              type    = 0;
  int              cls     = -1;
  bool             made    = false; // by a rule of the current run
  bool             indexed = false; // found by name (a made object only once it is looked for)
  // A made object's name is its class's prefix and `number`, written out only once something
  // reads it (see State::nameOf).
  mutable Str   name;
  std::uint32_t number = 0;
  Str           description;
  std::uint64_t setStamp = 0;  // clock of the last change of the object's set
  int           saved    = -1; // entry of the run's undo record
  OpSet*        set      = nullptr;
  // Operations: the tool chosen; from the run's arena for an operation the run made.
  ToolChoice* choice    = nullptr;
  bool        allocated = false;
  // Tools: how many operations use the tool.
  int usage = 0;
  // Objects an operation refers to: the operation that made them its own.
  const Object* owner = nullptr;
};

struct OpSet
{
  using allocator_type = Alloc;
  explicit OpSet(const allocator_type& a) : name(a), features(a), operations(a) {}

  // "SET_" and `number`, written out only once something reads it (see State::nameOf).
  mutable Str  name;
  std::size_t  number = 0;
  Vec<Object*> features;
  Vec<Object*> operations;
};

struct Saved
{
  using allocator_type = Alloc;
  explicit Saved(const allocator_type& a) : params(a) {}

  Object*     object = nullptr;
  Vec<Scalar> params;
  int         usage = 0;
};

struct RuleSet
{
  explicit RuleSet(std::pmr::memory_resource* upstream) : memory(upstream), rules(&memory) {}

  std::pmr::monotonic_buffer_resource memory;
  Vec<Rule*>                          rules;
  std::size_t                         maxSlots = 0;
};

// Objects are found by type and name; the key views the name the object itself holds, so neither a
// look-up nor a new object builds a key text.
struct ObjectKey
{
  int              type = 0;
  std::string_view name;
  bool             operator==(const ObjectKey&) const = default;
};
struct ObjectKeyHash
{
  std::size_t operator()(const ObjectKey& key) const noexcept
  {
    return std::hash<std::string_view>{}(key.name) * 31u + static_cast<std::size_t>(key.type);
  }
};

// A value while rules are evaluated: texts always stand in objects or rule texts.
struct Value
{
  bool             missing = false;
  bool             isText  = false;
  double           number  = 0;
  std::string_view text;
};

// Asks for the cache line holding `at` ahead of its use.
inline void Prefetch(const void* at)
{
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(at)));
#else
  __builtin_prefetch(at);
#endif
}

// Room for one more element, growing as push_back would, so that the push itself cannot fail.
template <class V> void MakeRoom(V& v)
{
  if (v.size() == v.capacity())
    v.reserve(v.size() * 2 + 8);
}

// An activation: its rule's priority and place in one number that sorts as the agenda does, and
// the serials of its objects, kept in the run's list of tuples (`at`, `size` entries).
struct Activation
{
  std::uint64_t head  = 0;
  std::uint32_t at    = 0;
  std::uint32_t size  = 0;
  std::uint64_t since = 0; // the clock when it was found (not part of what it is)
  // The clock when it fired, 0 before: kept with the first look's list, whose activations fire
  // from there once (not part of what it is either).
  std::uint64_t firedAt = 0;

  std::uint32_t rule() const { return static_cast<std::uint32_t>(head); }
};
using Tuples = Vec<std::uint32_t>;

struct ActivationLess
{
  const Tuples* tuples;
  bool          operator()(const Activation& a, const Activation& b) const
  {
    if (a.head != b.head)
      return a.head < b.head;
    const std::uint32_t* x = tuples->data();
    return std::lexicographical_compare(x + a.at, x + a.at + a.size, x + b.at, x + b.at + b.size);
  }
};
struct ActivationHash
{
  const Tuples* tuples;
  std::size_t   operator()(const Activation& a) const noexcept
  {
    std::uint64_t h = a.head * 0x9E3779B97F4A7C15ull;
    for (std::uint32_t i = 0; i < a.size; ++i)
      h = (h ^ (*tuples)[a.at + i]) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
struct ActivationEqual
{
  const Tuples* tuples;
  bool          operator()(const Activation& a, const Activation& b) const
  {
    const std::uint32_t* x = tuples->data();
    return a.head == b.head && a.size == b.size &&
           std::equal(x + a.at, x + a.at + a.size, x + b.at);
  }
};

// The clock at which each activation last fired, in an open-addressed table of the run: entries of
// an earlier run count as empty, so a run starts without clearing it.
class FiredTable
{
public:
  explicit FiredTable(const Alloc& a) : _entries(a) {}

  const std::uint64_t* find(const Activation& key, const Tuples& tuples) const
  {
    if (_used == 0)
      return nullptr;
    const std::size_t mask = _entries.size() - 1;
    for (std::size_t i = ActivationHash{&tuples}(key)&mask;; i = (i + 1) & mask)
    {
      const Entry& e = _entries[i];
      if (e.run != _run)
        return nullptr;
      if (ActivationEqual{&tuples}(e.key, key))
        return &e.stamp;
    }
  }

  // A refusal of memory leaves the table as it was.
  void set(const Activation& key, std::uint64_t stamp, const Tuples& tuples)
  {
    if (const std::uint64_t* known = find(key, tuples))
    {
      *const_cast<std::uint64_t*>(known) = stamp;
      return;
    }
    if ((_used + 1) * 2 > _entries.size())
      grow(tuples);
    place(key, stamp, tuples);
    ++_used;
  }

  void clear()
  {
    _used = 0;
    if (++_run == 0) // after four thousand million runs the marks begin again
    {
      for (Entry& e : _entries)
        e.run = 0;
      _run = 1;
    }
  }

private:
  struct Entry
  {
    Activation    key;
    std::uint64_t stamp = 0;
    std::uint32_t run   = 0;
  };

  void place(const Activation& key, std::uint64_t stamp, const Tuples& tuples)
  {
    const std::size_t mask = _entries.size() - 1;
    std::size_t       i    = ActivationHash{&tuples}(key)&mask;
    while (_entries[i].run == _run)
      i = (i + 1) & mask;
    _entries[i] = Entry{key, stamp, _run};
  }
  void grow(const Tuples& tuples)
  {
    Vec<Entry> bigger(std::max<std::size_t>(64, _entries.size() * 2), _entries.get_allocator());
    bigger.swap(_entries);
    const std::uint32_t old = _run;
    _run                    = 1;
    for (const Entry& e : bigger)
      if (e.run == old)
        place(e.key, e.stamp, tuples);
  }

  Vec<Entry>    _entries;
  std::size_t   _used = 0;
  std::uint32_t _run  = 1;
};

std::string FormatNumber(double value)
{
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.12g", value);
  return buffer;
}

const char* OperatorText(char op)
{
  switch (op)
  {
  case '=':
    return "==";
  case '!':
    return "!=";
  case '<':
    return "<";
  case 'l':
    return "<=";
  case '>':
    return ">";
  default:
    return ">=";
  }
}

bool IsComparison(char op)
{
  return op == '=' || op == '!' || op == '<' || op == 'l' || op == '>' || op == 'g';
}

inline bool Compare(char op, double a, double b)
{
  switch (op)
  {
  case '=':
    return a == b;
  case '!':
    return a != b;
  case '<':
    return a < b;
  case 'l':
    return a <= b;
  case '>':
    return a > b;
  default:
    return a >= b;
  }
}

// A comparison of a number parameter with constants, compiled: 'c' (parameter op low) or 'r'
// (low <= parameter <= high).
struct Quick
{
  int    slot      = 0;
  int    parameter = 0;
  bool   integer   = false;
  char   kind      = 'c';
  char   op        = '=';
  double low       = 0;
  double high      = 0;
  int    column    = -1; // the first look's copy of the parameter, when there is one
};

// One parameter of every object of a class, in the order of the class's object list, copied for
// the first look of a run: the commonest patterns test these values object after object, and a
// plain array of them is read far faster than the objects themselves. An unset value stands as
// NaN, which no closed range holds.
struct Column
{
  using allocator_type = Alloc;
  explicit Column(const allocator_type& a) : values(a), isSet(a), serials(a) {}
  Column(Column&& o, const allocator_type& a)
      : cls(o.cls), parameter(o.parameter), integer(o.integer), values(std::move(o.values), a),
        isSet(std::move(o.isSet), a), serials(std::move(o.serials), a)
  {
  }

  int                cls       = -1;
  int                parameter = -1;
  bool               integer   = false;
  Vec<double>        values;
  Vec<unsigned char> isSet;
  Vec<std::uint32_t> serials;
};

// A comparison of a value with a constant as the closed range of the values that meet it:
// x < b is x <= the largest number below b, and so on. Empty (low above high) when no number
// meets it; "!=" is no range and is not asked for here.
inline void RangeOf(char test, double low, double high, double& from, double& to)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  from                 = inf;
  to                   = -inf;
  if (std::isnan(low) || (test == 'r' && std::isnan(high)))
    return;
  switch (test)
  {
  case 'r':
    from = low;
    to   = high;
    return;
  case '=':
    from = to = low;
    return;
  case '<':
    if (low != -inf)
    {
      from = -inf;
      to   = std::nextafter(low, -inf);
    }
    return;
  case 'l':
    from = -inf;
    to   = low;
    return;
  case '>':
    if (low != inf)
    {
      from = std::nextafter(low, inf);
      to   = inf;
    }
    return;
  default: // >=
    from = low;
    to   = inf;
  }
}

// One step of a compiled number expression: 'v' a value, 'p' a parameter of a bound object, '~'
// negation, '^' not, 'f' a function of one or two arguments, else a binary operator (on the two
// values on top, or on the top one and a constant); `at` is the expression it stands for (where a
// fault is told).
struct Step
{
  char        code      = 'v';
  bool        integer   = false;
  bool        constant  = false; // a binary operator whose right side is `value`
  int         slot      = 0;
  int         parameter = 0;
  int         arity     = 1;
  double      value     = 0;
  const Expr* at        = nullptr;
};
constexpr int MaxSteps = 32; // the deepest a compiled expression's values may stack

struct RunStop
{
  int         status;
  std::string text;
};

class State final : public ClassCatalog
{
public:
  explicit State(std::pmr::memory_resource* upstream)
      : pool(upstream), alloc(pool), arena(pool), runAlloc(&arena), classes(alloc),
        classKeys(alloc), allowedOperations(alloc), objects(alloc), bySerial(alloc), byClass(alloc),
        classMade(alloc), sets(alloc), undo(alloc), tuples(alloc), pending(alloc),
        agenda(ActivationLess{&tuples}, alloc), fired(alloc), ruleOrder(alloc), slots(alloc),
        quicks(alloc), columns(alloc), steps(alloc), settled(alloc), setSlots(alloc), dirty(alloc),
        tuple(alloc), watchers(alloc), negatedWatchers(alloc), lastError(alloc), selected(alloc)
  {
    bySerial.push_back(nullptr);
  }
  ~State()
  {
    clearObjects();
    dropRules();
    for (ClassInfo* info : classes)
      alloc.delete_object(info);
  }

  // ---- classes --------------------------------------------------------------------------------
  Str classKey(int type, std::string_view name) const
  {
    Str key(alloc);
    key += std::to_string(type);
    key += '|';
    key += name;
    return key;
  }
  int findClass(int type, std::string_view name) const override
  {
    const auto it = classKeys.find(classKey(type, name));
    return it == classKeys.end() || it->second < 0 ? -1 : it->second;
  }
  const ClassInfo& classAt(int index) const override
  {
    return *classes[static_cast<std::size_t>(index)];
  }
  bool isOperationClassAllowed(int index) const override
  {
    return !restrictOperations || allowedOperations.count(classAt(index).name) > 0;
  }

  // Reads the classes of every kind from the view. A class is found by its qualified name, and by
  // the name after its package as long as no other class of its kind has that name too.
  // A model read only in part (the host refused memory) is dropped whole: the engine is left with
  // no model rather than with classes no object list stands for.
  void setModel(const IQivRecCustomization* customization)
  {
    clearObjects();
    dropRules();
    selected.clear();
    dropClasses();
    model = customization;
    if (!model)
      return;
    try
    {
      readClasses();
    }
    catch (...)
    {
      dropClasses();
      model = nullptr;
      throw;
    }
  }
  void dropClasses()
  {
    classKeys.clear();
    byClass.clear();
    classMade.clear();
    for (ClassInfo* info : classes)
      alloc.delete_object(info);
    classes.clear();
  }
  void readClasses()
  {
    for (int kind = 1; kind <= GeometryType; ++kind)
      for (const std::string& name : model->getClassNames(kind))
      {
        MakeRoom(classes);
        ClassInfo* info = alloc.new_object<ClassInfo>();
        classes.push_back(info);
        info->type = kind;
        info->name = name;
        for (const auto& parameter : model->getParameters(kind, name))
        {
          ParamInfo& p    = info->parameters.emplace_back();
          p.name          = parameter.name;
          p.valueType     = parameter.valueType;
          p.accessLevel   = parameter.accessLevel;
          p.referenceType = parameter.referenceType;
        }
        info->madeName = name;
        std::replace(info->madeName.begin(), info->madeName.end(), '.', '_');
        info->madeName += '_';
        const int refs = FindParameter(*info, "ZQGeometryFeature");
        if (refs >= 0 && info->parameters[static_cast<std::size_t>(refs)].valueType ==
                             Customization::ReferenceList)
          info->geometryReferences = refs;
        const int index                 = static_cast<int>(classes.size()) - 1;
        classKeys[classKey(kind, name)] = index;
        const std::size_t dot           = name.rfind('.');
        if (dot != std::string::npos)
        {
          const auto [it, added] = classKeys.emplace(classKey(kind, name.substr(dot + 1)), index);
          if (!added && it->second >= 0 && it->second != index &&
              classAt(it->second).name != std::string_view(name).substr(dot + 1))
            it->second = -1; // two classes of the kind share the short name
        }
      }
    byClass.resize(classes.size());
    classMade.assign(classes.size(), 0);
  }

  // ---- objects --------------------------------------------------------------------------------
  // The name of an object; a made object's (its class's prefix and number) is written out the
  // first time it is read, in the run's arena with the object.
  const Str& nameOf(const Object* object) const
  {
    if (object->made && object->name.empty())
    {
      const Str& base = classAt(object->cls).madeName;
      char       digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, object->number).ptr;
      object->name.reserve(base.size() + static_cast<std::size_t>(end - digits));
      object->name.assign(base.data(), base.size());
      object->name.append(digits, end);
    }
    return object->name;
  }
  const Str& nameOf(const OpSet* set) const
  {
    if (set->name.empty())
    {
      char       digits[24] = "SET_";
      const auto end        = std::to_chars(digits + 4, digits + sizeof digits, set->number).ptr;
      set->name.assign(digits, end);
    }
    return set->name;
  }
  // Whether the object has that name, without writing out a made object's.
  bool hasName(const Object* object, std::string_view name) const
  {
    if (!object->made || !object->name.empty())
      return object->name == name;
    const Str& base = classAt(object->cls).madeName;
    char       digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, object->number).ptr;
    return name.size() == base.size() + static_cast<std::size_t>(end - digits) &&
           name.substr(0, base.size()) == base &&
           name.substr(base.size()) == std::string_view(digits, end);
  }

  // The objects a run makes are found by name only once something looks for one: most runs are
  // read back set by set, and a made name never meets another made one (each ends in a number of
  // its own), so while firing only the caller's objects need to be looked at.
  Object* findObject(int type, std::string_view name) const
  {
    const auto it = objects.find(ObjectKey{type, name});
    if (it != objects.end())
      return it->second;
    if (indexedSerial + 1 >= bySerial.size())
      return nullptr;
    try
    {
      for (; indexedSerial + 1 < bySerial.size(); ++indexedSerial)
        if (Object* object = bySerial[indexedSerial + 1]; object && !object->indexed)
        {
          objects.emplace(ObjectKey{object->type, nameOf(object)}, object);
          object->indexed = true;
          indexedMade += object->made ? 1 : 0;
        }
    }
    catch (const std::bad_alloc&)
    {
      // Without room for the index the made objects are looked through one by one.
      for (std::size_t s = indexedSerial + 1; s < bySerial.size(); ++s)
        if (const Object* object = bySerial[s];
            object && !object->indexed && object->type == type && hasName(object, name))
          return bySerial[s];
      return nullptr;
    }
    const auto again = objects.find(ObjectKey{type, name});
    return again == objects.end() ? nullptr : again->second;
  }

  // Whether the caller gave an object of that type and name (the objects a run made are left out).
  bool callerHas(int type, std::string_view name) const
  {
    if (type >= 0 && type < static_cast<int>(std::size(callerObjects)) && callerObjects[type] == 0)
      return false;
    const auto it = objects.find(ObjectKey{type, name});
    return it != objects.end() && !it->second->made;
  }

  // Whatever fails on the way (memory), nothing of the object stays behind.
  Object* addObject(std::string_view name, int type, int cls, std::string_view description)
  {
    Object* object = alloc.new_object<Object>();
    auto&   list   = byClass[static_cast<std::size_t>(cls)];
    try
    {
      object->name        = name;
      object->description = description;
      setUp(object, type, cls);
      MakeRoom(bySerial);
      MakeRoom(list);
      objects.emplace(ObjectKey{type, object->name}, object);
    }
    catch (...)
    {
      alloc.delete_object(object);
      throw;
    }
    object->indexed     = true;
    callerAddedSinceRun = true;
    callerChanged();
    if (type >= 0 && type < static_cast<int>(std::size(callerObjects)))
      ++callerObjects[type];
    enter(object, list);
    return object;
  }

  // An operation a rule makes, in the run's arena, named after its class and the run's count.
  Object* makeOperation(int cls) { return makeObject(OperationType, cls); }
  Object* makeObject(int type, int cls)
  {
    Object* object = runAlloc.new_object<Object>();
    auto&   list   = byClass[static_cast<std::size_t>(cls)];
    object->made   = true;
    if (!classMade[static_cast<std::size_t>(cls)])
      classMade[static_cast<std::size_t>(cls)] = list.size() + 1;
    // The arena drops the object with the run, whatever fails here. A made name can only meet
    // one the caller gave: without operations of the caller it is written out when first read.
    object->cls    = cls;
    object->number = static_cast<std::uint32_t>(++nameCounter);
    if (callerObjects[type] != 0)
      while (callerHas(type, nameOf(object)))
      {
        object->name.clear();
        object->number = static_cast<std::uint32_t>(++nameCounter);
      }
    setUp(object, type, cls);
    MakeRoom(bySerial);
    MakeRoom(list);
    enter(object, list);
    return object;
  }

  void setUp(Object* object, int type, int cls)
  {
    object->type  = type;
    object->cls   = cls;
    object->klass = &classAt(cls);
    object->params.reserve(object->klass->parameters.size());
    object->stamp    = clock + 1;
    object->setStamp = object->stamp;
    for (std::size_t i = 0; i < object->klass->parameters.size(); ++i)
      object->params.emplace_back().stamp = object->stamp;
    object->serial = static_cast<std::uint32_t>(bySerial.size());
  }
  // Room was made in both lists before.
  void enter(Object* object, Vec<Object*>& list)
  {
    ++clock;
    bySerial.push_back(object);
    list.push_back(object);
  }

  // The objects rules made go with the run's arena, all at once.
  void drop(Object* object)
  {
    if (object->made)
      return;
    if (object->choice)
      alloc.delete_object(object->choice);
    alloc.delete_object(object);
  }

  void clearObjects()
  {
    clearSets();
    for (Saved* saved : undo)
      alloc.delete_object(saved);
    undo.clear();
    for (Object* object : bySerial)
      if (object)
        drop(object);
    bySerial.clear();
    bySerial.push_back(nullptr);
    callerChanged();
    indexedSerial       = 0;
    firstRunSerial      = 1;
    indexedMade         = 0;
    callerAddedSinceRun = false;
    objects.clear();
    std::fill(std::begin(callerObjects), std::end(callerObjects), 0);
    for (auto& list : byClass)
      list.clear();
    pending.clear();
    nextPending = 0;
    agenda.clear();
    fired.clear();
    tuples.clear();
    arena.reset();
  }

  // Sets are made by runs only, in the run's arena.
  void clearSets()
  {
    sets.clear();
    computed = false;
  }

  // Before the first change a run makes to an object it did not make, keep what it was.
  void keep(Object* object)
  {
    if (object->made || object->saved >= 0)
      return;
    MakeRoom(undo);
    Saved* saved = alloc.new_object<Saved>();
    try
    {
      saved->params.reserve(object->params.size());
      for (const Param& p : object->params)
        saved->params.emplace_back(p);
    }
    catch (...)
    {
      alloc.delete_object(saved);
      throw;
    }
    saved->object = object;
    saved->usage  = object->usage;
    object->saved = static_cast<int>(undo.size());
    undo.push_back(saved);
  }

  // Puts every object back as the caller gave it: the objects rules made go, changed values come
  // back, and no set is left.
  void undoRun()
  {
    clearSets();
    // Only the classes rules made objects of are looked through, and only the serials from the
    // run's first on: the caller's many objects are not touched. While the caller added nothing
    // since the run began, what the run made stands at the end of each list and every serial from
    // the run's first is a made object, so the lists are cut without reading the objects.
    const bool tails = !callerAddedSinceRun;
    for (std::size_t c = 0; c < byClass.size(); ++c)
      if (classMade[c])
      {
        auto& list = byClass[c];
        if (tails)
          list.resize(classMade[c] - 1);
        else
          list.erase(
              std::remove_if(list.begin(), list.end(), [](const Object* o) { return o->made; }),
              list.end());
        classMade[c] = 0;
      }
    const std::size_t from = std::max<std::size_t>(firstRunSerial, 1);
    if (tails && indexedMade == 0)
    {
      if (bySerial.size() > from)
        bySerial.resize(from);
    }
    else
      for (std::size_t s = from; s < bySerial.size(); ++s)
        if (bySerial[s] && bySerial[s]->made)
        {
          if (bySerial[s]->indexed)
            objects.erase(ObjectKey{bySerial[s]->type, bySerial[s]->name});
          bySerial[s] = nullptr;
        }
    indexedMade         = 0;
    callerAddedSinceRun = false;
    while (bySerial.size() > 1 && !bySerial.back())
      bySerial.pop_back();
    indexedSerial  = std::min<std::size_t>(indexedSerial, bySerial.size() - 1);
    firstRunSerial = bySerial.size();
    for (Saved* saved : undo)
    {
      for (std::size_t i = 0; i < saved->params.size(); ++i)
        saved->params[i].restore(saved->object->params[i]);
      saved->object->usage = saved->usage;
      saved->object->saved = -1;
      alloc.delete_object(saved);
    }
    undo.clear();
    pending.clear();
    nextPending = 0;
    agenda.clear();
    fired.clear();
    tuples.clear();
    nameCounter = 0;
    arena.reset();
  }

  // ---- rules ----------------------------------------------------------------------------------
  void dropRules()
  {
    if (rules)
      alloc.delete_object(rules);
    rules        = nullptr;
    prepared     = false;
    columnsValid = false;
  }

  int selectRules(const IRecAPI::StringList& names)
  {
    if (!model)
      return fail(RecNoObjectModel, "no object model has been given (recSetObjectModel)");
    if (!library)
      return fail(RecUnknownLibrary, "no rule library has been given (recSetRuleLibrary)");
    RuleSet* fresh = alloc.new_object<RuleSet>(pool);
    int      order = 0;
    try
    {
      const std::vector<IQivRecRuleLibrary::RuleText> texts = library->getRuleTexts();
      for (const std::string& name : names)
      {
        const IQivRecRuleLibrary::RuleText* found = nullptr;
        for (const auto& candidate : texts)
          if (candidate.name == name)
            found = &candidate;
        if (!found)
          throw RunStop{RecUnknownLibrary, "unknown rule library \"" + name + "\""};
        ParseRules(found->text, found->file.empty() ? found->name : found->file, found->firstLine,
                   *this, &fresh->memory, fresh->rules, order);
      }
    }
    catch (const RuleError& error)
    {
      alloc.delete_object(fresh);
      return fail(RecRuleFault, error.text);
    }
    catch (const RunStop& stop)
    {
      alloc.delete_object(fresh);
      return fail(stop.status, stop.text);
    }
    catch (...)
    {
      alloc.delete_object(fresh);
      throw;
    }
    for (const Rule* rule : fresh->rules)
      fresh->maxSlots = std::max(fresh->maxSlots, rule->slotNames.size());
    undoRun();
    dropRules();
    rules = fresh;
    selected.clear();
    for (const std::string& name : names)
      selected.emplace_back(name);
    return 0;
  }

  int fail(int status, std::string_view text)
  {
    lastStatus = status;
    lastError  = text;
    return status;
  }

  // ---- evaluation -----------------------------------------------------------------------------
  double lengthFactor(int unit) const
  {
    if (unit == 1)
      return inch ? 1.0 / 25.4 : 1.0;
    if (unit == 2)
      return inch ? 1.0 : 25.4;
    return 1.0;
  }

  [[noreturn]] void runFault(const Rule& rule, Loc loc, const std::string& message) const
  {
    throw RunStop{RecRunFault, FormatError(rule.file, loc, rule.name, message)};
  }

  Value read(const Object* object, int parameter) const
  {
    Value v;
    if (parameter == SetParameter)
    {
      v.isText = true;
      if (object->set)
        v.text = nameOf(object->set);
      return v;
    }
    const Param& p  = object->params[static_cast<std::size_t>(parameter)];
    const int    vt = object->klass->parameters[static_cast<std::size_t>(parameter)].valueType;
    v.missing       = !p.isSet;
    if (vt == Customization::String)
    {
      v.isText = true;
      v.text   = p.text();
    }
    else
      v.number = vt == Customization::Integer ? p.integer : p.number;
    return v;
  }

  Value eval(const Rule& rule, const Expr* e)
  {
    if (!e->isText && e->kind != Expr::Procedure)
    {
      bool         missing = false;
      const double n       = number(rule, e, missing);
      Value        v;
      v.missing = missing;
      v.number  = n;
      return v;
    }
    return evalAny(rule, e);
  }

  // A number expression, as evalAny would give it, without building values on the way.
  double number(const Rule& rule, const Expr* e, bool& missing)
  {
    missing = false;
    if (e->folded)
      return e->foldedValue;
    if (e->program >= 0)
      return run(rule, e, missing);
    switch (e->kind)
    {
    case Expr::Number:
      return e->number * lengthFactor(e->unit);
    case Expr::Negate:
      return -number(rule, e->args[0], missing);
    case Expr::Not:
      return number(rule, e->args[0], missing) == 0 ? 1 : 0;
    case Expr::Param:
      if (e->parameter >= 0)
      {
        const Object* object = slots[static_cast<std::size_t>(e->slot)];
        const auto    index  = static_cast<std::size_t>(e->parameter);
        const Param&  p      = object->params[index];
        missing              = !p.isSet;
        return object->klass->parameters[index].valueType == Customization::Integer ? p.integer
                                                                                    : p.number;
      }
      break;
    case Expr::Binary:
    {
      if (e->args[0]->isText)
        break;
      bool         missingA = false, missingB = false;
      const double a = number(rule, e->args[0], missingA);
      if (e->op == '&' && !missingA && a == 0)
        return 0;
      if (e->op == '|' && !missingA && a != 0)
        return 1;
      const double b = number(rule, e->args[1], missingB);
      missing        = missingA || missingB;
      return applyBinary(rule, e, a, b, missing);
    }
    case Expr::Function:
    {
      bool         missingA = false, missingB = false;
      const double a = number(rule, e->args[0], missingA);
      const double b = e->args.size() > 1 ? number(rule, e->args[1], missingB) : 0;
      missing        = missingA || missingB;
      return applyFunction(rule, e, a, b, missing);
    }
    default:
      break;
    }
    const Value v = evalAny(rule, e);
    missing       = v.missing;
    return v.number;
  }

  // A binary operator of numbers on values already worked out.
  double applyBinary(const Rule& rule, const Expr* e, double a, double b, bool missing) const
  {
    switch (e->op)
    {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    case '/':
      if (b == 0 && !missing)
        runFault(rule, e->loc, "division by zero");
      return missing ? 0 : a / b;
    case '&':
      return (a != 0 && b != 0) ? 1 : 0;
    case '|':
      return (a != 0 || b != 0) ? 1 : 0;
    default:
      return Compare(e->op, a, b) ? 1 : 0;
    }
  }

  // A function of numbers on arguments already worked out.
  double applyFunction(const Rule& rule, const Expr* e, double a, double b, bool missing) const
  {
    {
      const double radian = std::numbers::pi / 180.0;
      switch (e->function)
      {
      case Tan:
        return std::tan(a * radian);
      case Sin:
        return std::sin(a * radian);
      case Cos:
        return std::cos(a * radian);
      case Atan:
        return std::atan(a) / radian;
      case Sqrt:
        if (a < 0 && !missing)
          runFault(rule, e->loc, "square root of a negative number");
        return std::sqrt(std::max(a, 0.0));
      case Abs:
        return std::fabs(a);
      case Floor:
        return std::floor(a);
      case Ceil:
        return std::ceil(a);
      case Round:
        return std::round(a);
      case Min:
        return std::min(a, b);
      default:
        return std::max(a, b);
      }
    }
  }

  // A number expression worked out from its compiled steps (see `compile`).
  double run(const Rule& rule, const Expr* e, bool& missing)
  {
    double      v[MaxSteps];
    bool        m[MaxSteps];
    int         top  = -1;
    const Step* step = steps.data() + e->program;
    const Step* end  = step + e->programSize;
    for (; step != end; ++step)
    {
      switch (step->code)
      {
      case 'v':
        ++top;
        v[top] = step->value;
        m[top] = false;
        continue;
      case 'p':
      {
        const Param& p = slots[static_cast<std::size_t>(step->slot)]
                             ->params[static_cast<std::size_t>(step->parameter)];
        ++top;
        v[top] = step->integer ? p.integer : p.number;
        m[top] = !p.isSet;
        continue;
      }
      case '~':
        v[top] = -v[top];
        continue;
      case '^':
        v[top] = v[top] == 0 ? 1 : 0;
        continue;
      case 'f':
      {
        double b  = 0;
        bool   mb = false;
        if (step->arity == 2)
        {
          b  = v[top];
          mb = m[top];
          --top;
        }
        m[top] = m[top] || mb;
        v[top] = applyFunction(rule, step->at, v[top], b, m[top]);
        continue;
      }
      default:
        break;
      }
      // A binary operator: on the two values on top, or on the top one and the step's constant.
      double b = step->value;
      if (!step->constant)
      {
        b             = v[top];
        const bool mb = m[top];
        --top;
        m[top] = m[top] || mb;
      }
      switch (step->code)
      {
      case '+':
        v[top] += b;
        break;
      case '-':
        v[top] -= b;
        break;
      case '*':
        v[top] *= b;
        break;
      default:
        v[top] = applyBinary(rule, step->at, v[top], b, m[top]);
      }
    }
    missing = m[0];
    return v[0];
  }

  // Compiles a number expression of a rule's actions into steps worked out one after the other,
  // as `number` would walk it; an expression with texts, procedures, "and", "or" (which leave
  // their right side alone) or deeper than the steps' room is left to `number`.
  void compile(const Rule& rule, const Expr* e)
  {
    if (!e)
      return;
    e->program = -1;
    if (e->folded || e->isText || e->kind == Expr::Procedure)
      return;
    const auto at    = steps.size();
    int        depth = 0, deepest = 0;
    if (!emit(rule, e, depth, deepest) || deepest > MaxSteps)
    {
      steps.resize(at);
      return;
    }
    e->program     = static_cast<int>(at);
    e->programSize = static_cast<int>(steps.size() - at);
  }
  bool emit(const Rule& rule, const Expr* e, int& depth, int& deepest)
  {
    Step step;
    step.at = e;
    if (e->folded)
    {
      step.code  = 'v';
      step.value = e->foldedValue;
      steps.push_back(step);
      deepest = std::max(deepest, ++depth);
      return true;
    }
    switch (e->kind)
    {
    case Expr::Param:
      if (e->parameter < 0 || e->isText)
        return false;
      step.code      = 'p';
      step.slot      = e->slot;
      step.parameter = e->parameter;
      step.integer   = classAt(rule.slotClasses[static_cast<std::size_t>(e->slot)])
                         .parameters[static_cast<std::size_t>(e->parameter)]
                         .valueType == Customization::Integer;
      steps.push_back(step);
      deepest = std::max(deepest, ++depth);
      return true;
    case Expr::Negate:
    case Expr::Not:
      if (!emit(rule, e->args[0], depth, deepest))
        return false;
      step.code = e->kind == Expr::Negate ? '~' : '^';
      steps.push_back(step);
      return true;
    case Expr::Binary:
      if (e->op == '&' || e->op == '|' || e->args[0]->isText ||
          !emit(rule, e->args[0], depth, deepest))
        return false;
      step.code = e->op;
      if (e->args[1]->folded)
      {
        // A constant right side goes with the operator: one step less.
        step.constant = true;
        step.value    = e->args[1]->foldedValue;
        steps.push_back(step);
        return true;
      }
      if (!emit(rule, e->args[1], depth, deepest))
        return false;
      steps.push_back(step);
      --depth;
      return true;
    case Expr::Function:
      if (e->args.empty() || e->args.size() > 2)
        return false;
      for (const Expr* arg : e->args)
        if (!emit(rule, arg, depth, deepest))
          return false;
      step.code  = 'f';
      step.arity = static_cast<int>(e->args.size());
      steps.push_back(step);
      depth -= step.arity - 1;
      return true;
    default:
      return false;
    }
  }

  // Any expression, texts included.
  Value evalAny(const Rule& rule, const Expr* e)
  {
    Value v;
    switch (e->kind)
    {
    case Expr::Number:
      v.number = e->number * lengthFactor(e->unit);
      return v;
    case Expr::Text:
      v.isText = true;
      v.text   = e->text;
      return v;
    case Expr::Param:
      return read(slots[static_cast<std::size_t>(e->slot)], e->parameter);
    case Expr::Negate:
      v        = eval(rule, e->args[0]);
      v.number = -v.number;
      return v;
    case Expr::Not:
      v        = eval(rule, e->args[0]);
      v.number = v.number == 0 ? 1 : 0;
      return v;
    case Expr::InRange:
    {
      const Value x = eval(rule, e->args[0]);
      const Value a = eval(rule, e->args[1]);
      const Value b = eval(rule, e->args[2]);
      v.missing     = x.missing || a.missing || b.missing;
      v.number      = (x.number >= a.number && x.number <= b.number) ? 1 : 0;
      return v;
    }
    case Expr::Binary:
    {
      const Value a = eval(rule, e->args[0]);
      if (e->op == '&' && !a.missing && a.number == 0)
        return v;
      if (e->op == '|' && !a.missing && a.number != 0)
      {
        v.number = 1;
        return v;
      }
      const Value b = eval(rule, e->args[1]);
      v.missing     = a.missing || b.missing;
      if (a.isText)
      {
        const bool equal = a.text == b.text;
        v.number         = (e->op == '=') == equal ? 1 : 0;
        return v;
      }
      switch (e->op)
      {
      case '+':
        v.number = a.number + b.number;
        break;
      case '-':
        v.number = a.number - b.number;
        break;
      case '*':
        v.number = a.number * b.number;
        break;
      case '/':
        if (b.number == 0 && !v.missing)
          runFault(rule, e->loc, "division by zero");
        v.number = v.missing ? 0 : a.number / b.number;
        break;
      case '&':
        v.number = (a.number != 0 && b.number != 0) ? 1 : 0;
        break;
      case '|':
        v.number = (a.number != 0 || b.number != 0) ? 1 : 0;
        break;
      default:
        v.number = Compare(e->op, a.number, b.number) ? 1 : 0;
      }
      return v;
    }
    case Expr::Function:
      v.number = number(rule, e, v.missing);
      return v;
    case Expr::Procedure:
      return runProcedure(rule, e);
    }
    return v;
  }

  Value runProcedure(const Rule& rule, const Expr* e)
  {
    const std::string name(e->text);
    IRecCommand*      command = system ? system->createCommand(name.c_str()) : nullptr;
    if (!command)
      runFault(rule, e->loc, "procedure \"" + name + "\" failed: there is no such procedure");
    // The command serves one request at a time: every argument and the result are handled before
    // anything else asks the operation system for a command.
    for (std::size_t i = 0; i < e->args.size(); ++i)
    {
      const Value       arg = eval(rule, e->args[i]);
      const std::string variable(e->argNames[i]);
      if (arg.missing)
        runFault(rule, e->args[i]->loc,
                 "argument " + variable + " of procedure \"" + name +
                     "\" reads a parameter without value");
      const bool ok = arg.isText
                          ? command->setString(variable.c_str(), std::string(arg.text).c_str())
                          : command->setDouble(variable.c_str(), arg.number);
      if (!ok)
        runFault(rule, e->loc,
                 "procedure \"" + name + "\" failed: argument " + variable + " refused");
    }
    Value v;
    if (!command->getDoubleResult(v.number))
      runFault(rule, e->loc, "procedure \"" + name + "\" failed");
    return v;
  }

  // Marks the conditions that compare a number parameter with constants, by far the commonest
  // of a pattern, with the constants worked out in this run's unit; a pattern of such conditions
  // only gets their compiled form (slot, parameter index and kind resolved) in `quicks`. Functions
  // of constants are worked out once.
  void prepareConditions()
  {
    const auto numberParameter = [](const Expr* e)
    { return e->kind == Expr::Param && e->parameter >= 0 && !e->isText; };
    quicks.clear();
    steps.clear();
    settled.clear();
    for (const Rule* rule : rules->rules)
    {
      bool plain = true;
      for (const Pattern& pattern : rule->patterns)
      {
        plain = plain && !pattern.negated;
        for (const Expr* c : pattern.conditions)
          plain = plain && !callsProcedure(c);
      }
      settled.push_back(plain ? 1 : 0);
      for (const Pattern& pattern : rule->patterns)
      {
        const auto at  = quicks.size();
        bool       all = true;
        for (const Expr* c : pattern.conditions)
        {
          fold(c);
          c->quick = 0;
          if (c->kind == Expr::Binary && IsComparison(c->op) && numberParameter(c->args[0]) &&
              c->args[1]->kind == Expr::Number)
          {
            c->quick = 'c';
            c->low   = c->args[1]->number * lengthFactor(c->args[1]->unit);
          }
          else if (c->kind == Expr::InRange && numberParameter(c->args[0]) &&
                   c->args[1]->kind == Expr::Number && c->args[2]->kind == Expr::Number)
          {
            c->quick = 'r';
            c->low   = c->args[1]->number * lengthFactor(c->args[1]->unit);
            c->high  = c->args[2]->number * lengthFactor(c->args[2]->unit);
          }
          if (!c->quick)
          {
            all = false;
            continue;
          }
          const Expr* e = c->args[0];
          Quick       q;
          q.slot      = e->slot;
          q.parameter = e->parameter;
          q.integer   = classAt(rule->slotClasses[static_cast<std::size_t>(e->slot)])
                          .parameters[static_cast<std::size_t>(e->parameter)]
                          .valueType == Customization::Integer;
          q.kind = c->quick;
          q.op   = c->op;
          q.low  = c->low;
          q.high = c->high;
          quicks.push_back(q);
        }
        pattern.quickAt    = all ? static_cast<int>(at) : -1;
        pattern.quickCount = all ? static_cast<int>(quicks.size() - at) : 0;
        if (!all)
          quicks.resize(at);
      }
      for (const Action& action : rule->actions)
      {
        for (const Expr* e : action.initValues)
        {
          fold(e);
          compile(*rule, e);
        }
        fold(action.value);
        compile(*rule, action.value);
        for (const ToolTerm& term : action.terms)
        {
          fold(term.low);
          fold(term.high);
        }
      }
    }
  }

  static bool callsProcedure(const Expr* e)
  {
    if (e->kind == Expr::Procedure)
      return true;
    for (const Expr* arg : e->args)
      if (callsProcedure(arg))
        return true;
    return false;
  }

  // Marks the functions of constants below `e` with their value in this run's unit. A function
  // that would fail (the square root of a negative number) is left to fail where it is used.
  void fold(const Expr* e)
  {
    if (!e)
      return;
    e->folded = false;
    if (e->kind == Expr::Number)
    {
      e->foldedValue = e->number * lengthFactor(e->unit);
      e->folded      = true;
      return;
    }
    bool constant = e->kind == Expr::Function && !e->args.empty();
    for (const Expr* arg : e->args)
    {
      fold(arg);
      constant = constant && (arg->kind == Expr::Number || arg->folded);
    }
    if (!constant)
      return;
    bool         missing = false;
    const double a       = e->args[0]->folded ? e->args[0]->foldedValue
                                              : e->args[0]->number * lengthFactor(e->args[0]->unit);
    if (e->function == Sqrt && a < 0)
      return;
    e->foldedValue = number(*rules->rules.front(), e, missing);
    e->folded      = !missing;
  }

  // A compiled comparison of a number parameter with constants.
  bool passes(const Quick& q) const
  {
    const Object* object = slots[static_cast<std::size_t>(q.slot)];
    const Param&  p      = object->params[static_cast<std::size_t>(q.parameter)];
    if (!p.isSet)
      return false;
    const double x = q.integer ? p.integer : p.number;
    return q.kind == 'c' ? Compare(q.op, x, q.low) : x >= q.low && x <= q.high;
  }
  bool passesAll(const Pattern& pattern) const
  {
    const Quick* q = quicks.data() + pattern.quickAt;
    for (int i = 0; i < pattern.quickCount; ++i)
      if (!passes(q[i]))
        return false;
    return true;
  }

  // Whether one condition holds; a marked one is answered without the general evaluation (the
  // same answer eval gives).
  bool test(const Rule& rule, const Expr* c)
  {
    if (c->quick)
    {
      const Expr*   e      = c->args[0];
      const Object* object = slots[static_cast<std::size_t>(e->slot)];
      const auto    index  = static_cast<std::size_t>(e->parameter);
      const Param&  p      = object->params[index];
      if (!p.isSet)
        return false;
      const double x = object->klass->parameters[index].valueType == Customization::Integer
                           ? p.integer
                           : p.number;
      return c->quick == 'c' ? Compare(c->op, x, c->low) : x >= c->low && x <= c->high;
    }
    const Value v = eval(rule, c);
    return !v.missing && v.number != 0;
  }

  bool holds(const Rule& rule, const Vec<Expr*>& conditions)
  {
    for (const Expr* condition : conditions)
      if (!test(rule, condition))
        return false;
    return true;
  }

  // ---- matching -------------------------------------------------------------------------------
  // Walks the patterns from `index`, binding slots; `fixed`, when given, holds the object of each
  // positive pattern (checking one activation); otherwise `pin` fixes one positive pattern's
  // object.
  // A rule of many patterns over many objects has more matches than any run can hold or try: a
  // run stops at these, naming the rule, before it takes the machine's memory or time.
  static constexpr std::size_t   kMaxBoundObjects = std::size_t(1) << 22; // in all activations
  static constexpr std::uint64_t kMaxMatchSteps   = 100000000;            // objects tried
  [[noreturn]] static void       stopAtLimit(const Rule& rule, const std::string& limit)
  {
    throw RunStop{RecFiringLimit, FormatError(rule.file, {rule.line, 1}, rule.name,
                                              "run stopped at the limit of " + limit)};
  }

  template <class Emit>
  void match(const Rule& rule, std::size_t index, int positive, const Object* const* fixed,
             int pinPattern, Object* pin, Emit& emit)
  {
    if (++matchSteps > kMaxMatchSteps)
      stopAtLimit(rule, std::to_string(kMaxMatchSteps) + " objects tried against patterns");
    if (index == rule.patterns.size())
    {
      emit();
      return;
    }
    const Pattern& pattern = rule.patterns[index];
    const auto&    list    = byClass[static_cast<std::size_t>(pattern.classIndex)];
    if (pattern.negated)
    {
      for (Object* candidate : list)
      {
        slots[static_cast<std::size_t>(pattern.slot)] = candidate;
        if (holds(rule, pattern.conditions))
          return;
      }
      match(rule, index + 1, positive, fixed, pinPattern, pin, emit);
      return;
    }
    auto tryObject = [&](Object* candidate)
    {
      slots[static_cast<std::size_t>(pattern.slot)] = candidate;
      if (pattern.quickAt >= 0 ? passesAll(pattern) : holds(rule, pattern.conditions))
        match(rule, index + 1, positive + 1, fixed, pinPattern, pin, emit);
    };
    if (fixed)
    {
      Object* candidate = const_cast<Object*>(fixed[positive]);
      if (candidate && candidate->cls == pattern.classIndex)
        tryObject(candidate);
      return;
    }
    if (pinPattern == static_cast<int>(index))
    {
      tryObject(pin);
      return;
    }
    // Candidates may be added while a rule fires, never while the agenda is looked for.
    if (pattern.quickAt >= 0)
    {
      Object*& slot = slots[static_cast<std::size_t>(pattern.slot)];
      for (std::size_t i = 0; i < list.size(); ++i)
      {
        slot = list[i];
        if (passesAll(pattern))
          match(rule, index + 1, positive + 1, fixed, pinPattern, pin, emit);
      }
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
      tryObject(list[i]);
  }

  // The rule's priority and place in one number that sorts as the agenda does.
  static std::uint64_t headOf(const Rule& rule)
  {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(1000000 - rule.priority)) << 32) |
           static_cast<std::uint32_t>(rule.order);
  }

  // The activation of the bound objects, its tuple put at the end of the run's list.
  Activation activation(const Rule& rule)
  {
    Activation key;
    key.head  = headOf(rule);
    key.at    = static_cast<std::uint32_t>(tuples.size());
    key.since = clock;
    for (const Pattern& pattern : rule.patterns)
      if (!pattern.negated)
        tuples.push_back(slots[static_cast<std::size_t>(pattern.slot)]->serial);
    key.size = static_cast<std::uint32_t>(tuples.size()) - key.at;
    return key;
  }

  // The last change of anything the rule's conditions read of the bound objects.
  std::uint64_t newestStamp(const Rule& rule) const
  {
    std::uint64_t newest = 0;
    for (std::size_t i = 0; i < rule.readSlots.size(); ++i)
    {
      const Object* object = slots[static_cast<std::size_t>(rule.readSlots[i])];
      if (!object || rule.slotKinds[static_cast<std::size_t>(rule.readSlots[i])] == NegatedSlot)
        continue;
      const int p = rule.readParameters[i];
      newest =
          std::max(newest, p == SetParameter ? object->setStamp
                                             : object->params[static_cast<std::size_t>(p)].stamp);
    }
    return newest;
  }

  // When the activation last fired: the table holds what fired off the sorted agenda (always
  // later than a firing off the first look's list), the list what fired from it.
  const std::uint64_t* firedStamp(const Activation& key) const
  {
    if (const std::uint64_t* stamp = fired.find(key, tuples))
      return stamp;
    if (nextPending == 0)
      return nullptr;
    const auto end = pending.begin() + static_cast<std::ptrdiff_t>(nextPending);
    const auto at  = std::lower_bound(pending.begin(), end, key, ActivationLess{&tuples});
    return at != end && at->firedAt != 0 && !ActivationLess{&tuples}(key, *at) ? &at->firedAt
                                                                               : nullptr;
  }

  bool eligible(const Rule& rule, const Activation& key) const
  {
    if (firstLook)
      return true; // nothing has fired yet
    const std::uint64_t* stamp = firedStamp(key);
    return !stamp || newestStamp(rule) > *stamp;
  }

  void collect(const Rule& rule, int pinPattern, Object* pin)
  {
    auto emit = [&]()
    {
      // The tuple stays in the list only for an activation the agenda takes.
      const Activation key = activation(rule);
      if (tuples.size() > kMaxBoundObjects)
        stopAtLimit(rule, std::to_string(kMaxBoundObjects) + " objects bound by activations");
      if (!eligible(rule, key) || !enqueue(key))
        tuples.resize(key.at);
    };
    const Pattern* first = rule.patterns.empty() ? nullptr : &rule.patterns[0];
    if (firstLook && pinPattern < 0 && first && !first->negated && first->quickCount > 0 &&
        quicks[static_cast<std::size_t>(first->quickAt)].column >= 0)
      scanColumns(rule, emit);
    else
      match(rule, 0, 0, nullptr, pinPattern, pin, emit);
  }

  // The first pattern tested on the copied columns, object after object; a rule of that one
  // pattern has its activations made from the columns alone. The conditions on one column are
  // one closed range, so the commonest band of a parameter is two comparisons an object.
  template <class Emit> void scanColumns(const Rule& rule, Emit& emit)
  {
    const Pattern& pattern = rule.patterns[0];
    const auto&    list    = byClass[static_cast<std::size_t>(pattern.classIndex)];
    const Quick*   q       = quicks.data() + pattern.quickAt;
    const int      terms   = pattern.quickCount;
    const bool     single  = rule.patterns.size() == 1;
    Object*&       slot    = slots[static_cast<std::size_t>(pattern.slot)];
    constexpr int  Most    = 8;
    struct Range
    {
      const double* values;
      double        from, to;
    };
    struct Unequal
    {
      const double*        values;
      const unsigned char* isSet;
      double               value;
    };
    Range   ranges[Most];
    Unequal unequal[Most];
    int     rangeCount = 0, unequalCount = 0;
    for (int k = 0; k < terms && k < Most; ++k)
    {
      const Column& column = columns[static_cast<std::size_t>(q[k].column)];
      if (q[k].kind != 'r' && q[k].op == '!')
      {
        unequal[unequalCount++] = {column.values.data(), column.isSet.data(), q[k].low};
        continue;
      }
      double from = 0, to = 0;
      RangeOf(q[k].kind == 'r' ? 'r' : q[k].op, q[k].low, q[k].high, from, to);
      int r = 0;
      while (r < rangeCount && ranges[r].values != column.values.data())
        ++r;
      if (r == rangeCount)
        ranges[rangeCount++] = {column.values.data(), from, to};
      else
      {
        ranges[r].from = std::max(ranges[r].from, from);
        ranges[r].to   = std::min(ranges[r].to, to);
      }
    }
    const std::uint32_t* serials = columns[static_cast<std::size_t>(q[0].column)].serials.data();
    bool                 copies  = terms <= Most && clock == columnsClock;
    const std::size_t    n       = list.size();
    const auto           add     = [&](std::size_t i)
    {
      Activation key;
      key.head  = headOf(rule);
      key.at    = static_cast<std::uint32_t>(tuples.size());
      key.size  = 1;
      key.since = clock;
      tuples.push_back(serials[i]);
      if (!eligible(rule, key) || !enqueue(key))
        tuples.resize(key.at);
    };
    if (copies && single && rangeCount == 1 && unequalCount == 0)
    {
      // The commonest rule: one band of one parameter. The first look has nothing fired yet and
      // finds activations in agenda order, so each goes straight to the end of the list.
      const double*       values = ranges[0].values;
      const double        from = ranges[0].from, to = ranges[0].to;
      const std::uint64_t head = headOf(rule);
      for (std::size_t i = 0; i < n; ++i)
        if (values[i] >= from && values[i] <= to)
        {
          MakeRoom(tuples);
          MakeRoom(pending);
          Activation& key = pending.emplace_back();
          key.head        = head;
          key.at          = static_cast<std::uint32_t>(tuples.size());
          key.size        = 1;
          key.since       = clock;
          tuples.push_back(serials[i]);
        }
      return;
    }
    for (std::size_t i = 0; i < n; ++i)
    {
      if (!copies)
      {
        // Something changed (a procedure called back): the objects themselves are looked at.
        slot = list[i];
        if (passesAll(pattern))
          match(rule, 1, 1, nullptr, -1, nullptr, emit);
        continue;
      }
      bool holds = true;
      for (int r = 0; r < rangeCount && holds; ++r)
        holds = ranges[r].values[i] >= ranges[r].from && ranges[r].values[i] <= ranges[r].to;
      for (int u = 0; u < unequalCount && holds; ++u)
        holds = unequal[u].isSet[i] && unequal[u].values[i] != unequal[u].value;
      if (!holds)
        continue;
      slot = list[i];
      if (!single)
      {
        match(rule, 1, 1, nullptr, -1, nullptr, emit);
        copies = clock == columnsClock;
        continue;
      }
      add(i);
    }
  }

  // Puts an activation on the agenda unless it stands there already. The first look of a run
  // finds the activations in agenda order (rules by priority and place, objects by creation), so
  // they go to the end of a plain list; later ones are sorted in.
  bool enqueue(const Activation& key)
  {
    if (firstLook)
    {
      MakeRoom(pending);
      pending.push_back(key);
      return true;
    }
    const ActivationLess less{&tuples};
    const auto           from = pending.begin() + static_cast<std::ptrdiff_t>(nextPending);
    const auto           at   = std::lower_bound(from, pending.end(), key, less);
    if (at != pending.end() && !less(key, *at))
      return false;
    return agenda.insert(key).second;
  }

  // The next activation of the agenda, taken off it; `listed` says whether it came from the first
  // look's list (as its entry nextPending - 1).
  bool takeNext(Activation& key, bool& listed)
  {
    listed = nextPending < pending.size();
    if (!listed && agenda.empty())
      return false;
    if (listed &&
        (agenda.empty() || ActivationLess{&tuples}(pending[nextPending], *agenda.begin())))
    {
      key = pending[nextPending++];
      return true;
    }
    listed = false;
    key    = *agenda.begin();
    agenda.erase(agenda.begin());
    return true;
  }

  // The activations a few turns ahead in the first look's list are far apart in memory: their
  // objects, the objects' parameters and their entries of the fired table are asked for early.
  void prefetchAhead() const
  {
    constexpr std::size_t Farthest = 24, Far = 12, Near = 6;
    if (nextPending + Farthest < pending.size())
    {
      const Activation& a = pending[nextPending + Farthest];
      for (std::uint32_t i = 0; i < a.size; ++i)
        Prefetch(&bySerial[tuples[a.at + i]]);
    }
    if (nextPending + Far < pending.size())
    {
      const Activation& a = pending[nextPending + Far];
      for (std::uint32_t i = 0; i < a.size; ++i)
        if (const Object* object = bySerial[tuples[a.at + i]])
        {
          Prefetch(object);
          Prefetch(reinterpret_cast<const char*>(object) + 63);
        }
    }
    if (nextPending + Near < pending.size())
    {
      const Activation& a = pending[nextPending + Near];
      for (std::uint32_t i = 0; i < a.size; ++i)
        if (const Object* object = bySerial[tuples[a.at + i]])
        {
          Prefetch(object->params.data());
          Prefetch(reinterpret_cast<const char*>(object->params.data()) + 64);
        }
    }
  }

  // The first look of a run: every rule in agenda order.
  void collectAll()
  {
    copyColumns();
    firstLook = true;
    for (int r : ruleOrder)
      collect(*rules->rules[static_cast<std::size_t>(r)], -1, nullptr);
    firstLook = false;
    // Found in order by construction; kept sound should an object list ever come out of order.
    const ActivationLess less{&tuples};
    if (!std::is_sorted(pending.begin(), pending.end(), less))
    {
      std::sort(pending.begin(), pending.end(), less);
      pending.erase(std::unique(pending.begin(), pending.end(),
                                [&](const Activation& a, const Activation& b)
                                { return !less(a, b) && !less(b, a); }),
                    pending.end());
    }
  }

  // The columns the first patterns of the rules test, copied from the objects as they are now.
  // They hold while the caller's objects stay as they are: every run begins from them.
  void copyColumns()
  {
    columnsClock = clock;
    if (columnsValid)
      return;
    usedColumns = 0;
    for (const Rule* rule : rules->rules)
    {
      if (rule->patterns.empty() || rule->patterns[0].negated || rule->patterns[0].quickAt < 0)
        continue;
      const Pattern& pattern = rule->patterns[0];
      Quick*         q       = quicks.data() + pattern.quickAt;
      bool           own     = true;
      for (int k = 0; k < pattern.quickCount; ++k)
        own = own && q[k].slot == pattern.slot;
      for (int k = 0; k < pattern.quickCount; ++k)
        q[k].column = own ? columnOf(pattern.classIndex, q[k].parameter, q[k].integer) : -1;
    }
    columnsValid = true;
  }
  int columnOf(int cls, int parameter, bool integer)
  {
    for (std::size_t c = 0; c < usedColumns; ++c)
      if (columns[c].cls == cls && columns[c].parameter == parameter)
        return static_cast<int>(c);
    // The columns of an earlier copy keep their room.
    if (usedColumns == columns.size())
      columns.emplace_back();
    Column& column   = columns[usedColumns];
    column.cls       = -1;
    column.parameter = parameter;
    column.integer   = integer;
    const auto& list = byClass[static_cast<std::size_t>(cls)];
    column.values.clear();
    column.isSet.clear();
    column.serials.clear();
    column.values.reserve(list.size());
    column.isSet.reserve(list.size());
    column.serials.reserve(list.size());
    for (const Object* object : list)
    {
      const Param& p = object->params[static_cast<std::size_t>(parameter)];
      column.values.push_back(!p.isSet  ? std::numeric_limits<double>::quiet_NaN()
                              : integer ? static_cast<double>(p.integer)
                                        : p.number);
      column.isSet.push_back(p.isSet ? 1 : 0);
      column.serials.push_back(object->serial);
    }
    column.cls = cls;
    return static_cast<int>(usedColumns++);
  }

  // What a run works out of the selected rules and the length unit alone, once for as many runs
  // as keep both.
  void prepare()
  {
    if (prepared && preparedInch == inch)
      return;
    prepared     = false;
    columnsValid = false;
    ruleOrder.clear();
    for (std::size_t r = 0; r < rules->rules.size(); ++r)
      ruleOrder.push_back(static_cast<int>(r));
    std::stable_sort(ruleOrder.begin(), ruleOrder.end(),
                     [&](int a, int b)
                     {
                       return rules->rules[static_cast<std::size_t>(a)]->priority >
                              rules->rules[static_cast<std::size_t>(b)]->priority;
                     });
    indexRules();
    prepareConditions();
    prepared     = true;
    preparedInch = inch;
  }

  // The caller added or wrote an object: the first look copies its columns afresh.
  void callerChanged() { columnsValid = false; }

  void indexRules()
  {
    watchers.clear();
    negatedWatchers.clear();
    watchers.resize(byClass.size());
    negatedWatchers.resize(byClass.size());
    for (std::size_t r = 0; r < rules->rules.size(); ++r)
    {
      const Rule& rule = *rules->rules[r];
      for (std::size_t p = 0; p < rule.patterns.size(); ++p)
      {
        const auto cls = static_cast<std::size_t>(rule.patterns[p].classIndex);
        if (rule.patterns[p].negated)
        {
          if (negatedWatchers[cls].empty() || negatedWatchers[cls].back() != static_cast<int>(r))
            negatedWatchers[cls].push_back(static_cast<int>(r));
        }
        else
          watchers[cls].emplace_back(static_cast<int>(r), static_cast<int>(p));
      }
    }
  }

  void collectAfterChanges()
  {
    for (Object* object : dirty)
    {
      const auto cls = static_cast<std::size_t>(object->cls);
      for (int r : negatedWatchers[cls])
        collect(*rules->rules[static_cast<std::size_t>(r)], -1, nullptr);
      for (const auto& [r, p] : watchers[cls])
        collect(*rules->rules[static_cast<std::size_t>(r)], p, object);
    }
    dirty.clear();
  }

  void changed(Object* object)
  {
    object->stamp = ++clock;
    if (std::find(dirty.begin(), dirty.end(), object) == dirty.end())
      dirty.push_back(object);
  }

  // ---- firing ---------------------------------------------------------------------------------
  void assign(const Rule& rule, Object* object, int parameter, const Value& value, bool add,
              Loc loc)
  {
    if (value.missing)
      runFault(rule, loc, "the value given reads a parameter without value");
    if (!object->made)
      keep(object);
    Param&    p  = object->params[static_cast<std::size_t>(parameter)];
    const int vt = object->klass->parameters[static_cast<std::size_t>(parameter)].valueType;
    if (add && !p.isSet)
      runFault(rule, loc,
               "parameter \"" +
                   std::string(
                       classAt(object->cls).parameters[static_cast<std::size_t>(parameter)].name) +
                   "\" of " + std::string(nameOf(object)) + " has no value to add to");
    if (vt == Customization::String)
      p.setText(value.text);
    else if (vt == Customization::Integer)
      p.integer = static_cast<int>(std::llround(add ? p.integer + value.number : value.number));
    else
      p.number = add ? p.number + value.number : value.number;
    p.isSet = true;
    changed(object);
    p.stamp = object->stamp;
  }

  // The geometry features of an operation's features, as the rule describes them: one object of
  // the rule's class per feature of the operation's set, named as the feature, which the
  // operation's "ZQGeometryFeature" then names in the feature's place. The operations of a set
  // share them: an object made for an earlier operation is given the rule's values again.
  void newGeometryFeatures(const Rule& rule, const Action& action, Object* owner)
  {
    Param& p = owner->params[static_cast<std::size_t>(action.parameter)];
    if (!owner->set || owner->set->features.empty())
      runFault(rule, action.loc,
               "operation " + std::string(nameOf(owner)) + " machines no feature");
    Object* last = nullptr;
    for (const Object* feature : owner->set->features)
    {
      const std::string name(nameOf(feature));
      Object*           object = findObject(GeometryType, name);
      if (!object)
      {
        object       = makeObject(GeometryType, action.classIndex);
        object->name.assign(name.data(), name.size());
        object->owner = owner;
      }
      for (auto& entry : p.ownLists().refs)
        if (std::string_view(entry.first) == name)
          entry.second.assign(classAt(object->cls).name.data(), classAt(object->cls).name.size());
      for (std::size_t i = 0; i < action.initParams.size(); ++i)
        assign(rule, object, action.initParams[i], eval(rule, action.initValues[i]), false,
               action.initValues[i]->loc);
      changed(object);
      last = object;
    }
    p.isSet = true;
    changed(owner);
    p.stamp                                      = owner->stamp;
    slots[static_cast<std::size_t>(action.slot)] = last;
  }

  void fire(const Rule& rule)
  {
    for (const Action& action : rule.actions)
      switch (action.kind)
      {
      case Action::NewSet:
      {
        MakeRoom(sets);
        OpSet* set = runAlloc.new_object<OpSet>();
        sets.push_back(set); // from here on the set goes with the others
        set->number = sets.size();
        set->features.reserve(action.features.size());
        set->operations.reserve(4);
        for (int slot : action.features)
          set->features.push_back(slots[static_cast<std::size_t>(slot)]);
        setSlots[static_cast<std::size_t>(action.slot)] = set;
        break;
      }
      case Action::NewOperation:
      {
        if (!isOperationClassAllowed(action.classIndex))
          runFault(rule, action.loc,
                   "operation class \"" + std::string(classAt(action.classIndex).name) +
                       "\" is not among the operation classes of this run");
        OpSet*  set    = nullptr;
        Object* before = nullptr;
        if (action.before)
        {
          before = slots[static_cast<std::size_t>(action.place)];
          set    = before->set;
          if (!set)
            runFault(rule, action.loc,
                     "operation " + std::string(nameOf(before)) + " belongs to no set");
        }
        else
          set = setSlots[static_cast<std::size_t>(action.place)];
        Object* op = makeOperation(action.classIndex);
        op->set    = set;
        if (before)
          set->operations.insert(std::find(set->operations.begin(), set->operations.end(), before),
                                 op);
        else
          set->operations.push_back(op);
        slots[static_cast<std::size_t>(action.slot)] = op;
        const int refs                               = op->klass->geometryReferences;
        if (refs >= 0)
        {
          Param& p    = op->params[static_cast<std::size_t>(refs)];
          auto&  list = p.ownLists().refs;
          for (const Object* feature : set->features)
            list.emplace_back(nameOf(feature), classAt(feature->cls).name);
          p.isSet = true;
        }
        for (std::size_t i = 0; i < action.initParams.size(); ++i)
          assign(rule, op, action.initParams[i], eval(rule, action.initValues[i]), false,
                 action.initValues[i]->loc);
        changed(op);
        break;
      }
      case Action::NewObject:
      {
        Object* owner = slots[static_cast<std::size_t>(action.place)];
        if (!owner->made)
          runFault(rule, action.loc,
                   "operation " + std::string(nameOf(owner)) + " was not made by this run");
        if (action.parameter == owner->klass->geometryReferences)
        {
          newGeometryFeatures(rule, action, owner);
          break;
        }
        Object* object = makeObject(GeometryType, action.classIndex);
        object->owner  = owner;
        Param& p       = owner->params[static_cast<std::size_t>(action.parameter)];
        p.ownLists().refs.emplace_back(nameOf(object), classAt(object->cls).name);
        p.isSet = true;
        changed(owner);
        p.stamp                                      = owner->stamp;
        slots[static_cast<std::size_t>(action.slot)] = object;
        for (std::size_t i = 0; i < action.initParams.size(); ++i)
          assign(rule, object, action.initParams[i], eval(rule, action.initValues[i]), false,
                 action.initValues[i]->loc);
        changed(object);
        break;
      }
      case Action::Tool:
        allocateTool(rule, action);
        break;
      case Action::Assign:
      case Action::AddAssign:
        assign(rule, slots[static_cast<std::size_t>(action.slot)], action.parameter,
               eval(rule, action.value), action.kind == Action::AddAssign, action.value->loc);
        break;
      case Action::Call:
        eval(rule, action.value);
        break;
      }
  }

  void allocateTool(const Rule& rule, const Action& action)
  {
    Object* op = slots[static_cast<std::size_t>(action.slot)];
    if (!op->choice)
      op->choice = (op->made ? runAlloc : alloc).new_object<ToolChoice>();
    ToolChoice& choice = *op->choice;
    choice.termParams.clear();
    choice.termOps.clear();
    choice.termValues.clear();
    // The query: each term with its value worked out now.
    struct Bound
    {
      int   parameter;
      char  op;
      Value value;
    };
    std::pmr::vector<Bound> bounds(alloc);
    const auto&             toolClass = classAt(action.classIndex);
    for (const ToolTerm& term : action.terms)
    {
      const int  parameter = FindParameter(toolClass, term.parameter);
      const auto addTerm   = [&](char op2, const Expr* expr)
      {
        const Value v = eval(rule, expr);
        if (v.missing)
          runFault(rule, expr->loc, "the tool query reads a parameter without value");
        bounds.push_back({parameter, op2, v});
        opTerm(choice, term.parameter, op2, v);
      };
      if (term.op == 'i')
      {
        addTerm('g', term.low);
        addTerm('l', term.high);
      }
      else
        addTerm(term.op, term.low);
    }
    // The library tool of that class meeting every term that most operations use already (the
    // oldest of equals); a new tool of the class when there is none.
    Object* best = nullptr;
    for (Object* tool : byClass[static_cast<std::size_t>(action.classIndex)])
    {
      if (tool->type != ToolType)
        continue;
      bool meets = true;
      for (const Bound& b : bounds)
      {
        const Value v = read(tool, b.parameter);
        if (v.missing)
          meets = false;
        else if (b.value.isText)
          meets = meets && ((b.op == '=') == (v.text == b.value.text));
        else
          meets = meets && Compare(b.op, v.number, b.value.number);
      }
      if (meets && (!best || tool->usage > best->usage))
        best = tool;
    }
    if (best)
    {
      keep(best);
      ++best->usage;
      choice.tool    = nameOf(best);
      choice.toolNew = false;
    }
    else
    {
      choice.tool    = toolClass.name;
      choice.toolNew = true;
    }
    choice.toolClass = toolClass.name;
    op->allocated    = true;
    changed(op);
  }

  void opTerm(ToolChoice& choice, const Str& parameter, char comparison, const Value& v)
  {
    choice.termParams.push_back(parameter);
    choice.termOps.push_back(comparison);
    if (v.isText)
    {
      Str text(alloc);
      text += '"';
      text += v.text;
      text += '"';
      choice.termValues.push_back(std::move(text));
    }
    else
      choice.termValues.emplace_back(FormatNumber(v.number));
  }

  // One line to the host. The host cuts lines of 512 bytes or more where it likes, which may be
  // inside a UTF-8 character; a longer line is cut here first, at a character boundary.
  void message(std::string_view text)
  {
    if (!messages)
      return;
    constexpr std::size_t longest = 500;
    std::string           line(text);
    if (line.size() > longest)
    {
      std::size_t cut = longest;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
      line = line.substr(0, cut) + "...\n";
    }
    if (!messages(line.c_str()))
      stopRequested = true;
  }

  std::string describe(const Rule& rule) const
  {
    std::string text = std::string(rule.name) + " (" + std::string(rule.file) + ":" +
                       std::to_string(rule.line) + ")";
    for (const Pattern& pattern : rule.patterns)
      if (!pattern.negated)
        text += " " + std::string(pattern.variable.empty() ? "_" : pattern.variable) + "=" +
                std::string(nameOf(slots[static_cast<std::size_t>(pattern.slot)]));
    return text;
  }

  int compute()
  {
    if (!rules)
      return fail(RecNothingComputed, "no rules have been selected (recSelectRules)");
    undoRun();
    lastStatus = 0;
    lastError.clear();
    stopRequested = false;
    matchSteps    = 0;
    slots.assign(rules->maxSlots, nullptr);
    setSlots.assign(rules->maxSlots, nullptr);
    prepare();
    const long long limit = static_cast<long long>(options[OptionFiringLimit]) * count;
    try
    {
      collectAll();
      long long  firings = 0;
      Activation key;
      bool       listed = false;
      while (takeNext(key, listed))
      {
        prefetchAhead();
        const Rule& rule = *rules->rules[key.rule()];
        tuple.clear();
        bool alive = true;
        for (std::uint32_t i = 0; i < key.size; ++i)
        {
          const Object* object = bySerial[tuples[key.at + i]];
          alive                = alive && object;
          tuple.push_back(object);
        }
        if (!alive)
          continue;
        // An activation whose objects are as they were when it was found still matches, unless
        // its rule looks at other objects (a negated pattern) or runs procedures to decide. It is
        // also still eligible: nothing else fires it while it waits.
        bool unchanged = settled[key.rule()] != 0;
        for (std::size_t i = 0; i < tuple.size() && unchanged; ++i)
          unchanged = tuple[i]->stamp <= key.since;
        if (unchanged)
        {
          std::size_t i = 0;
          for (const Pattern& pattern : rule.patterns)
            if (!pattern.negated)
              slots[static_cast<std::size_t>(pattern.slot)] = const_cast<Object*>(tuple[i++]);
        }
        else
        {
          bool stillMatches = false;
          auto emit         = [&]() { stillMatches = true; };
          match(rule, 0, 0, tuple.data(), -1, nullptr, emit);
          if (!stillMatches || !eligible(rule, key))
            continue;
        }
        if (firings >= limit)
          throw RunStop{RecFiringLimit,
                        FormatError(rule.file, {rule.line, 1}, rule.name,
                                    "run stopped at the limit of " + std::to_string(limit) +
                                        " firings (option 5 = " +
                                        std::to_string(options[OptionFiringLimit]) + " times " +
                                        std::to_string(count) + ") as the rule would fire again")};
        if ((system && system->isInterrupted()) || stopRequested)
          throw RunStop{RecInterrupted,
                        "run interrupted after " + std::to_string(firings) + " firings"};
        if (listed)
          pending[nextPending - 1].firedAt = clock;
        else
          fired.set(key, clock, tuples);
        ++firings;
        if (options[OptionVerbosity] >= 2)
          message("fire " + std::to_string(firings) + ": rule " + describe(rule) + "\n");
        fire(rule);
        collectAfterChanges();
      }
      if ((system && system->isInterrupted()) || stopRequested)
        throw RunStop{RecInterrupted,
                      "run interrupted after " + std::to_string(firings) + " firings"};
    }
    catch (const RunStop& stop)
    {
      dirty.clear();
      undoRun();
      return fail(stop.status, stop.text);
    }
    catch (...)
    {
      dirty.clear();
      undoRun();
      throw;
    }
    computed = true;
    for (const OpSet* set : sets)
    {
      if (!messages)
        break;
      // Short whatever the set holds: the host counts these lines as progress steps and cuts
      // long lines.
      message("----- Set " + std::string(nameOf(set)) + ": " +
              std::to_string(set->features.size()) + " features, " +
              std::to_string(set->operations.size()) + " operations\n");
    }
    if (sets.empty())
      return fail(RecNothingComputed, "the rules computed no operation set");
    return 0;
  }

  std::pmr::memory_resource* pool;
  Alloc                      alloc;
  // What rules make in a run, dropped together when the run is undone.
  RunArena arena;
  Alloc    runAlloc;

  const IQivRecCustomization* model       = nullptr;
  const IQivRecRuleLibrary*   library     = nullptr;
  IRecOperationSystem*        system      = nullptr;
  RecMessageCallback          messages    = nullptr;
  int                         count       = 1;
  int                         options[16] = {0, 0, 1, 1, 8, 200, 100003, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  double                      doubleOptions[16] = {};

  Vec<ClassInfo*>                                                    classes;
  std::pmr::map<Str, int>                                            classKeys;
  std::pmr::set<Str>                                                 allowedOperations;
  bool                                                               restrictOperations = false;
  mutable std::pmr::unordered_map<ObjectKey, Object*, ObjectKeyHash> objects;
  Vec<Object*>                                                       bySerial;
  // The highest serial up to which every object is found by name.
  mutable std::size_t indexedSerial = 0;
  // How many objects the caller gave of each type.
  std::size_t       callerObjects[16] = {};
  Vec<Vec<Object*>> byClass;
  // For each class, 0 while rules of the run made no object of it, else 1 + the length of its
  // list before the first; every object made has a serial from `firstRunSerial` on.
  Vec<std::size_t> classMade;
  std::size_t      firstRunSerial = 1;
  // Whether the caller added an object since the last run was undone, and how many made objects
  // entered the name index since.
  bool                callerAddedSinceRun = false;
  mutable std::size_t indexedMade         = 0;
  Vec<OpSet*>         sets;
  Vec<Saved*>         undo;
  bool                computed = false;

  RuleSet* rules = nullptr;
  Tuples   tuples;
  // Objects tried against patterns in this run.
  std::uint64_t matchSteps = 0;
  // The agenda: what the first look of a run found, in order, taken from `nextPending` on, and
  // what later looks found, sorted in.
  Vec<Activation>                           pending;
  std::size_t                               nextPending = 0;
  bool                                      firstLook   = false;
  std::pmr::set<Activation, ActivationLess> agenda;
  FiredTable                                fired;
  Vec<int>                                  ruleOrder;
  Vec<Object*>                              slots;
  Vec<Quick>                                quicks;
  Vec<Column>                               columns;
  Vec<Step>                                 steps;
  // For each rule, whether what its conditions decide rests on its own objects only (no negated
  // pattern, no procedure).
  Vec<char>     settled;
  std::size_t   usedColumns  = 0;
  std::uint64_t columnsClock = 0; // when the columns were last taken up
  // Whether the columns still stand for the caller's objects (nothing added or written since
  // they were copied, the same rules), and whether what a run works out of the selected rules
  // alone (their order, what watches each class, compiled conditions and values) is in place for
  // the run's length unit.
  bool               columnsValid = false;
  bool               prepared     = false;
  bool               preparedInch = false;
  Vec<OpSet*>        setSlots;
  Vec<Object*>       dirty;
  Vec<const Object*> tuple;
  // For each class, the rules with a positive pattern over it (rule, pattern) and the rules with
  // a negated one: what to look at again when an object of the class changes.
  Vec<Vec<std::pair<int, int>>> watchers;
  Vec<Vec<int>>                 negatedWatchers;
  std::uint64_t                 clock         = 0;
  int                           nameCounter   = 0;
  bool                          stopRequested = false;

  bool     inch       = false; // lengths of rules are read in inches
  int      lastStatus = 0;
  Str      lastError;
  Vec<Str> selected;
};

// ---- the interface ------------------------------------------------------------------------------

const char* GenericText(int status)
{
  switch (status)
  {
  case 0:
    return "success";
  case RecNotInitialized:
    return "the rule engine is not initialised (recInitialize)";
  case RecUnknownObject:
    return "unknown object";
  case RecWrongType:
    return "wrong type";
  case RecBadIndex:
    return "index out of range";
  case RecUnknownName:
    return "unknown class or parameter";
  case RecNoValue:
    return "no value";
  case RecNothingComputed:
    return "nothing computed";
  case RecRuleFault:
    return "fault in a rule";
  case RecFiringLimit:
    return "run stopped at the firing limit";
  case RecInterrupted:
    return "run interrupted";
  case RecRunFault:
    return "a rule failed while it fired";
  case RecBadArgument:
    return "invalid argument";
  case RecOutOfMemory:
    return "out of memory";
  case RecUnknownLibrary:
    return "unknown rule library";
  case RecObjectExists:
    return "an object of that name and type exists";
  case RecNoObjectModel:
    return "no object model";
  default:
    return "unknown status";
  }
}

// The access level of the parameters the engine keeps for itself (an operation's set): two
// operations of equal sets are the same operation to the caller.
constexpr int SetAccessLevel = 2;

class Engine final : public IRecAPI
{
public:
  Engine()  = default;
  ~Engine() = default;

  void recRelease() override
  {
    release();
    delete this;
  }

  int recInitialize(void*, int count, RecMessageCallback messages, IRecOperationSystem* system,
                    IRecMemory* memory) override
  {
    if (!memory)
      return RecBadArgument;
    return guard(
        [&]()
        {
          release();
          _resource.emplace(memory);
          _pool.emplace(&*_resource);
          _state           = Alloc(&*_pool).new_object<State>(&*_pool);
          _state->count    = std::max(count, 1);
          _state->messages = messages;
          _state->system   = system;
          return 0;
        });
  }

  int recSelectRules(const StringList& libraries) override
  {
    return call([&](State& s) { return s.selectRules(libraries); });
  }
  int recComputeOperations() override
  {
    return call([&](State& s) { return s.compute(); });
  }
  int recGetClassNames(int type, StringList& names) override
  {
    return call(
        [&](State& s)
        {
          if (!s.model)
            return s.fail(RecNoObjectModel, GenericText(RecNoObjectModel));
          names.clear();
          for (const ClassInfo* cls : s.classes)
            if (cls->type == type)
              names.emplace_back(cls->name);
          return 0;
        });
  }

  int recAddObject(const char* name, int type, const char* className,
                   const char* description) override
  {
    return call(
        [&](State& s)
        {
          if (!name || !*name || !className)
            return RecBadArgument;
          const int cls = s.findClass(type, className);
          if (cls < 0)
            return s.fail(RecUnknownName, std::string("unknown class \"") + className +
                                              "\" of type " + std::to_string(type));
          if (s.findObject(type, name))
            return s.fail(RecObjectExists, std::string("object \"") + name + "\" exists already");
          s.addObject(name, type, cls, description ? description : name);
          return 0;
        });
  }

  int recSetDoubleParameter(const char* object, int type, const char* parameter,
                            double value) override
  {
    return setScalar(
        object, type, parameter, [](int vt) { return vt == Customization::Double; },
        [&](Param& p, int) { p.number = value; });
  }
  int recSetIntegerParameter(const char* object, int type, const char* parameter,
                             int value) override
  {
    return setScalar(
        object, type, parameter,
        [](int vt) { return vt == Customization::Double || vt == Customization::Integer; },
        [&](Param& p, int vt)
        {
          if (vt == Customization::Double)
            p.number = value;
          else
            p.integer = value;
        });
  }
  int recSetStringParameter(const char* object, int type, const char* parameter,
                            const char* value) override
  {
    return setScalar(
        object, type, parameter,
        [&](int vt) { return vt == Customization::String && value != nullptr; },
        [&](Param& p, int) { p.setText(value); });
  }

  int recGetObjectClass(const char* object, int type, std::string& className) override
  {
    return withObject(object, type,
                      [&](State& s, Object& o)
                      {
                        className = s.classAt(o.cls).name;
                        return 0;
                      });
  }
  int recGetClassAttribute(int type, const char* className, const char* attribute,
                           std::string& value) override
  {
    return call(
        [&](State& s)
        {
          const int cls = className ? s.findClass(type, className) : -1;
          if (cls < 0 || !attribute)
            return RecUnknownName;
          return s.model->getClassAttribute(type, std::string(s.classAt(cls).name), attribute,
                                            value)
                     ? 0
                     : RecNoValue;
        });
  }
  int recGetParameterAttribute(int type, const char* className, const char* parameter,
                               const char* attribute, std::string& value) override
  {
    return call(
        [&](State& s)
        {
          const int cls = className ? s.findClass(type, className) : -1;
          const int p   = cls < 0 || !parameter ? -1 : FindParameter(s.classAt(cls), parameter);
          if (p < 0 || !attribute)
            return RecUnknownName;
          return s.model->getParameterAttribute(type, std::string(s.classAt(cls).name), parameter,
                                                attribute, value)
                     ? 0
                     : RecNoValue;
        });
  }

  int recGetDoubleArrayElement(const char* object, int type, const char* parameter, int index,
                               double& value, bool& isSet) override
  {
    return integerListElement(object, type, parameter, index, value, isSet);
  }
  int recGetDoubleParameter(const char* object, int type, const char* parameter, double& value,
                            bool& isSet) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::Double && vt != Customization::Integer)
                         return static_cast<int>(RecWrongType);
                       value = vt == Customization::Double ? p.number : p.integer;
                       isSet = p.isSet;
                       return 0;
                     });
  }
  int recGetIntegerArrayElement(const char* object, int type, const char* parameter, int index,
                                int& value, bool& isSet) override
  {
    return integerListElement(object, type, parameter, index, value, isSet);
  }
  int recGetIntegerParameter(const char* object, int type, const char* parameter, int& value,
                             bool& isSet) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::Integer)
                         return static_cast<int>(RecWrongType);
                       value = p.integer;
                       isSet = p.isSet;
                       return 0;
                     });
  }
  int recGetStringArrayElement(const char* object, int type, const char* parameter, int index,
                               std::string& value) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::StringList)
                         return static_cast<int>(RecWrongType);
                       const auto& texts = p.readLists().texts;
                       if (index < 1 || static_cast<std::size_t>(index) > texts.size())
                         return static_cast<int>(RecBadIndex);
                       value = texts[static_cast<std::size_t>(index - 1)];
                       return 0;
                     });
  }
  int recGetStringParameter(const char* object, int type, const char* parameter,
                            std::string& value) override
  {
    if (type == OperationType && parameter && std::string_view(parameter) == "set")
      return withObject(object, type,
                        [&](State& s, Object& o)
                        {
                          if (!o.set)
                            return static_cast<int>(RecNoValue);
                          value = s.nameOf(o.set);
                          return 0;
                        });
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::String)
                         return static_cast<int>(RecWrongType);
                       if (!p.isSet)
                         return static_cast<int>(RecNoValue);
                       value = p.text();
                       return 0;
                     });
  }

  int recSetIntegerListParameter(const char* object, int type, const char* parameter,
                                 const std::vector<int>& values) override
  {
    return withParam(object, type, parameter,
                     [&](State& s, Object& o, Param& p, int vt)
                     {
                       if (vt != Customization::IntegerList)
                         return static_cast<int>(RecWrongType);
                       callerWrite(s, o, p,
                                   [&](Param& q)
                                   { q.ownLists().integers.assign(values.begin(), values.end()); });
                       return 0;
                     });
  }
  int recGetStringListParameter(const char* object, int type, const char* parameter,
                                StringList& values) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::StringList)
                         return static_cast<int>(RecWrongType);
                       const auto& texts = p.readLists().texts;
                       values.assign(texts.begin(), texts.end());
                       return 0;
                     });
  }
  int recSetStringListParameter(const char* object, int type, const char* parameter,
                                const StringList& values) override
  {
    return withParam(object, type, parameter,
                     [&](State& s, Object& o, Param& p, int vt)
                     {
                       if (vt != Customization::StringList)
                         return static_cast<int>(RecWrongType);
                       callerWrite(s, o, p,
                                   [&](Param& q)
                                   {
                                     auto& texts = q.ownLists().texts;
                                     texts.clear();
                                     for (const std::string& v : values)
                                       texts.emplace_back(v);
                                   });
                       return 0;
                     });
  }
  int recGetArraySize(const char* object, int type, const char* parameter, int& size) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt == Customization::IntegerList)
                         size = static_cast<int>(p.readLists().integers.size());
                       else if (vt == Customization::StringList)
                         size = static_cast<int>(p.readLists().texts.size());
                       else if (vt == Customization::ReferenceList)
                         size = static_cast<int>(p.readLists().refs.size());
                       else
                         return static_cast<int>(RecWrongType);
                       return 0;
                     });
  }
  int recGetReferenceCount(const char* object, int type, const char* parameter, int& count) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::ReferenceList)
                         return static_cast<int>(RecWrongType);
                       count = static_cast<int>(p.readLists().refs.size());
                       return 0;
                     });
  }
  int recGetReference(const char* object, int type, const char* parameter, int index,
                      std::string& first, std::string& second) override
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::ReferenceList)
                         return static_cast<int>(RecWrongType);
                       const auto& refs = p.readLists().refs;
                       if (index < 0 || static_cast<std::size_t>(index) >= refs.size())
                         return static_cast<int>(RecBadIndex);
                       first  = refs[static_cast<std::size_t>(index)].first;
                       second = refs[static_cast<std::size_t>(index)].second;
                       return 0;
                     });
  }

  int recLinkObjects(const char* first, const char* second) override
  {
    // A feature is linked with itself when it is handed over; the engine keeps no more than that
    // both are objects it knows.
    return call(
        [&](State& s)
        {
          if (!first || !second)
            return static_cast<int>(RecBadArgument);
          const auto known = [&](const char* name)
          {
            for (int type = 1; type <= GeometryType; ++type)
              if (s.findObject(type, name))
                return true;
            return false;
          };
          return known(first) && known(second) ? 0 : static_cast<int>(RecUnknownObject);
        });
  }
  int recSetToolUsageCount(const char* tool, int count) override
  {
    return withObject(tool, ToolType,
                      [&](State&, Object& o)
                      {
                        if (count < 0)
                          return static_cast<int>(RecBadArgument);
                        o.usage = count;
                        return 0;
                      });
  }
  int recSetMaterial(const char* className) override { return setContext(className); }
  int recSetMachine(const char* className) override { return setContext(className); }
  int recSetOperationClasses(const StringList& keys) override
  {
    return call(
        [&](State& s)
        {
          s.allowedOperations.clear();
          for (const std::string& key : keys)
            s.allowedOperations.emplace(key);
          s.restrictOperations = true;
          return 0;
        });
  }
  int recSetIntegerOption(int option, int value) override
  {
    return call(
        [&](State& s)
        {
          if (option < 1 || option > 15 || (option == OptionFiringLimit && value < 0))
            return static_cast<int>(RecBadArgument);
          s.options[option] = value;
          return 0;
        });
  }
  int recSetDoubleOption(int option, double value) override
  {
    return call(
        [&](State& s)
        {
          if (option < 1 || option > 15)
            return static_cast<int>(RecBadArgument);
          s.doubleOptions[option] = value;
          return 0;
        });
  }
  int recSetStringOption(int option, const char* value) override
  {
    return call(
        [&](State& s)
        {
          if (option != OptionUnits || !value ||
              (std::string_view(value) != "mm" && std::string_view(value) != "inch"))
            return static_cast<int>(RecBadArgument);
          s.inch = std::string_view(value) == "inch";
          return 0;
        });
  }

  int recGetParameterCount(const char* object, int type, int& count) override
  {
    return withObject(object, type,
                      [&](State& s, Object& o)
                      {
                        // An operation also has its set, last, at the engine's own access level.
                        count = static_cast<int>(s.classAt(o.cls).parameters.size()) +
                                (o.type == OperationType ? 1 : 0);
                        return 0;
                      });
  }
  int recGetParameterInfo(const char* object, int type, int index, std::string& name,
                          int& accessLevel, int& valueType) override
  {
    return withObject(object, type,
                      [&](State& s, Object& o)
                      {
                        const auto& parameters = s.classAt(o.cls).parameters;
                        if (o.type == OperationType &&
                            static_cast<std::size_t>(index) == parameters.size())
                        {
                          name        = "set";
                          accessLevel = SetAccessLevel;
                          valueType   = Customization::String;
                          return 0;
                        }
                        if (index < 0 || static_cast<std::size_t>(index) >= parameters.size())
                          return static_cast<int>(RecBadIndex);
                        const auto& p = parameters[static_cast<std::size_t>(index)];
                        name          = p.name;
                        accessLevel   = p.accessLevel;
                        valueType     = p.valueType;
                        return 0;
                      });
  }
  int recGetReferenceInfo(const char* object, int type, const char* parameter,
                          std::string& typeName, bool&) override
  {
    return withObject(object, type,
                      [&](State& s, Object& o)
                      {
                        const int p = parameter ? FindParameter(s.classAt(o.cls), parameter) : -1;
                        if (p < 0)
                          return static_cast<int>(RecUnknownName);
                        const auto& info = s.classAt(o.cls).parameters[static_cast<std::size_t>(p)];
                        if (info.valueType != Customization::ReferenceList)
                          return static_cast<int>(RecWrongType);
                        typeName = info.referenceType;
                        return 0;
                      });
  }
  int recGetOwnerOperation(const char* object, int type, std::string& operation) override
  {
    return withObject(object, type,
                      [&](State& s, Object& o)
                      {
                        if (!o.owner)
                          return static_cast<int>(RecNoValue);
                        operation = s.nameOf(o.owner);
                        return 0;
                      });
  }

  int recGetOperationSetCount(int& count) override
  {
    return computed(
        [&](State& s)
        {
          count = static_cast<int>(s.sets.size());
          return 0;
        });
  }
  int recGetOperationSetName(int set, std::string& name) override
  {
    return withSet(set,
                   [&](State& s, OpSet& o)
                   {
                     name = s.nameOf(&o);
                     return 0;
                   });
  }
  int recGetOperationSetOperationCount(int set, int& count) override
  {
    return withSet(set,
                   [&](State&, OpSet& o)
                   {
                     count = static_cast<int>(o.operations.size());
                     return 0;
                   });
  }
  int recGetOperationSetOperation(int set, int index, std::string& name, int& type) override
  {
    return withSet(set,
                   [&](State& s, OpSet& o)
                   {
                     if (index < 0 || static_cast<std::size_t>(index) >= o.operations.size())
                       return static_cast<int>(RecBadIndex);
                     const Object* op = o.operations[static_cast<std::size_t>(index)];
                     name             = s.nameOf(op);
                     type             = op->type;
                     return 0;
                   });
  }
  int recGetOperationSetFeatureCount(int set, int& count) override
  {
    return withSet(set,
                   [&](State&, OpSet& o)
                   {
                     count = static_cast<int>(o.features.size());
                     return 0;
                   });
  }
  int recGetOperationSetFeature(int set, int index, std::string& name) override
  {
    return withSet(set,
                   [&](State& s, OpSet& o)
                   {
                     if (index < 0 || static_cast<std::size_t>(index) >= o.features.size())
                       return static_cast<int>(RecBadIndex);
                     name = s.nameOf(o.features[static_cast<std::size_t>(index)]);
                     return 0;
                   });
  }
  bool recIsOperationAllocated(const char* operation) override
  {
    if (!_state || !operation)
      return false;
    const Object* op = _state->findObject(OperationType, operation);
    return op && op->allocated;
  }

  int recGetOperationTool(const char* operation, std::string& tool, std::string& toolClass,
                          bool& isNew) override
  {
    return withObject(operation, OperationType,
                      [&](State&, Object& o)
                      {
                        if (!o.choice || o.choice->tool.empty())
                          return static_cast<int>(RecNoValue);
                        tool      = o.choice->tool;
                        toolClass = o.choice->toolClass;
                        isNew     = o.choice->toolNew;
                        return 0;
                      });
  }
  int recGetToolQueryTerms(const char* operation, const char* pattern, const char* separator,
                           StringList& terms) override
  {
    // Each term is the pattern with the tool parameter in place of "%s", the comparison and the
    // value; "]" in the parameter name is doubled so that it stands safely inside brackets of the
    // pattern, and a pattern in brackets gets the value in brackets too (an operand of the
    // library's query language). The caller joins the terms with its separator.
    (void)separator;
    return toolQueryTerms(operation, pattern, terms);
  }
  int recPrepare(std::string& text) override
  {
    return call(
        [&](State& s)
        {
          // The selected rules in their order, one line each: name, priority, file and line,
          // separated by tabs.
          text.clear();
          if (s.rules)
            for (const Rule* rule : s.rules->rules)
              text += std::string(rule->name) + "\t" + std::to_string(rule->priority) + "\t" +
                      std::string(rule->file) + "\t" + std::to_string(rule->line) + "\n";
          return 0;
        });
  }
  std::string recGetErrorText(int status) override
  {
    if (_state && status != 0 && status == _state->lastStatus && !_state->lastError.empty())
      return std::string(_state->lastError);
    return GenericText(status);
  }
  int recSetObjectModel(const IQivRecCustomization* customization) override
  {
    return call(
        [&](State& s)
        {
          s.setModel(customization);
          return 0;
        });
  }
  int recGetRuleLibrary(const IQivRecRuleLibrary*& library) override
  {
    return call(
        [&](State& s)
        {
          library = s.library;
          return 0;
        });
  }
  int recSetRuleLibrary(const IQivRecRuleLibrary* library) override
  {
    return call(
        [&](State& s)
        {
          s.library = library;
          return 0;
        });
  }

  // The terms of an operation's tool query for a pattern such as "DB(%s)".
  int toolQueryTerms(const char* operation, const char* pattern, StringList& terms)
  {
    return withObject(operation, OperationType,
                      [&](State&, Object& o)
                      {
                        if (!pattern ||
                            std::string_view(pattern).find("%s") == std::string_view::npos)
                          return static_cast<int>(RecBadArgument);
                        terms.clear();
                        const std::string_view format(pattern);
                        const std::size_t      at = format.find("%s");
                        if (!o.choice)
                          return 0;
                        const ToolChoice& c = *o.choice;
                        for (std::size_t i = 0; i < c.termParams.size(); ++i)
                        {
                          std::string name;
                          for (char ch : c.termParams[i])
                          {
                            name += ch;
                            if (ch == ']')
                              name += ']';
                          }
                          std::string term(format.substr(0, at));
                          term += name;
                          term += format.substr(at + 2);
                          term += " ";
                          term += OperatorText(c.termOps[i]);
                          term += " ";
                          // A pattern whose operands stand in brackets takes the value as an
                          // operand of its own, "]" doubled inside it.
                          const bool bracketed = !format.empty() && format.front() == '[';
                          if (bracketed)
                            term += '[';
                          for (char ch : c.termValues[i])
                          {
                            term += ch;
                            if (bracketed && ch == ']')
                              term += ']';
                          }
                          if (bracketed)
                            term += ']';
                          terms.push_back(std::move(term));
                        }
                        return 0;
                      });
  }

private:
  template <class F> int guard(F&& f)
  {
    try
    {
      return f();
    }
    catch (const std::bad_alloc&)
    {
      if (_state)
        _state->lastStatus = RecOutOfMemory;
      return RecOutOfMemory;
    }
  }
  template <class F> int call(F&& f)
  {
    if (!_state)
      return RecNotInitialized;
    return guard([&]() { return f(*_state); });
  }
  template <class F> int computed(F&& f)
  {
    return call(
        [&](State& s)
        {
          if (!s.computed)
            return static_cast<int>(RecNothingComputed);
          return f(s);
        });
  }
  template <class F> int withSet(int set, F&& f)
  {
    return computed(
        [&](State& s)
        {
          if (set < 0 || static_cast<std::size_t>(set) >= s.sets.size())
            return static_cast<int>(RecBadIndex);
          return f(s, *s.sets[static_cast<std::size_t>(set)]);
        });
  }
  template <class F> int withObject(const char* name, int type, F&& f)
  {
    return call(
        [&](State& s)
        {
          if (!name)
            return static_cast<int>(RecBadArgument);
          Object* o = s.findObject(type, name);
          // The feature an operation machines is also its geometry feature: a geometry object
          // of the feature's name that no rule made reads the feature itself.
          if (!o && type == GeometryType)
            o = s.findObject(FeatureType, name);
          if (!o)
          {
            for (int other = 1; other <= GeometryType; ++other)
              if (other != type && s.findObject(other, name))
                return s.fail(RecWrongType, std::string("object \"") + name + "\" is not of type " +
                                                std::to_string(type));
            return s.fail(RecUnknownObject, std::string("unknown object \"") + name + "\"");
          }
          return f(s, *o);
        });
  }
  template <class F> int withParam(const char* name, int type, const char* parameter, F&& f)
  {
    return withObject(
        name, type,
        [&](State& s, Object& o)
        {
          const int p = parameter ? FindParameter(s.classAt(o.cls), parameter) : -1;
          if (p < 0)
            return s.fail(RecUnknownName,
                          std::string("class \"") + std::string(s.classAt(o.cls).name) +
                              "\" has no parameter \"" + (parameter ? parameter : "") + "\"");
          return f(s, o, o.params[static_cast<std::size_t>(p)],
                   s.classAt(o.cls).parameters[static_cast<std::size_t>(p)].valueType);
        });
  }
  // A value the caller writes holds for the next run too: it also goes into what the last run
  // kept of the object.
  template <class W> static void callerWrite(State& s, Object& o, Param& p, W&& write)
  {
    s.callerChanged();
    write(p);
    p.isSet = true;
    o.stamp = ++s.clock;
    p.stamp = o.stamp;
    if (o.saved >= 0)
    {
      const auto index = static_cast<std::size_t>(&p - o.params.data());
      s.undo[static_cast<std::size_t>(o.saved)]->params[index].keep(p);
    }
  }
  // `accepts` says whether a parameter of that value type takes the value.
  template <class A, class W>
  int setScalar(const char* object, int type, const char* parameter, A&& accepts, W&& write)
  {
    return withParam(object, type, parameter,
                     [&](State& s, Object& o, Param& p, int vt)
                     {
                       if (!accepts(vt))
                         return s.fail(RecWrongType, std::string("parameter \"") + parameter +
                                                         "\" does not take a value of that type");
                       callerWrite(s, o, p, [&](Param& q) { write(q, vt); });
                       return 0;
                     });
  }
  int setContext(const char* className)
  {
    return call([&](State&)
                { return className && *className ? 0 : static_cast<int>(RecBadArgument); });
  }

  // Element `index` (from 1) of an integer-list parameter, as a double or an integer.
  template <class T>
  int integerListElement(const char* object, int type, const char* parameter, int index, T& value,
                         bool& isSet)
  {
    return withParam(object, type, parameter,
                     [&](State&, Object&, Param& p, int vt)
                     {
                       if (vt != Customization::IntegerList)
                         return static_cast<int>(RecWrongType);
                       const auto& integers = p.readLists().integers;
                       if (index < 1 || static_cast<std::size_t>(index) > integers.size())
                         return static_cast<int>(RecBadIndex);
                       value = integers[static_cast<std::size_t>(index - 1)];
                       isSet = true;
                       return 0;
                     });
  }

  void release()
  {
    if (_state)
      Alloc(&*_pool).delete_object(_state);
    _state = nullptr;
    _pool.reset();
    _resource.reset();
  }

  std::optional<HostMemoryResource> _resource;
  // Blocks of like sizes are kept for reuse between runs; the pool gives every block back to the
  // host when the engine is released.
  std::optional<SmallBlockPool> _pool;
  State*                        _state = nullptr;
};

} // namespace

IRecAPI* CreateRuleEngine()
{
  return new (std::nothrow) Engine();
}

} // namespace Vorn::Rules

extern "C" __attribute__((visibility("default"))) IRecAPI* REC_API_get_interface()
{
  return Vorn::Rules::CreateRuleEngine();
}
