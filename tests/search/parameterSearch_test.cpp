// Finding a parameter by words of its texts: how a query is read, the order
// of what the index finds, typed values in place of saved ones, the entry of
// a row, the markup of a found line, and the index of a document.
#include "parameterSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// Every rank of the search, each on more than one page, its best names
// later in the document than worse ones.
const char *const DOCUMENT = R"(<System>
	<Engine>
		<Timing>
			<param name="Time step" value="0.5" units="ms"/>
			<param name="Step count" value="100"/>
			<param name="Stepper" value="rk4"/>
		</Timing>
	</Engine>
	<Output>
		<Step>
			<param name="Folder" value="results"/>
		</Step>
		<Files>
			<param name="Step" value="7"/>
			<param name="ÜBER Folder" value="step"/>
			<param name="Straße" value=" "/>
		</Files>
	</Output>
	<Physics>
		<Gravity>
			<param name="Half step" value="0.01" units="s"/>
		</Gravity>
	</Physics>
</System>
)";

// Gives each test its own parsed document and index. An entry is numbered by its place in the
// document, from 0: Time step 0, Step count 1, Stepper 2, Folder 3, Step 4, ÜBER Folder 5, Straße
// 6, Half step 7. The expected orders in the tests follow from these numbers.
class SearchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test searches an index
        // built from a null document.
        system = parseDocumentText(DOCUMENT, "System", nullptr);
        ASSERT_FALSE(system.isNull());
        index = IndexParameters(ListParameters(system), DocumentEncoding::Utf8);
    }

    // The names found, best first.
    std::vector<std::string> namesFound(const std::string &typed,
                                        const std::unordered_map<size_t, std::string> &typedValues = {})
    {
        std::vector<std::string> names;
        // Find answers with entry numbers, best first, and the loop keeps that order, so comparing
        // the names also checks the ranking.
        for (size_t entry : index.Find(ParseQuery(typed), typedValues))
            names.push_back(index.Texts(entry).name);
        return names;
    }

    // The entry of the param that bears `name`.
    size_t entryNamed(const std::string &name)
    {
        // Compares the whole name, so "Step" gives entry 4 and not "Step count", which comes
        // earlier.
        for (size_t entry = 0; entry < index.Size(); ++entry)
            if (index.Texts(entry).name == name)
                return entry;
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // and the test goes on with entry 0.
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }

    ElementHandle system;
    ParameterIndex index;
};

