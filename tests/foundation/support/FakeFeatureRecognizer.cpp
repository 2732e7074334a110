/*
 * Lets a test decide what the CAM module root's recogniser answers. Install puts the fake into one
 * global and registers a factory; the factory gives a root a Forwarder, which passes each call on
 * to the fake, so the root can own its recogniser while the test keeps the fake. Questions about
 * types are answered from a table, searches are recorded and then handed to a callback if the test
 * has set one, and several setters leave a line in a call log. The fake must outlive its
 * forwarders, so its destructor removes the factory and resets the recogniser of every part.
 */
#include "foundation/support/FakeFeatureRecognizer.h"

#include "cam/CamSchema.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureNumbering.h"
#include "sys/Error.h"

namespace Vorn::CamTest
{
namespace
{
// The fake that new forwarders will point to, not owned. There is one slot, so a later Install
// takes the place of an earlier one.
FakeFeatureRecognizer* g_installed = nullptr;

// What the CAM module root owns: every call goes to the installed fake.
class Forwarder : public Cam::IFeatureRecognizer
{
public:
  // Borrows the fake: deleting a forwarder leaves the fake and what it has recorded untouched.
  explicit Forwarder(FakeFeatureRecognizer* fake) : m_fake(fake) {}
  using Cam::IFeatureRecognizer::RecognizeFeatures;
  // Lets Behind get from the recogniser a root hands out to the fake that the test set up.
  FakeFeatureRecognizer* Fake() const { return m_fake; }

