#include "uikit/FieldFocusOrder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// A field whose frame has the given vertical centre and left edge.
QRectF frameAt(double midY, double minX)
{
    return {minX, midY - 13, 56, 26};
}

QUuid id(int n)
{
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

TEST(FieldFocusOrder, ReadingOrder)
{
    struct Field {
        int id;
        double midY;
        double minX;
    };
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"exactly 12 apart share a row", {{1, 0, 100}, {2, 12, 0}}, {2, 1}},
        {"12.5 apart are two rows", {{1, 0, 100}, {2, 12.5, 0}}, {1, 2}},
        {"rows anchor on their first field", {{1, 0, 50}, {2, 10, 0}, {3, 20, 0}}, {2, 1, 3}},
        {"B, A, C", {{1, 10, 200}, {2, 20, 100}, {3, 24, 0}}, {2, 1, 3}},
        {"equal left edges by id text", {{7, 0, 10}, {3, 4, 10}, {5, 2, 10}}, {3, 5, 7}},
        {"rows top to bottom", {{1, 100, 0}, {2, 50, 0}, {3, 0, 0}}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        FieldFocusOrder order;
        for (const Field& field : c.fields)
            order.report(id(field.id), frameAt(field.midY, field.minX));
        std::vector<QUuid> expected;
        for (int n : c.expected)
            expected.push_back(id(n));
        EXPECT_EQ(order.ordered(), expected) << c.name;
        EXPECT_EQ(order.ordered(), order.ordered()) << c.name;
    }
}

TEST(FieldFocusOrder, AdvanceWrapsAndStartsOver)
{
    FieldFocusOrder order;
    QSignalSpy targets(&order, &FieldFocusOrder::targetChanged);
    order.report(id(1), frameAt(0, 0));
    order.report(id(2), frameAt(0, 100));
    order.report(id(3), frameAt(40, 0));

    order.advance(id(3), false);
    EXPECT_EQ(order.target(), id(1)); // forwards from the last wraps to the first
    order.advance(id(1), true);
    EXPECT_EQ(order.target(), id(3)); // backwards from the first wraps to the last
    order.advance(id(1), false);
    EXPECT_EQ(order.target(), id(2));
    EXPECT_EQ(order.current(), std::nullopt); // advancing does not move `current`

    order.advance(id(9), false); // never reported: the first is current and target
    EXPECT_EQ(order.target(), id(1));
    EXPECT_EQ(order.current(), id(1));
    EXPECT_EQ(targets.count(), 4);
}

TEST(FieldFocusOrder, FewerThanTwoFieldsClearTheTarget)
{
    FieldFocusOrder order;
    order.advance(id(1), false);
    EXPECT_EQ(order.target(), std::nullopt);
    order.report(id(1), frameAt(0, 0));
    order.claim(id(1));
    order.advance(id(1), false);
    EXPECT_EQ(order.target(), std::nullopt);
    EXPECT_EQ(order.current(), id(1));
}

TEST(FieldFocusOrder, ClaimReleaseForgetClear)
{
    FieldFocusOrder order;
    order.report(id(1), frameAt(0, 0));
    order.report(id(2), frameAt(0, 100));
    order.report(id(3), frameAt(0, 200));
    order.advance(id(1), false);
    ASSERT_EQ(order.target(), id(2));

    order.claim(id(3)); // not the target: the target stays
    EXPECT_EQ(order.target(), id(2));
    EXPECT_EQ(order.current(), id(3));
    order.forget(id(3)); // the field being edited: nothing at all
    EXPECT_TRUE(order.isRegistered(id(3)));
    order.forget(id(2)); // the target: removed and target cleared
    EXPECT_FALSE(order.isRegistered(id(2)));
    EXPECT_EQ(order.target(), std::nullopt);
    order.release(id(1)); // not current: nothing
    EXPECT_EQ(order.current(), id(3));
    order.release(id(3));
    EXPECT_EQ(order.current(), std::nullopt);

    order.advance(id(1), false);
    order.claim(id(3)); // claiming the target clears it
    EXPECT_EQ(order.target(), std::nullopt);
    order.clear();
    EXPECT_TRUE(order.ordered().empty());
    EXPECT_EQ(order.current(), std::nullopt);
}

} // namespace
} // namespace ostrel