// For "step", entry 4 comes first because its whole name equals the query. Entries 1 and 2 start
// with it, 0 and 7 hold it further on in the name, 3 has it as its group and 5 as its value.
TEST_F(SearchTest, FindsEveryWordInAnyOrderAndCaseBestNamesFirst)
{
    // The words of one query may be found in different texts of an entry: "output 7" takes
    // "output" from the page and "7" from the value. A query without words finds nothing here, not
    // the whole document.
    const struct
    {
        const char *what;
        const char *typed;
        std::vector<std::string> names;
    } cases[] = {
        {"an exact name, names that start with it, other names, then elsewhere; document order within each",
         "step",
         {"Step", "Step count", "Stepper", "Time step", "Half step", "Folder", "ÜBER Folder"}},
        {"any letter case", "FOLDER", {"Folder", "ÜBER Folder"}},
        {"words in any order", "STEP TIME", {"Time step"}},
        {"words apart by a tab", "count\tstep", {"Step count"}},
        {"letters beyond ASCII", "folder über", {"ÜBER Folder"}},
        {"a folding longer than its letter", "STRASSE", {"Straße"}},
        {"units", "ms", {"Time step"}},
        {"a page's name and a value", "output 7", {"Step"}},
        {"a group's name", "gravity", {"Half step"}},
        {"a word of no text", "pressure", {}},
        {"white space alone", " \t ", {}},
        {"nothing", "", {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namesFound(c.typed), c.names);
    }
}

// What the user typed into a field is what the search knows of its value.
TEST_F(SearchTest, FindsTypedValuesInsteadOfSavedOnes)
{
    // Keyed by entry number, here 3 and 4. A value in this map hides the saved one, even when what
    // was typed leaves nothing to find.
    const std::unordered_map<size_t, std::string> typed = {{entryNamed("Folder"), "rk4"},
                                                           {entryNamed("Step"), ""}};
    // With the typed values "rk4" matches entry 2 by its saved value and entry 3 by its typed one,
    // which is the same rank, so the lower number goes first. Folder is still found by "step",
    // since that match comes from its group and not from its value.
    const struct
    {
        const char *what;
        const char *typed;
        std::vector<std::string> saved, withTyped;
    } cases[] = {
        {"a typed value, in document order with a saved one", "rk4", {"Stepper"}, {"Stepper", "Folder"}},
        {"the saved value replaced", "results", {"Folder"}, {}},
        {"a value typed away", "7", {"Step"}, {}},
        {"the names rank as they did",
         "step",
         {"Step", "Step count", "Stepper", "Time step", "Half step", "Folder", "ÜBER Folder"},
         {"Step", "Step count", "Stepper", "Time step", "Half step", "Folder", "ÜBER Folder"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each query runs without the map and then with it. As the next row searches the saved
        // values again, this also shows that typed values belong to one call and do not stay in
        // the index.
        EXPECT_EQ(namesFound(c.typed), c.saved);
        EXPECT_EQ(namesFound(c.typed, typed), c.withTyped);
    }
}

// The words are what a search looks for, in any order; the whole is the same words joined by
// single spaces, so that "  Time\tSTEP \n" can still equal a name such as "Time step".
TEST(ParseQuery, FoldsTheTypedTextAndSplitsItIntoWords)
{
    const struct
    {
        const char *what;
        const char *typed;
        std::vector<std::string> words;
        const char *whole;
    } cases[] = {
        {"white space around and between", "  Time\tSTEP \n", {"time", "step"}, "time step"},
        {"letters beyond ASCII", "ÜBER", {"über"}, "über"},
        {"a control character parts words", "a\001b", {"a", "b"}, "a b"},
        {"bytes that are no UTF-8", "a\377", {"a\uFFFD"}, "a\uFFFD"},
        {"nothing", "", {}, ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const SearchQuery query = ParseQuery(c.typed);
        EXPECT_EQ(query.words, c.words);
        EXPECT_EQ(query.whole, c.whole);
        EXPECT_EQ(query.empty(), c.words.empty());
    }
}

// Words match as parts of the text, not as whole words: "ep: 1" splits into "ep:" and "1", and
// both occur in the line. One missing word is enough for a no, as the 3 in "step 3". A query
// without words holds for the line, whereas Find returns nothing for it.
TEST(TextHoldsEveryWord, HoldsEveryWordOfTheQueryAnywhere)
{
    const std::string line = "Engine › Timing › Step: 1 → 2";
    const struct
    {
        const char *typed;
        bool holds;
    } cases[] = {
        {"step 2", true}, {"TIMING engine", true}, {"ep: 1", true}, {"step 3", false}, {"", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TextHoldsEveryWord(line, ParseQuery(c.typed)), c.holds);
    }
}

// An empty page between two others has no entries, nor has one at the end.
TEST(EntryAt, FindsTheEntryOfARowOnItsPage)
{
    // The pages are A 0, Empty 1, B 2 and Last 3, and the entries a0 0, a1 1, b0 2 and b1 3. Rows
    // run on through the groups of a page, so b1 is row 1 of page 2 although it comes first in its
    // own group.
    const ElementHandle system = parseDocumentText("<System>"
                                                   "<A><G><param name='a0'/><param name='a1'/></G></A>"
                                                   "<Empty/>"
                                                   "<B><G><param name='b0'/></G><H><param name='b1'/></H></B>"
                                                   "<Last/>"
                                                   "</System>",
                                                   "System", nullptr);
    ASSERT_FALSE(system.isNull());
    const ParameterIndex index = IndexParameters(ListParameters(system), DocumentEncoding::Utf8);
    // A row past the end of its page must give -1 and not run on into the next one: page 0, row 2
    // would otherwise reach b0, which is entry 2. Pages and rows that are negative or too large
    // give -1 as well.
    const struct
    {
        ParameterPlace place;
        long entry;
    } cases[] = {
        {{0, 0}, 0},  {{0, 1}, 1},  {{0, 2}, -1}, {{1, 0}, -1},  {{2, 0}, 2},   {{2, 1}, 3},
        {{2, 2}, -1}, {{3, 0}, -1}, {{9, 0}, -1}, {{-1, 0}, -1}, {{0, -1}, -1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "page " << c.place.page << ", row " << c.place.row);
        EXPECT_EQ(index.EntryAt(c.place), c.entry);
        // Place takes an unsigned number, and -1 would turn into a huge one.
        if (c.entry < 0)
            continue;
        // Place must undo EntryAt: page 2, row 1 gives entry 3, and entry 3 gives page 2, row 1
        // again.
        EXPECT_EQ(index.Place(static_cast<size_t>(c.entry)).page, c.place.page);
        EXPECT_EQ(index.Place(static_cast<size_t>(c.entry)).row, c.place.row);
    }
}

// Matches are found in the folded text but marked in the original. "Straße" folds to "strasse",
// where "sse" covers both letters of the folded ß and the e, so "ße" becomes bold. Matches that
// overlap or touch share one pair of tags: "aa" occurs in "aaa" at 0 and at 1, which together
// cover all three letters. The search has to see the text before it is escaped, since "<b" does
// not occur in "a&lt;b".
TEST(HighlightedMarkup, BoldensTheWordsFoundAndEscapesTheRest)
{
    const struct
    {
        const char *what;
        const char *text;
        const char *typed;
        const char *markup;
    } cases[] = {
        {"a word", "Time step", "step", "Time <b>step</b>"},
        {"every occurrence, in any case", "Step by step", "STEP", "<b>Step</b> by <b>step</b>"},
        {"letters beyond ASCII", "ÜBER Folder", "über", "<b>ÜBER</b> Folder"},
        {"a letter whose folding is longer", "Straße", "sse", "Stra<b>ße</b>"},
        {"occurrences that overlap", "aaa", "aa", "<b>aaa</b>"},
        {"words that meet", "Stepper", "step per", "<b>Stepper</b>"},
        {"what markup must escape, around and inside a match", "a<b & \"c\" 'd'>", "<b",
         "a<b>&lt;b</b> &amp; &quot;c&quot; &apos;d&apos;&gt;"},
        {"nothing to mark", "x < y", "", "x &lt; y"},
        {"bytes that are no UTF-8", "a\377b", "b", "a\uFFFD<b>b</b>"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HighlightedMarkup(c.text, ParseQuery(c.typed)), c.markup);
    }
}

// The texts a page shows of a Windows-1252 document (its bytes in octal:
// ö ß Ü ° µ), in UTF-8; the blank value and a missing name or units are
// empty.
TEST(IndexParameters, GivesTheTextsOfADocumentInItsEncoding)
{
    // An octal escape ends after three digits, so the letters b, e and C that follow these bytes
    // stay letters; a hexadecimal escape would have swallowed them.
    const ElementHandle system =
        parseDocumentText("<System><Motor><Gr\366\337e>"
                          "<param name='\334berhitzung' value='80 \260C' units='\265s'/>"
                          "<param value=' '/>"
                          "</Gr\366\337e></Motor></System>",
                          "System", nullptr);
    ASSERT_FALSE(system.isNull());
    // The encoding is given here and not to the parser, so it is the index that turns the
    // document's bytes into UTF-8.
    const ParameterIndex index = IndexParameters(ListParameters(system), DocumentEncoding::Windows1252);
    // Fatal, because the texts of entries 0 and 1 are read next.
    ASSERT_EQ(index.Size(), 2u);
    const ParameterTexts &first = index.Texts(0);
    EXPECT_EQ(first.page, "Motor");
    EXPECT_EQ(first.group, "Größe");
    EXPECT_EQ(first.name, "Überhitzung");
    EXPECT_EQ(first.units, "µs");
    EXPECT_EQ(first.value, "80 °C");
    const ParameterTexts &second = index.Texts(1);
    EXPECT_EQ(second.name, "");
    EXPECT_EQ(second.units, "");
    EXPECT_EQ(second.value, "");
    EXPECT_EQ(index.Place(1).row, 1);

    // Searches without typed values, so the saved ones count.
    const auto found = [&index](const char *typed) { return index.Find(ParseQuery(typed), {}); };
    EXPECT_EQ(found("über µs"), std::vector<size_t>({0}));
    // The typed word and the group's name both fold to "grösse". The second entry has no name,
    // units or value to match, yet it is found through its group.
    EXPECT_EQ(found("GRÖSSE"), std::vector<size_t>({0, 1}));
    EXPECT_EQ(found("°c"), std::vector<size_t>({0}));
}

} // namespace