  bool HasEngine() const override { return m_fake->HasEngine(); }
  bool IsCustomizationObject(const Cam::ITypedObject* o) const override
  {
    return m_fake->IsCustomizationObject(o);
  }
  bool IsCustomizationFeature(Cam::IFeature* f) override
  {
    return m_fake->IsCustomizationFeature(f);
  }
  bool IsFbmFeatureTypeDerived(const UString& t, const UString& b) const override
  {
    return m_fake->IsFbmFeatureTypeDerived(t, b);
  }
  UString GetFbmClassSimpleName(const UString& t) const override
  {
    return m_fake->GetFbmClassSimpleName(t);
  }
  bool GetCustomizationAttributes(const UString& t, OM::TaggedObject* r,
                                  std::vector<Cam::IAttribute*>& a) override
  {
    return m_fake->GetCustomizationAttributes(t, r, a);
  }
  bool IsCustomizationAttribute(const Cam::IFeature* f, const UString& n) const override
  {
    return m_fake->IsCustomizationAttribute(f, n);
  }
  bool IsEnumAttribute(const Cam::IFeature* f, const UString& n) const override
  {
    return m_fake->IsEnumAttribute(f, n);
  }
  bool GetEnumValue(const Cam::IFeature* f, const UString& n, const UString& l,
                    int& v) const override
  {
    return m_fake->GetEnumValue(f, n, l, v);
  }
  bool IsFeatureTypeWithRoles(const Cam::IFeature* f) const override
  {
    return m_fake->IsFeatureTypeWithRoles(f);
  }
  bool IsLengthAttribute(Cam::IFeature* f, const UString& n) override
  {
    return m_fake->IsLengthAttribute(f, n);
  }
  bool HasAlternativeDirection(Cam::IFeature* f, UString& n) override
  {
    return m_fake->HasAlternativeDirection(f, n);
  }
  void ExportFeatureSubGeometry(Cam::IFeature* f, const std::vector<UString>& t) override
  {
    m_fake->ExportFeatureSubGeometry(f, t);
  }
  void                  CollectBodies(std::vector<tag_t>& b) override { m_fake->CollectBodies(b); }
  std::set<OM::Object*> GetThreads(const std::vector<tag_t>& f) override
  {
    return m_fake->GetThreads(f);
  }
  UString GetFeatureType(FEATURE_RECORD* r, bool l) const override
  {
    return m_fake->GetFeatureType(r, l);
  }
  int  GetMaxUsedFeatureID() override { return m_fake->GetMaxUsedFeatureID(); }
  void SetMaxUsedFeatureID(int n) override { m_fake->SetMaxUsedFeatureID(n); }
  std::vector<Cam::IMachiningFeature*> RecognizeFeatures(const std::vector<UString>& t,
                                                         const std::vector<tag_t>&   f) override
  {
    return m_fake->RecognizeFeatures(t, f);
  }
  void IdentifyZqFeatures(int count, const tag_t* e, const std::vector<UString>& t,
                          const std::vector<tag_t>& f, bool a, bool b, bool c,
                          std::vector<tag_t>& r) override
  {
    m_fake->IdentifyZqFeatures(count, e, t, f, a, b, c, r);
  }
  void GetIdentificationFeatureTypes(bool names, std::vector<UString>& t, bool& limited) override
  {
    m_fake->GetIdentificationFeatureTypes(names, t, limited);
  }
  FEATURE_RECORD* GetUdfOfFeature(FEATURE_RECORD* r, bool& first) const override
  {
    return m_fake->GetUdfOfFeature(r, first);
  }
  void RecognizeFeatures(int n, const tag_t* b, const std::vector<UString>& t,
                         const std::vector<tag_t>& f, bool m, bool c, bool u, const UString& s,
                         std::vector<tag_t>& found) override
  {
    m_fake->RecognizeFeatures(n, b, t, f, m, c, u, s, found);
  }
  void RecognizeZqFeatures(int n, const tag_t* e, const std::vector<UString>& t,
                           const std::vector<tag_t>& f, bool m, bool c,
                           std::vector<tag_t>& found) override
  {
    m_fake->RecognizeZqFeatures(n, e, t, f, m, c, found);
  }
  void GetParametricFeatureTypes(std::vector<UString>& t) override
  {
    m_fake->GetParametricFeatureTypes(t);
  }
  void GetMappingFeatureTypes(std::vector<UString>& t) override
  {
    m_fake->GetMappingFeatureTypes(t);
  }
  void SetIgnoreWarnings(bool i) override { m_fake->SetIgnoreWarnings(i); }
  void SetIgnoreAccessibility(bool i) override { m_fake->SetIgnoreAccessibility(i); }
  void SetDirectionVector(const std::vector<Math::Vector3>& d, double t) override
  {
    m_fake->SetDirectionVector(d, t);
  }
  bool RefindFeature(Vorn::NCFEAT* r, int p) override { return m_fake->RefindFeature(r, p); }
  void SetIgnoreExistingFeatures(bool i) override { m_fake->SetIgnoreExistingFeatures(i); }
  void SetFavoriteFeatureDirection(const Math::Vector3& d) override
  {
    m_fake->SetFavoriteFeatureDirection(d);
  }
  void Reset() override { m_fake->Reset(); }

private:
  FakeFeatureRecognizer* m_fake;
};

// Looks at the global when a recogniser is asked for, not when the factory is registered, and
// ignores which root is asking. The caller takes over the new object; without an installed fake it
// gets null.
CAM_module_recognizer* makeForwarder(CAM_module_root*)
{
  return g_installed ? new Forwarder(g_installed) : nullptr;
}
} // namespace

// Default types forming one chain, STEP3HOLE1 below STEP1HOLE below STEP; the empty parent marks
// the top.
FakeFeatureRecognizer::FakeFeatureRecognizer()
{
  DefineType("STEP", "");
  DefineType("STEP1HOLE", "STEP");
  DefineType("STEP3HOLE1", "STEP1HOLE");
}

FakeFeatureRecognizer::~FakeFeatureRecognizer()
{
  // A fake that was never installed must not take away the factory of another one that is.
  if (!m_installed)
    return;
  // Removed before the roots are reset, so that a root asking again cannot get a new forwarder to
  // the fake being destroyed.
  CAM_module_root::SetRecognizerFactory(nullptr);
  // Forwarders already handed out hold a plain pointer to this fake, so each part's root has to
  // drop its own. Parts without a module root are passed over.
  for (tag_t part : PART_cycle_parts_in_world())
    if (CAM_module_root* root = PART_ask_cam_module_root(part))
      root->ResetFeatureRecognizer();
  g_installed = nullptr;
}

void FakeFeatureRecognizer::Install()
{
  // Set before the factory is registered, because the factory answers null while this is empty.
  g_installed = this;
  m_installed = true;
  CAM_module_root::SetRecognizerFactory(&makeForwarder);
}

// Null both for a null recogniser and for one that is not a forwarder, so a test can also use it
// to check which kind a root holds.
FakeFeatureRecognizer* FakeFeatureRecognizer::Behind(const Cam::IFeatureRecognizer* recognizer)
{
  const auto* forwarder = dynamic_cast<const Forwarder*>(recognizer);
  return forwarder ? forwarder->Fake() : nullptr;
}

tag_t FakeFeatureRecognizer::MakeWorkPart()
{
  // The part and CAM classes are registered before the part is created, so a test needs no other
  // set-up for it.
  Part::RegisterPartClasses();
  CamHost::RegisterCamClasses();
  const tag_t part = PART_create_part("recognition", PART_millimetres);
  Part::Context::SetWorkPart(part);
  return part;
}

// Adds a type or redefines one. Redefining replaces the parent and the members but keeps the other
// settings of the entry, such as its roles flag and alternative direction.
void FakeFeatureRecognizer::DefineType(const std::string& name, const std::string& parent,
                                       std::vector<Member> members)
{
  Type& type   = types[name];
  type.parent  = parent;
  type.members = std::move(members);
}

// Removes the prefix only at the very start: "feature.STEP" becomes "STEP", and "STEP" stays as it
// is. The type queries can thus be given either form.
std::string FakeFeatureRecognizer::key(const UString& type) const
{
  const std::string& text   = type.str();
  const std::string  prefix = "feature.";
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

const FakeFeatureRecognizer::Type* FakeFeatureRecognizer::find(const UString& type) const
{
  // With the engine switched off no type is known, so the queries built on this method all give
  // their negative answer.
  if (!engine)
    return nullptr;
  auto it = types.find(key(type));
  return it == types.end() ? nullptr : &it->second;
}

bool FakeFeatureRecognizer::IsCustomizationObject(const Cam::ITypedObject* object) const
{
  // Asks for the object type, while the feature query below asks for the feature type; the two can
  // differ for one object.
  return object && find(object->GetObjectType());
}

bool FakeFeatureRecognizer::IsCustomizationFeature(Cam::IFeature* feature)
{
  return feature && find(feature->GetType());
}

bool FakeFeatureRecognizer::IsFbmFeatureTypeDerived(const UString& type, const UString& base) const
{
  // Both types must be known, so a type counts as derived from itself only if it is in the table.
  if (!find(type) || !find(base))
    return false;
  // Climbs from the type to the top of its chain. For STEP3HOLE1 and base STEP it compares
  // STEP3HOLE1, STEP1HOLE and STEP, and answers true at the third. Each parent named in the table
  // must be defined as well, since at() throws for a missing one.
  for (std::string name = key(type); !name.empty(); name = types.at(name).parent)
    if (name == key(base))
      return true;
  return false;
}

UString FakeFeatureRecognizer::GetFbmClassSimpleName(const UString& type) const
{
  // The answer is the parent's name, so STEP1HOLE gives STEP. An empty answer can mean either an
  // unknown type or one at the top of its chain.
  const Type* entry = find(type);
  return entry ? UString(entry->parent) : UString();
}

bool FakeFeatureRecognizer::GetCustomizationAttributes(const UString&                 featureType,
                                                       OM::TaggedObject*              root,
                                                       std::vector<Cam::IAttribute*>& attributes)
{
  const Type* entry = find(featureType);
  if (!entry)
    return false;
  // Needs the test's makeAttribute callback; without it, or where it returns null, the member is
  // skipped and the answer is still true. The attributes are added after those already in the
  // vector.
  for (const Member& member : entry->members)
    if (Cam::IAttribute* made = makeAttribute ? makeAttribute(root, member) : nullptr)
      attributes.push_back(made);
  return true;
}

bool FakeFeatureRecognizer::IsCustomizationAttribute(const Cam::IFeature* feature,
                                                     const UString&       name) const
{
  // A null feature is treated like one of an unknown type. Only the type's own members are
  // searched, not those of its parents.
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry)
    return false;
  for (const Member& member : entry->members)
    if (member.name == name.str())
      return true;
  return false;
}

bool FakeFeatureRecognizer::IsEnumAttribute(const Cam::IFeature* feature, const UString& name) const
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry)
    return false;
  for (const Member& member : entry->members)
    if (member.name == name.str())
      return !member.enumeration.empty();
  return false;
}

