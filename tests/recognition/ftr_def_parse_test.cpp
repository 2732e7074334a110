// The feature-definition reader: the tokens of the language as small files, the regular and token
// expressions the grammar builds, and every way a file fails, which leaves nothing behind.
#include "recognition/ftr_def_parse.h"

#include "FtrDefTestSupport.h"
#include "sys/Error.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::FtrDefTest;

namespace
{
// Feeds small definition files to the reader and compares what comes back: names, atom parameters
// and the two expressions, or the reason a read was refused. Input arrives two ways: files found
// by name go through Parse, while text written to the temporary directory goes through
// FTR_DEF_setFactory::object together with m_part. A refusal shows up in two places, an
// Error::Exception for the caller and a line in the system log. That log is shared state, so it is
// cleared before a read whose line must not be confused with an earlier one. Object and memory
// counters then show whether a failed read left something behind.
class FtrDefParseTest : public Session
{
protected:
  // The definition's names, regular expression and token expression, or the failure's log line.
  struct Outcome
  {
    bool                     parsed = false;
    std::vector<std::string> names;
    std::string              regExp, tokenExp, log;
    std::vector<std::string> firstAtomParms;
  };

  Outcome Read(const std::string& file)
  {
    Outcome out;
    // The log must hold this read's text alone, because callers compare its beginning and not just
    // search in it.
    System::Log::ClearAll();
    try
    {
      FTR_DEF_set* set                        = Parse(file);
      // Reached only when Parse returns, so an exception leaves parsed false and the other results
      // empty.
      out.parsed                              = true;
      const std::vector<FTR_DEF*> definitions = set->Definitions();
      if (!definitions.empty())
      {
        char**    names                        = nullptr;
        // Only the last definition of the file is reported; a file with several features is judged
        // by its final one.
        const int n                            = definitions.back()->ask_feature_name_list(&names);
        out.names                              = Take(names, n);
        out.regExp                             = Take(definitions.back()->ask_reg_exp());
        out.tokenExp                           = Take(definitions.back()->ask_token_exp());
        const std::vector<FTR_DEF_atom*> atoms = definitions.back()->Atoms();
        char **                          ids = nullptr, **values = nullptr;
        // A definition without atoms gives a count of zero, and ids and values stay null. The loop
        // below then adds nothing, which is why some expected parameter lists are empty.
        const int parms = atoms.empty() ? 0 : atoms.front()->ask_parms_of_atom(&ids, &values);
        const std::vector<std::string> words = Take(ids, parms), texts = Take(values, parms);
        for (int i = 0; i < parms; ++i)
          out.firstAtomParms.push_back(words[i] + "=" + texts[i]);
      }
    }
    catch (const Error::Exception& error)
    {
      // The caller sees the internal error naming the file; the reason is in the system log.
      EXPECT_EQ(error.code(), Error::kInternalErrorCode);
      // The message is searched, not compared whole, so text around this sentence doesn't matter.
      // The path has to be the one DataFile gives.
      EXPECT_NE(error.message().find("Feature definition file " + DataFile(file) +
                                     " failed to parse. See syslog file for details."),
                std::string::npos)
          << error.message();
      out.log = System::Log::SystemLogText();
    }
    return out;
  }
};

// Builds the reporter's line for one failure. For "parse error", "digit_name.def" and "2" it reads
// "FTR_DEF parse error: parse error in definition", then the file's path, then "at position 2. See
// syslog." and a line feed.
std::string errorLine(const std::string& message, const std::string& file, const std::string& at)
{
  return "FTR_DEF parse error: " + message + " in definition " + DataFile(file) + " at position " +
         at + ". See syslog.\n";
}
} // namespace

