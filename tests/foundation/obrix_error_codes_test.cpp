// The library's error table: every code's text as the host error system decodes it, localisation
// by key with the English fallback, the one-time fill and its retry after a failed localisation.
#include "foundation/obrix_error_codes.h"

#include "sys/Error.h"
#include "sys/L10N.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Vorn::Cam::ErrorCodes::DecodeWith;

constexpr const char* kContext = "obrix_error_codes";

// One request made of the localisation service while a table is filled.
struct LocalizeCall
{
  std::string context;
  std::string key;
  std::string defaultText;
  std::string note;
  bool        hasCallback;
};

// A localisation service in front of the host's: it records each request and can be told to fail
// on the n-th one, as a service does that runs out of memory or cannot open its catalogue.
struct LocalizeProbe
{
  std::mutex                lock;
  std::vector<LocalizeCall> calls;
  int                       failAtCall = -1;
};

// Each instance N gives DecodeWith its own table and one-time guard, so every test starts from an
// unfilled table whatever ran before it in this process.
template <int N> LocalizeProbe& probe()
{
  static LocalizeProbe p;
  return p;
}

template <int N>
const char* ProbedLocalize(const char* context, const char* key, const char* defaultText,
                           const char* note, Vorn::System::L10N::Callback callback)
{
  LocalizeProbe& p = probe<N>();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.calls.push_back({context ? context : "", key ? key : "", defaultText ? defaultText : "",
                       note ? note : "", callback != nullptr});
    if (static_cast<int>(p.calls.size()) == p.failAtCall)
      throw std::runtime_error("catalogue unreadable");
  }
  return Vorn::System::L10N::Localize(context, key, defaultText, note, callback);
}

template <int N> std::size_t CallCount()
{
  std::lock_guard<std::mutex> guard(probe<N>().lock);
  return probe<N>().calls.size();
}

// Message as written in the golden file: one line per code, line breaks and backslashes escaped.
std::string Escaped(const char* text)
{
  std::string out;
  for (const char* c = text; *c; ++c)
  {
    if (*c == '\n')
      out += "\\n";
    else if (*c == '\\')
      out += "\\\\";
    else
      out += *c;
  }
  return out;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream      in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ObrixErrorCodes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Vorn::System::L10N::UnregisterCatalogue(kContext);
    OBRIX_init_error_table();
  }
  void TearDown() override { Vorn::System::L10N::UnregisterCatalogue(kContext); }
};

// The whole range as the host decodes it, against the golden file of the 121 messages.
// MF_REGENERATE_GOLDEN=1 rewrites the file from what the decoder answers.
TEST_F(ObrixErrorCodes, EveryCodeOfTheRangeDecodesToItsTableText)
{
  std::ostringstream decoded;
  int                rows = 0;
  for (int code = OBRIX_ERROR_FIRST_CODE; code < OBRIX_ERROR_FIRST_CODE + OBRIX_ERROR_CODE_COUNT;
       ++code)
  {
    if (const char* text = ERROR_decode(code))
    {
      decoded << code << '\t' << Escaped(text) << '\n';
      ++rows;
    }
  }
  EXPECT_EQ(rows, 121);

  const std::string golden = std::string(MF_TEST_DATA_DIR) + "/foundation/error_table.golden";
  const char*       regen  = std::getenv("MF_REGENERATE_GOLDEN");
  if (regen && std::string(regen) == "1")
    std::ofstream(golden, std::ios::binary) << decoded.str();
  EXPECT_EQ(decoded.str(), ReadFile(golden));
}

// The cases that most easily go wrong in a hand-kept table: blanks at either end, a multi-line
// text, a localised row without a catalogue, and codes of the range that the table lacks.
TEST_F(ObrixErrorCodes, EdgeCasesOfTheTable)
{
  struct Case
  {
    int         code;
    const char* text;
  };
  const Case cases[] = {
      {3935012, "No machining knowledge library found"},
      {3935086, "Tool Diameter must be less than Thread Major Diameter. "},
      {3935098,
       " Tool Tip Length or Chamfer Length must be greater than the Depth of the chamfer."},
      {3935117, "Failed to copy machining feature, workpiece for machining feature not found."},
      {3935013, "Invalid machining knowledge library version.\n"
                "Use TZO to migrate to the current version."},
      {3935131, "Failed to generate sweep volume for operation"},
      {3935008, nullptr},
      {3935095, nullptr},
      {3935132, nullptr},
      {3935500, nullptr},
      {3939999, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.code);
    const char* text = ERROR_decode(c.code);
    if (c.text == nullptr)
      EXPECT_EQ(text, nullptr);
    else
      EXPECT_STREQ(text, c.text);
  }
}

TEST_F(ObrixErrorCodes, CutVolumeDiagnosticsAreCodesOfTheTable)
{
  const auto& codes = Vorn::Cam::ErrorCodes::kCutVolumeDiagnosticCodes;
  EXPECT_EQ(std::set<int>(std::begin(codes), std::end(codes)).size(), 26u);
  for (int code : codes)
  {
    SCOPED_TRACE(code);
    EXPECT_NE(ERROR_decode(code), nullptr);
  }
}

TEST_F(ObrixErrorCodes, RangeHasNoTextUntilTheHostRegistersTheTable)
{
  ERROR_unregister_decoder_fn(OBRIX_ERROR_FIRST_CODE);
  EXPECT_EQ(ERROR_decode(3935012), nullptr);
  OBRIX_init_error_table();
  EXPECT_STREQ(ERROR_decode(3935012), "No machining knowledge library found");
  EXPECT_STREQ(OBRIX_decode_error(3935012, reinterpret_cast<void*>(0x1)),
               "No machining knowledge library found");
}