bool FakeFeatureRecognizer::GetEnumValue(const Cam::IFeature* feature, const UString& name,
                                         const UString& literal, int& value) const
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry)
    return false;
  for (const Member& member : entry->members)
    if (member.name == name.str())
    {
      // The value is written only when the literal is found; on each false answer the caller's
      // variable keeps what it held.
      const auto found = member.enumeration.find(literal.str());
      if (found == member.enumeration.end())
        return false;
      value = found->second;
      return true;
    }
  return false;
}

bool FakeFeatureRecognizer::IsFeatureTypeWithRoles(const Cam::IFeature* feature) const
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  return entry && entry->hasRoles;
}

bool FakeFeatureRecognizer::IsLengthAttribute(Cam::IFeature* feature, const UString& name)
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  if (!entry)
    return false;
  // The first member of that name decides; a name the type lacks is not a length.
  for (const Member& member : entry->members)
    if (member.name == name.str())
      return member.isLength;
  return false;
}

bool FakeFeatureRecognizer::HasAlternativeDirection(Cam::IFeature* feature, UString& name)
{
  const Type* entry = feature ? find(feature->GetType()) : nullptr;
  // An empty name in the table means that the type has no alternative direction, and the caller's
  // string is then left unchanged.
  if (!entry || entry->alternativeDirection.empty())
    return false;
  name = entry->alternativeDirection;
  return true;
}

