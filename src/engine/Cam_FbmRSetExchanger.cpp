/*
 * Carries classes and objects between a record library and the engine's object model. Conditions
 * are written in the library's own query symbols, run through openRSet, and the records are then
 * read by row and column. importDbClass and extendDbClass turn library classes and attributes into
 * engine classes and members; importObjects creates objects of such a class and fills them through
 * importRSet, with exportRSet as the way back. Mapped names are what tie a column to a member. The
 * library's function inputs and outputs are shared scratch state, so an answer has to be read
 * before the next function call or query.
 */
#include "engine/Cam_FbmRSetExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"

#include "cam/LibraryQuery.h"
#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Vorn::Cam
{
namespace
{
// Two values the record set holds are the same number when they differ by this much or less.
constexpr double kSameNumber = 1e-10;

// The text with every "]" doubled, so it stands inside one operand of the query language.
std::string quoteInOperand(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (char c : text)
  {
    out += c;
    // The doubling keeps a closing bracket in the text from ending the operand early: "a]b"
    // becomes "a]]b".
    if (c == ']')
      out += ']';
  }
  return out;
}

// The format with its "%s" replaced by the text, doubled for an operand. The format is the
// library's own, so it is never handed to a printf-style formatter.
std::string fillOperand(const std::string& format, const std::string& text)
{
  // Only the first "%s" is replaced, and a format without one comes back unchanged, with the text
  // left out. For the format "[%s]" and the text "T]1", the position is 1, so the parts "[",
  // "T]]1" and "]" join to "[T]]1]".
  const std::size_t at = format.find("%s");
  if (at == std::string::npos)
    return format;
  return format.substr(0, at) + quoteInOperand(text) + format.substr(at + 2);
}

// The library's inputs and outputs of its functions and of the last query are scratch state of
// one question, not the library's content; asking a library that the caller holds read-only is
// still a question.
Vorn::DBC* asked(const Vorn::DBC* dbLibrary)
{
  return const_cast<Vorn::DBC*>(dbLibrary);
}

void reportSevere(const char* file, int line)
{
  // This has to run inside a catch handler, because std::current_exception gives a null pointer
  // when no exception is being handled.
  Vorn::Error::Severe::Convert(std::current_exception(), file, line).Report();
}

bool isBooleanType(const QivClass* type)
{
  // A null type counts as not boolean, so callers may ask before they have checked the type.
  return type && type->isCompatible(QivBooleanClass::getInstance());
}
} // namespace

FbmRSetExchanger::FbmRSetExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}

FbmRSetExchanger::~FbmRSetExchanger() = default;

// ---- query texts and record sets ----

std::map<int, UString> FbmRSetExchanger::getQuerySymbols(const Vorn::DBC* dbLibrary)
{
  DBC_REQUIRE(dbLibrary != nullptr);
  std::map<int, UString> symbols;
  if (!dbLibrary)
    return symbols;
  UString prefix, suffix;
  dbLibrary->AskRefAffixes(&prefix, &suffix);
  // The affixes are doubled here because fillOperand doubles just the name it inserts. The
  // placeholder stays between them, so prefix, name and suffix end up inside one pair of brackets.
  symbols[QS_AttrRef] =
      UString("[" + quoteInOperand(prefix.str()) + "%s" + quoteInOperand(suffix.str()) + "]");
  symbols[QS_Value] = UString("[%s]");
  // Keys 2 to 7 in the order of the relational codes 4, 5, 0, 1, 2, 3.
  const int relCodes[] = {4, 5, 0, 1, 2, 3};
  // The table is indexed by the distance from QS_EQ, so it must keep one entry for each key up to
  // QS_LE, in key order. Key 4, for example, is two past QS_EQ and takes the entry at index 2,
  // which is code 0.
  for (int key = QS_EQ; key <= QS_LE; ++key)
    symbols[key] = UString(QRY__translate_relop(relCodes[key - QS_EQ]));
  symbols[QS_AND] = UString(QRY_translate_boolop(1));
  symbols[QS_OR]  = UString(QRY_translate_boolop(2));
  return symbols;
}

// Starts from the class's own query text and narrows it by the condition. If the text can't be
// turned into a query object, the class text is returned without the condition.
UString FbmRSetExchanger::createQueryText(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                          const UString& condition) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  if (!dbLibrary || !dbClass)
    return UString();
  UString text = dbLibrary->AskClassQueryText(dbClass);
  // An empty condition means no narrowing. getDbClassAttrValues relies on this to read the whole
  // class.
  if (condition.empty())
    return text;
  std::unique_ptr<Vorn::QRY> queryObject = Vorn::QRY_transFactory::transient_query(text);
  DBC_REQUIRE(queryObject != nullptr);
  if (!queryObject)
    return text;
  queryObject->AddCondition(condition, 1);
  text = queryObject->AskText();
  // This is the query's own Release, called through the arrow, and not the release of the
  // unique_ptr. The pointer still owns the object and destroys it at the end of the scope, so the
  // text is taken first.
  queryObject->Release();
  return text;
}