TEST_F(FtrDefParseTest, TheScannerCutsTheLanguageAsItIsWritten)
{
  // These lengths sit on both sides of the 133-character limit. An identifier of 133 passes and
  // one of 134 fails. A string's two quotes count as well: 131 digits make 133 characters and
  // pass, 132 make 134 and fail.
  const std::string h133(133, 'H'), h134(134, 'H'), s131(131, '9'), s132(132, '9');
  struct Case
  {
    const char*              file;
    std::vector<std::string> names;   // parsed: the last definition's names
    std::vector<std::string> parms;   // parsed: its first atom's parameters
    std::string              failure; // failed: the reporter's line
  };
  // A row has either expected names or a failure line; an empty failure means the file must parse.
  // The same 134-character identifier gives the length message in one file and a plain parse error
  // in the other, so the two rows aren't interchangeable.
  const Case cases[] = {
      {"whole_words.def", {"FEATURES", "CYL1", "feature"}, {"DIA=10"}, ""},
      {"definitionsx.def",
       {},
       {},
       errorLine("parse error", "definitionsx.def", "FEATURE_DEFINITIONSX")},
      {"comments.def", {"HOLE"}, {"DIA=10 # not a comment"}, ""},
      {"two_line_string.def", {"HOLE"}, {"DIA=10\nmm"}, ""},
      {"identifier_133.def", {h133}, {}, ""},
      {"identifier_134_first.def",
       {},
       {},
       errorLine("Identifier " + h134 + " is longer than 133 characters",
                 "identifier_134_first.def", h134)},
      {"identifier_134_inside.def",
       {},
       {},
       errorLine("parse error", "identifier_134_inside.def", h134)},
      {"string_131.def", {"HOLE"}, {"DIA=" + s131}, ""},
      {"string_132_first.def",
       {},
       {},
       errorLine("String \"" + s132 + "\" is longer than 133 characters", "string_132_first.def",
                 "\"" + s132 + "\"")},
      {"underscore_name.def", {}, {}, errorLine("parse error", "underscore_name.def", "_")},
      {"digit_name.def", {}, {}, errorLine("parse error", "digit_name.def", "2")},
      {"line_feeds.def", {"CBORE"}, {"DIA=10"}, ""},
      {"carriage_returns.def", {"CBORE"}, {"DIA=10"}, ""},
      {"lone_carriage_return.def",
       {},
       {},
       errorLine("parse error", "lone_carriage_return.def", "\r")},
      {"trailing_text.def", {"CBORE"}, {"DIA=10"}, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const Outcome out = Read(c.file);
    EXPECT_EQ(out.parsed, c.failure.empty());
    // A failed read is matched on the first c.failure.size() characters only: the reporter's line
    // must open the log, and whatever follows it is ignored.
    if (out.parsed)
    {
      EXPECT_EQ(out.names, c.names);
      EXPECT_EQ(out.firstAtomParms, c.parms);
    }
    else
      EXPECT_EQ(out.log.substr(0, c.failure.size()), c.failure) << out.log;
  }
  // The loop has already required both files to parse, so this can't pass by comparing two empty
  // expressions.
  EXPECT_EQ(Read("carriage_returns.def").regExp, Read("line_feeds.def").regExp);
}

TEST_F(FtrDefParseTest, PatternsBuildTheirRegularAndTokenExpressions)
{
  struct Case
  {
    const char* pattern;
    const char* regExp;
    const char* tokenExp;
  };
  // A lone atom stays bare, as in "CYL", while an atom joined to others becomes "(CYL )" with a
  // trailing blank. '&' writes both orders: CONE_IN & CYL gives one alternative for each sequence.
  // The token expression joins the names only for plain sequences; rows with '&', '|' or a
  // quantifier expect it empty. A referenced feature is replaced by its own pattern, so BASE turns
  // into "((CYL ))".
  const Case cases[] = {
      {"CYL PLANE_IN", "(CYL )(PLANE_IN )", "CYLPLANE_IN"},
      {"CONE_IN & CYL", "((CONE_IN )(CYL ))|((CYL )(CONE_IN ))", ""},
      {"CYL / + PLANE_IN", "((CYL )+)(PLANE_IN )", ""},
      {"( CYL )", "CYL", "CYL"},
      {"( CYL PLANE )", "((CYL )(PLANE ))", "CYLPLANE"},
      {"CYL", "CYL", "CYL"},
      // '&' binds weakest, then '|', then juxtaposition (to the right), then the quantifier.
      {"CYL & CONE | PLANE", "((CYL )((CONE )|(PLANE )))|(((CONE )|(PLANE ))(CYL ))", ""},
      {"CYL | CONE PLANE", "(CYL )|((CONE )(PLANE ))", ""},
      {"CYL CONE / +", "(CYL )((CONE )+)", ""},
      {"CYL CONE PLANE", "(CYL )((CONE )(PLANE ))", "CYLCONEPLANE"},
      {"CYL | CONE | PLANE", "((CYL )|(CONE ))|(PLANE )", ""},
      {"FEATURE BASE PLANE", "((CYL ))(PLANE )", "CYLPLANE"},
  };
  const std::string path = ::testing::TempDir() + "ftr_def_pattern.def";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read below. Each pass overwrites the previous pattern.
    std::ofstream(path) << "FEATURE_DEFINITIONS {\n ATOM CYL { }\n ATOM CONE { }\n ATOM PLANE { }\n"
                           " ATOM PLANE_IN { }\n ATOM CONE_IN { }\n FEATURE BASE { CYL }\n"
                           " FEATURE X { "
                        << c.pattern << " }\n}\n";
    FTR_DEF_set*   set = FTR_DEF_setFactory::object(path.c_str(), "patterns", m_part);
    const FTR_DEF* x   = set->ask_ftr_from_name("X");
    // ASSERT, not EXPECT, because the next lines dereference x.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Take(x->ask_reg_exp()), c.regExp);
    EXPECT_EQ(Take(x->ask_token_exp()), c.tokenExp);
  }
}

