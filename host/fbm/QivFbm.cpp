/*
 * Defines the "Fbm" base classes and the behaviour of their objects: features, operations, tools,
 * groups, setups and add-ons. The base classes are made together on first use, and classes defined
 * elsewhere derive from them and inherit their factories. setSetup files an object in its setup's
 * lists by type, and groups and tools find their children and operations by scanning those lists,
 * so without a setup they find none. Geometry groups and features refer to each other, and both
 * sides are changed together. The feature group functions split and merge groups by machining
 * direction and by equal operations, and findClass turns a qualified name into a class.
 */
#include "fbm/QivFbm.h"

#include "fbm/QivException.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The base classes in the order they were made, a super before its subclasses, and the same
// classes by qualified name.
struct BaseClasses
{
  std::vector<const QivClass*>                        ordered;
  std::map<std::string, const QivClass*, std::less<>> byName;

  template <class Cls, class Object>
  Cls* add(const char* simpleName, const char* superName, QivClass::Holding ownership)
  {
    // The super has to be added earlier, since at() throws for an unknown name. A null name puts
    // the class directly below the general object class.
    const QivClass* super = superName ? byName.at(superName) : QivObjectClass::getInstance();
    auto*           cls   = new Cls(QivFbmObjectModel::BasePackageName, simpleName, super);
    cls->setHolding(ownership);
    // The factory passes on the class it is given, so a class derived from this one without a
    // factory of its own still gets objects of this C++ type that know their real class.
    cls->setFactory([](const QivClass* c) -> QivObject* { return new Object(c); });
    ordered.push_back(cls);
    byName.emplace(cls->getName(), cls);
    return cls;
  }
};

const BaseClasses& baseClasses()
{
  // Made once, on the first call, and deliberately kept to the end of the process: class pointers
  // stay valid even while other static objects are being destroyed.
  static const BaseClasses* classes = []
  {
    using O    = QivClass::Holding;
    auto* b    = new BaseClasses;
    auto* text = QivStringClass::getInstance();
    auto* root = b->add<QivFbmClass, QivFbmObject>("Object", nullptr, O::Owned);
    root->appendMember(QivFbmObject::M_Name, text);
    root->appendMember(QivFbmObject::M_Comment, text);
    // The abstract flag is not inherited, so the concrete classes below need no call to lift it.
    root->setAbstract(true);
    auto* datum = b->add<QivFbmClass, QivDatumGeometry>("DatumGeometry", "Fbm.Object", O::Owned);
    datum->setAbstract(true);
    b->add<QivFbmClass, QivRefGeometry>("RefGeometry", "Fbm.DatumGeometry", O::Owned)
        ->appendMember(QivRefGeometry::M_Entity, QivIntegerClass::getInstance());
    // Every feature class made from data below this one inherits the two members added here, on
    // which getGeometry, setGeometry and getPosition rely.
    auto* feature = b->add<QivFbmFeatureType, QivFbmFeature>("Feature", "Fbm.Object", O::Shared);
    feature->appendMember(QivFbmFeature::M_Geometry,
                          QivListClass::getInstance(QivIntegerClass::getInstance()));
    feature->appendMember(QivFbmFeature::M_Position, QivCSysClass::getInstance());
    b->add<QivFbmOperationType, QivFbmOperation>("Operation", "Fbm.Object", O::Shared);
    b->add<QivFbmClass, QivFbmOperationAddOn>("OperationAddOn", "Fbm.Object", O::Owned);
    b->add<QivFbmToolType, QivFbmTool>("Tool", "Fbm.Object", O::Shared)
        ->appendMember(QivFbmTool::M_Libref, text);
    // These objects are plain QivFbmTool objects; the class adds members, not a C++ type of its
    // own.
    auto* macTool = b->add<QivFbmToolType, QivFbmTool>("MacTool", "Fbm.Tool", O::Shared);
    macTool->setAbstract(true);
    macTool->appendMember(QivFbmMacTool::M_ExtType, text);
    macTool->appendMember(QivFbmMacTool::M_ExtSubtype, text);
    macTool->appendMember(QivFbmMacTool::M_Depth, QivDoubleClass::getInstance());
    macTool->appendMember(QivFbmMacTool::M_Diameter, QivDoubleClass::getInstance());
    // Rule libraries, recognition rules and function libraries made in code are of these.
    b->add<QivFbmClass, QivFbmObject>("RecRuleLibrary", "Fbm.Object", O::Owned);
    b->add<QivFbmClass, QivFbmObject>("IpRecRuleLibrary", "Fbm.RecRuleLibrary", O::Owned);
    b->add<QivFbmClass, QivFbmObject>("RecognitionRule", "Fbm.Object", O::Owned)->setAbstract(true);
    b->add<QivFbmClass, QivFbmObject>("FDL1RecRule", "Fbm.RecognitionRule", O::Owned);
    b->add<QivFbmClass, QivFbmObject>("FDL2RecRule", "Fbm.RecognitionRule", O::Owned);
    b->add<QivFbmClass, QivFbmObject>("ExtFunctionLibrary", "Fbm.Object", O::Owned);
    // Machines and materials: the classes of the session's libraries go below these.
    b->add<QivFbmClass, QivFbmObject>("Machine", "Fbm.Object", O::Shared)->setAbstract(true);
    b->add<QivFbmClass, QivFbmObject>("Material", "Fbm.Object", O::Shared)->setAbstract(true);
    b->add<QivFbmClass, QivFbmGroup>("Group", "Fbm.Object", O::Shared);
    b->add<QivFbmClass, QivFbmMethodGroup>("MethodGroup", "Fbm.Group", O::Shared);
    b->add<QivFbmClass, QivFbmProgramGroup>("ProgramGroup", "Fbm.Group", O::Shared);
    b->add<QivFbmClass, QivFbmToolGroup>("ToolGroup", "Fbm.Group", O::Shared);
    b->add<QivFbmClass, QivFbmGeometryGroup>("GeometryGroup", "Fbm.Group", O::Shared)
        ->appendMember(QivFbmGeometryGroup::M_MCS, QivCSysClass::getInstance());
    b->add<QivFbmClass, QivFbmFeatureGroup>("FeatureGroup", "Fbm.GeometryGroup", O::Shared);
    b->add<QivFbmClass, QivFbmSetup>("Setup", "Fbm.Object", O::Shared);
    // The directions stand beside "Fbm.Object", not below it, so they have no name or comment
    // member.
    b->add<QivFbmClass, QivVecDirection>("VecDirection", nullptr, O::Owned);
    b->add<QivFbmClass, QivCSysDirection>("CSysDirection", nullptr, O::Owned);
    return b;
  }();
  return *classes;
}