// Builds one comparison of an attribute with a value. With the prefix "P.", an empty suffix, the
// name "D" and the value "5" the result is "[P.D]", the operator and "[5]", separated by blanks.
// An operator outside QS_EQ to QS_LE, such as QS_AND, gives an empty text, which openRSet would
// take as no condition.
UString FbmRSetExchanger::createQueryText(const Vorn::DBC* dbLibrary, const UString& name,
                                          const UString& value, int relOper) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(!name.empty());
  DBC_REQUIRE(!value.empty());
  DBC_REQUIRE((relOper >= QS_EQ) && (relOper <= QS_LE));
  if (!dbLibrary || relOper < QS_EQ || relOper > QS_LE)
    return UString();
  const std::map<int, UString> symbols = getQuerySymbols(dbLibrary);
  return UString::Format("%s %s %s", fillOperand(symbols.at(QS_AttrRef).str(), name.str()).c_str(),
                         symbols.at(relOper).utf8(),
                         fillOperand(symbols.at(QS_Value).str(), value.str()).c_str());
}

// An empty libref becomes an empty list and so an empty condition. Passed on to openRSet, that
// selects by class alone, which is how importObjects reads a whole class; callers that want one
// record must rule out the empty libref first.
UString FbmRSetExchanger::createQueryText(const Vorn::DBC* dbLibrary, const UString& libref) const
{
  std::vector<UString> librefs;
  if (!libref.empty())
    librefs.push_back(libref);
  return createQueryText(dbLibrary, librefs);
}

UString FbmRSetExchanger::createQueryText(const Vorn::DBC*            dbLibrary,
                                          const std::vector<UString>& librefs) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  if (!dbLibrary || librefs.empty())
    return UString();
  const UString& librefAlias = dbLibrary->AskLibrefAttributeName();
  DBC_REQUIRE(!librefAlias.empty(), "librefAlias != nullptr");
  const UString orText = getQuerySymbols(dbLibrary).at(QS_OR);
  std::string   text;
  for (const UString& libref : librefs)
  {
    // The OR goes in front of every comparison but the first, so three librefs give three
    // comparisons joined by two ORs and a single libref gives a plain comparison.
    if (!text.empty())
      text += orText.str();
    text += createQueryText(dbLibrary, librefAlias, libref, QS_EQ).str();
  }
  return UString(text);
}

// Exceptions from building or running the query are reported here and turned into a null result,
// so a caller needs just the null check. A record set without records is a different case: it
// isn't null, and the callers' row loops simply don't run.
std::unique_ptr<Vorn::RSET> FbmRSetExchanger::openRSet(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                                       const UString& condition) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  if (!dbLibrary || !dbClass)
    return nullptr;
  try
  {
    std::unique_ptr<Vorn::QRY> query =
        Vorn::QRY_transFactory::transient_query(createQueryText(dbLibrary, dbClass, condition));
    std::unique_ptr<Vorn::RSET> rset = asked(dbLibrary)->Execute(*query, dbClass);
    query->Release();
    return rset;
  }
  catch (...)
  {
    reportSevere(__FILE__, __LINE__);
    return nullptr;
  }
}

// Takes the record set over by value and destroys it. The caller has to move its pointer in and
// can't read rows from it afterwards, so whatever is needed must be copied out before this call.
void FbmRSetExchanger::closeRSet(std::unique_ptr<Vorn::RSET> rset) const
{
  DBC_REQUIRE(rset != nullptr);
  rset.reset();
}

// ---- library classes ----

std::list<FbmRSetExchanger::DbClass>
FbmRSetExchanger::getDbClasses(const Vorn::DBC* dbLibrary, DbClass parent, bool recursive) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  std::list<DbClass> result;
  if (!dbLibrary)
    return result;
  const std::vector<DbClass> dbSubClasses = dbLibrary->AskSubClasses(parent);
  // The two modes return different things. Without recursion the result is the direct subclasses;
  // with recursion it is the leaves of the tree, and classes in between are left out. If P has the
  // subclasses A and B, and B has C and D, the first gives A and B, the second A, C and D.
  if (!recursive)
  {
    for (std::size_t c = 0; c < dbSubClasses.size(); ++c)
    {
      DBC_ASSERT(dbSubClasses[c] != nullptr);
      if (dbSubClasses[c])
        result.push_back(dbSubClasses[c]);
    }
    return result;
  }
  if (dbSubClasses.empty())
  {
    // A class without subclasses is its own leaf, and this is where the recursion ends. A null
    // parent has no class to add, so a library without classes gives an empty list.
    if (parent)
      result.push_back(parent);
    return result;
  }
  for (DbClass sub : dbSubClasses)
    result.splice(result.end(), getDbClasses(dbLibrary, sub, true));
  return result;
}

