/*
 * Keeps values of mixed type (flag, integer, real or engine object) under integer keys and prints
 * them as text. Each set goes through remove, so a key has one value and a replaced object loses
 * its link. An object stored here is linked once per entry, which copying, removal and destruction
 * all keep in balance.
 */
#include "fbm/QivProperties.h"

#include "fbm/QivObject.h"

#include <sstream>

QivProperties::QivProperties(const QivProperties& other) : m_values(other.m_values)
{
  // Copying the map copies only the pointers, so the new entries need links of their own.
  for (auto& [key, value] : m_values)
    if (auto* object = std::get_if<QivObject*>(&value); object && *object)
      (*object)->link();
}

QivProperties& QivProperties::operator=(const QivProperties& other)
{
  if (this != &other)
  {
    // After the swap the temporary holds the old values and purges them as it ends.
    QivProperties copy(other);
    std::swap(m_values, copy.m_values);
  }
  return *this;
}

QivProperties::~QivProperties()
{
  for (auto& [key, value] : m_values)
    if (auto* object = std::get_if<QivObject*>(&value); object && *object)
      (*object)->purge();
}

void QivProperties::set(int key, bool value)
{
  remove(key);
  m_values.emplace(key, value);
}
void QivProperties::set(int key, int value)
{
  remove(key);
  m_values.emplace(key, value);
}
void QivProperties::set(int key, double value)
{
  remove(key);
  m_values.emplace(key, value);
}
void QivProperties::set(int key, QivObject* value)
{
  // Linked before remove: if the same object is already stored here with its only link, remove
  // would delete it. Null just clears the key.
  if (value)
    value->link();
  remove(key);
  if (value)
    m_values.emplace(key, value);
}

void QivProperties::remove(int key)
{
  auto it = m_values.find(key);
  if (it == m_values.end())
    return;
  // The pointer is saved because erase destroys the entry, and purged only once the map no longer
  // refers to it.
  Value old = it->second;
  m_values.erase(it);
  if (auto* object = std::get_if<QivObject*>(&old); object && *object)
    (*object)->purge();
}

bool QivProperties::getBool(int key) const
{
  auto it = m_values.find(key);
  return it != m_values.end() && std::holds_alternative<bool>(it->second) &&
         std::get<bool>(it->second);
}
std::optional<int> QivProperties::getInt(int key) const
{
  auto it = m_values.find(key);
  if (it == m_values.end() || !std::holds_alternative<int>(it->second))
    return std::nullopt;
  return std::get<int>(it->second);
}
std::optional<double> QivProperties::getDouble(int key) const
{
  auto it = m_values.find(key);
  // No conversion takes place: after set(5, 2) getDouble(5) is empty, while getInt(5) gives 2.
  if (it == m_values.end() || !std::holds_alternative<double>(it->second))
    return std::nullopt;
  return std::get<double>(it->second);
}
// The result carries no extra link, so a caller that keeps it beyond the entry must link it.
QivObject* QivProperties::getObject(int key) const
{
  auto it = m_values.find(key);
  return it == m_values.end() || !std::holds_alternative<QivObject*>(it->second)
             ? nullptr
             : std::get<QivObject*>(it->second);
}

std::string QivProperties::keyName(int key)
{
  switch (key)
  {
  case 1:
    return "FindSubGeometry";
  case 5:
    return "AttachCadFeatures";
  default:
    return "Property" + std::to_string(key);
  }
}

std::string QivProperties::print() const
{
  std::ostringstream out;
  // A flag under key 5 gives "AttachCadFeatures=true"; an object shows only its class name.
  for (const auto& [key, value] : m_values)
  {
    out << keyName(key) << "=";
    if (auto* flag = std::get_if<bool>(&value))
      out << (*flag ? "true" : "false");
    else if (auto* number = std::get_if<int>(&value))
      out << *number;
    else if (auto* real = std::get_if<double>(&value))
      out << *real;
    else
      out << std::get<QivObject*>(value)->getClass()->getName();
    out << "\n";
  }
  return out.str();
}