// For names known to exist: an unknown one throws std::out_of_range, where getBaseClass returns
// null.
const QivClass* base(const char* name)
{
  return baseClasses().byName.at(name);
}

double dot(const QivXYZ& a, const QivXYZ& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

const QivClass* QivFbmObjectModel::getBaseClass(std::string_view name)
{
  const auto& classes = baseClasses().byName;
  auto        it      = classes.find(name);
  return it == classes.end() ? nullptr : it->second;
}

std::vector<const QivClass*> QivFbmObjectModel::getBaseClasses()
{
  return baseClasses().ordered;
}

// Lists the members that hold lists of datum geometry, those of the topmost ancestor first and
// then down to this class, in declaration order within a class.
std::vector<std::string> QivFbmFeatureType::getSubGeometryNames() const
{
  std::vector<const QivClass*> line;
  // The climb goes from this class to the root; inserting at the front turns the order round.
  for (const QivClass* cls = this; cls; cls = cls->getSuper())
    line.insert(line.begin(), cls);
  const QivClass*          datum = base(QivFbmObjectModel::DatumGeometryTypeName);
  std::vector<std::string> names;
  for (const QivClass* cls : line)
    for (const auto& member : cls->getOwnMembers())
      if (auto* list = dynamic_cast<const QivObjListClass*>(member->getType());
          list && list->getItemClass()->inherits(datum))
        names.push_back(member->getName());
  return names;
}

bool QivFbmFeatureType::hasAltDirection() const
{
  std::string name;
  return hasAltDirection(name);
}

// True when the class or an ancestor has a text that is not empty as its "AltDirection" value. The
// name is written only then; otherwise the caller's text stays as it was.
bool QivFbmFeatureType::hasAltDirection(std::string& name) const
{
  const auto* direction = dynamic_cast<const QivString*>(getClassValue("AltDirection"));
  if (!direction || direction->getValue().empty())
    return false;
  name = direction->getValue().str();
  return true;
}

// A flag that is missing, or whose value is not a boolean, reads as false.
bool QivFbmFeatureType::flag(const char* name) const
{
  const auto* value = dynamic_cast<const QivBoolean*>(getClassValue(name));
  return value && value->getValue();
}

std::string QivFbmObject::getName() const
{
  const auto* name = dynamic_cast<const QivString*>(getMemberValue(M_Name));
  return name ? name->getValue().str() : std::string();
}

void QivFbmObject::setName(const std::string& name)
{
  setMemberValue(M_Name, new QivString(name));
}

std::string QivFbmObject::getComment() const
{
  const auto* comment = dynamic_cast<const QivString*>(getMemberValue(M_Comment));
  return comment ? comment->getValue().str() : std::string();
}

void QivFbmObject::setComment(const std::string& comment)
{
  setMemberValue(M_Comment, new QivString(comment));
}

// Moves the object from its old setup's lists to the new one's. Null just takes it out.
void QivFbmObject::setSetup(QivFbmSetup* setup)
{
  if (setup == m_setup)
    return;
  // Leaving the old lists may give up the last link to the object, so one is held until it is
  // filed again.
  QivLinked keep(this);
  if (m_setup)
    m_setup->unfile(this);
  m_setup = setup;
  if (m_setup)
    m_setup->file(this);
}

std::function<bool(const QivFbmObject*)> QivFbmObject::byExtTag(long tag)
{
  return [tag](const QivFbmObject* object) { return object->getExtTag() == tag; };
}

std::function<bool(const QivFbmObject*)> QivFbmObject::byName(const std::string& name)
{
  return [name](const QivFbmObject* object) { return object->getName() == name; };
}

// Carries the host tag. The setup is left out: a copy belongs to no setup until setSetup files it.
void QivFbmObject::copyData(const QivObject& source)
{
  m_extTag = static_cast<const QivFbmObject&>(source).m_extTag;
}

bool QivFbmObject::equalData(const QivObject& other) const
{
  return m_extTag == static_cast<const QivFbmObject&>(other).m_extTag;
}

// An entity that is not set reads as 0.
long QivRefGeometry::getEntity() const
{
  const auto* entity = dynamic_cast<const QivInteger*>(getMemberValue(M_Entity));
  return entity ? entity->getValue() : 0;
}

void QivRefGeometry::setEntity(long entity)
{
  setMemberValue(M_Entity, new QivInteger(entity));
}

// The world frame belongs to this feature alone: setWorldPosition stores a copy of what it is
// given.
QivFbmFeature::~QivFbmFeature()
{
  delete m_world;
}

const QivFbmFeatureType* QivFbmFeature::getType() const
{
  return dynamic_cast<const QivFbmFeatureType*>(getClass());
}

// Returns a list of its own, so changing it leaves the feature as it is; changes go back through
// setGeometry.
QivList<long> QivFbmFeature::getGeometry() const
{
  const auto* list = dynamic_cast<const QivListValue*>(getMemberValue(M_Geometry));
  return list ? list->integers() : QivList<long>();
}

void QivFbmFeature::setGeometry(const QivList<long>& entities)
{
  // The list is made from the member's declared type, so its class is the one the member expects.
  // The feature's class has to have the member, as those below "Fbm.Feature" do.
  auto* list =
      static_cast<QivListValue*>(getClass()->getMember(M_Geometry)->getType()->createObject());
  list->integers() = entities;
  setMemberValue(M_Geometry, list);
}

const QivCSys* QivFbmFeature::getPosition() const
{
  return dynamic_cast<const QivCSys*>(getMemberValue(M_Position));
}

void QivFbmFeature::setPosition(const QivCSys& position)
{
  setMemberValue(M_Position, position.copy());
}

void QivFbmFeature::setWorldPosition(const QivCSys& position)
{
  // Copied before the old frame is deleted, so the feature's own world frame may be passed in.
  auto* world = static_cast<QivCSys*>(position.copy());
  delete m_world;
  m_world = world;
}

// Group membership is not carried over: the copy is in no geometry group until one appends it.
void QivFbmFeature::copyData(const QivObject& source)
{
  QivFbmObject::copyData(source);
  const auto& from = static_cast<const QivFbmFeature&>(source);
  if (from.m_world)
    setWorldPosition(*from.m_world);
  m_alternatives = from.m_alternatives;
  m_settings     = from.m_settings;
  m_cadFeatures  = from.m_cadFeatures;
  m_variant      = from.m_variant;
}

// Compares tag, variant and world frame; alternatives, settings and CAD features do not count.
bool QivFbmFeature::equalData(const QivObject& other) const
{
  const auto& theirs = static_cast<const QivFbmFeature&>(other);
  if (!QivFbmObject::equalData(other) || m_variant != theirs.m_variant)
    return false;
  // Two features without a world frame agree here; a feature with one differs from a feature
  // without.
  if (!m_world || !theirs.m_world)
    return !m_world && !theirs.m_world;
  return m_world->equals(*theirs.m_world);
}

std::string QivFbmTool::getLibref() const
{
  const auto* libref = dynamic_cast<const QivString*>(getMemberValue(M_Libref));
  return libref ? libref->getValue().str() : std::string();
}

void QivFbmTool::setLibref(const std::string& libref)
{
  setMemberValue(M_Libref, new QivString(libref));
}

// A tool keeps no list of its operations. They are picked from its setup's operations, in the
// setup's order.
std::vector<QivFbmOperation*> QivFbmTool::getOperations() const
{
  std::vector<QivFbmOperation*> result;
  if (const QivFbmSetup* setup = getSetup())
    for (QivFbmOperation* operation : setup->getOperations())
      if (operation->getTool() == this)
        result.push_back(operation);
  return result;
}

std::function<bool(const QivFbmObject*)> QivFbmTool::byLibref(const std::string& libref)
{
  return [libref](const QivFbmObject* object)
  {
    const auto* tool = dynamic_cast<const QivFbmTool*>(object);
    return tool && tool->getLibref() == libref;
  };
}

QivVecDirection::QivVecDirection(const QivUVector3& axis)
    : QivDirection(base("Fbm.VecDirection")), m_axis(axis.getValue())
{
}
QivVecDirection::QivVecDirection(const QivClass* cls) : QivDirection(cls) {}

// Both vectors have to be of unit length. The limit allows about 0.0026 degrees between them, as
// the cosine of 4.5e-5 radians is 1 - 1e-9; the opposite direction gives -1 and is refused.
bool QivVecDirection::admits(const QivXYZ& access) const
{
  return dot(m_axis, access) > 1.0 - 1e-9;
}

void QivVecDirection::copyData(const QivObject& source)
{
  m_axis = static_cast<const QivVecDirection&>(source).m_axis;
}
bool QivVecDirection::equalData(const QivObject& other) const
{
  return m_axis == static_cast<const QivVecDirection&>(other).m_axis;
}

QivCSysDirection::QivCSysDirection(const QivCSys& csys) : QivDirection(base("Fbm.CSysDirection"))
{
  m_csys.set(csys.getOrigin(), csys.getXDirection(), csys.getZDirection());
}
QivCSysDirection::QivCSysDirection(const QivClass* cls) : QivDirection(cls) {}

// Accepts a unit direction whose tilt from the Z axis and rotation about it, both in degrees, lie
// within the limits.
bool QivCSysDirection::admits(const QivXYZ& access) const
{
  constexpr double kAngularTolerance = 1e-7;
  // Rounding can take the product of two unit vectors just past 1, for which acos gives no number.
  const double     z                 = std::clamp(dot(access, m_csys.getZDirection()), -1.0, 1.0);
  const double     tilt              = std::acos(z) * 180.0 / kPi;
  if (tilt < m_minTilt - kAngularTolerance || tilt > m_maxTilt + kAngularTolerance)
    return false;
  // Straight along Z the rotation means nothing.
  if (std::sin(tilt * kPi / 180.0) < 1e-9)
    return true;
  // Measured from the X axis towards the Y axis, from -180 to 180.
  double rotation =
      std::atan2(dot(access, m_csys.getYDirection()), dot(access, m_csys.getXDirection())) * 180.0 /
      kPi;
  // Brings the angle to 0 to 360: a direction along -Y comes out as -90 and becomes 270.
  if (rotation < 0.0)
    rotation += 360.0;
  // The second test serves ranges that run past 360. With limits 300 and 400, a rotation of 20
  // fails the first test but passes as 380, while 50 becomes 410 and is refused.
  return (rotation >= m_minRotation - kAngularTolerance &&
          rotation <= m_maxRotation + kAngularTolerance) ||
         (rotation + 360.0 <= m_maxRotation + kAngularTolerance);
}

void QivCSysDirection::copyData(const QivObject& source)
{
  const auto& from = static_cast<const QivCSysDirection&>(source);
  m_csys.set(from.m_csys.getOrigin(), from.m_csys.getXDirection(), from.m_csys.getZDirection());
  m_minTilt     = from.m_minTilt;
  m_maxTilt     = from.m_maxTilt;
  m_minRotation = from.m_minRotation;
  m_maxRotation = from.m_maxRotation;
}
// The limits are compared exactly, without the tolerance that admits() allows.
bool QivCSysDirection::equalData(const QivObject& other) const
{
  const auto& theirs = static_cast<const QivCSysDirection&>(other);
  return m_csys.equals(theirs.m_csys) && m_minTilt == theirs.m_minTilt &&
         m_maxTilt == theirs.m_maxTilt && m_minRotation == theirs.m_minRotation &&
         m_maxRotation == theirs.m_maxRotation;
}

// A group can have one parent for each role, and each role forms a tree of its own.
QivFbmGroup* QivFbmGroup::getParent(const std::string& role) const
{
  auto it = m_parents.find(role);
  return it == m_parents.end() ? nullptr : it->second;
}

// Sets the parent for one role and leaves the other roles alone; null removes the entry.
void QivFbmGroup::setParent(QivFbmGroup* parent, const std::string& role)
{
  // Climbs from the new parent before anything is changed. If A is below B and B is to go below A,
  // the climb from A reaches B and throws. Without this check, loops that follow getParent would
  // not end.
  for (QivFbmGroup* up = parent; up; up = up->getParent(role))
    if (up == this)
      throw QivException("group '" + getName() + "' cannot be its own parent");
  if (parent)
    m_parents[role] = parent;
  else
    m_parents.erase(role);
}

// The copy refers to the same parents as the source; they are not copied.
void QivFbmGroup::copyData(const QivObject& source)
{
  QivFbmObject::copyData(source);
  const auto& from = static_cast<const QivFbmGroup&>(source);
  m_parents        = from.m_parents;
  m_unused         = from.m_unused;
}

// The features may outlive the group, so it takes itself out of their group lists, which would
// otherwise keep a pointer to a dead group.
QivFbmGeometryGroup::~QivFbmGeometryGroup()
{
  for (QivFbmFeature* feature : m_features)
    std::erase(feature->m_groups, this);
  if (m_toolAxis)
    m_toolAxis->purge();
}

void QivFbmGeometryGroup::setToolAxis(QivDirection* axis)
{
  // The new axis is linked before the old one is purged, so passing the present axis again does
  // not end it.
  if (axis)
    axis->link();
  if (m_toolAxis)
    m_toolAxis->purge();
  m_toolAxis = axis;
}

// The nearest axis wins, beginning with the group's own. Parents that are not geometry groups or
// have no axis are passed over; null means that no axis was found up to the top.
const QivDirection* QivFbmGeometryGroup::findToolAxis() const
{
  for (const QivFbmGroup* group = this; group; group = group->getParent())
    if (const auto* geometry = dynamic_cast<const QivFbmGeometryGroup*>(group);
        geometry && geometry->m_toolAxis)
      return geometry->m_toolAxis;
  return nullptr;
}

// Adds to what the list already holds and skips features that are there. The group's own features
// come first, then those of its child groups.
void QivFbmGeometryGroup::getFeatures(QivObjList<QivFbmFeature*>& out, bool recursive) const
{
  for (QivFbmFeature* feature : m_features)
    if (!out.contains(feature))
      out.append(feature);
  // A group does not know its children, so they are looked up among the setup's geometry groups;
  // without a setup the result stops at the group's own features.
  if (recursive && getSetup())
    for (QivFbmGeometryGroup* child : getSetup()->getGeometryGroups())
      if (child->getParent() == this)
        child->getFeatures(out, true);
}

void QivFbmGeometryGroup::getOperations(QivObjList<QivFbmOperation*>& out, bool recursive) const
{
  for (QivFbmOperation* operation : m_operations)
    if (!out.contains(operation))
      out.append(operation);
  if (recursive && getSetup())
    for (QivFbmGeometryGroup* child : getSetup()->getGeometryGroups())
      if (child->getParent() == this)
        child->getOperations(out, true);
}

// Enters the link on both sides. A feature already in the group is left alone, so it holds the
// group once in its list.
void QivFbmGeometryGroup::appendFeature(QivFbmFeature* feature)
{
  if (!feature || m_features.contains(feature))
    return;
  m_features.append(feature);
  feature->m_groups.push_back(this);
}

void QivFbmGeometryGroup::appendFeatures(const QivObjList<QivFbmFeature*>& features)
{
  for (QivFbmFeature* feature : features)
    appendFeature(feature);
}

void QivFbmGeometryGroup::removeFeature(QivFbmFeature* feature)
{
  if (!m_features.contains(feature))
    return;
  // The feature is changed first, while the list still holds it; removing the item may give up a
  // link to it.
  std::erase(feature->m_groups, this);
  m_features.removeItem(feature);
}

// Makes this the operation's geometry group. The former group is not told, so code that moves
// operations first takes them out there, as splitWithReversedOperations does.
void QivFbmGeometryGroup::appendOperation(QivFbmOperation* operation)
{
  if (!operation || m_operations.contains(operation))
    return;
  m_operations.append(operation);
  operation->setGeometryGroup(this);
}

void QivFbmGeometryGroup::appendOperations(const QivObjList<QivFbmOperation*>& operations)
{
  for (QivFbmOperation* operation : operations)
    appendOperation(operation);
}

std::function<bool(const QivFbmObject*)> QivFbmGeometryGroup::byType(const std::string& type)
{
  return [type](const QivFbmObject* object)
  {
    const auto* group = dynamic_cast<const QivFbmGeometryGroup*>(object);
    return group && group->getType() == type;
  };
}

// The search begins with the operation's own geometry group and climbs, so the nearest feature
// group is returned.
QivFbmFeatureGroup* QivFbmOperation::getFeatureGroup() const
{
  for (QivFbmGroup* group = m_geometry; group; group = group->getParent())
    if (auto* features = dynamic_cast<QivFbmFeatureGroup*>(group))
      return features;
  return nullptr;
}

void QivFbmOperation::setPosition(const QivCSys* position)
{
  // The copy is made before the old position is released, so the operation's own position may be
  // passed in. Null clears it.
  m_position.reset(position ? static_cast<QivCSys*>(position->copy()) : nullptr);
}

// The copy refers to the same features, tool and groups as the source, but gets a position of its
// own.
void QivFbmOperation::copyData(const QivObject& source)
{
  QivFbmObject::copyData(source);
  const auto& from = static_cast<const QivFbmOperation&>(source);
  m_input          = from.m_input;
  m_output         = from.m_output;
  m_tool           = from.m_tool;
  m_toolQuery      = from.m_toolQuery;
  m_method         = from.m_method;
  m_program        = from.m_program;
  m_geometry       = from.m_geometry;
  setPosition(from.m_position.get());
}

// Objects can outlive the setup, so their pointers to it are cleared. The lists of single group
// kinds are left out, because file() puts those groups in m_groups as well.
QivFbmSetup::~QivFbmSetup()
{
  auto release = [this](const auto& list)
  {
    for (QivFbmObject* object : list)
      if (object->m_setup == this)
        object->m_setup = nullptr;
  };
  release(m_features);
  release(m_operations);
  release(m_tools);
  release(m_groups);
}

namespace
{
// The object's C++ type decides: a list of another type ignores it, and a second filing adds
// nothing.
template <class T> void fileIn(QivObjList<T*>& list, QivFbmObject* object)
{
  if (auto* typed = dynamic_cast<T*>(object); typed && !list.contains(typed))
    list.append(typed);
}
template <class T> void unfileFrom(QivObjList<T*>& list, QivFbmObject* object)
{
  if (auto* typed = dynamic_cast<T*>(object))
    list.removeItem(typed);
}
} // namespace

// An object goes into every list its type fits. A feature group lands in three: all groups,
// geometry groups and feature groups.
void QivFbmSetup::file(QivFbmObject* object)
{
  fileIn(m_features, object);
  fileIn(m_operations, object);
  fileIn(m_tools, object);
  fileIn(m_groups, object);
  fileIn(m_geometryGroups, object);
  fileIn(m_featureGroups, object);
  fileIn(m_methodGroups, object);
  fileIn(m_programGroups, object);
  fileIn(m_toolGroups, object);
}

// Has to name the same lists as file(), or an object that leaves the setup would stay behind in
// one of them.
void QivFbmSetup::unfile(QivFbmObject* object)
{
  unfileFrom(m_features, object);
  unfileFrom(m_operations, object);
  unfileFrom(m_tools, object);
  unfileFrom(m_groups, object);
  unfileFrom(m_geometryGroups, object);
  unfileFrom(m_featureGroups, object);
  unfileFrom(m_methodGroups, object);
  unfileFrom(m_programGroups, object);
  unfileFrom(m_toolGroups, object);
}

// ---- group operations -------------------------------------------------------------------------

namespace
{
bool classFlag(const QivObject& object, const char* name)
{
  const auto* value = dynamic_cast<const QivBoolean*>(object.getClass()->getClassValue(name));
  return value && value->getValue();
}

// The world frame comes before the position member; null when the feature has neither.
const QivCSys* frameOf(const QivFbmFeature& feature)
{
  return feature.getWorldPosition() ? feature.getWorldPosition() : feature.getPosition();
}
} // namespace

// Counts direct children by scanning the setup's groups; without a setup the count is 0.
int QivFbmGroup::getChildCount() const
{
  if (!getSetup())
    return 0;
  int count = 0;
  for (const QivFbmGroup* group : getSetup()->getGroups())
    if (group->getParent() == this)
      ++count;
  return count;
}

// Puts objects with fewer child groups first; an object that is not a group counts as having none.
bool QivFbmObject::gtChildCount(const QivFbmObject* a, const QivFbmObject* b)
{
  auto count = [](const QivFbmObject* object)
  {
    const auto* group = dynamic_cast<const QivFbmGroup*>(object);
    return group ? group->getChildCount() : 0;
  };
  return count(a) < count(b);
}

// Puts the operations in the order the setup lists them, with those of other program groups at the
// end. If the setup holds A, B, C and B is in another program group, the ranks are 0, 3 and 2,
// giving A, C, B.
void QivFbmGeometryGroup::sortOperations(const QivFbmProgramGroup* programGroup)
{
  if (!programGroup || !getSetup())
    return;
  const auto& order = getSetup()->getOperations().items();
  auto        rank  = [&](const QivFbmOperation* operation) -> std::size_t
  {
    // One past the last position, so such operations come after every ranked one.
    if (operation->getProgramGroup() != programGroup)
      return order.size();
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), operation) -
                                    order.begin());
  };
  m_operations.sort([&](const QivFbmOperation* a, const QivFbmOperation* b)
                    { return rank(a) < rank(b); });
}

