/*
 * Checks what parseExposition makes of metric text: samples in the order of their lines, or an
 * empty result and a message naming the offending line. Each call passes a filter on the metric
 * name, which decides the samples kept but not the lines checked. The tests cover accepted
 * spellings, then filtering, then refusals with their exact messages.
 */
#include "machine/fleet/exposition.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orb {
namespace {

bool everything(std::string_view) {
    return true;
}

TEST(Exposition, ReadsNamesLabelsValuesAndSkipsComments) {
    std::string error;
    // Line b packs in the edge cases: escaped quote, backslash and newline, a comma after the last
    // label, a timestamp and a CRLF ending. The last line has no newline at all.
    auto samples = parseExposition("# HELP a x\n"
                                   "# TYPE a gauge\n"
                                   "\n"
                                   "a 1\n"
                                   "b{x=\"1\",y=\"q\\\"uo\\\\te\\nd\",} 2.5e+03 1700000000000\r\n"
                                   "  c { k = \"v\" } -Inf\n"
                                   "d NaN\n"
                                   "e +Inf",
                                   everything, error);
    ASSERT_TRUE(samples) << error;
    // Fatal on a mismatch, since the indexes below would run past a shorter vector.
    ASSERT_EQ(samples->size(), 5u);
    EXPECT_EQ((*samples)[0].name, "a");
    EXPECT_EQ((*samples)[0].value, 1);
    EXPECT_EQ((*samples)[1].label("x"), "1");
    EXPECT_EQ((*samples)[1].label("y"), "q\"uo\\te\nd");
    // A label the sample lacks reads as empty text.
    EXPECT_EQ((*samples)[1].label("z"), "");
    EXPECT_EQ((*samples)[1].value, 2500);
    EXPECT_EQ((*samples)[2].label("k"), "v");
    EXPECT_TRUE(std::isinf((*samples)[2].value) && (*samples)[2].value < 0);
    // NaN equals nothing, itself included, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan((*samples)[3].value));
    EXPECT_TRUE(std::isinf((*samples)[4].value) && (*samples)[4].value > 0);
}

TEST(Exposition, KeepsOnlyTheWantedNamesButChecksEveryLine) {
    std::string error;
    auto wanted = [](std::string_view name) { return name == "keep"; };
    auto samples = parseExposition("skip{a=\"b\"} 1\nkeep 2\n", wanted, error);
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->size(), 1u);
    EXPECT_EQ(samples->front().value, 2);
    // The filter rejects "skip", yet its unquoted value still fails the whole text, including the
    // good line before it.
    EXPECT_FALSE(parseExposition("keep 2\nskip{a=b} 1\n", wanted, error));
    EXPECT_EQ(error, "line 2: a label value not in quotes");
}

TEST(Exposition, RefusesWhatIsNotTheFormatWithTheLine) {
    // Messages are compared whole, so rewording one in the parser means changing it here. An
    // unclosed quote is reported as such, ahead of the missing brace, and "0x" is not taken as 0.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"<html><body>Node Exporter</body></html>", "line 1: no metric name"},
        {"{\"status\":\"success\"}", "line 1: no metric name"},
        {"a\n", "line 1: no value a number"},
        {"a one\n", "line 1: no value a number"},
        {"a 1 2 3\n", "line 1: text after the value"},
        {"a{b=\"c\" 1\n", "line 1: labels not closed with '}'"},
        {"ok 1\na{b=\"c 1\n", "line 2: a label value not in quotes"},
        {"a{=\"c\"} 1\n", "line 1: a broken label"},
        {"a{b\"c\"} 1\n", "line 1: a label without '='"},
        {"a 0x\n", "line 1: no value a number"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseExposition(c.text, everything, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

} // namespace
} // namespace orb