TEST_F(FtrDefParseTest, AFailedFileLeavesNothingAndTheNextFileParses)
{
  struct Case
  {
    const char* file;
    std::string message;
    std::string at;
  };
  // The position is the token at which the reader gave up, not always the faulty name: a duplicate
  // atom is reported at its closing brace, an undeclared one at the name itself.
  const Case cases[] = {
      {"atoms_no_feature.def", "parse error", "}"},
      {"features_no_atom.def", "parse error", "FEATURE"},
      {"duplicate_atom.def", "Duplicate atom definition: CYL", "}"},
      {"undeclared_atom.def", "Atom CONE not previously defined", "CONE"},
      {"self_reference.def", "Unknown Feature HOLE used in definition", "HOLE"},
      {"later_reference.def", "Unknown Feature BORE used in definition", "BORE"},
      // Script syntax is no part of the language: it never reaches an interpreter.
      {"script_text.def", "parse error", "["},
      {"dollar.def", "parse error", "$"},
      {"brace.def", "parse error", "exec"},
  };
  // Taken once before the loop, so every failure is measured against the same baseline and
  // leftovers would add up instead of being hidden.
  const System::Memory::Counters before = System::Memory::GetCounters();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    System::Log::ClearAll();
    EXPECT_THROW(Parse(c.file), Error::Exception);
    EXPECT_NE(System::Log::SystemLogText().find(errorLine(c.message, c.file, c.at)),
              std::string::npos)
        << System::Log::SystemLogText();
    EXPECT_EQ(DefinitionObjects(), 0) << "rolled back to the set's undo mark";
    EXPECT_EQ(System::Memory::GetCounters().areas, before.areas) << "the parse area is freed";
    EXPECT_EQ(System::Memory::GetCounters().scratchMarks, before.scratchMarks);
  }
  // Parsing a good file after nine failures shows that no state from them carries over.
  FTR_DEF_set* next = Parse("line_feeds.def");
  EXPECT_EQ(next->Definitions().size(), 1u);
  EXPECT_THROW(Parse("no_such_file.def"), Error::Exception);
  EXPECT_NE(System::Log::SystemLogText().find("Feature Definition grammar file " +
                                              DataFile("no_such_file.def") + "can not be opened"),
            std::string::npos);
}

TEST_F(FtrDefParseTest, ParserStacksStopAt10000EntriesAsAFailedParse)
{
  // Every open parenthesis stays on the stacks until its group closes.
  const auto file = [](int depth)
  {
    // Both depths share this path, so each call replaces the file. That works because a set is
    // read completely before the next file is written.
    const std::string path = ::testing::TempDir() + "ftr_def_nested.def";
    std::ofstream(path) << "FEATURE_DEFINITIONS {\n ATOM CYL { }\n FEATURE DEEP { "
                        << std::string(depth, '(') << "CYL" << std::string(depth, ')') << " }\n}\n";
    return path;
  };
  FTR_DEF_set* deep = nullptr;
  // The temporary string returned by file lives until the end of the full expression, so the
  // pointer from c_str stays valid during the call.
  EXPECT_NO_THROW(deep = FTR_DEF_setFactory::object(file(1000).c_str(), "deep", m_part));
  ASSERT_NE(deep, nullptr);
  // A thousand groups around one atom add nothing to the expression.
  EXPECT_EQ(Take(deep->ask_ftr_from_name("DEEP")->ask_reg_exp()), "CYL");
  System::Log::ClearAll();
  // Before this was a failure, an overflow left a half-read set that looked like success.
  EXPECT_THROW(FTR_DEF_setFactory::object(file(10001).c_str(), "deeper", m_part), Error::Exception);
  EXPECT_NE(System::Log::SystemLogText().find("FTR_DEF parse error: parser stack overflow"),
            std::string::npos);
  // Three objects are what the first set accounts for, with its one atom and one feature; the
  // failed read must not raise the count.
  EXPECT_EQ(DefinitionObjects(), 3) << "only the first set is left";

  // The and-operator writes both orders: patterns that double at every step are refused.
  const std::string path     = ::testing::TempDir() + "ftr_def_doubling.def";
  std::string       doubling = "FEATURE_DEFINITIONS {\n ATOM CYL { }\n FEATURE D { CYL";
  // Each added operand at least doubles the pattern's length. Twenty doublings of a single
  // character already reach 1048576, so forty steps go far past the limit although the file itself
  // stays short.
  for (int i = 0; i < 40; ++i)
    doubling += " & CYL";
  std::ofstream(path) << doubling << " }\n}\n";
  System::Log::ClearAll();
  EXPECT_THROW(FTR_DEF_setFactory::object(path.c_str(), "doubling", m_part), Error::Exception);
  EXPECT_NE(System::Log::SystemLogText().find("Pattern longer than 1048576 characters"),
            std::string::npos);
}
