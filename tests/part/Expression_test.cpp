/*
 * Checks expressions against two parts, one metric and one imperial, that each test gets in a
 * fresh session. Creation returns a tag, which EXP_ask_exp_of_tag turns into the object that
 * value, unit and text queries take. Numbers go in and out in the unit of the owning part, while
 * the object stores its own unit. The tests go from reading and editing values, through lookup by
 * name and refusal of bad input, to undo and a save and reload, after which tags must be looked up
 * anew by name.
 */
#include "part/Expression.h"

#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Vorn;

namespace
{
class ExpressionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The reset has to come before the parts are made, since it empties the session and would
    // leave both tags pointing at nothing.
    OM::ResetSessionForTesting();
    m_mm   = PART_create_part("metric", PART_millimetres);
    m_inch = PART_create_part("imperial", PART_inches);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  tag_t m_mm = NULL_TAG, m_inch = NULL_TAG;
};

// Evaluator used to replace the default one: it reads the stored value and does not change it, so
// 0.004 evaluates to 0.002 while m_value stays 0.004.
double halfOf(const PARM_CONSTRAINT* c)
{
  return c->m_value / 2.0;
}
} // namespace

// A length expression of an inch part answers inches; a millimetre caller converts by the unit.
TEST_F(ExpressionTest, InchExpressionReadByMillimetreCallerConvertsByTheUnit)
{
  const tag_t depth  = EXP_create_exp(m_inch, "DEPTH", 2.0, "in");
  // Created in millimetres inside an inch part, so its value in part units is 12.7 / 25.4 = 0.5.
  const tag_t offset = EXP_create_exp(m_inch, "OFFSET", 12.7, "mm");
  const tag_t angle  = EXP_create_exp(m_inch, "ANGLE", 90.0, "deg");
  const tag_t count  = EXP_create_exp(m_inch, "COUNT", 4.0, "");

  const Part::Unit* unit = EXP_ask_unit_type(EXP_ask_exp_of_tag(depth));
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->GetMeasure() == Part::Unit::MeasureRef(0));
  // An angle has a unit too, but of another measure; only the count, created with an empty unit
  // name, has none and answers null.
  EXPECT_FALSE(EXP_ask_unit_type(EXP_ask_exp_of_tag(angle))->GetMeasure() ==
               Part::Unit::MeasureRef(0));
  EXPECT_EQ(EXP_ask_unit_type(EXP_ask_exp_of_tag(count)), nullptr);

  // The two parts' default length units serve as source and target of the conversion: 2.0 in *
  // 25.4 = 50.8 mm.
  const Part::Unit* inch = Part::Unit::DefaultOfPart(m_inch, Part::Unit::MeasureRef(0));
  const Part::Unit* mm   = Part::Unit::DefaultOfPart(m_mm, Part::Unit::MeasureRef(0));
  const double      v    = EXP_ask_value_of_exp(EXP_ask_exp_of_tag(depth));
  EXPECT_DOUBLE_EQ(v, 2.0);
  EXPECT_NEAR(Part::Unit::Convert(v, inch, mm), 50.8, 1e-12);
  // A millimetre expression inside the inch part answers in the part's unit.
  EXPECT_NEAR(EXP_ask_value_of_exp(EXP_ask_exp_of_tag(offset)), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp(EXP_ask_exp_of_tag(count)), 4.0);
  // The value text is the part-unit value, as a user reads it.
  EXPECT_EQ(EXP_ask_value_text(EXP_ask_exp_of_tag(offset)).str(), "0.5");
  // A whole value prints without a decimal point, a string expression prints its text, and a null
  // expression gives an empty text.
  EXPECT_EQ(EXP_ask_value_text(EXP_ask_exp_of_tag(count)).str(), "4");
  EXPECT_EQ(EXP_ask_value_text(EXP_ask_exp_of_tag(EXP_create_string_exp(m_inch, "CALL", "M10x1.5")))
                .str(),
            "M10x1.5");
  EXPECT_EQ(EXP_ask_value_text(nullptr).str(), "");
  // Length and angle are different measures, so there is no factor between them and the conversion
  // throws.
  EXPECT_THROW(Part::Unit::Convert(1.0, inch, Part::Unit::Find("deg")), Vorn::Error::Exception);

  // Editing takes the value in part units as well.
  EXP_edit_value(EXP_ask_exp_of_tag(offset), 1.0);
  // m_value is in the expression's own unit: the edit to 1.0 in is stored as 25.4 because this
  // expression was created in mm.
  EXPECT_DOUBLE_EQ(EXP_ask_exp_of_tag(offset)->m_value, 25.4);
  EXPECT_TRUE(UPDATE_is_entity_logged(offset)) << "what the expression drives must hear of it";
  UPDATE_do_update();
}