bool QivFbmOperation::isReversed() const
{
  return classFlag(*this, "IsReversed");
}

bool QivFbmOperation::isInprocessFeatureBased() const
{
  return classFlag(*this, "IsInprocessFeatureBased");
}

bool QivFbmOperation::hasInprocessFeatureGeometry(const QivObjList<QivFbmFeature*>& features)
{
  for (const QivFbmFeature* feature : features)
    if (classFlag(*feature, "IsInprocessFeature"))
      return true;
  return false;
}

// Tells whether the candidate's tool axis reaches all features of this group. No candidate is a
// refusal, but a candidate without an axis on its parent line accepts everything.
bool QivFbmFeatureGroup::isAcceptableBy(const QivFbmGeometryGroup* candidate, bool reversed) const
{
  if (!candidate)
    return false;
  const QivDirection* axis = candidate->findToolAxis();
  if (!axis)
    return true;
  for (const QivFbmFeature* feature : m_features)
  {
    const QivCSys* frame = frameOf(*feature);
    // A feature without a frame sets no condition.
    if (!frame)
      continue;
    // A feature's frame points into the material: the tool comes from the other way, or along
    // it when the operations machine from the back.
    QivXYZ access = frame->getZDirection();
    // A pocket cut from above has its frame's Z at (0, 0, -1), so the tool comes along (0, 0, 1).
    // For reversed operations the direction stays (0, 0, -1).
    if (!reversed)
      access = {-access.x, -access.y, -access.z};
    if (!axis->admits(access))
      return false;
  }
  return true;
}

