// Putting the link state back to its start: every member, and every member the class declares.

#include "link/link_state_members.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <set>
#include <string>

namespace {

// A value other than the start, for each kind of member.
bool changed(bool start) { return !start; }
int changed(int start) { return start + 7; }
template <typename Value, std::size_t N>
std::array<Value, N> changed(const std::array<Value, N>& start)
{
    std::array<Value, N> table = start;
    table[1] = table[N - 1] = Value{1};
    return table;
}
std::array<DateTime, TABLE_SLOTS> changed(const std::array<DateTime, TABLE_SLOTS>& start)
{
    std::array<DateTime, TABLE_SLOTS> table = start;
    table[1] = table[TABLE_SLOTS - 1] = DateTime{2024, 3, 1, 9, 0, 0};
    return table;
}
std::optional<DateTime> changed(const std::optional<DateTime>&) { return DateTime{2024, 3, 1, 9, 0, 0}; }
QString changed(const QString& start) { return start + "KLD-540C"; }

template <typename Value>
Value value_of(const std::atomic<Value>& member)
{
    return member.load();
}
template <typename Member>
const Member& value_of(const Member& member)
{
    return member;
}

std::set<std::string> table_names()
{
    std::set<std::string> names;
    std::apply([&](const auto&... row) { (names.insert(row.name), ...); }, LINK_STATE_MEMBERS);
    return names;
}

// The static data members declared in `class Connect`, read from its header.
std::set<std::string> declared_static_members()
{
    QFile header(QStringLiteral(LINK_STATE_HEADER));
    if (!header.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString text = QString::fromUtf8(header.readAll());
    const qsizetype begin = text.indexOf(QLatin1String("\nclass Connect {"));
    const qsizetype end = text.indexOf(QLatin1String("\n};"), begin);
    const QString body = text.mid(begin, end - begin);
    // A data member has no parameter list; its name comes before its initializer or the semicolon.
    static const QRegularExpression member(
        QStringLiteral(R"(^\s*(?:inline\s+)?static\s+[^(;]*?(\w+)\s*(?:\{[^;]*\}|=[^;]*)?;)"),
        QRegularExpression::MultilineOption);
    std::set<std::string> names;
    for (auto match = member.globalMatch(body); match.hasNext();)
        names.insert(match.next().captured(1).toStdString());
    return names;
}

TEST(LinkState, ResetPutsEveryMemberBackToItsStart)
{
    Connect::reset_link_state();
    std::apply(
        [](const auto&... row) {
            (
                [&] {
                    SCOPED_TRACE(row.name);
                    store_member(*row.member, changed(row.start));
                    ASSERT_FALSE(value_of(*row.member) == row.start) << "the test could not change it";
                }(),
                ...);
        },
        LINK_STATE_MEMBERS);

    Connect::reset_link_state();

    std::apply(
        [](const auto&... row) {
            (
                [&] {
                    SCOPED_TRACE(row.name);
                    EXPECT_TRUE(value_of(*row.member) == row.start) << "left changed by the reset";
                }(),
                ...);
        },
        LINK_STATE_MEMBERS);
}

TEST(LinkState, EveryStaticMemberOfConnectIsInTheResetTable)
{
    std::set<std::string> declared = declared_static_members();
    ASSERT_TRUE(declared.count(LINK_STATE_LOCK_NAME)) << "could not read the members from " << LINK_STATE_HEADER;
    declared.erase(LINK_STATE_LOCK_NAME);
    EXPECT_EQ(declared, table_names());
}

}
