/*
 * Checks how error codes are raised, turned into text and counted. The fixture registers a decoder
 * for its own code range around each test, and the raised helper turns a throwing call into an
 * exception value that can be inspected. Text goes from the table through the decoder into
 * message() and on into the system log, while foreign exceptions enter through Severe::Convert.
 * The log and the counters outlive a test, so tests clear the log or compare with a count read
 * beforehand.
 */
#include "sys/Error.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// The gap at 7001 gives the tests a code that lies in the registered range but has no text. The
// trailing blank in 7003 shows that decoding does not trim.
const ERROR_table_entry_s kTable[] = {
    {7000, "First message"},
    {7003, "Third message with a trailing blank "},
    {0, nullptr},
};

const char* decodeFromTable(int code, void*)
{
  return ERROR_decode_in_table(code, kTable);
}
// Ignores the code and answers its registration data as text, so data must point to a terminated
// string that outlives the registration.
const char* decodeOther(int, void* data)
{
  return static_cast<const char*>(data);
}

struct ErrorSystem : ::testing::Test
{
  // First code and number of codes: 7000 with 100 covers 7000..7099.
  void SetUp() override { ERROR_register_decoder_fn(7000, 100, &decodeFromTable, nullptr); }
  void TearDown() override
  {
    ERROR_unregister_decoder_fn(7000);
    // Just the overlap test registers 7050; after the others this call finds nothing registered
    // there.
    ERROR_unregister_decoder_fn(7050);
  }
};

// Answers a copy of the raised exception. Without a format the text is left to the decoder.
Vorn::Error::Exception raised(int code, const char* format = nullptr)
{
  try
  {
    // Passing the text through "%s" keeps percent signs in it from being read as conversions.
    if (format)
      ERROR_RAISE(code, "%s", format);
    ERROR_RAISE(code);
  }
  catch (const Vorn::Error::Exception& e)
  {
    return e;
  }
  ADD_FAILURE() << "ERROR_raise returned";
  return Vorn::Error::Exception(0, "", 0, "");
}
} // namespace

TEST_F(ErrorSystem, RaisedCodeIsDecodedByTheDecoderOfItsRange)
{
  const Vorn::Error::Exception e = raised(7003);
  EXPECT_EQ(e.code(), 7003);
  EXPECT_EQ(e.message(), "Third message with a trailing blank ");
  EXPECT_NE(std::string(e.file()).find("Error_test.cpp"), std::string::npos);
  EXPECT_GT(e.line(), 0);
}

TEST_F(ErrorSystem, CodesWithoutTextFallBack)
{
  struct Row
  {
    const char* what;
    int         code;
  };
  // In range but not in the table, and outside every registered range.
  for (const Row& row : {Row{"not in table", 7001}, Row{"no decoder", 9999}, Row{"below", 6999}})
  {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ERROR_decode(row.code), nullptr);
    const Vorn::Error::Exception e = raised(row.code);
    EXPECT_EQ(e.code(), row.code);
    EXPECT_EQ(e.message(), "");
    // message() stays empty, while what() falls back to the number, such as "error 7001".
    EXPECT_EQ(std::string(e.what()), "error " + std::to_string(row.code));
  }
}

TEST_F(ErrorSystem, FormattedTextWinsOverTheDecoder)
{
  EXPECT_EQ(raised(7000, "explicit 100%").message(), "explicit 100%");
}

TEST_F(ErrorSystem, OverlappingRegistrationReplacesTheOldRange)
{
  // Static because the registration still refers to it when TearDown runs, after the locals of the
  // test body are gone.
  static char other[] = "other decoder";
  ERROR_register_decoder_fn(7050, 10, &decodeOther, other);
  EXPECT_STREQ(ERROR_decode(7055), "other decoder");
  // The earlier range 7000..7099 overlapped and was dropped as a whole.
  EXPECT_EQ(ERROR_decode(7000), nullptr);
}

TEST_F(ErrorSystem, ForeignExceptionsBecomeSevereHostErrors)
{
  try
  {
    throw std::runtime_error("kernel gave up");
  }
  catch (...)
  {
    // A null exception pointer means the exception now being handled, so this call has to stay
    // inside the catch block.
    const Vorn::Error::Exception e = Vorn::Error::Severe::Convert(nullptr, "here.cpp", 12);
    EXPECT_TRUE(e.IsSevere());
    EXPECT_EQ(e.code(), Vorn::Error::kSevereErrorCode);
    EXPECT_EQ(e.message(), "kernel gave up");
    EXPECT_EQ(e.line(), 12);
  }
  const Vorn::Error::Exception host = raised(7000);
  const Vorn::Error::Exception kept =
      Vorn::Error::Severe::Convert(std::make_exception_ptr(host), "up.cpp", 40);
  // An exception that is already of the host type keeps its code; its place becomes the one given
  // to Convert.
  EXPECT_EQ(kept.code(), 7000);
  EXPECT_STREQ(kept.file(), "up.cpp");
}

TEST_F(ErrorSystem, InternalErrorCarriesItsCode)
{
  try
  {
    ERROR_internal(__FILE__, __LINE__, "invalid option: %d", 3);
  }
  catch (const Vorn::Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Vorn::Error::kInternalErrorCode);
    EXPECT_EQ(e.message(), "invalid option: 3");
  }
}

TEST_F(ErrorSystem, AcknowledgedErrorIsWrittenToTheSystemLog)
{
  Vorn::System::Log::ClearSystemLog();
  const int before = Vorn::Error::AcknowledgedCount();
  raised(7000).Acknowledge();
  EXPECT_EQ(Vorn::Error::AcknowledgedCount(), before + 1);
  EXPECT_EQ(Vorn::System::Log::SystemLogText(), "Error 7000: First message\n");
}

TEST_F(ErrorSystem, ReportedErrorKeepsItsPlaceAndIsNotAcknowledged)
{
  Vorn::System::Log::ClearSystemLog();
  const int                acknowledged = Vorn::Error::AcknowledgedCount();
  const int                reported     = Vorn::Error::ReportedCount();
  const std::runtime_error foreign("no face");
  // Here Convert takes the exception object itself, so no catch block is needed.
  Vorn::Error::Severe::Convert(foreign, "Cam_FaceAnalysis.cpp", 77).Report();
  EXPECT_EQ(Vorn::Error::ReportedCount(), reported + 1);
  EXPECT_EQ(Vorn::Error::AcknowledgedCount(), acknowledged);
  EXPECT_EQ(Vorn::System::Log::SystemLogText(), "Error 1 at Cam_FaceAnalysis.cpp:77: no face\n");
}