bool QivFbmFeatureGroup::hasReversedOperations() const
{
  return std::any_of(m_operations.begin(), m_operations.end(),
                     [](const QivFbmOperation* operation) { return operation->isReversed(); });
}

bool QivFbmFeatureGroup::hasOnlyReversedOperations() const
{
  // A group without operations does not count as reversed; all_of alone would say yes for it.
  return !m_operations.empty() &&
         std::all_of(m_operations.begin(), m_operations.end(),
                     [](const QivFbmOperation* operation) { return operation->isReversed(); });
}

// The list passed in must not be the group's own, which shrinks during the loop;
// mergeWithReversedOperations makes a copy for this reason.
void QivFbmFeatureGroup::removeOperations(const QivObjList<QivFbmOperation*>& operations)
{
  for (QivFbmOperation* operation : operations)
  {
    if (!m_operations.contains(operation))
      continue;
    // An operation that already points to another group keeps that pointer.
    if (operation->getGeometryGroup() == this)
      operation->setGeometryGroup(nullptr);
    m_operations.removeItem(operation);
  }
}

// A first feature of class HOLE_ROUND_STRAIGHT named "A1" gives "HOLE_ROUND_STRAIGHT_A1"; without
// a name the class name stands alone.
void QivFbmFeatureGroup::setDefaultName()
{
  const QivFbmFeature* first = m_features.getFirst();
  if (!first)
  {
    setName("FEATURE_GROUP");
    return;
  }
  const std::string type = first->getClass()->getSimpleName();
  setName(first->getName().empty() ? type : type + "_" + first->getName());
}