// An empty libref stands for the whole library and gives its leaf classes. Otherwise the list
// holds at most one class: the library's function is asked first, and the query is a fallback that
// runs only when the caller allows it.
std::list<FbmRSetExchanger::DbClass> FbmRSetExchanger::getDbClasses(const Vorn::DBC* dbLibrary,
                                                                    const UString&   libref,
                                                                    bool             useQuery) const
{
  if (libref.empty())
    return getDbClasses(dbLibrary, nullptr, true);
  DbClass dbClass = getDbClass(dbLibrary, libref);
  if (!dbClass && useQuery)
    dbClass = qryDbClass(dbLibrary, libref);
  std::list<DbClass> result;
  if (dbClass)
    result.push_back(dbClass);
  return result;
}

// Searches the leaves below the parent, or the parent itself when it has no subclasses, and
// returns the first with exactly this library name. A class that has subclasses is not found by
// its name here. A null parent searches from the top of the library.
FbmRSetExchanger::DbClass FbmRSetExchanger::getDbClass(const Vorn::DBC* dbLibrary, DbClass parent,
                                                       const UString& className) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(!className.empty());
  if (!dbLibrary || className.empty())
    return nullptr;
  for (DbClass dbClass : getDbClasses(dbLibrary, parent, true))
    if (dbLibrary->AskClassName(dbClass).str() == className.str())
      return dbClass;
  return nullptr;
}

FbmRSetExchanger::DbClass FbmRSetExchanger::getDbClass(const Vorn::DBC* dbLibrary,
                                                       const UString&   libref) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(!libref.empty());
  if (!dbLibrary || libref.empty())
    return nullptr;
  try
  {
    Vorn::DBC* library = asked(dbLibrary);
    // The order matters: the input is set before the function runs, and the output is copied into
    // a local string before anything else is asked of the library. A missing or empty output means
    // that the class is not known and gives null.
    library->SetInput(dbLibrary->AskLibrefAttributeName().str(), libref);
    library->CallFunction("ask_class");
    UString className;
    if (!library->AskOutput("class", &className) || className.empty())
      return nullptr;
    return getDbClass(dbLibrary, nullptr, className);
  }
  catch (...)
  {
    reportSevere(__FILE__, __LINE__);
    return nullptr;
  }
}

FbmRSetExchanger::DbClass FbmRSetExchanger::qryDbClass(const Vorn::DBC* dbLibrary,
                                                       const UString&   libref) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  if (!dbLibrary)
    return nullptr;
  // The search runs on the first root class, since the libref's own class is what is being looked
  // for. Any further root classes are not queried.
  const std::vector<DbClass> roots       = dbLibrary->AskRootClasses();
  DbClass                    dbRootClass = roots.empty() ? nullptr : roots.front();
  DBC_ASSERT(dbRootClass != nullptr);
  if (!dbRootClass)
    return nullptr;
  std::unique_ptr<Vorn::RSET> rset =
      openRSet(dbLibrary, dbRootClass, createQueryText(dbLibrary, libref));
  if (!rset)
    return nullptr;
  DbClass found = nullptr;
  UString className;
  // No record is read here. Running the query leaves the class name in the library's outputs, so
  // it must be fetched before another query or function call can replace it.
  if (dbLibrary->AskOutput("class", &className) && !className.empty())
    found = getDbClass(dbLibrary, nullptr, className);
  closeRSet(std::move(rset));
  return found;
}

bool FbmRSetExchanger::hasDbClassAttrName(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                          const UString& dbAttrName, bool recursive) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  DBC_REQUIRE(!dbAttrName.empty());
  if (!dbLibrary || !dbClass || dbAttrName.empty())
    return false;
  // The class itself is added to what getDbClasses returns, so the direct subclasses are searched
  // even without recursion. With recursion the leaves and the class itself are searched, but not
  // the classes between them. A leaf then stands in the list twice, which does not change the
  // answer.
  std::list<DbClass> classes = getDbClasses(dbLibrary, dbClass, recursive);
  classes.push_back(dbClass);
  for (DbClass c : classes)
    for (const UString& name : dbLibrary->AskClassAttributeNames(c))
      if (name == dbAttrName)
        return true;
  return false;
}