TEST_F(ExpressionTest, TableOfAPartFindsByNameAndRefusesBadNames)
{
  const tag_t a    = EXP_create_exp(m_mm, "p1", 10.0, "mm");
  const tag_t form = EXP_create_string_exp(m_mm, "Callout", UString("M10x1.5"));
  const tag_t c    = PARM_CONSTRAINT_create(m_mm, "gap", 0.004);
  // Numeric expressions, string expressions and constraints share one table, listed in creation
  // order.
  EXPECT_EQ(EXP_ask_exps_of_part(m_mm), (std::vector<tag_t>{a, form, c}));
  EXPECT_TRUE(EXP_ask_exps_of_part(m_inch).empty());
  EXPECT_EQ(EXP_generic_ask_exp_of_var(m_mm, "Callout", 0), form);
  // The lookup is case-sensitive and confined to the given part; a miss answers NULL_TAG and
  // raises nothing.
  EXPECT_EQ(EXP_generic_ask_exp_of_var(m_mm, "callout", 0), NULL_TAG);
  EXPECT_EQ(EXP_generic_ask_exp_of_var(m_inch, "p1", 0), NULL_TAG);
  EXPECT_EQ(ExpDq::AskValueOfStringExp(EXP_ask_exp_of_tag(form)).str(), "M10x1.5");
  // Asking an expression for the other kind of value is no error: a number has an empty string
  // value and a string has the number 0.0.
  EXPECT_TRUE(ExpDq::AskValueOfStringExp(EXP_ask_exp_of_tag(a)).empty());
  EXPECT_EQ(EXP_ask_value_of_exp(EXP_ask_exp_of_tag(form)), 0.0);

  // A constraint evaluates in kernel units, by default to its stored value.
  auto* constraint = dynamic_cast<PARM_CONSTRAINT*>(EXP_ask_exp_of_tag(c));
  ASSERT_NE(constraint, nullptr);
  EXPECT_DOUBLE_EQ(PARM_CONSTRAINT_ask_eval_fn(constraint)(constraint), 0.004);
  // The evaluator belongs to the constraint and is passed the constraint again when called, so the
  // caller fetches it and supplies the argument.
  PARM_CONSTRAINT_set_eval_fn(constraint, &halfOf);
  EXPECT_DOUBLE_EQ(PARM_CONSTRAINT_ask_eval_fn(constraint)(constraint), 0.002);

  const struct
  {
    const char* name;
    const char* unit;
    int         code;
  } bad[] = {{"p1", "mm", Attr::kErrorDuplicateExp},
             {"", "mm", Attr::kErrorBadExpName},
             {"1st", "mm", Attr::kErrorBadExpName},
             {"a-b", "mm", Attr::kErrorBadExpName},
             {"q", "furlong", Attr::kErrorBadUnit}};
  // The first row repeats a name already in the part; the next three are empty, start with a digit
  // or contain a hyphen. The last has a good name, so only its unit can be refused.
  for (const auto& row : bad)
  {
    SCOPED_TRACE(row.name);
    try
    {
      EXP_create_exp(m_mm, row.name, 1.0, row.unit);
      ADD_FAILURE() << "no error raised";
    }
    catch (const Vorn::Error::Exception& e)
    {
      EXPECT_EQ(e.code(), row.code);
    }
  }
  EXPECT_EQ(EXP_ask_exps_of_part(m_mm).size(), 3u) << "a refused expression leaves nothing";
}

TEST_F(ExpressionTest, ExpressionsSurviveUndoAndPartFiles)
{
  const tag_t depth = EXP_create_exp(m_inch, "DEPTH", 2.0, "in");
  UNDO_mark_t mark  = 0;
  // The mark lies after DEPTH is created, so the undo takes back the edit from 2.0 to 3.0 and
  // removes WIDTH, but keeps DEPTH.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "edit", &mark), 0);
  EXP_edit_value(EXP_ask_exp_of_tag(depth), 3.0);
  EXP_create_exp(m_inch, "WIDTH", 1.0, "in");
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp(EXP_ask_exp_of_tag(depth)), 2.0);
  EXPECT_EQ(EXP_generic_ask_exp_of_var(m_inch, "WIDTH", 0), NULL_TAG);

  EXP_create_string_exp(m_inch, "Form", UString("UNC"));
  // The reload starts a new session, so tags from before it are not used again; both expressions
  // are found by name in the returned part.
  const tag_t part = Vorn::Test::ReloadInFreshSession(m_inch, "expression_test.prt");
  const tag_t back = EXP_generic_ask_exp_of_var(part, "DEPTH", 0);
  ASSERT_NE(back, NULL_TAG);
  EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp(EXP_ask_exp_of_tag(back)), 2.0);
  EXPECT_STREQ(EXP_ask_unit_type(EXP_ask_exp_of_tag(back))->Name(), "in");
  EXPECT_EQ(
      ExpDq::AskValueOfStringExp(EXP_ask_exp_of_tag(EXP_generic_ask_exp_of_var(part, "Form", 0)))
          .str(),
      "UNC");
}