int QivFbmFeatureGroup::getInprocessFeatureBasedOperationCount() const
{
  return static_cast<int>(std::count_if(m_operations.begin(), m_operations.end(),
                                        [](const QivFbmOperation* operation)
                                        { return operation->isInprocessFeatureBased(); }));
}

// Every operation of the group gets all the group's features as input, in place of what it had.
// Output features are not touched.
void QivFbmFeatureGroup::setOperationIOFeatures()
{
  for (QivFbmOperation* operation : getOperations())
  {
    operation->getInputFeatures().clear();
    for (QivFbmFeature* feature : getFeatures())
      operation->getInputFeatures().append(feature);
  }
}

void QivFbmFeatureGroup::setOperationIOFeatures(const QivObjList<QivFbmOperation*>& operations,
                                                QivFbmFeature*                      feature)
{
  for (QivFbmOperation* operation : operations)
  {
    operation->getInputFeatures().clear();
    operation->getInputFeatures().append(feature);
  }
}

// Takes the reversed operations of a mixed group into a new group with the same features, unless
// some candidate can be machined from both sides. With no candidates, every mixed group is split.
void QivFbmFeatureGroup::splitWithReversedOperations(
    const QivObjList<QivFbmGeometryGroup*>& candidates, QivObjList<QivFbmFeatureGroup*>& groups)
{
  // The loop runs over a copy, because new groups are appended to the list on the way; those are
  // not looked at again.
  const std::vector<QivFbmFeatureGroup*> original = groups.items();
  for (QivFbmFeatureGroup* group : original)
  {
    if (!group->hasReversedOperations() || group->hasOnlyReversedOperations())
      continue;
    // A single candidate has to accept both directions; two candidates that take one each do not
    // keep the group whole.
    const bool bothWays =
        std::any_of(candidates.begin(), candidates.end(),
                    [&](const QivFbmGeometryGroup* c)
                    { return group->isAcceptableBy(c, false) && group->isAcceptableBy(c, true); });
    if (bothWays)
      continue;
    // The new object has no link yet, so it is held here until the list of groups takes it. It is
    // of the same class as the group it is split from.
    QivLinked                    back(group->getClass()->createObject());
    auto*                        reversed = static_cast<QivFbmFeatureGroup*>(back.get());
    QivObjList<QivFbmOperation*> moving;
    // Collected first, since removing operations while walking the group's list would disturb the
    // walk.
    for (QivFbmOperation* operation : group->m_operations)
      if (operation->isReversed())
        moving.append(operation);
    group->removeOperations(moving);
    // The features now belong to both groups, while an operation belongs to one. The new group
    // gets no setup or parent here.
    reversed->appendFeatures(group->m_features);
    reversed->appendOperations(moving);
    reversed->setDefaultName();
    groups.append(reversed);
  }
}

