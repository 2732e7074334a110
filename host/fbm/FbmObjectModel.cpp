/*
 * Wraps the engine library's dynamic class model and answers questions about its classes and
 * members by name, host type, flat name or member path. The session list and the host type lookup
 * both filter getClasses, so they share its tree order. New classes go into the session layer or
 * the customisation base, after a name check across the whole model. Library exceptions from
 * adding classes and loading tolerances leave here as plain texts. Apart from its own data, the
 * class shares one registered model pointer across the process.
 */
#include "fbm/FbmObjectModel.h"

#include "fbm/FbmEngine.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "part/Attribute.h"

#include <algorithm>
#include <functional>
#include <set>

namespace Vorn::Mfg::Core
{
namespace
{
// The one slot behind Register, GetRegistered and the destructor. It is null until the first
// Register and does not own the model.
FbmObjectModel*& registered()
{
  static FbmObjectModel* model = nullptr;
  return model;
}
} // namespace

// Both tolerance sets exist from the start, so getToleranceDefaults can hand out a reference
// before a file has been loaded.
FbmObjectModel::FbmObjectModel(FbmEngine* engine)
    : FbmObjectStore(engine), _model(std::make_unique<QivDynObjectModel>()),
      _metricTolerances(std::make_unique<QivFeatureTolerances>()),
      _englishTolerances(std::make_unique<QivFeatureTolerances>())
{
}

FbmObjectModel::FbmObjectModel() : FbmObjectModel(nullptr) {}

FbmObjectModel::~FbmObjectModel()
{
  // Only the registered model clears the slot. If another model was registered in the meantime,
  // destroying this one leaves that registration in place.
  if (registered() == this)
    registered() = nullptr;
}

void FbmObjectModel::Register(FbmObjectModel* model)
{
  // Replaces an earlier registration without deleting that model; null unregisters.
  registered() = model;
}

FbmObjectModel* FbmObjectModel::GetRegistered()
{
  return registered();
}

QivFbmFeatureType* FbmObjectModel::getFeatureType(const UString& name) const
{
  // The model's classes are the engine's to change; callers only read them.
  return const_cast<QivFbmFeatureType*>(_model->getFeatureType(name.str()));
}

const QivClass* FbmObjectModel::getClass(const std::string& name) const
{
  return _model->findClass(name);
}

const QivClass* FbmObjectModel::getClass(const std::string& package, const std::string& name) const
{
  // With a package, "feature" and "HOLE_ROUND_STRAIGHT" are looked up as
  // "feature.HOLE_ROUND_STRAIGHT"; without one the name is used as it stands.
  return _model->findClass(package.empty() ? name : package + "." + name);
}

const QivClass* FbmObjectModel::getOperationType() const
{
  return _model->findClass(QivFbmObjectModel::OperationTypeName);
}

const QivEnumType* FbmObjectModel::getEnumType(const std::string& name) const
{
  return _model->getEnumType(name);
}

std::vector<const QivClass*> FbmObjectModel::getClasses() const
{
  // The model's own classes: the library's, then the two layers'. A shared base class also lists
  // the subclasses of other models as its subclasses; the walk keeps to this model's.
  std::vector<const QivClass*> own = QivFbmObjectModel::getBaseClasses();
  for (const QivKnowledgeLibrary* layer :
       {&_model->getCustomizationBase(), &_model->getSessionClasses(),
        &_model->getKnowledgeLibrary()})
    for (const auto& cls : layer->getClasses())
      own.push_back(cls.get());
  // The set answers membership quickly; the vector beside it keeps the definition order that the
  // root loop needs.
  const std::set<const QivClass*> ownSet(own.begin(), own.end());

  std::vector<const QivClass*>               result;
  std::set<const QivClass*>                  seen;
  const std::function<void(const QivClass*)> walk = [&](const QivClass* cls)
  {
    // Stops at classes of other models and at classes already listed. An own class below a foreign
    // one is not reached from here, but the root loop starts from it because its super is not in
    // the set.
    if (!ownSet.count(cls) || !seen.insert(cls).second)
      return;
    result.push_back(cls);
    for (const QivClass* sub : cls->getSubClasses())
      walk(sub);
  };
  // Roots first: classes whose super is not one of the model's (the library's root, enumerations,
  // classes of a package of their own), in the order the library and the files define them.
  for (const QivClass* cls : own)
    if (!ownSet.count(cls->getSuper()))
      walk(cls);
  return result;
}

std::vector<const QivClass*> FbmObjectModel::getSessionClasses() const
{
  std::vector<const QivClass*> result;
  // The comparison is by pointer, not just by name, so a class of another layer is not taken for a
  // session class.
  const QivKnowledgeLibrary&   session = _model->getSessionClasses();
  for (const QivClass* cls : getClasses())
    if (session.findClass(cls->getName()) == cls)
      result.push_back(cls);
  return result;
}

const QivClass* FbmObjectModel::getClassByZqType(int type, int subtype) const
{
  // The tree is walked anew on each call, so classes added since the last call are found. A base
  // class wins over a subclass with the same type and subtype.
  for (const QivClass* cls : getClasses())
    if (cls->getZqType() == type && cls->getZqSubtype() == subtype)
      return cls;
  return nullptr;
}

const QivClass* FbmObjectModel::appendClass(std::unique_ptr<QivClass> cls)
{
  if (!cls)
    throw std::string("No class to add");
  // The check covers all layers, not just the session's, since findClass must keep a single answer
  // for a name. The class was passed by value, so a rejected one is destroyed with the argument.
  if (_model->findClass(cls->getName()))
    throw std::string("Class " + cls->getName() + " is already defined");
  try
  {
    // The dynamic model hands out its layers for reading; the session's layer is its own object,
    // owned by the model, and adding a class to it is what the layer is for.
    auto& session = const_cast<QivKnowledgeLibrary&>(_model->getSessionClasses());
    return session.appendClass(std::move(cls));
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
}

const QivClass* FbmObjectModel::appendBaseClass(std::unique_ptr<QivClass> cls)
{
  if (!cls)
    throw std::string("No class to add");
  if (_model->findClass(cls->getName()))
    throw std::string("Class " + cls->getName() + " is already defined");
  try
  {
    // Differs from appendClass only in the layer, which decides whether the class survives a
    // knowledge load.
    auto& base = const_cast<QivKnowledgeLibrary&>(_model->getCustomizationBase());
    return base.appendClass(std::move(cls));
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
}

const QivClassMember* FbmObjectModel::getClassMemberByFlatName(const QivClass*    cls,
                                                               const std::string& flatName) const
{
  if (!cls || flatName.empty())
    return nullptr;
  // Whole names are tried on all members first, so a member that is itself called
  // "TOP_CHAMFER_ANGLE" wins over ANGLE below TOP_CHAMFER.
  for (const auto& [name, member] : cls->getMembers())
  {
    const std::string mapped = mapName2DbName(name);
    if (mapped == flatName)
      return member;
  }
  // A nested member: the longest member name that leads the flat name, then the rest below it.
  const QivClassMember* best = nullptr;
  for (const auto& [name, member] : cls->getMembers())
  {
    const std::string mapped = mapName2DbName(name);
    // The rest after the "_" must not be empty. For "TOP_CHAMFER_ANGLE" and the member
    // TOP_CHAMFER, position 11 holds the "_" and the search goes on with "ANGLE" in the member's
    // class. The name gets shorter at each level, so the recursion ends even for classes that
    // contain themselves.
    if (flatName.size() > mapped.size() + 1 && flatName.compare(0, mapped.size(), mapped) == 0 &&
        flatName[mapped.size()] == '_')
    {
      const QivClassMember* inner =
          getClassMemberByFlatName(member->getType(), flatName.substr(mapped.size() + 1));
      if (inner && (!best || mapped.size() > mapName2DbName(best->getName()).size()))
        best = inner;
    }
  }
  return best;
}

bool FbmObjectModel::isStructuredValue(const QivClass* cls)
{
  // Looked up once, on the first call, and kept for later ones.
  static const QivClass* const engineObject =
      QivFbmObjectModel::getBaseClass(QivFbmObjectModel::BaseClassName);
  return cls && !cls->isBaseType() && dynamic_cast<const QivListClass*>(cls) == nullptr &&
         cls->getHolding() == QivClass::Holding::Owned && !cls->inherits(engineObject) &&
         !cls->getMembers(true).empty();
}

std::map<std::string, std::string>
FbmObjectModel::mapMember2MemberFlatNames(const QivClassMember* member, bool withStructures) const
{
  std::map<std::string, std::string> names;
  if (!member || !member->getType())
    return names;
  // The classes on the way down: a structure that holds itself is entered once.
  std::vector<const QivClass*>                                  open;
  const std::function<void(const QivClassMember*, std::string)> enter =
      [&](const QivClassMember* m, std::string path)
  {
    const QivClass* type = m->getType();
    // A type already open on this path counts as a plain value and gets an entry of its own, which
    // ends the recursion. Since the type is popped afterwards, a sibling member of the same type
    // is still expanded.
    const bool      structured =
        isStructuredValue(type) && std::find(open.begin(), open.end(), type) == open.end();
    // A chamfer TOP_CHAMFER with ANGLE and LENGTH gives "TOP_CHAMFER_ANGLE" and
    // "TOP_CHAMFER_LENGTH", and with withStructures also "TOP_CHAMFER". If two paths map to one
    // flat name, emplace keeps the first.
    if (!structured || withStructures)
      names.emplace(getFlatName(path), path);
    if (!structured)
      return;
    open.push_back(type);
    for (const auto& [name, inner] : type->getMembers(true))
      if (inner && inner->getType())
        enter(inner, path + "." + name);
    open.pop_back();
  };
  enter(member, member->getName());
  return names;
}

const QivClassMember* FbmObjectModel::getClassMemberByPath(const QivClass*    cls,
                                                           const std::string& path)
{
  const QivClassMember* member = nullptr;
  std::size_t           begin  = 0;
  while (cls)
  {
    const std::size_t dot = path.find('.', begin);
    // For "TOP_CHAMFER.ANGLE" the first step takes the 11 characters before the dot and the second
    // starts at 12. Without a further dot the count is npos, which takes the rest of the path.
    member = cls->getMember(path.substr(begin, dot == std::string::npos ? dot : dot - begin));
    if (!member || dot == std::string::npos)
      return member;
    cls   = member->getType();
    begin = dot + 1;
  }
  // Reached for a null class, or when the path goes on below a member that has no class.
  return nullptr;
}

std::string FbmObjectModel::mapName2DbName(const std::string& name)
{
  // The rule the feature records name their attributes by, so members and attributes meet.
  return Cam::TransformAttributeName(UString(name)).str();
}

std::string FbmObjectModel::mapName2NiceName(const std::string& name)
{
  // Not the inverse of mapName2DbName: "C_BORE_DIAMETER" becomes "C BORE DIAMETER", and the hyphen
  // of "C-BORE" is lost. Use the result for display, not for lookups.
  std::string result = name;
  for (char& c : result)
    if (c == '_')
      c = ' ';
  return result;
}

std::string FbmObjectModel::printClassName(const QivClass* cls)
{
  if (!cls)
    return std::string();
  return cls->getPackageName().empty() ? cls->getSimpleName()
                                       : cls->getPackageName() + "." + cls->getSimpleName();
}

void FbmObjectModel::loadToleranceDefaults(const std::string& path, QivUnits units)
{
  // Read into a fresh object that replaces the old one only after success, so a failed load cannot
  // leave half-read tolerances.
  auto loaded = std::make_unique<QivFeatureTolerances>();
  try
  {
    loaded->loadFromFile(path);
  }
  catch (const QivException& e)
  {
    throw e.getMessage();
  }
  (units == QivUnits::English ? _englishTolerances : _metricTolerances) = std::move(loaded);
}

const QivFeatureTolerances& FbmObjectModel::getToleranceDefaults(QivUnits units) const
{
  // The reference ends with the next successful load for the same unit system, which replaces the
  // object behind it.
  return units == QivUnits::English ? *_englishTolerances : *_metricTolerances;
}
} // namespace Vorn::Mfg::Core
