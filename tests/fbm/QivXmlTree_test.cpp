/*
 * Checks an XML reader in three ways: against trees written out by hand, against pugixml's reading
 * of the same bytes, and against the offsets and messages given for damaged input. Both readers'
 * results go through a pair of dump overloads that print the same one-line notation, so a plain
 * string comparison covers names, attributes, order and nesting. Fault offsets are turned into
 * line numbers before they are compared. Later tests cover deep nesting, UTF-8 checking, the
 * loaders that report XML faults as exceptions, and the storage passed from one tree to the next.
 */
#include "fbm/QivXmlTree.h"

#include "fbm/QivException.h"
#include "fbm/QivKnowledge.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The tree in one line: name{attribute=value,...}(children), texts in '', sections in [].
std::string dump(QivXmlNode node)
{
  if (node.kind() == QivXmlKind::Text)
    return "'" + std::string(node.valueView()) + "'";
  if (node.kind() == QivXmlKind::CData)
    return "[" + std::string(node.valueView()) + "]";
  std::string out(node.nameView());
  if (node.attributeCount())
  {
    out += "{";
    for (const QivXmlAttribute attribute : node.attributes())
      out += std::string(attribute.nameView()) + "=" + std::string(attribute.valueView()) + ",";
    // Each attribute leaves a trailing comma, and the last one becomes the closing brace:
    // "{v=1,w=2," ends as "{v=1,w=2}". This needs at least one attribute, which the count above
    // ensures; with none it would overwrite the opening brace.
    out.back() = '}';
  }
  if (node.firstChild())
  {
    out += "(";
    // Recurses once per level, so it suits shallow trees only; the deep nesting test walks down by
    // firstChild instead.
    for (const QivXmlNode child : node.children())
      out += dump(child);
    out += ")";
  }
  return out;
}

// The same line from pugixml's reading of the text, the way the engine's files were read before.
std::string dump(pugi::xml_node node)
{
  // Must stay in step with the overload above, mark for mark, since the tests compare the two
  // outputs as strings.
  if (node.type() == pugi::node_pcdata)
    return "'" + std::string(node.value()) + "'";
  if (node.type() == pugi::node_cdata)
    return "[" + std::string(node.value()) + "]";
  std::string out = node.name();
  if (node.first_attribute())
  {
    out += "{";
    for (const pugi::xml_attribute attribute : node.attributes())
      out += std::string(attribute.name()) + "=" + attribute.value() + ",";
    out.back() = '}';
  }
  if (node.first_child())
  {
    out += "(";
    for (const pugi::xml_node child : node.children())
      out += dump(child);
    out += ")";
  }
  return out;
}

// Gives the reference reading. With parse_default pugixml leaves comments, instructions, the
// declaration and the DOCTYPE out of its tree and drops whitespace-only text, which is what the
// expected trees assume. The encoding is fixed to UTF-8 so that pugixml does not guess it from the
// first bytes.
std::string pugiDump(const std::string& text)
{
  pugi::xml_document document;
  // A refusal becomes an ordinary string, so it shows up as a mismatch against the expected tree
  // instead of needing a check of its own.
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
    return "refused";
  return dump(document.document_element());
}

int lineAt(const std::string& text, std::size_t offset)
{
  // Lines count from 1, and a newline at the offset itself still belongs to the line it ends. In
  // "<a>\n<b>\n</c>" the offset of "</c>" is 8, two newlines come before it, and the result is 3.
  // The offset is capped at the text's size so that the end iterator stays in range.
  return 1 +
         static_cast<int>(std::count(
             text.begin(), text.begin() + static_cast<long>(std::min(offset, text.size())), '\n'));
}
} // namespace