namespace
{
// The order does not matter. With equal sizes and no feature listed twice, which appendFeature
// sees to, finding all of one list in the other is enough.
bool sameFeatures(const QivObjList<QivFbmFeature*>& a, const QivObjList<QivFbmFeature*>& b)
{
  if (a.size() != b.size())
    return false;
  for (const QivFbmFeature* feature : a)
    if (!b.contains(feature))
      return false;
  return true;
}
} // namespace

// The counterpart of the split: a group of reversed operations alone hands them to a group with
// the same features that also has other operations or none, and then leaves the list.
void QivFbmFeatureGroup::mergeWithReversedOperations(QivObjList<QivFbmFeatureGroup*>& groups)
{
  // Positions count from 1. Going from the back, a removal shifts only groups that were already
  // visited.
  for (std::size_t i = groups.size(); i >= 1; --i)
  {
    QivFbmFeatureGroup* reversed = groups.get(i);
    if (!reversed->hasOnlyReversedOperations())
      continue;
    for (QivFbmFeatureGroup* other : groups)
      if (other != reversed && !other->hasOnlyReversedOperations() &&
          sameFeatures(other->m_features, reversed->m_features))
      {
        // A copy, because removeOperations empties the list it would otherwise be reading.
        QivObjList<QivFbmOperation*> moving(reversed->m_operations);
        reversed->removeOperations(moving);
        other->appendOperations(moving);
        groups.remove(i);
        // The list being walked has just changed, so the walk has to stop here.
        break;
      }
  }
}

