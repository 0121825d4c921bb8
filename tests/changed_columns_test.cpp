// The columns a present sends of a changed row: exactly the first and the last that differ,
// wherever they fall against the eight-pixel steps of the comparison.
#include <gtest/gtest.h>

#include <vector>

#include "display/changed_columns.h"

namespace orb {
namespace {

TEST(ChangedColumns, FirstAndLastDifferenceWhereverTheyFall) {
    struct Case {
        int n;
        std::vector<int> changed; // the columns that differ
    };
    const Case cases[] = {
        {640, {0}},    {640, {639}},   {640, {0, 639}}, {640, {150, 151, 190}},
        {640, {7, 8}}, {640, {8, 15}}, {640, {320}},    {13, {5}},
        {13, {12}},    {5, {0, 4}},    {1, {0}},        {17, {8, 9, 10, 16}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> a(static_cast<size_t>(c.n), 3), b = a;
        for (int x : c.changed)
            b[static_cast<size_t>(x)] = 12;
        auto [left, right] = changedColumns(a.data(), b.data(), c.n);
        EXPECT_EQ(left, c.changed.front()) << c.n << " " << c.changed.front();
        EXPECT_EQ(right, c.changed.back()) << c.n << " " << c.changed.back();
    }
}

} // namespace
} // namespace orb
