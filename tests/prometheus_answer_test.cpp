/*
 * Checks how the text of a Prometheus answer becomes a list of machines, or a refusal with a
 * one-line reason. The reader returns an optional list and writes the reason into the caller's
 * string, so each test looks at the optional first and only then at the machines or the message.
 */
#include "machine/fleet/prometheus_answer.h"

#include <gtest/gtest.h>

#include "tests/fleet_fixture.h"

namespace orb {
namespace {

TEST(PrometheusAnswer, EveryMachineWithNodeSeriesByNameAndThoseNotUp) {
    std::string error;
    auto machines = readPrometheusAnswer(fleetFixture("prometheus.json"), error);
    // Ends the test here on a refusal, since the lines below dereference the optional and index
    // three elements.
    ASSERT_TRUE(machines) << error;
    ASSERT_EQ(machines->size(), 3u);
    EXPECT_EQ((*machines)[0].figures->nodename, "nas");
    EXPECT_EQ((*machines)[0].instance, "10.0.0.5:9100");
    EXPECT_EQ((*machines)[1].figures->nodename, "web");
    // 10 * 1024^3 bytes, which a double holds exactly, so plain equality is enough.
    EXPECT_EQ((*machines)[1].figures->filesystems.at(0).avail, 1.073741824e10);
    EXPECT_TRUE((*machines)[1].up);
    EXPECT_EQ((*machines)[2].instance, "10.0.0.9:9100"); // only its up of 0 tells of it
    EXPECT_FALSE((*machines)[2].up);
    // A machine that is down carries no figures, so they must be tested before they are
    // dereferenced.
    EXPECT_FALSE((*machines)[2].figures);
}

TEST(PrometheusAnswer, RefusesWhatIsNoAnswerInOneLine) {
    // The cases go from the outer object inwards; {"a":1} is refused for its label although its
    // value "1" is a number.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"node_uname_info 1\n", "not a Prometheus server's answer (no JSON object)"},
        {"[1, 2]", "not a Prometheus server's answer (no JSON object)"},
        {R"({"status":"error","errorType":"bad_data","error":"parse error"})",
         "Prometheus answered with an error: parse error"},
        {R"({"status":"success"})", "not a Prometheus server's answer (no data)"},
        {R"({"status":"success","data":{"resultType":"matrix","result":[]}})",
         "not a Prometheus server's answer (not a vector)"},
        {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{}}]}})",
         "not a Prometheus server's answer (no value)"},
        {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"a":1},"value":[0,"1"]}]}})",
         "not a Prometheus server's answer (a label that is not text)"},
        {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":[0,"x"]}]}})",
         "not a Prometheus server's answer (a value that is not a number)"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by the one before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(readPrometheusAnswer(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // A server that scrapes no node_exporter: no machine, which the caller tells.
    std::string error;
    auto none = readPrometheusAnswer(
        R"({"status":"success","data":{"resultType":"vector","result":[]}})", error);
    // An empty list still counts as an answer: the optional is set, unlike in the refusals above.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

} // namespace
} // namespace orb