TEST(QivXmlTreeTest, DecodesWhatTheEngineFilesHoldAsBefore)
{
  struct Case
  {
    const char* name;
    std::string text;
    const char* tree;
  };
  // Some expected trees rest on fine points. "&#X43;" stays as written because only a small x
  // begins a hexadecimal reference, and "&#65 " stays because it has no semicolon. "\r\n" counts
  // as one line end, so it gives one space in an attribute value and one "\n" in text. "&#32;"
  // survives as a text of one space, since whitespace is judged before references are decoded. An
  // empty section still makes a node, "[]", while the bare newline after it makes none.
  const Case cases[] = {
      {"declaration, comments, instructions",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<a><?pi x?><b/><!--c--></a>"
       "\n<!-- after -->\n",
       "a(b)"},
      {"doctype skipped, never expanded",
       "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\"> <!-- ]> --> ]>\n<a v=\"&x;\"/>",
       "a{v=&x;}"},
      {"predefined entities", "<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;b&gt; &amp;amp;</a>",
       "a{v=<>&\"'}('<b> &amp;')"},
      {"character references to UTF-8", "<a v=\"&#65;&#x42;&#X43;\">&#xE9;&#8364;&#x1F600;&#9;</a>",
       "a{v=AB&#X43;}('\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\t')"},
      {"an '&' that begins no reference stays",
       "<a v=\"R&D &amp &#; &#x; &#65 &secret;\">x & y</a>",
       "a{v=R&D &amp &#; &#x; &#65 &secret;}('x & y')"},
      {"line ends in text", "<a>\r\n x\r\ny\rz\n</a>", "a('\n x\ny\nz\n')"},
      {"whitespace in attribute values", "<a v=\"x\r\ny\tz\nw\rq\" u=' \"  '/>",
       "a{v=x y z w q,u= \"  }"},
      {"'<' in an attribute value", "<a type=\"Qiv.List<Qiv.Length>\"/>",
       "a{type=Qiv.List<Qiv.Length>}"},
      {"whitespace-only text dropped, other text kept whole",
       "<a>\n  <b> x </b>\n  <c>&#32;</c>\n</a>", "a(b(' x ')c(' '))"},
      {"text split by a comment", "<a>x<!-- c -->y</a>", "a('x''y')"},
      {"sections kept as written, split around ]]>",
       "<a><![CDATA[x<y>&amp;]]]]><![CDATA[>z]]><![CDATA[]]>\n<![CDATA[\r\n]]></a>",
       "a([x<y>&amp;]]][>z][][\n])"},
      {"spaces in tags", "<a\n  v = \"1\"\n  w='2'\n></a >", "a{v=1,w=2}"},
      {"names", "<a:b.c-d_e _f=\"\" g1=\"x\"/>", "a:b.c-d_e{_f=,g1=x}"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QivXmlTree tree;
    // Stops the whole test on a refusal, because there would be no tree to compare.
    ASSERT_TRUE(tree.parse(c.text)) << tree.error();
    EXPECT_EQ(dump(tree.root()), c.tree);
    // The same literal is held against pugixml, so a wrong expectation cannot pass merely because
    // the new reader agrees with it.
    EXPECT_EQ(pugiDump(c.text), c.tree);
  }
}

TEST(QivXmlTreeTest, RefusesDamagedTextsAtTheLineOfTheFault)
{
  struct Case
  {
    const char* name;
    std::string text;
    // Only a part of the message, looked up with find, so the rest of the wording may change
    // without breaking the case.
    const char* reason;
    int         line;
  };
  const Case cases[] = {
      {"empty", "", "no root element", 1},
      {"comment only", "<!-- x -->\n", "no root element", 2},
      {"mismatched tags", "<a>\n<b>\n</c>\n</a>", "</c> closes <b>", 3},
      {"end tag longer", "<a>\n</ab>", "</ab> closes <a>", 2},
      {"unclosed", "<a>\n  <b>\n  </b>\n", "<a> is not closed", 1},
      {"truncated end tag", "<a>\n</a", "end tag of <a> is not closed", 2},
      {"truncated start tag", "<a>\n<b v=\"1\"", "the text ends inside the start tag of <b>", 2},
      {"truncated value", "<a>\n<b v=\"1/>\n</a>", "value of attribute 'v' of <b> is not closed",
       2},
      {"second root", "<a/>\n<b/>", "a second root element", 2},
      {"text after the root", "<a/>\ntext", "text after the root element", 2},
      {"text before the root", "text\n<a/>", "text before the root element", 1},
      {"end tag outside the root", "<a/>\n</a>", "an end tag outside the root", 2},
      {"value without quotes", "<a>\n<b v=1/></a>", "value of attribute 'v' of <b> is not quoted",
       2},
      {"attribute without '='", "<a>\n<b v/></a>", "attribute 'v' of <b> has no '='", 2},
      {"no space between attributes", "<a>\n<b v=\"1\"w=\"2\"/></a>", "no space before", 2},
      {"bad character in a tag", "<a>\n<b \"x\"/></a>", "a bad character in the start tag", 2},
      {"'/' not closing", "<a/ >", "is not '/>'", 1},
      {"no element name", "<a>\n< b/></a>", "'<' begins no element name", 2},
      {"unterminated comment", "<a>\n<!-- x\n</a>", "a comment is not closed", 2},
      {"unterminated section", "<a>\n<![CDATA[x\n</a>", "a character section is not closed", 2},
      {"unterminated instruction", "<a>\n<?pi x\n</a>", "a processing instruction is not closed",
       2},
      {"unterminated doctype", "<!DOCTYPE a [\n<!ENTITY x 'y'>\n", "a DOCTYPE is not closed", 1},
      {"element in a doctype", "<!DOCTYPE a [\n<a/>]><a/>", "'<' in a DOCTYPE begins no", 2},
      {"doctype inside the root", "<a>\n<!DOCTYPE a></a>", "a DOCTYPE inside an element", 2},
      {"bad '<!'", "<a>\n<!x></a>", "'<!' begins no comment", 2},
      {"reference to NUL", "<a>\n<b v=\"x&#0;y\"/></a>", "'&#0;' refers to no XML character", 2},
      {"reference to a surrogate", "<a>\n&#xD800;</a>", "'&#xD800;' refers to no XML", 2},
      {"reference past U+10FFFF", "<a>\n&#1114112;</a>", "refers to no XML character", 2},
      {"reference that overflows", "<a>\n&#99999999999999999999;</a>", "refers to no XML", 2},
      {"NUL byte", std::string("<a>\nx\0y</a>", 11), "a NUL byte", 2},
      {"attribute twice", "<a>\n<b v=\"1\" w=\"2\"\n v=\"3\"/></a>",
       "attribute 'v' of <b> is given twice", 3},
      {"attribute twice, element open", "<a v='1' v='1'>\n</a>", "attribute 'v' of <a> is given",
       1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QivXmlTree tree;
    EXPECT_FALSE(tree.parse(c.text));
    EXPECT_NE(tree.error().find(c.reason), std::string::npos) << tree.error();
    EXPECT_EQ(lineAt(c.text, tree.errorOffset()), c.line) << tree.error();
    // A refused text leaves no partial tree behind, so a caller can test the root alone.
    EXPECT_FALSE(tree.root());
  }
}

TEST(QivXmlTreeTest, DeepNestingNeedsNoCallStack)
{
  // Deep enough that a reader using one call per level would be likely to exhaust a usual thread
  // stack.
  constexpr int kDepth = 200000;
  std::string   text;
  for (int i = 0; i < kDepth; ++i)
    text += "<a>";
  QivXmlTree tree;
  // Every element is still open here, so the refusal path meets the full depth too. The same tree
  // then parses the completed text, which shows that a failed parse leaves it usable.
  EXPECT_FALSE(tree.parse(text));
  EXPECT_NE(tree.error().find("<a> is not closed"), std::string::npos);
  for (int i = 0; i < kDepth; ++i)
    text += "</a>";
  ASSERT_TRUE(tree.parse(text)) << tree.error();
  int depth = 0;
  for (QivXmlNode node = tree.root(); node; node = node.firstChild())
    ++depth;
  EXPECT_EQ(depth, kDepth);
}

TEST(QivXmlTreeTest, OffsetsAreWhereNamesAndTextsBeginInTheFile)
{
  // The two references shrink from ten bytes to two when decoded. The text "x" begins at byte 24
  // of the source but would be at 16 if decoded bytes were counted, so this input tells the two
  // apart.
  const std::string text = "<a>\n  <b v=\"&amp;&amp;\">x&amp;y</b><![CDATA[z]]>\n</a>";
  QivXmlTree        tree;
  ASSERT_TRUE(tree.parse(text)) << tree.error();
  const QivXmlNode b = tree.root().firstChild();
  // An element's offset is that of its name, one past the '<': 7 here, not 6. A section's offset
  // likewise skips its opening mark and points at the content.
  EXPECT_EQ(b.offset(), text.find("b v"));
  EXPECT_EQ(b.firstChild().offset(), text.find("x&"));
  EXPECT_EQ(b.nextSibling().offset(), text.find("z]"));
  EXPECT_STREQ(b.attribute("v").value(), "&&");
  EXPECT_STREQ(b.text(), "x&y");
  EXPECT_FALSE(b.attribute("w"));
  // A missing attribute tests false yet still yields an empty string, not null, so its value can
  // be read without a check. Only the test above tells it from an attribute that is present but
  // empty.
  EXPECT_STREQ(b.attribute("w").value(), "");
  // A section counts as text; whitespace between elements does not.
  EXPECT_TRUE(tree.root().hasText());
  EXPECT_TRUE(b.hasText());
  // Parsing again replaces the tree, so the node b taken from the first parse is not used past
  // this point.
  ASSERT_TRUE(tree.parse("<a>\n  <b/>\n</a>")) << tree.error();
  EXPECT_FALSE(tree.root().hasText());
}

// The UTF-8 check runs as the text is copied, sixteen bytes at a time: a fault is found at its
// byte wherever it falls against those blocks, a character across two blocks is kept whole, and a
// fault anywhere is reported before a NUL byte or a damaged tag.
TEST(QivXmlTreeTest, RefusesTextsThatAreNotUtf8AtTheirFirstBadByte)
{
  struct Sequence
  {
    const char* name;
    std::string bytes;
    bool        good;
  };
  // The cases sit on both sides of the encoding's limits: ED 9F BF is U+D7FF, the last code point
  // before the surrogates, and F4 90 80 80 would be U+110000, one past the end of Unicode.
  const std::vector<Sequence> sequences = {
      {"e acute", "\xC3\xA9", true},
      {"euro sign", "\xE2\x82\xAC", true},
      {"last before surrogates", "\xED\x9F\xBF", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"continuation alone", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x9F\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
      {"cut short", "\xE2\x82x", false},
  };
  // The sequence starts at offsets 3 to 42 in turn, which covers each position within a
  // sixteen-byte block at least twice.
  for (const Sequence& sequence : sequences)
    for (std::size_t before = 0; before < 40; ++before)
    {
      SCOPED_TRACE(std::string(sequence.name) + " after " + std::to_string(before) + " bytes");
      const std::string text =
          "<a>" + std::string(before, 'x') + sequence.bytes + std::string(20, 'y') + "</a>";
      QivXmlTree tree;
      if (sequence.good)
      {
        ASSERT_TRUE(tree.parse(text, true)) << tree.error();
        EXPECT_EQ(tree.root().textView(),
                  std::string(before, 'x') + sequence.bytes + std::string(20, 'y'));
        continue;
      }
      EXPECT_FALSE(tree.parse(text, true));
      EXPECT_TRUE(tree.notUtf8());
      // The offset is that of the sequence's first byte, even when a later byte gives it away. For
      // "cut short" with nothing before it, the fault is at 3, although the 'x' that breaks the
      // sequence is at 5.
      EXPECT_EQ(tree.errorOffset(), 3 + before) << tree.error();
      EXPECT_FALSE(tree.root());
      // Without the check the same bytes are only text.
      EXPECT_TRUE(tree.parse(text)) << tree.error();
    }
  QivXmlTree tree;
  // Cut short at the very end of the text, after the root.
  EXPECT_FALSE(tree.parse("<a/>\xE2\x82", true));
  EXPECT_EQ(tree.errorOffset(), 4u);
  // The NUL is at 3 and the bad byte at 34, beyond the first two blocks, so the reader cannot
  // report the NUL as soon as it meets it.
  const std::string nulFirst = std::string("<a>\0", 4) + std::string(30, 'x') + "\xFF</a>";
  EXPECT_FALSE(tree.parse(nulFirst, true));
  EXPECT_TRUE(tree.notUtf8());
  EXPECT_EQ(tree.errorOffset(), nulFirst.find('\xFF'));
  EXPECT_FALSE(tree.parse(std::string(30, ' ') + "<a>\xC3\xA9</b>\xC3", true));
  EXPECT_TRUE(tree.notUtf8());
  // 30 spaces, "<a>", two bytes of text and "</b>" make 39. The mismatched end tag at 35 comes
  // first in the text but gives way to the encoding fault.
  EXPECT_EQ(tree.errorOffset(), 39u);
  // A NUL in well-formed UTF-8 is still the parse's fault.
  EXPECT_FALSE(tree.parse(std::string(30, ' ') + std::string("<a>\xC3\xA9\0</a>", 10), true));
  EXPECT_FALSE(tree.notUtf8());
  EXPECT_EQ(tree.error(), "a NUL byte");
  EXPECT_EQ(tree.errorOffset(), 35u);
}

// Each of the engine's bundled files reads to the tree it always read to.
TEST(QivXmlTreeTest, BundledFilesReadAsBefore)
{
  namespace fs = std::filesystem;
  int files    = 0;
  for (const fs::path& folder :
       {fs::path(MF_TEST_DATA_DIR) / "../../data/fbm", fs::path(MF_TEST_DATA_DIR) / "fbm"})
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
      // Other files in the folders are passed over and do not count towards the minimum below.
      if (entry.path().extension() != ".xml")
        continue;
      SCOPED_TRACE(entry.path().string());
      // Opened as binary so that line ends reach both readers exactly as they are on disk.
      std::ifstream      in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      QivXmlTree tree;
      ASSERT_TRUE(tree.parse(text.str())) << tree.error();
      EXPECT_EQ(dump(tree.root()), pugiDump(text.str()));
      ++files;
    }
  // Without a minimum the test would pass on folders that hold no XML at all.
  EXPECT_GE(files, 5);
}

// The loaders name the file and the line of an XML fault, and a refused load keeps what was read.
TEST(QivXmlTreeTest, LoadersRefuseDamagedXmlAtItsLineAndKeepWhatTheyHeld)
{
  const std::string    good = "<FeatureTolerances format=\"1\">\n  <UnitSystem name=\"Metric\">\n"
                              "    <Tolerance name=\"Length\" value=\"0.001\"/>\n  </UnitSystem>\n"
                              "</FeatureTolerances>\n";
  QivFeatureTolerances tolerances;
  tolerances.loadFromStr(good, "A.xml");
  // The saved text stands for the whole state held; comparing it after each refused load shows
  // whether anything was changed or lost.
  const std::string before = tolerances.saveToStr();
  struct Case
  {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"mismatched tag",
       "<FeatureTolerances format=\"1\">\n  <UnitSystem name=\"Metric\">\n"
       "  </System>\n</FeatureTolerances>",
       "B.xml:3: damaged XML: </System> closes <UnitSystem>"},
      {"second root", good + "<FeatureTolerances format=\"1\"/>\n",
       "B.xml:6: damaged XML: a second root element"},
      {"reference to NUL", "<FeatureTolerances format=\"1&#0;\"/>",
       "B.xml:1: damaged XML: '&#0;' refers to no XML character"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    try
    {
      tolerances.loadFromStr(c.text, "B.xml");
      // Reached only if no exception was thrown. It records a failure without leaving the test, so
      // the state is still compared and the remaining cases still run.
      ADD_FAILURE() << "loaded";
    }
    catch (const QivException& e)
    {
      EXPECT_EQ(e.getMessage(), c.message);
    }
    EXPECT_EQ(tolerances.saveToStr(), before);
  }
  QivDynObjectModel model;
  try
  {
    model.loadKnowledgeLibraryFromStr("<KnowledgeLibrary format=\"1\">\n<!-- open\n", "K.xml");
    ADD_FAILURE() << "loaded";
  }
  catch (const QivException& e)
  {
    EXPECT_EQ(e.getMessage(), "K.xml:2: damaged XML: a comment is not closed");
  }
}

// A tree's arrays pass to the thread's next tree once it goes: a later, shorter text must not see
// what an earlier one left past its end, and a tree made while another is alive must not take or
// write the living tree's room.
TEST(QivXmlTreeTest, ATreeReusesTheRoomOfTheLastOneAndNeverAnotherLivingTreesRoom)
{
  const std::string longText = "<a k=\"v\">" + std::string(4000, 'x') + "<b/></a>";
  {
    // The inner scope ends this tree before the next one is made, so that its arrays are free to
    // be handed on.
    QivXmlTree first;
    ASSERT_TRUE(first.parse(longText)) << first.error();
  }
  QivXmlTree kept;
  ASSERT_TRUE(kept.parse("<p q=\"r\">s</p>")) << kept.error();
  {
    QivXmlTree other;
    // Shorter than what the reused room held: the bytes of "</a>" still lie past its end.
    EXPECT_FALSE(other.parse("<a k=\"v\">" + std::string(3990, 'x')));
    EXPECT_NE(other.error().find("<a> is not closed"), std::string::npos) << other.error();
    // The tree that has just refused a text must read a full one correctly, while the earlier tree
    // is still alive.
    ASSERT_TRUE(other.parse(longText)) << other.error();
    EXPECT_EQ(dump(other.root()), pugiDump(longText));
  }
  // Read only after the other tree has parsed twice and gone, so any write into this tree's room
  // would show here.
  EXPECT_EQ(dump(kept.root()), "p{q=r}('s')");
  QivXmlTree next;
  ASSERT_TRUE(next.parse("<c/>")) << next.error();
  // A bare name shows that no attribute, text or child of the long text has leaked into this tree.
  EXPECT_EQ(dump(next.root()), "c");
  EXPECT_EQ(dump(kept.root()), "p{q=r}('s')");
}
