#pragma once
// Settings handed to an engine search or generation: values by integer key (a flag, a number or
// an object). The keys are the engine's (for a search: 1 find sub-geometry again, 5 attach the
// CAD features the found ones stand on); keyName gives the readable name of the known ones.

#include <map>
#include <optional>
#include <string>
#include <variant>

class QivObject;

class QivProperties
{
public:
  QivProperties() = default;
  QivProperties(const QivProperties& other);
  QivProperties& operator=(const QivProperties& other);
  ~QivProperties();

  void set(int key, bool value);
  void set(int key, int value);
  void set(int key, double value);
  // The properties keep a link to the object.
  void set(int key, QivObject* value);
  void remove(int key);
  bool has(int key) const { return m_values.count(key) != 0; }

  // Absent keys and keys of another kind answer false, nothing or null.
  bool                  getBool(int key) const;
  std::optional<int>    getInt(int key) const;
  std::optional<double> getDouble(int key) const;
  QivObject*            getObject(int key) const;

  static std::string keyName(int key);
  // One "name=value" line per key, in key order.
  std::string print() const;

private:
  using Value = std::variant<bool, int, double, QivObject*>;
  std::map<int, Value> m_values;
};