// Adds to the caller's list without clearing it, so values already there also count as duplicates.
// With "A" in the list and the column holding A, B, an empty text and B, the list ends as A, B.
// The order is that of first appearance.
void FbmRSetExchanger::getDbClassAttrValues(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                            const UString&        dbAttrName,
                                            std::vector<UString>& values) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  DBC_REQUIRE(!dbAttrName.empty());
  if (!dbLibrary || !dbClass || dbAttrName.empty())
    return;
  std::unique_ptr<Vorn::RSET> rset = openRSet(dbLibrary, dbClass, UString());
  if (!rset)
    return;
  // A negative index means that there is no such column; the loop condition then fails at once,
  // and the record set is still closed below.
  const int column = rset->AskColumnIndex(dbAttrName.str());
  for (int r = 0; column >= 0 && r < rset->AskNumRecords(); ++r)
  {
    UString value;
    if (rset->AskString(r, column, &value) && !value.empty() &&
        std::find(values.begin(), values.end(), value) == values.end())
      values.push_back(value);
  }
  closeRSet(std::move(rset));
}

// Takes the first non-empty text among the matching records. The value is left as it was when
// nothing is found, so a caller can preset a default or must clear the value itself. The check for
// an empty libref matters because the query would otherwise cover the whole class.
void FbmRSetExchanger::getDbObjectAttrValue(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                            const UString& dbAttrName, const UString& libref,
                                            UString& value) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  DBC_REQUIRE(!dbAttrName.empty());
  DBC_REQUIRE(!libref.empty());
  if (!dbLibrary || !dbClass || dbAttrName.empty() || libref.empty())
    return;
  std::unique_ptr<Vorn::RSET> rset =
      openRSet(dbLibrary, dbClass, createQueryText(dbLibrary, libref));
  if (!rset)
    return;
  const int column = rset->AskColumnIndex(dbAttrName.str());
  for (int r = 0; column >= 0 && r < rset->AskNumRecords(); ++r)
  {
    UString text;
    if (rset->AskString(r, column, &text) && !text.empty())
    {
      value = text;
      break;
    }
  }
  closeRSet(std::move(rset));
}

// The mapped name is the one under which importDbClass registers the class and extendDbClass looks
// it up, so both must go through this method.
UString FbmRSetExchanger::getFbmClassName(const Vorn::DBC* dbLibrary, DbClass dbClass) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  if (!dbLibrary || !dbClass)
    return UString();
  const UString& zqClassName = dbLibrary->AskClassName(dbClass);
  DBC_ASSERT(!zqClassName.empty(), "zqClassName != nullptr");
  return UString(Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(zqClassName.str()));
}

std::vector<UString> FbmRSetExchanger::getFbmClassNames(const Vorn::DBC* dbLibrary, int zqType,
                                                        int zqSubtype) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(zqType != 0);
  std::vector<UString> names;
  if (!dbLibrary)
    return names;
  try
  {
    Vorn::DBC* library = asked(dbLibrary);
    // Both inputs have to be in place before the function runs, and its two outputs are read
    // straight after it.
    library->SetInput("cutter_type", zqType);
    library->SetInput("cutter_subtype", zqSubtype);
    library->CallFunction("map_class");
    int count = 0;
    if (!library->AskOutput("num_classes", &count))
      count = 0;
    std::vector<UString> entries;
    library->AskOutput("class_names", &entries);
    // The loop stops at the smaller of the reported count and the list's real length. A count of 3
    // with two entries reads two, and a missing count reads none. Names gathered before an
    // exception are still returned.
    for (int i = 0; i < count && static_cast<std::size_t>(i) < entries.size(); ++i)
    {
      const UString& zqClassName = entries[static_cast<std::size_t>(i)];
      DBC_ASSERT(!zqClassName.empty(), "zqClassName != nullptr");
      if (!zqClassName.empty())
        names.emplace_back(Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(zqClassName.str()));
    }
  }
  catch (...)
  {
    reportSevere(__FILE__, __LINE__);
  }
  return names;
}

void FbmRSetExchanger::getRSetAttrNames(const Vorn::RSET*           zqObject,
                                        std::map<std::string, int>& names, int suffix) const
{
  DBC_REQUIRE(zqObject != nullptr);
  if (!zqObject)
    return;
  for (int i = 0; i < zqObject->AskNumColumns(); ++i)
  {
    std::string column = zqObject->AskColumnName(i).str();
    // The suffix is added before the name is mapped, so the column "D" with the suffix 2 is
    // entered under the mapped form of "D_2". The suffix 0 leaves the name alone. If two columns
    // map to the same name, the later index replaces the earlier one.
    if (suffix != 0)
      column += "_" + std::to_string(suffix);
    names[Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(column)] = i;
  }
}

// ---- engine classes from library classes ----

