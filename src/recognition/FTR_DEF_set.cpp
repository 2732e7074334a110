/*
 * Loads a set of feature definitions from a file and finds which of them describe an ordered list
 * of faces. The factory creates the set, and init_object gives it a script interpreter and lets
 * the parser fill it, undoing the work if a step fails. recognize_feature turns face codes into
 * words, tests each definition in stored order, and collects the names of all that match but the
 * atoms of just one. The interpreter is shared by these steps and lies outside the object model,
 * so it is deleted by hand both on a failed load and when the set is destroyed.
 */
#include "recognition/FTR_DEF_set.h"

#include "recognition/FTR_DEF.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/ftr_def_parse.h"
#include "script/Mom.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <cstring>
#include <exception>

namespace Vorn
{
int             FTR_DEF_set::ThisClassId = 0;
OM::AttributeId FTR_DEF_set::definition_filenameAttId, FTR_DEF_set::set_nameAttId,
    FTR_DEF_set::featuresAttId, FTR_DEF_set::interpAttId;

namespace
{
// The position in this table is the face-type code, so the order must not change: 2 gives "CYL"
// and 11 gives "CONE_IN". The suffixes written here are the ones generalise knows how to remove.
constexpr const char* kFaceTypeWords[] = {"BSURF",
                                          "PLANE",
                                          "CYL",
                                          "CONE",
                                          "SPHERE",
                                          "TORUS",
                                          "OFFSET",
                                          "SWEPT",
                                          "SPUN",
                                          "BLEND",
                                          "FOREIGN",
                                          "CONE_IN",
                                          "CONE_OUT",
                                          "TORUS_CONVEX_IN",
                                          "TORUS_CONVEX_OUT",
                                          "TORUS_CONCAVE_IN",
                                          "TORUS_CONCAVE_OUT",
                                          "PLANE_IN",
                                          "PLANE_OUT"};

// Removes the inside/outside suffixes of face-type words: an underscore and what its next letters
// announce ("_IN", "_OUT", "_CONVEX_IN", "_CONVEX_OUT", "_CONCAVE_IN", "_CONCAVE_OUT").
std::string generalise(const std::string& text)
{
  std::string out;
  // Past the end this yields a null character, so the look-ahead of up to nine places below needs
  // no length tests of its own.
  const auto  at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  for (std::size_t i = 0; i < text.size();)
  {
    std::size_t drop = 0;
    if (text[i] == '_')
    {
      // The drop counts cover the underscore and the whole suffix: 3 for "_IN", 4 for "_OUT".
      // CONVEX and CONCAVE first differ at their fourth letter, so that one is tested, and the
      // letter after the second underscore tells IN from OUT. In "_CONVEX_IN" offset 4 is V and
      // offset 8 is I, giving 10; in "_CONCAVE_OUT" offset 4 is C and offset 9 is O, giving 12.
      const char next = at(i + 1);
      if (next == 'I')
        drop = 3;
      else if (next == 'O')
        drop = 4;
      else if (next == 'C' && at(i + 4) == 'V')
        drop = at(i + 8) == 'I' ? 10 : at(i + 8) == 'O' ? 11 : 0;
      else if (next == 'C' && at(i + 4) == 'C')
        drop = at(i + 9) == 'I' ? 11 : at(i + 9) == 'O' ? 12 : 0;
    }
    // An underscore that starts no known suffix is copied like any other character. After a drop,
    // scanning goes on right behind the suffix, so "CONE_IN PLANE_OUT " becomes "CONE PLANE ".
    if (drop == 0)
      out += text[i++];
    else
      i += drop;
  }
  return out;
}

char** copyTexts(const std::vector<std::string>& texts)
{
  auto** out = static_cast<char**>(SM_alloc_persistent(texts.size() * sizeof(char*)));
  for (std::size_t i = 0; i < texts.size(); ++i)
    out[i] = SM_string_copy(texts[i].c_str());
  return out;
}
} // namespace

const char* FTR_DEF_face_type_word(int code)
{
  // The count is taken from the table, so the accepted range follows it when words are added.
  constexpr int kCount = static_cast<int>(sizeof(kFaceTypeWords) / sizeof(kFaceTypeWords[0]));
  return code >= 0 && code < kCount ? kFaceTypeWords[code] : nullptr;
}

void FTR_DEF_set::add_feature_def(FTR_DEF* definition)
{
  // Appending at the current count keeps the order of the calls, and that order decides which
  // definition ask_ftr_from_name returns and which one supplies the atoms in recognize_feature.
  Cam::Schema::SetReferenceElement(this, featuresAttId,
                                   Cam::Schema::GetArrayCount(this, featuresAttId), definition);
}

char* FTR_DEF_set::ask_file_name() const
{
  return SM_string_copy(definition_filename.c_str());
}

char* FTR_DEF_set::ask_set_name() const
{
  return SM_string_copy(set_name.c_str());
}

std::vector<FTR_DEF*> FTR_DEF_set::Definitions() const
{
  // Entries can be null when resolved from their tags, so the loops in this file test each one
  // before use.
  std::vector<FTR_DEF*> out;
  for (tag_t t : features)
    out.push_back(OM::TagToTypedPointer<FTR_DEF>(t));
  return out;
}

int FTR_DEF_set::ask_feature_list(FTR_DEF*** definitions_out) const
{
  const std::vector<FTR_DEF*> list = Definitions();
  if (definitions_out)
  {
    *definitions_out = static_cast<FTR_DEF**>(SM_alloc_persistent(list.size() * sizeof(void*)));
    // An empty vector may have a null data pointer, which memcpy must not be given, so the copy is
    // skipped then.
    if (!list.empty())
      std::memcpy(*definitions_out, list.data(), list.size() * sizeof(void*));
  }
  return static_cast<int>(list.size());
}

bool FTR_DEF_set::ask_feature_reg_exp(const char* featureName, char** reg_exp_out) const
{
  // The output is written in both cases, null for an unknown name, so the caller may test either
  // it or the return value. The copy is the caller's to free.
  const FTR_DEF* definition = ask_ftr_from_name(featureName);
  if (reg_exp_out)
    *reg_exp_out = definition ? definition->ask_reg_exp() : nullptr;
  return definition != nullptr;
}

FTR_DEF* FTR_DEF_set::ask_ftr_from_name(const char* featureName) const
{
  if (!featureName)
    return nullptr;
  for (FTR_DEF* definition : Definitions())
    if (definition)
      for (const std::string& n : definition->FeatureNames())
        if (n == featureName)
          return definition;
  return nullptr;
}

SCRIPT_interp_s* FTR_DEF_set::ask_interp() const
{
  return static_cast<SCRIPT_interp_s*>(interp);
}

void FTR_DEF_set::set_interp(SCRIPT_interp_s* interpreter)
{
  // The set takes over the interpreter passed in, because implement_destroy deletes whatever
  // pointer is stored here.
  Cam::Schema::SetMember(this, interp, static_cast<void*>(interpreter));
}

void FTR_DEF_set::recognize_feature(const FTR_DEF_face_list_s* faces, int face_count,
                                    FTR_DEF_atom*** atoms_out, char*** names_out,
                                    int* name_count_out)
{
  SCRIPT_interp_s* interpreter = ask_interp();
  // Outputs are cleared before anything can return or throw, so a caller sees null, null and 0
  // unless a match is found. Each of the three may be null if not wanted.
  if (atoms_out)
    *atoms_out = nullptr;
  if (names_out)
    *names_out = nullptr;
  if (name_count_out)
    *name_count_out = 0;
  if (face_count < 1)
    return;
  if (MACH__checking_level > 0 && faces == nullptr)
    ERROR_assertion_failed(__FILE__, __LINE__, "faces != NULL");
  // The assertion above depends on the checking level, so this test still stops a null list when
  // checks are off.
  if (!faces)
    return;
  // Scratch memory used from here on is given back to this mark on both the normal and the failing
  // path. The results are allocated as persistent, so they outlive the release.
  const CMEM_scratch_mark_t mark = CMEM_set_scratch_mark();
  try
  {
    std::vector<std::string> words;
    std::string              subject, tokens;
    for (int i = 0; i < face_count; ++i)
    {
      // A bad code must end the run here, as the lines below build strings from the word and
      // cannot take null.
      const char* word = FTR_DEF_face_type_word(faces[i].type);
      if (!word)
        ERROR_internal(__FILE__, __LINE__, "FTR_DEF recognition sent an invalid face type = %d",
                       faces[i].type);
      words.emplace_back(word);
      subject += std::string(word) + " ";
      tokens += word;
    }
    // Words are generalised one by one as well as in the joined texts, so that general[i] still
    // belongs to face i when atoms are looked up.
    std::vector<std::string> general(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
      general[i] = generalise(words[i]);
    const std::string generalSubject = generalise(subject), generalTokens = generalise(tokens);

    std::vector<std::string>   names;
    std::vector<FTR_DEF_atom*> atoms(words.size(), nullptr);
    // All definitions are tried, without stopping at the first match, because one candidate may be
    // known under several features.
    for (const FTR_DEF* definition : Definitions())
    {
      if (!definition)
        continue;
      const std::string& regExp   = definition->RegExp();
      const std::string& tokenExp = definition->TokenExp();
      // The choice holds for the whole definition, not for each word. Once a definition uses
      // "CONE_IN", a bare "PLANE" in it matches only code 1 and no longer PLANE_IN or PLANE_OUT.
      const bool         specific =
          regExp.find("_IN") != std::string::npos || regExp.find("_OUT") != std::string::npos;
      const std::string& useSubject = specific ? subject : generalSubject;
      const std::string& useTokens  = specific ? tokens : generalTokens;
      bool               matched    = false;
      // Faces CYL and PLANE_IN give the general tokens "CYLPLANE", which equals the token
      // expression of "(CYL)(PLANE)". With a token expression present the regular expression is
      // not tried, so such definitions match even without an interpreter.
      if (!tokenExp.empty())
        matched = tokenExp == useTokens;
      else if (interpreter)
      {
        // The whole subject must match the whole pattern, alternatives included.
        const std::string pattern = "^(?:" + regExp + ")$";
        // Only a result of 1 counts as a match. The subject already ends in a blank, and the
        // second try adds one more.
        matched =
            SCRIPT_regexp_match(interpreter, useSubject.c_str(), pattern.c_str(), nullptr) == 1 ||
            SCRIPT_regexp_match(interpreter, (useSubject + " ").c_str(), pattern.c_str(),
                                nullptr) == 1;
      }
      if (!matched)
        continue;
      // Taken before the names are added. A matching definition that has no names leaves the list
      // empty, so the next match can still supply the atoms.
      const bool first = names.empty();
      for (const std::string& n : definition->FeatureNames())
        names.push_back(n);
      if (first && !names.empty())
      {
        const std::vector<FTR_DEF_atom*> own = definition->Atoms();
        for (std::size_t i = 0; i < words.size(); ++i)
        {
          // The lookup must use the same form of the word as the match did, or a general atom
          // "PLANE" would not be found for a PLANE_IN face. It goes by word and not by position,
          // so two CYL faces both get the first CYL atom.
          const std::string& word = specific ? words[i] : general[i];
          for (FTR_DEF_atom* atom : own)
            if (atom && word == atom->ask_name())
            {
              atoms[i] = atom;
              break;
            }
        }
      }
    }
    // Results are written only after the loop, so an error during matching leaves the outputs
    // cleared. The atom array has face_count entries, while the name count can differ from it.
    if (!names.empty())
    {
      if (atoms_out)
      {
        *atoms_out = static_cast<FTR_DEF_atom**>(SM_alloc_persistent(atoms.size() * sizeof(void*)));
        std::memcpy(*atoms_out, atoms.data(), atoms.size() * sizeof(void*));
      }
      if (names_out)
        *names_out = copyTexts(names);
      if (name_count_out)
        *name_count_out = static_cast<int>(names.size());
    }
    CMEM_release_to_scratch_mark(mark);
  }
  catch (...)
  {
    // The error is reported, the scratch memory released, and the same exception passed on, so the
    // caller must still handle it.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    CMEM_release_to_scratch_mark(mark);
    throw;
  }
}

void FTR_DEF_set::dump() const
{
  ERROR_lprintf("\nFTR_DEF: Feature Set\n");
  ERROR_lprintf("========================\n");
  ERROR_lprintf("Definition file: %s\n", definition_filename.c_str());
  ERROR_lprintf("Set name: %s\n", set_name.c_str());
  ERROR_lprintf("\nContains the following feature definitions:\n");
  for (const FTR_DEF* definition : Definitions())
    if (definition)
      definition->dump();
}

void FTR_DEF_set::init_object(const char* definitionFilename, const char* setName, tag_t owner)
{
  if (MACH__checking_level > 0)
  {
    // These tests run only when checking is on. Otherwise a null argument becomes an empty text
    // further down.
    if (!definitionFilename)
      ERROR_assertion_failed(__FILE__, __LINE__, "feature_definition_filename != NULL");
    if (!setName)
      ERROR_assertion_failed(__FILE__, __LINE__, "set_name != NULL");
  }
  // The mark is set before the members are filled, so that undoing to it covers all model changes
  // made below. If it cannot be set, nothing has been changed yet.
  UNDO_mark_t undoMark = 0;
  if (UNDO_set_mark(UNDO_invisible, "Feature Definition", &undoMark) != 0)
    ERROR_internal(__FILE__, __LINE__, "Feature Definition parsing can not setan UNDO mark");
  const CMEM_scratch_mark_t memoryMark = CMEM_set_scratch_mark();
  try
  {
    OM::TaggedObject::init_object(owner);
    // The file name and the interpreter must be in place before the parse, which is handed the set
    // and reads the name from this member.
    Cam::Schema::SetMember(this, definition_filename,
                           std::string(definitionFilename ? definitionFilename : ""));
    Cam::Schema::SetMember(this, set_name, std::string(setName ? setName : ""));
    set_interp(SCRIPT_create_interpreter());
    FTR_DEF_parse_file(this, definition_filename.c_str());
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    // The parse run has released what it held; this is harmless then and needed when the
    // failure came before it.
    FTR_DEF_release_parse();
    // The interpreter is no object of the model: undo would forget it, not delete it.
    if (interp)
      SCRIPT_delete_interpreter(static_cast<SCRIPT_interp_s*>(interp));
    // Cleared at once so that implement_destroy cannot delete the same interpreter a second time
    // when the factory discards the set.
    interp = nullptr;
    UNDO_undo_to_mark(undoMark);
    UNDO_delete_mark(undoMark);
    CMEM_release_to_scratch_mark(memoryMark);
    throw;
  }
  // On success only the mark goes and the changes stay. Both marks are released on either path.
  UNDO_delete_mark(undoMark);
  CMEM_release_to_scratch_mark(memoryMark);
}

void FTR_DEF_set::implement_destroy()
{
  // The interpreter is null after a failed load or if none was set, and there is nothing to delete
  // then.
  if (interp)
    SCRIPT_delete_interpreter(static_cast<SCRIPT_interp_s*>(interp));
  interp = nullptr;
}

FTR_DEF_set* FTR_DEF_setFactory::object(const char* definitionFilename, const char* setName,
                                        tag_t owner)
{
  // Creation and filling are separate steps, so the object already exists when init_object throws
  // and has to be deleted here before the error goes on.
  auto* set = Cam::Schema::NewObject<FTR_DEF_set>();
  try
  {
    set->init_object(definitionFilename, setName, owner);
  }
  catch (...)
  {
    // The set was made before its undo mark; a set that failed to read its file is no set.
    OM_delete_object(set);
    throw;
  }
  return set;
}
} // namespace Vorn
