// The installed udev rule, read as udev reads it: every line a comment, blank, or a rule of
// comma-separated KEY OPERATOR "VALUE" pairs, where a match key takes == or != and an assignment
// key takes =, += or :=. (udevadm verify, which would say the same, is newer than this system's udev.)

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace {

struct Pair {
    QString key;  // with its {attribute}, if any
    QString operation;
    QString value;
};

using Rule = std::vector<Pair>;

const QSet<QString> MATCH_KEYS{"ACTION", "SUBSYSTEM", "SUBSYSTEMS", "DRIVER", "DRIVERS", "KERNEL", "ATTR", "ATTRS"};
const QSet<QString> ASSIGN_KEYS{"TAG", "ATTR", "MODE", "GROUP", "OWNER", "SYMLINK", "ENV"};

QString bare_key(const QString& key) { return key.section(QLatin1Char('{'), 0, 0); }

// The rules of the file; a line that udev would reject fails the test that reads it.
std::vector<Rule> read_rules(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    const QRegularExpression pair(R"re(\s*([A-Z]+(?:\{[a-z_A-Z0-9]+\})?)\s*(==|!=|\+=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<Rule> rules;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Rule rule;
        qsizetype at = 0;
        while (at < line.size()) {
            const auto found
                = pair.match(line, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!found.hasMatch()) {
                ADD_FAILURE() << "line " << number << " is not a udev rule from: " << line.mid(at).toStdString();
                break;
            }
            const Pair item{found.captured(1), found.captured(2), found.captured(3)};
            const bool matches = item.operation == "==" || item.operation == "!=";
            const QSet<QString>& keys = matches ? MATCH_KEYS : ASSIGN_KEYS;
            EXPECT_TRUE(keys.contains(bare_key(item.key)))
                << "line " << number << ": " << item.key.toStdString() << item.operation.toStdString();
            rule.push_back(item);
            at = found.capturedEnd();
        }
        rules.push_back(rule);
    }
    return rules;
}

bool has(const Rule& rule, const QString& key, const QString& operation, const QString& value)
{
    for (const Pair& item : rule)
        if (item.key == key && item.operation == operation && item.value == value)
            return true;
    return false;
}

bool is_the_meters_adapter(const Rule& rule)
{
    return has(rule, "ATTRS{idVendor}", "==", "0403") && has(rule, "ATTRS{idProduct}", "==", "6015");
}

TEST(UdevRule, GivesTheSeatTheMetersPortAndALowLatencyAndNothingElse)
{
    const QString path = QStringLiteral(TESMAR_UDEV_RULE);
    // 73-seat-late.rules turns the uaccess tag into access; a rule read after it comes too late.
    EXPECT_LT(QFileInfo(path).fileName().section(QLatin1Char('-'), 0, 0).toInt(), 73);

    const std::vector<Rule> rules = read_rules(path);
    ASSERT_EQ(rules.size(), 2u);
    for (const Rule& rule : rules)
        EXPECT_TRUE(is_the_meters_adapter(rule)) << "a rule that reaches beyond the meter's adapter";
    EXPECT_TRUE(has(rules[0], "SUBSYSTEM", "==", "tty"));
    EXPECT_TRUE(has(rules[0], "TAG", "+=", "uaccess"));
    EXPECT_TRUE(has(rules[1], "SUBSYSTEM", "==", "usb-serial"));
    EXPECT_TRUE(has(rules[1], "ATTR{latency_timer}", "=", "1"));
    for (const Rule& rule : rules)
        for (const Pair& item : rule)
            EXPECT_FALSE(item.key == "MODE" || item.key == "GROUP") << "access beyond the seat's user";
}

}