QivFbmClass* FbmRSetExchanger::importDbClass(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                             const UString&     fbmPackage,
                                             const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  DBC_REQUIRE(!fbmPackage.empty());
  DBC_REQUIRE(fbmBase != nullptr);
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!dbLibrary || !dbClass || fbmPackage.empty() || !fbmBase || !model)
    return nullptr;
  const std::string name = getFbmClassName(dbLibrary, dbClass).str();
  // A class that already exists is returned as it is, with a warning: no members are added and its
  // library subclasses are not visited. Adding members to an existing class is the job of
  // extendDbClass. The result is null if the existing class is not a QivFbmClass.
  if (const QivClass* existing = model->getClass(fbmPackage.str(), name))
  {
    getEngine()->logWarning(Vorn::Mfg::Core::E_AlreadyDefinedClass, fbmPackage.utf8(),
                            name.c_str());
    return const_cast<QivFbmClass*>(dynamic_cast<const QivFbmClass*>(existing));
  }
  // The new class takes its kind from the base. Since it becomes the base of its own subclasses
  // further down, the kind passes through the whole subtree.
  std::unique_ptr<QivFbmClass> cls;
  if (dynamic_cast<const QivFbmFeatureType*>(fbmBase))
    cls = std::make_unique<QivFbmFeatureType>(fbmPackage.str(), name, fbmBase);
  else if (dynamic_cast<const QivFbmOperationType*>(fbmBase))
    cls = std::make_unique<QivFbmOperationType>(fbmPackage.str(), name, fbmBase);
  else if (dynamic_cast<const QivFbmToolType*>(fbmBase))
    cls = std::make_unique<QivFbmToolType>(fbmPackage.str(), name, fbmBase);
  else
    cls = std::make_unique<QivFbmClass>(fbmPackage.str(), name, fbmBase);
  QivFbmClass* newFbmClass = nullptr;
  try
  {
    // The model owns the class; it is completed here, before anything else sees it.
    newFbmClass = const_cast<QivFbmClass*>(
        static_cast<const QivFbmClass*>(model->appendClass(std::move(cls))));
  }
  catch (const std::string& reason)
  {
    // A refused class is signalled by a thrown string, which is logged here. Other exceptions pass
    // through to the caller. The pointer in cls has been moved from by then, so the code below
    // works with newFbmClass alone.
    getEngine()->logError("%s", reason.c_str());
  }
  DBC_ASSERT(newFbmClass != nullptr);
  if (!newFbmClass)
    return nullptr;
  newFbmClass->setNiceName(dbLibrary->AskClassLabel(dbClass).str());
  if (log(1))
    logMessage(UString::Format("Imported db class: '%s[%s]' -> '%s'",
                               newFbmClass->getName().c_str(), newFbmClass->getNiceName().c_str(),
                               fbmBase->getName().c_str())
                   .str());
  const std::vector<UString> dbAttrNames = dbLibrary->AskClassAttributeNames(dbClass);
  for (const UString& dbAttrName : dbAttrNames)
    if (hasDbClassAttrName(dbLibrary, dbClass, dbAttrName, false))
      importDbClassAttribute(dbLibrary, dbClass, dbAttrName, newFbmClass, 1);
  // Subclasses come after the class has its members, because each of them is built with it as the
  // base. Their results are ignored, so one that can't be imported doesn't stop its siblings.
  for (DbClass sub : getDbClasses(dbLibrary, dbClass, false))
    importDbClass(dbLibrary, sub, fbmPackage, newFbmClass);
  return newFbmClass;
}

// Adds one member under the plain name when count is 1, or members numbered from 1 to count
// otherwise. With a count of 10, the member name "d" and the label "Diameter" give "d_1" to
// "d_10", labelled "Diameter 1" to "Diameter 10". An attribute of an unsupported type adds
// nothing.
void FbmRSetExchanger::importDbClassAttribute(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                              const UString& dbAttrName, const QivClass* fbmClass,
                                              int count) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  DBC_REQUIRE(!dbAttrName.empty());
  DBC_REQUIRE(fbmClass != nullptr);
  if (!dbLibrary || !dbClass || dbAttrName.empty() || !fbmClass)
    return;
  using Model                  = Vorn::Mfg::Core::FbmObjectModel;
  const std::string memberName = Model::mapName2DbName(dbAttrName.str());
  const std::string niceName =
      Model::mapName2NiceName(dbLibrary->AskAttributeLabel(dbAttrName.str()).str());
  // A member with the plain name ends the work even for a higher count, so extendDbClass adds
  // numbered members just for attributes that the class does not already carry.
  if (fbmClass->getMember(memberName, true))
    return;
  const QivClass* type = _mapDbClassAttributeType(dbLibrary->AskAttributeType(dbAttrName.str()));
  if (!type)
    return;
  for (int k = 1; k <= count; ++k)
  {
    const std::string name = count == 1 ? memberName : memberName + "_" + std::to_string(k);
    const std::string nice = count == 1 ? niceName : niceName + " " + std::to_string(k);
    // Numbered members that exist are passed over, so a repeated call fills the gaps and creates
    // no duplicates.
    if (fbmClass->getMember(name, true))
      continue;
    QivClassMember* newFbmClassMember = nullptr;
    try
    {
      newFbmClassMember = const_cast<QivClass*>(fbmClass)->appendMember(name, type);
    }
    catch (const std::exception& e)
    {
      getEngine()->logError("%s", e.what());
    }
    DBC_ASSERT(newFbmClassMember != nullptr);
    if (!newFbmClassMember)
      continue;
    newFbmClassMember->setNiceName(nice);
    if (log(1))
      logMessage(UString::Format("Imported db class attribute: '%s::%s[%s]'",
                                 fbmClass->getName().c_str(), name.c_str(), nice.c_str())
                     .str());
  }
}