// Compares the operations pair by pair in list order, so the same operations in another order do
// not match. Two groups without operations do.
bool QivFbmFeatureGroup::hasIdenticalOperations(const QivFbmFeatureGroup& other) const
{
  if (m_operations.size() != other.m_operations.size())
    return false;
  for (std::size_t i = 1; i <= m_operations.size(); ++i)
  {
    const QivFbmOperation* a = m_operations.get(i);
    const QivFbmOperation* b = other.m_operations.get(i);
    if (a->getClass() != b->getClass() ||
        a->getMemberValues().size() != b->getMemberValues().size())
      return false;
    // The counts of values are equal at this point, so looking up each of a's values in b is
    // enough. Names are passed over, as alike operations may be named differently.
    for (const auto& [name, value] : a->getMemberValues())
    {
      if (name == M_Name)
        continue;
      const QivObject* theirs = b->getMemberValue(name);
      if (!theirs || !value->equals(*theirs))
        return false;
    }
    // Alike operations with other tools, or tools chosen by other queries (a drill of another
    // diameter), machine other features: they are not the same operations.
    const QivFbmTool* toolA = a->getTool();
    const QivFbmTool* toolB = b->getTool();
    // Both operations have a tool of the same class and library reference, or neither has one; the
    // queries are compared by their text.
    if ((toolA == nullptr) != (toolB == nullptr) ||
        (toolA &&
         (toolA->getClass() != toolB->getClass() || toolA->getLibref() != toolB->getLibref())) ||
        std::string(a->getToolQuery().utf8()) != std::string(b->getToolQuery().utf8()))
      return false;
  }
  return true;
}

namespace
{
// The group `from` joins `into`, whose operations are identical to its own: the features it
// brings are machined by `into`'s operations, each taking over what its counterpart machined.
void joinIdenticalGroup(QivFbmFeatureGroup& into, const QivFbmFeatureGroup& from)
{
  into.appendFeatures(from.getFeatures());
  const QivObjList<QivFbmOperation*>& mine   = into.getOperations();
  const QivObjList<QivFbmOperation*>& theirs = from.getOperations();
  // Operations are paired by position, as hasIdenticalOperations compared them. If a drilling
  // operation for hole A meets its counterpart for hole B, its input becomes A and B.
  for (std::size_t k = 1; k <= mine.size() && k <= theirs.size(); ++k)
  {
    QivObjList<QivFbmFeature*>& input = mine.get(k)->getInputFeatures();
    for (QivFbmFeature* feature : theirs.get(k)->getInputFeatures())
      if (!input.contains(feature))
        input.append(feature);
  }
}
} // namespace

void QivFbmFeatureGroup::mergeWithIdenticalOperations(QivObjList<QivFbmFeatureGroup*>& groups)
{
  // Later groups join the first alike one in their own order, so its features keep the order the
  // groups came in.
  for (std::size_t i = 1; i <= groups.size(); ++i)
    for (std::size_t j = i + 1; j <= groups.size();)
      if (groups.get(i)->hasIdenticalOperations(*groups.get(j)))
      {
        joinIdenticalGroup(*groups.get(i), *groups.get(j));
        // The next group moves down to position j, so j is not advanced. With three alike groups,
        // the third stands at 2 after the first removal and is compared next.
        groups.remove(j);
      }
      else
        ++j;
}

// Lets new groups join groups that already exist, and takes those that joined out of the new list.
// New groups are not compared with each other here.
void QivFbmFeatureGroup::mergeWithIdenticalOperations(
    const QivObjList<QivFbmFeatureGroup*>& existing, QivObjList<QivFbmFeatureGroup*>& groups)
{
  // From the back, so that removals do not shift groups still to come. If several join the same
  // existing group, the features of the later ones are added first.
  for (std::size_t j = groups.size(); j >= 1; --j)
    for (QivFbmFeatureGroup* placed : existing)
      if (placed != groups.get(j) && placed->hasIdenticalOperations(*groups.get(j)))
      {
        joinIdenticalGroup(*placed, *groups.get(j));
        groups.remove(j);
        // Position j now stands for another group or lies past the end, so it must not be read
        // again in this round.
        break;
      }
}

// For sorting: groups with more operations based on in-process features come first.
bool QivFbmFeatureGroup::gtInprocessFeatureBasedOperationCount(const QivFbmFeatureGroup* a,
                                                               const QivFbmFeatureGroup* b)
{
  return a->getInprocessFeatureBasedOperationCount() > b->getInprocessFeatureBasedOperationCount();
}

// ---- stepped feature member names -------------------------------------------------------------

namespace
{
// Step 0 is the hole as a whole: its members go without a number ("DEPTH", "ANGLE_TOP_CHAMFER").
std::string numbered(const char* name, std::size_t step)
{
  // numbered("DIAMETER", 2) gives "DIAMETER_2".
  return step == 0 ? std::string(name) : std::string(name) + "_" + std::to_string(step);
}
// The number goes at the very end: "ANGLE", Top and step 1 give "ANGLE_TOP_CHAMFER_1".
std::string chamfer(const char* quantity, QivFbmStepHoleFeature::TopBottom where, std::size_t step)
{
  return numbered((std::string(quantity) +
                   (where == QivFbmStepHoleFeature::Top ? "_TOP_CHAMFER" : "_BOTTOM_CHAMFER"))
                      .c_str(),
                  step);
}
} // namespace

std::string QivFbmStepHoleFeature::M_Diameter(std::size_t step)
{
  return numbered("DIAMETER", step);
}
std::string QivFbmStepHoleFeature::M_FacesCylinder(std::size_t step)
{
  return numbered("FACES_CYLINDER", step);
}
std::string QivFbmStepHoleFeature::M_Depth(std::size_t step)
{
  return numbered("DEPTH", step);
}
std::string QivFbmStepHoleFeature::M_AngleBottom(std::size_t step)
{
  return numbered("ANGLE_BOTTOM", step);
}
std::string QivFbmStepHoleFeature::M_FacesBottom(std::size_t step)
{
  return numbered("FACES_BOTTOM", step);
}
std::string QivFbmStepHoleFeature::M_Thread(std::size_t step)
{
  return numbered("THREAD", step);
}
std::string QivFbmStepHoleFeature::M_AngleChamfer(TopBottom where, std::size_t step)
{
  return chamfer("ANGLE", where, step);
}
std::string QivFbmStepHoleFeature::M_RadiusChamfer(TopBottom where, std::size_t step)
{
  return chamfer("RADIUS", where, step);
}
// Not the same member as the depth of the step itself: "DEPTH_TOP_CHAMFER_1" beside "DEPTH_1".
std::string QivFbmStepHoleFeature::M_DepthChamfer(TopBottom where, std::size_t step)
{
  return chamfer("DEPTH", where, step);
}
std::string QivFbmStepHoleFeature::M_FacesChamfer(TopBottom where, std::size_t step)
{
  return chamfer("FACES", where, step);
}

