// camhost knowledge [FILE] --feature TYPE NAME=VALUE...: a feature of a knowledge library's type
// as a feature record carries it (record attribute names, values, the type's defaults where no
// value is given) and the types the library's mapping rules turn it into. An unknown type or
// member, or a value the member cannot hold, exits 2 with one line saying which.
#include "Commands.h"

#include "fbm/FbmEngine.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Vorn::App
{
namespace
{
using namespace Mfg::Core;

// An engine of the core's own hooks, with no rule engine: only its stores are used here.
class ListingEngine : public FbmEngine
{
public:
  static std::unique_ptr<ListingEngine> create()
  {
    std::unique_ptr<ListingEngine> engine(new ListingEngine);
    engine->_init();
    return engine;
  }

protected:
  IRecAPI* _openRecEngine() override { return nullptr; }
};

// The record attribute name of a member, as the exchangers carry it.
struct AttributeNames : FbmExchanger
{
  using FbmExchanger::_mapAttributeName2Index;
  using FbmExchanger::_mapName2AttributeName;
  using FbmExchanger::FbmExchanger;
};

bool parseNumber(const std::string& text, double& value)
{
  char* end = nullptr;
  value     = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}

// A value object of the member's class from the text; null when the text does not fit.
QivObject* makeValue(const QivClass* type, const std::string& text)
{
  double number = 0.0;
  if (type->inherits(QivDoubleClass::getInstance()))
    return parseNumber(text, number) ? new QivDouble(number, type) : nullptr;
  if (type->inherits(QivIntegerClass::getInstance()))
    return parseNumber(text, number) && number == static_cast<long>(number)
               ? new QivInteger(static_cast<long>(number), type)
               : nullptr;
  if (type->inherits(QivBooleanClass::getInstance()))
    return text == "true" || text == "false" ? new QivBoolean(text == "true", type) : nullptr;
  if (type->inherits(QivStringClass::getInstance()))
    return new QivString(QivUcString(text), type);
  return nullptr;
}

std::string printValue(const QivObject* value)
{
  if (const auto* d = dynamic_cast<const QivDouble*>(value))
  {
    char text[64];
    std::snprintf(text, sizeof text, "%g", d->getValue());
    return text;
  }
  if (const auto* i = dynamic_cast<const QivInteger*>(value))
    return std::to_string(i->getValue());
  if (const auto* b = dynamic_cast<const QivBoolean*>(value))
    return b->getValue() ? "true" : "false";
  if (const auto* s = dynamic_cast<const QivString*>(value))
    return "\"" + std::string(s->getValue().utf8()) + "\"";
  return std::string();
}
} // namespace

int RunKnowledgeFeature(Session& session, const std::string& dataDir, const std::string& file,
                        const std::vector<std::string>& args)
{
  if (args.empty())
  {
    std::fprintf(session.err, "camhost: --feature takes a feature type and NAME=VALUE pairs\n");
    return 2;
  }
  auto engine = ListingEngine::create();
  try
  {
    engine->setRepositoryBaseFilePath(dataDir + "/customization_base.xml");
    engine->loadRepository(file, StorageFormats::Xml, false);
  }
  catch (const std::string& reason)
  {
    std::fprintf(session.err, "camhost: %s\n", reason.c_str());
    return 2;
  }
  FbmObjectModel*          model = engine->getObjectModel();
  const QivFbmFeatureType* type  = model->getDynModel().getFeatureType(args[0]);
  if (!type || type->isAbstract())
  {
    std::fprintf(session.err, "camhost: no feature type %s in %s\n", args[0].c_str(), file.c_str());
    return 2;
  }
  AttributeNames names(engine.get());
  QivLinked      feature(type->createObject());
  feature->setMemberDefaultValues();
  for (std::size_t i = 1; i < args.size(); ++i)
  {
    const std::size_t equals = args[i].find('=');
    const std::string name   = args[i].substr(0, equals);
    if (equals == std::string::npos)
    {
      std::fprintf(session.err, "camhost: %s needs a value (NAME=VALUE)\n", name.c_str());
      return 2;
    }
    int                   index  = 0;
    const QivClassMember* member = names._mapAttributeName2Index(type, name, index);
    if (!member || index != 0)
    {
      std::fprintf(session.err, "camhost: feature type %s has no member %s\n", args[0].c_str(),
                   name.c_str());
      return 2;
    }
    QivObject* value = makeValue(member->getType(), args[i].substr(equals + 1));
    if (!value)
    {
      std::fprintf(session.err, "camhost: %s of %s cannot be \"%s\" (%s)\n", name.c_str(),
                   args[0].c_str(), args[i].substr(equals + 1).c_str(),
                   member->getType()->getName().c_str());
      return 2;
    }
    feature->setMemberValue(member->getName(), value);
  }

  std::fprintf(session.out, "Feature %s \"%s\"\n", type->getName().c_str(),
               type->getNiceName().c_str());
  for (const auto& [name, member] : type->getMembers())
  {
    const QivObject*  value = feature->getMemberValue(name);
    const std::string text  = printValue(value);
    // The library's own members (name, placement, geometry) are the feature's, not attributes of
    // its record.
    const std::vector<const QivClass*> bases = QivFbmObjectModel::getBaseClasses();
    if (std::find(bases.begin(), bases.end(), member->getOwner()) != bases.end() ||
        (value && text.empty()))
      continue;
    std::fprintf(session.out, "    %s = %s\n", names._mapName2AttributeName(name).c_str(),
                 value ? text.c_str() : "(no value)");
  }
  QivObjList<QivFbmFeature*> features;
  features.append(static_cast<QivFbmFeature*>(feature.get()));
  QivObjList<QivFbmOperation*> operations;
  engine->mapFeatures(features, operations);
  if (operations.empty())
    std::fprintf(session.out, "maps to no type\n");
  for (const QivFbmOperation* operation : operations)
    std::fprintf(session.out, "maps to %s by rule \"%s\"\n",
                 operation->getOutputFeatures().get(1)->getClass()->getName().c_str(),
                 operation->getName().c_str());
  return 0;
}
} // namespace Vorn::App