QivFbmClass* FbmRSetExchanger::extendDbClass(const Vorn::DBC* dbLibrary, DbClass dbClass,
                                             const UString& fbmPackage) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(dbClass != nullptr);
  DBC_REQUIRE(!fbmPackage.empty());
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!dbLibrary || !dbClass || fbmPackage.empty() || !model)
    return nullptr;
  const std::string name = getFbmClassName(dbLibrary, dbClass).str();
  const QivClass*   cls  = model->getClass(fbmPackage.str(), name);
  // The class must have been defined beforehand; nothing is created here, and an unknown class
  // gives a warning and null.
  if (!cls)
  {
    getEngine()->logWarning(Vorn::Mfg::Core::E_UndefinedClass, fbmPackage.utf8(), name.c_str());
    return nullptr;
  }
  const std::vector<UString> dbAttrNames = dbLibrary->AskClassAttributeNames(dbClass);
  for (const UString& dbAttrName : dbAttrNames)
  {
    DBC_ASSERT(!dbAttrName.empty());
    // Ten numbered members are made for each attribute, to take values from joined records.
    // forEachMemberColumn numbers those records from 1 as well.
    if (!dbAttrName.empty() && hasDbClassAttrName(dbLibrary, dbClass, dbAttrName, false))
      importDbClassAttribute(dbLibrary, dbClass, dbAttrName, cls, 10);
  }
  return const_cast<QivFbmClass*>(dynamic_cast<const QivFbmClass*>(cls));
}

// The type chosen here decides which column type _importRSetAttribute and _exportRSetAttribute
// will accept for the member. An unknown letter gives null, and importDbClassAttribute then leaves
// the attribute out.
const QivClass* FbmRSetExchanger::_mapDbClassAttributeType(char zqType) const
{
  DBC_REQUIRE(zqType != '\0');
  switch (zqType)
  {
  case 'd':
    return QivDoubleClass::getInstance();
  case 'i':
    return QivIntegerClass::getInstance();
  case 's':
    return QivStringClass::getInstance();
  default:
    DBC_ASSERT(false);
    return nullptr;
  }
}

// ---- engine objects from and to records ----

QivObjList<QivFbmObject*> FbmRSetExchanger::importObjects(const Vorn::DBC* dbLibrary,
                                                          const Vorn::DBC* dbLibraryJoin,
                                                          const QivClass*  fbmClass,
                                                          const UString&   libref) const
{
  DBC_REQUIRE(dbLibrary != nullptr);
  DBC_REQUIRE(fbmClass != nullptr);
  QivObjList<QivFbmObject*> objects;
  if (!dbLibrary || !fbmClass)
    return objects;
  // The engine class is matched to a library class by its simple name. The lookup covers leaf
  // classes, so a class with library subclasses gives an empty list.
  DbClass dbClass = getDbClass(dbLibrary, nullptr, UString(fbmClass->getSimpleName()));
  if (!dbClass)
    return objects;
  // The join is optional. Without a second library, or without a class of the mapped name in it,
  // the objects are filled from the first library alone.
  DbClass joinClass = nullptr;
  if (dbLibraryJoin)
    joinClass = getDbClass(dbLibraryJoin, nullptr, getFbmClassName(dbLibrary, dbClass));
  std::unique_ptr<Vorn::RSET> rset =
      openRSet(dbLibrary, dbClass, createQueryText(dbLibrary, libref));
  if (!rset)
    return objects;
  const int librefColumn = rset->AskColumnIndex(dbLibrary->AskLibrefAttributeName().str());
  for (int r = 0; r < rset->AskNumRecords(); ++r)
  {
    auto* fbmObject = dynamic_cast<QivFbmObject*>(createObject(fbmClass));
    DBC_ASSERT(fbmObject != nullptr);
    if (!fbmObject)
      continue;
    // The object's own record is read first, under plain column names. The tool check below
    // depends on this order, since it sets the libref only if the record has not supplied one.
    importRSet(rset.get(), r, fbmObject, false);
    // A tool read from the library carries the record's library reference, whatever its class
    // names the column.
    if (auto* tool = dynamic_cast<QivFbmTool*>(fbmObject); tool && tool->getLibref().empty())
      tool->setLibref(rset->AskKey(r).str());
    if (joinClass)
    {
      DBC_ASSERT(dbLibraryJoin != nullptr);
      UString librefJoin;
      rset->AskString(r, librefColumn, &librefJoin);
      DBC_ASSERT(librefJoin.length() > 0, "strlen(librefJoin) > 0");
      // An empty libref must not reach the query: its condition would be empty, and the object
      // would be filled from every record of the join class.
      if (!librefJoin.empty())
      {
        std::unique_ptr<Vorn::RSET> joined =
            openRSet(dbLibraryJoin, joinClass, createQueryText(dbLibraryJoin, librefJoin));
        // Each joined record goes into the same object under its own number: records 0, 1 and 2
        // look for the members with the suffixes 1, 2 and 3. If the join finds nothing, the object
        // is still returned.
        for (int j = 0; joined && j < joined->AskNumRecords(); ++j)
          importRSet(joined.get(), j, fbmObject, true);
        if (joined)
          closeRSet(std::move(joined));
      }
    }
    objects.append(fbmObject);
  }
  closeRSet(std::move(rset));
  return objects;
}