// ---- the library's class register -------------------------------------------------------------

namespace
{
// The library's value classes by qualified name.
const QivClass* libraryValueClass(std::string_view name)
{
  static const std::map<std::string, const QivClass*, std::less<>> values = {
      {"Qiv.Object", QivObjectClass::getInstance()},
      {"Qiv.Integer", QivIntegerClass::getInstance()},
      {"Qiv.Double", QivDoubleClass::getInstance()},
      {"Qiv.Length", QivLengthClass::getInstance()},
      {"Qiv.Angle", QivAngleClass::getInstance()},
      {"Qiv.Area", QivAreaClass::getInstance()},
      {"Qiv.Boolean", QivBooleanClass::getInstance()},
      {"Qiv.String", QivStringClass::getInstance()},
      {"Qiv.Expression", QivExpressionClass::getInstance()},
      {"Qiv.Thread", QivThreadClass::getInstance()},
      {"Qiv.Vector", QivVectorClass::getInstance()},
      {"Qiv.Point", QivPointClass::getInstance()},
      {"Qiv.UVector", QivUVectorClass::getInstance()},
      {"Qiv.CSys", QivCSysClass::getInstance()},
      {"Qiv.ObjectMap", QivObjectMapClass::getInstance()},
  };
  auto it = values.find(name);
  return it == values.end() ? nullptr : it->second;
}

// Returns the text between the prefix and the last '>', or nothing when the name has another form
// or the brackets are empty. "Qiv.List<Qiv.Double>" has 20 characters and its prefix 9, which
// leaves 20 - 9 - 1 = 10 for "Qiv.Double". In a nested name the inner '>' stays part of the
// argument.
std::optional<std::string> templateArgument(std::string_view name, std::string_view prefix)
{
  if (name.size() > prefix.size() + 1 && name.substr(0, prefix.size()) == prefix &&
      name.back() == '>')
    return std::string(name.substr(prefix.size(), name.size() - prefix.size() - 1));
  return std::nullopt;
}
} // namespace

// Looks among the value classes, then the base classes, then the template classes. If all three
// fail and create is set, a list, tolerance or object list class is obtained from its argument.
// Null means the name or its argument fits nothing; no exception is raised here for that.
const QivClass* QivConClass::findClass(std::string_view name, bool create)
{
  if (const QivClass* cls = libraryValueClass(name))
    return cls;
  if (const QivClass* cls = QivFbmObjectModel::getBaseClass(name))
    return cls;
  if (const QivClass* cls = QivTemplateClasses::find(name))
    return cls;
  if (!create)
    return nullptr;
  if (auto argument = templateArgument(name, "Qiv.List<"))
  {
    // The argument may itself be a template name, so it is resolved by the same function.
    const QivClass* item = findClass(*argument, true);
    // Lists of this kind take scalar items other than booleans; any other item class gives null.
    return item && item->isBaseType() && !item->inherits(QivBooleanClass::getInstance())
               ? QivListClass::getInstance(item)
               : nullptr;
  }
  if (auto argument = templateArgument(name, "Qiv.Tolerance<"))
  {
    const QivClass* quantity = findClass(*argument, true);
    return quantity ? QivToleranceClass::getInstance(quantity) : nullptr;
  }
  if (auto argument = templateArgument(name, "Qiv.ObjList<"))
  {
    // The argument is "Item" or "Item:Element". "Fbm.DatumGeometry:Fbm.RefGeometry" names a base
    // and the class of the elements, which has to derive from it; without a colon one class serves
    // as both.
    const auto      colon = argument->rfind(':');
    const QivClass* item  = findClass(argument->substr(0, colon), true);
    const QivClass* element =
        colon == std::string::npos ? item : findClass(argument->substr(colon + 1), true);
    return item && element && element->inherits(item) ? QivObjListClass::getInstance(item, element)
                                                      : nullptr;
  }
  return nullptr;
}

// ---- operation add-ons ------------------------------------------------------------------------

QivFbmOperationAddOn::~QivFbmOperationAddOn()
{
  // The children can outlive their parent, so their pointers to it are cleared.
  for (QivFbmOperationAddOn* child : m_children)
    child->m_parent = nullptr;
}

void QivFbmOperationAddOn::setParentAddOn(QivFbmOperationAddOn* parent)
{
  // Checked before any change, so a refused call leaves the tree as it was. The climb begins at
  // the new parent, which also catches an add-on given itself.
  for (const QivFbmOperationAddOn* up = parent; up; up = up->m_parent)
    if (up == this)
      throw QivException("add-on '" + getName() + "' cannot be its own parent");
  // Leaving the old parent's list may give up the last link to this add-on, so one is held until
  // the new parent has it.
  QivLinked keep(this);
  if (m_parent)
    m_parent->m_children.removeItem(this);
  m_parent = parent;
  if (m_parent)
    m_parent->m_children.append(this);
}

// Direct children of the class or of one derived from it, in the order they were attached; a null
// class selects them all.
QivObjList<QivFbmOperationAddOn*> QivFbmOperationAddOn::getAddOns(const QivClass* cls) const
{
  QivObjList<QivFbmOperationAddOn*> addOns;
  for (QivFbmOperationAddOn* child : m_children)
    if (!cls || child->getClass()->inherits(cls))
      addOns.append(child);
  return addOns;
}
