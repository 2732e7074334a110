#pragma once
// Generic access to the members that hold attribute values.
//
// A class's attribute table names each stored member once, as OM::Member<&Class::m_member>(). From
// the member's C++ type the object model knows how to read and write it element by element, so
// part files, undo snapshots and the generic attribute calls need no code per class. The member
// types of the type codes are:
//
//   logical bool, integer int or a 32-bit enumeration, double double, reference and tag tag_t
//   (references are held by tag so that they survive undo, reload and deletion safely), 8-bit text
//   std::string, opaque pointer void*, UString Vorn::UString, reference set OM::LinkSet.
//   A fixed array of n is std::array<T, n>, a variable-length array OM::Vla<T> (std::vector).
//
// Registration checks each member's type against the row's type word and refuses a mismatch.

#include "om/OmTypes.h"
#include "sys/UString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Vorn::OM
{
class Object;

// Unordered set of links kept in insertion (list) order.
struct LinkSet
{
  std::vector<tag_t> links;
};

template <class T> using Vla = std::vector<T>;

enum class ElementKind : std::uint8_t
{
  Logical,
  Integer,
  Double,
  Tag,
  Text,
  UStr,
  Pointer,
};

// The element kind that rows of a type code hold. Registration refuses a row whose type code is
// none of these, so every registered row maps to a kind.
constexpr ElementKind ElementKindOf(TypeCode code)
{
  switch (code)
  {
  case kTypeLogical:
    return ElementKind::Logical;
  case kTypeInteger:
    return ElementKind::Integer;
  case kTypeReference:
  case kTypeTag:
  case kTypeLinkSet:
    return ElementKind::Tag;
  case kTypeDouble:
    return ElementKind::Double;
  case kTypeText:
    return ElementKind::Text;
  case kTypePointer:
    return ElementKind::Pointer;
  case kTypeUString:
    return ElementKind::UStr;
  }
  return ElementKind::Integer;
}

enum class Shape : std::uint8_t
{
  Single,
  Fixed,
  Variable,
  Links,
};

// One element of an attribute value.
using Scalar = std::variant<bool, int, double, tag_t, std::string, UString, void*>;

// An attribute value: one element for a single value, the elements of an array or the links of a
// set in list order.
struct Value
{
  std::vector<Scalar> items;

  friend bool operator==(const Value& a, const Value& b) { return a.items == b.items; }
};

struct MemberOps
{
  ElementKind   element;
  Shape         shape;
  std::uint32_t fixedCount;
  std::size_t (*length)(const void* member);
  void (*resize)(void* member, std::size_t count); // Variable and Links only
  void (*erase)(void* member, std::size_t first, std::size_t count);
  Scalar (*get)(const void* member, std::size_t index);
  void (*set)(void* member, std::size_t index, const Scalar& value);
};

struct MemberRef
{
  void* (*address)(Object* object) = nullptr;
  const MemberOps* ops             = nullptr;

  explicit operator bool() const { return address != nullptr; }
};

namespace Detail
{
template <class E, class = void> struct ElementTraits;

template <> struct ElementTraits<bool>
{
  static constexpr ElementKind kKind = ElementKind::Logical;
  static Scalar                Get(bool v) { return v; }
  static bool                  Put(const Scalar& s) { return std::get<bool>(s); }
};
template <> struct ElementTraits<int>
{
  static constexpr ElementKind kKind = ElementKind::Integer;
  static Scalar                Get(int v) { return v; }
  static int                   Put(const Scalar& s) { return std::get<int>(s); }
};
template <class E> struct ElementTraits<E, std::enable_if_t<std::is_enum_v<E>>>
{
  static_assert(sizeof(E) == sizeof(int), "enumeration attributes are 32-bit");
  static constexpr ElementKind kKind = ElementKind::Integer;
  static Scalar                Get(E v) { return static_cast<int>(v); }
  static E                     Put(const Scalar& s) { return static_cast<E>(std::get<int>(s)); }
};
template <> struct ElementTraits<double>
{
  static constexpr ElementKind kKind = ElementKind::Double;
  static Scalar                Get(double v) { return v; }
  static double                Put(const Scalar& s) { return std::get<double>(s); }
};
template <> struct ElementTraits<tag_t>
{
  static constexpr ElementKind kKind = ElementKind::Tag;
  static Scalar                Get(tag_t v) { return v; }
  static tag_t                 Put(const Scalar& s) { return std::get<tag_t>(s); }
};
template <> struct ElementTraits<std::string>
{
  static constexpr ElementKind kKind = ElementKind::Text;
  static Scalar                Get(const std::string& v) { return v; }
  static std::string           Put(const Scalar& s) { return std::get<std::string>(s); }
};
template <> struct ElementTraits<UString>
{
  static constexpr ElementKind kKind = ElementKind::UStr;
  static Scalar                Get(const UString& v) { return v; }
  static UString               Put(const Scalar& s) { return std::get<UString>(s); }
};
template <> struct ElementTraits<void*>
{
  static constexpr ElementKind kKind = ElementKind::Pointer;
  static Scalar                Get(void* v) { return v; }
  static void*                 Put(const Scalar& s) { return std::get<void*>(s); }
};

template <class T> struct ShapeTraits
{
  using Element                         = T;
  static constexpr Shape         kShape = Shape::Single;
  static constexpr std::uint32_t kFixed = 0;
  static std::size_t             Length(const T&) { return 1; }
  static void                    Resize(T&, std::size_t) {}
  static void                    Erase(T&, std::size_t, std::size_t) {}
  static Scalar                  Get(const T& m, std::size_t) { return ElementTraits<T>::Get(m); }
  static void Set(T& m, std::size_t, const Scalar& s) { m = ElementTraits<T>::Put(s); }
};
template <class E, std::size_t N> struct ShapeTraits<std::array<E, N>>
{
  using Element                         = E;
  static constexpr Shape         kShape = Shape::Fixed;
  static constexpr std::uint32_t kFixed = N;
  static std::size_t             Length(const std::array<E, N>&) { return N; }
  static void                    Resize(std::array<E, N>&, std::size_t) {}
  static void                    Erase(std::array<E, N>&, std::size_t, std::size_t) {}
  static Scalar                  Get(const std::array<E, N>& m, std::size_t i)
  {
    return ElementTraits<E>::Get(m[i]);
  }
  static void Set(std::array<E, N>& m, std::size_t i, const Scalar& s)
  {
    m[i] = ElementTraits<E>::Put(s);
  }
};
template <class E> struct ShapeTraits<std::vector<E>>
{
  using Element                         = E;
  static constexpr Shape         kShape = Shape::Variable;
  static constexpr std::uint32_t kFixed = 0;
  static std::size_t             Length(const std::vector<E>& m) { return m.size(); }
  static void                    Resize(std::vector<E>& m, std::size_t n) { m.resize(n); }
  static void                    Erase(std::vector<E>& m, std::size_t first, std::size_t count)
  {
    m.erase(m.begin() + static_cast<std::ptrdiff_t>(first),
            m.begin() + static_cast<std::ptrdiff_t>(first + count));
  }
  static Scalar Get(const std::vector<E>& m, std::size_t i) { return ElementTraits<E>::Get(m[i]); }
  static void   Set(std::vector<E>& m, std::size_t i, const Scalar& s)
  {
    m[i] = ElementTraits<E>::Put(s);
  }
};
template <> struct ShapeTraits<LinkSet>
{
  using Element                         = tag_t;
  static constexpr Shape         kShape = Shape::Links;
  static constexpr std::uint32_t kFixed = 0;
  static std::size_t             Length(const LinkSet& m) { return m.links.size(); }
  static void                    Resize(LinkSet& m, std::size_t n) { m.links.resize(n); }
  static void                    Erase(LinkSet& m, std::size_t first, std::size_t count)
  {
    ShapeTraits<std::vector<tag_t>>::Erase(m.links, first, count);
  }
  static Scalar Get(const LinkSet& m, std::size_t i) { return m.links[i]; }
  static void   Set(LinkSet& m, std::size_t i, const Scalar& s) { m.links[i] = std::get<tag_t>(s); }
};

template <class T> struct OpsFor
{
  using S = ShapeTraits<T>;
  static std::size_t Length(const void* m) { return S::Length(*static_cast<const T*>(m)); }
  static void        Resize(void* m, std::size_t n) { S::Resize(*static_cast<T*>(m), n); }
  static void Erase(void* m, std::size_t f, std::size_t c) { S::Erase(*static_cast<T*>(m), f, c); }
  static Scalar Get(const void* m, std::size_t i) { return S::Get(*static_cast<const T*>(m), i); }
  static void   Set(void* m, std::size_t i, const Scalar& s) { S::Set(*static_cast<T*>(m), i, s); }

  static constexpr MemberOps kOps{ElementTraits<typename S::Element>::kKind,
                                  S::kShape,
                                  S::kFixed,
                                  &Length,
                                  &Resize,
                                  &Erase,
                                  &Get,
                                  &Set};
};

template <class> struct MemberPointerTraits;
template <class C, class T> struct MemberPointerTraits<T C::*>
{
  using Class = C;
  using Type  = T;
};
} // namespace Detail

// The member behind an attribute row: OM::Member<&Feature::m_featureSubType>().
template <auto M> MemberRef Member()
{
  using Traits = Detail::MemberPointerTraits<decltype(M)>;
  using C      = typename Traits::Class;
  return MemberRef{[](Object* object) -> void* { return &(static_cast<C*>(object)->*M); },
                   &Detail::OpsFor<typename Traits::Type>::kOps};
}
} // namespace Vorn::OM