void FbmRSetExchanger::exportObjects(const QivObjList<QivFbmObject*>&, const QivClass* fbmClass,
                                     const Vorn::DBC* dbLibrary1, const Vorn::DBC*) const
{
  DBC_REQUIRE(fbmClass != nullptr);
  DBC_REQUIRE(dbLibrary1 != nullptr);
}

template <class Step>
void FbmRSetExchanger::forEachMemberColumn(const QivObject* fbmObject, const Vorn::RSET* rset,
                                           int recNo, bool join, Step step) const
{
  // Pairs members with columns for both directions, so import and export follow the same rules. A
  // joined record uses its number plus one as suffix: record 0 offers its column "D" as "D_1". The
  // suffix affects the names alone; cells are still addressed by recNo and the real column index.
  // Members without a matching column are skipped.
  std::map<std::string, int> columns;
  getRSetAttrNames(rset, columns, join ? recNo + 1 : 0);
  for (const auto& [name, member] : fbmObject->getClass()->getMembers(true))
  {
    DBC_ASSERT(member != nullptr);
    if (!member || !member->getType())
      continue;
    // A member of a scalar value class is carried in one column of its flat name.
    if (!member->getType()->isBaseType())
      continue;
    const std::string flatName = Vorn::Mfg::Core::FbmObjectModel::getFlatName(name);
    const auto        column   = columns.find(_mapName2AttributeName(flatName));
    if (column != columns.end())
      step(flatName, column->second);
  }
}

// The result of each single attribute is ignored, so a cell that can't be read leaves its member
// as it was and the others are still filled.
void FbmRSetExchanger::importRSet(const Vorn::RSET* rset, int recNo, QivObject* fbmObject,
                                  bool join) const
{
  DBC_REQUIRE(rset != nullptr);
  DBC_REQUIRE(recNo >= 0);
  DBC_REQUIRE(fbmObject != nullptr);
  if (!rset || recNo < 0 || !fbmObject)
    return;
  forEachMemberColumn(fbmObject, rset, recNo, join,
                      [&](const std::string& memberName, int column)
                      { _importRSetAttribute(rset, recNo, column, fbmObject, memberName); });
}

// The mirror of importRSet: it writes into an existing record and changes just those cells whose
// column matches a member.
void FbmRSetExchanger::exportRSet(const QivObject* fbmObject, Vorn::RSET* rset, int recNo,
                                  bool join) const
{
  DBC_REQUIRE(rset != nullptr);
  DBC_REQUIRE(recNo >= 0);
  DBC_REQUIRE(fbmObject != nullptr);
  if (!rset || recNo < 0 || !fbmObject)
    return;
  forEachMemberColumn(fbmObject, rset, recNo, join,
                      [&](const std::string& memberName, int column)
                      { _exportRSetAttribute(fbmObject, memberName, rset, recNo, column); });
}