// Writes one log line per type, such as "export STEP"; an empty list leaves no trace, and the
// feature is not recorded.
void FakeFeatureRecognizer::ExportFeatureSubGeometry(Cam::IFeature*, const std::vector<UString>& t)
{
  for (const UString& type : t)
    calls.push_back("export " + type.str());
}

void FakeFeatureRecognizer::CollectBodies(std::vector<tag_t>& out)
{
  // Adds to the caller's list without clearing it.
  out.insert(out.end(), bodies.begin(), bodies.end());
}

std::set<OM::Object*> FakeFeatureRecognizer::GetThreads(const std::vector<tag_t>& faces)
{
  // Threads sit on the component's faces: a face occurrence is looked up by its prototype.
  std::set<OM::Object*> found;
  // The test must therefore enter its threads under prototype faces, as an entry under an
  // occurrence's tag is not found. Because the result is a set, a thread on two of the faces
  // appears once.
  for (tag_t face : faces)
    if (auto it = threads.find(OCC_is_occurrence(face) ? OCC_ask_prototype_of_occ(face) : face);
        it != threads.end())
      found.insert(it->second);
  return found;
}

UString FakeFeatureRecognizer::GetFeatureType(FEATURE_RECORD* record, bool legacy) const
{
  // Without a callback each record has the empty type.
  return featureTypeOf ? featureTypeOf(record, legacy) : UString();
}

int FakeFeatureRecognizer::GetMaxUsedFeatureID()
{
  // The numbering itself is the library's own code; the fake supplies only the stored number and
  // the names. Answering false says that there are no session names to be had, which differs from
  // an empty list of names.
  return Cam::FeatureNumbering::GetMaxUsedFeatureID(maxUsedFeatureID,
                                                    [this](std::vector<UString>& names)
                                                    {
                                                      if (!sessionFeatureNames)
                                                        return false;
                                                      names = *sessionFeatureNames;
                                                      return true;
                                                    });
}

void FakeFeatureRecognizer::SetMaxUsedFeatureID(int lastNumberUsed)
{
  maxUsedFeatureID = lastNumberUsed;
}

std::vector<Cam::IMachiningFeature*>
FakeFeatureRecognizer::RecognizeFeatures(const std::vector<UString>& featureTypes,
                                         const std::vector<tag_t>&   faces)
{
  // This overload goes straight to its callback and is not entered in searches, unlike the
  // overload for bodies.
  return recognize ? recognize(featureTypes, faces) : std::vector<Cam::IMachiningFeature*>();
}

void FakeFeatureRecognizer::RecognizeFeatures(int count, const tag_t* searched,
                                              const std::vector<UString>& featureTypes,
                                              const std::vector<tag_t>& faceSubset, bool map,
                                              bool colour, bool udas, const UString& settings,
                                              std::vector<tag_t>& found)
{
  Search search;
  // A null array gives an empty list whatever the count says, so the pointer is not read.
  search.bodies.assign(searched, searched + (searched ? count : 0));
  search.types      = featureTypes;
  search.faceSubset = faceSubset;
  search.map        = map;
  search.colour     = colour;
  search.udas       = udas;
  search.settings   = settings;
  // Copies the directions in force at this moment, so a later Reset or new setting does not alter
  // what the record shows.
  search.directions = m_directions;
  search.tolerance  = m_directionTolerance;
  // Recorded before the callback runs, so the search is on record even if the callback throws. The
  // callback gets the local copy, which stays valid if a nested search makes the vector grow.
  searches.push_back(search);
  if (recognizeOnBodies)
    recognizeOnBodies(search, found);
}