TEST_F(ObrixErrorCodes, TableIsFilledOnceAndThenOnlyRead)
{
  ASSERT_NE(ERROR_decode(3935117), nullptr);
  const int calls = Vorn::System::L10N::LocalizeCallCount();
  EXPECT_STREQ(ERROR_decode(3935012), "No machining knowledge library found");
  EXPECT_NE(ERROR_decode(3935051), nullptr);
  EXPECT_EQ(Vorn::System::L10N::LocalizeCallCount(), calls);
}

// The 48 localised rows ask the service in table order, under the module's context, with their
// English text as the default and a translator's note; nothing else is asked.
TEST_F(ObrixErrorCodes, FillAsksTheLocalisationServiceForEachKeyedRow)
{
  EXPECT_STREQ(DecodeWith<&ProbedLocalize<1>>(3935000), "No feature knowledge library found.");
  const std::vector<LocalizeCall>& calls = probe<1>().calls;
  ASSERT_EQ(calls.size(), 48u);
  std::set<std::string> keys;
  for (const LocalizeCall& call : calls)
  {
    SCOPED_TRACE(call.key);
    EXPECT_EQ(call.context, kContext);
    EXPECT_FALSE(call.note.empty());
    EXPECT_FALSE(call.hasCallback);
    EXPECT_TRUE(keys.insert(call.key).second);
  }
  EXPECT_EQ(calls.front().key, "CAMVolumeNoLocalFeatureVolumeWarning");
  EXPECT_EQ(calls[1].key, "CAMVolumeOperationTaskNoneWarning");
  EXPECT_EQ(calls[1].defaultText, "One or more operations are present in the Unused Items folder "
                                  "in the Program Order View.\nThe calculated in process feature "
                                  "volume might not be correct.");
  EXPECT_EQ(calls.back().key, "ERROR_OBRIX_sipw_empty_toolsweep");
  EXPECT_EQ(calls.back().defaultText, "Failed to generate sweep volume for operation");
}

TEST_F(ObrixErrorCodes, CatalogueTextReplacesTheEnglishDefault)
{
  Vorn::System::L10N::RegisterCatalogue(
      kContext, {{"CAMTappingToolDiameterTooBigWarning", "Werkzeugdurchmesser zu gross."},
                 {"ERROR_OBRIX_sipw_empty_toolsweep", "Kein Schwenkvolumen."}});
  EXPECT_STREQ(DecodeWith<&ProbedLocalize<2>>(3935086), "Werkzeugdurchmesser zu gross.");
  EXPECT_STREQ(DecodeWith<&ProbedLocalize<2>>(ERROR_OBRIX_sipw_empty_toolsweep),
               "Kein Schwenkvolumen.");
  // Keys the catalogue lacks keep their English text, and fixed rows are never localised.
  EXPECT_STREQ(DecodeWith<&ProbedLocalize<2>>(ERROR_OBRIX_workpiece_for_ncfeat_not_found),
               "Failed to copy machining feature, workpiece for machining feature not found.");
  EXPECT_STREQ(DecodeWith<&ProbedLocalize<2>>(3935012), "No machining knowledge library found");

  // The language active at the first decode stays: a later catalogue does not refill the table.
  Vorn::System::L10N::RegisterCatalogue(kContext, {});
  EXPECT_STREQ(DecodeWith<&ProbedLocalize<2>>(3935086), "Werkzeugdurchmesser zu gross.");
  EXPECT_EQ(CallCount<2>(), 48u);
}

// A localisation failure part-way through the fill abandons it and passes the error on; the
// next decode fills the whole table again from its first localised row.
TEST_F(ObrixErrorCodes, FailedLocalisationLeavesTheTableToBeFilledAgain)
{
  probe<3>().failAtCall = 10;
  EXPECT_THROW(DecodeWith<&ProbedLocalize<3>>(3935117), std::runtime_error);
  ASSERT_EQ(CallCount<3>(), 10u);

  EXPECT_STREQ(DecodeWith<&ProbedLocalize<3>>(3935117),
               "Failed to copy machining feature, workpiece for machining feature not found.");
  ASSERT_EQ(CallCount<3>(), 10u + 48u);
  EXPECT_EQ(probe<3>().calls[10].key, "CAMVolumeNoLocalFeatureVolumeWarning");

  EXPECT_STREQ(
      DecodeWith<&ProbedLocalize<3>>(3935051),
      "In Process Workpiece type Local does not support the type of the selected machining "
      "feature. Switch to a different In Process Workpiece setting.");
  EXPECT_EQ(CallCount<3>(), 10u + 48u);
}

TEST_F(ObrixErrorCodes, ConcurrentFirstDecodesFillOnce)
{
  std::latch  start(2);
  const char* texts[2] = {nullptr, nullptr};
  auto        decode   = [&](int i)
  {
    start.arrive_and_wait();
    texts[i] = DecodeWith<&ProbedLocalize<4>>(3935118);
  };
  std::thread a(decode, 0);
  std::thread b(decode, 1);
  a.join();
  b.join();
  EXPECT_EQ(CallCount<4>(), 48u);
  EXPECT_STREQ(
      texts[0],
      "The source and target workpiece do not reference the same geometry as part geometry.");
  EXPECT_EQ(texts[0], texts[1]);
}
} // namespace