bool FbmRSetExchanger::_importRSetAttribute(const Vorn::RSET* rset, int recNo, int colNo,
                                            QivObject*         fbmObject,
                                            const std::string& fbmMemberName) const
{
  DBC_REQUIRE(rset != nullptr);
  DBC_REQUIRE(recNo >= 0);
  DBC_REQUIRE(colNo >= 0);
  DBC_REQUIRE(fbmObject != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  if (!rset || recNo < 0 || colNo < 0 || !fbmObject || fbmMemberName.empty() || !getModel())
    return false;
  const QivClassMember* fbmMember =
      getModel()->getClassMemberByFlatName(fbmObject->getClass(), fbmMemberName);
  DBC_ASSERT(fbmMember != nullptr);
  if (!fbmMember)
    return false;
  const QivClass* type       = fbmMember->getType();
  const int       columnType = rset->AskColumnType(colNo);
  QivObject*      value      = nullptr;
  if (isBooleanType(type))
  {
    DBC_ASSERT(false, "a boolean member has no column type");
    return false;
  }
  // The member's type and the column's type must agree; nothing is converted. A double member over
  // an integer column gets no value and the method returns false. The same happens when the cell
  // can't be read, so the member keeps what it had.
  if (type->isCompatible(QivIntegerClass::getInstance()) && columnType == Vorn::RSET::kInteger)
  {
    int integer = 0;
    if (rset->AskInt(recNo, colNo, &integer))
      value = new QivInteger(integer, type);
  }
  else if (type->isCompatible(QivDoubleClass::getInstance()) && columnType == Vorn::RSET::kDouble)
  {
    double number = 0.0;
    if (rset->AskDouble(recNo, colNo, &number))
      value = new QivDouble(number, type);
  }
  else if (type->isCompatible(QivStringClass::getInstance()) && columnType == Vorn::RSET::kString)
  {
    UString text;
    if (rset->AskString(recNo, colNo, &text))
      value = new QivString(QivUcString(text), type);
  }
  if (!value)
    return false;
  // The value is set under the member's own name, which may differ from the flat name that was
  // used to find it.
  return setObjectMemberValue(fbmObject, fbmMember->getName(), value);
}

// True doesn't mean that a cell was written. It is also returned when the member has no value,
// when the column's type doesn't fit, or when the cell already holds the same value. False stands
// for unusable arguments, an unknown member or a type that is not supported.
bool FbmRSetExchanger::_exportRSetAttribute(const QivObject*   fbmObject,
                                            const std::string& fbmMemberName, Vorn::RSET* rset,
                                            int recNo, int colNo) const
{
  DBC_REQUIRE(fbmObject != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  DBC_REQUIRE(recNo >= 0);
  DBC_REQUIRE(colNo >= 0);
  if (!fbmObject || fbmMemberName.empty() || recNo < 0 || colNo < 0 || !rset || !getModel())
    return false;
  const QivClassMember* fbmMember =
      getModel()->getClassMemberByFlatName(fbmObject->getClass(), fbmMemberName);
  DBC_ASSERT(fbmMember != nullptr);
  if (!fbmMember)
    return false;
  const QivClass*  fbmType  = fbmMember->getType();
  const QivObject* fbmValue = fbmObject->getMemberValue(fbmMember->getName());
  DBC_ASSERT(fbmType != nullptr);
  if (!fbmType)
    return false;
  if (isBooleanType(fbmType))
  {
    DBC_ASSERT(false, "a boolean member has no column type");
    return true;
  }
  const bool isInteger = fbmType->isCompatible(QivIntegerClass::getInstance());
  const bool isDouble  = fbmType->isCompatible(QivDoubleClass::getInstance());
  const bool isString  = fbmType->isCompatible(QivStringClass::getInstance());
  if (!isInteger && !isDouble && !isString)
    return false;
  // A member without a value has nothing to write.
  if (!fbmValue)
    return true;
  const int columnType = rset->AskColumnType(colNo);
  if (isInteger && columnType == Vorn::RSET::kInteger)
  {
    const auto* integerValue = dynamic_cast<const QivInteger*>(fbmValue);
    DBC_ASSERT(integerValue != nullptr);
    int stored = 0;
    // The cell is written only if it can't be read or holds a different number, which leaves
    // unchanged records untouched. A stored 5 against the value 6 differs by 1 and is replaced.
    if (integerValue && (!rset->AskInt(recNo, colNo, &stored) ||
                         std::fabs(static_cast<double>(stored) -
                                   static_cast<double>(integerValue->getValue())) > kSameNumber))
      rset->SetInt(recNo, colNo, static_cast<int>(integerValue->getValue()));
  }
  else if (isDouble && columnType == Vorn::RSET::kDouble)
  {
    const auto* doubleValue = dynamic_cast<const QivDouble*>(fbmValue);
    DBC_ASSERT(doubleValue != nullptr);
    double stored = 0.0;
    // The tolerance is absolute and does not grow with the number. A stored 10 against
    // 10.00000000001 differs by about 1e-11 and is kept, while a difference of 1e-9 is written.
    if (doubleValue && (!rset->AskDouble(recNo, colNo, &stored) ||
                        std::fabs(stored - doubleValue->getValue()) > kSameNumber))
      rset->SetDouble(recNo, colNo, doubleValue->getValue());
  }
  else if (isString && columnType == Vorn::RSET::kString)
  {
    const auto* stringValue = dynamic_cast<const QivString*>(fbmValue);
    DBC_ASSERT(stringValue != nullptr);
    UString    stored;
    const bool held = rset->AskString(recNo, colNo, &stored);
    // Texts are compared exactly, so a change in case or blanks is enough to write the cell. A
    // cell that can't be read is written as well.
    if (stringValue && (!held || stored.str() != stringValue->getValue().utf8()))
      rset->SetString(recNo, colNo, UString(stringValue->getValue().utf8()));
  }
  return true;
}
} // namespace Vorn::Cam