void FakeFeatureRecognizer::RecognizeZqFeatures(int count, const tag_t* searched,
                                                const std::vector<UString>& featureTypes,
                                                const std::vector<tag_t>& faceSubset, bool map,
                                                bool colour, std::vector<tag_t>& found)
{
  Search search;
  // Marks the record as coming from this entry point, since both kinds go into the same list and
  // share one callback. The fields for udas and settings have no argument here and keep their
  // defaults.
  search.older = true;
  search.bodies.assign(searched, searched + (searched ? count : 0));
  search.types      = featureTypes;
  search.faceSubset = faceSubset;
  search.map        = map;
  search.colour     = colour;
  search.directions = m_directions;
  search.tolerance  = m_directionTolerance;
  searches.push_back(search);
  if (recognizeOnBodies)
    recognizeOnBodies(search, found);
}

void FakeFeatureRecognizer::GetParametricFeatureTypes(std::vector<UString>& out)
{
  // Adds to the caller's list, as the mapping types do below; the identification types replace it.
  for (const std::string& type : parametricTypes)
    out.emplace_back(type);
}

void FakeFeatureRecognizer::GetMappingFeatureTypes(std::vector<UString>& out)
{
  for (const std::string& type : mappingTypes)
    out.emplace_back(type);
}

void FakeFeatureRecognizer::SetIgnoreWarnings(bool ignore)
{
  // Logged as "ignoreWarnings 1" or "ignoreWarnings 0"; the flag has no effect on later answers.
  calls.push_back("ignoreWarnings " + std::to_string(ignore ? 1 : 0));
}

void FakeFeatureRecognizer::SetIgnoreAccessibility(bool ignore)
{
  calls.push_back("ignoreAccessibility " + std::to_string(ignore ? 1 : 0));
}

void FakeFeatureRecognizer::SetDirectionVector(const std::vector<Math::Vector3>& directions,
                                               double                            tolerance)
{
  // Kept for the searches that follow, until the next call or Reset. The log holds only the number
  // of directions, so their values have to be read from a search record.
  m_directions         = directions;
  m_directionTolerance = tolerance;
  calls.push_back("directions " + std::to_string(directions.size()));
}

void FakeFeatureRecognizer::IdentifyZqFeatures(int count, const tag_t* entities,
                                               const std::vector<UString>& featureTypes,
                                               const std::vector<tag_t>&, bool, bool colour, bool,
                                               std::vector<tag_t>& records)
{
  // The face subset and the unnamed flags are dropped, so the callback cannot see them. Without a
  // callback the records stay as the caller passed them.
  if (identify)
    identify(std::vector<tag_t>(entities, entities + (entities ? count : 0)), featureTypes, colour,
             records);
}

void FakeFeatureRecognizer::GetIdentificationFeatureTypes(bool, std::vector<UString>& answer, bool&)
{
  // Cleared first, so the caller gets exactly the test's list; the last argument is not written.
  answer.clear();
  for (const std::string& type : identificationTypes)
    answer.emplace_back(type.c_str());
}

FEATURE_RECORD* FakeFeatureRecognizer::GetUdfOfFeature(FEATURE_RECORD* record,
                                                       bool&           isFirstMember) const
{
  // Without a callback no record belongs to a group, and isFirstMember keeps the caller's value.
  return udfOf ? udfOf(record, isFirstMember) : nullptr;
}

bool FakeFeatureRecognizer::RefindFeature(Vorn::NCFEAT* record, int)
{
  // A record the test has not entered counts as not found again, just like one entered with false.
  auto it = refindAnswers.find(record);
  return it != refindAnswers.end() && it->second;
}

void FakeFeatureRecognizer::SetIgnoreExistingFeatures(bool ignore)
{
  calls.push_back(std::string("ignoreExisting ") + (ignore ? "1" : "0"));
}

void FakeFeatureRecognizer::SetFavoriteFeatureDirection(const Math::Vector3& d)
{
  // std::to_string writes six decimals, so the z direction is logged as "favorite 0.000000
  // 0.000000 1.000000"; a test has to compare with that form.
  calls.push_back("favorite " + std::to_string(d.X()) + " " + std::to_string(d.Y()) + " " +
                  std::to_string(d.Z()));
}

void FakeFeatureRecognizer::Reset()
{
  // Clears only the search directions and their tolerance. The type table, the recorded searches
  // and the call log stay, so a test can still check what happened before the reset.
  m_directions.clear();
  m_directionTolerance = 0.0;
  calls.push_back("reset");
}
} // namespace Vorn::CamTest
